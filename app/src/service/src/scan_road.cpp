/*
 * Sends an "ssh" request to the remote scan and every other kind to the local walk, the only one
 * given the idle hook.
 */
#include "kestova/remote/remote_session.h"
#include "kestova/scanner.h"
#include "kestova/service/scan_job.h"
#include "walk_thread.h"

namespace kestova {

Status run_scan_road(const ScanRequest& request, const std::string& known_hosts_path, const CancelFlag& cancel_flag,
                     const ScanEventSink& sink, const IdleCommit& idle) {
  if (request.kind == "ssh") return run_ssh_scan(request, known_hosts_path, cancel_flag, sink);
  return walk_on_own_thread(request.root, cancel_flag, sink, idle);
}

}  // namespace kestova
