// Remote scanning over SSH: the OpenSSH process runner, host keys and the trusted-host file, the remote
// scan session and the embedded helpers.
#pragma once

#include "kestova/remote/detached_thread.h"
#include "kestova/remote/event_line_reader.h"
#include "kestova/remote/helper_scripts.h"
#include "kestova/remote/host_keys.h"
#include "kestova/remote/process_runner.h"
#include "kestova/remote/remote_event_rules.h"
#include "kestova/remote/remote_session.h"
