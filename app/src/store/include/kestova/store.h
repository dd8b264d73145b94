// The scan store: the records and their JSON forms, the readers, scans.db, browsing and search, the rebuild
// of totals, start-up recovery and the JSON scan report. Include the small headers for less.
#pragma once

#include "kestova/store/argument_error.h"
#include "kestova/store/browse.h"
#include "kestova/store/database.h"
#include "kestova/store/kept_statements.h"
#include "kestova/store/read_messages.h"
#include "kestova/store/rebuild.h"
#include "kestova/store/record_json.h"
#include "kestova/store/record_readers.h"
#include "kestova/store/records.h"
#include "kestova/store/repair.h"
#include "kestova/store/scan_ending.h"
#include "kestova/store/scan_export.h"
#include "kestova/store/sqlite.h"
#include "kestova/store/startup.h"
