// The command runtime: a few task workers that run the asynchronous command tasks (decoding, answering)
// and a larger blocking pool that runs their real work (database, files, OpenSSH), so that neither the
// caller's thread nor the task workers wait for input or output.
//
// Order: command_runtime() creates both pools on first use; they live until the process ends.
// Threading: post() may be called from any thread. Work runs in the order posted within one pool,
// spread over its threads. Work that throws is contained: the exception is dropped, the thread lives on.
// A pool whose threads could not all be started runs on those that did; one without any refuses work.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "kestova/common/result.h"

namespace kestova {

class WorkerPool {
 public:
  // Never throws for a thread that cannot be started (too little memory, say).
  explicit WorkerPool(std::size_t threads);
  ~WorkerPool();  // runs what is queued, then joins
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  // Queues `work`, or fails, with the system's reason, when no thread of the pool could be started.
  Status post(std::function<void()> work);

 private:
  void run();

  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<std::function<void()>> queue_;  // guarded by mutex_
  bool stopping_ = false;                    // guarded by mutex_
  std::vector<std::thread> threads_;
  std::string start_failure_;  // why the first thread that could not be started did not
};

struct CommandRuntime {
  // Scan starts wait for the coordinator's lock and readers for the busy time-out: enough threads that
  // a few slow jobs never hold up the page's polls. Declared first so that it outlives the task workers,
  // which hand work to it.
  WorkerPool blocking{16};
  WorkerPool tasks{2};
};

CommandRuntime& command_runtime();

}  // namespace kestova
