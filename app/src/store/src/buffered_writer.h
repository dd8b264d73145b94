// A write buffer in front of a file, so that many small texts become few system calls.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "kestova/common/result.h"
#include "kestova/platform/exclusive_file.h"

namespace kestova::detail {

class BufferedWriter {
 public:
  BufferedWriter(ExclusiveFile& file, std::size_t capacity) : file_(file), capacity_(capacity) {
    buffer_.reserve(capacity);
  }

  // Buffers `bytes`; a text at least as large as the buffer goes to the file directly.
  Status write(std::string_view bytes);
  // Writes what is buffered.
  Status flush();

 private:
  ExclusiveFile& file_;
  std::size_t capacity_;
  std::string buffer_;
};

}  // namespace kestova::detail
