// Window services: the game window, its caption and size, the desktop, the
// single-instance lock, the web browser, the clipboard and the OpenGL start-up
// check. The alerts are in platform/platformAlerts.h.
//
// Rules: main thread only.
#pragma once

#include "math/mPoint.h"
#include "platform/types.h"

namespace Platform
{
struct DesktopResolution
{
   U32 w = 0;
   U32 h = 0;
   U32 bpp = 0;
};

/// Stores the size and title, creates the display device and starts the
/// shader system; a failure ends the process with status 1.
void initWindow(const Point2I& initialSize, const char* title);
/// Keeps at most 39 characters of the title (none: the empty text) and sets the caption.
void setWindowTitle(const char* title);
const char* getWindowTitle();
Point2I getWindowSize();
void setWindowSize(U32 width, U32 height);
DesktopResolution getDesktopResolution();
/// Called by the text-edit controls; nothing to do on Linux.
void enableTextInput();
void disableTextInput();

/// True when this process now holds the lock of that name (see ProcessLock).
bool lockSingleInstance(const char* name);
/// Starts a browser on an http, https or file address; false when nothing was started.
bool openWebBrowser(const char* url);
/// The platform's own random number in [0, 1).
F32 getRandom();

/// Starts the display device from the preferences (shows an alert on failure).
bool initDisplayDevice();
/// Prints the driver report, checks the required extensions and fills the GL capability record.
bool initOpenGLExtensions();
void releaseVertexBuffer(void* buffer);

/// Offers a copy of text on the X "CLIPBOARD" selection.
bool setClipboard(const char* text);
/// The "CLIPBOARD" text (waits up to 5 s for its owner), or the empty text.
/// Valid until the next call.
const char* getClipboard();

/// Ends the process after clean-up (the program's entry supplies the full form).
void terminate(S32 status, S32 signal);
} // namespace Platform

/// Hook of the shader system started by Platform::initWindow; none counts as started.
extern bool (*gInitShaderSystem)();

/// Text name of a font character set id 0-18 ("ansi", "symbol" ...).
const char* getCharSetName(S32 charSet);
