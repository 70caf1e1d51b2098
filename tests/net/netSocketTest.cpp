// The socket layer on 127.0.0.1: TCP connects, accepts, data and notices,
// datagrams, and the journal of socket results.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

#include "core/fileStream.h"
#include "netTestSupport.h"

using namespace netTest;

namespace
{
/// A listener of ours and one connection from NetOpenConnectTo, both up.
struct ConnectedPair
{
   // -1 stands for no socket in all three fields. A server still at -1 after connectPair() means
   // that no accept came, and the tests assert on that before they use the pair.
   S32 listener = -1;
   S32 client = -1;
   S32 server = -1; ///< the accepted connection
};

ConnectedPair connectPair(RecordingGame& game, const std::string& host = "127.0.0.1")
{
   ConnectedPair pair;
   // Port 0 lets the system choose, so the address text below has to ask the socket which port it
   // got.
   pair.listener = NetOpenListenPort(0);
   EXPECT_NE(pair.listener, -1);
   const std::string text = "ip:" + host + ":" + std::to_string(boundPort(pair.listener));
   pair.client = NetOpenConnectTo(text.c_str());
   EXPECT_NE(pair.client, -1);
   // The accept and the connected notice belong to different sockets and may come in either order,
   // so both are awaited. A wait that runs out is not checked here; it shows in the accept count
   // below.
   pumpUntil([&] {
      const auto states = game.notifications(pair.client);
      return !game.ofType<ConnectedAcceptEvent>(ConnectedAcceptEventType).empty() && !states.empty() &&
             states.back() == ConnectedNotifyEvent::Connected;
   });
   const auto accepts = game.ofType<ConnectedAcceptEvent>(ConnectedAcceptEventType);
   // Counts every accept the game has recorded, so the function fits one call per test, with no
   // accepts before it.
   EXPECT_EQ(accepts.size(), 1u);
   if (!accepts.empty())
      pair.server = S32(accepts[0]->connectionTag);
   return pair;
}

Net::Error sendText(S32 tag, const std::string& text)
{
   return NetSendToSocket(tag, reinterpret_cast<const U8*>(text.data()), U32(text.size()));
}

std::string asText(const std::vector<U8>& bytes) { return std::string(bytes.begin(), bytes.end()); }

/// Waits (at most 5 s) until the listener's accept queue holds count
/// connections: for a listening socket the kernel reports the queue's
/// length as its unacknowledged count (what ss shows as Recv-Q).
bool waitForQueuedConnections(S32 listener, U32 count)
{
   // 500 rounds of 10 ms make up the 5 s. A failed getsockopt() is treated like a queue that is
   // still too short and tried again.
   for (int i = 0; i < 500; ++i)
   {
      tcp_info info = {};
      socklen_t size = sizeof(info);
      if (getsockopt(listener, IPPROTO_TCP, TCP_INFO, &info, &size) == 0 && info.tcpi_unacked >= count)
         return true;
      usleep(10000);
   }
   return false;
}

TEST_F(SocketTest, ConnectAcceptAndExchangeData)
{
   const ConnectedPair pair = connectPair(game);
   ASSERT_NE(pair.server, -1);
   const ConnectedAcceptEvent* accept = game.ofType<ConnectedAcceptEvent>(ConnectedAcceptEventType)[0];
   EXPECT_EQ(accept->size, 28);
   EXPECT_EQ(S32(accept->portTag), pair.listener);
   char peer[Net::AddressTextSize];
   NetAddressToString(accept->address, peer);
   EXPECT_EQ(std::string(peer).rfind("IP:127.0.0.1:", 0), 0u) << peer;
   // A dotted address needs no lookup: straight to connected.
   EXPECT_EQ(game.notifications(pair.client), std::vector<U32>{ConnectedNotifyEvent::Connected});

   EXPECT_EQ(sendText(pair.client, "hello "), Net::NoError);
   EXPECT_EQ(sendText(pair.client, "world"), Net::NoError);
   EXPECT_EQ(sendText(pair.server, "back"), Net::NoError);
   // TCP keeps no message boundaries: the two sends may arrive as one event or as several. The
   // wait therefore counts bytes, 6 + 5 = 11, and not events.
   EXPECT_TRUE(pumpUntil([&] { return game.received(pair.server).size() == 11 && game.received(pair.client).size() == 4; }));
   EXPECT_EQ(asText(game.received(pair.server)), "hello world");
   EXPECT_EQ(asText(game.received(pair.client)), "back");
   // Each event must carry data beyond its header; the end of a stream is announced by a notice,
   // not by an empty receive event.
   for (const ConnectedReceiveEvent* e : game.ofType<ConnectedReceiveEvent>(ConnectedReceiveEventType))
      EXPECT_GT(e->size, ConnectedReceiveEvent::HeaderSize);
}

TEST_F(SocketTest, HostNameIsResolvedBeforeTheConnect)
{
   const ConnectedPair pair = connectPair(game, "localhost");
   ASSERT_NE(pair.server, -1);
   const auto states = game.notifications(pair.client);
   ASSERT_FALSE(states.empty());
   EXPECT_EQ(states.back(), ConnectedNotifyEvent::Connected);
   // Resolved and connecting, then connected (or connected at once).
   EXPECT_LE(states.size(), 2u);
   if (states.size() == 2)
      EXPECT_EQ(states[0], ConnectedNotifyEvent::DNSResolved);
}

TEST_F(SocketTest, FailedLookupAndRefusedConnectAreAnnouncedOnce)
{
   // The top-level name .invalid is reserved and does not resolve, so the lookup fails on any
   // machine with a proper resolver.
   const S32 unknown = NetOpenConnectTo("no-such-host.invalid:80");
   // Takes a port nobody listens on, so the connect to the local machine is refused at once
   // instead of running into a time-out.
   const std::string refusedText = "127.0.0.1:" + std::to_string(freePort(SOCK_STREAM));
   const S32 refused = NetOpenConnectTo(refusedText.c_str());
   ASSERT_NE(unknown, -1);
   ASSERT_NE(refused, -1);
   EXPECT_TRUE(pumpUntil([&] { return !game.notifications(unknown).empty() && !game.notifications(refused).empty(); }));
   // Further passes give a second notice the chance to appear; without them the exact comparisons
   // below could not show that each failure is announced once.
   for (int i = 0; i < 5; i++)
      pass();
   EXPECT_EQ(game.notifications(unknown), std::vector<U32>{ConnectedNotifyEvent::DNSFailed});
   EXPECT_EQ(game.notifications(refused), std::vector<U32>{ConnectedNotifyEvent::ConnectFailed});
   const std::string printed = prints.joined();
   EXPECT_NE(printed.find("DNS lookup failed: no-such-host.invalid"), std::string::npos) << printed;
   EXPECT_NE(printed.find("Error connecting: Connection refused"), std::string::npos) << printed;
}

TEST_F(SocketTest, PeerCloseGivesExactlyOneDisconnect)
{
   const ConnectedPair pair = connectPair(game);
   ASSERT_NE(pair.server, -1);
   NetCloseSocket(pair.client);
   EXPECT_TRUE(pumpUntil([&] { return !game.notifications(pair.server).empty(); }));
   // Keeps pumping after the first notice, so that a repeated disconnect would be caught by the
   // comparison below.
   for (int i = 0; i < 5; i++)
      pass();
   EXPECT_EQ(game.notifications(pair.server), std::vector<U32>{ConnectedNotifyEvent::Disconnected});
   // The tag refers to no socket any more.
   EXPECT_EQ(fcntl(pair.server, F_GETFD), -1);
   EXPECT_EQ(sendText(pair.server, "x"), Net::NotASocket);
}

TEST_F(SocketTest, DescriptorsThatAreNotOurSocketsAreLeftAlone)
{
   // A script can name any number as a tag; a pipe stands in for some other open file.
   int ends[2];
   ASSERT_EQ(pipe(ends), 0);
   EXPECT_EQ(sendText(ends[1], "x"), Net::NotASocket);
   NetCloseSocket(ends[1]);
   EXPECT_NE(fcntl(ends[1], F_GETFD), -1) << "the descriptor stays open";
   // The pipe is expected to be empty, and a blocking read would hang on it. The write end is
   // still open, so the read gives -1; with that end closed it would give 0.
   ASSERT_EQ(fcntl(ends[0], F_SETFL, O_NONBLOCK), 0);
   char byte = 0;
   EXPECT_EQ(read(ends[0], &byte, 1), -1) << "nothing was written to it";
   close(ends[0]);
   close(ends[1]);
}

TEST_F(SocketTest, ListenerAcceptsOneConnectionPerPass)
{
   const S32 listener = NetOpenListenPort(0);
   ASSERT_NE(listener, -1);
   // The kernel completes these connects by itself and queues them at the listener, so both return
   // before the program has accepted anything.
   const S32 a = rawConnect(boundPort(listener));
   const S32 b = rawConnect(boundPort(listener));
   ASSERT_NE(a, -1);
   ASSERT_NE(b, -1);
   ASSERT_TRUE(waitForQueuedConnections(listener, 2)) << "both are ready to be accepted before the first pass";
   pass();
   EXPECT_EQ(game.ofType<ConnectedAcceptEvent>(ConnectedAcceptEventType).size(), 1u);
   pass();
   EXPECT_EQ(game.ofType<ConnectedAcceptEvent>(ConnectedAcceptEventType).size(), 2u);
   close(a);
   close(b);
}

TEST_F(SocketTest, LargeReadsAreSplitAcrossRecords)
{
   const S32 listener = NetOpenListenPort(0);
   const S32 peer = rawConnect(boundPort(listener));
   ASSERT_NE(peer, -1);
   ASSERT_TRUE(pumpUntil([&] { return !game.ofType<ConnectedAcceptEvent>(ConnectedAcceptEventType).empty(); }));
   const S32 tag = S32(game.ofType<ConnectedAcceptEvent>(ConnectedAcceptEventType)[0]->connectionTag);

   std::vector<U8> sent(250000);
   // 7 * i alone would repeat every 256 bytes; the slow term i / 251 shifts the pattern. Index 0
   // gives 0 and index 256 gives 1793, which is 1 as a byte, so a swapped or lost block does not
   // go unnoticed.
   for (size_t i = 0; i < sent.size(); i++)
      sent[i] = U8(i * 7 + i / 251);
   size_t done = 0;
   while (done < sent.size())
   {
      // Sender and receiver share one thread. A blocking send would wait for room in the buffers
      // that only pass() can make, so a full buffer has to return -1, which leaves done as it is
      // for the next round.
      const ssize_t n = send(peer, sent.data() + done, sent.size() - done, MSG_DONTWAIT);
      if (n > 0)
         done += size_t(n);
      pass();
   }
   EXPECT_TRUE(pumpUntil([&] { return game.received(tag).size() >= sent.size(); }));
   EXPECT_EQ(game.received(tag), sent);
   size_t fullRecords = 0;
   // A record of the maximum size is the mark of a split: the read had at least as many bytes as
   // one record can hold.
   for (const ConnectedReceiveEvent* e : game.ofType<ConnectedReceiveEvent>(ConnectedReceiveEventType))
      fullRecords += e->size == MaxEventRecordSize;
   // Reads of up to 100000 bytes do not fit one record: some were split.
   EXPECT_GT(fullRecords, 0u);
   close(peer);
}

TEST_F(SocketTest, DatagramsArePostedExceptOwnAndEmptyOnes)
{
   const U16 port = freePort(SOCK_DGRAM);
   ASSERT_TRUE(NetOpenPort(port));
   EXPECT_NE(prints.joined().find("UDP initialized on port " + std::to_string(port)), std::string::npos);

   const int raw = socket(AF_INET, SOCK_DGRAM, 0);
   sockaddr_in to = {};
   to.sin_family = AF_INET;
   to.sin_port = htons(port);
   to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
   // Sent before "ping" on purpose: by the time that one is posted, the empty datagram ahead of it
   // has been read too and would have shown up.
   sendto(raw, "", 0, 0, reinterpret_cast<sockaddr*>(&to), sizeof(to));
   sendto(raw, "ping", 4, 0, reinterpret_cast<sockaddr*>(&to), sizeof(to));
   NetAddress own;
   ASSERT_TRUE(NetStringToAddress(("127.0.0.1:" + std::to_string(port)).c_str(), own));
   // Goes from the program's port to that same port, so its source is the program's own address.
   EXPECT_EQ(NetSendTo(own, reinterpret_cast<const U8*>("self"), 4), Net::NoError);
   sockaddr_in rawAddress = {};
   socklen_t rawLength = sizeof(rawAddress);
   // Asked after the sends, because the socket was not bound and got its port with the first of
   // them.
   getsockname(raw, reinterpret_cast<sockaddr*>(&rawAddress), &rawLength);

   EXPECT_TRUE(pumpUntil([&] { return !game.ofType<PacketReceiveEvent>(PacketReceiveEventType).empty(); }));
   // The datagram to itself was sent last and may still be waiting when "ping" arrives; these
   // passes give it time to be posted if it were not filtered.
   for (int i = 0; i < 5; i++)
      pass();
   const auto packets = game.ofType<PacketReceiveEvent>(PacketReceiveEventType);
   ASSERT_EQ(packets.size(), 1u);
   EXPECT_EQ(packets[0]->size, PacketReceiveEvent::HeaderSize + 4);
   EXPECT_EQ(std::string(reinterpret_cast<const char*>(packets[0]->data), 4), "ping");
   EXPECT_EQ(packets[0]->sourceAddress.type, Net::IPAddress);
   EXPECT_EQ(packets[0]->sourceAddress.netNum[0], 127);
   // The port in a NetAddress is in host byte order, the one in sockaddr_in in network order,
   // hence the conversion.
   EXPECT_EQ(packets[0]->sourceAddress.port, ntohs(rawAddress.sin_port));
   close(raw);
}

TEST_F(SocketTest, BindAddressAndBusyPort)
{
   struct BindCase
   {
      const char* variable;
      const char* message;
   };
   const BindCase cases[] = {
      {"", "Binding server port to default IP"},
      {"127.0.0.1", "Binding server port to 127.0.0.1"},
      {"nonsense", "inet_addr() failed for nonsense while binding!"},
   };
   for (const BindCase& c : cases)
   {
      SCOPED_TRACE(c.variable);
      Con::setVariable("Pref::Net::BindAddress", c.variable);
      prints.clear();
      const S32 listener = NetOpenListenPort(0);
      // Holds for the unreadable address as well: it costs a message, and the listener opens all
      // the same.
      EXPECT_NE(listener, -1);
      EXPECT_EQ(prints.joined(), c.message);
      NetCloseSocket(listener);
   }
   // The variable is global to the program, so the last case would otherwise decide how later
   // tests bind.
   Con::setVariable("Pref::Net::BindAddress", "");

   // A port another socket holds: UDP fails and nothing is open.
   const int holder = socket(AF_INET, SOCK_DGRAM, 0);
   // Port and address stay 0: the system picks the port and holds it on all addresses, so it
   // clashes with whichever local address the program binds to.
   sockaddr_in any = {};
   any.sin_family = AF_INET;
   ASSERT_EQ(bind(holder, reinterpret_cast<sockaddr*>(&any), sizeof(any)), 0);
   const U16 busy = boundPort(holder);
   prints.clear();
   EXPECT_FALSE(NetOpenPort(busy));
   EXPECT_NE(prints.joined().find("Unable to initialize UDP - error 5"), std::string::npos) << prints.joined();
   close(holder);
}

TEST_F(SocketTest, JournalCarriesSocketResults)
{
   ASSERT_TRUE(game.journalRecord("netSocketTest.jrn"));
   const S32 listener = NetOpenListenPort(0);
   ASSERT_NE(listener, -1);
   EXPECT_EQ(NetSendToSocket(-1, reinterpret_cast<const U8*>("x"), 1), Net::NotASocket);
   // Closes the recording before the same file is opened for playback below.
   GameInterface::getJournalStream().close();

   // Closes the real listener, so the tag returned during playback can only come from the journal.
   NetShutdown();
   ASSERT_TRUE(game.journalPlay("netSocketTest.jrn", false));
   // Playback answers what was recorded and opens nothing.
   EXPECT_EQ(NetOpenListenPort(0), listener);
   // Results come back in the order they were recorded, listener first and then the failed send,
   // so playback must repeat the calls in that order.
   EXPECT_EQ(NetSendToSocket(12345, reinterpret_cast<const U8*>("x"), 1), Net::NotASocket);
   // A journal that holds no more results ends playback with an error.
   prints.clear();
   // Two results were recorded and both are used up, so this third call finds none. It fails with
   // -1 instead of opening a real port.
   EXPECT_EQ(NetOpenListenPort(0), -1);
   EXPECT_NE(prints.joined().find("Journal playback ends"), std::string::npos);
   EXPECT_FALSE(game.isJournalReading());
}
} // namespace
