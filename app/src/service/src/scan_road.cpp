#include "kestova/scanner.h"
#include "kestova/service/scan_job.h"

namespace kestova {

Status run_scan_road(const ScanRequest& request, const std::string& known_hosts_path, const CancelFlag& cancel_flag,
                     const ScanEventSink& sink) {
  (void)known_hosts_path;
  if (request.kind == "ssh") return make_error(std::string(kRemoteScanUnavailable));
  return scan_directory(request.root, cancel_flag, sink);
}

}  // namespace kestova
