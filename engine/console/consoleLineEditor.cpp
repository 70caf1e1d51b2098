/*
 * Keeps a typed line, its length and a history position in step, and reports visible changes
 * through the echo. Recall and completion both erase the shown characters first, then replace the
 * line and echo the new one. Finishing hands the line to an event, stores it in the history and
 * empties it, echoing nothing.
 */
#include "console/consoleLineEditor.h"

#include "console/console.h"
#include "platform/platform.h"

namespace
{
const char EraseOne[] = {8, ' ', 8};
} // namespace

void ConsoleLineEditor::type(char c)
{
   if (mLength + 1 >= LineSize)
      return;
   mLine[mLength++] = c;
   mLine[mLength] = 0;
   mEcho.append(&mLine[mLength - 1], 1);
}

void ConsoleLineEditor::backspace()
{
   if (mLength == 0)
      return;
   mLine[--mLength] = 0;
   mEcho.append(EraseOne, sizeof(EraseOne));
}

void ConsoleLineEditor::erase()
{
   // Counts by the length of the line still on screen, so this must run before mLine or mLength
   // changes; it leaves both untouched.
   for (U32 i = 0; i < mLength; i++)
      mEcho.append(EraseOne, sizeof(EraseOne));
}

void ConsoleLineEditor::show(const char* text)
{
   erase();
   dStrcpyBounded(mLine, LineSize, text);
   mLength = U32(dStrlen(mLine));
   mEcho.append(mLine, mLength);
}

void ConsoleLineEditor::historyUp()
{
   const U32 previous = mHistoryPosition;
   // After three stored lines the position is 3, so the first step up recalls slot 2. From slot 0
   // the step tries slot 9, finds it empty and goes back to 0.
   mHistoryPosition = mHistoryPosition == 0 ? HistorySize - 1 : mHistoryPosition - 1;
   if (!mHistory[mHistoryPosition][0])
   {
      mHistoryPosition = previous;
      return;
   }
   show(mHistory[mHistoryPosition]);
}

void ConsoleLineEditor::historyDown()
{
   // After each tenth stored line the position is one past the ring.
   mHistoryPosition %= HistorySize;
   if (mHistory[mHistoryPosition][0])
      mHistoryPosition = mHistoryPosition == HistorySize - 1 ? 0 : mHistoryPosition + 1;
   show(mHistory[mHistoryPosition]);
}

void ConsoleLineEditor::complete(bool forward, U32 limit)
{
   erase();
   if (limit > LineSize)
      limit = LineSize;
   Con::tabComplete(mLine, mLength, limit, forward);
   mLine[LineSize - 1] = 0;
   mLength = U32(dStrlen(mLine));
   mEcho.append(mLine, mLength);
}

void ConsoleLineEditor::finish(ConsoleEvent& event)
{
   event.type = ConsoleEventType;
   dMemcpy(event.data, mLine, mLength + 1);
   event.size = U16(mLength + 5);
   if (mHistoryPosition >= HistorySize)
      mHistoryPosition %= HistorySize;
   dStrcpyBounded(mHistory[mHistoryPosition], LineSize, mLine);
   mHistoryPosition++;
   mLine[0] = 0;
   mLength = 0;
}
