// Remote commands, tagged strings and the network test objects over a
// local pair of connections.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "../console/consoleTestSupport.h"
#include "game/gameServices.h"
#include "net/netConnection.h"
#include "game/netTest.h"
#include "game/remoteCommand.h"
#include "net/netStringTable.h"
#include "sim/simBase.h"
#include "support/connectionPair.h"

using testSupport::exchangePackets;

namespace
{
/// An event only the server may send, to test the direction check.
class ServerOnlyEvent : public NetEvent
{
   // Only the direction check looks at this event, so it carries no data: pack and unpack leave
   // the stream untouched and stay trivially in step.
   typedef NetEvent Parent;

public:
   void pack(NetConnection*, BitStream*) override {}
   void unpack(NetConnection*, BitStream*) override {}
   void process(NetConnection*) override { processed++; }
   // Static, so a test can read the count without holding the instance that gets processed. It
   // survives from test to test, so a test resets it before posting.
   static inline U32 processed = 0;
   DECLARE_CONOBJECT(ServerOnlyEvent);
};
} // namespace
// Registers the class as an event the client end accepts. EventsGoingTheWrongWayAreRefused posts
// it from both ends, and only the one the server end posts reaches process().
IMPLEMENT_CO_CLIENTEVENT_V1(ServerOnlyEvent);

namespace
{
// One entry per command run, in order of arrival, with the function name first, such as
// {"serverCmdJump", "1234", "high"}.
std::vector<std::vector<std::string>> gCommands;

// One callback serves all three command names, so argv[0] is what tells them apart. The arguments
// are copied into strings, so a record doesn't depend on argv after the callback returns.
void recordCommand(SimObject*, S32 argc, const char** argv)
{
   gCommands.emplace_back(argv, argv + argc);
}

const char* call(std::vector<const char*> argv) { return Con::execute(S32(argv.size()), argv.data()); }

class RemoteCommandTest : public consoleTest::ConsoleTest
{
protected:
   // The two ends of one local pair. A command to the server leaves through client; a command to
   // the client names server by its id.
   NetConnection* client = nullptr;
   NetConnection* server = nullptr;

   // This hides the base class's static function of the same name, so the base version must be
   // called explicitly. The string table is global, hence the check before creating it.
   static void SetUpTestSuite()
   {
      consoleTest::ConsoleTest::SetUpTestSuite();
      if (!NetStringTable::get())
         NetStringTable::create();
      Sim::init();
   }

   void SetUp() override
   {
      gCommands.clear();
      const testSupport::LocalPair pair = testSupport::makeLocalPair();
      // If no pair comes back, the assertion leaves SetUp with both pointers still null. TearDown
      // runs even then, which is why it tests each pointer before deleting.
      ASSERT_NE(pair.client, nullptr);
      client = pair.client;
      server = pair.server;
      // A fixed id lets the tests write "1234" literally, both as the target of commandToClient
      // and as the first argument a server command receives.
      server->setId(1234);
      // commandToServer takes no connection argument, so the connection it sends through has to be
      // set here.
      NetConnection::setServerConnection(client);
      // The minimum of 1 counts the function name itself. The maximum of 0 sets no upper limit:
      // the expansion test delivers 5 arguments to the same callback.
      for (const char* name : {"serverCmdJump", "serverCmdSay", "clientCmdHud"})
         Con::addCommand(nullptr, name, recordCommand, "", 1, 0);
   }
   void TearDown() override
   {
      if (client)
         client->deleteObject();
      if (server)
         server->deleteObject();
   }

   // Returns the tag as a string of its own, so it stays usable across later script calls. A tag
   // is the character \x01 followed by the string's number in decimal.
   std::string tag(const char* text) { return call({"addTaggedString", text}); }
};
} // namespace

TEST_F(RemoteCommandTest, ArgumentsSurviveTheStringPackingExactly)
{
   // The numbers sit on both sides of the 7-bit and 31-bit magnitude limits. "-0", "007" and "+5"
   // look numeric but would come back changed if sent as integers ("007" as "7"), so they must
   // keep their exact text. The last literal is split because a hex escape takes every hex digit
   // after it: "\x017" would be the single character 0x17.
   const char* const texts[] = {"",      "hello world", "0",           "127",         "128",         "-128",
                                "32767", "32768",       "-32768",      "2147483647",  "-2147483647", "-2147483648",
                                "-0",    "007",         "+5",          "12a",         "99999999999", "-",
                                ("\x01" "7")};
   for (const char* text : texts)
   {
      U8 buffer[256];
      BitStream out(buffer, sizeof(buffer));
      client->packString(&out, text);
      ASSERT_FALSE(out.getErrorFlag());
      BitStream in(buffer, sizeof(buffer));
      // unpackString is given no size, so the destination must be large enough for whatever the
      // stream holds.
      char read[1024];
      server->unpackString(&in, read);
      EXPECT_EQ(std::string(read), std::string(text));
   }
}

TEST_F(RemoteCommandTest, SmallIntegersTravelInTheirShortForm)
{
   U8 buffer[64];
   BitStream out(buffer, sizeof(buffer));
   client->packString(&out, "-5");
   // 11 bits in all: 2 for the form, two single-bit flags and 7 for the magnitude, enough for
   // values up to 127.
   EXPECT_EQ(out.getBitPosition(), 2 + 1 + 1 + 7);
   BitStream big(buffer, sizeof(buffer));
   client->packString(&big, "-2147483647");
   // 2147483647 is 2^31 - 1 and exactly fills 31 bits. With one flag more than the short form, the
   // total is 36 bits.
   EXPECT_EQ(big.getBitPosition(), 2 + 1 + 1 + 1 + 31);
   // The smallest integer's magnitude needs 32 bits: it travels as text.
   BitStream smallest(buffer, sizeof(buffer));
   client->packString(&smallest, "-2147483648");
   BitStream in(buffer, sizeof(buffer));
   // The first 2 bits name the form the string travels in; text is form 1.
   EXPECT_EQ(in.readInt(2), 1);
}

TEST_F(RemoteCommandTest, ServerRunsTheCommandWithTheClientIdFirstAndNoTrailingEmpties)
{
   const std::string jump = tag("Jump");
   call({"commandToServer", jump.c_str(), "high", "", ""});
   EXPECT_TRUE(gCommands.empty()) << "delivered with the next packets, not at once";
   exchangePackets();
   ASSERT_EQ(gCommands.size(), 1u);
   // "Jump" has become serverCmdJump, the id of the receiving connection is inserted before the
   // arguments, and the two empty strings after "high" are gone.
   EXPECT_EQ(gCommands[0], (std::vector<std::string>{"serverCmdJump", "1234", "high"}));
}

TEST_F(RemoteCommandTest, ClientRunsCommandsSentToItsConnection)
{
   const std::string hud = tag("Hud");
   call({"commandToClient", "1234", hud.c_str(), "x", "-2147483648"});
   exchangePackets();
   ASSERT_EQ(gCommands.size(), 1u);
   // Unlike a server command, a client command gets no connection id in front of its arguments.
   EXPECT_EQ(gCommands[0], (std::vector<std::string>{"clientCmdHud", "x", "-2147483648"}));
}

TEST_F(RemoteCommandTest, TaggedArgumentsExpandWithTheArgumentsAfterThem)
{
   const std::string say = tag("Say");
   const std::string format = tag("%1 of %2");
   call({"commandToServer", say.c_str(), format.c_str(), "3", "5"});
   exchangePackets();
   ASSERT_EQ(gCommands.size(), 1u);
   ASSERT_EQ(gCommands[0].size(), 5u);
   // The expanded argument keeps its tag in front: \x01, the number, a space, then the text with
   // %1 and %2 filled from the arguments that follow. Those arguments still arrive separately,
   // which makes five: name, client id, format, "3" and "5".
   const std::string expected = "\x01" + format.substr(1) + " 3 of 5";
   EXPECT_EQ(gCommands[0][2], expected);
}

TEST_F(RemoteCommandTest, ATagTheSenderDoesNotKnowExpandsToNull)
{
   // The command's own string is the first this connection sends; an
   // unknown tag must not be taken for it.
   const std::string jump = tag("Jump");
   call({"commandToServer", jump.c_str(), "\x01" "77777"});
   exchangePackets();
   ASSERT_EQ(gCommands.size(), 1u);
   // The unknown number 77777 arrives as number 0 with the text <NULL>, and the command still
   // runs.
   EXPECT_EQ(gCommands[0], (std::vector<std::string>{"serverCmdJump", "1234", "\x01" "0 <NULL>"}));
}

TEST_F(RemoteCommandTest, StringNumbersAreReusedOldestFirst)
{
   // More strings than the 5-bit numbers can name: each still arrives as itself.
   const std::string jump = tag("Jump");
   // With the command's own string, 41 different strings pass through 32 numbers, so at least 9
   // numbers must be given to a new string. "Jump" goes out again in every round and must keep
   // resolving throughout, or no command would be recorded.
   for (int i = 0; i < 40; i++)
   {
      const std::string text = "word" + std::to_string(i);
      const std::string tagged = tag(text.c_str());
      gCommands.clear();
      call({"commandToServer", jump.c_str(), tagged.c_str()});
      exchangePackets();
      ASSERT_EQ(gCommands.size(), 1u) << text;
      EXPECT_EQ(gCommands[0][2], tagged + " " + text);
   }
}

TEST_F(RemoteCommandTest, ACommandThatIsNotATagIsRefused)
{
   // "Jump" lacks the leading \x01, so it is refused with a console error and nothing reaches the
   // server.
   call({"commandToServer", "Jump", "x"});
   exchangePackets();
   EXPECT_TRUE(gCommands.empty());
   EXPECT_EQ(prints.joined(), "Remote Command Error - command must be a tag.");
}

TEST_F(RemoteCommandTest, MoreArgumentsThanAnEventHoldsIsAnInvalidPacket)
{
   for (const S32 count : {22, 31})
   {
      // An event section with one ordered remote command.
      U8 buffer[512];
      BitStream out(buffer, sizeof(buffer));
      // The header bits in order: no unordered event, one ordered event present, and its sequence
      // number written out in full, here 0 in 7 bits. The flag after the arguments ends the list.
      out.writeFlag(false);
      out.writeFlag(true);
      out.writeFlag(false);
      out.writeInt(0, 7);
      out.writeClassId(U32(RemoteCommandEvent::dynClassRep.getClassId(NetClassGroupGame)), NetClassTypeEvent,
                       NetClassGroupGame);
      out.writeInt(count, RemoteCommandEvent::CountBits);
      for (S32 i = 0; i < count; i++)
         client->packString(&out, "a");
      out.writeFlag(false);
      BitStream in(buffer, sizeof(buffer));
      // The error buffer is shared by all connections and keeps its text. Without clearing it, the
      // second count could pass on the first one's message.
      NetConnection::clearLastError();
      server->readEvents(&in);
      EXPECT_STREQ(NetConnection::getErrorBuffer(), "Invalid packet.");
      EXPECT_EQ(server->getWaitingEventCount(), 0u);
   }
   EXPECT_TRUE(gCommands.empty());
}

TEST_F(RemoteCommandTest, EventsGoingTheWrongWayAreRefused)
{
   ServerOnlyEvent::processed = 0;
   client->postNetEvent(new ServerOnlyEvent);
   exchangePackets();
   EXPECT_EQ(ServerOnlyEvent::processed, 0u);
   EXPECT_EQ(prints.joined(), "Invalid Packet.");
   // The same class sent from the server end is processed, so the refusal depends on direction and
   // doesn't stop later traffic on the pair.
   server->postNetEvent(new ServerOnlyEvent);
   exchangePackets();
   EXPECT_EQ(ServerOnlyEvent::processed, 1u);
}

TEST_F(RemoteCommandTest, TaggedStringFunctions)
{
   const std::string format = tag("%1 of %2 items");
   EXPECT_STREQ(call({"getTaggedString", format.c_str()}), "%1 of %2 items");
   // The number alone, without the leading \x01, is accepted as well.
   EXPECT_STREQ(call({"getTaggedString", format.c_str() + 1}), "%1 of %2 items");
   EXPECT_STREQ(call({"buildTaggedString", format.c_str(), "3", "5"}), "3 of 5 items");
   // A placeholder without an argument ends the result: " items" after the missing %2 is dropped
   // too.
   EXPECT_STREQ(call({"buildTaggedString", format.c_str(), "3"}), "3 of ");

   const U32 id = U32(dAtoi(format.c_str() + 1));
   const NetStringTable::Entry& entry = NetStringTable::get()->getEntry(id);
   // addTaggedString takes one script reference. The other count stays 0 because this string is
   // never sent. removeTaggedString then gives up that single reference, and the lookup returns an
   // empty string.
   EXPECT_EQ(entry.scriptRefCount, 1u);
   EXPECT_EQ(entry.refCount, 0u);
   call({"removeTaggedString", format.c_str()});
   EXPECT_STREQ(call({"getTaggedString", format.c_str()}), "");
}

TEST_F(RemoteCommandTest, MessageEventsPrintTheSenderAndText)
{
   // The sender, as the receiving end knows it: the connection the event arrived on.
   const std::string serverId = std::to_string(server->getId());
   call({"msg", serverId.c_str(), "hello there"});
   exchangePackets();
   // The message is sent by naming the server end but printed with the client's id, since it
   // arrives on the client connection.
   EXPECT_EQ(prints.joined(), "RMSG " + std::to_string(client->getId()) + "  hello there");
}

TEST_F(RemoteCommandTest, GhostedObjectsPrintEachUpdate)
{
   SimpleNetObject* object = new SimpleNetObject;
   ASSERT_TRUE(object->registerObject());
   server->ghostObject(object);
   exchangePackets();
   EXPECT_EQ(prints.joined(), "Got message: Hello World!");
   ASSERT_NE(server->getGhostOnPeer(object), nullptr);
   // Sent once: without a change the next packets carry no update of it.
   prints.clear();
   exchangePackets();
   exchangePackets();
   EXPECT_EQ(prints.joined(), "");

   prints.clear();
   const std::string id = std::to_string(object->getId());
   // Changing the message through the script method marks the object for one new update, which the
   // next exchange delivers to the ghost.
   Con::evaluate(("$obj = " + id + "; $obj.setMessage(\"next\");").c_str());
   exchangePackets();
   EXPECT_EQ(prints.joined(), "Got message: next");
   EXPECT_STREQ(static_cast<SimpleNetObject*>(server->getGhostOnPeer(object))->getMessage(), "next");
   prints.clear();
   exchangePackets();
   EXPECT_EQ(prints.joined(), "");
   // The fixture deletes only the connections, so the test deletes its own object while both still
   // exist.
   object->deleteObject();
}

TEST_F(RemoteCommandTest, EachFramePacketStepSendsItsOwnSide)
{
   installNetworkServices();
   const std::string jump = tag("Jump");
   const std::string hud = tag("Hud");
   call({"commandToServer", jump.c_str()});
   call({"commandToClient", "1234", hud.c_str()});
   gameServices().processServerConnections();
   // Both commands are waiting, yet only the client's has run: the server step sends the server
   // end's packets and leaves commandToServer's for the client step.
   ASSERT_EQ(gCommands.size(), 1u);
   EXPECT_EQ(gCommands[0][0], "clientCmdHud");
   gameServices().processClientConnection();
   ASSERT_EQ(gCommands.size(), 2u);
   EXPECT_EQ(gCommands[1][0], "serverCmdJump");
   resetGameServices();
}
