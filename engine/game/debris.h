// Debris: DebrisData, the data block of flying debris, and Debris, one piece
// of a shape broken apart (or an ejected casing), launched from a point.
//
// What exists so far is what the shapes call: the data-block class and its
// field type, and a debris object that takes its data block, its shape part,
// placement and launch, keeps the broken shape's instance alive while it
// exists (the instance's use count), and is gone at the next simulation step
// (the debris does not fly yet).
//
// Rules: main thread only.
#pragma once

#include "game/gameBase.h"
#include "math/mMatrix.h"

class TSShapeInstance;
class TSShapePart;

class DebrisData : public GameBaseData
{
   typedef GameBaseData Parent;

public:
   DECLARE_CONOBJECT(DebrisData);
};

DefineConsoleType(TypeDebrisDataPtr)

class Debris : public SimObject
{
   typedef SimObject Parent;

public:
   Debris() = default;
   /// A piece of instance (the debris owns the part); the instance is deleted
   /// with the last debris that uses it.
   Debris(TSShapeInstance* instance, TSShapePart* part);
   ~Debris() override;

   bool onNewDataBlock(DebrisData* dataBlock);
   void setTransform(const Matrix4F& transform) { mTransform = transform; }
   void launch(const Point3F& position, const Point3F& velocity);
   /// Refuses without a data block; raises the instance's use count; removes
   /// itself at the next step.
   bool onAdd() override;

   DebrisData* getDataBlock() const { return mDataBlock; }
   const Point3F& getLaunchPosition() const { return mPosition; }
   const Point3F& getLaunchVelocity() const { return mVelocity; }

   DECLARE_CONOBJECT(Debris);

private:
   DebrisData* mDataBlock = nullptr;
   TSShapeInstance* mInstance = nullptr;
   TSShapePart* mPart = nullptr;
   bool mUsesInstance = false;
   Matrix4F mTransform;
   Point3F mPosition;
   Point3F mVelocity;
};
