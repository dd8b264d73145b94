/*
 * Exports one stored scan as a JSON document. The rows are read in a single read transaction and
 * streamed through a buffer into a temporary file in the destination's folder, which is synced,
 * closed and only then renamed onto the destination. An ExportWatch, when given, is told the
 * temporary path and can stop the export between rows. The fault argument makes the write, sync or
 * replace step fail on purpose.
 */
#include "kestova/store/scan_export.h"

#include <cerrno>

#include "buffered_writer.h"
#include "export_destination.h"
#include "export_faults.h"
#include "export_header.h"
#include "kestova/common/clock.h"
#include "kestova/platform/file_ops.h"
#include "kestova/platform/os_error.h"
#include "kestova/store/database.h"
#include "temporary_file.h"

namespace kestova {

namespace detail {

namespace {

constexpr std::size_t kWriteBufferSize = 8192;
// The info column is copied as it is, so each row must already hold a complete JSON value.
// Ordering by id fixes the order of the array.
constexpr std::string_view kNodeRowsSql = "SELECT info FROM nodes WHERE scan_id=?1 ORDER BY id";
constexpr std::string_view kIssueRowsSql = "SELECT info FROM issues WHERE scan_id=?1 ORDER BY id";

// Fails with the system's EIO text when `step` is the one chosen to fail, so the caller sees the
// message of a real I/O error.
Status injected(ExportFault fault, ExportFault step) {
  if (fault == step) return make_error(os_error(EIO).text);
  return {};
}

// Names the temporary file to the watch while it exists: declared before the file, it ends after it.
class WatchedTemporary {
 public:
  // The watch may be null: nothing is then reported, and stopped() stays false.
  explicit WatchedTemporary(ExportWatch* watch) : watch_(watch) {}
  WatchedTemporary(const WatchedTemporary&) = delete;
  WatchedTemporary& operator=(const WatchedTemporary&) = delete;
  ~WatchedTemporary() {
    if (watch_) watch_->set_temporary(std::nullopt);
  }
  void created(const std::string& path) {
    if (watch_) watch_->set_temporary(path);
  }
  bool stopped() const { return watch_ && watch_->stopped(); }

 private:
  ExportWatch* watch_;
};

// Streams column 0 of every row, unchanged and comma separated, into the writer.
Status copy_rows(Connection& connection, std::string_view sql, std::string_view scan_id, BufferedWriter& out,
                 const WatchedTemporary& watched) {
  auto query = Statement::prepare(connection, sql);
  if (!query) return std::move(query).take_error();
  if (auto bound = query->bind_text(1, scan_id); !bound) return bound;
  // The comma goes before every row but the first: no rows leave the array empty, and three give
  // a,b,c.
  for (bool first = true;; first = false) {
    auto row = query->step();
    if (!row) return std::move(row).take_error();
    if (!*row) return {};
    // Tested once for each row found. The end of the rows returns before this test, which is why
    // write_and_replace asks again before the final steps.
    if (watched.stopped()) return make_error(std::string(kExportStopped));
    // The text is a view into the statement's memory that the next step invalidates, so it is
    // written out within this turn.
    auto text = query->column_text(0);
    if (!text) return std::move(text).take_error();
    if (!first) {
      if (auto written = out.write(","); !written) return written;
    }
    if (auto written = out.write(*text); !written) return written;
  }
}

// The report body, from the header to the final line feed.
Status write_report(Connection& connection, const ScanInfo& scan, BufferedWriter& out,
                    const WatchedTemporary& watched) {
  std::string header = export_header(scan, rfc3339_utc_now());
  // A header {"a":1} becomes {"a":1 and continues with ,"nodes":[ so it must be an object with at
  // least one member and nothing after its brace.
  header.pop_back();  // the closing brace: the node and issue arrays follow as members
  for (std::string_view part : {std::string_view(header), std::string_view(",\"nodes\":[")}) {
    if (auto written = out.write(part); !written) return written;
  }
  if (auto copied = copy_rows(connection, kNodeRowsSql, scan.id, out, watched); !copied) return copied;
  if (auto written = out.write("],\"issues\":["); !written) return written;
  if (auto copied = copy_rows(connection, kIssueRowsSql, scan.id, out, watched); !copied) return copied;
  if (auto written = out.write("]}\n"); !written) return written;
  // Bytes still in the buffer must reach the file before the caller syncs and closes it.
  return out.flush();
}

// Writes the report into the temporary file, forces it to disk and moves it onto the destination.
Status write_and_replace(Connection& connection, const ScanInfo& scan, const std::string& folder,
                         const std::string& destination, ExportFault fault, ExportWatch* watch) {
  WatchedTemporary watched(watch);
  auto temporary = TemporaryFile::create_in(folder);
  if (!temporary) return make_error(std::string(kCannotCreateExport) + temporary.error());
  watched.created(temporary->path());
  BufferedWriter out(temporary->file(), kWriteBufferSize);
  if (auto written = write_report(connection, scan, out, watched); !written) return written;
  // The last point at which a stop counts: past it the export runs on to the rename.
  if (watched.stopped()) return make_error(std::string(kExportStopped));
  if (auto written = injected(fault, ExportFault::Write); !written) return written;
  if (auto synced = injected(fault, ExportFault::Sync); !synced) return synced;
  // The sync comes before the rename: otherwise a crash could leave the destination's name on a
  // file whose contents never reached the disk.
  if (auto synced = temporary->file().sync(); !synced) return synced;
  if (auto closed = temporary->file().close(); !closed) return closed;
  Status replaced = injected(fault, ExportFault::Replace);
  // An injected fault takes the place of the rename, so the destination is untouched and the error
  // text is built as for a real failure.
  if (replaced) replaced = rename_replacing(temporary->path(), destination);
  if (!replaced) return make_error(std::string(kCouldNotFinishExport) + replaced.error());
  // Reached only once the rename has succeeded; each earlier return leaves the temporary file
  // unmarked.
  temporary->mark_persisted();
  return {};
}

}  // namespace

Status write_scan_export_with_fault(const std::string& db_path, std::string_view scan_id,
                                    const std::string& destination, ExportFault fault, StoreAccess access,
                                    ExportWatch* watch) {
  // Checked before the store is opened, so a refused destination costs no database work.
  auto checked = check_export_destination(destination);
  if (!checked) return std::move(checked).take_error();
  auto connection = open_store(db_path, access);
  if (!connection) return std::move(connection).take_error();
  // One read snapshot, fixed by the first read, for the scan, its nodes and its issues.
  if (auto begun = execute_batch(*connection, kBeginDeferred); !begun) return begun;
  auto scan = load_scan(*connection, scan_id);
  if (!scan) return std::move(scan).take_error();
  // Tested after the load, so a scan that cannot be loaded is reported ahead of a destination
  // without a folder.
  if (checked->folder.empty()) return make_error(std::string(kChooseFullPath));
  if (auto written = write_and_replace(*connection, *scan, checked->folder, destination, fault, watch); !written) {
    return written;
  }
  // The file is in place by now; the commit only ends the read snapshot. On the early returns
  // above, closing the connection ends it.
  return execute_batch(*connection, kCommit);
}

}  // namespace detail

Status write_scan_export(const std::string& db_path, std::string_view scan_id, const std::string& destination,
                         StoreAccess access, ExportWatch* watch) {
  return detail::write_scan_export_with_fault(db_path, scan_id, destination, detail::ExportFault::None, access, watch);
}

}  // namespace kestova
