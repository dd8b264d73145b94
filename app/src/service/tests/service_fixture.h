// Shared test fixture: a private data folder with a real scans.db, an AppState on it, and small helpers
// to build folder trees and to wait for a scan's worker to end.
#pragma once

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "kestova/service/app_state.h"
#include "kestova/store/records.h"
#include "kestova/store/sqlite.h"

namespace kestova::testing {

class ServiceTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A new connection on the test database (a reader beside the job, or a check afterwards).
  Connection connect() const;
  ScanInfo stored_scan(const std::string& scan_id) const;
  std::uint64_t stored_node_count(const std::string& scan_id) const;
  // Stores a record that reads "scanning", as a scan of another process (or one that died) leaves it.
  void store_scanning_scan(const std::string& scan_id, const std::string& started) const;
  // Leaves the scan's lock file as a process that died holding it does: taken, then let go.
  void leave_dead_lock(const std::string& scan_id) const;
  // Waits (bounded) until no scan is registered any more.
  void wait_until_idle() const;

  // Files below `dir`: `count` files of `bytes` bytes each, spread over a few nested folders.
  static void make_tree(const std::filesystem::path& dir, int count, std::size_t bytes);

  ScanRequest local_request(const std::filesystem::path& root) const;

  std::filesystem::path folder_;
  AppState state_;
};

}  // namespace kestova::testing
