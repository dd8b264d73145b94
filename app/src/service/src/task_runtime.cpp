#include "kestova/service/task_runtime.h"

#include <system_error>

namespace kestova {

WorkerPool::WorkerPool(std::size_t threads) {
  threads_.reserve(threads);
  for (std::size_t i = 0; i < threads; ++i) {
    try {
      threads_.emplace_back([this] { run(); });
    } catch (const std::system_error& failure) {
      // Escaping here would destroy the threads already running, which ends the process.
      start_failure_ = failure.what();
      break;
    }
  }
}

WorkerPool::~WorkerPool() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  ready_.notify_all();
  for (auto& thread : threads_) thread.join();
}

Status WorkerPool::post(std::function<void()> work) {
  if (threads_.empty()) return make_error("no worker thread could be started: " + start_failure_);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    queue_.push_back(std::move(work));
  }
  ready_.notify_one();
  return {};
}

void WorkerPool::run() {
  for (;;) {
    std::function<void()> work;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      ready_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
      if (queue_.empty()) return;
      work = std::move(queue_.front());
      queue_.pop_front();
    }
    try {
      work();
    } catch (...) {
      // Command work catches its own failures and answers them; this only keeps a stray one from
      // ending the process.
    }
  }
}

CommandRuntime& command_runtime() {
  static CommandRuntime runtime;
  return runtime;
}

}  // namespace kestova
