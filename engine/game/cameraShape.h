// CameraShape: what the game's cameras (Camera, PathCamera, FlyCamera,
// FollowCamera, PlanarCamera) share, and TrackingCamera: what the follow and
// planar cameras add for the GameBase they track. Neither is a script class
// of its own: each camera's script class derives from ShapeBase.
//
// Concepts:
// - Facing: a rotation (pitch, 0, yaw) in radians, turned into the matrix
//   (rotation about z by yaw) x (rotation about x by pitch); a positive
//   pitch tilts the view down. A transform given as a matrix is read back
//   from its y (forward) column, so roll is dropped.
// - A camera looking back along v from its place takes the facing of v
//   turned by pi (lookRotation).
// - A camera is ghostable and scope-always, of the camera type, with an
//   object box of +-scale; while the mission editor is open
//   ($editingMission) it draws a wire box, and the editor's wake and sleep
//   make it ghostable and not.
// - The view looks from its eye transform (the object transform, no shape).
//
// Rules: main thread only.
#pragma once

#include "game/shapeBase.h"

class CameraShape : public ShapeBase
{
   typedef ShapeBase Parent;

public:
   static constexpr U32 CameraObjectType = 0x1000;
   /// Pi as the cameras turn by it.
   static constexpr F32 Pi = 3.1415927f;

   CameraShape();

   /// ShapeBase's, then the object box +-scale, re-filed in its container.
   bool onAdd() override;
   void onEditorWake() override;
   void onEditorSleep() override;
   /// One image while $editingMission is set.
   bool prepRenderImage(SceneState* state, U32 stateKey, U32 zone, bool modifyBase) override;
   void renderObject(SceneState* state, SceneRenderImage* image) override;
   /// The unit wire box in object space, scaled.
   void renderShape(SceneState* state, SceneRenderImage* image) override;
   /// The eye transform.
   void getCameraTransform(F32* positionFactor, Matrix4F* matrix) override;
   /// The placement of the matrix's position and facing (roll dropped).
   void setTransform(const Matrix4F& matrix) override;
   void setRenderTransform(const Matrix4F& matrix) override;

   /// The plain scene-object transform (no override) at the placement; stores rotation.
   using SceneObject::setPosition;
   void setPosition(const Point3F& position, const Point3F& rotation);
   void setRenderPosition(const Point3F& position, const Point3F& rotation);
   const Point3F& getRotation() const { return mRotation; }

   /// (rotation about z by rotation.z) x (rotation about x by rotation.x), at position.
   static Matrix4F placementMatrix(const Point3F& position, const Point3F& rotation);
   /// (pitch, 0, yaw) of the matrix's y column.
   static Point3F rotationOf(const Matrix4F& matrix);
   /// The facing that looks back along v: (pitch of v, 0, yaw of v + pi).
   static Point3F lookRotation(const Point3F& v);
   /// Whether every component is a finite number (what a peer sends is checked with it).
   static bool isFinite(const Point3F& p);
   /// The object a script names when it is a GameBase, else null.
   static GameBase* findTrackableObject(const char* name);

protected:
   /// Drops the old tracked (or orbited) object's links (process order,
   /// delete notice) and takes the new one's: ticked after it when it is a
   /// GameBase, told of its deletion.
   template <class T> void retrack(SimObjectPtr<T>& tracked, T* object)
   {
      if (tracked.getObject() == object)
         return;
      unlinkTracked(tracked);
      tracked = object;
      linkTracked(object);
   }
   void unlinkTracked(SceneObject* old);
   void linkTracked(SceneObject* object);

   Point3F mRotation;
};

class TrackingCamera : public CameraShape
{
   typedef CameraShape Parent;

public:
   /// Drops the tracked object when it is the one deleted.
   void onDeleteNotify(SimObject* object) override;
   /// Null detaches the camera.
   void setTrackingObject(GameBase* object) { retrack(mTrackedObject, object); }
   GameBase* getTrackingObject() const { return mTrackedObject; }

protected:
   SimObjectPtr<GameBase> mTrackedObject;
};
