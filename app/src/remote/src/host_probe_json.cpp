/*
 * Writes the probe as one JSON object with a fixed key order, through a chained JsonWriter that
 * appends to the returned string.
 */
#include "kestova/common/json_writer.h"
#include "kestova/remote/host_keys.h"

namespace kestova {

std::string serialize_host_probe(const HostProbe& probe) {
  std::string out;
  JsonWriter(out)
      .begin_object()
      .key("host")
      .string(probe.host)
      .key("port")
      .number(static_cast<std::uint64_t>(probe.port))
      .key("fingerprint")
      .string(probe.fingerprint)
      .key("keyLine")
      .string(probe.keyLine)
      .key("trusted")
      .boolean(probe.trusted)
      .end_object();
  return out;
}

}  // namespace kestova
