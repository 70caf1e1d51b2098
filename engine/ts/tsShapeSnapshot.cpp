// Snapshots: the instance drawn over black and over white off to one side of
// the view, the two pictures combined into colour and coverage (alpha).
#include <algorithm>
#include <cmath>
#include <vector>

#include "console/console.h"
#include "dgl/gBitmap.h"
#include "dgl/glState.h"
#include "math/mMathFn.h"
#include "platform/platformWindow.h"
#include "ts/tsShapeInstance.h"

namespace
{
/// Coverage of one sample: 0 where black and white show through fully, 765 where nothing does.
S32 coverage(const U8* black, const U8* white)
{
   // White minus black is 255 per channel where the background shows fully. A half-covered red
   // sample, black (100, 0, 0) and white (227, 127, 127), differs by 381 and gives 384.
   return 765 - ((white[0] - black[0]) + (white[1] - black[1]) + (white[2] - black[2]));
}

// The clamp matters at faint coverage, where dividing by a tiny value overshoots: 2 * 765 / 1 is
// 1530 and becomes 255.
U8 toByte(F64 value) { return U8(std::clamp(std::lround(value), 0L, 255L)); }
} // namespace

U32 TSShapeInstance::snapshotSupersampling(U32 width, U32 height, U32 windowWidth, U32 windowHeight, bool highQuality)
{
   U32 s = 1;
   if (highQuality && 2 * width <= windowWidth && 2 * height <= windowHeight)
   {
      // Doubles while the enlarged picture still fits the window: 64x64 in 640x480 reaches 4, as
      // 512 exceeds 480. The loop needs a nonzero size to end, which renderSnapshot checks first.
      s = 2;
      while (2 * s * width <= windowWidth && 2 * s * height <= windowHeight)
         s *= 2;
   }
   return std::min(s, MaxSnapshotSupersampling);
}

ColorI TSShapeInstance::combineSnapshotSamples(const U8* black, const U8* white, U32 rowBytes, U32 s, bool highQuality)
{
   if (!highQuality)
   {
      const S32 x = coverage(black, white);
      // Nothing covered: returns clear black and keeps x from being a zero divisor below.
      if (x <= 0)
         return ColorI{0, 0, 0, 0};
      // Over black a colour is already dimmed by its coverage, so dividing restores it. Black red
      // 100 with x 384 gives 199, and alpha is 384 / 3 = 128.
      return ColorI{toByte(F64(black[0]) * 765 / x), toByte(F64(black[1]) * 765 / x), toByte(F64(black[2]) * 765 / x),
                    U8(std::min(x / 3, 255))};
   }
   S32 covered = 0, coverageSum = 0;
   S32 sums[3] = {};
   for (U32 row = 0; row < s; row++)
      for (U32 column = 0; column < s; column++)
      {
         const U8* b = black + row * rowBytes + column * 3;
         const U8* w = white + row * rowBytes + column * 3;
         const S32 x = coverage(b, w);
         // Empty samples are left out of the count, so they do not lower the alpha: one fully
         // covered sample of four still gives 255.
         if (x == 0)
            continue;
         covered++;
         coverageSum += x;
         for (U32 c = 0; c < 3; c++)
            sums[c] += b[c];
      }
   // Coverage counted in whole samples. Dividing the summed colour by it weights each sample by
   // its coverage; below 0.01 the colour stays black instead of being blown up.
   const F64 weight = F64(coverageSum) / 765;
   auto channel = [&](U32 c) { return weight > 0.01 ? toByte(sums[c] / weight) : U8(0); };
   const U8 alpha = covered ? toByte(F64(coverageSum) / (3.0 * covered)) : U8(0);
   return ColorI{channel(0), channel(1), channel(2), alpha};
}

GBitmap* TSShapeInstance::snapshot(U32 width, U32 height, bool mipmaps, Matrix4F& camera, S32 detail, F32 intra,
                                   bool highQuality)
{
   // renderSnapshot draws the detail stored here in the pose the instance has, so choosing and
   // animating must come first.
   setCurrentDetail(detail, intra);
   animateCurrentDetail();
   return renderSnapshot(width, height, mipmaps, camera, highQuality);
}

GBitmap* TSShapeInstance::snapshotShape(TSShape* shape, U32 width, U32 height, bool mipmaps, Matrix4F& camera,
                                        S32 detail, F32 intra, bool highQuality)
{
   // The temporary instance ends with this call; the returned bitmap is separate heap memory and
   // outlives it.
   TSShapeInstance instance(shape, true);
   return instance.snapshot(width, height, mipmaps, camera, detail, intra, highQuality);
}

GBitmap* TSShapeInstance::renderSnapshot(U32 width, U32 height, bool mipmaps, Matrix4F& camera, bool highQuality)
{
   const Point2I window = Platform::getWindowSize();
   // Callers must expect null, here and when the picture does not fit the window. Otherwise they
   // own the returned bitmap.
   if (window.x <= 0 || window.y <= 0 || width == 0 || height == 0)
      return nullptr;
   const U32 s = snapshotSupersampling(width, height, U32(window.x), U32(window.y), highQuality);
   const S32 w = S32(width * s), h = S32(height * s);
   if (w > window.x || h > window.y)
   {
      // What lies outside the window cannot be read back.
      Con::errorf("TSShapeInstance::renderSnapshot - a %dx%d snapshot does not fit the %dx%d window", w, h, window.x,
                  window.y);
      return nullptr;
   }

   GLfloat savedClear[4] = {0, 0, 0, 0};
   GL::GetFloatv(GL_COLOR_CLEAR_VALUE, savedClear);
   const RectI savedViewport = GLState::getViewport();
   const Matrix4F savedCamera = GLState::getCameraMatrix();
   const GLState::ProjectionParams savedProjection = GLState::getProjectionRecord();
   // ReadPixels counts rows from the bottom and the viewport rectangle from the top, hence the
   // conversion below: window height 481 and h 256 give bottom 112 and top 113.
   const S32 left = window.x / 2 - w / 2, bottom = window.y / 2 - h / 2;
   GLState::setViewport(RectI{{left, window.y - bottom - h}, {w, h}});

   // Looking along the camera's forward axis at the centre from 10 radii back.
   const F32 radius = mShape->radius;
   GLState::setMatrixMode(GL_PROJECTION);
   GLState::pushMatrix();
   // With radius 2 the eye is 20 units from the centre, so a sphere of that radius spans depths 18
   // to 22, well within 1 to 40.
   GLState::setProjection(-radius, radius, -radius, radius, 1, 20 * radius, true);
   GLState::setMatrixMode(GL_MODELVIEW);
   GLState::pushMatrix();
   // The caller's matrix is overwritten: only its orientation is used, and it comes back holding
   // the inverted view matrix.
   camera.setPosition(mShape->center - camera.getColumn3(1) * (10 * radius));
   MathRoutines::invertAffine(camera);
   GLState::loadMatrix(camera, true);

   GL::Disable(GL_CULL_FACE);
   GL::Disable(GL_LIGHTING);
   GL::Enable(GL_DEPTH_TEST);
   GL::DepthFunc(GL_LEQUAL);
   // Rows must be packed without padding to match rowBytes; the default alignment of 4 would pad a
   // 5-pixel row from 15 to 16 bytes.
   GL::PixelStorei(GL_PACK_ALIGNMENT, 1);
   std::vector<U8> overBlack(size_t(w) * size_t(h) * 3), overWhite(overBlack.size());
   for (std::vector<U8>* picture : {&overBlack, &overWhite})
   {
      const F32 shade = picture == &overBlack ? 0.0f : 1.0f;
      GL::ClearColor(shade, shade, shade, shade);
      GL::Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
      // If the current detail cannot be drawn, both pictures stay plain background and the result
      // is fully transparent.
      renderDetail(mCurrentDetail, mIntraDetail);
      GL::ReadPixels(left, bottom, w, h, GL_RGB, GL_UNSIGNED_BYTE, picture->data());
   }
   GL::Disable(GL_DEPTH_TEST);
   GL::ClearColor(savedClear[0], savedClear[1], savedClear[2], savedClear[3]);

   // The caller's view comes back: camera record, matrices, projection
   // parameters (detail selection reads their scale) and viewport.
   GLState::loadMatrix(savedCamera, true);
   // Pops the model-view, as that mode is still current; it has to happen before the switch to the
   // projection stack.
   GLState::popMatrix();
   GLState::setMatrixMode(GL_PROJECTION);
   GLState::popMatrix();
   GLState::restoreProjectionRecord(savedProjection);
   GLState::setMatrixMode(GL_MODELVIEW);
   if (savedViewport.extent.x > 0 && savedViewport.extent.y > 0)
      GLState::setViewport(savedViewport);
   else
      GL::Disable(GL_SCISSOR_TEST); // no view was set up: none to go back to

   GBitmap* result = new GBitmap(width, height, mipmaps, TextureFormat::RGBA);
   U8* out = result->getWritableBits();
   const U32 rowBytes = U32(w) * 3;
   for (U32 y = 0; y < height; y++)
      for (U32 x = 0; x < width; x++)
      {
         // First sample of the pixel's s x s block. With s 2 and width 64, rowBytes is 384, so
         // pixel (3, 1) starts at 2 * 384 + 18 = 786.
         const size_t at = size_t(y) * s * rowBytes + size_t(x) * s * 3;
         const ColorI c = combineSnapshotSamples(&overBlack[at], &overWhite[at], rowBytes, s, highQuality);
         U8* pixel = out + (size_t(y) * width + x) * 4;
         pixel[0] = c.red;
         pixel[1] = c.green;
         pixel[2] = c.blue;
         pixel[3] = c.alpha;
      }
   // Built last, since the smaller levels derive from the pixels just written.
   if (mipmaps)
      result->buildMipChain();
   return result;
}
