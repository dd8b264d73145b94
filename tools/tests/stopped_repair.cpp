// A start-up repair that stops (SIGSTOP) in the middle, the write lock held, as a console does when it is
// suspended or starved right then: stopped_repair DB_PATH. It repairs as start-up does; just before its
// first write transaction it takes the write lock on a second connection and stops itself until SIGCONT.
#include <csignal>
#include <cstdio>

#include "kestova/store/database.h"
#include "kestova/store/repair.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: stopped_repair DB_PATH\n");
    return 2;
  }
  auto connection = kestova::open_store(argv[1]);
  auto holder = kestova::open_store(argv[1]);
  if (!connection || !holder) return 2;
  bool stopped = false;
  kestova::RepairSeams seams;
  seams.before_write_lock = [&] {
    if (stopped || !kestova::execute_batch(*holder, kestova::kBeginImmediate)) return;
    stopped = true;
    std::raise(SIGSTOP);
  };
  const kestova::Status repaired = kestova::repair_interrupted_scans(*connection, argv[1], seams);
  if (stopped) (void)kestova::execute_batch(*holder, kestova::kCommit);
  return repaired ? 0 : 1;
}
