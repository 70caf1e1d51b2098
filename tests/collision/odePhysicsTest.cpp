// The physics bridge's geoms and spaces: the space rule, the holder and the
// pair with their sizes and the guards that keep bad sizes and masses away
// from the library, frames, motion helpers and surface materials.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "odeTestSupport.h"

using namespace odeTest;
using sceneTest::BoxObject;
using sceneTest::p3;
using simTest::callMethod;

namespace
{
// Ordered comparisons with NaN are false, so a guard written as "length < minimum" would let it
// through; the size and density cases below cover this.
constexpr F32 NaN = std::numeric_limits<F32>::quiet_NaN();
constexpr F32 Inf = std::numeric_limits<F32>::infinity();

/// An unregistered server box object (enough to own a geom).
struct LooseObject
{
   BoxObject object;
   LooseObject(const Point3F& min, const Point3F& max, const Point3F& scale = {1, 1, 1},
               const Point3F& position = {})
   {
      object.setObjBox({min, max});
      object.setScale(scale);
      object.setTransform(sceneTest::translation(position));
   }
};

Point3F boxLengths(dGeomID geom)
{
   // A dVector3 holds four dReal values, the last being padding, and the precision of dReal
   // depends on how the library is built, hence the casts.
   dVector3 lengths;
   dGeomBoxGetLengths(geom, lengths);
   return {F32(lengths[0]), F32(lengths[1]), F32(lengths[2])};
}

Point3F geomPosition(dGeomID geom)
{
   const dReal* p = dGeomGetPosition(geom);
   return {F32(p[0]), F32(p[1]), F32(p[2])};
}

void expectNear(const Point3F& actual, const Point3F& expected, F32 tolerance = 1e-5f)
{
   EXPECT_NEAR(actual.x, expected.x, tolerance);
   EXPECT_NEAR(actual.y, expected.y, tolerance);
   EXPECT_NEAR(actual.z, expected.z, tolerance);
}
} // namespace

// ---- the space rule -------------------------------------------------------------------------

TEST(OdeSpaceRule, FilesGeomsByTheirBits)
{
   struct Case
   {
      U32 collide, category;
      OdeSpace space;
   };
   // A collide bit decides at once. Without one the category does: 0x10000 and 0x20000, alone or
   // together, give Contexts, but 0x20000 with 0x40000 gives Ignored. Bits such as 0x2 and
   // 0x400000 outweigh these, so 0x40000 | 0x2 is HardCollidees and 0x20000 | 0x400000 is
   // SoftCollidees.
   const Case cases[] = {
      {0x1, 0, OdeSpace::Colliders},
      {0x1, 0x40000, OdeSpace::Colliders}, // a geom that wants to hit is a collider whatever it is
      {0, 0, OdeSpace::Ignored},
      {0, 0x20000, OdeSpace::Contexts},
      {0, 0x10000, OdeSpace::Contexts},
      {0, 0x30000, OdeSpace::Contexts},
      {0, 0x20000 | 0x40000, OdeSpace::Ignored},
      {0, 0x80000, OdeSpace::Ignored},
      {0, 0x20000 | 0x2, OdeSpace::HardCollidees},
      {0, 0x200000, OdeSpace::HardCollidees},
      {0, 0x400, OdeSpace::HardCollidees},
      {0, 0x40000 | 0x2, OdeSpace::HardCollidees},
      {0, 0x400000, OdeSpace::SoftCollidees},
      {0, 0x100000, OdeSpace::SoftCollidees},
      {0, 0x20000 | 0x400000, OdeSpace::SoftCollidees},
   };
   Geoms geoms;
   for (const Case& c : cases)
   {
      SCOPED_TRACE(testing::Message() << std::hex << "collide 0x" << c.collide << " category 0x" << c.category);
      EXPECT_EQ(odeSpaceFor(c.collide, c.category), c.space);
      EXPECT_EQ(spaceOf(geoms.box({}, {1, 1, 1}, c.category, c.collide)), c.space);
   }
}

TEST(OdeSpaceRule, RefilingMovesOnlyWhenTheSpaceChanges)
{
   Geoms geoms;
   dGeomID first = geoms.box({}, {1, 1, 1}, 0x2);
   dGeomID second = geoms.box({}, {1, 1, 1}, 0x2);
   dSpaceID hard = odeGetSpace(OdeSpace::HardCollidees);
   auto order = [&] { return std::make_pair(dSpaceGetGeom(hard, 0), dSpaceGetGeom(hard, 1)); };
   const auto before = order();
   odeAssignSpace(first);
   odeAssignSpace(second);
   EXPECT_EQ(order(), before) << "a geom already in its space was taken out and put back";

   // Setting the bits through the library does not move a geom between spaces; odeAssignSpace has
   // to be called afterwards.
   dGeomSetCollideBits(first, 0x2);
   odeAssignSpace(first);
   EXPECT_EQ(spaceOf(first), OdeSpace::Colliders);
   EXPECT_EQ(dSpaceGetNumGeoms(hard), 1);
}

// ---- holder and pair ----------------------------------------------------------------------------

TEST(OdeGeoms, HolderAndPairAreTheirHandlesOnly)
{
   // These checks fail as soon as either class gains a data field or a virtual function. Sizes,
   // masks and the owner therefore have to be read from the object or the geom, not cached here.
   EXPECT_EQ(sizeof(OdeGeomHolder), sizeof(void*));
   EXPECT_EQ(sizeof(OdeGeomPair), 2 * sizeof(void*));
   OdeGeomHolder holder;
   OdeGeomPair pair;
   EXPECT_EQ(holder.getGeom(), nullptr);
   EXPECT_EQ(pair.getGeom(), nullptr);
   EXPECT_EQ(pair.getBody(), nullptr);
   // Operations on empty holders do nothing.
   holder.updateSize();
   holder.updateTransform();
   holder.applyCollideBits();
   pair.setSize(1);
   pair.updateTransform();
   pair.applyCategoryBits();
}

TEST(OdeGeoms, HolderSizesAndPlacesItsGeomFromTheObject)
{
   LooseObject loose(p3(-1, -2, 0), p3(1, 2, 3), p3(2, 1, 1), p3(10, 0, 0));
   loose.object.setCategoryBits(0x2);
   loose.object.setCollideBits(0x4);
   OdeGeomHolder holder;
   holder.create(&loose.object, OdeGeomHolder::Box);
   ASSERT_NE(holder.getGeom(), nullptr);
   EXPECT_EQ(dGeomGetClass(holder.getGeom()), dBoxClass);
   // The object box is 2 x 4 x 3 and the scale doubles x, giving 4 x 4 x 3. Its centre (0, 0, 1.5)
   // moves with the object to (10, 0, 1.5).
   expectNear(boxLengths(holder.getGeom()), p3(4, 4, 3));
   // At the world box's centre, not at the object's origin.
   expectNear(geomPosition(holder.getGeom()), p3(10, 0, 1.5f));
   EXPECT_EQ(dGeomGetData(holder.getGeom()), &loose.object);
   EXPECT_EQ(dGeomGetCategoryBits(holder.getGeom()), 0x2u);
   EXPECT_EQ(spaceOf(holder.getGeom()), OdeSpace::Colliders);

   // Creating again replaces the geom. The sphere's radius is half the longest side, 4 / 2 = 2.
   holder.create(&loose.object, OdeGeomHolder::Sphere);
   EXPECT_EQ(dGeomGetClass(holder.getGeom()), dSphereClass);
   EXPECT_NEAR(dGeomSphereGetRadius(holder.getGeom()), 2.0, 1e-6);

   // An unknown kind destroys the old geom and leaves the holder empty.
   holder.create(&loose.object, 7);
   EXPECT_EQ(holder.getGeom(), nullptr);
   // Both geoms were filed by the collide bits 0x4, so a count of 0 shows that the box and the
   // sphere were destroyed and not merely forgotten.
   EXPECT_EQ(dSpaceGetNumGeoms(odeGetSpace(OdeSpace::Colliders)), 0);
}

TEST(OdeGeoms, PairShapesAndMasses)
{
   struct Case
   {
      S32 kind;
      Point3F max; // the box runs from 0
      int geomClass;
      F32 radius, length; // sphere: radius; capsule: radius and straight length
      F32 mass;           // density 2
   };
   const F32 pi = F32(M_PI);
   // The sphere's radius is half the longest side, 2 / 2 = 1. The capsule's radius is half its
   // width, 0.5, and its straight part is the height less the two round ends, 3 - 2 * 0.5 = 2.
   // Each mass is density 2 times the volume; the capsule's volume is a cylinder plus one whole
   // sphere.
   const Case cases[] = {
      {OdeGeomPair::Sphere, {2, 1, 1}, dSphereClass, 1, 0, 2 * 4.0f / 3.0f * pi},
      {OdeGeomPair::Box, {1, 2, 3}, dBoxClass, 0, 0, 2 * 6.0f},
      {OdeGeomPair::Capsule, {1, 1, 3}, dCapsuleClass, 0.5f, 2, 2 * (pi * 0.25f * 2 + 4.0f / 3.0f * pi * 0.125f)},
   };
   for (const Case& c : cases)
   {
      SCOPED_TRACE(c.kind);
      LooseObject loose({0, 0, 0}, c.max);
      OdeGeomPair pair;
      pair.create(&loose.object, c.kind, 2);
      ASSERT_NE(pair.getBody(), nullptr);
      EXPECT_EQ(dGeomGetBody(pair.getGeom()), pair.getBody());
      EXPECT_EQ(dGeomGetClass(pair.getGeom()), c.geomClass);
      if (c.geomClass == dSphereClass)
         EXPECT_NEAR(dGeomSphereGetRadius(pair.getGeom()), c.radius, 1e-6);
      if (c.geomClass == dCapsuleClass)
      {
         dReal radius, length;
         dGeomCapsuleGetParams(pair.getGeom(), &radius, &length);
         EXPECT_NEAR(radius, c.radius, 1e-6);
         EXPECT_NEAR(length, c.length, 1e-6);
      }
      dMass mass;
      dBodyGetMass(pair.getBody(), &mass);
      EXPECT_NEAR(mass.mass, c.mass, 1e-4);

      // Density -1 resizes the geom only.
      loose.object.setScale({2, 2, 2});
      pair.setSize(OdeGeomPair::KeepMass);
      dMass kept;
      dBodyGetMass(pair.getBody(), &kept);
      // The comparison is exact because KeepMass must not touch the body's mass, although the
      // doubled shape has eight times the volume.
      EXPECT_EQ(kept.mass, mass.mass);
      if (c.geomClass == dBoxClass)
         expectNear(boxLengths(pair.getGeom()), p3(2, 4, 6));
   }
   LooseObject loose({0, 0, 0}, {1, 1, 1});
   OdeGeomPair pair;
   pair.create(&loose.object, 3, 1);
   EXPECT_EQ(pair.getGeom(), nullptr);
   EXPECT_EQ(pair.getBody(), nullptr);
}

// The library ends the program on a negative or zero length or a mass of 0 or
// less; these sizes and densities must be kept from it.
TEST(OdeGeoms, BadSizesAndDensitiesNeverReachTheLibrary)
{
   // The scales cover one mirrored axis, a flat one, NaN, infinities of both signs and three
   // negatives at once. A geom must still be made for each of them, so bad lengths are replaced
   // and not refused.
   const Point3F scales[] = {{-1, 1, 1}, {0, 1, 1}, {NaN, 1, 1}, {Inf, -Inf, 1}, {-2, -3, -4}};
   for (const Point3F& scale : scales)
   {
      SCOPED_TRACE(testing::Message() << scale.x << " " << scale.y << " " << scale.z);
      LooseObject loose({-1, -1, -1}, {1, 1, 1}, scale);
      for (S32 kind : {S32(OdeGeomHolder::Box), S32(OdeGeomHolder::Sphere)})
      {
         OdeGeomHolder holder;
         holder.create(&loose.object, kind);
         ASSERT_NE(holder.getGeom(), nullptr);
         // The position needs a guard as well as the lengths: a box stretched from -Inf to Inf has
         // no middle, since the sum of the two is NaN.
         const Point3F position = geomPosition(holder.getGeom());
         EXPECT_TRUE(std::isfinite(position.x) && std::isfinite(position.y) && std::isfinite(position.z));
      }
      for (S32 kind : {S32(OdeGeomPair::Sphere), S32(OdeGeomPair::Box), S32(OdeGeomPair::Capsule)})
      {
         OdeGeomPair pair;
         pair.create(&loose.object, kind, 1);
         ASSERT_NE(pair.getGeom(), nullptr);
      }
   }
   // Negative lengths become their size, tiny ones the minimum.
   LooseObject flipped({-1, -1, -1}, {1, 1, 1}, p3(-1, 1, 0));
   OdeGeomHolder holder;
   holder.create(&flipped.object, OdeGeomHolder::Box);
   // Scale -1 turns the length 2 into -2, which becomes 2 again; scale 0 gives 0, which is raised
   // to MinGeomLength.
   expectNear(boxLengths(holder.getGeom()), p3(2, 2, MinGeomLength));

   // A zero object box.
   LooseObject empty({0, 0, 0}, {0, 0, 0});
   holder.create(&empty.object, OdeGeomHolder::Box);
   expectNear(boxLengths(holder.getGeom()), p3(MinGeomLength, MinGeomLength, MinGeomLength));

   // Each of these must leave the body with the mass it got from density 1. A negative density
   // other than KeepMass has the same effect as KeepMass here.
   for (F32 density : {0.0f, -5.0f, NaN})
   {
      SCOPED_TRACE(density);
      LooseObject loose({0, 0, 0}, {1, 1, 1});
      OdeGeomPair pair;
      pair.create(&loose.object, OdeGeomPair::Box, 1);
      dMass before, after;
      dBodyGetMass(pair.getBody(), &before);
      pair.setSize(density);
      dBodyGetMass(pair.getBody(), &after);
      EXPECT_EQ(after.mass, before.mass);
   }
}

TEST_F(OdeSceneTest, AServerObjectsGeomFollowsItsScaleMovesAndMasks)
{
   BoxObject* object = placeWithBits({0, 0, 0}, {-1, -1, -1}, {1, 1, 1}, 0x2);
   // The handle is fetched once and used until the object is deleted, so scaling, moving and mask
   // changes must alter this geom in place. Replacing it would leave the test with a dead handle.
   dGeomID geom = object->getPhysicsGeom();
   ASSERT_NE(geom, nullptr);
   EXPECT_EQ(spaceOf(geom), OdeSpace::HardCollidees);

   // A script scaling a server object by -1 must not end the program.
   callMethod(object, "setScale", {"-1 1 1"});
   expectNear(boxLengths(geom), p3(2, 2, 2));
   callMethod(object, "setScale", {"0 0 0"});
   expectNear(boxLengths(geom), p3(MinGeomLength, MinGeomLength, MinGeomLength));
   callMethod(object, "setScale", {"1 1 1"});

   callMethod(object, "setPosition", {"3 4 5"});
   expectNear(geomPosition(geom), p3(3, 4, 5));

   // A category change keeps the geom where it is until the next refiling.
   object->setCategoryBits(0x20000);
   EXPECT_EQ(dGeomGetCategoryBits(geom), 0x20000u);
   EXPECT_EQ(spaceOf(geom), OdeSpace::HardCollidees);
   // The collide bits are 0 already, or the geom would have been in Colliders. Setting them again
   // is what refiles the geom by its new category.
   object->setCollideBits(0);
   EXPECT_EQ(spaceOf(geom), OdeSpace::Contexts);
   object->setCollideBits(0x1);
   EXPECT_EQ(spaceOf(geom), OdeSpace::Colliders);

   // With physics off the geom stays as it was.
   object->setPhysicsEnabled(false);
   callMethod(object, "setPosition", {"7 7 7"});
   expectNear(geomPosition(geom), p3(3, 4, 5));
   object->setPhysicsEnabled(true);

   object->deleteObject();
   // The geom was last filed under Colliders, so the empty space shows that deleting the object
   // destroyed it. Neither pointer may be used from here on.
   EXPECT_EQ(dSpaceGetNumGeoms(odeGetSpace(OdeSpace::Colliders)), 0);
}

TEST_F(OdeSceneTest, GhostsOwnNoGeom)
{
   auto* ghost = new BoxObject;
   ghost->makeGhost();
   ASSERT_TRUE(ghost->registerObject());
   ghost->addToScene();
   EXPECT_EQ(ghost->getPhysicsGeom(), nullptr);
   // There is no geom to pass the bits on to, yet the object must still store them.
   ghost->setCollideBits(0x3);
   EXPECT_EQ(ghost->getCollideBits(), 0x3u);
   ghost->deleteObject();
}

// ---- frames and motion ------------------------------------------------------------------------------

TEST(OdeFrames, MatrixToGeomFrameAndBack)
{
   Matrix4F matrix;
   AngleAxisF turn;
   // The axis has unit length (0.36 + 0.64 = 1) and is tilted, so an exchange of rows and columns
   // would show in the comparison.
   turn.axis = {0.6f, 0, 0.8f};
   turn.angle = 1.1f;
   turn.toMatrix(matrix);
   matrix.setPosition({1, 2, 3});
   dVector3 position;
   dMatrix3 rotation;
   odeMatrixToGeomFrame(position, rotation, matrix, false);
   Matrix4F back;
   OdeTransform::set(back, position, rotation);
   for (U32 i = 0; i < 16; i++)
      EXPECT_NEAR(back.m[i], matrix.m[i], 1e-6) << i;
   // A dMatrix3 is three rows of four. The fourth element of each row, entries 3, 7 and 11, is
   // padding and must be written as 0.
   for (U32 row = 0; row < 3; row++)
      EXPECT_EQ(rotation[row * 4 + 3], 0);

   // Normalising makes each column unit length; the axes are the columns.
   Matrix4F scaled = matrix;
   // This stretches the three columns by 2, 3 and 4. Normalising divides that out again, so the
   // axes must equal the columns of the unscaled matrix.
   scaled.mulScale({2, 3, 4});
   odeMatrixToGeomFrame(position, rotation, scaled, true);
   Point3F a, b, c;
   odeMatrixToAxes(a, b, c, rotation);
   expectNear(a, matrix.getColumn3(0));
   expectNear(b, matrix.getColumn3(1));
   expectNear(c, matrix.getColumn3(2));
   dMatrix3 rebuilt;
   odeMatrixFromAxes(rebuilt, a, b, c);
   for (U32 i = 0; i < 12; i++)
      EXPECT_NEAR(rebuilt[i], rotation[i], 1e-6) << i;
}

TEST(OdeMotion, VelocitiesTowardAGoal)
{
   struct Case
   {
      const char* name;
      Point3F result, expected;
   };
   const F32 halfPi = F32(M_PI) / 2;
   // The arguments are goal, current value, time and limit, with a factor before the time in the
   // scaled form; limit 0 means none. Clamping keeps the direction: (3, 4, 0) has length 5, so
   // limit 2 multiplies it by 0.4, giving (1.2, 1.6, 0). Scaled by 2 it is (6, 8, 0), which limit
   // 5 halves. Turning x into y within 1 second is pi / 2 about +z. Opposite directions have no
   // single turning axis and a time of 0 cannot be divided by, so both give zero.
   const Case cases[] = {
      {"linear clamped", odeLinearVelocityToward({3, 4, 0}, {0, 0, 0}, 1, 2), {1.2f, 1.6f, 0}},
      {"linear unclamped", odeLinearVelocityToward({3, 4, 0}, {0, 0, 0}, 1, 0), {3, 4, 0}},
      {"linear over half a second", odeLinearVelocityToward({1, 1, 1}, {0, 0, 0}, 0.5f, 10), {2, 2, 2}},
      {"scaled", odeScaledVelocityToward({3, 4, 0}, {0, 0, 0}, 0.5f, 1, 0), {1.5f, 2, 0}},
      {"scaled clamped", odeScaledVelocityToward({3, 4, 0}, {0, 0, 0}, 2, 1, 5), {3, 4, 0}},
      {"angular quarter turn", odeAngularVelocityToward({0, 1, 0}, {1, 0, 0}, 1, 0), {0, 0, halfPi}},
      {"angular clamped", odeAngularVelocityToward({0, 1, 0}, {1, 0, 0}, 1, 1), {0, 0, 1}},
      {"angular equal", odeAngularVelocityToward({1, 0, 0}, {1, 0, 0}, 1, 0), {0, 0, 0}},
      {"angular opposite", odeAngularVelocityToward({-1, 0, 0}, {1, 0, 0}, 1, 0), {0, 0, 0}},
      {"no time", odeLinearVelocityToward({1, 0, 0}, {0, 0, 0}, 0, 0), {0, 0, 0}},
   };
   for (const Case& c : cases)
   {
      SCOPED_TRACE(c.name);
      expectNear(c.result, c.expected);
   }
}

// ---- surface materials ---------------------------------------------------------------------------

TEST(OdeSurfaces, MaterialNamesGiveCategoriesAndColours)
{
   struct Case
   {
      std::string name;
      U32 bits;
      U8 color[3];
   };
   // Matching ignores case and finds a word inside a longer name. In stone_decal the second word
   // adds 0x100 to stone's 0x1 and the colour stays that of stone. With 250 filler characters
   // "grass" ends at exactly 255 and is found; after 255 fillers it is not, and the result falls
   // back to 0x1.
   const Case cases[] = {
      {"Rough_Concrete_Terrain", 0x202, {75, 75, 75}},
      {"WoodenGrassMat", 0x8, {0, 128, 0}}, // grass comes before wood
      {"stone", 0x1, {128, 128, 128}},
      {"stone_decal", 0x101, {128, 128, 128}},
      {"DIRT", 0x4, {128, 100, 0}},
      {"water", 0x10, {0, 0, 200}},
      {"oak_wood", 0x20, {200, 100, 0}},
      {"metal", 0x40, {119, 158, 160}},
      {"glass", 0x80, {0, 64, 128}},
      {"", 0x1, {128, 128, 128}},
      // Only the first 255 characters are looked at.
      {std::string(255, 'x') + "grass", 0x1, {128, 128, 128}},
      {std::string(250, 'x') + "grass", 0x8, {0, 128, 0}},
   };
   for (const Case& c : cases)
   {
      SCOPED_TRACE(c.name.substr(0, 40));
      EXPECT_EQ(odeMaterialCategory(c.name.c_str()), c.bits);
      const U8* color = odeCategoryColor(c.bits);
      EXPECT_EQ(color[0], c.color[0]);
      EXPECT_EQ(color[1], c.color[1]);
      EXPECT_EQ(color[2], c.color[2]);
   }
   // A null name is accepted and gets the same fallback category.
   EXPECT_EQ(odeMaterialCategory(nullptr), 0x1u);
}
