// The probe works from the walk's own metadata read: on POSIX the allocated block count is already
// sparse- and compression-aware and the hard-link identity is the device and inode, so no second read of
// the entry is needed.
#include "kestova/scanner/probe.h"

namespace kestova {
namespace {

bool is_plain_directory(const EntryMetadata& metadata) {
  return (metadata.attributes & kFileAttributeDirectory) != 0 &&
         (metadata.attributes & kFileAttributeReparsePoint) == 0;
}

bool is_name_surrogate(const EntryMetadata& metadata) {
  return (metadata.attributes & kFileAttributeReparsePoint) != 0 && metadata.reparseTag &&
         (*metadata.reparseTag & kReparseTagNameSurrogateBit) != 0;
}

}  // namespace

EntryProbe probe_entry_metadata(const EntryMetadata& metadata) {
  EntryProbe probe;
  if (is_plain_directory(metadata)) return probe;
  probe.allocatedSize = metadata.allocatedSize;
  if (!probe.allocatedSize) {
    probe.warning = "Allocated size unavailable: the file system did not report the allocated blocks";
  }
  if ((metadata.attributes & kFileAttributeDirectory) == 0 && !is_name_surrogate(metadata) &&
      metadata.linkCount > 1) {
    probe.identity = FileIdentity{metadata.device, metadata.inode};
  }
  if ((metadata.attributes & kFileAttributeReparsePoint) != 0) probe.reparseTag = metadata.reparseTag;
  return probe;
}

}  // namespace kestova
