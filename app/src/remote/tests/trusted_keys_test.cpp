/*
 * Checks how a trusted-host file is read and how one key is picked from those a host offers.
 * read_trusted_keys takes a file and a host pattern and gives the keys stored for that pattern, or
 * an error. choose_host_key takes the offered and the trusted keys and gives the best one with a
 * trusted flag, or refuses. The two are tested apart: the choice gets lists built in memory. Tests
 * that touch files use a temporary folder of their own, so they can run in any order.
 */
#include <gtest/gtest.h>

#include "../src/host_key_choice.h"
#include "host_key_fixture.h"
#include "kestova/remote/host_keys.h"

namespace kestova {
namespace {

using test_support::ed25519_key;
using test_support::TempFolder;
using test_support::wire_string;
using test_support::write_whole;

TEST(ReadTrustedKeys, MissingFileIsAnEmptyList) {
  TempFolder folder;
  const auto keys = read_trusted_keys(folder.path() / "known_hosts", "server01");
  // A missing file is a success with no keys, unlike a file that exists but cannot be read.
  ASSERT_TRUE(keys) << keys.error();
  EXPECT_TRUE(keys->empty());
}

TEST(ReadTrustedKeys, KeepsOnlyThePatternsKeysInFileOrder) {
  TempFolder folder;
  const auto file = folder.path() / "known_hosts";
  const std::string a = ed25519_key('a'), b = ed25519_key('b'), c = ed25519_key('c');
  // Key c stands under a hashed entry and under the same host on port 2222, so finding it in the
  // result would mean a wrong match. The undecodable key of "other" must not disturb the read.
  write_whole(file, "# comment\n\n|1|aGFzaA==|c2FsdA== ssh-ed25519 " + c + "\nother ssh-ed25519 not-even-base64\n" +
                        "[server01]:2222 ssh-ed25519 " + c + "\nSERVER01 ssh-ed25519 " + a + "\r\n   \n" +
                        "server01\tssh-ed25519 " + b);  // the last line has no line feed
  const auto keys = read_trusted_keys(file, "server01");
  ASSERT_TRUE(keys) << keys.error();
  ASSERT_EQ(keys->size(), 2u);
  EXPECT_EQ((*keys)[0], (HostKey{"ssh-ed25519", a}));
  EXPECT_EQ((*keys)[1], (HostKey{"ssh-ed25519", b}));
}

TEST(ReadTrustedKeys, DamagedLineBlocksOnlyItsHost) {
  TempFolder folder;
  const auto file = folder.path() / "known_hosts";
  // The added "!" is outside the base64 alphabet.
  write_whole(file, "broken ssh-ed25519 " + ed25519_key('a') + "!\nfine ssh-ed25519 " + ed25519_key('b') + "\n");
  const auto broken = read_trusted_keys(file, "broken");
  EXPECT_EQ(broken ? "<ok>" : broken.error(), "Invalid SSH host key encoding");
  const auto fine = read_trusted_keys(file, "fine");
  ASSERT_TRUE(fine) << fine.error();
  EXPECT_EQ(fine->size(), 1u);
}

TEST(ReadTrustedKeys, UnreadableFiles) {
  TempFolder folder;
  const auto invalid = folder.path() / "invalid";
  // The byte 0xFF never occurs in UTF-8. Unlike a damaged key, it makes the whole file unreadable,
  // even for a host it does not mention.
  write_whole(invalid, "server01 ssh-ed25519 \xFF\n");
  const auto bad_text = read_trusted_keys(invalid, "other");
  EXPECT_EQ(bad_text ? "<ok>" : bad_text.error(), "Could not read Kestova's trusted SSH hosts.");

  const auto large = folder.path() / "large";
  // The limit is 4194304 bytes (4 MiB). With the line feed the file is one byte over; without it,
  // the file just fits.
  write_whole(large, std::string(4194304, '#') + "\n");
  const auto too_large = read_trusted_keys(large, "server01");
  EXPECT_EQ(too_large ? "<ok>" : too_large.error(), "The trusted-host file is unexpectedly large.");
  write_whole(large, std::string(4194304, '#'));
  EXPECT_TRUE(read_trusted_keys(large, "server01"));

  const auto directory = read_trusted_keys(folder.path(), "server01");
  EXPECT_EQ(directory ? "<ok>" : directory.error(), "Could not read Kestova's trusted SSH hosts.");
}

TEST(ChooseHostKey, RanksAndPrefersTrustedKeys) {
  const HostKey rsa{"ssh-rsa", base64_encode(wire_string("ssh-rsa") + "rsa-bytes")};
  const HostKey ecdsa1{"ecdsa-sha2-nistp256", "first"};
  const HostKey ecdsa2{"ecdsa-sha2-nistp521", "second"};
  const HostKey ed{"ssh-ed25519", ed25519_key('e')};

  // Ed25519 wins although it is offered last, so rank comes before the host's order.
  auto best = choose_host_key({rsa, ecdsa1, ed}, {});
  ASSERT_TRUE(best);
  EXPECT_EQ(best->key, ed);
  EXPECT_FALSE(best->trusted);

  // A trusted key beats a better-ranked one that is not trusted.
  auto trusted_rsa = choose_host_key({rsa, ecdsa1, ed}, {rsa});
  ASSERT_TRUE(trusted_rsa);
  EXPECT_EQ(trusted_rsa->key, rsa);
  EXPECT_TRUE(trusted_rsa->trusted);

  // Equal ranks keep the host's order.
  auto ecdsa = choose_host_key({rsa, ecdsa2, ecdsa1}, {});
  ASSERT_TRUE(ecdsa);
  EXPECT_EQ(ecdsa->key, ecdsa2);

  // The trusted Ed25519 key is no longer offered. The unknown RSA key is not taken as a way out;
  // the choice fails.
  auto changed = choose_host_key({rsa, ed}, {HostKey{"ssh-ed25519", ed25519_key('x')}});
  EXPECT_EQ(changed ? "<ok>" : changed.error(),
            "The SSH host key has changed. Connection refused. Verify the change with the device administrator and "
            "remove the old entry from Kestova's known_hosts file only after verification.");
}

}  // namespace
}  // namespace kestova
