/*
 * Builds what the shape tests act on: shape files written to disk, data blocks preloaded from
 * them, shapes on those blocks, and level rows. SetUp has to come first, because preloading needs
 * the .dts type registered. Callbacks are followed through the script variable $callLog, which the
 * generated script functions append to and the C++ helpers read and empty.
 */
#include "shapeBaseTestSupport.h"

#include "console/console.h"
#include "core/resManager.h"
#include "dgl/textureManager.h"
#include "ts/tsShape.h"

namespace shapeBaseTest
{
void makeHeroLevels()
{
   Con::evaluate("new SimSet(LevelStatObjects);"
                 "LevelStatObjects.add(new LevelStats() { name = \"Hero\"; level = 1; XP = 0; hitPoints = 100; });"
                 "LevelStatObjects.add(new LevelStats() { name = \"Hero\"; level = 2; XP = 100; hitPoints = 120; });"
                 "LevelStatObjects.add(new LevelStats() { name = \"Hero\"; level = 3; XP = 300; hitPoints = 150; });");
}

void logCallbacks(const char* dataName, std::initializer_list<const char*> callbacks)
{
   // Trimming drops the blanks left by arguments a callback did not get.
   Con::evaluate("function logCall(%name, %a, %b, %c, %d) { %line = trim(%name SPC %a SPC %b SPC %c SPC %d);"
                 " $callLog = $callLog $= \"\" ? %line : $callLog @ \"|\" @ %line; }");
   // Doubled percent signs survive the formatting as script variables; the single ones take the
   // names.
   for (const char* name : callbacks)
      Con::evaluatef("function %s::%s(%%db, %%obj, %%a, %%b, %%c, %%d) { logCall(\"%s\", %%a, %%b, %%c, %%d); }",
                     dataName, name, name);
}

std::string callLog() { return Con::getVariable("callLog"); }

void clearCallLog() { Con::setVariable("callLog", ""); }

void ShapeBaseTest::SetUp()
{
   GameTest::SetUp();
   // Kept across tests, so the type is registered once per process.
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
   // Stops at the first step that fails; error has text only if preload wrote it.
   if (!data->assignId() || !data->registerObject() || !data->preload(true, error, sizeof(error)))
   {
      ADD_FAILURE() << "the data block on " << shapeFile << " is refused: " << error;
      return nullptr;
   }
   return data;
}

gameTest::TestGameData* ShapeBaseTest::stageData(const char* name)
{
   // The file is written on first use and shared by later blocks.
   static const std::string file = writeDataFile("stage.dts", shapeWriter::writeShape(stageShape()));
   return makeShapeData(file, name);
}

gameTest::TestShape* ShapeBaseTest::makeShapeOn(gameTest::TestGameData* data, const Point3F& position)
{
   return makeShape(data, position);
}
} // namespace shapeBaseTest
