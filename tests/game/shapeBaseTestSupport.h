// Shape base tests: a shape with mount points, an eye, collision details and
// sequences, written by the shape writer into files the data blocks load,
// and a fixture with the resource types, textures and level rows.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

#include "gameTestSupport.h"
#include "shapeWriter.h"

namespace shapeBaseTest
{
/// Nodes root (0), arm (1, at 0 0 1), mount0 (2, on arm at 1 0 0), mount1
/// (3, at -1 0 0), AIRepairNode (4, at 0 0 3) and eye (5, at 0 -4 1.5); a
/// body box of half size 1 on root; details "detail0", "Collision-1" and
/// "LOS-2"; sequences "open" (1 s, not cyclic: the arm turns a quarter about
/// z), "spin" (cyclic, the same), "Damage" (turns mount1) and "Visibility"
/// (turns AIRepairNode), 1 s each.
shapeWriter::ShapeDesc stageShape();
/// The bare box shape: node root, the body box, detail "detail0", no sequences.
shapeWriter::ShapeDesc boxShape();

/// Writes bytes under the working folder's "shapeBaseFiles" and answers the
/// relative name (a plain data path).
std::string writeDataFile(const std::string& name, const std::vector<U8>& bytes);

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
   /// Copies one update of server into ghost (a fresh client object when it has none yet).
   void copyUpdate(ShapeBase* server, ShapeBase* ghost, U32 mask);
};
} // namespace shapeBaseTest
