// The rigid-body solver on its own: inertia, impulses, impacts against a
// static surface and the integration step.
#include <gtest/gtest.h>

#include <cmath>

#include "game/rigidBody.h"
#include "math/mMathFn.h"

namespace
{
// The mass and its inverse are separate fields and must be set together. The inertia comes last
// because it is worked out from the mass.
RigidBody bodyOfMass(F32 mass)
{
   RigidBody body;
   body.mass = mass;
   body.inverseMass = 1 / mass;
   body.setSphereInertia();
   return body;
}

void expectNear(const Point3F& a, const Point3F& b, F32 tolerance = 1e-5f)
{
   EXPECT_NEAR(a.x, b.x, tolerance);
   EXPECT_NEAR(a.y, b.y, tolerance);
   EXPECT_NEAR(a.z, b.z, tolerance);
}

TEST(RigidBodyTest, SphereInertiaIsTwoFifthsOfTheMassAndRestingEnergyIsZero)
{
   // 2.5 makes the inertia 0.4 * 2.5 = 1, so its inverse is 1 as well. The impulse of 5 then gives
   // a speed of 5 / 2.5 = 2 and a spin of 5, 17.5 in energy altogether.
   RigidBody body = bodyOfMass(2.5f);
   for (U32 i = 0; i < 3; i++)
   {
      EXPECT_FLOAT_EQ(body.bodyInertia(i, i), 1.0f);
      EXPECT_FLOAT_EQ(body.bodyInertiaInverse(i, i), 1.0f);
   }
   EXPECT_FLOAT_EQ(body.bodyInertia(0, 1), 0.0f);
   body.applyImpulseAt({0, 0, 1}, {5, 0, 0});
   EXPECT_GT(body.kineticEnergy(), 0.0f);
   // 0.5 m v^2 + 0.5 I w^2 with v = 2 and w = 5 about y.
   EXPECT_NEAR(body.kineticEnergy(), 0.5f * 2.5f * 4 + 0.5f * 1.0f * 25, 1e-4f);
   body.bringToRest();
   EXPECT_TRUE(body.atRest);
   EXPECT_FLOAT_EQ(body.kineticEnergy(), 0.0f);
}

TEST(RigidBodyTest, AnOffCentreImpulseSpinsAndTheStepTurnsTheRightWay)
{
   RigidBody body = bodyOfMass(1);
   // Put to rest first, so the check below proves that an impulse wakes the body.
   body.atRest = true;
   body.applyImpulseAt({1, 0, 0}, {0, 0.4f, 0});
   EXPECT_FALSE(body.atRest);
   expectNear(body.linearVelocity, {0, 0.4f, 0});
   // r x J = (0, 0, 0.4); I = 0.4: one radian a second about +z.
   expectNear(body.angularMomentum, {0, 0, 0.4f});
   expectNear(body.angularVelocity, {0, 0, 1});
   body.step(0.1f);
   Matrix4F m;
   body.toMatrix(&m);
   // Positive about +z carries x towards +y.
   expectNear(m.mulVector({1, 0, 0}), {std::cos(0.1f), std::sin(0.1f), 0}, 1e-4f);
   // The position moved with the velocity from before the step.
   expectNear(body.origin, {0, 0.04f, 0}, 1e-4f);
}

// The quaternion is deliberately not of unit length (its squares add up to 0.95), so a step that
// renormalised it would change it and fail the exact comparison.
TEST(RigidBodyTest, WithoutSpinTheOrientationStaysExactly)
{
   RigidBody body = bodyOfMass(1);
   body.orientation = {0.1f, 0.2f, 0.3f, 0.9f};
   body.force = {0, 0, -20};
   body.step(0.032f);
   EXPECT_EQ(body.orientation, (QuaternionF{0.1f, 0.2f, 0.3f, 0.9f})) << "no product, no renormalising";
   // Semi-explicit: the position with the old velocity, the velocity with the new force.
   expectNear(body.origin, {0, 0, 0});
   // -20 * 0.032 = -0.64 for a mass of 1; this new velocity would move the body only in the next
   // step.
   expectNear(body.linearVelocity, {0, 0, -0.64f});
}

TEST(RigidBodyTest, ImpactsAgainstAStaticSurface)
{
   struct Case
   {
      const char* name;
      F32 restitution;
      F32 friction;
      Point3F velocity;
      Point3F expected;
   };
   // The speed along the normal comes back reversed and scaled by the restitution, so -2 at 0.5
   // leaves as 1. The last row has full friction but no sliding, so there is no tangential
   // direction to work from and the result must still be finite.
   const Case cases[] = {
      {"restitution 1 bounces back whole", 1, 0, {0, 0, -2}, {0, 0, 2}},
      {"restitution 0 stops the approach", 0, 0, {0, 0, -2}, {0, 0, 0}},
      {"separating points change nothing", 1, 0, {0, 0, 2}, {0, 0, 2}},
      {"no tangential speed: only the normal impulse", 0.5f, 1, {0, 0, -2}, {0, 0, 1}},
   };
   for (const Case& c : cases)
   {
      RigidBody body = bodyOfMass(1);
      body.restitution = c.restitution;
      body.friction = c.friction;
      // Momentum is what gets set, and updateVelocities derives the velocities from it; with a
      // mass of 1 the two have the same numbers.
      body.linearMomentum = c.velocity;
      body.updateVelocities();
      body.atRest = true;
      // The contact lies straight below the centre, so nothing turns.
      EXPECT_TRUE(body.collideWithStatic({0, 0, -1}, {0, 0, 1})) << c.name;
      // This holds for the separating row too: the call returns true and wakes the body even
      // though its velocity stays as it was.
      EXPECT_FALSE(body.atRest) << c.name;
      expectNear(body.linearVelocity, c.expected);
      expectNear(body.angularVelocity, {0, 0, 0});
   }
}

TEST(RigidBodyTest, FrictionNeverExceedsItsShareOfTheNormalImpulse)
{
   RigidBody body = bodyOfMass(1);
   body.restitution = 0;
   // Stopping the slide outright would take an impulse of about 3 / (1 + 1 / 0.4) = 0.86, while
   // the normal impulse is only about 1. A share of 0.1 is therefore well short of it, and the
   // limit is what decides the result.
   body.friction = 0.1f;
   body.linearMomentum = {3, 0, -1};
   body.updateVelocities();
   const Point3F before = body.linearMomentum;
   body.collideWithStatic({0, 0, -1}, {0, 0, 1});
   // The change in momentum is the whole impulse: z is the normal part, and x the friction part
   // against the slide along +x.
   const Point3F impulse = body.linearMomentum - before;
   EXPECT_GT(impulse.z, 0.0f);
   EXPECT_LT(impulse.x, 0.0f) << "friction works against the sliding";
   EXPECT_LE(std::fabs(impulse.x), 0.1f * impulse.z + 1e-5f);
}

TEST(RigidBodyTest, SetFromMatrixCarriesAnOffCentreMassWithTheOrientation)
{
   RigidBody body = bodyOfMass(1);
   body.setCentreOfMass({1, 0, 0});
   Matrix4F turned;
   // A quaternion holds half the angle, so pi / 4 here is a quarter turn about z. It takes the
   // centre of mass from (1, 0, 0) onto the y axis, and the position then lifts it to z = 3.
   MathRoutines::quaternionToMatrix(0, 0, std::sin(0.7853982f), std::cos(0.7853982f), turned);
   turned.setPosition({0, 0, 3});
   body.setFromMatrix(turned);
   Matrix4F m;
   body.toMatrix(&m);
   expectNear(body.worldCentreOfMass, m.mulPoint({1, 0, 0}), 1e-5f);
   EXPECT_NEAR(body.worldCentreOfMass.z, 3, 1e-5f);
   // The absolute value leaves the direction of the turn open; the test of the off-centre impulse
   // settles that.
   EXPECT_NEAR(std::fabs(body.worldCentreOfMass.y), 1, 1e-5f) << "a quarter turn about z";
}
} // namespace
