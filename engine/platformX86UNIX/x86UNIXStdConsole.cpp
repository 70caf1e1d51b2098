// The terminal console on POSIX terminals.
#include "platformX86UNIX/x86UNIXStdConsole.h"

#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cstdarg>

#include "console/console.h"
#include "platform/gameInterface.h"
#include "platform/platform.h"

// The single console instance, made by create and freed by destroy. The static entry points do
// nothing while it is null. Each process call reads waiting keys into the line editor, a finished
// line goes to the game as an event, and console output comes back through consumer, which redraws
// the prompt and the unfinished line below it.
StdConsole* stdConsole = nullptr;

namespace
{
constexpr char Backspace = 8;
constexpr char Tab = 9;
constexpr char LineFeed = 10;
constexpr char Escape = 27;
constexpr char Delete = 127;

/// Appends text as the terminal may show it: tabs as "^", and no control
/// bytes but line feeds, so no text can move the cursor or change the
/// terminal's state (the console's colour bytes go too).
void appendShown(std::string& out, const char* text, U32 count)
{
   for (U32 i = 0; i < count; i++)
   {
      // The unsigned type matters: bytes from 128 up, as in UTF-8 text, would be negative in a
      // signed char and be dropped as control bytes.
      const U8 c = U8(text[i]);
      if (c == Tab)
         out += '^';
      else if (c == LineFeed || (c >= 0x20 && c != Delete))
         out += char(c);
   }
}

void appendShown(std::string& out, const char* text) { appendShown(out, text, U32(dStrlen(text))); }

const char* prompt() { return Con::getVariable("Con::Prompt"); }
} // namespace

// ---- the instance ------------------------------------------------------------

StdConsole::StdConsole()
{
   // Duplicates are used so that the destructor can close them and leave the process's own
   // standard streams open.
   mStdOut = dup(1);
   mStdIn = dup(0);
   mStdErr = dup(2);
   mPendingEvent.type = ConsoleEventType;
   mPendingEvent.size = 5;
   mPendingEvent.data[0] = 0;
}

StdConsole::~StdConsole()
{
   Con::removeConsumer(consumer);
   delete mSavedAttributes;
   delete mRawAttributes;
   for (S32 fd : {mStdOut, mStdIn, mStdErr})
      if (fd >= 0)
         close(fd);
}

void StdConsole::create()
{
   if (stdConsole)
      return;
   stdConsole = new StdConsole;
   Con::addConsumer(consumer);
}

void StdConsole::destroy()
{
   if (!stdConsole)
      return;
   // Disabling first restores the terminal's saved settings; the destructor only frees them.
   stdConsole->setEnabled(false);
   delete stdConsole;
   stdConsole = nullptr;
}

void StdConsole::enable(bool enabled)
{
   if (stdConsole)
      stdConsole->setEnabled(enabled);
}

bool StdConsole::isEnabled() { return stdConsole && stdConsole->mEnabled; }

void StdConsole::printf(const char* format, ...)
{
   if (!stdConsole)
      return;
   char buffer[PrintSize];
   va_list args;
   va_start(args, format);
   dVsprintf(buffer, sizeof(buffer), format, args);
   va_end(args);
   std::string shown;
   appendShown(shown, buffer);
   stdConsole->write(shown.data(), U32(shown.size()));
   dFflushStdout();
}

void StdConsole::write(const char* bytes, U32 count)
{
   // A write may take only part of the bytes, so the loop carries on from there. An error drops
   // the rest.
   while (count > 0)
   {
      const ssize_t written = ::write(mStdOut, bytes, count);
      if (written <= 0)
         return;
      bytes += written;
      count -= U32(written);
   }
}

// ---- raw mode ------------------------------------------------------------------

void StdConsole::applyRawMode()
{
   if (mRawAttributes)
      tcsetattr(mStdIn, TCSANOW, mRawAttributes);
}

void StdConsole::onContinue(int)
{
   // The shell restores cooked mode when it stops a job; take raw mode back.
   if (stdConsole && stdConsole->mEnabled)
      stdConsole->applyRawMode();
}

void StdConsole::setEnabled(bool enabled)
{
   // A second enable must not get past here: it would save the raw settings as the original ones,
   // and disabling could no longer restore the terminal.
   if (enabled == mEnabled)
      return;
   mEnabled = enabled;
   if (!enabled)
   {
      signal(SIGCONT, SIG_DFL);
      if (mSavedAttributes)
         tcsetattr(mStdIn, TCSANOW, mSavedAttributes);
      return;
   }

   signal(SIGCONT, onContinue);
   termios current;
   // Fails when the input is not a terminal, such as a pipe. The console is still enabled, but no
   // settings are changed.
   if (tcgetattr(mStdIn, &current) == 0)
   {
      if (!mSavedAttributes)
      {
         mSavedAttributes = new termios;
         mRawAttributes = new termios;
      }
      *mSavedAttributes = current;
      *mRawAttributes = current;
      // Turns off line buffering and the terminal's own echo, as the editor supplies both. ISIG
      // stays untouched, so Ctrl-C keeps its usual effect if it had one.
      mRawAttributes->c_lflag &= ~(ICANON | ECHO | ECHOE | ECHOK | ECHOKE);
      // With no minimum count and a timer of 5 tenths of a second, a read returns after at most
      // half a second even without input.
      mRawAttributes->c_cc[VMIN] = 0;
      mRawAttributes->c_cc[VTIME] = 5;
      applyRawMode();
   }
   printf("%s", prompt());
}

// ---- output consumer -------------------------------------------------------------

void StdConsole::consumer(U32, const char* text)
{
   if (!stdConsole || !stdConsole->mEnabled)
      return;
   // The message on its own line, then the prompt and the line being typed.
   std::string shown = "\r";
   appendShown(shown, text);
   shown += '\n';
   appendShown(shown, prompt());
   appendShown(shown, stdConsole->mEditor.getLine(), stdConsole->mEditor.getLength());
   stdConsole->write(shown.data(), U32(shown.size()));
   dFflushStdout();
}

// ---- input -----------------------------------------------------------------------

void StdConsole::process()
{
   if (!stdConsole || !stdConsole->mEnabled)
      return;
   StdConsole& self = *stdConsole;
   // While another process group owns the terminal this only notes it; the first pass after coming
   // back to the foreground sets raw mode again.
   if (tcgetpgrp(self.mStdIn) != getpgrp())
      self.mInBackground = true;
   else if (self.mInBackground)
   {
      self.applyRawMode();
      self.mInBackground = false;
   }

   pollfd waiting = {self.mStdIn, POLLIN, 0};
   // The zero timeout makes this a mere check, so the main loop is not held up when no key is
   // waiting.
   if (poll(&waiting, 1, 0) <= 0 || !(waiting.revents & POLLIN))
      return;
   U8 bytes[ReadSize];
   const ssize_t count = read(self.mStdIn, bytes, sizeof(bytes));
   if (count <= 0)
      return;
   self.handleInput(bytes, U32(count));
}

void StdConsole::TerminalEcho::append(const char* bytes, U32 count)
{
   // Erasing moves the cursor back: the one control byte the echo keeps.
   for (U32 i = 0; i < count; i++)
      if (bytes[i] == Backspace)
         text += Backspace;
      else
         appendShown(text, &bytes[i], 1);
}

// Echo gathers in mEcho and goes out in one write at the end, or earlier when a line is finished.
void StdConsole::handleInput(const U8* bytes, U32 count)
{
   mEcho.text.clear();
   for (U32 i = 0; i < count; i++)
   {
      const U8 c = bytes[i];
      if (c == Backspace || c == Delete)
         mEditor.backspace();
      else if (c == Tab)
         // The completion may fill the whole line buffer, however long the line.
         mEditor.complete(true, LineSize);
      else if (c == LineFeed)
         finishLine();
      else if (c == Escape && i + 2 < count && (bytes[i + 1] == '[' || bytes[i + 1] == 'O'))
      {
         // Cursor keys: up and down walk the history, the others are ignored.
         if (bytes[i + 2] == 'A')
            mEditor.historyUp();
         else if (bytes[i + 2] == 'B')
            mEditor.historyDown();
         // Skips the rest of the three-byte sequence. For Escape, '[', 'A' at index 0 of 3 bytes,
         // i becomes 2 and the loop then ends, so neither byte is typed into the line.
         i += 2;
      }
      else
         mEditor.type(char(c));
   }
   write(mEcho.text.data(), U32(mEcho.text.size()));
   mEcho.text.clear();
}

// The line break is written before the event is posted, so the command's output starts on a fresh
// line. Clearing the echo keeps handleInput from writing it twice.
void StdConsole::finishLine()
{
   mEcho.text += '\n';
   write(mEcho.text.data(), U32(mEcho.text.size()));
   mEcho.text.clear();

   mEditor.finish(mPendingEvent);
   if (Game)
      Game->postEvent(mPendingEvent);
   printf("%s", prompt());
}

ConsoleFunction(enableWinConsole, void, 2, 2, "")
{
   StdConsole::enable(dAtob(argv[1]));
}
