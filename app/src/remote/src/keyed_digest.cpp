/*
 * Computes SipHash-2-4: the key seeds four state words, each eight-byte word of input is absorbed
 * with two rounds, and four more rounds finish the digest. The same key and bytes give the same
 * digest, so digests compare only under one key.
 */
#include "keyed_digest.h"

#include <bit>
#include <cstddef>
#include <cstring>
#include <span>
#include <utility>

#include "kestova/platform/secure_random.h"

namespace kestova {
namespace {

struct SipState {
  std::uint64_t v0, v1, v2, v3;

  void round() {
    v0 += v1;
    v1 = std::rotl(v1, 13) ^ v0;
    v0 = std::rotl(v0, 32);
    v2 += v3;
    v3 = std::rotl(v3, 16) ^ v2;
    v0 += v3;
    v3 = std::rotl(v3, 21) ^ v0;
    v2 += v1;
    v1 = std::rotl(v1, 17) ^ v2;
    v2 = std::rotl(v2, 32);
  }

  void absorb(std::uint64_t word) {
    v3 ^= word;
    round();
    round();
    v0 ^= word;
  }
};

// Little-endian, as the algorithm reads its input, whatever the machine's order.
std::uint64_t word_at(std::string_view bytes, std::size_t start, std::size_t count) {
  // `count` is at most 8; bytes not read stay zero.
  std::uint64_t word = 0;
  for (std::size_t i = 0; i < count; ++i) {
    word |= static_cast<std::uint64_t>(static_cast<unsigned char>(bytes[start + i])) << (8 * i);
  }
  return word;
}

}  // namespace

std::uint64_t keyed_digest(const DigestKey& key, std::string_view bytes) {
  SipState state{key[0] ^ 0x736f6d6570736575ULL, key[1] ^ 0x646f72616e646f6dULL, key[0] ^ 0x6c7967656e657261ULL,
                 key[1] ^ 0x7465646279746573ULL};
  const std::size_t whole = bytes.size() - bytes.size() % 8;
  for (std::size_t start = 0; start < whole; start += 8) state.absorb(word_at(bytes, start, 8));
  // The last word holds the 0 to 7 left-over bytes, with the length modulo 256 in its top byte. It
  // is absorbed even when nothing is left over: 11 bytes give one full word, then three bytes
  // under 0x0B.
  state.absorb(word_at(bytes, whole, bytes.size() - whole) | (static_cast<std::uint64_t>(bytes.size()) << 56));
  state.v2 ^= 0xff;
  for (int i = 0; i < 4; ++i) state.round();
  return state.v0 ^ state.v1 ^ state.v2 ^ state.v3;
}

Result<DigestKey> random_digest_key() {
  std::uint8_t bytes[sizeof(DigestKey)];
  // A failure is passed on; there is no fallback to a fixed key.
  if (Status filled = fill_secure_random(std::span<std::uint8_t>(bytes)); !filled) return std::move(filled).take_error();
  DigestKey key{};
  std::memcpy(key.data(), bytes, sizeof(bytes));
  return key;
}

}  // namespace kestova
