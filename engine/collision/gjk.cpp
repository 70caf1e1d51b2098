/*
 * Finds how far apart two convexes are, or whether they overlap, by moving a simplex of
 * support-point differences towards the origin. Each pass asks both convexes for a support point
 * along the current separation, stores the difference in a free slot, extends the cached
 * determinants and keeps the slot set that holds the point nearest the origin, which gives the
 * next separation. Both queries begin with an empty simplex; closestPoints, fillCollision and
 * renderSimplex read what the last one left, so a query must come first. Segment pairs are solved
 * directly, without a simplex.
 */
#include "collision/gjk.h"

#include <cmath>
#include <utility>

#include "collision/collision.h"
#include "collision/convex.h"
#include "collision/polyListDraw.h"

namespace
{
constexpr S32 PassLimit = 15;               ///< the 16th pass ends a query as irregular
constexpr F32 RelativeTolerance = 0.00001f; ///< converged when distance - bound <= distance x this
constexpr F32 AbsoluteTolerance = 0.001f;   ///< close enough to call touching
// Compared with a squared length, so it stands for a separation of 1e-10.
constexpr F32 IntersectionTolerance = 1e-20f;
constexpr S32 AllSlots = 15;

Matrix4F inverted(const Matrix4F& m)
{
   Matrix4F out = m;
   MathRoutines::invertAffine(out);
   return out;
}
} // namespace

// Releasing an entry also unlinks it, so both convexes' rings stay whole. The entries are still
// null if setShapes never ran.
CollisionState::~CollisionState()
{
   if (mEntryA)
      CollisionStateRingEntry::release(mEntryA);
   if (mEntryB)
      CollisionStateRingEntry::release(mEntryB);
}

// ---- GjkCollisionState ----------------------------------------------------------

void GjkCollisionState::initialSeparation(const Matrix4F& aToWorld, const Matrix4F& bToWorld)
{
   const Point3F sa = aToWorld.mulPoint(mConvexA->support({0, 0, 0}));
   const Point3F sb = bToWorld.mulPoint(mConvexB->support({0, 0, 0}));
   mSeparation = sa - sb;
   mDistance = mSeparation.len();
}

// Expects a state without ring entries: both pointers are overwritten, not released.
void GjkCollisionState::setShapes(Convex* a, Convex* b, const Matrix4F& aToWorld, const Matrix4F& bToWorld)
{
   mConvexA = a;
   mConvexB = b;
   mSlotsInUse = mSlotsWithPoints = 0;
   initialSeparation(aToWorld, bToWorld);
   mEntryA = CollisionStateRingEntry::alloc();
   mEntryA->state = this;
   mEntryB = CollisionStateRingEntry::alloc();
   mEntryB->state = this;
}

// Slots and support points keep the old order, so run a query before asking for closest points
// again.
void GjkCollisionState::swapShapes()
{
   std::swap(mConvexA, mConvexB);
   std::swap(mEntryA, mEntryB);
   mSeparation = -mSeparation;
}

Point3F GjkCollisionState::supportPass(const Matrix4F& aToWorld, const Matrix4F& bToWorld,
                                       const Matrix4F& worldToA, const Matrix4F& worldToB)
{
   // Takes the lowest free slot. One must be free, which holds because both queries stop once all
   // four are in use.
   mNewest = 0;
   mNewestBit = 1;
   while (mSlotsInUse & mNewestBit)
   {
      mNewestBit <<= 1;
      mNewest++;
   }
   // mSeparation points from B to A, so A is searched against it and B along it, each in its own
   // space.
   mSupportA[mNewest] = mConvexA->support(worldToA.mulVector(-mSeparation));
   mSupportB[mNewest] = mConvexB->support(worldToB.mulVector(mSeparation));
   return aToWorld.mulPoint(mSupportA[mNewest]) - bToWorld.mulPoint(mSupportB[mNewest]);
}

// Also compares with the point the last reduction dropped, since mSlotsWithPoints still has its
// bit. Meeting a known point again means no further progress.
bool GjkCollisionState::isDuplicate(const Point3F& w) const
{
   for (S32 i = 0; i < 4; i++)
      if ((mSlotsWithPoints & (1 << i)) && mSimplex[i] == w)
         return true;
   return false;
}

// Only sets containing the newest slot are computed; those of older slots alone are still valid
// from earlier passes.
void GjkCollisionState::computeDet()
{
   const S32 n = mNewest, bitN = mNewestBit;
   for (S32 i = 0; i < 4; i++)
      if (mSlotsInUse & (1 << i))
         mDots[i][n] = mDots[n][i] = mDot(mSimplex[i], mSimplex[n]);
   mDots[n][n] = mDot(mSimplex[n], mSimplex[n]);
   mDet[bitN][n] = 1;

   const auto& dp = mDots;
   for (S32 j = 0; j < 4; j++)
   {
      const S32 bitJ = 1 << j;
      if (!(mSlotsInUse & bitJ))
         continue;
      const S32 pair = bitJ | bitN;
      // Unscaled weights of the point nearest the origin on the line through both. For j = (1,3,0)
      // and n = (1,-1,0) the dots are 10, 2 and -2, giving 4 for j and 12 for n; divided by their
      // sum 16 they yield (1,0,0).
      mDet[pair][j] = dp[n][n] - dp[n][j];
      mDet[pair][n] = dp[j][j] - dp[j][n];
      for (S32 k = 0; k < j; k++)
      {
         const S32 bitK = 1 << k;
         if (!(mSlotsInUse & bitK))
            continue;
         const S32 triple = bitK | pair;
         mDet[triple][k] = mDet[pair][j] * (dp[j][j] - dp[j][k]) + mDet[pair][n] * (dp[n][j] - dp[n][k]);
         mDet[triple][j] =
            mDet[bitK | bitN][k] * (dp[k][k] - dp[k][j]) + mDet[bitK | bitN][n] * (dp[n][k] - dp[n][j]);
         mDet[triple][n] =
            mDet[bitK | bitJ][k] * (dp[k][k] - dp[k][n]) + mDet[bitK | bitJ][j] * (dp[j][k] - dp[j][n]);
      }
   }
   if (mSlotsWithPoints == AllSlots)
   {
      // Each slot's determinant in the full set from the other three's set.
      for (S32 i = 0; i < 4; i++)
      {
         const S32 rest = AllSlots & ~(1 << i);
         S32 pivot = -1;
         F32 sum = 0;
         for (S32 j = 0; j < 4; j++)
            if (j != i)
            {
               // Any member of the other three serves as pivot, as their nearest point has the
               // same dot product with each of them.
               if (pivot < 0)
                  pivot = j;
               sum += mDet[rest][j] * (dp[j][pivot] - dp[j][i]);
            }
         mDet[AllSlots][i] = sum;
      }
   }
}

// Johnson's test: each member of the set needs a positive weight, and no stored point outside it
// may gain one by joining. The negated comparison also rejects a weight that is not a number.
bool GjkCollisionState::isAcceptable(S32 set) const
{
   for (S32 i = 0; i < 4; i++)
   {
      const S32 bit = 1 << i;
      if (!(mSlotsWithPoints & bit))
         continue;
      if (set & bit)
      {
         if (!(mDet[set][i] > 0))
            return false;
      }
      else if (mDet[set | bit][i] > 0)
         return false;
   }
   return true;
}

Point3F GjkCollisionState::weightedPoint(const Point3F* points) const
{
   Point3F sum;
   F32 weight = 0;
   for (S32 i = 0; i < 4; i++)
      if (mSlotsInUse & (1 << i))
      {
         sum += points[i] * mDet[mSlotsInUse][i];
         weight += mDet[mSlotsInUse][i];
      }
   return sum * (1.0f / weight);
}

// Tries subsets of the old slots together with the newest. With slots 0 and 2 in use (5) and slot
// 1 newest, it tests 7, 6 and 3, then slot 1 alone. False means rounding left no acceptable set.
bool GjkCollisionState::reduceSimplex()
{
   for (S32 set = mSlotsInUse; set; set--)
   {
      if ((set & mSlotsInUse) != set || !isAcceptable(set | mNewestBit))
         continue;
      mSlotsInUse = set | mNewestBit;
      // Four slots enclose the origin, so the last separation is kept as a usable direction
      // instead of a near-zero vector.
      if (mSlotsInUse != AllSlots)
         mSeparation = weightedPoint(mSimplex);
      return true;
   }
   if (isAcceptable(mNewestBit))
   {
      mSlotsInUse = mNewestBit;
      mSeparation = mSimplex[mNewest];
      return true;
   }
   return false;
}

F32 GjkCollisionState::computeDistance(const Matrix4F& aToWorld, const Matrix4F& bToWorld, F32 dontCareDistance,
                                       const Matrix4F* worldToA, const Matrix4F* worldToB)
{
   Matrix4F invA, invB;
   if (worldToA && worldToB)
   {
      invA = *worldToA;
      invB = *worldToB;
   }
   else
   {
      invA = inverted(aToWorld);
      invB = inverted(bToWorld);
   }

   S32 passes = 0;
   initialSeparation(aToWorld, bToWorld);
   mSlotsInUse = mSlotsWithPoints = 0;
   F32 lowerBound = 0;
   F32 distance = mDistance;
   for (;;)
   {
      const Point3F w = supportPass(aToWorld, bToWorld, invA, invB);
      // No point of A - B lies nearer than this projection. With separation (4,0,0) and w =
      // (3,1,0) it is 12 / 4 = 3, so the true distance is between 3 and 4.
      const F32 bound = mDot(mSeparation, w) / distance;
      if (bound > lowerBound) // a quotient that is not a number leaves the bound alone
         lowerBound = bound;
      if (lowerBound > dontCareDistance)
         return lowerBound;
      if (std::fabs(distance - lowerBound) <= distance * RelativeTolerance)
         return distance;
      passes++;
      // Must run before w is stored, or w would match itself.
      if (isDuplicate(w) || passes > PassLimit)
         return distance;

      mSimplex[mNewest] = w;
      mSlotsWithPoints = mSlotsInUse | mNewestBit;
      computeDet();
      if (!reduceSimplex())
         return distance;
      distance = mDistance = mSeparation.len();
      if (mSlotsInUse == AllSlots || distance <= AbsoluteTolerance)
         break;
   }
   // A positive bound has already proved a gap, so a full simplex then comes from rounding and the
   // last distance stands.
   if (mSlotsInUse == AllSlots && lowerBound <= 0)
      distance = mDistance = 0;
   return distance;
}

// Replaces the simplex and the separation, so closestPoints afterwards describes this test.
bool GjkCollisionState::testIntersection(const Matrix4F& aToWorld, const Matrix4F& bToWorld)
{
   const Matrix4F invA = inverted(aToWorld), invB = inverted(bToWorld);
   S32 passes = 0;
   const F32 keptDistance = mDistance;
   initialSeparation(aToWorld, bToWorld);
   mDistance = keptDistance; // this test leaves the stored distance alone
   mSlotsInUse = mSlotsWithPoints = 0;
   for (;;)
   {
      const Point3F w = supportPass(aToWorld, bToWorld, invA, invB);
      // A positive product means a plane across the separation divides the shapes.
      if (mDot(mSeparation, w) > 0 || isDuplicate(w))
         return false;
      mSimplex[mNewest] = w;
      mSlotsWithPoints = mSlotsInUse | mNewestBit;
      passes++;
      computeDet();
      if (!reduceSimplex() || passes > PassLimit)
         return false;
      if (mSlotsInUse == AllSlots || mSeparation.lenSquared() <= IntersectionTolerance)
         return true;
   }
}

bool GjkCollisionState::closestPoints(Point3F& onA, Point3F& onB) const
{
   F32 weight = 0;
   for (S32 i = 0; i < 4; i++)
      if (mSlotsInUse & (1 << i))
         weight += mDet[mSlotsInUse][i];
   // A zero weight sum would make weightedPoint divide by zero.
   if (mSlotsInUse == 0 || !(weight != 0))
   {
      onA = mSupportA[mNewest];
      onB = mSupportB[mNewest];
      return false;
   }
   // The weights found for the differences fit each shape's own points too, and affine transforms
   // preserve them.
   onA = weightedPoint(mSupportA);
   onB = weightedPoint(mSupportB);
   return true;
}

// The normal points from B to A. B's transform is read from the convex itself, so it should match
// the one given to the query.
void GjkCollisionState::fillCollision(const Matrix4F& aToWorld, CollisionHit* hit) const
{
   Point3F onA, onB;
   if (closestPoints(onA, onB))
   {
      hit->point = aToWorld.mulPoint(onA);
      hit->normal = hit->point - mConvexB->getTransform().mulPoint(onB);
   }
   else
   {
      hit->point = aToWorld.mulPoint(mSupportA[mNewest]);
      hit->normal = mSeparation;
   }
   MathRoutines::normalize3F(hit->normal);
   hit->object = mConvexB->getObject();
}

void GjkCollisionState::renderSimplex() const
{
   const Matrix4F& aToWorld = mConvexA->getTransform();
   const Matrix4F& bToWorld = mConvexB->getTransform();
   GL::Color3f(1, 1, 0);
   GL::Begin(GL_LINES);
   for (S32 i = 0; i < 4; i++)
      if (mSlotsInUse & (1 << i))
      {
         polyListDraw::cross(aToWorld.mulPoint(mSupportA[i]));
         polyListDraw::cross(bToWorld.mulPoint(mSupportB[i]));
      }
   Point3F onA, onB;
   if (!closestPoints(onA, onB))
   {
      onA = mSupportA[0];
      onB = mSupportB[0];
   }
   const Point3F worldA = aToWorld.mulPoint(onA), worldB = bToWorld.mulPoint(onB);
   polyListDraw::cross(worldA);
   polyListDraw::cross(worldB);
   GL::Vertex3f(worldA.x, worldA.y, worldA.z);
   GL::Vertex3f(worldB.x, worldB.y, worldB.z);
   GL::End();
}

// ---- segments ---------------------------------------------------------------------

F32 closestPointsOnSegments(const Point3F& a0, const Point3F& a1, const Point3F& b0, const Point3F& b1,
                            Point3F* onA, Point3F* onB)
{
   constexpr F32 ParallelLimit = 0.00001f;
   constexpr F32 NoAnswer = 1e10f;
   const Point3F d1 = a1 - a0, d2 = b1 - b0, r = a0 - b0;
   const F32 a = mDot(d1, d1), q = mDot(d2, d2), u = -mDot(d1, d2);
   // This is zero for parallel directions and also when either segment has no length.
   const F32 det = a * q - u * u;
   if (std::fabs(det) < ParallelLimit)
      return NoAnswer;
   const F32 c = mDot(d1, r), e = -mDot(d2, r);
   // Comparing the numerators with 0 and det checks that s and t lie in [0, 1] before any
   // division. For a0 = (0,0,0), a1 = (2,0,0), b0 = (1,-1,3), b1 = (1,1,3), det is 16 and both
   // numerators are 8, so s = t = 0.5 and the result is 9.
   const F32 sNum = u * e - q * c, tNum = u * c - a * e;
   if (sNum < 0 || sNum > det || tNum < 0 || tNum > det)
      return NoAnswer;
   const F32 s = sNum / det, t = tNum / det;
   *onA = a0 + d1 * s;
   *onB = b0 + d2 * t;
   // The squared gap expanded in s and t; rounding can push it just below zero, hence the absolute
   // value.
   return std::fabs((2 * c + u * t + a * s) * s + (u * s + q * t + 2 * e) * t + mDot(r, r));
}
