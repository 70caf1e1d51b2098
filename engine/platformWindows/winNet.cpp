// The socket layer of the Windows program, on Winsock 1.1 (the interface
// and the parts every platform shares: net/net.h, net/netInternal.h).
//
// - Datagrams: one UDP socket, polled once per main-loop pass by NetProcess.
//   IPX addresses parse and print, but no IPX socket is ever open: sending
//   to one fails with "unknown error".
// - Stream sockets (the script TCP objects) tell what happens to them as
//   window messages to the hidden "WinSockClass" window: accept, connect,
//   data and close (WM_USER), and finished host lookups (WM_USER + 1), which
//   the system resolves on its own; Net::processSocketMessage turns them
//   into connected event records. There is no resolver thread.
// - Only the stream sockets this layer opened or accepted are known to it:
//   a tag that names none of them is never sent to or closed (tags come
//   from scripts). A socket whose connection failed or was closed by its
//   peer is closed here when its notice is posted, as the TCP objects expect
//   of the socket layer.
#include <winsock2.h>
#include <windows.h>

#include "console/console.h"
#include "core/dynamicArray.h"
#include "net/netAsync.h"
#include "net/netInternal.h"
#include "platformWindows/winNet.h"
#include "platformWindows/winState.h"

using namespace NetLayer;

namespace
{
constexpr UINT SocketMessage = WM_USER;
constexpr UINT LookupMessage = WM_USER + 1;
constexpr long StreamEvents = FD_READ | FD_CONNECT | FD_CLOSE;
const wchar_t SocketWindowClass[] = L"WinSockClass";

/// A host lookup in progress for a stream socket.
struct Lookup
{
   char hostEntry[MAXGETHOSTSTRUCT];
   HANDLE request;
   S32 socket;
   U16 port; ///< network order
   Lookup* next;
};

SOCKET gUdpSocket = INVALID_SOCKET;
S32 gBoundPort = 0;
HWND gSocketWindow = nullptr;
Lookup* gLookups = nullptr;
DynamicArray<S32> gStreamSockets;
/// One read at a time (main thread only).
U8 gReadBuffer[Net::MaxReadSize];

S32 tagOf(SOCKET socket) { return socket == INVALID_SOCKET ? -1 : S32(socket); }
SOCKET socketOf(S32 tag) { return tag == -1 ? INVALID_SOCKET : SOCKET(U32(tag)); }

Net::Error lastError() { return WSAGetLastError() == WSAEWOULDBLOCK ? Net::WouldBlock : Net::UnknownError; }
Net::Error resultOf(int systemResult) { return systemResult == SOCKET_ERROR ? lastError() : Net::NoError; }

sockaddr_in toInetAddress(const NetAddress& address)
{
   sockaddr_in inet = {};
   inet.sin_family = AF_INET;
   inet.sin_port = htons(address.port);
   dMemcpy(&inet.sin_addr, address.netNum, sizeof(address.netNum));
   return inet;
}

void fromInetAddress(const sockaddr_in& inet, NetAddress& address)
{
   dMemset(&address, 0, sizeof(address));
   address.type = Net::IPAddress;
   dMemcpy(address.netNum, &inet.sin_addr, sizeof(address.netNum));
   address.port = ntohs(inet.sin_port);
}

// ---- the stream sockets this layer knows -------------------------------------------------

S32 findStreamSocket(S32 tag)
{
   for (U32 i = 0; i < gStreamSockets.size(); i++)
      if (gStreamSockets[i] == tag)
         return S32(i);
   return -1;
}

void addStreamSocket(S32 tag) { gStreamSockets.push_back(tag); }

/// Forgets and closes a known stream socket.
void dropStreamSocket(S32 tag)
{
   const S32 index = findStreamSocket(tag);
   if (index < 0)
      return;
   gStreamSockets.erase(U32(index));
   Net::closeSocket(tag);
}

/// Posts a state; a socket whose connection is over is closed.
void notify(ConnectedNotifyEvent::State state, S32 tag)
{
   postNotify(state, tag);
   if (state == ConnectedNotifyEvent::DNSFailed || state == ConnectedNotifyEvent::ConnectFailed ||
       state == ConnectedNotifyEvent::Disconnected)
      dropStreamSocket(tag);
}

bool watchStreamSocket(S32 tag) { return WSAAsyncSelect(socketOf(tag), gSocketWindow, SocketMessage, StreamEvents) == 0; }

// ---- host lookups ---------------------------------------------------------------------------

Lookup* unlinkLookup(bool (*matches)(const Lookup&, UINT_PTR), UINT_PTR key)
{
   for (Lookup** walk = &gLookups; *walk; walk = &(*walk)->next)
      if (matches(**walk, key))
      {
         Lookup* found = *walk;
         *walk = found->next;
         return found;
      }
   return nullptr;
}

bool lookupOfRequest(const Lookup& lookup, UINT_PTR request) { return UINT_PTR(lookup.request) == request; }
bool lookupOfSocket(const Lookup& lookup, UINT_PTR tag) { return lookup.socket == S32(tag); }

void finishLookup(Lookup* lookup, U32 error)
{
   const S32 tag = lookup->socket;
   ConnectedNotifyEvent::State state = ConnectedNotifyEvent::DNSResolved;
   if (error)
      state = ConnectedNotifyEvent::DNSFailed;
   else
   {
      const hostent* host = reinterpret_cast<const hostent*>(lookup->hostEntry);
      sockaddr_in inet = {};
      inet.sin_family = AF_INET;
      inet.sin_port = lookup->port;
      if (host->h_addr_list && host->h_addr_list[0])
         dMemcpy(&inet.sin_addr, host->h_addr_list[0], sizeof(inet.sin_addr));
      watchStreamSocket(tag);
      if (connect(socketOf(tag), reinterpret_cast<const sockaddr*>(&inet), sizeof(inet)) == SOCKET_ERROR &&
          WSAGetLastError() != WSAEWOULDBLOCK)
      {
         Con::printf("Connect error: %d", WSAGetLastError());
         state = ConnectedNotifyEvent::ConnectFailed;
      }
   }
   delete lookup;
   notify(state, tag);
}

// ---- socket notifications -------------------------------------------------------------------

/// One receive of what waits; false when the read failed or found nothing.
bool receiveOnce(S32 tag)
{
   const int count = recv(socketOf(tag), reinterpret_cast<char*>(gReadBuffer), sizeof(gReadBuffer), 0);
   if (count <= 0)
      return false;
   postReceived(tag, gReadBuffer, U32(count));
   return true;
}

void acceptConnection(S32 listening)
{
   static ConnectedAcceptEvent event;
   const S32 accepted = Net::accept(listening, &event.address);
   if (accepted == -1)
      return;
   Net::setBlocking(accepted, false);
   addStreamSocket(accepted);
   watchStreamSocket(accepted);
   event.type = ConnectedAcceptEventType;
   event.size = sizeof(event);
   event.portTag = U32(listening);
   event.connectionTag = U32(accepted);
   postEvent(event);
}

void onSocketEvent(S32 tag, U32 event, U32 error)
{
   // A late notice of a socket closed meanwhile may name a reused handle.
   if (findStreamSocket(tag) < 0)
      return;
   switch (event)
   {
   case FD_READ:
      receiveOnce(tag);
      break;
   case FD_ACCEPT:
      acceptConnection(tag);
      break;
   case FD_CONNECT:
      notify(error == 0 ? ConnectedNotifyEvent::Connected : ConnectedNotifyEvent::ConnectFailed, tag);
      break;
   case FD_CLOSE:
      while (receiveOnce(tag))
      {
      }
      notify(ConnectedNotifyEvent::Disconnected, tag);
      break;
   default:
      break;
   }
}

void createSocketWindow()
{
   WNDCLASSW windowClass = {};
   windowClass.lpfnWndProc = Net::processSocketMessage;
   windowClass.hInstance = gWinState.instance ? gWinState.instance : GetModuleHandleW(nullptr);
   windowClass.lpszClassName = SocketWindowClass;
   RegisterClassW(&windowClass);
   gSocketWindow = CreateWindowExW(0, SocketWindowClass, L"", 0, 0, 0, 0, 0, nullptr, nullptr, windowClass.hInstance,
                                   nullptr);
}
} // namespace

// ---- thin socket operations ------------------------------------------------------------------------

namespace Net
{
S32 openSocket() { return tagOf(::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP)); }

Error closeSocket(S32 fd)
{
   if (fd == -1)
      return NotASocket;
   return resultOf(::closesocket(socketOf(fd)));
}

Error connect(S32 fd, const NetAddress& address)
{
   if (fd == -1)
      return NotASocket;
   const sockaddr_in inet = toInetAddress(address);
   return resultOf(::connect(socketOf(fd), reinterpret_cast<const sockaddr*>(&inet), sizeof(inet)));
}

Error listen(S32 fd, S32 backlog)
{
   if (fd == -1)
      return NotASocket;
   return resultOf(::listen(socketOf(fd), backlog));
}

S32 accept(S32 fd, NetAddress* peer)
{
   sockaddr_in from = {};
   int length = sizeof(from);
   const SOCKET accepted = ::accept(socketOf(fd), reinterpret_cast<sockaddr*>(&from), &length);
   if (accepted == INVALID_SOCKET)
      return -1;
   if (peer)
      fromInetAddress(from, *peer);
   return tagOf(accepted);
}

Error setBroadcast(S32 fd, bool broadcast)
{
   if (fd == -1)
      return NotASocket;
   const BOOL value = broadcast ? TRUE : FALSE;
   return resultOf(setsockopt(socketOf(fd), SOL_SOCKET, SO_BROADCAST, reinterpret_cast<const char*>(&value),
                              sizeof(value)));
}

Error setBufferSize(S32 fd, S32 size)
{
   if (fd == -1)
      return NotASocket;
   const int value = size;
   const char* bytes = reinterpret_cast<const char*>(&value);
   const Error error = resultOf(setsockopt(socketOf(fd), SOL_SOCKET, SO_RCVBUF, bytes, sizeof(value)));
   if (error != NoError)
      return error;
   return resultOf(setsockopt(socketOf(fd), SOL_SOCKET, SO_SNDBUF, bytes, sizeof(value)));
}

Error setBlocking(S32 fd, bool blocking)
{
   if (fd == -1)
      return NotASocket;
   u_long nonBlocking = blocking ? 0 : 1;
   return resultOf(ioctlsocket(socketOf(fd), FIONBIO, &nonBlocking));
}

Error send(S32 fd, const U8* data, U32 length)
{
   if (fd == -1)
      return NotASocket;
   // One send: nothing waits for the socket to take more.
   return resultOf(::send(socketOf(fd), reinterpret_cast<const char*>(data), int(length), 0));
}

Error recv(S32 fd, U8* buffer, U32 size, U32& bytesRead)
{
   bytesRead = 0;
   if (fd == -1)
      return NotASocket;
   const int count = ::recv(socketOf(fd), reinterpret_cast<char*>(buffer), int(size), 0);
   if (count == SOCKET_ERROR)
   {
      bytesRead = U32(-1);
      return lastError();
   }
   bytesRead = U32(count);
   return NoError;
}

Error bind(S32 fd, const NetAddress& address)
{
   if (fd == -1)
      return NotASocket;
   const sockaddr_in inet = toInetAddress(address);
   return resultOf(::bind(socketOf(fd), reinterpret_cast<const sockaddr*>(&inet), sizeof(inet)));
}

const char* lastErrorText()
{
   static char text[32];
   dSprintf(text, sizeof(text), "error %d", WSAGetLastError());
   return text;
}

Error waitForEvent(S32 fd, bool write, S32 timeoutMs)
{
   if (fd == -1)
      return NotASocket;
   fd_set set;
   FD_ZERO(&set);
   FD_SET(socketOf(fd), &set);
   timeval timeout = {timeoutMs / 1000, (timeoutMs % 1000) * 1000};
   const int ready = select(0, write ? nullptr : &set, write ? &set : nullptr, nullptr, &timeout);
   if (ready == SOCKET_ERROR)
      return UnknownError;
   return ready == 0 ? WouldBlock : NoError;
}

LRESULT CALLBACK processSocketMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
   if (message == LookupMessage)
   {
      if (Lookup* lookup = unlinkLookup(lookupOfRequest, UINT_PTR(wParam)))
         finishLookup(lookup, WSAGETASYNCERROR(lParam));
      return 0;
   }
   if (message == SocketMessage)
   {
      onSocketEvent(tagOf(SOCKET(wParam)), WSAGETSELECTEVENT(lParam), WSAGETSELECTERROR(lParam));
      return 0;
   }
   return DefWindowProcW(window, message, wParam, lParam);
}

HWND getSocketWindow() { return gSocketWindow; }
} // namespace Net

// ---- the socket layer -------------------------------------------------------------------------------

bool NetLookupHost(const char* host, U8 (&address)[4])
{
   const hostent* entry = host ? gethostbyname(host) : nullptr;
   if (!entry || entry->h_addrtype != AF_INET || !entry->h_addr_list || !entry->h_addr_list[0])
      return false;
   dMemcpy(address, entry->h_addr_list[0], sizeof(address));
   return true;
}

bool NetInit()
{
   createSocketWindow();
   WSADATA data;
   return WSAStartup(MAKEWORD(1, 1), &data) == 0;
}

void NetShutdown()
{
   // The pending lookups' sockets stay as they are.
   while (gLookups)
   {
      Lookup* lookup = gLookups;
      gLookups = lookup->next;
      WSACancelAsyncRequest(lookup->request);
      delete lookup;
   }
   while (gStreamSockets.size())
      dropStreamSocket(gStreamSockets[gStreamSockets.size() - 1]);
   if (gSocketWindow)
      DestroyWindow(gSocketWindow);
   gSocketWindow = nullptr;
   S32 udp = tagOf(gUdpSocket);
   closeDatagramSocket(udp);
   gUdpSocket = INVALID_SOCKET;
   WSACleanup();
}

bool NetOpenPort(S32 port)
{
   S32 udp = tagOf(gUdpSocket);
   closeDatagramSocket(udp);
   udp = tagOf(::socket(AF_INET, SOCK_DGRAM, 0));
   if (udp != -1)
      finishDatagramSocket(udp, NetBindAddress(udp, port), "UDP", port);
   gUdpSocket = socketOf(udp);
   gBoundPort = port;
   return gUdpSocket != INVALID_SOCKET;
}

Net::Error NetSendTo(const NetAddress& address, const U8* data, U32 length)
{
   if (journalPlaying())
      return Net::NoError;
   // No IPX socket is ever open on Windows.
   if (address.type != Net::IPAddress || gUdpSocket == INVALID_SOCKET)
      return Net::UnknownError;
   const sockaddr_in inet = toInetAddress(address);
   return resultOf(sendto(gUdpSocket, reinterpret_cast<const char*>(data), int(length), 0,
                          reinterpret_cast<const sockaddr*>(&inet), sizeof(inet)));
}

void NetProcess()
{
   if (gUdpSocket == INVALID_SOCKET)
      return;
   for (;;)
   {
      sockaddr_storage from = {};
      int fromLength = sizeof(from);
      const int length = recvfrom(gUdpSocket, reinterpret_cast<char*>(gReadBuffer), sizeof(gReadBuffer), 0,
                                  reinterpret_cast<sockaddr*>(&from), &fromLength);
      if (length == SOCKET_ERROR)
         return;
      // Datagrams of other address families are skipped.
      if (from.ss_family != AF_INET)
         continue;
      NetAddress source;
      fromInetAddress(reinterpret_cast<const sockaddr_in&>(from), source);
      postDatagram(source, gReadBuffer, U32(length), gBoundPort);
   }
}

S32 NetOpenListenPort(U16 port)
{
   // A port that cannot be bound or listened on gives no socket, as on Linux.
   return openListenSocket(port, [](S32 fd, U16) {
      if (WSAAsyncSelect(socketOf(fd), gSocketWindow, SocketMessage, FD_ACCEPT) != 0)
         Con::printf("Connect error: %d", WSAGetLastError());
      addStreamSocket(fd);
   });
}

S32 NetOpenConnectTo(const char* addressText)
{
   static const ConnectStarts Starts = {
      [](S32 fd, const NetAddress& address, const NetText::HostAndPort&) {
         watchStreamSocket(fd);
         const Net::Error error = Net::connect(fd, address);
         if (error != Net::NoError && error != Net::WouldBlock)
         {
            Con::printf("Connect error: %d", WSAGetLastError());
            return false;
         }
         addStreamSocket(fd);
         return true;
      },
      [](S32 fd, const NetText::HostAndPort& parts) {
         Lookup* lookup = new Lookup;
         lookup->socket = fd;
         lookup->port = htons(parts.port);
         lookup->request = WSAAsyncGetHostByName(gSocketWindow, LookupMessage, parts.host, lookup->hostEntry,
                                                 sizeof(lookup->hostEntry));
         if (!lookup->request)
         {
            delete lookup;
            return false;
         }
         lookup->next = gLookups;
         gLookups = lookup;
         addStreamSocket(fd);
         return true;
      },
   };
   return openConnectSocket(addressText, Starts);
}

Net::Error NetSendToSocket(S32 tag, const U8* data, U32 length)
{
   if (journalPlaying())
      return Net::Error(journalReplay(Net::UnknownError));
   if (findStreamSocket(tag) < 0)
      return Net::Error(journalResult(Net::NotASocket));
   return Net::Error(journalResult(Net::send(tag, data, length)));
}

void NetCloseSocket(S32 tag)
{
   if (journalPlaying())
      return;
   if (Lookup* lookup = unlinkLookup(lookupOfSocket, UINT_PTR(U32(tag))))
   {
      WSACancelAsyncRequest(lookup->request);
      delete lookup;
   }
   dropStreamSocket(tag);
}
