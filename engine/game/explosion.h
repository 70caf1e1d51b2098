// Explosions: ExplosionData, the data block of an explosion effect, and
// Explosion, the client-side effect object a destroyed shape starts.
//
// What exists so far is what the shapes call: the data-block class and its
// field type, and an effect object that takes its data block, placement and
// initial state, registers, and is gone at the next simulation step (the
// effect itself is not drawn yet).
//
// Rules: main thread only.
#pragma once

#include "game/gameBase.h"
#include "math/mMatrix.h"
#include "sim/simEvents.h"

class ExplosionData : public GameBaseData
{
   typedef GameBaseData Parent;

public:
   DECLARE_CONOBJECT(ExplosionData);
};

DefineConsoleType(TypeExplosionDataPtr)

class Explosion : public SimObject
{
   typedef SimObject Parent;

public:
   /// False (nothing bound) for none.
   bool onNewDataBlock(ExplosionData* dataBlock);
   void setTransform(const Matrix4F& transform) { mTransform = transform; }
   /// Where it starts, the normal of what it bursts from and its fade (0..1).
   void setInitialState(const Point3F& position, const Point3F& normal, F32 fade);
   /// Refuses without a data block; once added it removes itself at the next step.
   bool onAdd() override;

   ExplosionData* getDataBlock() const { return mDataBlock; }
   const Matrix4F& getTransform() const { return mTransform; }
   const Point3F& getInitialPosition() const { return mInitialPosition; }
   const Point3F& getInitialNormal() const { return mInitialNormal; }

   DECLARE_CONOBJECT(Explosion);

private:
   ExplosionData* mDataBlock = nullptr;
   Matrix4F mTransform;
   Point3F mInitialPosition;
   Point3F mInitialNormal{0, 0, 1};
   F32 mFade = 1.0f;
};

/// An event that deletes its object when it runs (effects that end at once).
class DeleteObjectEvent : public SimEvent
{
public:
   void process(SimObject* object) override;
};
