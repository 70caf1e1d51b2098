// Winsock sockets and HTTPCommand over real loopback sockets: address
// texts, datagrams (the empty ones and the program's own dropped), stream
// notices through the socket window (unresolved, refused, data then close,
// accepted), a taken port, journal replay, and the HTTP request's phases.
#include <gtest/gtest.h>

#include <winsock2.h>
#include <windows.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "console/console.h"
#include "net/net.h"
#include "platform/platformFile.h"
#include "platformWindows/winHttp.h"
#include "windowsTestSupport.h"

namespace
{
/// Ports of the tests (away from the game's 28000).
constexpr U16 DatagramPort = 28911;
constexpr U16 StreamPort = 28912;
constexpr U16 ClosedPort = 28913;
constexpr U16 HttpPort = 28914;

// Picks the notices of one connection out of everything recorded and keeps their arrival order, so
// a test can compare the whole sequence. A tag without notices gives an empty vector.
std::vector<U32> notifyStates(S32 tag)
{
   std::vector<U32> states;
   for (const std::vector<U8>& record : winTest::game().recordsOf(ConnectedNotifyEventType))
   {
      // A record is the raw bytes of an event with its header at byte 0, hence the cast.
      const ConnectedNotifyEvent* notify = reinterpret_cast<const ConnectedNotifyEvent*>(record.data());
      if (S32(notify->tag) == tag)
         states.push_back(notify->state);
   }
   return states;
}

// Joins the payloads of all receive events of one connection. TCP keeps no message borders, so
// nine sent bytes may arrive as one event or several; the joined text is the same.
std::string receivedText(S32 tag)
{
   std::string text;
   for (const std::vector<U8>& record : winTest::game().recordsOf(ConnectedReceiveEventType))
   {
      const ConnectedReceiveEvent* received = reinterpret_cast<const ConnectedReceiveEvent*>(record.data());
      // The event's size counts its header too: nine bytes of data are recorded as HeaderSize + 9.
      if (S32(received->tag) == tag)
         text.append(reinterpret_cast<const char*>(received->data), received->size - ConnectedReceiveEvent::HeaderSize);
   }
   return text;
}

/// A plain blocking Winsock socket of the test's own.
struct RawSocket
{
   // The member hides the Winsock function of the same name, hence the :: before the call. Winsock
   // has to be started before an object is made; a failed call leaves INVALID_SOCKET, which the
   // destructor skips.
   explicit RawSocket(int type = SOCK_STREAM) : socket(::socket(AF_INET, type, 0)) {}
   ~RawSocket()
   {
      if (socket != INVALID_SOCKET)
         closesocket(socket);
   }
   // Port 0 lets the system pick a free port. False means that the bind failed, for instance
   // because the port is taken.
   bool bindTo(U16 port)
   {
      sockaddr_in address = loopback(port);
      return bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
   }
   // Winsock wants port and address in network byte order, hence htons and htonl.
   static sockaddr_in loopback(U16 port)
   {
      sockaddr_in address = {};
      address.sin_family = AF_INET;
      address.sin_port = htons(port);
      address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      return address;
   }
   SOCKET socket;
};

// The network layer is started once and stays up between the tests, so only the recorded events,
// the console lines and the bind address are reset for each of them. A test that opens StreamPort
// has to give it back, since others bind it too.
class WindowsNet : public ::testing::Test
{
protected:
   static void SetUpTestSuite() { ASSERT_TRUE(NetInit()); }
   static void TearDownTestSuite() { NetShutdown(); }
   void SetUp() override
   {
      // Events left by an earlier test could carry a tag that is used again and be taken for the
      // new connection's.
      winTest::game().clear();
      winTest::clearLines();
      // Set before a test opens its first port; TearDown empties it so the setting does not reach
      // other suites.
      Con::setVariable("Pref::Net::BindAddress", "127.0.0.1");
   }
   void TearDown() override { Con::setVariable("Pref::Net::BindAddress", ""); }

   // Pumps messages until the connection has reported the state or the time is up. It looks
   // through all states so far rather than the last one, because a single pump may deliver
   // Connected and Disconnected together.
   static bool waitForState(S32 tag, U32 state, U32 ms = 5000)
   {
      return winTest::pumpUntil(
         [&] {
            for (U32 got : notifyStates(tag))
               if (got == state)
                  return true;
            return false;
         },
         ms);
   }
};
} // namespace

TEST_F(WindowsNet, AddressTextsRoundTripAndIPXSendsFail)
{
   // Each text is parsed and printed back. Without a prefix IP is assumed and without a port
   // 28000, so "broadcast" prints as "IP:Broadcast:28000"; a lower-case ipx prefix returns in
   // capitals.
   const struct
   {
      const char* text;
      const char* printed;
   } cases[] = {{"IP:127.0.0.1:28000", "IP:127.0.0.1:28000"},
                {"broadcast", "IP:Broadcast:28000"},
                {"ipx:broadcast:9000", "IPX:00000000:FFFFFFFFFFFF:9000"}};
   for (const auto& c : cases)
   {
      NetAddress address;
      ASSERT_TRUE(NetStringToAddress(c.text, address)) << c.text;
      char text[Net::AddressTextSize];
      NetAddressToString(address, text);
      EXPECT_STREQ(text, c.printed);
   }
   NetAddress ipx;
   ASSERT_TRUE(NetStringToAddress("ipx:broadcast:9000", ipx));
   // The port is kept in host byte order, so it compares with the plain number.
   EXPECT_EQ(ipx.port, 9000);
   const U8 bytes[] = {1, 2, 3};
   // The IPX address parsed well above, so the error comes from sending and not from the text.
   EXPECT_EQ(NetSendTo(ipx, bytes, 3), Net::UnknownError);
   // Neither an IPX address nor a broadcast one can be the peer of a stream: the call answers -1
   // at once and there is no tag to wait on.
   EXPECT_EQ(NetOpenConnectTo("ipx:broadcast:9000"), -1);
   EXPECT_EQ(NetOpenConnectTo("broadcast:80"), -1);
}

TEST_F(WindowsNet, EmptyDatagramsAndTheProgramsOwnAreDropped)
{
   ASSERT_TRUE(NetOpenPort(DatagramPort));
   EXPECT_TRUE(winTest::hasLine("UDP initialized on port 28911"));
   RawSocket sender(SOCK_DGRAM);
   ASSERT_TRUE(sender.bindTo(0));
   const sockaddr_in target = RawSocket::loopback(DatagramPort);
   // The empty datagram goes first: if it were passed on, it would be counted next to "hello"
   // below.
   sendto(sender.socket, "", 0, 0, reinterpret_cast<const sockaddr*>(&target), sizeof(target));
   sendto(sender.socket, "hello", 5, 0, reinterpret_cast<const sockaddr*>(&target), sizeof(target));
   // The program's own datagram comes back from 127.0.0.1 at its own port.
   NetAddress self;
   ASSERT_TRUE(NetStringToAddress("127.0.0.1:28911", self));
   EXPECT_EQ(NetSendTo(self, reinterpret_cast<const U8*>("own"), 3), Net::NoError);
   // The predicate calls NetProcess itself, because pumping window messages alone does not fetch
   // datagrams.
   const bool got = winTest::pumpUntil(
      [] {
         NetProcess();
         return !winTest::game().recordsOf(PacketReceiveEventType).empty();
      },
      3000);
   ASSERT_TRUE(got);
   // The wait above ends with the first packet, while the program's own datagram was sent last and
   // may still be under way. The pause and second NetProcess give it the chance to show up before
   // the packets are counted.
   Sleep(100);
   NetProcess();
   const std::vector<std::vector<U8>> packets = winTest::game().recordsOf(PacketReceiveEventType);
   ASSERT_EQ(packets.size(), 1u);
   const PacketReceiveEvent* packet = reinterpret_cast<const PacketReceiveEvent*>(packets[0].data());
   EXPECT_EQ(packet->size, PacketReceiveEvent::HeaderSize + 5);
   EXPECT_EQ(std::string(reinterpret_cast<const char*>(packet->data), 5), "hello");
   EXPECT_NE(packet->sourceAddress.port, DatagramPort);
}

TEST_F(WindowsNet, StreamConnectionsTellTheirStatesThroughTheSocketWindow)
{
   // A name that does not resolve: state 1, and the socket is gone.
   const S32 unresolved = NetOpenConnectTo("nohost.invalid:80");
   // The call hands out a tag before the name is looked up; the failure follows as an event.
   ASSERT_NE(unresolved, -1);
   // The .invalid domain is reserved and never resolves, but a resolver may take long to say so,
   // hence 15 seconds instead of 5.
   ASSERT_TRUE(waitForState(unresolved, ConnectedNotifyEvent::DNSFailed, 15000));
   EXPECT_EQ(NetSendToSocket(unresolved, reinterpret_cast<const U8*>("x"), 1), Net::NotASocket);

   // A port nobody listens on: state 3.
   const S32 refused = NetOpenConnectTo("127.0.0.1:28913");
   ASSERT_NE(refused, -1);
   EXPECT_TRUE(waitForState(refused, ConnectedNotifyEvent::ConnectFailed));

   // A peer that sends and closes at once: connected, the data, then state 4.
   RawSocket server;
   ASSERT_TRUE(server.bindTo(StreamPort));
   ASSERT_EQ(listen(server.socket, 1), 0);
   const S32 client = NetOpenConnectTo("127.0.0.1:28912");
   ASSERT_NE(client, -1);
   // accept blocks this thread and no messages are pumped meanwhile, so the connect must already
   // be under way when NetOpenConnectTo returns.
   SOCKET peer = accept(server.socket, nullptr, nullptr);
   ASSERT_NE(peer, INVALID_SOCKET);
   // Data and close are both sent before the next pump, so the client may find both waiting. That
   // is the case in which a close could overtake the data.
   send(peer, "some data", 9, 0);
   closesocket(peer);
   ASSERT_TRUE(waitForState(client, ConnectedNotifyEvent::Disconnected));
   // The whole sequence is compared, so a second Disconnected would fail as well.
   EXPECT_EQ(notifyStates(client), (std::vector<U32>{ConnectedNotifyEvent::Connected, ConnectedNotifyEvent::Disconnected}));
   EXPECT_EQ(receivedText(client), "some data");
   // The data came before the state that ends the connection.
   U32 lastReceive = 0, disconnect = 0;
   const std::vector<std::vector<U8>>& records = winTest::game().records;
   // Finds the positions of the last receive event and of the disconnect among all records. With
   // Connected at 4, data at 5 and 6 and the end at 7, the check compares 6 with 7. The refused
   // connection above reported ConnectFailed, so it cannot be mistaken for the disconnect.
   for (U32 i = 0; i < records.size(); i++)
   {
      const Event* event = reinterpret_cast<const Event*>(records[i].data());
      if (event->type == ConnectedReceiveEventType)
         lastReceive = i;
      if (event->type == ConnectedNotifyEventType &&
          reinterpret_cast<const ConnectedNotifyEvent*>(event)->state == ConnectedNotifyEvent::Disconnected)
         disconnect = i;
   }
   EXPECT_LT(lastReceive, disconnect);
}

TEST_F(WindowsNet, AListenerAcceptsAndATakenPortGivesNoListener)
{
   const S32 listener = NetOpenListenPort(StreamPort);
   ASSERT_NE(listener, -1);
   RawSocket client;
   const sockaddr_in target = RawSocket::loopback(StreamPort);
   // This blocking connect returns once the system has queued the connection on the listening
   // port; the program learns of it only in the pump that follows.
   ASSERT_EQ(connect(client.socket, reinterpret_cast<const sockaddr*>(&target), sizeof(target)), 0);
   ASSERT_TRUE(winTest::pumpUntil([] { return !winTest::game().recordsOf(ConnectedAcceptEventType).empty(); }, 5000));
   // The accepted pointer reaches into this copy, so events recorded later cannot move the bytes
   // under it.
   const std::vector<std::vector<U8>> accepts = winTest::game().recordsOf(ConnectedAcceptEventType);
   const ConnectedAcceptEvent* accepted = reinterpret_cast<const ConnectedAcceptEvent*>(accepts[0].data());
   // The event carries two tags: portTag names the listener, connectionTag the new connection,
   // which can be written to at once.
   EXPECT_EQ(S32(accepted->portTag), listener);
   EXPECT_EQ(NetSendToSocket(S32(accepted->connectionTag), reinterpret_cast<const U8*>("hi"), 2), Net::NoError);
   char reply[2];
   EXPECT_EQ(recv(client.socket, reply, 2, 0), 2);

   winTest::clearLines();
   EXPECT_EQ(NetOpenListenPort(StreamPort), -1) << "the port is taken";
   ASSERT_EQ(winTest::gErrors.size(), 1u);
   // rfind with position 0 matches only at the start, so the text after the port number is left
   // open.
   EXPECT_EQ(winTest::gErrors[0].rfind("Unable to bind port 28912", 0), 0u);
   // Both are closed so that the next test can bind StreamPort again.
   NetCloseSocket(S32(accepted->connectionTag));
   NetCloseSocket(listener);
}

TEST_F(WindowsNet, AJournalReplaysTheSocketResultsWithoutTheNetwork)
{
   winTest::RecordingGame& game = winTest::game();
   ASSERT_TRUE(game.journalRecord("winTest/net.jrn"));
   // The result of this call goes into the journal; closing the listener afterwards frees the real
   // port before playback starts.
   const S32 listener = NetOpenListenPort(StreamPort);
   ASSERT_NE(listener, -1);
   NetCloseSocket(listener);
   ASSERT_TRUE(game.journalPlay("winTest/net.jrn", false));
   // The port is free again, yet the replay answers what was recorded.
   EXPECT_EQ(NetOpenListenPort(StreamPort), listener);
   const U8 bytes[] = {1};
   NetAddress anywhere;
   ASSERT_TRUE(NetStringToAddress("127.0.0.1:9", anywhere));
   EXPECT_EQ(NetSendTo(anywhere, bytes, 1), Net::NoError) << "nothing is sent during playback";
   // Takes the playback to the end of the journal, after which the game no longer reads from it.
   game.journalProcess();
   EXPECT_FALSE(game.isJournalReading());
   dFileDelete("winTest/net.jrn");
}

// ---- HTTPCommand -------------------------------------------------------------------------------

namespace
{
/// A one-request web server on the test port: reads the request, answers
/// and closes, or keeps the connection open for a while.
class TestServer
{
public:
   // Binding and listening happen on the caller's thread, so a client can connect as soon as the
   // constructor returns, even before the thread reaches accept. The reply is captured by value
   // because the parameter is gone by the time it is sent.
   TestServer(std::string reply, bool closeAtOnce)
   {
      mListener.bindTo(HttpPort);
      listen(mListener.socket, 1);
      mThread = std::thread([this, reply, closeAtOnce] {
         SOCKET peer = accept(mListener.socket, nullptr, nullptr);
         char request[512];
         const int got = recv(peer, request, sizeof(request) - 1, 0);
         // recv answers 0 for a closed connection and -1 for an error; turned into size_t, -1
         // would be an enormous length.
         mRequest.assign(request, got > 0 ? size_t(got) : 0);
         send(peer, reply.data(), int(reply.size()), 0);
         // Four seconds outlast the client's receive phase of 3000 ms, so the client gives up
         // before the connection closes.
         if (!closeAtOnce)
            Sleep(4000);
         closesocket(peer);
      });
   }
   // The thread ends only after a client has connected, so each test with a server must send a
   // request or this join waits forever.
   ~TestServer() { mThread.join(); }
   std::string mRequest;

private:
   /// Winsock for the server's sockets, started before the first of them.
   struct Session
   {
      Session()
      {
         WSADATA data;
         WSAStartup(MAKEWORD(1, 1), &data);
      }
      // Winsock counts its startups, so each WSAStartup needs one WSACleanup.
      ~Session() { WSACleanup(); }
   } mSession;
   // Declared after mSession: it is made once Winsock runs and closed before WSACleanup, as
   // members are destroyed in reverse order.
   RawSocket mListener;
   std::thread mThread;
};
} // namespace

TEST(WindowsHttp, AReplyThatEndsIsPrintedAndItsLastChunkOnceMore)
{
   winTest::clearLines();
   const std::string request = "GET / HTTP/1.0\r\n\r\n";
   {
      TestServer server("HTTP/1.0 200 OK\r\n\r\nhello", true);
      EXPECT_EQ(WinHttp::sendRequest("127.0.0.1", HttpPort, request.c_str(), true), 0);
      ASSERT_GE(winTest::gLines.size(), 2u);
      const std::string& last = winTest::gLines.back();
      // The reply may arrive in several chunks, so only the last two lines are compared with each
      // other, and "hello" is searched for rather than the full text.
      EXPECT_EQ(last, winTest::gLines[winTest::gLines.size() - 2]);
      EXPECT_NE(last.find("hello"), std::string::npos);
      EXPECT_TRUE(winTest::gErrors.empty());
   }
}

TEST(WindowsHttp, AConnectionKeptOpenTimesOut)
{
   winTest::clearLines();
   TestServer server("HTTP/1.0 200 OK\r\n\r\nstill here", false);
   const DWORD start = GetTickCount();
   EXPECT_EQ(WinHttp::sendRequest("127.0.0.1", HttpPort, "GET / HTTP/1.0\r\n\r\n", true), 0);
   const DWORD elapsed = GetTickCount() - start;
   // GetTickCount moves in steps of several milliseconds, so the lower limit leaves 100 ms of room
   // below 3000.
   EXPECT_GE(elapsed, 2900u);
   // The upper limit lies below the server's 4000 ms, which shows that the timeout ended the wait
   // and not the closing connection.
   EXPECT_LT(elapsed, 3900u) << "the receive phase ends with its 3000 ms";
   // The timeout is reported as an error, yet the request still answers 0 and the text received so
   // far is printed.
   EXPECT_EQ(winTest::gErrors, std::vector<std::string>{"Winsock2 recv timeout!"});
   EXPECT_TRUE(winTest::hasLine("HTTP/1.0 200 OK\r\n\r\nstill here"));
}

TEST(WindowsHttp, UnresolvedHostsAndOverlongRequestsAnswerOne)
{
   winTest::clearLines();
   EXPECT_EQ(WinHttp::sendRequest("nohost.invalid", HttpPort, "GET / HTTP/1.0\r\n\r\n", true), 1);
   EXPECT_EQ(winTest::gErrors, std::vector<std::string>{"Could not connect to address: nohost.invalid"});
   const std::string huge(8192, 'x');
   EXPECT_EQ(WinHttp::sendRequest("127.0.0.1", HttpPort, huge.c_str(), false), 1);
   // The errors were not cleared in between: one from the unresolved host and one from the
   // overlong request.
   EXPECT_EQ(winTest::gErrors.size(), 2u);
}
