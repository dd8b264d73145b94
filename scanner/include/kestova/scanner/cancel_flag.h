// CancelFlag: the shared boolean of one running scan. Copies share one flag: the coordinator keeps one,
// the worker and the producer (walk or remote session) read another. Setting it only decides when to stop,
// so relaxed ordering is enough.
#pragma once

#include <atomic>
#include <memory>

namespace kestova {

class CancelFlag {
 public:
  CancelFlag() : state_(std::make_shared<std::atomic<bool>>(false)) {}

  void set() const { state_->store(true, std::memory_order_relaxed); }
  bool is_set() const { return state_->load(std::memory_order_relaxed); }

 private:
  std::shared_ptr<std::atomic<bool>> state_;
};

}  // namespace kestova
