// The fixture of instance tests: a shape read from a description with one
// instance on it (materials not loaded).
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "shapeFixtures.h"
#include "support/testSupport.h"
#include "ts/tsShapeInstance.h"

namespace shapeFixtures
{
class InstanceTest : public ::testing::Test
{
protected:
   void SetUp() override { testSupport::startConsole(); }

   /// Reads the description and makes the instance (replacing earlier ones).
   TSShapeInstance* make(const shapeWriter::ShapeDesc& desc)
   {
      instance.reset();
      shape.reset(readShape(shapeWriter::writeShape(desc)));
      EXPECT_TRUE(shape);
      instance = std::make_unique<TSShapeInstance>(shape.get(), false);
      return instance.get();
   }
   std::unique_ptr<TSShape> shape;
   std::unique_ptr<TSShapeInstance> instance;
};
} // namespace shapeFixtures
