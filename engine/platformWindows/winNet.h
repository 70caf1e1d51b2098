// The Windows socket layer's window (winNet.cpp; the interface is net/net.h).
#pragma once

#include <windows.h>

namespace Net
{
/// The hidden "WinSockClass" window's procedure: socket notifications
/// (WM_USER) and finished host lookups (WM_USER + 1) become connected event
/// records; other messages get the default handling.
LRESULT CALLBACK processSocketMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
/// The socket window (none before NetInit).
HWND getSocketWindow();
} // namespace Net
