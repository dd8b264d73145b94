// The first start-up on a new data folder, held at two points, as a console is that makes the store and then
// at once begins a scan: held_schema DB_PATH GATE. It makes the file a WAL database, creates the schema's
// tables inside an open write transaction and says "GATE.made" then waits for GATE.commit; it commits, at once
// takes the write lock again (as a scan's job does), says "GATE.writing" and waits until it is killed.
#include <unistd.h>

#include <cstdio>
#include <string>

#include "kestova/store/database.h"

namespace {

void say(const std::string& path) {
  if (std::FILE* file = std::fopen(path.c_str(), "w")) std::fclose(file);
}

bool wait_for(const std::string& path) {
  for (int tick = 0; tick < 60000; ++tick) {
    if (::access(path.c_str(), F_OK) == 0) return true;
    ::usleep(10000);
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: held_schema DB_PATH GATE\n");
    return 2;
  }
  const std::string gate = argv[2];
  // The batch's pragmas (its first line) cannot run inside a transaction: they run before it.
  const std::string_view schema = kestova::kSchemaSql;
  const std::size_t tables = schema.find('\n') + 1;
  auto connection = kestova::open_store(argv[1]);
  if (!connection || !kestova::execute_batch(*connection, schema.substr(0, tables)) ||
      !kestova::execute_batch(*connection, kestova::kBeginImmediate) ||
      !kestova::execute_batch(*connection, schema.substr(tables))) {
    return 1;
  }
  say(gate + ".made");
  if (!wait_for(gate + ".commit")) return 1;
  if (!kestova::execute_batch(*connection, kestova::kCommit) ||
      !kestova::execute_batch(*connection, kestova::kBeginImmediate)) {
    return 1;
  }
  say(gate + ".writing");
  for (;;) ::pause();
}
