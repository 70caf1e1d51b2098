// What the shader tests share: a fixture that puts the shader system's
// globals back after each test, capability sets to inject, and the textures
// the display tests draw with.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "console/console.h"
#include "core/frameAllocator.h"
#include "dgl/gBitmap.h"
#include "dgl/textureManager.h"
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

/// An RGBA bitmap whose columns repeat the texels.
inline GBitmap* solidBitmap(U32 width, U32 height, const std::vector<ColorI>& texels)
{
   GBitmap* bitmap = new GBitmap(width, height, false, TextureFormat::RGBA);
   for (U32 x = 0; x < width; x++)
      for (U32 y = 0; y < height; y++)
         bitmap->setPixelColor(x, y, texels[x % texels.size()]);
   return bitmap;
}

/// The toon ramp the shader system loads at start, as four grey bands
/// (64, 128, 192, 255), darkest for the least light.
inline TextureRef makeToonRamp()
{
   const std::vector<ColorI> bands = {{64, 64, 64, 255}, {128, 128, 128, 255}, {192, 192, 192, 255}, {255, 255, 255, 255}};
   return TextureRef("quorl/data/textures/toon", solidBitmap(4, 1, bands), TextureType::Mesh, true);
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

/// The console started, and the frame allocator the program makes at start
/// (the PNG writer works in it).
inline void startConsoleAndFrameAllocator()
{
   testSupport::startConsole();
   if (FrameAllocator::getSize() == 0)
      FrameAllocator::init(3u << 20);
}

/// The recorder installed and the toon capabilities given, for one test.
class RecordedShaderTest : public ::testing::Test
{
protected:
   static void SetUpTestSuite() { startConsoleAndFrameAllocator(); }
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
