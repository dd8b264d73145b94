// The common library: what every subsystem shares. Nothing here touches the operating system but the clock.
#pragma once

#include "kestova/common/clock.h"
#include "kestova/common/json_writer.h"
#include "kestova/common/result.h"
#include "kestova/common/saturating.h"
#include "kestova/common/utf8.h"
#include "kestova/common/white_space.h"
