// Physics bridge tests: the bridge started once for the program, loose geoms
// that go away with the test, and scene objects that carry physics bits.
#pragma once

#include <vector>

#include "../sim/sceneTestSupport.h"
#include "collision/odePhysics.h"

namespace odeTest
{
/// The space a geom is filed in, as the bridge names it (Count: none of them).
OdeSpace spaceOf(dGeomID geom);

/// Loose box geoms (no owner unless given), destroyed with the list.
class Geoms
{
public:
   ~Geoms();
   /// A box of lengths at centre with those bits, filed by the bridge.
   dGeomID box(const Point3F& centre, const Point3F& lengths, U32 category, U32 collide = 0,
               SceneObject* owner = nullptr);

private:
   std::vector<dGeomID> mGeoms;
};

/// Scene fixture with the bridge running and its step list empty afterwards.
class OdeSceneTest : public sceneTest::SceneTest
{
protected:
   void TearDown() override;
   /// A registered server box object with these bits, entered into the scene.
   sceneTest::BoxObject* placeWithBits(const Point3F& position, const Point3F& min, const Point3F& max,
                                       U32 category, U32 collide = 0);
};
} // namespace odeTest
