// The one window of the program and every setting it is created with.
#pragma once

#include <cstdint>
#include <string_view>

namespace kestova {

struct Rgba {
  std::uint8_t red, green, blue, alpha;
};

struct WindowConfig {
  std::string_view label;
  std::string_view document;  // asset path, served under the shell's own origin
  std::string_view title;
  int width, height;
  int min_width, min_height;
  bool centered;
  bool resizable, maximizable, minimizable, closable, decorated, visible, focused;
  bool fullscreen, maximized, transparent, always_on_top, always_on_bottom, on_all_workspaces;
  bool content_protected, skip_taskbar, hidden_title, incognito, zoom_hotkeys, browser_extensions;
  Rgba background;  // shown until the page paints
};

inline constexpr WindowConfig kMainWindow{
    .label = "main",
    .document = "/index.html",
    .title = "Kestova",
    .width = 1280,
    .height = 850,
    .min_width = 820,
    .min_height = 600,
    .centered = true,
    .resizable = true,
    .maximizable = true,
    .minimizable = true,
    .closable = true,
    .decorated = true,
    .visible = true,
    .focused = true,
    .fullscreen = false,
    .maximized = false,
    .transparent = false,
    .always_on_top = false,
    .always_on_bottom = false,
    .on_all_workspaces = false,
    .content_protected = false,
    .skip_taskbar = false,
    .hidden_title = false,
    .incognito = false,
    .zoom_hotkeys = false,
    .browser_extensions = false,
    .background = {0x11, 0x1c, 0x29, 0xff},
};

}  // namespace kestova
