// Mounted image tests: the shape base fixture with the image shapes written
// under "shapeBaseFiles" and image data blocks defined by script.
#pragma once

#include <string>

#include "game/shapeBaseImage.h"
#include "shapeBaseTestSupport.h"

namespace shapeBaseTest
{
class ImageTest : public ShapeBaseTest
{
protected:
   void SetUp() override;

   /// The file names of the image shapes (plain data paths).
   static const std::string& swordFile();
   static const std::string& turnedFile();
   static const std::string& bareFile();

   /// Runs "datablock ShapeBaseImageData(name) { body }" and preloads the
   /// block for the server; null (a test failure) when it is refused.
   ShapeBaseImageData* defineImage(const char* name, const std::string& body);
   /// The sword-shaped image whose states are body (shapeFile given).
   ShapeBaseImageData* swordImage(const char* name, const std::string& body);
   /// A server shape on the stage with the image mounted in slot 0, loaded.
   gameTest::TestShape* carrier(ShapeBaseImageData* image, const Point3F& position = {});
   /// Server ticks of the shape alone (32 ms each).
   static void ticks(ShapeBase* shape, int count);

   gameTest::TestGameData* stage = nullptr;
};

/// The state index a name has in image (-1 when none has it).
S32 stateIndex(const ShapeBaseImageData* image, const char* name);
} // namespace shapeBaseTest
