#include <string>
#include <system_error>
#include <thread>

#include "kestova/common/clock.h"
#include "kestova/common/white_space.h"
#include "kestova/service/coordinator.h"
#include "kestova/service/root_rules.h"
#include "kestova/service/scan_id.h"
#include "kestova/store/database.h"
#include "kestova/store/scan_ending.h"
#include "kestova/store/scan_lock.h"
#include "kestova/store/scan_problems.h"

namespace kestova {
namespace {

bool is_blank(const std::optional<std::string>& text) { return !text || trim_unicode_white_space(*text).empty(); }

ScanInfo new_scan_info(const ScanRequest& request, std::string id, std::string root_name) {
  ScanInfo info;
  info.id = std::move(id);
  info.source = clone_scan_request(request);
  info.status = "scanning";
  info.startedAt = rfc3339_utc_now();
  info.rootName = std::move(root_name);
  info.logicalBytes = "0";
  return info;
}

NodeInfo new_root_node(const std::string& root_name) {
  NodeInfo root;
  root.id = 0;
  root.name = root_name;
  root.path = ".";
  root.kind = std::string(kKindDirectory);
  root.logicalBytes = "0";
  return root;
}

void start_detached_thread(std::function<void()> body) { std::thread(std::move(body)).detach(); }

// The scan's first records, each write its own transaction on a connection of its own.
Status write_first_records(Connection& connection, const ScanInfo& info) {
  Status saved = save_scan(connection, info);
  if (!saved) return saved;
  return save_node(connection, info.id, new_root_node(info.rootName));
}

// Whether another process runs a scan on this store: its write lock would hold up the first records for the
// whole busy time-out, and then the job for good. Every listed scan's lock is looked at, its record readable
// or not, so that a damaged record cannot hide a live scan; a list that cannot be read tells nothing, and the
// writes below then report what is wrong.
bool scan_runs_elsewhere(Connection& connection, const std::string& db_path) {
  Result<std::vector<ListedScan>> rows = load_recent_scan_list(connection);
  return rows && any_scan_run_by_live_process(*rows, db_path);
}

}  // namespace

Status check_scan_request(const ScanRequest& request) {
  if (trim_unicode_white_space(request.root).empty() || request.root.find('\0') != std::string::npos) {
    return make_error(std::string(kChooseValidFolder));
  }
  if (request.kind == "ssh") {
    if (is_blank(request.host) || is_blank(request.username)) return make_error(std::string(kEnterSshHost));
    if (request.platform != "linux" && request.platform != "windows") {
      return make_error(std::string(kSelectRemoteSystem));
    }
    return {};
  }
  if (request.kind == "local" || request.kind == "share") {
    if (!posix_is_absolute(request.root)) return make_error(std::string(kChooseAbsoluteFolder));
    return {};
  }
  return make_error(std::string(kUnsupportedSource));
}

Result<ScanInfo> begin_scan(const ScanRequest& request, AppState state, const ScanJobSeams& seams) {
  Status checked = check_scan_request(request);
  if (!checked) return std::move(checked).take_error();
  if (state->store_access == StoreAccess::read_only) return make_error(std::string(kDiskFullReadOnly));

  // Held until the thread has started: the one-scan rule cannot be raced.
  Result<RunningScansLock> lock = state->running_scans.lock();
  if (!lock) return std::move(lock).take_error();
  ScanFlagMap& running = lock->map();
  if (!running.empty()) return make_error(std::string(kScanAlreadyRunning));

  std::string root_name = request.kind == "ssh" ? windows_root_name(request.root) : posix_root_name(request.root);
  Result<std::string> id = new_scan_id();
  if (!id) return std::move(id).take_error();
  ScanInfo info = new_scan_info(request, std::move(*id), std::move(root_name));

  // Held until the scan's last record: while any scan runs on this store, every other start is refused here
  // at once, whatever became of that scan's own lock file or record.
  Result<FileLock> running_lock = try_lock_store_running(state->db_path);
  if (!running_lock) return std::move(running_lock).take_error();
  if (!running_lock->taken()) return make_error(std::string(kScanRunningElsewhere));
  // Held from the look for a scan of another process to the first records, so that the look and the claim
  // are one step. With the running lock held here, only a start-up repair can hold the starts elsewhere.
  Result<FileLock> starts = try_lock_store_starts(state->db_path);
  if (!starts) return std::move(starts).take_error();
  if (!starts->taken()) return make_error(std::string(kRepairUnderWay));
  Result<Connection> connection = open_store(state->db_path);
  if (connection && scan_runs_elsewhere(*connection, state->db_path)) {
    return make_error(std::string(kScanRunningElsewhere));
  }
  Result<FileLock> scan_lock = lock_new_scan(state->db_path, info.id);
  if (!scan_lock) return std::move(scan_lock).take_error();
  auto held_lock = std::make_shared<FileLock>(std::move(*scan_lock));
  Status written = connection ? write_first_records(*connection, info) : Status(std::move(connection).take_error());
  if (!written) {
    held_lock->remove_and_release();
    return std::move(written).take_error();
  }

  CancelFlag flag;
  running[info.id] = flag;
  ScanJob job{clone_scan_info(info), state, flag, held_lock, std::make_shared<FileLock>(std::move(*running_lock))};
  try {
    auto start = seams.start_thread ? seams.start_thread : start_detached_thread;
    start([job = std::move(job), seams]() mutable { scan_worker(std::move(job), seams); });
  } catch (const std::system_error& failure) {
    // No worker will ever remove the entry or end the scan: do both here, so the coordinator stays usable
    // and the record does not read "scanning" until the next start-up.
    running.erase(info.id);
    std::string text = std::string(kWorkerNotStarted) + failure.what();
    ScanInfo failed = clone_scan_info(info);
    mark_failed(failed, text);
    (void)save_scan(*connection, failed);  // best effort: start-up closes the scan otherwise
    held_lock->remove_and_release();
    return make_error(std::move(text));
  }
  return info;
}

}  // namespace kestova
