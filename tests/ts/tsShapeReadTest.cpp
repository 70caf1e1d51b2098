// Reading shape files of every version: the version word, the assembly into
// one block, meshes, initialisation and the refusal of damaged files.
#include <gtest/gtest.h>

#include <memory>

#include "console/console.h"
#include "core/resManager.h"
#include "shapeFixtures.h"
#include "support/testSupport.h"

using namespace shapeWriter;
using shapeFixtures::readShape;
using shapeFixtures::standardShape;

namespace
{
// Builds shape descriptions in memory, writes them as the bytes of a chosen file version, reads
// them back and compares the resulting TSShape with what was described. Tests start from
// standardShape or oneObject and change the description before it is written, which is how both
// unusual and damaged files are made. A null result is the reader's refusal, so a test asserts the
// pointer before it looks inside. Where the message matters, a ConsoleCapture is opened before the
// read and searched afterwards.
class ShapeRead : public ::testing::Test
{
protected:
   void SetUp() override { testSupport::startConsole(); }
};

// Takes ownership of the shape that readShape returns. A refused file gives an empty pointer,
// which the refusal tests check for.
std::unique_ptr<TSShape> read(const ShapeDesc& desc)
{
   return std::unique_ptr<TSShape>(readShape(writeShape(desc)));
}

/// A shape of one object on one node with the given meshes as its details.
ShapeDesc oneObject(const std::vector<MeshDesc>& meshes, S32 version = TSShape::CurrentVersion)
{
   ShapeDesc d;
   d.version = version;
   d.addNode("root", -1);
   d.addObject("thing", 0, meshes);
   // Detail i shows the object's mesh i, with sizes falling as i rises: three meshes give detail3,
   // detail2 and detail1 with sizes 3, 2 and 1.
   for (size_t i = 0; i < meshes.size(); i++)
      d.addDetail("detail" + std::to_string(meshes.size() - i), F32(meshes.size() - i), S32(i));
   d.materials = {MaterialDesc{"plain"}};
   d.finish();
   return d;
}
} // namespace

TEST_F(ShapeRead, VersionWord)
{
   // The low byte is the file version and the upper 16 bits are the exporter's: 0x1A is 26, with 1
   // above it. The exporter half is signed, so 0xFFFF further down reads as -1.
   EXPECT_EQ(TSShape::versionOf(0x0001001A), 26);
   EXPECT_EQ(TSShape::exporterVersionOf(0x0001001A), 1);
   EXPECT_EQ(TSShape::versionOf(0xFFFF001D), 29);
   EXPECT_EQ(TSShape::exporterVersionOf(0xFFFF001D), -1);
   EXPECT_EQ(TSShape::versionOf(0x00000A1C), 28);

   ShapeDesc d = standardShape();
   d.exporterVersion = -1;
   std::unique_ptr<TSShape> shape = read(d);
   ASSERT_TRUE(shape);
   EXPECT_EQ(shape->readVersion, 29);
   EXPECT_EQ(shape->exporterVersion, -1);

   std::vector<U8> bytes = writeShape(standardShape());
   // Byte 0 is the low byte of the version word, so this asks for one version beyond the newest,
   // 29.
   bytes[0] = 30;
   testSupport::ConsoleCapture capture;
   EXPECT_EQ(readShape(bytes), nullptr);
   EXPECT_TRUE(capture.mentions(
      "Error: attempt to load a version 30 dts-shape, can currently only load version 29 and before."));
}

TEST_F(ShapeRead, EveryVersionLoadsTheSameShape)
{
   // Apart from readVersion, the expected values differ between versions only in the object count
   // and the ground frames, so a conversion that loses data shows up here.
   for (S32 version = 13; version <= 29; version++)
   {
      SCOPED_TRACE(version);
      std::unique_ptr<TSShape> shape = read(standardShape(version));
      ASSERT_TRUE(shape);
      EXPECT_EQ(shape->readVersion, version);
      EXPECT_EQ(shape->nodes.count, 3);
      // Before version 23 the skin becomes an object of its own.
      EXPECT_EQ(shape->objects.count, version < 23 ? 5 : 4);
      EXPECT_EQ(shape->decals.count, 1);
      EXPECT_EQ(shape->details.count, 3);
      EXPECT_EQ(shape->sequences.size(), 1u);
      EXPECT_EQ(shape->names[size_t(shape->sequences[0].names[0])], StringTable::insert("walk"));
      EXPECT_TRUE(shape->sequences[0].flags & TSShape::Sequence::Cyclic);
      EXPECT_EQ(shape->sequences[0].numKeyframes, 2);
      // Versions 22 and 23 have no place for ground frames.
      const bool ground = version < 22 || version > 23;
      EXPECT_EQ(shape->groundTranslations.size(), ground ? 2u : 0u);
      EXPECT_EQ(shape->sequences[0].firstGroundFrame, 0);
      EXPECT_EQ(shape->triggers[1].position, 0.75f);
      EXPECT_EQ(shape->triggers[1].invertWhenReversed, 1);
      EXPECT_EQ(shape->triggers[0].state, 1);
      EXPECT_EQ(shape->triggers[0].on, 1);
      EXPECT_TRUE(shape->hasCollisionDetails());
      ASSERT_TRUE(shape->materialList);
      EXPECT_EQ(shape->materialList->size(), 3u);
      // The block ends with the fades: it is filled to its last byte.
      EXPECT_EQ(reinterpret_cast<U8*>(shape->detailFadeOut.end()), shape->shapeData.get() + shape->shapeDataSize);
      EXPECT_EQ(shape->details[0].polyCount, 48 + 12 + 20);
      EXPECT_EQ(shape->defaultTranslations[2], (Point3F{0, 0, -1}));
      EXPECT_EQ(shape->defaultScales[1], (Point3F{1, 1, 1}));
      EXPECT_EQ(shape->defaultNodeVisibility[1], 1.0f);
   }
}

TEST_F(ShapeRead, InitialisationLinksFadesAndFlags)
{
   ShapeDesc d = oneObject({makeBox({1, 1, 1}), makeBox({1, 1, 1})});
   d.nodes.clear();
   d.defaultRotations.clear();
   d.defaultTranslations.clear();
   // Two roots, 0 and 2, with nodes 1 and 3 both children of node 0. The siblings are not
   // neighbours in the array, so their link must skip node 2.
   for (S32 parent : {-1, 0, -1, 0})
      d.addNode("n" + std::to_string(d.nodes.size()), parent);
   // The copy keeps the same mesh range and also hangs on node 0, which gives that node a chain of
   // two objects.
   d.objects.push_back(d.objects[0]);
   d.objects[1].nodeIndex = 0;
   d.details[1].size = 0.5f;
   TSShape::Detail billboard;
   billboard.nameIndex = d.name("bb");
   // A sub-shape index of -1 marks a billboard detail; objectDetailIndex then holds packed
   // billboard settings instead of a mesh number.
   billboard.subShapeIndex = -1;
   billboard.objectDetailIndex = S32(0x20020108);
   billboard.size = 0.25f;
   d.details.push_back(billboard);
   d.addDetail("hidden", -1, 0);
   TSShape::Sequence seq;
   seq.names[0] = d.name("grow");
   seq.flags = TSShape::Sequence::ArbitraryScale;
   d.sequences.push_back(seq);
   d.finish();
   std::unique_ptr<TSShape> shape = read(d);
   ASSERT_TRUE(shape);
   EXPECT_EQ(shape->nodes[0].firstChild, 1);
   EXPECT_EQ(shape->nodes[1].nextSibling, 3);
   EXPECT_EQ(shape->nodes[3].nextSibling, -1);
   EXPECT_EQ(shape->nodes[0].firstObject, 0);
   EXPECT_EQ(shape->objects[0].nextSibling, 1);
   EXPECT_EQ(shape->flags & TSShape::ScaleKindMask, 4u);

   // Row i holds the fade-in and fade-out of detail i. The sizes in that order are 2, 0.5, 0.25
   // for the billboard and -1 for the hidden detail.
   const F32 fades[][2] = {{-1, -1}, {0.15f, 0.1f}, {0, -1}, {0, 0}};
   for (S32 i = 0; i < 4; i++)
   {
      EXPECT_EQ(shape->detailFadeIn[i], fades[i][0]) << i;
      EXPECT_EQ(shape->detailFadeOut[i], fades[i][1]) << i;
   }
   EXPECT_EQ(shape->triggers.size(), 254u);

   const TSBillboardParams b = TSShape::decodeBillboard(0x20020108);
   EXPECT_EQ(b.equatorSteps, 8);
   EXPECT_EQ(b.polarSteps, 2);
   EXPECT_FLOAT_EQ(b.polarAngle, 16 * 3.14159265f / 128);
   EXPECT_EQ(b.detailLevel, 0);
   EXPECT_EQ(b.dimension, 64);
   EXPECT_FALSE(b.includePoles);
   shape->buildBillboardDetails(nullptr);
   // With four details the list has only three entries: it reaches as far as the billboard at
   // index 2, and an ordinary detail before it holds null.
   ASSERT_EQ(shape->billboardDetails.size(), 3u);
   EXPECT_FALSE(shape->billboardDetails[0]);
   ASSERT_TRUE(shape->billboardDetails[2]);
   EXPECT_EQ(shape->billboardDetails[2]->numEquatorSteps, 8u);
   EXPECT_EQ(shape->billboardDetails[2]->numPolarSteps, 2u);
   EXPECT_TRUE(shape->billboardDetails[2]->textures.empty()) << "no instance: no pictures";

   ShapeDesc uniform = oneObject({makeBox({1, 1, 1})});
   TSShape::Sequence small;
   small.flags = TSShape::Sequence::UniformScale;
   uniform.sequences.push_back(small);
   std::unique_ptr<TSShape> u = read(uniform);
   ASSERT_TRUE(u);
   EXPECT_EQ(u->flags & TSShape::ScaleKindMask, 2u);
}

TEST_F(ShapeRead, LookupsAndHashes)
{
   std::unique_ptr<TSShape> shape = read(standardShape());
   ASSERT_TRUE(shape);
   EXPECT_EQ(shape->findName("ROOT"), 0);
   EXPECT_EQ(shape->findNode(shape->findName("leg")), 2);
   EXPECT_EQ(shape->findObject(shape->findName("sorted")), 2);
   EXPECT_EQ(shape->findDecal(shape->findName("scorch")), 0);
   EXPECT_EQ(shape->findIflMaterial(shape->findName("flames.ifl")), 0);
   EXPECT_EQ(shape->findDetail(shape->findName("collision-1")), 2);
   EXPECT_EQ(shape->findSequence(shape->findName("walk")), 0);
   EXPECT_EQ(shape->findName("missing"), -1);
   shape->sequences[0].names[1] = shape->findName("leg");
   shape->sequences[0].nameCount = 2;
   EXPECT_EQ(shape->findSequence(shape->findName("leg")), 0);
   // With the letters in lower case, 97, 98 and 99, the value is (97 * 31 + 98) * 31 + 99 = 96354.
   // ABC gives the same number, so labels that differ only in case cannot be told apart.
   EXPECT_EQ(TSShape::hashTriggerLabel("abc"), 96354);
   EXPECT_EQ(TSShape::hashTriggerLabel("ABC"), 96354);
   EXPECT_EQ(shape->findAnimTrigger(0, 0), 0);
   EXPECT_EQ(shape->findAnimTrigger(0, 254), -1);
   shape->animTriggerLabelHashes[7] = 96354;
   // The second argument is the slot where the search starts: from 3 it reaches the match in slot
   // 7, from 8 it has gone past and does not wrap round.
   EXPECT_EQ(shape->findAnimTrigger(96354, 3), 7);
   EXPECT_EQ(shape->findAnimTrigger(96354, 8), -1);

   ShapeDesc plain = oneObject({makeBox({1, 1, 1})});
   plain.details[0].nameIndex = plain.name("collision");
   plain.hasMaterials = false;
   plain.version = 18; // newer files always carry a material block
   std::unique_ptr<TSShape> p = read(plain);
   ASSERT_TRUE(p);
   EXPECT_FALSE(p->hasCollisionDetails());
   EXPECT_FALSE(p->materialList);
   EXPECT_TRUE(p->loadMaterialTextures());
}

TEST_F(ShapeRead, MeshesSharePackAndCount)
{
   MeshDesc first = makeBox({1, 1, 1});
   MeshDesc shared = first;
   shared.parent = 0;
   MeshDesc prims;
   prims.verts.resize(9);
   prims.fillDefaults();
   prims.indices = {0, 1, 2, 3, 4, 5, 0, 1, 2, 3, 4, 5, 6, 7, 8, 0, 1, 2, 3, 4};
   // triangles of 6, a strip of 2, a strip of 5, a list of 7 (a partial triangle).
   prims.primitives = {{0, 6, 0}, {6, 2, TSMeshPrimitive::PrimStrip}, {8, 5, TSMeshPrimitive::PrimStrip}, {13, 7, 0}};
   std::unique_ptr<TSShape> shape = read(oneObject({first, shared, prims}));
   ASSERT_TRUE(shape);
   TSMesh* a = shape->meshes[0];
   TSMesh* b = shape->meshes[1];
   // Equal data pointers show that the shared mesh points into its parent's arrays rather than
   // holding a copy.
   EXPECT_EQ(a->positions.data, b->positions.data);
   EXPECT_EQ(a->normals.data, b->normals.data);
   EXPECT_EQ(b->shareParent, 0);
   EXPECT_EQ(b->positions.count, 24);

   TSMesh* p = shape->meshes[2];
   // The strip of 2 cannot form a triangle and is dropped, and the list of 7 is cut to 6, which
   // leaves 6 + 5 + 6 = 17 indices. The kept strip moves down from 8 to 6, so index 6 now holds
   // the 2 that stood at position 8.
   ASSERT_EQ(p->primitives.count, 3);
   EXPECT_EQ(p->primitives[0].firstIndex, 0);
   EXPECT_EQ(p->primitives[0].indexCount, 6);
   EXPECT_EQ(p->primitives[1].firstIndex, 6);
   EXPECT_EQ(p->primitives[1].indexCount, 5);
   EXPECT_EQ(p->primitives[2].indexCount, 6);
   EXPECT_EQ(p->indices.count, 17);
   EXPECT_EQ(p->indices[6], 2);
   EXPECT_EQ(p->primitives[1].drawMode(), 5u);
   // A list gives a triangle per three indices and a strip one per index after the first two: 6 /
   // 3, 5 - 2 and 6 / 3 make 7.
   EXPECT_EQ(p->countPolygons(), 2 + 3 + 2);
   EXPECT_EQ(shape->details[2].polyCount, 7);

   // A mesh may only share an earlier slot.
   MeshDesc forward = first;
   forward.parent = 1;
   EXPECT_FALSE(read(oneObject({forward, first})));
}

TEST_F(ShapeRead, SkinningWeights)
{
   struct Case
   {
      std::vector<std::pair<S32, F32>> influences;
      Point3F expected;
   };
   // Bone 0 moves by (2, 0, 0), bone 1 by (0, 2, 0); the box's vertex 0 rests at p.
   const Case cases[] = {
      {{{0, 0.5f}, {1, 0.5f}}, {1, 1, 0}},
      {{}, {0, 0, 0}},
      {{{0, 1.0f}, {1, 1.0f}}, {2, 2, 0}},
   };
   for (const Case& c : cases)
   {
      MeshDesc skin = shapeFixtures::skinMesh(c.influences, 2);
      // Vertex 0 is given by the influences only.
      for (size_t k = c.influences.size(); k < skin.influenceVertices.size(); k++)
         skin.influenceVertices[k] = S32(1 + (k - c.influences.size()));
      ShapeDesc d = oneObject({skin});
      d.addNode("bone", 0);
      std::unique_ptr<TSShape> shape = read(d);
      ASSERT_TRUE(shape);
      const TSSkinMesh* mesh = static_cast<const TSSkinMesh*>(shape->meshes[0]);
      ASSERT_EQ(mesh->getType(), TSMesh::MeshSkin);
      Matrix4F nodes[2];
      nodes[0].setPosition({2, 0, 0});
      nodes[1].setPosition({0, 2, 0});
      // skinInto gets bare pointers, so both arrays must hold a point per vertex beforehand.
      // normals can take its size from positions because positions is declared first.
      std::vector<Point3F> positions(size_t(mesh->positions.count)), normals(positions.size());
      mesh->skinInto(nodes, 2, positions.data(), normals.data());
      const Point3F rest = mesh->positions[0];
      // Each influence adds weight * (rest + movement) and the weights are not normalised: 0.5 and
      // 0.5 give rest + (1, 1, 0), while 1 and 1 give 2 * rest + (2, 2, 0). A vertex with no
      // influence ends at the origin. The sum here needs exactly two influences; a single one
      // would be counted twice, as both first and last.
      const F32 total = c.influences.empty() ? 0.0f : c.influences[0].second + c.influences.back().second;
      const Point3F expected = c.influences.empty() ? Point3F() : rest * (total / 1.0f) + c.expected;
      EXPECT_NEAR(positions[0].x, expected.x, 1e-5f);
      EXPECT_NEAR(positions[0].y, expected.y, 1e-5f);
      EXPECT_NEAR(positions[0].z, expected.z, 1e-5f);
      if (c.influences.empty())
         EXPECT_EQ(normals[0], Point3F());
   }

   // Influences outside the vertices or bones, and bones outside the nodes, are refused.
   for (S32 field = 0; field < 3; field++)
   {
      // The base skin is valid: 24 vertices, one bone, one node. Vertex 24 and bone 1 are
      // therefore the first values out of range, and node 5 lies well beyond.
      MeshDesc bad = shapeFixtures::skinMesh({{0, 1}}, 1);
      if (field == 0)
         bad.influenceVertices[0] = 24;
      else if (field == 1)
         bad.influenceBones[0] = 1;
      else
         bad.boneNodes[0] = 5;
      testSupport::ConsoleCapture capture;
      EXPECT_FALSE(read(oneObject({bad}))) << field;
      EXPECT_TRUE(capture.mentions("Error: bad shape file."));
   }
}

TEST_F(ShapeRead, SortedMeshPolygons)
{
   MeshDesc sorted;
   sorted.type = TSMesh::MeshSorted;
   sorted.verts.resize(6);
   sorted.fillDefaults();
   sorted.indices = {0, 1, 2, 3, 0, 1, 2, 3, 4, 5, 0, 1, 2};
   sorted.primitives = {{0, 4, TSMeshPrimitive::PrimStrip},
                        {4, 6, TSMeshPrimitive::PrimStrip},
                        {10, 3, TSMeshPrimitive::PrimStrip}};
   struct Case
   {
      std::vector<SortCluster> clusters;
      S32 polygons; ///< -1: refused
   };
   // A row starts with the cluster's first primitive and the one after its last, and ends with its
   // front and back clusters, -1 for none. The strips hold 2, 4 and 1 triangles. The second row
   // counts 2 + 4: the front chain leads from cluster 0 to cluster 1, while cluster 2, reached
   // only as a back cluster, stays uncounted. Without clusters the count is 0 although there are
   // primitives.
   const Case cases[] = {
      {{}, 0},
      {{{0, 1, {}, 0, 1, 2}, {1, 2, {}, 0, -1, -1}, {2, 3, {}, 0, -1, -1}}, 2 + 4},
      {{{0, 1, {}, 0, 1, -1}, {1, 2, {}, 0, 0, -1}}, -1}, // the front chain cycles
      {{{0, 4, {}, 0, -1, -1}}, -1},                   // past the primitives
      {{{0, 1, {}, 0, 3, -1}}, -1},                    // past the clusters
   };
   for (const Case& c : cases)
   {
      MeshDesc m = sorted;
      m.clusters = c.clusters;
      std::unique_ptr<TSShape> shape = read(oneObject({m}));
      if (c.polygons < 0)
      {
         EXPECT_FALSE(shape);
         continue;
      }
      ASSERT_TRUE(shape);
      EXPECT_EQ(shape->meshes[0]->countPolygons(), c.polygons);
      EXPECT_EQ(shape->details[0].polyCount, c.polygons);
   }
}

TEST_F(ShapeRead, DecalMeshes)
{
   // 18 and 19 stand on either side of a format change: texGenS is empty at 18 and has four
   // entries in the later versions tried.
   for (S32 version : {18, 19, 20, 29})
   {
      SCOPED_TRACE(version);
      std::unique_ptr<TSShape> shape = read(standardShape(version));
      ASSERT_TRUE(shape);
      const TSShape::Decal& decal = shape->decals[0];
      EXPECT_EQ(decal.objectIndex, 0);
      EXPECT_EQ(shape->objects[0].firstDecal, 0);
      const TSDecalMesh* mesh = static_cast<const TSDecalMesh*>(shape->meshes[decal.startMeshIndex]);
      ASSERT_EQ(mesh->getType(), TSMesh::MeshDecal);
      EXPECT_EQ(mesh->primitives.count, 1);
      EXPECT_EQ(mesh->indices.count, 3);
      EXPECT_EQ(mesh->startPrimitive.count, 1);
      EXPECT_EQ(mesh->texGenS.count, version > 18 ? 4 : 0);
      EXPECT_EQ(mesh->materialIndex, 0);
   }
   ShapeDesc bad = standardShape();
   bad.meshes.back().startPrimitives = {2};
   EXPECT_FALSE(read(bad));
}

TEST_F(ShapeRead, OldVersionConversions)
{
   // Version 13: the decals' own states are added in front of the file's.
   ShapeDesc v13 = standardShape(13);
   v13.decalStates = {0, 7, 8, 9};
   std::unique_ptr<TSShape> s13 = read(v13);
   ASSERT_TRUE(s13);
   // Four entries again: -1 stands at the front, where the description had 0, and 9 is still last.
   ASSERT_EQ(s13->decalStates.count, 4);
   EXPECT_EQ(s13->decalStates[0], -1);
   EXPECT_EQ(s13->decalStates[3], 9);

   // Version 16: the smallest visible size is the last non-negative rounded size.
   ShapeDesc v16 = standardShape(16);
   v16.details.resize(2);
   // 10.6 rounds to 11. The detail of size -1 is passed over, although it comes last, so the
   // answer is detail 0.
   v16.details[0].size = 10.6f;
   v16.details[1].size = -1;
   std::unique_ptr<TSShape> s16 = read(v16);
   ASSERT_TRUE(s16);
   EXPECT_EQ(s16->smallestVisibleSize, 11.0f);
   EXPECT_EQ(s16->smallestVisibleDetail, 0);
   for (const TSShape::Detail& detail : s16->details)
   {
      EXPECT_EQ(detail.averageError, -1.0f);
      EXPECT_EQ(detail.maxError, -1.0f);
   }

   // Before version 17 keys are stored key by key and found through key records.
   for (S32 version : {13, 16, 17, 29})
   {
      SCOPED_TRACE(version);
      ShapeDesc keyed = standardShape(version);
      TSShape::Sequence& walk = keyed.sequences[0];
      // Two animated nodes with two keys each make the node-by-node order differ from the
      // key-by-key one; with a single node the two would look alike.
      walk.animatedRotations.set(2);
      walk.animatedTranslations = walk.animatedRotations;
      Quat16 a, b, c, e;
      a.x = 1, b.x = 2, c.x = 3, e.x = 4;
      keyed.rotations = {a, b, c, e}; // arm's two keys, then leg's
      keyed.translations = {{1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}};
      walk.animatedVisibility.set(0);
      walk.animatedVisibility.set(2);
      // The four states pushed below start at index 4, behind those already there: objects 0 and 2
      // get two keys each, 0.1 and 0.2, then 0.3 and 0.4.
      walk.baseObjectState = 4;
      for (F32 v : {0.1f, 0.2f, 0.3f, 0.4f})
         keyed.objectStates.push_back({v, 0, 0});
      std::unique_ptr<TSShape> shape = read(keyed);
      ASSERT_TRUE(shape);
      const TSShape::Sequence& seq = shape->sequences[0];
      EXPECT_EQ(seq.baseRotation, 0);
      EXPECT_EQ(seq.baseTranslation, 0);
      ASSERT_GE(shape->nodeRotations.size(), 4u);
      // Stored key by key, the x values would run 1, 3, 2, 4. The loaded arrays must be grouped by
      // node whatever the version, giving 1, 2, 3, 4.
      for (S32 i = 0; i < 4; i++)
      {
         EXPECT_EQ(shape->nodeRotations[size_t(i)].x, i + 1) << i;
         EXPECT_EQ(shape->nodeTranslations[size_t(i)].x, F32(i + 1)) << i;
      }
      // The loaded base is used instead of assuming 4. Offsets 1 and 2 are object 0's second key
      // and object 2's first, the two that key-by-key order would swap.
      const S32 states = seq.baseObjectState;
      EXPECT_EQ(shape->objectStates[states + 1].visibility, 0.2f);
      EXPECT_EQ(shape->objectStates[states + 2].visibility, 0.3f);
   }

   // Version 22: two skins for two details become one object with two meshes.
   ShapeDesc v22 = oneObject({makeBox({1, 1, 1}), makeBox({1, 1, 1})}, 22);
   v22.addNode("bone", 0);
   v22.skins = {shapeFixtures::skinMesh({{0, 1}}, 1), shapeFixtures::skinMesh({{0, 1}}, 1)};
   // Entry i is the first skin of detail i. The new object's meshes follow the two boxes, so the
   // skins become meshes 2 and 3.
   v22.firstSkin = {0, 1};
   std::unique_ptr<TSShape> s22 = read(v22);
   ASSERT_TRUE(s22);
   ASSERT_EQ(s22->objects.count, 2);
   EXPECT_EQ(s22->objects[1].numMeshes, 2);
   EXPECT_EQ(s22->objects[1].startMeshIndex, 2);
   EXPECT_EQ(s22->objects[1].nodeIndex, -1);
   EXPECT_EQ(s22->subShapeNumObjects[0], 2);
   EXPECT_EQ(s22->meshes.count, 4);
   EXPECT_EQ(s22->meshes[3]->getType(), TSMesh::MeshSkin);
   EXPECT_EQ(s22->objectStates.count, 2);

   // A last detail without a skin leaves no trailing empty mesh.
   v22.firstSkin = {0, 1};
   // Detail 1 still asks for skin 1, which is no longer there, so the skin object keeps a mesh for
   // detail 0 only.
   v22.skins.resize(1);
   std::unique_ptr<TSShape> trailing = read(v22);
   ASSERT_TRUE(trailing);
   ASSERT_EQ(trailing->objects.count, 2);
   EXPECT_EQ(trailing->objects[1].numMeshes, 1);

   // A skin below the first skin of detail 0 is read and dropped, taking no room.
   v22.skins = {shapeFixtures::skinMesh({{0, 1}}, 1), shapeFixtures::skinMesh({{0, 1}}, 1),
                shapeFixtures::skinMesh({{0, 1}}, 1)};
   // Skin 0 now comes before detail 0's first skin, so only skins 1 and 2 become meshes.
   v22.firstSkin = {1, 2};
   std::unique_ptr<TSShape> dropped = read(v22);
   ASSERT_TRUE(dropped);
   ASSERT_EQ(dropped->objects.count, 2);
   EXPECT_EQ(dropped->objects[1].numMeshes, 2);
   EXPECT_EQ(reinterpret_cast<U8*>(dropped->detailFadeOut.end()), dropped->shapeData.get() + dropped->shapeDataSize);

   // Version 21: ground frames move out of the node keys.
   std::unique_ptr<TSShape> s21 = read(standardShape(21));
   ASSERT_TRUE(s21);
   EXPECT_EQ(s21->sequences[0].firstGroundFrame, 0);
   // Once the two ground frames have moved to arrays of their own, the sequence's base indices
   // have to match the remaining node keys, which start at 0.
   EXPECT_EQ(s21->sequences[0].baseRotation, 0);
   EXPECT_EQ(s21->groundTranslations[1], (Point3F{0, 1, 0}));
   EXPECT_EQ(s21->nodeTranslations.size(), 4u);
   EXPECT_EQ(s21->sequences[0].animatedTranslations, s21->sequences[0].animatedRotations);
}

TEST_F(ShapeRead, DamagedFilesAreRefused)
{
   const std::vector<U8> good = writeShape(standardShape());
   // Guards against a false pass: if the undamaged file were refused, the refusals below would
   // prove nothing.
   ASSERT_TRUE(std::unique_ptr<TSShape>(readShape(good)));
   testSupport::ConsoleCapture capture;
   // Cut at every length: refused or read, never past the end.
   for (size_t length = 0; length + 1 < good.size(); length += 7)
   {
      std::vector<U8> cut(good.begin(), good.begin() + std::ptrdiff_t(length));
      std::unique_ptr<TSShape> shape(readShape(cut));
      // The cuts go up in steps of 7 bytes. Only those in the first half must be refused; a later
      // cut may still yield a shape, and then the pointer frees it.
      if (length < good.size() / 2)
         EXPECT_FALSE(shape) << length;
   }
   EXPECT_TRUE(capture.mentions("Error: bad shape file."));

   struct Damage
   {
      const char* what;
      void (*apply)(ShapeDesc&);
   };
   // Several entries use the first value out of range, which catches checks that are off by one:
   // node 3 of three nodes, object 4 of four, vertex 24 of 24.
   const Damage damages[] = {
      {"parent out of range", [](ShapeDesc& d) { d.nodes[1].parentIndex = 9; }},
      {"parent cycle", [](ShapeDesc& d) { d.nodes[0].parentIndex = 1; }},
      {"object node", [](ShapeDesc& d) { d.objects[0].nodeIndex = 3; }},
      {"object meshes", [](ShapeDesc& d) { d.objects[0].numMeshes = 40; }},
      {"decal object", [](ShapeDesc& d) { d.decals[0].objectIndex = 4; }},
      {"vertex index", [](ShapeDesc& d) { d.meshes[1].indices[3] = 24; }},
      {"primitive range", [](ShapeDesc& d) { d.meshes[1].primitives[5].count = 9; }},
      {"detail sub-shape", [](ShapeDesc& d) { d.details[0].subShapeIndex = 1; }},
      {"name index", [](ShapeDesc& d) { d.nodes[0].nameIndex = 99; }},
      {"sequence keys", [](ShapeDesc& d) { d.sequences[0].baseRotation = 1; }},
      {"sequence set", [](ShapeDesc& d) { d.sequences[0].animatedVisibility.set(4); }},
      {"sequence triggers", [](ShapeDesc& d) { d.sequences[0].numTriggers = 3; }},
      {"sub-shape range", [](ShapeDesc& d) { d.subShapeNumObjects[0] = 5; }},
      {"too few texture coordinates", [](ShapeDesc& d) { d.meshes[0].tverts.pop_back(); }},
   };
   for (const Damage& damage : damages)
   {
      // A new description each time, so damages do not add up and each refusal has one cause.
      ShapeDesc d = standardShape();
      damage.apply(d);
      EXPECT_FALSE(read(d)) << damage.what;
   }
}

TEST_F(ShapeRead, TheResourceTypeLoadsShapeFiles)
{
   testSupport::TempFolder folder;
   const std::string path = folder.file("shapes/standard.dts");
   ASSERT_TRUE(testSupport::writeFile(path, writeShape(standardShape())));
   // The file holds the version word 29 and nothing else. The length 4 is needed, because a string
   // built from the literal alone would end at its first zero byte.
   ASSERT_TRUE(testSupport::writeFile(folder.file("shapes/broken.dts"), std::string("\x1D\0\0\0", 4)));
   ResourceMgr::GetShared()->RegisterType(".dts", TSShape::create, TSShape::loadResource);
   TSShape* shape = dynamic_cast<TSShape*>(ResourceAccess::load(path.c_str()));
   ASSERT_TRUE(shape);
   EXPECT_EQ(std::string(shape->getDirectory()), folder.file("shapes"));
   EXPECT_EQ(shape->nodes.count, 3);
   EXPECT_EQ(ResourceAccess::load(path.c_str()), shape) << "shared";
   testSupport::ConsoleCapture capture;
   EXPECT_EQ(ResourceAccess::load(folder.file("shapes/broken.dts").c_str()), nullptr);
   EXPECT_TRUE(capture.mentions("Error: bad shape file."));
   ResourceMgr::ReleaseShared();
}
