// The X11 message box: layout, drawing and its event loop.
#include "platformX86UNIX/x86UNIXMessageBox.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>

#include "platform/platform.h"

// Builds an alert box straight on Xlib. XMessageBox::show loads a font, lets layoutMessageBox turn
// the message and buttons into lines and rectangles, opens a window of that size and then loops
// over its events. The layout is the state shared from there on: the loop writes pointer positions
// and pressed flags into its buttons, and drawBox reads them to pick each button's colours. The
// wrapping and layout steps make no X calls themselves; text is measured through the function
// passed in.
static constexpr S32 ButtonWidth = 60;
static constexpr S32 ButtonHeight = 22;
static constexpr S32 ButtonPitch = 80;

/// Splits the message into lines no wider than limit; no line exceeds the line buffer.
static std::vector<std::string> wrapMessage(const char* message, S32 limit, const TextWidthFn& textWidth)
{
   std::vector<std::string> lines;
   std::string line;
   const U32 maxLine = XMessageBoxLineBufferSize - 1;
   // Also called for an empty line, so "a\n\nb" gives "a", "" and "b". A line feed at the very end
   // adds no extra line.
   auto closeLine = [&]() {
      lines.push_back(line);
      line.clear();
   };
   const char* p = message ? message : "";
   while (*p)
   {
      if (*p == '\n')
      {
         closeLine();
         ++p;
         continue;
      }
      // Spaces only separate words: runs of them collapse to the single space added on joining,
      // and leading ones vanish.
      if (*p == ' ')
      {
         ++p;
         continue;
      }
      const char* end = p;
      while (*end && *end != ' ' && *end != '\n')
         ++end;
      std::string word(p, end);
      p = end;
      // A word the buffer cannot hold is cut into buffer-sized pieces.
      while (!word.empty())
      {
         // With a 2047-byte limit, a 5000-byte word becomes pieces of 2047, 2047 and 906 bytes,
         // each handled like a word of its own.
         std::string piece = word.substr(0, maxLine);
         word.erase(0, piece.size());
         std::string candidate = line.empty() ? piece : line + " " + piece;
         // Only a line that already holds text can be closed here. The first piece on a line is
         // taken whatever its width, since closing an empty line would merely add a blank one.
         if (!line.empty() &&
             (candidate.size() > maxLine || textWidth(candidate.c_str(), U32(candidate.size())) > limit))
         {
            closeLine();
            candidate = piece;
         }
         line = candidate;
      }
   }
   // A null or empty message still yields one empty line, so layoutMessageBox can rely on
   // lines[0].
   if (!line.empty() || lines.empty())
      lines.push_back(line);
   return lines;
}

XMessageBoxLayout layoutMessageBox(const char* message, const std::vector<XMessageBoxButton>& buttons, S32 screenWidth,
                                   S32 screenHeight, S32 fontHeight, const TextWidthFn& textWidth)
{
   XMessageBoxLayout layout;
   const S32 maxWidth = std::min(screenWidth, 800);
   layout.lines = wrapMessage(message, maxWidth - 10, textWidth);
   layout.lineStep = fontHeight + 2;
   const S32 lineCount = S32(layout.lines.size());
   const S32 buttonCount = S32(buttons.size());

   layout.width = 800;
   if (lineCount == 1)
   {
      const std::string& only = layout.lines[0];
      // A single line lets the box shrink. With two buttons and 300 pixels of text this is
      // max(450, 160, 320) = 450.
      layout.width = std::max({450, ButtonPitch * buttonCount, textWidth(only.c_str(), U32(only.size())) + 20});
   }
   // The 60 pixels hold the button row and its margins. With a 14-pixel font and three lines the
   // step is 16 and the height 108; the buttons span 72 to 94, leaving 14 pixels below.
   layout.height = lineCount * layout.lineStep + 60;
   layout.x = (screenWidth - layout.width) / 2;
   layout.y = (screenHeight - layout.height) / 2;

   const S32 buttonTop = layout.lineBaseline0 + (lineCount - 1) * layout.lineStep + 20;
   // Each 80-pixel slot holds a 60-pixel button with 10 pixels on either side. Two buttons in a
   // 450-pixel box start at 155 and 235, leaving 155 pixels free at both ends.
   S32 x = (layout.width - ButtonPitch * buttonCount) / 2 + 10;
   layout.buttons = buttons;
   for (XMessageBoxButton& b : layout.buttons)
   {
      b.x = x;
      b.y = buttonTop;
      b.width = ButtonWidth;
      b.height = ButtonHeight;
      x += ButtonPitch;
   }
   return layout;
}

// Repaints the whole box from the layout on every call, so no drawing state has to survive between
// events.
static void drawBox(Display* mDisplay, Window window, GC gc, XFontStruct* font, const XMessageBoxLayout& layout)
{
   const S32 screen = DefaultScreen(mDisplay);
   const unsigned long black = BlackPixel(mDisplay, screen);
   const unsigned long white = WhitePixel(mDisplay, screen);
   XSetForeground(mDisplay, gc, white);
   XFillRectangle(mDisplay, window, gc, 0, 0, layout.width, layout.height);
   XSetForeground(mDisplay, gc, black);
   for (size_t i = 0; i < layout.lines.size(); ++i)
   {
      const std::string& line = layout.lines[i];
      XDrawString(mDisplay, window, gc, 10, layout.lineBaseline0 + S32(i) * layout.lineStep, line.c_str(),
                  S32(line.size()));
   }
   for (const XMessageBoxButton& b : layout.buttons)
   {
      // Dragging off a pressed button shows it normal again, and dragging back inverts it again,
      // because pressed stays set until the release.
      const bool inverted = b.pressed && b.contains(b.pointerX, b.pointerY);
      XSetForeground(mDisplay, gc, inverted ? black : white);
      XFillRectangle(mDisplay, window, gc, b.x, b.y, b.width, b.height);
      XSetForeground(mDisplay, gc, black);
      XDrawRectangle(mDisplay, window, gc, b.x, b.y, b.width, b.height);
      const S32 labelLen = S32(dStrlen(b.label));
      const S32 labelWidth = XTextWidth(font, b.label, labelLen);
      // Centres the font's height in the button. With ascent 11 and descent 3 the baseline is 15
      // pixels down, so the text spans 4 to 18 of the 22.
      const S32 baseline = b.y + (b.height + font->ascent - font->descent) / 2;
      XSetForeground(mDisplay, gc, inverted ? white : black);
      XDrawString(mDisplay, window, gc, b.x + (b.width - labelWidth) / 2, baseline, b.label, labelLen);
   }
   XFlush(mDisplay);
}

// XIfEvent hands its last argument through unchanged, so the window travels as a pointer to show's
// local variable.
static Bool isEventOf(Display*, XEvent* event, XPointer window)
{
   return event->xany.window == *reinterpret_cast<Window*>(window);
}

// Blocks the caller until the box is answered or closed. Without a display or a usable font it
// returns XMessageBoxNoChoice before creating a window.
S32 XMessageBox::show(const char* title, const char* message, const std::vector<XMessageBoxButton>& buttons)
{
   if (!mDisplay)
      return XMessageBoxNoChoice;
   XFontStruct* font = XLoadQueryFont(mDisplay, "-*-helvetica-medium-r-*-*-12-*-*-*-*-*-*-*");
   if (!font)
      font = XLoadQueryFont(mDisplay, "fixed");
   if (!font)
      return XMessageBoxNoChoice;

   S32 direction, ascent, descent;
   XCharStruct overall;
   // Only the font-wide ascent and descent are used, so the sample text does not matter.
   XTextExtents(font, "foo", 3, &direction, &ascent, &descent, &overall);
   const S32 fontHeight = ascent + descent;

   const S32 screen = DefaultScreen(mDisplay);
   const S32 screenWidth = DisplayWidth(mDisplay, screen);
   const S32 screenHeight = DisplayHeight(mDisplay, screen);
   XMessageBoxLayout layout =
      layoutMessageBox(message, buttons, screenWidth, screenHeight, fontHeight,
                       [font](const char* text, U32 len) { return S32(XTextWidth(font, text, S32(len))); });

   const unsigned long black = BlackPixel(mDisplay, screen);
   const unsigned long white = WhitePixel(mDisplay, screen);
   Window window = XCreateSimpleWindow(mDisplay, RootWindow(mDisplay, screen), layout.x, layout.y, layout.width,
                                       layout.height, 1, black, white);
   // Selected before the window is mapped, so that the first Expose, which triggers the first
   // drawing, is not missed.
   XSelectInput(mDisplay, window, ExposureMask | PointerMotionMask | ButtonPressMask | ButtonReleaseMask);
   // Registering this protocol makes a close request arrive as a ClientMessage instead of the
   // window manager cutting the connection.
   Atom deleteAtom = XInternAtom(mDisplay, "WM_DELETE_WINDOW", False);
   XSetWMProtocols(mDisplay, window, &deleteAtom, 1);
   XSetTransientForHint(mDisplay, window, window);
   XStoreName(mDisplay, window, title ? title : "");
   GC gc = XCreateGC(mDisplay, window, 0, nullptr);
   XSetFont(mDisplay, gc, font->fid);
   XMapWindow(mDisplay, window);
   // Repeats the position after mapping, since a window manager may ignore the one given at
   // creation.
   XMoveWindow(mDisplay, window, layout.x, layout.y);
   XRaiseWindow(mDisplay, window);
   XFlush(mDisplay);

   S32 result = XMessageBoxNoChoice;
   bool done = false;
   while (!done)
   {
      // Only the box's own events: the game window's stay queued for SDL.
      XEvent event;
      XIfEvent(mDisplay, &event, isEventOf, reinterpret_cast<XPointer>(&window));
      switch (event.type)
      {
      // Storing the pointer position here lets the button invert at once, without waiting for a
      // motion event.
      case ButtonPress:
         for (XMessageBoxButton& b : layout.buttons)
         {
            b.pointerX = event.xbutton.x;
            b.pointerY = event.xbutton.y;
            if (b.contains(event.xbutton.x, event.xbutton.y))
               b.pressed = true;
         }
         break;
      // A choice needs press and release on the same button. Pressing one and releasing over
      // another picks neither and clears every pressed flag.
      case ButtonRelease: {
         bool chosen = false;
         for (XMessageBoxButton& b : layout.buttons)
            if (b.pressed && b.contains(event.xbutton.x, event.xbutton.y))
            {
               result = b.id;
               chosen = done = true;
               break;
            }
         if (!chosen)
            for (XMessageBoxButton& b : layout.buttons)
               b.pressed = false;
         break;
      }
      case MotionNotify:
         for (XMessageBoxButton& b : layout.buttons)
         {
            b.pointerX = event.xmotion.x;
            b.pointerY = event.xmotion.y;
         }
         break;
      case ClientMessage:
         // The result is left at XMessageBoxNoChoice.
         if (Atom(event.xclient.data.l[0]) == deleteAtom)
            done = true;
         break;
      default:
         break;
      }
      // Expose has no case of its own; it is served by this redraw, which follows each event until
      // the box is done.
      if (!done)
         drawBox(mDisplay, window, gc, font, layout);
   }

   XUnmapWindow(mDisplay, window);
   XDestroyWindow(mDisplay, window);
   XFreeGC(mDisplay, gc);
   XFreeFont(mDisplay, font);
   // Sends the requests now, so the box disappears even if the caller makes no further X call for
   // a while.
   XFlush(mDisplay);
   return result;
}
