// The embedded table against the page build it was made from, and a small table of our own for the
// lookup and damage rules.
#include <glib.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "kestova/config/embedded_assets.h"

namespace kestova {
namespace {

// The paths begin with a slash, so they are appended to the build folder as they are. A file that
// cannot be opened reads as empty.
std::vector<unsigned char> read_built_file(const std::string& path) {
  std::ifstream in(std::string(KESTOVA_WEB_DIST) + path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Searches by suffix because the bundle's name is not fixed; the first match wins.
std::string bundle_path(const AssetTable& table) {
  for (const AssetEntry& entry : table.list()) {
    if (entry.path.ends_with(".js")) return std::string(entry.path);
  }
  return {};
}

// Checks both directions: four entries that each equal their file on disk, and four files in the
// build folder, so a file left out of the table is noticed as well.
TEST(EmbeddedAssets, HoldsTheFourFilesOfThePageBuildExactly) {
  const AssetTable table = embedded_asset_table();
  ASSERT_EQ(table.list().size(), 4u);
  std::size_t built_files = 0;
  for (const auto& file : std::filesystem::recursive_directory_iterator(KESTOVA_WEB_DIST)) {
    if (file.is_regular_file()) ++built_files;
  }
  EXPECT_EQ(built_files, 4u);
  for (const AssetEntry& entry : table.list()) {
    SCOPED_TRACE(std::string(entry.path));
    std::optional<std::vector<unsigned char>> served = table.get(entry.path);
    ASSERT_TRUE(served.has_value());
    EXPECT_EQ(*served, read_built_file(std::string(entry.path)));
    // Small or already compressed data, such as a PNG, can grow a little under Brotli, hence the
    // allowance of 64 bytes.
    EXPECT_LT(entry.stored.size(), served->size() + 64);
  }
  EXPECT_TRUE(table.get("/index.html").has_value());
  EXPECT_TRUE(table.get("/brand/kestova-mark.png").has_value());
}

// Near misses of real paths, differing in letter case, a trailing space or slash, a missing
// leading slash or a missing last letter. Some may hash to an occupied slot, where the path
// comparison must still refuse them.
TEST(EmbeddedAssets, PathsAreComparedExactly) {
  const AssetTable table = embedded_asset_table();
  for (const char* path : {"/Index.html", "/index.html ", "index.html", "/index.htm", "/", "", "/brand/",
                           "/brand/kestova-mark.PNG", "/index.html/"}) {
    EXPECT_FALSE(table.get(path).has_value()) << path;
  }
}

// Computes the digest from the built file rather than from the table, so a hash left over from an
// earlier bundle fails here.
TEST(EmbeddedAssets, TheOneScriptHashIsTheBundleDigest) {
  const AssetTable table = embedded_asset_table();
  const std::vector<unsigned char> bundle = read_built_file(bundle_path(table));
  ASSERT_FALSE(bundle.empty());
  GChecksum* checksum = g_checksum_new(G_CHECKSUM_SHA256);
  g_checksum_update(checksum, bundle.data(), static_cast<gssize>(bundle.size()));
  guint8 digest[32];
  // Goes in as the room in the digest array and comes back as the number of bytes written, which
  // the encoding below uses.
  gsize length = sizeof digest;
  g_checksum_get_digest(checksum, digest, &length);
  g_checksum_free(checksum);
  gchar* base64 = g_base64_encode(digest, length);
  const std::string expected = "'sha256-" + std::string(base64) + "'";
  g_free(base64);

  // The prefix 'sha256- with its opening quote is 8 characters, 32 bytes make 44 in Base64, and
  // the closing quote adds 1: 53.
  EXPECT_EQ(expected.size(), 53u);
  EXPECT_EQ(table.script_hashes("/index.html"), std::vector<std::string_view>{expected});
  // A document the table does not know gets the global hashes alone. The equal result for
  // /index.html shows that it adds none of its own.
  EXPECT_EQ(table.script_hashes("/other.html"), std::vector<std::string_view>{expected});
}

// A copy of a stored stream with two bytes in its middle changed.
std::vector<unsigned char> damaged_copy(std::span<const unsigned char> stored) {
  std::vector<unsigned char> damaged(stored.begin(), stored.end());
  // XOR with a nonzero value changes the byte whatever it held. The two positions differ for
  // streams of four bytes or more, so the second change cannot undo the first; the stream must not
  // be empty.
  damaged[damaged.size() / 2] ^= 0x5a;
  damaged[damaged.size() / 3] ^= 0xa5;
  return damaged;
}

TEST(AssetDecoding, DamagedOrCutEntriesAreNotFound) {
  const AssetTable embedded = embedded_asset_table();
  const AssetEntry& first = embedded.list()[0];
  const std::vector<unsigned char> damaged = damaged_copy(first.stored);
  // Half a stream is a valid beginning, so this exercises the case where the input runs out rather
  // than the one where the decoder meets bad data.
  std::vector<unsigned char> cut(first.stored.begin(), first.stored.begin() + first.stored.size() / 2);
  std::vector<unsigned char> trailing(first.stored.begin(), first.stored.end());
  // The stream itself is complete here; only the check for leftover bytes can refuse it.
  trailing.push_back(0);

  EXPECT_TRUE(decompress_asset(first.stored).has_value());
  EXPECT_FALSE(decompress_asset(damaged).has_value());
  EXPECT_FALSE(decompress_asset(cut).has_value());
  EXPECT_FALSE(decompress_asset(trailing).has_value());
  EXPECT_FALSE(decompress_asset({}).has_value());
}

TEST(AssetDecoding, ALookupOfADamagedEntryIsNotFound) {
  const AssetTable embedded = embedded_asset_table();
  const AssetEntry& first = embedded.list()[0];
  const std::vector<unsigned char> damaged = damaged_copy(first.stored);
  const AssetEntry entries[] = {{"/a.txt", first.stored}, {"/b.txt", damaged}};
  // The index hashes paths only, so a constant copy with empty streams gives the same slots as the
  // run-time entries. Paths and their order must match, since a slot holds the entry's position.
  static constexpr AssetEntry shape[] = {{"/a.txt", {}}, {"/b.txt", {}}};
  static constexpr PathIndex<2> index(shape);
  const AssetTable table(entries, index.view(), {}, {});
  EXPECT_TRUE(table.get("/a.txt").has_value());
  EXPECT_FALSE(table.get("/b.txt").has_value());
  EXPECT_FALSE(table.get("/c.txt").has_value());
  EXPECT_TRUE(table.script_hashes("/a.txt").empty());
}

// The bundle's file names change with its content, so the seed search must succeed for any names of that form.
TEST(AssetPathIndex, FindsASeedForManySetsOfBundleNames) {
  const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_-";
  // A fixed start makes the same names on each run, so a failing set can be reproduced.
  std::uint32_t state = 12345;
  auto next_name = [&](std::string_view extension) {
    std::string name = "/assets/index-";
    for (int i = 0; i < 8; ++i) {
      state = state * 1103515245u + 12345u;
      // The low bits of such a generator repeat after a short period, so the higher ones pick
      // among the 64 characters.
      name += alphabet[(state >> 16) % 64];
    }
    return name + std::string(extension);
  };
  for (int set = 0; set < 300; ++set) {
    const std::string script = next_name(".js");
    const std::string style = next_name(".css");
    const AssetEntry entries[] = {{"/brand/kestova-mark.png", {}}, {"/index.html", {}}, {style, {}}, {script, {}}};
    // Not constexpr, so the search runs while the test does, and a set without a seed ends in the
    // constructor's throw. Four paths share 8 slots.
    const PathIndex<4> index(entries);
    const PathIndexView view = index.view();
    for (int i = 0; i < 4; ++i) {
      // Finding each entry's own position in its slot also proves that no two paths collided.
      EXPECT_EQ(view.slots[path_hash(entries[i].path, view.seed) % view.slots.size()], i) << script << " " << style;
    }
  }
}

}  // namespace
}  // namespace kestova
