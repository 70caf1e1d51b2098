// The connection string table and the connection's string packing.
#include <string>

#include "connectionTestSupport.h"
#include "core/bitStream.h"
#include "net/connectionStringTable.h"
#include "net/netStringTable.h"

using namespace connectionTest;

namespace
{
class StringTableTest : public ConnectionTest
{
protected:
   void SetUp() override
   {
      pair = testSupport::makeLocalPair();
      ASSERT_NE(pair.client, nullptr);
   }

   /// A new tagged-string id for text, the caller's reference released at the end of the test.
   U32 text(const std::string& value)
   {
      const U32 id = NetStringTable::get()->addString(value.c_str());
      held.push_back(id);
      return id;
   }
   void TearDown() override
   {
      // One removeString per entry: an id that was put in held twice has two references and is
      // released twice.
      for (U32 id : held)
         NetStringTable::get()->removeString(id);
      ConnectionTest::TearDown();
   }

   testSupport::LocalPair pair;
   std::vector<U32> held;
};

struct Handle
{
   bool present = false;
   bool bySlot = false;
   U32 slot = 0;
   std::string text;
};

/// What one packNetStringHandle wrote, read by hand.
Handle readHandle(U8* buffer)
{
   BitStream in(buffer, 512);
   Handle handle;
   handle.present = in.readFlag();
   if (!handle.present)
      return handle;
   handle.bySlot = in.readFlag();
   // Five bits can name slots 0 to 31. Slot 0 means no slot, which leaves 31 usable ones, the
   // number that the eviction test counts on.
   if (handle.bySlot)
      handle.slot = U32(in.readInt(5));
   else
   {
      char read[256];
      in.readString(read);
      handle.text = read;
   }
   return handle;
}

// Packing is not a pure read: the first call for a text gives it a slot and posts a
// NetStringEvent. Tests that count events must count these calls too.
Handle packHandle(NetConnection* connection, U32 id)
{
   U8 buffer[512] = {};
   BitStream out(buffer, sizeof(buffer));
   connection->packNetStringHandle(&out, id);
   return readHandle(buffer);
}

TEST_F(StringTableTest, AHandleTravelsAsTextUntilThePeerHasItsSlot)
{
   const U32 id = text("Sword of Dawn");
   Handle first = packHandle(pair.server, id);
   EXPECT_TRUE(first.present);
   EXPECT_FALSE(first.bySlot);
   EXPECT_EQ(first.text, "Sword of Dawn");
   EXPECT_EQ(pair.server->getNextSendEventSeq(), 1u) << "one NetStringEvent posted";
   EXPECT_FALSE(packHandle(pair.server, id).bySlot) << "not confirmed yet";
   EXPECT_EQ(pair.server->getNextSendEventSeq(), 1u);

   // Until the client has acknowledged the event, a slot number could reach it before the text
   // does. These exchanges carry the event over and the acknowledgement back.
   testSupport::exchangePackets(2);
   const Handle confirmed = packHandle(pair.server, id);
   EXPECT_TRUE(confirmed.bySlot);
   EXPECT_EQ(confirmed.slot, pair.server->getNetSendId(id));

   // The peer reads the slot back into its own id, with a reference for the caller.
   U8 buffer[16] = {};
   BitStream out(buffer, sizeof(buffer));
   pair.server->packNetStringHandle(&out, id);
   BitStream in(buffer, sizeof(buffer));
   const U32 received = pair.client->unpackNetStringHandle(&in);
   held.push_back(received);
   EXPECT_STREQ(NetStringTable::get()->lookupString(received), "Sword of Dawn");
   EXPECT_EQ(packHandle(pair.server, 0).present, false);
}

TEST_F(StringTableTest, TheLeastRecentlyUsedSlotGoesFirstAndSlotZeroNever)
{
   ConnectionStringTable* table = pair.server->getStringTable();
   std::vector<U32> ids, slots;
   // 33 texts compete for 31 slots, so texts 31 and 32 push out texts 0 and 1. Text 2 is then the
   // one used longest ago.
   for (int i = 0; i < 33; i++)
   {
      ids.push_back(text("text " + std::to_string(i)));
      slots.push_back(table->checkString(ids.back()));
      EXPECT_NE(slots.back(), ConnectionStringTable::NoSlot);
   }
   // 31 slots in use: the 32nd text took the first one's.
   EXPECT_EQ(slots[31], slots[0]);
   EXPECT_EQ(table->getNetSendId(ids[0]), ConnectionStringTable::NoSlot);
   EXPECT_EQ(table->getNetSendId(ids[1]), ConnectionStringTable::NoSlot);
   EXPECT_EQ(table->getNetSendId(ids[2]), slots[2]);
   // Using a slot keeps it: text 2 was touched last, so text 3 goes next.
   table->checkString(ids[2]);
   const U32 before = pair.server->getNextSendEventSeq();
   // Text 0 lost its slot in the loop, so it needs a new one. Text 2 was just used, which leaves
   // text 3 as the oldest, and its slot is taken.
   const U32 again = table->checkString(ids[0]);
   EXPECT_EQ(again, slots[3]);
   EXPECT_EQ(pair.server->getNextSendEventSeq(), before + 1) << "a new NetStringEvent for the reused slot";

   // The peer learns every slot's text in order, the last one winning.
   testSupport::exchangePackets(4);
   // Both ends live in one process and share one NetStringTable, so the client's id for a text can
   // be compared with the server's directly.
   EXPECT_EQ(pair.client->translateRemoteStringId(again), ids[0]);
   EXPECT_EQ(pair.client->translateRemoteStringId(slots[2]), ids[2]);
   EXPECT_EQ(pair.client->translateRemoteStringId(ConnectionStringTable::NoSlot), 0u);
}

TEST_F(StringTableTest, IdsWithoutTextGetNoSlot)
{
   ConnectionStringTable* table = pair.server->getStringTable();
   EXPECT_EQ(table->checkString(77777), ConnectionStringTable::NoSlot);
   EXPECT_EQ(table->checkString(0), ConnectionStringTable::NoSlot);
   EXPECT_EQ(pair.server->getNextSendEventSeq(), 0u);
   EXPECT_EQ(table->getNetSendId(12345), ConnectionStringTable::NoSlot);
   // The peer never fills slot 0.
   table->mapString(ConnectionStringTable::NoSlot, text("never"));
   EXPECT_EQ(table->lookupRemote(ConnectionStringTable::NoSlot), 0u);
   // 99 lies beyond the slots a five-bit number can name, and the lookup answers 0 instead of
   // reading past the table.
   EXPECT_EQ(table->lookupRemote(99), 0u);
}

TEST_F(StringTableTest, PackStringChoosesTheShortestKind)
{
   struct Case
   {
      const char* text;
      U32 kind;
      S32 bits; ///< the whole encoding; 0 where the string coder decides
      const char* readBack;
   };
   // A number costs 2 bits for the kind, then flags and 7, 15 or 31 bits of magnitude: "127" takes
   // 11 bits in all, "128" takes 20. "-2147483648" has a magnitude above 31 bits, and "007" and
   // "+5" would come back as "7" and "5", so these go as text. After the \x01 mark come five bits:
   // 77 is above 31 and reads back as "0", not as its low bits, 13. The literals are split because
   // "\x015" would be one character.
   const Case cases[] = {
      {"", 0, 2, ""},
      {"127", 3, 2 + 1 + 1 + 7, "127"},
      {"-127", 3, 2 + 1 + 1 + 7, "-127"},
      {"128", 3, 2 + 1 + 1 + 1 + 15, "128"},
      {"32767", 3, 2 + 1 + 1 + 1 + 15, "32767"},
      {"32768", 3, 2 + 1 + 1 + 1 + 31, "32768"},
      {"2147483647", 3, 2 + 1 + 1 + 1 + 31, "2147483647"},
      {"-2147483648", 1, 0, "-2147483648"},
      {"007", 1, 0, "007"},
      {"+5", 1, 0, "+5"},
      {"sword", 1, 0, "sword"},
      {"\x01" "5", 2, 2 + 5, "\x01" "5"},
      {"\x01" "77", 2, 2 + 5, "\x01" "0"},
   };
   for (const Case& c : cases)
   {
      U8 buffer[256] = {};
      BitStream out(buffer, sizeof(buffer));
      pair.client->packString(&out, c.text);
      // This stream only looks at the kind. The real reading below starts again at the first bit
      // with a stream of its own, because unpackString expects to read the kind itself.
      BitStream kind(buffer, sizeof(buffer));
      EXPECT_EQ(U32(kind.readInt(2)), c.kind) << c.text;
      if (c.bits)
         EXPECT_EQ(out.getBitPosition(), c.bits) << c.text;
      BitStream in(buffer, sizeof(buffer));
      char read[NetConnection::UnpackBufferSize];
      pair.server->unpackString(&in, read);
      EXPECT_STREQ(read, c.readBack) << c.text;
   }
}

TEST_F(StringTableTest, WithoutATableEveryHandleIsItsText)
{
   NetConnection* plain = new NetConnection;
   ASSERT_TRUE(plain->registerObject());
   const U32 id = text("Plain text");
   const Handle handle = packHandle(plain, id);
   EXPECT_TRUE(handle.present);
   EXPECT_FALSE(handle.bySlot);
   EXPECT_EQ(handle.text, "Plain text");
   EXPECT_EQ(plain->getNextSendEventSeq(), 0u);
   // A slot named to an end without a table is no string.
   U8 buffer[4] = {0xFF, 0xFF, 0xFF, 0xFF};
   BitStream in(buffer, sizeof(buffer));
   EXPECT_EQ(plain->unpackNetStringHandle(&in), 0u);
   plain->deleteObject();
}
} // namespace
