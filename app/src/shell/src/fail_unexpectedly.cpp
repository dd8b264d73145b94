#include <cstdio>
#include <cstdlib>

#include "kestova/shell.h"

namespace kestova::shell {

void fail_unexpectedly(std::string_view message) {
  std::fprintf(stderr, "%.*s\n", static_cast<int>(message.size()), message.data());
  std::fflush(stderr);
  // At once: scan workers and the command runtime are not waited for, and no destructor runs under them.
  std::_Exit(101);
}

}  // namespace kestova::shell
