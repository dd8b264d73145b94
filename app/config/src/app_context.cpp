/*
 * Fills the context from compile-time constants, so the asset table handed in is the only part
 * that can differ between two calls.
 */
#include "kestova/config/app_context.h"

#include "kestova/config/identity.h"

namespace kestova {

AppContext build_app_context(AssetTable assets) {
  return AppContext{
      .product_name = kProductName,
      .identifier = kApplicationId,
      .package = {kPackageName, kVersion, kPackageAuthors, kPackageDescription},
      .window = kMainWindow,
      .icon_asset = kBrandMarkAsset,
      .assets = assets,
  };
}

AppContext run_context_thread(AssetTable assets) { return build_app_context(assets); }

}  // namespace kestova
