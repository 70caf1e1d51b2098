/*
 * Moves a rigid body by impulses and time steps. Momenta are the leading state, and velocities are
 * derived from them through the inverse mass and the world-space inverse inertia. After a change
 * of orientation the world inertia therefore has to be refreshed before the velocities, as step
 * does. Impacts go through collideWithStatic and applyImpulseAt, which update momenta and
 * velocities together.
 */
#include "game/rigidBody.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "math/mMathFn.h"

namespace
{
/// The upper 3 x 3 of m times v.
Point3F mul3(const Matrix4F& m, const Point3F& v) { return m.mulVector(v); }

constexpr F32 SphereInertiaFactor = 0.4f;
} // namespace

RigidBody::RigidBody()
{
   // The body-space tensor is left for setSphereInertia; its inverse starts as the identity.
   std::fill(std::begin(bodyInertia.m), std::end(bodyInertia.m), 0.0f);
}

void RigidBody::updateVelocities()
{
   linearVelocity = linearMomentum * inverseMass;
   angularVelocity = mul3(worldInertiaInverse, angularMomentum);
}

void RigidBody::updateWorldInertia()
{
   Matrix4F r;
   orientation.toMatrix(r);
   // Clears the translation, which the transpose would otherwise move into the bottom row.
   r.setPosition({0, 0, 0});
   Matrix4F rt;
   r.transposeTo(rt);
   Matrix4F product;
   MathRoutines::multiplyMatrices(r, bodyInertiaInverse, product);
   MathRoutines::multiplyMatrices(product, rt, worldInertiaInverse);
}

void RigidBody::updateWorldCentre() { worldCentreOfMass = orientation.rotatePoint(centreOfMass) + origin; }

void RigidBody::setCentreOfMass(const Point3F& point)
{
   centreOfMass = point;
   updateWorldCentre();
}

void RigidBody::setSphereInertia()
{
   std::fill(std::begin(bodyInertia.m), std::end(bodyInertia.m), 0.0f);
   const F32 diagonal = SphereInertiaFactor * mass;
   bodyInertia(0, 0) = bodyInertia(1, 1) = bodyInertia(2, 2) = diagonal;
   // The corner must not be 0, or the 4 x 4 matrix could not be inverted. Mass 2 gives a diagonal
   // of 0.8 and an inverse of 1.25.
   bodyInertia(3, 3) = 1;
   bodyInertiaInverse = bodyInertia;
   // A singular tensor (mass 0) keeps the previous inverse.
   bodyInertiaInverse.invertGeneral();
   updateWorldInertia();
}

void RigidBody::setFromMatrix(const Matrix4F& matrix)
{
   orientation.fromMatrix(matrix);
   origin = matrix.getPosition();
   updateWorldCentre();
}

void RigidBody::toMatrix(Matrix4F* matrix) const
{
   orientation.toMatrix(*matrix);
   matrix->setPosition(origin);
}

F32 RigidBody::effectiveMass(const Point3F& r, const Point3F& n) const
{
   // The turning share lowers the result: with mass 1, inverse inertia 2.5 and r perpendicular to
   // n at length 1, it is 1 / (1 + 2.5), about 0.29. With r along n it is the plain mass.
   const Point3F turn = mCross(mul3(worldInertiaInverse, mCross(r, n)), r);
   return 1.0f / (inverseMass + mDot(turn, n));
}

void RigidBody::applyImpulseAt(const Point3F& r, const Point3F& impulse)
{
   atRest = false;
   linearMomentum += impulse;
   linearVelocity = linearMomentum * inverseMass;
   angularMomentum += mCross(r, impulse);
   angularVelocity = mul3(worldInertiaInverse, angularMomentum);
}

bool RigidBody::collideWithStatic(const Point3F& point, const Point3F& normal)
{
   atRest = false;
   const Point3F r = offsetFromCentre(point);
   const Point3F v = pointVelocity(r);
   // Positive when the point moves into the surface; a separating point gets no impulse.
   const F32 approach = -mDot(v, normal);
   if (approach < 0)
      return true;
   // Restitution 0.3, approach 2 and effective mass 1 give 2.6: 2 stops the point and 0.6 sends it
   // back.
   const F32 j = approach * (1 + restitution) * effectiveMass(r, normal);
   Point3F impulse = normal * j;
   const Point3F sliding = v + normal * approach;
   const F32 slide = sliding.len();
   if (slide != 0)
   {
      const Point3F against = sliding * (-1.0f / slide);
      // Friction takes the smaller of the impulse that stops the sliding and the friction share of
      // j, so it cannot reverse the slide.
      const F32 stop = std::min(slide * effectiveMass(r, against), j * friction);
      impulse += against * stop;
   }
   applyImpulseAt(r, impulse);
   return true;
}

void RigidBody::step(F32 dt)
{
   const F32 spin = angularVelocity.len();
   if (spin != 0)
   {
      const F32 half = spin * dt * -0.5f;
      // Dividing by spin normalises the rotation axis, hence the test for zero above.
      const F32 s = std::sin(half) / spin;
      const QuaternionF dq{angularVelocity.x * s, angularVelocity.y * s, angularVelocity.z * s, std::cos(half)};
      orientation.multiply(orientation, dq);
      orientation.normalize();
      // The body turns about its centre of mass, so an origin away from that centre is carried
      // round it.
      origin = dq.rotatePoint(origin - worldCentreOfMass) + worldCentreOfMass;
   }
   angularMomentum += moment * dt;
   origin += linearVelocity * dt;
   linearMomentum += force * dt;
   linearVelocity = linearMomentum * inverseMass;
   updateWorldInertia();
   updateVelocities();
   updateWorldCentre();
}

F32 RigidBody::kineticEnergy() const
{
   QuaternionF inverse = orientation;
   inverse.inverse();
   // Turned into body space, where the tensor is taken as diagonal; dividing by the inverse
   // entries multiplies by the inertia.
   const Point3F w = inverse.rotatePoint(angularVelocity);
   const F32 b0 = bodyInertiaInverse(0, 0), b1 = bodyInertiaInverse(1, 1), b2 = bodyInertiaInverse(2, 2);
   return 0.5f * (mass * linearVelocity.lenSquared() + w.x * w.x / b0 + w.y * w.y / b1 + w.z * w.z / b2);
}

void RigidBody::bringToRest()
{
   atRest = true;
   angularMomentum = {};
   angularVelocity = {};
   linearMomentum = {};
   linearVelocity = {};
}
