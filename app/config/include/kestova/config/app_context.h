// The application context the shell runs on, built once before the event loop starts and never changed.
#pragma once

#include <string_view>

#include "kestova/config/asset_table.h"
#include "kestova/config/window_config.h"

namespace kestova {

struct PackageInfo {
  std::string_view name, version, authors, description;
};

struct AppContext {
  std::string_view product_name;
  std::string_view identifier;
  PackageInfo package;
  WindowConfig window;
  // The PNG of the default window icon; the shell scales it to kWindowIconPixels.
  std::string_view icon_asset;
  AssetTable assets;
};

inline constexpr int kWindowIconPixels = 32;
inline constexpr std::string_view kBrandMarkAsset = "/brand/kestova-mark.png";

AppContext build_app_context(AssetTable assets);
// The body of the configuration-building thread: nothing but build_app_context.
AppContext run_context_thread(AssetTable assets);

}  // namespace kestova
