// Sprite particles: SpriteParticleDataBlock, a kind of textured quad, and
// SpriteParticle, one live quad.
//
// Concepts:
// - A sprite is a camera-facing square that spins (billboard) or a streak
//   stretched along its direction of flight (or its velocity). It may cycle
//   through up to four textures (animateTexture, randomTexture); frame
//   indexes the textures that loaded, so a missing texture leaves no hole.
// - Displacement: particle forces (game/particleForce.h) push the drawn
//   position aside; it drifts towards the pushed position at driftSpeed and
//   may take on driftColor while it is away.
// - Sprites are batched (drawn in the emitter's shared pass through
//   ParticleQuadBatch) and translucent.
//
// Rules: main thread only. Texture names come from a server: only relative
// paths inside the game's data are loaded.
#pragma once

#include "dgl/textureManager.h"
#include "game/particle.h"

class SpriteParticle;

class SpriteParticleDataBlock : public NewParticleDataBlock
{
   typedef NewParticleDataBlock Parent;

public:
   static constexpr U32 Textures = 4;
   static constexpr const char* DefaultTexture = "quorl/data/particles/glow";

   SpriteParticleDataBlock();
   ~SpriteParticleDataBlock() override;

   NewParticle* createParticle(NewParticleEmitter* emitter) override;
   void releaseParticle(NewParticle* particle) override;
   /// Loads the named textures as mesh textures; each that fails writes
   /// "Missing particle texture: %s" and makes the result false.
   bool reloadResources(char* errorBuffer, U32 bufferSize) override;
   void packData(BitStream* stream) override;
   void unpackData(BitStream* stream) override;

   /// The GL name of frame frame (of the loaded textures); 0 when none loaded.
   U32 getFrameTexture(S32 frame) const;
   U32 getTextureCount() const { return mTextureCount; }
   /// Chunks of particles the pool holds.
   U32 getChunkCount() const { return mPool.getChunkCount(); }

   static void initPersistFields();
   DECLARE_CONOBJECT(SpriteParticleDataBlock);

   // "textures"
   StringTableEntry textureName[Textures];
   bool animateTexture = false;
   S32 animationRate = 25;
   bool randomTexture = false;
   // "toggles"
   bool inverseAlpha = false;
   bool billboard = false;
   // "displacement"
   bool allowDisplacement = false;
   F32 displacementVariance = 1;
   F32 driftSpeed = 1;
   bool useDriftColor = false;
   F32 maxSpeed = 1;
   ColorF driftColor{1, 1, 1, 1};

private:
   TextureRef mTextures[Textures];
   /// The texture slots that loaded, in order; frames index this.
   U8 mLoadedSlots[Textures] = {0, 0, 0, 0};
   U32 mTextureCount = 0;
   NewParticlePool<SpriteParticle> mPool{this};
};

class SpriteParticle : public NewParticle
{
   typedef NewParticle Parent;

public:
   void init(const Point3F& point, const Point3F& axis, const Point3F& perpendicular, const Point3F& emitterVelocity,
             NewParticleDataBlock* data, SimSet* group) override;
   void update(U32 ms) override;
   void render(SceneState* state, const Matrix4F& cameraRotation) override;
   /// With animateTexture also the frame of the particle's age.
   void advanceSpin(F32 seconds) override;

   /// The quad as drawn: four corners (billboard or streak); false when there is none.
   bool getCorners(const Point3F& cameraPosition, const Matrix4F& cameraRotation, Point3F corners[4]) const;

   S32 frame = 0;
   SpriteParticleDataBlock* spriteData = nullptr;
   Point3F renderPosition;
   Point3F displacedPosition;
   F32 displacement = 0;
   ColorF currentColor;

private:
   /// The forces' push on the drawn position, its drift and drift colour.
   void applyForces(U32 ms);
};
