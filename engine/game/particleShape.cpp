/*
 * Draws particles as three-dimensional shapes. The data block holds a counted reference to one
 * loaded shape and serves its particles from a pool, while each particle builds its own instance
 * of the shape in init and draws it in render. The shape has to be loaded by reloadResources
 * before a particle is initialised; otherwise that particle has no instance and draws nothing.
 */
#include "game/particleShape.h"

#include <algorithm>

#include "console/console.h"
#include "console/consoleTypes.h"
#include "core/bitStream.h"
#include "core/resManager.h"
#include "dgl/glState.h"
#include "dgl/gSurface.h"
#include "math/mSphere.h"
#include "sceneGraph/sceneGraph.h"
#include "ts/tsShape.h"
#include "ts/tsShapeConstruct.h"
#include "ts/tsShapeInstance.h"

IMPLEMENT_CO_DATABLOCK_V1(TSShapeParticleDataBlock);

// ---- TSShapeParticleDataBlock ---------------------------------------------------------------------------

TSShapeParticleDataBlock::TSShapeParticleDataBlock() : shapeName(StringTable::EmptyString) {}

// Gives back the block's reference to the shape.
TSShapeParticleDataBlock::~TSShapeParticleDataBlock() { setShape(nullptr); }

void TSShapeParticleDataBlock::initPersistFields()
{
   Parent::initPersistFields();
   addGroup("Shape");
   addField("shapeName", TypeString, Offset(shapeName, TSShapeParticleDataBlock));
   endGroup("Shape");
}

NewParticle* TSShapeParticleDataBlock::createParticle(NewParticleEmitter* emitter) { return mPool.take(emitter); }

void TSShapeParticleDataBlock::releaseParticle(NewParticle* particle) { mPool.give(particle); }

void TSShapeParticleDataBlock::setShape(TSShape* shape)
{
   // The new reference is taken before the old one is released. If the same shape is set again,
   // its count goes from 1 to 2 and back to 1 instead of touching zero, which would free it. Null
   // just clears the block's shape.
   if (shape)
      RefCountedObj::AddRef(shape);
   RefCountedObj::Release(mShape);
   mShape = shape;
}

bool TSShapeParticleDataBlock::reloadResources(char* errorBuffer, U32 bufferSize)
{
   const bool loaded = Parent::reloadResources(errorBuffer, bufferSize);
   // Without a name the current shape is kept. With one, a load that yields no TSShape clears it.
   if (shapeName && shapeName[0])
      setShape(dynamic_cast<TSShape*>(ResourceAccess::load(shapeName)));
   return loaded;
}

void TSShapeParticleDataBlock::packData(BitStream* stream)
{
   Parent::packData(stream);
   stream->writeString(shapeName);
}

void TSShapeParticleDataBlock::unpackData(BitStream* stream)
{
   Parent::unpackData(stream);
   shapeName = stream->readInternedString();
   // A server names shapes inside the game's data only.
   if (shapeName[0] && !TSShapeConstructor::isPlainDataPath(shapeName))
   {
      Con::errorf("TSShapeParticleDataBlock: refused the shape name \"%s\" from the server", shapeName);
      shapeName = StringTable::EmptyString;
   }
}

// ---- TSShapeParticle --------------------------------------------------------------------------------------------

TSShapeParticle::~TSShapeParticle() { delete shapeInstance; }

void TSShapeParticle::init(const Point3F& point, const Point3F& axis, const Point3F& perpendicular,
                           const Point3F& emitterVelocity, NewParticleDataBlock* data, SimSet*)
{
   Parent::init(point, axis, perpendicular, emitterVelocity, data, nullptr);
   // The unchecked cast requires data to be a TSShapeParticleDataBlock.
   shapeData = static_cast<TSShapeParticleDataBlock*>(data);
   // A particle can be initialised more than once, so the instance from an earlier life is deleted
   // first. The pointer is cleared as well, since no new instance follows when the block has no
   // shape.
   delete shapeInstance;
   shapeInstance = nullptr;
   if (TSShape* shape = shapeData->getShape())
   {
      shapeInstance = new TSShapeInstance(TSShapeInstance::HoldsResource, shape, true);
      shapeInstance->makeMaterialListUnique();
   }
}

void TSShapeParticle::render(SceneState*, const Matrix4F&)
{
   if (shapeInstance)
   {
      const TSShape* shape = shapeInstance->getShape();
      if (gClientSceneGraph)
      {
         // The lights are chosen for a sphere around the particle whose radius is the length of
         // the bounds' maximum corner: a corner at (1, 2, 2) gives 3.
         const SphereF sphere{position, std::max(shape->bounds.max.len(), 0.0f)};
         gClientSceneGraph->getLightManager().setupLightsForSphere(sphere, TSShapeParticleDataBlock::LightMask);
      }
      GLState::setMatrixMode(GL_MODELVIEW);
      GLState::pushMatrix();
      const bool translucent = shapeData->hasTransparency;
      // These flags are shared by all shape instances. They limit this draw to either the
      // translucent or the solid parts and are cleared afterwards, as later shapes would otherwise
      // lose parts too.
      TSShapeInstance::smRenderData.translucentOnly = translucent;
      TSShapeInstance::smRenderData.solidOnly = !translucent;
      Matrix4F placement;
      placement.setPosition(position);
      // Matrix calls apply to the vertices in reverse: the shape is spun first, then scaled, then
      // moved into place. Changing the order would make the sizes follow the spinning shape's own
      // axes.
      GLState::multMatrix(placement);
      GLState::scale(getSizeX(), getSizeY(), getSizeZ());
      const Point3F& axis = shapeData->rotationAxis;
      GLState::rotate(spin, axis.x, axis.y, axis.z);
      shapeInstance->render();
      TSShapeInstance::smRenderData.translucentOnly = false;
      TSShapeInstance::smRenderData.solidOnly = false;
      GLState::popMatrix();
   }
   // Runs even when there was no instance to draw.
   GSurface::resetRenderState();
}
