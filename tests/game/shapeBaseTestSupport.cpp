#include "shapeBaseTestSupport.h"

#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "console/console.h"
#include "core/bitStream.h"
#include "core/resManager.h"
#include "dgl/textureManager.h"
#include "net/netStringTable.h"
#include "shapeFixtures.h"
#include "sim/simBase.h"
#include "ts/tsShape.h"

namespace shapeBaseTest
{
using shapeWriter::makeBox;
using shapeWriter::MaterialDesc;
using shapeWriter::ShapeDesc;

namespace
{
constexpr F32 QuarterTurn = 1.5707964f;

void boxBody(ShapeDesc& d)
{
   d.radius = 2;
   d.bounds.min = {-1, -1, -1};
   d.bounds.max = {1, 1, 1};
}
} // namespace

ShapeDesc stageShape()
{
   ShapeDesc d;
   boxBody(d);
   d.addNode("root", -1);
   d.addNode("arm", 0, {0, 0, 1});
   d.addNode("mount0", 1, {1, 0, 0});
   d.addNode("mount1", 0, {-1, 0, 0});
   d.addNode("AIRepairNode", 0, {0, 0, 3});
   d.addNode("eye", 0, {0, -4, 1.5f});
   d.addObject("body", 0, {makeBox({1, 1, 1})});
   d.addDetail("detail0", 100, 0);
   d.addDetail("Collision-1", -1, 0);
   d.addDetail("LOS-2", -1, 0);
   d.materials = {MaterialDesc{"stage.png"}};
   d.finish();
   shapeFixtures::SequenceBuilder(d, "open", 2, 1.0f).rotate(1, {0, QuarterTurn});
   shapeFixtures::SequenceBuilder(d, "spin", 2, 1.0f, TSShape::Sequence::Cyclic).rotate(1, {0, QuarterTurn});
   shapeFixtures::SequenceBuilder(d, "Damage", 2, 1.0f).rotate(3, {0, QuarterTurn});
   shapeFixtures::SequenceBuilder(d, "Visibility", 2, 1.0f).rotate(4, {0, QuarterTurn});
   return d;
}

ShapeDesc boxShape()
{
   ShapeDesc d;
   boxBody(d);
   d.addNode("root", -1);
   d.addObject("body", 0, {makeBox({1, 1, 1})});
   d.addDetail("detail0", 100, 0);
   d.materials = {MaterialDesc{"box.png"}};
   d.finish();
   return d;
}

std::string writeDataFile(const std::string& name, const std::vector<U8>& bytes)
{
   const std::string relative = "shapeBaseFiles/" + name;
   std::filesystem::create_directories(std::filesystem::path(relative).parent_path());
   // Test programs run side by side: each writes its own copy and renames it
   // into place, so no reader sees half a file.
   const std::string own = relative + "." + std::to_string(getpid());
   {
      std::ofstream out(own, std::ios::binary);
      out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
   }
   std::filesystem::rename(own, relative);
   return relative;
}

void makeHeroLevels()
{
   Con::evaluate("new SimSet(LevelStatObjects);"
                 "LevelStatObjects.add(new LevelStats() { name = \"Hero\"; level = 1; XP = 0; hitPoints = 100; });"
                 "LevelStatObjects.add(new LevelStats() { name = \"Hero\"; level = 2; XP = 100; hitPoints = 120; });"
                 "LevelStatObjects.add(new LevelStats() { name = \"Hero\"; level = 3; XP = 300; hitPoints = 150; });");
}

void logCallbacks(const char* dataName, std::initializer_list<const char*> callbacks)
{
   Con::evaluate("function logCall(%name, %a, %b, %c, %d) { %line = trim(%name SPC %a SPC %b SPC %c SPC %d);"
                 " $callLog = $callLog $= \"\" ? %line : $callLog @ \"|\" @ %line; }");
   for (const char* name : callbacks)
      Con::evaluatef("function %s::%s(%%db, %%obj, %%a, %%b, %%c, %%d) { logCall(\"%s\", %%a, %%b, %%c, %%d); }",
                     dataName, name, name);
}

std::string callLog() { return Con::getVariable("callLog"); }

void clearCallLog() { Con::setVariable("callLog", ""); }

void ShapeBaseTest::SetUp()
{
   GameTest::SetUp();
   static bool registered = false;
   if (!registered)
   {
      registered = true;
      ResourceMgr::GetShared()->RegisterType(".dts", TSShape::create, TSShape::loadResource);
   }
   TextureManager::create();
}

void ShapeBaseTest::TearDown() { GameTest::TearDown(); }

gameTest::TestGameData* ShapeBaseTest::makeShapeData(const std::string& shapeFile, const char* name)
{
   gameTest::TestGameData* data = new gameTest::TestGameData;
   data->shapeName = StringTable::insert(shapeFile.c_str());
   if (name)
      data->assignName(name);
   char error[256] = "";
   if (!data->assignId() || !data->registerObject() || !data->preload(true, error, sizeof(error)))
   {
      ADD_FAILURE() << "the data block on " << shapeFile << " is refused: " << error;
      return nullptr;
   }
   return data;
}

gameTest::TestGameData* ShapeBaseTest::stageData(const char* name)
{
   static const std::string file = writeDataFile("stage.dts", shapeWriter::writeShape(stageShape()));
   return makeShapeData(file, name);
}

gameTest::TestShape* ShapeBaseTest::makeShapeOn(gameTest::TestGameData* data, const Point3F& position)
{
   return makeShape(data, position);
}

void ShapeBaseTest::copyUpdate(ShapeBase* from, ShapeBase* to, U32 mask)
{
   U8 buffer[2048] = {};
   BitStream out(buffer, sizeof(buffer));
   from->packUpdate(nullptr, mask, &out);
   BitStream in(buffer, sizeof(buffer));
   to->unpackUpdate(nullptr, &in);
}
} // namespace shapeBaseTest
