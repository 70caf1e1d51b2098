// ODE names the Windows header with capitals; mingw-w64 installs it in lower case.
#include <windows.h>
