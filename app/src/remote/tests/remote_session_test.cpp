// The remote session against stand-ins for ssh: shell scripts that print chosen lines, write chosen
// standard error and exit with a chosen code.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "../src/session_seams.h"
#include "host_key_fixture.h"
#include "kestova/remote/remote_session.h"
#include "process_group_watch.h"

namespace kestova {
namespace {

using test_support::TempFolder;
using test_support::write_whole;

// Expected text when a line is not an event, holds a number past the exact range, or contradicts
// an id already sent. A stream that fails on path or name checks gets a different message, so the
// cases must keep the two apart.
constexpr std::string_view kInvalidData =
    "The remote helper returned invalid scan data. Check the selected platform and its Python/PowerShell "
    "installation.";
// Expected text when the session has no better reason to report: exit 0 without a finished event,
// or exit 255 with nothing on standard error.
constexpr std::string_view kEndedEarly =
    "SSH scan ended before a complete report was received. Linux requires python3; Windows requires Windows "
    "PowerShell.";

// The members of one node line, kept as strings so that a case can send numbers a parsed field
// could not carry faithfully, such as 9007199254740993. Cases fill it by position, so reordering
// the fields silently changes what they send.
struct LineNode {
  std::string id;
  // Pasted unquoted into the JSON, so the default is the literal null of a root and not a string.
  std::string parent = "null";
  std::string path = "n";
  std::string kind = "file";
  std::string name{};  // empty: the path's last part, or "r" for the root
  std::string files = "0";
  std::string logical = "0";
  std::string directories = "0";
};

// Builds the JSON without a line feed, so callers add their own. Nothing is escaped: a quote or
// backslash in a name or path would have to be given already escaped.
std::string node_line(const LineNode& n) {
  // Without a slash, rfind gives npos and adding 1 wraps to 0, so the whole path becomes the name:
  // "d/a" gives "a" and "big" gives "big".
  const std::string name = !n.name.empty() ? n.name : n.path == "." ? "r" : n.path.substr(n.path.rfind('/') + 1);
  return R"({"event":"node","node":{"id":)" + n.id + R"(,"parentId":)" + n.parent + R"(,"name":")" + name +
         R"(","path":")" + n.path + R"(","kind":")" + n.kind + R"(","logicalBytes":)" + n.logical +
         R"(,"allocatedBytes":0,"files":)" + n.files + R"(,"directories":)" + n.directories +
         R"(,"modified":null,"complete":false,"shared":false}})";
}

// Shorthand for well-formed ids. The name and the three counts keep their LineNode defaults, so
// each such node reports zero files, bytes and directories.
std::string node_line(int id, std::optional<int> parent, const std::string& path, const std::string& kind) {
  return node_line({std::to_string(id), parent ? std::to_string(*parent) : "null", path, kind});
}

// Has id 0, name "r" and zero totals. Most streams start with it, so it usually accounts for the
// first of the events a case expects to be applied.
const std::string kRoot = node_line(0, std::nullopt, ".", "directory") + "\n";
const std::string kProgress =
    R"({"event":"progress","entries":1,"files":0,"directories":1,"logicalBytes":0,"currentPath":"."})" "\n";
const std::string kFinished = "{\"event\":\"finished\",\"cancelled\":false}\n";
// In the raw string \r\n stays a JSON escape inside the message, while the "\n" after it is the
// real end of the line. The expected errors end without that line break, so these cases also cover
// its trimming.
const std::string kRemoteError =
    R"({"event":"issue","path":".","kind":"remoteError","message":"The root directory does not exist\r\n"})" "\n";

// A progress line padded with an ignored member to exactly `size` bytes, its line feed included.
std::string padded_line(std::size_t size) {
  // This head is 100 bytes long, so a size below 103 would wrap the unsigned subtraction below.
  const std::string head = R"({"event":"progress","entries":1,"files":0,"directories":1,"logicalBytes":0,)"
                           R"("currentPath":".","pad":")";
  // The 3 bytes taken off are the closing quote, the brace and the line feed. For 262144 that
  // leaves 262041 letters after the 100-byte head.
  return head + std::string(size - head.size() - 3, 'p') + "\"}\n";
}

// Stands in for the receiver of scan events: it keeps what it is given and lets a test answer with
// an error or act in the middle of a scan.
struct Recorder {
  std::vector<ScanEvent> events;
  // Left empty, each event is accepted. Its result goes back to the session as the sink's own.
  std::function<Status(const ScanEvent&)> hook;

  // The returned function holds a pointer to this recorder, which must therefore stay in place
  // until the session has returned.
  ScanEventSink sink() {
    return [this](ScanEvent event) -> Status {
      // Stored before the hook runs, so an event that the hook refuses still counts in the
      // recorded total.
      events.push_back(event);
      return hook ? hook(events.back()) : Status();
    };
  }
};

// GoogleTest builds a new fixture for each test, so a cancel flag set in one test cannot leak into
// the next. Runs within one test share the flag and the recorder.
class RemoteSessionTest : public ::testing::Test {
 protected:
  // Starts /bin/sh with `script` as the stand-in ssh.
  ContainedChild start(const std::string& script) {
    auto child = spawn_contained(PreparedCommand{"/bin/sh", {"-c", script}});
    EXPECT_TRUE(child) << child.error();
    return std::move(*child);
  }

  // A stand-in that prints `output` byte for byte, writes `error` to standard error and exits with `code`.
  ContainedChild printing(const std::string& output, int code, const std::string& error = "") {
    // The counter moves on twice per call, giving out0 and err1, then out2 and err3, so repeated
    // calls in one test never reuse a file. Going through files spares the bytes, invalid UTF-8
    // included, from shell quoting.
    const auto out_file = folder_.path() / ("out" + std::to_string(files_++));
    const auto err_file = folder_.path() / ("err" + std::to_string(files_++));
    write_whole(out_file, output);
    write_whole(err_file, error);
    // Standard output is written completely before standard error, and the exit code comes last.
    return start("cat '" + out_file.string() + "'; cat '" + err_file.string() + "' >&2; exit " +
                 std::to_string(code));
  }

  // Takes over the child, so a test that needs its process group must read it beforehand. The
  // default input has no final line feed.
  Status run(ContainedChild child, std::chrono::milliseconds stall_limit = kRemoteStallLimit,
             std::optional<std::string> key_path = std::nullopt, std::string input = "{\"root\":\"/\"}") {
    return run_remote_session_with(std::move(child), std::move(input), std::move(key_path), cancel_,
                                   recorder_.sink(), stall_limit);
  }

  TempFolder folder_;
  int files_ = 0;
  CancelFlag cancel_;
  Recorder recorder_;
};

// One stream with its ending and the result it must give. A failing case also fixes how many
// events got through before the fault, which shows where the session stopped.
struct StreamCase {
  const char* name;
  std::string output;
  int exit_code;
  std::string error_output;
  std::string expected;  // empty: success
  std::size_t applied;   // events the sink received
};

// Covers the verdict on a whole stream: which lines are refused, what the exit code does to a
// finished scan, and which of several reasons is reported.
TEST_F(RemoteSessionTest, StreamOutcomes) {
  // Finished is withheld until the exit code is known: root and finished with exit 255 apply 1
  // event, with exit 0 they apply 2. The exact-number cases sit around 2^53: 9007199254740991
  // passes and 9007199254740992 is refused, since from there a double can merge neighbouring
  // integers. A child of 100 bytes under a root of 0 is refused only after all 3 nodes were
  // applied, in place of the finished event. The helper's own remoteError message wins over
  // standard error.
  const std::vector<StreamCase> cases = {
      {"complete", kRoot + kProgress + kFinished, 0, "", "", 3},
      {"data after completion", kRoot + kFinished + kProgress, 0, "",
       "The remote helper sent data after its completion event.", 1},
      {"empty line after completion", kRoot + kFinished + "\n", 0, "",
       "The remote helper sent data after its completion event.", 1},
      {"line of the limit", kRoot + padded_line(262144) + kFinished, 0, "", "", 3},
      {"line over the limit", kRoot + padded_line(262145) + kFinished, 0, "",
       "The SSH helper returned an oversized event.", 1},
      {"invalid UTF-8", kRoot + "{\"event\":\"issue\",\"path\":\"\xFF\",\"kind\":\"k\",\"message\":\"m\"}\n", 0, "",
       "The SSH helper returned invalid UTF-8", 1},
      {"not an event", kRoot + "hello\n", 0, "",
       "The remote helper returned invalid scan data. Check the selected platform and its Python/PowerShell "
       "installation.",
       1},
      {"empty line", kRoot + "\r\n", 0, "",
       "The remote helper returned invalid scan data. Check the selected platform and its Python/PowerShell "
       "installation.",
       1},
      {"parent not below the id", kRoot + node_line(5, 5, "a", "file") + "\n", 0, "",
       "The remote helper returned invalid paths or node fields.", 1},
      {"path leaving the root", kRoot + node_line(1, 0, "a/../../etc", "file") + "\n", 0, "",
       "The remote helper returned invalid paths or node fields.", 1},
      {"issue with a doubled slash",
       kRoot + "{\"event\":\"issue\",\"path\":\"a//b\",\"kind\":\"k\",\"message\":\"m\"}\n", 0, "",
       "The remote helper returned invalid paths or node fields.", 1},
      {"id beyond the page's exact numbers",
       kRoot + node_line({"9007199254740992", "0"}) + "\n" + node_line({"9007199254740993", "0"}) + "\n", 0, "",
       std::string(kInvalidData), 1},
      {"parent beyond the page's exact numbers",
       kRoot + node_line({"9007199254740993", "9007199254740992"}) + "\n", 0, "", std::string(kInvalidData), 1},
      {"count beyond the page's exact numbers",
       kRoot + node_line({"1", "0", "d", "directory", "d", "18446744073709551615"}) + "\n", 0, "",
       std::string(kInvalidData), 1},
      {"largest exact id", kRoot + node_line({"9007199254740991", "0"}) + "\n" + kFinished, 0, "", "", 3},
      {"directory sent again with its totals",
       kRoot + node_line({"1", "0", "d", "directory", "d"}) + "\n" +
           node_line({"1", "0", "d", "directory", "d", "3", "70"}) + "\n" +
           node_line({"0", "null", ".", "directory", "r", "3", "70", "1"}) + "\n" + kFinished,
       0, "", "", 5},
      {"id sent again as another entry",
       kRoot + node_line({"1", "0", "innocent.txt", "file", "innocent.txt"}) + "\n" +
           node_line({"1", "0", "evil.exe", "directory", "evil.exe"}) + "\n" + kFinished,
       0, "", std::string(kInvalidData), 2},
      {"id sent again with another name", kRoot + node_line({"1", "0", "a"}) + "\n" +
                                              node_line({"1", "0", "a", "file", "b"}) + "\n" + kFinished,
       0, "", "The remote helper returned invalid paths or node fields.", 2},
      {"parent never sent", kRoot + node_line({"2", "1", "d/a"}) + "\n" + kFinished, 0, "",
       "The remote helper returned invalid paths or node fields.", 1},
      {"child larger than its parent", kRoot + node_line({"1", "0", "big", "file", "", "1", "100"}) + "\n" + kRoot +
           kFinished,
       0, "", "The remote helper returned invalid paths or node fields.", 3},
      {"id sent again with another path", kRoot + node_line({"1", "0", "a"}) + "\n" +
                                              node_line({"1", "0", "b"}) + "\n" + kFinished,
       0, "", std::string(kInvalidData), 2},
      {"id sent again as a link", kRoot + node_line({"1", "0", "a"}) + "\n" +
                                      node_line({"1", "0", "a", "link"}) + "\n" + kFinished,
       0, "", std::string(kInvalidData), 2},
      {"id sent again under another parent",
       kRoot + node_line({"1", "0", "d", "directory"}) + "\n" + node_line({"2", "1", "d/a"}) + "\n" +
           node_line({"2", "0", "a"}) + "\n" + kFinished,
       0, "", std::string(kInvalidData), 3},
      {"root sent again as another folder",
       kRoot + node_line({"0", "null", ".", "directory", "other"}) + "\n" + kFinished, 0, "",
       std::string(kInvalidData), 1},
      {"helper cancelled itself", kRoot + "{\"event\":\"finished\",\"cancelled\":true}\n", 0, "",
       "The remote helper unexpectedly cancelled its scan.", 1},
      {"exit 255 after finished", kRoot + kFinished, 255, "Connection to host closed by remote host.\r\n",
       "SSH scan failed: Connection to host closed by remote host.", 1},
      {"exit 255 after finished, silent", kRoot + kFinished, 255, "", std::string(kEndedEarly), 1},
      {"exit 0 without finished", kRoot + kProgress, 0, "", std::string(kEndedEarly), 2},
      {"no helper", "", 127, "sh: 1: python3: not found\n", "SSH scan failed: sh: 1: python3: not found", 0},
      {"helper's own reason", kRoot + kRemoteError, 1, "", "SSH scan failed: The root directory does not exist", 2},
      {"helper's own reason before standard error", kRemoteError, 1, "Traceback (most recent call last):\n",
       "SSH scan failed: The root directory does not exist", 1},
      {"helper's reason after finished", kRoot + kRemoteError + kFinished, 255, "",
       "SSH scan failed: The root directory does not exist", 2},
      {"PowerShell's error document", "", 1,
       "#< CLIXML\r\n<Objs Version=\"1.1.0.1\" xmlns=\"http://schemas.microsoft.com/powershell/2004/04\">"
       "<S S=\"Error\">_x001B_[31;1mThe handle is invalid._x001B_[0m_x000A_</S></Objs>",
       "SSH scan failed: The handle is invalid.", 0},
  };
  for (const auto& c : cases) {
    // The recorder is shared by all cases, so events left from the previous one would spoil the
    // count.
    recorder_.events.clear();
    const Status result = run(printing(c.output, c.exit_code, c.error_output));
    if (c.expected.empty()) {
      EXPECT_TRUE(result) << c.name << ": " << result.error();
    } else {
      EXPECT_FALSE(result) << c.name;
      if (!result) {
        EXPECT_EQ(result.error(), c.expected) << c.name;
      }
    }
    // Checked for failures too, so events applied after the fault, or a finished event let through
    // on a failed scan, would show up here.
    EXPECT_EQ(recorder_.events.size(), c.applied) << c.name;
    if (c.expected.empty() && !recorder_.events.empty()) {
      // Finished is applied once, last, after ssh has ended.
      EXPECT_EQ(recorder_.events.back(), ScanEvent(FinishedEvent{false})) << c.name;
    }
  }
}

// These lines differ from the ones built above in ways the reader must accept: members in varying
// order, CRLF endings, and null for an unknown allocation. The root comes twice, first with zero
// totals and then with 1 file and 12 bytes.
TEST_F(RemoteSessionTest, RecordedWindowsHelperLinesAreRead) {
  const std::string output =
      "{\"node\":{\"shared\":false,\"complete\":false,\"modified\":\"2026-12-16T07:01:02.1234567Z\","
      "\"directories\":0,\"files\":0,\"allocatedBytes\":null,\"logicalBytes\":0,\"kind\":\"directory\","
      "\"path\":\".\",\"name\":\"C:\\\\Users\\\\kim\",\"parentId\":null,\"id\":0},\"event\":\"node\"}\r\n"
      "{\"event\":\"node\",\"node\":{\"id\":1,\"parentId\":0,\"name\":\"a.txt\",\"path\":\"a.txt\","
      "\"kind\":\"file\",\"logicalBytes\":12,\"allocatedBytes\":null,\"files\":1,\"directories\":0,"
      "\"modified\":\"2025-01-02T03:04:05.0000000Z\",\"complete\":true,\"shared\":false}}\r\n"
      "{\"message\":\"Cloud placeholder: logical size from metadata only; disk allocation is unknown.\","
      "\"kind\":\"cloudPlaceholder\",\"path\":\"a.txt\",\"event\":\"issue\"}\r\n"
      "{\"node\":{\"shared\":false,\"complete\":true,\"modified\":\"2026-12-16T07:01:02.1234567Z\","
      "\"directories\":0,\"files\":1,\"allocatedBytes\":null,\"logicalBytes\":12,\"kind\":\"directory\","
      "\"path\":\".\",\"name\":\"C:\\\\Users\\\\kim\",\"parentId\":null,\"id\":0},\"event\":\"node\"}\r\n"
      "{\"currentPath\":\".\",\"logicalBytes\":12,\"directories\":1,\"files\":1,\"entries\":2,"
      "\"event\":\"progress\"}\r\n"
      "{\"cancelled\":false,\"event\":\"finished\"}\r\n";
  const Status result = run(printing(output, 0));
  ASSERT_TRUE(result) << result.error();
  // Six lines must give six events, the repeated root included. The assertion also guards the
  // indexing below.
  ASSERT_EQ(recorder_.events.size(), 6u);
  const Node& root = std::get<NodeEvent>(recorder_.events[0]).node;
  // The JSON holds doubled backslashes, which decode to single ones. A root may be named by a full
  // path, although its path is ".".
  EXPECT_EQ(root.name, "C:\\Users\\kim");
  // Null must stay distinct from 0: an unknown allocation is not an empty one.
  EXPECT_EQ(root.allocatedBytes, std::nullopt);
  // The time is kept as text, with all seven fraction digits.
  EXPECT_EQ(root.modified, "2026-12-16T07:01:02.1234567Z");
  const Node& file = std::get<NodeEvent>(recorder_.events[1]).node;
  EXPECT_EQ(file.logicalBytes, 12u);
  EXPECT_EQ(file.allocatedBytes, std::nullopt);
  EXPECT_EQ(std::get<IssueEvent>(recorder_.events[2]).kind, "cloudPlaceholder");
  // By position: 2 entries, 1 file, 1 directory, 12 bytes and the current path.
  EXPECT_EQ(std::get<ProgressEvent>(recorder_.events[4]), (ProgressEvent{2, 1, 1, 12, "."}));
  EXPECT_EQ(recorder_.events[5], ScanEvent(FinishedEvent{false}));
}

// The shell's read reports failure when input ends before a line feed, so the && lets printf run
// only if the session added one after the request, which is passed without it.
TEST_F(RemoteSessionTest, StandardInputGetsTheBytesAndAFinalLineFeed) {
  const Status result =
      run(start("read -r first; read -r second && printf '%s|%s' \"$first\" \"$second\" >&2; exit 1"),
          kRemoteStallLimit, std::nullopt, "helper line\n{\"root\":\"/srv\"}");
  ASSERT_FALSE(result);
  // The script echoes what it read on standard error and exits with 1, so the received bytes come
  // back as the error text.
  EXPECT_EQ(result.error(), "SSH scan failed: helper line|{\"root\":\"/srv\"}");
}

// The path appears once inside quotes and once as a whole line, and both must be replaced. The
// expected text also shows CRLF turned into a plain line feed and the last line break dropped.
TEST_F(RemoteSessionTest, KeyPathIsHiddenInTheErrorText) {
  const std::string key = "/home/kim/.ssh/id_work";
  const Status result =
      run(printing("", 255, "Load key \"" + key + "\": bad permissions\r\n" + key + "\n"), kRemoteStallLimit, key);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), "SSH scan failed: Load key \"[private key]\": bad permissions\n[private key]");
}

// The script never prints a finished event, so the cancelled one recorded here comes from the
// session itself. Cancelling counts as success, not as an error.
TEST_F(RemoteSessionTest, CancelEndsTheScanAsCancelledAndEndsSsh) {
  // With exec, sleep replaces the shell, so one process remains, and it would outlive the test's
  // patience unless the session ends it.
  ContainedChild child = start("printf '%s' '" + kRoot + "'; exec sleep 60");
  // Read now because the child is moved into the session below.
  const int group = child.process_group();
  // Runs on the root event, so the flag is set while the scan is under way.
  recorder_.hook = [this](const ScanEvent&) {
    cancel_.set();
    return Status();
  };
  const Status result = run(std::move(child));
  EXPECT_TRUE(result);
  ASSERT_EQ(recorder_.events.size(), 2u);
  EXPECT_EQ(recorder_.events[1], ScanEvent(FinishedEvent{true}));
  EXPECT_TRUE(test_support::group_gone_soon(group));
}

TEST_F(RemoteSessionTest, SinkErrorStopsAHelperThatKeepsWriting) {
  // The helper never stops on its own and soon fills the channel; the session must still end.
  ContainedChild child = start("printf '%s' '" + kRoot + "'; while :; do printf '%s' '" + kProgress + "'; done");
  const int group = child.process_group();
  // Accepts the root and fails on the first progress event.
  recorder_.hook = [](const ScanEvent& event) -> Status {
    if (std::holds_alternative<ProgressEvent>(event)) return make_error("database is locked");
    return {};
  };
  const Status result = run(std::move(child));
  ASSERT_FALSE(result);
  // The sink's error comes back word for word, without the "SSH scan failed" prefix used for
  // failures on the ssh side.
  EXPECT_EQ(result.error(), "database is locked");
  // The root and the refused progress event: after an error the sink is not called again, however
  // much the helper still writes.
  EXPECT_EQ(recorder_.events.size(), 2u);
  EXPECT_TRUE(test_support::group_gone_soon(group));
}

// Checks both sides of the stall limit: it measures the silence between lines, not the length of
// the scan.
TEST_F(RemoteSessionTest, SilentHelperStallsOutAndLinesKeepItAlive) {
  // Lines every 100 ms keep a session with a 1.5 s limit alive for well over the limit.
  std::string lively = "printf '%s' '" + kRoot + "'";
  // 25 pauses of 0.1 s make at least 2.5 s in total, while each single pause stays far below the
  // limit of 1.5 s.
  for (int i = 0; i < 25; ++i) lively += "; sleep 0.1; printf '%s' '" + kProgress + "'";
  lively += "; printf '%s' '" + kFinished + "'";
  Status result = run(start(lively), std::chrono::milliseconds(1500));
  EXPECT_TRUE(result) << result.error();

  ContainedChild child = start("printf '%s' '" + kRoot + "'; exec sleep 60");
  const int group = child.process_group();
  // A short limit keeps the test quick. The message expected below still says 90 seconds, so its
  // wording does not follow the limit passed in.
  result = run(std::move(child), std::chrono::milliseconds(200));
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), "The remote scan stopped responding for 90 seconds. Partial results were retained.");
  // A helper that has gone quiet must not be left running once the session has returned.
  EXPECT_TRUE(test_support::group_gone_soon(group));
}

TEST(SessionTextTest, RedactionAndStderrCleaning) {
  // Each occurrence is replaced, including two that touch: "/k/k" becomes two markers.
  EXPECT_EQ(redact_key_path("a /k b /k/k", "/k"), "a [private key] b [private key][private key]");
  // Matching goes from left to right without overlap: the first two letters are taken and the
  // third stays.
  EXPECT_EQ(redact_key_path("aaa", "aa"), "[private key]a");
  // Letter case counts, so a path that differs only in case is left as it is.
  EXPECT_EQ(redact_key_path("/K", "/k"), "/K");
  // As ssh writes the path: "é" in octal escapes, a backslash doubled; the raw form still matches too.
  EXPECT_EQ(ssh_escaped_text("/home/jos\xC3\xA9/a\\b c\x01\x7f"), "/home/jos\\303\\251/a\\\\b c\\001\\177");
  // The same key appears first as ssh would escape it and then raw. Searching for the raw form
  // alone would leave the first one readable.
  EXPECT_EQ(redact_key_path("for '/h/jos\\303\\251/k\\\\x' and /h/jos\xC3\xA9/k\\x", "/h/jos\xC3\xA9/k\\x"),
            "for '[private key]' and [private key]");
  // Outer blanks and line breaks go, CRLF becomes a line feed, the control byte is dropped, and
  // the byte that is not UTF-8 becomes U+FFFD.
  EXPECT_EQ(stderr_text("  warning\r\n\x01line \xFF\n\n"), "warning\nline \xEF\xBF\xBD");
}

}  // namespace
}  // namespace kestova
