// The spatial container: bins, filing, box queries, segment casts, radius
// searches and the container script functions.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "console/console.h"
#include "console/stringStack.h"
#include "math/mMath.h"
#include "platform/platform.h"
#include "sim/sceneObject.h"
#include "sim/simBase.h"

// Finds scene objects by place. Each object is filed, by the x and y of its world box, in a square
// grid of bins that repeats every WrapSize units; one too wide for the grid goes into a single
// overflow bin. Box queries, segment casts and radius searches visit the bins their area touches
// and stamp objects with a sequence key, so an object filed in several bins is handled once. After
// its box changes an object must pass through checkBins, or queries look in its old bins. The
// script functions work on gServerContainer.
Container gServerContainer;
Container gClientContainer;

// One key serves both containers, as the stamp lives in the object. A query must finish before the
// next one starts, because raising the key makes earlier stamps count as unseen.
U32 Container::smCurrSeqKey = 0;

namespace
{
constexpr F32 BinScale = 1.0f / Container::BinSize;
/// A segment longer than this in x is cast against every bin at once: it
/// would visit them all anyway, and the walk stays bounded for any input.
constexpr F32 MaxWalkedSpan = 64.0f * Container::WrapSize;
constexpr U32 BinMask = Container::BinsPerAxis - 1;
constexpr U32 ReturnBufferSize = 256;

F32 wrapCoordinate(F32 value)
{
   // A coordinate that is no number lies nowhere in particular: bin 0.
   if (!std::isfinite(value))
      return 0;
   F32 wrapped = std::fmod(value, Container::WrapSize);
   if (wrapped < 0)
   {
      // fmod keeps the sign, so -10 stays -10 and becomes WrapSize - 10 here. A tiny negative
      // value such as -1e-9 would round up to WrapSize itself, one bin past the grid, so it is
      // pulled back just below.
      wrapped += Container::WrapSize;
      if (wrapped == Container::WrapSize)
         wrapped = 1023.99f;
   }
   return wrapped;
}

bool boxesOverlap(const Box3F& a, const Box3F& b)
{
   return a.min.x <= b.max.x && a.max.x >= b.min.x && a.min.y <= b.max.y && a.max.y >= b.min.y &&
          a.min.z <= b.max.z && a.max.z >= b.min.z;
}

/// Squared distance from point to the box (0 inside).
F32 boxDistanceSquared(const Box3F& box, const Point3F& point)
{
   F32 sum = 0;
   for (U32 i = 0; i < 3; i++)
   {
      // For a box with min <= max at most one of the two is positive. With a box from 0 to 10 on
      // each axis and the point (13, -4, 5), x adds 9, y adds 16 and z nothing, giving 25.
      const F32 below = box.min[i] - point[i];
      const F32 above = point[i] - box.max[i];
      if (below > 0)
         sum += below * below;
      else if (above > 0)
         sum += above * above;
   }
   return sum;
}

Point3F boxCenter(const Box3F& box) { return (box.min + box.max) * 0.5f; }

bool hasZeroScale(const Point3F& scale) { return scale.x == 0 || scale.y == 0 || scale.z == 0; }

/// The centre the radius search sorts against (qsort has no context).
Point3F gSortCentre;

int compareByDistance(const void* a, const void* b)
{
   // Each array element is a pointer to a SimObjectPtr, hence the double dereference. A reference
   // that reads null sorts as distance 0.
   auto distance = [](const void* element) {
      SceneObject* object = **static_cast<SimObjectPtr<SceneObject>* const*>(element);
      return object ? (boxCenter(object->getWorldBox()) - gSortCentre).len() : 0.0f;
   };
   const F32 da = distance(a), db = distance(b);
   return da < db ? -1 : (da > db ? 1 : 0);
}
} // namespace

// ---- links ------------------------------------------------------------------------------------------

void Container::Link::linkAfter(Link* link)
{
   unlink();
   next = link->next;
   prev = link;
   link->next->prev = this;
   link->next = this;
}

void Container::Link::unlink()
{
   // There are no null tests, so a link must have neighbours at all times. The closing init has to
   // leave it fit for another unlink, since linkAfter and the SceneObject destructor unlink
   // without asking.
   next->prev = prev;
   prev->next = next;
   init();
}

// ---- life ---------------------------------------------------------------------------------------------

Container::Container()
{
   // The two sentinels bracket the object list and point at themselves on their outer sides. An
   // empty list is mStart followed directly by mEnd, which getFirstObject tests for.
   mStart.next = &mEnd;
   mEnd.prev = &mStart;
   mStart.prev = &mStart;
   mEnd.next = &mEnd;
   mBins = new SceneObjectRef[BinCount];
   // The first chunk comes with the first filing: a program without a scene
   // (a script run) need not touch its 128 KB.
}

Container::~Container()
{
   for (SceneObjectRef* chunk : mRefChunks)
   {
      for (U32 i = 0; i < RefChunkSize; i++)
         if (SceneObject* object = chunk[i].object)
            Con::warnf("Error, a %s (%p) isn't properly out of the bins!", object->getClassName(),
                       static_cast<void*>(object));
      delete[] chunk;
   }
   delete[] mBins;
   for (SimObjectPtr<SceneObject>* ref : mSearchList)
      delete ref;
   for (SimObjectPtr<SceneObject>* ref : mSpareSearchRefs)
      delete ref;
}

void Container::allocateRefChunk()
{
   // Free references are chained through nextInObj, the field that links an object's references
   // while in use. The last one points at the old free list, so nothing left on it is lost.
   SceneObjectRef* chunk = new SceneObjectRef[RefChunkSize];
   for (U32 i = 0; i + 1 < RefChunkSize; i++)
      chunk[i].nextInObj = &chunk[i + 1];
   chunk[RefChunkSize - 1].nextInObj = mFreeRefs;
   mFreeRefs = chunk;
   mRefChunks.push_back(chunk);
}

SceneObject* Container::getFirstObject() const
{
   return mStart.next == &mEnd ? nullptr : static_cast<SceneObject*>(mStart.next);
}

SceneObject* Container::getNextObject(const SceneObject* object) const
{
   const Link* next = static_cast<const Link*>(object)->next;
   return next == &mEnd ? nullptr : static_cast<SceneObject*>(const_cast<Link*>(next));
}

// ---- filing -----------------------------------------------------------------------------------------

void Container::getBinRange(F32 min, F32 max, U32& first, U32& last)
{
   const F32 wrappedMin = wrapCoordinate(min);
   // first lies within the grid, while last may run past its end so that a loop from first to last
   // counts upwards. Callers mask the numbers before indexing mBins.
   first = U32(wrappedMin * BinScale);
   // Also an interval that is no number covers every bin.
   if (!(max - min < WrapSize))
   {
      last = first + BinsPerAxis - 1;
      return;
   }
   const F32 wrappedMax = wrapCoordinate(max);
   last = U32(wrappedMax * BinScale);
   // The interval crosses the seam of the grid. With a WrapSize of 1024, 1000 to 1030 wraps to
   // 1000 and 6, so the end is moved one period on. An interval of length zero is excluded, as its
   // equal ends mean one bin.
   if (min != max && wrappedMin >= wrappedMax)
      last += BinsPerAxis;
}

void Container::getBinRanges(const Box3F& box, U32& minX, U32& maxX, U32& minY, U32& maxY)
{
   getBinRange(box.min.x, box.max.x, minX, maxX);
   getBinRange(box.min.y, box.max.y, minY, maxY);
}

void Container::addObject(SceneObject* object)
{
   object->mContainer = this;
   object->linkAfter(&mStart);
   addToBins(object);
}

void Container::addToBins(SceneObject* object)
{
   U32 minX, maxX, minY, maxY;
   getBinRanges(object->getWorldBox(), minX, maxX, minY, maxY);
   insertIntoBins(object, minX, maxX, minY, maxY);
}

namespace
{
void pushFront(SceneObjectRef& bin, SceneObjectRef* ref)
{
   // The bin itself acts as the head reference. Pointing prevInBin at it lets releaseRefs take out
   // the first reference in the same way as a later one.
   ref->prevInBin = &bin;
   ref->nextInBin = bin.nextInBin;
   if (bin.nextInBin)
      bin.nextInBin->prevInBin = ref;
   bin.nextInBin = ref;
}
} // namespace

void Container::insertIntoBins(SceneObject* object, U32 minX, U32 maxX, U32 minY, U32 maxY)
{
   object->mBinRange[0] = minX;
   object->mBinRange[1] = maxX;
   object->mBinRange[2] = minY;
   object->mBinRange[3] = maxY;
   SceneObjectRef** tail = &object->mBinRefHead;
   while (*tail)
      tail = &(*tail)->nextInObj;
   auto file = [&](SceneObjectRef& bin) {
      if (!mFreeRefs)
         allocateRefChunk();
      SceneObjectRef* ref = mFreeRefs;
      mFreeRefs = ref->nextInObj;
      ref->object = object;
      ref->nextInObj = nullptr;
      pushFront(bin, ref);
      *tail = ref;
      tail = &ref->nextInObj;
   };
   // A range fits when it leaves at least one bin of the axis free. With 16 bins, 3 to 17 is 15
   // wide and fits, while 3 to 18 does not.
   const bool fitsX = maxX - minX + 1 <= BinsPerAxis - 1;
   const bool fitsY = maxY - minY + 1 <= BinsPerAxis - 1;
   // One fitting axis is enough for the grid, except that an object with global bounds must fit in
   // x. The rest take a single reference in the overflow bin, which findObjects and castRay always
   // visit.
   if (fitsX || (fitsY && !object->mGlobalBounds))
   {
      for (U32 y = minY; y <= maxY; y++)
         for (U32 x = minX; x <= maxX; x++)
            file(mBins[(y & BinMask) * BinsPerAxis + (x & BinMask)]);
   }
   else
      file(mOverflowBin);
}

void Container::releaseRefs(SceneObject* object)
{
   while (SceneObjectRef* ref = object->mBinRefHead)
   {
      // The head moves on before the reference joins the free list, because nextInObj is reused
      // for that chain.
      object->mBinRefHead = ref->nextInObj;
      ref->prevInBin->nextInBin = ref->nextInBin;
      if (ref->nextInBin)
         ref->nextInBin->prevInBin = ref->prevInBin;
      ref->object = nullptr;
      ref->nextInBin = ref->prevInBin = nullptr;
      ref->nextInObj = mFreeRefs;
      mFreeRefs = ref;
   }
}

void Container::removeFromBins(SceneObject* object)
{
   releaseRefs(object);
   object->unlink();
   object->mContainer = nullptr;
}

void Container::checkBins(SceneObject* object)
{
   if (!object->mBinRefHead)
   {
      addToBins(object);
      return;
   }
   U32 range[4];
   getBinRanges(object->getWorldBox(), range[0], range[1], range[2], range[3]);
   // A move that stays within the same bins ends here, without touching a reference.
   if (std::equal(range, range + 4, object->mBinRange))
      return;
   releaseRefs(object);
   insertIntoBins(object, range[0], range[1], range[2], range[3]);
}

U32 Container::countRefsInBin(const SceneObject* object, U32 x, U32 y) const
{
   // An x at or beyond BinsPerAxis selects the overflow bin, so a wrapped number from getBinRange
   // must be masked before it is passed in.
   const SceneObjectRef& bin = x >= BinsPerAxis ? mOverflowBin : mBins[(y & BinMask) * BinsPerAxis + (x & BinMask)];
   U32 count = 0;
   for (const SceneObjectRef* ref = bin.nextInBin; ref; ref = ref->nextInBin)
      if (ref->object == object)
         count++;
   return count;
}

// ---- box queries -------------------------------------------------------------------------------------

bool Container::takeForQuery(SceneObject* object, U32 mask)
{
   // The stamp is set before the mask and the collision count are tested, so a rejected object is
   // turned away at once in the next bin that holds it. A non-zero mCollisionCount hides the
   // object.
   if (object->mContainerSeqKey == smCurrSeqKey)
      return false;
   object->mContainerSeqKey = smCurrSeqKey;
   return (object->getType() & mask) && !object->mCollisionCount;
}

void Container::findObjects(const Box3F& box, U32 mask, FindCallback callback, void* userData)
{
   U32 minX, maxX, minY, maxY;
   getBinRanges(box, minX, maxX, minY, maxY);
   smCurrSeqKey++;
   auto visit = [&](SceneObjectRef& bin) {
      for (SceneObjectRef* ref = bin.nextInBin; ref;)
      {
         SceneObject* object = ref->object;
         // The callback may move the object and with it this reference.
         ref = ref->nextInBin;
         // An object with global bounds is reported whatever its box, though only if one of its
         // references lies in a visited bin.
         if (takeForQuery(object, mask) && (boxesOverlap(box, object->getWorldBox()) || object->mGlobalBounds))
            callback(object, userData);
      }
   };
   for (U32 y = minY; y <= maxY; y++)
      for (U32 x = minX; x <= maxX; x++)
         visit(mBins[(y & BinMask) * BinsPerAxis + (x & BinMask)]);
   visit(mOverflowBin);
}

void Container::findObjectsCollector(SceneObject* object, void* userData)
{
   static_cast<DynamicArray<SceneObject*>*>(userData)->push_back(object);
}

// ---- segment casts ---------------------------------------------------------------------------------

void Container::castRayObject(SceneObject* object, const Point3F& start, const Point3F& end, F32& bestT,
                              SceneRayInfo* out)
{
   // A zero scale component would make the object-space segment infinite.
   const Point3F& scale = object->getScale();
   if (hasZeroScale(scale))
      return;
   auto toObject = [&](const Point3F& p) {
      // The segment is moved into object space, by the matrix first and then by the inverse scale.
      // Fractions along a segment survive this, so info.t can be compared between objects and
      // applied to the world segment.
      const Point3F local = object->getWorldTransform().mulPoint(p);
      return Point3F{local.x / scale.x, local.y / scale.y, local.z / scale.z};
   };
   SceneRayInfo info;
   info.object = object;
   if (!object->castRay(toObject(start), toObject(end), &info) || !(info.t < bestT))
      return;
   *out = info;
   MathRoutines::lerp3F(start, end, info.t, out->point);
   bestT = info.t;
}

void Container::castRayBin(SceneObjectRef& bin, const Point3F& start, const Point3F& end, U32 mask,
                           bool takeGlobalBounds, F32& bestT, SceneRayInfo* out)
{
   for (SceneObjectRef* ref = bin.nextInBin; ref; ref = ref->nextInBin)
   {
      SceneObject* object = ref->object;
      if (!takeForQuery(object, mask))
         continue;
      // collideLine gets the whole segment, not the part inside this bin, so the answer is the
      // same in whichever bin the object is met first. One stamp per cast is therefore enough.
      if (object->getWorldBox().collideLine(start, end) || (takeGlobalBounds && object->mGlobalBounds))
         castRayObject(object, start, end, bestT, out);
   }
}

bool Container::castRay(const Point3F& start, const Point3F& end, U32 mask, SceneRayInfo* out)
{
   smCurrSeqKey++;
   F32 bestT = NoHitT;
   SceneRayInfo best;

   for (SceneObjectRef* ref = mOverflowBin.nextInBin; ref; ref = ref->nextInBin)
      if (takeForQuery(ref->object, mask))
         castRayObject(ref->object, start, end, bestT, &best);

   // The walk below runs towards larger x, so a is the end with the smaller x. The casts still get
   // start and end, since t counts from start.
   const Point3F& a = start.x <= end.x ? start : end;
   const Point3F& b = start.x <= end.x ? end : start;
   U32 minX, maxX, minY, maxY;
   getBinRange(a.x, b.x, minX, maxX);
   getBinRange(std::min(a.y, b.y), std::max(a.y, b.y), minY, maxY);
   auto bin = [this](U32 x, U32 y) -> SceneObjectRef& { return mBins[(y & BinMask) * BinsPerAxis + (x & BinMask)]; };

   const F32 spanX = b.x - a.x;
   // The segment stays within one column or one row of bins, so a plain loop covers it. Objects
   // with global bounds skip the box test here.
   if ((std::fabs(spanX) < WrapSize && minX == maxX) || (std::fabs(a.y - b.y) < WrapSize && minY == maxY))
   {
      if (minX == maxX)
         for (U32 y = minY; y <= maxY; y++)
            castRayBin(bin(minX, y), start, end, mask, true, bestT, &best);
      else
         for (U32 x = minX; x <= maxX; x++)
            castRayBin(bin(x, minY), start, end, mask, true, bestT, &best);
   }
   else if (!(spanX < MaxWalkedSpan))
   {
      // Reached also when spanX is no number, as the negated comparison is then true.
      for (U32 y = 0; y < BinsPerAxis; y++)
         for (U32 x = 0; x < BinsPerAxis; x++)
            castRayBin(bin(x, y), start, end, mask, false, bestT, &best);
   }
   else
   {
      auto yAt = [&](F32 x) { return a.y + (b.y - a.y) * ((x - a.x) / spanX); };
      for (F32 chunkStart = a.x; chunkStart < b.x;)
      {
         const F32 chunkEnd = std::min(chunkStart + WrapSize, b.x);
         U32 firstX, lastX;
         getBinRange(chunkStart, chunkEnd, firstX, lastX);
         F32 columnStart = chunkStart;
         for (U32 x = firstX; x <= lastX && columnStart < chunkEnd; x++)
         {
            // The column ends at the next bin border. With a BinSize of 16, a columnStart of 20
            // gives floor(1.25) + 1 = 2 and so x = 32. Only the y range crossed up to there is
            // searched in this column.
            const F32 columnEnd = std::min((std::floor(columnStart * BinScale) + 1) * BinSize, chunkEnd);
            const F32 y0 = yAt(columnStart), y1 = yAt(columnEnd);
            U32 firstY, lastY;
            getBinRange(std::min(y0, y1), std::max(y0, y1), firstY, lastY);
            for (U32 y = firstY; y <= lastY; y++)
               castRayBin(bin(x, y), start, end, mask, false, bestT, &best);
            columnStart = columnEnd;
         }
         // For large x, adding WrapSize to a float can round back to the same value, and the loop
         // would then never advance.
         if (!(chunkEnd > chunkStart))
            break;
         chunkStart = chunkEnd;
      }
   }

   if (!(bestT < NoHitT))
      return false;
   // The object answered its normal in object space.
   SceneObject* object = best.object;
   // Under uneven scale a normal does not transform like a direction, so it is carried across as a
   // plane. The distance of 0 plays no part, as only the normal is read back.
   PlaneF plane;
   plane.set(best.normal, 0);
   PlaneF world;
   MathRoutines::transformPlaneScaled(object->getTransform(), object->getScale(), plane, world);
   best.normal = world.getNormal();
   *out = best;
   return true;
}

bool Container::castRayBoxes(const Point3F& start, const Point3F& end, U32 mask, SceneRayInfo* out)
{
   F32 bestT = NoHitT;
   SceneRayInfo best;
   // Walks the object list instead of the bins, so no stamp is needed. Objects are asked for their
   // box only, and the normal is passed on as castRayBox gave it, in object space.
   for (SceneObject* object = getFirstObject(); object; object = getNextObject(object))
   {
      if (!(object->getType() & mask) || object->mCollisionCount || hasZeroScale(object->getScale()))
         continue;
      const Point3F& scale = object->getScale();
      const Point3F s = object->getWorldTransform().mulPoint(start);
      const Point3F e = object->getWorldTransform().mulPoint(end);
      SceneRayInfo info;
      if (object->castRayBox({s.x / scale.x, s.y / scale.y, s.z / scale.z},
                             {e.x / scale.x, e.y / scale.y, e.z / scale.z}, &info) &&
          info.t < bestT)
      {
         best = info;
         bestT = info.t;
      }
   }
   if (!(bestT < NoHitT))
      return false;
   MathRoutines::lerp3F(start, end, bestT, best.point);
   *out = best;
   return true;
}

// ---- radius searches ---------------------------------------------------------------------------

namespace
{
struct RadiusSearch
{
   Container* container;
   Point3F centre;
   F32 radiusSquared;
};
} // namespace

void Container::clearSearchResults()
{
   for (SimObjectPtr<SceneObject>* ref : mSearchList)
   {
      *ref = nullptr;
      mSpareSearchRefs.push_back(ref);
   }
   mSearchList.clear();
}

void Container::addSearchResult(SceneObject* object)
{
   SimObjectPtr<SceneObject>* ref;
   if (mSpareSearchRefs.empty())
      ref = new SimObjectPtr<SceneObject>;
   else
   {
      ref = mSpareSearchRefs.last();
      mSpareSearchRefs.pop_back();
   }
   *ref = object;
   mSearchList.push_back(ref);
}

void Container::initRadiusSearch(const Point3F& centre, F32 radius, U32 mask)
{
   clearSearchResults();
   mCurrSearchPos = -1;
   mSearchReferencePoint = centre;
   const Box3F box{centre - Point3F{radius, radius, radius}, centre + Point3F{radius, radius, radius}};
   RadiusSearch search{this, centre, radius * radius};
   findObjects(box, mask,
               [](SceneObject* object, void* data) {
                  RadiusSearch* s = static_cast<RadiusSearch*>(data);
                  // findObjects matched a cube, so its corners are cut off here by the distance to
                  // the nearest point of the object's box. The comparison is strict: with radius
                  // 5, a box exactly 5 away is left out.
                  if (boxDistanceSquared(object->getWorldBox(), s->centre) < s->radiusSquared ||
                      object->isGlobalBounds())
                     s->container->addSearchResult(object);
               },
               &search);
   if (mSearchList.empty())
      return;
   // The order follows box centres, while the radius test used the nearest point. A box from -1 to
   // 9 in x contains a search centre at 0 but sorts by 4.
   gSortCentre = centre;
   dQsort(mSearchList.address(), mSearchList.size(), sizeof(SimObjectPtr<SceneObject>*), compareByDistance);
}

U32 Container::searchNext()
{
   while (mCurrSearchPos < S32(mSearchList.size()))
   {
      // The position starts at -1, so it steps forward before reading. Null references are passed
      // over, and after the last result further calls keep returning 0.
      mCurrSearchPos++;
      if (mCurrSearchPos < S32(mSearchList.size()))
         if (SceneObject* object = *mSearchList[U32(mCurrSearchPos)])
            return object->getId();
   }
   return 0;
}

SceneObject* Container::currentSearchObject()
{
   if (mCurrSearchPos < 0 || mCurrSearchPos >= S32(mSearchList.size()))
      return nullptr;
   return *mSearchList[U32(mCurrSearchPos)];
}

F32 Container::getCurrSearchDistance()
{
   SceneObject* object = currentSearchObject();
   return object ? (boxCenter(object->getWorldBox()) - mSearchReferencePoint).len() : 0;
}

F32 Container::getCurrSearchRadiusDistance()
{
   SceneObject* object = currentSearchObject();
   if (!object)
      return 0;
   const Box3F& box = object->getWorldBox();
   // The whole shortest side is subtracted, not half of it: with sides 2, 4 and 6 and a centre 10
   // away the answer is 8. It never falls below 0.
   const F32 smallest = std::min({box.max.x - box.min.x, box.max.y - box.min.y, box.max.z - box.min.z});
   return std::max(0.0f, (boxCenter(box) - mSearchReferencePoint).len() - smallest);
}

// ---- script functions --------------------------------------------------------------------------------

namespace
{
Point3F scanPoint(const char* text)
{
   Point3F point;
   char* end = nullptr;
   const char* cursor = text;
   for (U32 i = 0; i < 3; i++)
   {
      // strtof gives 0 when no number is left, and that is stored before the loop ends, so "1 2"
      // yields 1, 2, 0.
      point[i] = std::strtof(cursor, &end);
      if (end == cursor)
         break;
      cursor = end;
   }
   return point;
}
} // namespace

ConsoleFunction(containerRayCast, const char*, 4, 5, "")
{
   const Point3F start = scanPoint(argv[1]);
   const Point3F end = scanPoint(argv[2]);
   const U32 mask = U32(std::strtoul(argv[3], nullptr, 0));
   // The cast skips the exempt object through its collision count, so enableCollision must run
   // below whether or not something was hit. An id that names no SceneObject exempts nothing.
   SceneObject* exempt = argc > 4 ? dynamic_cast<SceneObject*>(Sim::findObject(U32(dAtoi(argv[4])))) : nullptr;
   if (exempt)
      exempt->disableCollision();
   SceneRayInfo info;
   const bool hit = gServerContainer.castRay(start, end, mask, &info);
   if (exempt)
      exempt->enableCollision();
   if (!hit || !info.object)
      return "0";
   return Con::getReturnBufferf(ReturnBufferSize, "%d %g %g %g %g %g %g", S32(info.object->getId()), info.point.x,
                                info.point.y, info.point.z, info.normal.x, info.normal.y, info.normal.z);
}

ConsoleFunction(initContainerRadiusSearch, void, 4, 4, "")
{
   // The container holds one search at a time, so starting another inside a loop over
   // containerSearchNext discards the outer results.
   gServerContainer.initRadiusSearch(scanPoint(argv[1]), F32(dAtof(argv[2])), U32(std::strtoul(argv[3], nullptr, 0)));
}

ConsoleFunction(containerSearchNext, S32, 1, 1, "") { return S32(gServerContainer.searchNext()); }

ConsoleFunction(containerSearchCurrDist, F32, 1, 1, "") { return gServerContainer.getCurrSearchDistance(); }

ConsoleFunction(containerSearchCurrRadiusDist, F32, 1, 1, "")
{
   return gServerContainer.getCurrSearchRadiusDistance();
}
