#include "web_process_memory.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace kestova::shell
