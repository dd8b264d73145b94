// Runs the OpenSSH client programs as contained child processes. Every OpenSSH tool is started through
// spawn_contained and nothing else; the child lives in a process group of its own that is killed when its
// ContainedChild is destroyed, so no OpenSSH process outlives the operation that started it.
//
// Call order: openssh_command(tool), append arguments, then either run_openssh_tool (short-lived tools,
// with a time limit and capped output) or spawn_contained (the long-running ssh of a remote scan, driven by
// its caller). A caller of spawn_contained takes each pipe out of the ContainedChild exactly once and hands it
// to a thread, which then owns and closes it.
// Threading: run_openssh_tool blocks its caller and uses three detached threads of its own; several runs may
// proceed at once. A ContainedChild is used by one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <future>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kestova/common/result.h"
#include "kestova/platform/process.h"

namespace kestova {

inline constexpr std::size_t kReadChunkBytes = 4096;
inline constexpr std::size_t kToolStdoutCap = 65536;
inline constexpr std::size_t kStderrCap = 16384;
inline constexpr std::size_t kLongestCleanMessage = 4096;  // characters

// A command that has not been started: the program's full path and its arguments. Standard input,
// output and error are always new pipes; environment and working directory are the program's own.
struct PreparedCommand {
  std::string program;
  std::vector<std::string> arguments;
};

// The command for one OpenSSH tool, "ssh", "ssh-keyscan" or "ssh-keygen", at its fixed path, with no
// arguments yet.
PreparedCommand openssh_command(std::string_view tool);

// A started OpenSSH process, the leader of its own process group. Destroying it kills the group (the child
// and anything it started) and reaps the child, then closes any pipe still held.
class ContainedChild {
 public:
  explicit ContainedChild(SpawnedChild spawned);

  std::optional<PipeEnd> stdin_pipe;
  std::optional<PipeEnd> stdout_pipe;
  std::optional<PipeEnd> stderr_pipe;

  // Tests without waiting whether the process has ended; see ChildProcess::try_wait.
  Result<std::optional<std::uint32_t>> try_wait() { return process_.try_wait(); }
  // Kills the process and its group; failures are ignored.
  void terminate() { process_.kill_group(); }
  // Waits without a time limit for the process to end; failures are ignored.
  void wait_until_ended() { process_.wait_until_ended(); }
  int process_group() const { return process_.process_group(); }

 private:
  // Declared last so that it is destroyed first: the group is killed (the job closed) before any pipe
  // still held is closed.
  ChildProcess process_;
};

// Starts `command` contained. Errors: the platform's "OpenSSH client is required" text when it cannot be
// started, or "The SSH process could not be safely contained and was stopped: " + the system error.
Result<ContainedChild> spawn_contained(PreparedCommand command);

// One output stream read to its end: at most the cap of bytes, and whether more arrived.
struct CapturedOutput {
  std::string bytes;
  bool truncated = false;
};

using CaptureResult = Result<CapturedOutput>;

// Reads `pipe` to its end, keeping at most `cap` bytes; bytes beyond the cap are read and dropped so the
// child never blocks on a full pipe. Takes ownership of the pipe and closes it.
// Error: "Could not read SSH output.".
CaptureResult read_capped(PipeEnd pipe, std::size_t cap);

// OpenSSH error output made fit to show: control characters other than tab and line feed dropped, at most
// 4,096 characters kept, then Unicode white space trimmed from both ends. Invalid UTF-8 is replaced first.
std::string clean_message(std::string_view text);

// Thread bodies, each meant for a detached thread (start_detached_thread). A capture body sends its result
// once; a receiver that has gone is no error.
void feed_stdin(PipeEnd pipe, std::string input);                       // writes all, ignores a failure, closes
void capture_stdout(PipeEnd pipe, std::promise<CaptureResult> sender);  // cap 65,536
void capture_stderr(PipeEnd pipe, std::promise<CaptureResult> sender);  // cap 16,384

// Runs a short-lived tool to its end: writes `input` to its standard input, waits at most `limit_seconds`
// whole seconds, and answers its standard output (at most 65,536 bytes) or a message about SSH host
// verification. The process group is gone when this returns.
Result<std::string> run_openssh_tool(const PreparedCommand& command, std::string_view input,
                                     std::uint32_t limit_seconds);

}  // namespace kestova
