#include <cstdio>
#include <cstdlib>

#include "failure_line.h"
#include "kestova/shell.h"

namespace kestova::shell {

void write_failure_line(std::string_view message) {
  std::fprintf(stderr, "%.*s\n", static_cast<int>(message.size()), message.data());
  std::fflush(stderr);
}

void fail_unexpectedly(std::string_view message) {
  write_failure_line(message);
  // At once: scan workers and the command runtime are not waited for, and no destructor runs under them.
  std::_Exit(101);
}

}  // namespace kestova::shell
