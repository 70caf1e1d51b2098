/*
 * Builds the small shapes the drawing tests use and brackets each test with fresh matrix stacks,
 * recorder log and shader override. A test pushes its override after SetUp, and TearDown takes it
 * off again.
 */
#include "renderTestSupport.h"

using namespace shapeWriter;

namespace renderTest
{
MeshDesc triangle(bool withColours, U32 material)
{
   MeshDesc m;
   m.verts = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}};
   m.fillDefaults();
   m.tverts = {{0, 0}, {1, 0}, {0, 1}};
   if (withColours)
      m.colors = {0xFF0000FFu, 0xFF00FF00u, 0xFFFF0000u}; // red, green, blue, all opaque
   m.primitives.push_back({0, 3, material});
   m.indices = {0, 1, 2};
   m.bounds = {{0, 0, 0}, {1, 0, 1}};
   return m;
}

ShapeDesc oneObject(const std::vector<MeshDesc>& meshes)
{
   ShapeDesc d;
   d.addNode("root", -1);
   d.addObject("thing", 0, meshes);
   d.addDetail("detail0", 64, 0);
   d.finish();
   return d;
}

void RecordedRenderTest::SetUp()
{
   InstanceTest::SetUp();
   GLState::resetStacks();
   GLRecorder::clear();
}

void RecordedRenderTest::TearDown()
{
   ShaderManager::setCurrentShader(nullptr, 0);
   if (mOverridden)
      ShaderManager::popShader();
   // Freed after the pop, since the override stack was given a pointer to it.
   mOwnedOverride.reset();
   TSShapeInstance::initStatics();
   // The instance was built on the shape, so it goes first.
   instance.reset();
   shape.reset();
}

void RecordedRenderTest::lookAlongY()
{
   GLState::setViewport({{0, 0}, {800, 600}});
   GLState::setMatrixMode(GL_PROJECTION);
   GLState::setProjection(-0.1f, 0.1f, -0.075f, 0.075f, 0.1f, 100, false);
   GLState::setMatrixMode(GL_MODELVIEW);
   Matrix4F eye;
   // Moving the world 10 along +y is the same as standing at y = -10.
   eye.setPosition({0, 10, 0});
   GLState::loadMatrix(eye, true);
   GLRecorder::clear();
}

void RecordedRenderTest::override(Shader& shader)
{
   ShaderManager::pushShader(&shader);
   mOverridden = true;
}

NotingShader& RecordedRenderTest::overrideWithNotingShader()
{
   mOwnedOverride = std::make_unique<NotingShader>();
   override(*mOwnedOverride);
   return *mOwnedOverride;
}
} // namespace renderTest
