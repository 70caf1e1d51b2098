/*
 * Defines image data blocks through script and puts them on shapes for the mounted image tests.
 * swordImage puts the shape file in front of the given states and hands the body to defineImage,
 * which runs the script, finds the block by name and preloads it. carrier then mounts the result
 * on a new shape, and ticks moves that shape on. SetUp has to run first, because carrier builds on
 * the stage block it fills in.
 */
#include "shapeBaseImageTestSupport.h"

#include <strings.h>

#include "console/console.h"
#include "sim/simBase.h"

namespace shapeBaseTest
{
void ImageTest::SetUp()
{
   ShapeBaseTest::SetUp();
   stage = stageData("ImageStage");
   logCallbacks("ImageStage", {"onImageRecoil"});
   // Each test starts with an empty log, whatever the setup above has called.
   clearCallLog();
}

const std::string& ImageTest::swordFile()
{
   // A function-local static: the file is written on first use, and later tests in the same run
   // share it.
   static const std::string file = writeDataFile("sword.dts", shapeWriter::writeShape(swordShape()));
   return file;
}

const std::string& ImageTest::turnedFile()
{
   static const std::string file = writeDataFile("turnedImage.dts", shapeWriter::writeShape(turnedImageShape()));
   return file;
}

const std::string& ImageTest::bareFile()
{
   static const std::string file = writeDataFile("bareImage.dts", shapeWriter::writeShape(bareImageShape()));
   return file;
}

ShapeBaseImageData* ImageTest::defineImage(const char* name, const std::string& body)
{
   Con::evaluate(("datablock ShapeBaseImageData(" + std::string(name) + ") {" + body + "};").c_str());
   // The cast also gives null when the name belongs to an object of another class.
   ShapeBaseImageData* image = dynamic_cast<ShapeBaseImageData*>(Sim::findObject(name));
   if (!image)
   {
      // ADD_FAILURE marks the test as failed but lets it go on, so a caller has to expect null.
      ADD_FAILURE() << "the image " << name << " was not made";
      return nullptr;
   }
   char error[256] = "";
   if (!image->preload(true, error, sizeof(error)))
   {
      ADD_FAILURE() << "the image " << name << " is refused: " << error;
      return nullptr;
   }
   return image;
}

ShapeBaseImageData* ImageTest::swordImage(const char* name, const std::string& body)
{
   return defineImage(name, "shapeFile = \"" + swordFile() + "\";" + body);
}

gameTest::TestShape* ImageTest::carrier(ShapeBaseImageData* image, const Point3F& position)
{
   gameTest::TestShape* shape = makeShapeOn(stage, position);
   // A refused image arrives here as null and leaves the shape with an empty slot.
   if (image)
      shape->mountImage(image, 0, true, 0);
   return shape;
}

void ImageTest::ticks(ShapeBase* shape, int count)
{
   for (int i = 0; i < count; i++)
      shape->processTick(nullptr);
}

S32 stateIndex(const ShapeBaseImageData* image, const char* name)
{
   // Unused states can have a null name; they are passed over and do not end the search. Case is
   // ignored and the first match wins.
   for (U32 i = 0; i < ShapeBaseImageData::MaxStates; i++)
      if (image->state[i].name && strcasecmp(image->state[i].name, name) == 0)
         return S32(i);
   return -1;
}
} // namespace shapeBaseTest
