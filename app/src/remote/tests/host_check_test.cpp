/*
 * Pins which host and port pairs validate_host_port accepts, with the exact message for each
 * refusal, and how known_hosts_pattern spells a pair as the first field of a trusted-host line.
 */
#include <gtest/gtest.h>

#include "kestova/remote/host_keys.h"

namespace kestova {
namespace {

constexpr const char* kRangeMessage = "Enter a valid SSH hostname and a port between 1 and 65535.";
constexpr const char* kShapeMessage = "Use a hostname or IP address without shell characters, spaces, or a username.";

TEST(ValidateHostPort, Table) {
  const std::string label63(63, 'a');
  // Three labels of 63, three dots and 61 more characters make 253, the longest host accepted; the
  // table's extra "b" makes 254 and is refused.
  const std::string host253 = label63 + "." + label63 + "." + label63 + "." + std::string(61, 'b');
  struct Case {
    std::string host;
    std::uint16_t port;
    const char* expected;  // nullptr: valid
  };
  // An empty or overlong host gets the range message, the same as port 0; the other refusals are
  // about shape. The last host needs its explicit length of 9, or the string would end at the zero
  // byte and be the valid address 1.2.3.4.
  const Case cases[] = {
      {"Server01", 22, nullptr},
      {"192.168.1.10", 22, nullptr},
      {"fe80::1", 2222, nullptr},
      {"::ffff:10.0.0.1", 22, nullptr},
      {"01.2.3.4", 22, nullptr},  // no IPv4 literal, but four good labels
      {"my_host.example", 65535, nullptr},
      {host253, 22, nullptr},
      {"server", 0, kRangeMessage},
      {"", 22, kRangeMessage},
      {host253 + "b", 22, kRangeMessage},
      {"root@server", 22, kShapeMessage},
      {"my server", 22, kShapeMessage},
      {"a..b", 22, kShapeMessage},
      {"server.", 22, kShapeMessage},
      {".server", 22, kShapeMessage},
      {"-oProxyCommand=x", 22, kShapeMessage},
      {"server-", 22, kShapeMessage},
      {label63 + "a.example", 22, kShapeMessage},
      {"fe80::1%eth0", 22, kShapeMessage},
      {"[::1]", 22, kShapeMessage},
      {"host:22", 22, kShapeMessage},
      {"host;reboot", 22, kShapeMessage},
      {"h\xC3\xA9llo", 22, kShapeMessage},
      {std::string("1.2.3.4\0x", 9), 22, kShapeMessage},
  };
  for (const auto& c : cases) {
    const Status status = validate_host_port(c.host, c.port);
    if (c.expected == nullptr)
      EXPECT_TRUE(status) << c.host << ": " << status.error();
    else
      EXPECT_EQ(status ? "<ok>" : status.error(), c.expected) << c.host;
  }
}

// Port 22 leaves the name bare, while the other ports put it in brackets. Letters are lowered, so
// Server01 and server01 share one entry.
TEST(KnownHostsPattern, Table) {
  EXPECT_EQ(known_hosts_pattern("Server01", 22), "server01");
  EXPECT_EQ(known_hosts_pattern("Server01", 2222), "[server01]:2222");
  EXPECT_EQ(known_hosts_pattern("FE80::1", 2222), "[fe80::1]:2222");
  EXPECT_EQ(known_hosts_pattern("My_Host-1.EXAMPLE", 1), "[my_host-1.example]:1");
}

}  // namespace
}  // namespace kestova
