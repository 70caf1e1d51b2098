// StatePropInstance: the world object that plays a StateProp (stateProp.h):
// a crate that breaks, a door that opens, a barrel that rolls away.
//
// Concepts:
// - A scene object advanced once per frame as an ITickable (never by the
//   process lists). Missions and scripts make it on the server; it is
//   ghosted to every client (scope always). Over the local connection the
//   client object reaches its server object and the server object keeps
//   its one client object (clientObject); either may be missing (a remote
//   client has no server object), and every path through them checks.
// - The state machine runs on both sides: the server decides every change
//   (next state, the state after a collision, a state set by script) and
//   sends the state's name; the client follows. Each frame: the state's
//   sequence range advances (forwards or backwards, looping or held), the
//   state ends by lifetime, range or collision, and the prop's events whose
//   state is current fire once their trigger time or frame is reached.
//   The server leaves a state only after its name went out once (stateSent).
// - Physics, on the server only: no geometry (noCollision), a static mesh
//   of the shape's "collision-" details, a rigid body (hasRigidBody) whose
//   pose drives the object every frame and whose impacts play a sound,
//   place a decal and may end the state, or the default box.
// - The prop's world (shape instance, event slots, contexts, geometry, the
//   toon line materials) exists between setupProp and releaseProp;
//   assigning a prop always releases first.
// - The outline highlight lives on the server object and is written into
//   the client object's toon shaders.
//
// The class is split by concept: statePropInstance.cpp (fields, states and
// event timing), statePropPhysics.cpp, statePropSetup.cpp (set-up,
// drawing, outline, contexts, colours, script methods), statePropNet.cpp
// (the ghost update, field changes, hiding and the pairing).
//
// Rules: main thread only. Every unpackUpdate value is checked; a broken
// update is refused through NetConnection::setLastError.
#pragma once

#include <cmath>
#include <vector>

#include "collision/odeGeom.h"
#include "collision/odeTriMesh.h"
#include "core/iTickable.h"
#include "game/contextList.h"
#include "game/statePropEvent.h"
#include "math/color.h"
#include "sim/sceneObject.h"

class NewParticleEmitter;
class Shader;
class StateProp;
class StatePropState;
class TSAnimThread;
class TSShapeInstance;

/// Whether every value is a finite number (received and set values are checked).
inline bool statePropFinite(const F32* values, U32 count)
{
   for (U32 i = 0; i < count; i++)
      if (!std::isfinite(values[i]))
         return false;
   return true;
}

/// Set by the mission editor while it is awake: rigid bodies are then held still.
extern bool gMissionEditorActive;

class StatePropInstance : public SceneObject, public ITickable
{
   typedef SceneObject Parent;

public:
   /// The ghost update's sections.
   enum StatePropMasks : U32
   {
      HiddenMask = 0x4,
      PropMask = 0x8,
      StateMask = 0x10,
      TransformMask = 0x20,
      JointDisplayMask = 0x40,
      LightingMask = 0x80,
      ContextMask = 0x100,
      ParticleColorMask = 0x200,
   };
   static constexpr U32 MaxParticleColors = 6;
   static constexpr U32 MaxLineMaterials = 256;
   /// The object type it adds (EnvironmentObjectType).
   static constexpr U32 EnvironmentObjectType = 0x2;
   /// Physics categories: one bit of Props, and the game view's context ray.
   static constexpr U32 PropCategoryBit = 0x2000;
   static constexpr U32 ContextCategoryBit = 0x20000;
   static constexpr U32 ActorsCategory = 0x1C00;
   static constexpr U32 PropsCategory = 0x6000;
   static constexpr U32 EnvironmentCategory = 0xFF;
   static constexpr U32 AllCategories = 0x7CFF;
   /// A range no longer than this holds a still pose.
   static constexpr F32 MinRangeLength = 1.1920929e-7f;

   /// One toon shader of the client's shape with the line it had.
   struct LineMaterial
   {
      Shader* shader = nullptr;
      ColorF lineColor{0, 0, 0, 1};
      F32 lineWidth = 3.0f;
   };

   StatePropInstance();
   ~StatePropInstance() override;

   // ---- SimObject and SceneObject ----
   bool onAdd() override;
   void onRemove() override;
   void onStaticModified(const char* slotName) override;
   /// The server also drops (hidden) or makes (shown) its geometry.
   void setObjectHidden(bool hidden) override;
   U32 packUpdate(NetConnection* connection, U32 mask, BitStream* stream) override;
   void unpackUpdate(NetConnection* connection, BitStream* stream) override;
   bool prepRenderImage(SceneState* state, U32 stateKey, U32 zone, bool flag) override;
   void renderObject(SceneState* state, SceneRenderImage* image) override;

   // ---- ITickable ----
   void interpolateTick(F32) override {}
   void processTick() override {}
   /// The frame: lifetime, state, events, then the body's pose.
   void advanceTime(F32 seconds) override;
   void destroyDeferred() override;

   // ---- states and timing ----
   /// stateName = name, applied as a script assignment is.
   void setStateName(const char* name);
   /// prop = prop, set up as a script assignment is.
   void setProp(StateProp* prop);
   /// Server: the instance deletes itself once seconds have passed (0: never).
   void setLifeTime(F32 seconds) { mLifeTimeRemaining = seconds; }
   /// Whether the prop has a state of that name.
   bool hasState(const char* name) const;
   /// Leaves the current state and enters the one stateName names (again).
   void applyStateName();
   void leaveState();
   void enterState();
   void advanceState(F32 dt);
   /// Whether event slot i is due now.
   bool isEventDue(U32 slot) const;
   void fireEvents(F32 dt);

   /// The server object (itself on the server; none for a remote client's).
   StatePropInstance* getServerObject();
   /// The client object (itself on a client; none before it exists).
   StatePropInstance* getClientObject();

   // ---- physics ----
   void createPhysicsGeom() override;
   void destroyPhysicsGeom() override;
   void updatePhysicsGeomTransform() override;
   void updatePhysicsGeomSize() override;
   void applyCategoryBits() override;
   void applyCollideBits() override;
   bool onPhysicsContact(dContact* contact, dGeomID other, bool objectIsFirst) override;
   void renderPhysicsGeom(const ColorF& lineColor, bool fill, const ColorF& fillColor) override;
   /// The body's velocity (a client asks its server object's); zero without one.
   Point3F getVelocity() const override;
   void setVelocity(const Point3F& velocity) override;
   Point3F getAngularVelocity() const;
   void setAngularVelocity(const Point3F& velocity);
   /// Contacts are refused for this long after the geometry is made.
   void setCollisionDelay(F32 seconds) { mCollisionDelay = seconds; }
   /// The body's pose becomes the transform (end of advanceTime).
   void followBody(F32 dt);

   // ---- the prop's world ----
   void releaseProp();
   void setupProp();
   /// prop = the StateProp of that id (none: a warning), then release and set up.
   void setPropById(U32 id);
   /// Server object: the outline goes into the client object's toon shaders.
   void setOutline(const ColorF& color, F32 width);
   void clearOutline();
   void clearLineMaterials();
   /// The emitter's override colours become the prop's and its emitters' (ParticleColorMask).
   void copyParticleColors(const NewParticleEmitter* source);
   void toggleJointDisplay();
   void dumpShapeSequences() const;

   // ---- what tests and other classes read ----
   StateProp* getProp() const { return mProp; }
   StringTableEntry getStateName() const { return mStateName; }
   StatePropState* getCurrentState() const { return mCurrentState; }
   TSShapeInstance* getShapeInstance() const { return mShapeInstance; }
   TSAnimThread* getThread() const { return mThread; }
   F32 getFrameSpan() const { return mFrameSpan; }
   F32 getStartPos() const { return mStartPos; }
   F32 getEndPos() const { return mEndPos; }
   F32 getDirection() const { return mDirection; }
   F32 getThreadPos() const { return mThreadPos; }
   F32 getStateElapsedMs() const { return mStateElapsedMs; }
   bool isStateEnded() const { return mStateEnded; }
   bool isStateSent() const { return mStateSent; }
   bool isCollisionPending() const { return mCollisionPending; }
   U32 getFiredEvents() const { return mFiredEvents; }
   const StatePropEventInstance& getEventSlot(U32 slot) const { return mEventSlots[slot]; }
   F32 getLifeTimeRemaining() const { return mLifeTimeRemaining; }
   ContextList& getContextList() { return mContexts; }
   bool usesShapeMesh() const { return mUsesShapeMesh; }
   const OdeTriMesh& getShapeMesh() const { return mShapeMesh; }
   const OdeGeomPair& getBody() const { return mBody; }
   S32 getGeometryType() const { return mGeometryType; }
   F32 getTimeSinceImpact() const { return mTimeSinceImpact; }
   U32 getParticleColorCount() const { return mParticleColorCount; }
   const ColorF& getParticleColor(U32 i) const { return mParticleColors[i]; }
   const std::vector<LineMaterial>& getLineMaterials() const { return mLineMaterials; }
   bool isOutlineActive() const { return mOutlineActive; }
   const ColorF& getOutlineColor() const { return mOutlineColor; }
   F32 getOutlineWidth() const { return mOutlineWidth; }
   bool isShowingJoints() const { return mShowJoints; }
   bool isIgnoringLights() const { return mIgnoreLights; }
   bool isContextCollisionDisabled() const { return mContextCollisionDisabled; }
   bool hasContextIconsOnMouse() const { return mContextIconsOnMouse; }

   static void initPersistFields();
   /// The fields, for classes that reuse them.
   static void registerFields();
   DECLARE_CONOBJECT(StatePropInstance);

protected:
   /// Update bits are the server object's: a client object sets none.
   void setServerMaskBits(U32 bits)
   {
      if (isServerObject())
         setMaskBits(bits);
   }
   // States.
   void resetStateTiming();
   /// The thread's range from the state's frames (frameSpan 0 holds position 0).
   void startStateThread(StatePropState* state);
   /// The state's collision: geometry and the body's collide-with bits.
   void applyStateCollision(StatePropState* state);
   /// Ends or moves on from an ended state (server), or waits (client).
   void finishState(bool rangeDone);
   /// A script assignment of stateName on the server.
   void stateNameModified();
   /// The body this side reads: its own, or on a client its server object's.
   const OdeGeomPair* readableBody() const;
   // Set-up.
   void setupShapeInstance();
   void setupLineMaterials();
   /// The toon line parameters of every line material.
   void writeLines(bool forced, const ColorF* color, const F32* width);
   void applyParticleColorsToEmitters();
   // The ghost update's sections.
   void packContexts(BitStream* stream);
   void unpackContexts(BitStream* stream);
   bool unpackParticleColors(BitStream* stream);

   ContextList mContexts;
   StateProp* mProp = nullptr;
   TSShapeInstance* mShapeInstance = nullptr;
   OdeTriMesh mShapeMesh;
   StringTableEntry mStateName = nullptr;
   StatePropState* mCurrentState = nullptr;
   TSAnimThread* mThread = nullptr;
   F32 mFrameSpan = 1.0f;
   F32 mStartPos = 0;
   F32 mEndPos = 1.0f;
   F32 mDirection = 1.0f;
   F32 mStateElapsedMs = 0;
   F32 mLifeTimeExtraMs = 0;
   F32 mThreadPos = 0;
   bool mStateEnded = false;
   StatePropEventInstance mEventSlots[16];
   U32 mFiredEvents = 0;
   bool mShowJoints = false;
   bool mUsesShapeMesh = false;
   bool mIgnoreLights = false;
   bool mContextCollisionDisabled = false;
   bool mContextIconsOnMouse = false;
   bool mCollisionPending = false;
   bool mStateSent = true;
   F32 mLifeTimeRemaining = 0;
   OdeGeomPair mBody;
   S32 mGeometryType = -1;
   F32 mTimeSinceImpact = 0;
   U32 mLastContactMs = 0;
   F32 mTimeSincePhysics = 0;
   F32 mCollisionDelay = 0;
   ColorF mParticleColors[MaxParticleColors];
   U32 mParticleColorCount = 0;
   /// The server side: its client object in this process.
   StatePropInstance* mClientObject = nullptr;
   std::vector<LineMaterial> mLineMaterials;
   ColorF mOutlineColor{0, 0, 0, 1};
   F32 mOutlineWidth = 3.0f;
   bool mOutlineActive = false;
};
