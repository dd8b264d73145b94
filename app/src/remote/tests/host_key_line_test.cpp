/*
 * Feeds single key lines to parse_host_key_line and checks the accepted fields or the exact
 * refusal. Blobs are put together by wire_string, as a four-byte length and then the bytes, and
 * encoded afterwards, so a case can damage one layer and leave the others whole. No file or server
 * is involved.
 */
#include <gtest/gtest.h>

#include "host_key_fixture.h"
#include "kestova/remote/host_keys.h"

namespace kestova {
namespace {

using test_support::ed25519_key;
using test_support::wire_string;

// Folds both outcomes into one string, so that accepted and refused lines can be compared alike;
// "<ok>" stands for success.
std::string parse_error(std::string_view line, std::string_view pattern = "[server01]:2222") {
  const auto key = parse_host_key_line(line, pattern);
  return key ? "<ok>" : key.error();
}

TEST(ParseHostKeyLine, AcceptsAKeyLine) {
  const std::string key = ed25519_key('k');
  // Pattern case and runs of white space are tolerated; the key is kept as written.
  const auto parsed = parse_host_key_line("[SERVER01]:2222 \t ssh-ed25519  " + key, "[server01]:2222");
  ASSERT_TRUE(parsed) << parsed.error();
  EXPECT_EQ(parsed->algorithm, "ssh-ed25519");
  EXPECT_EQ(parsed->key, key);

  // Neither this blob nor the ECDSA one holds a usable key; that they must pass shows that the
  // parser compares the leading algorithm name and does not judge the key material.
  const std::string rsa = base64_encode(wire_string("ssh-rsa") + wire_string("\x01\x00\x01") + wire_string("modulus"));
  EXPECT_EQ(parse_error("[server01]:2222 ssh-rsa " + rsa), "<ok>");
  const std::string ecdsa = base64_encode(wire_string("ecdsa-sha2-nistp384") + wire_string("nistp384"));
  EXPECT_EQ(parse_error("[server01]:2222 ecdsa-sha2-nistp384 " + ecdsa), "<ok>");
}

TEST(ParseHostKeyLine, RefusalTable) {
  const std::string good = ed25519_key('k');
  const std::string prefix = "[server01]:2222 ssh-ed25519 ";
  // The name field's 15 bytes and 4 more make 19, one past a multiple of 3, so the encoding ends
  // in two padding characters. The blob in `good` has 51 bytes and no padding that a case could
  // remove.
  const std::string padded = base64_encode(wire_string("ssh-ed25519") + "\x40\x40\x40\x40");  // ends "QA=="
  const std::string unpadded = padded.substr(0, padded.size() - 2);
  struct Case {
    std::string line;
    const char* expected;
  };
  // The messages also fix the order of the checks: the ssh-dss line carries an Ed25519 blob, yet
  // is refused for its algorithm and not its payload. The 8,193-byte blob encodes to 10,924
  // characters, which must get past the line's own length check to reach the blob's. In the last
  // case the length field claims 256 bytes where 11 follow, so it must not be taken at its word.
  const Case cases[] = {
      {prefix + good + std::string(16384, 'A'), "Invalid SSH host key."},
      {prefix + good + "\r", "Invalid SSH host key."},
      {prefix + good + "\nserver01 x y", "Invalid SSH host key."},
      {prefix + std::string("A\0", 2) + good, "Invalid SSH host key."},
      {prefix + good + " comment@host", "The host key does not match the requested host and port."},
      {"[server01]:2222 " + good, "The host key does not match the requested host and port."},
      {"server01 ssh-ed25519 " + good, "The host key does not match the requested host and port."},
      {"[server01]:22222 ssh-ed25519 " + good, "The host key does not match the requested host and port."},
      {"[server01]:2222 ssh-dss " + good, "Unsupported SSH host key algorithm."},
      {"[server01]:2222 SSH-ED25519 " + good, "Unsupported SSH host key algorithm."},
      {"[server01]:2222 ssh-ed25519-cert-v01@openssh.com " + good, "Unsupported SSH host key algorithm."},
      // Base64: padding missing, padding not canonical, bits left over, foreign characters.
      {prefix + unpadded, "Invalid SSH host key encoding"},
      {prefix + unpadded + "=A", "Invalid SSH host key encoding"},
      {prefix + unpadded + "===", "Invalid SSH host key encoding"},
      {prefix + good.substr(0, good.size() - 1), "Invalid SSH host key encoding"},
      {prefix + "AAAAC3=zaC1lZDI1NTE5", "Invalid SSH host key encoding"},
      {prefix + good.substr(0, good.size() - 2) + "B=", "Invalid SSH host key encoding"},
      {prefix + "AAAAC3Nz-C1lZDI1NTE5", "Invalid SSH host key encoding"},
      {prefix + "====", "Invalid SSH host key encoding"},
      // Blob sizes 7 and 8,193.
      {prefix + base64_encode(std::string("\x00\x00\x00\x0bssh", 7)), "Invalid SSH host key length."},
      {prefix + base64_encode(wire_string("ssh-ed25519") + std::string(8193 - 15, 'x')),
       "Invalid SSH host key length."},
      // The blob must name the line's algorithm.
      {prefix + base64_encode(wire_string("ssh-rsa") + wire_string(std::string(32, 'k'))),
       "SSH host key payload does not match its algorithm."},
      {prefix + base64_encode(std::string("\x00\x00\x01\x00", 4) + "ssh-ed25519"),
       "SSH host key payload does not match its algorithm."},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_error(c.line), c.expected) << c.line.substr(0, 120);
}

TEST(ParseHostKeyLine, TrailingBitsOfTheLastCharacterMustBeZero) {
  // "ssh-ed25519" wire form plus one byte: the last group has two characters, four unused bits.
  const std::string blob = wire_string("ssh-ed25519") + "\x40";
  const std::string encoded = base64_encode(blob);
  ASSERT_EQ(encoded.substr(encoded.size() - 4), "QA==");
  EXPECT_EQ(parse_error("[server01]:2222 ssh-ed25519 " + encoded), "<ok>");
  // "QA==" and "QB==" differ only in the four bits that decoding drops, so both would give the
  // byte 0x40; refusing the second keeps one key from having two spellings.
  EXPECT_EQ(parse_error("[server01]:2222 ssh-ed25519 " + encoded.substr(0, encoded.size() - 3) + "B=="),
            "Invalid SSH host key encoding");
}

}  // namespace
}  // namespace kestova
