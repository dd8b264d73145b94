// A full disk on demand, for tests: an SQLite VFS that wraps the default one and answers SQLITE_FULL to
// every write once a budget of bytes is spent, as a file system that has run out of space does. It is the
// default VFS while an object lives, so open_store uses it unchanged.
//
// Threading: the budget is atomic; arm and lift from the test thread while a scan writes on its own.
#pragma once

#include <cstdint>

namespace kestova::testing {

class FullDisk {
 public:
  FullDisk();
  ~FullDisk();
  FullDisk(const FullDisk&) = delete;
  FullDisk& operator=(const FullDisk&) = delete;

  // From now on, writes past `bytes` more fail. With `once`, only the first such write fails and the
  // space is back after it (a disk that another program freed).
  void fill_after(std::int64_t bytes, bool once = false);
  // Every write goes through again.
  void lift();
  bool failed_a_write() const;
};

}  // namespace kestova::testing
