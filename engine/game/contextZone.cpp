/*
 * Keeps a polyhedral region in the scene and mirrors it from server to clients. New shapes arrive
 * through applyPolyhedron, from onAdd on registration and from unpackUpdate on a ghost, and it
 * refreshes the object's box and transform along with the shape. Entering edit mode switches on
 * the outline that renderObject draws; outside it the zone still queues a render image but draws
 * nothing.
 */
#include "game/contextZone.h"

#include "console/console.h"
#include "core/bitStream.h"
#include "dgl/glState.h"
#include "math/mMathFn.h"
#include "net/netConnection.h"
#include "sceneGraph/sceneState.h"

IMPLEMENT_CO_NETOBJECT_V1(ContextZone);

ContextZone::ContextZone()
{
   mNetFlags |= Ghostable;
   mTypeMask |= GameBaseObjectType;
   // One corner at -0.5 and three unit edges give a box from -0.5 to 0.5 on each axis, centred on
   // the object's origin.
   TriggerPolyhedron::buildFromVectors(mVolume.polyhedron, {-0.5f, -0.5f, -0.5f}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1});
}

void ContextZone::initPersistFields()
{
   Parent::initPersistFields();
   addField("polyhedron", TypeTriggerPolyhedron, Offset(mVolume.polyhedron, ContextZone));
   addField("contextIconsOnMouse", TypeBool, Offset(mContextIconsOnMouse, ContextZone));
}

bool ContextZone::onAdd()
{
   // A zone has no data block and does not tick: the scene object's step,
   // not the game object's, which wants both.
   if (!SceneObject::onAdd())
      return false;
   Con::executef(this, 1, "onAdd");
   // applyPolyhedron writes into mVolume.polyhedron, so it is handed a copy and not the very
   // polyhedron it overwrites. It runs before addToScene, so the zone enters the scene with its
   // box already set.
   const Polyhedron copy = mVolume.polyhedron;
   applyPolyhedron(copy);
   addToScene();
   return true;
}

void ContextZone::onRemove()
{
   Con::executef(this, 1, "onRemove");
   mVolume.convexList.deleteAll();
   removeFromScene();
   Parent::onRemove();
}

void ContextZone::applyPolyhedron(const Polyhedron& polyhedron)
{
   TriggerPolyhedron::copy(polyhedron, mVolume.polyhedron);
   mVolume.applyBox(this);
   // Setting the unchanged transform again repeats setTransform's steps now that the box has
   // changed; on the server that also sets PlacementMask.
   setTransform(getTransform());
}

void ContextZone::setTransform(const Matrix4F& matrix)
{
   Parent::setTransform(matrix);
   if (isServerObject())
      setMaskBits(PlacementMask);
}

void ContextZone::buildConvex(const Box3F& box, Convex* convex) { mVolume.buildConvex(this, box, convex); }

void ContextZone::enterEditMode()
{
   setScopeAlways();
   mShowOutline = true;
}

void ContextZone::leaveEditMode()
{
   clearScopeAlways();
   mShowOutline = false;
}

bool ContextZone::prepRenderImage(SceneState* state, U32 stateKey, U32, bool)
{
   if (!takeRenderState(state, stateKey) || !state->isObjectRendered(this))
      return false;
   SceneRenderImage* image = new SceneRenderImage;
   image->obj = this;
   image->isTranslucent = true;
   image->sortType = SceneRenderImage::ImagePointSorted;
   state->insertRenderImage(image);
   return false;
}

void ContextZone::renderObject(SceneState*, SceneRenderImage*)
{
   if (!mShowOutline)
      return;
   GLState::setMatrixMode(GL_MODELVIEW);
   GLState::pushMatrix();
   GLState::multMatrix(getRenderTransform());
   // The scale is multiplied in after the transform, so points are scaled along the zone's own
   // axes before they are rotated and moved.
   GLState::scale(getScale().x, getScale().y, getScale().z);
   mVolume.polyhedron.render();
   GLState::popMatrix();
}

U32 ContextZone::packUpdate(NetConnection* connection, U32 mask, BitStream* stream)
{
   const U32 remaining = Parent::packUpdate(connection, mask, stream);
   stream->writeFlag(mContextIconsOnMouse);
   stream->writeAffineTransform(getTransform());
   for (U32 axis = 0; axis < 3; axis++)
      stream->write(getScale()[axis]);
   TriggerPolyhedron::write(stream, mVolume.polyhedron);
   return remaining;
}

void ContextZone::unpackUpdate(NetConnection* connection, BitStream* stream)
{
   Parent::unpackUpdate(connection, stream);
   // The values go into locals first, so a refused update leaves the zone's flag, transform, scale
   // and polyhedron as they were.
   const bool iconsOnMouse = stream->readFlag();
   Matrix4F transform;
   stream->readAffineTransform(&transform);
   Point3F scale;
   for (U32 axis = 0; axis < 3; axis++)
      stream->read(&scale[axis]);
   Polyhedron received;
   // The tests run left to right: the polyhedron is read only once the stream, the transform and
   // the scale have passed.
   if (stream->getErrorFlag() || !mAllFinite(transform.m, 16) || !mAllFinite(&scale.x, 3) ||
       !TriggerPolyhedron::read(stream, received))
   {
      NetConnection::setLastError("Invalid packet (context zone).");
      return;
   }
   mContextIconsOnMouse = iconsOnMouse;
   applyPolyhedron(received);
   setScale(scale);
   setTransform(transform);
}
