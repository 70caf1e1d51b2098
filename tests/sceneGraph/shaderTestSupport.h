// What the shader tests share: a fixture that puts the shader system's
// globals back after each test, and capability sets to inject.
#pragma once

#include <gtest/gtest.h>

#include "console/console.h"
#include "core/frameAllocator.h"
#include "dgl/glRecorder.h"
#include "platform/platformGL.h"
#include "sceneGraph/planarShadowShader.h"
#include "sceneGraph/shader.h"
#include "sceneGraph/toonShader.h"
#include "support/testSupport.h"

namespace shaderTest
{
/// Every capability both toon shaders need, with three texture units.
inline void giveToonCapabilities(GLCapabilities& caps)
{
   caps.multitexture = true;
   caps.textureEnvCombine = true;
   caps.textureEnvDot3 = true;
   caps.vertexProgram = true;
   caps.fragmentProgram = true;
   caps.textureCubeMap = true;
   caps.maxTextureUnits = 4;
}

/// Leaves the shader system as a fresh program has it.
inline void resetShaderSystem()
{
   ShaderManager::releaseAll();
   ShaderManager::setCurrentShader(nullptr, 0);
   while (ShaderManager::getTopShader())
      ShaderManager::popShader();
   ShaderManager::setShadingModeHint(0);
   ShaderManager::setLightManager(nullptr);
   ShaderManager::setToonShaderMaker(nullptr);
   ToonShader::resetColorAdjustment();
   ToonShader::setPolygonOffset(0, 200);
   PlanarShadowShader::setPolygonOffset(0, -500);
   Con::setVariable("$pref::Video::shading", "");
}

/// The recorder installed and the toon capabilities given, for one test.
class RecordedShaderTest : public ::testing::Test
{
protected:
   static void SetUpTestSuite()
   {
      testSupport::startConsole();
      // The PNG writer works in the frame allocator the program makes at start.
      if (FrameAllocator::getSize() == 0)
         FrameAllocator::init(3u << 20);
   }
   void SetUp() override
   {
      giveToonCapabilities(*caps.operator->());
      resetShaderSystem();
      console.clear();
   }
   void TearDown() override { resetShaderSystem(); }

   ScopedGLRecorder recorder;
   ScopedGLCapabilities caps;
   testSupport::ConsoleCapture console;
};
} // namespace shaderTest
