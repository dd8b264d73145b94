/*
 * Gathers small writes in memory; the caller must end with a flush, since no destructor does it.
 */
#include "buffered_writer.h"

namespace kestova::detail {

Status BufferedWriter::write(std::string_view bytes) {
  if (buffer_.size() + bytes.size() > capacity_) {
    if (auto flushed = flush(); !flushed) return flushed;
  }
  if (bytes.size() >= capacity_) return file_.write_all(bytes);
  buffer_.append(bytes);
  return {};
}

Status BufferedWriter::flush() {
  if (buffer_.empty()) return {};
  auto written = file_.write_all(buffer_);
  // Dropped even after a failed write, so a later flush never repeats bytes.
  buffer_.clear();
  return written;
}

}  // namespace kestova::detail
