/*
 * Prepares the store and only then places the state, so after a failure managed is left as it was.
 */
#include "kestova/service/startup.h"

#include "kestova/store/startup.h"

namespace kestova {

Status init_store(ManagedState& managed) {
  Result<StorePaths> paths = prepare_store();
  if (!paths) return std::move(paths).take_error();
  managed.place(make_app_state(std::move(paths->db_path), std::move(paths->known_hosts_path), paths->access,
                               std::move(paths->repair_notes)));
  return {};
}

}  // namespace kestova
