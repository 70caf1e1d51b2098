/*
 * Tests the pointer before its first character, then plays through gFMODManager.
 */
#include "gui/controls/guiControlSound.h"

#include "audio/fmodManager.h"

void playProfileSound(const char* eventName)
{
   if (eventName && eventName[0])
      gFMODManager.playEvent(eventName);
}
