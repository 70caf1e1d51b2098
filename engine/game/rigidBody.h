// RigidBody: the engine's own impulse-based rigid-body state and solver, a
// plain value record its owner embeds (RigidShape, game/rigidShape.h).
//
// Concepts:
// - State: mass and centre of mass, the inertia tensors (body space and
//   its inverse, and the world-space inverse), position (origin) and
//   orientation, linear and angular momentum with the velocities they give,
//   and the force and turning moment (moment) of the current step.
// - The owner fills force and moment every step, answers contacts with
//   collideWithStatic (impulses) or with momentum it adds itself (springs),
//   and integrates with step. Only the upper 3 x 3 of the inertia matrices
//   takes part in products.
// - step is semi-explicit: the position moves with the velocity from before
//   the step while the momentum takes the new force; the orientation turns
//   by the old angular velocity (q x dq with a negative half angle, the
//   convention of QuaternionF::rotatePoint, which turns by q^-1 p q).
// - atRest: asleep; the owner neither collides nor integrates it.
//
// Rules: main thread only; nothing here allocates.
#pragma once

#include "math/mMatrix.h"
#include "math/mPoint.h"
#include "math/mQuat.h"

class RigidBody
{
public:
   RigidBody();

   void zeroForces()
   {
      force = {};
      moment = {};
   }
   /// Velocities from the momenta (and the world inertia).
   void updateVelocities();
   /// worldInertiaInverse = R x bodyInertiaInverse x R^T.
   void updateWorldInertia();
   /// worldCentreOfMass from centreOfMass, orientation and origin.
   void updateWorldCentre();
   void setCentreOfMass(const Point3F& point);
   /// A solid sphere of radius 1: 0.4 x mass on the diagonal.
   void setSphereInertia();
   /// Orientation and origin from the matrix (the world inertia is not refreshed).
   void setFromMatrix(const Matrix4F& matrix);
   void toMatrix(Matrix4F* matrix) const;
   Point3F offsetFromCentre(const Point3F& worldPoint) const { return worldPoint - worldCentreOfMass; }
   /// The velocity of the point at offset r from the centre of mass.
   Point3F pointVelocity(const Point3F& r) const { return mCross(angularVelocity, r) + linearVelocity; }
   /// The mass an impulse along unit direction n at offset r meets.
   F32 effectiveMass(const Point3F& r, const Point3F& n) const;
   /// Wakes the body and adds impulse J at offset r.
   void applyImpulseAt(const Point3F& r, const Point3F& impulse);
   /// An impact against an immovable surface at a world point with unit
   /// normal: restitution and Coulomb friction; always true.
   bool collideWithStatic(const Point3F& point, const Point3F& normal);
   /// One integration step of dt seconds.
   void step(F32 dt);
   F32 kineticEnergy() const;
   /// Asleep, with every momentum and velocity zero.
   void bringToRest();

   Point3F force;
   Point3F moment;
   Point3F linearVelocity;
   Point3F origin;
   Point3F linearMomentum;
   Point3F angularVelocity;
   QuaternionF orientation;
   Point3F angularMomentum;
   Matrix4F bodyInertia;
   Matrix4F bodyInertiaInverse;
   Matrix4F worldInertiaInverse;
   Point3F centreOfMass;
   Point3F worldCentreOfMass;
   F32 mass = 1;
   F32 inverseMass = 1;
   F32 restitution = 0.3f;
   F32 friction = 0.5f;
   bool atRest = false;
};
