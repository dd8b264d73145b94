// The JSON scan report: one stored scan written to a file the user chose, read in one snapshot and written
// through a temporary file beside the destination that replaces it in one step once it is on disk.
//
// Threading: opens its own connection; any thread.
#pragma once

#include <atomic>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "kestova/common/result.h"
#include "kestova/store/database.h"

namespace kestova {

inline constexpr std::string_view kChooseFullPath = "Choose a full destination path.";
inline constexpr std::string_view kChooseJsonName = "Choose a filename ending in .json.";
inline constexpr std::string_view kCannotCreateExport = "Cannot create the export: ";
inline constexpr std::string_view kCouldNotFinishExport =
    "Could not finish the export; any existing report was preserved: ";

inline constexpr std::string_view kExportStopped = "The export was stopped because Kestova is closing.";

// Lets another thread stop a running export and see its temporary file. The export checks `stopped`
// between rows and fails with kExportStopped, removing its temporary file; it names the file while the file
// exists, so that a stopper that cannot wait for the export can remove the file itself.
class ExportWatch {
 public:
  void stop() { stopped_.store(true); }
  bool stopped() const { return stopped_.load(); }

  void set_temporary(std::optional<std::string> path) {
    std::lock_guard<std::mutex> guard(mutex_);
    temporary_ = std::move(path);
  }
  std::optional<std::string> temporary() const {
    std::lock_guard<std::mutex> guard(mutex_);
    return temporary_;
  }

 private:
  std::atomic<bool> stopped_{false};
  mutable std::mutex mutex_;
  std::optional<std::string> temporary_;  // guarded by mutex_
};

// Writes the report of `scan_id` from the database at `db_path` to `destination` (an absolute path whose
// extension is json in any ASCII case). On failure the destination is as it was and no temporary file
// remains.
Status write_scan_export(const std::string& db_path, std::string_view scan_id, const std::string& destination,
                         StoreAccess access = StoreAccess::read_write, ExportWatch* watch = nullptr);

}  // namespace kestova
