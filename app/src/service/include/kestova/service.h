// The scan service: the coordinator (one scan at a time, cancel flags), the scan job and its event sink,
// the set-up hook and the command layer that the desktop shell calls.
#pragma once

#include "kestova/service/app_state.h"
#include "kestova/service/commands.h"
#include "kestova/service/coordinator.h"
#include "kestova/service/default_root.h"
#include "kestova/service/managed_state.h"
#include "kestova/service/root_rules.h"
#include "kestova/service/scan_id.h"
#include "kestova/service/scan_job.h"
#include "kestova/service/startup.h"
#include "kestova/service/task_runtime.h"
