// The Linux platform layer's shared state and its X connection rules.
//
// Concepts:
// - PlatformState is the one platform state record: window and desktop
//   size, the X display and game window, the caption, the program path and
//   the run flags. main creates it; x86UNIXState points at it.
// - X calls of the platform layer (message boxes, the key character table,
//   the clipboard) run on SDL's own X connection while holding SDL's display
//   lock, or, when SDL has none, on a connection opened for the call.
//   XDisplayScope does exactly that; never hold it across SDL event calls.
//
// Rules: main thread only.
#pragma once

#include "platform/types.h"

// The X types without Xlib's macros (None, Bool, Status ...) in every includer.
typedef struct _XDisplay Display;
union _XEvent;
typedef unsigned long XWindowId;

constexpr U32 WindowTitleSize = 40;

struct PlatformState
{
   S32 desktopWidth = 0;
   S32 desktopHeight = 0;
   S32 windowWidth = 800;
   S32 windowHeight = 600;
   S32 desktopBitsPerPixel = 16;
   Display* display = nullptr; ///< SDL's X connection, or none
   XWindowId window = 0;       ///< the game window once a video mode is set
   void* screen = nullptr;     ///< the X screen record of the default screen
   S32 screenNumber = 0;
   /// The caption: at most WindowTitleSize - 1 characters and its terminator.
   char windowTitle[WindowTitleSize] = "Halcyne";
   char exePath[4096] = "";
   char exeName[40] = "";
   bool windowOpen = false;
   bool appActive = false;
   bool mouseLocked = false;
   bool xDisplayAvailable = false;
   bool dedicated = false;
   bool cdAudio = false;
   bool dedicatedSleep = false;
   U32 virtualTimeMs = 0;
   /// SDL's display lock and unlock routines (none without SDL's display).
   void (*lockDisplay)() = nullptr;
   void (*unlockDisplay)() = nullptr;
};

/// The record; main creates it (library tests create their own).
extern PlatformState* x86UNIXState;

/// Fills display, the lock routines, the screen, the desktop size and depth
/// (24 stored as 32) from SDL's window-manager information; SDL's video must
/// be initialised. False when SDL names no X display.
bool x86UNIXReadDisplayFromSDL();

/// The X connection for one sequence of X calls (see the folder header).
class XDisplayScope
{
public:
   XDisplayScope();
   ~XDisplayScope();
   XDisplayScope(const XDisplayScope&) = delete;
   XDisplayScope& operator=(const XDisplayScope&) = delete;

   /// None when no display could be had.
   Display* display() const { return mDisplay; }

private:
   Display* mDisplay = nullptr;
   bool mOwnConnection = false;
   bool mLocked = false;
};

/// Answers another program's request for our "CLIPBOARD" text (the platform
/// pass calls it for every X selection request SDL hands on).
void x86UNIXHandleSelectionRequest(Display* display, const _XEvent& selectionRequest);
