/*
 * Builds the headless world that effect tests run in and makes the objects they act on. The
 * physics bridge starts once per test program, while SetUp gives each test fresh ground and wall
 * geoms, fixed random seeds and still air. startLocalGame must succeed before client-side members
 * can be counted; the make functions register an object and hand back null when registration
 * refuses it. TearDown runs the parent fixture first and destroys the geoms last.
 */
#include "effectTestSupport.h"

#include <cstring>

#include "collision/odePhysics.h"
#include "shapeBaseShapes.h"
#include "shapeFixtures.h"
#include "sim/simBase.h"

namespace effectTest
{
namespace
{
/// The physics bridge runs for the whole test program, as in the game.
class OdeEnvironment : public ::testing::Environment
{
public:
   void SetUp() override { ASSERT_TRUE(odeInit()); }
   void TearDown() override { odeShutdown(); }
};
// Registered during static initialisation, so it is in place before the tests run; googletest
// takes ownership and deletes it.
const auto* const gOdeEnvironment = ::testing::AddGlobalTestEnvironment(new OdeEnvironment);

/// A box of half size 0.5 on node "core" (at 0 0 0.5); "ambient" turns it for 1.5 s.
shapeWriter::ShapeDesc blastShape()
{
   shapeWriter::ShapeDesc d;
   d.radius = 1;
   d.bounds.min = {-0.5f, -0.5f, 0};
   d.bounds.max = {0.5f, 0.5f, 1};
   d.addNode("root", -1);
   d.addNode("core", 0, {0, 0, 0.5f});
   d.addObject("ball", 1, {shapeWriter::makeBox({0.5f, 0.5f, 0.5f})});
   d.addDetail("detail0", 64, 0);
   d.materials = {shapeWriter::MaterialDesc{"blast.png"}};
   d.finish();
   // Index 1 is "core", the second node added, so the root stays still while the box turns.
   shapeFixtures::SequenceBuilder(d, "ambient", 2, AmbientSeconds).rotate(1, {0, 1.5f});
   return d;
}

dGeomID groundBox(const Point3F& centre, const Point3F& lengths)
{
   dGeomID geom = dCreateBox(nullptr, lengths.x, lengths.y, lengths.z);
   dGeomSetPosition(geom, centre.x, centre.y, centre.z);
   dGeomSetCategoryBits(geom, OdeCategory::Concrete);
   // With no collide bits the geom seeks no contacts itself; others meet it through its Concrete
   // category, and ground and wall ignore each other.
   dGeomSetCollideBits(geom, 0);
   odeAssignSpace(geom);
   return geom;
}
} // namespace

IMPLEMENT_CONOBJECT(CoverBox);

void setBits(std::vector<U8>& bytes, S32 position, U32 value, S32 count)
{
   // Value 5 at position 10 with count 3 sets bits 2 and 4 of byte 1 and clears bit 3. The bytes
   // must already reach the last bit, and count must not exceed 32.
   for (S32 i = 0; i < count; i++)
   {
      const S32 bit = position + i;
      U8& byte = bytes[size_t(bit / 8)];
      const U8 mask = U8(1u << (bit % 8));
      byte = (value >> i) & 1 ? U8(byte | mask) : U8(byte & ~mask);
   }
}

CoverBox::CoverBox() { mTypeMask = 0x1; }

bool CoverBox::castRay(const Point3F& start, const Point3F& end, SceneRayInfo* info)
{
   return castRayBox(start, end, info);
}

void CoverBox::onRemove()
{
   removeFromScene();
   Parent::onRemove();
}

void EffectTest::SetUp()
{
   EngineParticleTest::SetUp();
   // Fixed seeds make the effects' random draws repeat from test to test.
   Explosion::random().setSeed(S32(0xDEADBEEFu));
   Splash::random().setSeed(S32(0xDEADBEEFu));
   Precipitation::setSkyWind(false, {});
   Con::setVariable("$pref::precipitationDensity", "");
   mGeoms.push_back(groundBox({0, 0, -0.5f}, {400, 400, 1}));
   // Centred at x = 5.5 and 1 thick, the wall spans x 5 to 6, and z 0 to 4.
   mGeoms.push_back(groundBox({WallX + 0.5f, 0, WallHeight * 0.5f}, {1, 40, WallHeight}));
   EXPECT_NE(shapeBaseTest::fileShapeResource(EffectShapePath, blastShape()), nullptr);
}

void EffectTest::TearDown()
{
   EngineParticleTest::TearDown();
   // The wind is static state, so it is cleared here as well as in SetUp.
   for (dGeomID geom : mGeoms)
      dGeomDestroy(geom);
   mGeoms.clear();
   Precipitation::setSkyWind(false, {});
}

ShapeBase* EffectTest::startLocalGame(const Point3F& viewerAt, gameTest::TestShape* shape)
{
   if (!connect())
      return nullptr;
   if (shape)
   {
      shape->setDataBlock(makeData("ViewerData"));
      Matrix4F placement;
      placement.setPosition(viewerAt);
      shape->setTransform(placement);
      EXPECT_TRUE(shape->registerObject());
      Sim::getRootGroup()->addObject(shape);
   }
   else
      shape = makeShape(makeData("ViewerData"), viewerAt);
   server->transmitDataBlocks(1);
   server->setControlObject(shape);
   server->setScopeObject(shape);
   server->activateGhosting();
   // Ghosting needs some frames before the control object exists on the client.
   gameFrames(10);
   viewer = client->getControlObject();
   EXPECT_NE(viewer, nullptr) << "the viewer reaches the client";
   return viewer;
}

Explosion* EffectTest::makeExplosion(ExplosionData* data, const Point3F& position)
{
   Matrix4F transform;
   transform.setPosition(position);
   Explosion* explosion = new Explosion;
   explosion->setDataBlock(data);
   explosion->setTransform(transform);
   explosion->setInitialState(position, {0, 0, 1}, 1.0f);
   if (explosion->registerObject())
      return explosion;
   // A refused object belongs to nobody else, so it is freed here.
   delete explosion;
   return nullptr;
}

Debris* EffectTest::makeDebris(DebrisData* data, const Point3F& position, const Point3F& velocity)
{
   Debris* debris = new Debris;
   debris->setDataBlock(data);
   debris->launch(position, velocity);
   if (debris->registerObject())
      return debris;
   delete debris;
   return nullptr;
}

U32 EffectTest::countInConnection(const char* className) const
{
   U32 count = 0;
   // Without a connection the count is 0; names must match exactly, so derived classes are not
   // counted.
   if (client)
      for (SimObject* member : *client)
         count += std::strcmp(member->getClassName(), className) == 0;
   return count;
}

CoverBox* EffectTest::placeBox(const Point3F& position, const Point3F& half, U32 typeMask)
{
   CoverBox* box = new CoverBox;
   box->setObjBox({-half, half});
   Matrix4F transform;
   transform.setPosition(position);
   box->setTransform(transform);
   box->setTypeMask(typeMask);
   EXPECT_TRUE(box->registerObject());
   Sim::getRootGroup()->addObject(box);
   box->addToScene();
   return box;
}
} // namespace effectTest
