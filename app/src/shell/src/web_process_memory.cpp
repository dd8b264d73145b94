#include "web_process_memory.h"

namespace kestova::shell {

WebKitMemoryPressureSettings* new_memory_pressure_settings(const MemoryPressure& pressure) {
  WebKitMemoryPressureSettings* settings = webkit_memory_pressure_settings_new();
  webkit_memory_pressure_settings_set_memory_limit(settings, pressure.limit_mib);
  if (pressure.conservative < webkit_memory_pressure_settings_get_strict_threshold(settings)) {
    webkit_memory_pressure_settings_set_conservative_threshold(settings, pressure.conservative);
    webkit_memory_pressure_settings_set_strict_threshold(settings, pressure.strict);
  } else {
    webkit_memory_pressure_settings_set_strict_threshold(settings, pressure.strict);
    webkit_memory_pressure_settings_set_conservative_threshold(settings, pressure.conservative);
  }
  webkit_memory_pressure_settings_set_poll_interval(settings, pressure.poll_seconds);
  return settings;
}

void give_large_blocks_their_own_mappings() {
  g_setenv("GLIBC_TUNABLES", "glibc.malloc.mmap_threshold=131072", FALSE);
}

}  // namespace kestova::shell
