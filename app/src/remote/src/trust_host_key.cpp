#include <algorithm>
#include <exception>
#include <mutex>

#include "kestova/platform/append_file.h"
#include "kestova/platform/file_ops.h"
#include "kestova/remote/host_keys.h"
#include "trust_seams.h"

namespace kestova {
namespace {

// The one process-wide lock around the read-check-append of the trusted-host file. A holder that left by
// an exception may have left the file half-written, so the lock then stays broken for the process.
struct TrustedHostLock {
  std::mutex mutex;
  bool broken = false;
};

TrustedHostLock& trusted_host_lock() {
  static TrustedHostLock lock;
  return lock;
}

class TrustedHostGuard {
 public:
  explicit TrustedHostGuard(TrustedHostLock& lock) : lock_(lock), exceptions_(std::uncaught_exceptions()) {
    lock_.mutex.lock();
  }
  ~TrustedHostGuard() {
    if (std::uncaught_exceptions() > exceptions_) lock_.broken = true;
    lock_.mutex.unlock();
  }
  TrustedHostGuard(const TrustedHostGuard&) = delete;
  TrustedHostGuard& operator=(const TrustedHostGuard&) = delete;

  bool broken() const { return lock_.broken; }

 private:
  TrustedHostLock& lock_;
  int exceptions_;
};

Status append_key_line(const std::filesystem::path& known_hosts, const std::string& line) {
  const auto folder = known_hosts.parent_path();
  // Private like the data folder it normally is: the file tells which hosts this user reaches.
  if (!make_directories(folder.string(), 0700)) return make_error("Could not create trusted-host storage");
  switch (append_file_synced(known_hosts, "\n" + line + "\n")) {
    case AppendStatus::Done:
      return {};
    case AppendStatus::WriteFailed:
      return make_error("Could not save the trusted SSH host");
    case AppendStatus::SyncFailed:
      break;
  }
  return make_error("Could not finish saving the trusted SSH host");
}

}  // namespace

Status trust_host_key_with(std::string_view host, std::uint16_t port, std::string_view key_line,
                           const std::filesystem::path& known_hosts,
                           const std::function<void()>& between_read_and_append) {
  if (auto valid = validate_host_port(host, port); !valid) return valid;
  const std::string pattern = known_hosts_pattern(host, port);
  auto key = parse_host_key_line(key_line, pattern);
  if (!key) return std::move(key).take_error();
  // Only ssh-keygen's verdict matters: a key it rejects is never stored.
  if (auto fingerprint = key_fingerprint(key_line); !fingerprint) return std::move(fingerprint).take_error();

  TrustedHostGuard guard(trusted_host_lock());
  if (guard.broken()) return make_error("Trusted-host storage is unavailable");
  auto trusted = read_trusted_keys(known_hosts, pattern);
  if (!trusted) return std::move(trusted).take_error();
  if (std::find(trusted->begin(), trusted->end(), *key) != trusted->end()) return {};
  if (!trusted->empty()) return make_error("A different host key is already trusted. Kestova will not replace it.");
  if (between_read_and_append) between_read_and_append();
  // Rebuilt from the parsed parts: the lower-case pattern and single spaces, whatever the caller sent.
  return append_key_line(known_hosts, pattern + " " + key->algorithm + " " + key->key);
}

Status trust_host_key(std::string_view host, std::uint16_t port, std::string_view key_line,
                      const std::filesystem::path& known_hosts) {
  return trust_host_key_with(host, port, key_line, known_hosts, {});
}

}  // namespace kestova
