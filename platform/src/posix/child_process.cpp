#include <fcntl.h>
#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "kestova/platform/process.h"

extern char** environ;

namespace kestova {
namespace {

// A signal-ended child must never read as success: report it as a shell would, 128 + the signal.
std::uint32_t exit_code_of(const siginfo_t& info) {
  if (info.si_code == CLD_EXITED) return static_cast<std::uint32_t>(info.si_status);
  return 128u + static_cast<std::uint32_t>(info.si_status);
}

struct PipePair {
  PipeEnd read;
  PipeEnd write;
};

bool make_pipe(PipePair& pair) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return false;
  pair.read = PipeEnd(fds[0]);
  pair.write = PipeEnd(fds[1]);
  return true;
}

// Owns the attribute objects of one posix_spawn call.
class SpawnSetup {
 public:
  SpawnSetup() {
    ok_ = posix_spawn_file_actions_init(&actions_) == 0;
    ok_ = posix_spawnattr_init(&attributes_) == 0 && ok_;
  }
  ~SpawnSetup() {
    posix_spawn_file_actions_destroy(&actions_);
    posix_spawnattr_destroy(&attributes_);
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;

  // The child's 0, 1 and 2 become the given descriptors; dup2 clears close-on-exec on the copies only.
  // Its own group (pgid 0 = its pid), SIGPIPE at its default (ignored signals survive exec) and no blocked
  // signals (the parent's threads may block some).
  int prepare(int in, int out, int err) {
    if (!ok_) return ENOMEM;
    if (int rc = posix_spawn_file_actions_adddup2(&actions_, in, 0)) return rc;
    if (int rc = posix_spawn_file_actions_adddup2(&actions_, out, 1)) return rc;
    if (int rc = posix_spawn_file_actions_adddup2(&actions_, err, 2)) return rc;
    sigset_t defaults, mask;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigemptyset(&mask);
    if (int rc = posix_spawnattr_setsigdefault(&attributes_, &defaults)) return rc;
    if (int rc = posix_spawnattr_setsigmask(&attributes_, &mask)) return rc;
    if (int rc = posix_spawnattr_setpgroup(&attributes_, 0)) return rc;
    const short flags = POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK;
    return posix_spawnattr_setflags(&attributes_, flags);
  }

  const posix_spawn_file_actions_t* actions() const { return &actions_; }
  const posix_spawnattr_t* attributes() const { return &attributes_; }

 private:
  posix_spawn_file_actions_t actions_;
  posix_spawnattr_t attributes_;
  bool ok_ = false;
};

}  // namespace

ChildProcess::ChildProcess(ChildProcess&& other) noexcept : pid_(other.pid_) { other.pid_ = -1; }

ChildProcess::~ChildProcess() {
  if (pid_ <= 0) return;
  kill_group();
  int status = 0;
  while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
}

Result<std::optional<std::uint32_t>> ChildProcess::try_wait() {
  siginfo_t info{};
  for (;;) {
    // WNOWAIT keeps the child unreaped, so its group id stays ours until the destructor kills the group.
    if (waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) == 0) break;
    if (errno != EINTR) return make_error(last_os_error().text);
  }
  if (info.si_pid == 0) return std::optional<std::uint32_t>{};
  return std::optional<std::uint32_t>{exit_code_of(info)};
}

void ChildProcess::wait_until_ended() {
  siginfo_t info{};
  while (waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOWAIT) != 0 && errno == EINTR) {
  }
}

void ChildProcess::kill_group() {
  if (pid_ > 0) ::kill(-pid_, SIGKILL);
}

std::variant<SpawnedChild, SpawnError> spawn_in_own_group(const std::string& program,
                                                          const std::vector<std::string>& arguments) {
  const auto not_started = [](int code) { return SpawnError{SpawnFailure::NotStarted, os_error(code)}; };
  PipePair in, out, err;
  if (!make_pipe(in) || !make_pipe(out) || !make_pipe(err)) return not_started(errno);

  std::vector<char*> argv;
  argv.reserve(arguments.size() + 2);
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);

  SpawnSetup setup;
  if (int rc = setup.prepare(in.read.native_handle(), out.write.native_handle(), err.write.native_handle()))
    return not_started(rc);
  pid_t pid = -1;
  // posix_spawn reports a failed exec to the parent, unlike fork + exec.
  if (int rc = posix_spawn(&pid, program.c_str(), setup.actions(), setup.attributes(), argv.data(), environ))
    return not_started(rc);

  ChildProcess child(pid);
  const pid_t group = getpgid(pid);
  if (group != pid) {
    // Without its own group the child could not be ended with everything it starts: do not let it run.
    const int code = group < 0 ? errno : EPERM;
    ::kill(pid, SIGKILL);
    return SpawnError{SpawnFailure::NotContained, os_error(code)};  // the destructor reaps it
  }
  return SpawnedChild{std::move(child), std::move(in.write), std::move(out.read), std::move(err.read)};
}

}  // namespace kestova
