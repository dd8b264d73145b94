/*
 * Drives the service's commands as a client would, by name and JSON text through dispatch_command,
 * and checks the replies. The fixture turns the reply callback into a blocking call, and its
 * helpers check the ok flag and parse the answer, so a test reads as one request after another.
 * Scans go on after start_scan has answered, so tests poll get_scan until the status is final.
 * Where a state is hard to reach through commands, the tests set it up below them: in the map of
 * running scans, the lock files, the stored rows or the disk itself.
 */
#include <chrono>
#include <cstdlib>
#include <future>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "kestova/common/json_writer.h"
#include "kestova/service/commands.h"
#include "kestova/service/coordinator.h"
#include "kestova/store/database.h"
#include "kestova/store/repair.h"
#include "kestova/store/scan_lock.h"
#include "tests/full_disk_vfs.h"
#include "tests/service_fixture.h"

namespace kestova::testing {
namespace {

class CommandsTest : public ServiceTest {
 protected:
  void SetUp() override {
    ServiceTest::SetUp();
    // The base fixture runs first, so that state_ is ready before managed_ is given it.
    managed_.place(state_);
  }

  // Makes an asynchronous command synchronous: the callback fulfils a promise and this thread
  // waits on its future. The promise is shared with the callback because a reply may come after
  // the 60 second wait has been given up; a promise on this stack would be gone by then. The
  // callback may run only once, as a second set_value throws.
  static CommandAnswer call(const ManagedState& managed, std::string_view name, std::string_view arguments) {
    auto answered = std::make_shared<std::promise<CommandAnswer>>();
    std::future<CommandAnswer> answer = answered->get_future();
    const bool handled =
        dispatch_command(managed, name, arguments, [answered](CommandAnswer a) { answered->set_value(std::move(a)); });
    EXPECT_TRUE(handled) << name;
    // An unhandled name skips the wait, since no reply will come. Both this and a timeout give a
    // default-constructed answer, and a timeout records no failure of its own.
    if (!handled || answer.wait_for(std::chrono::seconds(60)) != std::future_status::ready) return {};
    return answer.get();
  }
  CommandAnswer call(std::string_view name, std::string_view arguments) { return call(managed_, name, arguments); }

  // Errors travel as one JSON string. Parsing has exceptions turned off, so a malformed or
  // non-string answer comes back as marked raw text, and the caller's comparison fails showing
  // what was received.
  static std::string error_of(const CommandAnswer& answer) {
    EXPECT_FALSE(answer.ok) << answer.json;
    const nlohmann::json text = nlohmann::json::parse(answer.json, nullptr, false);
    return text.is_string() ? text.get<std::string>() : "(not a JSON string) " + answer.json;
  }

  // Malformed JSON gives a discarded value here instead of an exception.
  static nlohmann::json value_of(const CommandAnswer& answer) {
    EXPECT_TRUE(answer.ok) << answer.json;
    return nlohmann::json::parse(answer.json, nullptr, false);
  }

  // Polls get_scan until the status is anything but "scanning"; a missing status ends the wait
  // too. 6,000 attempts with 10 ms between them allow at least 60 seconds before the test is
  // failed.
  nlohmann::json wait_for_final(const std::string& scan_id) {
    const std::string arguments = nlohmann::json{{"scanId", scan_id}}.dump();
    for (int attempt = 0; attempt < 6000; ++attempt) {
      nlohmann::json info = value_of(call("get_scan", arguments));
      if (info.value("status", "") != "scanning") return info;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ADD_FAILURE() << "the scan did not end";
    return {};
  }

  // The state that the two-argument call uses. Tests that need an empty or different one build
  // their own ManagedState and pass it to the static call.
  ManagedState managed_;
};

TEST_F(CommandsTest, DecodingErrorsNameTheKeyAndTheCommand) {
  struct Case {
    const char* command;
    const char* arguments;
    const char* key;
  };
  // One byte more than the longest search that browse accepts, so this request has two faults: the
  // search and the absent metric.
  const std::string long_search(1025, 'a');
  const std::string too_long_without_metric =
      R"({"scanId":"s","nodeId":0,"search":")" + long_search + R"(","offset":0,"limit":1})";
  // The numeric cases sit just outside their types: 4294967296 is 2^32, one more than a u32 holds,
  // and 65536 is one more than a 16-bit port. Text that is not JSON at all is reported against the
  // key the command needs, as if that argument were at fault.
  const Case cases[] = {
      {"get_issues", R"({"scanId":"s","offset":-1,"limit":1})", "offset"},
      {"get_issues", R"({"scanId":"s","offset":4294967296,"limit":1})", "offset"},
      {"get_issues", R"({"scanId":"s","offset":0})", "limit"},
      {"browse", R"({"scanId":"s","nodeId":0,"search":"","offset":0,"limit":1.5,"metric":"logical"})", "limit"},
      {"browse", R"({"scanId":"s","nodeId":"5","search":"","offset":0,"limit":1,"metric":"logical"})", "nodeId"},
      {"browse", too_long_without_metric.c_str(), "metric"},  // decoding comes before the search check
      {"probe_host", R"({"host":"h","port":65536})", "port"},
      {"probe_host", R"({"host":"h","port":"22"})", "port"},
      {"trust_host", R"({"host":"h","port":22})", "keyLine"},
      {"get_scan", R"({"scanId":null})", "scanId"},
      {"get_scan", "raw bytes, not JSON", "scanId"},
      {"export_scan", R"({"scanId":"s","path":7})", "path"},
      {"start_scan", R"({"request":"local"})", "request"},
      {"start_scan", R"({})", "request"},
      {"cancel_scan", R"({"scanId":5})", "scanId"},
  };
  for (const Case& c : cases) {
    const std::string text = error_of(call(c.command, c.arguments));
    // The backticks are part of the search, so a key or command that merely occurs inside another
    // word does not count.
    EXPECT_NE(text.find("`" + std::string(c.key) + "`"), std::string::npos) << c.command << ": " << text;
    EXPECT_NE(text.find("`" + std::string(c.command) + "`"), std::string::npos) << c.command << ": " << text;
  }
  // The full wording is pinned for one case; the table above looks only for the two names.
  EXPECT_EQ(error_of(call("get_issues", R"({"scanId":"s","offset":-1,"limit":1})")),
            "invalid args `offset` for command `get_issues`: invalid value: integer `-1`, expected u32");
}

// Zero fits the port's type, unlike 65536, so decoding lets it pass. The refusal must therefore
// carry the operation's own text rather than an "invalid args" message, and be the same for both
// commands.
TEST_F(CommandsTest, PortZeroDecodesAndTheHostKeyOperationRefusesIt) {
  const std::string refused = "Enter a valid SSH hostname and a port between 1 and 65535.";
  EXPECT_EQ(error_of(call("probe_host", R"({"host":"example","port":0})")), refused);
  EXPECT_EQ(error_of(call("trust_host", R"({"host":"example","port":0,"keyLine":"example ssh-ed25519 AAAA"})")),
            refused);
}

// JSON's -0 is 0 for every unsigned argument, as it is for the record readers: each call answers as with 0.
TEST_F(CommandsTest, MinusZeroIsReadAsZero) {
  // Each template has one @ where the number goes.
  const std::pair<const char*, std::string> calls[] = {
      {"get_issues", R"({"scanId":"s","offset":@,"limit":1})"},
      {"get_issues", R"({"scanId":"s","offset":0,"limit":@})"},
      {"browse", R"({"scanId":"s","nodeId":0,"search":"","offset":@,"limit":1,"metric":"logical"})"},
      {"browse", R"({"scanId":"s","nodeId":0,"search":"","offset":0,"limit":@,"metric":"logical"})"},
      {"probe_host", R"({"host":"example","port":@})"},
      {"trust_host", R"({"host":"example","port":@,"keyLine":"example ssh-ed25519 AAAA"})"},
  };
  for (const auto& [command, arguments] : calls) {
    // Works on a copy, so the same template serves both numbers: "port":@ becomes "port":-0 and
    // then "port":0. A template without @ would make replace throw.
    const auto with = [&arguments](const std::string& number) {
      std::string text = arguments;
      return text.replace(text.find('@'), 1, number);
    };
    const CommandAnswer minus_zero = call(command, with("-0"));
    const CommandAnswer zero = call(command, with("0"));
    // The calls need not succeed. What counts is that both spellings give the same outcome, be it
    // a value or an error.
    EXPECT_EQ(minus_zero.ok, zero.ok) << with("-0");
    EXPECT_EQ(minus_zero.json, zero.json) << with("-0");
  }
}

// Names are matched exactly: another case, a trailing space or an extra letter is enough to miss.
// A false return must go with no reply, otherwise a caller that deals with the unhandled name
// itself would answer twice.
TEST_F(CommandsTest, OnlyTheExactNamesAreHandled) {
  for (const char* name : {"Get_scan", "get_scan ", "get_scans", "GET_SCAN", "", "default_root "}) {
    bool replied = false;
    EXPECT_FALSE(dispatch_command(managed_, name, "{}", [&replied](CommandAnswer) { replied = true; })) << name;
    EXPECT_FALSE(replied) << name;
  }
}

// The order of the two checks shows in which error comes back: with a store that cannot be opened,
// the search error can appear only if the length is checked first.
TEST_F(CommandsTest, SearchLengthIsCheckedBeforeTheDatabaseIsOpened) {
  ManagedState unopenable;
  // SQLite creates a missing database file but not a missing folder, so opening this path fails.
  unopenable.place(make_app_state((folder_ / "no-such-folder" / "scans.db").string(), ""));
  const auto browse = [&](const std::string& search) {
    nlohmann::json arguments = {{"scanId", "s"}, {"nodeId", 0},      {"search", search},
                                {"offset", 0},   {"limit", 100},     {"metric", "logical"}};
    return error_of(call(unopenable, "browse", arguments.dump()));
  };
  EXPECT_EQ(browse(std::string(1025, 'a')), kSearchTooLong);
  // Only 342 characters, far below 1,024, but three bytes each in UTF-8: a refusal shows that the
  // limit counts bytes, not characters.
  std::string three_byte_chars;
  for (int i = 0; i < 342; ++i) three_byte_chars += "\xE2\x82\xAC";  // 1,026 bytes
  EXPECT_EQ(browse(three_byte_chars), kSearchTooLong);
  // 1,024 is the last accepted length. The call still ends in an error, just a different one.
  EXPECT_NE(browse(std::string(1024, 'a')), kSearchTooLong);  // accepted: the open then fails
}

// The arguments lack the keys these commands need, yet the answer is the missing-state error. With
// a state placed, get_scan and {} would be blamed on `scanId`; so the state is looked up before
// the arguments are decoded.
TEST_F(CommandsTest, EveryCommandButDefaultRootNeedsThePlacedState) {
  ManagedState empty;
  for (const char* name : {"list_scans", "start_scan", "cancel_scan", "get_scan", "browse", "get_issues",
                           "export_scan", "probe_host", "trust_host"}) {
    EXPECT_EQ(error_of(call(empty, name, "{}")), missing_state_error(name));
  }
  EXPECT_TRUE(value_of(call(empty, "default_root", "{}")).is_string());
}

TEST_F(CommandsTest, DefaultRootReadsUserProfileThenHomeThenTheRoot) {
  // setenv and unsetenv may invalidate the text that getenv returned, so the value is copied
  // before the first change. Afterwards the pointer serves only to tell whether HOME was set.
  const char* saved_home = std::getenv("HOME");
  const std::string home = saved_home ? saved_home : "";
  struct Case {
    std::optional<std::string> profile;
    std::optional<std::string> home;
    std::string answer;
  };
  const Case cases[] = {
      {"/profile", "/home/ada", "/profile"},
      {std::nullopt, "/home/ada", "/home/ada"},
      {"", "/home/ada", ""},
      {"\xFF", " /home/ada ", " /home/ada "},  // not UTF-8: passed over; the next value is answered as read
      {std::nullopt, std::nullopt, "/"},
  };
  // No value means the variable is removed, which is not the same as being set to an empty text.
  const auto set = [](const char* name, const std::optional<std::string>& value) {
    if (value) {
      setenv(name, value->c_str(), 1);
    } else {
      unsetenv(name);
    }
  };
  for (const Case& c : cases) {
    set("USERPROFILE", c.profile);
    set("HOME", c.home);
    EXPECT_EQ(value_of(call("default_root", "")), c.answer);
  }
  // The environment belongs to the whole process, so HOME has to be put back for the tests that
  // run after this one.
  unsetenv("USERPROFILE");
  set("HOME", saved_home ? std::optional<std::string>(home) : std::nullopt);
}

TEST_F(CommandsTest, ALocalScanFromStartToExport) {
  const std::filesystem::path root = folder_ / "tree";
  make_tree(root, 10, 5);
  const std::string request = nlohmann::json{{"request", {{"kind", "local"}, {"root", root.string()}}}}.dump();

  // While a scan is registered, a start is refused.
  {
    // The block ends the lock before start_scan is called, because the command has to look at the
    // same map. The entry alone counts as a running scan; no thread stands behind it.
    Result<RunningScansLock> lock = state_->running_scans.lock();
    ASSERT_TRUE(lock);
    lock->map()["running"] = CancelFlag();
  }
  EXPECT_EQ(error_of(call("start_scan", request)), kScanAlreadyRunning);
  // The temporary lock lasts to the end of this statement. Without the clearing, the real start
  // below would be refused as well.
  state_->running_scans.lock()->map().clear();

  const CommandAnswer started = call("start_scan", request);

  // The id is answered while the scan may still be running, hence the wait before any result is
  // checked.
  const std::string scan_id = value_of(started)["id"];
  const nlohmann::json info = wait_for_final(scan_id);
  EXPECT_EQ(info["status"], "completed");
  EXPECT_EQ(info["files"], 10);
  // Ten files of 5 bytes make 50. Byte totals travel as strings, while the file count is a number.
  EXPECT_EQ(info["logicalBytes"], "50");

  // Node 0 is the scan's root, so its name is that of the scanned folder. The extra key shows that
  // unknown arguments are passed over, not refused.
  const nlohmann::json page = value_of(call(
      "browse", nlohmann::json{{"scanId", scan_id}, {"nodeId", 0}, {"search", ""}, {"offset", 0}, {"limit", 10},
                               {"metric", "logical"}, {"ignored", true}}.dump()));
  EXPECT_EQ(page["node"]["name"], "tree");
  EXPECT_EQ(page["totalChildren"], 4);

  const nlohmann::json scans = value_of(call("list_scans", "{}"));
  ASSERT_TRUE(scans.is_array());
  // One scan, not two: the refused start left no record.
  EXPECT_EQ(scans.size(), 1u);
  EXPECT_TRUE(value_of(call("get_issues", nlohmann::json{{"scanId", scan_id}, {"offset", 0}, {"limit", 5}}.dump()))
                  .is_array());
  const std::string report = (folder_ / "report.json").string();
  EXPECT_EQ(call("export_scan", nlohmann::json{{"scanId", scan_id}, {"path", report}}.dump()).json, "null");
  EXPECT_TRUE(std::filesystem::exists(report));
  // Cancelling a scan that has already ended is no error; like export_scan, it answers null.
  EXPECT_EQ(call("cancel_scan", nlohmann::json{{"scanId", scan_id}}.dump()).json, "null");
  EXPECT_EQ(error_of(call("get_scan", R"({"scanId":"unknown"})")), "This scan could not be found.");
}

// A disk that fills in the middle of a scan: the scan still ends, failed with the engine's own disk-full text
// (not the text of a later statement), and get_scan and list_scans say so even when the store takes no
// further write. The store stays intact and an earlier scan is untouched.
TEST_F(CommandsTest, AScanOntoAFullDiskEndsAndSaysWhy) {
  const std::filesystem::path root = folder_ / "tree";
  // Enough files for the scan's writes to outgrow the 256 KiB (262,144 byte) budget set below;
  // failed_a_write confirms that they did.
  make_tree(root, 3000, 1);
  const std::string request = nlohmann::json{{"request", {{"kind", "local"}, {"root", root.string()}}}}.dump();
  // This scan runs before the FullDisk exists, so it is stored in full and can show later that the
  // failures did not harm it.
  const std::string earlier = value_of(call("start_scan", request))["id"];
  ASSERT_EQ(wait_for_final(earlier)["status"], "completed");
  wait_until_idle();

  // Becomes SQLite's default VFS here, so connections opened from now on write through it.
  FullDisk disk;
  for (const bool space_comes_back : {false, true}) {
    SCOPED_TRACE(space_comes_back ? "space comes back after the failed write" : "the disk stays full");
    disk.fill_after(256 * 1024, space_comes_back);
    const std::string scan_id = value_of(call("start_scan", request))["id"];
    const nlohmann::json info = wait_for_final(scan_id);
    // Without this check, a scan that failed for some other reason could go unnoticed.
    EXPECT_TRUE(disk.failed_a_write());
    EXPECT_EQ(info["status"], "failed");
    EXPECT_EQ(info["error"], "database or disk is full");
    // Stays null if the scan is not in the list, and the comparison with info then fails.
    nlohmann::json listed;
    for (const nlohmann::json& scan : value_of(call("list_scans", "{}"))) {
      if (scan["id"] == scan_id) listed = scan;
    }
    EXPECT_EQ(listed, info);
    // The scan must be done before the disk is lifted. Lifted earlier, a late write of the final
    // record could succeed, and the stored status in the lasting case would be "failed" instead of
    // "scanning".
    wait_until_idle();
    disk.lift();
    // Kept in the store when it could take the record; otherwise the next start repairs it.
    EXPECT_EQ(stored_scan(scan_id).status, space_comes_back ? "failed" : "scanning");
  }

  Connection check = connect();
  Result<Statement> integrity = Statement::prepare(check, "PRAGMA integrity_check");
  ASSERT_TRUE(integrity);
  // integrity_check gives a single row reading "ok" when it finds nothing wrong.
  ASSERT_TRUE(*integrity->step());
  EXPECT_EQ(std::string(*integrity->column_text(0)), "ok");
  EXPECT_EQ(stored_scan(earlier).status, "completed");
  EXPECT_EQ(stored_scan(earlier).files, 3000u);
}

// A stored "scanning" scan that no live process runs any more (its repair left for a later start, here
// because another scan runs) is answered as the repair will close it, without writing, and the same each
// time; one whose lock a live process holds is answered as stored.
TEST_F(CommandsTest, AScanThatNoLiveProcessRunsIsAnsweredAsEnded) {
  const std::string dead = "0b5c3d2e-1f00-4a00-8000-0000000000d1";
  const std::string live = "0b5c3d2e-1f00-4a00-8000-0000000000d2";
  store_scanning_scan(dead, "2026-12-16T08:00:00+00:00");
  leave_dead_lock(dead);
  store_scanning_scan(live, "2026-12-16T09:00:00+00:00");
  // Has to stay in scope to the end of the test: the held lock is what makes this scan count as
  // live.
  auto held = lock_new_scan(state_->db_path, live);
  ASSERT_TRUE(held) << held.error();
  // Stands in for a scan running elsewhere on the same store, which keeps the repair from being
  // done now.
  auto running = try_lock_store_running(state_->db_path);
  ASSERT_TRUE(running && running->taken());

  const std::string arguments = nlohmann::json{{"scanId", dead}}.dump();
  const nlohmann::json ended = value_of(call("get_scan", arguments));
  EXPECT_EQ(ended["status"], "failed");
  EXPECT_EQ(ended["error"], std::string(kInterruptedScanMessage));
  EXPECT_TRUE(ended["finishedAt"].is_string());
  EXPECT_EQ(ended["files"], 1);
  const nlohmann::json listed = value_of(call("list_scans", "{}"));
  ASSERT_EQ(listed.size(), 2u);
  // The list is newest first, so the scan of 08:00 comes after the live one of 09:00. Comparing
  // the whole object also covers finishedAt.
  EXPECT_EQ(listed[1], ended);
  EXPECT_EQ(listed[0]["status"], "scanning");
  // The same answer again, including finishedAt, so the end time is not taken afresh from the
  // clock at each call.
  EXPECT_EQ(value_of(call("get_scan", arguments)), ended);
  EXPECT_EQ(stored_scan(dead).status, "scanning") << "answered, not written";

  // One whose lock file is gone proves nothing by itself: it ends once no scan runs on the store.
  const std::string gone = "0b5c3d2e-1f00-4a00-8000-0000000000d4";
  store_scanning_scan(gone, "2026-12-16T07:00:00+00:00");
  const std::string gone_arguments = nlohmann::json{{"scanId", gone}}.dump();
  // The store's running lock is still held, so the missing file decides nothing yet. Assigning an
  // empty FileLock then releases it, and the same request is answered as failed.
  EXPECT_EQ(value_of(call("get_scan", gone_arguments))["status"], "scanning");
  *running = FileLock();
  EXPECT_EQ(value_of(call("get_scan", gone_arguments))["status"], "failed");
}

// A record that does not read, and a dead scan whose repair start-up found damaged, are listed by name with
// the database's own text; the other scans list and open as usual.
TEST_F(CommandsTest, ScansThatCannotBeReadAreListedByNameBesideTheOthers) {
  const std::string dead = "0b5c3d2e-1f00-4a00-8000-0000000000d1";
  const std::string unreadable = "0b5c3d2e-1f00-4a00-8000-0000000000d3";
  store_scanning_scan(dead, "2026-12-16T08:00:00+00:00");
  leave_dead_lock(dead);
  {
    Connection db = connect();
    // Copies the stored record and changes only what must differ, so the healthy scan is valid in
    // every other field.
    ScanInfo good = stored_scan(dead);
    good.id = "0b5c3d2e-1f00-4a00-8000-0000000000d2";
    good.status = "completed";
    good.startedAt = "2026-12-16T09:00:00+00:00";
    ASSERT_TRUE(save_scan(db, good));
    // Raw SQL, because the record must be unreadable. The byte ff cannot occur in UTF-8, and the
    // CAST stores it as text without checking it.
    auto insert = Statement::prepare(
        db, "INSERT INTO scans VALUES('" + unreadable + "','2026-12-16T07:00:00+00:00',CAST(x'7bff7d' AS TEXT))");
    ASSERT_TRUE(insert && insert->run());
  }
  RepairNotes notes;
  const std::string damaged = "The stored scan " + dead + " cannot be read: database disk image is malformed.";
  // Written by hand in place of a real start-up repair: it maps the scan's id to the text its
  // listing must show.
  notes.unrepaired.emplace(dead, damaged);
  ManagedState after_start;
  after_start.place(make_app_state(state_->db_path, state_->known_hosts_path, StoreAccess::read_write, notes));

  const nlohmann::json listed = value_of(call(after_start, "list_scans", "{}"));
  // Newest first again: 09:00, 08:00, 07:00. The unreadable scan keeps its place because its start
  // time has a column of its own beside the record.
  ASSERT_EQ(listed.size(), 3u) << listed;
  EXPECT_EQ(listed[0]["status"], "completed");
  EXPECT_EQ(listed[1]["id"], dead);
  EXPECT_EQ(listed[1]["status"], "failed");
  EXPECT_EQ(listed[1]["error"], damaged);
  const std::string why = "The stored scan " + unreadable + " cannot be read: Invalid UTF-8 text in column 0.";
  EXPECT_EQ(listed[2]["id"], unreadable);
  // The real root name is inside the record that cannot be read, so the id takes its place.
  EXPECT_EQ(listed[2]["rootName"], unreadable);
  EXPECT_EQ(listed[2]["status"], "failed");
  EXPECT_EQ(listed[2]["error"], why);
  // Listing shows the scan as a failed entry, but opening it is an error; both give the same text.
  EXPECT_EQ(error_of(call(after_start, "get_scan", nlohmann::json{{"scanId", unreadable}}.dump())), why);
  EXPECT_EQ(value_of(call(after_start, "get_scan", nlohmann::json{{"scanId", listed[0]["id"]}}.dump())), listed[0]);
}

// This process's own running scan is known from its coordinator, never from a look at its lock: it is
// answered as stored even with no lock held at all, and nothing is kept for it. Once it is no longer
// registered (and nobody holds its lock) it is answered as ended.
TEST_F(CommandsTest, ThisProcesssOwnScanIsNeverJudgedByALook) {
  const std::string own = "0b5c3d2e-1f00-4a00-8000-0000000000d3";
  store_scanning_scan(own, "2026-12-16T08:00:00+00:00");
  // Adds or removes the scan in the map of running scans. The lock is released when the lambda
  // returns, before the next command needs the map.
  const auto registered = [this, &own](bool yes) {
    Result<RunningScansLock> lock = state_->running_scans.lock();
    ASSERT_TRUE(lock);
    if (yes) lock->map()[own] = CancelFlag();
    if (!yes) lock->map().erase(own);
  };
  registered(true);
  const std::string arguments = nlohmann::json{{"scanId", own}}.dump();
  EXPECT_EQ(value_of(call("get_scan", arguments))["status"], "scanning");
  EXPECT_EQ(value_of(call("list_scans", "{}"))[0]["status"], "scanning");
  // Had the scan been judged as ended, an ending would be kept here and could outlive the moment.
  EXPECT_FALSE(state_->unsaved_endings.find(own));

  registered(false);
  // Leaves a lock file that nobody holds, which is the proof that the scan is dead.
  leave_dead_lock(own);
  EXPECT_EQ(value_of(call("get_scan", arguments))["status"], "failed");
}

}  // namespace
}  // namespace kestova::testing
