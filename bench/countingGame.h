// An application object for the platform benchmarks: it counts what is
// posted to it and keeps nothing, so a pass measures the platform alone.
#pragma once

#include "platform/gameInterface.h"

namespace benchSupport
{
class CountingGame : public GameInterface
{
public:
   void postEvent(const Event&) override { posted++; }
   U64 posted = 0;
};
} // namespace benchSupport
