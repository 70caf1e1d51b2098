/*
 * Builds the small world of the rigid shape tests and steps its objects. SetUp() prepares the base
 * fixture first, then files the shapes under the paths the script blocks name, declares the blocks
 * and preloads them. The crate and static makers write script text and pass it to make(), so
 * objects are created through the console and $made refers to the newest one. ticks() then drives
 * a single object by hand, without a move.
 */
#include "rigidShapeTestSupport.h"

#include "shapeBaseShapes.h"
#include "sim/simBase.h"

namespace rigidShapeTest
{
void makeWorldBlocks()
{
   for (const char* name : {"crate", "plinth", "target", "bolt"})
   {
      const std::string path = std::string("quorl/data/shapes/") + name + ".dts";
      // Filed before the blocks are preloaded, because preloading looks the shapes up by these
      // paths.
      shapeBaseTest::fileShapeResource(path.c_str(), shapeBaseTest::demoShape((std::string(name) + ".txt").c_str()));
   }
   Con::evaluate("datablock RigidShapeData(RigidCrate) { shapeFile = \"quorl/data/shapes/crate.dts\";"
                 "  mass = 2; bodyRestitution = 0; bodyFriction = 0.5; dragForce = 0.05; drag = 2; integration = 4;"
                 "  cameraMinDist = 1; cameraMaxDist = 5; };"
                 "datablock StaticShapeData(StonePlinth) { shapeFile = \"quorl/data/shapes/plinth.dts\"; };"
                 "datablock StaticShapeData(StrawTarget) { shapeFile = \"quorl/data/shapes/target.dts\"; };"
                 "datablock ProjectileData(BoltData) { projectileShapeName = \"quorl/data/shapes/bolt.dts\";"
                 "  lifetime = 3200; muzzleVelocity = 40; };"
                 "function BoltData::onCollision(%data, %proj, %obj, %fade, %pos, %normal)"
                 "{ $worldLog = $worldLog @ \"hit \" @ %obj.getName() @ \" from \" @ %proj.getClassName() @ \";\"; }"
                 "function BoltData::onExplode(%data, %proj, %pos, %fade) { $worldLog = $worldLog @ \"explode;\"; }");
   for (const char* name : {"RigidCrate", "StonePlinth", "StrawTarget", "BoltData"})
      preloadBlock(name);
}

bool preloadBlock(const char* name)
{
   SimDataBlock* block = dynamic_cast<SimDataBlock*>(Sim::findObject(name));
   char error[256] = "";
   // A name that is missing or belongs to another type gives a null block; the && then skips
   // preload() and the failure is reported with an empty error text.
   const bool loaded = block && block->preload(true, error, sizeof(error));
   EXPECT_TRUE(loaded) << name << ": " << error;
   return loaded;
}

void RigidShapeTest::SetUp()
{
   WorldObjectTest::SetUp();
   makeWorldBlocks();
}

RigidShape* RigidShapeTest::makeCrate(const Point3F& position, const char* data)
{
   char text[256];
   // %g keeps six significant digits, enough for the tests' coordinates. Text beyond 255
   // characters would be cut off, so block names have to stay short.
   std::snprintf(text, sizeof(text), "new RigidShape() { dataBlock = %s; position = \"%g %g %g\"; }", data,
                 F64(position.x), F64(position.y), F64(position.z));
   return make<RigidShape>(text);
}

StaticShape* RigidShapeTest::makeStatic(const char* data, const Point3F& position)
{
   char text[256];
   std::snprintf(text, sizeof(text), "new StaticShape() { dataBlock = %s; position = \"%g %g %g\"; }", data,
                 F64(position.x), F64(position.y), F64(position.z));
   return make<StaticShape>(text);
}

void RigidShapeTest::ticks(GameBase* object, int count)
{
   // A tick may delete the object. The pointer becomes null then, and the loop ends before it
   // calls a dead object.
   SimObjectPtr<GameBase> alive = object;
   for (int i = 0; i < count && !alive.isNull(); i++)
      object->processTick(nullptr);
}
} // namespace rigidShapeTest
