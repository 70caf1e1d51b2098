// Fuzz targets of the projectiles' and rigid shapes' readers, one define each:
// - FUZZ_PROJECTILE_UPDATE and FUZZ_RIGID_SHAPE_UPDATE: a fresh client copy
//   reads the input as its ghost update; one not refused is registered,
//   ticked, interpolated and advanced, then deleted;
// - FUZZ_RIGID_SHAPE_CONTROL: a client crate reads the input as its control
//   packet, then ticks;
// - FUZZ_PROJECTILE_DATA and FUZZ_RIGID_SHAPE_DATA: a fresh block reads the
//   input, is registered and preloaded as a client does, and a client object
//   on it is made and run.
// Seeds are the updates, packets and blocks of a crate and a bolt on a local pair.
#include <vector>

#include "clientCopyFuzzSupport.h"
#include "collision/odePhysics.h"
#include "console/console.h"
#include "core/bitStream.h"
#include "fuzzTarget.h"
#include "game/processList.h"
#include "game/projectile.h"
#include "game/rigidShape.h"
#include "gameTestObjects.h"
#include "net/netConnection.h"
#include "shapeBaseShapes.h"
#include "sim/simBase.h"
#include "support/connectionPair.h"

using namespace gameTest;

namespace
{
using fuzzSupport::ClientCopy;

testSupport::LocalPair& pair()
{
   static testSupport::LocalPair* made = nullptr;
   if (made)
      return *made;
   made = new testSupport::LocalPair;
   startGameWorld();
   odeInit();
   for (const char* name : {"crate", "bolt"})
      if (!shapeBaseTest::fileShapeResource((std::string("quorl/data/shapes/") + name + ".dts").c_str(),
                                            shapeBaseTest::demoShape((std::string(name) + ".txt").c_str())))
         fuzzFail("a shape could not be filed");
   if (!startLocalPair(*made))
      fuzzFail("the local pair could not be made");
   Con::evaluate("datablock RigidShapeData(FuzzCrateData) { shapeFile = \"quorl/data/shapes/crate.dts\"; integration = 4;"
                 "  cameraLag = 0.5; cameraDecay = 1; };"
                 "datablock ProjectileData(FuzzBoltData) { projectileShapeName = \"quorl/data/shapes/bolt.dts\";"
                 "  isBallistic = true; hasLight = true; lightRadius = 4; lifetime = 640; };");
   char error[256];
   for (const char* name : {"FuzzCrateData", "FuzzBoltData"})
      if (!dynamic_cast<SimDataBlock*>(Sim::findObject(name))->preload(true, error, sizeof(error)))
         fuzzFail("a block did not load");
   Con::evaluate("new RigidShape(FuzzCrate) { dataBlock = FuzzCrateData; position = \"1 2 3\"; };"
                 "FuzzCrate.applyImpulse(\"1 2 3.2\", \"3 0 1\");"
                 "new Projectile(FuzzBolt) { dataBlock = FuzzBoltData; initialPosition = \"0 0 5\";"
                 "  initialVelocity = \"0 30 2\"; };");
   return *made;
}

template <class T> T* named(const char* name)
{
   pair();
   T* object = dynamic_cast<T*>(Sim::findObject(name));
   if (!object)
      fuzzFail("a server object is missing");
   return object;
}

/// Registered, a few ticks with frames between, then deleted (nothing when it will not register).
[[maybe_unused]] void run(GameBase* object)
{
   if (!object->registerObject())
   {
      delete object;
      return;
   }
   SimObjectPtr<GameBase> alive = object;
   for (int i = 0; i < 4 && !alive.isNull(); i++)
   {
      object->processTick(nullptr);
      if (alive.isNull())
         break;
      object->interpolateTick(0.5f);
      object->advanceTime(0.016f);
   }
   if (!alive.isNull())
      object->deleteObject();
}

/// Reads an update (or, with control, a control packet) into object; true when nothing refused it.
template <class T> bool readInto(T* object, const U8* data, size_t size, bool control)
{
   std::vector<U8> body(data, data + size);
   BitStream stream(body.data(), S32(body.size()));
   NetConnection::clearLastError();
   if (control)
      object->readPacketData(nullptr, &stream);
   else
      object->unpackUpdate(pair().client, &stream);
   const bool refused = NetConnection::getErrorBuffer()[0] != 0 || stream.getErrorFlag();
   NetConnection::clearLastError();
   return !refused;
}

template <class T> void readUpdate(const U8* data, size_t size)
{
   pair();
   T* ghost = new ClientCopy<T>;
   if (readInto(ghost, data, size, false))
      run(ghost);
   else
      delete ghost;
}

template <class Block, class Object> void readBlock(const U8* data, size_t size)
{
   pair();
   fuzzSupport::readClientBlock<Block, Object>(data, size, run);
}

template <class F> std::vector<U8> written(F write)
{
   std::vector<U8> bytes(4096);
   BitStream stream(bytes.data(), S32(bytes.size()));
   write(&stream);
   bytes.resize(size_t(stream.getPosition()));
   return bytes;
}

[[maybe_unused]] void updateSeeds(FuzzSeeds& seeds, NetObject* object, std::initializer_list<U32> masks)
{
   U32 i = 0;
   for (U32 mask : masks)
      seeds.add("update" + std::to_string(i++),
                written([&](BitStream* s) { object->packUpdate(pair().server, mask, s); }));
}
} // namespace

#if defined(FUZZ_PROJECTILE_UPDATE)
int fuzzOne(const U8* data, size_t size)
{
   readUpdate<Projectile>(data, size);
   return 0;
}
void fuzzSeeds(FuzzSeeds& seeds)
{
   Projectile* bolt = named<Projectile>("FuzzBolt");
   updateSeeds(seeds, bolt, {0xFFFFFFFF, Projectile::BounceMask});
   bolt->explode({0, 1, 5}, {0, -1, 0}, 0x2000);
   updateSeeds(seeds, bolt, {Projectile::ExplosionMask | Projectile::BounceMask});
}
#elif defined(FUZZ_PROJECTILE_DATA)
int fuzzOne(const U8* data, size_t size)
{
   readBlock<ProjectileData, Projectile>(data, size);
   return 0;
}
void fuzzSeeds(FuzzSeeds& seeds)
{
   ProjectileData* block = named<ProjectileData>("FuzzBoltData");
   seeds.add("bolt", written([&](BitStream* s) { block->packData(s); }));
}
#elif defined(FUZZ_RIGID_SHAPE_UPDATE)
int fuzzOne(const U8* data, size_t size)
{
   readUpdate<RigidShape>(data, size);
   return 0;
}
void fuzzSeeds(FuzzSeeds& seeds)
{
   RigidShape* crate = named<RigidShape>("FuzzCrate");
   crate->freezeSim(true);
   updateSeeds(seeds, crate, {0xFFFFFFFF, RigidShape::PositionMask, RigidShape::FreezeMask, 0});
}
#elif defined(FUZZ_RIGID_SHAPE_CONTROL)
int fuzzOne(const U8* data, size_t size)
{
   pair();
   // A client crate on the block, as the controlling client holds it.
   RigidShape* crate = new ClientCopy<RigidShape>;
   crate->setDataBlock(named<RigidShapeData>("FuzzCrateData"));
   if (!crate->registerObject())
   {
      delete crate;
      return 0;
   }
   if (readInto(crate, data, size, true))
      for (int i = 0; i < 3; i++)
         crate->processTick(nullptr);
   crate->deleteObject();
   return 0;
}
void fuzzSeeds(FuzzSeeds& seeds)
{
   RigidShape* crate = named<RigidShape>("FuzzCrate");
   seeds.add("control", written([&](BitStream* s) { crate->writePacketData(nullptr, s); }));
}
#elif defined(FUZZ_RIGID_SHAPE_DATA)
int fuzzOne(const U8* data, size_t size)
{
   readBlock<RigidShapeData, RigidShape>(data, size);
   return 0;
}
void fuzzSeeds(FuzzSeeds& seeds)
{
   RigidShapeData* block = named<RigidShapeData>("FuzzCrateData");
   seeds.add("crate", written([&](BitStream* s) { block->packData(s); }));
}
#endif
