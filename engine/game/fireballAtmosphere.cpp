/*
 * Sends a fireball block and the drop settings from server to client, and lets the client's ghost
 * turn elapsed time into falling debris. The block travels as an id that is resolved to a
 * DebrisData when the block is added. On the ghost, advanceTime collects frame time and calls
 * dropFireball, which picks an aim near the camera and a scattered velocity, then has startPoint
 * trace the flight back up to its launch point. The server's object only holds and sends the
 * settings; it drops nothing itself.
 */
#include "game/fireballAtmosphere.h"

#include "console/console.h"
#include "core/bitStream.h"
#include "game/debris.h"
#include "game/effectSupport.h"
#include "game/gameConnection.h"
#include "math/mMathFn.h"
#include "math/mathTypes.h"
#include "math/mathUtils.h"

IMPLEMENT_CO_DATABLOCK_V1(FireballAtmosphereData);
IMPLEMENT_CO_NETOBJECT_V1(FireballAtmosphere);

ConsoleType(TypeFireballAtmosphereDataPtr, FireballAtmosphereData*, "FireballAtmosphereData")
ConsoleGetType(TypeFireballAtmosphereDataPtr)
{
   return DataBlockField::getText(*static_cast<FireballAtmosphereData**>(dptr));
}
ConsoleSetType(TypeFireballAtmosphereDataPtr)
{
   DataBlockField::set<FireballAtmosphereData>(dptr, argc, argv, "FireballAtmosphereData");
}

namespace
{
// Half the edge of the object box, which therefore reaches a million units each way from the
// object.
constexpr F32 ObjectBoxHalf = 1000000.0f;
constexpr F32 SecondsPerMinute = 60.0f;
/// The aim lies this share of dropRadius from the camera at least.
constexpr F32 NearestAim = 0.1f;
} // namespace

// ---- the block -------------------------------------------------------------------------------------

void FireballAtmosphereData::initPersistFields()
{
   Parent::initPersistFields();
   addField("fireball", TypeDebrisDataPtr, Offset(fireball, FireballAtmosphereData));
}

bool FireballAtmosphereData::onAdd()
{
   if (!Parent::onAdd())
      return false;
   // An id that does not resolve is only reported: the block is still added.
   if (!Effects::resolveBlock(fireball, fireballId))
      Con::errorf("FireballAtmosphereData::preload: Invalid packet, bad datablockId(fireball): 0x%x", fireballId);
   return true;
}

// The base class's data goes first and the fireball reference second; unpackData must read them in
// the same order.
void FireballAtmosphereData::packData(BitStream* stream)
{
   Parent::packData(stream);
   Effects::writeBlockRef(stream, fireball);
}

void FireballAtmosphereData::unpackData(BitStream* stream)
{
   Parent::unpackData(stream);
   // Only the id is kept here; onAdd turns it into the pointer.
   fireballId = Effects::readBlockRef(stream);
}

// ---- the atmosphere --------------------------------------------------------------------------------

FireballAtmosphere::FireballAtmosphere() { setPhysicsEnabled(false); }

void FireballAtmosphere::initPersistFields()
{
   Parent::initPersistFields();
   addField("dropRadius", TypeF32, Offset(dropRadius, FireballAtmosphere));
   addField("dropsPerMinute", TypeF32, Offset(dropsPerMinute, FireballAtmosphere));
   addField("minDropAngle", TypeF32, Offset(minDropAngle, FireballAtmosphere));
   addField("maxDropAngle", TypeF32, Offset(maxDropAngle, FireballAtmosphere));
   addField("startVelocity", TypeF32, Offset(startVelocity, FireballAtmosphere));
   addField("dropHeight", TypeF32, Offset(dropHeight, FireballAtmosphere));
   addField("dropDir", TypePoint3F, Offset(dropDir, FireballAtmosphere));
}

bool FireballAtmosphere::onNewDataBlock(GameBaseData* dataBlock)
{
   FireballAtmosphereData* data = dynamic_cast<FireballAtmosphereData*>(dataBlock);
   if (!data || !Parent::onNewDataBlock(data))
      return false;
   // Set only once the type and the parent have both accepted the block, so a refused block leaves
   // the earlier one in place.
   mFireballData = data;
   scriptOnNewDataBlock();
   return true;
}

bool FireballAtmosphere::onAdd()
{
   if (!Parent::onAdd())
      return false;
   if (mFireballData && mFireballData->fireball)
      mFireballData->fireball->terminalVelocity = startVelocity;
   MathRoutines::normalize3F(dropDir);
   // The box has to be set before resetWorldBox, which derives the world bounds from it, and both
   // before the object enters the scene.
   mObjBox = {{-ObjectBoxHalf, -ObjectBoxHalf, -ObjectBoxHalf}, {ObjectBoxHalf, ObjectBoxHalf, ObjectBoxHalf}};
   resetWorldBox();
   addToScene();
   return true;
}

void FireballAtmosphere::onRemove()
{
   removeFromScene();
   Parent::onRemove();
}

U32 FireballAtmosphere::packUpdate(NetConnection* connection, U32 mask, BitStream* stream)
{
   const U32 retMask = Parent::packUpdate(connection, mask, stream);
   // Nine floats follow the flag, with maxDropAngle ahead of minDropAngle. unpackUpdate lists them
   // in the same order; swapping a pair on one side only would exchange the values silently.
   if (stream->writeFlag(mask & FieldsMask))
      for (F32 value : {dropRadius, dropsPerMinute, maxDropAngle, minDropAngle, startVelocity, dropHeight, dropDir.x,
                        dropDir.y, dropDir.z})
         stream->write(value);
   return retMask;
}

void FireballAtmosphere::unpackUpdate(NetConnection* connection, BitStream* stream)
{
   Parent::unpackUpdate(connection, stream);
   if (stream->readFlag())
      for (F32* value : {&dropRadius, &dropsPerMinute, &maxDropAngle, &minDropAngle, &startVelocity, &dropHeight,
                         &dropDir.x, &dropDir.y, &dropDir.z})
         Effects::readFinite(stream, value);
}

bool FireballAtmosphere::prepRenderImage(SceneState* state, U32 stateKey, U32, bool)
{
   takeRenderState(state, stateKey);
   return false;
}

// Only the ghost drops fireballs, so the debris is made on the client and the server's copy stops
// after the parent's step.
void FireballAtmosphere::advanceTime(F32 dt)
{
   Parent::advanceTime(dt);
   if (!isGhost())
      return;
   mDropTimer += dt;
   // At 3 drops a minute the period is 20 seconds. A rate of 0 gives an infinite period, which the
   // timer never passes, so nothing falls.
   const F32 period = SecondsPerMinute / dropsPerMinute;
   if (mDropTimer > period)
   {
      // Subtracting the period instead of clearing the timer keeps the remainder: 20.3 seconds
      // leaves 0.3 towards the next drop. After a long frame the surplus is worked off one
      // fireball per frame.
      mDropTimer -= period;
      dropFireball();
   }
}

bool FireballAtmosphere::startPoint(const Point3F& aim, const Point3F& velocity, Point3F* start) const
{
   // A flight that never comes down has no start above its aim.
   if (!(velocity.z < 0))
      return false;
   // k is the flight time from the aim back to the start, hence negative. With dropHeight 500 and
   // velocity.z -10 it is -50, so the start lies 50 seconds of flight behind the aim and at height
   // -10 * -50 = 500.
   const F32 k = dropHeight / velocity.z;
   *start = {aim.x + velocity.x * k, aim.y + velocity.y * k, velocity.z * k};
   return true;
}

bool FireballAtmosphere::dropFireball()
{
   GameConnection* connection = Effects::connectionToServer();
   Matrix4F camera;
   if (!connection || !connection->getControlCameraTransform(0, &camera))
      return false;
   const Point3F c = camera.getPosition();
   Debris* fireball = new Debris;
   fireball->onNewDataBlock(mFireballData ? mFireballData->fireball : nullptr);
   const Point3F velocity =
      randomizeDirection(dropDir, minDropAngle, maxDropAngle, 0, 360) * startVelocity;
   // Tilting straight down by exactly 90 degrees and turning it by 0 to 360 gives a level bearing
   // in a random compass direction.
   const Point3F bearing = randomizeDirection({0, 0, -1}, 90, 90, 0, 360);
   // With dropRadius 600 a random 0 gives 60 units, 0.5 gives 330 and 1 gives 600.
   const F32 distance = (NearestAim + (1 - NearestAim) * globalRandom.nextFloat()) * dropRadius;
   Point3F start;
   // The start is tested first, so a flight that does not descend never registers its debris. On
   // either failure the object is still owned here and must be deleted.
   if (!startPoint({c.x + bearing.x * distance, c.y + bearing.y * distance, 0}, velocity, &start) ||
       !fireball->registerObject())
   {
      delete fireball;
      return false;
   }
   fireball->launch(start, velocity);
   return true;
}
