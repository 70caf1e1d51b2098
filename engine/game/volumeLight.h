// The volume light: a light object (game/sgLightObject.h) that also draws a
// light shaft, the glow of light falling through an opening, as additively
// blended textured planes fanning out from a foot rectangle.
//
// Concepts (in the object's frame):
// - the foot: Xextent x Yextent centred on the origin in z = 0;
// - the light point (0, 0, -lpDistance) behind it; every foot point's tail
//   lies ShootDistance along the ray from the light point through it;
// - SubdivideU + 1 planes across x and SubdivideV + 1 across y, each two
//   quads, coloured FootColour at the foot and TailColour at the tail.
//   The counts are kept within 0 .. MaxSubdivisions: 0 (or a negative
//   value when read) draws no planes across that axis.
//
// Rules: main thread only. The texture name from the server is loaded only
// as a plain data path; received floats must be finite.
#pragma once

#include "dgl/textureManager.h"
#include "game/sgLightObject.h"

class volumeLight : public sgLightObject
{
   typedef sgLightObject Parent;

public:
   static constexpr U32 ShaftMask = 0x1;
   static constexpr S32 MaxSubdivisions = 256;

   volumeLight();
   ~volumeLight() override;

   bool onAdd() override;
   void onRemove() override;
   void inspectPostApply() override;
   U32 packUpdate(NetConnection* connection, U32 mask, BitStream* stream) override;
   void unpackUpdate(NetConnection* connection, BitStream* stream) override;
   bool prepRenderImage(SceneState* state, U32 stateKey, U32 zone, bool flag) override;
   void renderObject(SceneState* state, SceneRenderImage* image) override;
   /// The box spans the foot and the shaft on both sides: +-Xextent, +-Yextent, +-ShootDistance.
   void updateObjectBox() override;

   /// Sets the texture name and loads it (none for an empty name).
   void setLTexture(const char* name);
   void setlpDistance(F32 value);
   void setShootDistance(F32 value);
   void setXextent(F32 value);
   void setYextent(F32 value);
   /// Kept within 0 .. MaxSubdivisions.
   void setSubdivideU(S32 value);
   void setSubdivideV(S32 value);
   void setFootColour(const ColorF& colour);
   void setTailColour(const ColorF& colour);
   /// The foot quad and the planes (GL, in the object's frame).
   void drawShaft() const;

   TextureObject* getShaftTexture() const { return mShaftTexture.getObject(); }
   /// A plane count kept within 0 .. MaxSubdivisions.
   static S32 clampSubdivisions(S32 value);

   static void initPersistFields();
   DECLARE_CONOBJECT(volumeLight);

   StringTableEntry texture;
   F32 lpDistance = 8;
   F32 shootDistance = 15;
   F32 xExtent = 6;
   F32 yExtent = 6;
   S32 subdivideU = 32;
   S32 subdivideV = 32;
   ColorF footColour{1, 1, 1, 0.2f};
   ColorF tailColour{0, 0, 0, 0};

private:
   /// The boxes and the render transform after a size change; dirty on the server.
   void changed(bool boxes);
   /// Draws the planes across one axis.
   void drawPlanes(bool acrossX) const;

   TextureRef mShaftTexture;
};
