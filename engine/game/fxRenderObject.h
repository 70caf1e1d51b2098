// fxRenderObject: a placed textured square in the object's x-z plane that
// spins steadily about the object's z axis, drawn alpha-blended on the
// clients. Its fields travel together when the inspector applies them and
// in a ghost's first update; the spin is the client's own.
//
// Rules: main thread only. The texture name from the server is loaded only
// as a plain data path.
#pragma once

#include "dgl/textureManager.h"
#include "math/color.h"
#include "sim/sceneObject.h"

class fxRenderObject : public SceneObject
{
   typedef SceneObject Parent;

public:
   static constexpr U32 FieldsMask = 0x1;

   fxRenderObject();

   bool onAdd() override;
   void onRemove() override;
   void inspectPostApply() override;
   U32 packUpdate(NetConnection* connection, U32 mask, BitStream* stream) override;
   void unpackUpdate(NetConnection* connection, BitStream* stream) override;
   bool prepRenderImage(SceneState* state, U32 stateKey, U32 zone, bool flag) override;
   void renderObject(SceneState* state, SceneRenderImage* image) override;

   /// The spin of a frame dt seconds after the last: the angle grows by
   /// (dt x speed) mod 360, and is kept within one turn.
   void spin(F32 dt);
   F32 getQuadAngle() const { return mQuadAngle; }
   TextureObject* getTexture() const { return mTexture.getObject(); }

   static void initPersistFields();
   DECLARE_CONOBJECT(fxRenderObject);

   F32 quadSize = 5;
   F32 quadRotateSpeed = 90;
   StringTableEntry texture;
   ColorI objColor{255, 0, 0, 255};

private:
   void updateBoxes();

   TextureRef mTexture;
   F32 mQuadAngle = 0;
   U32 mLastRenderTime = 0;
};
