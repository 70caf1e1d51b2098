// Console functions of the frame allocator.
#include "console/console.h"
#include "core/frameAllocator.h"

/// The highest water mark reached since start-up.
ConsoleFunction(getMaxFrameAllocation, S32, 1, 1, "") { return S32(FrameAllocator::getHighWaterMark()); }
