// TCPObject: line splitting, the tag table, and a conversation between
// TCPObjects over 127.0.0.1. The script callbacks are stood in for by native
// console methods that log their calls.
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "console/consoleInternal.h"
#include "game/demoGame.h"
#include "game/gameServices.h"
#include "net/tcpObject.h"
#include "netTestSupport.h"

using namespace netTest;

namespace
{
// The log that most tests compare as a whole, so a missing, surplus or misplaced callback fails
// them. It outlives a single test and is emptied in SetUp.
std::vector<std::string> gCalls;

// An object without a name is logged under its id.
std::string objectName(SimObject* object) { return object->getName() ? object->getName() : object->getIdString(); }

void logCall(SimObject* object, S32 argc, const char** argv)
{
   std::string text = objectName(object) + " " + argv[0];
   // argv[0] is the method name and argv[1] the slot of the object itself, so the real arguments
   // start at 2. A line "ab" for client is logged as "client onLine [ab]".
   for (S32 i = 2; i < argc; i++)
      text += std::string(" [") + argv[i] + "]";
   gCalls.push_back(text);
}

/// A callback written for an object's name.
void logByName(SimObject* object, S32 argc, const char** argv)
{
   gCalls.push_back(objectName(object) + " onLine by name [" + argv[2] + "]");
}

/// An accepted connection, as a script would adopt it in "onConnectRequest".
TCPObject* gAdopted = nullptr;
} // namespace

// The two numbers are the least and the greatest argc, counting the method name and the object: 3
// means one real argument, the line, and 2 means none.
ConsoleMethod(TCPObject, onLine, void, 3, 3, "") { logCall(object, argc, argv); }
ConsoleMethod(TCPObject, onConnected, void, 2, 2, "") { logCall(object, argc, argv); }
ConsoleMethod(TCPObject, onConnectFailed, void, 2, 2, "") { logCall(object, argc, argv); }
ConsoleMethod(TCPObject, onDNSResolved, void, 2, 2, "") { logCall(object, argc, argv); }
ConsoleMethod(TCPObject, onDNSFailed, void, 2, 2, "") { logCall(object, argc, argv); }
ConsoleMethod(TCPObject, onDisconnect, void, 2, 2, "") { logCall(object, argc, argv); }
// Takes the peer's address in argv[2] and the tag of the new connection in argv[3]. It adopts the
// connection at once, so the tests can go on with gAdopted as the server's end.
ConsoleMethod(TCPObject, onConnectRequest, void, 4, 4, "")
{
   gCalls.push_back(objectName(object) + " onConnectRequest [" + std::string(argv[2]).substr(0, 13) + "]");
   gAdopted = new TCPObject;
   const char* tag[] = {argv[3]};
   // The tag goes in as the creation argument before registration, the same order that make uses.
   EXPECT_TRUE(gAdopted->processArguments(1, tag));
   gAdopted->assignName("server");
   EXPECT_TRUE(gAdopted->registerObject());
}

namespace
{
/// Routes the connected records to the TCP objects, as the game does.
class TCPGame : public RecordingGame
{
public:
   // The three connected overrides go straight to TCPObject without calling keep, so records holds
   // no connected events for this game and the checks rely on gCalls.
   void processConnectedAcceptEvent(const ConnectedAcceptEvent* e) override { TCPObject::processConnectedAcceptEvent(e); }
   void processConnectedReceiveEvent(const ConnectedReceiveEvent* e) override
   {
      TCPObject::processConnectedReceiveEvent(e);
   }
   void processConnectedNotifyEvent(const ConnectedNotifyEvent* e) override { TCPObject::processConnectedNotifyEvent(e); }
};

// Tests of the object alone feed it made-up events through receive and notify; the last two tests
// use real sockets and need pumpUntil to move the data.
class TCPObjectTest : public consoleTest::ConsoleTest
{
protected:
   TCPGame game;

   void SetUp() override
   {
      Sim::init();
      // Both globals survive from one test to the next; an old gAdopted would let a wait for a new
      // connection end at once.
      gCalls.clear();
      gAdopted = nullptr;
   }
   void TearDown() override
   {
      // The simulation with its TCP objects goes down while the socket layer is still there.
      // Resetting the services undoes what installNetworkServices set up in the conversation test.
      Sim::shutdown();
      NetShutdown();
      resetGameServices();
   }

   /// A registered object; tag none, or a tag given as its creation argument.
   TCPObject* make(const char* name, const char* tag = nullptr)
   {
      // The caller gets a plain pointer and may delete the object itself, as the line splitting
      // test does; the other tests leave it to the simulation.
      TCPObject* object = new TCPObject;
      if (tag)
         EXPECT_TRUE(object->processArguments(1, &tag));
      object->assignName(name);
      EXPECT_TRUE(object->registerObject());
      return object;
   }

   // Hands bytes to the object holding tag as if they had just arrived. They must fit event.data,
   // and together with the header a 16-bit size, since nothing here checks the length.
   static void receive(S32 tag, const std::string& bytes)
   {
      static ConnectedReceiveEvent event;
      event.type = ConnectedReceiveEventType;
      event.size = U16(ConnectedReceiveEvent::HeaderSize + bytes.size());
      event.tag = U32(tag);
      memcpy(event.data, bytes.data(), bytes.size());
      TCPObject::processConnectedReceiveEvent(&event);
   }

   // Delivers a state change directly to TCPObject, past the event queue, so the callback has run
   // when this returns.
   static void notify(S32 tag, U32 state)
   {
      ConnectedNotifyEvent event;
      event.type = ConnectedNotifyEventType;
      event.size = sizeof(event);
      event.state = state;
      event.tag = U32(tag);
      TCPObject::processConnectedNotifyEvent(&event);
   }

   static std::string method(SimObject* object, const char* name, const char* arg = nullptr)
   {
      // The count passed to executef covers the name and its arguments but not the object. The
      // result is copied into a string before another script call can reuse its buffer.
      return arg ? Con::executef(object, 2, name, arg) : Con::executef(object, 1, name);
   }
};

// Tags far above any open descriptor: closing them touches nothing.
constexpr S32 FakeTag = 70001;

// One object's input, record by record, and the lines it must report, written with the brackets
// that logCall adds.
struct SplitCase
{
   const char* name;
   std::vector<std::string> records;
   std::vector<std::string> lines;
};

TEST_F(TCPObjectTest, ReceivedDataIsSplitIntoLines)
{
   // A line ends at a newline or a NUL, and one carriage return before the newline is dropped,
   // even if the two arrive in different records. Text without an end, such as "cd" in the first
   // case, is not reported yet. The NUL case gives its length of 4 because the string would
   // otherwise stop after "a".
   const SplitCase cases[] = {
      {"crlf then an open line", {"ab\r\ncd"}, {"[ab]"}},
      {"a line over three records", {"he", "ll", "o\n"}, {"[hello]"}},
      {"empty line", {"\n"}, {"[]"}},
      {"several lines in one record", {"one\ntwo\r\nthree\n"}, {"[one]", "[two]", "[three]"}},
      {"NUL ends a line", {std::string("a\0b\n", 4)}, {"[a]", "[b]"}},
      {"one carriage return dropped", {"x\r\r\n", "y\r", "\n"}, {"[x\r]", "[y]"}},
   };
   for (const SplitCase& c : cases)
   {
      SCOPED_TRACE(c.name);
      TCPObject* object = make("client", "70001");
      // Clearing after make leaves just the calls caused by the records in the comparison.
      gCalls.clear();
      for (const std::string& record : c.records)
         receive(FakeTag, record);
      std::vector<std::string> expected;
      for (const std::string& line : c.lines)
         expected.push_back("client onLine " + line);
      EXPECT_EQ(gCalls, expected);
      // Without its tag the object is out of the tag table, so the next case can give 70001 to a
      // new one.
      object->setTag(-1);
      object->deleteObject();
   }
}

TEST_F(TCPObjectTest, OpenLineArrivesBeforeDisconnect)
{
   TCPObject* object = make("client", "70001");
   // "cd" has no line end and waits in the object; the disconnect that follows must deliver it as
   // a last line before onDisconnect.
   receive(FakeTag, "ab\r\ncd");
   notify(FakeTag, ConnectedNotifyEvent::Disconnected);
   const std::vector<std::string> expected = {"client onLine [ab]", "client onLine [cd]", "client onDisconnect"};
   EXPECT_EQ(gCalls, expected);
   EXPECT_EQ(object->getState(), TCPObject::Disconnected);
   // The socket layer dropped the socket: the object holds no tag any more.
   EXPECT_EQ(object->getTag(), -1);
   EXPECT_EQ(TCPObject::find(FakeTag), nullptr);
}

TEST_F(TCPObjectTest, NotifyStatesReachTheirCallbacks)
{
   TCPObject* object = make("client", "70001");
   notify(FakeTag, ConnectedNotifyEvent::DNSResolved);
   EXPECT_EQ(object->getState(), TCPObject::DNSResolved);
   notify(FakeTag, ConnectedNotifyEvent::Connected);
   EXPECT_EQ(object->getState(), TCPObject::Connected);
   notify(FakeTag, 7); // unknown states are ignored
   notify(FakeTag, ConnectedNotifyEvent::ConnectFailed);
   EXPECT_EQ(object->getState(), TCPObject::Disconnected);
   // The failed connection took the tag away, so the object needs it again or the next notice
   // would not find it.
   object->setTag(FakeTag);
   notify(FakeTag, ConnectedNotifyEvent::DNSFailed);
   const std::vector<std::string> expected = {"client onDNSResolved", "client onConnected", "client onConnectFailed",
                                              "client onDNSFailed"};
   EXPECT_EQ(gCalls, expected);
}

TEST_F(TCPObjectTest, TagsOfOneBucketAreToldApart)
{
   // The tags used here, 70001, 70257, 70513 and 70769, are 256 apart and all leave 113 when
   // divided by 256. They share a bucket, so a lookup has to compare the whole tag.
   TCPObject* low = make("low", "70001");
   TCPObject* high = make("high", "70257");
   EXPECT_EQ(TCPObject::find(70001), low);
   EXPECT_EQ(TCPObject::find(70257), high);
   receive(70257, "to high\n");
   receive(70001, "to low\n");
   prints.clear();
   // No object holds 70513: the record is dropped with a message and neither of the bucket's two
   // objects is called.
   receive(70513, "nobody\n");
   const std::vector<std::string> expected = {"high onLine [to high]", "low onLine [to low]"};
   EXPECT_EQ(gCalls, expected);
   EXPECT_EQ(prints.joined(), "Got bad connected receive event.");
   // Moving a tag takes the object out of its old bucket.
   low->setTag(70769);
   EXPECT_EQ(TCPObject::find(70001), nullptr);
   EXPECT_EQ(TCPObject::find(70257), high);
   EXPECT_EQ(TCPObject::find(70769), low);
   low->setTag(-1);
   high->setTag(-1);
}

TEST_F(TCPObjectTest, CreationArgumentsAndGroup)
{
   // This object is never registered; processArguments alone is tried. Two arguments are refused,
   // and none is accepted and leaves the tag at -1.
   TCPObject object;
   const char* two[] = {"1", "2"};
   EXPECT_FALSE(object.processArguments(2, two));
   EXPECT_TRUE(object.processArguments(0, nullptr));
   EXPECT_EQ(object.getTag(), -1);

   TCPObject* added = make("joined");
   EXPECT_EQ(added->getGroup(), Sim::getTCPGroup());
   // Callbacks can be written for the name: its namespace lies under the class's.
   EXPECT_EQ(Con::lookupNamespace("joined")->parent, Con::lookupNamespace("TCPObject"));
   EXPECT_EQ(added->getNamespace(), Con::lookupNamespace("joined"));
   // onLine now exists both for the name and for the class, and the one for the name wins.
   // onConnected exists only for the class, so the lookup falls through to the parent namespace.
   Con::addCommand("joined", "onLine", logByName, "", 3, 3);
   added->setTag(70001);
   receive(70001, "by name\n");
   notify(70001, ConnectedNotifyEvent::Connected);
   const std::vector<std::string> expected = {"joined onLine by name [by name]", "joined onConnected"};
   EXPECT_EQ(gCalls, expected);
}

TEST_F(TCPObjectTest, ConversationOverLoopback)
{
   // The program's own application object, wired up as the game does.
   DemoGame demo;
   ASSERT_TRUE(NetInit());
   installNetworkServices();
   TCPObject* listener = make("listener");
   TCPObject* client = make("client");
   // The port is chosen beforehand because the script methods take it as text.
   const std::string port = std::to_string(freePort(SOCK_STREAM));
   method(listener, "listen", port.c_str());
   ASSERT_NE(listener->getTag(), -1);
   EXPECT_EQ(listener->getState(), TCPObject::Listening);
   method(client, "connect", ("127.0.0.1:" + port).c_str());
   ASSERT_NE(client->getTag(), -1);
   // Both ends have to be ready: the listener has adopted the connection and the client has heard
   // that its own connect worked.
   ASSERT_TRUE(pumpUntil([&] { return gAdopted && client->getState() == TCPObject::Connected; }));
   EXPECT_EQ(gAdopted->getState(), TCPObject::Connected);

   // The second entry is the slot for the object. The three pieces go out back to back, so "wor"
   // and "ld" form one line across two arguments, while "partial" stays open until the connection
   // ends.
   const char* sendArgs[] = {"send", "", "hello\r\n", "wor", "ld\npartial"};
   Con::execute(client, 5, sendArgs);
   // Four calls are the connect request, the client's onConnected and the two complete lines;
   // "partial" must not be among them.
   ASSERT_TRUE(pumpUntil([&] { return gCalls.size() >= 4; }));
   Con::executef(gAdopted, 2, "send", "bye\n");
   ASSERT_TRUE(pumpUntil([&] { return gCalls.size() >= 5; }));
   method(client, "disconnect");
   EXPECT_EQ(client->getTag(), -1);
   // The disconnect brings two more calls on the server, the open line and onDisconnect. The
   // client, which closed by itself, gets no callback.
   ASSERT_TRUE(pumpUntil([&] { return gCalls.size() >= 7; }));
   // Some further passes give a surplus callback the chance to show up before the exact
   // comparison.
   for (int i = 0; i < 5; i++)
      pass();

   std::vector<std::string> calls = gCalls;
   // The accept and the connect notice may come in either order.
   if (calls.size() > 1 && calls[0] == "client onConnected")
      std::swap(calls[0], calls[1]);
   const std::vector<std::string> expected = {
      "listener onConnectRequest [IP:127.0.0.1:]",
      "client onConnected",
      "server onLine [hello]",
      "server onLine [world]",
      "client onLine [bye]",
      "server onLine [partial]",
      "server onDisconnect",
   };
   EXPECT_EQ(calls, expected);
   EXPECT_EQ(gAdopted->getTag(), -1);
}

TEST_F(TCPObjectTest, EndlessLineClosesTheConnection)
{
   TCPObject* listener = make("listener");
   // Port 0 leaves the choice to the system. The listener's tag is its socket descriptor, so
   // boundPort can read the chosen port from it.
   listener->listen(0);
   ASSERT_NE(listener->getTag(), -1);
   const S32 peer = rawConnect(boundPort(listener->getTag()));
   ASSERT_NE(peer, -1);
   ASSERT_TRUE(pumpUntil([&] { return gAdopted != nullptr; }));
   // Drops the onConnectRequest entry, so that the later comparison sees only what the endless
   // line causes.
   gCalls.clear();

   // Far more than the cap, never a line end.
   const std::string chunk(16384, 'x');
   size_t sent = 0;
   while (sent < 4 * TCPObject::MaxLineSize && gAdopted->getTag() != -1)
   {
      // Both ends run on this one thread, so a blocking send would hang once the buffers are full,
      // as pass would never get to read them. MSG_NOSIGNAL turns a send on a closed connection
      // into an error instead of a signal that ends the process.
      const ssize_t n = ::send(peer, chunk.data(), chunk.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
      if (n > 0)
         sent += size_t(n);
      pass();
   }
   ASSERT_TRUE(pumpUntil([&] { return gAdopted->getTag() == -1; }));
   // The oversized text is thrown away and never handed over as a line, unlike the short open line
   // of an ordinary disconnect.
   EXPECT_EQ(gCalls, std::vector<std::string>{"server onDisconnect"});
   EXPECT_NE(prints.joined().find("without a line end; closing the connection"), std::string::npos);
   // The peer sees the connection end.
   char byte;
   ssize_t got;
   const U32 start = Platform::getRealMilliseconds();
   int error = 0;
   // errno is copied within the condition, before the clock and sleep calls can change it; the
   // check after the loop needs the value that recv left.
   while ((got = recv(peer, &byte, 1, MSG_DONTWAIT)) < 0 && (error = errno) == EAGAIN &&
          Platform::getRealMilliseconds() - start < 5000)
      Platform::sleep(1);
   // An orderly end (0) or a reset (the engine closed with bytes unread); a
   // wait that timed out is no end at all.
   EXPECT_TRUE(got == 0 || (got < 0 && error != EAGAIN && error != EWOULDBLOCK))
      << "recv gave " << got << " (errno " << error << ")";
   close(peer);
}
} // namespace
