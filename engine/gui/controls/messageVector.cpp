/*
 * Keeps an ordered list of tagged lines and replays each change to callbacks, so that a spectator
 * can mirror the list without polling it. Edits go through insertLine and deleteLine, which change
 * the list first and report the index afterwards. A late spectator is brought up to date with
 * simulated insertions, and a leaving one is emptied with simulated deletions. The console methods
 * check script indices and then use the same two calls.
 */
#include "gui/controls/messageVector.h"

#include "console/console.h"
#include "console/stringStack.h"
#include "core/fileObject.h"
#include "platform/platform.h"

IMPLEMENT_CONOBJECT(MessageVector);

void MessageVector::tellSpectators(S32 message, U32 index)
{
   // A spectator may leave while it hears: walk by index.
   for (size_t i = 0; i < mSpectators.size(); ++i)
   {
      // A copy, because a callback that registers or unregisters changes mSpectators and would
      // invalidate a reference into it.
      const Spectator spectator = mSpectators[i];
      spectator.callback(spectator.userData, message, index);
   }
}

void MessageVector::insertLine(U32 position, const char* text, S32 tag)
{
   // A position past the end appends, and spectators are told the corrected index.
   if (position > mLines.size())
      position = U32(mLines.size());
   mLines.insert(mLines.begin() + ptrdiff_t(position), Line{text ? text : "", tag});
   tellSpectators(LineInserted, position);
}

void MessageVector::deleteLine(U32 index)
{
   // Spectators hear of the deletion after the erase, so by then getLine(index) gives the
   // following line, if there is one.
   if (index >= mLines.size())
      return;
   mLines.erase(mLines.begin() + ptrdiff_t(index));
   tellSpectators(LineDeleted, index);
}

// User data alone identifies a spectator; the callback is not compared.
bool MessageVector::isSpectator(void* userData) const
{
   for (const Spectator& spectator : mSpectators)
      if (spectator.userData == userData)
         return true;
   return false;
}

void MessageVector::registerSpectator(SpectatorCallback callback, void* userData)
{
   if (isSpectator(userData))
      return;
   mSpectators.push_back(Spectator{callback, userData});
   // Reported in ascending order, so each index is the end of the list the newcomer has built so
   // far.
   for (U32 i = 0; i < mLines.size(); ++i)
      callback(userData, LineInserted, i);
}

void MessageVector::unregisterSpectator(void* userData)
{
   for (size_t i = 0; i < mSpectators.size(); ++i)
   {
      if (mSpectators[i].userData != userData)
         continue;
      const Spectator spectator = mSpectators[i];
      // The lines themselves stay in the vector. Three lines are reported as 2, 1, 0, so each
      // index is still the last one in the spectator's own copy.
      for (U32 n = U32(mLines.size()); n-- > 0;)
         spectator.callback(userData, LineDeleted, n);
      mSpectators.erase(mSpectators.begin() + ptrdiff_t(i));
      return;
   }
   Con::errorf("MessageVector::unregisterSpectator: tried to unregister a spectator that isn't subscribed!");
}

S32 MessageVector::findTag(S32 tag) const
{
   for (size_t i = 0; i < mLines.size(); ++i)
      if (mLines[i].tag == tag)
         return S32(i);
   return -1;
}

// Spectators first empty their copies, last line first, then hear that the vector itself goes. The
// list of spectators is cleared before the base class continues the removal.
void MessageVector::onRemove()
{
   for (U32 n = U32(mLines.size()); n-- > 0;)
      tellSpectators(LineDeleted, n);
   tellSpectators(VectorDeleted, 0);
   mSpectators.clear();
   Parent::onRemove();
}

// With the header "log" and one line "hi" tagged 3, the file holds "log", "1" and "3 hi".
bool MessageVector::dump(const char* fileName, const char* header)
{
   Con::printf("Dumping message vector %s to %s...", getName() ? getName() : "", fileName);
   // The file object keeps writes inside the folders scripts may write to.
   FileObject file;
   if (!file.openForWrite(fileName))
      return false;
   if (header)
      file.writeLine(header);
   char count[16];
   dSprintf(count, sizeof(count), "%d", S32(mLines.size()));
   file.writeLine(count);
   for (const Line& line : mLines)
   {
      // The longest S32 takes 11 characters, so with the space and terminator 13 of the 16 bytes
      // are used.
      char tag[16];
      dSprintf(tag, sizeof(tag), "%d ", line.tag);
      file.writeLine((std::string(tag) + line.text).c_str());
   }
   file.close();
   return true;
}

// ---- console methods ---------------------------------------------------------------------------

namespace
{
/// An index argument that names a line of the vector.
bool isLine(const MessageVector* vector, S32 index) { return index >= 0 && U32(index) < vector->getNumLines(); }

// Copies the text, terminator included, into the console's return buffer, so the result does not
// depend on the line staying in the vector.
const char* returnText(const std::string& text)
{
   char* result = Con::getReturnBuffer(U32(text.size() + 1));
   dMemcpy(result, text.c_str(), text.size() + 1);
   return result;
}
} // namespace

// Deletes from the end, so spectators hear of each line and no remaining line has to shift.
ConsoleMethod(MessageVector, clear, void, 2, 2, "")
{
   while (object->getNumLines() > 0)
      object->deleteLine(object->getNumLines() - 1);
}

ConsoleMethod(MessageVector, pushBackLine, void, 4, 4, "")
{
   object->insertLine(object->getNumLines(), argv[2], dAtoi(argv[3]));
}

ConsoleMethod(MessageVector, popBackLine, bool, 2, 2, "")
{
   if (object->getNumLines() == 0)
   {
      Con::errorf("MessageVector::popBackLine(): underflow");
      return false;
   }
   object->deleteLine(object->getNumLines() - 1);
   return true;
}

// The tag is optional here and defaults to 0, while pushBackLine requires one.
ConsoleMethod(MessageVector, pushFrontLine, void, 3, 4, "") { object->insertLine(0, argv[2], argc > 3 ? dAtoi(argv[3]) : 0); }

ConsoleMethod(MessageVector, popFrontLine, bool, 2, 2, "")
{
   if (object->getNumLines() == 0)
   {
      Con::errorf("MessageVector::popFrontLine(): underflow");
      return false;
   }
   object->deleteLine(0);
   return true;
}

ConsoleMethod(MessageVector, insertLine, bool, 4, 5, "")
{
   const S32 position = dAtoi(argv[2]);
   // A position equal to the line count is accepted and appends. The sign is tested before the
   // cast, which would turn -1 into a huge index.
   if (position < 0 || U32(position) > object->getNumLines())
      return false;
   object->insertLine(U32(position), argv[3], argc > 4 ? dAtoi(argv[4]) : 0);
   return true;
}

ConsoleMethod(MessageVector, deleteLine, bool, 3, 3, "")
{
   const S32 index = dAtoi(argv[2]);
   if (!isLine(object, index))
      return false;
   object->deleteLine(U32(index));
   return true;
}

ConsoleMethod(MessageVector, dump, void, 3, 4, "") { object->dump(argv[2], argc > 3 ? argv[3] : nullptr); }

ConsoleMethod(MessageVector, getNumLines, S32, 2, 2, "") { return S32(object->getNumLines()); }

// An unknown tag gives an empty text, the same answer as a found line with no text;
// getLineIndexByTag tells the two apart.
ConsoleMethod(MessageVector, getLineTextByTag, const char*, 3, 3, "")
{
   const S32 index = object->findTag(dAtoi(argv[2]));
   return index < 0 ? "" : returnText(object->getLine(U32(index)).text);
}

ConsoleMethod(MessageVector, getLineIndexByTag, S32, 3, 3, "") { return object->findTag(dAtoi(argv[2])); }

ConsoleMethod(MessageVector, getLineText, const char*, 3, 3, "")
{
   const S32 index = dAtoi(argv[2]);
   if (!isLine(object, index))
   {
      Con::errorf("MessageVector::getLineText(con): out of bounds line");
      return "";
   }
   return returnText(object->getLine(U32(index)).text);
}

ConsoleMethod(MessageVector, getLineTag, S32, 3, 3, "")
{
   const S32 index = dAtoi(argv[2]);
   if (!isLine(object, index))
   {
      Con::errorf("MessageVector::getLineTag(con): out of bounds line");
      // 0 is also a valid tag, so the result alone does not show that the index was out of bounds.
      return 0;
   }
   return object->getLine(U32(index)).tag;
}
