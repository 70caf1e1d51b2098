// The Windows console window.
#include "platformWindows/winConsole.h"

#include <cstdarg>

#include "console/console.h"
#include "platform/gameInterface.h"
#include "platform/platform.h"
#include "platformWindows/winState.h"

StdConsole* stdConsole = nullptr;

namespace
{
constexpr U32 TitleLength = 1024;
constexpr WORD UpKey = 0x26;
constexpr WORD DownKey = 0x28;
constexpr char Backspace = 8;
constexpr char Tab = 9;
constexpr char LineFeed = 10;
constexpr char CarriageReturn = 13;

// Read anew for each use, so a changed variable shows at the next prompt.
const char* prompt() { return Con::getVariable("Con::Prompt"); }

/// Writes the bytes to a console handle and flushes it.
void writeOut(HANDLE handle, const char* text, U32 length)
{
   // The handles are null until the console is first enabled; output before that is dropped here.
   if (!handle || handle == INVALID_HANDLE_VALUE)
      return;
   DWORD written = 0;
   WriteFile(handle, text, length, &written, nullptr);
   FlushFileBuffers(handle);
}
} // namespace

// ---- the instance ------------------------------------------------------------------

StdConsole::StdConsole()
{
   // One event record is reused for every line; its type and size are set only here.
   mEvent.type = ConsoleEventType;
   mEvent.size = sizeof(ConsoleEvent);
   mEvent.data[0] = 0;
   // The consumer is static and finds the instance through stdConsole, which create assigns only
   // after this constructor returns. Lines logged until then are ignored.
   Con::addConsumer(consumer);
}

// Taking the consumer off first keeps logged lines from reaching a deleted object.
StdConsole::~StdConsole() { Con::removeConsumer(consumer); }

void StdConsole::create()
{
   if (!stdConsole)
      stdConsole = new StdConsole;
}

void StdConsole::destroy()
{
   delete stdConsole;
   stdConsole = nullptr;
}

void StdConsole::enable(bool enabled)
{
   if (stdConsole)
      stdConsole->setEnabled(enabled);
}

bool StdConsole::isEnabled() { return stdConsole && stdConsole->mEnabled; }

HANDLE StdConsole::getInputHandle() { return stdConsole ? stdConsole->mInput : nullptr; }

void StdConsole::setEnabled(bool enabled)
{
   mEnabled = enabled;
   if (!enabled)
      return;
   // Comes before the GetStdHandle calls, because a new console replaces the standard handles.
   // When the process already has a console the call fails harmlessly and the handles are simply
   // fetched again.
   AllocConsole();
   const char* title = Con::getVariable("Con::WindowTitle");
   if (title && title[0])
   {
      wchar_t wide[TitleLength];
      WinText::toWide(title, wide, TitleLength);
      SetConsoleTitleW(wide);
   }
   mOutput = GetStdHandle(STD_OUTPUT_HANDLE);
   mInput = GetStdHandle(STD_INPUT_HANDLE);
   mError = GetStdHandle(STD_ERROR_HANDLE);
   printf("%s", prompt());
}

// Checks only that the instance exists, not that it is enabled. The static buffer is shared by all
// calls, which is one reason to stay on the main thread.
void StdConsole::printf(const char* format, ...)
{
   if (!stdConsole)
      return;
   static char buffer[PrintSize];
   va_list args;
   va_start(args, format);
   dVsprintf(buffer, sizeof(buffer), format, args);
   va_end(args);
   for (char* c = buffer; *c; c++)
      if (*c == Tab)
         *c = '^';
   Con::stripColorCodes(buffer);
   // Measured after the colour codes are removed, since that can shorten the text.
   writeOut(stdConsole->mOutput, buffer, U32(dStrlen(buffer)));
}

// ---- output consumer -------------------------------------------------------------------

void StdConsole::consumer(U32, const char* text)
{
   if (!stdConsole || !stdConsole->mEnabled)
      return;
   // The logged line over the prompt line, then the prompt and the partial line below it.
   printf("%c%s\n%s%s", CarriageReturn, text, prompt(), stdConsole->mEditor.getLine());
}

// ---- input ---------------------------------------------------------------------------------

void StdConsole::WindowEcho::append(const char* bytes, U32 count)
{
   // With 511 bytes held, 511 + 1 reaches EchoSize and the text is printed first, which keeps the
   // last place for the terminator. An echo of 600 bytes prints 511 and leaves 89 for the flush
   // that ends process.
   for (U32 i = 0; i < count; i++)
   {
      if (length + 1 >= EchoSize)
         flush();
      text[length++] = bytes[i];
   }
   text[length] = 0;
}

void StdConsole::WindowEcho::flush()
{
   text[length] = 0;
   if (length > 0)
      StdConsole::printf("%s", text);
   length = 0;
   text[0] = 0;
}

void StdConsole::process()
{
   if (!isEnabled())
      return;
   StdConsole& self = *stdConsole;
   DWORD waiting = 0;
   // ReadConsoleInputW waits when no record is queued, so an empty queue must return here or the
   // platform pass would stall.
   if (!GetNumberOfConsoleInputEvents(self.mInput, &waiting) || waiting == 0)
      return;
   INPUT_RECORD records[RecordsPerStep];
   DWORD count = 0;
   if (!ReadConsoleInputW(self.mInput, records, RecordsPerStep, &count))
      return;
   // Key releases and other record types are dropped, so a key acts once per press. Records beyond
   // this batch stay queued for the next pass.
   for (DWORD i = 0; i < count; i++)
      if (records[i].EventType == KEY_EVENT && records[i].Event.KeyEvent.bKeyDown)
         self.handleKey(records[i].Event.KeyEvent);
   self.mEcho.flush();
}

void StdConsole::handleKey(const KEY_EVENT_RECORD& key)
{
   const char c = char(key.uChar.UnicodeChar & 0xFF);
   switch (c)
   {
   // Keys that carry no character, such as the arrows, arrive as 0 and are told apart by their
   // virtual key code.
   case 0:
      if (key.wVirtualKeyCode == UpKey)
         mEditor.historyUp();
      else if (key.wVirtualKeyCode == DownKey)
         mEditor.historyDown();
      break;
   case Backspace:
      mEditor.backspace();
      break;
   case Tab:
   {
      // The completed line is echoed after the erased one: what room the
      // erase leaves in the echo buffer, never below none.
      const S32 room = S32(EchoSize) - 3 * S32(mEditor.getLength());
      // A line of 100 characters leaves 512 - 300 = 212 bytes; from 171 characters on the
      // difference is negative and 0 is passed, which is why it is computed signed. Holding Shift
      // makes the first argument false.
      mEditor.complete((key.dwControlKeyState & SHIFT_PRESSED) == 0, room > 0 ? U32(room) : 0);
      break;
   }
   case LineFeed:
   case CarriageReturn:
      finishLine();
      break;
   default:
      mEditor.type(c);
      break;
   }
}

void StdConsole::finishLine()
{
   // The line break is printed before the event is posted, so it comes ahead of output from the
   // handling of that line.
   mEcho.append("\r\n", 2);
   mEcho.flush();
   mEditor.finish(mEvent);
   // Without a game the finished line is not posted, but a new prompt still appears.
   if (Game)
      Game->postEvent(mEvent);
   printf("%s", prompt());
}

// ---- test runs --------------------------------------------------------------------------

namespace
{
/// Key-down and key-up records of one key into the console window's input.
bool typeRecord(HANDLE input, wchar_t character, WORD virtualKey)
{
   // A press followed by its release, as a real key gives; process acts on the press alone.
   INPUT_RECORD records[2] = {};
   for (U32 i = 0; i < 2; i++)
   {
      records[i].EventType = KEY_EVENT;
      KEY_EVENT_RECORD& key = records[i].Event.KeyEvent;
      key.bKeyDown = i == 0;
      key.wRepeatCount = 1;
      key.wVirtualKeyCode = virtualKey;
      key.uChar.UnicodeChar = character;
   }
   DWORD written = 0;
   return WriteConsoleInputW(input, records, 2, &written) && written == 2;
}

/// testTypeConsole(text): the text and Enter as typed into the console window.
bool typeIntoConsole(SimObject*, S32, const char** argv)
{
   const HANDLE input = StdConsole::getInputHandle();
   if (!StdConsole::isEnabled() || !input)
   {
      Con::errorf("testTypeConsole: the console window is not enabled (enableWinConsole(1))");
      return false;
   }
   // The cast to U8 keeps bytes above 0x7F from being sign-extended. Virtual key 0 is enough, as
   // handleKey goes by the character when there is one. A failed write stops here, with the
   // earlier characters already queued.
   for (const char* c = argv[1]; *c; c++)
      if (!typeRecord(input, wchar_t(U8(*c)), 0))
         return false;
   // handleKey ends the line on the carriage return, not on the virtual key.
   return typeRecord(input, CarriageReturn, VK_RETURN);
}
} // namespace

void StdConsole::addTestFunctions()
{
   // The limits of 2 count the function's name, so argv[1] is present when typeIntoConsole runs.
   Con::addCommand(nullptr, "testTypeConsole", typeIntoConsole,
                   "(text) types the text and Enter into the console window as key records", 2, 2);
}

ConsoleFunction(enableWinConsole, void, 2, 2, "(enable)") { StdConsole::enable(dAtob(argv[1])); }
