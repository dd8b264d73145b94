// A temporary folder with a real scans.db for the store's tests, and record builders.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "kestova/store/database.h"
#include "kestova/store/records.h"

namespace kestova::testing {

class StoreFixture : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A new connection on the fixture's database (schema applied on the first).
  Connection connect();
  std::string path(const std::string& name) const { return folder_ + "/" + name; }

  std::string folder_;
  std::string db_path_;
  Connection db_;
};

ScanInfo make_scan(std::string id, std::string started = "2026-12-16T08:00:00+00:00");
NodeInfo make_node(std::int64_t id, std::optional<std::int64_t> parent, std::string name, std::string kind,
                   std::string logical, std::optional<std::string> allocated);
std::string read_file(const std::string& path);
void write_file(const std::string& path, const std::string& content);

}  // namespace kestova::testing
