#include <future>
#include <thread>

#include "kestova/remote/detached_thread.h"
#include "kestova/remote/remote_event_rules.h"
#include "kestova/remote/remote_session.h"
#include "node_identities.h"
#include "session_seams.h"
#include "session_threads.h"

namespace kestova {

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::chrono::milliseconds kLineWait{50};
constexpr std::chrono::milliseconds kClosedStreamSleep{25};
constexpr std::chrono::seconds kStderrWait{1};

constexpr std::string_view kAfterCompletion = "The remote helper sent data after its completion event.";
constexpr std::string_view kInvalidData =
    "The remote helper returned invalid scan data. Check the selected platform and its Python/PowerShell "
    "installation.";
constexpr std::string_view kInvalidFields = "The remote helper returned invalid paths or node fields.";
constexpr std::string_view kHelperCancelled = "The remote helper unexpectedly cancelled its scan.";
constexpr std::string_view kMonitorFailed = "Could not monitor the SSH scan process.";
constexpr std::string_view kEndedEarly =
    "SSH scan ended before a complete report was received. Linux requires python3; Windows requires Windows "
    "PowerShell.";
constexpr std::string_view kRemoteErrorKind = "remoteError";
constexpr std::string_view kStalled =
    "The remote scan stopped responding for 90 seconds. Partial results were retained.";

// The receiving side of one session: what the turns read and decide on.
struct Session {
  ContainedChild& child;
  EventLineChannel::Receiver& lines;
  std::future<CaptureResult>& stderr_result;
  const std::optional<std::string>& key_path;
  const CancelFlag& cancel;
  const ScanEventSink& sink;
  std::chrono::milliseconds stall_limit;
  NodeIdentities identities;
  RemoteStreamRules rules;

  bool completion_seen = false;
  bool stream_closed = false;
  std::string remote_error{};  // the message of the helper's last "remoteError" issue
  Clock::time_point last_activity = Clock::now();
  CheckedBatch batch{};  // the lines received and not yet handled, from `next` on
  std::size_t next = 0;
};

Status fail(std::string_view message) { return make_error(std::string(message)); }

Status handle_line(Session& session, CheckedLine line) {
  if (session.completion_seen) return fail(kAfterCompletion);
  if (line.verdict == CheckedLine::Verdict::NotAnEvent) return fail(kInvalidData);
  if (line.verdict == CheckedLine::Verdict::BrokenRule) return fail(kInvalidFields);
  if (!session.rules.accepts(line.event)) return fail(kInvalidFields);
  if (const auto* finished = std::get_if<FinishedEvent>(&line.event)) {
    if (finished->cancelled) return fail(kHelperCancelled);
    // Applied only once ssh has ended cleanly: a late failure must still fail the scan.
    session.completion_seen = true;
    return {};
  }
  if (const auto* node = std::get_if<NodeEvent>(&line.event)) {
    if (!session.identities.keeps_identity(node->node)) return fail(kInvalidData);
  }
  if (const auto* issue = std::get_if<IssueEvent>(&line.event); issue && issue->kind == kRemoteErrorKind) {
    session.remote_error = issue->message;
  }
  return session.sink(std::move(line.event));
}

// The captured standard error, or empty when it did not arrive within a second or could not be read.
std::string captured_stderr(std::future<CaptureResult>& result) {
  if (result.wait_for(kStderrWait) != std::future_status::ready) return {};
  try {
    CaptureResult captured = result.get();
    return captured ? std::move(captured->bytes) : std::string();
  } catch (const std::future_error&) {
    return {};  // the capture thread went without answering
  }
}

// The helper's own reason for stopping comes first: it names the cause, where standard error holds at most
// what the remote shell made of it.
Status unfinished_scan(Session& session) {
  std::string text = clean_message(session.remote_error);
  if (text.empty()) text = stderr_text(captured_stderr(session.stderr_result));
  if (session.key_path) text = redact_key_path(text, *session.key_path);
  if (text.empty()) return fail(kEndedEarly);
  return make_error("SSH scan failed: " + text);
}

bool stalled(const Session& session) {
  const Clock::time_point now = Clock::now();
  if (now <= session.last_activity) return false;
  return now - session.last_activity > session.stall_limit;
}

// Whether a line is ready: one left in the batch at hand, or else a new batch received within 50 ms.
bool has_line(Session& session) {
  if (session.next < session.batch.size()) return true;
  if (session.stream_closed) {
    std::this_thread::sleep_for(kClosedStreamSleep);
    return false;
  }
  std::optional<CheckedBatch> received;
  switch (session.lines.receive_for(kLineWait, received)) {
    case EventLineChannel::Received::TimedOut:
      return false;
    case EventLineChannel::Received::Closed:
      session.stream_closed = true;
      return false;
    case EventLineChannel::Received::Item:
      break;
  }
  session.batch = std::move(*received);
  session.next = 0;
  return !session.batch.empty();
}

// Runs turns until the scan has ended one way or another. Each turn waits at most 50 ms, so the cancel
// flag, the stall limit and the exit of ssh are seen promptly; the stall limit bounds a silent helper.
Status run_turns(Session& session) {
  while (true) {
    if (session.cancel.is_set()) return session.sink(FinishedEvent{true});
    if (stalled(session)) return fail(kStalled);
    if (has_line(session)) {
      CheckedEntry& entry = session.batch[session.next++];
      if (!entry) return std::move(entry).take_error();
      if (Status handled = handle_line(session, std::move(*entry)); !handled) return handled;
      session.last_activity = Clock::now();
      // While lines arrive the stream is open, so ssh's exit could not end the session yet; testing it for
      // every line would cost a system call each. A quiet turn or the closed stream tests it.
      continue;
    }
    auto exit_code = session.child.try_wait();
    if (!exit_code) return fail(kMonitorFailed);
    if (!*exit_code || !session.stream_closed) continue;  // lines still in the pipe are read first
    if (**exit_code == 0 && session.completion_seen) return session.sink(FinishedEvent{false});
    return unfinished_scan(session);
  }
}

Status start_stream_threads(ContainedChild& child, std::string input, EventLineChannel::Sender sender,
                            std::promise<CaptureResult> stderr_sender) {
  Status started = start_detached_thread(
      [pipe = std::move(*child.stdin_pipe), input = std::move(input)]() mutable {
        feed_stdin_line(std::move(pipe), std::move(input));
      });
  child.stdin_pipe.reset();
  if (!started) return started;
  started = start_detached_thread([pipe = std::move(*child.stdout_pipe), sender = std::move(sender)]() mutable {
    forward_event_lines(std::move(pipe), std::move(sender));
  });
  child.stdout_pipe.reset();
  if (!started) return started;
  started = start_detached_thread(
      [pipe = std::move(*child.stderr_pipe), stderr_sender = std::move(stderr_sender)]() mutable {
        capture_stderr(std::move(pipe), std::move(stderr_sender));
      });
  child.stderr_pipe.reset();
  return started;
}

// The ending of every session, whatever its result: no ssh process outlives it.
void end_session(ContainedChild& child, std::future<CaptureResult>& stderr_result,
                 EventLineChannel::Receiver& lines) {
  child.terminate();
  child.stdin_pipe.reset();
  child.wait_until_ended();
  stderr_result = std::future<CaptureResult>();
  lines.close();  // a reader blocked on the full channel now fails its send and ends
}

}  // namespace

Status run_remote_session_with(ContainedChild child, std::string input, std::optional<std::string> key_path,
                               const CancelFlag& cancel, const ScanEventSink& sink,
                               std::chrono::milliseconds stall_limit) {
  // A missing pipe ends here; destroying the child kills its group and closes what it holds.
  if (!child.stdin_pipe) return make_error("SSH stdin is unavailable");
  if (!child.stdout_pipe) return make_error("SSH stdout is unavailable");
  if (!child.stderr_pipe) return make_error("SSH stderr is unavailable");

  (void)child.stdout_pipe->enlarge_capacity(kSshOutputPipeBytes);
  auto [sender, lines] = EventLineChannel::open(kEventLineChannelCapacity);
  std::promise<CaptureResult> stderr_sender;
  std::future<CaptureResult> stderr_result = stderr_sender.get_future();
  Status result = start_stream_threads(child, std::move(input), std::move(sender), std::move(stderr_sender));
  auto identities = NodeIdentities::open();
  if (!identities) result = std::move(identities).take_error();
  auto rules = RemoteStreamRules::open();
  if (result && !rules) result = std::move(rules).take_error();
  if (result) {
    Session session{child, lines, stderr_result, key_path, cancel, sink, stall_limit, std::move(*identities),
                    std::move(*rules)};
    result = run_turns(session);
  }
  end_session(child, stderr_result, lines);
  return result;
}

Status run_remote_session(ContainedChild child, std::string input, std::optional<std::string> key_path,
                          const CancelFlag& cancel, const ScanEventSink& sink) {
  return run_remote_session_with(std::move(child), std::move(input), std::move(key_path), cancel, sink,
                                 kRemoteStallLimit);
}

}  // namespace kestova
