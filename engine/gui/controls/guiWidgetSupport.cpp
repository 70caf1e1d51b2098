/*
 * Carries the small steps widgets share: starting profile sounds, tracking hover during a mouse
 * capture, mapping values to ranges and bytes, and cutting or converting text to UTF-8. The
 * functions keep no state of their own; hover flags and output buffers belong to the caller.
 * Bitmap names take two calls in order: acceptBitmapName checks the length, then composeBitmapName
 * builds the name.
 */
#include "gui/controls/guiWidgetSupport.h"

#include <algorithm>

#include "audio/fmodManager.h"
#include "core/unicode.h"
#include "platform/platformWindow.h"

namespace guiWidget
{
Clipboard gClipboard = {&Platform::getClipboard, &Platform::setClipboard};

FMOD::Event playProfileSound(const GuiControlProfile* profile, StringTableEntry GuiControlProfile::*sound)
{
   if (!profile || !(profile->*sound) || !(profile->*sound)[0])
      return FMOD::Event();
   return gFMODManager.playEvent(profile->*sound);
}

void runCommand(GuiControl* control, const char* command) { control->runCommand(command); }

bool acceptBitmapName(const char* who, const char* name)
{
   const U32 length = name ? dStrlen(name) : 0;
   // The strict comparison leaves room for the terminator: 1021 characters plus 2 for the suffix
   // plus 1 fill the 1024 bytes, so 1022 is refused.
   if (length + BitmapSuffixLength < BitmapNameSize)
      return true;
   Con::errorf("%s: the bitmap name is %u characters long, at most %u fit with its suffix", who, length,
               BitmapNameSize - BitmapSuffixLength - 1);
   return false;
}

void composeBitmapName(char (&out)[BitmapNameSize], const char* name, const char* suffix)
{
   dSprintf(out, sizeof(out), "%s%s", name, suffix);
}

void enterHover(GuiControl* control, bool& depressed, bool& mouseOver)
{
   control->setUpdate();
   if (control->isMouseLocked())
      depressed = true;
   else if (control->isActive())
      playProfileSound(control->getControlProfile(), &GuiControlProfile::mSoundButtonOver);
   mouseOver = true;
}

void leaveHover(GuiControl* control, bool& depressed, bool& mouseOver)
{
   control->setUpdate();
   if (control->isMouseLocked())
      depressed = false;
   mouseOver = false;
}

F32 limitToRange(const Point2F& range, F32 value)
{
   // Sorting the ends first lets a reversed range such as (10, 0) work, since std::clamp needs low
   // <= high.
   const F32 low = std::min(range.x, range.y), high = std::max(range.x, range.y);
   // A value that is no number (a pointer over a track of no length) takes the low end.
   return value == value ? std::clamp(value, low, high) : low;
}

F32 rangeFraction(const Point2F& range, F32 value)
{
   // The signs cancel in a reversed range: 15 in (20, 10) gives -5 / -10 = 0.5. The result is not
   // clamped, so 25 in (10, 20) gives 1.5.
   const F32 length = range.y - range.x;
   return length != 0 ? (value - range.x) / length : 0.0f;
}

U8 channelByte(F64 value)
{
   // Written as a negated test so that NaN lands here too; converting it to an integer would be
   // undefined.
   if (!(value > 0))
      return 0;
   return value >= 255 ? 255 : U8(value);
}

U32 wholeCharacterBytes(const char* text, U32 length, U32 limit)
{
   if (limit >= length)
      return length;
   // A continuation byte (10xxxxxx) at the cut belongs to the character before it.
   while (limit > 0 && (U8(text[limit]) & 0xC0) == 0x80)
      --limit;
   return limit;
}

U32 copyUTF8(const UTF16* units, U32 count, char* out, U32 maxBytes)
{
   U32 written = 0;
   for (U32 i = 0; i < count && units[i]; ++i)
   {
      UTF32 character = units[i];
      // Outside the Basic Multilingual Plane a pair (or a lone half) is one replacement.
      if (character >= 0xD800 && character <= 0xDFFF)
      {
         if (character <= 0xDBFF && i + 1 < count && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF)
            ++i;
         character = ReplacementChar;
      }
      UTF8 bytes[4];
      const U32 n = oneUTF32toUTF8(character, bytes);
      // Stops before a character that would not fit whole: with maxBytes 5, two 3-byte characters
      // yield 3 bytes.
      if (written + n > maxBytes)
         break;
      dMemcpy(out + written, bytes, n);
      written += n;
   }
   out[written] = 0;
   return written;
}
} // namespace guiWidget
