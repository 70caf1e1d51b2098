// What every platform's socket layer shares: socket results through the
// journal and the connected event records it posts.
#include "console/console.h"
#include "net/netInternal.h"
#include "platform/gameInterface.h"
#include "platform/platform.h"

namespace NetLayer
{
bool journalPlaying() { return Game && Game->isJournalReading(); }

// Keeps recording and playback in step: a result is written here in the same order in which
// journalReplay later reads it. The value travels as a U32, so -1 is stored as 0xFFFFFFFF and
// comes back as -1.
S32 journalResult(S32 value)
{
   if (Game && Game->isJournalWriting())
      Game->journalWrite(U32(value));
   return value;
}

S32 journalReplay(S32 failure)
{
   U32 value = 0;
   return Game && Game->journalRead(&value) ? S32(value) : failure;
}

void postEvent(const Event& event)
{
   if (Game)
      Game->postEvent(event);
}

void postNotify(ConnectedNotifyEvent::State state, S32 tag)
{
   ConnectedNotifyEvent event;
   event.type = ConnectedNotifyEventType;
   event.size = sizeof(event);
   event.state = state;
   event.tag = U32(tag);
   postEvent(event);
}

void postReceived(S32 tag, const U8* data, U32 length)
{
   static ConnectedReceiveEvent event;
   event.type = ConnectedReceiveEventType;
   event.tag = U32(tag);
   // Cuts the stream into records: MaxDataSize + 10 bytes give one full record and one of 10
   // bytes. size covers only the header and the bytes used, and a length of 0 posts nothing.
   while (length > 0)
   {
      const U32 chunk = length < ConnectedReceiveEvent::MaxDataSize ? length : ConnectedReceiveEvent::MaxDataSize;
      event.size = U16(ConnectedReceiveEvent::HeaderSize + chunk);
      dMemcpy(event.data, data, chunk);
      postEvent(event);
      data += chunk;
      length -= chunk;
   }
}
void closeDatagramSocket(S32& fd)
{
   if (fd != -1)
      Net::closeSocket(fd);
   fd = -1;
}

// A step runs only while error is still NoError, so the first failure skips the rest and its code
// is the one printed. When fd is already -1 the caller passes an error, and closeDatagramSocket
// then has nothing to close.
void finishDatagramSocket(S32& fd, Net::Error error, const char* kind, S32 port)
{
   if (error == Net::NoError)
      error = Net::setBufferSize(fd, Net::DatagramBufferSize);
   if (error == Net::NoError)
      error = Net::setBroadcast(fd, true);
   if (error == Net::NoError)
      error = Net::setBlocking(fd, false);
   if (error == Net::NoError)
   {
      Con::printf("%s initialized on port %d", kind, port);
      return;
   }
   closeDatagramSocket(fd);
   Con::printf("Unable to initialize %s - error %d", kind, error);
}

S32 openConnectSocket(const char* addressText, const ConnectStarts& starts)
{
   NetText::HostAndPort parts;
   // Refused texts return before the journal is touched, both while recording and during playback.
   // A journal entry on only one of these paths would shift every later result.
   if (!addressText || NetText::isIPXText(addressText) || !NetText::splitHostAndPort(addressText, parts) ||
       NetText::isBroadcastHost(parts.host))
      return -1;
   if (journalPlaying())
      return journalReplay(-1);
   const S32 fd = Net::openSocket();
   if (fd == -1)
      return journalResult(-1);
   // Set before the connect starts, so that connect returns at once instead of holding the program
   // until the handshake ends.
   Net::setBlocking(fd, false);
   NetAddress address = {};
   address.type = Net::IPAddress;
   address.port = parts.port;
   const bool started = NetText::parseDottedAddress(parts.host, address.netNum) ? starts.toAddress(fd, address, parts)
                                                                                : starts.byName(fd, parts);
   if (!started)
   {
      Net::closeSocket(fd);
      return journalResult(-1);
   }
   return journalResult(fd);
}

S32 openListenSocket(U16 port, void (*listening)(S32 fd, U16 port))
{
   if (journalPlaying())
      return journalReplay(-1);
   const S32 fd = Net::openSocket();
   if (fd == -1)
   {
      Con::errorf("Unable to open listen socket: %s", Net::lastErrorText());
      return journalResult(-1);
   }
   const char* failure = nullptr;
   if (NetBindAddress(fd, port) != Net::NoError)
      failure = "Unable to bind port %d: %s";
   else if (Net::listen(fd, Net::ListenBacklog) != Net::NoError)
      failure = "Unable to listen on port %d: %s";
   if (failure)
   {
      // The error text is read before closeSocket, whose own system call could replace the last
      // error.
      Con::errorf(failure, port, Net::lastErrorText());
      Net::closeSocket(fd);
      return journalResult(-1);
   }
   Net::setBlocking(fd, false);
   listening(fd, port);
   return journalResult(fd);
}

void postDatagram(const NetAddress& source, const U8* data, U32 length, S32 ownPort)
{
   static PacketReceiveEvent event;
   const U8 loopback[4] = {127, 0, 0, 1};
   // The program's own broadcasts come back from the loopback address at its own port.
   const bool own = source.type == Net::IPAddress && dMemcmp(source.netNum, loopback, 4) == 0 && source.port == ownPort;
   if (length == 0 || own)
      return;
   // Must come before the copy, since event.data has no room beyond MaxDataSize. Too long a
   // datagram is dropped whole, not cut.
   if (length > PacketReceiveEvent::MaxDataSize)
   {
      Con::warnf("NetProcess: dropped a datagram of %u bytes, more than an event record carries", length);
      return;
   }
   event.type = PacketReceiveEventType;
   event.size = U16(PacketReceiveEvent::HeaderSize + length);
   event.sourceAddress = source;
   dMemcpy(event.data, data, length);
   postEvent(event);
}
} // namespace NetLayer

Net::Error NetBindAddress(S32 fd, S32 port)
{
   NetAddress address = {};
   address.type = Net::IPAddress;
   address.port = U16(port);
   const char* bindAddress = Con::getVariable("Pref::Net::BindAddress");
   if (!bindAddress || !bindAddress[0])
      Con::printf("Binding server port to default IP");
   else if (NetText::parseDottedAddress(bindAddress, address.netNum))
      Con::printf("Binding server port to %s", bindAddress);
   else
   {
      Con::warnf("inet_addr() failed for %s while binding!", bindAddress);
      dMemset(address.netNum, 0, sizeof(address.netNum));
   }
   return Net::bind(fd, address);
}
