// AssetTable: the page files compiled into the program, each Brotli-compressed and keyed by its exact path.
// A lookup finds the entry through a perfect hash built at compile time and compares the path byte for
// byte, so "/Index.html" is not "/index.html". Each lookup decompresses afresh into its own buffer; a
// damaged entry is reported as not found, like a missing one.
//
// Threading: read-only after construction; lookups from any thread.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kestova {

struct AssetEntry {
  std::string_view path;
  std::span<const unsigned char> stored;  // Brotli stream
};

// The policy hashes that one HTML document adds to the global ones.
struct DocumentHashes {
  std::string_view path;
  std::span<const std::string_view> hashes;
};

constexpr std::uint32_t path_hash(std::string_view path, std::uint32_t seed) {
  std::uint32_t hash = 2166136261u ^ seed;  // FNV-1a, seeded
  for (char c : path) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 16777619u;
  }
  // FNV's low bits depend only on the seed's low bits; the slot is taken from the low bits, so the high ones
  // are mixed in first, or only a handful of seeds would differ.
  hash ^= hash >> 16;
  hash *= 0x7feb352du;
  hash ^= hash >> 15;
  return hash;
}

// Slot -> entry index for a seed under which no two paths share a slot. Unused slots hold -1.
struct PathIndexView {
  std::uint32_t seed = 0;
  std::span<const int> slots;
};

template <std::size_t N>
class PathIndex {
 public:
  static constexpr std::size_t kSlots = 2 * N;

  // Searches seeds until the paths fall into distinct slots. The table's index is a constexpr variable, so
  // the search runs at compile time, and a set of paths without a seed fails to compile.
  constexpr explicit PathIndex(const AssetEntry (&entries)[N]) {
    for (std::uint32_t seed = 1; seed < 10000; ++seed) {
      if (try_seed(entries, seed)) {
        seed_ = seed;
        return;
      }
    }
    throw "no perfect hash seed for the asset paths";
  }

  constexpr PathIndexView view() const { return {seed_, slots_}; }

 private:
  constexpr bool try_seed(const AssetEntry (&entries)[N], std::uint32_t seed) {
    slots_.fill(-1);
    for (std::size_t i = 0; i < N; ++i) {
      int& slot = slots_[path_hash(entries[i].path, seed) % kSlots];
      if (slot != -1) return false;
      slot = static_cast<int>(i);
    }
    return true;
  }

  std::uint32_t seed_ = 0;
  std::array<int, kSlots> slots_{};
};

class AssetTable {
 public:
  AssetTable(std::span<const AssetEntry> entries, PathIndexView index,
             std::span<const std::string_view> global_script_hashes, std::span<const DocumentHashes> documents);

  // The decompressed bytes of the entry with exactly this path, or nothing.
  std::optional<std::vector<unsigned char>> get(std::string_view path) const;
  // Every entry's path with its stored (compressed) bytes.
  std::span<const AssetEntry> list() const { return entries_; }
  // The global script hashes followed by the document's own.
  std::vector<std::string_view> script_hashes(std::string_view document_path) const;

 private:
  const AssetEntry* find(std::string_view path) const;

  std::span<const AssetEntry> entries_;
  PathIndexView index_;
  std::span<const std::string_view> global_script_hashes_;
  std::span<const DocumentHashes> documents_;
};

// Decodes a whole Brotli stream through 4,096-byte work buffers; nothing for a damaged or cut stream.
std::optional<std::vector<unsigned char>> decompress_asset(std::span<const unsigned char> stored);

}  // namespace kestova
