// The console test helpers live in tests/support (testSupport::startConsole,
// ConsoleCapture); consoleTestSupport.h names them for the console tests.
// This file stays so that the test lists naming it need no change.
#include "consoleTestSupport.h"
