// Build information (the build tag, the change list and the link stamp,
// all fixed when the program is built) and the local-time text scripts use.
#pragma once

#include "platform/platform.h"

/// "month/day/year -- hh:mm:ss" and a line break, e.g. "3/5/2008 -- 09:07:03\n".
void formatLocalTimeString(const LocalTime& time, char* buffer, U32 bufferSize);

/// Which sources this build was made from (the "getBuildChangeList" text).
const char* getBuildChangeList();
