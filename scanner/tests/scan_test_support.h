// Fixtures for the walk's tests: a private temporary folder, a recording sink, and a way to run one
// test again in a child process (as another user, or in a private mount namespace).
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "kestova/scanner.h"

namespace kestova {

// Readable failure output for the event types.
inline void PrintTo(const NodeEvent& event, std::ostream* out) {
  const Node& n = event.node;
  *out << "Node{id " << n.id << ", parent " << (n.parentId ? std::to_string(*n.parentId) : "-") << ", " << n.path
       << ", " << n.kind << ", logical " << n.logicalBytes << ", allocated "
       << (n.allocatedBytes ? std::to_string(*n.allocatedBytes) : "-") << ", files " << n.files << ", dirs "
       << n.directories << ", modified " << n.modified.value_or("-") << (n.complete ? ", complete" : ", partial")
       << (n.shared ? ", shared}" : "}");
}
inline void PrintTo(const IssueEvent& event, std::ostream* out) {
  *out << "Issue{" << event.path << ", " << event.kind << ", " << event.message << "}";
}
inline void PrintTo(const ProgressEvent& event, std::ostream* out) {
  *out << "Progress{" << event.entries << ", " << event.files << ", " << event.directories << ", "
       << event.logicalBytes << ", " << event.currentPath << "}";
}
inline void PrintTo(const FinishedEvent& event, std::ostream* out) {
  *out << "Finished{" << (event.cancelled ? "cancelled}" : "done}");
}

}  // namespace kestova

namespace kestova::testing_support {

namespace fs = std::filesystem;

// A folder of its own for each test process: other build trees may run the same test at the same time.
class TempTree {
 public:
  explicit TempTree(const fs::path& base = fs::temp_directory_path()) {
    for (int attempt = 0; attempt < 100 && root_.empty(); ++attempt) {
      fs::path candidate = base / ("kestova-scan-" + std::to_string(std::random_device()()));
      if (fs::create_directory(candidate)) root_ = candidate;
    }
  }
  ~TempTree() {
    std::error_code ignored;
    fs::permissions(root_, fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(root_, ignored);
  }
  TempTree(const TempTree&) = delete;
  TempTree& operator=(const TempTree&) = delete;

  const fs::path& root() const { return root_; }
  std::string path(const std::string& relative = "") const {
    return relative.empty() ? root_.string() : (root_ / relative).string();
  }
  void dir(const std::string& relative) const { fs::create_directories(root_ / relative); }
  void file(const std::string& relative, std::size_t bytes) const {
    std::ofstream(root_ / relative, std::ios::binary) << std::string(bytes, 'k');
  }

 private:
  fs::path root_;
};

struct Recording {
  std::vector<ScanEvent> events;
  Status result;

  // Every sending of the node at `path`, in order.
  std::vector<Node> nodes(const std::string& path) const {
    std::vector<Node> found;
    for (const auto& event : events) {
      if (auto* node = std::get_if<NodeEvent>(&event); node && node->node.path == path) found.push_back(node->node);
    }
    return found;
  }
  // The node's latest state; fails the test when it was never sent.
  Node last(const std::string& path) const {
    auto found = nodes(path);
    EXPECT_FALSE(found.empty()) << "no node for " << path;
    return found.empty() ? Node{} : found.back();
  }
  std::vector<IssueEvent> issues() const {
    std::vector<IssueEvent> found;
    for (const auto& event : events) {
      if (auto* issue = std::get_if<IssueEvent>(&event)) found.push_back(*issue);
    }
    return found;
  }
  // Index of the first event that satisfies `match`, or events.size().
  template <typename Match>
  std::size_t find(Match match) const {
    for (std::size_t i = 0; i < events.size(); ++i) {
      if (match(events[i])) return i;
    }
    return events.size();
  }
};

inline Recording scan(const std::string& root, const CancelFlag& cancel = CancelFlag()) {
  Recording recording;
  recording.result = scan_directory(root, cancel, [&](ScanEvent event) -> Status {
    recording.events.push_back(std::move(event));
    return {};
  });
  return recording;
}

inline bool is_node(const ScanEvent& event, const std::string& path) {
  auto* node = std::get_if<NodeEvent>(&event);
  return node != nullptr && node->node.path == path;
}

// Runs this same test again in a child: `prefix` is a command such as "setpriv ..." that the test binary
// runs under, with KESTOVA_TEST_FIXTURE=`fixture`. Returns the child's exit code.
inline int rerun_this_test(const std::string& prefix, const std::string& fixture) {
  const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
  const std::string self = fs::read_symlink("/proc/self/exe").string();
  const std::string command = prefix + " env KESTOVA_TEST_FIXTURE='" + fixture + "' '" + self +
                              "' --gtest_filter='" + test->test_suite_name() + "." + test->name() + "'";
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The fixture path when this process is the child of rerun_this_test, else empty.
inline std::string fixture_of_rerun() {
  const char* fixture = std::getenv("KESTOVA_TEST_FIXTURE");
  return fixture == nullptr ? std::string() : std::string(fixture);
}

}  // namespace kestova::testing_support
