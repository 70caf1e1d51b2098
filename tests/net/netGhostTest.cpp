// Net objects and ghosting: the dirty list, scoping flags and console
// methods; the ghost section's bits; loss handling of updates, creations
// and deletes; update order by priority; ghost-always objects and the
// ghosting periods; accepted and refused input.
#include "connectionTestSupport.h"
#include "console/console.h"
#include "core/bitStream.h"
#include "sim/simBase.h"

using namespace connectionTest;

namespace
{
/// A ghostable object whose update carries the mask it was asked for.
class GhostProbe : public NetObject
{
   typedef NetObject Parent;

public:
   /// Bits packUpdate leaves unsent.
   U32 keepBits = 0;
   /// What getUpdatePriority answers (the default's skip count when negative).
   F32 priority = -1;
   /// On a ghost: the mask of the last update.
   U32 lastMask = 0;
   U32 updates = 0;

   explicit GhostProbe(bool always = false)
   {
      // The flags are set in the constructor so that they already stand when makeProbe registers
      // the object.
      mNetFlags |= Ghostable;
      if (always)
         mNetFlags |= ScopeAlways;
   }
   F32 getUpdatePriority(CameraScopeQuery* query, U32 mask, S32 skips) override
   {
      // Zero counts as a priority of its own; only a negative value falls back to the parent.
      return priority >= 0 ? priority : Parent::getUpdatePriority(query, mask, skips);
   }
   U32 packUpdate(NetConnection*, U32 mask, BitStream* stream) override
   {
      // Sends the mask without the kept bits and returns the kept ones, which stay pending on the
      // record. With keepBits 0x8, a mask of 0xFFFFFFFF is sent as 0xFFFFFFF7 and 0x8 is returned.
      stream->writeInt(S32(mask & ~keepBits), 32);
      return mask & keepBits;
   }
   void unpackUpdate(NetConnection*, BitStream* stream) override
   {
      // Must read exactly the 32 bits packUpdate wrote, or the entries after this one would be
      // read from the wrong position.
      lastMask = U32(stream->readInt(32));
      updates++;
   }
   /// Flags as the ghosting layer or a class would set them.
   void forceFlags(U32 flags) { mNetFlags = flags; }
   DECLARE_CONOBJECT(GhostProbe);
};
IMPLEMENT_CO_NETOBJECT_V1(GhostProbe);

GhostProbe* makeProbe(bool always = false)
{
   GhostProbe* probe = new GhostProbe(always);
   probe->registerObject();
   return probe;
}

// The script callbacks of the ghost-always phase.
S32 gGhostAlwaysStarted = -1;
S32 gGhostAlwaysReceived = 0;
ConsoleFunction(onGhostAlwaysStarted, void, 2, 2, "") { gGhostAlwaysStarted = dAtoi(argv[1]); }
ConsoleFunction(onGhostAlwaysObjectReceived, void, 1, 1, "") { gGhostAlwaysReceived++; }

class NetGhostTest : public ConnectionTest
{
protected:
   void SetUp() override
   {
      pair = makeLossyPair();
      ASSERT_NE(pair.client, nullptr);
      pair.server->setSendsGhosts(true);
      pair.client->setReceivesGhosts(true);
   }

   /// One packet each way, with the dirty list collapsed first.
   void exchange(int frames = 1)
   {
      for (int i = 0; i < frames; i++)
      {
         // Collapsing moves the objects' dirty bits to their ghost records. Without it the
         // server's packet would miss the changes made since the last collapse.
         NetObject::collapseDirtyList();
         // The server sends first so that the client's packet can acknowledge it, and the server
         // knows the outcome by the end of the same round.
         pair.server->sendNextPacket();
         pair.client->sendNextPacket();
      }
   }

   /// The server's next packet is lost; the server learns it once a later
   /// packet is acknowledged.
   void loseNextServerPacket()
   {
      // Collapsed first so that the changes made so far are in the packet that gets lost.
      NetObject::collapseDirtyList();
      pair.server->lossChance = 1;
      pair.server->sendNextPacket();
      pair.server->lossChance = 0;
   }
   /// A packet each way after a lost one: the loss is known.
   void learnOfTheLoss()
   {
      // This packet is written before the server knows of the loss, so it does not repeat the lost
      // content. The client's answer shows the gap, and the packet after that can carry the
      // content again.
      pair.server->sendNextPacket();
      pair.client->sendNextPacket();
   }

   /// Ghosting started and its ghost-always phase finished.
   void startGhosting()
   {
      pair.server->activateGhosting();
      exchange(3);
      ASSERT_TRUE(pair.server->isGhosting());
   }

   /// A ghost section as the server writes it next, and its delivery note.
   struct Section
   {
      U8 bytes[NetConnection::MaxPacketSize] = {};
      NetConnection::SentPacketNote note;
      S32 bits = 0; ///< how many were written
   };
   // Writes the section directly, without a packet around it, so nothing reaches the client. The
   // note then holds what was sent, and the caller has to settle it with ghostPacketReceived.
   void writeSection(Section& section)
   {
      BitStream stream(section.bytes, sizeof(section.bytes));
      pair.server->ghostWritePacket(&stream, &section.note);
      section.bits = stream.getBitPosition();
   }

   // An object has a record for each connection it is ghosted on, so the chain is searched for the
   // server end's. Null means the object is not ghosted there.
   GhostRecord* recordOf(NetObject* object)
   {
      for (GhostRecord* record = object->getFirstObjectRef(); record; record = record->nextObjectRef)
         if (record->connection == pair.server)
            return record;
      return nullptr;
   }

   // Server record and client ghost share one index, which is what links them here. Null stands
   // for no record, no ghost at that index yet, or a ghost of another class.
   GhostProbe* ghostOf(NetObject* object)
   {
      GhostRecord* record = recordOf(object);
      return record ? dynamic_cast<GhostProbe*>(pair.client->resolveGhost(record->index)) : nullptr;
   }

   LossyPair pair;
};

TEST_F(NetGhostTest, TheDirtyListKeepsPlacesAndDropsDeletedObjects)
{
   GhostProbe* a = makeProbe();
   GhostProbe* b = makeProbe();
   // Starts from an empty list, so that what registering the probes may have marked does not
   // disturb the checks.
   NetObject::collapseDirtyList();
   a->setMaskBits(0x1);
   b->setMaskBits(0x2);
   // Marking an object that is already listed adds to its mask but does not move it. New entries
   // go to the head, so the order stays b, a, and the mask of a is 0x1 | 0x4 = 0x5.
   a->setMaskBits(0x4);
   EXPECT_EQ(NetObject::getDirtyList(), b);
   EXPECT_EQ(b->getNextDirty(), a);
   EXPECT_EQ(a->getDirtyMaskBits(), 0x5u);

   // Deleted while at the head of the list, so the head has to move on to a.
   b->deleteObject();
   EXPECT_EQ(NetObject::getDirtyList(), a);
   NetObject::collapseDirtyList();
   EXPECT_EQ(NetObject::getDirtyList(), nullptr);
   EXPECT_EQ(a->getDirtyMaskBits(), 0u);
   a->deleteObject();
}

TEST_F(NetGhostTest, ScopeAlwaysTakesOnlyGhostableServerObjects)
{
   SimSet* always = Sim::getGhostAlwaysSet();
   GhostProbe* plain = makeProbe();
   plain->setScopeAlways();
   EXPECT_TRUE(always->containsObject(plain));
   plain->clearScopeAlways();
   EXPECT_FALSE(always->containsObject(plain));

   struct Case
   {
      const char* name;
      U32 flags;
   } cases[] = {{"not ghostable", 0}, {"a ghost", NetObject::Ghostable | NetObject::IsGhost}};
   for (const Case& c : cases)
   {
      SCOPED_TRACE(c.name);
      GhostProbe* object = makeProbe();
      // Replaces the flags after registering, so the second case is Ghostable and still refused
      // for being a ghost.
      object->forceFlags(c.flags);
      object->setScopeAlways();
      EXPECT_FALSE(always->containsObject(object));
      object->deleteObject();
   }
   plain->deleteObject();
}

TEST_F(NetGhostTest, ConsoleMethodsOfNetObjects)
{
   GhostProbe* probe = makeProbe();
   EXPECT_STREQ(Con::executef(probe, 1, "getGhostID"), "-1");
   // The probe's own id names an object that is no connection, so the lookup fails and no record
   // is made.
   Con::executef(probe, 2, "scopeToClient", probe->getIdString());
   EXPECT_NE(console.mentions("NetObject::scopeToClient: Couldn't find connection"), false);
   EXPECT_EQ(recordOf(probe), nullptr);

   startGhosting();
   Con::executef(probe, 2, "scopeToClient", pair.server->getIdString());
   exchange(2);
   GhostProbe* ghost = ghostOf(probe);
   ASSERT_NE(ghost, nullptr);
   EXPECT_EQ(std::string(Con::executef(ghost, 1, "getGhostID")), std::to_string(recordOf(probe)->index));
   EXPECT_EQ(ghost->getServerObject(), probe);
   // Compares the whole flag word: the constructor sets Ghostable on the client's copy as well,
   // and it must be gone once the object is a ghost.
   EXPECT_EQ(ghost->getNetFlags(), U32(NetObject::IsGhost));
   EXPECT_STREQ(Con::executef(pair.client, 1, "getGhostsActive"), "1");
   probe->deleteObject();
}

TEST_F(NetGhostTest, SectionBitsForTheLargestIndex)
{
   startGhosting();
   // The field holds the index width minus 3. Eight objects use indices 0 to 7, which fit 3 bits
   // and give 0; the ninth has index 8, needs 4 bits and gives 1.
   struct Case
   {
      U32 objects;
      U32 widthField;
   } cases[] = {{0, 0}, {8, 0}, {9, 1}};
   for (const Case& c : cases)
   {
      SCOPED_TRACE(c.objects);
      std::vector<GhostProbe*> probes;
      for (U32 i = 0; i < c.objects; i++)
      {
         probes.push_back(makeProbe());
         pair.server->objectLocalScopeAlways(probes.back());
      }
      Section section;
      writeSection(section);
      BitStream reader(section.bytes, sizeof(section.bytes));
      EXPECT_TRUE(reader.readFlag());
      EXPECT_EQ(U32(reader.readInt(4)), c.widthField);
      U32 entries = 0;
      // The count in the condition stops the loop when a damaged section never yields its end
      // flag.
      while (reader.readFlag() && entries <= c.objects)
      {
         reader.readInt(S32(c.widthField + 3));
         // The flag after the index marks a delete. It is clear here, and as the ghosts are new, a
         // class id comes before the update's 32-bit mask.
         EXPECT_FALSE(reader.readFlag());
         reader.readClassId(NetClassTypeObject, 0);
         reader.readInt(32);
         entries++;
      }
      EXPECT_EQ(entries, c.objects);
      // An empty section is the leading flag, 4 bits of width and the end flag: 1 + 4 + 1 = 6
      // bits.
      if (c.objects == 0)
         EXPECT_EQ(section.bits, 6);
      // The entries' outcome: delivered.
      pair.server->ghostPacketReceived(&section.note);
      for (GhostProbe* probe : probes)
         probe->deleteObject();
      exchange(3);
   }
}

TEST_F(NetGhostTest, TheMostUrgentUpdatesGoFirst)
{
   startGhosting();
   const F32 priorities[] = {1, 5, 3};
   std::vector<GhostProbe*> probes;
   for (F32 priority : priorities)
   {
      probes.push_back(makeProbe());
      probes.back()->priority = priority;
      pair.server->objectLocalScopeAlways(probes.back());
   }
   exchange(2); // created and delivered: the next packet holds updates only
   for (GhostProbe* probe : probes)
   {
      ASSERT_NE(ghostOf(probe), nullptr);
      probe->setMaskBits(0x1);
   }
   NetObject::collapseDirtyList();
   Section section;
   writeSection(section);
   BitStream reader(section.bytes, sizeof(section.bytes));
   ASSERT_TRUE(reader.readFlag());
   // Undoes the width coding: a field of 0 means indices of 3 bits.
   const S32 width = reader.readInt(4) + 3;
   std::vector<F32> sent;
   while (reader.readFlag() && sent.size() <= probes.size())
   {
      const U32 index = U32(reader.readInt(width));
      EXPECT_FALSE(reader.readFlag()) << "an update, not a delete";
      // The client already has these ghosts, so no class id stands between the delete flag and the
      // mask.
      EXPECT_EQ(U32(reader.readInt(32)), 0x1u);
      // The entries carry indices, not objects, so each index is matched to its probe to recover
      // the priority.
      for (GhostProbe* probe : probes)
         if (recordOf(probe)->index == index)
            sent.push_back(probe->priority);
   }
   EXPECT_EQ(sent, (std::vector<F32>{5, 3, 1})) << "a full packet leaves out the least urgent";
   pair.server->ghostPacketReceived(&section.note);
   for (GhostProbe* probe : probes)
      probe->deleteObject();
}

TEST_F(NetGhostTest, GhostAlwaysObjectsTakeTheTopIndices)
{
   // Made before ghosting starts, so that activateGhosting finds all three and announces them to
   // the client.
   GhostProbe* always[3] = {makeProbe(true), makeProbe(true), makeProbe(true)};
   gGhostAlwaysStarted = -1;
   gGhostAlwaysReceived = 0;
   startGhosting();
   EXPECT_EQ(gGhostAlwaysStarted, 3);
   EXPECT_EQ(gGhostAlwaysReceived, 3);
   EXPECT_EQ(pair.client->getGhostsActive(), 3);
   // The table has 4096 slots, so three objects at the top take 4093, 4094 and 4095.
   for (U32 index = 4093; index < 4096; index++)
      EXPECT_NE(pair.client->resolveGhost(index), nullptr) << index;
   EXPECT_TRUE(console.mentions("Ghost Always objects received."));

   // An update of index 4095 needs the full 12-bit width.
   GhostRecord* top = pair.server->getGhostRecord(4095);
   ASSERT_NE(top->obj, nullptr);
   top->obj->setMaskBits(0x10);
   NetObject::collapseDirtyList();
   Section section;
   writeSection(section);
   BitStream reader(section.bytes, sizeof(section.bytes));
   reader.readFlag();
   // 9 + 3 = 12 bits, which is what 4095 needs.
   EXPECT_EQ(reader.readInt(4), 9);
   EXPECT_TRUE(reader.readFlag());
   EXPECT_EQ(reader.readInt(12), 4095);
   pair.server->ghostPacketReceived(&section.note);

   // The end of the period deletes them, and the count follows.
   pair.server->resetGhosting();
   exchange(2);
   EXPECT_EQ(pair.client->getGhostsActive(), 0);
   EXPECT_EQ(pair.client->resolveGhost(4095), nullptr);
   for (GhostProbe* probe : always)
      probe->deleteObject();
}

TEST_F(NetGhostTest, ALostUpdateGivesBackOnlyBitsNoNewerPacketCarries)
{
   startGhosting();
   GhostProbe* probe = makeProbe();
   pair.server->objectLocalScopeAlways(probe);
   exchange(2);
   ASSERT_NE(ghostOf(probe), nullptr);

   probe->setMaskBits(0x3);
   loseNextServerPacket();
   probe->setMaskBits(0x1);
   // Done by hand instead of through exchange, because the ghost has to be looked at before the
   // client's answer reaches the server.
   NetObject::collapseDirtyList();
   pair.server->sendNextPacket();
   EXPECT_EQ(ghostOf(probe)->lastMask, 0x1u);
   // The client's next packet tells the server of both.
   pair.client->sendNextPacket();
   // The lost packet carried 0x3 and the newer one 0x1, so only 0x3 & ~0x1 = 0x2 is given back.
   // Returning 0x1 too would send again what the client already has.
   EXPECT_EQ(recordOf(probe)->updateMask, 0x2u);
   exchange();
   EXPECT_EQ(ghostOf(probe)->lastMask, 0x2u);
   EXPECT_EQ(recordOf(probe)->updateMask, 0u);
   probe->deleteObject();
}

TEST_F(NetGhostTest, LostCreationsAndDeletesAreSentAgain)
{
   startGhosting();
   GhostProbe* probe = makeProbe();
   pair.server->objectLocalScopeAlways(probe);
   loseNextServerPacket();
   learnOfTheLoss();
   GhostRecord* record = recordOf(probe);
   ASSERT_NE(record, nullptr);
   // Losing the creation puts the record back to not yet ghosted, so the next packet creates the
   // ghost again instead of updating one the client lacks.
   EXPECT_TRUE(record->flags & GhostRecord::NotYetGhosted);
   EXPECT_EQ(pair.client->getGhostsActive(), 0);
   exchange();
   ASSERT_NE(ghostOf(probe), nullptr);
   // The creation sent again still asks for every bit, since the client has no earlier state to
   // build on.
   EXPECT_EQ(ghostOf(probe)->lastMask, 0xFFFFFFFFu);
   // Saved now because recordOf searches through the object, which is deleted next. The record
   // itself is the connection's and is still read below.
   const U32 index = record->index;

   probe->deleteObject();
   loseNextServerPacket();
   learnOfTheLoss();
   // The lost delete is marked as due again, and until it arrives the client keeps its ghost.
   EXPECT_TRUE(record->flags & GhostRecord::KillGhost);
   EXPECT_NE(pair.client->resolveGhost(index), nullptr);
   exchange(2);
   EXPECT_EQ(pair.client->resolveGhost(index), nullptr);
   EXPECT_EQ(pair.client->getGhostsActive(), 0);
   // The free region starts at 0 again: the acknowledged delete has given back the one record in
   // use.
   EXPECT_EQ(pair.server->getFreeRegionStart(), 0u);
}

TEST_F(NetGhostTest, UnsentBitsStayPendingAndDetachBeforeCreationIsSilent)
{
   startGhosting();
   GhostProbe* probe = makeProbe();
   probe->keepBits = 0x8;
   pair.server->objectLocalScopeAlways(probe);
   exchange();
   GhostRecord* record = recordOf(probe);
   // The creation went out without 0x8, so that bit alone is left. The record must stay in front
   // of the idle region, or later packets would pass it over.
   EXPECT_EQ(record->updateMask, 0x8u);
   EXPECT_LT(record->arrayIndex, pair.server->getIdleRegionStart());
   EXPECT_EQ(record->updateSkipCount, 0u);
   probe->keepBits = 0;
   exchange(2);
   // The first round sends the 0x8 left over. The second has nothing to send, so the ghost's last
   // mask stands.
   EXPECT_EQ(ghostOf(probe)->lastMask, 0x8u);

   GhostProbe* never = makeProbe();
   pair.server->objectLocalScopeAlways(never);
   // Counts the record of the new object too, so giving it back must lower the value by one.
   const U32 used = pair.server->getFreeRegionStart();
   never->deleteObject();
   // The client never heard of this object, so the record is freed without a delete being sent,
   // and the client keeps its single ghost.
   exchange();
   EXPECT_EQ(pair.server->getFreeRegionStart(), used - 1);
   EXPECT_EQ(pair.client->getGhostsActive(), 1);
   probe->deleteObject();
}

TEST_F(NetGhostTest, AnOutOfScopeGhostStaysUntilItHasBitsToSend)
{
   struct Scoper : NetObject
   {
      NetObject* visible = nullptr;
      void onCameraScopeQuery(NetConnection* connection, CameraScopeQuery*) override
      {
         // Reports the object anew at each scope query; clearing the pointer is how the test takes
         // it out of scope.
         if (visible)
            connection->objectInScope(visible);
      }
   };
   Scoper* scoper = new Scoper;
   scoper->registerObject();
   GhostProbe* probe = makeProbe();
   scoper->visible = probe;
   pair.server->setScopeObject(scoper);
   startGhosting();
   exchange(2);
   ASSERT_NE(ghostOf(probe), nullptr);
   scoper->visible = nullptr;
   exchange(2);
   // Nothing is pending for the ghost, so being out of scope alone does not remove it.
   EXPECT_NE(ghostOf(probe), nullptr);
   // The new bit gives the record something to send, and as the object is out of scope, a delete
   // goes out in place of the update.
   probe->setMaskBits(0x1);
   exchange(2);
   EXPECT_EQ(recordOf(probe), nullptr);
   EXPECT_EQ(pair.client->getGhostsActive(), 0);
   probe->deleteObject();
   scoper->deleteObject();
}

TEST_F(NetGhostTest, SectionsWithinTheLimitsAreReadAndMalformedOnesEndTheReading)
{
   struct Case
   {
      const char* name;
      std::vector<std::pair<S32, S32>> fields; ///< (value, bits)
      // A width field of 9 means 12 bits, enough for 4096 slots, while 10 means 13 bits and is
      // refused before an index is read. The third case names slot 5 in 3 bits and then sets the
      // delete flag, though the client has no ghost there.
      bool refused;
   } cases[] = {
      {"index width of 12 bits, the table's", {{1, 1}, {9, 4}, {0, 1}}, false},
      {"index width of 13 bits", {{1, 1}, {10, 4}, {1, 1}}, true},
      {"delete of an empty slot", {{1, 1}, {0, 4}, {1, 1}, {5, 3}, {1, 1}}, true},
      {"section cut short", {{1, 1}, {0, 4}, {1, 1}}, true},
   };
   for (const Case& c : cases)
   {
      SCOPED_TRACE(c.name);
      U8 buffer[64] = {};
      BitStream writer(buffer, sizeof(buffer));
      for (const auto& field : c.fields)
         writer.writeInt(field.first, field.second);
      // The reader gets only the bytes written. The cut section has 6 bits in one byte, which
      // leaves 2 bits where the index needs 3, so reading runs past the end.
      BitStream reader(buffer, writer.getPosition());
      // Cleared for each case, or the error of a refused section would still be there when the
      // next is checked.
      NetConnection::clearLastError();
      pair.client->ghostReadPacket(&reader);
      EXPECT_STREQ(NetConnection::getErrorBuffer(), c.refused ? "Invalid packet." : "");
      EXPECT_EQ(pair.client->getGhostsActive(), 0);
   }
   NetConnection::clearLastError();
}
} // namespace
