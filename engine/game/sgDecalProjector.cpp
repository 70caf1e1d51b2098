/*
 * Finds the surface point a projector aims at and keeps one decal there on each client. On the
 * server a new transform, an applied inspector edit and the first packUpdate cast the ray; the
 * result travels with the transform in each update. On the client, unpackUpdate applies the
 * transform first, which clears the drop point, then stores the received one and lets projectDecal
 * swap the decal. The two console functions bypass the projector and hand ownerless decals to the
 * same decal manager.
 */
#include "game/sgDecalProjector.h"
#include "console/console.h"
#include "core/bitStream.h"
#include "dgl/glDispatch.h"
#include "game/decalManager.h"
#include "game/effectSupport.h"
#include "platform/platform.h"
#include "sceneGraph/sceneState.h"

IMPLEMENT_CO_NETOBJECT_V1(sgDecalProjector);

namespace
{
const Box3F UnitCube{{-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}};
const char* const NoDropError = "Error in _sgDropDecal: no drop object found.";
// A decal of alpha 0 is never drawn: these place opaque white ones.
const ColorF DecalColor{1, 1, 1, 1};

/// The four vector arguments and the block of _sgCreateDecal and _sgDropDecal.
struct DecalArguments
{
   Point3F position{0, 0, 0};
   Point3F direction{1, 0, 0};
   Point3F normal{0, 0, 1};
   Point3F scale{1, 1, 1};
   DecalData* data = nullptr;
};

// argv[0] is the function's name, so the vectors are arguments 1 to 4 and the block is 5.
// Components missing from a string keep their defaults: a scale of "2" becomes (2, 1, 1). data
// stays null if the name finds no DecalData.
DecalArguments readDecalArguments(const char** argv)
{
   DecalArguments a;
   Point3F* targets[4] = {&a.position, &a.direction, &a.normal, &a.scale};
   for (U32 i = 0; i < 4; i++)
      dSscanf(argv[1 + i], "%f %f %f", &targets[i]->x, &targets[i]->y, &targets[i]->z);
   a.data = dynamic_cast<DecalData*>(Sim::findObject(argv[5]));
   return a;
}
} // namespace

sgDecalProjector::sgDecalProjector()
{
   mTypeMask |= Effects::ObjectTypes::Static | Effects::ObjectTypes::StaticTS | Effects::ObjectTypes::StaticRendered;
   // ScopeAlways keeps the projector ghosted on clients that are nowhere near it, so its decal is
   // there when they come into view.
   mNetFlags |= Ghostable | ScopeAlways;
}

bool sgDecalProjector::onAdd()
{
   if (!Parent::onAdd())
      return false;
   // The box has to be set before resetWorldBox, which derives the world box from it, and before
   // the object enters the scene.
   mObjBox = UnitCube;
   resetWorldBox();
   setRenderTransform(mObjToWorld);
   addToScene();
   return true;
}

void sgDecalProjector::onRemove()
{
   // The manager knows these decals by this object's address, so they must go before the object
   // does.
   if (isGhost() && theDecalManager)
      theDecalManager->removeOwnedDecals(this);
   removeFromScene();
   Parent::onRemove();
}

bool sgDecalProjector::onNewDataBlock(GameBaseData* dataBlock)
{
   decalData = dynamic_cast<DecalData*>(dataBlock);
   return Parent::onNewDataBlock(dataBlock);
}

void sgDecalProjector::setTransform(const Matrix4F& matrix)
{
   Parent::setTransform(matrix);
   findDropPoint();
   setMaskBits(0xFFFFFFFF);
}

void sgDecalProjector::inspectPostApply()
{
   Parent::inspectPostApply();
   findDropPoint();
   setMaskBits(0xFFFFFFFF);
}

void sgDecalProjector::findDropPoint()
{
   // Clearing first makes a miss leave no drop point. A ghost stops after the clearing, as its
   // point comes from the server.
   hasDropPoint = false;
   dropPoint = dropNormal = {0, 0, 0};
   if (isGhost())
      return;
   const Point3F start = getPosition();
   // mulVector rotates without translating, so the ray runs 100 units along the local z axis:
   // unrotated at z 50, it ends at z 150.
   const Point3F end = start + getTransform().mulVector({0, 0, DropLength});
   SceneRayInfo hit;
   if (gServerContainer.castRay(start, end, DropTypes, &hit))
   {
      hasDropPoint = true;
      dropPoint = hit.point;
      dropNormal = hit.normal;
      setMaskBits(0xFFFFFFFF);
   }
   else
      Con::errorf("%s", NoDropError);
}

U32 sgDecalProjector::packUpdate(NetConnection* connection, U32 mask, BitStream* stream)
{
   const U32 retMask = Parent::packUpdate(connection, mask, stream);
   // The first update casts again, whatever earlier calls found, and does so before anything is
   // written so that the result is in this same packet.
   if (needsDrop && !isGhost())
   {
      needsDrop = false;
      findDropPoint();
   }
   stream->writeAffineTransform(mObjToWorld);
   if (stream->writeFlag(hasDropPoint))
      for (F32 v : {dropPoint.x, dropPoint.y, dropPoint.z, dropNormal.x, dropNormal.y, dropNormal.z})
         stream->write(v);
   return retMask;
}

void sgDecalProjector::unpackUpdate(NetConnection* connection, BitStream* stream)
{
   Parent::unpackUpdate(connection, stream);
   Matrix4F transform;
   stream->readAffineTransform(&transform);
   // A transform that is not finite is skipped and the old one stays. The drop point must be read
   // after this call, since setTransform clears it through findDropPoint.
   if (!stream->getErrorFlag() && mAllFinite(transform.m, 16))
      setTransform(transform);
   hasDropPoint = stream->readFlag();
   if (hasDropPoint)
   {
      F32 v[6] = {};
      for (F32& value : v)
         stream->read(&value);
      hasDropPoint = !stream->getErrorFlag() && mAllFinite(v, 6);
      if (hasDropPoint)
      {
         dropPoint = {v[0], v[1], v[2]};
         dropNormal = {v[3], v[4], v[5]};
      }
   }
   // Also called without a drop point, so that the decal of an earlier update disappears.
   projectDecal();
}

void sgDecalProjector::projectDecal()
{
   if (!isGhost() || !decalData || !theDecalManager)
      return;
   // Removing before adding keeps the projector at one decal. The local x axis gives the decal its
   // direction on the surface.
   theDecalManager->removeOwnedDecals(this);
   if (hasDropPoint)
      theDecalManager->addOwnedDecal(dropPoint, getTransform().getColumn3(0), dropNormal, getScale(), decalData, this,
                                     DecalColor);
}

bool sgDecalProjector::prepRenderImage(SceneState* state, U32 stateKey, U32, bool)
{
   // The image is queued for renderObject while the mission editor is on; the result is false
   // either way.
   if (!Con::getBoolVariable("editingMission") || !takeRenderState(state, stateKey) || !state->isObjectRendered(this))
      return false;
   SceneRenderImage* image = new SceneRenderImage;
   image->obj = this;
   image->isTranslucent = true;
   image->sortType = SceneRenderImage::ImageDrawLast;
   state->insertRenderImage(image);
   return false;
}

void sgDecalProjector::renderObject(SceneState*, SceneRenderImage*)
{
   if (!Con::getBoolVariable("editingMission"))
      return;
   const Matrix4F& t = getTransform();
   const Point3F from = t.mulPoint({0, 0, 0});
   const Point3F to = t.mulPoint({0, 0, 10});
   GL::BlendFunc(GL_ONE, GL_ZERO);
   GL::Enable(GL_DEPTH_TEST);
   GL::Disable(GL_TEXTURE_2D);
   GL::Begin(GL_LINES);
   GL::Color3f(0, 1, 0);
   GL::Vertex3f(from.x, from.y, from.z);
   GL::Vertex3f(to.x, to.y, to.z);
   GL::End();
}

ConsoleFunction(_sgCreateDecal, void, 6, 6, "")
{
   const DecalArguments a = readDecalArguments(argv);
   if (a.data && theDecalManager)
      theDecalManager->addDecalOriented(a.position, a.direction, a.normal, a.scale, a.data, DecalColor);
}

ConsoleFunction(_sgDropDecal, void, 6, 6, "")
{
   const DecalArguments a = readDecalArguments(argv);
   if (!a.data || !theDecalManager)
      return;
   // Casts straight down the world's z axis, whatever direction was passed. The hit supplies
   // position and normal, so the normal argument has no effect here.
   SceneRayInfo hit;
   if (!gClientContainer.castRay(a.position, a.position - Point3F{0, 0, sgDecalProjector::DropLength},
                                 sgDecalProjector::DropTypes, &hit))
   {
      Con::errorf("%s", NoDropError);
      return;
   }
   theDecalManager->addDecalOriented(hit.point, a.direction, hit.normal, a.scale, a.data, DecalColor);
}
