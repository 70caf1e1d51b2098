// The hierarchy dump, motion trails, skins and detail selection by distance.
#include <gtest/gtest.h>

#include <memory>

#include "core/frameAllocator.h"
#include "core/memStream.h"
#include "core/resManager.h"
#include "dgl/bitmapTestSupport.h"
#include "dgl/glRecorder.h"
#include "dgl/glState.h"
#include "dgl/gBitmap.h"
#include "dgl/textureManager.h"
#include "net/netStringTable.h"
#include "instanceTest.h"
#include "support/testSupport.h"
#include "ts/tsShapeInstance.h"

using namespace shapeWriter;

namespace
{
using InstanceExtras = shapeFixtures::InstanceTest;

// The dump goes straight into a fixed 8192-byte buffer, and the stream position afterwards is the
// length of the text. A shape whose dump is longer than that needs a bigger buffer here.
std::string dumpText(const TSShapeInstance& instance)
{
   std::vector<U8> buffer(8192);
   MemStream out(U32(buffer.size()), buffer.data(), false, true);
   instance.dump(out);
   return std::string(reinterpret_cast<const char*>(buffer.data()), out.getPosition());
}
} // namespace

TEST_F(InstanceExtras, DumpText)
{
   ShapeDesc d;
   d.addNode("root", -1);
   d.addNode("arm", 0);
   d.addNode("leg", 0);
   // Two meshes give body one entry for each detail level (2 1 in the dump), while the objects
   // with a single mesh list only the first.
   const S32 body = d.addObject("body", 0, {makeBox({1, 1, 1}), makeBox({1, 1, 1})});
   d.addObject("gem", 0, {makeBox({1, 1, 1})});
   d.addObject("hand", 1, {makeBox({1, 1, 1})});
   // An object on node -1 hangs on no node, so the dump lists it under Skins and not in the node
   // tree.
   d.addObject("skinObj", -1, {makeBox({1, 1, 1})});
   d.addDecal("scorch", body);
   // The size is printed without its fraction: 2.7 becomes 2, both in the detail's own line and in
   // the lists of the objects.
   d.addDetail("detail2", 2.7f, 0);
   d.addDetail("detail1", 1, 1);
   // Tiling in one direction is enough to keep "not tiled" out of glass's line; the ifl material,
   // with neither tile flag, gets it.
   MaterialDesc glass{"glass", TSMaterialList::MatTileS | TSMaterialList::MatTranslucent | TSMaterialList::MatAdditive};
   MaterialDesc ifl{"flames.ifl", TSMaterialList::MatIflSlot};
   d.materials = {MaterialDesc{"wood.png"}, glass, ifl};
   d.finish();
   TSShape::Sequence walk;
   walk.names[0] = d.name("walk");
   walk.nameCount = 1;
   TSShape::Sequence unnamed;
   // A name index of -1 has no string behind it and is dumped as (none).
   unnamed.names[0] = -1;
   unnamed.nameCount = 1;
   d.sequences = {walk, unnamed};
   const std::string expected = "\r\nShape Hierarchy:\r\n"
                                "\r\n   Details:\r\n"
                                "      detail2, Subtree 0, objectDetail 0, size 2\r\n"
                                "      detail1, Subtree 0, objectDetail 1, size 1\r\n"
                                "\r\n   Subtrees:\r\n"
                                "      Subtree 0\r\n"
                                "         root --> Object body with following details:  2 1\r\n"
                                "                  Decal named \"scorch\" on above object.\r\n"
                                "              --> Object gem with following details:  2\r\n"
                                "            arm --> Object hand with following details:  2\r\n"
                                "            leg\r\n"
                                "\r\n   Skins:\r\n"
                                "      Skin skinObj with following details:  2\r\n"
                                "\r\n"
                                "\r\n   Sequences:\r\n"
                                "        0: walk\r\n"
                                "        1: (none)\r\n"
                                "\r\n   Material list:\r\n"
                                "   material #0: \"wood.png\".\r\n"
                                "   material #1: \"glass\".  Additive-translucent.\r\n"
                                "   material #2: \"\" not tiled.  Place holder for ifl.\r\n";
   EXPECT_EQ(dumpText(*make(d)), expected);

   // Without skins: no header and no extra blank line.
   d.objects.pop_back();
   // skinObj was added last, so popping the back removes it. The object list, the subshape's
   // object count and the object states must shrink together, or the counts in the written shape
   // would disagree.
   d.subShapeNumObjects = {S32(d.objects.size())};
   d.objectStates.pop_back();
   const std::string text = dumpText(*make(d));
   EXPECT_EQ(text.find("Skins"), std::string::npos);
   EXPECT_NE(text.find("leg\r\n\r\n   Sequences:"), std::string::npos);
}

TEST_F(InstanceExtras, MotionTrails)
{
   TSShapeInstance* si = make(shapeFixtures::chainShape());
   const ColorF red{1, 0, 0, 0.5f};
   EXPECT_EQ(si->startMotionTrail(1, 2, red, TextureRef(), 0), -1) << "lifetime 0";
   EXPECT_EQ(si->startMotionTrail(1, 4, red, TextureRef(), 1), -1) << "node past the shape";
   EXPECT_EQ(si->startMotionTrail(-1, 2, red, TextureRef(), 1), -1);
   // A new trail takes the lowest free slot and its index is returned, so the trails come out
   // numbered from 0 until all slots are in use.
   for (S32 i = 0; i < TSShapeInstance::MaxMotionTrails; i++)
      ASSERT_EQ(si->startMotionTrail(1, 2, red, TextureRef(), 1), i);
   EXPECT_EQ(si->startMotionTrail(1, 2, red, TextureRef(), 1), -1) << "the 129th";
   // Trail 0 stays alive for the rendering part below; the two calls after the loop show that an
   // index outside the slots is ignored.
   for (S32 i = 1; i < TSShapeInstance::MaxMotionTrails; i++)
      si->clearMotionTrail(i);
   si->clearMotionTrail(200);
   si->clearMotionTrail(-1);

   GLRecorder::install();
   Matrix4F world;
   world.setPosition({0, 0, 10});
   struct Step
   {
      size_t sections;
      size_t vertices;
   };
   // Lifetime 1 s, 0.5 s a step: a section is dropped by the update that brings it to 0.
   const Step steps[] = {{1, 0}, {2, 4}, {2, 4}, {2, 4}};
   // An update ages the existing sections first and then adds a new one with full life. The lives
   // run 1, then 0.5 and 1; on the third update the oldest reaches 0 and goes, so the count stays
   // at two. A single section has no neighbour to span a quad with, hence 0 vertices at first and
   // 4 afterwards.
   for (const Step& step : steps)
   {
      si->updateMotionTrails(0.5f, world, {2, 2, 2});
      EXPECT_EQ(si->getMotionTrail(0)->points.size(), step.sections);
      // Cleared before each render, so the counts cover one step, and the calls examined after the
      // loop are those of the last render alone.
      GLRecorder::clear();
      si->renderMotionTrails();
      EXPECT_EQ(GLRecorder::count("glVertex3f"), step.vertices);
   }
   const TSShapeInstance::MotionTrail& trail = *si->getMotionTrail(0);
   // The scale applies to the node's offset and not to the world position: z stays 10 and does not
   // become 20.
   EXPECT_EQ(trail.points.back().a, (Point3F{2, 0, 10})) << "node translation scaled, then placed in the world";
   EXPECT_EQ(trail.points.front().life, 0.5f);
   // One colour is sent per section, the oldest first: alpha 0.5 x life 0.5 gives 0.25.
   const std::vector<GLCall> colors = GLRecorder::callsTo("glColor4f");
   ASSERT_EQ(colors.size(), 2u);
   EXPECT_FLOAT_EQ(F32(colors[0].args[3]), 0.25f) << "alpha x life";
   const std::vector<GLCall> coords = GLRecorder::callsTo("glTexCoord2f");
   ASSERT_EQ(coords.size(), 4u);
   EXPECT_EQ(coords[2].args[0], 1.0);
   EXPECT_EQ(coords[3].args[1], 1.0);
   EXPECT_EQ(GLRecorder::sequence({"glBlendFunc"}).size(), 2u);
   GLRecorder::restore();
}

TEST_F(InstanceExtras, SkinPaths)
{
   struct Case
   {
      const char* folder;
      const char* name;
      const char* oldTag;
      const char* result;
      bool found;
   };
   // The result tells whether the tag was swapped; the path is written either way, so a name
   // without the tag, or a null tag, still gives the plain texture path. Only the first occurrence
   // is replaced (base.base.png becomes red.base.png), and a null folder adds no slash.
   const Case cases[] = {
      {"shapes", "chair.base.png", "base", "shapes/chair.red.png", true},
      {nullptr, "chair.base.png", "base", "chair.red.png", true},
      {"shapes", "chair.png", "base", "shapes/chair.png", false},
      {"shapes", "base.base.png", "base", "shapes/red.base.png", true},
      {"shapes", "chair.base.png", nullptr, "shapes/chair.base.png", false},
   };
   for (const Case& c : cases)
   {
      char out[256];
      EXPECT_EQ(TSShapeInstance::buildSkinPath(out, sizeof(out), c.folder, c.name, c.oldTag, "red"), c.found) << c.name;
      EXPECT_STREQ(out, c.result);
   }
}

TEST_F(InstanceExtras, SkinsRetagTexturesAndFallBack)
{
   testSupport::TempFolder folder;
   // The allocator is shared by the whole test process, so it is set up only if no earlier test
   // has done so. The string table below is treated the same way.
   if (FrameAllocator::getSize() == 0)
      FrameAllocator::init(3u << 20); // bitmap reading takes its scratch from it
   GLRecorder::install();
   TextureManager::create();
   if (!NetStringTable::get())
      NetStringTable::create();
   // Resources are created by file extension, so the image types and .dts must be registered
   // before the shape is loaded.
   for (const BitmapFileType& type : BitmapFileTypes)
      ResourceMgr::GetShared()->RegisterType(type.extension, GBitmap::create, GBitmap::loadResource);
   ResourceMgr::GetShared()->RegisterType(".dts", TSShape::create, TSShape::loadResource);
   GBitmap bitmap(2, 2);
   const std::vector<U8> png = bitmapTest::written([&](Stream& s) { return bitmap.writePNG(s); });
   // There is deliberately no blue texture: that skin has to fall back to the base one.
   for (const char* file : {"chair.base.png", "chair.red.png"})
      ASSERT_TRUE(testSupport::writeFile(folder.file(std::string("shapes/") + file), png));
   ShapeDesc d = shapeFixtures::chainShape();
   d.materials = {MaterialDesc{"chair.base.png"}};
   const std::string path = folder.file("shapes/chair.dts");
   ASSERT_TRUE(testSupport::writeFile(path, writeShape(d)));
   {
      // The instance lives in this inner block so that it is destroyed before the texture and
      // resource managers are shut down.
      TSShape* loaded = dynamic_cast<TSShape*>(ResourceAccess::load(path.c_str()));
      ASSERT_TRUE(loaded);
      TSShapeInstance si(TSShapeInstance::HoldsResource, loaded, true);
      // Taken before any skin is applied, for comparison with the list in use afterwards.
      TSMaterialList* shared = si.getMaterialList();

      const U32 red = NetStringTable::get()->addString("red");
      const U32 blue = NetStringTable::get()->addString("blue");
      // Red comes first so that the next rows show a real change back: blue has no file and handle
      // 0 means no skin, and both must end on the base texture.
      const std::pair<U32, const char*> cases[] = {{red, "chair.red"}, {blue, "chair.base"}, {0, "chair.base"}};
      for (const auto& [handle, texture] : cases)
      {
         si.applySkin(handle);
         ASSERT_TRUE(si.getMaterialList()->getMaterial(0)) << texture;
         EXPECT_NE(std::string(si.getMaterialList()->getMaterial(0)->name).find(texture), std::string::npos) << texture;
      }
      EXPECT_NE(si.getMaterialList(), shared) << "skins use a private list";
      TSMaterialList* own = si.getMaterialList();
      si.applySkin(99999);
      EXPECT_EQ(si.getMaterialList(), own) << "an unknown handle changes nothing";
      // The string table is not torn down here, so the test takes its own strings out again.
      NetStringTable::get()->removeString(red);
      NetStringTable::get()->removeString(blue);
   }
   TextureManager::shutdown();
   ResourceMgr::ReleaseShared();
   GLRecorder::restore();
}

TEST_F(InstanceExtras, DetailByDistance)
{
   ShapeDesc d = shapeFixtures::chainShape();
   d.details[0].size = 100;
   d.details[1].size = 50;
   d.radius = 1;
   d.finish();
   TSShapeInstance* si = make(d);
   // Set on the loaded shape itself, after make has read it.
   shape->smallestVisibleSize = 20;
   GLRecorder::install();
   GLState::setViewport(RectI{{0, 0}, {640, 480}});
   GLState::setFrustum(-1, 1, -0.75f, 0.75f, 1, 1000);
   // The projected size falls with distance, so with radius 1 a distance of perUnit / p gives p
   // pixels. The viewport and frustum must be set before this call because the projection depends
   // on them.
   const F32 perUnit = GLState::projectRadius(1, 1);
   ASSERT_GT(perUnit, 0);
   // Distances giving pixel sizes 150, 80 and 10 (below the smallest visible size).
   struct Case
   {
      F32 pixels;
      S32 simple; // selectDetailByDistanceSimple
   };
   // 150 pixels reach detail 0's size of 100; 80 lies between 100 and 50 and takes detail 1. At 10
   // the simple selection still gives the last detail instead of hiding the shape.
   const Case cases[] = {{150, 0}, {80, 1}, {10, 1}};
   for (const Case& c : cases)
      EXPECT_EQ(si->selectDetailByDistanceSimple(perUnit / c.pixels), c.simple) << c.pixels;
   EXPECT_EQ(si->selectDetailByPoint({0, perUnit / 80, 0}, 1), 1);
   // Unscaled, this distance would give 160 pixels and detail 0; scale 2 doubles it, which leaves
   // 80 pixels and detail 1.
   EXPECT_EQ(si->selectDetailByPoint({0, perUnit / 160, 0}, 2), 1) << "the scale stretches the distance";
   GLRecorder::restore();
}
