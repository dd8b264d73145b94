/*
 * Runs one remote scan over ssh. The request is first reduced to a target with defaults filled in,
 * then checked, and only a request that passes leads to a command line and a child process. The
 * session then takes over the child, feeds it the input and reports to the sink. Failures up to
 * the start come back as the returned status, without an event.
 */
#include <filesystem>
#include <system_error>

#include "kestova/remote/host_keys.h"
#include "kestova/remote/remote_session.h"
#include "session_seams.h"
#include "ssh_command_line.h"

namespace kestova {

namespace {

constexpr std::size_t kLongestUsername = 128;
constexpr std::size_t kLongestRoot = 32768;

bool is_username_byte(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_' || c == '@' || c == '\\';
}

Status check_username(const std::string& username) {
  // A leading "-" is refused because the name becomes an ssh argument of its own, where it could
  // look like an option.
  bool valid = !username.empty() && username.size() <= kLongestUsername && username.front() != '-';
  for (char c : username) valid = valid && is_username_byte(c);
  if (valid) return {};
  return make_error("Use an SSH account name, DOMAIN\\user, or user@domain without spaces or shell characters.");
}

Status check_root(const std::string& root) {
  // The limit counts bytes, so 32768 still passes. The search covers the whole string, including a
  // zero byte in the middle.
  if (root.empty() || root.size() > kLongestRoot || root.find('\0') != std::string::npos) {
    return make_error("Enter a valid remote starting folder.");
  }
  return {};
}

Status check_key_path(const std::string& key_path) {
  const std::filesystem::path path(key_path);
  std::error_code error;
  // A relative path is refused before the disk is touched. With `error` passed in, a failed lookup
  // answers false instead of throwing, so a missing or unreachable file gets the same message.
  if (path.is_absolute() && std::filesystem::is_regular_file(path, error)) return {};
  return make_error("Choose an existing private-key file using its absolute path.");
}

Status check_trusted_host(const SshTarget& target, const std::filesystem::path& known_hosts) {
  // Keys are looked up by host and port together. ssh runs with strict checking and no prompts, so
  // a host without a stored key is turned away here, before a process starts.
  auto keys = read_trusted_keys(known_hosts, known_hosts_pattern(target.host, target.port));
  if (!keys) return std::move(keys).take_error();
  if (keys->empty()) return make_error("Verify and trust this host's SSH fingerprint before scanning.");
  return {};
}

SshTarget target_of(const ScanRequest& request) {
  SshTarget target;
  target.host = request.host.value_or("");
  target.port = request.port.value_or(22);
  target.username = request.username.value_or("");
  // An empty key path counts as none; otherwise it would reach the file check and fail there.
  if (request.keyPath && !request.keyPath->empty()) target.key_path = request.keyPath;
  target.platform = request.platform.value_or("linux");
  return target;
}

// The checks before any process is started, in their fixed order; the first failure is the result.
Status check_request(const SshTarget& target, const std::string& root, const std::filesystem::path& known_hosts) {
  if (Status valid = validate_host_port(target.host, target.port); !valid) return valid;
  if (Status valid = check_username(target.username); !valid) return valid;
  if (target.platform != "linux" && target.platform != "windows") {
    return make_error("Choose Linux or Windows for the remote platform.");
  }
  if (Status valid = check_root(root); !valid) return valid;
  // The checks that read the disk come last, after those on the request's own text.
  if (target.key_path) {
    if (Status valid = check_key_path(*target.key_path); !valid) return valid;
  }
  return check_trusted_host(target, known_hosts);
}

}  // namespace

Status run_ssh_scan_with(const ScanRequest& request, const std::filesystem::path& known_hosts,
                         const CancelFlag& cancel, const ScanEventSink& sink, const SessionSeams& seams) {
  const SshTarget target = target_of(request);
  if (Status valid = check_request(target, request.root, known_hosts); !valid) return valid;
  // A scan cancelled by now starts no process: the sink gets the finishing event, and its status
  // is the result.
  if (cancel.is_set()) return sink(FinishedEvent{true});

  PreparedCommand command = openssh_command("ssh");
  if (seams.ssh_program) command.program = *seams.ssh_program;
  // This can still fail after the checks above: an existing key file with a double quote in its
  // path cannot be written as an ssh option.
  auto arguments = ssh_scan_arguments(target, known_hosts.string());
  if (!arguments) return std::move(arguments).take_error();
  command.arguments = std::move(*arguments);

  auto child = spawn_contained(std::move(command));
  if (!child) return std::move(child).take_error();
  return run_remote_session_with(std::move(*child), session_input(target.platform, request.root), target.key_path,
                                 cancel, sink, seams.stall_limit);
}

Status run_ssh_scan(const ScanRequest& request, const std::filesystem::path& known_hosts,
                    const CancelFlag& cancel, const ScanEventSink& sink) {
  return run_ssh_scan_with(request, known_hosts, cancel, sink, SessionSeams{});
}

}  // namespace kestova
