// The shapewriter tool: its command line, its errors, visibility keys, and the demo's shape
// description written in every version and read back.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

#include "shapeFixtures.h"
#include "shapeListing.h"
#include "support/testSupport.h"
#include "ts/tsShapeInstance.h"

namespace
{
// Runs the real tool as a separate process. GoogleTest builds a new fixture for each test, so the
// tests do not share the folder member.
class ShapeWriterTool : public ::testing::Test
{
protected:
   void SetUp() override { testSupport::startConsole(); }

   // Error output is merged into the normal output, so that the tests can search it for messages.
   // The arguments are pasted in unquoted, so a path with a blank in it would fall apart into two.
   int run(const std::string& arguments, std::string* output = nullptr)
   {
      return testSupport::runCommand(std::string(SHAPEWRITER_PATH) + " " + arguments + " 2>&1", output);
   }
   testSupport::TempFolder folder;
};
} // namespace

// The exit codes checked here tell the stages apart: 0 for success, 1 for a bad command line, 2
// for input that cannot be read or turned into a shape, 3 for an output file that cannot be
// written.
TEST_F(ShapeWriterTool, CommandLineAndErrors)
{
   std::string out;
   EXPECT_EQ(run("--help", &out), 0);
   EXPECT_NE(out.find("usage: shapewriter"), std::string::npos);
   EXPECT_NE(out.find("skin NAME NODE"), std::string::npos);
   EXPECT_EQ(run("", &out), 1);
   // 30 is the first number above the accepted range.
   EXPECT_EQ(run("--version 30 a b", &out), 1);
   EXPECT_NE(out.find("--version takes a version from 13 to 29"), std::string::npos);
   EXPECT_EQ(run("--bogus a b", &out), 1);
   EXPECT_EQ(run(folder.file("missing.txt") + " " + folder.file("out.dts"), &out), 2);
   EXPECT_NE(out.find("cannot read"), std::string::npos);

   struct Bad
   {
      const char* text;
      const char* message;
   };
   const Bad bad[] = {
      {"node a -\nobject o b box 1 1 1\n", "line 2: no node named b"},
      {"node a -\nobject o a cube 1\n", "line 2: unknown mesh kind cube"},
      {"node a -\nobject o a box 1 x 1\n", "line 2: 'x' is not a number"},
      {"node a -\nrotate a 1\n", "line 2: no sequence yet"},
      {"node a -\nmaterial m shiny\n", "line 2: unknown material setting shiny"},
      {"frobnicate\n", "line 1: unknown statement frobnicate"},
      {"version 3\n", "line 1: the version must be 13 to 29"},
      {"\n", "line 2: a shape needs a node"},
   };
   for (const Bad& b : bad)
   {
      ASSERT_TRUE(testSupport::writeFile(folder.file("bad.txt"), std::string(b.text)));
      EXPECT_EQ(run(folder.file("bad.txt") + " " + folder.file("bad.dts"), &out), 2) << b.text;
      EXPECT_NE(out.find(b.message), std::string::npos) << out;
   }
   // Node a is rotated and node b translated, which makes the two sets differ. Version 21 refuses
   // that.
   const std::string keys = "node a -\nnode b a\nsequence s 2 1\nrotate a 0 10\ntranslate b 0 0 0 1 1 1\n";
   ASSERT_TRUE(testSupport::writeFile(folder.file("keys.txt"), keys));
   EXPECT_EQ(run("--version 21 " + folder.file("keys.txt") + " " + folder.file("keys.dts"), &out), 2);
   EXPECT_NE(out.find("version 21: before version 22 a sequence must rotate and translate the same nodes"),
             std::string::npos);
   // The same description without --version gets as far as the output, so the 3 comes from the
   // folder that does not exist.
   EXPECT_EQ(run(folder.file("keys.txt") + " " + folder.file("no/such/folder/keys.dts"), &out), 3);
}

// Covers 15 of the 17 versions, each written by the tool and read back in this process. The counts
// are checked for each one, the full listing for the newest alone.
TEST_F(ShapeWriterTool, TheDemoShapeInEveryVersion)
{
   const std::string description = std::string(GAME_SHAPES) + "/totem.txt";
   for (int version = 13; version <= 29; version++)
   {
      SCOPED_TRACE(version);
      // The walk's ground frames have no place in versions 22 and 23.
      if (version == 22 || version == 23)
         continue;
      const std::string file = folder.file("totem" + std::to_string(version) + ".dts");
      ASSERT_EQ(run("--version " + std::to_string(version) + " " + description + " " + file), 0);
      // readShape hands over a raw pointer, and the unique_ptr takes ownership even when a later
      // ASSERT leaves the test.
      std::unique_ptr<TSShape> shape(shapeFixtures::readShape(testSupport::readFile(file)));
      ASSERT_TRUE(shape);
      EXPECT_EQ(shape->nodes.count, 5);
      EXPECT_EQ(shape->objects.count, version < 23 ? 5 : 4);
      EXPECT_TRUE(shape->hasCollisionDetails());
      EXPECT_EQ(shape->sequences.size(), 2u);
      EXPECT_EQ(shape->iflMaterials.count, 1);
      // The listing begins with the version that was read, so one golden text can match one
      // version only.
      if (version == 29)
      {
         const std::string golden = testSupport::readText(std::string(TS_TEST_DATA) + "/totem.listing.txt");
         const std::string listing = shapeFixtures::listShape(*shape);
         // Written before the comparison, so the new listing is on disk for comparing when the
         // check fails.
         testSupport::writeFile(std::string(TS_TEST_OUTPUT) + "/totem.listing.txt", listing);
         EXPECT_EQ(listing, golden);
      }
   }
}

// The golden text is two listings in a row, at 0.25 and then 0.8, so the order of the two runs
// matters.
TEST_F(ShapeWriterTool, PoseListing)
{
   const std::string shape = folder.file("walker.dts");
   ASSERT_EQ(run(std::string(TS_TEST_DATA) + "/walker.txt " + shape), 0);
   std::string first, second, out;
   ASSERT_EQ(run("--pose " + shape + " walk 0.25", &first), 0);
   ASSERT_EQ(run("--pose " + shape + " WALK 0.8", &second), 0) << "sequence names ignore case";
   testSupport::writeFile(std::string(TS_TEST_OUTPUT) + "/walker.pose.txt", first + second);
   EXPECT_EQ(first + second, testSupport::readText(std::string(TS_TEST_DATA) + "/walker.pose.txt"));

   // An unknown sequence or a missing file counts as bad input (2), while a position that is no
   // number or is left out counts as a bad command line (1).
   EXPECT_EQ(run("--pose " + shape + " run 0.5", &out), 2);
   EXPECT_NE(out.find("has no sequence run"), std::string::npos);
   EXPECT_EQ(run("--pose " + shape + " walk half", &out), 1);
   EXPECT_EQ(run("--pose " + folder.file("none.dts") + " walk 0.5", &out), 2);
   EXPECT_EQ(run("--pose " + shape + " walk", &out), 1);
}

// Rotation keys about x and y (the axis word before the keys; z without one)
// swing a limb forward and lay it down, as the character's run and death do.
// The keys turn the way the z keys always have (the listing's convention).
TEST_F(ShapeWriterTool, RotationKeysAboutEachAxis)
{
   // The arm stays at the origin, and tip and side lie one unit from it along z and x. Their
   // places in the pose are therefore the turned unit vectors themselves. Two nodes are needed
   // because a point on the turning axis does not move: tip shows nothing about z, side nothing
   // about x.
   const std::string description = "node root -\n"
                                   "node arm root 0 0 0\n"
                                   "node tip arm 0 0 1\n"
                                   "node side arm 1 0 0\n"
                                   "object a arm box 0.1 0.1 0.5\n"
                                   "sequence aboutX 2 1\nrotate arm x 0 90\n"
                                   "sequence aboutY 2 1\nrotate arm y 0 90\n"
                                   "sequence aboutZ 2 1\nrotate arm 0 90\n";
   ASSERT_TRUE(testSupport::writeFile(folder.file("axes.txt"), description));
   const std::string shape = folder.file("axes.dts");
   ASSERT_EQ(run(folder.file("axes.txt") + " " + shape), 0);
   // The translation column of a node's row in the pose listing.
   auto placeOf = [](const std::string& listing, const std::string& node) {
      // The caller passes index and name together, as in "2 tip", to match a row that starts "node
      // 2 tip:".
      const size_t row = listing.find("node " + node + ":");
      // 99 stays in place when the row is missing or does not scan, and the comparisons then fail.
      Point3F p{99, 99, 99};
      if (row != std::string::npos)
         std::sscanf(listing.c_str() + row + node.size() + 6, " [%*f %*f %*f %f] [%*f %*f %*f %f] [%*f %*f %*f %f]", &p.x,
                     &p.y, &p.z);
      return p;
   };
   struct Case
   {
      const char* sequence;
      Point3F tip;  // from (0 0 1)
      Point3F side; // from (1 0 0)
   };
   // A positive key turns against the right-hand rule. With that rule 90 degrees about x would
   // take (0, 0, 1) to (0, -1, 0), but here it goes to (0, 1, 0).
   const Case cases[] = {
      {"aboutX", {0, 1, 0}, {1, 0, 0}},
      {"aboutY", {-1, 0, 0}, {0, 0, 1}},
      {"aboutZ", {0, 0, 1}, {0, -1, 0}},
   };
   for (const Case& c : cases)
   {
      SCOPED_TRACE(c.sequence);
      std::string out;
      // Position 1 is the end of the sequence, where the second key, 90 degrees, applies in full.
      ASSERT_EQ(run("--pose " + shape + " " + c.sequence + " 1", &out), 0);
      const Point3F tip = placeOf(out, "2 tip");
      const Point3F side = placeOf(out, "3 side");
      for (U32 i = 0; i < 3; i++)
      {
         EXPECT_NEAR(tip[i], c.tip[i], 0.001f) << out;
         EXPECT_NEAR(side[i], c.side[i], 0.001f) << out;
      }
   }
}

// Follows one set of keys through the file: into the sequence's sets, the object states and
// finally the visibility of a live instance. The body sits on another node and must stay visible
// throughout.
TEST_F(ShapeWriterTool, VisibilityKeysHideAnObjectThroughItsNode)
{
   const std::string description = "node root -\n"
                                   "node flashNode root 0 0 1\n"
                                   "object body root box 0.5 0.5 0.5\n"
                                   "object flash flashNode sphere 0.2\n"
                                   "sequence blink 3 0.3\n"
                                   "visibility flash 0 1 0\n";
   ASSERT_TRUE(testSupport::writeFile(folder.file("blink.txt"), description));
   const std::string file = folder.file("blink.dts");
   ASSERT_EQ(run(folder.file("blink.txt") + " " + file), 0);
   std::unique_ptr<TSShape> shape(shapeFixtures::readShape(testSupport::readFile(file)));
   ASSERT_NE(shape, nullptr);
   const TSShape::Sequence& blink = shape->sequences[0];
   const S32 flash = shape->findObject(shape->findName("flash"));
   const S32 body = shape->findObject(shape->findName("body"));
   EXPECT_TRUE(blink.animatedVisibility.test(U32(flash)));
   EXPECT_FALSE(blink.animatedVisibility.test(U32(body)));
   EXPECT_TRUE(blink.animatedNodeVisibility.test(U32(shape->objects[flash].nodeIndex)));
   // The object's own states hold the keys too, after one default state per object.
   ASSERT_EQ(blink.baseObjectState, 2);
   // Two objects mean two default states, so key k lies at state 2 + k, and the keys 0 1 0 fill
   // states 2 to 4. The ASSERT on the base guards these fixed indices.
   EXPECT_EQ(shape->objectStates[2].visibility, 0);
   EXPECT_EQ(shape->objectStates[3].visibility, 1);
   EXPECT_EQ(shape->objectStates[4].visibility, 0);

   // The instance works on the shape through a plain pointer. Being declared later, it is
   // destroyed before the shape.
   TSShapeInstance instance(shape.get(), false);
   TSAnimThread* thread = instance.createThread();
   instance.setThreadSequence(thread, 0, 0);
   // Three keys spread over the sequence put key k at position k / 2, so the expected values are
   // exact keys with no blending between them.
   const F32 positions[] = {0, 0.5f, 1};
   const F32 shown[] = {0, 1, 0};
   for (U32 k = 0; k < 3; k++)
   {
      instance.setThreadPos(thread, positions[k]);
      // Setting the position alone is not enough; this call carries it into the mesh objects read
      // below.
      instance.animateCurrentDetail();
      EXPECT_EQ(instance.meshObjects[size_t(flash)].visibility, shown[k]) << "at " << positions[k];
      EXPECT_EQ(instance.meshObjects[size_t(body)].visibility, 1) << "at " << positions[k];
   }

   struct Bad
   {
      const char* text;
      const char* message;
   };
   // In the second case o and p share node a but have opposite keys. In the third, two keyframes
   // get a single key. The last object has no node that could hold the keys.
   const Bad bad[] = {
      {"node a -\nobject o a box 1 1 1\nsequence s 2 1\nvisibility o 1 0\nvisibility o 0 1\n",
       "an object's visibility is keyed twice in one sequence"},
      {"node a -\nobject o a box 1 1 1\nobject p a box 1 1 1\nsequence s 2 1\nvisibility o 1 0\nvisibility p 0 1\n",
       "objects on one node blink together"},
      {"node a -\nobject o a box 1 1 1\nsequence s 2 1\nvisibility o 1\n", "line 4: missing visibility key"},
      {"node a -\nobject o - box 1 1 1\nsequence s 2 1\nvisibility o 1 0\n", "an object without a node cannot blink"},
   };
   std::string out;
   for (const Bad& b : bad)
   {
      ASSERT_TRUE(testSupport::writeFile(folder.file("bad.txt"), std::string(b.text)));
      EXPECT_EQ(run(folder.file("bad.txt") + " " + folder.file("bad.dts"), &out), 2) << b.text;
      EXPECT_NE(out.find(b.message), std::string::npos) << out;
   }
   // The same description was written without trouble above, so the version is what makes it fail.
   EXPECT_EQ(run("--version 26 " + folder.file("blink.txt") + " " + folder.file("old.dts"), &out), 2);
   EXPECT_NE(out.find("before version 27 a file cannot hold visibility keys"), std::string::npos) << out;
}

// "list" writes a mesh's strips and fans as plain triangle lists (what
// physics meshes take), each triangle keeping the winding of the face it
// came from: its normal points out of the solid.
TEST(ShapeWriterLists, StripsAndFansBecomeOutwardTriangleLists)
{
   // (mesh, triangles)
   const struct
   {
      shapeWriter::MeshDesc mesh;
      // 0 stands for "not counted in advance": the test then asks for at least one triangle. The
      // box has 6 faces of 2 triangles, so 12.
      size_t triangles;
   } cases[] = {{shapeWriter::makeBox({1, 2, 3}), 12}, {shapeWriter::makeCylinder(1, 2, 8), 0}};
   for (const auto& c : cases)
   {
      // Works on a copy because the conversion changes the mesh in place and the cases are const.
      shapeWriter::MeshDesc mesh = c.mesh;
      const Point3F centre = (mesh.bounds.min + mesh.bounds.max) * 0.5f;
      shapeWriter::toTriangleLists(mesh);
      size_t triangles = 0;
      for (const shapeWriter::MeshDesc::Primitive& p : mesh.primitives)
      {
         // Type bits of zero mark a plain triangle list.
         EXPECT_EQ(p.material & TSMeshPrimitive::TypeMask, 0u);
         // Must stop the test, since the loop below reads three indices at a time and would run
         // past the primitive.
         ASSERT_EQ(p.count % 3, 0u);
         for (U32 k = p.start; k < U32(p.start + p.count); k += 3)
         {
            const Point3F& a = mesh.verts[mesh.indices[k]];
            const Point3F& b = mesh.verts[mesh.indices[k + 1]];
            const Point3F& d = mesh.verts[mesh.indices[k + 2]];
            // The engine's front faces wind clockwise seen from outside.
            const Point3F normal = mCross(d - a, b - a);
            // Both solids are convex, so a face looks outward when its normal agrees with the
            // direction from the centre of the solid to the centre of the triangle. Zero is
            // allowed, which lets a triangle without area pass.
            EXPECT_GE(mDot(normal, (a + b + d) * (1.0f / 3) - centre), 0.0f) << k;
            triangles++;
         }
      }
      if (c.triangles)
         EXPECT_EQ(triangles, c.triangles);
      else
         EXPECT_GT(triangles, 0u);
   }
}
