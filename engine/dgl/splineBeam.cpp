// Spline beams and triangle-strip batches.
#include "dgl/splineBeam.h"

#include "dgl/glDispatch.h"
#include "math/mMathFn.h"
#include "math/mSplinePatch.h"
#include "platform/platformGL.h"

namespace
{
/// A tangent whose every component squared is at most this does not move.
const F32 StillTangent = 0.0001f;

/// The ribbon; color null keeps the current GL colour.
void drawBeam(const Point3F& eye, U32 segments, F32 width, const SplinePatch& spline, F32 textureOffset,
              F32 textureScale, const ColorF* color, bool fadeStart)
{
   // The sample spacing divides by segments - 1, so a single sample would divide by zero.
   if (segments < 2)
      return;
   Point3F start, end;
   spline.evaluate(0, start);
   spline.evaluate(1, end);
   // With ends 10 apart and a scale of 0.5 this is 5, so u runs from textureOffset to
   // textureOffset + 5.
   const F32 length = (start - end).len() * textureScale;
   const F32 n = F32(segments);

   GL::Begin(GL_TRIANGLE_STRIP);
   for (U32 i = 0; i < segments; ++i)
   {
      // Four segments sample t at 0, 1/3, 2/3 and 1, so both ends of the curve are hit.
      const F32 t = F32(i) / (n - 1);
      Point3F point, tangent;
      spline.evaluate(t, point);
      // The last point has nothing after it, so it looks back by 1/n; the difference still points
      // forward along the curve.
      if (i == segments - 1)
      {
         Point3F before;
         spline.evaluate((n - 1) / n, before);
         tangent = point - before;
      }
      else
      {
         Point3F after;
         // Stays below 1 even for the last but one point: with n = 4, 2/3 + 1/4 is about 0.917.
         spline.evaluate(t + 1 / n, after);
         tangent = after - point;
      }
      // Every component is within 0.01, too short for a reliable direction. No vertices are
      // emitted, so the strip joins the neighbouring points directly.
      if (tangent.x * tangent.x <= StillTangent && tangent.y * tangent.y <= StillTangent &&
          tangent.z * tangent.z <= StillTangent)
         continue;
      MathRoutines::normalize3F(tangent);
      // Perpendicular to both the line of sight and the curve, which turns the flat side to the
      // eye.
      Point3F side = mCross(point - eye, tangent);
      MathRoutines::normalize3F(side);
      side = side * (width * 0.5f);
      const F32 u = length * t + textureOffset;
      if (color)
         GL::Color4f(color->red, color->green, color->blue, (i == 0 && fadeStart) ? 0.0f : color->alpha);
      const Point3F a = point + side, b = point - side;
      GL::TexCoord2f(u, 0);
      GL::Vertex3f(a.x, a.y, a.z);
      GL::TexCoord2f(u, 1);
      GL::Vertex3f(b.x, b.y, b.z);
   }
   GL::End();
}
} // namespace

void drawSplineBeam(const Point3F& eye, U32 segments, F32 width, const SplinePatch& spline, F32 textureOffset,
                    F32 textureScale)
{
   drawBeam(eye, segments, width, spline, textureOffset, textureScale, nullptr, false);
}

void SplineBeam::render() const
{
   if (!eye || !spline)
      return;
   drawBeam(*eye, segments, width, *spline, textureOffset, textureScale, &color, fadeStart);
}

void TriStripBatch::add(U32 first, U32 count, const ColorI& color)
{
   if (count < 3 || count > MaxIndices - 1)
      return;
   // With 1020 indices held, a strip of 4 would make 1024, so the batch is drawn first.
   if (mIndexCount + count > MaxIndices - 1)
      flush();
   // flush() locks one range from the first to the last index, which relies on the numbers having
   // no gaps.
   if (mIndexCount != 0 && first != mIndices[mIndexCount - 1] + 1)
      flush();
   // A strip has at least 3 indices, so at most 341 fit in 1023, and mStripStarts keeps room for
   // the end mark flush() adds.
   mStripStarts[mStripCount] = mIndexCount;
   mStripColors[mStripCount] = color;
   mStripCount++;
   for (U32 k = 0; k < count; ++k)
      mIndices[mIndexCount++] = first + k;
}

void TriStripBatch::flush()
{
   if (mIndexCount == 0)
      return;
   // End mark: each strip's length is the next start minus its own, including the last strip's.
   mStripStarts[mStripCount] = mIndexCount;
   const bool lock = gGLCapabilities.compiledVertexArray;
   const U32 first = mIndices[0];
   if (lock)
      GL::LockArraysEXT(GLint(first), GLsizei(mIndices[mIndexCount - 1] - first + 1));
   for (U32 s = 0; s < mStripCount; ++s)
   {
      const ColorI& c = mStripColors[s];
      const GLubyte color[4] = {c.red, c.green, c.blue, c.alpha};
      GL::Color4ubv(color);
      GL::DrawElements(GL_TRIANGLE_STRIP, GLsizei(mStripStarts[s + 1] - mStripStarts[s]), GL_UNSIGNED_INT,
                       &mIndices[mStripStarts[s]]);
   }
   if (lock)
      GL::UnlockArraysEXT();
   mIndexCount = 0;
   mStripCount = 0;
}
