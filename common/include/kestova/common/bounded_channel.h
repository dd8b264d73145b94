// A bounded channel from one sending thread to one receiving thread. The sender blocks while the channel
// is full, which is the only back-pressure between the two threads; dropping either end wakes the other.
// Items still queued when the sender goes are received before the channel reports that it has closed.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace kestova {

template <typename T>
class BoundedChannel {
  struct State {
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<T> items;
    std::size_t capacity = 0;
    bool sender_gone = false;
    bool receiver_gone = false;
  };

 public:
  class Sender {
   public:
    explicit Sender(std::shared_ptr<State> state) : state_(std::move(state)) {}
    Sender(Sender&&) noexcept = default;
    Sender& operator=(Sender&&) = delete;
    ~Sender() {
      if (!state_) return;
      std::lock_guard lock(state_->mutex);
      state_->sender_gone = true;
      state_->changed.notify_all();
    }

    // Waits while the channel is full. Answers false, dropping the item, once the receiver has gone.
    bool send(T item) {
      std::unique_lock lock(state_->mutex);
      state_->changed.wait(lock, [&] { return state_->receiver_gone || state_->items.size() < state_->capacity; });
      if (state_->receiver_gone) return false;
      state_->items.push_back(std::move(item));
      // Only an empty channel can have kept the receiver waiting.
      if (state_->items.size() == 1) state_->changed.notify_all();
      return true;
    }

   private:
    std::shared_ptr<State> state_;
  };

  enum class Received { Item, TimedOut, Closed };

  class Receiver {
   public:
    explicit Receiver(std::shared_ptr<State> state) : state_(std::move(state)) {}
    Receiver(Receiver&&) noexcept = default;
    Receiver& operator=(Receiver&&) = delete;
    ~Receiver() { close(); }

    // Waits at most `wait` for the next item.
    Received receive_for(std::chrono::milliseconds wait, std::optional<T>& item) {
      std::unique_lock lock(state_->mutex);
      state_->changed.wait_for(lock, wait, [&] { return !state_->items.empty() || state_->sender_gone; });
      if (!state_->items.empty()) {
        item.emplace(std::move(state_->items.front()));
        state_->items.pop_front();
        // A sender kept waiting by the full channel is woken once half of it is free, not for every item:
        // waking it for each one costs both threads a switch per item.
        if (state_->items.size() == state_->capacity / 2) state_->changed.notify_all();
        return Received::Item;
      }
      return state_->sender_gone ? Received::Closed : Received::TimedOut;
    }

    // Drops what is queued; a sender blocked on the full channel then fails its send.
    void close() {
      if (!state_) return;
      std::lock_guard lock(state_->mutex);
      state_->receiver_gone = true;
      state_->items.clear();
      state_->changed.notify_all();
    }

   private:
    std::shared_ptr<State> state_;
  };

  static std::pair<Sender, Receiver> open(std::size_t capacity) {
    auto state = std::make_shared<State>();
    state->capacity = capacity;
    return {Sender(state), Receiver(state)};
  }
};

}  // namespace kestova
