// Remote scans through the real OpenSSH client against a private sshd (run under with_sshd.sh), as its
// non-root test user, with the embedded Python helper on the far side.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "host_key_fixture.h"
#include "sshd_environment.h"
#include "kestova/remote/host_keys.h"
#include "kestova/remote/remote_session.h"

namespace kestova {
namespace {

namespace fs = std::filesystem;
using test_support::environment;
using test_support::TempFolder;
using test_support::write_whole;

// Each test gets a new fixture, so its folder, trusted-host file, cancel flag and event list start
// out empty. A test fills tree_, calls trust_host() unless it wants a refusal, runs scan(), and
// then reads events_ either directly or through final_nodes() and issues().
class SshdScan : public ::testing::Test {
 protected:
  void SetUp() override {
    // A failed assertion in SetUp skips the test body. It has to come before sshd_port(), where
    // std::stoi throws on an empty variable.
    ASSERT_FALSE(environment("KESTOVA_TEST_SSHD_DIR").empty()) << "run under tests/with_sshd.sh";
    port_ = test_support::sshd_port();
    // The test user on the far side must be able to reach the tree.
    fs::permissions(data_.path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                      fs::perms::others_read | fs::perms::others_exec);
    tree_ = data_.path() / "tree";
    fs::create_directories(tree_);
  }

  // Probes the host and trusts the key it offers now.
  void trust_host() {
    // A failed assertion in here returns from this function only. The test body goes on, and its
    // scan then meets a host that is not trusted.
    auto probe = probe_host_key("127.0.0.1", port_, known_hosts_);
    ASSERT_TRUE(probe) << probe.error();
    ASSERT_TRUE(trust_host_key("127.0.0.1", port_, probe->keyLine, known_hosts_));
  }

  ScanRequest request(const std::string& key_path) const {
    ScanRequest r;
    r.kind = "ssh";
    r.root = tree_.string();
    r.host = "127.0.0.1";
    r.port = port_;
    r.username = environment("KESTOVA_TEST_SSH_USER");
    r.keyPath = key_path;
    r.platform = "linux";
    return r;
  }

  // The event is stored before the hook sees it, so events_ also holds the event on which a hook
  // acts. Without a hook, each event is answered with success. The list is never emptied, so
  // several scans in one test add up in it.
  Status scan(const ScanRequest& r) {
    return run_ssh_scan(r, known_hosts_, cancel_, [this](ScanEvent event) -> Status {
      events_.push_back(std::move(event));
      return hook_ ? hook_(events_.back()) : Status();
    });
  }

  // A path may be reported more than once while its totals grow. Later events overwrite earlier
  // ones here, so what remains is the last state sent for each path.
  std::map<std::string, Node> final_nodes() const {
    std::map<std::string, Node> nodes;
    for (const auto& event : events_) {
      if (const auto* node = std::get_if<NodeEvent>(&event)) nodes[node->node.path] = node->node;
    }
    return nodes;
  }

  std::vector<IssueEvent> issues() const {
    std::vector<IssueEvent> found;
    for (const auto& event : events_) {
      if (const auto* issue = std::get_if<IssueEvent>(&event)) found.push_back(*issue);
    }
    return found;
  }

  static void write_file(const fs::path& path, std::size_t size) {
    std::ofstream out(path, std::ios::binary);
    out << std::string(size, 'x');
  }

  std::uint16_t port_ = 0;
  TempFolder data_;
  fs::path tree_;
  // The initializer reads data_, and members are built in the order of their declaration, so data_
  // must stay above this line.
  fs::path known_hosts_ = data_.path() / "known_hosts";
  CancelFlag cancel_;
  std::vector<ScanEvent> events_;
  std::function<Status(const ScanEvent&)> hook_;
};

TEST_F(SshdScan, PreparedTreeArrivesWithItsTotalsAndIssues) {
  fs::create_directories(tree_ / "docs" / "deep");
  write_file(tree_ / "docs" / "deep" / "report", 4096);
  fs::create_hard_link(tree_ / "docs" / "deep" / "report", tree_ / "docs" / "report-link");
  write_file(tree_ / "docs" / "notes", 100);
  // The link lies beside its target. If the scan followed it, the files under docs would be
  // counted a second time and the root totals below would be too high.
  fs::create_symlink("docs", tree_ / "shortcut");
  ASSERT_EQ(std::system(("mkfifo '" + (tree_ / "pipe").string() + "'").c_str()), 0);
  fs::create_directories(tree_ / "locked");
  write_file(tree_ / "locked" / "secret", 50);
  fs::permissions(tree_ / "locked", fs::perms::owner_all);  // the test user may not list it
  write_file(tree_ / "odd\xFE", 7);
  trust_host();

  const Status result = scan(request(environment("KESTOVA_TEST_SSH_KEY")));
  fs::permissions(tree_ / "locked", fs::perms::owner_all | fs::perms::others_read);
  ASSERT_TRUE(result) << result.error();
  ASSERT_FALSE(events_.empty());
  EXPECT_EQ(events_.back(), ScanEvent(FinishedEvent{false}));

  auto nodes = final_nodes();
  // Indexing a missing path adds a default Node, so a lost entry shows up as failed expectations.
  // Such insertions leave this reference valid, as std::map does not move its elements.
  const Node& root = nodes["."];
  EXPECT_EQ(root.name, "tree");
  // Logical size counts both names of the hard-linked file: 4096 + 4096 + 100 + 7 = 8299. The 50
  // bytes in locked stay unseen, and the link and the pipe add nothing.
  EXPECT_EQ(root.logicalBytes, 4096u + 4096u + 100u + 7u);
  EXPECT_EQ(root.files, 4u);
  EXPECT_EQ(root.directories, 3u);  // docs, docs/deep, locked
  EXPECT_FALSE(root.complete);      // the locked folder could not be listed
  EXPECT_TRUE(nodes["docs"].complete);
  EXPECT_FALSE(nodes["locked"].complete);
  EXPECT_EQ(nodes["shortcut"].kind, "link");
  EXPECT_EQ(nodes["pipe"].kind, "special");
  // The byte 0xFE is not valid UTF-8. Python stands it in as the lone surrogate U+DC00 + 0xFE =
  // U+DCFE, which arrives here spelled out as a backslash, a u and four hex digits.
  EXPECT_EQ(nodes["odd\\udcfe"].logicalBytes, 7u);
  const Node& nested = nodes["docs/deep/report"];
  const Node& linked = nodes["docs/report-link"];
  // Which of the two names is met first depends on the order of the folder listing, so the test
  // asks only that exactly one is marked.
  EXPECT_NE(nested.shared, linked.shared);  // the second one met is the repeat
  EXPECT_EQ((nested.shared ? nested : linked).allocatedBytes, 0u);

  std::map<std::string, std::string> issue_kinds;
  for (const auto& issue : issues()) issue_kinds[issue.path] = issue.kind;
  // Comparing the whole map also proves that no other path, such as the pipe or the link, raised
  // an issue.
  EXPECT_EQ(issue_kinds, (std::map<std::string, std::string>{{"locked", "permissionDenied"},
                                                             {"odd\\udcfe", "invalidNameEncoding"}}));
}

TEST_F(SshdScan, CancelInTheMiddleEndsAsCancelled) {
  for (int folder = 0; folder < 20; ++folder) {
    fs::create_directories(tree_ / std::to_string(folder));
    for (int file = 0; file < 100; ++file) write_file(tree_ / std::to_string(folder) / std::to_string(file), 1);
  }
  trust_host();
  // The flag is set from inside the event callback, on a progress event, so the scan is certainly
  // running by then.
  hook_ = [this](const ScanEvent& event) {
    if (std::holds_alternative<ProgressEvent>(event)) cancel_.set();
    return Status();
  };
  const Status result = scan(request(environment("KESTOVA_TEST_SSH_KEY")));
  ASSERT_TRUE(result) << result.error();
  EXPECT_EQ(events_.back(), ScanEvent(FinishedEvent{true}));
  // The full tree has 20 * 100 files, 20 folders and the root, which makes 2021 nodes. Fewer than
  // that shows the scan stopped early.
  EXPECT_LT(final_nodes().size(), 2021u);
}

TEST_F(SshdScan, UntrustedHostIsRefusedBeforeSsh) {
  const Status result = scan(request(environment("KESTOVA_TEST_SSH_KEY")));
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), "Verify and trust this host's SSH fingerprint before scanning.");
  EXPECT_TRUE(events_.empty());
}

// Also for a path that ssh escapes in its messages: "é" as octal, a backslash doubled.
TEST_F(SshdScan, UnusableClientKeyFailsWithSshsMessageAndTheKeyPathHidden) {
  trust_host();
  for (const char* folder : {"plain", "jos\xC3\xA9", "back\\slash"}) {
    const fs::path key = data_.path() / folder / "open_key";
    fs::create_directories(key.parent_path());
    // copy_file also copies the permissions of the source, so the wider ones must be set after it.
    fs::copy_file(environment("KESTOVA_TEST_SSH_KEY"), key);
    fs::permissions(key, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                             fs::perms::others_read);  // ssh refuses a key others may read
    const Status result = scan(request(key.string()));
    ASSERT_FALSE(result) << folder;
    EXPECT_TRUE(result.error().starts_with("SSH scan failed: ")) << result.error();
    EXPECT_NE(result.error().find("[private key]"), std::string::npos) << result.error();
    EXPECT_EQ(result.error().find(data_.path().string()), std::string::npos) << result.error();
    // The file name is looked for by itself because ssh writes two of these paths in escaped form.
    // A search for the path as spelled here would find nothing even if it had leaked.
    EXPECT_EQ(result.error().find("open_key"), std::string::npos) << result.error();
  }
}

// Last, because it gives the sshd new host keys.
TEST_F(SshdScan, ChangedHostKeyIsRefusedBySsh) {
  trust_host();
  // known_hosts_ still holds the old key, so the program's own trust check passes and the refusal
  // has to come from ssh, as the prefix below shows.
  ASSERT_EQ(std::system(environment("KESTOVA_TEST_SSHD_REKEY").c_str()), 0);
  const Status result = scan(request(environment("KESTOVA_TEST_SSH_KEY")));
  ASSERT_FALSE(result);
  EXPECT_TRUE(result.error().starts_with("SSH scan failed: ")) << result.error();
  EXPECT_NE(result.error().find("Host key verification failed."), std::string::npos) << result.error();
  EXPECT_TRUE(events_.empty());
}

}  // namespace
}  // namespace kestova
