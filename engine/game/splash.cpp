// Splash: its life, its update, its rings and their drawing. The block is
// in splashData.cpp.
#include "game/splash.h"

#include <algorithm>
#include <cmath>

#include "core/bitStream.h"
#include "dgl/glDispatch.h"
#include "game/explosion.h"
#include "game/gameConnection.h"
#include "game/processList.h"
#include "math/mConstants.h"
#include "math/mMathFn.h"
#include "platform/platformGL.h"
#include "sceneGraph/sceneState.h"

IMPLEMENT_CO_NETOBJECT_V1(Splash);

namespace
{
constexpr U32 TickMs = ProcessList::TickMs;
constexpr F32 Gravity = 9.8f;
constexpr F32 DegreesToRadians = F32(M_PI_D / 180.0);
} // namespace

MRandomLCG& Splash::random()
{
   static MRandomLCG generator(S32(0xDEADBEEFu));
   return generator;
}

Splash::Splash() { setPhysicsEnabled(false); }

Splash::~Splash()
{
   // Live rings first move to the free list, so the loop below deletes both kinds.
   deleteRings();
   while (SplashRing* ring = mFreeRings)
   {
      mFreeRings = ring->next;
      delete ring;
   }
}

// ---- life ----------------------------------------------------------------------------------------

bool Splash::onNewDataBlock(GameBaseData* dataBlock)
{
   SplashData* data = dynamic_cast<SplashData*>(dataBlock);
   if (!data || !Parent::onNewDataBlock(data))
      return false;
   // Stored only after the parent has accepted the block; a refused one leaves the previous block
   // in use.
   mSplashData = data;
   scriptOnNewDataBlock();
   return true;
}

void Splash::setInitialState(const Point3F& position, const Point3F& normal, F32 fade)
{
   mInitialPosition = position;
   mInitialNormal = normal;
   mFade = fade;
   mFog = 0;
   // Keeps onAdd from replacing the given position with the object's own, so this has to be called
   // before the splash is registered.
   mInitialStateSet = true;
}

bool Splash::onAdd()
{
   GameConnection* connection = Effects::connectionToServer();
   if (!connection || !Parent::onAdd() || !mSplashData)
      return false;
   const SplashData& data = *mSplashData;
   // The start delay is drawn (and kept) though nothing waits for it.
   Effects::drawWithVariance(random(), data.delayMS, data.delayVariance);
   // The server's object and the client's copy each draw their own end time here, so with a
   // variance the two can differ.
   mEndTime = Effects::drawWithVariance(random(), data.lifetimeMS, data.lifetimeVariance);
   // The first advance releases a ring at once.
   mRingClock = data.ejectionFreq > 0 ? 1.0f / data.ejectionFreq : 0;
   mObjBox = {{-1, -1, -1}, {1, 1, 1}};
   resetWorldBox();
   if (isGhost())
   {
      startEmitters();
      if (data.explosion)
      {
         Matrix4F transform = getTransform();
         transform.setPosition(getPosition());
         spawnExplosion(data.explosion, transform, getPosition(), {0, 0, 1}, 0);
      }
      // A client copy goes with its connection already (it is its ghost).
      Effects::enterClientScene(this, nullptr);
      return true;
   }
   // The server's object stays in the server's scene, where it is scoped and
   // ghosted; placed by a script, it starts where it was placed.
   if (!mInitialStateSet)
      mInitialPosition = getPosition();
   addToScene();
   connection->addObject(this);
   return true;
}

void Splash::startEmitters()
{
   // The emitters go with the connection, as the effects' objects do.
   GameConnection* connection = Effects::connectionToServer();
   for (U32 i = 0; i < SplashData::EmitterCount; i++)
   {
      ParticleEmitterData* emitterData = mSplashData->emitterList[i];
      if (!emitterData)
         continue;
      ParticleEmitter* emitter = new ParticleEmitter;
      emitter->onNewDataBlock(emitterData);
      // An emitter that fails to register is still owned here and is deleted; its slot stays null
      // and the remaining slots are tried.
      if (!emitter->registerObject())
      {
         Con::warnf("Could not register emitter for particle of class: %s", Effects::nameOf(mSplashData));
         delete emitter;
         continue;
      }
      if (connection)
         connection->addObject(emitter);
      mEmitters[i] = emitter;
   }
}

void Splash::onRemove()
{
   for (SimObjectPtr<ParticleEmitter>& emitter : mEmitters)
   {
      // An emitter may already have gone with the connection, in which case its pointer reads
      // null. Those left finish their particles without the splash.
      if (!emitter.isNull())
         emitter->deleteWhenEmpty();
      emitter = nullptr;
   }
   deleteRings();
   removeFromScene();
   Parent::onRemove();
}

U32 Splash::packUpdate(NetConnection* connection, U32 mask, BitStream* stream)
{
   const U32 retMask = Parent::packUpdate(connection, mask, stream);
   // The flag and the three floats x, y, z follow the parent's data; unpackUpdate must read them
   // in the same order or the rest of the stream is misread.
   if (stream->writeFlag(mask & InitialStateMask))
      for (F32 value : {mInitialPosition.x, mInitialPosition.y, mInitialPosition.z})
         stream->write(value);
   return retMask;
}

void Splash::unpackUpdate(NetConnection* connection, BitStream* stream)
{
   Parent::unpackUpdate(connection, stream);
   if (stream->readFlag())
   {
      for (F32* value : {&mInitialPosition.x, &mInitialPosition.y, &mInitialPosition.z})
         Effects::readFinite(stream, value);
      // Rings and particles start from getPosition(), so the received position has to be set on
      // the object as well.
      setPosition(mInitialPosition);
   }
}

// ---- time ----------------------------------------------------------------------------------------

void Splash::processTick(const Move* move)
{
   Parent::processTick(move);
   // Counts milliseconds, not ticks. With 32 ms a tick, an end time of 1000 is reached on tick 32,
   // at 1024.
   mElapsedTicks += TickMs;
   if (mElapsedTicks >= mEndTime)
      mDead = true;
   if (isGhost() || !mSplashData)
      return;
   // The last ring can be released just before the end time and then lives ringLifetime more. An
   // end time of 1000 and a lifetime of 1 second give 2000, so the object is deleted on tick 63,
   // at 2016. The 64-bit sum cannot wrap for large values.
   const U64 lastRingEnd = U64(mEndTime) + Effects::truncatedU32(mSplashData->ringLifetime * 1000.0f);
   if (lastRingEnd <= mElapsedTicks)
      deleteObject();
}

void Splash::advanceTime(F32 dt)
{
   Parent::advanceTime(dt);
   if (dt == 0 || !mSplashData)
      return;
   mAge += dt;
   // Colours come before updateRings, while each ring is still at the age it had after the last
   // frame. New rings are released last, because releaseRings gives them their own share of flight
   // and updateRings would move them by the whole dt as well.
   updateRingColors();
   const U32 ms = Effects::truncatedU32(dt * 1000.0f);
   for (SimObjectPtr<ParticleEmitter>& emitter : mEmitters)
      if (!emitter.isNull())
         emitter->emitParticles(getPosition(), true, mInitialNormal, {}, ms);
   updateRings(dt);
   if (!mDead)
      releaseRings(dt);
}

void Splash::updateRingColors()
{
   for (SplashRing* ring = mRingHead; ring; ring = ring->next)
      Effects::interpolateKeys(mSplashData->times, mSplashData->colors, SplashData::KeyCount,
                               ring->elapsed / ring->life, &ring->color);
}

void Splash::updateRings(F32 dt)
{
   for (SplashRing* ring = mRingHead; ring;)
   {
      // Read before freeRing, which points ring->next into the free list.
      SplashRing* next = ring->next;
      ring->elapsed += dt;
      if (ring->elapsed >= ring->life)
         freeRing(ring);
      else
         updatePoints(ring, dt);
      ring = next;
   }
}

void Splash::updatePoints(SplashRing* ring, F32 s) const
{
   const F32 acceleration = mSplashData->acceleration;
   for (SplashRingPoint& point : ring->points)
   {
      // The push follows each point's current direction of flight, so a negative acceleration
      // slows the points.
      if (mDead)
      {
         Point3F along = point.velocity;
         MathRoutines::normalize3F(along);
         point.velocity += along * (acceleration * s);
      }
      // Velocity changes before position, so the new speed covers the whole step. A point rising
      // at 5 with s = 0.1 slows to 4.02 and climbs 0.402.
      point.velocity.z -= Gravity * s;
      point.position += point.velocity * s;
   }
}

void Splash::releaseRings(F32 dt)
{
   const F32 frequency = mSplashData->ejectionFreq;
   // Written as a negation so that a NaN frequency is refused too.
   if (!(frequency > 0))
      return;
   // At 5 rings a second the clock starts at 0.2. A dt of 0.3 makes it 0.5, which yields 2 rings
   // and leaves 0.1. The first ring made (k = 1) flies 0.1 + 0.3 * 1 / 2 = 0.25 seconds ahead and
   // the second 0.1, so the batch is appended oldest first.
   mRingClock += dt;
   const U32 count = Effects::truncatedU32(mRingClock * frequency);
   // The whole batch is paid for before the loop, so rings dropped at the limit do not pile up as
   // a backlog.
   mRingClock -= F32(count) / frequency;
   for (U32 k = count; k-- > 0;)
   {
      // Past the most rings a splash holds, the rest of the batch is dropped.
      if (mRingCount >= MaxRings)
         break;
      SplashRing* ring = makeRing();
      updatePoints(ring, mRingClock + dt * F32(k) / F32(count));
      appendRing(ring);
   }
}

SplashRing* Splash::makeRing()
{
   // A reused ring still holds its former values, so each of its fields is set again below; a
   // field added to SplashRing needs the same.
   SplashRing* ring = mFreeRings;
   if (ring)
      mFreeRings = ring->next;
   else
      ring = new SplashRing;
   ring->next = ring->prev = nullptr;
   const SplashData& data = *mSplashData;
   const U32 count = data.ringPointCount();
   ring->points.setSize(count);
   const Point3F centre = getPosition();
   const F32 tilt = data.ejectionAngle * DegreesToRadians;
   const F32 sinTilt = std::sin(tilt), cosTilt = std::cos(tilt);
   for (U32 i = 0; i < count; i++)
   {
      // About z by the point's angle, the tilt about -x: the direction leans
      // sideways, at right angles to the point's offset from the centre.
      const F32 angle = M_2PI_F * F32(i) / F32(count);
      const F32 s = std::sin(angle), c = std::cos(angle);
      // The direction has length 1, so data.velocity is the launch speed. At 45 degrees and a
      // velocity of 5, point 0 sits at -x from the centre and leaves with about (0, 3.54, 3.54).
      const Point3F direction{-sinTilt * s, sinTilt * c, cosTilt};
      const Point3F offset{-c, -s, 0};
      ring->points[i].position = centre + offset * data.startRadius;
      ring->points[i].velocity = direction * data.velocity;
   }
   ring->color = data.colors[0];
   ring->life = data.ringLifetime;
   ring->elapsed = 0;
   // Only the fraction of the age counts: at 2.25 seconds with a factor of 3 the coordinate is
   // 0.75. Rings of one batch share it.
   ring->v = std::fmod(mAge, 1.0f) * data.texFactor;
   return ring;
}

// Appending at the tail keeps the list in order of release, which the drawing relies on when it
// joins neighbours into bands.
void Splash::appendRing(SplashRing* ring)
{
   ring->prev = mRingTail;
   ring->next = nullptr;
   if (mRingTail)
      mRingTail->next = ring;
   else
      mRingHead = ring;
   mRingTail = ring;
   mRingCount++;
}

// The ring must be in the live list: with a null prev it is taken for the head, so freeing one
// twice would overwrite mRingHead and lower the count again.
void Splash::freeRing(SplashRing* ring)
{
   if (ring->prev)
      ring->prev->next = ring->next;
   else
      mRingHead = ring->next;
   if (ring->next)
      ring->next->prev = ring->prev;
   else
      mRingTail = ring->prev;
   mRingCount--;
   ring->prev = nullptr;
   ring->next = mFreeRings;
   mFreeRings = ring;
}

void Splash::deleteRings()
{
   // freeRing moves mRingHead on, which ends the loop. The memory is kept for reuse until the
   // destructor.
   while (mRingHead)
      freeRing(mRingHead);
}

// ---- drawing -------------------------------------------------------------------------------------

bool Splash::prepRenderImage(SceneState* state, U32 stateKey, U32, bool)
{
   if (!takeRenderState(state, stateKey) || !state->isObjectRendered(this))
      return false;
   mFog = 0;
   SceneRenderImage* image = new SceneRenderImage;
   image->obj = this;
   image->isTranslucent = true;
   image->sortType = SceneRenderImage::ImagePointSorted;
   image->textureSortKey = S32(mSplashData ? mSplashData->getId() : 0);
   state->setImageDistance(this, image);
   state->insertRenderImage(image);
   // False is returned on success as well; the inserted image alone leads to the drawing.
   return false;
}

void Splash::renderObject(SceneState*, SceneRenderImage*)
{
   if (!mSplashData)
      return;
   GL::Disable(GL_CULL_FACE);
   // Without depth writes the overlapping translucent bands do not hide one another; the mask is
   // switched back on below, since later drawing and depth clears need it.
   GL::DepthMask(GL_FALSE);
   GL::Enable(GL_BLEND);
   // Additive blending: a band only brightens what lies behind it, and at alpha 0 it adds nothing.
   GL::BlendFunc(GL_SRC_ALPHA, GL_ONE);
   GL::TexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
   GL::Enable(GL_TEXTURE_2D);
   for (const SplashRing* ring = mRingHead; ring && ring->next; ring = ring->next)
      drawSegment(ring, ring->next);
   GL::Disable(GL_TEXTURE_2D);
   GL::Disable(GL_BLEND);
   GL::DepthMask(GL_TRUE);
   GL::TexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
}

void Splash::drawSegment(const SplashRing* r1, const SplashRing* r2) const
{
   GL::BindTexture(GL_TEXTURE_2D, mSplashData->textures[0].getGLName());
   ColorF colors[2] = {r1->color, r2->color};
   // Age alone sets the alpha, replacing the one interpolated from the colour keys.
   colors[0].alpha = ringAlpha(r1->elapsed / r1->life);
   colors[1].alpha = ringAlpha(r2->elapsed / r2->life);
   const F32 wrap = mSplashData->texWrap;
   // Rings made before the block changed may differ in size: the strip runs over both.
   const U32 count = std::min(r1->points.size(), r2->points.size());
   if (!count)
      return;
   GL::Begin(GL_QUAD_STRIP);
   // One step more than there are points closes the band: the last step returns to point 0 but
   // with u = wrap instead of 0. With 11 points and a wrap of 1, u runs 0, 1/11 .. 10/11, then 1,
   // giving 11 quads.
   for (U32 i = 0; i <= count; i++)
   {
      const U32 p = i < count ? i : 0;
      const F32 u = i < count ? F32(i) / F32(count) * wrap : wrap;
      GL::TexCoord2f(u, r1->v);
      // OpenGL reads four consecutive floats from red and three from position.x, so the members of
      // ColorF and Point3F have to stay contiguous and in that order.
      GL::Color4fv(&colors[0].red);
      GL::Vertex3fv(&r1->points[p].position.x);
      GL::TexCoord2f(u, r2->v);
      GL::Color4fv(&colors[1].red);
      GL::Vertex3fv(&r2->points[p].position.x);
   }
   GL::End();
}
