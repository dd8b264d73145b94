// Runs the embedded Linux helper with the machine's python3, in the very form the remote shell is given
// (the remote command), against small trees, and checks its event lines. Every run is also compared, byte
// for byte, with the output of the reference copy of the helper before it was made faster
// (tests/fixtures/linux_helper_reference.py).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "../src/base64_text.h"
#include "../src/ssh_command_line.h"
#include "kestova/remote/helper_scripts.h"
#include "kestova/remote/remote_event_rules.h"
#include "kestova/scanner.h"

namespace kestova {
namespace {

namespace fs = std::filesystem;
using nlohmann::ordered_json;

struct HelperRun {
  int exit_code = -1;
  std::vector<std::string> lines;
  std::vector<ordered_json> events;
};

class LinuxHelperTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("kestova-helper-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "tree");
  }
  void TearDown() override {
    std::error_code ignored;
    fs::permissions(dir_, fs::perms::owner_all, ignored);
    fs::remove_all(dir_, ignored);
  }

  fs::path tree() const { return dir_ / "tree"; }

  static void write_file(const fs::path& path, std::size_t size) {
    std::ofstream out(path, std::ios::binary);
    out << std::string(size, 'x');
  }

  // Runs the shell command `helper` with `request` as its first input line; HOME points at the test folder.
  // Answers its exit code and its standard output.
  std::pair<int, std::string> run_command(const std::string& helper, const std::string& request) const {
    const fs::path input = dir_ / "request";
    const fs::path output = dir_ / "events";
    {
      std::ofstream out(input, std::ios::binary);
      out << request << '\n';
    }
    // The remote side hands the command to a shell; so does this test. PATH is narrowed so that the
    // system's python3 answers, as on a plain remote host.
    const std::string command = "cd '" + dir_.string() + "' && env HOME='" + dir_.string() +
                                "' PATH=/usr/bin:/bin " + helper + " < '" + input.string() + "' > '" +
                                output.string() + "' 2>/dev/null";
    const int status = std::system(command.c_str());
    std::ifstream in(output, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return {(status >> 8) & 0xFF, std::move(bytes)};  // a normal exit's code, as the shell reports it
  }

  // The embedded helper gives the same exit code and the same bytes as the reference copy of the helper
  // before its speed-up. Both run with a stopped clock, so progress comes at every 250th entry only, and
  // not wherever 250 ms happen to end.
  std::pair<int, std::string> expect_output_as_before(const std::string& request) const {
    const auto stopped_clock = [](std::string_view script) {
      return "python3 -u -c \"import base64,time;time.monotonic=lambda:0.0;exec(base64.b64decode('" +
             base64_encode(script) + "'))\"";
    };
    std::ifstream in(fs::path(KESTOVA_REMOTE_TEST_FIXTURES) / "linux_helper_reference.py", std::ios::binary);
    const std::string reference((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_FALSE(reference.empty());
    const auto before = run_command(stopped_clock(reference), request);
    auto now = run_command(stopped_clock(linux_helper_script()), request);
    EXPECT_EQ(now.first, before.first) << request;
    EXPECT_TRUE(now.second == before.second) << request << ": the output differs from the reference's";
    return now;
  }

  // Runs the embedded helper in the very form the remote shell is given, after checking its output
  // against the reference's for the same request.
  HelperRun run_helper(const std::string& request) const {
    expect_output_as_before(request);
    const auto [exit_code, bytes] = run_command(remote_command("linux"), request);
    HelperRun run;
    run.exit_code = exit_code;
    std::istringstream in(bytes);
    for (std::string line; std::getline(in, line);) {
      run.lines.push_back(line);
      run.events.push_back(ordered_json::parse(line));
    }
    return run;
  }

  HelperRun scan_tree() const { return run_helper(R"({"root":")" + tree().string() + R"("})"); }

  fs::path dir_;
};

std::vector<ordered_json> nodes_of(const HelperRun& run) {
  std::vector<ordered_json> nodes;
  for (const auto& event : run.events) {
    if (event["event"] == "node") nodes.push_back(event["node"]);
  }
  return nodes;
}

// The last sending of each node, by path.
std::map<std::string, ordered_json> final_nodes(const HelperRun& run) {
  std::map<std::string, ordered_json> last;
  for (const auto& node : nodes_of(run)) last[node["path"]] = node;
  return last;
}

ordered_json root_node(std::int64_t logical, std::int64_t files, std::int64_t directories, bool complete) {
  return {{"id", 0}, {"parentId", nullptr}, {"path", "."}, {"kind", "directory"},
          {"logicalBytes", logical}, {"files", files}, {"directories", directories}, {"complete", complete}};
}

void expect_node_fields(const ordered_json& node, const ordered_json& expected) {
  for (const auto& [key, value] : expected.items()) EXPECT_EQ(node[key], value) << key << " of " << node;
}

// The order rules every stream must keep: the root first, a node after its parent's first node,
// the final progress right before the one closing "finished". Every line also passes the program's reader
// and its event rules, each alone and as a stream.
void expect_stream_order(const HelperRun& run) {
  ASSERT_GE(run.events.size(), 4u);
  auto stream_rules = RemoteStreamRules::open();
  ASSERT_TRUE(stream_rules) << stream_rules.error();
  for (const auto& line : run.lines) {
    auto event = scan_event_from_json(line);
    ASSERT_TRUE(event) << line;
    EXPECT_TRUE(is_acceptable_remote_event(*event)) << line;
    EXPECT_TRUE(stream_rules->accepts(*event)) << line;
  }
  ASSERT_EQ(run.events.front()["event"], "node");
  EXPECT_EQ(run.events.front()["node"]["id"], 0);
  std::map<std::int64_t, bool> seen;
  for (const auto& node : nodes_of(run)) {
    if (!node["parentId"].is_null()) {
      EXPECT_TRUE(seen.count(node["parentId"].get<std::int64_t>())) << node;
      EXPECT_LT(node["parentId"].get<std::int64_t>(), node["id"].get<std::int64_t>());
    }
    seen[node["id"].get<std::int64_t>()] = true;
  }
  EXPECT_EQ(run.events.back(), ordered_json::parse(R"({"event":"finished","cancelled":false})"));
  EXPECT_EQ(run.events[run.events.size() - 2]["event"], "progress");
  EXPECT_EQ(run.events[run.events.size() - 2]["currentPath"], ".");
}

constexpr const char* kNonUtf8Message = "Filename contains non-UTF-8 bytes; byte escapes are shown in the report.";
constexpr const char* kVirtual = "Virtual system filesystems /proc, /sys, and /dev are excluded from storage scans";
constexpr const char* kNotDirectory = "The root must be a directory and cannot be a symbolic link";

TEST(HelperScriptsTest, EmbeddedTextsAreTheHelperFilesByteForByte) {
  const std::map<std::string, std::string_view> embedded = {
      {"linux_helper.py", linux_helper_script()},
      {"windows_helper.ps1", windows_helper_script()},
      {"powershell_bootstrap.ps1", powershell_bootstrap()}};
  for (const auto& [file, text] : embedded) {
    std::ifstream in(fs::path(KESTOVA_HELPERS_DIR) / file, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, bytes) << file;
  }
  EXPECT_EQ(powershell_bootstrap().find('\n'), std::string_view::npos);
  EXPECT_TRUE(linux_helper_script().starts_with(
      "\"\"\"Kestova SSH helper: metadata-only, iterative, bounded-memory traversal.\"\"\"\n"));
  EXPECT_TRUE(windows_helper_script().starts_with(
      "# Kestova metadata-only SSH helper. Windows PowerShell 5.1 or newer.\n"));
}

TEST_F(LinuxHelperTest, EmptyFolderGivesRootTwiceThenProgressAndFinished) {
  const HelperRun run = scan_tree();
  EXPECT_EQ(run.exit_code, 0);
  ASSERT_EQ(run.events.size(), 4u);
  expect_node_fields(run.events[0]["node"], root_node(0, 0, 0, false));
  EXPECT_EQ(run.events[0]["node"]["name"], "tree");
  expect_node_fields(run.events[1]["node"], root_node(0, 0, 0, true));
  EXPECT_EQ(run.lines[2],
            R"({"event":"progress","entries":1,"files":0,"directories":1,"logicalBytes":0,"currentPath":"."})");
  EXPECT_EQ(run.lines[3], R"({"event":"finished","cancelled":false})");
}

TEST_F(LinuxHelperTest, TreeWithHardLinksLinksSpecialsAndInvalidNames) {
  fs::create_directories(tree() / "a" / "b");
  write_file(tree() / "a" / "b" / "first", 4096);
  fs::create_hard_link(tree() / "a" / "b" / "first", tree() / "a" / "second");
  write_file(tree() / "small", 10);
  fs::create_symlink("a", tree() / "link");
  ASSERT_EQ(std::system(("mkfifo '" + (tree() / "pipe").string() + "'").c_str()), 0);
  write_file(tree() / "bad\xFFname", 3);

  const HelperRun run = scan_tree();
  EXPECT_EQ(run.exit_code, 0);
  expect_stream_order(run);
  for (const auto& line : run.lines) {
    for (char c : line) ASSERT_TRUE(static_cast<unsigned char>(c) < 0x80) << line;
  }

  // The Linux helper writes the node members in their declared order.
  std::vector<std::string> keys;
  for (const auto& item : run.events[0]["node"].items()) keys.push_back(item.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"id", "parentId", "name", "path", "kind", "logicalBytes",
                                            "allocatedBytes", "files", "directories", "modified",
                                            "complete", "shared"}));

  auto nodes = final_nodes(run);
  const ordered_json& first_link = nodes["a/b/first"];
  const ordered_json& second_link = nodes["a/second"];
  // "a/b" is listed before or after "second"; whichever is met first owns the allocation.
  const bool nested_first = first_link["id"] < second_link["id"];
  const ordered_json& owner = nested_first ? first_link : second_link;
  const ordered_json& repeat = nested_first ? second_link : first_link;
  EXPECT_EQ(owner["shared"], false);
  EXPECT_GE(owner["allocatedBytes"].get<std::uint64_t>(), 4096u);
  EXPECT_EQ(repeat["shared"], true);
  EXPECT_EQ(repeat["allocatedBytes"], 0);
  EXPECT_EQ(owner["logicalBytes"], 4096);
  EXPECT_EQ(repeat["logicalBytes"], 4096);

  expect_node_fields(nodes["link"], {{"kind", "link"}, {"logicalBytes", 0}, {"allocatedBytes", 0},
                                     {"files", 0}, {"complete", true}});
  expect_node_fields(nodes["pipe"], {{"kind", "special"}, {"logicalBytes", 0}, {"files", 0}});
  expect_node_fields(nodes["a"], {{"logicalBytes", 8192}, {"files", 2}, {"directories", 1}, {"complete", true}});

  // The name byte 0xFF arrives as the six characters \udcff, after an invalidNameEncoding issue.
  const std::string shown = "bad\\udcffname";
  ASSERT_TRUE(nodes.count(shown));
  EXPECT_EQ(nodes[shown]["name"], shown);
  for (std::size_t i = 0; i < run.events.size(); ++i) {
    if (run.events[i]["event"] == "node" && run.events[i]["node"]["path"] == shown) {
      ASSERT_GT(i, 0u);
      EXPECT_EQ(run.events[i - 1],
                ordered_json({{"event", "issue"}, {"path", shown}, {"kind", "invalidNameEncoding"},
                              {"message", kNonUtf8Message}}));
    }
  }

  const std::uint64_t files_logical = 4096 + 4096 + 10 + 3;
  expect_node_fields(nodes["."], root_node(files_logical, 4, 2, true));
  EXPECT_EQ(nodes["."]["allocatedBytes"].get<std::uint64_t>(),
            owner["allocatedBytes"].get<std::uint64_t>() + nodes["small"]["allocatedBytes"].get<std::uint64_t>() +
                nodes[shown]["allocatedBytes"].get<std::uint64_t>());
  const ordered_json& last_progress = run.events[run.events.size() - 2];
  EXPECT_EQ(last_progress["entries"], 9);  // root, a, a/b, two links, small, link, pipe, bad name
  EXPECT_EQ(last_progress["files"], 4);
  EXPECT_EQ(last_progress["directories"], 3);
  EXPECT_EQ(last_progress["logicalBytes"], files_logical);
}

// Names that JSON must escape and times with and without a fraction, before 1970 and far ahead.
TEST_F(LinuxHelperTest, EscapedNamesAndTimesAreWrittenAsBefore) {
  const std::vector<std::pair<std::string, std::string>> files = {
      {"quote\"back\\slash", "@1700000000.5"}, {"tab\tand\x01control", "@1700000000"},
      {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x93\x81", "@-100000000.25"}, {"far-ahead", "@15000000000"},
      {"json-\u2028-line", "@0"}};
  for (const auto& [name, time] : files) {
    write_file(tree() / name, name.size());
    ASSERT_EQ(std::system(("touch -d " + time + " '" + (tree() / name).string() + "'").c_str()), 0);
  }
  fs::resize_file(tree() / "far-ahead", std::uintmax_t{1} << 40);  // sparse: large logical, small allocated

  const HelperRun run = scan_tree();
  EXPECT_EQ(run.exit_code, 0);
  expect_stream_order(run);
  auto nodes = final_nodes(run);
  EXPECT_EQ(nodes["quote\"back\\slash"]["modified"], "2023-11-14T22:13:20.500000+00:00");
  EXPECT_EQ(nodes["tab\tand\x01control"]["modified"], "2023-11-14T22:13:20+00:00");
  EXPECT_EQ(nodes["caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x93\x81"]["modified"], "1966-10-31T14:13:19.750000+00:00");
  EXPECT_EQ(nodes["far-ahead"]["logicalBytes"], std::uint64_t{1} << 40);
}

// The helper's speed-up against the reference, byte for byte, on a tree sized to what it must cross: about
// 4.5 MB of lines, so some 70 of the output's 64 KiB batches with lines cut across them; 80 progress points every
// 250th entry, with snapshots three folders deep, falling at other places in folders of 98 and 99 files; names and
// sizes of every width from 0 to 98 bytes. (The benchmark measures the speed on a tree ten times as large.)
TEST_F(LinuxHelperTest, LargeTreeOutputIsTheReferencesByteForByte) {
  const std::string content(100, 'x');
  for (int d = 0; d < 200; ++d) {
    const fs::path folder = tree() / ("g" + std::to_string(d % 40)) / ("d" + std::to_string(d));
    fs::create_directories(folder);
    for (int f = 0; f < 99 - (d < 40 ? 1 : 0); ++f) {
      std::ofstream(folder / ("file-" + std::to_string(f) + ".dat")) << content.substr(0, f % 100);
    }
  }
  const auto [exit_code, bytes] = expect_output_as_before(R"({"root":")" + tree().string() + R"("})");
  EXPECT_EQ(exit_code, 0);
  EXPECT_GT(bytes.size(), std::size_t{50} * 65536) << "the output no longer crosses many write batches";
  EXPECT_TRUE(bytes.ends_with(
      R"({"event":"progress","entries":20001,"files":19760,"directories":241,"logicalBytes":966280,)"
      R"("currentPath":"."})" "\n" R"({"event":"finished","cancelled":false})" "\n"));
}

TEST_F(LinuxHelperTest, EveryTwoHundredFiftiethEntrySendsSnapshotsThenProgress) {
  fs::create_directories(tree() / "d");
  for (int i = 0; i < 300; ++i) write_file(tree() / "d" / ("f" + std::to_string(i)), 1);

  const HelperRun run = scan_tree();
  EXPECT_EQ(run.exit_code, 0);
  expect_stream_order(run);
  bool found = false;
  for (std::size_t i = 2; i < run.events.size(); ++i) {
    if (run.events[i]["event"] != "progress" || run.events[i]["entries"] != 250) continue;
    found = true;
    // Snapshots from the top frame down: "d" with its running totals, then the root including them.
    const ordered_json& folder = run.events[i - 2]["node"];
    const ordered_json& root = run.events[i - 1]["node"];
    EXPECT_EQ(folder["path"], "d");
    EXPECT_EQ(folder["complete"], false);
    EXPECT_EQ(folder["files"], 248);  // entries 250 = root + d + 248 files
    expect_node_fields(root, root_node(248, 248, 1, false));
    EXPECT_EQ(run.events[i]["files"], 248);
  }
  EXPECT_TRUE(found);
  expect_node_fields(final_nodes(run)["."], root_node(300, 300, 1, true));
}

TEST_F(LinuxHelperTest, MountPointIsSentOnceAndNotEntered) {
  fs::create_directories(tree() / "mounted");
  const std::string target = (tree() / "mounted").string();
  if (std::system(("mount -t tmpfs kestova-test '" + target + "' 2>/dev/null").c_str()) != 0) {
    GTEST_SKIP() << "no right to mount a file system here";
  }
  write_file(tree() / "mounted" / "hidden", 5);
  const HelperRun run = scan_tree();
  EXPECT_EQ(std::system(("umount '" + target + "'").c_str()), 0);

  EXPECT_EQ(run.exit_code, 0);
  expect_stream_order(run);
  // The mount point is sent once, followed by its issue, and nothing below it is sent.
  std::size_t sendings = 0;
  for (std::size_t i = 0; i + 1 < run.events.size(); ++i) {
    const ordered_json& event = run.events[i];
    if (event["event"] != "node") continue;
    EXPECT_NE(event["node"]["path"], "mounted/hidden");
    if (event["node"]["path"] != "mounted") continue;
    ++sendings;
    EXPECT_EQ(run.events[i + 1]["event"], "issue");
    EXPECT_EQ(run.events[i + 1]["kind"], "mountBoundarySkipped");
    EXPECT_EQ(run.events[i + 1]["path"], "mounted");
  }
  EXPECT_EQ(sendings, 1u);
  auto nodes = final_nodes(run);
  expect_node_fields(nodes["mounted"], {{"complete", false}, {"files", 0}, {"allocatedBytes", 0}});
  expect_node_fields(nodes["."], root_node(0, 0, 1, false));
  EXPECT_EQ(run.events[run.events.size() - 2]["directories"], 2);
}

TEST_F(LinuxHelperTest, TildeRootIsTakenFromTheHomeFolder) {
  fs::create_directories(dir_ / "home-sub");
  write_file(dir_ / "home-sub" / "file", 7);
  const HelperRun run = run_helper(R"({"root":"~/home-sub","other":1})");
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.events[0]["node"]["name"], "home-sub");
  expect_node_fields(final_nodes(run)["."], root_node(7, 1, 0, true));
}

TEST_F(LinuxHelperTest, RequestLineOfTheLimitIsReadAndOneCharacterMoreIsRefused) {
  const std::string start = R"({"root":")" + tree().string() + R"(","pad":")";
  const std::string fitting = start + std::string(131072 - start.size() - 2, 'p') + "\"}";
  ASSERT_EQ(fitting.size(), 131072u);
  EXPECT_EQ(run_helper(fitting).exit_code, 0);

  const std::string longer = start + std::string(131073 - start.size() - 2, 'p') + "\"}";
  const HelperRun run = run_helper(longer);
  EXPECT_EQ(run.exit_code, 1);
  ASSERT_EQ(run.lines.size(), 1u);
  EXPECT_EQ(run.lines[0],
            R"({"event":"issue","path":".","kind":"remoteError","message":"Scan request exceeds the permitted size"})");
}

TEST_F(LinuxHelperTest, BadRequestsAndRootsEndWithOneRemoteError) {
  fs::create_symlink(tree(), dir_ / "root-link");
  write_file(dir_ / "plain-file", 1);
  const std::string missing = (dir_ / "missing").string();
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", "Expecting value: line 1 column 1 (char 0)"},
      {"[1]", "A valid root directory is required"},
      {R"({"root":""})", "A valid root directory is required"},
      {R"({"root":5})", "A valid root directory is required"},
      {R"({"root":"/tmp/a\u0000b"})", "A valid root directory is required"},
      {R"({"root":"/proc"})", kVirtual},
      {R"({"root":"/dev/shm"})", kVirtual},
      {R"({"root":"/tmp/../sys/kernel"})", kVirtual},
      {R"({"root":"//proc"})", kVirtual},
      {R"({"root":")" + missing + R"("})", "[Errno 2] No such file or directory: '" + missing + "'"},
      {R"({"root":")" + (dir_ / "root-link").string() + R"("})", kNotDirectory},
      {R"({"root":")" + (dir_ / "plain-file").string() + R"("})", kNotDirectory},
  };
  for (const auto& [request, message] : cases) {
    const HelperRun run = run_helper(request);
    EXPECT_EQ(run.exit_code, 1) << request;
    ASSERT_EQ(run.events.size(), 1u) << request;
    EXPECT_EQ(run.events[0], ordered_json({{"event", "issue"}, {"path", "."}, {"kind", "remoteError"},
                                           {"message", message}}))
        << request;
  }
}

}  // namespace
}  // namespace kestova
