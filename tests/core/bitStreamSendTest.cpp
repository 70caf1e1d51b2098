// The packet stream goes out as one datagram: a peer on 127.0.0.1 gets the
// bytes written so far and sends them back, and the socket layer's receive
// record reads back as what was written.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <vector>

#include "../net/netTestSupport.h"
#include "core/bitStream.h"
#include "net/net.h"

using namespace netTest;

namespace
{
/// A raw UDP socket on 127.0.0.1 at a port of its own.
struct DatagramPeer
{
   int fd = socket(AF_INET, SOCK_DGRAM, 0);
   U16 port = 0;

   DatagramPeer()
   {
      sockaddr_in address = {};
      address.sin_family = AF_INET;
      address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      socklen_t length = sizeof(address);
      if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
          getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
         port = ntohs(address.sin_port);
   }
   ~DatagramPeer() { close(fd); }

   /// One datagram, waiting up to 5 s; empty when none came.
   std::vector<U8> receive(sockaddr_in& from)
   {
      pollfd waiting = {fd, POLLIN, 0};
      if (poll(&waiting, 1, 5000) != 1)
         return {};
      std::vector<U8> bytes(2048);
      socklen_t length = sizeof(from);
      const ssize_t n = recvfrom(fd, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&from), &length);
      bytes.resize(n < 0 ? 0 : size_t(n));
      return bytes;
   }
};

NetAddress loopback(U16 port)
{
   NetAddress address = {};
   address.type = Net::IPAddress;
   address.netNum[0] = 127;
   address.netNum[3] = 1;
   address.port = port;
   return address;
}
} // namespace

TEST_F(SocketTest, ThePacketStreamIsSentUpToItsPositionAndReadsBack)
{
   const U16 ownPort = freePort(SOCK_DGRAM);
   ASSERT_TRUE(NetOpenPort(ownPort));
   DatagramPeer peer;
   ASSERT_NE(peer.port, 0);

   // 1 + 13 + 32 bits and a string: the last byte is only partly used.
   BitStream* out = BitStream::getPacketStream();
   out->writeFlag(true);
   out->writeInt(4321, 13);
   out->writeInt(0xDEADBEEF, 32);
   out->writeString("packet");
   const U32 written = out->getPosition();
   const std::vector<U8> expected(out->getBuffer(), out->getBuffer() + written);
   ASSERT_EQ(BitStream::sendPacketStream(loopback(peer.port)), Net::NoError);

   sockaddr_in from = {};
   const std::vector<U8> arrived = peer.receive(from);
   EXPECT_EQ(arrived, expected) << "exactly the bytes up to the position";
   EXPECT_EQ(ntohs(from.sin_port), ownPort);

   // Back through the socket layer's receive record.
   sendto(peer.fd, arrived.data(), arrived.size(), 0, reinterpret_cast<const sockaddr*>(&from), sizeof(from));
   ASSERT_TRUE(pumpUntil([&] { return !game.ofType<PacketReceiveEvent>(PacketReceiveEventType).empty(); }));
   const PacketReceiveEvent* packet = game.ofType<PacketReceiveEvent>(PacketReceiveEventType)[0];
   const U32 length = packet->size - PacketReceiveEvent::HeaderSize;
   ASSERT_EQ(length, written);
   std::vector<U8> copy(packet->data, packet->data + length);
   BitStream in(copy.data(), S32(length));
   EXPECT_TRUE(in.readFlag());
   EXPECT_EQ(in.readInt(13), 4321u);
   EXPECT_EQ(in.readInt(32), 0xDEADBEEFu);
   char text[256];
   in.readString(text);
   EXPECT_STREQ(text, "packet");
   EXPECT_FALSE(in.getErrorFlag());
}
