// Sequence files merged into loaded shapes, and the shape constructor data
// block that names them.
#include <gtest/gtest.h>

#include <memory>

#include "console/console.h"
#include "core/bitStream.h"
#include "core/resManager.h"
#include "instanceTest.h"
#include "shapeFixtures.h"
#include "sim/simBase.h"
#include "support/testSupport.h"
#include "ts/tsShapeConstruct.h"
#include "ts/tsShapeInstance.h"

using namespace shapeWriter;
using shapeFixtures::SequenceBuilder;

namespace
{
constexpr F32 Quarter = 1.5707964f;

/// A sequence file over nodes of the given names.
ShapeDesc sequenceFile(const std::vector<std::string>& nodeNames)
{
   // Every node is a root, since the tests pair file nodes with shape nodes by name and not by
   // hierarchy. The order of nodeNames gives the file node numbers.
   ShapeDesc d;
   for (const std::string& name : nodeNames)
      d.addNode(name, -1);
   return d;
}

// Writes a ShapeDesc to bytes and merges them into the shape that load() has set, so a test has to
// call load() first. The tests compare pool sizes, sequence counts and console text around an
// import, which shows what it appends and that a refused one leaves nothing behind.
class SequenceImport : public shapeFixtures::ShapeTest
{
protected:
   bool import(const ShapeDesc& file)
   {
      const std::vector<U8> bytes = writeSequenceFile(file);
      return shape->importSequences(bytes.data(), bytes.size(), "test.dsq");
   }
};
} // namespace

TEST_F(SequenceImport, NodesMatchByNameInAnyOrder)
{
   ShapeDesc base = shapeFixtures::chainShape();
   SequenceBuilder(base, "own", 2, 1.0f).rotate(1, {0, 0}).translate(1, {{1, 0, 0}, {1, 0, 0}});
   ASSERT_TRUE(load(base));
   shape->flags |= TSShape::IflFramesLoaded;
   const size_t rotationsBefore = shape->nodeRotations.size();

   // File nodes 0, 1 and 2 stand for shape nodes 2, 0 and 1. The capitals in UPPER need a match
   // that ignores case, and the shape's side node has no counterpart here.
   ShapeDesc file = sequenceFile({"lower", "root", "UPPER"});
   file.rotations.resize(3); // keys of other sequences in the file come first
   SequenceBuilder(file, "wave", 2, 0.5f, TSShape::Sequence::Cyclic)
      .rotate(0, {0, Quarter})
      .translate(2, {{0, 0, 0}, {0, 0, 3}})
      .trigger(0.5f, 4);
   ASSERT_TRUE(import(file));

   ASSERT_EQ(shape->sequences.size(), 2u);
   const TSShape::Sequence& wave = shape->sequences[1];
   EXPECT_STREQ(shape->getName(wave.names[0]), "wave");
   EXPECT_TRUE(wave.animatedRotations.test(2)) << "file node 0 is the shape's lower";
   EXPECT_EQ(wave.animatedRotations.count(), 1u);
   EXPECT_TRUE(wave.animatedTranslations.test(1)) << "file node 2 is the shape's upper";
   // The three filler rotations put the base at 3 within the file, and the import adds the number
   // of rotations the shape already had: with 2 there, the result would be 5.
   EXPECT_EQ(wave.baseRotation, S32(rotationsBefore) + 3);
   EXPECT_EQ(wave.firstTrigger, TSShape::AnimTriggerSlots) << "after the shape's trigger table";
   EXPECT_EQ(shape->triggers[size_t(wave.firstTrigger)].state, 4);
   // nodeMap is indexed by shape node and holds the file node: lower, shape node 2, came from file
   // node 0. Shape node 3, side, is not in the file and holds -1.
   EXPECT_EQ(wave.nodeMap[2], 0);
   EXPECT_EQ(wave.nodeMap[3], -1);
   EXPECT_TRUE(wave.flags & TSShape::Sequence::HasDefaultData);
   EXPECT_TRUE(shape->flags & TSShape::IflFramesLoaded) << "the IFL-loaded bit survives the import";
   EXPECT_EQ(shape->flags & TSShape::ScaleKindMask, 2u);

   // The imported sequence plays on the shape's nodes.
   TSShapeInstance instance(shape.get(), false);
   TSAnimThread* t = instance.createThread();
   // Position 0.99 lies between the translation keys z = 0 and z = 3, so upper should stand at
   // 2.97 once animateDetail has worked out the transforms.
   instance.setThreadSequence(t, 1, 0.99f);
   instance.animateDetail(0);
   EXPECT_NEAR(instance.nodeTransforms[1].getPosition().z, 3 * 0.99f, 1e-3f);
}

TEST_F(SequenceImport, RepeatedAndMissingNames)
{
   ShapeDesc base;
   base.addNode("root", -1);
   base.addNode("arm", 0);
   base.addNode("arm", 0);
   base.addObject("body", 0, {makeBox({1, 1, 1})});
   base.addDetail("detail0", 10, 0);
   base.finish();
   ASSERT_TRUE(load(base));

   // Each arm in the file takes a shape arm that is not yet taken, so the two rotation tracks end
   // on shape nodes 1 and 2. If both went to the first arm, bit 2 would stay clear.
   ShapeDesc twoArms = sequenceFile({"arm", "root", "arm"});
   SequenceBuilder(twoArms, "swing", 1, 1.0f).rotate(0, {0}).rotate(2, {Quarter});
   ASSERT_TRUE(import(twoArms));
   const TSShape::Sequence& swing = shape->sequences.back();
   EXPECT_TRUE(swing.animatedRotations.test(1));
   EXPECT_TRUE(swing.animatedRotations.test(2));

   struct Case
   {
      std::vector<std::string> nodes;
      const char* message;
   };
   // The shape has two arms, so a third in the file finds no free partner, while "tail" and the
   // empty name have none at all. The two spaces after the colon in the not-found texts belong to
   // the expected message.
   const Case cases[] = {
      {{"arm", "arm", "arm"}, "Sequence import failed: sequence node \"arm\" duplicated more in sequence than in shape."},
      {{"root", "tail"}, "Sequence import failed:  sequence node \"tail\" not found in base shape."},
      {{"root", ""}, "Sequence import failed:  sequence node \"\" not found in base shape."},
   };
   for (const Case& c : cases)
   {
      const size_t names = shape->names.size(), sequences = shape->sequences.size();
      testSupport::ConsoleCapture capture;
      EXPECT_FALSE(import(sequenceFile(c.nodes)));
      EXPECT_TRUE(capture.mentions(c.message)) << capture.joined();
      EXPECT_EQ(shape->names.size(), names) << "the unknown name is taken out again";
      EXPECT_EQ(shape->sequences.size(), sequences);
   }

   ShapeDesc newer = sequenceFile({"root"});
   newer.version = 30;
   testSupport::ConsoleCapture capture;
   EXPECT_FALSE(import(newer));
   EXPECT_TRUE(capture.mentions("Sequence import failed:  shape exporter newer than running executable."));
}

TEST_F(SequenceImport, DamagedFilesLeaveTheShapeAsItWas)
{
   ASSERT_TRUE(load(shapeFixtures::chainShape()));
   ShapeDesc file = sequenceFile({"root", "upper"});
   SequenceBuilder(file, "nod", 3, 1.0f).rotate(1, {0, 0.1f, 0.2f}).trigger(0.5f, 1);
   const std::vector<U8> bytes = writeSequenceFile(file);
   const size_t rotations = shape->nodeRotations.size(), triggers = shape->triggers.size();
   // Tries prefixes of 8, 15, 22 and so on bytes; the bound keeps the whole file out, so each
   // prefix lacks at least the last byte. The shape is not reloaded between cuts, so anything one
   // refused import left in the pools would show in the size checks.
   for (size_t cut = 8; cut < bytes.size(); cut += 7)
   {
      testSupport::ConsoleCapture capture;
      EXPECT_FALSE(shape->importSequences(bytes.data(), cut, "nod.dsq")) << cut;
      EXPECT_TRUE(capture.mentions("Sequence file nod.dsq is damaged")) << cut << capture.joined();
      EXPECT_TRUE(shape->sequences.empty()) << cut;
      EXPECT_EQ(shape->nodeRotations.size(), rotations) << cut;
      EXPECT_EQ(shape->triggers.size(), triggers) << cut;
   }
   // Keys that point past what the file brought are refused too.
   file.sequences[0].baseRotation = 5;
   // The file is complete this time, but it brought three rotations, 0 to 2, and the sequence
   // would read 5 to 7. A range check finds this, not a shortage of bytes, hence the different
   // message.
   testSupport::ConsoleCapture capture;
   EXPECT_FALSE(import(file));
   EXPECT_TRUE(capture.mentions("outside the shape's pools"));
   EXPECT_TRUE(shape->sequences.empty());
}

TEST_F(SequenceImport, AnOldKeyRecordThatOverflowsItsRebaseIsRefused)
{
   // An old-layout file (found by fuzzing) whose key record holds -2^31:
   // rebasing it onto the shape's pools must not wrap.
   ASSERT_TRUE(load(shapeFixtures::chainShape()));
   const std::vector<U8> bytes = testSupport::readFile(std::string(TS_TEST_DATA) + "/keyRecordOverflow.dsq");
   // An empty buffer could be refused for being too short, and the test would then pass without
   // reaching the key record.
   ASSERT_FALSE(bytes.empty());
   testSupport::ConsoleCapture capture;
   EXPECT_FALSE(shape->importSequences(bytes.data(), bytes.size(), "old.dsq"));
   EXPECT_TRUE(capture.mentions("Sequence file old.dsq is damaged")) << capture.joined();
   EXPECT_TRUE(shape->sequences.empty());
}

TEST_F(SequenceImport, ASequenceBaseThatOverflowsItsRebaseIsRefused)
{
   // A version 18 file (found by fuzzing) whose sequence has the base
   // rotation -2^31: the import adds a negative base to it.
   ASSERT_TRUE(load(shapeFixtures::chainShape()));
   // -2^31 is the lowest value a signed 32-bit number can hold, so adding even -1 to it has no
   // valid result. The pool size is kept to show that the refusal leaves no keys behind.
   const size_t rotations = shape->nodeRotations.size();
   const std::vector<U8> bytes = testSupport::readFile(std::string(TS_TEST_DATA) + "/baseRotationOverflow.dsq");
   ASSERT_EQ(bytes.size(), 219u);
   testSupport::ConsoleCapture capture;
   EXPECT_FALSE(shape->importSequences(bytes.data(), bytes.size(), "base.dsq"));
   EXPECT_TRUE(capture.mentions("Sequence file base.dsq is damaged")) << capture.joined();
   EXPECT_TRUE(shape->sequences.empty());
   EXPECT_EQ(shape->nodeRotations.size(), rotations);
}

// ---- the shape constructor -------------------------------------------------------------------

namespace
{
// Takes blocks from script to merged shape using real files: SetUp writes a base shape and two
// sequence files to a temporary folder, and declare() evaluates a datablock that loads the base
// and merges the files its entries name. Blocks with the same base path share one shape through
// the resource manager.
class ShapeConstructor : public ::testing::Test
{
protected:
   void SetUp() override
   {
      testSupport::startConsole();
      Sim::init();
      ResourceMgr::GetShared()->RegisterType(".dts", TSShape::create, TSShape::loadResource);
      ShapeDesc base = shapeFixtures::chainShape();
      SequenceBuilder(base, "idle", 2, 1.0f).rotate(1, {0, 0});
      basePath = folder.file("shapes/hero.dts");
      ASSERT_TRUE(testSupport::writeFile(basePath, writeShape(base)));
      ShapeDesc run = sequenceFile({"root", "upper"});
      SequenceBuilder(run, "run1", 2, 1.0f, TSShape::Sequence::Cyclic).rotate(1, {0, Quarter});
      ASSERT_TRUE(testSupport::writeFile(folder.file("shapes/run.dsq"), writeSequenceFile(run)));
      ShapeDesc jump = sequenceFile({"root", "side"});
      SequenceBuilder(jump, "jump1", 2, 1.0f).translate(3, {{0, 0, 1}, {0, 0, 2}});
      ASSERT_TRUE(testSupport::writeFile(folder.file("shapes/jump.dsq"), writeSequenceFile(jump)));
   }
   void TearDown() override
   {
      // The blocks hold references to shapes loaded through the resource manager, so the sim that
      // holds the blocks goes down first.
      Sim::shutdown();
      ResourceMgr::ReleaseShared();
   }
   /// Declares the block from script; null when it was not created.
   TSShapeConstructor* declare(const std::string& name, const std::string& fields)
   {
      Con::evaluate(("datablock TSShapeConstructor(" + name + ") {" + fields + "};").c_str(), false, nullptr);
      return dynamic_cast<TSShapeConstructor*>(Sim::findObject(name.c_str()));
   }
   std::string seq(const std::string& file, const std::string& alias) { return folder.file("shapes/" + file) + " " + alias; }

   testSupport::TempFolder folder;
   std::string basePath;
};
} // namespace

TEST_F(ShapeConstructor, PreloadMergesSequencesAliasesAndTriggers)
{
   // sequence2 is left out, so the list ends there. Each animTrigger assignment adds an entry
   // instead of replacing the last one. Entries may use the file's own name, run1, or an alias,
   // jump, and a tab may stand before the label.
   TSShapeConstructor* block = declare(
      "HeroShape", "baseShape = \"" + basePath + "\"; sequence0 = \"" + seq("run.dsq", "run") + "\"; sequence1 = \"" +
                      seq("jump.dsq", "jump") + "\"; sequence3 = \"" + seq("run.dsq", "ignored") +
                      "\"; animTrigger = \"run1 0.7 step2\"; animTrigger = \"run1 0.2\tstep\"; animTrigger = \"jump 0.5 land\";"
                      "animTrigger = \"nosuch 0.5 x\"; animTrigger = \"nospace\";");
   ASSERT_TRUE(block);
   ASSERT_TRUE(block->shape);
   TSShape& s = *block->shape;
   EXPECT_TRUE(s.sequencesConstructed);
   ASSERT_EQ(s.sequences.size(), 3u) << "entries after the first empty one are not used";
   EXPECT_EQ(s.findSequence(s.findName("run")), 1) << "the alias names the sequence";
   EXPECT_EQ(s.findSequence(s.findName("run1")), 1);
   EXPECT_EQ(s.findSequence(s.findName("jump")), 2);

   // Entries are kept in text order, not in the order given: jump, nospace, nosuch, run1 0.2, run1
   // 0.7. Triggers for the same sequence name therefore lie side by side, and a first index and a
   // count can describe them.
   ASSERT_EQ(block->animTriggerCount, 5u);
   EXPECT_STREQ(block->animTriggers[0], "jump 0.5 land");
   EXPECT_STREQ(block->animTriggers[3], "run1 0.2\tstep");
   EXPECT_STREQ(block->animTriggers[4], "run1 0.7 step2");
   const TSShape::Sequence& run = s.sequences[1];
   // An entry's place in the sorted list is also its trigger slot. nospace and nosuch fit no
   // sequence yet keep slots 1 and 2, so the two triggers of run1 sit at 3 and 4.
   EXPECT_EQ(run.firstTrigger, 3);
   EXPECT_EQ(run.numTriggers, 2);
   EXPECT_TRUE(run.flags & TSShape::Sequence::MakePath);
   EXPECT_EQ(s.triggers[3].state, 3);
   EXPECT_FLOAT_EQ(s.triggers[3].position, 0.2f);
   EXPECT_EQ(s.animTriggerLabelHashes[4], TSShape::hashTriggerLabel("step2"));
   EXPECT_EQ(s.sequences[2].firstTrigger, 0);

   // A thread passing 0.2 fires "step".
   TSShapeInstance instance(&s, false);
   TSAnimThread* t = instance.createThread();
   // Starts at 0.1, before both triggers. The advance of 0.2 brings the thread to 0.3, past the
   // trigger at 0.2 but short of the one at 0.7, so only "step" fires.
   instance.setThreadSequence(t, 1, 0.1f);
   EXPECT_FALSE(instance.checkTriggerNamed("step"));
   instance.advanceThread(t, 0.2f);
   EXPECT_TRUE(instance.checkTriggerNamed("step"));
   EXPECT_FALSE(instance.checkTriggerNamed("step")) << "cleared";
   EXPECT_FALSE(instance.checkTriggerNamed("step2"));

   // A second block for the same shape finds it constructed.
   TSShapeConstructor* again = declare("HeroAgain", "baseShape = \"" + basePath + "\"; sequence0 = \"" +
                                                       seq("run.dsq", "run") + "\";");
   // The same path gives the same shape object, and its sequencesConstructed mark keeps run.dsq
   // from being merged a second time.
   ASSERT_TRUE(again);
   EXPECT_EQ(again->shape, block->shape);
   EXPECT_EQ(s.sequences.size(), 3u);
}

TEST_F(ShapeConstructor, MissingSequenceFailsButImportsTheRest)
{
   TSShapeConstructor* block = declare("Partial", "baseShape = \"" + basePath + "\";");
   ASSERT_TRUE(block);
   block->sequences[0] = StringTable::insert(seq("missing.dsq", "gone").c_str());
   block->sequences[1] = StringTable::insert(seq("run.dsq", "run").c_str());
   RefCountedObj::Release(block->shape);
   block->shape = nullptr;
   TSShape* shape = dynamic_cast<TSShape*>(ResourceAccess::load(basePath.c_str()));
   ASSERT_TRUE(shape);
   // A shape marked as constructed is not merged into again, so the mark has to be cleared for the
   // next preload to try the entries set above.
   shape->sequencesConstructed = false;
   char error[256] = {};
   EXPECT_FALSE(block->preload(true, error, sizeof(error)));
   EXPECT_EQ(std::string(error), "Missing sequence " + seq("missing.dsq", "gone") + " for " + basePath);
   EXPECT_FALSE(shape->sequencesConstructed) << "a later preload tries again";
   EXPECT_GE(shape->findSequence(shape->findName("run")), 0);

   // With no space in the entry there is no alias to split off. Preload reads the entries again
   // because the failed attempt left the shape unmarked.
   block->sequences[0] = StringTable::insert("noalias");
   EXPECT_FALSE(block->preload(true, error, sizeof(error)));
   EXPECT_STREQ(error, "Bad shape constructor sequence.");
}

TEST_F(ShapeConstructor, NetworkFormRefusesUnsafeNamesAndCounts)
{
   TSShapeConstructor sent;
   sent.baseShape = StringTable::insert("shapes/hero.dts");
   sent.sequences[0] = StringTable::insert("shapes/run.dsq run");
   // Slot 1 stays empty. Preload would stop at such a gap, but packing skips it, so the receiver
   // finds both entries in slots 0 and 1.
   sent.sequences[2] = StringTable::insert("shapes/jump.dsq jump");
   sent.insertAnimTrigger("run 0.5 step");
   U8 buffer[2048] = {};
   BitStream out(buffer, sizeof(buffer));
   sent.packData(&out);

   TSShapeConstructor received;
   BitStream in(buffer, sizeof(buffer));
   received.unpackData(&in);
   EXPECT_TRUE(received.isValid());
   EXPECT_STREQ(received.sequences[0], "shapes/run.dsq run");
   EXPECT_STREQ(received.sequences[1], "shapes/jump.dsq jump") << "packed without the gap";
   EXPECT_EQ(received.sequences[2], nullptr);
   EXPECT_STREQ(received.animTriggers[0], "run 0.5 step");

   const char* paths[] = {"/etc/passwd", "../secret.dts", "shapes/../../x.dts", "shapes\\x.dts", "C:x.dts", ""};
   for (const char* path : paths)
      EXPECT_FALSE(TSShapeConstructor::isPlainDataPath(path)) << path;
   EXPECT_TRUE(TSShapeConstructor::isPlainDataPath("quorl/data/shapes/hero.dts"));

   struct Case
   {
      const char* base;
      const char* sequence;
      U32 triggers;
   };
   // Each row breaks one field only: the base path, the sequence path, or the trigger count, where
   // 255 is one more than MaxTriggers.
   const Case bad[] = {{"/abs/hero.dts", "run.dsq run", 0}, {"hero.dts", "../run.dsq run", 0}, {"hero.dts", "run.dsq run", 255}};
   for (const Case& c : bad)
   {
      U8 bytes[1024] = {};
      BitStream w(bytes, sizeof(bytes));
      // Writes by hand the layout that unpackData reads: base string, 7-bit sequence count,
      // sequence strings, 32-bit trigger count. insertAnimTrigger would not let a block reach a
      // count of 255.
      w.writeString(c.base);
      w.writeInt(1, 7);
      w.writeString(c.sequence);
      w.writeInt(S32(c.triggers), 32);
      TSShapeConstructor block;
      BitStream r(bytes, sizeof(bytes));
      testSupport::ConsoleCapture capture;
      block.unpackData(&r);
      EXPECT_FALSE(block.isValid()) << c.base << " " << c.sequence << " " << c.triggers;
      char error[256] = {};
      EXPECT_FALSE(block.preload(false, error, sizeof(error)));
   }
}

TEST_F(ShapeConstructor, TriggerSlotsAreLimited)
{
   TSShapeConstructor block;
   // Numbering from 1000 keeps four digits throughout, so text order equals insertion order and
   // seq1000 stays first.
   for (U32 i = 0; i < TSShapeConstructor::MaxTriggers; i++)
      EXPECT_TRUE(block.insertAnimTrigger(("seq" + std::to_string(1000 + i) + " 0.5").c_str()));
   EXPECT_FALSE(block.insertAnimTrigger("another 0.5")) << "a 255th trigger is refused";
   EXPECT_EQ(block.animTriggerCount, TSShapeConstructor::MaxTriggers);
   // "another" would sort before "seq1000", so the first slot also shows that the refused entry
   // shifted nothing.
   EXPECT_STREQ(block.animTriggers[0], "seq1000 0.5");
}
