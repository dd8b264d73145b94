// The report's temporary file: ".tmp" and six random letters or digits, created new beside the
// destination, and deleted by its destructor unless it was moved onto the destination.
#pragma once

#include <string>

#include "kestova/common/result.h"
#include "kestova/platform/exclusive_file.h"

namespace kestova::detail {

class TemporaryFile {
 public:
  // Tries fresh random names while the name is taken; any other failure is the operating-system text.
  static Result<TemporaryFile> create_in(const std::string& folder);

  TemporaryFile(TemporaryFile&& other) noexcept;
  TemporaryFile& operator=(TemporaryFile&&) = delete;
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;
  ~TemporaryFile();

  ExclusiveFile& file() { return file_; }
  const std::string& path() const { return path_; }
  // After a successful move onto the destination there is nothing left to delete.
  void mark_persisted() { persisted_ = true; }

 private:
  TemporaryFile(std::string path, ExclusiveFile file) : path_(std::move(path)), file_(std::move(file)) {}

  std::string path_;
  ExclusiveFile file_;
  bool persisted_ = false;
};

}  // namespace kestova::detail
