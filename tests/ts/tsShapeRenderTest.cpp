// Instance drawing over the recording GL table: which objects draw, the
// node transforms pushed for them, culling, lights, skinning into the
// instance's slots, shape parts and the node axes.
#include <gtest/gtest.h>

#include <vector>

#include "renderTestSupport.h"
#include "sceneGraph/lightManager.h"
#include "ts/tsShapePart.h"

using namespace shapeWriter;
using renderTest::NotingShader;

namespace
{
// Renders shape instances against a GL table that records calls, then counts those calls and
// inspects the passes noted by the shader. SetUp installs that shader and a fixed camera; boxesOn
// or make builds the shape and its instance, and the test alters the instance or the static
// smRenderData before it renders. Draw counts are compared as multiples of DrawsPerBox. The
// recorder accumulates, so tests that loop over cases clear it before each measured render.
class ShapeDrawing : public renderTest::RecordedRenderTest
{
protected:
   void SetUp() override
   {
      RecordedRenderTest::SetUp();
      override(shader);
      lookAlongY();
   }
   /// Nodes root, a (1 0 0) and b (0 0 2 under a); one box per entry on that node.
   TSShapeInstance* boxesOn(const std::vector<S32>& nodes)
   {
      // Entry i makes object i, and a -1 in the list gives an object on no node. Node b ends up at
      // (1, 0, 2), its own offset added to that of a.
      ShapeDesc d;
      d.addNode("root", -1);
      d.addNode("a", 0, {1, 0, 0});
      d.addNode("b", 1, {0, 0, 2});
      for (size_t i = 0; i < nodes.size(); i++)
         d.addObject("box" + std::to_string(i), nodes[i], {makeBox({0.1f, 0.1f, 0.1f})});
      d.addDetail("detail0", 64, 0);
      d.finish();
      return make(d);
   }
   static size_t draws() { return GLRecorder::count("glDrawElements"); }

   NotingShader shader;
};

constexpr size_t DrawsPerBox = 6; // one strip per face
} // namespace

TEST_F(ShapeDrawing, OnlyVisibleEnabledObjectsOfTheDetailDraw)
{
   struct Case
   {
      F32 visibility;
      bool enabled;
      size_t draws;
   };
   // Object 0 draws in any case, so 1 means that object 1 was skipped. The limit lies between
   // 0.99, which is skipped, and 0.995. NaN must be skipped too, so the check has to be one that
   // NaN fails.
   const Case cases[] = {{1.0f, true, 2}, {0.99f, true, 1}, {0.995f, true, 2}, {NAN, true, 1}, {1.0f, false, 1}};
   for (const Case& c : cases)
   {
      SCOPED_TRACE(testing::Message() << c.visibility << " " << c.enabled);
      boxesOn({0, 1});
      instance->meshObjects[1].visibility = c.visibility;
      instance->meshObjects[1].enabled = c.enabled;
      GLRecorder::clear();
      instance->render();
      EXPECT_EQ(draws(), c.draws * DrawsPerBox);
   }
   // No detail, a detail outside the shape, a billboard detail: nothing at all.
   boxesOn({0});
   shape->details[0].subShapeIndex = -1;
   GLRecorder::clear();
   instance->render();
   instance->renderDetail(-1, 0);
   instance->renderDetail(7, 0);
   instance->setCurrentDetail(-1);
   instance->render();
   // Not even a state change is allowed, so the detail has to be checked before any GL call.
   EXPECT_TRUE(GLRecorder::calls().empty());
}

TEST_F(ShapeDrawing, ObjectsOnOneNodeShareOnePushedTransform)
{
   struct Case
   {
      std::vector<S32> nodes;
      std::vector<bool> pushed; ///< per object: drawn with a node transform pushed
      size_t uploads;           ///< model-view uploads: one per change, one for the last pop
   };
   // Nodes 2, 2 need one push and one pop. For 2, -1, 2 the uploads are push, pop, push, pop,
   // which makes 4, and objects without a node need none.
   const Case cases[] = {
      {{2, 2}, {true, true}, 2},
      {{2, -1, 2}, {true, false, true}, 4},
      {{-1, -1}, {false, false}, 0},
   };
   // Node b's (1, 0, 2) plus the 10 units along y between the camera and the origin.
   const Point3F nodeB{1, 10, 2}; // node b seen from the camera
   for (const Case& c : cases)
   {
      SCOPED_TRACE(c.uploads);
      boxesOn(c.nodes);
      const U32 depth = GLState::getStackDepth(GLState::ModelviewStack);
      shader.passes.clear();
      GLRecorder::clear();
      instance->render();
      ASSERT_EQ(shader.passes.size(), c.nodes.size() * DrawsPerBox);
      for (size_t i = 0; i < c.nodes.size(); i++)
      {
         const NotingShader::Pass& pass = shader.passes[i * DrawsPerBox];
         EXPECT_EQ(pass.depth, depth + (c.pushed[i] ? 1 : 0)) << i;
         EXPECT_EQ(pass.translation, (c.pushed[i] ? nodeB : Point3F{0, 10, 0})) << i;
      }
      EXPECT_EQ(GLRecorder::count("glLoadMatrixf"), c.uploads);
      EXPECT_EQ(GLState::getStackDepth(GLState::ModelviewStack), depth);
      EXPECT_FALSE(GLState::isDeferred());
   }
}

TEST_F(ShapeDrawing, BoxesOutsideTheViewAreSkippedButSkinsAlwaysDraw)
{
   ShapeDesc d;
   d.addNode("root", -1);
   d.addNode("ahead", 0, {0, 5, 0});
   d.addNode("behind", 0, {0, -20, 0});
   d.addObject("front", 1, {makeBox({0.5f, 0.5f, 0.5f})});
   d.addObject("back", 2, {makeBox({0.5f, 0.5f, 0.5f})});
   MeshDesc skin = shapeFixtures::skinMesh({{0, 1}}, 1);
   for (Point3F& p : skin.verts)
      p.y -= 20;
   d.addObject("skinBehind", -1, {skin});
   d.addDetail("detail0", 64, 0);
   d.finish();
   make(d);
   instance->render();
   EXPECT_EQ(draws(), 2 * DrawsPerBox) << "the front box and the skin";
   // clipResult keeps the outcome for the last object handled, which is the skin as it was added
   // last.
   EXPECT_EQ(TSShapeInstance::smRenderData.clipResult, ViewFrustum::Inside) << "the skin counts as inside";
}

TEST_F(ShapeDrawing, TheSolidAndTranslucentPassesSplitTheObjects)
{
   boxesOn({0, 1});
   TSShapeInstance::smRenderData.translucentOnly = true;
   instance->render();
   EXPECT_EQ(draws(), 0u) << "no translucent objects";
   // Must be off before solidOnly goes on. The recorder needs no clearing, as the first render
   // drew nothing.
   TSShapeInstance::smRenderData.translucentOnly = false;
   TSShapeInstance::smRenderData.solidOnly = true;
   instance->render();
   EXPECT_EQ(draws(), 2 * DrawsPerBox);
}

TEST_F(ShapeDrawing, EachMeshGetsAtMostFiveOfTheLightsReachingIt)
{
   boxesOn({0});
   ManagedLight lights[8];
   LightManager manager;
   for (U32 i = 0; i < 8; i++)
   {
      lights[i].radius = 2;
      lights[i].position = {0, 0, F32(i) * 0.1f};
      manager.addLight(&lights[i]);
   }
   lights[7].position = {50, 0, 0}; // too far for the box
   SphereF everything;
   // The sphere takes in the far light too, so leaving it out is up to the choice made per mesh.
   // Seven lights reach the box and the cap cuts them to MaxMeshLights.
   everything.center = {0, 0, 0};
   everything.radius = 100;
   manager.setupLightsForSphere(everything, ~0u);
   ShaderManager::setLightManager(&manager);
   instance->render();
   EXPECT_EQ(manager.getLightCount(), TSShapeInstance::MaxMeshLights);
   // The manager was given pointers, so moving the lights and running the setup again is enough.
   // Lights 4, 5 and 6 remain in reach.
   lights[0].position = lights[1].position = lights[2].position = lights[3].position = {50, 0, 0};
   manager.setupLightsForSphere(everything, ~0u);
   instance->render();
   EXPECT_EQ(manager.getLightCount(), 3u) << "the lights within reach of the box";
   // The manager is a local, so the global pointer must not outlive it.
   ShaderManager::setLightManager(nullptr);
}

TEST_F(ShapeDrawing, ASkinIsRecomputedIntoItsSlotOnlyAfterTheNodesMoved)
{
   ShapeDesc d;
   d.addNode("root", -1);
   d.addObject("skin", -1, {shapeFixtures::skinMesh({{0, 1}}, 1)});
   d.addDetail("detail0", 64, 0);
   d.finish();
   make(d);
   TSShapeInstance::MeshObjectInstance& object = instance->meshObjects[0];
   const TSMesh* mesh = object.getMesh(0);
   ASSERT_EQ(object.renderSlots.size(), 1u);
   const F32* records = mesh->getSoftwareArray(object.renderSlots[0]);
   ASSERT_TRUE(records);
   const F32 restZ = records[7]; // position z of vertex 0 (texture 2, normal 3, position 3)

   instance->nodeTransforms[0].setPosition({0, 0, 5});
   instance->render();
   EXPECT_FLOAT_EQ(records[7], restZ + 5) << "skinned after construction's animation";
   EXPECT_FALSE(object.skinDirty);
   // Writing a transform by hand does not set skinDirty, so the slot keeps the old pose until the
   // flag is set below.
   instance->nodeTransforms[0].setPosition({0, 0, 9});
   instance->render();
   EXPECT_FLOAT_EQ(records[7], restZ + 5) << "the nodes did not animate: no skinning";
   object.skinDirty = true;
   instance->render();
   EXPECT_FLOAT_EQ(records[7], restZ + 9);

   // A second instance has its own slot.
   TSShapeInstance other(shape.get(), false);
   // Both instances share the mesh, so with a common slot one would overwrite the other's pose.
   EXPECT_NE(other.meshObjects[0].renderSlots[0], object.renderSlots[0]);
}

TEST_F(ShapeDrawing, AThreeObjectShapeSplitsIntoThreePartsThatDrawWithOnePushPerNode)
{
   boxesOn({2, 0, 2});
   std::vector<TSShapePart*> parts;
   instance->splitIntoParts(0, parts);
   EXPECT_EQ(parts.size(), 3u);
   for (TSShapePart* split : parts)
      delete split;

   TSShapePart part(instance.get(), 0);
   // Objects 0 and 2 both hang on node b; object 1, on the root, stays out of the part.
   part.includeObject(2);
   const U32 depth = GLState::getStackDepth(GLState::ModelviewStack);
   part.render(0);
   ASSERT_EQ(shader.passes.size(), 2 * DrawsPerBox);
   EXPECT_EQ(shader.passes[0].depth, depth + 1);
   EXPECT_EQ(shader.passes[DrawsPerBox].depth, depth + 1);
   EXPECT_EQ(GLRecorder::count("glLoadMatrixf"), 2u) << "one push, one pop";
   EXPECT_EQ(GLState::getStackDepth(GLState::ModelviewStack), depth);
   EXPECT_EQ(TSShapeInstance::smRenderData.nodeTransforms, nullptr) << "the statics are cleared";
}

TEST_F(ShapeDrawing, NodeAxesDrawThreeLinesPerNodeAndOneToEachParent)
{
   make(shapeFixtures::chainShape()); // four nodes, three with a parent
   instance->renderNodeAxes(Matrix4F(), {1, 1, 1});
   // Three axis lines of two vertices make 6 per node, 24 in all, and the three parent lines add 6
   // more.
   EXPECT_EQ(GLRecorder::count("glVertex3f"), 4u * 6 + 3 * 2);
   EXPECT_EQ(GLRecorder::count("glPushAttrib"), 1u);
   EXPECT_EQ(GLRecorder::count("glPopAttrib"), 1u);
}
