// The achievement service. The game's scripts report achievements through
// console functions; on this platform there is no service behind them, so
// start-up succeeds and everything else does nothing.
#pragma once

namespace Achievements
{
/// Starts the service; true on success (always, here).
bool init();
void shutdown();
/// Called once per main-loop pass, before the events are handled.
void process();
} // namespace Achievements
