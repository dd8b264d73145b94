#include <chrono>
#include <optional>
#include <thread>

#include "kestova/common/utf8.h"
#include "kestova/remote/detached_thread.h"
#include "kestova/remote/process_runner.h"

namespace kestova {
namespace {

using namespace std::chrono_literals;

constexpr auto kPollInterval = 30ms;
constexpr auto kCaptureWait = 1s;

// One capture's result, waiting at most a second. Nothing arrives when the stream stays open (a process the
// tool started may hold it) or when the capture thread ended without sending.
std::optional<CaptureResult> receive_capture(std::future<CaptureResult>& receiver) {
  if (receiver.wait_for(kCaptureWait) != std::future_status::ready) return std::nullopt;
  try {
    return receiver.get();
  } catch (const std::future_error&) {
    return std::nullopt;
  }
}

// The tool has ended: collect both captures and turn them and the exit code into the answer.
Result<std::string> finish_run(std::uint32_t exit_code, std::future<CaptureResult>& stdout_result,
                               std::future<CaptureResult>& stderr_result) {
  std::optional<CaptureResult> out = receive_capture(stdout_result);
  if (!out) return make_error("SSH output did not close");
  if (!*out) return std::move(*out).take_error();

  CapturedOutput err;  // counts as empty when nothing arrives in time
  if (std::optional<CaptureResult> received = receive_capture(stderr_result)) {
    if (!*received) return std::move(*received).take_error();
    err = std::move(*received).value();
  }

  if (exit_code != 0) return make_error("SSH host verification failed. " + clean_message(utf8_lossy(err.bytes)));
  if ((*out)->truncated) return make_error("SSH host verification returned excessive output.");
  return std::move((*out)->bytes);
}

// Waits for the tool to end, at most `limit_seconds` whole seconds; answers its exit code.
Result<std::uint32_t> wait_for_exit(ContainedChild& child, std::uint32_t limit_seconds) {
  const auto start = std::chrono::steady_clock::now();
  for (;;) {
    auto ended = child.try_wait();
    if (!ended) {
      child.terminate();
      child.wait_until_ended();
      return make_error("Could not monitor SSH host verification.");
    }
    if (*ended) return **ended;
    const auto elapsed = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start);
    if (elapsed.count() >= static_cast<std::int64_t>(limit_seconds)) {
      child.terminate();
      child.wait_until_ended();
      return make_error("SSH host verification timed out.");
    }
    std::this_thread::sleep_for(kPollInterval);
  }
}

}  // namespace

Result<std::string> run_openssh_tool(const PreparedCommand& command, std::string_view input,
                                     std::uint32_t limit_seconds) {
  auto spawned = spawn_contained(command);
  if (!spawned) return std::move(spawned).take_error();
  // Destroyed on every return below: kills the group and reaps the tool, after the receivers are dropped.
  ContainedChild child = std::move(spawned).value();

  if (!child.stdout_pipe) return make_error("SSH stdout is unavailable");
  if (!child.stderr_pipe) return make_error("SSH stderr is unavailable");
  if (!child.stdin_pipe) return make_error("SSH stdin is unavailable");
  PipeEnd in = std::move(*child.stdin_pipe), out = std::move(*child.stdout_pipe), err = std::move(*child.stderr_pipe);
  child.stdin_pipe.reset();
  child.stdout_pipe.reset();
  child.stderr_pipe.reset();

  std::promise<CaptureResult> stdout_sender, stderr_sender;
  std::future<CaptureResult> stdout_result = stdout_sender.get_future();
  std::future<CaptureResult> stderr_result = stderr_sender.get_future();
  Status started = start_detached_thread(
      [pipe = std::move(in), bytes = std::string(input)]() mutable { feed_stdin(std::move(pipe), std::move(bytes)); });
  if (started)
    started = start_detached_thread([pipe = std::move(out), sender = std::move(stdout_sender)]() mutable {
      capture_stdout(std::move(pipe), std::move(sender));
    });
  if (started)
    started = start_detached_thread([pipe = std::move(err), sender = std::move(stderr_sender)]() mutable {
      capture_stderr(std::move(pipe), std::move(sender));
    });
  if (!started) return std::move(started).take_error();

  auto exit_code = wait_for_exit(child, limit_seconds);
  if (!exit_code) return std::move(exit_code).take_error();
  return finish_run(*exit_code, stdout_result, stderr_result);
}

}  // namespace kestova
