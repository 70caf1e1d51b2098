// The canvas's script interface: createCanvas, the window title, the release
// hook and the methods of GuiCanvas (all but getContent and getMouseControl
// act on the program's canvas, whatever object they are called on).
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "console/stringStack.h"

#include "gui/core/guiCanvas.h"
#include "platform/platformAssert.h"
#include "platform/platformVideo.h"
#include "platform/platformWindow.h"

namespace
{
/// The lock that keeps a second copy of the game from opening its window.
const char* const CanvasLockName = "HalcyneTest";
const Point2I CanvasWindowSize = {800, 600};

// Keeps a colour part within 0 to 1: -0.2 becomes 0 and 1.4 becomes 1. It returns a copy because
// std::clamp yields a reference, which could point at the parameter.
F32 unit(F32 value) { return std::clamp(value, 0.0f, 1.0f); }

/// The control named by a layer method's argument; none (with the message) when it names none.
GuiControl* findControlArg(const char* method, const char* text)
{
   GuiControl* control = nullptr;
   // The message is printed here, so callers just skip their action on a null result.
   if (!Sim::findObject(text, control))
      Con::errorf("%s(): Invalid control: %s", method, text);
   return control;
}

/// The canvas a method acts on: the program's one, else the object itself.
GuiCanvas* canvasOf(GuiCanvas* object)
{
   GuiCanvas* canvas = GuiCanvas::current();
   return canvas ? canvas : object;
}
} // namespace

bool openProgramCanvas(const char* function, const char* title, GuiCanvas* (*make)(), const char* file, U32 line)
{
   if (GuiCanvas::current())
   {
      // A second canvas is refused; the program goes on with the first.
      char message[128];
      // Built once because both the console and the warning box show it.
      dSprintf(message, sizeof(message), "%s: canvas has already been instantiated", function);
      Con::errorf("%s", message);
      PlatformAssert::processAssert(PlatformAssert::Warning, file, line, message);
      return false;
   }
   // The lock is taken before the window opens, so a second copy stops without showing one.
   if (!Platform::lockSingleInstance(CanvasLockName))
      return false;
   Platform::initWindow(CanvasWindowSize, title);
   // make() runs after this check, so a failure here leaves no canvas object to delete.
   if (!Video::getResolutionList(Video::getDevice()))
      return false;
   GuiCanvas* canvas = make();
   // The canvas becomes current before it is registered, so anything run by the registration that
   // asks for GuiCanvas::current() already finds it.
   setCurrentCanvas(canvas);
   if (!canvas->registerObject("Canvas"))
   {
      // Cleared before the delete, so current() does not hand out a destroyed canvas and a later
      // call is not refused at the first check.
      setCurrentCanvas(nullptr);
      delete canvas;
      return false;
   }
   installCanvasServices();
   return true;
}

ConsoleFunction(createCanvas, bool, 2, 2, "(title) opens the game window with the canvas")
{
   // A lambda without captures converts to the plain function pointer that make needs. The file
   // and line defaults are filled in at this call, so the warning names this place.
   return openProgramCanvas("CreateCanvas", argv[1], [] { return new GuiCanvas; });
}

ConsoleFunction(setCanvasTitle, void, 2, 2, "(title)") { Platform::setWindowTitle(argv[1]); }

ConsoleFunction(enablePrellsCrAPHack, void, 2, 2, "(bool) every left release runs applyCrapColor()")
{
   setCanvasReleaseHook(dAtob(argv[1]));
}

void GuiCanvas::consoleInit() {}

ConsoleMethod(GuiCanvas, getContent, S32, 2, 2, "() id of the content, -1 when none")
{
   GuiControl* content = object->getContent();
   // Scripts must test for -1 here, whereas getMouseControl answers 0 for none.
   return content ? S32(content->getId()) : -1;
}

ConsoleMethod(GuiCanvas, setContent, void, 3, 3, "(control)")
{
   // An empty argument is dropped before the lookup, so it neither changes the content nor prints
   // the error.
   if (!argv[2][0])
      return;
   if (GuiControl* control = findControlArg(argv[0], argv[2]))
      canvasOf(object)->setContent(control);
}

ConsoleMethod(GuiCanvas, pushDialog, void, 3, 4, "(control, [layer])")
{
   if (GuiControl* control = findControlArg(argv[0], argv[2]))
      canvasOf(object)->pushDialog(control, argc > 3 ? dAtoi(argv[3]) : 0);
}

ConsoleMethod(GuiCanvas, popDialog, void, 2, 3, "([control])")
{
   // argc counts the method name and the object, so 2 means no argument: the call then acts on
   // layer 0, just as popLayer() does.
   if (argc < 3)
   {
      canvasOf(object)->popDialogLayer(0);
      return;
   }
   if (GuiControl* control = findControlArg(argv[0], argv[2]))
      canvasOf(object)->popDialog(control);
}

ConsoleMethod(GuiCanvas, popLayer, void, 2, 3, "([layer])")
{
   canvasOf(object)->popDialogLayer(argc > 2 ? dAtoi(argv[2]) : 0);
}

ConsoleMethod(GuiCanvas, cursorOn, void, 2, 2, "()") { canvasOf(object)->setCursorON(true); }
ConsoleMethod(GuiCanvas, cursorOff, void, 2, 2, "()") { canvasOf(object)->setCursorON(false); }

ConsoleMethod(GuiCanvas, setCursor, void, 3, 3, "(cursor)")
{
   GuiCursor* cursor = nullptr;
   // An empty argument skips the lookup and hands a null cursor on; a name that finds nothing
   // leaves the present cursor alone.
   if (argv[2][0] && !Sim::findObject(argv[2], cursor))
   {
      Con::errorf("%s is not a valid cursor.", argv[2]);
      return;
   }
   canvasOf(object)->setCursor(cursor);
}

ConsoleMethod(GuiCanvas, renderFront, void, 3, 3, "(bool)") { canvasOf(object)->setRenderFront(dAtob(argv[2])); }
ConsoleMethod(GuiCanvas, showCursor, void, 2, 2, "()") { canvasOf(object)->showCursor(true); }
ConsoleMethod(GuiCanvas, hideCursor, void, 2, 2, "()") { canvasOf(object)->showCursor(false); }
ConsoleMethod(GuiCanvas, isCursorOn, bool, 2, 2, "()") { return canvasOf(object)->isCursorON(); }
ConsoleMethod(GuiCanvas, isCursorShown, bool, 2, 2, "()") { return canvasOf(object)->isCursorShown(); }

ConsoleMethod(GuiCanvas, filterHiddenCursorEvents, void, 3, 3, "(bool)")
{
   canvasOf(object)->setFilterHiddenCursorEvents(dAtob(argv[2]));
}

ConsoleMethod(GuiCanvas, repaint, void, 2, 2, "()") { canvasOf(object)->repaint(); }
ConsoleMethod(GuiCanvas, reset, void, 2, 2, "()") { canvasOf(object)->resetUpdateRegions(); }

ConsoleMethod(GuiCanvas, getCursorPos, const char*, 2, 2, "()")
{
   const Point2F point = canvasOf(object)->getCursorPos();
   // %g prints at most six significant digits, so a coordinate such as -1.23457e+06 takes 12
   // characters. Two of them, the space and the end mark need 26 of the 32 bytes.
   char* buffer = Con::getReturnBuffer(32);
   dSprintf(buffer, 32, "%g %g", point.x, point.y);
   return buffer;
}

ConsoleMethod(GuiCanvas, isMouseButtonDown, bool, 2, 2, "()") { return canvasOf(object)->isMouseButtonDown(); }

ConsoleMethod(GuiCanvas, setCursorPos, void, 3, 4, "(x, y) or (\"x y\")")
{
   Point2F point;
   // Two separate arguments are read as whole numbers, while the single string keeps fractions, so
   // the result of getCursorPos can be passed back. A string without two numbers, such as "12",
   // gives (0, 0) and not (12, 0).
   if (argc == 4)
      point = {F32(dAtoi(argv[2])), F32(dAtoi(argv[3]))};
   else if (std::sscanf(argv[2], "%f %f", &point.x, &point.y) != 2)
      point = {0, 0};
   canvasOf(object)->setCursorPos(point);
}

ConsoleMethod(GuiCanvas, setCursorColor, void, 5, 6, "(r, g, b, [a]) 0 to 255")
{
   // A missing alpha means opaque. Values are scaled and then limited: 51 becomes 0.2, and 300
   // becomes 1.
   const F32 a = argc > 5 ? unit(F32(std::atof(argv[5])) / 255.0f) : 1.0f;
   canvasOf(object)->setCursorColor(unit(F32(dAtoi(argv[2])) / 255.0f), unit(F32(dAtoi(argv[3])) / 255.0f),
                                    unit(F32(dAtoi(argv[4])) / 255.0f), a);
}

ConsoleMethod(GuiCanvas, setCursorColorf, void, 5, 6, "(r, g, b, [a]) 0 to 1")
{
   // Nothing is divided here, and all parts are read as fractions, since a whole-number read would
   // turn 0.5 into 0.
   const F32 a = argc > 5 ? unit(F32(std::atof(argv[5]))) : 1.0f;
   canvasOf(object)->setCursorColor(unit(F32(std::atof(argv[2]))), unit(F32(std::atof(argv[3]))),
                                    unit(F32(std::atof(argv[4]))), a);
}

ConsoleMethod(GuiCanvas, setCursorAlpha, void, 3, 3, "(a) 0 to 255")
{
   canvasOf(object)->setCursorAlpha(unit(F32(dAtoi(argv[2])) / 255.0f));
}

ConsoleMethod(GuiCanvas, setCursorAlphaf, void, 3, 3, "(a) 0 to 1")
{
   canvasOf(object)->setCursorAlpha(unit(F32(std::atof(argv[2]))));
}

ConsoleMethod(GuiCanvas, getMouseControl, S32, 2, 2, "() id of the control under the pointer, 0 when none")
{
   GuiControl* control = object->getMouseControl();
   return control ? S32(control->getId()) : 0;
}
