/*
 * Checks the root path rules against tables of paths and expected results. The functions work on
 * text alone, so the Windows rules are tested on every platform.
 */
#include "kestova/service/root_rules.h"

#include <gtest/gtest.h>

namespace kestova {
namespace {

TEST(RootRules, WindowsAbsolutePaths) {
  struct Case {
    const char* path;
    bool absolute;
  };
  // A drive needs a separator after its colon, so "C:data" is not absolute, and a server needs a
  // share.
  const Case cases[] = {
      {"C:\\", true},          {"c:/data", true},         {"\\\\server\\share", true},
      {"//server/share/x", true}, {"\\\\?\\C:\\x", true},  {"\\\\.\\pipe", true},
      {"C:", false},           {"C:data", false},         {"\\data", false},
      {"/data", false},        {"data", false},           {"\\\\server", false},
  };
  for (const Case& c : cases) EXPECT_EQ(windows_is_absolute(c.path), c.absolute) << c.path;
}

TEST(RootRules, RootNames) {
  struct Case {
    const char* root;
    const char* posix;
    const char* windows;
  };
  // Where no usable last name remains, the whole root is returned unchanged: "/home/ada/.." stays
  // as it is, while "/home/ada/." gives "ada". A backslash separates names only under the Windows
  // rule.
  const Case cases[] = {
      {"/home/ada/photos", "photos", "photos"},
      {"/home/ada/photos//", "photos", "photos"},
      {"/", "/", "/"},
      {"///", "///", "///"},
      {"/srv/a\\b", "a\\b", "b"},
      {"/home/ada/..", "/home/ada/..", "/home/ada/.."},
      {"/home/ada/.", "ada", "ada"},
      {"/data/name ", "name ", "name "},
      {"C:\\", "C:\\", "C:\\"},
      {"C:\\Users\\ada\\", "C:\\Users\\ada\\", "ada"},
      {"\\\\server\\share", "\\\\server\\share", "\\\\server\\share"},
      {"\\\\server\\share\\docs", "\\\\server\\share\\docs", "docs"},
      {"\\\\?\\C:\\x\\.", "\\\\?\\C:\\x\\.", "\\\\?\\C:\\x\\."},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(posix_root_name(c.root), c.posix) << c.root;
    EXPECT_EQ(windows_root_name(c.root), c.windows) << c.root;
  }
}

}  // namespace
}  // namespace kestova
