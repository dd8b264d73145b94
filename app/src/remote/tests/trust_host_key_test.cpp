#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <thread>
#include <vector>

#include "../src/trust_seams.h"
#include "host_key_fixture.h"
#include "kestova/remote/host_keys.h"

namespace kestova {
namespace {

using test_support::ed25519_key;
using test_support::read_whole;
using test_support::TempFolder;
using test_support::wire_string;
using test_support::write_whole;

std::string error_of(const Status& status) { return status ? "<ok>" : status.error(); }

TEST(TrustHostKey, FirstTrustAppendsOneRebuiltLineToAPrivateFile) {
  TempFolder folder;
  const auto file = folder.path() / "data" / "nested" / "known_hosts";
  const std::string key = ed25519_key('a');
  // Pattern case and spacing as the caller wrote them; the stored line is rebuilt.
  ASSERT_EQ(error_of(trust_host_key("Server01", 2222, "[SERVER01]:2222\tssh-ed25519   " + key, file)), "<ok>");
  EXPECT_EQ(read_whole(file), "\n[server01]:2222 ssh-ed25519 " + key + "\n");
  namespace fs = std::filesystem;
  EXPECT_EQ(fs::status(file).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(fs::status(file.parent_path()).permissions() & fs::perms::all, fs::perms::owner_all);

  // The same key again: success, nothing written.
  ASSERT_EQ(error_of(trust_host_key("server01", 2222, "[server01]:2222 ssh-ed25519 " + key, file)), "<ok>");
  // Another key for the pattern: refused, nothing written.
  EXPECT_EQ(error_of(trust_host_key("server01", 2222, "[server01]:2222 ssh-ed25519 " + ed25519_key('b'), file)),
            "A different host key is already trusted. Kestova will not replace it.");
  EXPECT_EQ(read_whole(file), "\n[server01]:2222 ssh-ed25519 " + key + "\n");

  // The same host on another port is another pattern.
  ASSERT_EQ(error_of(trust_host_key("server01", 22, "server01 ssh-ed25519 " + ed25519_key('b'), file)), "<ok>");
  EXPECT_EQ(read_whole(file),
            "\n[server01]:2222 ssh-ed25519 " + key + "\n\nserver01 ssh-ed25519 " + ed25519_key('b') + "\n");
}

TEST(TrustHostKey, EndsAnUnterminatedLastLineAndNeverRewrites) {
  TempFolder folder;
  const auto file = folder.path() / "known_hosts";
  write_whole(file, "# kept by hand\nother ssh-ed25519 " + ed25519_key('o'));
  ASSERT_EQ(error_of(trust_host_key("host", 22, "host ssh-ed25519 " + ed25519_key('h'), file)), "<ok>");
  EXPECT_EQ(read_whole(file),
            "# kept by hand\nother ssh-ed25519 " + ed25519_key('o') + "\nhost ssh-ed25519 " + ed25519_key('h') + "\n");
}

TEST(TrustHostKey, RefusesBeforeWriting) {
  TempFolder folder;
  const auto file = folder.path() / "known_hosts";
  const std::string key = ed25519_key('a');
  struct Case {
    std::string host;
    std::uint16_t port;
    std::string line;
    std::string expected_prefix;
  };
  const Case cases[] = {
      {"host", 0, "host ssh-ed25519 " + key, "Enter a valid SSH hostname"},
      {"me@host", 22, "me@host ssh-ed25519 " + key, "Use a hostname or IP address"},
      {"host", 22, "other ssh-ed25519 " + key, "The host key does not match"},
      {"host", 22, "host ssh-ed25519 " + base64_encode(wire_string("ssh-rsa") + wire_string("x")),
       "SSH host key payload"},
      // Well formed for the parser, refused by ssh-keygen: a 31-byte Ed25519 key.
      {"host", 22, "host ssh-ed25519 " + base64_encode(wire_string("ssh-ed25519") + wire_string(std::string(31, 'k'))),
       "SSH host verification failed. "},
  };
  for (const auto& c : cases) {
    const std::string error = error_of(trust_host_key(c.host, c.port, c.line, file));
    EXPECT_TRUE(error.starts_with(c.expected_prefix)) << c.line << ": " << error;
  }
  EXPECT_FALSE(std::filesystem::exists(file));

  // A damaged entry for the host blocks its trust too.
  write_whole(file, "host ssh-ed25519 AAAA\n");
  EXPECT_EQ(error_of(trust_host_key("host", 22, "host ssh-ed25519 " + key, file)), "Invalid SSH host key length.");
  EXPECT_EQ(read_whole(file), "host ssh-ed25519 AAAA\n");
}

// A link in the trusted-host file's place could point the program at any file the user can write.
TEST(TrustHostKey, ALinkInPlaceOfTheFileIsNeitherReadNorWritten) {
  TempFolder folder;
  const auto elsewhere = folder.path() / "elsewhere";
  const auto file = folder.path() / "known_hosts";
  const std::string line = "host ssh-ed25519 " + ed25519_key('a');
  write_whole(elsewhere, line + "\n");
  std::filesystem::create_symlink(elsewhere, file);

  EXPECT_FALSE(read_trusted_keys(file, "host"));
  EXPECT_EQ(error_of(trust_host_key("other", 22, "other ssh-ed25519 " + ed25519_key('b'), file)),
            "Could not read Kestova's trusted SSH hosts.");
  EXPECT_EQ(read_whole(elsewhere), line + "\n");
}

TEST(TrustHostKey, ConcurrentTrustsWriteOnce) {
  TempFolder folder;
  const auto file = folder.path() / "known_hosts";
  const std::string same = "host ssh-ed25519 " + ed25519_key('s');
  std::vector<std::string> errors(6);
  std::vector<std::thread> threads;
  // Each trust lingers between its read and its append, so that without the lock every one of them would
  // find the file empty and append. Four trusts of one key and two of another: exactly one line is written.
  const auto linger = [] { std::this_thread::sleep_for(std::chrono::milliseconds(50)); };
  for (std::size_t i = 0; i < errors.size(); ++i) {
    const std::string line = i < 4 ? same : "host ssh-ed25519 " + ed25519_key('d');
    threads.emplace_back([&, i, line] { errors[i] = error_of(trust_host_key_with("host", 22, line, file, linger)); });
  }
  for (auto& thread : threads) thread.join();

  const std::string text = read_whole(file);
  const bool same_won = text == "\n" + same + "\n";
  ASSERT_TRUE(same_won || text == "\nhost ssh-ed25519 " + ed25519_key('d') + "\n") << text;
  const std::string refusal = "A different host key is already trusted. Kestova will not replace it.";
  for (std::size_t i = 0; i < errors.size(); ++i) EXPECT_EQ(errors[i], (i < 4) == same_won ? "<ok>" : refusal) << i;
}

TEST(TrustHostKeyDeathTest, LockLeftByAFailedHolderStaysUnavailable) {
  // The broken state is for the rest of the process, so it is shown in a child process of its own.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  TempFolder folder;
  const auto file = folder.path() / "known_hosts";
  const std::string line = "host ssh-ed25519 " + ed25519_key('a');
  EXPECT_EXIT(
      {
        try {
          (void)trust_host_key_with("host", 22, line, file, [] { throw std::runtime_error("holder failed"); });
        } catch (const std::runtime_error&) {
        }
        const bool unavailable =
            error_of(trust_host_key("host", 22, line, file)) == "Trusted-host storage is unavailable";
        const bool untouched = !std::filesystem::exists(file);
        // std::exit skips the destructors of this scope: the child's own folder goes here.
        std::filesystem::remove_all(folder.path());
        std::exit(unavailable && untouched ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST(SerializeHostProbe, CompactMembersInOrder) {
  const HostProbe probe{"Server\"01", 2222, "SHA256:abc", "[server\"01]:2222 ssh-ed25519 AAAA", true};
  EXPECT_EQ(serialize_host_probe(probe), R"({"host":"Server\"01","port":2222,"fingerprint":"SHA256:abc",)"
                                         R"("keyLine":"[server\"01]:2222 ssh-ed25519 AAAA","trusted":true})");
}

}  // namespace
}  // namespace kestova
