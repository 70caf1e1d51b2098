// Window services of the Linux build: alerts, the window and its caption,
// the single-instance lock, the web browser and the platform's random number.
#include <SDL/SDL.h>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "console/console.h"
#include "console/stringStack.h"
#include "math/mRandom.h"
#include "platform/gameInterface.h"
#include "platform/platform.h"
#include "platform/platformAlerts.h"
#include "platform/platformAssert.h"
#include "platform/platformVideo.h"
#include "platform/platformWindow.h"
#include "platformX86UNIX/platformX86UNIX.h"
#include "platformX86UNIX/x86UNIXMessageBox.h"
#include "platformX86UNIX/x86UNIXStdConsole.h"
#include "platformX86UNIX/x86UNIXUtils.h"

// Optional hook, skipped while null. initWindow calls it once the display device is up, and a
// false result ends the program with status 1.
bool (*gInitShaderSystem)() = nullptr;

// ---- alerts ------------------------------------------------------------------------

/// Leaves full screen, shows the cursor and releases the grab while a box is up.
class AlertScreenState
{
public:
   // The three states are read before the first of them is changed, so the destructor puts back
   // just what was altered here. Without an initialised video system or a surface, mSurface stays
   // null and both ends do nothing.
   AlertScreenState()
   {
      SDL_Surface* surface = SDL_WasInit(SDL_INIT_VIDEO) ? SDL_GetVideoSurface() : nullptr;
      if (!surface)
         return;
      mFullScreen = Video::isFullScreen();
      mCursorHidden = SDL_ShowCursor(SDL_QUERY) == SDL_DISABLE;
      mGrabbed = SDL_WM_GrabInput(SDL_GRAB_QUERY) == SDL_GRAB_ON;
      mSurface = surface;
      if (mFullScreen)
         SDL_WM_ToggleFullScreen(surface);
      if (mCursorHidden)
         SDL_ShowCursor(SDL_ENABLE);
      if (mGrabbed)
         SDL_WM_GrabInput(SDL_GRAB_OFF);
   }
   ~AlertScreenState()
   {
      if (!mSurface)
         return;
      // SDL offers a toggle and not a set, so this call must match one made in the constructor; an
      // unmatched one would flip the mode the wrong way.
      if (mFullScreen)
         SDL_WM_ToggleFullScreen(mSurface);
      if (mCursorHidden)
         SDL_ShowCursor(SDL_DISABLE);
      if (mGrabbed)
         SDL_WM_GrabInput(SDL_GRAB_ON);
   }

private:
   SDL_Surface* mSurface = nullptr;
   bool mFullScreen = false;
   bool mCursorHidden = false;
   bool mGrabbed = false;
};

static XMessageBoxButton makeButton(const char* label, S32 id)
{
   XMessageBoxButton b;
   dStrcpyBounded(b.label, sizeof(b.label), label);
   b.id = id;
   return b;
}

namespace
{
bool gAlertsUnattended = false;

/// The alert as a text line: on the terminal console while it runs, else on
/// standard output.
void printAlert(const char* title, const char* message)
{
   // Both conditions are needed: the console system has to be running and the terminal console has
   // to be showing its output. Otherwise the line goes to standard output and is flushed, so it is
   // out before a caller such as initWindow ends the process.
   if (Con::isActive() && StdConsole::isEnabled())
      Con::printf("Alert: %s %s", title ? title : "", message ? message : "");
   else
   {
      dPrintf("Alert: %s %s\n", title ? title : "", message ? message : "");
      dFflushStdout();
   }
}
} // namespace

void Platform::setAlertsUnattended(bool unattended) { gAlertsUnattended = unattended; }

bool Platform::areAlertsUnattended()
{
   // A non-empty value of the variable counts, even "0"; set but empty does not. The answer is
   // worked out anew on each call, so it follows a journal that starts or stops being read.
   const char* ci = getenv("CI");
   return gAlertsUnattended || (Game && Game->isJournalReading()) || (ci && ci[0]);
}

/// Runs a box with the buttons; -1 (no choice) without an X display or font,
/// and at once when no one is there to answer.
static S32 runAlert(const char* title, const char* message, const std::vector<XMessageBoxButton>& buttons)
{
   // The state pointer is tested first because the display flag is read through it. With no choice
   // returned, showAlertRetry and showAlertOKCancel both answer false, so an unattended run takes
   // the cancel path.
   if (!x86UNIXState || !x86UNIXState->xDisplayAvailable || Platform::areAlertsUnattended())
   {
      printAlert(title, message);
      return XMessageBoxNoChoice;
   }
   // Declared first so that it is destroyed last: full screen, the cursor and the grab come back
   // after the box and the display scope are gone.
   AlertScreenState screenState;
   XDisplayScope scope;
   XMessageBox box(scope.display());
   return box.show(title, message, buttons);
}

void Platform::showAlert(const char* title, const char* message)
{
   runAlert(title, message, {makeButton("OK", XMessageBoxOK)});
}

bool Platform::showAlertRetry(const char* title, const char* message)
{
   // Anything but the Retry button, including no choice at all, counts as giving up, so a caller
   // looping on this ends when nobody can answer.
   return runAlert(title, message, {makeButton("Retry", XMessageBoxRetry), makeButton("Cancel", XMessageBoxCancel)}) ==
          XMessageBoxRetry;
}

bool Platform::showAlertOKCancel(const char* title, const char* message)
{
   return runAlert(title, message, {makeButton("OK", XMessageBoxOK), makeButton("Cancel", XMessageBoxCancel)}) ==
          XMessageBoxOK;
}

// ---- the window ------------------------------------------------------------------------

// The program's entry defines the full form with its clean-up order.
__attribute__((weak)) void Platform::terminate(S32 status, S32 signal)
{
   // Released explicitly, so removing the lock file does not depend on static destructors running
   // during the exit.
   getProcessLock().release();
   Platform::exitProcess(status);
}

static void storeWindowTitle(const char* title)
{
   if (x86UNIXState)
      dStrcpyBounded(x86UNIXState->windowTitle, sizeof(x86UNIXState->windowTitle), title ? title : "");
}

void Platform::initWindow(const Point2I& initialSize, const char* title)
{
   // The size and title are stored before the device is created, so they can already be read
   // through getWindowSize and getWindowTitle while it starts.
   setWindowSize(U32(initialSize.x), U32(initialSize.y));
   storeWindowTitle(title);
   if (!initDisplayDevice())
      terminate(1, 0);
   if (gInitShaderSystem && !gInitShaderSystem())
   {
      // The device is shut down before the alert is shown, and the program ends once the alert
      // returns.
      if (DisplayDevice* device = Video::getDevice())
         device->shutdown();
      showAlert("Error", "Shader system failed to initialize!\nMake sure your display device drivers are current.\n"
                         "Review the console.log file stored in the local settings directory.");
      terminate(1, 0);
   }
}

void Platform::setWindowTitle(const char* title)
{
   storeWindowTitle(title);
   // The caption is taken from the stored copy, so the window shows the same text that
   // getWindowTitle returns. Before video is initialised the title is just stored.
   if (SDL_WasInit(SDL_INIT_VIDEO))
      SDL_WM_SetCaption(getWindowTitle(), nullptr);
}

const char* Platform::getWindowTitle() { return x86UNIXState ? x86UNIXState->windowTitle : ""; }

Point2I Platform::getWindowSize()
{
   Point2I size;
   if (x86UNIXState)
   {
      size.x = x86UNIXState->windowWidth;
      size.y = x86UNIXState->windowHeight;
   }
   return size;
}

void Platform::setWindowSize(U32 width, U32 height)
{
   if (!x86UNIXState)
      return;
   x86UNIXState->windowWidth = S32(width);
   x86UNIXState->windowHeight = S32(height);
}

Platform::DesktopResolution Platform::getDesktopResolution()
{
   DesktopResolution r;
   if (x86UNIXState)
   {
      r.w = U32(x86UNIXState->desktopWidth);
      r.h = U32(x86UNIXState->desktopHeight);
      r.bpp = U32(x86UNIXState->desktopBitsPerPixel);
   }
   return r;
}

void Platform::enableTextInput() {}
void Platform::disableTextInput() {}

// ---- single-instance lock ------------------------------------------------------------

bool ProcessLock::buildPath(char* out, U32 size, const char* name)
{
   const char* folder = getenv("TMPDIR");
   if (!folder || !*folder)
      folder = "/tmp";
   const S32 n = dSprintf(out, size, "%s/%s.lock", folder, name ? name : "");
   // The length must stay below the size to leave room for the ending NUL: with a 256-byte buffer,
   // 255 characters pass and 256 are refused.
   return n > 0 && U32(n) < size;
}

bool ProcessLock::acquire(const char* name)
{
   // One object has room for one descriptor and one path, so a second acquire is refused even for
   // the same name; overwriting mFd would lose the lock already held.
   if (isHeld())
      return false;
   char path[sizeof(mPath)];
   if (!buildPath(path, sizeof(path), name))
   {
      Con::printf("Couldn't open file: %s", path);
      return false;
   }
   // Never through a link: another user could point it at one of our files.
   const int fd = open(path, O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
   // A symbolic link at the path also ends here, since O_NOFOLLOW makes the open fail.
   if (fd < 0)
   {
      Con::printf("Couldn't open file: %s", path);
      return false;
   }
   // The zeroed start and length mean from the beginning to the end of the file however long it
   // is, so an empty file can be locked too.
   struct flock lock = {};
   lock.l_type = F_WRLCK;
   lock.l_whence = SEEK_SET;
   // F_SETLK returns at once when another process holds the lock. The lock lasts while the
   // descriptor is open, which is why mFd keeps it; closing another descriptor of the same file in
   // this process would drop it as well.
   if (fcntl(fd, F_SETLK, &lock) == 0)
   {
      mFd = fd;
      dStrcpyBounded(mPath, sizeof(mPath), path);
      return true;
   }
   Con::printf("Couldn't lock file: %s, %s", path, strerror(errno));
   struct flock owner = {};
   owner.l_type = F_WRLCK;
   owner.l_whence = SEEK_SET;
   // F_GETLK overwrites the record with the lock that stands in the way. F_UNLCK means the owner
   // let go in the meantime, so there is no pid to print.
   if (fcntl(fd, F_GETLK, &owner) == 0 && owner.l_type != F_UNLCK)
      Con::printf("Lock owned by pid: %d", S32(owner.l_pid));
   Con::printf("Remove the file if lock is stale");
   // The file itself stays, because it belongs to the process that holds the lock.
   close(fd);
   return false;
}

void ProcessLock::release()
{
   // terminate and the destructor can both come here; the second call finds mFd at -1 and returns.
   if (!isHeld())
      return;
   close(mFd);
   mFd = -1;
   unlink(mPath);
   mPath[0] = 0;
}

ProcessLock& getProcessLock()
{
   // Built on first use; its destructor releases the lock at a normal exit.
   static ProcessLock lock;
   return lock;
}

bool Platform::lockSingleInstance(const char* name) { return getProcessLock().acquire(name); }

// ---- web browser -------------------------------------------------------------------------

/// Only web and file addresses, and nothing a program could take for an option.
static bool isBrowsableAddress(const char* url)
{
   if (!url || !*url || url[0] == '-')
      return false;
   static const char* const schemes[] = {"http://", "https://", "file://"};
   for (const char* scheme : schemes)
      if (dStrncasecmp(url, scheme, dStrlen(scheme)) == 0)
         return true;
   return false;
}

bool Platform::openWebBrowser(const char* url)
{
   if (!url || !*url)
      return false;
   if (!isBrowsableAddress(url))
   {
      Con::warnf("Platform::openWebBrowser: refusing to open '%s' (only http, https and file addresses)", url);
      return false;
   }
   const char* preferred = Con::getVariable("Pref::Unix::WebBrowser");
   static const char* const browsers[] = {"konqueror", "mozilla", "netscape", "firefox", "galeon", "opera",
                                          "dillo",     "seamonkey", "epiphany", "amaya", "lynx"};
   const pid_t pid = fork();
   if (pid < 0)
   {
      Con::printf("WARNING: Platform::openWebBrowser failed to fork");
      return false;
   }
   // The parent reports success as soon as the fork worked, so true does not mean that a browser
   // was found. Full screen is left so the browser can be seen.
   if (pid > 0)
   {
      if (Video::isFullScreen())
         Video::toggleFullScreen();
      return true;
   }
   // The child: the address is one argument; no shell ever sees it.
   char* const argv[] = {const_cast<char*>(""), const_cast<char*>(url), nullptr};
   // execvp returns only when it fails, so reaching the next line means the preferred program
   // could not be started, and the list is then tried in order.
   if (preferred && *preferred)
      execvp(preferred, argv);
   for (const char* browser : browsers)
      execvp(browser, argv);
   dPrintf("WARNING: Platform::openWebBrowser: couldn't launch a web browser\n");
   dFflushStdout();
   // _exit skips the exit handlers and static destructors copied from the parent. A plain exit
   // would run the copied ProcessLock's destructor and delete the parent's lock file. It also
   // skips flushing, hence the flush above.
   _exit(255);
}

// ---- random numbers and Unix services --------------------------------------------------

F32 Platform::getRandom()
{
   // nextFloat keeps the draws near 2^31 from rounding up to 1.0 in single precision.
   static MRandomLCG generator;
   return generator.nextFloat();
}

UnixUtils* gUnixUtils = nullptr;

UnixUtils::UnixUtils()
{
   mUname = new struct utsname;
   if (uname(mUname) < 0)
   {
      delete mUname;
      mUname = nullptr;
   }
}

UnixUtils::~UnixUtils() { delete mUname; }

// When standard input is not a terminal tcgetpgrp gives -1, which equals no process group, so the
// answer is true.
bool UnixUtils::inBackground() const { return tcgetpgrp(STDIN_FILENO) != getpgrp(); }

// ---- console functions ----------------------------------------------------------------------

ConsoleFunction(getDesktopResolution, const char*, 1, 1, "")
{
   if (!x86UNIXState || !x86UNIXState->windowOpen)
      return "0 0 0";
   char* buffer = Con::getReturnBuffer(64);
   dSprintf(buffer, 64, "%d %d %d", x86UNIXState->desktopWidth, x86UNIXState->desktopHeight,
            x86UNIXState->desktopBitsPerPixel);
   return buffer;
}

ConsoleFunction(isKoreanBuild, bool, 1, 1, "")
{
   Con::printf("WARNING: isKoreanBuild() is unimplemented");
   return false;
}
