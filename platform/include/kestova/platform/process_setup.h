// What every program of ours does on its first line.
#pragma once

namespace kestova {

// Ignores SIGPIPE, so that a write to a child that has gone fails instead of killing the program, and
// raises the open-file soft limit to the hard limit, because the walk holds one descriptor per open
// directory and a deep tree must still scan.
void prepare_process();

}  // namespace kestova
