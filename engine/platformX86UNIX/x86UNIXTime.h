// Helpers of the Linux clocks that are worth calling on their own.
#pragma once

#include <time.h>

#include "platform/platform.h"

/// Fills a LocalTime from the C library's broken-down time (months from 0,
/// years since 1900, as the C library counts them).
void convertToLocalTime(const tm& source, LocalTime& out);
