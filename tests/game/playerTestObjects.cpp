/*
 * Builds what character tests stand on and act with: shapes described in code, collision floors,
 * and registered server and client characters. A shape description is written out and read back as
 * a real shape, either filed in the resource dictionary for data blocks or owned by a single
 * Floor. Data comes before characters: makeCharacterData files the shape and preloads the block
 * that makeCharacter then sets. Both character makers hand the registered object to the root group
 * and return null when registration fails.
 */
#include "playerTestObjects.h"

#include "collision/odePhysics.h"
#include "core/resManager.h"
#include "gameTestObjects.h"
#include "shapeBaseShapes.h"
#include "shapeFixtures.h"
#include "sim/simBase.h"
#include "ts/tsShapeInstance.h"

namespace playerTest
{
shapeWriter::ShapeDesc characterShape() { return shapeBaseTest::demoShape("character.txt"); }

bool fileCharacterShape()
{
   static bool filed = false;
   // Only success is remembered, so a failed filing is tried again at the next call.
   if (!filed)
      filed = shapeBaseTest::fileShapeResource(CharacterPath, characterShape()) != nullptr;
   return filed;
}

Floor::Floor(const Point3F& place) : Floor(place, shapeFixtures::collisionShape()) {}

Floor::Floor(const Point3F& place, const shapeWriter::ShapeDesc& desc)
   : mShape(shapeFixtures::readShape(shapeWriter::writeShape(desc))), mOwner(std::make_unique<SceneObject>())
{
   // A shape that does not read back leaves the floor without a mesh, and nothing is reported.
   if (!mShape)
      return;
   mInstance = std::make_unique<TSShapeInstance>(mShape.get(), false);
   Matrix4F transform;
   transform.setPosition(place);
   mOwner->setTransform(transform);
   mMesh.buildFromShape(mOwner.get(), mInstance.get(), false, true);
}

// Members are destroyed after this body, so the mesh is released while the owner and instance it
// was built from still exist.
Floor::~Floor() { mMesh.release(); }

shapeWriter::ShapeDesc groundShape(F32 half, const std::vector<Block>& blocks)
{
   shapeWriter::ShapeDesc d;
   d.radius = half * 2;
   d.bounds = {{-half, -half, -1}, {half, half, 5}};
   const S32 root = d.addNode("root", -1);
   shapeWriter::MeshDesc floor;
   floor.verts = {{-half, -half, 0}, {half, -half, 0}, {half, half, 0}, {-half, half, 0}};
   // Both triangles share the diagonal 0-2 and run clockwise seen from above; reversing one would
   // turn its face down.
   floor.indices = {0, 2, 1, 0, 3, 2};
   floor.primitives = {{0, 3, 0}, {3, 3, 0}};
   floor.bounds = {{-half, -half, 0}, {half, half, 0}};
   floor.fillDefaults();
   d.addObject("floor", root, {floor});
   for (size_t i = 0; i < blocks.size(); i++)
   {
      shapeWriter::MeshDesc box = shapeWriter::makeBox(blocks[i].half, blocks[i].centre, 1);
      shapeWriter::toTriangleLists(box);
      d.addObject("block" + std::to_string(i), root, {box});
   }
   d.addDetail("Collision-1", -1, 0, 0);
   // The order counts: the quad's primitives use material 0 and the boxes material 1.
   for (const char* name : {"Rough_Concrete_Terrain", "stone"})
   {
      shapeWriter::MaterialDesc material;
      material.name = name;
      d.materials.push_back(material);
   }
   d.finish();
   return d;
}

PlayerData* makeCharacterData(const char* name)
{
   if (!fileCharacterShape())
      return nullptr;
   PlayerData* data = new PlayerData;
   data->shapeName = StringTable::insert(CharacterPath);
   data->boundingBox = {0.6f, 0.6f, 1.8f};
   if (name)
      data->assignName(name);
   char error[256] = "";
   // Only preload fills error, so a refused id or registration prints an empty reason.
   if (!data->assignId() || !data->registerObject() || !data->preload(true, error, sizeof(error)))
   {
      std::fprintf(stderr, "the character data block is refused: %s\n", error);
      return nullptr;
   }
   return data;
}

TestPlayer* makeCharacter(PlayerData* data, const Point3F& position)
{
   TestPlayer* player = new TestPlayer;
   player->setDataBlock(data);
   Matrix4F placement;
   placement.setPosition(position);
   player->setTransform(placement);
   if (!player->registerObject())
   {
      delete player;
      return nullptr;
   }
   Sim::getRootGroup()->addObject(player);
   return player;
}

TestPlayer* makeClientOf(Player* server)
{
   TestPlayer* client = new TestPlayer;
   // The flag and the server object must be set before registration, as the pairing happens in
   // onAdd.
   client->makeGhostOf(server);
   client->setDataBlock(server->getDataBlock());
   if (!client->registerObject())
   {
      delete client;
      return nullptr;
   }
   // Deleted with the world, as a connection's ghosts are.
   Sim::getRootGroup()->addObject(client);
   return client;
}

Player* ghostOf(NetConnection* serverEnd, NetConnection* clientEnd, Player* server)
{
   // A negative index means the server object is not ghosted on this connection.
   const S32 index = serverEnd->getGhostIndex(server);
   return index < 0 ? nullptr : dynamic_cast<Player*>(clientEnd->resolveGhost(U32(index)));
}

void runWorldFrames(int count, U32 ms)
{
   for (int i = 0; i < count; i++)
   {
      odeStepWorld(F32(ms) / 1000.0f);
      gameTest::runFrames(1, ms);
   }
}
} // namespace playerTest
