/*
 * Gives each test a database of its own under a fresh temporary folder: SetUp creates the folder,
 * then opens a connection and applies the schema, and TearDown closes db_ before deleting
 * everything.
 */
#include "store_fixture.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace kestova::testing {

void StoreFixture::SetUp() {
  char pattern[] = "/tmp/kestova-store-XXXXXX";
  // mkdtemp overwrites the X's in place, so pattern must be a writable array.
  ASSERT_NE(::mkdtemp(pattern), nullptr);
  folder_ = pattern;
  db_path_ = folder_ + "/scans.db";
  db_ = connect();
  ASSERT_TRUE(apply_schema(db_));
}

void StoreFixture::TearDown() {
  db_.close();
  // Restores owner permissions first, since rm can't empty a folder that a test left unwritable.
  std::system(("chmod -R u+rwx '" + folder_ + "' && rm -rf '" + folder_ + "'").c_str());
}

Connection StoreFixture::connect() {
  auto connection = open_store(db_path_);
  // ASSERT_TRUE would not compile here, because it returns void from a function that returns a
  // Connection.
  EXPECT_TRUE(connection) << connection.error();
  return connection ? std::move(*connection) : Connection();
}

ScanInfo make_scan(std::string id, std::string started) {
  ScanInfo scan;
  scan.id = std::move(id);
  scan.source.kind = "local";
  scan.source.root = "/data";
  scan.status = "scanning";
  scan.startedAt = std::move(started);
  scan.rootName = "data";
  return scan;
}

NodeInfo make_node(std::int64_t id, std::optional<std::int64_t> parent, std::string name, std::string kind,
                   std::string logical, std::optional<std::string> allocated) {
  NodeInfo node;
  node.id = id;
  node.parentId = parent;
  // Copies name before the next line moves it; a node without a parent gets "." whatever its name.
  node.path = parent ? name : ".";
  node.name = std::move(name);
  node.kind = std::move(kind);
  node.logicalBytes = std::move(logical);
  node.allocatedBytes = std::move(allocated);
  node.files = node.kind == "file" ? 1 : 0;
  node.complete = true;
  return node;
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream content;
  content << in.rdbuf();
  return content.str();
}

void write_file(const std::string& path, const std::string& content) {
  std::ofstream(path, std::ios::binary) << content;
}

}  // namespace kestova::testing
