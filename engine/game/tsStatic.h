// TSStatic: the static scenery of a mission: a shape file placed with a
// transform and a scale, drawn at its first detail with the engine's
// lighting, never animated, never moved by the simulation.
//
// Concepts:
// - A scene object, not a game object: no data block, no tick, no moves.
// - Its collision lives only in the physics library: the server object
//   builds triangle meshes from the shape's "collision-" details
//   (collision/odeTriMesh.h), once, unscaled, at its placement; a later
//   scale change is refused with an error and keeps the meshes. The engine's
//   own queries (castRay, buildPolyList, buildConvex) find nothing on it.
// - Always in scope: every connection gets a ghost of every TSStatic. Its
//   update carries the transform, scale and shape name always, the
//   lighting block (mask 0x8) and the hidden state (0x4) when marked.
// - Its render images carry the hash of the shape name as their texture
//   sort key; translucent parts are queued only while the translucency
//   switch ("toggleTranslucents") is on.
// - The shape name from a peer is loaded only when it is a plain relative
//   path of the game's data (no "..", leading "/" or drive).
//
// Rules: main thread only.
#pragma once

#include "collision/odeTriMesh.h"
#include "sim/sceneObject.h"

class TSShape;
class TSShapeInstance;

class TSStatic : public SceneObject
{
   typedef SceneObject Parent;

public:
   /// StaticObjectType, StaticTSObjectType, StaticRenderedObjectType and bit 28.
   static constexpr U32 TSStaticTypeMask = 0x15000001;
   static constexpr U32 LightingMask = 0x8;
   static constexpr U32 VisibilityMask = 0x4;

   TSStatic();
   ~TSStatic() override;

   bool onAdd() override;
   void onRemove() override;
   void inspectPostApply() override;
   U32 packUpdate(NetConnection* connection, U32 mask, BitStream* stream) override;
   void unpackUpdate(NetConnection* connection, BitStream* stream) override;
   void setTransform(const Matrix4F& matrix) override;
   void buildConvex(const Box3F& box, Convex* convex) override {}
   bool buildPolyList(AbstractPolyList* polyList, const Box3F& box, const SphereF& sphere) override { return false; }
   bool castRay(const Point3F& start, const Point3F& end, SceneRayInfo* info) override { return false; }
   void renderObject(SceneState* state, SceneRenderImage* image) override;
   bool prepRenderImage(SceneState* state, U32 stateKey, U32 zone, bool modifyBase) override;
   void createPhysicsGeom() override;
   void destroyPhysicsGeom() override;
   void updatePhysicsGeomTransform() override;
   /// Rebuilds nothing: the error naming the object.
   void updatePhysicsGeomSize() override;
   void renderPhysicsGeom(const ColorF& lineColor, bool fill, const ColorF& fillColor) override;

   const char* getShapeName() const { return mShapeName; }
   U32 getShapeHash() const { return mShapeHash; }
   TSShapeInstance* getShapeInstance() const { return mShapeInstance; }
   const OdeTriMesh& getPhysicsMeshes() const { return mPhysicsMeshes; }

   static void initPersistFields();
   DECLARE_CONOBJECT(TSStatic);

   StringTableEntry mShapeName;

private:
   /// The server twin of a ghost in this process, or none.
   TSStatic* serverTwin() const;

   U32 mShapeHash = 0;
   TSShape* mShape = nullptr;
   TSShapeInstance* mShapeInstance = nullptr;
   OdeTriMesh mPhysicsMeshes;
};
