// The local walk on a thread of its own, beside the scan's writes. The walk keeps its contract: it runs
// entirely on its thread and calls a forwarding sink there, one event at a time. The forwarding sink hands
// the events over a bounded channel, a batch at a time, to the calling thread, which applies each one,
// in order, through the scan's sink. So the sink, its connection and its state never leave the caller, and
// at most the channel's bound of events is held between the two threads, whatever the tree's size.
//
// A sink error closes the channel: the walk's next hand-over fails and it stops, and the caller returns the
// sink's error once the walk's thread has ended. The walk reads the cancel flag itself, so a cancel stops it
// within one loop turn plus one hand-over.
// Threading: call from the thread that owns the sink; it returns only after the walk's thread has ended.
#pragma once

#include <chrono>
#include <functional>
#include <string>

#include "kestova/common/result.h"
#include "kestova/scanner/cancel_flag.h"
#include "kestova/scanner/scan_event.h"

namespace kestova {

// A producer of scan events that calls the sink it is given on its own thread, as the walk does.
using ScanProducer = std::function<Status(const ScanEventSink& forward)>;

// Called on this thread whenever kIdleWait passes without a batch; an error stops the producer as the
// sink's does.
using IdleHook = std::function<Status()>;
inline constexpr std::chrono::milliseconds kIdleWait{250};

// Runs `produce` on a new thread and applies its events through `sink` on this one. Returns the sink's
// (or the idle hook's) error, else the producer's result. A failure that unwinds the producer's thread is
// raised again here.
Status produce_on_own_thread(const ScanProducer& produce, const ScanEventSink& sink, const IdleHook& idle = {});

// scan_directory of `root` through produce_on_own_thread.
Status walk_on_own_thread(const std::string& root, const CancelFlag& cancel_flag, const ScanEventSink& sink,
                          const IdleHook& idle = {});

}  // namespace kestova
