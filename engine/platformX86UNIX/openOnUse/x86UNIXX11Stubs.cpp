// X11 opened on first use (openOnUse.h): one line a function the engine calls.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "openOnUse.h"

namespace
{
// Gives the platform layer the Xlib functions it calls, under their usual names, with the x11
// object as the one way to the library. The list macro describes each function and is expanded
// once into stubs, so a clipboard call such as XGetSelectionOwner enters its stub here and goes on
// through x11 to Xlib. Display pointers passed in may come from SDL's own connection, as
// XDisplayScope describes, so the library named here must agree with the Xlib that SDL uses about
// what lies behind them. Memory that Xlib hands out, such as the property data the clipboard
// reads, goes back through the XFree stub to the same library.
OpenOnUseLibrary x11("libX11.so.6", "its message boxes, keyboard text and clipboard");
} // namespace

// X(result, name, (parameters), (arguments))
#define X11_STUB_FUNCTIONS(X)                                                                                         \
   X(int, XChangeProperty,                                                                                            \
     (Display * a0, Window a1, Atom a2, Atom a3, int a4, int a5, const unsigned char* a6, int a7),                    \
     (a0, a1, a2, a3, a4, a5, a6, a7))                                                                                \
   X(int, XCheckTypedWindowEvent, (Display * a0, Window a1, int a2, XEvent* a3), (a0, a1, a2, a3))                    \
   X(int, XCloseDisplay, (Display * a0), (a0))                                                                        \
   X(int, XConvertSelection, (Display * a0, Atom a1, Atom a2, Atom a3, Window a4, Time a5), (a0, a1, a2, a3, a4, a5)) \
   X(GC, XCreateGC, (Display * a0, Drawable a1, unsigned long a2, XGCValues* a3), (a0, a1, a2, a3))                   \
   X(Window, XCreateSimpleWindow,                                                                                     \
     (Display * a0, Window a1, int a2, int a3, unsigned int a4, unsigned int a5, unsigned int a6, unsigned long a7,   \
      unsigned long a8),                                                                                              \
     (a0, a1, a2, a3, a4, a5, a6, a7, a8))                                                                            \
   X(int, XDestroyWindow, (Display * a0, Window a1), (a0, a1))                                                        \
   X(int, XDrawRectangle, (Display * a0, Drawable a1, GC a2, int a3, int a4, unsigned int a5, unsigned int a6),       \
     (a0, a1, a2, a3, a4, a5, a6))                                                                                    \
   X(int, XDrawString, (Display * a0, Drawable a1, GC a2, int a3, int a4, const char* a5, int a6),                    \
     (a0, a1, a2, a3, a4, a5, a6))                                                                                    \
   X(int, XFillRectangle, (Display * a0, Drawable a1, GC a2, int a3, int a4, unsigned int a5, unsigned int a6),       \
     (a0, a1, a2, a3, a4, a5, a6))                                                                                    \
   X(int, XFlush, (Display * a0), (a0))                                                                               \
   X(int, XFree, (void* a0), (a0))                                                                                    \
   X(int, XFreeFont, (Display * a0, XFontStruct * a1), (a0, a1))                                                      \
   X(int, XFreeGC, (Display * a0, GC a1), (a0, a1))                                                                   \
   X(Window, XGetSelectionOwner, (Display * a0, Atom a1), (a0, a1))                                                   \
   X(int, XGetWindowProperty,                                                                                         \
     (Display * a0, Window a1, Atom a2, long a3, long a4, int a5, Atom a6, Atom* a7, int* a8, unsigned long* a9,      \
      unsigned long* a10, unsigned char** a11),                                                                       \
     (a0, a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11))                                                              \
   X(int, XIfEvent, (Display * a0, XEvent * a1, int (*a2)(Display*, XEvent*, XPointer), XPointer a3),                 \
     (a0, a1, a2, a3))                                                                                                \
   X(Atom, XInternAtom, (Display * a0, const char* a1, int a2), (a0, a1, a2))                                         \
   X(KeyCode, XKeysymToKeycode, (Display * a0, KeySym a1), (a0, a1))                                                  \
   X(XFontStruct*, XLoadQueryFont, (Display * a0, const char* a1), (a0, a1))                                          \
   X(int, XLookupString, (XKeyEvent * a0, char* a1, int a2, KeySym* a3, XComposeStatus* a4), (a0, a1, a2, a3, a4))    \
   X(int, XMapWindow, (Display * a0, Window a1), (a0, a1))                                                            \
   X(int, XMoveWindow, (Display * a0, Window a1, int a2, int a3), (a0, a1, a2, a3))                                   \
   X(Display*, XOpenDisplay, (const char* a0), (a0))                                                                  \
   X(int, XRaiseWindow, (Display * a0, Window a1), (a0, a1))                                                          \
   X(int, XSelectInput, (Display * a0, Window a1, long a2), (a0, a1, a2))                                             \
   X(int, XSendEvent, (Display * a0, Window a1, int a2, long a3, XEvent* a4), (a0, a1, a2, a3, a4))                   \
   X(XErrorHandler, XSetErrorHandler, (XErrorHandler a0), (a0))                                                       \
   X(int, XSetFont, (Display * a0, GC a1, Font a2), (a0, a1, a2))                                                     \
   X(int, XSetForeground, (Display * a0, GC a1, unsigned long a2), (a0, a1, a2))                                      \
   X(int, XSetSelectionOwner, (Display * a0, Atom a1, Window a2, Time a3), (a0, a1, a2, a3))                          \
   X(int, XSetTransientForHint, (Display * a0, Window a1, Window a2), (a0, a1, a2))                                   \
   X(int, XSetWMProtocols, (Display * a0, Window a1, Atom * a2, int a3), (a0, a1, a2, a3))                            \
   X(int, XStoreName, (Display * a0, Window a1, const char* a2), (a0, a1, a2))                                        \
   X(int, XSync, (Display * a0, int a1), (a0, a1))                                                                    \
   X(int, XTextExtents, (XFontStruct * a0, const char* a1, int a2, int* a3, int* a4, int* a5, XCharStruct* a6),       \
     (a0, a1, a2, a3, a4, a5, a6))                                                                                    \
   X(int, XTextWidth, (XFontStruct * a0, const char* a1, int a2), (a0, a1, a2))                                       \
   X(int, XUnmapWindow, (Display * a0, Window a1), (a0, a1))

// Puts x11 in front of the four fields of an entry, so that X(int, XFlush, (Display * a0), (a0))
// becomes OPEN_ON_USE_STUB(x11, int, XFlush, (Display * a0), (a0)). The inner parentheses make
// each list one macro argument however long it is: XGetWindowProperty passes twelve parameters, a0
// to a11, as a single field. The list's own parameter X is replaced where it stands as a whole
// word, so names that merely begin with that letter, such as XFlush or XFree, are left alone. x11
// is local to this source file, so the macro is of use nowhere else.
#define X11_STUB(result, name, parameters, arguments) OPEN_ON_USE_STUB(x11, result, name, parameters, arguments)
// Turns each entry into its stub. Where Xlib declares Bool or Status the list writes int, which is
// the same type, as in the results of XCheckTypedWindowEvent and XSetWMProtocols. Take care with
// order when adding or changing an entry: Atom, Window and Time are all unsigned long, so in
// XConvertSelection the compiler would accept a4 and a5 exchanged and the request would carry a
// time as its window. Count the arguments against the parameters as well; XCreateSimpleWindow
// needs nine, a0 to a8. XLookupString and its XComposeStatus come from Xutil.h, which is why that
// header is included beside Xlib.h.
X11_STUB_FUNCTIONS(X11_STUB)
#undef X11_STUB
