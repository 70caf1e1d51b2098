/*
 * Describes small test shapes, in code or from the demo's text files, and hands them over as
 * loaded resources. A description built in code keeps one order: nodes, objects, details and
 * materials, then finish(), and only after that the sequences. fileShapeResource writes a
 * description to memory, reads it back as a TSShape and files that in the shared resource
 * dictionary, while writeDataFile puts raw bytes on disk.
 */
#include "shapeBaseShapes.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "core/resManager.h"
#include "math/mQuat.h"
#include "shapeFixtures.h"
#include "ts/tsShape.h"

namespace shapeBaseTest
{
using shapeWriter::makeBox;
using shapeWriter::MaterialDesc;
using shapeWriter::ShapeDesc;

namespace
{
constexpr F32 QuarterTurn = 1.5707964f;
} // namespace

ShapeDesc stageShape()
{
   ShapeDesc d;
   d.radius = 2;
   d.bounds.min = {-1, -1, -1};
   d.bounds.max = {1, 1, 1};
   d.addNode("root", -1);
   // The second argument is the parent's index in order of adding, so a node inserted earlier
   // shifts the parents here and the node numbers given to rotate() below.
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

ShapeDesc pillarShape()
{
   ShapeDesc d;
   d.radius = 2;
   d.bounds.min = {-1, -1, 0};
   d.bounds.max = {1, 1, 2};
   d.addNode("root", -1);
   d.addNode("centre", 0, {0, 0, 1});
   // Half size 1 around centre at z 1 spans z 0 to 2, which fills the bounds.
   d.addObject("body", 1, {makeBox({1, 1, 1})});
   d.addDetail("detail0", 100, 0);
   d.materials = {MaterialDesc{"pillar.png"}};
   d.finish();
   return d;
}

ShapeDesc demoShape(const char* file)
{
   ShapeDesc desc;
   std::string error;
   if (!shapeFixtures::describedShape(std::string(GAME_SHAPES) + "/" + file, desc, error))
      std::fprintf(stderr, "the shape %s is refused: %s\n", file, error.c_str());
   return desc;
}

ShapeDesc swordShape() { return demoShape("sword.txt"); }

ShapeDesc potionShape() { return demoShape("potion.txt"); }

ShapeDesc turnedImageShape()
{
   ShapeDesc d;
   d.radius = 1;
   d.bounds.min = {-0.5f, -0.5f, -0.5f};
   d.bounds.max = {0.5f, 0.5f, 0.5f};
   d.addNode("root", -1);
   d.addNode("arm", 0, {0, 0, 0.5f});
   d.addNode("mountPoint", 1, {0.2f, 0, 0});
   d.addNode("MountFX", 0, {0, 1, 0});
   d.addNode("tip", 3, {0, 0.5f, 0});
   QuaternionF quarter;
   quarter.fromAngleAxis(AngleAxisF{{0, 0, 1}, QuarterTurn});
   // The turn carries mountPoint's offset of 0.2 from the x axis onto the y axis, so a mount that
   // ignored the arm's rotation would land elsewhere.
   d.defaultRotations[1].setFromQuat(quarter);
   d.addObject("body", 0, {makeBox({0.5f, 0.5f, 0.5f})});
   d.addDetail("detail0", 100, 0);
   d.materials = {MaterialDesc{"image.png"}};
   d.finish();
   shapeFixtures::SequenceBuilder(d, "fire", 2, 0.5f).rotate(4, {0, QuarterTurn});
   // The same turn backwards: fire starts unturned and reload a quarter round, so the tip tells
   // them apart from the first keyframe.
   shapeFixtures::SequenceBuilder(d, "reload", 2, 0.5f).rotate(4, {QuarterTurn, 0});
   return d;
}

ShapeDesc bareImageShape()
{
   ShapeDesc d;
   d.radius = 1;
   d.bounds.min = {-0.5f, -0.5f, -0.5f};
   d.bounds.max = {0.5f, 0.5f, 0.5f};
   d.addNode("root", -1);
   d.addObject("body", 0, {makeBox({0.5f, 0.5f, 0.5f})});
   d.addDetail("detail0", 100, 0);
   d.materials = {MaterialDesc{"image.png"}};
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
   // The inner block has closed the stream by now, so the file is fully written before it takes
   // the shared name.
   std::filesystem::rename(own, relative);
   return relative;
}

TSShape* fileShapeResource(const char* path, const ShapeDesc& desc)
{
   TSShape* shape = shapeFixtures::readShape(shapeWriter::writeShape(desc));
   if (!shape)
      return nullptr;
   shape->SetPath(path);
   ResourceMgr::GetShared()->Insert(shape);
   // The dictionary holds it from here, as for a shape loaded from a file.
   const bool filed = shape->isRegistered();
   // The flag is read before this release, since a shape the dictionary refused may be destroyed
   // here.
   RefCountedObj::Release(shape);
   return filed ? shape : nullptr;
}
} // namespace shapeBaseTest
