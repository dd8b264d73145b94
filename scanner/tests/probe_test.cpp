/*
 * Checks the conversions from file-system metadata and errors to what a scan reports. Metadata is
 * filled in by hand, so no real files are needed and values such as an unknown allocated size can
 * be set directly. The cases cover the probe of an entry, the issue kind for an error code, and
 * the text form of a modification time.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <limits>

#include "kestova/scanner/probe.h"

namespace kestova {
namespace {

// The link count is the one fact that varies; tests change other members on the returned copy.
EntryMetadata file_metadata(std::uint64_t links) {
  EntryMetadata metadata;
  metadata.length = 100;
  metadata.allocatedSize = 4096;
  metadata.linkCount = links;
  metadata.device = 7;
  metadata.inode = 42;
  return metadata;
}

TEST(ProbeEntryMetadata, FactsFromTheSharedMetadata) {
  EntryMetadata directory = file_metadata(3);
  directory.attributes = kFileAttributeDirectory;
  // The metadata has an allocated size and three links, yet the probe must equal a default one.
  EXPECT_EQ(probe_entry_metadata(directory), EntryProbe{}) << "a plain directory is not probed";

  EntryProbe single = probe_entry_metadata(file_metadata(1));
  EXPECT_EQ(single.allocatedSize, 4096u);
  EXPECT_FALSE(single.identity);
  EXPECT_FALSE(single.warning);

  // From two links on, the device and inode are reported as identity; with one link, above, there
  // is none.
  EntryProbe linked = probe_entry_metadata(file_metadata(2));
  EXPECT_EQ(linked.identity, (FileIdentity{7, 42}));
  EXPECT_EQ(linked.allocatedSize, 4096u);

  EntryMetadata symlink = file_metadata(2);
  symlink.attributes = kFileAttributeReparsePoint;
  symlink.reparseTag = kReparseTagSymlink;
  EntryProbe link = probe_entry_metadata(symlink);
  EXPECT_FALSE(link.identity) << "a link's identity is never read";
  EXPECT_EQ(link.reparseTag, kReparseTagSymlink);

  EntryMetadata unreported = file_metadata(1);
  unreported.allocatedSize.reset();
  EntryProbe unknown = probe_entry_metadata(unreported);
  EXPECT_FALSE(unknown.allocatedSize);
  ASSERT_TRUE(unknown.warning);
  // Searching backwards from position 0 can match only at the start, so this is a prefix test; the
  // reason after the colon is left open.
  EXPECT_EQ(unknown.warning->rfind("Allocated size unavailable: ", 0), 0u) << *unknown.warning;
}

TEST(IssueKindForError, MapsErrorKinds) {
  const std::pair<int, const char*> cases[] = {{ENOENT, "disappeared"},     {ENOTDIR, "disappeared"},
                                               {EACCES, "permissionDenied"}, {EPERM, "permissionDenied"},
                                               {EIO, "ioError"},             {EBUSY, "ioError"}};
  for (const auto& [code, kind] : cases) EXPECT_EQ(issue_kind_for_error(os_error(code)), kind) << code;
}

TEST(FormatModifiedTime, FiletimeTicksToWholeSecondsUtc) {
  constexpr std::int64_t kEpoch = 116444736000000000;
  const std::pair<std::optional<std::int64_t>, std::optional<std::string>> cases[] = {
      {kEpoch, "1970-01-01T00:00:00Z"},
      {kEpoch - 1, std::nullopt},
      {kEpoch + 19'000'000, "1970-01-01T00:00:01Z"},
      {std::nullopt, std::nullopt},
      {-1, std::nullopt},
      {kEpoch + 17'092'101'600'000'000, "2024-02-29T12:36:00Z"},
      {kEpoch + 2'534'023'008'000'000'000, "10000-01-01T00:00:00Z"},
      {std::numeric_limits<std::int64_t>::max(), "30828-09-14T02:48:05Z"},
  };
  // Ticks are 100 ns, so 19'000'000 ticks are 1.9 s and give second 1, cut off and not rounded.
  // One tick before 1970 gives no text, and years past 9999 take five digits.
  for (const auto& [ticks, text] : cases) {
    EntryMetadata metadata;
    metadata.lastWriteTicks = ticks;
    EXPECT_EQ(format_modified_time(metadata), text) << ticks.value_or(0);
  }
}

}  // namespace
}  // namespace kestova
