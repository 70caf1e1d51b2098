// The socket layer of the Windows program, until Winsock sockets are built:
// NetInit starts Winsock, every socket operation answers "unknown error"
// (5). The game's own connection is in-process and needs no socket.
#include <winsock2.h>

#include "console/console.h"
#include "net/net.h"

namespace Net
{
S32 openSocket() { return -1; }
Error closeSocket(S32) { return NotASocket; }
Error connect(S32, const NetAddress&) { return UnknownError; }
Error listen(S32, S32) { return UnknownError; }
S32 accept(S32, NetAddress*) { return -1; }
Error setBroadcast(S32, bool) { return UnknownError; }
Error setBufferSize(S32, S32) { return UnknownError; }
Error setBlocking(S32, bool) { return UnknownError; }
Error send(S32, const U8*, U32) { return UnknownError; }
Error recv(S32, U8*, U32, U32& bytesRead)
{
   bytesRead = 0;
   return UnknownError;
}
Error waitForEvent(S32, bool, S32) { return UnknownError; }
} // namespace Net

bool NetInit()
{
   WSADATA data;
   return WSAStartup(MAKEWORD(2, 2), &data) == 0;
}

void NetShutdown() { WSACleanup(); }
bool NetOpenPort(S32) { return false; }
Net::Error NetSendTo(const NetAddress&, const U8*, U32) { return Net::UnknownError; }
void NetProcess() {}
Net::Error NetBindAddress(S32, S32) { return Net::UnknownError; }
S32 NetOpenListenPort(U16) { return -1; }
S32 NetOpenConnectTo(const char*) { return -1; }
Net::Error NetSendToSocket(S32, const U8*, U32) { return Net::UnknownError; }
void NetCloseSocket(S32) {}
bool NetLookupHost(const char*, U8 (&)[4]) { return false; }
