// The fixtures of shape and instance tests: a shape read from a description
// (ShapeTest), and one instance on it, materials not loaded (InstanceTest).
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "shapeFixtures.h"
#include "support/testSupport.h"
#include "ts/tsShapeInstance.h"

namespace shapeFixtures
{
class ShapeTest : public ::testing::Test
{
protected:
   void SetUp() override { testSupport::startConsole(); }

   /// Reads the description into the shape (replacing an earlier one).
   TSShape* load(const shapeWriter::ShapeDesc& desc)
   {
      shape.reset(readShape(shapeWriter::writeShape(desc)));
      EXPECT_TRUE(shape);
      return shape.get();
   }
   std::unique_ptr<TSShape> shape;
};

class InstanceTest : public ShapeTest
{
protected:
   /// Reads the description and makes the instance (replacing earlier ones).
   TSShapeInstance* make(const shapeWriter::ShapeDesc& desc)
   {
      instance.reset();
      load(desc);
      instance = std::make_unique<TSShapeInstance>(shape.get(), false);
      return instance.get();
   }
   std::unique_ptr<TSShapeInstance> instance;
};
} // namespace shapeFixtures
