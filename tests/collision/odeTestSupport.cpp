/*
 * Starts the physics bridge once for the whole test program and supplies the geoms and scene
 * objects that tests collide. Both kinds get their category and collide bits before being filed or
 * entered into the scene. Fixture teardown then expects every space to be empty.
 */
#include "odeTestSupport.h"

namespace odeTest
{
namespace
{
/// The bridge runs for the whole test program, as it does in the game.
class OdeEnvironment : public ::testing::Environment
{
public:
   void SetUp() override { ASSERT_TRUE(odeInit()); }
   void TearDown() override { odeShutdown(); }
};
// The framework takes ownership of the environment and deletes it, so nothing here may.
const auto* const gOdeEnvironment = ::testing::AddGlobalTestEnvironment(new OdeEnvironment);
} // namespace

OdeSpace spaceOf(dGeomID geom)
{
   for (U32 i = 0; i < U32(OdeSpace::Count); i++)
      if (dGeomGetSpace(geom) == odeGetSpace(OdeSpace(i)))
         return OdeSpace(i);
   return OdeSpace::Count;
}

Geoms::~Geoms()
{
   for (dGeomID geom : mGeoms)
      dGeomDestroy(geom);
}

dGeomID Geoms::box(const Point3F& centre, const Point3F& lengths, U32 category, U32 collide, SceneObject* owner)
{
   dGeomID geom = dCreateBox(nullptr, lengths.x, lengths.y, lengths.z);
   dGeomSetPosition(geom, centre.x, centre.y, centre.z);
   dGeomSetCategoryBits(geom, category);
   dGeomSetCollideBits(geom, collide);
   dGeomSetData(geom, owner);
   // Must follow the bit setters, since the bits choose the space: category 0x400000 with no
   // collide bits lands in SoftCollidees.
   odeAssignSpace(geom);
   mGeoms.push_back(geom);
   return geom;
}

void OdeSceneTest::TearDown()
{
   SceneTest::TearDown();
   // Each removal shortens the list, so taking the front entry until none remain skips nothing.
   while (odeGetRegisteredObjects().size())
      odeUnregisterPhysicsObject(odeGetRegisteredObjects()[0]);
   for (U32 i = 0; i < U32(OdeSpace::Count); i++)
      EXPECT_EQ(dSpaceGetNumGeoms(odeGetSpace(OdeSpace(i))), 0) << "geoms left in space " << i;
}

sceneTest::BoxObject* OdeSceneTest::placeWithBits(const Point3F& position, const Point3F& min, const Point3F& max,
                                                  U32 category, U32 collide)
{
   auto* object = new sceneTest::BoxObject;
   object->setObjBox({min, max});
   object->setTransform(sceneTest::translation(position));
   object->setCategoryBits(category);
   object->setCollideBits(collide);
   EXPECT_TRUE(object->registerObject());
   Sim::getRootGroup()->addObject(object);
   object->addToScene();
   return object;
}
} // namespace odeTest
