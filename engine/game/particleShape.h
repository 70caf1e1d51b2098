// Shape particles: TSShapeParticleDataBlock, a kind of particle drawn as a
// 3D shape, and TSShapeParticle, one live shape scaled by the particle's
// size curves and turned by its spin (read as degrees) about the kind's
// rotationAxis.
//
// Each particle owns one shape instance (a new one at each birth, the
// previous destroyed) with a private material list; a kind whose shape did
// not load makes particles without one, which draw nothing. Shape
// particles draw after the emitter's shared pass, lit by the scene's
// lights around them; a kind with hasTransparency draws only the shape's
// translucent parts, any other only its opaque ones.
//
// Rules: main thread only. The shape name comes from a server: only a
// relative path inside the game's data is loaded.
#pragma once

#include "game/particle.h"

class TSShape;
class TSShapeInstance;
class TSShapeParticle;

class TSShapeParticleDataBlock : public NewParticleDataBlock
{
   typedef NewParticleDataBlock Parent;

public:
   /// The scene light mask shape particles are lit with.
   static constexpr U32 LightMask = 8192;

   TSShapeParticleDataBlock();
   ~TSShapeParticleDataBlock() override;

   NewParticle* createParticle(NewParticleEmitter* emitter) override;
   void releaseParticle(NewParticle* particle) override;
   /// Loads shapeName; a name that does not load leaves the kind without a shape (still true).
   bool reloadResources(char* errorBuffer, U32 bufferSize) override;
   void packData(BitStream* stream) override;
   void unpackData(BitStream* stream) override;

   TSShape* getShape() const { return mShape; }
   U32 getChunkCount() const { return mPool.getChunkCount(); }

   static void initPersistFields();
   DECLARE_CONOBJECT(TSShapeParticleDataBlock);

   StringTableEntry shapeName;

private:
   void setShape(TSShape* shape);

   /// One counted reference held.
   TSShape* mShape = nullptr;
   NewParticlePool<TSShapeParticle> mPool{this};
};

class TSShapeParticle : public NewParticle
{
   typedef NewParticle Parent;

public:
   ~TSShapeParticle() override;

   /// The base birth (no group); a new shape instance of the kind's shape.
   void init(const Point3F& point, const Point3F& axis, const Point3F& perpendicular, const Point3F& emitterVelocity,
             NewParticleDataBlock* data, SimSet* group) override;
   void render(SceneState* state, const Matrix4F& cameraRotation) override;
   void advanceSpin(F32 seconds) override { Parent::advanceSpin(seconds); }

   TSShapeParticleDataBlock* shapeData = nullptr;
   /// Owned; none when the kind has no shape.
   TSShapeInstance* shapeInstance = nullptr;
};
