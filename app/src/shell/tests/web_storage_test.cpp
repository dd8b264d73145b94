/*
 * Runs prepare_web_storage twice on a temporary tree, first with an application folder its group
 * can write, then with the same folder made private. The XDG variables steer both calls into that
 * tree; they belong to the whole process, so they are set before the first call and put back at
 * the end.
 */
#include "web_storage.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace kestova::shell {
namespace {

// A data folder that start-up refuses (others could write it) is not written into by the web storage
// either: nothing is made in it, and the refusal names it.
TEST(WebStorage, ARefusedApplicationFolderGetsNoWebKitFolder) {
  char folder_template[] = "/tmp/kestova-web-storage-XXXXXX";
  ASSERT_NE(::mkdtemp(folder_template), nullptr);
  const std::string base = folder_template;
  const std::string application = base + "/data/com.tolvane.kestova";
  std::filesystem::create_directories(application);
  // Set explicitly because the mode given at creation is subject to the umask.
  ASSERT_EQ(::chmod(application.c_str(), 0770), 0);
  const char* saved_data = std::getenv("XDG_DATA_HOME");
  const char* saved_cache = std::getenv("XDG_CACHE_HOME");
  // Copied now, since setenv may invalidate the text getenv returned; afterwards the pointers only
  // tell unset from empty.
  const std::string old_data = saved_data ? saved_data : "", old_cache = saved_cache ? saved_cache : "";
  ::setenv("XDG_DATA_HOME", (base + "/data").c_str(), 1);
  ::setenv("XDG_CACHE_HOME", (base + "/cache").c_str(), 1);

  Result<WebStorageFolders> refused = prepare_web_storage("com.tolvane.kestova");
  ASSERT_FALSE(refused);
  // rfind from position 0 matches only at the start, so the wording after this prefix is left
  // open.
  EXPECT_EQ(refused.error().rfind("The data folder " + application + " can be written by other users", 0), 0u)
      << refused.error();
  EXPECT_FALSE(std::filesystem::exists(application + "/webkit"));

  // Only the mode changes, so success here ties the refusal to it.
  ASSERT_EQ(::chmod(application.c_str(), 0700), 0);
  Result<WebStorageFolders> made = prepare_web_storage("com.tolvane.kestova");
  ASSERT_TRUE(made) << made.error();
  EXPECT_EQ(made->data, application + "/webkit");
  EXPECT_TRUE(std::filesystem::is_directory(base + "/cache/com.tolvane.kestova/webkit"));

  saved_data ? ::setenv("XDG_DATA_HOME", old_data.c_str(), 1) : ::unsetenv("XDG_DATA_HOME");
  saved_cache ? ::setenv("XDG_CACHE_HOME", old_cache.c_str(), 1) : ::unsetenv("XDG_CACHE_HOME");
  std::filesystem::remove_all(base);
}

}  // namespace
}  // namespace kestova::shell
