// Remote scans with platform "windows" through the real OpenSSH client against a private sshd (run under
// app/src/remote/tests/with_sshd.sh), whose test account runs the program's own remote command with
// powershell.exe standing for pwsh. Scans go through the command layer into the store and are read back as
// the page reads them, each checked against a walk of the same tree made here; the exact event sequence
// and the cancel are watched at the session's sink.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "kestova/platform/process_setup.h"
#include "kestova/remote/remote_session.h"
#include "kestova/service.h"

#include "ssh_scans.h"

namespace kestova {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using bench::call;
using bench::environment;

constexpr const char* kFailed = "SSH scan failed: ";
constexpr const char* kUnreadable = "The entry vanished during the scan, or its attributes cannot be read.";

// The path of pwsh on this machine's command path.
std::string pwsh_path() {
  std::string path = environment("PATH");
  for (std::size_t start = 0; start <= path.size();) {
    const std::size_t end = std::min(path.find(':', start), path.size());
    const fs::path candidate = fs::path(path.substr(start, end - start)) / "pwsh";
    std::error_code error;
    const fs::perms mode = fs::status(candidate, error).permissions();
    if (!error && (mode & fs::perms::owner_exec) != fs::perms::none) return candidate.string();
    start = end + 1;
  }
  return "pwsh";
}

// What a walk of the tree made here expects of one node.
struct Expected {
  std::string kind;
  std::uint64_t logical = 0;
  std::uint64_t files = 0;
  std::uint64_t directories = 0;
  bool complete = true;
};

// Walks `dir` without following links; a link to a folder counts as a folder that is not entered, and so
// does a folder that `unreadable` names. Fills `out` by relative path and answers the folder's own totals.
Expected walk(const fs::path& dir, const std::string& path, const std::vector<std::string>& unreadable,
              std::map<std::string, Expected>& out) {
  Expected totals{"directory"};
  for (const auto& entry : fs::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    const std::string child = path == "." ? name : path + "/" + name;
    const fs::file_status status = entry.symlink_status();
    Expected node;
    if (fs::is_symlink(status)) {
      node.kind = fs::is_directory(entry.status()) ? "directory" : "link";
      node.complete = node.kind != "directory";
    } else if (fs::is_directory(status)) {
      const bool listed = std::find(unreadable.begin(), unreadable.end(), child) == unreadable.end();
      node = listed ? walk(entry.path(), child, unreadable, out) : Expected{"directory", 0, 0, 0, false};
    } else {
      node = {"file", entry.file_size(), 1, 0, true};
    }
    if (node.kind == "directory") totals.directories += node.directories + 1;
    totals.logical += node.logical;
    totals.files += node.files;
    totals.complete = totals.complete && node.complete;
    out[child] = node;
  }
  return totals;
}

class WindowsScan : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(environment("KESTOVA_TEST_SSHD_DIR").empty()) << "run under with_sshd.sh";
    folder_ = fs::temp_directory_path() / ("kestova-windows-scan-" + std::to_string(std::random_device()()));
    fs::create_directories(folder_ / "tree");
    bench::share_with_test_account(folder_);
    setenv("KESTOVA_DATA_DIR", (folder_ / "data").c_str(), 1);
    ASSERT_TRUE(init_store(managed_));
    ASSERT_TRUE(bench::trust_test_host(managed_));
  }
  void TearDown() override {
    if (!saved_powershell_.empty()) std::ofstream(powershell_wrapper(), std::ios::trunc) << saved_powershell_;
    std::error_code ignored;
    for (const fs::path& made : made_in_home_) fs::remove_all(made, ignored);
    fs::remove_all(folder_, ignored);
  }

  // The test account's home folder, from the account database; empty when it is not found.
  static fs::path account_home() {
    std::ifstream passwd("/etc/passwd");
    const std::string prefix = environment("KESTOVA_TEST_SSH_USER") + ":";
    for (std::string line; std::getline(passwd, line);) {
      if (!line.starts_with(prefix)) continue;
      std::size_t field = 0;
      for (int colon = 0; colon < 5 && field != std::string::npos; ++colon) field = line.find(':', field + 1);
      if (field == std::string::npos) return {};
      return line.substr(field + 1, line.find(':', field + 1) - field - 1);
    }
    return {};
  }

  static fs::path powershell_wrapper() {
    return fs::path(environment("KESTOVA_TEST_SSHD_DIR")) / "bin" / "powershell.exe";
  }

  // Makes the test account's powershell.exe the shell script `body` until the test ends; "$PWSH" in it names
  // pwsh.
  void use_powershell(const std::string& body) {
    if (saved_powershell_.empty()) {
      std::ifstream in(powershell_wrapper(), std::ios::binary);
      saved_powershell_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    std::ofstream(powershell_wrapper(), std::ios::trunc) << "#!/bin/sh\nPWSH='" << pwsh_path() << "'\n" << body << "\n";
  }

  fs::path tree() const { return folder_ / "tree"; }

  static void write_file(const fs::path& path, std::size_t size) { std::ofstream(path) << std::string(size, 'x'); }

  json command(const char* name, const json& arguments) const {
    const CommandAnswer answer = call(managed_, name, arguments.dump());
    EXPECT_TRUE(answer.ok) << name << ": " << answer.json;
    return answer.ok ? json::parse(answer.json) : json();
  }

  // Scans `root` with platform "windows" to its end and answers the stored scan.
  json scan(const std::string& root) const {
    const json started = command("start_scan", {{"request", bench::ssh_request(root, "windows")}});
    bench::wait_until_idle(*managed_.get());
    return command("get_scan", {{"scanId", started["id"]}});
  }

  // Every stored node by path, read folder by folder as the page browses them.
  std::map<std::string, json> browse_all(const std::string& scan_id) const {
    std::map<std::string, json> nodes;
    std::vector<std::int64_t> folders = {0};
    for (std::size_t at = 0; at < folders.size(); ++at) {
      for (std::uint32_t offset = 0;; offset += 200) {
        const json page = command("browse", {{"scanId", scan_id}, {"nodeId", folders[at]}, {"search", ""},
                                             {"offset", offset}, {"limit", 200}, {"metric", "logical"}});
        if (offset == 0) nodes[page["node"]["path"]] = page["node"];
        for (const json& child : page["children"]) {
          nodes[child["path"]] = child;
          if (child["kind"] == "directory") folders.push_back(child["id"]);
        }
        if (page["children"].size() < 200) break;
      }
    }
    return nodes;
  }

  std::map<std::string, std::string> issue_kinds(const std::string& scan_id) const {
    std::map<std::string, std::string> kinds;
    for (const json& issue : command("get_issues", {{"scanId", scan_id}, {"offset", 0}, {"limit", 1000}})) {
      kinds[issue["path"]] = issue["kind"];
    }
    return kinds;
  }

  // The stored nodes match the walk made here, field by field, and none carries an allocated size.
  void expect_stored_as_walked(const json& info, const std::vector<std::string>& unreadable) const {
    std::map<std::string, Expected> expected;
    const Expected root = walk(tree(), ".", unreadable, expected);
    expected["."] = root;
    const std::map<std::string, json> stored = browse_all(info["id"]);
    EXPECT_EQ(stored.size(), expected.size());
    for (const auto& [path, want] : expected) {
      ASSERT_TRUE(stored.count(path)) << path;
      const json& node = stored.at(path);
      EXPECT_EQ(node["kind"], want.kind) << path;
      EXPECT_EQ(node["logicalBytes"], std::to_string(want.logical)) << path;
      EXPECT_EQ(node["files"], want.files) << path;
      EXPECT_EQ(node["directories"], want.directories) << path;
      EXPECT_EQ(node["complete"], want.complete) << path;
      EXPECT_TRUE(node["allocatedBytes"].is_null()) << path;
      EXPECT_EQ(node["shared"], false) << path;
      EXPECT_EQ(node["name"], path == "." ? "tree" : fs::path(path).filename().string()) << path;
    }
    EXPECT_EQ(info["entries"], expected.size());
    EXPECT_EQ(info["files"], root.files);
    EXPECT_EQ(info["directories"], root.directories);
    EXPECT_EQ(info["logicalBytes"], std::to_string(root.logical));
    EXPECT_TRUE(info["allocatedBytes"].is_null());
  }

  // Runs the session itself with a sink that records each event; `hook` may act on each.
  Status session_scan(const std::string& root, const std::function<void(const ScanEvent&)>& hook = {}) {
    ScanRequest request;
    request.kind = "ssh";
    request.root = root;
    request.host = "127.0.0.1";
    request.port = static_cast<std::uint16_t>(std::stoi(environment("KESTOVA_TEST_SSH_PORT")));
    request.username = environment("KESTOVA_TEST_SSH_USER");
    request.keyPath = environment("KESTOVA_TEST_SSH_KEY");
    request.platform = "windows";
    return run_ssh_scan(request, (*managed_.get())->known_hosts_path, cancel_, [&](ScanEvent event) -> Status {
      events_.push_back(event);
      if (hook) hook(events_.back());
      return Status();
    });
  }

  fs::path folder_;
  std::string saved_powershell_;
  std::vector<fs::path> made_in_home_;
  ManagedState managed_;
  CancelFlag cancel_;
  std::vector<ScanEvent> events_;
};

TEST_F(WindowsScan, TreeIsStoredWithExactTotalsAndIsBrowsable) {
  fs::create_directories(tree() / "docs" / "deep" / "deeper");
  write_file(tree() / "docs" / "deep" / "deeper" / "report.txt", 4096);
  write_file(tree() / "docs" / "notes", 100);
  fs::create_directories(tree() / "empty");
  fs::create_directories(tree() / "docs" / "empty too");
  fs::create_directories(tree() / "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x93\x81");
  write_file(tree() / "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x93\x81" / "\xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x98\x80.txt", 33);
  write_file(tree() / "name with  spaces ", 7);
  write_file(tree() / std::string(255, 'l'), 1);
  write_file(tree() / "quote\"back\\slash", 2);
  write_file(tree() / "zero", 0);
  write_file(tree() / "},{\"event\":\"node\"", 3);  // the text between two events in the converter's array
  // A chain of folders whose paths pass 260 characters, which Windows opens only in their long form.
  fs::path chain = tree() / "chain";
  for (char level = 'a'; level < 'g'; ++level) chain /= std::string(60, level);
  fs::create_directories(chain);
  write_file(chain / "bottom.txt", 11);
  // Enough entries for several progress points and many lines written together.
  fs::create_directories(tree() / "many");
  for (int file = 0; file < 700; ++file) write_file(tree() / "many" / ("f" + std::to_string(file)), file % 7);

  const json info = scan(tree().string());
  EXPECT_EQ(info["status"], "completed") << info;
  EXPECT_TRUE(info["error"].is_null()) << info;
  EXPECT_EQ(info["rootName"], "tree");
  expect_stored_as_walked(info, {});
  EXPECT_TRUE(issue_kinds(info["id"]).empty());
}

TEST_F(WindowsScan, LinksAreNotFollowedAndAnUnreadableFolderIsReported) {
  fs::create_directories(tree() / "target");
  write_file(tree() / "target" / "inside", 500);
  fs::create_symlink("target/inside", tree() / "file-link");
  fs::create_symlink("target", tree() / "folder-link");
  fs::create_symlink("nowhere", tree() / "dangling");
  fs::create_directories(tree() / "outer" / "locked");
  write_file(tree() / "outer" / "locked" / "secret", 50);
  write_file(tree() / "outer" / "after", 9);
  fs::permissions(tree() / "outer" / "locked", fs::perms::owner_all);  // the test user may not list it

  const json info = scan(tree().string());
  fs::permissions(tree() / "outer" / "locked", fs::perms::owner_all | fs::perms::others_all);
  EXPECT_EQ(info["status"], "completed") << info;
  expect_stored_as_walked(info, {"outer/locked"});
  EXPECT_EQ(issue_kinds(info["id"]), (std::map<std::string, std::string>{
                                         {"folder-link", "reparseDirectorySkipped"},
                                         {"outer/locked", "permissionDenied"}}));
}

TEST_F(WindowsScan, RefusedRootsFailWithTheHelpersOwnReason) {
  fs::create_directories(tree() / "real");
  fs::create_symlink("real", tree() / "root-link");
  write_file(tree() / "plain-file", 1);
  // Roots whose request lines, each control character written as six, are 131,072 characters long, which the
  // helper reads, and one longer, which it refuses. The line is {"root":"…"}.
  const std::string escaped(21843, '\x01');
  const std::vector<std::pair<std::string, std::string>> cases = {
      {(tree() / "missing").string(), "The root directory does not exist or is inaccessible"},
      {(tree() / "plain-file").string(), "The root directory does not exist or is inaccessible"},
      {(tree() / "root-link").string(), "The root cannot be a junction, symbolic link, or cloud placeholder"},
      {escaped + "abc", "The root directory does not exist or is inaccessible"},
      {escaped + "abcd", "Invalid scan request"},
  };
  for (const auto& [root, reason] : cases) {
    const json info = scan(root);
    EXPECT_EQ(info["status"], "failed") << reason;
    EXPECT_EQ(info["error"], kFailed + reason) << reason;
    const json issues = command("get_issues", {{"scanId", info["id"]}, {"offset", 0}, {"limit", 10}});
    ASSERT_EQ(issues.size(), 1u) << reason << ": " << issues;
    EXPECT_EQ(issues[0]["path"], ".");
    EXPECT_EQ(issues[0]["kind"], "remoteError");
    EXPECT_EQ(issues[0]["message"], reason);
  }
  // The program refuses an empty or blank root before ssh starts; the helper refuses a blank one itself.
  for (const char* root : {"", " \t "}) {
    const CommandAnswer refused = call(managed_, "start_scan",
                                       json{{"request", bench::ssh_request(root, "windows")}}.dump());
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(refused.json, "\"Choose a valid starting folder.\"");
  }
  const Status result = session_scan(" \t ");
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), std::string(kFailed) + "A valid root directory is required");
  EXPECT_EQ(events_, (std::vector<ScanEvent>{IssueEvent{".", "remoteError", "A valid root directory is required"}}));
}

// Failures before the helper's walk, as hosts give them: a helper line cut short on its way, an error that
// reaches PowerShell's own error output (CLIXML on standard error), and a host in Constrained Language Mode.
TEST_F(WindowsScan, FailuresBeforeTheWalkReadInPlainWords) {
  // The bootstrap run as it is, but with the language mode that AppLocker or WDAC imposes set first.
  const std::string constrained =
      "command=$( { printf '%s\\n' '$ExecutionContext.SessionState.LanguageMode = \"ConstrainedLanguage\"'; "
      "printf '%s' \"$5\" | base64 -d | iconv -f UTF-16LE -t UTF-8; } | iconv -f UTF-8 -t UTF-16LE | base64 -w0)\n"
      "exec \"$PWSH\" -NoLogo -NoProfile -NonInteractive -EncodedCommand \"$command\"";
  // A console setter outside any guard, in place of the bootstrap: what a host without a console gives.
  const std::string unguarded =
      "exec \"$PWSH\" -NoLogo -NoProfile -NonInteractive -EncodedCommand "
      "$(printf '%s' '[Console]::OutputEncoding = $null' | iconv -f UTF-8 -t UTF-16LE | base64 -w0)";
  struct Case {
    const char* name;
    std::string powershell;
    std::string reason_begins;  // after "SSH scan failed: "
    bool reported;              // the reason also stored as the helper's "remoteError" issue
  };
  const std::vector<Case> cases = {
      {"cut short", "head -c 301 | exec \"$PWSH\" \"$@\"", "The input is not a valid Base-64 string", true},
      {"error output", unguarded, "SetValueInvocationException: Exception setting \"OutputEncoding\"", false},
      {"constrained", constrained,
       "PowerShell on this host runs in Constrained Language Mode (set by AppLocker or Windows Defender "
       "Application Control), where the scan helper cannot run.",
       true},
  };
  fs::create_directories(tree() / "a");
  for (const auto& c : cases) {
    use_powershell(c.powershell);
    const json info = scan(tree().string());
    EXPECT_EQ(info["status"], "failed") << c.name;
    const std::string error = info["error"].is_string() ? info["error"].get<std::string>() : "";
    EXPECT_TRUE(error.starts_with(kFailed + c.reason_begins)) << c.name << ": " << error;
    for (const char* markup : {"<", "_x", "\x1B", "CLIXML"}) {
      EXPECT_EQ(error.find(markup), std::string::npos) << c.name << ": " << error;
    }
    const json issues = command("get_issues", {{"scanId", info["id"]}, {"offset", 0}, {"limit", 10}});
    ASSERT_EQ(issues.size(), c.reported ? 1u : 0u) << c.name << ": " << issues;
    if (c.reported) {
      EXPECT_EQ(issues[0]["kind"], "remoteError") << c.name;
      EXPECT_EQ(kFailed + issues[0]["message"].get<std::string>(), error) << c.name;
    }
  }
}

// An entry that is gone when the helper measures it (deleted between the listing and the look-up), and a name
// that is not UTF-8, which .NET lists but cannot look up: each an "ioError" issue, never a folder or a link.
TEST_F(WindowsScan, EntriesThatCannotBeMeasuredAreReportedAndNotCounted) {
  write_file(tree() / "keep", 5);
  write_file(tree() / "odd\xFE", 7);
  fs::create_directories(tree() / "gone");
  write_file(tree() / "gone" / "vanishing-a", 100);
  write_file(tree() / "gone" / "vanishing-b", 200);
  write_file(tree() / "gone" / "stay", 3);
  fs::permissions(tree() / "gone", fs::perms::all);  // the test account deletes there
  fs::copy_file(KESTOVA_VANISHING_ENTRIES, folder_ / "vanishing_entries.so");
  use_powershell("LD_PRELOAD='" + (folder_ / "vanishing_entries.so").string() + "' exec \"$PWSH\" \"$@\"");

  const json info = scan(tree().string());
  EXPECT_EQ(info["status"], "completed") << info;
  EXPECT_FALSE(fs::exists(tree() / "gone" / "vanishing-a"));  // it did vanish, during the scan
  const std::map<std::string, json> stored = browse_all(info["id"]);
  std::vector<std::string> paths;
  for (const auto& [path, node] : stored) paths.push_back(path);
  EXPECT_EQ(paths, (std::vector<std::string>{".", "gone", "gone/stay", "keep"}));
  EXPECT_EQ(stored.at(".")["logicalBytes"], "8");
  EXPECT_EQ(stored.at(".")["files"], 2);
  EXPECT_EQ(stored.at(".")["directories"], 1);
  EXPECT_EQ(stored.at(".")["complete"], false);
  EXPECT_EQ(stored.at("gone")["logicalBytes"], "3");
  EXPECT_EQ(stored.at("gone")["complete"], false);
  EXPECT_EQ(issue_kinds(info["id"]), (std::map<std::string, std::string>{{"gone/vanishing-a", "ioError"},
                                                                         {"gone/vanishing-b", "ioError"},
                                                                         {"odd\xEF\xBF\xBD", "ioError"}}));
  const json issues = command("get_issues", {{"scanId", info["id"]}, {"offset", 0}, {"limit", 10}});
  for (const json& issue : issues) EXPECT_EQ(issue["message"], kUnreadable) << issue;
}

// "Q:" names the drive's root, not the drive's current folder (under OpenSSH the profile folder). Here, where
// the full form of "Q:\" is a folder of that name in the account's home (where OpenSSH starts the command),
// that folder stands for the drive's root, and the folder "Q:" beside it for what "Q:" would give without the
// rule.
TEST_F(WindowsScan, DriveLetterAloneMeansTheDrivesRoot) {
  const fs::path home = account_home();
  ASSERT_FALSE(home.empty());
  const fs::path drive = home / "Q:\\";
  const fs::path current_folder = home / "Q:";
  for (const fs::path& folder : {drive, current_folder}) {
    ASSERT_FALSE(fs::exists(folder)) << folder;
    fs::create_directories(folder);
    made_in_home_.push_back(folder);
  }
  write_file(drive / "on-the-drive", 4);
  write_file(current_folder / "in-the-profile", 9);

  const json info = scan("Q:");
  EXPECT_EQ(info["status"], "completed") << info;
  const std::map<std::string, json> stored = browse_all(info["id"]);
  std::vector<std::string> paths;
  for (const auto& [path, node] : stored) paths.push_back(path);
  EXPECT_EQ(paths, (std::vector<std::string>{".", "on-the-drive"}));
  EXPECT_EQ(stored.at(".")["name"], "Q:\\");
}

// Names outside ASCII, in the root and below it, with the helper's console reading and writing Latin-1 (as a
// Windows console follows its code page): the request line is ASCII and the events leave through the helper's
// own UTF-8 writer, so neither depends on it.
TEST_F(WindowsScan, NamesOutsideAsciiDoNotDependOnTheConsolesCodePage) {
  const fs::path root = tree() / "Z\xC3\xBCrich \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x93\x81";
  fs::create_directories(root / "\xC3\x9F");
  write_file(root / "na\xC3\xAFve \xE2\x82\xAC.txt", 5);
  write_file(root / "\xC3\x9F" / "\xF0\x9F\x98\x80", 3);
  use_powershell("LC_ALL=en_US.ISO-8859-1 exec \"$PWSH\" \"$@\"");

  const json info = scan(root.string());
  EXPECT_EQ(info["status"], "completed") << info;
  const std::map<std::string, json> stored = browse_all(info["id"]);
  std::vector<std::string> paths;
  for (const auto& [path, node] : stored) paths.push_back(path);
  EXPECT_EQ(paths, (std::vector<std::string>{".", "na\xC3\xAFve \xE2\x82\xAC.txt", "\xC3\x9F",
                                             "\xC3\x9F/\xF0\x9F\x98\x80"}));
  ASSERT_TRUE(stored.count("."));
  EXPECT_EQ(stored.at(".")["name"], root.filename().string());
  EXPECT_EQ(info["logicalBytes"], "8");
}

TEST_F(WindowsScan, EmptyFolderSendsTheRootTwiceThenProgressAndFinished) {
  const Status result = session_scan(tree().string());
  ASSERT_TRUE(result) << result.error();
  ASSERT_EQ(events_.size(), 4u);
  const auto* first = std::get_if<NodeEvent>(&events_[0]);
  const auto* last = std::get_if<NodeEvent>(&events_[1]);
  ASSERT_TRUE(first && last);
  for (const Node* node : {&first->node, &last->node}) {
    EXPECT_EQ(node->id, 0);
    EXPECT_FALSE(node->parentId.has_value());
    EXPECT_EQ(node->path, ".");
    EXPECT_EQ(node->name, "tree");
    EXPECT_EQ(node->kind, "directory");
    EXPECT_EQ(node->logicalBytes, 0u);
    EXPECT_FALSE(node->allocatedBytes.has_value());
    EXPECT_EQ(node->files, 0u);
    EXPECT_EQ(node->directories, 0u);
  }
  EXPECT_FALSE(first->node.complete);
  EXPECT_TRUE(last->node.complete);
  EXPECT_EQ(events_[2], ScanEvent(ProgressEvent{1, 0, 1, 0, "."}));
  EXPECT_EQ(events_[3], ScanEvent(FinishedEvent{false}));
}

TEST_F(WindowsScan, CancelInTheMiddleOfALargeTreeEndsAsCancelled) {
  for (int folder = 0; folder < 20; ++folder) {
    fs::create_directories(tree() / std::to_string(folder));
    for (int file = 0; file < 500; ++file) write_file(tree() / std::to_string(folder) / std::to_string(file), 1);
  }
  // The sink sets the flag at the first progress; the session reads it before its next line.
  const Status result = session_scan(tree().string(), [this](const ScanEvent& event) {
    if (std::holds_alternative<ProgressEvent>(event)) cancel_.set();
  });
  ASSERT_TRUE(result) << result.error();
  EXPECT_EQ(events_.back(), ScanEvent(FinishedEvent{true}));
  std::size_t progress = 0;
  for (const auto& event : events_) progress += std::holds_alternative<ProgressEvent>(event) ? 1 : 0;
  EXPECT_EQ(progress, 1u);
  EXPECT_LT(events_.size(), 10021u);
}

}  // namespace
}  // namespace kestova
