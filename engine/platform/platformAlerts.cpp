// When alerts answer at once (platformAlerts.h): the part of the rules that
// every platform shares.
#include <cstdlib>
#include "platform/gameInterface.h"
#include "platform/platformAlerts.h"

namespace
{
bool gAlertsUnattended = false;
} // namespace

void Platform::setAlertsUnattended(bool unattended) { gAlertsUnattended = unattended; }

bool Platform::areAlertsUnattended()
{
   const char* ci = getenv("CI");
   return gAlertsUnattended || (Game && Game->isJournalReading()) || (ci && ci[0]);
}
