// The physics test objects over the real physics library: the capsule's
// size from the scale, the body placed, sized and stopped by field edits,
// the upright moments (a tilt, upright, reversed) and a tilted body
// righting itself, the tick copying the body back, the spawner's
// placements from a seeded rand, and missing shapes.
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "../../collision/odeTestSupport.h"
#include "core/fileStream.h"
#include "core/resManager.h"
#include "gui/editor/odeTestObj.h"
#include "math/mMathFn.h"
#include "shapeWriter.h"
#include "support/testSupport.h"

namespace
{
using sceneTest::translation;

/// A rotation of degrees about the x axis, placed at position.
Matrix4F tilted(F32 degrees, const Point3F& position)
{
   Matrix4F m;
   MathRoutines::eulerPointToMatrix({mDegToRad(degrees), 0, 0}, position, m);
   return m;
}

// The narrowing to F32 lets the tests compare with EXPECT_EQ: the small whole numbers they put in
// come back exactly.
Point3F toPoint(const dReal* v) { return {F32(v[0]), F32(v[1]), F32(v[2])}; }

// Gives each test freshly written cylinder and sphere shape files, because registering a test
// object fails when the cylinder cannot be loaded. Tests get their objects from spawn and remove
// them with deleteObject.
class OdeTestObjTest : public odeTest::OdeSceneTest
{
protected:
   void SetUp() override
   {
      OdeSceneTest::SetUp();
      ResourceMgr::GetShared()->RegisterType(".dts", TSShape::create, TSShape::loadResource);
      writeShape(ODETestObj::CylinderShapeName, shapeWriter::makeCylinder(1, 1, 8, {}, 0));
      writeShape(ODETestObj::SphereShapeName, shapeWriter::makeSphere(1, 4, 6, {}, 0));
   }
   void TearDown() override
   {
      // The scene goes down before the shared resource manager is released, the reverse of the
      // order in which SetUp brought them into use.
      OdeSceneTest::TearDown();
      ResourceMgr::ReleaseShared();
   }
   // Writes the smallest complete shape around one mesh: a root node, one object on it and one
   // detail level. The bounds are the same box for both meshes. A failed ASSERT_TRUE leaves this
   // helper only, so SetUp itself would carry on after it.
   static void writeShape(const char* path, const shapeWriter::MeshDesc& mesh)
   {
      shapeWriter::ShapeDesc d;
      d.radius = 1;
      d.bounds = {{-1, -1, -1}, {1, 1, 1}};
      d.addNode("root", -1);
      d.addObject("body", 0, {mesh});
      d.addDetail("detail0", 64, 0);
      d.finish();
      ASSERT_TRUE(testSupport::writeFile(writtenFilePath(path), shapeWriter::writeShape(d)));
   }
   /// A registered server test object at transform, scaled.
   ODETestObj* spawn(const Matrix4F& transform, const Point3F& scale = {0.5f, 0.5f, 1})
   {
      // The transform and scale are set after registration, so a spawned object also exercises the
      // setters on a registered object. The checks here use EXPECT because ASSERT cannot be used
      // in a function that returns a value.
      ODETestObj* object = new ODETestObj;
      EXPECT_TRUE(object->registerObject());
      object->setTransform(transform);
      object->setScale(scale);
      return object;
   }
   // Gives the z part of the body's own third axis in world space, which is the cosine of its
   // tilt: 1 upright, about 0.996 at 5 degrees, -1 upside down. A rising value therefore means the
   // body is righting itself.
   static F32 upness(const ODETestObj* object)
   {
      Point3F axes[3];
      odeMatrixToAxes(axes[0], axes[1], axes[2], dBodyGetRotation(object->getBody()));
      return axes[2].z;
   }
};

TEST_F(OdeTestObjTest, TheScaleMakesACapsuleOfRadiusXAndLengthZ)
{
   ODETestObj* object = spawn(translation({0, 0, 5}), {2, 7, 3});
   // The y scale of 7 is dropped and x takes its place, since a capsule has a single radius.
   EXPECT_EQ(object->getScale(), (Point3F{2, 2, 3}));
   ASSERT_TRUE(object->getBody());
   dReal radius = 0, length = 0;
   dGeomCapsuleGetParams(object->getPhysicsGeom(), &radius, &length);
   EXPECT_EQ(radius, 2);
   EXPECT_EQ(length, 3);
   dMass mass;
   dBodyGetMass(object->getBody(), &mass);
   // ODE's capsule length leaves out the round caps, so the volume is pi * r * r * (length + 4/3 *
   // r). With r 2 and length 3 that is pi * 4 * 5.667, about 71.2.
   EXPECT_NEAR(mass.mass, M_PI * 4 * (3 + 4.0 / 3 * 2), 1e-3) << "a capsule of density 1";
   EXPECT_EQ(U32(dGeomGetCategoryBits(object->getPhysicsGeom())), ODETestObj::PhysicsCategory);
   EXPECT_EQ(U32(dGeomGetCollideBits(object->getPhysicsGeom())), ODETestObj::PhysicsCollide);
   EXPECT_EQ(odeTest::spaceOf(object->getPhysicsGeom()), OdeSpace::Colliders);
   EXPECT_EQ(object->getType() & 0x2, 0x2u) << "an environment object";
   object->deleteObject();
}

TEST_F(OdeTestObjTest, EditingFieldsMovesAndResizesTheBodyAtRest)
{
   ODETestObj* object = spawn(translation({0, 0, 5}));
   // The body is set moving first, so the zero velocity found after the edit can only come from
   // the edit. The spin before the scale edit serves the same purpose.
   dBodySetLinearVel(object->getBody(), 1, 2, 3);
   object->setDataField(StringTable::insert("position"), nullptr, "4 5 6");
   EXPECT_EQ(toPoint(dBodyGetPosition(object->getBody())), (Point3F{4, 5, 6}));
   EXPECT_EQ(toPoint(dBodyGetLinearVel(object->getBody())), (Point3F{0, 0, 0})) << "put there at rest";
   dBodySetAngularVel(object->getBody(), 1, 0, 0);
   object->setDataField(StringTable::insert("scale"), nullptr, "1 9 2");
   dReal radius = 0, length = 0;
   dGeomCapsuleGetParams(object->getPhysicsGeom(), &radius, &length);
   EXPECT_EQ(radius, 1);
   EXPECT_EQ(length, 2);
   EXPECT_EQ(toPoint(dBodyGetAngularVel(object->getBody())), (Point3F{0, 0, 0}));
   object->deleteObject();
}

TEST_F(OdeTestObjTest, OnlyATiltedAxisGetsAnUprightMoment)
{
   const Point3F world[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
   const Point3F still{0, 0, 0};
   const F32 step = OdeStepSeconds;
   EXPECT_EQ(ODETestObj::uprightMoment(world, still, 2, step), still) << "upright: none";
   // A half turn about x, which flips y and z together and so remains a true rotation. The cross
   // product of an axis with its exact opposite is zero, so it names no direction in which to turn
   // back.
   const Point3F reversed[3] = {{1, 0, 0}, {0, -1, 0}, {0, 0, -1}};
   EXPECT_EQ(ODETestObj::uprightMoment(reversed, still, 2, step), still) << "exactly reversed axes: none";

   // A turn about x leaves the x axis where it was, so only y and z are off. That is the source of
   // the 2 * 2 limit further down: two tilted axes, each held to the mass of 2.
   const Matrix4F tilt = tilted(5, {});
   const Point3F axes[3] = {tilt.getColumn3(0), tilt.getColumn3(1), tilt.getColumn3(2)};
   const Point3F moment = ODETestObj::uprightMoment(axes, still, 2, step);
   // The tilt turned +z about z x z'; the moment turns it back.
   const Point3F tiltAxis = mCross({0, 0, 1}, axes[2]);
   // Makes sure the tilt axis is not zero (its length is the sine of 5 degrees, about 0.087), as
   // the sign check on the dot product would mean nothing otherwise.
   EXPECT_NE(tiltAxis.x, 0);
   EXPECT_LT(mDot(moment, tiltAxis), 0) << "back toward upright";
   EXPECT_NEAR(moment.y, 0, 1e-4f);
   EXPECT_NEAR(moment.z, 0, 1e-4f);
   // Each axis asks for at most 1 radian a second; its moment at most the mass.
   EXPECT_LE(moment.len(), 2 * 2 + 1e-3f);
   // With the axes already upright, the spin of 3 about z is all there is to correct. Three axes,
   // each held to the mass of 2, add up to 6 against the spin.
   const Point3F spinning = ODETestObj::uprightMoment(world, {0, 0, 3}, 2, step);
   EXPECT_NEAR(spinning.z, -3 * 2, 1e-3f) << "upright but spinning: each axis's moment is limited to the mass";
}

TEST_F(OdeTestObjTest, ATiltedBodyRightsItselfAndTheTickFollowsIt)
{
   ODETestObj* object = spawn(tilted(5, {0, 0, 40}));
   const F32 before = upness(object);
   std::srand(1);
   for (U32 i = 0; i < 6; i++)
      odeStepWorld(OdeMaxStepsPerUpdate * OdeStepSeconds);
   EXPECT_GT(upness(object), before) << "turned back toward +z";
   // Read before the tick so that it can be compared afterwards. A position set through the field
   // stops the body, and the tick must copy the body's place without doing that.
   const Point3F velocity = toPoint(dBodyGetLinearVel(object->getBody()));
   EXPECT_LT(velocity.z, 0) << "falling";

   object->processTick();
   const Point3F body = toPoint(dBodyGetPosition(object->getBody()));
   EXPECT_EQ(object->getPosition(), body) << "the tick takes the body's place";
   EXPECT_EQ(object->getScale(), (Point3F{0.5f, 0.5f, 1}));
   EXPECT_EQ(toPoint(dBodyGetLinearVel(object->getBody())), velocity) << "and leaves the body moving";
   object->deleteObject();
}

TEST_F(OdeTestObjTest, TheSpawnerDrawsPlacementsAroundThePlayerFromRand)
{
   const Point3F player{100, -40, 3};
   std::srand(11);
   // Repeats the spawner's draws by hand from the same seed. The variables of one declaration are
   // initialized from left to right, so their order here is the order of the calls to rand.
   const S32 x = std::rand() % 101, y = std::rand() % 101, r = std::rand() % 11, l = std::rand() % 11;
   std::srand(11);
   const OdeTestPlacement first = drawOdeTestPlacement(player);
   // A remainder of 101 gives 0 to 100, so the offset runs from 0 to 10 in steps of 0.1 and starts
   // 5 below the player: 100 - 5 = 95. The radius runs from 0.25 to 0.25 + 10 * 0.075 = 1, the
   // length from 0.5 to 1.5.
   EXPECT_FLOAT_EQ(first.position.x, 95 + x * 0.1f) << "x, y, radius and length in that order";
   EXPECT_FLOAT_EQ(first.position.y, -45 + y * 0.1f);
   EXPECT_FLOAT_EQ(first.scale.x, 0.25f + r * 0.075f);
   EXPECT_FLOAT_EQ(first.scale.z, 0.5f + l * 0.1f);
   for (U32 i = 0; i < 500; i++)
   {
      const OdeTestPlacement p = drawOdeTestPlacement(player);
      ASSERT_GE(p.position.x, 95 - 1e-4f);
      ASSERT_LE(p.position.x, 105 + 1e-4f);
      ASSERT_GE(p.position.y, -45 - 1e-4f);
      ASSERT_LE(p.position.y, -35 + 1e-4f);
      ASSERT_EQ(p.position.z, 25) << "height 25, not above the player";
      ASSERT_GE(p.scale.x, 0.25f);
      ASSERT_LE(p.scale.x, 1.0f + 1e-4f);
      ASSERT_EQ(p.scale.y, p.scale.x);
      ASSERT_GE(p.scale.z, 0.5f);
      ASSERT_LE(p.scale.z, 1.5f + 1e-4f);
   }

   std::srand(3);
   const U32 made = spawnOdeTestObjects(player);
   EXPECT_GE(made, 10u);
   EXPECT_LE(made, 15u);
   U32 found = 0;
   // Counts what really stands in the root group, so the returned number is checked against the
   // objects and not just against its range.
   for (SimObject* member : *Sim::getRootGroup())
      if (ODETestObj* object = dynamic_cast<ODETestObj*>(member))
      {
         found++;
         EXPECT_EQ(object->getPosition().z, 25);
         EXPECT_TRUE(object->getBody());
      }
   EXPECT_EQ(found, made);
}

TEST_F(OdeTestObjTest, WithoutAPlayerOrShapesNothingIsMade)
{
   simTest::call("spawnOdeTestObjs");
   for (SimObject* member : *Sim::getRootGroup())
      EXPECT_FALSE(dynamic_cast<ODETestObj*>(member)) << "no connection, no control object";

   // Only the cylinder's file is removed, so the failure and its message belong to that shape
   // alone.
   std::remove(writtenFilePath(ODETestObj::CylinderShapeName).c_str());
   testSupport::ConsoleCapture capture;
   ODETestObj* object = new ODETestObj;
   EXPECT_FALSE(object->registerObject());
   EXPECT_TRUE(capture.mentions("Failed to load cylinder shape."));
   // Registration failed, so the object is freed with a plain delete and not with deleteObject,
   // which the registered objects in the other tests use.
   delete object;
}
} // namespace
