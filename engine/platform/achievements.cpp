/*
 * Fills the achievement interface with stubs: start-up reports success and the console functions
 * accept their calls without effect.
 */
#include "platform/achievements.h"

#include "console/console.h"

namespace Achievements
{
bool init() { return true; }
void shutdown() {}
void process() {}
} // namespace Achievements

ConsoleFunction(WriteAchievement, void, 2, 2, "") {}
ConsoleFunction(FlushSavedAchievements, void, 1, 1, "") {}
ConsoleFunction(ResetSavedAchievements, void, 1, 1, "") {}
