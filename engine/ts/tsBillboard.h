// TSBillboardDetail: a detail level drawn as one camera-facing textured quad,
// its pictures snapshots of the shape taken from evenly spaced directions.
//
// Rules:
// - Pictures in order: for each equator step, 2 x polar steps + 1
//   elevations from below to above; then, with poles, the view from above
//   and the view from below.
// - chooseView picks the picture for the eye's direction and the quad's
//   roll; render draws that picture (or the instance's override texture).
// - A snapshot that failed leaves a null texture; a detail without pictures
//   draws nothing.
#pragma once

#include <vector>

#include "dgl/textureManager.h"
#include "math/mMatrix.h"
#include "math/mPoint.h"
#include "platform/types.h"

class GBitmap;
class TSShapeInstance;

class TSBillboardDetail
{
public:
   /// The pictures of the instance's detail, each size x size pixels (no
   /// instance: no pictures).
   TSBillboardDetail(TSShapeInstance* instance, U32 equatorSteps, U32 polarSteps, F32 polarAngle, bool includePoles,
                     S32 detail, S32 size);
   TSBillboardDetail(const TSBillboardDetail&) = delete;
   TSBillboardDetail& operator=(const TSBillboardDetail&) = delete;

   /// How many pictures a billboard of these steps holds.
   static U32 imageCount(U32 equatorSteps, U32 polarSteps, bool includePoles);
   /// The camera matrix of picture image (its order as in the header).
   static Matrix4F imageCamera(U32 image, U32 equatorSteps, U32 polarSteps, F32 polarAngle, bool includePoles);

   /// bitmapIndex and rollAngle for the billboard's eye-space matrix (its
   /// translation: the centre in eye space).
   void chooseView(const Matrix4F& eyeSpace);
   /// The quad at the centre facing the eye, turned by the roll.
   void render(F32 alpha, bool fogged);
   /// The chosen picture modulated by alpha, blended; keepState leaves the
   /// arrays, blending and texturing on for a second pass.
   void renderQuad(F32 alpha, bool keepState = false);
   /// Then the fog colour over it in a second pass, with the picture's alpha.
   void renderQuadFogged(F32 alpha);
   /// The fog in one pass on a second texture unit.
   void renderQuadFoggedCombine(F32 alpha);

   U32 numEquatorSteps = 0;
   U32 numPolarSteps = 0;
   F32 polarAngle = 0;
   bool includePoles = false;
   Point3F centre;
   S32 bitmapIndex = 0;
   F32 rollAngle = 0;
   /// The pictures (held by their textures; null where a snapshot failed).
   std::vector<GBitmap*> bitmaps;
   std::vector<TextureRef> textures;
   Point3F quad[4];

private:
   /// The texture drawn now: the instance's override texture, else the chosen picture's.
   const TextureRef& currentTexture() const;
   /// Client arrays of the quad on, its texture bound.
   void setUpQuad(F32 alpha) const;
   void drawQuad() const;
   static void tearDownQuad();
};
