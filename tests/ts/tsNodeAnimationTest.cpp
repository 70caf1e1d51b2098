// Node animation and the detail driver: the pose from defaults, threads,
// node control, transitions, scales and blends; ground motion; object
// visibility, mesh and material frames and IFL frames.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "instanceTest.h"
#include "support/testSupport.h"
#include "ts/tsShapeInstance.h"

using namespace shapeWriter;
using shapeFixtures::SequenceBuilder;
using Seq = TSShape::Sequence;

namespace
{
// A z rotation key of +90 degrees takes the child offset (0, 1, 0) to (1, 0, 0)
// in the engine's quaternion convention.
constexpr F32 Quarter = 1.5707964f;

// Tests describe a shape, build it and its instance with make, play sequences and read the pose
// back. The helpers work on that one instance, so threads started by play add up until a test
// deletes them.
class NodeAnimation : public shapeFixtures::InstanceTest
{
protected:
   /// The shape-space origin of a node after animating detail 0.
   Point3F origin(S32 node)
   {
      // Animating first matters: the node transforms hold the result of the last animation, not of
      // the latest thread change.
      instance->animateDetail(0);
      return instance->nodeTransforms[size_t(node)].getPosition();
   }
   TSAnimThread* play(S32 sequence, F32 position)
   {
      TSAnimThread* t = instance->createThread();
      instance->setThreadSequence(t, sequence, position);
      return t;
   }
};

void expectNear(const Point3F& a, const Point3F& b, const char* what, F32 tolerance = 2e-4f)
{
   EXPECT_NEAR(a.x, b.x, tolerance) << what;
   EXPECT_NEAR(a.y, b.y, tolerance) << what;
   EXPECT_NEAR(a.z, b.z, tolerance) << what;
}
} // namespace

TEST_F(NodeAnimation, PoseFromThreadsAndNodeControl)
{
   ShapeDesc d = shapeFixtures::chainShape();
   // The order of these lines sets the sequence numbers used in the cases: turn is 0, halfTurn 1,
   // move 2, grow 3 and nudge 4. The last argument is the priority, 5 here against 0 for halfTurn
   // on the same node.
   SequenceBuilder(d, "turn", 2, 1.0f, 0, 5).rotate(1, {0, Quarter});
   SequenceBuilder(d, "halfTurn", 2, 1.0f, 0, 0).rotate(1, {3.14159265f, 3.14159265f});
   SequenceBuilder(d, "move", 2, 1.0f).translate(1, {{1, 0, 0}, {5, 6, 7}});
   SequenceBuilder(d, "grow", 2, 1.0f).scale(1, {1, 2});
   SequenceBuilder(d, "nudge", 2, 1.0f, Seq::Blend).translate(3, {{2, 0, 0}, {2, 0, 0}});
   make(d);

   struct Case
   {
      const char* what;
      std::vector<std::pair<S32, F32>> threads; // sequence, position
      U32 upperControl;
      Point3F lower; // the origin of node 2 (under upper, at 0 1 0)
      Point3F side;  // the origin of node 3
   };
   // Node 1 sits at (1, 0, 0) and node 2 is offset from it by (0, 1, 0). A quarter turn makes that
   // offset (1, 0, 0), giving (2, 0, 0); had halfTurn won, the result would be (1, -1, 0). Moving
   // node 1 gives (5, 6, 7) + (0, 1, 0) = (5, 7, 7), and with x masked its x stays 1. Scaling by 2
   // stretches the offset to (0, 2, 0), giving (1, 2, 0).
   const Case cases[] = {
      {"default pose", {}, 0, {1, 1, 0}, {0, 0, 1}},
      {"rotated upper", {{0, 1.0f}}, 0, {2, 0, 0}, {0, 0, 1}},
      {"halfway key", {{0, 0.5f}}, 0, {1 + std::sqrt(0.5f), std::sqrt(0.5f), 0}, {0, 0, 1}},
      {"rotation masked", {{0, 1.0f}}, TSShapeInstance::MaskNodeRotation, {1, 1, 0}, {0, 0, 1}},
      {"priority wins whatever the order", {{1, 1.0f}, {0, 1.0f}}, 0, {2, 0, 0}, {0, 0, 1}},
      {"translation", {{2, 1.0f}}, 0, {5, 7, 7}, {0, 0, 1}},
      {"x position masked", {{2, 1.0f}}, TSShapeInstance::MaskNodePosX, {1, 7, 7}, {0, 0, 1}},
      {"uniform scale on an aligned shape", {{3, 1.0f}}, 0, {1, 2, 0}, {0, 0, 1}},
      {"blend delta on top", {{4, 0.0f}}, 0, {1, 1, 0}, {2, 0, 1}},
   };
   for (const Case& c : cases)
   {
      // The instance is shared by the cases, so earlier threads go first. Thread 0 is deleted
      // repeatedly because the list shrinks each time.
      while (instance->getThreadCount())
         instance->deleteThread(instance->getThread(0));
      // Set even when 0, which clears the mask of the case before.
      instance->setNodeControlFlags(1, c.upperControl);
      for (const auto& [sequence, position] : c.threads)
         play(sequence, position);
      expectNear(origin(2), c.lower, c.what);
      expectNear(origin(3), c.side, c.what);
   }
   EXPECT_EQ(shape->flags & TSShape::ScaleKindMask, 2u) << "the shape stays aligned-scaled";
}

TEST_F(NodeAnimation, HandsOffAndCallbackNodes)
{
   ShapeDesc d = shapeFixtures::chainShape();
   SequenceBuilder(d, "turn", 2, 1.0f).rotate(1, {Quarter, Quarter});
   SequenceBuilder(d, "nudge", 2, 1.0f, Seq::Blend).translate(1, {{0, 0, 1}, {0, 0, 1}});
   TSShapeInstance* si = make(d);
   play(0, 0);
   si->setNodeControlFlags(1, TSShapeInstance::MaskNodeHandsOff);
   // The application writes the parent-relative transform before every animation.
   si->nodeTransforms[1] = Matrix4F();
   si->nodeTransforms[1].setPosition({3, 0, 0});
   // Only the written offset counts: (3, 0, 0) + (0, 1, 0). If the turn still acted on node 1,
   // this would be (4, 0, 0).
   expectNear(origin(2), {3, 1, 0}, "threads leave a hands-off node alone");
   // Blend deltas still apply to it (hands-off implies blend disabled: none here).
   play(1, 0);
   si->nodeTransforms[1] = Matrix4F();
   // Written again because animating replaced the parent-relative transform with the shape-space
   // one.
   si->nodeTransforms[1].setPosition({3, 0, 0});
   // A direct write to a node transform marks nothing as changed, so the sub-shape is marked dirty
   // by hand to have the nodes computed again.
   si->setDirty(TSShapeInstance::AllDirtyMask);
   // Had the nudge been applied, z would be 1.
   expectNear(origin(1), {3, 0, 0}, "blend disabled by hands-off");

   si->setNodeControlFlags(1, 0);
   si->setNodeControlFlags(3, TSShapeInstance::MaskNodeCallback);
   // The lambda captures nothing and gets its factor through the data pointer, so the variable
   // behind it must outlive each animation that may call it. For node 3 it writes z = 3 x 3 = 9.
   si->nodeCallback = [](TSShapeInstance*, Matrix4F& m, S32 node, void* data) {
      m.setPosition({0, 0, F32(node) * *static_cast<F32*>(data)});
   };
   F32 factor = 3;
   si->nodeCallbackData = &factor;
   expectNear(origin(3), {0, 0, 9}, "callback fills the parent-relative transform");
   // Back under thread control, node 1 has its default (1, 0, 0) plus the nudge (0, 0, 1).
   expectNear(origin(1), {1, 0, 1}, "blend applies once hands-off is cleared");
}

TEST_F(NodeAnimation, TransitionBlendsFromTheCapturedPose)
{
   ShapeDesc d = shapeFixtures::chainShape();
   SequenceBuilder(d, "rest", 2, 1.0f).rotate(1, {0, 0});
   SequenceBuilder(d, "turned", 2, 1.0f).rotate(1, {Quarter, Quarter});
   TSShapeInstance* si = make(d);
   TSAnimThread* t = play(0, 0);
   // Called for its effect, not its result: it animates the first sequence, so that there is a
   // current pose for the transition to start from.
   origin(2);
   si->blendToSequence(t, 1, 0, 1.0f, false);
   // Half of the one-second transition: the quarter turn is at 45 degrees, so node 2's offset is
   // (sin 45, cos 45), about (0.707, 0.707).
   si->advanceThread(t, 0.5f);
   expectNear(origin(2), {1 + std::sqrt(0.5f), std::sqrt(0.5f), 0}, "halfway between the poses");
   // 0.5 + 0.6 passes the transition's length of 1, which ends it.
   si->advanceThread(t, 0.6f);
   EXPECT_FALSE(si->isThreadInTransition(t));
   expectNear(origin(2), {2, 0, 0}, "the new sequence alone");
}

TEST_F(NodeAnimation, GroundMotionAcrossLoops)
{
   ShapeDesc d = shapeFixtures::chainShape();
   // Two ground frames, at y 1 and y 2, so a full loop carries the shape forward by 2.
   SequenceBuilder(d, "walk", 2, 1.0f, Seq::Cyclic | Seq::MakePath).rotate(1, {0, 0}).ground({{0, 1, 0}, {0, 2, 0}});
   TSShapeInstance* si = make(d);
   TSAnimThread* t = play(0, 0.5f);
   struct Case
   {
      F32 delta;
      F32 forward; // ground y after the step
   };
   // One loop moves 2; positions map to frames as 2 x p x 0.999999.
   const Case cases[] = {{0.25f, 0.5f}, {2.0f, 4.0f}, {-2.0f, -4.0f}, {-0.25f, -0.5f}};
   // The thread is not reset between cases: its position goes from 0.5 to 0.75, stays there after
   // two loops forward and two back, then returns to 0.5. The steps cover motion inside a loop and
   // across its end, in both directions.
   for (const Case& c : cases)
   {
      t->advancePosition(c.delta);
      si->computeGroundTransform();
      expectNear(si->groundTransform.getPosition(), {0, c.forward, 0}, "ground", 1e-4f);
      // Computing the ground transform uses up the path travelled, so the next step starts from
      // nothing instead of adding to this one.
      EXPECT_EQ(t->pathStart, t->pathEnd);
   }
   Matrix4F byTime;
   // The sequence lasts one second, so 0 to 0.5 seconds is half a loop, a distance of 1.
   si->getGroundTransformByTime(t, 0.0f, 0.5f, byTime);
   expectNear(byTime.getPosition(), {0, 1, 0}, "by time", 1e-4f);
}

TEST_F(NodeAnimation, ObjectVisibilityAndFrames)
{
   ShapeDesc d = shapeFixtures::chainShape();
   d.defaultVisibility = {1, 0, 1, 1}; // ignored without a default sequence
   SequenceBuilder(d, "fade", 2, 1.0f).visibility(1, {0.3f, 1.0f});
   // The first list holds mesh frames and the second material frames. Object 2 is given no
   // material frames, which is checked at the end.
   SequenceBuilder(d, "flip", 2, 1.0f).frames(1, {3, 7}, {4, 8}).frames(2, {5, 9});
   TSShapeInstance* si = make(d);
   si->animateDetail(0);
   for (const auto& mo : si->meshObjects)
      EXPECT_EQ(mo.visibility, 1.0f) << "no thread: all visible";

   TSAnimThread* t = play(0, 0);
   si->animateDetail(0);
   const F32 hidden[] = {1, 0, 0, 1}; // upper's key 0.3 hides it and its child's object
   for (size_t o = 0; o < 4; o++)
      EXPECT_EQ(si->meshObjects[o].visibility, hidden[o]) << o;

   // Frames are picked, not interpolated: with two keys, position 0.4 still belongs to the first
   // and 0.5 already to the second.
   si->setThreadSequence(t, 1, 0.4f);
   si->animateDetail(0);
   EXPECT_EQ(si->meshObjects[1].frame, 3);
   EXPECT_EQ(si->meshObjects[1].matFrame, 4);
   EXPECT_EQ(si->meshObjects[2].frame, 5);
   // The new sequence does not animate visibility, so the object hidden by the fade returns to its
   // default.
   EXPECT_EQ(si->meshObjects[1].visibility, 1.0f);
   si->setThreadPos(t, 0.5f); // key position 0.5: the second key
   si->animateDetail(0);
   EXPECT_EQ(si->meshObjects[1].frame, 7);
   EXPECT_EQ(si->meshObjects[1].matFrame, 8);
   EXPECT_EQ(si->meshObjects[2].frame, 9);
   EXPECT_EQ(si->meshObjects[2].matFrame, 0) << "not material-animated: the default";
   EXPECT_EQ(si->getDirty(0), 0u);
}

TEST_F(NodeAnimation, IflFramesFollowTheSequenceTime)
{
   ShapeDesc d = shapeFixtures::chainShape();
   d.materials.push_back(MaterialDesc{"flames.ifl", TSMaterialList::MatIflSlot});
   TSShape::IflMaterial flames;
   flames.nameIndex = d.name("flames.ifl");
   flames.materialSlot = 1;
   d.iflMaterials.push_back(flames);
   SequenceBuilder(d, "burn", 2, 1.0f).ifl(0);
   TSShapeInstance* si = make(d);
   // End times are running totals: frame 1 lasts from 0.1 to 0.2 and the whole cycle takes 0.3.
   // They are filled in by hand, along with the frame count and the instance entry below.
   shape->iflFrameEndTimes = {0.1f, 0.2f, 0.3f};
   shape->iflMaterials[0].numFrames = 3;
   // Starting at -1 shows that a result of 0 was really written. The entry points into the shape's
   // material vector, which must not be resized while it is in use.
   si->iflInstances.push_back({&shape->iflMaterials[0], -1});
   TSAnimThread* t = play(0, 0);
   // Times wrap at 0.3: 0.35 becomes 0.05, frame 0, and 0.55 becomes 0.25, frame 2. A time equal
   // to an end, 0.2, still belongs to the frame that ends there. The sequence lasts one second, so
   // positions equal seconds.
   const std::pair<F32, S32> cases[] = {{0.35f, 0}, {0.2f, 1}, {0.25f, 2}, {0.05f, 0}, {0.55f, 2}};
   for (const auto& [time, frame] : cases)
   {
      si->setThreadSequence(t, 0, time);
      si->animateDetail(0);
      EXPECT_EQ(si->iflInstances[0].frame, frame) << time;
   }
}

TEST_F(NodeAnimation, DetailDriver)
{
   ShapeDesc d = shapeFixtures::chainShape();
   d.details.push_back(d.details.back());
   d.details.back().subShapeIndex = -1; // a billboard detail
   d.details.back().size = 10;
   // Created first and with the higher priority, yet expected second below: being a blend outranks
   // both.
   SequenceBuilder(d, "blended", 2, 1.0f, Seq::Blend, 10).rotate(1, {0, 0});
   SequenceBuilder(d, "plain", 2, 1.0f, 0, 0).rotate(1, {0, 0});
   TSShapeInstance* si = make(d);
   TSAnimThread* blend = play(0, 0);
   TSAnimThread* plain = play(1, 0);
   si->animateDetail(2);
   EXPECT_EQ(si->getDirty(0), U32(TSShapeInstance::AllDirtyMask)) << "a billboard detail animates nothing";
   // No detail is selected, so animating the current one must leave the dirty flags as they are.
   si->setCurrentDetail(-1);
   si->animateCurrentDetail();
   EXPECT_EQ(si->getDirty(0), U32(TSShapeInstance::AllDirtyMask));
   si->animateDetail(0);
   EXPECT_EQ(si->getThread(0), plain) << "non-blend threads first";
   EXPECT_EQ(si->getThread(1), blend);
   // The nodes are clean after the animation above; only visibility is marked. Neither call below
   // may clear that mark, since both deal with nodes alone.
   si->setDirty(TSShapeInstance::VisDirty);
   si->animateAllDetails(false);
   EXPECT_EQ(si->getDirty(0), U32(TSShapeInstance::VisDirty)) << "only sub-shapes that need their nodes";
   si->updateNodeTransforms(true);
   EXPECT_EQ(si->getDirty(0), U32(TSShapeInstance::VisDirty));
}
