#include "web_process_memory.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string>

namespace kestova::shell {
namespace {

// WebKit keeps its default for a threshold it refuses and only warns, so a handler meant to act at 18 % of the
// limit would quietly act at 50 %. Every case reads back as asked, the program's own values among them, whichever
// way each fraction moves from WebKit's defaults (0.33 and 0.5).
TEST(WebProcessMemory, TheSettingsHoldWhatWasAsked) {
  const MemoryPressure cases[] = {
      kWebProcessMemoryPressure,
      {1024, 0.2, 0.25, 15},  // both below the default conservative fraction
      {2048, 0.6, 0.8, 60},   // both above the default strict fraction
      {512, 0.4, 0.45, 5},    // between the defaults
  };
  for (const MemoryPressure& wanted : cases) {
    WebKitMemoryPressureSettings* settings = new_memory_pressure_settings(wanted);
    EXPECT_EQ(webkit_memory_pressure_settings_get_memory_limit(settings), wanted.limit_mib);
    EXPECT_DOUBLE_EQ(webkit_memory_pressure_settings_get_conservative_threshold(settings), wanted.conservative);
    EXPECT_DOUBLE_EQ(webkit_memory_pressure_settings_get_strict_threshold(settings), wanted.strict);
    EXPECT_DOUBLE_EQ(webkit_memory_pressure_settings_get_poll_interval(settings), wanted.poll_seconds);
    EXPECT_EQ(webkit_memory_pressure_settings_get_kill_threshold(settings), 0.0) << "the page's process is never killed";
    webkit_memory_pressure_settings_free(settings);
  }
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kUnderAddressSanitizer = true;
#else
constexpr bool kUnderAddressSanitizer = false;
#endif

// In a newly started process: frees a block larger than glibc's initial threshold, then asks for a 256 KiB one.
// Exits 0 when that block has a mapping of its own (glibc marks it in the chunk's size word), 1 when it was
// carved from a heap.
[[noreturn]] void exit_with_where_a_large_block_lives() {
  volatile std::size_t keep = 0;
  char* big = static_cast<char*>(std::malloc(std::size_t{4} << 20));
  std::memset(big, 1, 4096);
  keep = keep + static_cast<std::size_t>(big[100]);
  std::free(big);
  char* block = static_cast<char*>(std::malloc(std::size_t{256} << 10));
  std::memset(block, 1, 4096);
  keep = keep + static_cast<std::size_t>(block[100]);
  char* volatile chunk = block;  // the size word sits just before the block handed out
  std::size_t size_word = 0;
  std::memcpy(&size_word, chunk - sizeof size_word, sizeof size_word);
  const bool own_mapping = (size_word & 2u) != 0;
  std::_Exit(own_mapping ? 0 : 1);
}

// glibc ignores a misspelt tunable without a word, so the setting is checked by what it does in a process started
// afterwards. A value already in the environment stays, and then glibc's own behaviour shows: after the large
// block is freed, a 256 KiB block comes from a heap again.
TEST(WebProcessMemory, LargeBlocksOfLaterProcessesHaveTheirOwnMappings) {
  if (kUnderAddressSanitizer) GTEST_SKIP() << "AddressSanitizer has its own allocator";
  GTEST_FLAG_SET(death_test_style, "threadsafe");  // the child is started anew, so glibc reads its environment
  const char* saved = std::getenv("GLIBC_TUNABLES");
  const std::string old = saved ? saved : "";
  struct Case {
    const char* before;  // nullptr: not set
    int exit_code;
  };
  for (const Case& c : {Case{nullptr, 0}, Case{"glibc.malloc.perturb=0", 1}}) {
    if (c.before == nullptr) {
      ::unsetenv("GLIBC_TUNABLES");
    } else {
      ::setenv("GLIBC_TUNABLES", c.before, 1);
    }
    give_large_blocks_their_own_mappings();
    if (c.before != nullptr) {
      EXPECT_STREQ(std::getenv("GLIBC_TUNABLES"), c.before);
    }
    EXPECT_EXIT(exit_with_where_a_large_block_lives(), testing::ExitedWithCode(c.exit_code), "")
        << "GLIBC_TUNABLES before: " << (c.before ? c.before : "(not set)");
  }
  if (saved) {
    ::setenv("GLIBC_TUNABLES", old.c_str(), 1);
  } else {
    ::unsetenv("GLIBC_TUNABLES");
  }
}

}  // namespace
}  // namespace kestova::shell
