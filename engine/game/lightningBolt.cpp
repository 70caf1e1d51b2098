/*
 * Builds, ages and draws one jagged bolt. generate() lays the major line and fills each of its
 * gaps with a minor line; startSplits() reads those major nodes, so it has to run after
 * generate(). update() takes the bolt from waiting to shown to fading, and render() draws nothing
 * until started is set. Splits are bolts too, but the owner's update() does not reach them, so
 * render() hands them its fading flag.
 */
#include "game/lightningBolt.h"

#include <algorithm>
#include <cmath>

#include "dgl/glDispatch.h"
#include "dgl/glState.h"
#include "math/mRandom.h"
#include "math/mathUtils.h"
#include "platform/platformGL.h"

namespace
{
constexpr F32 SafeSquare = 0.0001f;
/// A tilt this close to 90 degrees would make the longest step endless.
constexpr F32 MinCosine = 1e-4f;

// Scales the integer draw by 2^-31: a draw of 1073741824 gives 0.5.
F32 chanceDraw() { return F32(globalRandom.nextInt()) * (1.0f / 2147483648.0f); }

/// One node of a strip: the side vector across the view, half the width long.
void emitNode(const Point3F& point, const Point3F& direction, const Point3F& camera, F32 halfWidth, F32 texU)
{
   // The cross product is perpendicular to both the view ray and the line, which turns the strip's
   // flat side to the camera. With a zero direction the side is zero and both vertices fall on the
   // point.
   Point3F side = mCross(point - camera, direction);
   side = safeNormalize(side) * halfWidth;
   const Point3F a = point - side;
   const Point3F b = point + side;
   GL::TexCoord2f(texU, 1);
   GL::Vertex3f(a.x, a.y, a.z);
   GL::TexCoord2f(texU, 0);
   GL::Vertex3f(b.x, b.y, b.z);
}

/// Line's nodes into the open strip; the last node only when asked.
void renderSegment(const BoltNodeList& line, const Point3F& camera, F32 halfWidth, bool drawLast)
{
   const U32 count = line.getCount();
   for (U32 k = 0; k < count; k++)
   {
      const bool last = k + 1 == count;
      // The next line starts on this same point, so only the final line of a strip emits its last
      // node.
      if (last && !drawLast)
         break;
      // The last node has no successor and takes the direction of the step that led to it.
      const Point3F direction = last ? (k > 0 ? safeNormalize(line.nodes[k].point - line.nodes[k - 1].point)
                                              : Point3F{0, 0, 0})
                                     : safeNormalize(line.nodes[k + 1].point - line.nodes[k].point);
      emitNode(line.nodes[k].point, direction, camera, halfWidth, F32(k));
   }
}
} // namespace

Point3F safeNormalize(const Point3F& v, F32* length)
{
   // Keeps the division below away from zero. A vector such as (0.005, 0, 0) comes back as it is,
   // so callers can't count on unit length.
   if (v.x * v.x <= SafeSquare && v.y * v.y <= SafeSquare && v.z * v.z <= SafeSquare)
   {
      if (length)
         *length = 0;
      return v;
   }
   const F32 l = v.len();
   if (length)
      *length = l;
   return v * (1.0f / l);
}

void BoltNodeList::generate()
{
   const U32 n = getCount();
   if (!n)
      return;
   F32 total = 0;
   const Point3F main = safeNormalize(end - start, &total);
   nodes[0] = {start, main};
   // A single node has no step, and n - 1 would divide by zero below.
   if (n == 1)
      return;
   const F32 shortest = total / F32(n - 1);
   const F32 cosine = std::cos(maxAngle * F32(M_PI) / 180.0f);
   // With a total of 100, 5 nodes and 60 degrees, shortest is 25 and longest 25 / 0.5 = 50.
   const F32 longest = std::fabs(cosine) > MinCosine ? shortest / std::fabs(cosine) : shortest;
   for (U32 i = 1; i + 1 < n; i++)
   {
      const F32 step = shortest + globalRandom.nextFloat() * (longest - shortest);
      const Point3F way = randomizeDirection(nodes[i - 1].direction, 0, maxAngle, 0, 360);
      nodes[i].point = nodes[i - 1].point + way * step;
      // Aims again at the end from where this step landed, so sideways drift doesn't build up.
      nodes[i].direction = safeNormalize(end - nodes[i].point);
   }
   // Pinned to the end whatever distance is left, so the last step may have any length.
   nodes[n - 1] = {end, {0, 0, 0}};
}

LightningBolt::~LightningBolt()
{
   for (LightningBolt* split : mSplits)
      delete split;
}

void LightningBolt::generate()
{
   majorNodes.start = start;
   majorNodes.end = end;
   majorNodes.count = std::min(majorCount, BoltNodeList::MaxNodes);
   majorNodes.maxAngle = maxMajorAngle;
   majorNodes.generate();
   generateMinorNodes();
}

void LightningBolt::generateMinorNodes()
{
   mMinorNodes.clear();
   const U32 count = majorNodes.getCount();
   // Written as i + 1 < count because count - 1 would wrap for an unsigned count of 0.
   for (U32 i = 0; i + 1 < count; i++)
   {
      BoltNodeList line;
      line.start = majorNodes.nodes[i].point;
      line.end = majorNodes.nodes[i + 1].point;
      line.count = std::min(minorCount, BoltNodeList::MaxNodes);
      line.maxAngle = maxMinorAngle;
      line.generate();
      mMinorNodes.push_back(line);
   }
}

void LightningBolt::startSplits()
{
   const U32 count = majorNodes.getCount();
   for (U32 i = 0; i + 1 < count; i++)
   {
      if (chanceDraw() > SplitChance)
         continue;
      const Point3F p = majorNodes.nodes[i].point;
      F32 length = 0;
      const Point3F d = safeNormalize(majorNodes.nodes[i + 1].point - p, &length);
      const Point3F branch = randomizeDirection(d, 20, 40, 0, 360);
      // The branch is 0.5 to 1.5 times its segment: 5 to 15 for a segment of 10.
      const Point3F branchEnd = p + branch * ((globalRandom.nextFloat() + 0.5f) * length);
      createSplit(p, branchEnd, SplitDepth, width * 0.3f);
   }
}

void LightningBolt::createSplit(const Point3F& from, const Point3F& to, U32 depth, F32 branchWidth)
{
   // The depth test also keeps depth - 1 below from wrapping, and ends the recursion.
   if (depth == 0 || chanceDraw() > BranchChance)
      return;
   // A parent width of 5 gives a first branch of 1.5; its sub-branches would get 0.45 and are
   // raised to 0.75.
   branchWidth = std::max(branchWidth, MinSplitWidth);
   F32 length = 0;
   const Point3F d = safeNormalize(to - from, &length);
   LightningBolt* split = new LightningBolt;
   split->start = from;
   split->end = to;
   split->width = branchWidth;
   split->majorCount = 3;
   split->maxMajorAngle = 30;
   split->minorCount = 3;
   split->maxMinorAngle = 10;
   split->started = true;
   split->generate();
   // The list is flat and owns its bolts: sub-branches join it too, and the destructor deletes
   // them.
   mSplits.push_back(split);
   // Both branches are drawn before either grows.
   Point3F ends[2];
   for (Point3F& branchEnd : ends)
   {
      const Point3F way = randomizeDirection(d, 10, 45, 0, 360);
      branchEnd = to + way * ((globalRandom.nextFloat() + 0.5f) * length);
   }
   createSplit(to, ends[0], depth - 1, branchWidth * 0.3f);
   createSplit(to, ends[1], depth - 1, branchWidth * 0.3f);
}

void LightningBolt::update(F32 dt)
{
   const F32 t = elapsed + dt;
   if (t > fadeTime)
   {
      fading = true;
      fadeFraction = t / lifetime + fadeTime / lifetime;
   }
   if (t > renderTime && !started)
   {
      // The clock restarts when the bolt appears, so fadeTime counts from then. Fading is cleared
      // because the test above may have set it during the wait.
      started = true;
      fading = false;
      elapsed = 0;
   }
   else
      elapsed = t;
}

F32 LightningBolt::getAlpha() const { return fading ? std::max(1.0f - fadeFraction, 0.0f) : 1.0f; }

void LightningBolt::renderLines(const Point3F& camera)
{
   // Fresh minor nodes make the bolt crackle; once it fades, the last shape stays.
   if (!fading)
      generateMinorNodes();
   const F32 halfWidth = width * 0.5f;
   const U32 lines = mMinorNodes.size();
   if (!lines)
      return;
   GL::Begin(GL_TRIANGLE_STRIP);
   for (U32 i = 0; i < lines; i++)
      renderSegment(mMinorNodes[i], camera, halfWidth, i + 1 == lines);
   GL::End();
}

void LightningBolt::render(const Point3F& camera)
{
   if (!started)
      return;
   // Has to come before a strip opens, as GL allows no matrix changes between Begin and End.
   GLState::flushMatrices();
   renderLines(camera);
   for (LightningBolt* split : mSplits)
   {
      if (fading)
         split->fading = true;
      split->renderLines(camera);
   }
}
