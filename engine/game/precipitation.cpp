// PrecipitationData and Precipitation: the fields, the updates, the
// percentage and storm, the drops and their ticks. The drawing is in
// precipitationRender.cpp.
#include "game/precipitation.h"

#include <cmath>
#include <cstdlib>

#include "collision/odePhysics.h"
#include "console/console.h"
#include "core/bitStream.h"
#include "game/gameConnection.h"
#include "game/shapeBase.h"
#include "math/mConstants.h"
#include "math/mMathFn.h"
#include "net/netConnection.h"
#include "platform/platform.h"
#include "platform/platformWindow.h"

// Simulates falling drops inside a box that moves with the camera's eye. The server object holds
// the settings and sends them, the percentage and storms through packUpdate; only the ghost that
// unpacks them owns drops. Each client tick steps the storm, places the box, moves the drops and
// then ages the splashes, and interpolateTick works out where shown drops are drawn between ticks.
// Splashing drops form a doubly linked list of indexes into mDrops, so a drop must be unlinked
// before the array shrinks past it.
IMPLEMENT_CO_DATABLOCK_V1(PrecipitationData);
IMPLEMENT_CO_NETOBJECT_V1(Precipitation);

ConsoleType(TypePrecipitationDataPtr, PrecipitationData*, "PrecipitationData")
ConsoleGetType(TypePrecipitationDataPtr)
{
   return DataBlockField::getText(*static_cast<PrecipitationData**>(dptr));
}
ConsoleSetType(TypePrecipitationDataPtr)
{
   DataBlockField::set<PrecipitationData>(dptr, argc, argv, "PrecipitationData");
}

// The wind is static and so shared by all Precipitation objects; getWind gives zero while this
// flag is off.
bool Precipitation::smSkyWindDrifts = false;
Point3F Precipitation::smSkyWind;

namespace
{
constexpr F32 ObjectBoxHalf = 1000000.0f;
/// Rays run from this far back along the fall to this far ahead.
constexpr F32 RayBehind = 500.0f;
constexpr F32 RayAhead = 100.0f;
/// The box is pushed this share of its size along the view.
constexpr F32 ViewPush = 0.25f;
/// Variant = r x this, truncated: 0 to 15, 15 half as likely.
constexpr F32 VariantScale = 15.5f;
constexpr const char* DensityVariable = "$pref::precipitationDensity";

// The formulas below count on a result from 0 to 1: (r - 0.5) * boxWidth, for example, then spans
// half a width to either side of 0.
F32 random01() { return Platform::getRandom(); }

S32 readS32(BitStream* stream)
{
   S32 value = 0;
   stream->read(&value);
   return value;
}

/// x moved by whole widths into [low, high] (high = low + width): what
/// adding or subtracting width until it lies there gives, in one step.
/// Whether it moved.
bool wrapInto(F32& x, F32 low, F32 high, F32 width)
{
   // Written as a negated test so that a NaN width is refused along with zero and negative ones,
   // before the divisions below.
   if (!(width > 0))
      return false;
   // With low 0, high 10 and width 10, x = -23 gives floor(-2.3) = -3 and ends at 7; x = 23 gives
   // ceil(1.3) = 2 and ends at 3. A value exactly on either bound counts as inside and is not
   // moved.
   if (x < low)
      x -= width * std::floor((x - low) / width);
   else if (x > high)
      x -= width * std::ceil((x - high) / width);
   else
      return false;
   // Far from the origin the float steps are coarse: the result stays inside.
   x = x < low ? low : (x > high ? high : x);
   return true;
}
} // namespace

// ---- PrecipitationData -----------------------------------------------------------------------------

void PrecipitationData::initPersistFields()
{
   Parent::initPersistFields();
   addField("dropTexture", TypeFilename, Offset(dropTexture, PrecipitationData));
   addField("splashTexture", TypeFilename, Offset(splashTexture, PrecipitationData));
   addField("dropSize", TypeF32, Offset(dropSize, PrecipitationData));
   addField("splashSize", TypeF32, Offset(splashSize, PrecipitationData));
   addField("splashMS", TypeS32, Offset(splashMS, PrecipitationData));
   addField("useTrueBillboards", TypeBool, Offset(useTrueBillboards, PrecipitationData));
}

bool PrecipitationData::onAdd()
{
   if (!Parent::onAdd())
      return false;
   if (!reference)
      referenceId = 0;
   return true;
}

bool PrecipitationData::preload(bool server, char* errorBuffer, U32 bufferSize)
{
   if (!Parent::preload(server, errorBuffer, bufferSize))
      return false;
   // The texture names were checked as they arrived in unpackData; here a true answer from
   // refusePreload turns into a failed preload.
   return !mReceivedNames.refusePreload("PrecipitationData", this, errorBuffer, bufferSize);
}

// The stream carries no field names, so the order and types here must match unpackData exactly.
void PrecipitationData::packData(BitStream* stream)
{
   Parent::packData(stream);
   Effects::writeBlockRef(stream, reference);
   stream->writeString(dropTexture, S32(MaxNameLength));
   stream->writeString(splashTexture, S32(MaxNameLength));
   stream->write(dropSize);
   stream->write(splashSize);
   stream->write(splashMS);
   stream->writeFlag(useTrueBillboards);
}

void PrecipitationData::unpackData(BitStream* stream)
{
   Parent::unpackData(stream);
   // Reset before the two checks below, so that the outcome for names received earlier does not
   // count against the new ones.
   mReceivedNames.reset();
   referenceId = Effects::readBlockRef(stream);
   dropTexture = stream->readInternedString(true);
   splashTexture = stream->readInternedString(true);
   mReceivedNames.check("PrecipitationData", dropTexture);
   mReceivedNames.check("PrecipitationData", splashTexture);
   Effects::readFinite(stream, &dropSize);
   Effects::readFinite(stream, &splashSize);
   splashMS = readS32(stream);
   useTrueBillboards = stream->readFlag();
}

// ---- life ------------------------------------------------------------------------------------------

Precipitation::Precipitation()
{
   mTypeMask |= ProjectileObjectType;
   // ScopeAlways keeps the object ghosted to clients wherever their camera is, which it needs
   // because the drops exist only on the ghost.
   mNetFlags |= Ghostable | ScopeAlways;
   setPhysicsEnabled(false);
}

Precipitation::~Precipitation() = default;

void Precipitation::initPersistFields()
{
   Parent::initPersistFields();
   addGroup("Movement");
   // Speeds are distances per tick, not per second: tickDrop subtracts the drop's speed from z
   // once each tick.
   addField("minSpeed", TypeF32, Offset(minSpeed, Precipitation));
   addField("maxSpeed", TypeF32, Offset(maxSpeed, Precipitation));
   // Mass divides both wind and sway and has no effect on the fall speed: a drop of mass 2 drifts
   // half as far as one of mass 1. It must not be zero.
   addField("minMass", TypeF32, Offset(minMass, Precipitation));
   addField("maxMass", TypeF32, Offset(maxMass, Precipitation));
   endGroup("Movement");
   addGroup("Turbulence");
   addField("maxTurbulence", TypeF32, Offset(maxTurbulence, Precipitation));
   // An angle in radians added to each drop's phase per tick; maxTurbulence is the radius of the
   // circle the drop sways on, before the division by mass.
   addField("turbulenceSpeed", TypeF32, Offset(turbulenceSpeed, Precipitation));
   addField("rotateWithCamVel", TypeBool, Offset(rotateWithCamVel, Precipitation));
   addField("useTurbulence", TypeBool, Offset(useTurbulence, Precipitation));
   endGroup("Turbulence");
   // The count at percentage 1 and density 1; getWantedDropCount scales it by both.
   addField("numDrops", TypeS32, Offset(numDrops, Precipitation));
   addField("boxWidth", TypeF32, Offset(boxWidth, Precipitation));
   addField("boxHeight", TypeF32, Offset(boxHeight, Precipitation));
   addField("doCollision", TypeBool, Offset(doCollision, Precipitation));
}

void Precipitation::setSkyWind(bool drifts, const Point3F& wind)
{
   smSkyWindDrifts = drifts;
   smSkyWind = wind;
}

// The drops drift against the stored vector: a sky wind of (2, 0, 0) moves them towards negative
// x.
Point3F Precipitation::getWind() { return smSkyWindDrifts ? -smSkyWind : Point3F{}; }

bool Precipitation::onNewDataBlock(GameBaseData* dataBlock)
{
   PrecipitationData* data = dynamic_cast<PrecipitationData*>(dataBlock);
   if (!data || !Parent::onNewDataBlock(data))
      return false;
   mPrecipitationData = data;
   // Only the ghost needs textures. Loading here as well as in onAdd covers a data block that
   // changes while the object is live.
   if (isGhost())
      loadTextures();
   scriptOnNewDataBlock();
   return true;
}

void Precipitation::loadTextures()
{
   // Both are released first, so an empty name in a new data block leaves no old texture behind.
   // tickDrop starts splashes only while the splash texture has a GL name.
   mDropTexture.release();
   mSplashTexture.release();
   if (!mPrecipitationData)
      return;
   const char* drop = mPrecipitationData->dropTexture;
   const char* splash = mPrecipitationData->splashTexture;
   if (drop && drop[0])
      mDropTexture.setFromFile(drop, TextureType::Mesh, false);
   if (splash && splash[0])
      mSplashTexture.setFromFile(splash, TextureType::Mesh, false);
}

bool Precipitation::onAdd()
{
   if (!Parent::onAdd())
      return false;
   if (isGhost())
      rebuildDrops();
   // The object box has to be set before resetWorldBox derives the world box from it, and both
   // before the object enters the scene.
   mObjBox = {{-ObjectBoxHalf, -ObjectBoxHalf, -ObjectBoxHalf}, {ObjectBoxHalf, ObjectBoxHalf, ObjectBoxHalf}};
   if (isGhost())
      loadTextures();
   resetWorldBox();
   addToScene();
   return true;
}

void Precipitation::onRemove()
{
   removeFromScene();
   Parent::onRemove();
   // The head is an index into mDrops and would point at nothing once the array is cleared.
   mSplashHead = PrecipitationDrop::None;
   mDrops.clear();
}

void Precipitation::inspectPostApply()
{
   Parent::inspectPostApply();
   if (isGhost())
      rebuildDrops();
   setMaskBits(DataMask);
}

// ---- percentage and storm --------------------------------------------------------------------------

void Precipitation::setPercentage(F32 percentage)
{
   mPercentage = percentage;
   // The server only marks the value for sending; on the client unpackUpdate stores it and
   // rebuilds the drops if their whole number changes.
   if (!isGhost())
      setMaskBits(PercentageMask);
}

void Precipitation::modifyStorm(F32 percentage, U32 ms)
{
   // Percentages are fractions, and the storm's target is kept within 0 to 1; setPercentage stores
   // its value as given.
   mStormEndPercentage = percentage < 0 ? 0 : (percentage > 1 ? 1 : percentage);
   mStormDuration = ms;
   if (!isGhost())
   {
      setMaskBits(StormMask);
      return;
   }
   // Only the ghost runs the storm, on its own clock. It starts from the percentage of the moment,
   // so a storm that replaces another one carries on from the level reached.
   mStormStart = Platform::getVirtualMilliseconds();
   mStormActive = true;
   mStormStartPercentage = mPercentage;
}

F32 Precipitation::getWantedDropCount() const
{
   const char* density = Con::getVariable(DensityVariable);
   const F32 scale = density && density[0] ? F32(std::atof(density)) : 1.0f;
   // With 1000 drops, percentage 0.5 and density 0.5 this gives 250. An unset or empty variable
   // counts as density 1, while text that is no number reads as 0 and asks for no drops.
   return scale * (F32(numDrops) * mPercentage);
}

void Precipitation::rebuildDrops()
{
   const F32 wanted = getWantedDropCount();
   // Starting from 0 covers negative and NaN values, since NaN fails both comparisons below.
   S32 count = 0;
   if (wanted > F32(MaxDrops))
      count = MaxDrops;
   else if (wanted > 0)
      count = S32(wanted);
   // The settings are raw values: the count is kept within 0 .. MaxDrops.
   const bool outOfRange = !(wanted >= 0 && wanted <= F32(MaxDrops) + 1);
   // Warns once when the count leaves the range and again only after it has been back inside,
   // because a storm calls this every tick.
   if (outOfRange && !mCountWarned)
      Con::warnf("Precipitation: %g drops asked for; kept within 0 to %d", wanted, MaxDrops);
   mCountWarned = outOfRange;

   // Drops about to be cut off must leave the splash list first, or the head or a neighbour would
   // keep an index past the end. Going from 100 to 60 checks drops 60 to 99; the first 60 stay as
   // they are.
   for (U32 i = U32(count); i < mDrops.size(); i++)
      if (mDrops[i].inSplashList)
         removeSplash(S32(i));
   if (U32(count) <= mDrops.size())
   {
      mDrops.decrement(mDrops.size() - U32(count));
      return;
   }
   const U32 first = mDrops.size();
   mDrops.increment(U32(count) - first);
   for (U32 i = first; i < mDrops.size(); i++)
   {
      PrecipitationDrop& drop = mDrops[i];
      randomizeDrop(drop);
      // randomizeDrop leaves z alone, so new drops get their height here, spread over the whole
      // box rather than falling as one sheet. It is relative to 0; the first tick wraps it into
      // the camera's box.
      drop.position.z = (random01() - 0.5f) * boxHeight;
   }
}

// Sets x and y around 0, not around the camera, and leaves z, placed and the splash links
// untouched, so a drop still in the splash list can be reused.
void Precipitation::randomizeDrop(PrecipitationDrop& drop) const
{
   drop.speed = minSpeed + random01() * (maxSpeed - minSpeed);
   drop.position.x = (random01() - 0.5f) * boxWidth;
   drop.position.y = (random01() - 0.5f) * boxWidth;
   drop.variant = S32(random01() * VariantScale);
   drop.falling = true;
   // A random phase keeps the drops from swaying in step.
   drop.swayPhase = random01() * M_2PI_F;
   drop.mass = minMass + random01() * (maxMass - minMass);
}

void Precipitation::stepStorm(U32 now)
{
   if (!mStormActive)
      return;
   // A duration of 0 skips the division and goes straight to the end value.
   if (mStormDuration != 0)
   {
      // From 0.2 to 1.0 over 4000 ms, 1000 ms in gives t = 0.25 and a percentage of 0.25 + 0.15 =
      // 0.4. The unsigned subtraction stays right when the millisecond counter wraps.
      const F32 t = F32(now - mStormStart) / F32(mStormDuration);
      if (t < 1)
      {
         mPercentage = mStormEndPercentage * t + mStormStartPercentage * (1 - t);
         rebuildDrops();
         return;
      }
   }
   mStormActive = false;
   // Sets the exact target, as the last tick before the end will usually have stopped short of it.
   mPercentage = mStormEndPercentage;
   rebuildDrops();
}

// ---- updates ---------------------------------------------------------------------------------------

U32 Precipitation::packUpdate(NetConnection* connection, U32 mask, BitStream* stream)
{
   Parent::packUpdate(connection, mask, stream);
   // Each group is led by a flag, and unpackUpdate must read the groups and their values in this
   // same order.
   if (stream->writeFlag(mask & DataMask))
   {
      stream->write(numDrops);
      for (F32 value : {minSpeed, maxSpeed, boxWidth, boxHeight, minMass, maxMass, maxTurbulence, turbulenceSpeed})
         stream->write(value);
      stream->writeFlag(useTurbulence);
      stream->writeFlag(rotateWithCamVel);
      stream->writeFlag(doCollision);
   }
   if (stream->writeFlag(mask & PercentageMask))
      stream->write(mPercentage);
   // A storm under way is no part of a first full update.
   if (stream->writeFlag((mask & StormMask) && !(mask & ~U32(DataMask | PercentageMask | StormMask))))
   {
      // No start time is sent: the client counts the duration from the moment the update arrives.
      stream->write(mStormEndPercentage);
      stream->write(mStormDuration);
   }
   // No mask bits are left over to be sent again later.
   return 0;
}

void Precipitation::unpackUpdate(NetConnection* connection, BitStream* stream)
{
   // Taken before the stream overwrites either factor, for the comparison at the end. With 1000
   // drops, going from 0.5 to 0.5004 keeps 500 whole drops and rebuilds nothing.
   const F32 oldCount = F32(numDrops) * mPercentage;
   Parent::unpackUpdate(connection, stream);
   if (stream->readFlag())
   {
      numDrops = readS32(stream);
      for (F32* value :
           {&minSpeed, &maxSpeed, &boxWidth, &boxHeight, &minMass, &maxMass, &maxTurbulence, &turbulenceSpeed})
         Effects::readFinite(stream, value);
      useTurbulence = stream->readFlag();
      rotateWithCamVel = stream->readFlag();
      doCollision = stream->readFlag();
      // The negated tests also catch NaN. Both sizes serve as wrap widths and must be positive;
      // otherwise the error is set and the rest of the update is left unread.
      if (!(boxWidth > 0) || !(boxHeight > 0))
      {
         NetConnection::setLastError("Invalid packet Precipitation::unpackUpdate()");
         return;
      }
   }
   if (stream->readFlag())
      Effects::readFinite(stream, &mPercentage);
   if (stream->readFlag())
   {
      F32 percentage = 0;
      Effects::readFinite(stream, &percentage);
      U32 ms = 0;
      stream->read(&ms);
      // Runs after the percentage has been read, because on a ghost modifyStorm takes the current
      // mPercentage as the storm's starting level.
      modifyStorm(percentage, ms);
   }
   if (isGhost() && std::trunc(F32(numDrops) * mPercentage) != std::trunc(oldCount))
      rebuildDrops();
}

// ---- ticks -----------------------------------------------------------------------------------------

void Precipitation::processTick(const Move* move)
{
   Parent::processTick(move);
   if (!isGhost())
      return;
   GameConnection* connection = Effects::connectionToServer();
   ShapeBase* camera = connection ? connection->getCameraObject() : nullptr;
   // Without a camera there is no box to place, so nothing moves. A storm loses no time by this,
   // as its progress comes from the clock and not from a count of ticks.
   if (!camera)
      return;
   const U32 now = Platform::getVirtualMilliseconds();
   // Comes before the drop loop because it may grow or shrink mDrops.
   stepStorm(now);

   Matrix4F eye;
   camera->getEyeTransform(&eye);
   const Point3F position = eye.getPosition();
   Point3F view = eye.getColumn3(1);
   MathRoutines::normalize3F(view);
   // A field of view of 90 gives 0.5: tickDrop then shows only drops more than 0.5 units ahead
   // along the view, which also rules out those behind the camera.
   const F32 viewLimit = camera->getCameraFov() / 180.0f;
   // The push puts more of the box in front of the eye. With boxWidth 100, the eye at x = 0 and
   // view.x = 1, x runs from -25 to 75 instead of -50 to 50.
   mDropBox.min = {position.x - boxWidth * 0.5f + view.x * boxWidth * ViewPush,
                   position.y - boxWidth * 0.5f + view.y * boxWidth * ViewPush,
                   position.z - boxHeight * 0.5f + view.z * boxHeight * ViewPush};
   mDropBox.max = mDropBox.min + Point3F{boxWidth, boxWidth, boxHeight};

   const Point3F wind = getWind();
   for (U32 i = 0; i < mDrops.size(); i++)
      tickDrop(mDrops[i], S32(i), wind, position, view, viewLimit, now);
   // Follows the drop loop, so a splash started in this tick gets its first frame at once.
   updateSplashes(now);
}

void Precipitation::tickDrop(PrecipitationDrop& drop, S32 index, const Point3F& wind, const Point3F& camera,
                             const Point3F& view, F32 viewLimit, U32 now)
{
   const Box3F& box = mDropBox;
   if (useTurbulence)
      drop.swayPhase += turbulenceSpeed;
   const Point3F drift = wind * (1.0f / drop.mass);
   drop.position += drift;
   drop.position.z -= drop.speed;
   bool moved = wrapInto(drop.position.x, box.min.x, box.max.x, boxWidth);
   // wrapInto stands before the ||, since the other way round a wrap in x would skip the one in y.
   moved = wrapInto(drop.position.y, box.min.y, box.max.y, boxWidth) || moved;
   if (drop.position.z < box.min.z)
   {
      // Out of the bottom: a new drop at the top of the box.
      const F32 z = drop.position.z;
      randomizeDrop(drop);
      drop.position.x += box.min.x;
      drop.position.y += box.min.y;
      drop.position.z = z;
      // Wrapping keeps the overshoot: in a box from 0 to 50, a drop at -3 reappears at 47, so
      // drops that leave together do not all line up at the top edge.
      wrapInto(drop.position.z, box.min.z, box.max.z, boxHeight);
      findHitPoint(drop, wind);
   }
   else if (drop.position.z > box.max.z)
   {
      wrapInto(drop.position.z, box.min.z, box.max.z, boxHeight);
      findHitPoint(drop, wind);
   }
   else if (moved || !drop.placed)
      findHitPoint(drop, wind);
   // Until this is set, a drop that needed no wrapping still gets its first hit point. Later ticks
   // cast a ray only after a wrap, which keeps the number of ray casts down.
   drop.placed = true;

   if (drop.falling && drop.hitPoint.z > drop.position.z)
   {
      // Clearing this makes a landing count once. The drop goes on moving unseen until a wrap has
      // randomizeDrop or findHitPoint decide afresh whether it falls.
      drop.falling = false;
      drop.position = drop.position - drift;
      drop.position.z += drop.speed;
      if (mSplashTexture.getGLName())
      {
         // A drop may still be listed from an earlier splash. Linking it twice would break the
         // list, so then only its start time is renewed.
         if (!drop.inSplashList)
            pushSplash(index);
         drop.splashStart = now;
      }
   }
   drop.shown = drop.falling && mDot(drop.position - camera, view) > viewLimit;
}

void Precipitation::findHitPoint(PrecipitationDrop& drop, const Point3F& wind)
{
   drop.hitPoint = {0, 0, NoHitHeight};
   if (!doCollision)
   {
      drop.falling = true;
      return;
   }
   // The same step tickDrop makes each tick, drift and fall together, so the ray follows the
   // drop's slanted path.
   Point3F fall = wind * (1.0f / drop.mass) - Point3F{0, 0, drop.speed};
   MathRoutines::normalize3F(fall);
   // Starting well behind the drop finds cover above it too: with a roof at z = 30 and the drop at
   // 10, the hit lies higher than the drop and falling becomes false, which keeps it from showing
   // under the roof.
   const Point3F start = drop.position - fall * RayBehind;
   const Point3F end = drop.position + fall * RayAhead;
   RayInfo hit;
   mRayCasts++;
   if (odeRayCast(&hit, &start, &end, HitMask))
      drop.hitPoint = hit.point;
   drop.falling = drop.hitPoint.z < drop.position.z;
}

void Precipitation::interpolateTick(F32 delta)
{
   Parent::interpolateTick(delta);
   const Point3F wind = getWind();
   // Drops are drawn ahead of their last tick position: delta 1 gives that position and delta 0 a
   // full step further. At delta 0.25 and speed 2 the drop is drawn 1.5 lower.
   const F32 e = 1.0f - delta;
   for (PrecipitationDrop& drop : mDrops)
   {
      if (!drop.shown)
         continue;
      Point3F offset = wind * e;
      if (useTurbulence)
      {
         // Advances the phase by the share of the tick, so the sway meets the value tickDrop will
         // store and does not jump between ticks. The sway goes into renderPosition only, never
         // into position.
         const F32 a = e * turbulenceSpeed + drop.swayPhase;
         offset += Point3F{std::sin(a), std::cos(a), 0} * maxTurbulence;
      }
      drop.renderPosition = drop.position + offset * (1.0f / drop.mass);
      drop.renderPosition.z -= e * drop.speed;
   }
}

// ---- the splash list -------------------------------------------------------------------------------

void Precipitation::pushSplash(S32 index)
{
   // Inserts at the head; the drop must not be in the list yet. Links are indexes rather than
   // pointers, so they stay valid if mDrops moves its storage when it grows.
   PrecipitationDrop& drop = mDrops[U32(index)];
   drop.splashPrev = PrecipitationDrop::None;
   drop.splashNext = mSplashHead;
   if (mSplashHead != PrecipitationDrop::None)
      mDrops[U32(mSplashHead)].splashPrev = index;
   mSplashHead = index;
   drop.inSplashList = true;
}

void Precipitation::removeSplash(S32 index)
{
   PrecipitationDrop& drop = mDrops[U32(index)];
   if (drop.splashNext != PrecipitationDrop::None)
      mDrops[U32(drop.splashNext)].splashPrev = drop.splashPrev;
   if (drop.splashPrev != PrecipitationDrop::None)
      mDrops[U32(drop.splashPrev)].splashNext = drop.splashNext;
   // The first drop has no predecessor to relink, so the head itself moves on; for a lone drop it
   // becomes None.
   if (mSplashHead == index)
      mSplashHead = drop.splashNext;
   drop.splashNext = drop.splashPrev = PrecipitationDrop::None;
   drop.inSplashList = false;
}

U32 Precipitation::getSplashCount() const
{
   U32 count = 0;
   for (S32 i = mSplashHead; i != PrecipitationDrop::None; i = mDrops[U32(i)].splashNext)
      count++;
   return count;
}

void Precipitation::updateSplashes(U32 now)
{
   const S32 duration = mPrecipitationData ? mPrecipitationData->splashMS : 0;
   for (S32 i = mSplashHead; i != PrecipitationDrop::None;)
   {
      PrecipitationDrop& drop = mDrops[U32(i)];
      // Read before removeSplash, which resets the link to None and would end the walk early.
      const S32 next = drop.splashNext;
      // A duration of 0 or less ends a splash at once.
      const F32 t = duration > 0 ? F32(now - drop.splashStart) / F32(duration) : 1.0f;
      // Below 1, t keeps splashFrame under SplashFrames: 100 ms into a 400 ms splash, the frame is
      // a quarter of the way through.
      if (t >= 1)
         removeSplash(i);
      else
         drop.splashFrame = S32(t * F32(SplashFrames));
      i = next;
   }
}

// ---- script ----------------------------------------------------------------------------------------

ConsoleMethod(Precipitation, setPercentage, void, 3, 3, "") { object->setPercentage(F32(std::atof(argv[2]))); }

ConsoleMethod(Precipitation, modifyStorm, void, 4, 4, "")
{
   // Scripts give the time in seconds, so 2.5 becomes 2500 ms.
   object->modifyStorm(F32(std::atof(argv[2])), Effects::truncatedU32(F32(std::atof(argv[3])) * 1000.0f));
}
