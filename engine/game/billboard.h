// Billboards: three placed mission objects that draw a picture or a shape
// and nothing more. BillboardedQuad draws one textured quad that faces the
// camera (or stays upright, fixed, or lies flat), glows additively and
// fades out as the camera comes within 3 to 6 units; AnimatedBillboardedQuad
// plays a sprite sheet on it and can run a script command when the sheet has
// played through; BillboardedObject draws a shape with the object's
// transform.
//
// Concepts:
// - All three are made on the server and ghosted to every client, whose
//   copies load the texture or shape (plain data paths only) and draw.
// - The quad's half-width and half-height are the scale's x and z.
// - Orientation: "clamAll" (spelled so) keeps the object's x-z plane, else
//   "drawHorizontal" lays it flat, else "clampZ" turns it about the
//   vertical only, else it faces the camera (quadOrientation).
// - The sheet: each advance steps whole frames of switchTime along the rows
//   and holds the last; the server object runs callbackCommand once per
//   advance that stepped at the end of the sheet (a ghost never runs it).
//
// Rules: main thread only.
#pragma once

#include "core/iTickable.h"
#include "dgl/textureManager.h"
#include "math/color.h"
#include "sim/sceneObject.h"

class TSShape;
class TSShapeInstance;

class BillboardedQuad : public SceneObject
{
   typedef SceneObject Parent;

public:
   static constexpr U32 BillboardMask = 0x8;
   /// Within this distance a quad is black; from FullDistance on it is full.
   static constexpr F32 FadeDistance = 3.0f;
   static constexpr F32 FullDistance = 6.0f;

   BillboardedQuad();

   bool onAdd() override;
   void onRemove() override;
   void onStaticModified(const char* slotName) override;
   U32 packUpdate(NetConnection* connection, U32 mask, BitStream* stream) override;
   void unpackUpdate(NetConnection* connection, BitStream* stream) override;
   bool prepRenderImage(SceneState* state, U32 stateKey, U32 zone, bool flag) override;
   void renderObject(SceneState* state, SceneRenderImage* image) override;

   /// The texture coordinates of the four corners.
   virtual void getTexCoords(Point2F coords[4]) const;

   /// The rotation the corners take (see the header's orientation rule):
   /// modelview is the current model-view, view the camera's forward axis.
   Matrix4F quadOrientation(const Matrix4F& modelview, const Point3F& view) const;
   /// The drawn colour at distance from the camera (alpha kept).
   ColorI fadedColor(F32 distance) const;
   TextureObject* getTexture() const { return mTexture.getObject(); }

   static void initPersistFields();
   DECLARE_CONOBJECT(BillboardedQuad);

   StringTableEntry textureName;
   bool clampZ = false;
   bool clamAll = false;
   ColorI color{0, 0, 0, 255};
   bool overrideColor = false;
   F32 offset = 0;
   bool disableDepthTest = false;
   bool drawHorizontal = false;

protected:
   void loadTexture();

   TextureRef mTexture;
};

class AnimatedBillboardedQuad : public BillboardedQuad, public ITickable
{
   typedef BillboardedQuad Parent;

public:
   static constexpr U32 SheetMask = 0x10;

   U32 packUpdate(NetConnection* connection, U32 mask, BitStream* stream) override;
   void unpackUpdate(NetConnection* connection, BitStream* stream) override;
   void getTexCoords(Point2F coords[4]) const override;

   void interpolateTick(F32) override {}
   void processTick() override {}
   /// Steps the frames; the server object may run callbackCommand (last).
   void advanceTime(F32 seconds) override;

   /// Back to frame (0, 0); mask bit 16.
   void restart();
   S32 getColumn() const { return mColumn; }
   S32 getRow() const { return mRow; }
   F32 getFrameTime() const { return mFrameTime; }
   /// A sheet with no frame or no frame time shows frame (0, 0) for ever.
   bool isPlayable() const { return horizontalCount > 0 && verticalCount > 0 && switchTime > 0; }

   static void initPersistFields();
   DECLARE_CONOBJECT(AnimatedBillboardedQuad);

   S32 horizontalCount = 1;
   S32 verticalCount = 1;
   F32 switchTime = 1;
   StringTableEntry callbackCommand = nullptr;

private:
   S32 mColumn = 0;
   S32 mRow = 0;
   F32 mFrameTime = 0;
};

class BillboardedObject : public SceneObject
{
   typedef SceneObject Parent;

public:
   static constexpr U32 BillboardMask = 0x8;
   static constexpr U32 PhysicsCategory = 8192;

   BillboardedObject();
   ~BillboardedObject() override;

   bool onAdd() override;
   void onRemove() override;
   void onStaticModified(const char* slotName) override;
   U32 packUpdate(NetConnection* connection, U32 mask, BitStream* stream) override;
   void unpackUpdate(NetConnection* connection, BitStream* stream) override;
   bool prepRenderImage(SceneState* state, U32 stateKey, U32 zone, bool flag) override;
   void renderObject(SceneState* state, SceneRenderImage* image) override;

   TSShapeInstance* getShapeInstance() const { return mShapeInstance; }

   static void initPersistFields();
   DECLARE_CONOBJECT(BillboardedObject);

   StringTableEntry shapeName;
   bool clampX = false;
   bool clampY = false;
   bool clampZ = false;
   bool translucent = false;

private:
   /// The client's instance of shapeName (none for an empty or unloadable name).
   void loadShape();
   void releaseShape();

   TSShapeInstance* mShapeInstance = nullptr;
};
