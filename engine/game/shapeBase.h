// ShapeBase: the base of characters and props. What the game connection
// asks of the object it controls and of its camera lives here; the shape,
// statistics, damage and mounting come with the shape classes.
#pragma once

#include "game/gameBase.h"

class ShapeBase : public GameBase
{
   typedef GameBase Parent;

public:
   static constexpr U32 ShapeBaseObjectType = 0x800;
   static constexpr F32 MinCameraFov = 1.0f;
   static constexpr F32 MaxCameraFov = 179.0f;

   ShapeBase() { mTypeMask |= ShapeBaseObjectType; }
   ~ShapeBase() override;

   virtual F32 getDamageFlash() const { return 0; }
   virtual F32 getWhiteOut() const { return 0; }
   virtual F32 getCameraFov() { return mCameraFov; }
   virtual void setCameraFov(F32 fov) { mCameraFov = fov; }
   virtual bool isValidCameraFov(F32 fov) { return fov >= MinCameraFov && fov <= MaxCameraFov; }
   /// The eye's transform; the object's own by default.
   virtual void getCameraTransform(F32* position, Matrix4F* matrix);
   /// The object this one is mounted on, or none at the top.
   virtual ShapeBase* getObjectMount() { return nullptr; }
   /// Whether the camera looks from this object's eye (a data-block flag).
   virtual bool usesEyePoint() { return false; }

   /// The object that controls this one (this one is its control object).
   ShapeBase* getControllingObject() const { return mControllingObject; }
   /// Releases this object from the object that controls it.
   void clearControllingObject() { mControllingObject = nullptr; }

   void setControllingClient(GameConnection* connection) override;
   /// Scopes itself, then every ghostable, not scope-always object of the
   /// server container; the query looks from the eye, 1000 units far.
   void onCameraScopeQuery(NetConnection* connection, CameraScopeQuery* query) override;

   DECLARE_CONOBJECT(ShapeBase);

protected:
   F32 mCameraFov = 90.0f;
   ShapeBase* mControllingObject = nullptr;
};
