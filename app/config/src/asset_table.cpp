/*
 * Serves assets by hashing a path to a single slot, confirming the path found there and decoding
 * that entry's Brotli stream into a new vector. The table holds only views, so the entries, slots
 * and hashes it was built from must outlive it. Decoding keeps no state between calls, and its
 * failures come back as an empty optional.
 */
#include "kestova/config/asset_table.h"

#include <brotli/decode.h>

#include <algorithm>

#include <memory>

namespace kestova {
namespace {

constexpr std::size_t kWorkBufferBytes = 4096;

struct DecoderDeleter {
  void operator()(BrotliDecoderState* state) const { BrotliDecoderDestroyInstance(state); }
};

}  // namespace

std::optional<std::vector<unsigned char>> decompress_asset(std::span<const unsigned char> stored) {
  std::unique_ptr<BrotliDecoderState, DecoderDeleter> decoder(BrotliDecoderCreateInstance(nullptr, nullptr, nullptr));
  if (!decoder) return std::nullopt;
  std::vector<unsigned char> output;
  // The compressed size is only a first guess; the vector grows as pieces are appended.
  output.reserve(stored.size());
  unsigned char in_buffer[kWorkBufferBytes];
  unsigned char out_buffer[kWorkBufferBytes];
  std::size_t consumed = 0;
  std::size_t available_in = 0;
  const uint8_t* next_in = in_buffer;
  for (;;) {
    // Refills only once the decoder has taken the whole buffer, so unread bytes are never
    // overwritten. A stream of 10,000 bytes goes in as 4,096, 4,096 and 1,808.
    if (available_in == 0 && consumed < stored.size()) {
      available_in = std::min(kWorkBufferBytes, stored.size() - consumed);
      std::copy_n(stored.data() + consumed, available_in, in_buffer);
      consumed += available_in;
      next_in = in_buffer;
    }
    std::size_t available_out = kWorkBufferBytes;
    uint8_t* next_out = out_buffer;
    const BrotliDecoderResult result = BrotliDecoderDecompressStream(decoder.get(), &available_in, &next_in,
                                                                     &available_out, &next_out, nullptr);
    // The decoder lowers available_out by what it wrote. The piece is appended before the result
    // is looked at, or the last one would be lost on success.
    output.insert(output.end(), out_buffer, out_buffer + (kWorkBufferBytes - available_out));
    if (result == BROTLI_DECODER_RESULT_SUCCESS) {
      // Bytes after the end of the stream mean the entry is not what was stored.
      if (available_in != 0 || consumed != stored.size()) return std::nullopt;
      return output;
    }
    if (result == BROTLI_DECODER_RESULT_ERROR) return std::nullopt;
    // An empty stream ends here too. When the decoder wants more output room instead, the loop
    // simply goes round with an emptied buffer.
    if (result == BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT && consumed == stored.size() && available_in == 0) {
      return std::nullopt;  // cut short
    }
  }
}

AssetTable::AssetTable(std::span<const AssetEntry> entries, PathIndexView index,
                       std::span<const std::string_view> global_script_hashes,
                       std::span<const DocumentHashes> documents)
    : entries_(entries), index_(index), global_script_hashes_(global_script_hashes), documents_(documents) {}

const AssetEntry* AssetTable::find(std::string_view path) const {
  // Without slots the modulo below would divide by zero.
  if (index_.slots.empty()) return nullptr;
  const int slot = index_.slots[path_hash(path, index_.seed) % index_.slots.size()];
  if (slot < 0) return nullptr;
  const AssetEntry& entry = entries_[static_cast<std::size_t>(slot)];
  // A path that is not in the table still hashes to some slot, perhaps an occupied one, so only
  // this comparison decides.
  return entry.path == path ? &entry : nullptr;
}

std::optional<std::vector<unsigned char>> AssetTable::get(std::string_view path) const {
  const AssetEntry* entry = find(path);
  if (entry == nullptr) return std::nullopt;
  return decompress_asset(entry->stored);
}

std::vector<std::string_view> AssetTable::script_hashes(std::string_view document_path) const {
  std::vector<std::string_view> hashes(global_script_hashes_.begin(), global_script_hashes_.end());
  for (const DocumentHashes& document : documents_) {
    if (document.path == document_path) hashes.insert(hashes.end(), document.hashes.begin(), document.hashes.end());
  }
  return hashes;
}

}  // namespace kestova
