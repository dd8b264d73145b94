// The asset table of the page build, generated at build time (tools/embed_assets.mjs).
#pragma once

#include "kestova/config/asset_table.h"

namespace kestova {

AssetTable embedded_asset_table();

}  // namespace kestova
