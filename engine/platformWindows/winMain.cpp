// The Windows program's entry: the argument vector from the command line,
// then the game (Platform::parseWindowsSwitches). Linked into the program
// only (programs/), so that the test programs keep their own main.
#include <windows.h>

#include "game/demoGame.h"
#include "platformWindows/winCommandLine.h"
#include "platformWindows/winState.h"

/// The program's one application object.
static DemoGame demoGame;

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR commandLine, int)
{
   char moduleName[256] = "";
   GetModuleFileNameA(nullptr, moduleName, sizeof(moduleName));

   // Argument 0 is the module name whole, even with spaces in it.
   DynamicArray<char*> arguments;
   arguments.push_back(moduleName);
   WinCommandLine::split(commandLine, arguments);

   gWinState.instance = instance;
   const S32 status =
      Platform::parseWindowsSwitches(S32(arguments.size()), const_cast<const char**>(arguments.begin()));

   arguments.erase(0);
   WinCommandLine::freeArguments(arguments);
   return status;
}
