// Host-key probing and trusting against a real sshd (run under with_sshd.sh).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "host_key_fixture.h"
#include "sshd_environment.h"
#include "kestova/remote/host_keys.h"

namespace kestova {
namespace {

using test_support::read_whole;
using test_support::environment;
using test_support::TempFolder;
using test_support::write_whole;

// Each case gets its own empty folder and trusted-host path, while the sshd and its host keys are
// shared between the cases.
class SshdHostKeys : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(environment("KESTOVA_TEST_SSHD_DIR").empty()) << "run under tests/with_sshd.sh";
    port_ = test_support::sshd_port();
    sshd_dir_ = environment("KESTOVA_TEST_SSHD_DIR");
  }

  std::string pattern(const std::string& host = "127.0.0.1") const { return known_hosts_pattern(host, port_); }
  // The key line under which the sshd's current host key of `kind` ("ed25519", "ecdsa", "rsa") is filed.
  std::string host_key_line(const std::string& kind, const std::string& host = "127.0.0.1") const {
    // A public key file reads "algorithm key comment". The cut falls at the second space, or at
    // the line feed when there is no comment, because parse_host_key_line refuses a line with a
    // fourth field.
    const auto fields = read_whole(sshd_dir_ / ("host_" + kind + "_key.pub"));
    const auto algorithm_end = fields.find(' ');
    const auto key_end = fields.find_first_of(" \n", algorithm_end + 1);
    return pattern(host) + " " + fields.substr(0, key_end);
  }

  std::uint16_t port_ = 0;
  std::filesystem::path sshd_dir_;
  TempFolder data_;
  // Built from data_, so it must stay declared after it: members are initialised in declaration
  // order.
  std::filesystem::path known_hosts_ = data_.path() / "known_hosts";
};

TEST_F(SshdHostKeys, ProbeTrustProbe) {
  const auto first = probe_host_key("127.0.0.1", port_, known_hosts_);
  ASSERT_TRUE(first) << first.error();
  // Ed25519 wins over the ECDSA and RSA keys the host also offers.
  EXPECT_EQ(first->keyLine, host_key_line("ed25519"));
  EXPECT_EQ(first->host, "127.0.0.1");
  EXPECT_EQ(first->port, port_);
  EXPECT_TRUE(first->fingerprint.starts_with("SHA256:")) << first->fingerprint;
  EXPECT_FALSE(first->trusted);
  // Probing alone must leave no file behind; the file appears only once the key is trusted.
  EXPECT_FALSE(std::filesystem::exists(known_hosts_));

  ASSERT_TRUE(trust_host_key("127.0.0.1", port_, first->keyLine, known_hosts_));
  // The entry has a line feed before it as well as after, even in a new file. The blank first line
  // has no fields, so read_trusted_keys passes over it.
  EXPECT_EQ(read_whole(known_hosts_), "\n" + first->keyLine + "\n");

  const auto second = probe_host_key("127.0.0.1", port_, known_hosts_);
  ASSERT_TRUE(second) << second.error();
  EXPECT_EQ(second->keyLine, first->keyLine);
  EXPECT_EQ(second->fingerprint, first->fingerprint);
  EXPECT_TRUE(second->trusted);
}

TEST_F(SshdHostKeys, TrustedRsaKeyIsAnsweredOverABetterUntrustedOne) {
  // Only the RSA key is filed, though the host also offers Ed25519; ranking by algorithm alone
  // would answer with a key that was never trusted.
  write_whole(known_hosts_, host_key_line("rsa") + "\n");
  const auto probe = probe_host_key("127.0.0.1", port_, known_hosts_);
  ASSERT_TRUE(probe) << probe.error();
  EXPECT_EQ(probe->keyLine, host_key_line("rsa"));
  EXPECT_TRUE(probe->trusted);
}

TEST_F(SshdHostKeys, HostNameKeepsItsCaseAndADamagedLineBlocksOnlyItsHost) {
  // localhost and 127.0.0.1 reach the same sshd under two patterns.
  write_whole(known_hosts_, pattern("localhost") + " ssh-ed25519 AAAAC3NzaC1lZDI1NTE5!\n");
  const auto blocked = probe_host_key("LocalHost", port_, known_hosts_);
  EXPECT_EQ(blocked ? "<ok>" : blocked.error(), "Invalid SSH host key encoding");
  const auto other = probe_host_key("127.0.0.1", port_, known_hosts_);
  ASSERT_TRUE(other) << other.error();
  EXPECT_FALSE(other->trusted);

  std::filesystem::remove(known_hosts_);
  const auto named = probe_host_key("LocalHost", port_, known_hosts_);
  ASSERT_TRUE(named) << named.error();
  // The answer gives the host as it was typed, while the key line uses the lowercased pattern.
  EXPECT_EQ(named->host, "LocalHost");
  EXPECT_EQ(named->keyLine, host_key_line("ed25519", "localhost"));
}

TEST_F(SshdHostKeys, ClosedPortFailsTheProbe) {
  // Picks a port other than the sshd's own, should that be port 1.
  const std::uint16_t closed = port_ == 1 ? 2 : 1;  // nothing listens below 1024 here
  const auto probe = probe_host_key("127.0.0.1", closed, known_hosts_);
  ASSERT_FALSE(probe);
  EXPECT_TRUE(probe.error().starts_with("SSH host verification failed.")) << probe.error();
}

// Last, because it gives the sshd new host keys; the other cases read the current keys and do not mind.
TEST_F(SshdHostKeys, ChangedHostKeyIsRefused) {
  const auto before = probe_host_key("127.0.0.1", port_, known_hosts_);
  ASSERT_TRUE(before) << before.error();
  ASSERT_TRUE(trust_host_key("127.0.0.1", port_, before->keyLine, known_hosts_));
  const std::string trusted_file = read_whole(known_hosts_);

  ASSERT_EQ(std::system(environment("KESTOVA_TEST_SSHD_REKEY").c_str()), 0);
  const std::string new_line = host_key_line("ed25519");
  // Without a key that really differs, the refusals below would prove nothing.
  ASSERT_NE(new_line, before->keyLine);

  const auto after = probe_host_key("127.0.0.1", port_, known_hosts_);
  EXPECT_EQ(after ? "<ok>" : after.error(),
            "The SSH host key has changed. Connection refused. Verify the change with the device administrator and "
            "remove the old entry from Kestova's known_hosts file only after verification.");
  // Trusting has to refuse on its own as well: this call is made directly, whatever the probe
  // before it answered.
  const Status replaced = trust_host_key("127.0.0.1", port_, new_line, known_hosts_);
  EXPECT_EQ(replaced ? "<ok>" : replaced.error(),
            "A different host key is already trusted. Kestova will not replace it.");
  // Compares the whole file, so a refused key must not leave even a blank line behind.
  EXPECT_EQ(read_whole(known_hosts_), trusted_file);
}

}  // namespace
}  // namespace kestova
