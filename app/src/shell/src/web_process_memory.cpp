/*
 * Translates a MemoryPressure into WebKit's settings object, which the caller owns, choosing the
 * order of the two thresholds by what the new object already holds.
 */
#include "web_process_memory.h"

namespace kestova::shell {

WebKitMemoryPressureSettings* new_memory_pressure_settings(const MemoryPressure& pressure) {
  WebKitMemoryPressureSettings* settings = webkit_memory_pressure_settings_new();
  webkit_memory_pressure_settings_set_memory_limit(settings, pressure.limit_mib);
  // WebKit starts with 0.33 and 0.5. For 0.15 and 0.18 the conservative one goes first; strict
  // first would be refused, as 0.18 lies below 0.33.
  if (pressure.conservative < webkit_memory_pressure_settings_get_strict_threshold(settings)) {
    webkit_memory_pressure_settings_set_conservative_threshold(settings, pressure.conservative);
    webkit_memory_pressure_settings_set_strict_threshold(settings, pressure.strict);
  } else {
    // Here the new conservative fraction reaches the old strict one, so the strict one has to be
    // raised first to make room.
    webkit_memory_pressure_settings_set_strict_threshold(settings, pressure.strict);
    webkit_memory_pressure_settings_set_conservative_threshold(settings, pressure.conservative);
  }
  webkit_memory_pressure_settings_set_poll_interval(settings, pressure.poll_seconds);
  return settings;
}

}  // namespace kestova::shell
