// The physics ray cast, the fixed step with its hooks and contacts, and the
// debug tools (space dump, console functions, drawing).
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "dgl/glRecorder.h"
#include "odeTestSupport.h"

using namespace odeTest;
using sceneTest::BoxObject;
using sceneTest::p3;
using consoleTest::CapturePrints;

namespace
{
/// A box object that logs its physics hooks and can refuse contacts.
class HookedObject : public BoxObject
{
public:
   std::vector<F32> preSteps;
   std::vector<F32> postSteps;
   struct Contact
   {
      dGeomID other;
      bool first;
   };
   std::vector<Contact> contacts;
   bool keepContacts = true;
   bool unregisterInHook = false;

   void prePhysicsStep(F32 step) override
   {
      preSteps.push_back(step);
      if (unregisterInHook)
         odeUnregisterPhysicsObject(this);
   }
   void postPhysicsStep(F32 step) override { postSteps.push_back(step); }
   bool onPhysicsContact(dContact*, dGeomID other, bool first) override
   {
      contacts.push_back({other, first});
      return keepContacts;
   }
   size_t contactsWith(dGeomID other) const
   {
      size_t n = 0;
      for (const Contact& c : contacts)
         n += c.other == other;
      return n;
   }
};

/// Empties the step's accumulator (it is never reset): an update of more than
/// five steps leaves (almost) nothing.
void drainAccumulator() { odeStepWorld(1.0f); }
} // namespace

// ---- the ray cast ----------------------------------------------------------------------------------

TEST(OdeRayCast, ReportsTheNearestHitFacingTheRay)
{
   BoxObject nearOwner, farOwner;
   Geoms geoms;
   dGeomID nearBox = geoms.box({0, 0, 5}, {2, 2, 2}, 0x2, 0, &nearOwner);
   geoms.box({0, 0, 10}, {2, 2, 2}, 0x2, 0, &farOwner);
   const Point3F start{0, 0, 0}, end{0, 0, 20};
   RayInfo info;
   ASSERT_TRUE(odeRayCast(&info, &start, &end, 0xff));
   EXPECT_EQ(info.object, &nearOwner);
   EXPECT_EQ(info.geom, nearBox);
   EXPECT_EQ(info.categoryBits, 0x2u);
   EXPECT_NEAR(info.distance, 4, 1e-5);
   EXPECT_NEAR(info.point.z, 4, 1e-5);
   EXPECT_NEAR(info.normal.z, -1, 1e-5);

   // From the other side the far box is the near one.
   RayInfo back;
   ASSERT_TRUE(odeRayCast(&back, &end, &start, 0xff));
   EXPECT_EQ(back.object, &farOwner);
   EXPECT_NEAR(back.distance, 9, 1e-5);
}

TEST(OdeRayCast, MasksSpacesAndMisses)
{
   Geoms geoms;
   dGeomID context = geoms.box({0, 0, 2}, {1, 1, 1}, 0x20000);
   dGeomID hard = geoms.box({0, 0, 1}, {1, 1, 1}, 0x2 | 0x40000); // a hard collidee despite its ignored bit
   geoms.box({0, 0, 0.5f}, {1, 1, 1}, 0x40000);                    // Ignored: never searched
   dGeomID surface = geoms.box({0, 0, 4}, {1, 1, 1}, 0x4);
   struct Case
   {
      U32 mask;
      dGeomID expected; // null: a miss
   };
   const Case cases[] = {
      {0x20000, context},
      {0x302ff & ~0x2u, context},
      {0x4, surface},
      {0x40000, hard}, // the nearer Ignored geom is passed over
      {0x0, nullptr},
      {0x100, nullptr},
   };
   const Point3F start{0, 0, -5}, end{0, 0, 10};
   for (const Case& c : cases)
   {
      SCOPED_TRACE(testing::Message() << std::hex << c.mask);
      RayInfo info;
      info.categoryBits = 0xdead;
      info.distance = -7;
      info.point = {1, 2, 3};
      const bool hit = odeRayCast(&info, &start, &end, c.mask);
      EXPECT_EQ(hit, c.expected != nullptr);
      if (hit)
         EXPECT_EQ(info.geom, c.expected);
      else
      {
         // A miss leaves the record as it was.
         EXPECT_EQ(info.categoryBits, 0xdeadu);
         EXPECT_EQ(info.distance, -7);
         EXPECT_EQ(info.point, p3(1, 2, 3));
         EXPECT_EQ(info.geom, nullptr);
      }
   }
   RayInfo info;
   EXPECT_FALSE(odeRayCast(&info, &start, &start, 0xffffffff)) << "a segment of no length has no direction";
}

TEST(OdeRayCast, EqualDepthsGoToTheSpaceSearchedFirst)
{
   struct Case
   {
      U32 firstCategory, secondCategory; // the first is expected
   };
   // Soft collidees, then hard collidees, then contexts, then colliders.
   const Case cases[] = {
      {0x400000, 0x2},
      {0x2, 0x20000},
      {0x20000, 0},
   };
   for (const Case& c : cases)
   {
      Geoms geoms;
      dGeomID expected = geoms.box({0, 0, 3}, {2, 2, 2}, c.firstCategory);
      // Made second so the library's own order cannot decide; a collider when no category is given.
      dGeomID other = geoms.box({0, 0, 3}, {2, 2, 2}, c.secondCategory ? c.secondCategory : 0x20000,
                                c.secondCategory ? 0 : 0x1);
      ASSERT_NE(spaceOf(expected), spaceOf(other));
      const Point3F start{0, 0, 0}, end{0, 0, 10};
      RayInfo info;
      ASSERT_TRUE(odeRayCast(&info, &start, &end, c.firstCategory | c.secondCategory | 0x20000));
      EXPECT_EQ(info.geom, expected) << std::hex << c.firstCategory;
   }
}

// The contact buffer holds 64: once the first space fills it the others are
// skipped (the library refuses a request for no contacts).
TEST(OdeRayCast, AFullBufferSkipsTheLaterSpaces)
{
   Geoms geoms;
   for (U32 i = 0; i < OdeRayMaxContacts + 6; i++)
      geoms.box({0, 0, 10 + F32(i)}, {0.5f, 0.5f, 0.5f}, 0x400000);
   dGeomID nearerHard = geoms.box({0, 0, 2}, {1, 1, 1}, 0x2);
   const Point3F start{0, 0, 0}, end{0, 0, 100};
   RayInfo info;
   ASSERT_TRUE(odeRayCast(&info, &start, &end, 0x400002));
   EXPECT_NE(info.geom, nearerHard);
   EXPECT_EQ(info.categoryBits, 0x400000u);
}

TEST_F(OdeSceneTest, SetTransformOnGroundLandsOnAStaticBox)
{
   placeWithBits({0, 0, 0}, {-5, -5, -1}, {5, 5, 0}, 0x2);
   // The mover's own box has no category: the casts never find it.
   BoxObject* mover = placeWithBits({0, 0, 10}, {-1, -1, 0}, {1, 1, 2}, 0);
   struct Case
   {
      const char* transform;
      Point3F expected;
   };
   const Case cases[] = {
      {"1 2 3", {1, 2, 0}},       // cast down finds the top
      {"1 2 -2", {1, 2, -1}},     // below the ground: the down cast misses, the up cast finds its bottom
      {"20 0 3", {20, 0, 3}},     // nothing below: the position stays
      {"0 0 7", {0, 0, 7}},       // beyond the 6 units searched
   };
   for (const Case& c : cases)
   {
      SCOPED_TRACE(c.transform);
      simTest::callMethod(mover, "setTransformOnGround", {c.transform});
      const Point3F p = mover->getPosition();
      EXPECT_NEAR(p.x, c.expected.x, 1e-4);
      EXPECT_NEAR(p.y, c.expected.y, 1e-4);
      EXPECT_NEAR(p.z, c.expected.z, 1e-4);
   }
}

// ---- the fixed step -------------------------------------------------------------------------------

TEST_F(OdeSceneTest, TheAccumulatorRunsWholeStepsAtMostFive)
{
   struct Case
   {
      std::vector<F32> updates;
      std::vector<size_t> stepsPerUpdate;
      F32 left;
   };
   const Case cases[] = {
      {{0.010f, 0.010f}, {0, 1}, 0.0033333f},
      {{1.0f}, {5}, 0},
      {{0.016666668f, 0.016666668f}, {0, 1}, 0.016666668f},
      {{0.051f}, {3}, 0.051f - 3 * OdeStepSeconds},
      {{0.0f}, {0}, 0},
   };
   HookedObject* object = new HookedObject;
   ASSERT_TRUE(object->registerObject());
   odeRegisterPhysicsObject(object);
   for (const Case& c : cases)
   {
      drainAccumulator();
      for (size_t i = 0; i < c.updates.size(); i++)
      {
         object->preSteps.clear();
         object->postSteps.clear();
         odeStepWorld(c.updates[i]);
         EXPECT_EQ(object->preSteps.size(), c.stepsPerUpdate[i]) << "update " << i << " of " << c.updates[0];
         EXPECT_EQ(object->postSteps.size(), c.stepsPerUpdate[i] ? 1u : 0u);
         if (!object->postSteps.empty())
            EXPECT_FLOAT_EQ(object->postSteps[0], F32(c.stepsPerUpdate[i]) * OdeStepSeconds);
      }
      EXPECT_NEAR(odeGetStepAccumulator(), c.left, 1e-6) << c.updates[0];
   }
   object->deleteObject();
}

TEST_F(OdeSceneTest, StepHooksReachRegisteredEnabledObjectsInOrder)
{
   HookedObject* a = new HookedObject;
   HookedObject* b = new HookedObject;
   HookedObject* disabled = new HookedObject;
   for (HookedObject* o : {a, b, disabled})
   {
      ASSERT_TRUE(o->registerObject());
      odeRegisterPhysicsObject(o);
   }
   odeRegisterPhysicsObject(a); // once only
   EXPECT_EQ(odeGetRegisteredObjects().size(), 3u);
   disabled->setPhysicsEnabled(false);

   drainAccumulator();
   a->preSteps.clear();
   b->preSteps.clear();
   b->postSteps.clear();
   a->unregisterInHook = true;
   odeStepWorld(0.051f);
   // a left the list in its first hook; b still had all its calls.
   EXPECT_EQ(a->preSteps.size(), 1u);
   EXPECT_FALSE(a->isPhysicsStepRegistered());
   EXPECT_EQ(b->preSteps.size(), 3u);
   EXPECT_EQ(b->postSteps.size(), 1u);
   EXPECT_TRUE(disabled->preSteps.empty());
   EXPECT_TRUE(disabled->postSteps.empty());
   EXPECT_EQ(odeGetRegisteredObjects().size(), 2u);
   EXPECT_EQ(odeGetRegisteredObjects()[0], b);

   odeUnregisterPhysicsObject(a); // not in the list: nothing happens
   EXPECT_EQ(odeGetRegisteredObjects().size(), 2u);
   for (HookedObject* o : {a, b, disabled})
      o->deleteObject();
}

namespace
{
/// A box object under a body: copies the body's pose after every update.
class FallingObject : public HookedObject
{
public:
   OdeGeomPair pair;
   std::vector<F32> heights;

   void postPhysicsStep(F32 step) override
   {
      HookedObject::postPhysicsStep(step);
      Matrix4F pose;
      OdeTransform::set(pose, dBodyGetPosition(pair.getBody()), dBodyGetRotation(pair.getBody()));
      // The pose must not be pushed back into the geom it came from.
      setPhysicsEnabled(false);
      setTransform(pose);
      setPhysicsEnabled(true);
      heights.push_back(getPosition().z);
   }
};

/// A unit box on a body at height z over a ground box whose top is z = 0;
/// it collides with the ground and keeps or refuses its contacts.
FallingObject* dropOntoGround(F32 z, bool keepContacts)
{
   FallingObject* body = new FallingObject;
   body->setObjBox({{-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}});
   body->setTransform(sceneTest::translation({0, 0, z}));
   body->setCollideBits(0x2);
   body->keepContacts = keepContacts;
   EXPECT_TRUE(body->registerObject());
   body->pair.create(body, OdeGeomPair::Box, 1);
   odeRegisterPhysicsObject(body);
   return body;
}
} // namespace

TEST_F(OdeSceneTest, ABodyFallsAndComesToRestOnTheGround)
{
   placeWithBits({0, 0, 0}, {-5, -5, -1}, {5, 5, 0}, 0x2);
   FallingObject* body = dropOntoGround(4, true);
   EXPECT_EQ(spaceOf(body->pair.getGeom()), OdeSpace::Colliders);

   for (U32 i = 0; i < 60; i++)
      odeStepWorld(0.05f);
   ASSERT_GE(body->heights.size(), 10u);
   EXPECT_LT(body->heights[1], body->heights[0]);
   EXPECT_LT(body->heights[4], body->heights[3]);
   // On top of the ground box: its centre about half a unit up.
   EXPECT_NEAR(body->heights.back(), 0.5f, 0.1f);
   body->deleteObject();
}

TEST_F(OdeSceneTest, ARefusedContactMakesNoJoint)
{
   placeWithBits({0, 0, 0}, {-5, -5, -1}, {5, 5, 0}, 0x2);
   FallingObject* body = dropOntoGround(0.5f, false);
   for (U32 i = 0; i < 10; i++)
      odeStepWorld(0.05f);
   EXPECT_FALSE(body->contacts.empty());
   for (const HookedObject::Contact& c : body->contacts)
      EXPECT_TRUE(c.first);
   // Every contact refused: the body falls through the ground.
   EXPECT_LT(body->heights.back(), -1.0f);
   body->deleteObject();
}

TEST_F(OdeSceneTest, AContactTheFirstObjectRefusesNeverReachesTheSecond)
{
   HookedObject* one = new HookedObject;
   HookedObject* two = new HookedObject;
   for (HookedObject* o : {one, two})
   {
      o->setCategoryBits(0x2);
      o->setCollideBits(0x2);
      o->keepContacts = false;
      ASSERT_TRUE(o->registerObject());
      o->addToScene(); // overlapping unit boxes at the origin, both colliders
      odeRegisterPhysicsObject(o);
   }
   odeStepWorld(0.02f);
   const size_t total = one->contacts.size() + two->contacts.size();
   EXPECT_GT(total, 0u);
   for (HookedObject* o : {one, two})
      for (const HookedObject::Contact& c : o->contacts)
         EXPECT_TRUE(c.first) << "the second object was asked about a refused contact";
   one->deleteObject();
   two->deleteObject();
}

TEST_F(OdeSceneTest, SoftCollideesMeetTheCollidersOncePerUpdate)
{
   HookedObject* collider = new HookedObject;
   collider->setCollideBits(0x400002);
   ASSERT_TRUE(collider->registerObject());
   collider->addToScene();
   odeRegisterPhysicsObject(collider);
   BoxObject* soft = placeWithBits({0.5f, 0, 0}, {-1, -1, -1}, {1, 1, 1}, 0x400000);
   BoxObject* hard = placeWithBits({-0.5f, 0, 0}, {-1, -1, -1}, {1, 1, 1}, 0x2);
   ASSERT_EQ(spaceOf(soft->getPhysicsGeom()), OdeSpace::SoftCollidees);

   drainAccumulator();
   collider->contacts.clear();
   odeStepWorld(0.051f); // three steps
   const size_t softContacts = collider->contactsWith(soft->getPhysicsGeom());
   const size_t hardContacts = collider->contactsWith(hard->getPhysicsGeom());
   EXPECT_GT(softContacts, 0u);
   EXPECT_EQ(hardContacts, 3 * softContacts);
   for (SimObject* o : {static_cast<SimObject*>(collider), static_cast<SimObject*>(soft),
                        static_cast<SimObject*>(hard)})
      o->deleteObject();
}

// ---- console functions and debug tools -------------------------------------------------------------

TEST_F(OdeSceneTest, ConsoleFunctionsSetTheWorldAndTheRenderSwitch)
{
   const bool render = odeGetCollisionRender();
   simTest::call("todeToggleCollisionRender");
   EXPECT_EQ(odeGetCollisionRender(), !render);
   simTest::call("todeToggleCollisionRender", {"extra", "arguments"});
   EXPECT_EQ(odeGetCollisionRender(), render);

   const dReal cfm = dWorldGetCFM(odeGetWorld()), erp = dWorldGetERP(odeGetWorld());
   simTest::call("todeSet_CFM_ERP", {"0.001", "0.4"});
   EXPECT_NEAR(dWorldGetCFM(odeGetWorld()), 0.001, 1e-9);
   EXPECT_NEAR(dWorldGetERP(odeGetWorld()), 0.4, 1e-7);
   dWorldSetCFM(odeGetWorld(), cfm);
   dWorldSetERP(odeGetWorld(), erp);
}

TEST_F(OdeSceneTest, TheSpaceDumpListsEverySpaceAndItsGeoms)
{
   const std::vector<std::string> headings = {
      "ODE collision space dump:",
      "= Colliders ======================================================",
      "= Hard Collidees =================================================",
      "= Soft Collidees =================================================",
      "= Contexts =======================================================",
      "= Ignored =======================================================",
   };
   {
      CapturePrints prints;
      simTest::call("todeDumpCollisionSpace");
      std::vector<std::string> texts;
      for (const auto& line : prints.lines())
         texts.push_back(line.text);
      EXPECT_EQ(texts, headings);
   }

   BoxObject* object = placeWithBits({1, 2, 3}, {-1, -1, -1}, {1, 1, 1}, 0x2);
   object->assignName("DumpedBox");
   Geoms geoms;
   geoms.box({20000, 0, 0}, {1, 1, 1}, 0x20000);
   CapturePrints prints;
   simTest::call("todeDumpCollisionSpace");
   char address[64];
   std::snprintf(address, sizeof(address), "  0) id: %p", static_cast<void*>(object->getPhysicsGeom()));
   char owner[64];
   std::snprintf(owner, sizeof(owner), "     sceneobject: %p", static_cast<void*>(object));
   const std::vector<std::string> expected = {
      headings[0],
      headings[1],
      headings[2],
      address,
      "     type: Box",
      owner,
      "       name: DumpedBox",
      "       className: BoxObject",
      "       id: " + std::to_string(object->getId()),
      "       type: server",
      "     category bits: 0x00000002",
      "     collide bits: 0x00000000",
      "     pos: [ 1.0000, 2.0000 3.0000 ]",
      headings[3],
      headings[4],
   };
   ASSERT_GE(prints.lines().size(), expected.size());
   for (size_t i = 0; i < expected.size(); i++)
      EXPECT_EQ(prints.lines()[i].text, expected[i]) << i;
   // A position far out is printed as an error.
   EXPECT_EQ(prints.at(ConsoleLevelError), std::vector<std::string>{"     pos: [ 20000.0000, 0.0000 0.0000 ]"});
   object->deleteObject();
}

TEST_F(OdeSceneTest, GeomsDrawAtTheirPoseByTheirClass)
{
   BoxObject* object = placeWithBits({1, 2, 3}, {-1, -2, -3}, {1, 2, 3}, 0x2);
   ScopedGLRecorder recorder;
   const ColorF line{1, 0, 0, 1}, fill{0, 1, 0, 1};
   object->renderPhysicsGeom(line, true, fill);
   const std::vector<GLCall> matrices = GLRecorder::callsTo("glMultMatrixf");
   ASSERT_EQ(matrices.size(), 1u);
   const std::vector<F32> pose = matrices[0].floats();
   ASSERT_EQ(pose.size(), 16u);
   EXPECT_EQ(pose[12], 1); // column-major: the translation comes last
   EXPECT_EQ(pose[13], 2);
   EXPECT_EQ(pose[14], 3);
   const std::vector<GLCall> scales = GLRecorder::callsTo("glScalef");
   ASSERT_EQ(scales.size(), 1u);
   EXPECT_EQ(scales[0].floatArg(0), 1);
   EXPECT_EQ(scales[0].floatArg(1), 2);
   EXPECT_EQ(scales[0].floatArg(2), 3);
   size_t quads = 0, loops = 0;
   for (const GLCall& call : GLRecorder::callsTo("glBegin"))
      (call.enumArg(0) == GL_QUADS ? quads : loops)++;
   EXPECT_EQ(quads, 6u);
   EXPECT_EQ(loops, 6u);
   EXPECT_EQ(GLRecorder::count("glPushAttrib"), GLRecorder::count("glPopAttrib"));
   EXPECT_EQ(GLRecorder::count("glPushMatrix"), GLRecorder::count("glPopMatrix"));

   GLRecorder::clear();
   odeRenderCapsule(0.5f, 2, line, false, fill);
   std::vector<F32> lifts;
   for (const GLCall& call : GLRecorder::callsTo("glTranslatef"))
      lifts.push_back(call.floatArg(2));
   EXPECT_EQ(lifts, (std::vector<F32>{1, -1, -1}));
   EXPECT_EQ(GLRecorder::count("gluSphere"), 2u); // lines only
   ASSERT_EQ(GLRecorder::count("gluCylinder"), 1u);
   EXPECT_EQ(GLRecorder::callsTo("gluCylinder")[0].floatArg(3), 2);
   object->deleteObject();
}
