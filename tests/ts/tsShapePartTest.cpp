// Shape parts: the split walk's order and visibility threshold, each part's
// bounds from its meshes placed by their nodes, polygon counts and detail
// sizes, and a mesh's reported bounds.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "instanceTest.h"
#include "ts/tsShapePart.h"

namespace
{
using shapeFixtures::InstanceTest;

class ShapePartTest : public InstanceTest
{
protected:
   void TearDown() override
   {
      for (TSShapePart* part : parts)
         delete part;
   }
   std::vector<TSShapePart*> split()
   {
      for (TSShapePart* part : parts)
         delete part;
      parts.clear();
      instance->splitIntoParts(0, parts);
      return parts;
   }
   std::vector<TSShapePart*> parts;
};

const char* objectName(const TSShape& shape, const TSShapePart& part)
{
   return shape.getName(part.meshObjects.at(0)->object->nameIndex);
}

TEST_F(ShapePartTest, EachObjectBecomesAPartInDepthFirstOrderWithItsOwnBox)
{
   make(shapeFixtures::chainShape());
   split();
   ASSERT_EQ(parts.size(), 4u);
   // root's object, then the upper subtree (upper, lower), then side.
   struct Row
   {
      const char* name;
      Point3F center;
   };
   const Row rows[] = {
      {"body", {0, 0, 0}}, {"upperBox", {1, 0, 0}}, {"lowerBox", {1, 1, 0}}, {"sideBox", {0, 0, 1}}};
   for (size_t i = 0; i < 4; i++)
   {
      SCOPED_TRACE(rows[i].name);
      EXPECT_STREQ(objectName(*shape, *parts[i]), rows[i].name);
      EXPECT_NEAR(parts[i]->center.x, rows[i].center.x, 1e-5f);
      EXPECT_NEAR(parts[i]->center.y, rows[i].center.y, 1e-5f);
      EXPECT_NEAR(parts[i]->center.z, rows[i].center.z, 1e-5f);
      EXPECT_NEAR(parts[i]->bounds.max.x - parts[i]->bounds.min.x, 0.2f, 1e-5f);
      EXPECT_NEAR(parts[i]->radius, std::sqrt(3.0f) * 0.1f, 1e-5f);
      EXPECT_EQ(parts[i]->instance, instance.get());
   }
}

TEST_F(ShapePartTest, ObjectsBelowTheVisibilityThresholdGiveNoPart)
{
   make(shapeFixtures::chainShape());
   struct Row
   {
      F32 visibility;
      size_t parts;
   };
   const Row rows[] = {{0.005f, 3}, {0.01f, 4}, {NAN, 3}, {0.0f, 3}};
   for (const Row& row : rows)
   {
      SCOPED_TRACE(row.visibility);
      instance->meshObjects[1].visibility = row.visibility;
      split();
      ASSERT_EQ(parts.size(), row.parts);
      if (row.parts == 3)
         EXPECT_STREQ(objectName(*shape, *parts[1]), "lowerBox");
   }
}

TEST_F(ShapePartTest, PolygonCountsAndDetailSizesStayInsideTheDetails)
{
   make(shapeFixtures::chainShape());
   split();
   TSShapePart& part = *parts[0];
   ASSERT_EQ(shape->smallestVisibleDetail, 1);
   // The box has six strips of two triangles at object detail 0 and no mesh
   // at object detail 1: the detail number indexes the mesh list directly.
   EXPECT_EQ(part.getPolyCount(0), 12);
   EXPECT_EQ(part.detailCount, 2);
   EXPECT_EQ(part.getPolyCount(1), 0);
   EXPECT_EQ(part.getPolyCount(-1), 0);
   EXPECT_EQ(part.getPolyCount(2), 0);
   EXPECT_EQ(part.getDetailSize(-1), 0.0f);
   EXPECT_EQ(part.getDetailSize(0), 100.0f);
   EXPECT_EQ(part.getDetailSize(1), 50.0f);
   EXPECT_EQ(part.getDetailSize(2), 0.0f);

   part.selectDetail(1.0f);
   EXPECT_EQ(part.currentDetail, instance->getCurrentDetail());
   EXPECT_EQ(part.intraDetail, instance->getDetailIntraDL());
}

TEST_F(ShapePartTest, OnlyDecalsWithAFrameJoinTheirObjectsPart)
{
   make(shapeFixtures::standardShape());
   ASSERT_FALSE(instance->decalObjects.empty());
   auto decalsOfDecoratedPart = [&] {
      split();
      size_t decals = 0;
      for (const TSShapePart* part : parts)
         if (part->meshObjects[0]->object->firstDecal >= 0)
            decals += part->decalObjects.size();
      return decals;
   };
   EXPECT_EQ(decalsOfDecoratedPart(), 1u);
   instance->decalObjects[0].frame = -1;
   EXPECT_EQ(decalsOfDecoratedPart(), 0u);
}

TEST_F(ShapePartTest, AMeshReportsItsPlacedBoxCentreAndRadius)
{
   make(shapeFixtures::chainShape());
   const TSMesh* mesh = instance->meshObjects[0].getMesh(0);
   ASSERT_NE(mesh, nullptr);
   Matrix4F moved;
   moved.setPosition({5, 0, -2});
   Box3F box{{0, 0, 0}, {0, 0, 0}};
   Point3F center{9, 9, 9};
   F32 radius = -1;
   mesh->reportBounds(&moved, box, 0, &center, &radius);
   EXPECT_NEAR(box.min.x, 4.9f, 1e-5f);
   EXPECT_NEAR(box.max.z, -1.9f, 1e-5f);
   EXPECT_NEAR(center.x, 5.0f, 1e-5f);
   EXPECT_NEAR(center.z, -2.0f, 1e-5f);
   EXPECT_NEAR(radius, std::sqrt(3.0f) * 0.1f, 1e-5f);

   // A frame past the mesh's vertices leaves everything as it was.
   Box3F untouched{{1, 2, 3}, {4, 5, 6}};
   mesh->reportBounds(nullptr, untouched, 1000, nullptr, nullptr);
   EXPECT_EQ(untouched.min.y, 2.0f);
   EXPECT_EQ(untouched.max.z, 6.0f);
}
} // namespace

namespace
{
TEST(ShapeNames, IndicesOutsideTheNamesReadAsEmpty)
{
   testSupport::startConsole();
   TSShape empty;
   EXPECT_STREQ(empty.getName(-1), "");
   EXPECT_STREQ(empty.getName(3), "");
   // A shape (found by fuzzing) whose collision detail holds an object with
   // a name index outside its names: an instance is still made.
   const std::vector<U8> bytes = testSupport::readFile(std::string(TS_TEST_DATA) + "/badObjectName.dts");
   ASSERT_FALSE(bytes.empty());
   TSShape shape;
   if (shape.read(bytes.data(), bytes.size()))
   {
      TSShapeInstance instance(&shape, false);
      EXPECT_EQ(instance.meshObjects.size(), size_t(shape.objects.count));
   }
}
} // namespace
