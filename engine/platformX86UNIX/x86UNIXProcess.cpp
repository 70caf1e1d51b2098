#include <SDL/SDL.h>
#include <SDL/SDL_syswm.h>
#include <ctime>

#include "console/console.h"
#include "net/net.h"
#include "platform/gameInterface.h"
#include "platform/platformInput.h"
#include "platform/platformProcess.h"
#include "platform/platformRedBook.h"
#include "platformX86UNIX/platformX86UNIX.h"
#include "platformX86UNIX/x86UNIXInputManager.h"
#include "platformX86UNIX/x86UNIXStdConsole.h"

namespace
{
/// The most window events one pass takes from SDL.
constexpr int MaxWindowEvents = 255;
/// The idle pause, in microseconds.
constexpr long IdlePauseMicroseconds = 3000;
/// The user event code the window posts to ask for a focus check.
constexpr int FocusCheckEventCode = 1;

void idlePause()
{
   const long nanoseconds = IdlePauseMicroseconds * 1000;
   // nanosleep refuses a nanosecond field of one second or more.
   const timespec pause = {nanoseconds / 1000000000L, nanoseconds % 1000000000L};
   nanosleep(&pause, nullptr);
}

/// Follows the window's focus: input is reactivated when the window is both
/// active and focused again, and deactivated (when the mouse was locked) when
/// it loses either.
void checkFocus(PlatformState& state)
{
   const U8 appState = SDL_GetAppState();
   const bool activeAndFocused = (appState & SDL_APPACTIVE) && (appState & SDL_APPINPUTFOCUS);
   if ((!state.appActive || !Input::isActive()) && activeAndFocused)
   {
      state.appActive = true;
      Input::reactivate();
      return;
   }
   if (state.appActive && !activeAndFocused)
   {
      if (state.mouseLocked)
         Input::deactivate();
      state.appActive = false;
   }
}

/// No window (a dedicated server included): pause unless there is a reason to hurry.
void processWithoutWindow(const PlatformState* state)
{
   if (Game && Game->isJournalReading())
      return;
   if (!(state && state->dedicatedSleep))
   {
      const S32 humans = Con::getIntVariable("Server::PlayerCount") - Con::getIntVariable("Server::BotCount");
      if (humans > 0)
         return;
   }
   idlePause();
}

void postQuit()
{
   QuitEvent quit;
   quit.type = QuitEventType;
   quit.size = sizeof(QuitEvent);
   if (Game)
      Game->postEvent(quit);
}

/// Takes the window events from SDL's queue; keyboard, mouse and joystick
/// events stay there for the input manager.
void processWindowEvents(PlatformState& state)
{
   SDL_PumpEvents();
   SDL_Event events[MaxWindowEvents];
   const U32 mask = SDL_ACTIVEEVENTMASK | SDL_QUITMASK | SDL_SYSWMEVENTMASK | SDL_VIDEORESIZEMASK |
                    SDL_VIDEOEXPOSEMASK | SDL_EVENTMASK(SDL_USEREVENT);
   const int count = SDL_PeepEvents(events, MaxWindowEvents, SDL_GETEVENT, mask);
   for (int i = 0; i < count; i++)
   {
      const SDL_Event& event = events[i];
      switch (event.type)
      {
      case SDL_ACTIVEEVENT:
         checkFocus(state);
         break;
      case SDL_QUIT:
         postQuit();
         return; // the rest of this burst is dropped
      case SDL_SYSWMEVENT:
         if (event.syswm.msg && event.syswm.msg->event.xevent.type == SelectionRequest)
            x86UNIXHandleSelectionRequest(state.display, event.syswm.msg->event.xevent);
         break;
      case SDL_VIDEORESIZE:
      case SDL_VIDEOEXPOSE:
         if (Game)
            Game->refreshWindow();
         break;
      case SDL_USEREVENT:
         if (event.user.code == FocusCheckEventCode)
         {
            checkFocus(state);
            if (state.mouseLocked)
            {
               SDL_Event motion;
               SDL_PeepEvents(&motion, 1, SDL_GETEVENT, SDL_MOUSEMOTIONMASK);
            }
         }
         break;
      default:
         break;
      }
   }
}
} // namespace

void PlatformProcess()
{
   StdConsole::process();
   PlatformState* state = x86UNIXState;
   if (!state || !state->windowOpen)
   {
      processWithoutWindow(state);
      return;
   }
   processWindowEvents(*state);
   Input::process();
   RedBook::checkPlayback();
   if (!state->appActive)
      idlePause();
}

void Platform::setMouseLocked(bool locked)
{
   if (x86UNIXState)
      x86UNIXState->mouseLocked = locked;
   UInputManager* manager = dynamic_cast<UInputManager*>(Input::getManager());
   if (manager && manager->isEnabled() && manager->isActive())
      manager->lockMouse(locked);
}
