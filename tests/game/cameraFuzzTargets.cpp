// Fuzz targets of the cameras' readers, on ghosts over a local pair:
// - FUZZ_PATH_CAMERA_UPDATE: a path camera's ghost update (knots, state,
//   position, target) read by a fresh ghost (added afterwards, as the
//   ghosting layer does) or by an added one (the first byte picks).
// - FUZZ_PLANAR_CAMERA_UPDATE: the same for a planar camera.
// - FUZZ_PLANAR_CAMERA_CONTROL / FUZZ_FLY_CAMERA_CONTROL: the control data
//   the controlling client reads into its camera's ghost.
// - FUZZ_FOLLOW_CAMERA_DATA / FUZZ_PLANAR_CAMERA_DATA: a data block as the
//   server sends it, read and preloaded by the client.
// Whatever is accepted is run for a few ticks and frames. Seeds are the
// packed forms of cameras and data blocks in a few states.
#include <string>
#include <vector>

#include "core/bitStream.h"
#include "fuzzTarget.h"
#include "game/flyCamera.h"
#include "game/followCamera.h"
#include "game/pathCamera.h"
#include "game/planarCamera.h"
#include "game/processList.h"
#include "gameTestObjects.h"
#include "net/netConnection.h"
#include "sim/simBase.h"

using namespace gameTest;

namespace
{
/// A camera of class C marked a ghost before registration, as the ghosting layer makes one.
template <class C> C* newGhost()
{
   struct Ghost : C
   {
      Ghost() { this->mNetFlags = NetObject::IsGhost; }
   };
   return new Ghost;
}

/// The pair with a test shape ghosted (so tracked indexes resolve), and the
/// cameras' data blocks, made once: each input adds and removes its own objects.
struct World
{
   GameConnection* client = nullptr;
   GameConnection* server = nullptr;
   TestShape* target = nullptr;
   PathCameraData* pathData = nullptr;
   PlanarCameraData* planarData = nullptr;
   FlyCameraData* flyData = nullptr;
   FollowCameraData* followData = nullptr;
};

template <class D> D* registeredBlock()
{
   D* data = new D;
   if (!data->assignId() || !data->registerObject())
      fuzzFail("a camera data block could not be registered");
   return data;
}

World& world()
{
   static World* made = nullptr;
   if (made)
      return *made;
   made = new World;
   startGameWorld();
   gServerProcessList.reset();
   gClientProcessList.reset();
   made->pathData = registeredBlock<PathCameraData>();
   made->planarData = registeredBlock<PlanarCameraData>();
   made->flyData = registeredBlock<FlyCameraData>();
   made->followData = registeredBlock<FollowCameraData>();
   TestGameData* shapeData = makeTestData("CameraFuzzTarget");
   if (!shapeData)
      fuzzFail("the target's data block could not be registered");
   made->target = makeTestShape(shapeData, {1, 2, 3});
   made->target->setScopeAlways();
   if (!connectGamePair(made->client, made->server))
      fuzzFail("the local pair could not be made");
   made->server->transmitDataBlocks(1);
   made->server->activateGhosting();
   runFrames(10);
   if (made->server->getGhostIndex(made->target) < 0)
      fuzzFail("the target was not ghosted");
   return *made;
}

/// Ticks and frames of an accepted client camera.
void runCamera(ShapeBase* camera)
{
   for (int tick = 0; tick < 3; tick++)
   {
      Move move;
      move.y = 1;
      move.yaw = 0.1f;
      camera->processTick(tick == 1 ? &move : nullptr);
      camera->interpolateTick(0.5f);
      camera->advanceTime(0.032f);
   }
   Matrix4F view;
   camera->getCameraTransform(nullptr, &view);
}

/// Removes an added ghost, or deletes one never added.
void dispose(SimObject* object)
{
   if (object->isProperlyAdded())
      object->deleteObject();
   else
      delete object;
}

std::vector<U8> bytesOf(const BitStream& stream, const U8* buffer)
{
   return std::vector<U8>(buffer, buffer + stream.getPosition());
}

/// A server camera of class C on data, added.
template <class C> C* serverCamera(GameBaseData* data)
{
   C* camera = new C;
   camera->setDataBlock(data);
   if (!camera->registerObject())
      fuzzFail("a server camera was refused");
   return camera;
}
} // namespace

#if defined(FUZZ_PATH_CAMERA_UPDATE) || defined(FUZZ_PLANAR_CAMERA_UPDATE)

namespace
{
#if defined(FUZZ_PATH_CAMERA_UPDATE)
typedef PathCamera FuzzCamera;
GameBaseData* fuzzData() { return world().pathData; }
#else
typedef PlanarCamera FuzzCamera;
GameBaseData* fuzzData() { return world().planarData; }
#endif

/// An update of mask for a fresh ghost (mode 0) or an added one (mode 1: never an initial update).
std::vector<U8> packedUpdate(U8 mode, FuzzCamera* camera, U32 mask)
{
   if (mode & 1)
      mask &= ~U32(ShapeBase::InitialUpdateMask);
   U8 buffer[4096] = {};
   BitStream stream(buffer, sizeof(buffer));
   camera->packUpdate(world().server, mask, &stream);
   const std::vector<U8> body = bytesOf(stream, buffer);
   return joinSeed({mode}, body.data(), body.size());
}
} // namespace

int fuzzOne(const U8* data, size_t size)
{
   if (size < 1)
      return 0;
   World& w = world();
   const bool added = data[0] & 1;
   FuzzCamera* ghost = newGhost<FuzzCamera>();
   if (added)
   {
      ghost->setDataBlock(fuzzData());
      if (!ghost->registerObject())
         fuzzFail("a ghost on the camera's block was refused");
   }
   std::vector<U8> body(data + 1, data + size);
   BitStream stream(body.data(), S32(body.size()));
   NetConnection::clearLastError();
   ghost->unpackUpdate(w.client, &stream);
   const bool refused = NetConnection::getErrorBuffer()[0] != 0;
   NetConnection::clearLastError();
   if (!refused && (added || ghost->registerObject()))
      runCamera(ghost);
   dispose(ghost);
   return 0;
}

void fuzzSeeds(FuzzSeeds& seeds)
{
   FuzzCamera* camera = serverCamera<FuzzCamera>(fuzzData());
   for (U8 mode = 0; mode < 2; mode++)
      seeds.add("initial" + std::to_string(mode), packedUpdate(mode, camera, 0xFFFFFFFF));
#if defined(FUZZ_PATH_CAMERA_UPDATE)
   for (S32 i = 1; i < PathCamera::MaxNodes + 2; i++)
      camera->pushBack(new CameraSpline::Knot({F32(i), F32(i % 3), 0}, QuaternionF(), 3,
                                              CameraSpline::Knot::Type(i % 3), CameraSpline::Knot::Path(i % 2)));
   camera->setPathPosition(7.5f);
   camera->setTarget(12);
   for (U8 mode = 0; mode < 2; mode++)
      seeds.add("knots" + std::to_string(mode), packedUpdate(mode, camera, 0xFFFFFFFF));
   seeds.add("state", packedUpdate(1, camera, PathCamera::StateMask));
#else
   camera->setTrackingObject(world().target);
   camera->processTick(nullptr);
   for (U8 mode = 0; mode < 2; mode++)
      seeds.add("placed" + std::to_string(mode), packedUpdate(mode, camera, 0xFFFFFFFF));
   camera->setControllingClient(world().server);
   seeds.add("controlled", packedUpdate(1, camera, PlanarCamera::PlacementMask));
   camera->setControllingClient(nullptr);
#endif
   camera->deleteObject();
}

#elif defined(FUZZ_PLANAR_CAMERA_CONTROL) || defined(FUZZ_FLY_CAMERA_CONTROL)

namespace
{
#if defined(FUZZ_PLANAR_CAMERA_CONTROL)
typedef PlanarCamera FuzzCamera;
GameBaseData* fuzzData() { return world().planarData; }
#else
typedef FlyCamera FuzzCamera;
GameBaseData* fuzzData() { return world().flyData; }
#endif
} // namespace

int fuzzOne(const U8* data, size_t size)
{
   World& w = world();
   FuzzCamera* ghost = newGhost<FuzzCamera>();
   ghost->setDataBlock(fuzzData());
   if (!ghost->registerObject())
      fuzzFail("a camera ghost was refused");
   std::vector<U8> body(data, data + size);
   BitStream stream(body.data(), S32(body.size()));
   NetConnection::clearLastError();
   ghost->readPacketData(w.client, &stream);
   NetConnection::clearLastError();
   runCamera(ghost);
   dispose(ghost);
   return 0;
}

void fuzzSeeds(FuzzSeeds& seeds)
{
   World& w = world();
   FuzzCamera* camera = serverCamera<FuzzCamera>(fuzzData());
   for (int tracked = 0; tracked < 2; tracked++)
   {
#if defined(FUZZ_PLANAR_CAMERA_CONTROL)
      camera->setTrackingObject(tracked ? w.target : nullptr);
      camera->processTick(nullptr);
#else
      if (tracked)
         camera->setOrbitMode(w.target, 2);
#endif
      U8 buffer[512] = {};
      BitStream stream(buffer, sizeof(buffer));
      camera->writePacketData(w.server, &stream);
      seeds.add("control" + std::to_string(tracked), bytesOf(stream, buffer));
   }
   camera->deleteObject();
}

#elif defined(FUZZ_FOLLOW_CAMERA_DATA) || defined(FUZZ_PLANAR_CAMERA_DATA)

namespace
{
#if defined(FUZZ_FOLLOW_CAMERA_DATA)
typedef FollowCameraData FuzzData;
typedef FollowCamera FuzzCamera;
#else
typedef PlanarCameraData FuzzData;
typedef PlanarCamera FuzzCamera;
#endif

std::vector<U8> packed(FuzzData& data)
{
   U8 buffer[4096] = {};
   BitStream stream(buffer, sizeof(buffer));
   data.packData(&stream);
   return bytesOf(stream, buffer);
}
} // namespace

int fuzzOne(const U8* data, size_t size)
{
   World& w = world();
   std::vector<U8> bytes(data, data + size);
   BitStream stream(bytes.data(), S32(bytes.size()));
   FuzzData* block = new FuzzData;
   block->unpackData(&stream);
   char error[256] = "";
   if (block->assignId() && block->registerObject() && block->preload(false, error, sizeof(error)))
   {
      FuzzCamera* ghost = newGhost<FuzzCamera>();
      ghost->setDataBlock(block);
      if (ghost->registerObject())
      {
         TestShape* targetGhost = dynamic_cast<TestShape*>(w.client->resolveGhost(U32(w.server->getGhostIndex(w.target))));
         ghost->setTrackingObject(targetGhost);
#if defined(FUZZ_FOLLOW_CAMERA_DATA)
         ghost->updateFollow();
#endif
         runCamera(ghost);
      }
      dispose(ghost);
   }
   dispose(block);
   return 0;
}

void fuzzSeeds(FuzzSeeds& seeds)
{
   world();
   FuzzData defaults;
   seeds.add("defaults", packed(defaults));
   FuzzData changed;
   changed.targetOffset = {0, 0, 1.5f};
   changed.ray = {0, -6, 3};
#if defined(FUZZ_FOLLOW_CAMERA_DATA)
   changed.hasExtents = true;
   changed.minExtent = {-10, -10, 0};
   changed.maxExtent = {10, 10, 8};
#else
   changed.plane.set({0, 0, -1}, 4);
#endif
   seeds.add("changed", packed(changed));
}

#endif
