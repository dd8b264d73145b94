// The exports that command jobs are writing, so that the window's close can stop them: the process ends
// right after the close, and an export cut off there would leave its temporary report in the user's folder.
//
// Threading: any thread; one mutex guards the set.
#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <set>

#include "kestova/store/scan_export.h"

namespace kestova {

class RunningExports {
 public:
  // Registers an export for as long as the returned handle lives; it is stopped at once when the close
  // came first.
  std::shared_ptr<ExportWatch> start();
  // Stops every registered export and waits up to `longest_wait` for them to end. The temporary file of an
  // export still running after that is removed here; that export then fails at its final move.
  void stop_all(std::chrono::milliseconds longest_wait);

 private:
  void finish(ExportWatch* watch);

  std::mutex mutex_;
  std::condition_variable ended_;
  bool stopping_ = false;            // guarded by mutex_
  std::set<ExportWatch*> running_;  // guarded by mutex_
};

}  // namespace kestova
