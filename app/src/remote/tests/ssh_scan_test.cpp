// run_ssh_scan up to the start of ssh: the checks in their order, the early cancel, and the command line
// as a stand-in ssh receives it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "../src/session_seams.h"
#include "host_key_fixture.h"
#include "kestova/remote/remote_session.h"

namespace kestova {
namespace {

namespace fs = std::filesystem;
using test_support::TempFolder;
using test_support::write_whole;

// The scan runs with a replaceable ssh program, so these tests need no server. request() gives a
// request that passes the checks, and a test changes just the fields it is about.
class SshScanTest : public ::testing::Test {
 protected:
  void SetUp() override {
    known_hosts_ = folder_.path() / "known_hosts";
    // The two entries cover both spellings of a host pattern: brackets with the port for 2222, and
    // the bare name for port 22. The base request matches the first one.
    write_whole(known_hosts_, "# trusted\n[127.0.0.1]:2222 ssh-ed25519 " + test_support::ed25519_key('k') +
                                  "\nscanner.lan ssh-ed25519 " + test_support::ed25519_key('s') + "\n");
    key_file_ = folder_.path() / "id_test";
    // The checks ask for an existing file at an absolute path and do not look at what is in it, so
    // any text will do.
    write_whole(key_file_, "not really a key");
  }

  ScanRequest request() const {
    ScanRequest r;
    r.kind = "ssh";
    r.root = "/srv/data";
    r.host = "127.0.0.1";
    r.port = 2222;
    r.username = "tester";
    return r;
  }

  // The default program cannot be started. A test that keeps it and gets as far as ssh receives
  // the missing-client error, which tells it apart from a refusal by an earlier check.
  Status scan(const ScanRequest& r, std::optional<std::string> program = "/nonexistent/ssh") {
    SessionSeams seams;
    seams.ssh_program = std::move(program);
    return run_ssh_scan_with(r, known_hosts_, cancel_, [this](ScanEvent event) {
      events_.push_back(std::move(event));
      return Status();
    }, seams);
  }

  TempFolder folder_;
  fs::path known_hosts_;
  fs::path key_file_;
  CancelFlag cancel_;
  std::vector<ScanEvent> events_;
};

// Several cases break two rules at once, and the message shows which check runs first. Port 0 with
// the user "-bad" must complain about the port. Chained together, the cases fix the order: host
// and port, user, platform, root, key file, trusted key. Others probe limits, such as a user name
// of 129 characters or a root with a NUL byte inside, which needs the explicit length 4 to
// survive.
TEST_F(SshScanTest, ChecksComeInTheirOrderBeforeAnyProcess) {
  const std::string bad_host = "Use a hostname or IP address without shell characters, spaces, or a username.";
  const std::string bad_user =
      "Use an SSH account name, DOMAIN\\user, or user@domain without spaces or shell characters.";
  const std::string bad_platform = "Choose Linux or Windows for the remote platform.";
  const std::string bad_root = "Enter a valid remote starting folder.";
  const std::string bad_key = "Choose an existing private-key file using its absolute path.";
  const std::string untrusted = "Verify and trust this host's SSH fingerprint before scanning.";

  std::vector<std::pair<std::function<void(ScanRequest&)>, std::string>> cases = {
      {[](ScanRequest& r) { r.port = 0; r.username = "-bad"; },
       "Enter a valid SSH hostname and a port between 1 and 65535."},
      {[](ScanRequest& r) { r.host = "me@host"; r.username = "-bad"; }, bad_host},
      {[](ScanRequest& r) { r.host.reset(); }, "Enter a valid SSH hostname and a port between 1 and 65535."},
      {[](ScanRequest& r) { r.username = "-oProxyCommand=x"; r.platform = "mac"; }, bad_user},
      {[](ScanRequest& r) { r.username = "kim smith"; }, bad_user},
      {[](ScanRequest& r) { r.username.reset(); }, bad_user},
      {[](ScanRequest& r) { r.username = std::string(129, 'u'); }, bad_user},
      {[](ScanRequest& r) { r.platform = "Linux"; r.root = ""; }, bad_platform},
      {[](ScanRequest& r) { r.root = ""; r.keyPath = "relative/key"; }, bad_root},
      {[](ScanRequest& r) { r.root = std::string(32769, 'r'); }, bad_root},
      {[](ScanRequest& r) { r.root = std::string("/a\0b", 4); }, bad_root},
      {[](ScanRequest& r) { r.keyPath = "relative/key"; r.host = "other.lan"; }, bad_key},
      {[this](ScanRequest& r) { r.keyPath = folder_.path().string(); }, bad_key},
      {[this](ScanRequest& r) { r.keyPath = (folder_.path() / "missing").string(); }, bad_key},
      {[](ScanRequest& r) { r.port = 22; }, untrusted},
      {[](ScanRequest& r) { r.host = "other.lan"; }, untrusted},
  };
  cancel_.set();  // the trusted-key check still comes before the cancel
  for (auto& [change, message] : cases) {
    // Each case starts from a new request, so the change made by one does not reach the next.
    ScanRequest r = request();
    change(r);
    const Status result = scan(r);
    // A cancelled scan returns success, so a failure here proves that the check ran before the
    // cancel flag was looked at.
    ASSERT_FALSE(result) << message;
    EXPECT_EQ(result.error(), message);
  }
  EXPECT_TRUE(events_.empty());
}

TEST_F(SshScanTest, AlreadySetCancelFinishesWithoutStartingSsh) {
  cancel_.set();
  ScanRequest r = request();
  r.username = "DOMAIN\\kim.o_k-1@corp";
  // The entry in the file is in lower case, so this also needs the host lookup to ignore case.
  r.host = "SCANNER.lan";
  r.port.reset();  // port 22 is filed under the bare host name
  r.keyPath = key_file_.string();
  r.platform = "windows";
  const Status result = scan(r);  // the stand-in path does not exist: starting it would fail
  ASSERT_TRUE(result) << result.error();
  ASSERT_EQ(events_.size(), 1u);
  EXPECT_EQ(events_[0], ScanEvent(FinishedEvent{true}));
}

TEST_F(SshScanTest, SshReceivesEachArgumentSeparatelyWithDefaultsAndTheKeyPathHidden) {
  const fs::path program = folder_.path() / "fake-ssh";
  // The script prints its arguments one per line on standard error, which ends up in the scan's
  // error text. A line break there marks the border between two arguments. ssh itself uses exit
  // status 255 for its own failures.
  write_whole(program, "#!/bin/sh\nprintf '%s\\n' \"$@\" | head -n 60 >&2\nexit 255\n");
  fs::permissions(program, fs::perms::owner_all);
  ScanRequest r = request();
  r.host = "scanner.lan";
  r.port.reset();      // 22
  r.platform.reset();  // linux
  r.keyPath = key_file_.string();
  const Status result = scan(r, program.string());
  ASSERT_FALSE(result);
  const std::string& text = result.error();
  EXPECT_EQ(text.find(key_file_.string()), std::string::npos) << text;
  // The quotes around the placeholder belong to the argument, as no shell strips them on the way.
  // The remote command stays on one line, spaces included, so it is a single argument after the
  // host.
  EXPECT_NE(text.find("\n-o\nGlobalKnownHostsFile=/dev/null\n-o\nIdentitiesOnly=yes\n-o\nIdentityFile=\"[private key]\"\n-p\n22\n"
                      "-l\ntester\nscanner.lan\npython3 -u -c \"import base64;exec(base64.b64decode('"),
            std::string::npos)
      << text;
  // With "-F none" ssh reads no configuration files, and BatchMode keeps it from waiting for a
  // password or a confirmation.
  EXPECT_TRUE(text.starts_with("SSH scan failed: -F\nnone\n-T\n-o\nBatchMode=yes\n")) << text;
}

TEST_F(SshScanTest, EmptyKeyPathCountsAsAbsentAndAMissingSshIsReported) {
  ScanRequest r = request();
  // Treated as a path, the empty text would fail the key-file check. Reaching the missing-client
  // error shows that it was skipped.
  r.keyPath = "";
  const Status result = scan(r);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), "The OpenSSH client is required. Install the openssh-client package.");
}

}  // namespace
}  // namespace kestova
