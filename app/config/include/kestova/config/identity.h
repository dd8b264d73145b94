// Who the program is: fixed at build time.
#pragma once

#include <string_view>

namespace kestova {

inline constexpr std::string_view kProductName = "Kestova";
inline constexpr std::string_view kVersion = "0.2.0";
// Names the data folder and lets a second start find the running copy.
inline constexpr std::string_view kApplicationId = "com.tolvane.kestova";
inline constexpr std::string_view kPackageAuthors = "Tolvane";
inline constexpr std::string_view kPackageDescription = "See where your storage goes.";
inline constexpr std::string_view kPackageName = "kestova";

}  // namespace kestova
