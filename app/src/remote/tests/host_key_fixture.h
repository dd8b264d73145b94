// Test helper: synthetic host keys in SSH wire form, Base64-encoded, and temporary trusted-host files.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <string_view>

#include "../src/base64_text.h"

namespace kestova::test_support {

inline std::string wire_string(std::string_view bytes) {
  std::string out;
  const auto n = static_cast<std::uint32_t>(bytes.size());
  for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((n >> shift) & 0xFF);
  out += bytes;
  return out;
}

// An Ed25519 public key blob whose 32 key bytes all hold `fill`; ssh-keygen accepts it.
inline std::string ed25519_key(char fill) {
  return base64_encode(wire_string("ssh-ed25519") + wire_string(std::string(32, fill)));
}

inline std::string read_whole(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

inline void write_whole(const std::filesystem::path& path, std::string_view text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

// A fresh folder under the temporary directory, removed at the end of the test.
class TempFolder {
 public:
  TempFolder() {
    // Test cases run as parallel processes: a random name keeps their folders apart.
    std::random_device random;
    do {
      path_ = std::filesystem::temp_directory_path() /
              ("kestova-test-" + std::to_string(random()) + "-" + std::to_string(random()));
    } while (!std::filesystem::create_directory(path_));
  }
  ~TempFolder() { std::filesystem::remove_all(path_); }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace kestova::test_support
