// Remote scanning over SSH: the OpenSSH process runner, host keys and the trusted-host file.
#pragma once

#include "kestova/remote/detached_thread.h"
#include "kestova/remote/host_keys.h"
#include "kestova/remote/process_runner.h"
