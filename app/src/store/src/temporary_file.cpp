#include "temporary_file.h"

#include <array>
#include <cerrno>
#include <utility>

#include "kestova/platform/file_ops.h"
#include "kestova/platform/secure_random.h"

namespace kestova::detail {

namespace {

constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr std::size_t kRandomLength = 6;
// 62^6 names: a folder where this many tries all collide is full of our names or hostile.
constexpr int kMaxAttempts = 1000;

Result<std::string> random_name() {
  std::string name = ".tmp";
  // Bytes from 248 up are dropped so that every character is equally likely (248 = 4 * 62).
  std::array<std::uint8_t, 32> bytes{};
  while (name.size() < 4 + kRandomLength) {
    if (auto filled = fill_secure_random(bytes); !filled) return std::move(filled).take_error();
    for (std::uint8_t byte : bytes) {
      if (byte >= 248 || name.size() == 4 + kRandomLength) continue;
      name += kAlphabet[byte % kAlphabet.size()];
    }
  }
  return name;
}

}  // namespace

Result<TemporaryFile> TemporaryFile::create_in(const std::string& folder) {
  const std::string prefix = folder.back() == '/' ? folder : folder + "/";
  OsError error = os_error(EEXIST);
  for (int attempt = 0; attempt < kMaxAttempts; ++attempt) {
    auto name = random_name();
    if (!name) return std::move(name).take_error();
    std::string path = prefix + *name;
    // Readable by its owner only, as the data folder: the report lists every scanned path.
    ExclusiveFile file = ExclusiveFile::create(path, 0600, error);
    if (file.is_open()) return TemporaryFile(std::move(path), std::move(file));
    if (error.code != EEXIST) break;
  }
  return make_error(error.text);
}

TemporaryFile::TemporaryFile(TemporaryFile&& other) noexcept
    : path_(std::move(other.path_)), file_(std::move(other.file_)), persisted_(std::exchange(other.persisted_, true)) {}

TemporaryFile::~TemporaryFile() {
  (void)file_.close();
  if (!persisted_) (void)remove_file(path_);  // best effort: nothing else can be done on this path
}

}  // namespace kestova::detail
