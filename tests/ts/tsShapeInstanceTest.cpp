// Shape instances: construction with decal binding and default states,
// node control, trigger states, the small queries and detail selection.
#include <gtest/gtest.h>

#include <memory>

#include "instanceTest.h"
#include "shapeFixtures.h"
#include "support/testSupport.h"
#include "ts/tsShapeInstance.h"

using namespace shapeWriter;

namespace
{
// Loads small shapes, some built by withDetails and some by shapeFixtures, and makes instances on
// them. load() also sets the shape member to the newest shape, so a test that changes a field such
// as smallestVisibleSize has to do it after the load it is meant for.
class ShapeInstance : public shapeFixtures::ShapeTest
{
protected:
   /// A shape of one box object with details of the given sizes.
   TSShape* withDetails(const std::vector<F32>& sizes, const std::vector<F32>& errors = {})
   {
      ShapeDesc d;
      d.addNode("root", -1);
      std::vector<MeshDesc> meshes(sizes.size(), makeBox({1, 1, 1}));
      d.addObject("box", 0, meshes);
      for (size_t i = 0; i < sizes.size(); i++)
      {
         // Detail i shows mesh i of the box, so sizes are to be given from finest to coarsest.
         // Details past the end of errors keep the error that addDetail gave them.
         d.addDetail("detail" + std::to_string(i), sizes[i], S32(i));
         if (i < errors.size())
            d.details.back().averageError = errors[i];
      }
      d.finish();
      return load(d);
   }
};
} // namespace

TEST_F(ShapeInstance, ConstructionBindsDecalsAndTakesDefaults)
{
   ShapeDesc d = shapeFixtures::standardShape();
   d.objectStates[1].visibility = 0.5f;
   d.objectStates[1].frameIndex = 2;
   d.decalStates[0] = 3;
   // A second decal on the skin whose index is past the skin's vertices.
   MeshDesc far = d.meshes.back();
   far.indices = {0, 1, 30};
   TSShape::Decal decal = d.decals[0];
   decal.objectIndex = 1;
   // Read before far is appended, so this is the index far will get. Taken after the push it would
   // be one too high.
   decal.startMeshIndex = S32(d.meshes.size());
   d.meshes.push_back(far);
   d.decals.push_back(decal);
   d.decalStates.push_back(0);
   TSShape* s = load(d);
   TSShapeInstance instance(s, false);
   ASSERT_EQ(instance.meshObjects.size(), 4u);
   // Node visibility drives object visibility; an object state's own value is not consulted.
   EXPECT_EQ(instance.meshObjects[1].visibility, 1.0f);
   EXPECT_EQ(instance.meshObjects[1].frame, 2);
   EXPECT_EQ(instance.meshObjects[1].nodeIndex, 1);
   EXPECT_EQ(instance.meshObjects[3].getMesh(0), nullptr);
   EXPECT_NE(instance.meshObjects[3].getMesh(1), nullptr);
   ASSERT_EQ(instance.decalObjects.size(), 2u);
   EXPECT_EQ(instance.decalObjects[0].frame, 3);
   // The decal object points into meshObjects, so that list must not move its elements once the
   // decals are bound.
   EXPECT_EQ(instance.decalObjects[0].target, &instance.meshObjects[0]);
   const TSDecalMesh* bound = static_cast<const TSDecalMesh*>(instance.decalObjects[0].decalMeshList[0]);
   EXPECT_EQ(bound->targetMesh, s->meshes[0]);
   EXPECT_EQ(instance.decalObjects[1].decalMeshList[0], nullptr) << "indices past the target's vertices";
   EXPECT_EQ(instance.getDirty(0), U32(TSShapeInstance::AllDirtyMask));
   EXPECT_EQ(instance.getCurrentDetail(), 0);
   EXPECT_EQ(instance.getDetailIntraDL(), 1.0f);
   EXPECT_EQ(instance.nodeTransforms.size(), 3u);
   EXPECT_TRUE(instance.hasTranslucency());
   EXPECT_TRUE(instance.hasSolid() == false) << "object 0 is the first translucent one";
   EXPECT_EQ(instance.findObjectByName("sorted"), &instance.meshObjects[2]);
   // Object lookup respects case, unlike the matching of node names in a sequence import.
   EXPECT_EQ(instance.findObjectByName("SORTED"), nullptr);
}

TEST_F(ShapeInstance, NodeControlAndDirtyBits)
{
   TSShapeInstance instance(load(shapeFixtures::standardShape()), false);
   instance.clearDirty(TSShapeInstance::AllDirtyMask);
   instance.setNodeControlFlags(1, TSShapeInstance::MaskNodeHandsOff);
   EXPECT_EQ(instance.getNodeControlFlags(1), 0x30u);
   EXPECT_EQ(instance.getDirty(0), U32(TSShapeInstance::AllDirtyMask));
   instance.clearDirty(TSShapeInstance::AllDirtyMask);
   instance.setNodeControlFlags(1, TSShapeInstance::MaskNodeHandsOff);
   EXPECT_EQ(instance.getDirty(0), 0u) << "no change marks nothing";
   instance.setNodeControlFlags(2, TSShapeInstance::MaskNodeCallback | TSShapeInstance::MaskNodePosX);
   EXPECT_EQ(instance.getNodeControlFlags(2), 0x52u);
   // The flags go from 0x52 to 0x03: the 0x50 bits are replaced, the position bit 0x02 stays
   // although this call does not name it, and the rotation bit 0x01 is new.
   instance.setNodeControlFlags(2, TSShapeInstance::MaskNodeRotation);
   EXPECT_EQ(instance.getNodeControlFlags(2), 0x03u) << "present position bits add, absent ones stay";
   // Zero is a case of its own: it also clears the position bit that the call before left
   // standing.
   instance.setNodeControlFlags(2, 0);
   EXPECT_EQ(instance.getNodeControlFlags(2), 0u);
}

TEST_F(ShapeInstance, TriggerStatesAndQueries)
{
   TSShape* s = load(shapeFixtures::standardShape());
   TSShapeInstance instance(s, false);
   EXPECT_FALSE(instance.hasAnyTriggerState());
   instance.setTriggerState(5, true);
   instance.setTriggerState(300, true); // outside the 256 states: ignored
   EXPECT_TRUE(instance.hasAnyTriggerState());
   EXPECT_FALSE(instance.checkTriggerNamed("step")) << "not an animation trigger";
   // Passing false reads the state without clearing it, so state 5 is still set for the label
   // checks below.
   EXPECT_TRUE(instance.testAndClearTriggerState(5, false));
   s->animTriggerLabelHashes[5] = TSShape::hashTriggerLabel("step");
   s->animTriggerLabelHashes[9] = TSShape::hashTriggerLabel("step");
   // Gives the other slots a different hash, so that just 5 and 9 carry the label. State 9 is
   // never set, so one set state among the slots sharing a label is enough.
   for (S32& hash : s->animTriggerLabelHashes)
      if (&hash != &s->animTriggerLabelHashes[5] && &hash != &s->animTriggerLabelHashes[9])
         hash = 1;
   EXPECT_TRUE(instance.checkTriggerNamed("STEP", false));
   EXPECT_TRUE(instance.checkTriggerNamed("step", true));
   EXPECT_FALSE(instance.checkTriggerNamed("step", true));
   instance.markLastTriggerPassed();
   instance.clearTriggerStates();
   EXPECT_FALSE(instance.lastTriggerPassed());

   instance.nodeTransforms[1].setPosition({1, 0, 0});
   instance.nodeTransforms[2].setPosition({-1, 0, 0});
   EXPECT_EQ(instance.findClosestNode({0, 0, 0}), 0);
   instance.nodeTransforms[0].setPosition({0, 5, 0});
   EXPECT_EQ(instance.findClosestNode({0, 0, 0}), 1) << "a tie keeps the lower index";

   // A new instance starts with a use count of 1, and dropping it to 0 does not delete the
   // instance, which lives on the stack here.
   instance.dropUse();
   EXPECT_EQ(instance.getUseCount(), 0);
   instance.addUse();
   EXPECT_EQ(instance.getUseCount(), 1);

   // Local node transforms compose from the root down.
   instance.setLocalNodeTransforms(true);
   // Each transform now counts as relative to its parent, so node 1 stands at the root's (0, 5, 0)
   // plus its own (1, 0, 0).
   Matrix4F arm;
   instance.getNodeTransform(arm, 1);
   EXPECT_EQ(arm.getPosition(), (Point3F{1, 5, 0}));
   // Resets the node and its ancestors. If node 1 alone were reset, the root would still place it
   // at (0, 5, 0).
   instance.resetNodeChain(1);
   instance.getNodeTransform(arm, 1);
   EXPECT_EQ(arm.getPosition(), Point3F());
   EXPECT_EQ(TSShapeInstance::getNodeWorldPosition(instance.nodeTransforms[2], Matrix4F(), {2, 2, 2}),
             (Point3F{-2, 0, 0}));
}

TEST_F(ShapeInstance, DetailByPixelSize)
{
   TSShapeInstance instance(withDetails({100, 50, 20}), false);
   shape->smallestVisibleSize = 5;
   struct Case
   {
      F32 pixels;
      S32 detail;
      F32 intra;
   };
   // The fraction tells how far the size lies between a detail's own size and that of its finer
   // neighbour: 80 gives (80 - 50) / (100 - 50) = 0.6, and 30 gives (30 - 20) / (50 - 20) = 1/3. A
   // size of 4 is below the smallest visible 5, so nothing is shown.
   const Case cases[] = {{80, 1, 0.6f}, {150, 0, 0.5f}, {4, -1, 0}, {30, 2, 1.0f / 3}, {25, 2, 1.0f / 6}};
   for (const Case& c : cases)
   {
      EXPECT_EQ(instance.selectDetailByPixelSize(c.pixels), c.detail) << c.pixels;
      EXPECT_NEAR(instance.getDetailIntraDL(), c.intra, 1e-5f) << c.pixels;
   }
   instance.selectDetailByPixelSize(80);
   instance.selectDetailByPixelSize(60);
   EXPECT_EQ(instance.getCurrentDetail(), 1);

   // On the edges: a detail takes the sizes above its own up to and with its
   // finer neighbour's, from any previous choice; the smallest visible size
   // itself shows nothing.
   struct Edge
   {
      S32 from;
      F32 pixels;
      S32 detail;
      F32 intra;
   };
   const Edge edges[] = {
      {-1, 100, 1, 1.0f}, {1, 100, 1, 1.0f}, {0, 100, 1, 1.0f}, {-1, 50, 2, 1.0f},
      {1, 50, 2, 1.0f},   {2, 50, 2, 1.0f},  {2, 5, -1, 0},     {-1, 5.001f, 2, 0},
   };
   for (const Edge& e : edges)
   {
      instance.setCurrentDetail(e.from, 0.5f);
      EXPECT_EQ(instance.selectDetailByPixelSize(e.pixels), e.detail) << e.pixels << " from " << e.from;
      EXPECT_NEAR(instance.getDetailIntraDL(), e.intra, 1e-4f) << e.pixels << " from " << e.from;
   }

   TSShapeInstance collision(withDetails({100, 50, -1}), false);
   shape->smallestVisibleSize = 5;
   // 10 pixels is below both visible sizes but above the limit of 5, so the coarsest visible
   // detail stays in use.
   EXPECT_EQ(collision.selectDetailByPixelSize(10), 1) << "never the collision detail";

   TSShapeInstance close(withDetails({50.005f, 50}), false);
   shape->smallestVisibleSize = 5;
   // The sizes differ by only 0.005. Plain interpolation would give about 0.001 / 0.005 = 0.2, but
   // so narrow a gap counts as fully at the detail, with a fraction of 1.
   EXPECT_EQ(close.selectDetailByPixelSize(50.001f), 1);
   EXPECT_EQ(close.getDetailIntraDL(), 1.0f);

   TSShapeInstance skipped(withDetails({100, 50, 20}), false);
   shape->smallestVisibleSize = 5;
   // The skip count is static and acts on all instances, so it has to go back to 0 at the end or
   // later tests would select other details. Here it moves the choice from detail 0 to 1.
   TSShapeInstance::smSkipCount = 1;
   EXPECT_EQ(skipped.selectDetailByPixelSize(150), 1);
   EXPECT_EQ(skipped.getDetailIntraDL(), 1.0f);
   TSShapeInstance::smSkipCount = 0;
}

TEST_F(ShapeInstance, DetailByError)
{
   TSShapeInstance instance(withDetails({100, 50, 20}, {0.1f, 0.5f, 1.0f}), false);
   ASSERT_EQ(shape->smallestVisibleDetail, 2);
   // The expected limits are ten times each detail's error, so 1, 5 and 10, with 200 as the upper
   // end for the coarsest. A tolerance of 15 lies between 10 and 200 and keeps detail 2, while 6
   // lies between 5 and 10 and needs detail 1.
   EXPECT_EQ(instance.selectDetailByError(300), 2) << "above 200 x the coarsest error";
   EXPECT_EQ(instance.getDetailIntraDL(), 0.0f);
   EXPECT_EQ(instance.selectDetailByError(15), 2);
   EXPECT_NEAR(instance.getDetailIntraDL(), 1 - (15.0f - 10) / (200 - 10), 1e-5f);
   EXPECT_EQ(instance.selectDetailByError(6), 1);
   EXPECT_NEAR(instance.getDetailIntraDL(), 1 - (6.0f - 5) / (10 - 5), 1e-5f);
   // No detail meets the tolerance: the finest, not detail 1.
   EXPECT_EQ(instance.selectDetailByError(0.5f), 0);
   // 0.5 is below even the finest detail's limit of 10 x 0.1 = 1.
   EXPECT_EQ(instance.getDetailIntraDL(), 1.0f);
   TSShapeInstance single(withDetails({100}, {1.0f}), false);
   EXPECT_EQ(single.selectDetailByError(0.5f), 0) << "a one-detail shape has no detail 1";
}

TEST_F(ShapeInstance, CollisionMeshNames)
{
   ShapeDesc d;
   d.addNode("root", -1);
   d.addObject("LOSbox", 0, {makeBox({1, 1, 1}), makeBox({1, 1, 1})});
   d.addObject("loscolBox", 0, {makeBox({1, 1, 1}), makeBox({1, 1, 1})});
   d.addDetail("detail1", 1, 0);
   d.addDetail("Collision-3", -1, 1);
   d.finish();
   testSupport::ConsoleCapture capture;
   TSShapeInstance instance(load(d), false);
   // One warning for two objects: loscolBox passes because the prefix test ignores case, and
   // LOSbox is reported for the collision detail alone. The "detail level 1" in the text is the
   // index of Collision-3, not the detail named detail1.
   EXPECT_EQ(capture.count("Collision mesh names should start with Col or LOSCol"), 1u);
   EXPECT_TRUE(capture.mentions("encountered 'LOSbox' in detail level 1"));
}
