// The executable's entry.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <vector>

#include "kestova/platform/process_setup.h"
#include "kestova/program.h"

namespace {

int start_program(int argc, char** argv) {
  kestova::prepare_process();
  try {
    return kestova::run(std::vector<std::string>(argv, argv + argc));
  } catch (const std::exception& unexpected) {
    kestova::shell::fail_unexpectedly(unexpected.what());
  } catch (...) {
    kestova::shell::fail_unexpectedly("unknown failure");
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const int code = start_program(argc, argv);
  std::fflush(stdout);
  // The window has closed: end now, without waiting for scan workers or running static destructors under them.
  std::_Exit(code);
}
