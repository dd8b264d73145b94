// default_root: the starting folder that the page offers for a local scan.
//
// Threading: any thread; it only reads the environment.
#pragma once

#include <string>

namespace kestova {

// USERPROFILE when set and valid UTF-8 (an empty value included), else HOME by the same rule, else "/".
// The value is answered as read: not trimmed and not tested on disk.
std::string default_root();

}  // namespace kestova
