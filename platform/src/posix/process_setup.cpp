#include "kestova/platform/process_setup.h"

#include <signal.h>
#include <sys/resource.h>

namespace kestova {

void prepare_process() {
  signal(SIGPIPE, SIG_IGN);
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
    limit.rlim_cur = limit.rlim_max;
    setrlimit(RLIMIT_NOFILE, &limit);  // best effort: a lower limit only shortens the deepest scan
  }
}

}  // namespace kestova
