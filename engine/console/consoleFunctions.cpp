// The scripts' output, evaluation and control functions: echo, warn and
// error; call, eval and yield; variable reads, exports and deletions; trace
// and log modes; quitting, web pages and the input manager switch.
#include <string>

#include "console/console.h"
#include "console/consoleFunctions.h"
#include "console/consoleInternal.h"
#include "platform/event.h"
#include "platform/gameInterface.h"
#include "platform/platform.h"
#include "platform/platformAssert.h"
#include "platform/platformFile.h"
#include "platform/platformInput.h"
#include "platform/platformWindow.h"

namespace
{
constexpr U32 JoinedTextSize = 4096;
constexpr U32 ExportNameSize = 1024;
constexpr U32 WebAddressSize = 2048;

/// The arguments after the function name joined without separators (cut to the buffer).
const char* joinArguments(S32 argc, const char** argv, char (&buffer)[JoinedTextSize])
{
   buffer[0] = 0;
   for (S32 i = 1; i < argc; i++)
      dStrcatl(buffer, sizeof(buffer), argv[i], nullptr);
   return buffer;
}

bool isNameStart(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool isNameChar(char c) { return isNameStart(c) || (c >= '0' && c <= '9'); }

/// A function name as script may write it in a call: words joined by "::".
bool isCallableName(const char* name)
{
   if (!isNameStart(name[0]))
      return false;
   for (const char* p = name; *p; p++)
   {
      if (p[0] == ':' && p[1] == ':' && isNameStart(p[2]))
         p += 2;
      else if (!isNameChar(*p))
         return false;
   }
   return true;
}
} // namespace

/// The statement yield posts: a call of function with every argument as a
/// quoted, escaped string. False when the name is not a function name or the
/// statement would not fit the record's text.
bool buildYieldStatement(S32 argc, const char* const* argv, char* statement, U32 size)
{
   const char* function = argv[0];
   if (!isCallableName(function))
      return false;
   std::string text = function;
   text += '(';
   for (S32 i = 1; i < argc; i++)
   {
      // The arguments are data: escaped, they cannot end the string they sit in.
      std::string escaped(dStrlen(argv[i]) * 4 + 1, '\0');
      expandEscapeString(escaped.data(), argv[i], U32(escaped.size()));
      text += '"';
      text += escaped.c_str();
      text += i + 1 < argc ? "\"," : "\"";
   }
   text += ");";
   if (text.size() + 1 > size)
      return false;
   dStrcpyBounded(statement, size, text.c_str());
   return true;
}

ConsoleFunction(echo, void, 2, 0, "")
{
   char buffer[JoinedTextSize];
   Con::printf("%s", joinArguments(argc, argv, buffer));
}

ConsoleFunction(warn, void, 2, 0, "")
{
   char buffer[JoinedTextSize];
   Con::warnf(ConsoleTypeGeneral, "%s", joinArguments(argc, argv, buffer));
}

ConsoleFunction(error, void, 2, 0, "")
{
   char buffer[JoinedTextSize];
   Con::errorf(ConsoleTypeGeneral, "%s", joinArguments(argc, argv, buffer));
}

ConsoleFunction(echoSpew, void, 2, 0, "") {}

ConsoleFunction(call, const char*, 2, 0, "") { return Con::execute(argc - 1, argv + 1); }

ConsoleFunction(eval, const char*, 2, 2, "") { return Con::evaluate(argv[1], false, nullptr); }

ConsoleFunction(getVariable, const char*, 2, 2, "") { return Con::getVariable(argv[1]); }

ConsoleFunction(isFunction, bool, 2, 2, "") { return Con::isFunction(argv[1]); }

ConsoleFunction(yield, void, 1, 0, "")
{
   if (argc < 2 || !Game)
      return;
   // Zeroed: the whole record goes into journals.
   ScriptEvent event = {};
   event.type = ScriptEventType;
   event.size = sizeof(ScriptEvent);
   if (!buildYieldStatement(argc - 1, argv + 1, event.text, sizeof(event.text)))
   {
      Con::errorf(ConsoleTypeScript, "yield: cannot post a call of '%s' (not a function name, or too long)", argv[1]);
      return;
   }
   Game->postEvent(event);
}

ConsoleFunction(export, void, 2, 4, "")
{
   char fileName[ExportNameSize];
   const bool toFile = argc > 2 && Con::expandScriptFilename(fileName, sizeof(fileName), argv[2]);
   gEvalState.globalVars.exportMatching(argv[1], toFile ? fileName : nullptr, argc > 3 && dAtob(argv[3]));
}

ConsoleFunction(deleteVariables, void, 2, 2, "") { gEvalState.globalVars.deleteMatching(argv[1]); }

ConsoleFunction(SetExportEnabled, void, 2, 2, "") {}

ConsoleFunction(trace, void, 2, 2, "")
{
   gEvalState.traceOn = dAtob(argv[1]);
   Con::printf("Console trace is %s", gEvalState.traceOn ? "on." : "off.");
}

ConsoleFunction(setLogMode, void, 2, 2, "") { Con::setLogMode(dAtoi(argv[1])); }

// quit([status]): the optional status is the program's exit status (test runs report through it).
ConsoleFunction(quit, void, 1, 2, "") { Platform::postQuitMessage(argc > 1 ? dAtoi(argv[1]) : 0); }

ConsoleFunction(restartInstance, void, 1, 1, "") { Platform::postQuitMessage(0); }

ConsoleFunction(quitWithErrorMessage, void, 2, 2, "") { AssertISV(false, argv[1]); }

/// The address gotoWebPage opens for text (see the function).
void buildWebAddress(const char* text, char* address, U32 size)
{
   if (dStrstr(text, "://"))
   {
      dStrcpyBounded(address, size, text);
      return;
   }
   char expanded[WebAddressSize];
   if (!Con::expandScriptFilename(expanded, sizeof(expanded), text))
      dStrcpyBounded(expanded, sizeof(expanded), text);
   if (Platform::isFile(expanded) || Platform::isDirectory(expanded))
      dSprintf(address, size, "file://%s/%s", Platform::getCurrentDirectory(), expanded);
   else
      dSprintf(address, size, "http://%s", expanded);
}

ConsoleFunction(gotoWebPage, void, 2, 2, "")
{
   char address[WebAddressSize];
   buildWebAddress(argv[1], address, sizeof(address));
   Platform::openWebBrowser(address);
}

ConsoleFunction(activateDirectInput, void, 1, 1, "")
{
   if (!Input::isActive())
      Input::activate();
}

ConsoleFunction(deactivateDirectInput, void, 1, 1, "")
{
   if (Input::isActive())
      Input::deactivate();
}
