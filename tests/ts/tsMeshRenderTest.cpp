// Mesh drawing over the recording GL table: memory charges and the records
// in the buffers, software-array slots, shader choice per primitive, empty
// meshes, context loss and the billboard set-ups.
#include <gtest/gtest.h>

#include "console/console.h"
#include "dgl/glResourceListeners.h"
#include "renderTestSupport.h"
#include "ts/tsMaterialList.h"
#include "ts/tsMesh.h"

using namespace shapeWriter;
using renderTest::NotingShader;
using renderTest::oneObject;
using renderTest::triangle;

namespace
{
// Checks what meshes send to GL and what they charge to the static memory counters. A test
// describes meshes, loads them as one object, clears the recorder so that loading leaves no trace,
// runs one step and reads the recorded calls back. The counters in TSMesh are shared by the whole
// process, so tests compare two Totals snapshots or put the old values back. Shader choice is
// watched through NotingShader, either in a material list or as an override for the whole mesh.
class MeshDrawing : public renderTest::RecordedRenderTest
{
protected:
   TSMesh* mesh(S32 slot = 0) const { return shape->meshes[slot]; }

   /// Materials 0 and 1: the first without a shader, the second drawn by shader.
   static void giveShaders(TSMaterialList& list, Shader* shader)
   {
      list.push_back("unshaded", 0);
      list.push_back("shaded", 0);
      list.shaders = {shader};
      // Runs parallel to the materials: each entry is an index into shaders, or -1 for none, so
      // material 1 resolves to shaders[0].
      list.shaderIndices = {-1, 0};
   }
};

// A copy of the four static counters for before-and-after comparison. The struct is filled by
// position, so the order of its members must stay the order used in now().
struct Totals
{
   S32 hardwareCount, hardwareBytes, softwareCount, softwareBytes;
   static Totals now()
   {
      return {TSMesh::hardwareCount, TSMesh::hardwareBytes, TSMesh::softwareCount, TSMesh::softwareBytes};
   }
};
} // namespace

TEST_F(MeshDrawing, AssemblyChargesEachMeshAndItsRecordsReachTheBuffer)
{
   struct Case
   {
      bool colours;
      bool skinned;
      S32 bytes;
   };
   // Three records plus three 16-bit indices. A plain record is 8 floats, 32 bytes, giving 96 + 6
   // = 102; a colour adds four floats, making 48 bytes a record and 150 in all.
   const Case cases[] = {{false, false, 3 * 32 + 6}, {true, false, 3 * 48 + 6}, {false, true, 3 * 32 + 6}};
   for (const Case& c : cases)
   {
      SCOPED_TRACE(testing::Message() << "colours " << c.colours << ", skinned " << c.skinned);
      MeshDesc m = triangle(c.colours);
      if (c.skinned)
      {
         // The smallest valid skin: one bone on node 0 with an identity rest transform, and one
         // influence of weight 1 for each of the three vertices.
         m.type = TSMesh::MeshSkin;
         m.restTransforms = {Matrix4F()};
         m.boneNodes = {0};
         m.influenceVertices = {0, 1, 2};
         m.influenceBones = {0, 0, 0};
         m.weights = {1, 1, 1};
      }
      // Taken before the load, because the load itself makes the charge. The recorder is cleared
      // here too, so the calls found below belong to this case alone.
      const Totals before = Totals::now();
      GLRecorder::clear();
      load(oneObject({m}));
      const Totals loaded = Totals::now();
      EXPECT_EQ(mesh()->chargedBytes, c.bytes);
      if (c.skinned)
      {
         EXPECT_EQ(loaded.softwareBytes - before.softwareBytes, c.bytes);
         EXPECT_EQ(loaded.softwareCount - before.softwareCount, 1);
         EXPECT_EQ(GLRecorder::count("glGenBuffersARB"), 0u) << "skinned meshes have no buffers";
         // Each instance adds its own array of records.
         TSShapeInstance user(shape.get(), false);
         // Only the 96 bytes of records are charged, not the 6 index bytes again. The instance
         // ends with this block, before the shape it refers to is reset, and its charge must be
         // gone by the final comparison.
         EXPECT_EQ(TSMesh::softwareBytes - loaded.softwareBytes, 3 * 32);
         EXPECT_EQ(TSMesh::softwareCount - loaded.softwareCount, 1);
      }
      else
      {
         EXPECT_EQ(loaded.hardwareBytes - before.hardwareBytes, c.bytes);
         EXPECT_EQ(loaded.hardwareCount - before.hardwareCount, 1);
         EXPECT_NE(mesh()->vertexBuffer, 0u);
         EXPECT_NE(mesh()->indexBuffer, 0u);
         // Records: texture coordinate, colour (bytes / 255), normal, position.
         const std::vector<GLCall> unmapped = GLRecorder::callsTo("glUnmapBufferARB");
         // The vertex records are written through a mapping, so their contents are read at the
         // unmap. The assertion also guards the access to element 0.
         ASSERT_EQ(unmapped.size(), 1u);
         const std::vector<F32> records = unmapped[0].floats();
         // Counted in floats, not bytes: 12 x 4 = 48 and 8 x 4 = 32, the record sizes used in the
         // table of cases.
         const U32 stride = c.colours ? 12 : 8;
         ASSERT_EQ(records.size(), 3 * stride);
         // The second vertex is compared because its texture coordinate (1, 0), normal (0, 0, 1)
         // and position (1, 0, 0) all differ, so fields written in the wrong order would show up.
         const std::vector<F32> second(records.begin() + stride, records.begin() + 2 * stride);
         const std::vector<F32> expected =
            c.colours ? std::vector<F32>{1, 0, 0, 1, 0, 1, 0, 0, 1, 1, 0, 0} : std::vector<F32>{1, 0, 0, 0, 1, 1, 0, 0};
         EXPECT_EQ(second, expected);
         const std::vector<GLCall> uploads = GLRecorder::callsTo("glBufferDataARB");
         // One upload for each buffer; the second carries the indices as 16-bit words.
         ASSERT_EQ(uploads.size(), 2u);
         EXPECT_EQ(uploads[1].words(), (std::vector<U16>{0, 1, 2}));
      }
      // Releasing the shape must give back just what loading took, in both kinds of memory,
      // whichever kind the mesh used.
      shape.reset();
      const Totals after = Totals::now();
      EXPECT_EQ(after.hardwareBytes, before.hardwareBytes);
      EXPECT_EQ(after.hardwareCount, before.hardwareCount);
      EXPECT_EQ(after.softwareBytes, before.softwareBytes);
      EXPECT_EQ(after.softwareCount, before.softwareCount);
   }
}

TEST_F(MeshDrawing, DumpMeshMemoryStatsPrintsBothKindsAndTheirTotal)
{
   const Totals saved = Totals::now();
   // The values are chosen to show the units: 1536 / 1024 = 1.500K, 2097152 / 1048576 = 2.000M,
   // and the sum 2098688 / 1048576 rounds to 2.001M.
   TSMesh::hardwareBytes = 1536;
   TSMesh::hardwareCount = 1;
   TSMesh::softwareBytes = 2 * 1048576;
   TSMesh::softwareCount = 7;
   testSupport::ConsoleCapture console;
   Con::evaluate("dumpMeshMemoryStats();");
   // Put back before the expectations, so a failed check cannot leave invented totals for later
   // tests.
   TSMesh::hardwareCount = saved.hardwareCount;
   TSMesh::hardwareBytes = saved.hardwareBytes;
   TSMesh::softwareCount = saved.softwareCount;
   TSMesh::softwareBytes = saved.softwareBytes;
   EXPECT_TRUE(console.mentions(" > Hardware: 1.500K (1)")) << console.joined();
   EXPECT_TRUE(console.mentions(" > Software: 2.000M (7)")) << console.joined();
   EXPECT_TRUE(console.mentions(" > Total: 2.001M")) << console.joined();
}

TEST_F(MeshDrawing, SoftwareSlotsAreReusedAndOnlySkinnedMeshesHaveThem)
{
   MeshDesc skin = shapeFixtures::skinMesh({{0, 1}}, 1);
   load(oneObject({skin, triangle()}));
   TSMesh* skinned = mesh(0);
   // Taken after the load, which leaves the skinned mesh's own charge out of the differences
   // below.
   const Totals before = Totals::now();
   EXPECT_EQ(skinned->addSoftwareArray(), 0);
   EXPECT_EQ(skinned->addSoftwareArray(), 1);
   // Removing a slot leaves a hole instead of moving the later ones down, so slot 1 stays valid
   // for whoever holds that number.
   skinned->removeSoftwareArray(0);
   EXPECT_EQ(skinned->getSoftwareArray(0), nullptr);
   EXPECT_EQ(skinned->addSoftwareArray(), 0) << "the freed slot first";
   // Numbers outside the slots are ignored. Three arrays were added and one removed, so two must
   // still be charged, each with 24 records of 32 bytes.
   skinned->removeSoftwareArray(-1);
   skinned->removeSoftwareArray(5);
   EXPECT_EQ(TSMesh::softwareCount - before.softwareCount, 2);
   EXPECT_EQ(TSMesh::softwareBytes - before.softwareBytes, 2 * 24 * 32);
   EXPECT_EQ(mesh(1)->addSoftwareArray(), -1);
   skinned->removeSoftwareArray(0);
   // A second removal of the same slot must not subtract its charge again; otherwise the totals
   // would end below the starting values.
   skinned->removeSoftwareArray(0);
   skinned->removeSoftwareArray(1);
   EXPECT_EQ(TSMesh::softwareCount, before.softwareCount);
   EXPECT_EQ(TSMesh::softwareBytes, before.softwareBytes);
}

TEST_F(MeshDrawing, APrimitiveWithoutAShaderIsSkippedAndEveryPassDrawsTheNext)
{
   MeshDesc m = triangle();
   // Both primitives name the same three source indices, but each gets its own run in the packed
   // buffer. They differ only in material: 0 has no shader and 1 has one.
   m.primitives = {{0, 3, 0}, {0, 3, 1}};
   m.indices = {0, 1, 2};
   load(oneObject({m}));
   // Two passes, so the shaded primitive alone accounts for both draws expected below.
   NotingShader* shader = new NotingShader(2);
   TSMaterialList list;
   giveShaders(list, shader);
   GLRecorder::clear();
   TSMesh::beginRender();
   mesh()->render(0, 0, &list, -1);
   TSMesh::endRender();
   // The packed indices: the second primitive starts at index 3 (byte 6) of the element buffer.
   const std::vector<GLCall> draws = GLRecorder::callsTo("glDrawElements");
   ASSERT_EQ(draws.size(), 2u);
   for (const GLCall& draw : draws)
   {
      EXPECT_EQ(draw.enumArg(0), GLenum(GL_TRIANGLES));
      EXPECT_EQ(draw.intArg(1), 3);
      EXPECT_EQ(draw.enumArg(2), GLenum(GL_UNSIGNED_SHORT));
      EXPECT_EQ(draw.intArg(3), 6);
   }
   ASSERT_EQ(shader->passes.size(), 2u);
   EXPECT_EQ(shader->passes[1].pass, 1);
   EXPECT_FALSE(shader->vertexColors);
   const std::vector<GLCall> interleaved = GLRecorder::callsTo("glInterleavedArrays");
   // The record layout is set once and serves both passes.
   ASSERT_EQ(interleaved.size(), 1u);
   EXPECT_EQ(interleaved[0].enumArg(0), GLenum(GL_T2F_N3F_V3F));
   EXPECT_EQ(interleaved[0].intArg(2), 0) << "an offset into the bound buffer";
   // The end: no shader, both targets unbound.
   EXPECT_EQ(ShaderManager::getCurrentShader(), nullptr);
   const std::vector<GLCall> binds = GLRecorder::callsTo("glBindBufferARB");
   // Two binds to draw and two to unbind. The assertion also keeps the index size() - 2 from
   // wrapping round.
   ASSERT_GE(binds.size(), 4u);
   EXPECT_EQ(binds[binds.size() - 2].intArg(1), 0);
   EXPECT_EQ(binds.back().intArg(1), 0);
}

TEST_F(MeshDrawing, AnOverrideShaderDrawsEveryPrimitiveAndLearnsTheMesh)
{
   MeshDesc m = triangle(true);
   // Without the override, the first primitive would have no shader and the second no material at
   // all. With it each of the three is drawn, once for the shader's single pass.
   m.primitives = {{0, 3, 0}, {0, 3, TSMeshPrimitive::PrimNoMaterial}, {0, 3, 1}};
   m.indices = {0, 1, 2};
   load(oneObject({m}));
   TSMaterialList list;
   giveShaders(list, new NotingShader);
   NotingShader& override = overrideWithNotingShader();
   GLRecorder::clear();
   mesh()->render(0, 0, &list, -1);
   EXPECT_EQ(GLRecorder::count("glDrawElements"), 3u);
   EXPECT_EQ(override.passes.size(), 3u);
   // The expected number comes from the mesh's address, so it differs between runs and has to be
   // computed from the loaded mesh.
   EXPECT_EQ(override.meshIndex, S32(uintptr_t(mesh()) / sizeof(TSMesh)));
   EXPECT_TRUE(override.vertexColors);
   EXPECT_EQ(GLRecorder::callsTo("glInterleavedArrays").at(0).enumArg(0), GLenum(GL_T2F_C4F_N3F_V3F));
}

TEST_F(MeshDrawing, AMeshWithNothingToDrawTouchesNoGLState)
{
   MeshDesc empty = triangle();
   // The primitive and its indices remain; only the vertices are gone.
   empty.vertsPerFrame = 0;
   MeshDesc skin = shapeFixtures::skinMesh({{0, 1}}, 1);
   load(oneObject({empty, skin}));
   overrideWithNotingShader();
   // Something bound before: the empty mesh must not unbind it.
   mesh(1)->addSoftwareArray();
   // The last argument picks the software slot, here the 0 just added. No material list is needed
   // while the override shader is in force. The six draws prove that this mesh can be drawn, which
   // gives the silence without a slot its meaning.
   mesh(1)->render(0, 0, nullptr, 0);
   ASSERT_EQ(GLRecorder::count("glDrawElements"), 6u);
   GLRecorder::clear();
   mesh(0)->render(0, 0, nullptr, -1);
   EXPECT_TRUE(GLRecorder::calls().empty()) << "no vertices";
   mesh(1)->render(0, 0, nullptr, -1);
   EXPECT_TRUE(GLRecorder::calls().empty()) << "a skinned mesh without a slot has no records to draw";
   mesh(1)->removeSoftwareArray(0);
}

TEST_F(MeshDrawing, ContextLossTakesTheBuffersAndRestorationRemakesThem)
{
   load(oneObject({triangle()}));
   const Totals loaded = Totals::now();
   // Kept now because the loss sets the mesh's buffer name to 0, and the deletion has to be
   // matched with the old name.
   const U32 oldBuffer = mesh()->vertexBuffer;
   GLRecorder::clear();
   GLResourceListeners::notifyZombify();
   const std::vector<GLCall> deletes = GLRecorder::callsTo("glDeleteBuffersARB");
   ASSERT_GE(deletes.size(), 1u);
   EXPECT_EQ(deletes[0].names().at(0), oldBuffer);
   EXPECT_EQ(mesh()->vertexBuffer, 0u);
   // 102 is the charge of one plain triangle, 3 x 32 + 6.
   EXPECT_EQ(TSMesh::hardwareBytes, loaded.hardwareBytes - 102);
   GLResourceListeners::notifyZombify();
   EXPECT_EQ(TSMesh::hardwareBytes, loaded.hardwareBytes - 102) << "a second loss takes nothing more";
   GLResourceListeners::notifyResurrect();
   EXPECT_NE(mesh()->vertexBuffer, 0u);
   EXPECT_EQ(TSMesh::hardwareBytes, loaded.hardwareBytes);
   // Three records of 8 floats. The recorder was cleared after loading, so the last unmap is the
   // one made on restoration.
   EXPECT_EQ(GLRecorder::callsTo("glUnmapBufferARB").back().floats().size(), 24u) << "the records again";
}

TEST_F(MeshDrawing, BillboardsTurnTheModelviewTowardsTheEye)
{
   // A model-view turned 90 degrees about x and moved to (1, 2, 3).
   Matrix4F turned;
   turned.setColumn3(1, {0, 0, 1});
   turned.setColumn3(2, {0, -1, 0});
   turned.setPosition({1, 2, 3});
   struct Case
   {
      U32 flags;
      Point3F column0, column1, column2;
   };
   // The axes expected before scaling. A full billboard drops the rotation entirely, leaving the
   // eye's own axes.
   const Case cases[] = {
      {TSMesh::BillboardFlag, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
      // About z only: z is kept (here the eye's -y), x and y turn around it.
      {TSMesh::BillboardFlag | TSMesh::BillboardZFlag, {1, 0, 0}, {0, 0, 1}, {0, -1, 0}},
   };
   MeshDesc m = triangle();
   load(oneObject({m}));
   overrideWithNotingShader();
   const Point3F scale{2, 2, 2};
   for (const Case& c : cases)
   {
      // Loaded afresh for each case, since rendering a billboard replaces the current model-view.
      GLState::loadMatrix(turned);
      // Keeps the type bits and replaces the rest, so flags from the previous case do not linger.
      mesh()->typeAndFlags = (mesh()->typeAndFlags & TSMesh::TypeMask) | c.flags;
      // This render data is static, so the scale is switched off again straight after the draw.
      TSShapeInstance::smRenderData.hasScale = true;
      TSShapeInstance::smRenderData.scale = scale;
      mesh()->render(0, 0, nullptr, -1);
      TSShapeInstance::smRenderData.hasScale = false;
      const Matrix4F m2 = GLState::getModelview();
      for (U32 axis = 0; axis < 3; axis++)
      {
         // The scale must survive the turning: the kept z column (0, -1, 0) becomes (0, -2, 0).
         // The position checked below is not scaled.
         const Point3F expected = (axis == 0 ? c.column0 : axis == 1 ? c.column1 : c.column2) * 2;
         const Point3F got = m2.getColumn3(axis);
         EXPECT_NEAR(got.x, expected.x, 1e-5f) << axis;
         EXPECT_NEAR(got.y, expected.y, 1e-5f) << axis;
         EXPECT_NEAR(got.z, expected.z, 1e-5f) << axis;
      }
      EXPECT_EQ(m2.getPosition(), (Point3F{1, 2, 3}));
   }
}
