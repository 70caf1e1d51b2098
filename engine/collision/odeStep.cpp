// The fixed physics step, the near callback with its contact hooks and the
// list of objects told about steps.
#include <cfloat>
#include <cmath>

#include "collision/odeState.h"
#include "sim/sceneObject.h"

namespace
{
/// Whether the object takes a hook call: registered and physics enabled.
bool hooked(const SceneObject* object)
{
   return object && object->isPhysicsStepRegistered() && object->isPhysicsEnabled();
}

/// Calls hook on every registered object with physics enabled, in order. A
/// hook may unregister its object: the list is read again after every call,
/// and the object that moved into the place of a removed one is not skipped.
template <class Hook> void forEachRegistered(Hook hook)
{
   for (U32 i = 0; i < gOde.registered.size();)
   {
      SceneObject* object = gOde.registered[i];
      if (object->isPhysicsEnabled())
         hook(object);
      if (i < gOde.registered.size() && gOde.registered[i] == object)
         i++;
   }
}

void collideSpaces(dSpaceID a, dSpaceID b) { dSpaceCollide2(dGeomID(a), dGeomID(b), nullptr, odeNearCallback); }
} // namespace

// ---- the step ---------------------------------------------------------------------------------

void odeStepWorld(F32 elapsedSeconds)
{
   if (!gOde.initialised)
      return;
   // A non-finite time would stop the accumulator for good.
   F32 accumulated = gOde.stepAccumulator + (std::isfinite(elapsedSeconds) ? elapsedSeconds : 0);
   // In double: in single precision one step's time x 59.999996 rounds up to
   // exactly 1, and a remainder of one step length must wait for the next update.
   const F64 wholeSteps = accumulated > 0 ? F64(accumulated) * F64(OdeStepsPerSecond) : 0;
   U32 steps = wholeSteps > OdeMaxStepsPerUpdate ? OdeMaxStepsPerUpdate + 1 : U32(wholeSteps);
   if (steps > OdeMaxStepsPerUpdate)
   {
      steps = OdeMaxStepsPerUpdate;
      accumulated = OdeMaxAccumulated;
   }
   if (steps == 0)
   {
      gOde.stepAccumulator = accumulated;
      return;
   }
   gOde.stepAccumulator = accumulated - F32(steps) * OdeStepSeconds;

   // The soft collidees meet the colliders once per update; their contacts join the first step.
   collideSpaces(odeGetSpace(OdeSpace::Colliders), odeGetSpace(OdeSpace::SoftCollidees));
   for (U32 i = 0; i < steps; i++)
   {
      collideSpaces(odeGetSpace(OdeSpace::Colliders), odeGetSpace(OdeSpace::HardCollidees));
      dSpaceCollide(odeGetSpace(OdeSpace::Colliders), nullptr, odeNearCallback);
      dWorldQuickStep(gOde.world, OdeStepSeconds);
      dJointGroupEmpty(gOde.contactGroup);
      forEachRegistered([](SceneObject* object) { object->prePhysicsStep(OdeStepSeconds); });
   }
   const F32 total = F32(steps) * OdeStepSeconds;
   forEachRegistered([total](SceneObject* object) { object->postPhysicsStep(total); });
}

F32 odeGetStepAccumulator() { return gOde.stepAccumulator; }

// ---- registration ----------------------------------------------------------------------------

void odeRegisterPhysicsObject(SceneObject* object)
{
   if (!object || object->isPhysicsStepRegistered())
      return;
   object->setPhysicsStepRegistered(true);
   gOde.registered.push_back(object);
}

void odeUnregisterPhysicsObject(SceneObject* object)
{
   if (!object || !object->isPhysicsStepRegistered())
      return;
   object->setPhysicsStepRegistered(false);
   for (U32 i = 0; i < gOde.registered.size(); i++)
      if (gOde.registered[i] == object)
      {
         gOde.registered.erase(i);
         return;
      }
}

const DynamicArray<SceneObject*>& odeGetRegisteredObjects() { return gOde.registered; }

// ---- contacts ------------------------------------------------------------------------------

void odeNearCallback(void* data, dGeomID g1, dGeomID g2)
{
   // A space stands for its members: collide them and stop, so that each
   // contact is made once (colliding the space itself would make them again).
   if (dGeomIsSpace(g1) || dGeomIsSpace(g2))
   {
      dSpaceCollide2(g1, g2, data, odeNearCallback);
      return;
   }
   const dBodyID b1 = dGeomGetBody(g1);
   const dBodyID b2 = dGeomGetBody(g2);
   if (b1 && b2 && dAreConnectedExcluding(b1, b2, dJointTypeContact))
      return;

   dContact contacts[OdeMaxContactsPerPair];
   for (dContact& contact : contacts)
   {
      contact = dContact();
      contact.surface.mode = dContactBounce;
      contact.surface.mu = FLT_MAX;
      contact.surface.bounce = 0;
      contact.surface.bounce_vel = 0;
   }
   SceneObject* o1 = static_cast<SceneObject*>(dGeomGetData(g1));
   SceneObject* o2 = static_cast<SceneObject*>(dGeomGetData(g2));
   const U32 m12 = U32(dGeomGetCollideBits(g1)) & U32(dGeomGetCategoryBits(g2));
   const U32 m21 = U32(dGeomGetCollideBits(g2)) & U32(dGeomGetCategoryBits(g1));
   const S32 found = dCollide(g1, g2, OdeMaxContactsPerPair, &contacts[0].geom, sizeof(dContact));
   for (S32 i = 0; i < found; i++)
   {
      dContact* contact = &contacts[i];
      if (hooked(o1) && m12 && !o1->onPhysicsContact(contact, g2, true))
         continue;
      if (hooked(o2) && m21 && !o2->onPhysicsContact(contact, g1, false))
         continue;
      const dJointID joint = dJointCreateContact(gOde.world, gOde.contactGroup, contact);
      dJointAttach(joint, b1, b2);
   }
}
