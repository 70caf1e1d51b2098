// The game connection on a local pair: the connect-reject table, data-block
// transmission in windows of 16, a world of 100 ghosted game objects driven
// by moves, and demo recording and playback.
#include <cstdio>
#include <map>
#include <string>

#include "collision/odePhysics.h"
#include "console/console.h"
#include "core/bitStream.h"
#include "core/fileStream.h"
#include "gameTestSupport.h"
#include "net/netEvent.h"
#include "sim/simBase.h"

using namespace gameTest;

namespace
{
/// What the script callbacks of the connection saw.
struct Callbacks
{
   // The answer onConnectRequest gives: empty accepts the client, any other text refuses it and
   // becomes the reason.
   std::string refusal;
   std::vector<std::string> requestArgs;
   std::vector<S32> dataBlocksDone;
   U32 ghostAlwaysReceived = 0;
   U32 demosComplete = 0;
} gCalls;
} // namespace

ConsoleMethod(GameConnection, onConnectRequest, const char*, 2, 20, "")
{
   // The first two arguments are the method name and the object id; what the connection passed
   // starts at the third. The returned pointer stays valid because the text lives in the global
   // record.
   gCalls.requestArgs.assign(argv + 2, argv + argc);
   return gCalls.refusal.c_str();
}

ConsoleMethod(GameConnection, onDataBlocksDone, void, 3, 3, "") { gCalls.dataBlocksDone.push_back(dAtoi(argv[2])); }

ConsoleMethod(GameConnection, onGhostAlwaysObjectsReceived, void, 2, 2, "") { gCalls.ghostAlwaysReceived++; }

ConsoleFunction(demoPlaybackComplete, void, 1, 1, "") { gCalls.demosComplete++; }

namespace
{
/// Keeps the ghost states it had when its demo ended.
class DemoPlayer : public GameConnection
{
   typedef GameConnection Parent;

public:
   // Static, so the test can compare the states after playback without holding on to the player
   // object.
   static std::map<U32, F32> finalStates;
   DECLARE_CONOBJECT(DemoPlayer);

protected:
   // The states are copied before the parent's handling of the end runs. Empty indices and ghosts
   // of other classes fail the cast and are left out.
   void demoPlaybackComplete() override
   {
      finalStates.clear();
      for (U32 index = 0; index < MaxGhostCount; index++)
         if (TestShape* ghost = dynamic_cast<TestShape*>(resolveGhost(index)))
            finalStates[index] = ghost->forward;
      Parent::demoPlaybackComplete();
   }
};
std::map<U32, F32> DemoPlayer::finalStates;
IMPLEMENT_CONOBJECT(DemoPlayer);

class GameConnectionTest : public GameTest
{
protected:
   void SetUp() override
   {
      GameTest::SetUp();
      // The record is global, so it is emptied here to keep one test's callbacks out of the next
      // one's counts.
      gCalls = Callbacks();
   }

   /// A connect request as a client of another kind would write it.
   struct Request
   {
      const char* game = GameConnection::GameString;
      U32 current = 12;
      U32 lowest = 12;
      const char* password = "";
      U32 argc = 0;
   };
   const char* refusalOf(const Request& request)
   {
      // The base class call writes only the NetConnection part. The rest follows by hand in the
      // order readConnectRequest reads it, so a test can send values a real client would not.
      GameConnection writer;
      U8 buffer[2048] = {};
      BitStream out(buffer, sizeof(buffer));
      writer.NetConnection::writeConnectRequest(&out);
      out.writeString(request.game);
      out.write(request.current);
      out.write(request.lowest);
      out.writeString(request.password);
      out.write(request.argc);
      for (U32 i = 0; i < request.argc && i < 20; i++)
         out.writeString("arg");
      BitStream in(buffer, sizeof(buffer));
      // Registered, so that its script callback can be called.
      GameConnection* reader = new GameConnection;
      reader->registerObject();
      const char* error = nullptr;
      // The reason is copied before the reader is deleted, as its text may not outlive the
      // connection. The static string keeps the returned pointer valid until the next call. An
      // empty result means accepted, and a refusal without a reason becomes "?", so it cannot pass
      // for acceptance.
      static std::string kept;
      kept = reader->readConnectRequest(&in, &error) ? "" : (error ? error : "?");
      reader->deleteObject();
      return kept.c_str();
   }

   /// The world of the issue: data blocks, shapes, ghosting and a control object.
   TestShape* startWorld(U32 shapes)
   {
      TestGameData* data = makeData("WorldData");
      TestShape* control = nullptr;
      for (U32 i = 0; i < shapes; i++)
      {
         // Rows of ten, 5 units apart: shape 23 stands at {15, 10, 0}.
         TestShape* shape = makeShape(data, {F32(i % 10) * 5, F32(i / 10) * 5, 0});
         if (!control)
            control = shape;
      }
      EXPECT_TRUE(connect());
      // The blocks are sent before ghosting starts, because a ghost cannot register without its
      // data block.
      Con::executef(server, 2, "transmitDataBlocks", "1");
      Con::executef(server, 1, "activateGhosting");
      Con::executef(server, 2, "setControlObject", control->getIdString());
      return control;
   }
};

TEST_F(GameConnectionTest, ConnectRejectTable)
{
   // The version rows turn on 12: a client whose current version is 11 is too old, one whose
   // lowest is 13 is too new, and one at 14 that still accepts 12 gets in. A password matters only
   // if the server has one, and then upper and lower case count.
   struct Case
   {
      const char* name;
      Request request;
      const char* serverPassword;
      const char* refusal;
   } cases[] = {
      {"accepted", {}, "", ""},
      {"other game", {"OTHER GAME"}, "", "CHR_GAME"},
      {"version 11", {GameConnection::GameString, 11, 11}, "", "CHR_PROTOCOL_LESS"},
      {"lowest 13", {GameConnection::GameString, 14, 13}, "", "CHR_PROTOCOL_GREATER"},
      {"version 14 lowest 12", {GameConnection::GameString, 14, 12}, "", ""},
      {"any password without one", {GameConnection::GameString, 12, 12, "whatever"}, "", ""},
      {"wrong password", {GameConnection::GameString, 12, 12, "Secret"}, "secret", "CHR_PASSWORD"},
      {"right password", {GameConnection::GameString, 12, 12, "secret"}, "secret", ""},
      {"17 arguments", {GameConnection::GameString, 12, 12, "", 17}, "", "CR_INVALID_ARGS"},
   };
   for (const Case& c : cases)
   {
      SCOPED_TRACE(c.name);
      // Set for each row, also when empty, so that no password carries over from the row before.
      Con::setVariable("Pref::Server::Password", c.serverPassword);
      EXPECT_STREQ(refusalOf(c.request), c.refusal);
   }
   Con::setVariable("Pref::Server::Password", "");
   // Neither the refused nor the accepted attempt may leave the server's password in the console
   // log.
   EXPECT_FALSE(console.mentions("secret"));

   // The default request passes the built-in checks, so this refusal can only come from the script
   // callback, whose text must arrive unchanged.
   gCalls.refusal = "Server full";
   EXPECT_STREQ(refusalOf({}), "Server full");
   gCalls.refusal.clear();
}

TEST_F(GameConnectionTest, ConnectArgumentsReachTheScriptsAsData)
{
   // The client is made by hand here because its arguments must be set before connectLocal sends
   // the request.
   client = new GameConnection;
   ASSERT_TRUE(client->registerObject());
   // The quote and semicolons would end the string and run a command if the argument were pasted
   // into script source. It has to arrive as one unchanged argument.
   const char* args[] = {"player\"; quit(); \"", "2"};
   client->setConnectArgs(2, args);
   ASSERT_STREQ(client->connectLocal(), "");
   server = dynamic_cast<GameConnection*>(NetConnection::getLocalClientConnection());
   ASSERT_NE(server, nullptr);
   // The callback gets one value ahead of the two connect arguments, so these sit at 1 and 2.
   ASSERT_EQ(gCalls.requestArgs.size(), 3u);
   EXPECT_EQ(gCalls.requestArgs[1], args[0]);
   EXPECT_EQ(gCalls.requestArgs[2], "2");
   EXPECT_EQ(NetConnection::getServerConnection(), client);
   EXPECT_TRUE(Sim::getClientGroup()->containsObject(server));
}

TEST_F(GameConnectionTest, DataBlocksGoInWindowsOfSixteen)
{
   for (int i = 0; i < 40; i++)
      makeData();
   ASSERT_TRUE(connect());
   // Notes of other events may be alive already, so only the increase is measured. Of the 40
   // blocks just one window is in flight at first; the rest wait for room and go as 16, 16 and 8.
   const U32 before = NetEventNote::getLiveCount();
   server->transmitDataBlocks(1);
   EXPECT_EQ(NetEventNote::getLiveCount() - before, GameConnection::DataBlockQueueCount);
   frames(30);
   EXPECT_EQ(gCalls.dataBlocksDone, std::vector<S32>{1});
   EXPECT_EQ(client->getDataBlockSequence(), 1u);

   // Nothing changed since: the next transmission is done at once.
   const U32 again = NetEventNote::getLiveCount();
   server->transmitDataBlocks(2);
   // The single new note is the end marker: no block is sent again, yet sequence 2 still has to be
   // reported to the client's scripts.
   EXPECT_EQ(NetEventNote::getLiveCount() - again, 1u);
   frames(4);
   EXPECT_EQ(gCalls.dataBlocksDone, (std::vector<S32>{1, 2}));

   // The value travels from server to client only. The client's own 77 is overwritten by 1234, and
   // the server, which received nothing, still has -1.
   Con::executef(client, 2, "setMissionCRC", "77");
   Con::executef(server, 2, "setMissionCRC", "1234");
   frames(3);
   EXPECT_EQ(client->getMissionCRC(), 1234);
   EXPECT_EQ(server->getMissionCRC(), -1);
}

TEST_F(GameConnectionTest, AHundredGhostsAndTheirMoves)
{
   TestShape* control = startWorld(100);
   Con::setFloatVariable("$mvForwardAction", 1);
   frames(80);
   Con::setFloatVariable("$mvForwardAction", 0);
   EXPECT_STREQ(Con::executef(client, 1, "getGhostsActive"), "100");
   EXPECT_EQ(gCalls.dataBlocksDone, std::vector<S32>{1});
   // The notice must come once for the whole world, not once per ghost.
   EXPECT_EQ(gCalls.ghostAlwaysReceived, 1u);
   ASSERT_NE(client->getControlObject(), nullptr);
   // On a local pair the client's ghost also has a direct pointer to the server object it stands
   // for.
   EXPECT_EQ(client->getControlObject()->getServerObject(), control);
   ASSERT_FALSE(control->moves.empty());
   // No frame has run since the action was set back to 0, so the newest move still has the full
   // forward value.
   EXPECT_EQ(control->moves.back().y, 1.0f);
   EXPECT_GT(control->forward, 10.0f);
   EXPECT_STREQ(Con::executef(server, 1, "getControlObject"), control->getIdString());
}

// A data block of another class under an id that exists replaces the old one
// only when the connection received it and no ghost of its lives; otherwise
// the objects using the old block would point at freed memory.
TEST_F(GameConnectionTest, AReceivedBlockOfAnotherClassReplacesOnlyAnUnusedReceivedOne)
{
   ASSERT_TRUE(connect());
   // The event as a server writes it: a ShapeBaseData under the id.
   auto receive = [&](U32 id) {
      ShapeBaseData sent;
      U8 buffer[1024] = {};
      BitStream out(buffer, sizeof(buffer));
      const U32 group = client->getNetClassGroup();
      out.writeFlag(true);
      out.writeInt(S32(id - SimDataBlock::FirstDataBlockId), GameBase::DataBlockIdBits);
      out.writeClassId(U32(sent.getClassRep()->getClassId(group)), NetClassTypeDataBlock, group);
      out.writeInt(0, 12);
      out.writeInt(1, 13);
      sent.packData(&out);
      BitStream in(buffer, sizeof(buffer));
      NetEvent* event = dynamic_cast<NetEvent*>(AbstractClassRep::create("SimDataBlockEvent"));
      EXPECT_NE(event, nullptr);
      // Events are reference counted. This reference keeps the event alive through unpack and
      // process, and decRef gives it up.
      event->incRef();
      event->unpack(client, &in);
      event->process(client);
      event->decRef();
      // A refusal shows only as text in the connection's error buffer, which is cleared so that
      // the next case starts without one.
      const bool refused = NetConnection::getErrorBuffer()[0] != 0;
      NetConnection::clearLastError();
      return refused;
   };
   struct Case
   {
      const char* name;
      bool received; ///< the old block is the connection's own
      bool ghostLives;
      bool replaced;
   } cases[] = {
      {"the server's own block", false, false, false},
      {"a received block, no ghost", true, false, true},
      {"a received block while a ghost lives", true, true, false},
   };
   for (const Case& c : cases)
   {
      SCOPED_TRACE(c.name);
      // The pointer turns null when its object is deleted, so it shows whether the old block was
      // really replaced without touching freed memory.
      SimObjectPtr<TestGameData> old = makeData();
      const U32 id = old->getId();
      // Being in the connection's group is what marks a block as received from the server;
      // otherwise it counts as the server's own.
      if (c.received)
         client->addObject(old);
      TestShape* ghost = nullptr;
      if (c.ghostLives)
      {
         ghost = new TestShape;
         ghost->forceGhost();
         // The ghost uses the old block, so replacing the block now would leave it with a dangling
         // pointer.
         ghost->setDataBlock(old);
         ASSERT_TRUE(ghost->registerObject());
         client->addObject(ghost);
      }
      EXPECT_EQ(receive(id), !c.replaced);
      EXPECT_EQ(old.isNull(), c.replaced);
      // The id must lead to an object in each case: the new class after a replacement, the old
      // block after a refusal, which is also logged once.
      SimObject* now = Sim::findObject(id);
      ASSERT_NE(now, nullptr);
      EXPECT_STREQ(now->getClassName(), c.replaced ? "ShapeBaseData" : "TestGameData");
      EXPECT_EQ(console.count("is in use; the server may not replace it"), c.replaced ? 0u : 1u);
      // The ghost goes before the block it uses.
      if (ghost)
         ghost->deleteObject();
      now->deleteObject();
      console.clear();
   }
}

// The physics bridge turns a hit server object into the ghost that is drawn.
TEST_F(GameConnectionTest, ThePhysicsBridgeFindsTheLocalGhostOfAServerObject)
{
   EXPECT_EQ(odeGetClientObject(nullptr), nullptr);
   TestGameData* data = makeData("GhostData");
   TestShape* shape = makeShape(data, {1, 2, 3});
   // A null object, a missing connection and an object without a ghost each give null, so callers
   // have to be ready for it at any time.
   EXPECT_EQ(odeGetClientObject(shape), nullptr) << "no connections yet";
   ASSERT_TRUE(connect());
   EXPECT_EQ(odeGetClientObject(shape), nullptr) << "not ghosted yet";
   Con::executef(server, 2, "transmitDataBlocks", "1");
   Con::executef(server, 1, "activateGhosting");
   // In scope as the control object.
   Con::executef(server, 2, "setControlObject", shape->getIdString());
   frames(20);
   SceneObject* ghost = odeGetClientObject(shape);
   ASSERT_NE(ghost, nullptr);
   EXPECT_TRUE(ghost->isGhost());
   // The bridge must agree with the long way round: the server's index for the shape, looked up in
   // the client's ghost table.
   EXPECT_EQ(ghost, client->resolveGhost(U32(server->getGhostIndex(shape))));
}

TEST_F(GameConnectionTest, ScreenEffectsTravelWithTheGameData)
{
   client = nullptr;
   ASSERT_TRUE(connect());
   // A duration of 0 takes effect at once. The fade back lasts 1000 ms, so after 250 it stands at
   // 1 - 0.25 = 0.75, and at 1250 it rests at 0 and does not go below.
   client->setBlackOut(true, 0);
   EXPECT_EQ(client->getBlackOut(), 1.0f);
   client->setBlackOut(false, 1000);
   Sim::advanceTime(250);
   EXPECT_NEAR(client->getBlackOut(), 0.75f, 1e-5f);
   Sim::advanceTime(1000);
   EXPECT_EQ(client->getBlackOut(), 0.0f);
}

TEST_F(GameConnectionTest, ADemoReplaysTheSameFinalGhostStates)
{
   startWorld(12);
   Con::setFloatVariable("$mvForwardAction", 1);
   // Ghosts exist and have moved before recording begins, so the start block must carry their
   // state; packets recorded later would not be enough to rebuild it.
   frames(30);
   testSupport::TempFolder folder;
   const std::string path = folder.file("a.dem");
   ASSERT_TRUE(client->startDemoRecord(path.c_str()));
   frames(40);
   Con::setFloatVariable("$mvForwardAction", 0);
   frames(10);
   std::map<U32, F32> recorded;
   // The states are taken while the client is still alive, as the reference for the playback.
   for (U32 index = 0; index < NetConnection::MaxGhostCount; index++)
      if (TestShape* ghost = dynamic_cast<TestShape*>(client->resolveGhost(index)))
         recorded[index] = ghost->forward;
   client->stopRecording();
   client->deleteObject();
   server = nullptr;
   client = nullptr;
   // Two empty maps would also be equal, and the comparison at the end would prove nothing.
   ASSERT_FALSE(recorded.empty());

   // The file: the protocol, the start block's length, blocks of legal sizes.
   FileStream file;
   ASSERT_TRUE(file.open(path.c_str(), File::FileRead));
   U32 version = 0, length = 0;
   file.read(&version);
   file.read(&length);
   EXPECT_EQ(version, GameConnection::CurrentProtocolVersion);
   // 8 is the size of the two numbers just read; the blocks begin right after the start block.
   file.setPosition(8 + length);
   U32 blocks[3] = {};
   U16 header = 0;
   while (file.read(&header) && file.getStatus() == Stream::StreamOk)
   {
      // The upper 4 bits are the type and the lower 12 the size, so a block holds at most 4095
      // bytes. A header of 0x2040 is type 2 with 64 bytes. The type is checked before it is used
      // as an index.
      const U32 type = header >> 12, size = header & 4095;
      ASSERT_LT(type, 3u);
      blocks[type]++;
      if (type == GameConnection::BlockTypeMove)
         EXPECT_EQ(size, sizeof(Move));
      file.setPosition(file.getPosition() + size);
   }
   file.close();
   EXPECT_GT(blocks[GameConnection::BlockTypePacket], 0u);
   EXPECT_GT(blocks[GameConnection::BlockTypeSendPacket], 0u);
   // One move for each recorded frame, 40 + 10. The 30 frames before recording leave none.
   EXPECT_EQ(blocks[GameConnection::BlockTypeMove], 50u);

   DemoPlayer* player = new DemoPlayer;
   ASSERT_TRUE(player->registerObject());
   EXPECT_STREQ(Con::executef(player, 2, "playDemo", path.c_str()), "1");
   // Playback runs on the client list alone and ends when the server connection is gone. The limit
   // of 200 ticks makes a demo that never ends fail the test and not hang it.
   for (int i = 0; i < 200 && NetConnection::getServerConnection(); i++)
      gClientProcessList.advanceClientTime(32);
   EXPECT_EQ(NetConnection::getServerConnection(), nullptr);
   // A step of simulation time lets events run that were posted when the playback ended.
   Sim::advanceTime(1);
   EXPECT_EQ(gCalls.demosComplete, 1u);
   EXPECT_EQ(DemoPlayer::finalStates, recorded);
}

TEST_F(GameConnectionTest, DemoFilesThatCannotBePlayed)
{
   testSupport::TempFolder folder;
   // All but the empty file begin like a real demo, with a version and a start-block length, so
   // the reader gets as far as the start block before it has to give up.
   struct Case
   {
      const char* name;
      std::vector<U8> bytes;
   } cases[] = {
      {"empty", {}},
      {"start block longer than the file", {12, 0, 0, 0, 0xFF, 0xFF, 0, 0, 1, 2}},
      {"zero-length start block", {12, 0, 0, 0, 0, 0, 0, 0}},
      {"garbage start block", {12, 0, 0, 0, 4, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}},
   };
   for (const Case& c : cases)
   {
      SCOPED_TRACE(c.name);
      const std::string path = folder.file("bad.dem");
      testSupport::writeFile(path, c.bytes);
      GameConnection* player = new GameConnection;
      ASSERT_TRUE(player->registerObject());
      // A failed playDemo deletes the connection itself, so the test must not delete it again; the
      // pointer turning null proves it.
      SimObjectPtr<GameConnection> alive = player;
      EXPECT_STREQ(Con::executef(player, 2, "playDemo", path.c_str()), "0");
      EXPECT_TRUE(alive.isNull());
      NetConnection::clearLastError();
   }
}
} // namespace
