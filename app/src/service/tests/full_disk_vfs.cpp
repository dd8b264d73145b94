/*
 * Puts a copy of SQLite's default VFS in front of the real one and makes every write pay from a
 * byte budget first. open_wrapped pairs each opened file with the real file behind it, and the
 * method table forwards each call to that file; only wrapped_write can refuse, when spend finds
 * too little left. Budget, flags and both VFS objects are shared by the whole process, so only one
 * FullDisk may live at a time: a second would take the wrapper for the real VFS.
 */
#include "tests/full_disk_vfs.h"

#include <sqlite3.h>

#include <atomic>

namespace kestova::testing {
namespace {

constexpr std::int64_t kUnlimited = -1;
std::atomic<std::int64_t> remaining{kUnlimited};
std::atomic<bool> fail_once{false};
std::atomic<bool> failed{false};
sqlite3_vfs* real_vfs = nullptr;
sqlite3_vfs wrapper_vfs;

// SQLite passes only a sqlite3_file pointer, which real_of casts back, so base must stay the first
// member.
struct WrappedFile {
  sqlite3_file base;
  sqlite3_file* real;  // in the same allocation, right after this struct
};

sqlite3_file* real_of(sqlite3_file* file) { return reinterpret_cast<WrappedFile*>(file)->real; }

// Takes the whole amount or nothing. With 100 bytes left, a write of 60 leaves 40; another 60 is
// refused, yet a write of 40 still passes.
bool spend(std::int64_t bytes) {
  std::int64_t left = remaining.load();
  while (left != kUnlimited) {
    if (left < bytes) {
      failed = true;
      if (fail_once) remaining = kUnlimited;
      return false;
    }
    // On failure, left is reloaded with the current budget, so the loop checks again and also
    // notices a lift made meanwhile.
    if (remaining.compare_exchange_weak(left, left - bytes)) return true;
  }
  return true;
}

int wrapped_write(sqlite3_file* file, const void* data, int amount, sqlite3_int64 offset) {
  if (!spend(amount)) return SQLITE_FULL;
  return real_of(file)->pMethods->xWrite(real_of(file), data, amount, offset);
}

// Every other method goes straight to the real file.
int close_file(sqlite3_file* f) { return real_of(f)->pMethods->xClose(real_of(f)); }
int read_file(sqlite3_file* f, void* d, int n, sqlite3_int64 o) { return real_of(f)->pMethods->xRead(real_of(f), d, n, o); }
int truncate_file(sqlite3_file* f, sqlite3_int64 s) { return real_of(f)->pMethods->xTruncate(real_of(f), s); }
int sync_file(sqlite3_file* f, int flags) { return real_of(f)->pMethods->xSync(real_of(f), flags); }
int file_size(sqlite3_file* f, sqlite3_int64* s) { return real_of(f)->pMethods->xFileSize(real_of(f), s); }
int lock_file(sqlite3_file* f, int l) { return real_of(f)->pMethods->xLock(real_of(f), l); }
int unlock_file(sqlite3_file* f, int l) { return real_of(f)->pMethods->xUnlock(real_of(f), l); }
int check_lock(sqlite3_file* f, int* r) { return real_of(f)->pMethods->xCheckReservedLock(real_of(f), r); }
int file_control(sqlite3_file* f, int op, void* a) { return real_of(f)->pMethods->xFileControl(real_of(f), op, a); }
int sector_size(sqlite3_file* f) { return real_of(f)->pMethods->xSectorSize(real_of(f)); }
int device_traits(sqlite3_file* f) { return real_of(f)->pMethods->xDeviceCharacteristics(real_of(f)); }
int shm_map(sqlite3_file* f, int i, int s, int e, void volatile** p) {
  return real_of(f)->pMethods->xShmMap(real_of(f), i, s, e, p);
}
int shm_lock(sqlite3_file* f, int o, int n, int flags) { return real_of(f)->pMethods->xShmLock(real_of(f), o, n, flags); }
void shm_barrier(sqlite3_file* f) { real_of(f)->pMethods->xShmBarrier(real_of(f)); }
int shm_unmap(sqlite3_file* f, int d) { return real_of(f)->pMethods->xShmUnmap(real_of(f), d); }

// Version 2: no memory-mapped reads, so that every page goes through xRead and xWrite.
const sqlite3_io_methods wrapped_methods = {
    2,         close_file,   read_file,     wrapped_write, truncate_file, sync_file, file_size, lock_file,
    unlock_file, check_lock, file_control, sector_size,   device_traits, shm_map,   shm_lock,  shm_barrier,
    shm_unmap, nullptr,      nullptr};

int open_wrapped(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* out_flags) {
  auto* wrapped = reinterpret_cast<WrappedFile*>(file);
  wrapped->real = reinterpret_cast<sqlite3_file*>(wrapped + 1);
  const int code = real_vfs->xOpen(real_vfs, name, wrapped->real, flags, out_flags);
  // SQLite closes a file whose pMethods is set even when opening it failed, so this must follow
  // what the real open left.
  wrapped->base.pMethods = wrapped->real->pMethods ? &wrapped_methods : nullptr;
  return code;
}

}  // namespace

FullDisk::FullDisk() {
  real_vfs = sqlite3_vfs_find(nullptr);
  wrapper_vfs = *real_vfs;
  wrapper_vfs.zName = "kestova-full-disk";
  wrapper_vfs.pNext = nullptr;
  // SQLite allocates this many bytes per file, so it must cover the wrapper and the real file
  // behind it.
  wrapper_vfs.szOsFile = static_cast<int>(sizeof(WrappedFile)) + real_vfs->szOsFile;
  wrapper_vfs.xOpen = open_wrapped;
  lift();
  sqlite3_vfs_register(&wrapper_vfs, 1);
}

FullDisk::~FullDisk() {
  sqlite3_vfs_unregister(&wrapper_vfs);
  // Registers the real VFS again to make it the default once more.
  sqlite3_vfs_register(real_vfs, 1);
}

void FullDisk::fill_after(std::int64_t bytes, bool once) {
  failed = false;
  fail_once = once;
  // Set last, so that a write that meets the new budget also finds the flags that belong to it.
  remaining = bytes;
}

void FullDisk::lift() { remaining = kUnlimited; }

// Stays true after a lift, until the next fill_after.
bool FullDisk::failed_a_write() const { return failed; }

}  // namespace kestova::testing
