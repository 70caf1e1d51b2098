// Data blocks: their id range, the data-block group and modification keys.
#include "simTestSupport.h"

namespace simTest
{
namespace
{
class SimDataBlockTest : public SimTest
{
protected:
   void SetUp() override
   {
      SimTest::SetUp();
      // The expected ids and keys are absolute numbers, so each test must start from fresh
      // counters whatever ran before it.
      SimDataBlock::resetCounters();
   }

   /// What a script declaration does: fields, an id, registration.
   SimTestDataBlock* declare(const char* blockName, std::initializer_list<const char*> speeds)
   {
      // Fields are written before the id is assigned and the block registered. Each write advances
      // the modification counter, so the number of speeds passed in decides the key.
      SimTestDataBlock* block = new SimTestDataBlock;
      block->assignName(blockName);
      for (const char* speed : speeds)
         block->setDataField(name("speed"), nullptr, speed);
      EXPECT_TRUE(block->assignId());
      EXPECT_TRUE(block->registerObject());
      return block;
   }
};

TEST_F(SimDataBlockTest, DeclaredBlocksTakeDataBlockIdsAndKeys)
{
   SimTestDataBlock* first = declare("FirstData", {"1", "2"});
   EXPECT_EQ(first->getId(), 3u);
   EXPECT_EQ(first->getModifiedKey(), 3u) << "two writes leave the counter at 2, registration makes it 3";
   EXPECT_EQ(first->getGroup(), Sim::getDataBlockGroup());
   EXPECT_EQ(Sim::findObject("FirstData"), first);
   EXPECT_TRUE(first->assignId());
   EXPECT_EQ(first->getId(), 3u) << "a block keeps its data-block id";

   SimTestDataBlock* second = declare("SecondData", {});
   EXPECT_EQ(second->getId(), 4u);
   // No field was written, so registration alone moves the counter from 3 to 4.
   EXPECT_EQ(second->getModifiedKey(), 4u);

   // A change right after another block got key k takes k, and the counter moves on.
   first->setDataField(name("speed"), nullptr, "5");
   // With the counter at 4, this write gives the block key 4 and leaves 5; the next write takes 5.
   EXPECT_EQ(first->getModifiedKey(), 4u);
   EXPECT_EQ(SimDataBlock::getModificationCounter(), 5u);
   first->setDataField(name("speed"), nullptr, "6");
   EXPECT_EQ(first->getModifiedKey(), 5u);

   SimObject* ordinary = make();
   // Ordinary ids start above the 4096 data-block ids, which run from 3 to 4098.
   EXPECT_EQ(ordinary->getId(), 4115u);
}

TEST_F(SimDataBlockTest, ABlockOutsideTheRangeStaysOutOfTheGroup)
{
   SimTestDataBlock* block = new SimTestDataBlock;
   ASSERT_TRUE(block->registerObject(5000));
   EXPECT_EQ(block->getGroup(), nullptr);
   EXPECT_EQ(Sim::getDataBlockGroup()->size(), 0u);
   // No group took the block, so the test deletes it itself.
   block->deleteObject();
}

TEST_F(SimDataBlockTest, DeleteDataBlocksEmptiesTheGroupAndRestartsTheCounters)
{
   SimTestDataBlock* a = declare("OldA", {"1"});
   declare("OldB", {});
   // The raw pointer dangles once the blocks are deleted; only this reference, which turns null
   // with its object, may be checked afterwards.
   SimObjectPtr<SimObject> watch = a;
   call("deleteDataBlocks");
   EXPECT_TRUE(watch.isNull());
   EXPECT_EQ(Sim::getDataBlockGroup()->size(), 0u);
   EXPECT_EQ(Sim::findObject("OldB"), nullptr);
   SimTestDataBlock* again = declare("NewA", {});
   EXPECT_EQ(again->getId(), 3u);
   // The counter restarted at 0 and no field was written, so registration makes the key 1.
   EXPECT_EQ(again->getModifiedKey(), 1u);
}

TEST_F(SimDataBlockTest, AnExhaustedIdRangeRefusesRegistration)
{
   for (U32 i = SimDataBlock::FirstDataBlockId; i <= SimDataBlock::LastDataBlockId; ++i)
   {
      SimTestDataBlock* block = new SimTestDataBlock;
      ASSERT_TRUE(block->assignId());
      ASSERT_TRUE(block->registerObject());
   }
   EXPECT_EQ(Sim::getDataBlockGroup()->size(), 4096u);
   prints.clear();

   SimTestDataBlock* extra = new SimTestDataBlock;
   extra->assignName("OneTooMany");
   EXPECT_FALSE(extra->assignId());
   ASSERT_EQ(prints.lines().size(), 1u);
   EXPECT_EQ(prints.lines()[0].level, U32(ConsoleLevelError));
   EXPECT_FALSE(extra->registerObject());
   // A refused block keeps id 0, which is also why the lookup by its id below must find nothing.
   EXPECT_EQ(extra->getId(), 0u);
   // Ordinary objects keep their ids.
   SimObject* ordinary = make();
   EXPECT_EQ(ordinary->getId(), 4115u);

   // Registered through the base class, the block is refused as well.
   EXPECT_FALSE(static_cast<SimObject*>(extra)->registerObject());
   EXPECT_EQ(Sim::findObject("OneTooMany"), nullptr);
   EXPECT_EQ(Sim::findObject(extra->getId()), nullptr);
   EXPECT_EQ(Sim::getDataBlockGroup()->size(), 4096u);
   // The block was never registered and belongs to no group, so plain delete is right here instead
   // of deleteObject.
   delete extra;
}
} // namespace
} // namespace simTest
