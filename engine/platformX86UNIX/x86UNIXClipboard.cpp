// The X clipboard: we own "CLIPBOARD" when the game copies, and ask its owner
// to convert it into a property of our window when the game pastes.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <string>

#include "console/console.h"
#include "platform/platform.h"
#include "platform/platformWindow.h"
#include "platformX86UNIX/platformX86UNIX.h"

namespace
{
struct XClipboard
{
   Atom propertyAtom = None;
   Atom clipboardAtom = None;
   /// The text last read from another owner (X's allocation).
   unsigned char* received = nullptr;
   /// The text we offer while we own the selection.
   std::string offered;
   bool initialised = false;

   ~XClipboard()
   {
      if (received)
         XFree(received);
   }
};

XClipboard gClipboard;

/// Longest property read in one go, in 32-bit units.
constexpr long MaxPropertyUnits = 250000;
constexpr U32 ConvertTimeoutMs = 5000;

void initClipboard(Display* display)
{
   if (gClipboard.initialised)
      return;
   gClipboard.propertyAtom = XInternAtom(display, "HALCYNE_CLIPBOARD_ATOM", False);
   gClipboard.clipboardAtom = XInternAtom(display, "CLIPBOARD", False);
   gClipboard.initialised = true;
}

Window gameWindow() { return x86UNIXState ? x86UNIXState->window : 0; }
} // namespace

void x86UNIXHandleSelectionRequest(Display* display, const XEvent& selectionRequest)
{
   const XSelectionRequestEvent& request = selectionRequest.xselectionrequest;
   XDisplayScope lock;
   initClipboard(display);
   XSelectionEvent notify = {};
   notify.type = SelectionNotify;
   notify.display = display;
   notify.requestor = request.requestor;
   notify.selection = request.selection;
   notify.target = XA_STRING;
   notify.property = None;
   notify.time = 0;
   if (request.owner == gameWindow() && request.selection == gClipboard.clipboardAtom)
   {
      notify.property = request.property != None ? request.property : gClipboard.propertyAtom;
      XChangeProperty(display, request.requestor, notify.property, XA_STRING, 8, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(gClipboard.offered.data()),
                      S32(gClipboard.offered.size()));
   }
   XSendEvent(display, request.requestor, False, 0, reinterpret_cast<XEvent*>(&notify));
   XFlush(display);
}

bool Platform::setClipboard(const char* text)
{
   XDisplayScope scope;
   Display* display = scope.display();
   if (!display)
      return true;
   initClipboard(display);
   gClipboard.offered = text ? text : "";
   XSetSelectionOwner(display, gClipboard.clipboardAtom, gameWindow(), CurrentTime);
   XFlush(display);
   return true;
}

/// Reads the converted text out of our window's property; the empty text on any fault.
static const char* readConvertedText(Display* display, const XSelectionEvent& notify)
{
   if (notify.property == None)
      return "";
   if (gClipboard.received)
   {
      XFree(gClipboard.received);
      gClipboard.received = nullptr;
   }
   Atom type = None;
   int format = 0;
   unsigned long count = 0, remaining = 0;
   unsigned char* data = nullptr;
   const int status = XGetWindowProperty(display, gameWindow(), notify.property, 0, MaxPropertyUnits, True, XA_STRING,
                                         &type, &format, &count, &remaining, &data);
   if (status != Success || type != XA_STRING || format != 8 || count == 0 || !data)
   {
      if (data)
         XFree(data);
      return "";
   }
   if (remaining > 0)
      Con::warnf("XClipboard: some data was not retrieved");
   gClipboard.received = data; // X terminates property data
   return reinterpret_cast<const char*>(data);
}

const char* Platform::getClipboard()
{
   XDisplayScope scope;
   Display* display = scope.display();
   const Window window = gameWindow();
   if (!display || !window)
      return "";
   initClipboard(display);
   if (XGetSelectionOwner(display, gClipboard.clipboardAtom) == None)
      return "";
   XConvertSelection(display, gClipboard.clipboardAtom, XA_STRING, gClipboard.propertyAtom, window, CurrentTime);
   XFlush(display);

   // When we are the owner the request is already queued for us.
   XEvent event;
   while (XCheckTypedWindowEvent(display, window, SelectionRequest, &event))
      x86UNIXHandleSelectionRequest(display, event);

   const U32 start = Platform::getRealMilliseconds();
   for (;;)
   {
      // Our own request may reach us only now: answer it while waiting.
      while (XCheckTypedWindowEvent(display, window, SelectionRequest, &event))
         x86UNIXHandleSelectionRequest(display, event);
      if (XCheckTypedWindowEvent(display, window, SelectionNotify, &event))
         return readConvertedText(display, event.xselection);
      if (Platform::getRealMilliseconds() - start > ConvertTimeoutMs)
      {
         Con::warnf("XClipboard: waited too long for owner to convert selection");
         return "";
      }
   }
}
