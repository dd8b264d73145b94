// The scan coordinator: at most one scan at a time. begin_scan checks a request, creates the scan's first
// records, registers its cancel flag and starts its worker thread; cancel_scan and the close listener only
// set flags; scan_worker runs the job, records a failure and unregisters the scan.
//
// Call order: begin_scan (from start_scan) → its worker runs scan_worker → the entry leaves the map only
// after the job and any failure record. cancel_scan and cancel_scans_on_close at any time.
// Threading: begin_scan on the blocking pool, cancel_scan and the close listener on the caller's (main)
// thread, scan_worker on its own thread. The lock of running_scans is held by begin_scan from the
// running-scan check to the start of the thread, so two scans never start at once; across processes, the
// store's start lock is held from the look for a scan elsewhere to the first records.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "kestova/common/result.h"
#include "kestova/platform/file_lock.h"
#include "kestova/scanner/cancel_flag.h"
#include "kestova/service/app_state.h"
#include "kestova/service/managed_state.h"
#include "kestova/service/scan_job.h"
#include "kestova/store/records.h"

namespace kestova {

inline constexpr std::string_view kChooseValidFolder = "Choose a valid starting folder.";
inline constexpr std::string_view kEnterSshHost = "Enter an SSH host and username.";
inline constexpr std::string_view kSelectRemoteSystem = "Select the remote operating system.";
inline constexpr std::string_view kChooseAbsoluteFolder = "Choose an absolute folder path.";
inline constexpr std::string_view kUnsupportedSource = "Unsupported scan source.";
inline constexpr std::string_view kScanAlreadyRunning = "A scan is already running. Cancel it before starting another.";
inline constexpr std::string_view kScanRunningElsewhere =
    "A scan is already running in another Kestova process. Cancel it there before starting another.";
// Refused while another process's start-up repairs interrupted scans: there is nothing to cancel.
inline constexpr std::string_view kRepairUnderWay =
    "Another Kestova process is repairing an interrupted scan. Try again in a moment.";
inline constexpr std::string_view kDiskFullReadOnly =
    "The disk is full, so Kestova opened your scans read-only and cannot store a new scan. Free some space, then "
    "start Kestova again to scan.";
inline constexpr std::string_view kScannerStoppedUnexpectedly =
    "The scanner stopped unexpectedly. Partial results have been kept.";
// Followed by the system's reason; the scan is then stored as failed with the same text.
inline constexpr std::string_view kWorkerNotStarted = "The scan could not be started: ";

// What begin_scan hands to the worker thread, which owns it.
struct ScanJob {
  ScanInfo scan_info;
  AppState state;
  CancelFlag cancel_flag;
  // Held until the scan's last record is written, so that no other process's start-up repairs it meanwhile;
  // shared only because the thread's body must be copyable.
  std::shared_ptr<FileLock> scan_lock;
  // The store's running lock, let go after the scan's own.
  std::shared_ptr<FileLock> running_lock;
};

// The request checks alone, in their order; success when begin_scan may go on to the lock.
Status check_scan_request(const ScanRequest& request);

Result<ScanInfo> begin_scan(const ScanRequest& request, AppState state, const ScanJobSeams& seams = {});

// Sets the flag of a registered scan; an unknown id changes nothing.
Status cancel_scan(const AppState& state, std::string_view scan_id);

enum class WindowEvent { CloseRequested, Other };

// The window-event listener: a close request sets every flag and never holds up the close. Before the
// set-up hook has placed AppState there is no scan to cancel, and it does nothing. Never throws.
void cancel_scans_on_close(WindowEvent event, const ManagedState& managed);

// The worker thread's body. Never throws.
void scan_worker(ScanJob job, const ScanJobSeams& seams = {});

}  // namespace kestova
