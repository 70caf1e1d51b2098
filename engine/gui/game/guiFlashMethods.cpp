// GuiFlash's console methods and the Flash console functions.
#include "console/console.h"
#include "console/stringStack.h"
#include "gui/game/flashHost.h"
#include "gui/game/guiFlash.h"

// "1 0.5 0" gives 255, 127 and 0, so 255 * 65536 + 127 * 256 = 16744192, which is ff7f00 in hex.
U32 convertColorFToHex(const char* text)
{
   F32 c[3] = {0, 0, 0};
   // A null text is read as an empty one. Parts the scan does not reach keep their 0, so "1" alone
   // is pure red.
   dSscanf(text ? text : "", "%g %g %g", &c[0], &c[1], &c[2]);
   return U32(S32(c[0] * 255)) * 65536 + U32(S32(c[1] * 255)) * 256 + U32(S32(c[2] * 255));
}

U32 convertColorIToHex(const char* text)
{
   S32 c[3] = {0, 0, 0};
   dSscanf(text ? text : "", "%d %d %d", &c[0], &c[1], &c[2]);
   return U32(c[0]) * 65536 + U32(c[1]) * 256 + U32(c[2]);
}

// The cut comes before the letters change, and both work in place on out. For example fe10ee
// becomes "fd10dd": the text stays readable as digits, but the colour shifts slightly.
void formatHexColor(U32 value, bool cutToSix, char* out, U32 size)
{
   // The width of 6 pads short values with zeros but does not limit long ones: anything above
   // ffffff takes seven or eight digits.
   dSprintf(out, size, "%06x", value);
   // The size test keeps the write inside out. A text of exactly six digits already ends at this
   // index.
   if (cutToSix && size > 6)
      out[6] = 0;
   // The movies read these as numbers, where an "e" would start an exponent.
   for (char* c = out; *c; c++)
      if (*c == 'e' || *c == 'E')
         *c = 'd';
}

namespace
{
const char* hexColorResult(U32 value, bool cutToSix)
{
   // 16 bytes hold the longest result, eight hex digits and the terminator.
   char* result = Con::getReturnBuffer(16);
   formatHexColor(value, cutToSix, result, 16);
   return result;
}
} // namespace

// Script arguments start at argv[2]: the path, then optionally the looping flag and the background
// alpha. An option left out is not set here, and those given are applied whether or not the load
// succeeded.
ConsoleMethod(GuiFlash, loadMovie, void, 3, 5, "")
{
   object->loadMovie(argv[2]);
   if (argc > 3)
      object->setLooping(dAtob(argv[3]));
   if (argc > 4)
      object->setBackgroundAlpha(dAtof(argv[4]));
}

ConsoleMethod(GuiFlash, playMovie, void, 2, 2, "") { object->playMovie(); }
ConsoleMethod(GuiFlash, stopMovie, void, 2, 2, "") { object->stopMovie(); }
ConsoleMethod(GuiFlash, isPlaying, bool, 2, 2, "") { return object->isPlaying(); }
ConsoleMethod(GuiFlash, togglePause, void, 2, 2, "") { object->setPaused(!object->isPaused()); }
ConsoleMethod(GuiFlash, pauseMovie, void, 2, 2, "") { object->setPaused(true); }
ConsoleMethod(GuiFlash, unPauseMovie, void, 2, 2, "") { object->setPaused(false); }
ConsoleMethod(GuiFlash, restartMovie, void, 2, 2, "") { object->restartMovie(); }
// Despite its name this prints nothing: it unloads the movie.
ConsoleMethod(GuiFlash, dumpMovie, void, 2, 2, "") { object->unloadMovie(); }
ConsoleMethod(GuiFlash, gotoFrame, void, 3, 3, "") { object->gotoFrame(dAtoi(argv[2])); }
ConsoleMethod(GuiFlash, gotoLabeledFrame, void, 3, 3, "") { object->gotoLabeledFrame(argv[2]); }
ConsoleMethod(GuiFlash, setBackgroundAlpha, void, 3, 3, "") { object->setBackgroundAlpha(dAtof(argv[2])); }
ConsoleMethod(GuiFlash, setLooping, void, 3, 3, "") { object->setLooping(dAtob(argv[2])); }
ConsoleMethod(GuiFlash, setFlashVariable, void, 4, 4, "") { object->setFlashVariable(argv[2], argv[3]); }
ConsoleMethod(GuiFlash, getFlashVariable, const char*, 3, 3, "") { return object->getFlashVariable(argv[2]); }

// The limit of 14 leaves room for ten arguments after the format. With a format alone, argc - 4 is
// 0.
ConsoleMethod(GuiFlash, callMethod, const char*, 4, 14, "")
{
   // The format names the arguments' types; the arguments follow it as texts.
   return object->callMethod(argv[2], argv[3], argc - 4, argv + 4);
}

ConsoleMethod(GuiFlash, convertColorFToHexColor, S32, 3, 3, "") { return S32(convertColorFToHex(argv[2])); }
ConsoleMethod(GuiFlash, convertColorFToHexColorAsString, const char*, 3, 3, "")
{
   return hexColorResult(convertColorFToHex(argv[2]), true);
}
ConsoleMethod(GuiFlash, convertColorIToHexColor, S32, 3, 3, "") { return S32(convertColorIToHex(argv[2])); }
// Not cut to six, unlike the float version: "256 0 0" is 16777216 and comes back as the seven
// characters "1000000".
ConsoleMethod(GuiFlash, convertColorIToHexColorAsString, const char*, 3, 3, "")
{
   return hexColorResult(convertColorIToHex(argv[2]), false);
}

// The argument is the key's state, so a full key stroke takes two calls, one with true and one
// with false.
ConsoleMethod(GuiFlash, SpaceBarPressed, void, 3, 3, "") { object->sendKey(GuiFlash::FlashSpaceKey, dAtob(argv[2])); }

ConsoleFunction(setFlashPlaybackSpeed, void, 2, 2, "") { gFlashPlaybackSpeed = dAtof(argv[1]); }
ConsoleFunction(isFlashMouseHidden, bool, 1, 1, "") { return gFlashMouseHidden; }
