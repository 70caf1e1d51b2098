/*
 * Places a shape file in the world, draws it and gives it collision meshes. The server object
 * streams transform, scale and name through packUpdate; the ghost stores them in unpackUpdate, and
 * onAdd loads the shape and makes the instance that drawing and mesh building use. Each frame
 * prepRenderImage queues up to two images, solid and translucent, and renderObject draws the part
 * its image stands for. Physics meshes are built on the server object alone, so a ghost borrows
 * what it needs from its server twin when both live in one process.
 */
#include "game/tsStatic.h"

#include "collision/odePhysics.h"
#include "console/console.h"
#include "console/consoleTypes.h"
#include "core/bitStream.h"
#include "core/resManager.h"
#include "core/stringTable.h"
#include "dgl/gSurface.h"
#include "dgl/glState.h"
#include "game/shapeBase.h"
#include "net/netConnection.h"
#include "sceneGraph/lightManager.h"
#include "sceneGraph/sceneGraph.h"
#include "sceneGraph/sceneState.h"
#include "sceneGraph/shader.h"
#include "ts/tsShape.h"
#include "ts/tsShapeConstruct.h"
#include "ts/tsShapeInstance.h"

IMPLEMENT_CO_NETOBJECT_V1(TSStatic);

TSStatic::TSStatic()
{
   mTypeMask |= TSStaticTypeMask;
   mNetFlags |= Ghostable | ScopeAlways;
   mUseDefaultLighting = false;
   mShapeName = StringTable::insert("");
   mPhysicsMeshes.clear();
}

// The instance goes before the reference on the shape it was made from. After onRemove the
// instance pointer is null and the delete does nothing, while the shape reference is held until
// here.
TSStatic::~TSStatic()
{
   mPhysicsMeshes.release();
   delete mShapeInstance;
   if (mShape)
      RefCountedObj::Release(mShape);
}

void TSStatic::initPersistFields()
{
   Parent::initPersistFields();
   addGroup("Media");
   addField("shapeName", TypeFilename, Offset(mShapeName, TSStatic));
   endGroup("Media");
   addLightingFields();
}

// ---- life ----------------------------------------------------------------------------------------------------

bool TSStatic::onAdd()
{
   if (!Parent::onAdd())
      return false;
   if (!mShapeName || !mShapeName[0])
   {
      Con::errorf("TSStatic::onAdd: no shape name!");
      return false;
   }
   // Becomes the texture sort key of the render images, so objects with the same shape name share
   // one key.
   mShapeHash = StringTable::hashString(mShapeName);
   // A ghost's name came from the server: only a plain path of the game's data is loaded.
   TSShape* shape = TSShapeConstructor::isPlainDataPath(mShapeName)
                       ? dynamic_cast<TSShape*>(ResourceAccess::load(mShapeName))
                       : nullptr;
   // A refused path, a failed load and a resource of another type all end up here as null.
   if (!shape)
   {
      Con::errorf("TSStatic::onAdd: unable to load shape: %s", mShapeName);
      return false;
   }
   // Missing textures stop a ghost only if files were downloaded; otherwise it goes on without
   // them. The server never loads textures here. This check stands before AddRef, so returning
   // leaves no reference behind.
   if (isGhost() && !shape->loadMaterialTextures() && NetConnection::filesWereDownloaded())
      return false;
   mShape = shape;
   RefCountedObj::AddRef(mShape);
   // The box must be set before resetWorldBox, which derives the world box from it.
   mObjBox = mShape->bounds;
   resetWorldBox();
   setRenderTransform(mObjToWorld);
   mShapeInstance = new TSShapeInstance(TSShapeInstance::HoldsResource, mShape, isGhost());
   // A client draws with a material list of its own (the shape's stays as loaded).
   if (isGhost())
      mShapeInstance->makeMaterialListUnique();
   mShapeInstance->updateNodeTransforms(true);
   // Entered last, so the scene meets an object whose box, instance and node transforms are ready.
   addToScene();
   return true;
}

void TSStatic::onRemove()
{
   // Leaves the scene before the instance is freed, so that no drawing pass can reach a deleted
   // one. The null pointer then also covers prepRenderImage and the destructor.
   removeFromScene();
   delete mShapeInstance;
   mShapeInstance = nullptr;
   Parent::onRemove();
}

void TSStatic::inspectPostApply()
{
   // Sets all mask bits, so packUpdate includes the lighting and visibility blocks as well.
   if (isServerObject())
      setMaskBits(0xFFFFFFFF);
}

void TSStatic::setTransform(const Matrix4F& matrix)
{
   // The render transform follows at once, since nothing interpolates between the two.
   Parent::setTransform(matrix);
   setRenderTransform(matrix);
}

TSStatic* TSStatic::serverTwin() const { return isGhost() ? dynamic_cast<TSStatic*>(getServerObject()) : nullptr; }

// ---- the physics meshes --------------------------------------------------------------------------------------

void TSStatic::createPhysicsGeom()
{
   // Needs the shape instance, so it belongs after onAdd has made it. A ghost gets no meshes and
   // copies the twin's category bits; without a twin its bits stay unchanged.
   if (isServerObject())
   {
      mPhysicsMeshes.buildFromShape(this, mShapeInstance, true, true);
      setCategoryBits(mPhysicsMeshes.getCategoryBits());
      mPhysicsGeomCreated = true;
   }
   else if (TSStatic* twin = serverTwin())
      setCategoryBits(twin->getCategoryBits());
}

void TSStatic::destroyPhysicsGeom()
{
   mPhysicsMeshes.release();
   mPhysicsGeomCreated = false;
}

void TSStatic::updatePhysicsGeomTransform() { mPhysicsMeshes.updateGeomTransforms(); }

void TSStatic::updatePhysicsGeomSize()
{
   Con::errorf("%s had scale changed, ode collision shape doesn't support scale change.",
               getName() ? getName() : "");
}

void TSStatic::renderPhysicsGeom(const ColorF& lineColor, bool fill, const ColorF& fillColor)
{
   // A ghost holds no meshes of its own, so the twin's are drawn, or nothing when there is no
   // twin.
   const TSStatic* owner = isGhost() ? serverTwin() : this;
   if (owner)
      owner->mPhysicsMeshes.render(lineColor, fill, fillColor);
}

// ---- drawing -------------------------------------------------------------------------------------------------

bool TSStatic::prepRenderImage(SceneState* state, U32 stateKey, U32, bool)
{
   if (!takeRenderState(state, stateKey))
      return false;
   if (mHidden || !mShapeInstance || !state->isObjectRendered(this))
      return false;
   // In the collision view one plain image is enough, whatever mix of solid and translucent parts
   // the shape has.
   if (odeGetCollisionRender())
   {
      SceneRenderImage* image = new SceneRenderImage;
      image->obj = this;
      state->insertRenderImage(image);
      return false;
   }
   if (mShapeInstance->hasSolid())
   {
      SceneRenderImage* image = new SceneRenderImage;
      image->obj = this;
      image->textureSortKey = S32(mShapeHash);
      state->insertRenderImage(image);
   }
   if (mShapeInstance->hasTranslucency() && gRenderTranslucents)
   {
      SceneRenderImage* image = new SceneRenderImage;
      image->obj = this;
      image->isTranslucent = true;
      image->sortType = SceneRenderImage::ImagePointSorted;
      image->textureSortKey = S32(mShapeHash);
      // The distance is set before insertion because point-sorted images are ordered by it.
      state->setImageDistance(this, image);
      state->insertRenderImage(image);
   }
   return false;
}

void TSStatic::renderObject(SceneState*, SceneRenderImage* image)
{
   if (odeGetCollisionRender())
   {
      // Images marked translucent are passed over, which keeps the meshes from being drawn twice
      // for one object.
      if (!image->isTranslucent)
         renderPhysicsGeom({0, 0, 0, 1}, true, {0, 0, 0, 1});
      return;
   }
   if (LightManager* lights = ShaderManager::getLightManager())
      lights->setupLightsForObject(this);
   GLState::setMatrixMode(GL_MODELVIEW);
   GLState::pushMatrix();
   // OpenGL applies the last matrix to the vertices first: they are scaled, then rotated and
   // moved.
   GLState::multMatrix(getRenderTransform());
   GLState::scale(getScale().x, getScale().y, getScale().z);
   TSShapeInstance::smRenderData.translucentOnly = image->isTranslucent;
   TSShapeInstance::smRenderData.solidOnly = !image->isTranslucent;
   mShapeInstance->animateCurrentDetail();
   mShapeInstance->render(&getScale());
   // smRenderData is shared by all shape instances; a switch left on would make the next shape
   // drop its solid or its translucent parts.
   TSShapeInstance::smRenderData.translucentOnly = false;
   TSShapeInstance::smRenderData.solidOnly = false;
   // Pops act on the stack of the current mode, so the mode is set again in case rendering the
   // shape changed it.
   GLState::setMatrixMode(GL_MODELVIEW);
   GLState::popMatrix();
   GSurface::resetRenderState();
}

// ---- the ghost update ----------------------------------------------------------------------------------------

U32 TSStatic::packUpdate(NetConnection* connection, U32 mask, BitStream* stream)
{
   const U32 remaining = Parent::packUpdate(connection, mask, stream);
   // Sent whatever the mask says: 16 matrix values, 3 of scale, then the name. unpackUpdate reads
   // them in this order.
   for (F32 value : getTransform().m)
      stream->write(value);
   for (U32 axis = 0; axis < 3; axis++)
      stream->write(getScale()[axis]);
   stream->writeString(mShapeName);
   if (stream->writeFlag(mask & LightingMask))
      writeLightingBlock(connection, stream);
   // Two flags: the first says whether the state follows, the second is the state.
   if (stream->writeFlag(mask & VisibilityMask))
      stream->writeFlag(mHidden);
   return remaining;
}

void TSStatic::unpackUpdate(NetConnection* connection, BitStream* stream)
{
   Parent::unpackUpdate(connection, stream);
   Matrix4F transform;
   for (F32& value : transform.m)
      stream->read(&value);
   Point3F scale;
   for (U32 axis = 0; axis < 3; axis++)
      stream->read(&scale[axis]);
   char name[Stream::ShortStringBufferSize];
   stream->readString(name);
   // Everything so far sits in locals, so a broken packet or a NaN leaves transform, scale and
   // name as they were.
   if (stream->getErrorFlag() || !mAllFinite(transform.m, 16) || !mAllFinite(&scale.x, 3))
   {
      NetConnection::setLastError("Invalid packet (static scenery).");
      return;
   }
   setScale(scale);
   setTransform(transform);
   // This just records the name; loading the shape is onAdd's work.
   mShapeName = StringTable::insert(name);
   if (stream->readFlag())
      readLightingBlock(stream);
   if (stream->readFlag())
      setObjectHidden(stream->readFlag());
   if (stream->getErrorFlag())
      NetConnection::setLastError("Invalid packet (static scenery).");
}
