/*
 * Sets up and takes down a drawing environment without a real GL driver, and turns description
 * files into shapes. The recording table goes in before the texture manager and shaders start and
 * is restored after they stop, so their GL calls reach the recorder.
 */
#include "shapeBenchSupport.h"

#include <cstdio>
#include <cstdlib>

#include "core/frameAllocator.h"
#include "dgl/glRecorder.h"
#include "dgl/glState.h"
#include "dgl/textureManager.h"
#include "platform/platformGL.h"
#include "sceneGraph/shader.h"
#include "shapeFixtures.h"
#include "support/testSupport.h"

namespace benchSupport
{
void startToonShaders()
{
   testSupport::startConsole();
   // A later start keeps the allocator it finds, as stopToonShaders leaves it in place.
   if (FrameAllocator::getSize() == 0)
      FrameAllocator::init(3u << 20);
   GLRecorder::install();
   GLRecorder::setLogging(false);
   gGLCapabilities.multitexture = gGLCapabilities.textureEnvCombine = gGLCapabilities.textureEnvDot3 = true;
   gGLCapabilities.vertexProgram = gGLCapabilities.fragmentProgram = gGLCapabilities.textureCubeMap = true;
   gGLCapabilities.maxTextureUnits = 4;
   TextureManager::create();
   ShaderManager::init();
   ShaderManager::setShadingModeHint(1);
   GLState::resetStacks();
}

void stopToonShaders()
{
   ShaderManager::setLightManager(nullptr);
   ShaderManager::releaseAll();
   TextureManager::shutdown();
   GLRecorder::restore();
}

TSShape* describedShape(const std::string& path)
{
   shapeWriter::ShapeDesc desc;
   std::string error;
   TSShape* shape = nullptr;
   if (shapeFixtures::describedShape(path, desc, error))
      shape = shapeFixtures::readShape(shapeWriter::writeShape(desc));
   if (!shape)
   {
      // The error text can still be empty when the description was read but readShape gave no
      // shape.
      std::fprintf(stderr, "%s: %s\n", path.c_str(), error.empty() ? "the shape was refused" : error.c_str());
      std::abort();
   }
   return shape;
}
} // namespace benchSupport
