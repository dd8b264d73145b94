#include "kestova/remote/process_runner.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "host_key_fixture.h"
#include "kestova/platform/process_setup.h"
#include "process_group_watch.h"

namespace kestova {
namespace {

// As in the program: a write to a tool that has gone must fail, not end the test process.
const bool kProcessPrepared = (prepare_process(), true);

// A stand-in tool: a shell script run by /bin/sh.
PreparedCommand stand_in(const std::string& script) { return PreparedCommand{"/bin/sh", {"-c", script}}; }

std::string error_of(const Result<std::string>& result) { return result ? "<ok>" : result.error(); }

TEST(OpensshCommand, FixedToolPaths) {
  EXPECT_EQ(openssh_command("ssh").program, "/usr/bin/ssh");
  EXPECT_EQ(openssh_command("ssh-keyscan").program, "/usr/bin/ssh-keyscan");
  EXPECT_EQ(openssh_command("ssh-keygen").program, "/usr/bin/ssh-keygen");
  EXPECT_TRUE(openssh_command("ssh").arguments.empty());
}

TEST(RunOpensshTool, OutcomeTable) {
  struct Case {
    const char* script;
    const char* expected_error;  // nullptr: success
    std::size_t output_size;
  };
  const Case cases[] = {
      {"head -c 65536 /dev/zero", nullptr, 65536},
      {"head -c 65537 /dev/zero", "SSH host verification returned excessive output.", 0},
      // Too much and a failure: the failure wins.
      {"head -c 65537 /dev/zero; exit 3", "SSH host verification failed. ", 0},
      // Far past the cap: the reader keeps draining, so the tool never blocks on a full pipe.
      {"head -c 3000000 /dev/zero", "SSH host verification returned excessive output.", 0},
      {"printf 'Connection refused\\r\\n' >&2; exit 255", "SSH host verification failed. Connection refused", 0},
      {"exit 1", "SSH host verification failed. ", 0},
      {"printf '\\033[1mbold\\033[0m\\ttab\\n\\n' >&2; exit 2", "SSH host verification failed. [1mbold[0m\ttab", 0},
      // A tool ended by a signal never reads as success.
      {"echo partial; kill -9 $$", "SSH host verification failed. ", 0},
      {"echo fine >&2; exit 0", nullptr, 0},
  };
  for (const auto& c : cases) {
    const auto result = run_openssh_tool(stand_in(c.script), {}, 10);
    if (c.expected_error == nullptr) {
      ASSERT_TRUE(result) << c.script << ": " << result.error();
      EXPECT_EQ(result->size(), c.output_size) << c.script;
    } else {
      EXPECT_EQ(error_of(result), c.expected_error) << c.script;
    }
  }
}

TEST(RunOpensshTool, FeedsInputAndClosesIt) {
  const auto echoed = run_openssh_tool(stand_in("cat"), "key line\n", 10);
  ASSERT_TRUE(echoed) << echoed.error();
  EXPECT_EQ(*echoed, "key line\n");
  // An empty input is the end of input at once, so a reading tool does not wait.
  const auto empty = run_openssh_tool(stand_in("cat; echo done"), {}, 10);
  ASSERT_TRUE(empty) << empty.error();
  EXPECT_EQ(*empty, "done\n");
  // A tool that ends without reading its input: the failed write is ignored.
  const auto unread = run_openssh_tool(stand_in("echo early"), std::string(4 << 20, 'x'), 10);
  ASSERT_TRUE(unread) << unread.error();
  EXPECT_EQ(*unread, "early\n");
}

TEST(RunOpensshTool, StandardErrorKeepsItsCapThenTheMessageLimit) {
  // 5,000 printable characters: cleaned to the first 4,096.
  const auto result = run_openssh_tool(stand_in("head -c 5000 /dev/zero | tr '\\0' x >&2; exit 1"), {}, 10);
  EXPECT_EQ(error_of(result), "SSH host verification failed. " + std::string(4096, 'x'));
}

TEST(RunOpensshTool, MissingToolIsReported) {
  const auto result = run_openssh_tool(PreparedCommand{"/nonexistent/ssh-keyscan", {}}, {}, 10);
  EXPECT_EQ(error_of(result), "The OpenSSH client is required. Install the openssh-client package.");
}

class RunOpensshToolGroup : public ::testing::Test {
 protected:
  // The tool writes its own process id, which is also its group's id. The file lies in a folder of this
  // test alone: suites of other build trees may run the same test at the same time.
  std::string record_group() const { return "echo $$ > '" + pid_file_.string() + "'; "; }
  int recorded_group() const {
    std::ifstream in(pid_file_);
    int group = 0;
    in >> group;
    return group;
  }

  test_support::TempFolder folder_;
  std::filesystem::path pid_file_ = folder_.path() / "group";
};

TEST_F(RunOpensshToolGroup, HangingToolTimesOutAndLeavesNothingRunning) {
  const auto result = run_openssh_tool(stand_in(record_group() + "sleep 60 & sleep 60"), {}, 1);
  EXPECT_EQ(error_of(result), "SSH host verification timed out.");
  const int group = recorded_group();
  ASSERT_GT(group, 0);
  EXPECT_TRUE(test_support::group_gone_soon(group));
}

TEST_F(RunOpensshToolGroup, OutputHeldOpenByAnotherProcess) {
  // The tool ends at once, but the process it started still holds standard output.
  const auto result = run_openssh_tool(stand_in(record_group() + "sleep 60 & exit 0"), {}, 10);
  EXPECT_EQ(error_of(result), "SSH output did not close");
  const int group = recorded_group();
  ASSERT_GT(group, 0);
  EXPECT_TRUE(test_support::group_gone_soon(group));
}

TEST(ContainedChild, ExitCodesStayReadableUntilTheChildIsDestroyed) {
  struct Case {
    const char* script;
    std::uint32_t code;
  };
  // A signal-ended child reads as 128 plus the signal, never as success.
  const Case cases[] = {{"exit 0", 0}, {"exit 7", 7}, {"exit 255", 255}, {"kill -9 $$", 137}, {"kill -15 $$", 143}};
  for (const auto& c : cases) {
    auto child = spawn_contained(stand_in(c.script));
    ASSERT_TRUE(child) << child.error();
    child->wait_until_ended();
    for (int poll = 0; poll < 2; ++poll) {  // the poll leaves the child unreaped, so it can be asked again
      const auto ended = child->try_wait();
      ASSERT_TRUE(ended) << ended.error();
      ASSERT_TRUE(ended->has_value()) << c.script;
      EXPECT_EQ(**ended, c.code) << c.script;
    }
  }
}

TEST_F(RunOpensshToolGroup, ContainedChildEndsItsGroupWhenDestroyed) {
  int group = 0;
  {
    auto child = spawn_contained(stand_in("sleep 60 & sleep 60"));
    ASSERT_TRUE(child) << child.error();
    group = child->process_group();
    ASSERT_TRUE(child->stdin_pipe && child->stdout_pipe && child->stderr_pipe);
    const auto running = child->try_wait();
    ASSERT_TRUE(running) << running.error();
    EXPECT_FALSE(running->has_value());
    EXPECT_TRUE(test_support::group_has_live_process(group));
  }
  EXPECT_TRUE(test_support::group_gone_soon(group));
}

}  // namespace
}  // namespace kestova
