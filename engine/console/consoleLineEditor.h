// The typed line of a text console (the Linux terminal, the Windows console
// window): the line being typed, a ring of the last ten lines and the echo
// each edit makes.
//
// Rules:
// - Editing happens at the end of the line only. The line holds at most
//   LineSize - 1 characters; typing past that changes nothing.
// - Every edit tells the console what to show through its Echo: the typed
//   character, "\b \b" per erased character, the recalled or completed line.
// - The history is a ring of HistorySize lines. A finished line goes to the
//   slot at the ring position, which then advances (a position of
//   HistorySize or more is first taken modulo HistorySize). Up steps the
//   position back (below 0 it becomes HistorySize - 1) and recalls that line,
//   or stays where it was when that slot is empty. Down first wraps a
//   position past the ring to 0, steps forward when the slot there holds a
//   line, and recalls the slot it ends on (an empty slot empties the line).
//
// Main thread only. (The consoles themselves are platform code: x86UNIXStdConsole.h,
// winConsole.h.)
#pragma once

#include "platform/event.h"
#include "platform/types.h"

class ConsoleLineEditor
{
public:
   /// Bytes of the line and of each history entry, NUL included.
   static constexpr U32 LineSize = MaxEventTextSize;
   static constexpr U32 HistorySize = 10;

   /// Where the echo of the edits goes.
   class Echo
   {
   public:
      virtual ~Echo() = default;
      virtual void append(const char* text, U32 count) = 0;
   };

   explicit ConsoleLineEditor(Echo& echo) : mEcho(echo) {}

   const char* getLine() const { return mLine; }
   U32 getLength() const { return mLength; }
   U32 getHistoryPosition() const { return mHistoryPosition; }
   const char* getHistoryLine(U32 slot) const { return mHistory[slot % HistorySize]; }

   /// Appends c unless the line is full.
   void type(char c);
   /// Removes the last character, if any.
   void backspace();
   void historyUp();
   void historyDown();
   /// Erases the shown line, completes it with Con::tabComplete within limit
   /// bytes (NUL included, at most LineSize) and shows the result.
   void complete(bool forward, U32 limit);
   /// Copies the line into a console event record (size: length + 5), keeps
   /// it in the history and starts an empty line.
   void finish(ConsoleEvent& event);

private:
   void erase();
   void show(const char* text);

   Echo& mEcho;
   char mLine[LineSize] = "";
   U32 mLength = 0;
   char mHistory[HistorySize][LineSize] = {};
   U32 mHistoryPosition = 0;
};
