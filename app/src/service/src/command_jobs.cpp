/*
 * Maps command names to functions that decode the arguments and return a closure for the work
 * itself. Decoding can refuse a call before a job exists. The closure owns copies of what it uses,
 * because the arguments and the state reference may be gone by the time it runs. Jobs that query
 * the store open a connection of their own through with_store, and respond or null_on_success turn
 * an outcome into JSON text or an error. get_scan also falls back on endings kept in the shared
 * state.
 */
#include "src/command_jobs.h"

#include <map>

#include "kestova/service/commands.h"
#include "kestova/service/coordinator.h"
#include "kestova/store/browse.h"
#include "kestova/store/database.h"
#include "kestova/store/record_json.h"
#include "kestova/store/record_readers.h"
#include "kestova/store/scan_export.h"
#include "kestova/store/scan_problems.h"
#include "src/remote_commands.h"
#include "src/scan_answers.h"

namespace kestova {
namespace {

// Opens the command's own connection, the way start-up left the store, runs one store operation on it and
// closes it again.
template <typename Operation>
Result<std::string> with_store(const std::string& db_path, StoreAccess access, Operation operation) {
  // The connection lives only in this scope, so the operation has to return finished text and
  // nothing that still refers to the connection. If opening fails, the operation is not run.
  Result<Connection> connection = open_store(db_path, access);
  if (!connection) return std::move(connection).take_error();
  return operation(*connection);
}

// Joins a store call to its JSON writer: an error passes through unchanged, and a value is moved
// into to_json, which therefore runs only on success.
template <typename T, typename Respond>
Result<std::string> respond(Result<T> result, Respond to_json) {
  if (!result) return std::move(result).take_error();
  return to_json(std::move(*result));
}

// For commands with nothing to report: the answer must still be valid JSON, so success is the
// literal null.
Result<std::string> null_on_success(const Status& status) {
  if (!status) return make_error(status.error());
  return std::string("null");
}

// A scan whose record cannot be read is listed as failed with a message naming it; the others as usual.
std::vector<ScanInfo> answered_scans(const AppState& state, Connection& connection, std::vector<ListedScan> rows) {
  // One entry results for each row, in the same order, so a damaged record neither shortens the
  // list nor fails the whole command.
  std::vector<ScanInfo> scans;
  scans.reserve(rows.size());
  for (ListedScan& row : rows) {
    scans.push_back(row.record ? answered_scan(state, connection, std::move(*row.record)) : unreadable_scan(row));
  }
  return scans;
}

Result<CommandJob> list_scans(const AppState& state, const CommandArgs&) {
  // The state is captured by value for the later run; the inner lambda may hold a reference to
  // that copy, since with_store calls it before returning.
  return CommandJob([state] {
    return with_store(state->db_path, state->store_access, [&state](Connection& c) -> Result<std::string> {
      Result<std::vector<ListedScan>> rows = load_recent_scan_list(c);
      if (!rows) return std::move(rows).take_error();
      return scan_list_response(answered_scans(state, c, std::move(*rows)));
    });
  });
}

// Only the decoding happens here. begin_scan runs inside the job, so its refusal arrives as the
// job's error, and its success as the scan's info.
Result<CommandJob> start_scan(const AppState& state, const CommandArgs& args) {
  Result<ScanRequest> request = args.request();
  if (!request) return std::move(request).take_error();
  return CommandJob([state, request = std::move(*request)] {
    return respond(begin_scan(request, state), scan_info_response);
  });
}

Result<CommandJob> get_scan(const AppState& state, const CommandArgs& args) {
  Result<std::string> scan_id = args.text("scanId");
  if (!scan_id) return std::move(scan_id).take_error();
  return CommandJob([state, id = std::move(*scan_id)]() -> Result<std::string> {
    const auto answer_stored = [&](Connection& c) -> Result<std::string> {
      Result<ScanInfo> stored = load_scan(c, id);
      // A missing scan keeps its plain error text, while other load errors are wrapped in a
      // message that names the scan.
      if (!stored && stored.error() != kScanNotFound) return make_error(unreadable_scan_message(id, stored.error()));
      if (!stored) return std::move(stored).take_error();
      return scan_info_response(answered_scan(state, c, std::move(*stored)));
    };
    Result<std::string> answer = with_store(state->db_path, state->store_access, answer_stored);
    // An ending the store refused is answered even when the store can no longer be read.
    if (answer) return answer;
    // Consulted only after the store has failed to answer, whether it could not be opened, could
    // not be read or lacks the scan. With no kept ending either, the store's own error is
    // returned.
    if (auto ending = state->unsaved_endings.find(id)) return scan_info_response(std::move(*ending));
    return answer;
  });
}

// Holds the decoded arguments by value, so that the whole set can be moved into the job in one
// piece.
struct BrowseArgs {
  std::string scan_id;
  std::int64_t node_id = 0;
  std::string search;
  std::uint32_t offset = 0;
  std::uint32_t limit = 0;
  std::string metric;
};

// Decodes one key after another and stops at the first bad one: if both nodeId and limit are
// wrong, the error names nodeId. Changing the order changes which error the caller sees.
Result<BrowseArgs> decode_browse(const CommandArgs& args) {
  BrowseArgs decoded;
  Result<std::string> scan_id = args.text("scanId");
  if (!scan_id) return std::move(scan_id).take_error();
  decoded.scan_id = std::move(*scan_id);
  Result<std::int64_t> node_id = args.signed64("nodeId");
  if (!node_id) return std::move(node_id).take_error();
  // The node id is signed and a negative one passes decoding; offset and limit are unsigned, so -1
  // is refused for them.
  decoded.node_id = *node_id;
  Result<std::string> search = args.text("search");
  if (!search) return std::move(search).take_error();
  decoded.search = std::move(*search);
  Result<std::uint32_t> offset = args.unsigned32("offset");
  if (!offset) return std::move(offset).take_error();
  decoded.offset = *offset;
  Result<std::uint32_t> limit = args.unsigned32("limit");
  if (!limit) return std::move(limit).take_error();
  decoded.limit = *limit;
  Result<std::string> metric = args.text("metric");
  if (!metric) return std::move(metric).take_error();
  decoded.metric = std::move(*metric);
  return decoded;
}

// The search limit counts bytes, not characters: in UTF-8 an "é" uses two. A search of exactly
// kMaxSearchBytes is still accepted.
Result<CommandJob> browse(const AppState& state, const CommandArgs& args) {
  Result<BrowseArgs> decoded = decode_browse(args);
  if (!decoded) return std::move(decoded).take_error();
  // Refused before any job starts or any connection opens.
  if (decoded->search.size() > kMaxSearchBytes) return make_error(std::string(kSearchTooLong));
  // Takes just the path and the access mode from the state. The lambda inside may capture by
  // reference because the job's own copies outlast the with_store call.
  return CommandJob([db = state->db_path, access = state->store_access, a = std::move(*decoded)] {
    return with_store(db, access, [&](Connection& c) {
      return respond(browse_folder(c, a.scan_id, a.node_id, a.search, a.offset, a.limit, a.metric),
                     browse_result_response);
    });
  });
}

// Pages through a scan's issues; the id, offset and limit are checked for type and range only, and
// whether the scan exists is left to the job.
Result<CommandJob> get_issues(const AppState& state, const CommandArgs& args) {
  Result<std::string> scan_id = args.text("scanId");
  if (!scan_id) return std::move(scan_id).take_error();
  Result<std::uint32_t> offset = args.unsigned32("offset");
  if (!offset) return std::move(offset).take_error();
  Result<std::uint32_t> limit = args.unsigned32("limit");
  if (!limit) return std::move(limit).take_error();
  return CommandJob([db = state->db_path, access = state->store_access, id = std::move(*scan_id), offset = *offset,
                     limit = *limit] {
    return with_store(db, access, [&](Connection& c) {
      return respond(load_issues(c, id, offset, limit), issue_list_response);
    });
  });
}

// Unlike the other store commands this one does not use with_store: write_scan_export is given the
// path and access mode instead of a connection.
Result<CommandJob> export_scan(const AppState& state, const CommandArgs& args) {
  Result<std::string> scan_id = args.text("scanId");
  if (!scan_id) return std::move(scan_id).take_error();
  Result<std::string> path = args.text("path");
  if (!path) return std::move(path).take_error();
  return CommandJob([state, id = std::move(*scan_id), path = std::move(*path)] {
    // Registered for the whole write, so that the window's close can stop it and leave no temporary file.
    const std::shared_ptr<ExportWatch> watch = state->running_exports.start();
    // The raw pointer stays valid because watch is held until the write has returned. Dropping the
    // shared pointer earlier would leave the export with a dangling one.
    return null_on_success(write_scan_export(state->db_path, id, path, state->store_access, watch.get()));
  });
}

// The port must fit 16 bits, so 70000 is refused while decoding, before the job is built. The
// job's result is already JSON text or an error and is passed on as it is.
Result<CommandJob> probe_host(const AppState& state, const CommandArgs& args) {
  Result<std::string> host = args.text("host");
  if (!host) return std::move(host).take_error();
  Result<std::uint16_t> port = args.unsigned16("port");
  if (!port) return std::move(port).take_error();
  return CommandJob([known_hosts = state->known_hosts_path, host = std::move(*host), port = *port] {
    return probe_host_job(host, port, known_hosts);
  });
}

// Carries the key line as text to trust_host_job together with the known-hosts path; only success
// or failure comes back, hence null_on_success.
Result<CommandJob> trust_host(const AppState& state, const CommandArgs& args) {
  Result<std::string> host = args.text("host");
  if (!host) return std::move(host).take_error();
  Result<std::uint16_t> port = args.unsigned16("port");
  if (!port) return std::move(port).take_error();
  Result<std::string> key_line = args.text("keyLine");
  if (!key_line) return std::move(key_line).take_error();
  return CommandJob([known_hosts = state->known_hosts_path, host = std::move(*host), port = *port,
                     key_line = std::move(*key_line)] {
    return null_on_success(trust_host_job(host, port, key_line, known_hosts));
  });
}

}  // namespace

// The pointer returned leads into a static table that is never changed, so a caller may keep it
// and use it on another thread.
const PrepareJob* find_async_command(std::string_view name) {
  // Built once, on the first call, which the language makes safe across threads. The string_view
  // keys refer to literals and so never dangle. cancel_scan and default_root are absent because
  // dispatch_command answers them itself.
  static const std::map<std::string_view, PrepareJob> commands = {
      {"list_scans", list_scans}, {"start_scan", start_scan},   {"get_scan", get_scan},
      {"browse", browse},         {"get_issues", get_issues},   {"export_scan", export_scan},
      {"probe_host", probe_host}, {"trust_host", trust_host},
  };
  const auto found = commands.find(name);
  return found == commands.end() ? nullptr : &found->second;
}

}  // namespace kestova
