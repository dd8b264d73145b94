// The scan job's connection writes a whole scan, far more than any other connection, and in the worst
// shape for the journal: the children of one large folder enter its two size-order indexes at scattered
// places, so every row dirties index pages of its own. Each commit writes every dirtied page to the -wal
// file again, and each checkpoint copies them into the database again. This connection therefore keeps a
// larger page cache and checkpoints less often than the engine's defaults, and checkpoints once the scan
// is over, so that its journal is copied back and emptied as soon as readers allow.
//
// Call order: tune_scan_connection on a freshly opened connection, before the scan's first write;
// checkpoint_after_scan after its final commit.
// Threading: the connection's thread only.
#pragma once

#include <chrono>
#include <cstdint>

#include "kestova/common/result.h"
#include "kestova/store/sqlite.h"

namespace kestova {

// The bounds this connection keeps: pages in its cache and -wal pages before it checkpoints. The -wal file
// grows to about the checkpoint bound plus the largest transaction before a checkpoint starts it over.
inline constexpr std::int64_t kScanCacheKibibytes = 64 * 1024;
inline constexpr std::int64_t kScanCheckpointPages = 16 * 1024;

// How long the checkpoint after a scan waits for readers to move off the journal before it copies back
// what it can and leaves the rest for a later checkpoint.
inline constexpr std::chrono::milliseconds kScanCheckpointWait{1000};

Status tune_scan_connection(Connection& connection);

// Copies the journal back into the database and empties it, waiting at most kScanCheckpointWait for the
// other connections. What readers or another writer still hold stays for a later checkpoint: the scan has
// already committed, so nothing here can fail it.
void checkpoint_after_scan(Connection& connection);

}  // namespace kestova
