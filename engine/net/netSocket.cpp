// POSIX sockets: the datagram sockets, the polled TCP sockets and the
// per-pass socket service.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netipx/ipx.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "console/console.h"
#include "core/dynamicArray.h"
#include "net/netAsync.h"
#include "net/netInternal.h"
#include "platform/platform.h"

using namespace NetLayer;

namespace
{
// Decides which step NetProcess runs for a socket. An outgoing connection goes from LookupPending
// (host name) or ConnectPending (dotted address) to Connected; an accepted one starts as
// Connected, and a listener stays Listening.
enum SocketState : S32
{
   Invalid = 0,
   Connected = 1,
   ConnectPending = 2,
   Listening = 3,
   LookupPending = 4,
};

// One TCP socket under service. The list owns the entry: addPolledSocket allocates it and
// dropPolledSocket frees it. The descriptor doubles as the tag in posted events and as the key of
// a host lookup.
struct PolledSocket
{
   S32 fd;
   SocketState state;
   char remoteHost[Net::AddressTextSize];
   S32 remotePort; ///< host order; -1 for accepted connections
};

// Holds pointers, so an entry keeps its address when the array grows. serviceListening depends on
// this: it still uses its sock after adding the accepted socket.
DynamicArray<PolledSocket*> gPolledSockets;
S32 gUdpSocket = -1;
S32 gIpxSocket = -1;
// The port last given to NetOpenPort; postDatagram compares it with the source port to recognise
// the program's own broadcasts.
S32 gOwnPort = 0;
/// One read of NetProcess (main thread only, so one buffer serves).
U8 gReadBuffer[Net::MaxReadSize];

// ---- system addresses ----------------------------------------------------

Net::Error lastError() { return errno == EAGAIN || errno == EWOULDBLOCK ? Net::WouldBlock : Net::UnknownError; }

// Call it directly on the system call's result: lastError reads errno, which another call in
// between could change.
Net::Error resultOf(int systemResult) { return systemResult < 0 ? lastError() : Net::NoError; }

// The port is in host order in a NetAddress and needs htons, while netNum already holds the
// address bytes in network order (127, 0, 0, 1) and is copied as it stands.
sockaddr_in toInetAddress(const NetAddress& address)
{
   sockaddr_in inet = {};
   inet.sin_family = AF_INET;
   inet.sin_port = htons(address.port);
   dMemcpy(&inet.sin_addr, address.netNum, sizeof(address.netNum));
   return inet;
}

sockaddr_ipx toIPXAddress(const NetAddress& address)
{
   sockaddr_ipx ipx = {};
   ipx.sipx_family = AF_IPX;
   ipx.sipx_port = htons(address.port);
   dMemcpy(&ipx.sipx_network, address.netNum, sizeof(address.netNum));
   dMemcpy(ipx.sipx_node, address.nodeNum, sizeof(address.nodeNum));
   return ipx;
}

/// False for address families other than IPv4 and IPX.
bool fromSystemAddress(const sockaddr_storage& system, NetAddress& address)
{
   // Cleared first, so an unknown family leaves a zeroed address and the fields that IPv4 does not
   // fill are 0.
   dMemset(&address, 0, sizeof(address));
   if (system.ss_family == AF_INET)
   {
      const sockaddr_in& inet = reinterpret_cast<const sockaddr_in&>(system);
      address.type = Net::IPAddress;
      dMemcpy(address.netNum, &inet.sin_addr, sizeof(address.netNum));
      address.port = ntohs(inet.sin_port);
      return true;
   }
   if (system.ss_family == AF_IPX)
   {
      const sockaddr_ipx& ipx = reinterpret_cast<const sockaddr_ipx&>(system);
      address.type = Net::IPXAddress;
      dMemcpy(address.netNum, &ipx.sipx_network, sizeof(address.netNum));
      dMemcpy(address.nodeNum, ipx.sipx_node, sizeof(address.nodeNum));
      address.port = ntohs(ipx.sipx_port);
      return true;
   }
   return false;
}

// ---- the polled list -----------------------------------------------------

PolledSocket* addPolledSocket(S32 fd, SocketState state, const char* host, S32 port)
{
   PolledSocket* sock = new PolledSocket;
   sock->fd = fd;
   sock->state = state;
   dStrcpyBounded(sock->remoteHost, sizeof(sock->remoteHost), host);
   sock->remotePort = port;
   gPolledSockets.push_back(sock);
   return sock;
}

/// Removes entry index, and closes its descriptor unless a journal plays.
void dropPolledSocket(U32 index)
{
   // The lookup is cancelled while the descriptor is still ours. After the close the system may
   // give the same number to a new socket, which could then receive the old lookup's answer.
   PolledSocket* sock = gPolledSockets[index];
   gPolledSockets.erase(index);
   NetAsyncCancelLookup(U32(sock->fd));
   if (!journalPlaying())
      Net::closeSocket(sock->fd);
   delete sock;
}

S32 findPolledSocket(S32 fd)
{
   for (U32 i = 0; i < gPolledSockets.size(); i++)
      if (gPolledSockets[i]->fd == fd)
         return S32(i);
   return -1;
}

// ---- NetProcess steps ----------------------------------------------------

/// One datagram from fd into the read buffer: its length, or -1 when none.
S32 readDatagram(S32 fd, sockaddr_storage& from)
{
   // A socket that is not open counts as having no data, so processDatagrams can ask both sockets
   // without checking. An empty datagram gives 0, not -1, and does not end its loop.
   if (fd == -1)
      return -1;
   socklen_t fromLength = sizeof(from);
   const ssize_t n = recvfrom(fd, gReadBuffer, sizeof(gReadBuffer), 0, reinterpret_cast<sockaddr*>(&from), &fromLength);
   return n < 0 ? -1 : S32(n);
}

void processDatagrams()
{
   // Takes datagrams until neither socket has one, asking the IPX socket only when the UDP socket
   // gives nothing. Both sockets must be non-blocking, or recvfrom would wait here. A datagram
   // from another address family is skipped and the loop goes on.
   for (;;)
   {
      sockaddr_storage from;
      S32 length = readDatagram(gUdpSocket, from);
      if (length < 0)
         length = readDatagram(gIpxSocket, from);
      if (length < 0)
         return;
      NetAddress source;
      if (fromSystemAddress(from, source))
         postDatagram(source, gReadBuffer, U32(length), gOwnPort);
   }
}

/// Each step answers whether the socket stays in the list.
bool serviceConnected(PolledSocket& sock)
{
   // Reads at most one buffer per pass, so a busy connection leaves the rest for the next pass. No
   // error with 0 bytes means that the peer closed its end; this and a read error both post
   // Disconnected, and the false answer makes NetProcess drop the socket.
   U32 bytesRead = 0;
   const Net::Error error = Net::recv(sock.fd, gReadBuffer, sizeof(gReadBuffer), bytesRead);
   if (error == Net::WouldBlock)
      return true;
   if (error != Net::NoError)
      Con::errorf("Error reading from socket: %s", strerror(errno));
   else if (bytesRead > 0)
   {
      postReceived(sock.fd, gReadBuffer, bytesRead);
      return true;
   }
   postNotify(ConnectedNotifyEvent::Disconnected, sock.fd);
   return false;
}

bool serviceConnectPending(PolledSocket& sock)
{
   // Until the handshake ends the socket is not writable, and its pending
   // error reads 0 even though nothing is connected yet.
   if (Net::waitForEvent(sock.fd, true, 0) == Net::WouldBlock)
      return true;
   // SO_ERROR holds the outcome of the connect once the socket is writable: 0 means connected,
   // while ECONNREFUSED, for example, is printed and posted as ConnectFailed.
   int pending = 0;
   socklen_t length = sizeof(pending);
   if (getsockopt(sock.fd, SOL_SOCKET, SO_ERROR, &pending, &length) < 0)
      Con::errorf("Error getting socket options: %s", strerror(errno));
   else if (pending == EINPROGRESS)
      return true;
   else if (pending == 0)
   {
      postNotify(ConnectedNotifyEvent::Connected, sock.fd);
      sock.state = Connected;
      return true;
   }
   else
      Con::errorf("Error connecting: %s", strerror(pending));
   postNotify(ConnectedNotifyEvent::ConnectFailed, sock.fd);
   return false;
}

// Accepts at most one connection per pass; the listener is non-blocking, so accept gives -1 when
// nobody waits. The new entry goes to the end of the list and is serviced later in the same pass,
// after the accept event is posted, so its data cannot come before that event.
void serviceListening(PolledSocket& sock)
{
   ConnectedAcceptEvent event;
   const S32 fd = Net::accept(sock.fd, &event.address);
   if (fd == -1)
      return;
   // On Linux an accepted socket does not inherit the listener's non-blocking mode. Without this,
   // serviceConnected would stop the program in recv until data came.
   Net::setBlocking(fd, false);
   addPolledSocket(fd, Connected, "", -1);
   event.type = ConnectedAcceptEventType;
   event.size = sizeof(event);
   event.portTag = U32(sock.fd);
   event.connectionTag = U32(fd);
   postEvent(event);
}

bool serviceLookupPending(PolledSocket& sock)
{
   U8 resolved[1024];
   S32 length = -1;
   if (!NetAsyncCheckLookup(U32(sock.fd), resolved, length, sizeof(resolved)))
      return true;
   // An IPv4 address needs four bytes, so a shorter answer, or the initial -1, counts as a failed
   // lookup. Only the first four bytes of a longer answer are used.
   if (length < 4)
   {
      Con::errorf("DNS lookup failed: %s", sock.remoteHost);
      postNotify(ConnectedNotifyEvent::DNSFailed, sock.fd);
      return false;
   }
   NetAddress address = {};
   address.type = Net::IPAddress;
   dMemcpy(address.netNum, resolved, sizeof(address.netNum));
   address.port = U16(sock.remotePort);
   const Net::Error error = Net::connect(sock.fd, address);
   // The usual case for a non-blocking socket: DNSResolved is posted now, and Connected or
   // ConnectFailed follows from serviceConnectPending. A connect that succeeds at once posts
   // Connected without DNSResolved.
   if (error == Net::WouldBlock)
   {
      postNotify(ConnectedNotifyEvent::DNSResolved, sock.fd);
      sock.state = ConnectPending;
      return true;
   }
   if (error == Net::NoError)
   {
      postNotify(ConnectedNotifyEvent::Connected, sock.fd);
      sock.state = Connected;
      return true;
   }
   Con::errorf("Error connecting to %s: %s", sock.remoteHost, strerror(errno));
   postNotify(ConnectedNotifyEvent::ConnectFailed, sock.fd);
   return false;
}

/// Answers whether the socket stays in the list.
bool servicePolledSocket(PolledSocket& sock)
{
   switch (sock.state)
   {
   case Connected:
      return serviceConnected(sock);
   case ConnectPending:
      return serviceConnectPending(sock);
   case Listening:
      serviceListening(sock);
      return true;
   case LookupPending:
      return serviceLookupPending(sock);
   default:
      Con::errorf("Error, InvalidState socket in polled sockets list");
      return true;
   }
}
} // namespace

// ---- thin socket operations ------------------------------------------------

namespace Net
{
S32 openSocket()
{
   const int fd = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
   return fd < 0 ? -1 : S32(fd);
}

Error closeSocket(S32 fd)
{
   if (fd == -1)
      return NotASocket;
   return resultOf(::close(fd));
}

Error connect(S32 fd, const NetAddress& address)
{
   if (fd == -1)
      return NotASocket;
   const sockaddr_in inet = toInetAddress(address);
   if (::connect(fd, reinterpret_cast<const sockaddr*>(&inet), sizeof(inet)) == 0)
      return NoError;
   // EINPROGRESS is how a non-blocking connect says it has begun. lastError would turn it into
   // UnknownError, and callers would give up a connection that is still being made.
   return errno == EINPROGRESS ? WouldBlock : lastError();
}

Error listen(S32 fd, S32 backlog)
{
   if (fd == -1)
      return NotASocket;
   return resultOf(::listen(fd, backlog));
}

S32 accept(S32 fd, NetAddress* peer)
{
   sockaddr_storage from = {};
   socklen_t length = sizeof(from);
   const int accepted = ::accept(fd, reinterpret_cast<sockaddr*>(&from), &length);
   if (accepted < 0)
      return -1;
   if (peer && !fromSystemAddress(from, *peer))
      dMemset(peer, 0, sizeof(*peer));
   return S32(accepted);
}

Error setBroadcast(S32 fd, bool broadcast)
{
   if (fd == -1)
      return NotASocket;
   const int value = broadcast ? 1 : 0;
   return resultOf(setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &value, sizeof(value)));
}

Error setBufferSize(S32 fd, S32 size)
{
   if (fd == -1)
      return NotASocket;
   const int value = size;
   const Error error = resultOf(setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &value, sizeof(value)));
   if (error != NoError)
      return error;
   return resultOf(setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &value, sizeof(value)));
}

Error setBlocking(S32 fd, bool blocking)
{
   if (fd == -1)
      return NotASocket;
   // Reads the flags first so that only O_NONBLOCK changes and the descriptor's other flags stay.
   const int flags = fcntl(fd, F_GETFL);
   if (flags < 0)
      return lastError();
   return resultOf(fcntl(fd, F_SETFL, blocking ? flags & ~O_NONBLOCK : flags | O_NONBLOCK));
}

// Sends everything, waiting when the system's buffer is full. If 600 of 1000 bytes go out, data
// moves on by 600 and the loop tries the other 400. WouldBlock means that one wait of SendWaitMs
// passed without room, and part of the data may have gone by then.
Error send(S32 fd, const U8* data, U32 length)
{
   if (fd == -1)
      return NotASocket;
   while (length > 0)
   {
      // A peer that went away must give an error, not the signal that ends the program.
      const ssize_t sent = ::send(fd, data, length, MSG_NOSIGNAL);
      if (sent < 0)
      {
         if (errno != EAGAIN && errno != EWOULDBLOCK)
            return UnknownError;
         if (waitForEvent(fd, true, SendWaitMs) != NoError)
            return WouldBlock;
         continue;
      }
      data += sent;
      length -= U32(sent);
   }
   return NoError;
}

// NoError with bytesRead 0 means end of stream, not "nothing yet", which is WouldBlock.
// serviceConnected tells a closed peer from an idle one by this.
Error recv(S32 fd, U8* buffer, U32 size, U32& bytesRead)
{
   bytesRead = 0;
   if (fd == -1)
      return NotASocket;
   const ssize_t n = ::recv(fd, buffer, size, 0);
   if (n < 0)
      return lastError();
   bytesRead = U32(n);
   return NoError;
}

Error bind(S32 fd, const NetAddress& address)
{
   if (fd == -1)
      return NotASocket;
   const sockaddr_in inet = toInetAddress(address);
   return resultOf(::bind(fd, reinterpret_cast<const sockaddr*>(&inet), sizeof(inet)));
}

const char* lastErrorText() { return strerror(errno); }

// A timeout of 0 only looks and returns. poll also reports a socket with an error as ready, so a
// failed connect gives NoError here and serviceConnectPending goes on to read its cause.
Error waitForEvent(S32 fd, bool write, S32 timeoutMs)
{
   if (fd == -1)
      return NotASocket;
   pollfd entry = {fd, short(write ? POLLOUT : POLLIN), 0};
   const int ready = poll(&entry, 1, timeoutMs);
   if (ready < 0)
      return UnknownError;
   return ready == 0 ? WouldBlock : NoError;
}
} // namespace Net

// ---- the socket layer --------------------------------------------------------

bool NetLookupHost(const char* host, U8 (&address)[4])
{
   // AF_INET limits the answers to IPv4, which makes the cast to sockaddr_in below valid. Only the
   // first answer is used. getaddrinfo blocks until the lookup ends.
   addrinfo hints = {};
   hints.ai_family = AF_INET;
   hints.ai_socktype = SOCK_STREAM;
   addrinfo* result = nullptr;
   if (!host || getaddrinfo(host, nullptr, &hints, &result) != 0 || !result)
      return false;
   const sockaddr_in* inet = reinterpret_cast<const sockaddr_in*>(result->ai_addr);
   dMemcpy(address, &inet->sin_addr, sizeof(address));
   freeaddrinfo(result);
   return true;
}

bool NetInit()
{
   NetAsyncStart();
   return true;
}

// Lookups stop last, because dropPolledSocket still cancels the lookup of each socket it removes.
void NetShutdown()
{
   while (gPolledSockets.size())
      dropPolledSocket(gPolledSockets.size() - 1);
   closeDatagramSocket(gUdpSocket);
   closeDatagramSocket(gIpxSocket);
   NetAsyncStop();
}

// Can be called again to change the port, since the old sockets are closed first. One working
// socket, UDP or IPX, is enough for true.
bool NetOpenPort(S32 port)
{
   closeDatagramSocket(gUdpSocket);
   closeDatagramSocket(gIpxSocket);

   gUdpSocket = ::socket(AF_INET, SOCK_DGRAM, 0);
   // Systems without IPX refuse the socket; that is not an error.
   gIpxSocket = ::socket(AF_IPX, SOCK_DGRAM, 0);

   finishDatagramSocket(gUdpSocket, gUdpSocket < 0 ? Net::UnknownError : NetBindAddress(gUdpSocket, port), "UDP", port);
   if (gIpxSocket != -1)
   {
      NetAddress any = {};
      any.type = Net::IPXAddress;
      any.port = U16(port);
      const sockaddr_ipx ipx = toIPXAddress(any);
      finishDatagramSocket(gIpxSocket, resultOf(::bind(gIpxSocket, reinterpret_cast<const sockaddr*>(&ipx), sizeof(ipx))),
                           "IPX", port);
   }

   gOwnPort = port;
   return gUdpSocket != -1 || gIpxSocket != -1;
}

// Any type other than IPXAddress is sent as IPv4. During playback nothing is sent and the answer
// is NoError. If the socket is not open, sendto fails on descriptor -1 and the error is returned.
Net::Error NetSendTo(const NetAddress& address, const U8* data, U32 length)
{
   if (journalPlaying())
      return Net::NoError;
   ssize_t sent;
   if (address.type == Net::IPXAddress)
   {
      const sockaddr_ipx ipx = toIPXAddress(address);
      sent = ::sendto(gIpxSocket, data, length, 0, reinterpret_cast<const sockaddr*>(&ipx), sizeof(ipx));
   }
   else
   {
      const sockaddr_in inet = toInetAddress(address);
      sent = ::sendto(gUdpSocket, data, length, 0, reinterpret_cast<const sockaddr*>(&inet), sizeof(inet));
   }
   return sent < 0 ? lastError() : Net::NoError;
}

void NetProcess()
{
   processDatagrams();
   // The index moves on only when the socket stays; after a drop, the same index holds an entry
   // not yet serviced. The size is read again each time because steps add and remove entries.
   for (U32 i = 0; i < gPolledSockets.size();)
   {
      if (servicePolledSocket(*gPolledSockets[i]))
         i++;
      else
         dropPolledSocket(i);
   }
}

S32 NetOpenConnectTo(const char* addressText)
{
   static const ConnectStarts Starts = {
      [](S32 fd, const NetAddress& address, const NetText::HostAndPort& parts) {
         const Net::Error error = Net::connect(fd, address);
         if (error != Net::NoError && error != Net::WouldBlock)
         {
            Con::errorf("Error connecting %s: %s", parts.rest, strerror(errno));
            return false;
         }
         // Added as ConnectPending even if connect succeeded at once. The Connected event then
         // comes from a later service step, after the caller has received the tag.
         addPolledSocket(fd, ConnectPending, parts.host, parts.port);
         return true;
      },
      [](S32 fd, const NetText::HostAndPort& parts) {
         addPolledSocket(fd, LookupPending, parts.host, parts.port);
         NetAsyncQueueLookup(parts.host, U32(fd));
         return true;
      },
   };
   return openConnectSocket(addressText, Starts);
}

S32 NetOpenListenPort(U16 port)
{
   return openListenSocket(port, [](S32 fd, U16 listened) { addPolledSocket(fd, Listening, "", listened); });
}

Net::Error NetSendToSocket(S32 tag, const U8* data, U32 length)
{
   if (journalPlaying())
      return Net::Error(journalReplay(Net::UnknownError));
   // A tag comes from scripts: one that names none of our sockets must not
   // reach whatever file the descriptor number happens to be.
   if (findPolledSocket(tag) < 0)
      return Net::Error(journalResult(Net::NotASocket));
   // Waits for room first, but still tries the send after a timeout; Net::send then does its own
   // waiting. A peer that stops reading can therefore hold the caller for more than one
   // SendWaitMs.
   Net::Error error = Net::waitForEvent(tag, true, Net::SendWaitMs);
   if (error == Net::NoError || error == Net::WouldBlock)
      error = Net::send(tag, data, length);
   return Net::Error(journalResult(error));
}

void NetCloseSocket(S32 tag)
{
   if (journalPlaying())
      return;
   // Only our own sockets are closed: a dropped socket's descriptor was
   // closed already and may by now name another file.
   const S32 index = findPolledSocket(tag);
   // Dropping also cancels a lookup still under way. No Disconnected event is posted for a close
   // the program asked for, and an unknown tag is ignored.
   if (index >= 0)
      dropPolledSocket(U32(index));
}
