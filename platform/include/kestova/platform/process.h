// Child processes with piped standard streams, each in a process group of its own, so that the child and
// everything it starts can be ended together. This is what stands in for a job object that kills on close.
//
// Call order: spawn_in_own_group(); move the three pipe ends to their users; poll with try_wait() or block
// with wait_until_ended(); kill_group() at any time; destroying the ChildProcess kills the group and reaps
// the child, so no child outlives its owner. The child stays unreaped until then, so its process id and
// group id cannot be reused while the owner may still signal them.
// Threading: a ChildProcess is used by one thread at a time. Each PipeEnd is owned by one thread at a time
// and may be moved to another thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "kestova/common/result.h"
#include "kestova/platform/os_error.h"

namespace kestova {

// One owned end of a pipe, opened close-on-exec; closed when destroyed.
class PipeEnd {
 public:
  PipeEnd() = default;
  explicit PipeEnd(int fd) : fd_(fd) {}
  PipeEnd(PipeEnd&& other) noexcept;
  PipeEnd& operator=(PipeEnd&& other) noexcept;
  PipeEnd(const PipeEnd&) = delete;
  PipeEnd& operator=(const PipeEnd&) = delete;
  ~PipeEnd();

  bool is_open() const { return fd_ >= 0; }
  // The descriptor, for the platform layer only; the PipeEnd keeps owning it.
  int native_handle() const { return fd_; }
  // Reads up to `size` bytes. 0 means the end of the stream: every writer has closed its end.
  Result<std::size_t> read_some(char* buffer, std::size_t size);
  // Writes all of `bytes`. Fails with the system's text, e.g. when the reader has gone (SIGPIPE is ignored
  // by prepare_process, so that case is an error here, not the end of the program).
  Status write_all(std::string_view bytes);
  // Asks for room for `bytes` in this pipe, at most the system's limit for unprivileged pipes. Answers the
  // capacity in effect: the default one when the pipe cannot be enlarged.
  Result<std::size_t> enlarge_capacity(std::size_t bytes);
  void close();

 private:
  int fd_ = -1;
};

// A started child process, the leader of its own process group.
class ChildProcess {
 public:
  explicit ChildProcess(int pid) : pid_(pid) {}
  ChildProcess(ChildProcess&& other) noexcept;
  ChildProcess& operator=(ChildProcess&&) = delete;
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  // Kills the whole group, then reaps the child.
  ~ChildProcess();

  // The process id, which is also the id of its group.
  int process_group() const { return pid_; }

  // Tests without waiting whether the child has ended. Ended: its exit code; a child ended by a signal
  // answers 128 plus the signal number, so it never counts as success. Still running: no value.
  // The child is left unreaped.
  Result<std::optional<std::uint32_t>> try_wait();
  // Blocks until the child has ended, leaving it unreaped. Failures are ignored.
  void wait_until_ended();
  // Sends SIGKILL to every process in the group. Failures are ignored.
  void kill_group();

 private:
  int pid_ = -1;
};

struct SpawnedChild {
  ChildProcess process;
  PipeEnd stdin_pipe;   // write end of the child's standard input
  PipeEnd stdout_pipe;  // read end of its standard output
  PipeEnd stderr_pipe;  // read end of its standard error
};

enum class SpawnFailure {
  NotStarted,    // the pipes could not be made or the program could not be started
  NotContained,  // started, but not the leader of its own group; it has been killed and reaped
};

struct SpawnError {
  SpawnFailure failure;
  OsError error;
};

// Starts `program` (an absolute path, never looked up on PATH) with `arguments` after it, the parent's
// environment and working directory, SIGPIPE back at its default, no blocked signals, and three new pipes
// as its standard streams.
std::variant<SpawnedChild, SpawnError> spawn_in_own_group(const std::string& program,
                                                          const std::vector<std::string>& arguments);

}  // namespace kestova
