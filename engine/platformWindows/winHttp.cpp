/*
 * Sends one request text over a TCP socket of its own and, if asked, prints what comes back.
 * sendRequest checks the length, starts Winsock, then connects, sends and receives in turn; the
 * helpers report failure by return value and leave the socket open, so it is closed in one place.
 * One console return buffer first holds the request and is then overwritten by each received
 * chunk. The script function at the end converts its arguments and passes them on.
 */
#include "platformWindows/winHttp.h"

#include <winsock2.h>
#include <windows.h>

#include "console/console.h"
#include "console/stringStack.h"
#include "platform/platform.h"

namespace
{
/// Winsock for the length of one call.
struct WinsockSession
{
   // Winsock counts startups per process, so this pair leaves a session started elsewhere running.
   // The destructor undoes only a startup that succeeded.
   WinsockSession()
   {
      WSADATA data;
      started = WSAStartup(MAKEWORD(1, 1), &data) == 0;
   }
   ~WinsockSession()
   {
      if (started)
         WSACleanup();
   }
   bool started = false;
};

/// A blocking connection to host at port; none when the host does not resolve or refuses.
SOCKET connectTo(SOCKET socket, const char* host, U16 port)
{
   const hostent* entry = gethostbyname(host);
   // Only IPv4 is handled, and only the first address of the host is tried.
   if (!entry || entry->h_addrtype != AF_INET || !entry->h_addr_list || !entry->h_addr_list[0])
      return INVALID_SOCKET;
   sockaddr_in address = {};
   address.sin_family = AF_INET;
   address.sin_port = htons(port);
   dMemcpy(&address.sin_addr, entry->h_addr_list[0], sizeof(address.sin_addr));
   if (connect(socket, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == SOCKET_ERROR)
      return INVALID_SOCKET;
   return socket;
}

/// The send phase: false when a send failed.
bool sendAll(SOCKET socket, const char* request, U32 length)
{
   const DWORD start = GetTickCount();
   U32 sent = 0;
   // The unsigned difference stays right when the tick count wraps: from 0xFFFFFF00 to 0x100 is
   // 0x200, or 512 ms. The time is checked between sends, not during one.
   while (sent < length && GetTickCount() - start < WinHttp::PhaseTimeMs)
   {
      // send may take fewer bytes than offered, so the loop continues from what was accepted.
      const int count = send(socket, request + sent, int(length - sent), 0);
      if (count == SOCKET_ERROR)
         return false;
      sent += U32(count);
   }
   // Also reached when the time ran out, which does not count as a failed send.
   return true;
}

/// The receive phase into buffer (which holds the request at first); false when it timed out.
bool receiveReply(SOCKET socket, char* buffer)
{
   const DWORD start = GetTickCount();
   for (;;)
   {
      const DWORD elapsed = GetTickCount() - start;
      if (elapsed >= WinHttp::PhaseTimeMs)
         return false;
      // Wait on the socket for what remains of the phase, not spinning.
      const DWORD remaining = WinHttp::PhaseTimeMs - elapsed;
      // select rewrites the set, so it is built anew on each pass.
      fd_set readable;
      FD_ZERO(&readable);
      FD_SET(socket, &readable);
      // With 2500 ms remaining this is 2 seconds and 500000 microseconds.
      timeval timeout = {long(remaining / 1000), long((remaining % 1000) * 1000)};
      const int ready = select(0, &readable, nullptr, nullptr, &timeout);
      if (ready == 0)
         return false;
      u_long waiting = 0;
      if (ready == SOCKET_ERROR || ioctlsocket(socket, FIONREAD, &waiting) == SOCKET_ERROR)
      {
         Con::errorf("Winsock2 recv failed: %d\n", WSAGetLastError());
         return true;
      }
      // Readable with nothing waiting: the server closed the connection.
      const U32 wanted = waiting == 0 ? 1 : (waiting < WinHttp::RequestBufferSize - 1 ? U32(waiting)
                                                                                      : WinHttp::RequestBufferSize - 1);
      char chunk[WinHttp::RequestBufferSize];
      // At most 8191 bytes are read, which leaves room for the terminator below. With nothing
      // waiting one byte is asked for, and recv answers 0 for a closed connection.
      const int count = recv(socket, chunk, int(wanted), 0);
      if (count <= 0)
         return true;
      dMemcpy(buffer, chunk, U32(count));
      buffer[count] = 0;
      Con::printf("%s", buffer);
   }
}
} // namespace

S32 WinHttp::sendRequest(const char* host, U16 port, const char* request, bool printReply)
{
   const U32 length = dStrlen(request);
   // 8191 characters plus the terminator just fill the buffer.
   if (length >= RequestBufferSize)
   {
      Con::errorf("HTTPCommand: a request of %u characters is too long (at most %u)", length, RequestBufferSize - 1);
      return 1;
   }
   // Declared before the socket is opened, so its destructor ends Winsock after closesocket has
   // run.
   WinsockSession session;
   SOCKET socket = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
   if (!session.started || socket == INVALID_SOCKET)
   {
      Con::errorf("Could not open Winsock socket!");
      return 1;
   }
   S32 result = 0;
   if (connectTo(socket, host, port) == INVALID_SOCKET)
   {
      Con::errorf("Could not connect to address: %s", host);
      result = 1;
   }
   else
   {
      char* buffer = Con::getReturnBuffer(RequestBufferSize);
      dMemcpy(buffer, request, length + 1);
      if (!sendAll(socket, buffer, length))
         result = 1;
      else if (printReply)
      {
         if (receiveReply(socket, buffer))
            Con::printf("%s", buffer);
         else
            Con::errorf("Winsock2 recv timeout!");
      }
   }
   closesocket(socket);
   return result;
}

ConsoleFunction(HTTPCommand, S32, 4, 4, "(host, request, printReply)")
{
   // "true" in any letter case or a non-zero number turns printing on; "yes" reads as 0 and leaves
   // it off.
   const bool printReply = dStrcasecmp(argv[3], "true") == 0 || dAtoi(argv[3]) != 0;
   return WinHttp::sendRequest(argv[1], WinHttp::HttpPort, argv[2], printReply);
}
