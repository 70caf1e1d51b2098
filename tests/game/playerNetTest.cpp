// The character's ghost update: each mask's part round trips, a golden bit
// length per mask, the speech requests' rules and calls, malformed updates
// bounded or refused, the pairing of the two copies and the global list.
#include <functional>
#include <string>

#include "console/console.h"
#include "gui/core/guiControl.h"
#include "core/bitStream.h"
#include "net/netConnection.h"
#include "playerTestSupport.h"
#include "sim/simBase.h"
#include "support/connectionPair.h"

namespace
{
using playerTest::TestPlayer;

class PlayerNetTest : public playerTest::PlayerTest
{
protected:
   void SetUp() override
   {
      PlayerTest::SetUp();
      pair = testSupport::makeLocalPair();
      ASSERT_NE(pair.client, nullptr);
      server = make({0, 0, 0});
      ghost = playerTest::makeClientOf(server);
      ASSERT_NE(ghost, nullptr);
      Con::evaluate("function SpeakTS(%bubble, %base, %name, %a, %b, %clear)"
                    "{ $speech = $speech @ \"SpeakTS \" @ %bubble @ \",\" @ %base @ \",\" @ %name @ \",\" @ %a @ \",\" "
                    "@ %b @ \",\" @ %clear @ \"|\"; }"
                    "function ShutUp(%name) { $speech = $speech @ \"ShutUp \" @ %name @ \"|\"; }");
      Con::setVariable("speech", "");
   }

   /// One update through the pair's ends; the connection's error afterwards ("" for none).
   std::string sendUpdate(Player* from, Player* to, U32 mask)
   {
      U8 buffer[4096] = {};
      BitStream out(buffer, sizeof(buffer));
      from->packUpdate(pair.server, mask, &out);
      return receive(to, buffer, sizeof(buffer));
   }

   std::string receive(Player* to, U8* buffer, U32 size)
   {
      BitStream in(buffer, S32(size));
      NetConnection::clearLastError();
      to->unpackUpdate(pair.client, &in);
      const std::string error = NetConnection::getErrorBuffer();
      NetConnection::clearLastError();
      return error;
   }

   S32 updateBits(Player* from, U32 mask)
   {
      U8 buffer[4096] = {};
      BitStream out(buffer, sizeof(buffer));
      from->packUpdate(pair.server, mask, &out);
      return out.getBitPosition();
   }

   /// Ghosting on the pair, so references to characters resolve.
   void ghostAll()
   {
      pair.server->setSendsGhosts(true);
      pair.client->setReceivesGhosts(true);
      pair.server->setScopeObject(server);
      pair.server->activateGhosting();
      playerTest::runWorldFrames(10);
   }

   static std::string speech() { return Con::getVariable("speech"); }

   testSupport::LocalPair pair;
   TestPlayer* server = nullptr;
   TestPlayer* ghost = nullptr;
};

/// A stream whose shape-base part is the server's for no mask, then the given Player part.
struct HandMade
{
   U8 buffer[4096] = {};
   BitStream stream{buffer, sizeof(buffer)};
   HandMade(Player* server, NetConnection* connection) { server->ShapeBase::packUpdate(connection, 0, &stream); }
};
} // namespace

TEST_F(PlayerNetTest, EachMaskRoundTripsItsPart)
{
   Con::evaluate("new GuiControl(TalkBubble);");
   struct Case
   {
      const char* name;
      U32 mask;
      std::function<void(TestPlayer&)> change;
      std::function<void(TestPlayer& ghost)> check;
   };
   const Case cases[] = {
      {"initial", Player::InitialUpdateMask, [](TestPlayer& s) { s.spawnAsleep = true; },
       [](TestPlayer& g) { EXPECT_TRUE(g.spawnAsleep); }},
      {"party", Player::PartyMask, [](TestPlayer& s) { s.setInParty(true); s.setUlmar(true); },
       [](TestPlayer& g) {
          EXPECT_TRUE(g.isInParty());
          EXPECT_FALSE(g.isVesk());
          EXPECT_TRUE(g.isUlmar());
       }},
      {"speech", Player::SpeechMask, [](TestPlayer& s) { s.requestSpeak("TalkBubble", 3, -4); },
       [](TestPlayer& g) {
          EXPECT_EQ(g.getSpeechCommand(), Player::SpeakCommand);
          EXPECT_STREQ(g.getSpeechBubbleName(), "TalkBubble");
          EXPECT_EQ(static_cast<SimObject*>(g.getSpeechBubble()), Sim::findObject("TalkBubble"));
       }},
      {"something to say", Player::SpeechMask, [](TestPlayer& s) { s.setHasSomethingToSay(true); },
       [](TestPlayer& g) { EXPECT_TRUE(g.hasSomethingToSay()); }},
      {"context icons", Player::ContextIconMask, [](TestPlayer& s) { s.markContextIconsEnabled(true); },
       [](TestPlayer& g) { EXPECT_TRUE(g.areContextIconsEnabled()); }},
      {"appearance", Player::AppearanceMask,
       [](TestPlayer& s) { s.mFacePartNames[2] = StringTable::insert("noseLong"); },
       [](TestPlayer& g) { EXPECT_STREQ(g.mFacePartNames[2], "noseLong"); }},
      {"combat", Player::CombatMask,
       [](TestPlayer& s) {
          s.mCurrentMountPropName = StringTable::insert("Club");
          s.adventureItemDistributor = StringTable::insert("Chest");
          s.mInCombat = true;
          s.setIsEnemy(true);
          s.mSelected = true;
          s.mHitCounter = 17;
          s.mSelectionRingMode = 2;
          s.manualDeathAnimation = true;
          s.mChangeableAnimReverse = true;
       },
       [](TestPlayer& g) {
          EXPECT_STREQ(g.mCurrentMountPropName, "Club");
          EXPECT_STREQ(g.adventureItemDistributor, "Chest");
          EXPECT_TRUE(g.isInCombat());
          EXPECT_TRUE(g.isEnemy());
          EXPECT_TRUE(g.mSelected);
          EXPECT_EQ(g.getHitCounter(), 17);
          EXPECT_EQ(g.getSelectionRingMode(), 2);
          EXPECT_TRUE(g.manualDeathAnimation);
          EXPECT_TRUE(g.mChangeableAnimReverse);
          EXPECT_EQ(g.getOpponent(), nullptr);
       }},
   };
   for (const Case& c : cases)
   {
      SCOPED_TRACE(c.name);
      TestPlayer* from = make();
      TestPlayer* to = playerTest::makeClientOf(from);
      c.change(*from);
      EXPECT_EQ(sendUpdate(from, to, c.mask), "");
      c.check(*to);
   }
   // Other masks leave a part's values as they were.
   TestPlayer* from = make();
   TestPlayer* to = playerTest::makeClientOf(from);
   from->setInParty(true);
   from->mHitCounter = 9;
   EXPECT_EQ(sendUpdate(from, to, Player::ContextIconMask), "");
   EXPECT_FALSE(to->isInParty());
   EXPECT_EQ(to->getHitCounter(), 0);
}

TEST_F(PlayerNetTest, EachMaskHasItsGoldenLength)
{
   // Bits each mask adds to an update of the shape base part alone (which
   // always carries the Player part's seven flags).
   const S32 base = updateBits(server, 0);
   struct Case
   {
      const char* name;
      U32 mask;
      std::function<void()> change;
      S32 bits;
   };
   const Case cases[] = {
      // Three flags.
      {"party", Player::PartyMask, [] {}, 3},
      // One flag.
      {"context icons", Player::ContextIconMask, [] {}, 1},
      // Nothing pending: not sent.
      {"speech, nothing to say", Player::SpeechMask, [] {}, 0},
      // 3 + the name "A" (a flag, its length in 8 bits and the letter as
      // a byte: its code is no shorter) + 2 x 32.
      {"speech", Player::SpeechMask, [this] { server->requestSpeak("A", 1, 2); }, 3 + 17 + 64},
      // The item count (8) and four empty names (a flag and a length of 8 bits each).
      {"appearance", Player::AppearanceMask, [] {}, 8 + 4 * 9},
      // Five empty names, five flags, two raw ints, two flags, two reference flags.
      {"combat", Player::CombatMask, [] {}, 5 * 9 + 5 + 64 + 2 + 2},
      // An opponent adds its 32-bit ghost index.
      {"combat with an opponent", Player::CombatMask, [this] { server->mOpponent = server; },
       5 * 9 + 5 + 64 + 2 + 2 + 32},
   };
   for (const Case& c : cases)
   {
      SCOPED_TRACE(c.name);
      c.change();
      EXPECT_EQ(updateBits(server, c.mask) - base, c.bits);
   }
}

TEST_F(PlayerNetTest, SpeechRequestsTravelOnceAndCallTheScripts)
{
   Con::evaluate("new GuiControl(Bubble1); new GuiControl(Bubble2);");
   server->requestSpeak("Bubble1", 4, 5);
   // Never with a new ghost's first update.
   EXPECT_EQ(sendUpdate(server, ghost, 0xFFFFFFFF), "");
   EXPECT_EQ(speech(), "");
   EXPECT_EQ(ghost->getSpeechCommand(), Player::NoSpeechCommand);

   EXPECT_EQ(sendUpdate(server, ghost, Player::SpeechMask), "");
   const std::string id = std::to_string(ghost->getId());
   EXPECT_EQ(speech(), "SpeakTS 0.000000 0.000000 2.500000,0.000000 0.000000 0.000000,Bubble1,4,5," + id +
                          ".clearSpeechBubble();|");
   EXPECT_EQ(static_cast<SimObject*>(ghost->getSpeechBubble()), Sim::findObject("Bubble1"));

   // Stop: "ShutUp" with the bubble shown, then the empty name is kept; the bubble control stays.
   Con::setVariable("speech", "");
   server->clearSpeak();
   EXPECT_EQ(sendUpdate(server, ghost, Player::SpeechMask), "");
   EXPECT_EQ(speech(), "ShutUp Bubble1|");
   EXPECT_STREQ(ghost->getSpeechBubbleName(), "");
   EXPECT_EQ(static_cast<SimObject*>(ghost->getSpeechBubble()), Sim::findObject("Bubble1"));
   // A speak after it shuts up the empty name first.
   Con::setVariable("speech", "");
   server->requestSpeak("Bubble2", 0, 0);
   EXPECT_EQ(sendUpdate(server, ghost, Player::SpeechMask), "");
   EXPECT_EQ(speech().substr(0, 16), "ShutUp |SpeakTS ");
   // A name that names no control: no bubble, "SpeakTS" still runs.
   Con::setVariable("speech", "");
   server->requestSpeak("NoSuchBubble", 0, 0);
   EXPECT_EQ(sendUpdate(server, ghost, Player::SpeechMask), "");
   EXPECT_EQ(ghost->getSpeechBubble(), nullptr);
   EXPECT_NE(speech().find("NoSuchBubble"), std::string::npos);

   // The script methods.
   server->assignName("Talker");
   console.clear();
   Con::evaluate("Talker.requestSpeak(\"Nobody\", 1, 2);");
   EXPECT_TRUE(console.mentions("No speech bubble with the name: Nobody."));
   Con::evaluate("Talker.requestSpeak(\"Bubble2\", 1, 2);");
   EXPECT_STREQ(server->getSpeechBubbleName(), "Bubble2");
   Con::evaluatef("Talker.setSpeechBubble(Bubble1); %d.setSpeechBubble(Bubble1); Talker.clearSpeechBubble();",
                  ghost->getId());
   EXPECT_EQ(server->getSpeechBubble(), nullptr);
   EXPECT_EQ(ghost->getSpeechBubble(), nullptr) << "and its client object's";
}

TEST_F(PlayerNetTest, MalformedPartsAreBoundedOrRefused)
{
   // A bubble name of 200 characters is cut to the field's 63.
   {
      HandMade m(server, pair.server);
      const std::string longName(200, 'n');
      m.stream.writeFlag(false);
      m.stream.writeFlag(false);
      m.stream.writeFlag(true);
      m.stream.writeSignedInt(Player::SpeakCommand, 3);
      m.stream.writeString(longName.c_str(), 255);
      m.stream.writeSignedInt(1, 32);
      m.stream.writeSignedInt(2, 32);
      for (int flag = 0; flag < 4; flag++)
         m.stream.writeFlag(false);
      EXPECT_EQ(receive(ghost, m.buffer, sizeof(m.buffer)), "");
      EXPECT_EQ(std::string(ghost->getSpeechBubbleName()), std::string(63, 'n'));
      EXPECT_NE(speech().find("," + std::string(63, 'n') + ",1,2,"), std::string::npos);
   }
   // The hit counter and the ring mode travel raw: bounded on arrival.
   struct Raw
   {
      S32 hitCounter, ringMode;
      S32 hitWanted, ringWanted;
   };
   const Raw raws[] = {{1000, 7, 40, 2}, {-5, -1, 0, 0}, {40, 2, 40, 2}, {3, 1, 3, 1}};
   for (const Raw& r : raws)
   {
      server->mHitCounter = r.hitCounter;
      server->mSelectionRingMode = r.ringMode;
      EXPECT_EQ(sendUpdate(server, ghost, Player::CombatMask), "");
      EXPECT_EQ(ghost->getHitCounter(), r.hitWanted);
      EXPECT_EQ(ghost->getSelectionRingMode(), r.ringWanted);
   }
   // More changed appearance items than the set holds: the update is refused.
   {
      HandMade m(server, pair.server);
      for (int flag = 0; flag < 5; flag++)
         m.stream.writeFlag(false);
      m.stream.writeFlag(true);
      m.stream.writeInt(3, 8);
      EXPECT_NE(receive(ghost, m.buffer, sizeof(m.buffer)).find("3 changed appearance items, the set holds 0"),
                std::string::npos);
   }
   // Ghost indices of 4096 or more, and ones that name nothing, are "non-existant".
   ghostAll();
   Player* serverGhost = playerTest::ghostOf(pair.server, pair.client, server);
   ASSERT_NE(serverGhost, nullptr);
   struct Reference
   {
      const char* what;
      U32 opponentIndex;
      U32 propIndex;
      const char* message;
   };
   const U32 known = U32(pair.server->getGhostIndex(server));
   const Reference references[] = {
      {"an index past the ghosts", 5000, 0xFFFFFFFF, "Player::unpackUpdate tried to find non-existant player."},
      {"an index of no ghost", 4000, known, "Player::unpackUpdate tried to find non-existant player."},
      {"a character as the prop is fine, no opponent", 0xFFFFFFFF, known, nullptr},
   };
   for (const Reference& r : references)
   {
      SCOPED_TRACE(r.what);
      HandMade m(server, pair.server);
      for (int flag = 0; flag < 6; flag++)
         m.stream.writeFlag(false);
      m.stream.writeFlag(true);
      for (int name = 0; name < 5; name++)
         m.stream.writeString("", 255);
      for (int flag = 0; flag < 5; flag++)
         m.stream.writeFlag(false);
      m.stream.write(S32(0));
      m.stream.write(S32(0));
      m.stream.writeFlag(false);
      m.stream.writeFlag(false);
      for (U32 index : {r.opponentIndex, r.propIndex})
         if (m.stream.writeFlag(index != 0xFFFFFFFF))
            m.stream.writeInt(S32(index), 32);
      console.clear();
      EXPECT_EQ(receive(ghost, m.buffer, sizeof(m.buffer)), "") << "the reference stays empty, the update is read on";
      EXPECT_EQ(ghost->getOpponent(), nullptr);
      if (r.message)
         EXPECT_TRUE(console.mentions(r.message)) << console.joined();
      else
         EXPECT_EQ(ghost->getTargetProp(), serverGhost);
   }
   // An opponent not ghosted yet: the error, and none.
   TestPlayer* stranger = make({500, 500, 0});
   server->mOpponent = stranger;
   console.clear();
   EXPECT_EQ(sendUpdate(server, ghost, Player::CombatMask), "");
   EXPECT_EQ(ghost->getOpponent(), nullptr);
   EXPECT_TRUE(console.mentions("Player::unpackUpdate tried to find non-existant player."));
   // A ghosted one resolves to its client object.
   server->mOpponent = server;
   EXPECT_EQ(sendUpdate(server, ghost, Player::CombatMask), "");
   EXPECT_EQ(ghost->getOpponent(), serverGhost);
}

TEST_F(PlayerNetTest, PairingAndTheListOfCharacters)
{
   EXPECT_EQ(server->getClientObject(), ghost);
   EXPECT_EQ(ghost->getServerPlayer(), server);
   EXPECT_EQ(ghost->getClientObject(), ghost);
   server->assignName("Paired");

   // A second client object for the same server object is not paired.
   console.clear();
   TestPlayer* second = playerTest::makeClientOf(server);
   ASSERT_NE(second, nullptr);
   EXPECT_TRUE(console.mentions("Server player: Paired (" + std::to_string(server->getId()) +
                                ") already is refrencing a client."));
   EXPECT_EQ(server->getClientObject(), ghost) << "the first keeps it";
   console.clear();
   second->deleteObject();
   EXPECT_TRUE(console.mentions("Server player: Paired (" + std::to_string(server->getId()) +
                                ") is refrencing a different client."));
   EXPECT_EQ(server->getClientObject(), ghost);

   // A client object without a server object.
   console.clear();
   TestPlayer* orphan = new TestPlayer;
   orphan->makeGhostOf(nullptr);
   orphan->setDataBlock(data);
   ASSERT_TRUE(orphan->registerObject());
   EXPECT_TRUE(console.mentions("doesn't have a valid server object pointer."));
   EXPECT_EQ(orphan->getServerPlayer(), orphan);
   orphan->deleteObject();

   // Removing the client object unpairs.
   ghost->deleteObject();
   EXPECT_EQ(server->getClientObject(), nullptr);

   // Server objects join the list at its head and leave it from anywhere.
   TestPlayer* b = make();
   TestPlayer* c = make();
   EXPECT_EQ(Player::getFirstPlayer(), c);
   EXPECT_EQ(c->getNextPlayer(), b);
   EXPECT_EQ(b->getNextPlayer(), server);
   b->deleteObject();
   EXPECT_EQ(c->getNextPlayer(), server);
   c->deleteObject();
   EXPECT_EQ(Player::getFirstPlayer(), server);
   EXPECT_EQ(server->getNextPlayer(), nullptr);
}
