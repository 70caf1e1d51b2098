// The terminal console: script lines typed into the terminal the program was
// started from, and the console's output shown there.
//
// Concepts:
// - While enabled, the terminal is in a raw, non-echoing mode and the
//   console does its own line editing: backspace, a ten-line history on the
//   up and down arrows, and tab completion (Con::tabComplete). A finished
//   line is posted to the application object as a ConsoleEvent.
// - Every console message is shown above the line being typed, which is
//   redrawn below it with the prompt ("$Con::Prompt").
// - Text written to the terminal never carries control bytes other than
//   line feeds and the console's own cursor moves: messages, prompt and
//   typed text are filtered, so no message can drive the terminal.
//
// Rules: main thread only. Exists from platform start-up to shutdown,
// disabled until the script function "enableWinConsole" enables it.
#pragma once

#include <string>

#include "console/consoleLineEditor.h"
#include "platform/event.h"
#include "platform/types.h"

struct termios;

class StdConsole
{
public:
   /// Bytes of the line being typed and of each history entry (NUL included).
   static constexpr U32 LineSize = ConsoleLineEditor::LineSize;
   /// The most one pass reads from the terminal.
   static constexpr U32 ReadSize = 64;
   /// StdConsole::printf's formatting buffer.
   static constexpr U32 PrintSize = 4096;

   /// Creates the one instance (disabled) and adds its console consumer; a
   /// second call does nothing.
   static void create();
   /// Disables (restoring the terminal) and deletes the instance.
   static void destroy();
   /// Enters or leaves raw mode; nothing when there is no instance.
   static void enable(bool enabled);
   static bool isEnabled();
   /// Formats and writes to the terminal with tabs shown as "^" and control
   /// bytes other than line feeds removed.
   static void printf(const char* format, ...) PRINTF_FORMAT(1, 2);
   /// One platform pass: reads and handles what was typed.
   static void process();

   virtual ~StdConsole();

private:
   StdConsole();
   void setEnabled(bool enabled);
   void applyRawMode();
   void handleInput(const U8* bytes, U32 count);
   void finishLine();
   void write(const char* bytes, U32 count);

   /// The editor's echo, filtered as the terminal may show it.
   struct TerminalEcho : ConsoleLineEditor::Echo
   {
      void append(const char* text, U32 count) override;
      /// Grows as needed, so a completion of a long line never runs out of room.
      std::string text;
   };

   static void consumer(U32 level, const char* text);
   static void onContinue(int);

   bool mEnabled = false;
   bool mInBackground = false;
   S32 mStdOut = -1;
   S32 mStdIn = -1;
   S32 mStdErr = -1;
   ConsoleEvent mPendingEvent;
   TerminalEcho mEcho;
   ConsoleLineEditor mEditor{mEcho};
   /// Saved on first enable; none when the input is not a terminal.
   termios* mSavedAttributes = nullptr;
   termios* mRawAttributes = nullptr;
};

/// The one instance, or none.
extern StdConsole* stdConsole;
