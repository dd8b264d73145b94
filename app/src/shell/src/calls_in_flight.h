// The bound on command calls that are decoded or queued and not yet answered. The page sends a few tens at
// most, even with a slow backend; a flood beyond the bound is answered at once with kTooManyCalls instead of
// waiting behind an unbounded queue and holding memory for every call in it. When the last call of a burst
// that carried large arguments ends, the freed memory goes back to the system.
//
// Threading: any thread; the counts are atomic.
#pragma once

#include <atomic>
#include <cstddef>
#include <memory>
#include <optional>
#include <string_view>

namespace kestova::shell {

inline constexpr std::size_t kMaxCallsInFlight = 128;
inline constexpr std::string_view kTooManyCalls = "too many command calls are waiting; try again shortly";
// Arguments at least this large count as a large call for giving memory back.
inline constexpr std::size_t kLargeCallBytes = 64 * 1024;

class CallsInFlight : public std::enable_shared_from_this<CallsInFlight> {
 public:
  // A place among the calls in flight, given back when the slot is destroyed.
  class Slot {
   public:
    explicit Slot(std::shared_ptr<CallsInFlight> owner) : owner_(std::move(owner)) {}
    Slot(Slot&&) = default;
    Slot& operator=(Slot&&) = default;
    ~Slot();
    void mark_large();

   private:
    std::shared_ptr<CallsInFlight> owner_;
  };

  static std::shared_ptr<CallsInFlight> create(std::size_t limit);

  // A slot, or nothing when `limit` calls are in flight already.
  std::optional<Slot> try_take();
  std::size_t in_flight() const { return count_.load(); }

 private:
  explicit CallsInFlight(std::size_t limit) : limit_(limit) {}
  void give_back();

  const std::size_t limit_;
  std::atomic<std::size_t> count_{0};
  std::atomic<bool> large_since_trim_{false};
};

}  // namespace kestova::shell
