#include "walk_thread.h"

#include <chrono>
#include <exception>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "kestova/common/bounded_channel.h"
#include "kestova/scanner.h"

namespace kestova {
namespace {

using EventBatch = std::vector<ScanEvent>;
using BatchChannel = BoundedChannel<EventBatch>;

// Handing events over one by one costs both threads a lock and often a wake-up per event; in batches of 64
// that cost all but vanishes. Eight batches in flight bound what the two threads hold at about 600 events.
constexpr std::size_t kBatchEvents = 64;
constexpr std::size_t kBatchesInFlight = 8;

constexpr std::string_view kNoThread = "Could not start a thread for the scan.";
constexpr std::string_view kReceiverGone = "The scan stopped taking events.";

// Gathers the producer's events and sends them as batches. A batch also goes as soon as it holds a progress
// or finished event: progress comes at most every 250 ms, so the writes keep pace with the walk's clock
// even where entries arrive slowly, as on a network share.
class BatchingSink {
 public:
  explicit BatchingSink(BatchChannel::Sender& sender) : sender_(sender) { batch_.reserve(kBatchEvents); }

  Status add(ScanEvent event) {
    const bool due = std::holds_alternative<ProgressEvent>(event) || std::holds_alternative<FinishedEvent>(event);
    batch_.push_back(std::move(event));
    if (!due && batch_.size() < kBatchEvents) return {};
    return flush();
  }

  Status flush() {
    if (batch_.empty()) return {};
    EventBatch full;
    full.reserve(kBatchEvents);
    full.swap(batch_);
    if (!sender_.send(std::move(full))) return make_error(std::string(kReceiverGone));
    return {};
  }

 private:
  BatchChannel::Sender& sender_;
  EventBatch batch_;
};

// What the producer's thread leaves behind; read only once the thread has been joined.
struct ProducerOutcome {
  Status result;
  std::exception_ptr failure;
};

// The body of the producer's thread. Dropping the sender at its end is what closes the channel.
void produce_into(const ScanProducer& produce, BatchChannel::Sender sender, ProducerOutcome& outcome) {
  try {
    BatchingSink batching(sender);
    Status produced = produce([&batching](ScanEvent event) { return batching.add(std::move(event)); });
    // The events sent before a producer's error stand, so they go too; a refused flush means the caller
    // has stopped and answers with its own error.
    (void)batching.flush();
    outcome.result = std::move(produced);
  } catch (...) {
    outcome.failure = std::current_exception();
  }
}

// Stops the producer and waits for its thread on every way out, an unwinding failure of the sink included:
// closing the channel fails the producer's next hand-over.
class ProducerThread {
 public:
  ProducerThread(BatchChannel::Receiver& receiver, std::thread thread)
      : receiver_(receiver), thread_(std::move(thread)) {}
  ProducerThread(const ProducerThread&) = delete;
  ProducerThread& operator=(const ProducerThread&) = delete;
  ~ProducerThread() { stop(); }

  void stop() {
    receiver_.close();
    if (thread_.joinable()) thread_.join();
  }

 private:
  BatchChannel::Receiver& receiver_;
  std::thread thread_;
};

// Applies every event in the order sent until the channel closes or the sink fails; while none comes, the
// idle hook runs every kIdleWait.
Status apply_batches(BatchChannel::Receiver& receiver, const ScanEventSink& sink, const IdleHook& idle) {
  while (true) {
    std::optional<EventBatch> batch;
    switch (receiver.receive_for(kIdleWait, batch)) {
      case BatchChannel::Received::TimedOut:
        if (idle) {
          if (Status idled = idle(); !idled) return idled;
        }
        continue;
      case BatchChannel::Received::Closed:
        return {};
      case BatchChannel::Received::Item:
        for (ScanEvent& event : *batch) {
          if (Status applied = sink(std::move(event)); !applied) return applied;
        }
    }
  }
}

}  // namespace

Status produce_on_own_thread(const ScanProducer& produce, const ScanEventSink& sink, const IdleHook& idle) {
  auto [sender, receiver] = BatchChannel::open(kBatchesInFlight);
  ProducerOutcome outcome;
  std::thread thread;
  try {
    thread = std::thread([&produce, &outcome, sender = std::move(sender)]() mutable {
      produce_into(produce, std::move(sender), outcome);
    });
  } catch (const std::system_error&) {
    return make_error(std::string(kNoThread));
  }
  ProducerThread producer(receiver, std::move(thread));
  Status applied = apply_batches(receiver, sink, idle);
  producer.stop();
  if (!applied) return applied;
  if (outcome.failure) std::rethrow_exception(outcome.failure);
  return outcome.result;
}

Status walk_on_own_thread(const std::string& root, const CancelFlag& cancel_flag, const ScanEventSink& sink,
                          const IdleHook& idle) {
  return produce_on_own_thread(
      [&root, &cancel_flag](const ScanEventSink& forward) { return scan_directory(root, cancel_flag, forward); },
      sink, idle);
}

}  // namespace kestova
