// Scene object tests: a box-shaped scene object that enters the scene when
// told to and answers ray casts with its box, and a fixture with the two
// scene graphs.
#pragma once

#include "collision/abstractPolyList.h"
#include "sceneGraph/sceneGraph.h"
#include "sim/sceneObject.h"
#include "simTestSupport.h"

#include <ostream>

inline void PrintTo(const Point3F& p, std::ostream* os) { *os << "(" << p.x << ", " << p.y << ", " << p.z << ")"; }

namespace sceneTest
{
inline Point3F p3(F32 x, F32 y, F32 z) { return {x, y, z}; }

/// A scene object with a settable box; castRay is the box test.
class BoxObject : public SceneObject
{
   typedef SceneObject Parent;

public:
   BoxObject()
   {
      mTypeMask = 0x1;
      mObjBox.min = {-1, -1, -1};
      mObjBox.max = {1, 1, 1};
   }
   void onRemove() override
   {
      removeFromScene();
      Parent::onRemove();
   }
   bool castRay(const Point3F& start, const Point3F& end, SceneRayInfo* info) override
   {
      return castRayBox(start, end, info);
   }
   /// Its box's faces.
   bool buildPolyList(AbstractPolyList* polyList, const Box3F&, const SphereF&) override
   {
      polyList->setObject(this);
      polyList->setTransform(&mObjToWorld, mObjScale);
      polyList->addBox(mObjBox);
      return true;
   }
   /// Marks itself a ghost before registration (as the ghosting layer does).
   void makeGhost() { mNetFlags = IsGhost; }
   void setTypeMask(U32 type) { mTypeMask = type; }
   DECLARE_CONOBJECT(BoxObject);
};

class SceneTest : public simTest::SimTest
{
protected:
   void SetUp() override;
   void TearDown() override;

   /// A registered box object in the server scene: box min..max, placed at position.
   BoxObject* place(const Point3F& position, const Point3F& min = {-1, -1, -1}, const Point3F& max = {1, 1, 1},
                    U32 type = 0x1);
};

Matrix4F translation(const Point3F& position);
} // namespace sceneTest
