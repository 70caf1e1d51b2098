// The plain X11 message box behind the alerts: it works even while the GL
// window is full screen or holds the input grab.
//
// layoutMessageBox is the whole geometry as a pure function of the message,
// the buttons and the font's measure; XMessageBox draws that layout and runs
// its own event loop until a button is chosen or the window manager closes it.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/types.h"
#include "platformX86UNIX/platformX86UNIX.h"

/// Button ids a box answers; a box closed without a choice answers -1.
enum XMessageBoxId : S32
{
   XMessageBoxNoChoice = -1,
   XMessageBoxOK = 1,
   XMessageBoxCancel = 2,
   XMessageBoxRetry = 3,
};

struct XMessageBoxButton
{
   char label[100] = "";
   S32 id = 0;
   S32 x = 0, y = 0, width = 0, height = 0;
   S32 pointerX = -1, pointerY = -1; ///< last pointer position seen over the box
   bool pressed = false;

   bool contains(S32 px, S32 py) const { return px >= x && px < x + width && py >= y && py < y + height; }
};

struct XMessageBoxLayout
{
   std::vector<std::string> lines;
   S32 width = 0;
   S32 height = 0;
   S32 x = 0, y = 0;       ///< the box centred on the screen
   S32 lineBaseline0 = 20; ///< baseline of line i is lineBaseline0 + i * lineStep
   S32 lineStep = 0;
   std::vector<XMessageBoxButton> buttons; ///< rectangles filled in
};

/// Pixel width of a text of len bytes in the box's font.
using TextWidthFn = std::function<S32(const char* text, U32 len)>;

/// Longest line (in bytes) the box builds; longer words are cut there.
constexpr U32 XMessageBoxLineBufferSize = 2048;

/// Wraps the message at spaces (and line feeds) to maxWidth - 10 pixels and
/// places the box and its buttons.
XMessageBoxLayout layoutMessageBox(const char* message, const std::vector<XMessageBoxButton>& buttons, S32 screenWidth,
                                   S32 screenHeight, S32 fontHeight, const TextWidthFn& textWidth);

class XMessageBox
{
public:
   explicit XMessageBox(Display* display) : mDisplay(display) {}

   /// Shows the box and waits; the chosen button's id, or -1.
   S32 show(const char* title, const char* message, const std::vector<XMessageBoxButton>& buttons);

private:
   Display* mDisplay;
};
