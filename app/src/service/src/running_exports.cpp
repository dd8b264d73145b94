/*
 * Hands out one shared watch per export and tracks it by raw pointer until its last owner lets go.
 * The close stops them all, waits up to a limit and removes the temporary files still named.
 */
#include "kestova/service/running_exports.h"

#include "kestova/platform/file_ops.h"

namespace kestova {

std::shared_ptr<ExportWatch> RunningExports::start() {
  std::lock_guard<std::mutex> guard(mutex_);
  auto* watch = new ExportWatch();
  if (stopping_) watch->stop();
  running_.insert(watch);
  return std::shared_ptr<ExportWatch>(watch, [this](ExportWatch* ended) {
    // Unregistering comes before the delete, so `stop_all`, which holds the mutex, cannot meet a
    // deleted watch.
    finish(ended);
    delete ended;
  });
}

void RunningExports::finish(ExportWatch* watch) {
  {
    std::lock_guard<std::mutex> guard(mutex_);
    running_.erase(watch);
  }
  ended_.notify_all();
}

void RunningExports::stop_all(std::chrono::milliseconds longest_wait) {
  std::unique_lock<std::mutex> guard(mutex_);
  stopping_ = true;
  for (ExportWatch* watch : running_) watch->stop();
  ended_.wait_for(guard, longest_wait, [this] { return running_.empty(); });
  for (ExportWatch* watch : running_) {
    if (auto temporary = watch->temporary()) (void)remove_file(*temporary);  // best effort as the process ends
  }
}

}  // namespace kestova
