// The Windows console window: a text console beside the game window, in
// which the console log scrolls and script lines are typed and run (the
// counterpart of the Linux terminal console, with the same operations).
//
// Concepts:
// - PlatformInit creates the one instance (disabled); the script function
//   "enableWinConsole" enables it, which allocates the console window
//   (titled "$Con::WindowTitle") and shows the prompt ("$Con::Prompt").
//   Disabling only stops its use; the window stays. Platform::shutdown
//   destroys it.
// - Once per platform pass, process reads the typed key records (at most 20
//   at a time) and edits the line (console/consoleLineEditor.h): characters,
//   backspace, up and down through the history, Tab and Shift+Tab to
//   complete, Enter to post the line as a console event, which the game
//   runs as script.
// - Every line the console logs is shown above the line being typed, which
//   is redrawn below it with the prompt.
// - Output goes through printf: tabs shown as "^", colour codes removed.
//   One input step's echo is printed in pieces of at most 511 bytes.
//
// Rules: main thread only. Win32 failures (no console window) are silent:
// the output then goes nowhere.
#pragma once

#include <windows.h>

#include "console/consoleLineEditor.h"
#include "platform/event.h"
#include "platform/types.h"

class StdConsole
{
public:
   /// StdConsole::printf's formatting buffer.
   static constexpr U32 PrintSize = 4096;
   /// The most records one input step reads.
   static constexpr U32 RecordsPerStep = 20;
   /// The echo buffer of one input step.
   static constexpr U32 EchoSize = 512;

   /// Creates the one instance (disabled) and adds its console consumer; a
   /// second call does nothing.
   static void create();
   static void destroy();
   static void enable(bool enabled);
   static bool isEnabled();
   static void printf(const char* format, ...) PRINTF_FORMAT(1, 2);
   /// One platform pass: reads and handles what was typed.
   static void process();
   /// The console window's input handle (none until enabled), for tests.
   static HANDLE getInputHandle();
   /// Test runs only (game/testDriver.h): "testTypeConsole(text)" types the
   /// text and Enter into the console window as key records.
   static void addTestFunctions();

   ~StdConsole();

private:
   StdConsole();
   /// The echo of one input step: at most EchoSize - 1 bytes, printed when full.
   struct WindowEcho : ConsoleLineEditor::Echo
   {
      void append(const char* text, U32 count) override;
      void flush();
      char text[EchoSize] = "";
      U32 length = 0;
   };

   void setEnabled(bool enabled);
   void handleKey(const KEY_EVENT_RECORD& key);
   void finishLine();

   static void consumer(U32 level, const char* text);

   bool mEnabled = false;
   HANDLE mOutput = nullptr;
   HANDLE mInput = nullptr;
   HANDLE mError = nullptr;
   ConsoleEvent mEvent;
   WindowEcho mEcho;
   ConsoleLineEditor mEditor{mEcho};
};

/// The one instance, or none.
extern StdConsole* stdConsole;
