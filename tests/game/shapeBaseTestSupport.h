// Shape base tests: a fixture with the resource types, textures, data blocks
// on the shapes of shapeBaseShapes.h, level rows and a log of script callbacks.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

#include "gameTestSupport.h"
#include "shapeBaseShapes.h"

namespace shapeBaseTest
{
/// Level rows of character type "Hero" in the set "LevelStatObjects":
/// levels 1, 2, 3 at 0, 100 and 300 experience.
void makeHeroLevels();

/// Makes each named callback of the data block dataName append its name and
/// up to four arguments after the object to the call log ("|" between calls).
void logCallbacks(const char* dataName, std::initializer_list<const char*> callbacks);
std::string callLog();
void clearCallLog();

class ShapeBaseTest : public gameTest::GameTest
{
protected:
   void SetUp() override;
   void TearDown() override;

   /// A data block on a shape file, preloaded for the server; named when given.
   gameTest::TestGameData* makeShapeData(const std::string& shapeFile, const char* name = nullptr);
   /// A data block on the stage shape ("stage.dts"), named when given.
   gameTest::TestGameData* stageData(const char* name = nullptr);
   /// A server shape on data, added.
   gameTest::TestShape* makeShapeOn(gameTest::TestGameData* data, const Point3F& position = {});
};
} // namespace shapeBaseTest
