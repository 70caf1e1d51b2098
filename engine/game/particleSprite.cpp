/*
 * Registers the sprite kind's fields, sends and reads them over the network, loads its textures,
 * and moves, animates and draws each live sprite. Loading packs the slots that succeeded into
 * mLoadedSlots, and a particle's frame counts in that packed list, not in textureName. init has to
 * run before the other particle methods, because it sets spriteData, which they read without a
 * check. update leaves the place to draw in renderPosition and the colour in currentColor; render
 * turns these into four corners and passes them to ParticleQuadBatch. With displacement on,
 * renderPosition carries over between updates and chases the simulated position; with it off, the
 * two match after each update.
 */
#include "game/particleSprite.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "console/console.h"
#include "console/consoleTypes.h"
#include "core/bitStream.h"
#include "game/particleForce.h"
#include "math/mMathFn.h"
#include "math/mRandom.h"
#include "sceneGraph/sceneState.h"
#include "sim/sceneObject.h"
#include "ts/tsShapeConstruct.h"

IMPLEMENT_CO_DATABLOCK_V1(SpriteParticleDataBlock);

namespace
{
constexpr F32 DegreesToRadians = 3.14159265359f / 180.0f;
/// Closer to a force's object than this (squared) a particle is not pushed:
/// the push grows without bound there.
constexpr F32 NearestForceDistanceSquared = 1e-6f;
/// A drift step this small in every component moves by the remaining difference.
constexpr F32 DriftSnap = 0.01f;
constexpr F32 SmallestMaxSpeed = 0.0001f;

// Both tables follow the corner order that getCorners fills for their shape, so a change there
// needs the same change here. On a streak the first coordinate runs along its length and the
// second across its width.
const Point2F BillboardTexCoords[4] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
const Point2F StreakTexCoords[4] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};

ColorF blend(const ColorF& a, const ColorF& b, F32 j)
{
   // j is not limited before the mix, only the result is: going from 0.2 to 0.6 with j at 1.5
   // gives 0.8, past the second colour.
   auto mix = [j](F32 x, F32 y) { return std::clamp(x * (1 - j) + y * j, 0.0f, 1.0f); };
   return {mix(a.red, b.red), mix(a.green, b.green), mix(a.blue, b.blue), mix(a.alpha, b.alpha)};
}

// Tests each component by itself, not the length, so (0.009, 0.009, 0.009) still counts as small.
bool isSmall(const Point3F& v) { return std::abs(v.x) <= DriftSnap && std::abs(v.y) <= DriftSnap && std::abs(v.z) <= DriftSnap; }
} // namespace

// ---- SpriteParticleDataBlock ---------------------------------------------------------------------------

SpriteParticleDataBlock::SpriteParticleDataBlock()
{
   textureName[0] = StringTable::insert(DefaultTexture);
   for (U32 i = 1; i < Textures; i++)
      textureName[i] = StringTable::EmptyString;
   batchedRender = true;
   hasTransparency = true;
}

SpriteParticleDataBlock::~SpriteParticleDataBlock() = default;

void SpriteParticleDataBlock::initPersistFields()
{
   addGroup("textures");
   addField("textureName", TypeString, Offset(textureName, SpriteParticleDataBlock), Textures);
   addField("animateTexture", TypeBool, Offset(animateTexture, SpriteParticleDataBlock));
   addField("animationRate", TypeS32, Offset(animationRate, SpriteParticleDataBlock));
   addField("randomTexture", TypeBool, Offset(randomTexture, SpriteParticleDataBlock));
   endGroup("textures");
   addGroup("toggles");
   addField("inverseAlpha", TypeBool, Offset(inverseAlpha, SpriteParticleDataBlock));
   addField("billboard", TypeBool, Offset(billboard, SpriteParticleDataBlock));
   endGroup("toggles");
   addGroup("displacement");
   addField("allowDisplacement", TypeBool, Offset(allowDisplacement, SpriteParticleDataBlock));
   addField("displacementVariance", TypeF32, Offset(displacementVariance, SpriteParticleDataBlock));
   addField("driftSpeed", TypeF32, Offset(driftSpeed, SpriteParticleDataBlock));
   addField("useDriftColor", TypeBool, Offset(useDriftColor, SpriteParticleDataBlock));
   addField("maxSpeed", TypeF32, Offset(maxSpeed, SpriteParticleDataBlock));
   addField("driftColor", TypeColorF, Offset(driftColor, SpriteParticleDataBlock));
   endGroup("displacement");
   Parent::initPersistFields();
}

NewParticle* SpriteParticleDataBlock::createParticle(NewParticleEmitter* emitter) { return mPool.take(emitter); }

void SpriteParticleDataBlock::releaseParticle(NewParticle* particle) { mPool.give(particle); }

bool SpriteParticleDataBlock::reloadResources(char* errorBuffer, U32 bufferSize)
{
   bool loaded = Parent::reloadResources(errorBuffer, bufferSize);
   mTextureCount = 0;
   for (U32 i = 0; i < Textures; i++)
   {
      // An unnamed slot is no error. Whatever mTextures still holds there cannot be drawn, as the
      // slot is not entered in mLoadedSlots.
      if (!textureName[i] || !textureName[i][0])
         continue;
      mTextures[i] = TextureRef(textureName[i], TextureType::Mesh, false);
      if (mTextures[i].isNull())
      {
         // Loading goes on after a failure and each message overwrites the one before, so
         // errorBuffer ends up naming the last texture that failed.
         std::snprintf(errorBuffer, bufferSize, "Missing particle texture: %s", textureName[i]);
         loaded = false;
         continue;
      }
      // If slots 0 and 2 load and slot 1 fails, the list starts 0, 2 with a count of 2, and frame
      // 1 shows slot 2.
      mLoadedSlots[mTextureCount++] = U8(i);
   }
   return loaded;
}

U32 SpriteParticleDataBlock::getFrameTexture(S32 frame) const
{
   if (!mTextureCount)
      return 0;
   // A frame outside the loaded range, for instance one chosen before a reload that found fewer
   // textures, falls back to the first loaded texture.
   const U32 index = frame >= 0 && U32(frame) < mTextureCount ? U32(frame) : 0;
   return mTextures[mLoadedSlots[index]].getGLName();
}

void SpriteParticleDataBlock::packData(BitStream* stream)
{
   Parent::packData(stream);
   // unpackData must read the same fields in the same order and with the matching call: some flags
   // go through writeFlagByte and others through writeFlag, and nothing written here tells the
   // fields apart.
   writeFlagByte(stream, animateTexture);
   stream->write(animationRate);
   for (bool flag : {randomTexture, inverseAlpha, billboard})
      writeFlagByte(stream, flag);
   stream->writeFlag(allowDisplacement);
   stream->write(displacementVariance);
   stream->write(driftSpeed);
   stream->writeFlag(useDriftColor);
   stream->write(maxSpeed);
   stream->writeColorF(driftColor);
   for (StringTableEntry texture : textureName)
      stream->writeString(texture);
}

void SpriteParticleDataBlock::unpackData(BitStream* stream)
{
   Parent::unpackData(stream);
   readFlagByte(stream, animateTexture);
   stream->read(&animationRate);
   for (bool* flag : {&randomTexture, &inverseAlpha, &billboard})
      readFlagByte(stream, *flag);
   allowDisplacement = stream->readFlag();
   stream->read(&displacementVariance);
   stream->read(&driftSpeed);
   useDriftColor = stream->readFlag();
   stream->read(&maxSpeed);
   stream->readColorF(&driftColor);
   for (StringTableEntry& texture : textureName)
   {
      texture = stream->readInternedString();
      // A server names textures inside the game's data only.
      if (texture[0] && !TSShapeConstructor::isPlainDataPath(texture))
      {
         // Only the refused name is emptied; reloadResources then skips that slot and the kind
         // keeps its other textures.
         Con::errorf("SpriteParticleDataBlock: refused the texture name \"%s\" from the server", texture);
         texture = StringTable::EmptyString;
      }
   }
}

// ---- SpriteParticle ---------------------------------------------------------------------------------------

void SpriteParticle::init(const Point3F& point, const Point3F& axis, const Point3F& perpendicular,
                          const Point3F& emitterVelocity, NewParticleDataBlock* data, SimSet* group)
{
   // The base birth comes first because position, copied below as the start of the drift, is set
   // up by it.
   Parent::init(point, axis, perpendicular, emitterVelocity, data, group);
   // The cast is unchecked, so data has to be a SpriteParticleDataBlock.
   spriteData = static_cast<SpriteParticleDataBlock*>(data);
   renderPosition = position;
   displacement = globalRandom.nextFloat() * spriteData->displacementVariance;
   // A random frame among the textures that loaded; with none, frame 0.
   const U32 textures = spriteData->getTextureCount();
   // The cast to unsigned keeps the remainder between 0 and textures - 1 whatever the sign of the
   // random number.
   frame = spriteData->randomTexture && textures ? S32(U32(globalRandom.nextInt()) % textures) : 0;
   currentColor = getColor();
}

void SpriteParticle::update(U32 ms)
{
   Parent::update(ms);
   // Taken afresh on each update, since applyForces mixes driftColor into it; without this the
   // tint would build up from update to update.
   currentColor = getColor();
   if (!spriteData->allowDisplacement)
   {
      renderPosition = position;
      return;
   }
   applyForces(ms);
}

// Rebuilds the pushed position from the simulated one by adding up the push of each force in
// reach, then moves renderPosition some way towards it. When no force reaches the sprite, the
// target is the simulated position, so the sprite drifts back.
void SpriteParticle::applyForces(U32 ms)
{
   displacedPosition = position;
   const DynamicArray<SceneObject*>& forces = ParticleForce::getForces();
   for (U32 i = 0; i < forces.size(); i++)
   {
      SceneObject* object = forces[i];
      const ParticleForce* force = object->getParticleForce();
      if (!force)
         continue;
      // Measured from the drawn place, so the push changes as the sprite is moved aside. The
      // vector points from the force to the sprite: a plain force drives it away, a reversed one
      // draws it in.
      Point3F d = renderPosition - object->getRenderPosition();
      // Dropping z removes height from both the distance and the direction, so a 2D force acts
      // alike at every height.
      if (force->is2D)
         d.z = 0;
      const F32 distanceSquared = d.lenSquared();
      // The radius is compared with the squared distance, as the forces were tuned.
      if (distanceSquared < NearestForceDistanceSquared || !(force->radius > distanceSquared))
         continue;
      // The push falls with the square of the distance: displacement 0.5 and amount 1.5 at
      // distance 2 give 2 / 4 = 0.5 units. It is worked out before d is cut to unit length.
      const F32 push = (displacement + force->amount) / distanceSquared;
      MathRoutines::normalize3F(d);
      displacedPosition += force->reversed ? d * -push : d * push;
   }
   const Point3F diff = displacedPosition - renderPosition;
   Point3F step = diff;
   // A larger difference becomes a unit vector, giving a steady driftSpeed units per second: at
   // speed 1, 32 ms moves 0.032. A small one keeps its own length, so the movement fades out near
   // the target.
   if (!isSmall(diff))
      MathRoutines::normalize3F(step);
   renderPosition += step * (spriteData->driftSpeed * F32(ms) * 0.001f);
   if (spriteData->useDriftColor)
   {
      // Uses the distance measured before this update's move. With maxSpeed 2, a sprite 0.5 units
      // from its target takes a quarter of driftColor. The test avoids dividing by a maxSpeed near
      // zero.
      const F32 j = spriteData->maxSpeed > SmallestMaxSpeed ? diff.len() / spriteData->maxSpeed : 0.0f;
      currentColor = blend(currentColor, spriteData->driftColor, j);
   }
}

void SpriteParticle::advanceSpin(F32 seconds)
{
   Parent::advanceSpin(seconds);
   if (!spriteData->animateTexture)
      return;
   const S64 textures = spriteData->getTextureCount();
   if (!textures)
   {
      frame = 0;
      return;
   }
   // Whole textures shown so far, in integers: the rate comes from a server.
   const S64 shown = S64(age) * S64(spriteData->animationRate) / 1000;
   // Age 250 at rate 25 has shown 6 textures, so with four loaded the frame is 2. A negative rate
   // runs backwards: -1 leaves remainder -1, and adding the count makes it 3.
   frame = S32(((shown % textures) + textures) % textures);
}

bool SpriteParticle::getCorners(const Point3F& cameraPosition, const Matrix4F& cameraRotation,
                                Point3F corners[4]) const
{
   if (spriteData->billboard)
   {
      const F32 hx = getSizeX() * 0.5f;
      const F32 hy = getSizeY() * 0.5f;
      const F32 a = spin * DegreesToRadians;
      const F32 c = std::cos(a), s = std::sin(a);
      // The square is laid out in the x-z plane, spun within that plane, and only then turned by
      // the camera's rotation.
      const Point3F flat[4] = {{-hx, 0, -hy}, {hx, 0, -hy}, {hx, 0, hy}, {-hx, 0, hy}};
      for (U32 i = 0; i < 4; i++)
      {
         // At 90 degrees a square's corner (1, -1) goes to (1, 1), the place of the next corner in
         // the list.
         const Point3F turned{flat[i].x * c - flat[i].z * s, 0, flat[i].z * c + flat[i].x * s};
         corners[i] = renderPosition + cameraRotation.mulVector(turned);
      }
      return true;
   }
   Point3F axis = spriteData->orientOnVelocity ? velocity : direction;
   // A particle at rest has no velocity to stretch along, so no quad is drawn.
   if (spriteData->orientOnVelocity && axis.lenSquared() == 0)
      return false;
   // Perpendicular to both the line of sight and the axis, which turns the strip's flat side to
   // the viewer while it stays along the axis.
   Point3F side = mCross(renderPosition - cameraPosition, axis);
   MathRoutines::normalize3F(side);
   MathRoutines::normalize3F(axis);
   const F32 hw = getSizeX() * 0.5f;
   const F32 hl = getSizeY() * 0.5f;
   // Size y is the streak's length and size x its width, both centred on renderPosition.
   const Point3F a = renderPosition - axis * hl;
   const Point3F b = renderPosition + axis * hl;
   corners[0] = a + side * hw;
   corners[1] = a - side * hw;
   corners[2] = b - side * hw;
   corners[3] = b + side * hw;
   return true;
}

void SpriteParticle::render(SceneState* state, const Matrix4F& cameraRotation)
{
   Point3F corners[4];
   // Only streaks use the camera position; without a scene state they are turned towards the
   // origin.
   const Point3F camera = state ? state->getCameraPosition() : Point3F{};
   if (!getCorners(camera, cameraRotation, corners))
      return;
   ParticleQuadBatch::setState(spriteData->getFrameTexture(frame), spriteData->inverseAlpha);
   ParticleQuadBatch::addQuad(corners, spriteData->billboard ? BillboardTexCoords : StreakTexCoords, currentColor);
}
