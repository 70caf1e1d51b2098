/*
 * Carries a triangle list from the server's object to its client ghosts and draws it there. On the
 * server, showAttack refills the points and raises ShapeMask, and packUpdate then sends transform,
 * colour and points as one block. On the client, unpackUpdate reads that block in the same order,
 * checks it, and calls onActiveChanged only when the active flag flips, which files the ghost in
 * the scene or takes it out. Once filed, prepRenderImage queues an image and renderObject draws
 * the points in the object's own space.
 */
#include "game/combat/attackDebugRenderer.h"

#include <algorithm>

#include "console/consoleTypes.h"
#include "core/bitStream.h"
#include "dgl/glDispatch.h"
#include "dgl/glState.h"
#include "game/combat/attack.h"
#include "game/player.h"
#include "net/netConnection.h"
#include "sceneGraph/sceneState.h"

IMPLEMENT_CO_NETOBJECT_V1(AttackDebugRenderer);

namespace
{
/// The bytes one point takes on the wire.
constexpr U32 PointBytes = 12;
} // namespace

AttackDebugRenderer::AttackDebugRenderer()
{
   mTypeMask |= DebugObjectTypes;
   mNetFlags |= Ghostable | ScopeAlways;
}

void AttackDebugRenderer::initPersistFields()
{
   Parent::initPersistFields();
   addField("ObjColor", TypeColorI, Offset(objColor, AttackDebugRenderer));
}

bool AttackDebugRenderer::onAdd()
{
   if (!Parent::onAdd())
      return false;
   // A ghost's first update arrives before it is registered: it is filed now.
   if (active)
      onActiveChanged();
   return true;
}

void AttackDebugRenderer::onRemove()
{
   if (active)
   {
      active = false;
      points.clear();
      setMaskBits(ShapeMask);
      removeFromScene();
   }
   Parent::onRemove();
}

void AttackDebugRenderer::inspectPostApply()
{
   Parent::inspectPostApply();
   // An edited objColor reaches the ghosts only inside the shape block, so the whole block is
   // marked for resending.
   setMaskBits(ShapeMask);
}

void AttackDebugRenderer::showAttack(Attack* attack, Player* attacker)
{
   active = true;
   setPosition(attacker->getPosition());
   // buildDebugShape appends, so without this the previous shape's triangles would stay in the
   // list.
   points.clear();
   attack->buildDebugShape(points, attacker);
   setMaskBits(ShapeMask);
}

// ---- the ghost update ----------------------------------------------------------------------------

U32 AttackDebugRenderer::packUpdate(NetConnection* connection, U32 mask, BitStream* stream)
{
   const U32 retained = Parent::packUpdate(connection, mask, stream);
   // The second flag is written only when the first is true: an unchanged shape costs one false
   // bit, a hidden one true then false. unpackUpdate must read the flags in the same pattern.
   if (!stream->writeFlag(mask & ShapeMask) || !stream->writeFlag(active))
      return retained;
   stream->writeAffineTransform(getTransform());
   stream->writeColorI(objColor);
   stream->write(U32(points.size()));
   for (const Point3F& point : points)
   {
      stream->write(point.x);
      stream->write(point.y);
      stream->write(point.z);
   }
   return retained;
}

void AttackDebugRenderer::unpackUpdate(NetConnection* connection, BitStream* stream)
{
   Parent::unpackUpdate(connection, stream);
   if (NetConnection::getErrorBuffer()[0] || !stream->readFlag())
      return;
   // Kept so that a new shape for an already shown ghost replaces the points without entering the
   // scene twice.
   const bool wasActive = active;
   if (!stream->readFlag())
   {
      active = false;
      if (wasActive)
         onActiveChanged();
      return;
   }
   Matrix4F transform;
   stream->readAffineTransform(&transform);
   ColorI color;
   stream->readColorI(&color);
   U32 count = 0;
   stream->read(&count);
   // Whole triangles only, and no more than the packet can hold (its last
   // partly read byte counts).
   const U32 room = U32(std::max(0, stream->getReadByteSize() + 1)) / PointBytes;
   // Tested before the resize, so a bad count never sizes the vector. With getReadByteSize at 99,
   // room is 100 / 12 = 8 points, so a count of 9 is refused although it makes whole triangles.
   if (stream->getErrorFlag() || count % 3 != 0 || count > room || !mAllFinite(transform.m, 16))
   {
      NetConnection::setLastError("Invalid packet (attack debug renderer).");
      return;
   }
   points.resize(count);
   for (Point3F& point : points)
   {
      stream->read(&point.x);
      stream->read(&point.y);
      stream->read(&point.z);
   }
   // The count test keeps points[0] from being touched on an empty list; the points are scanned as
   // one run of count * 3 floats.
   if (stream->getErrorFlag() || (count && !mAllFinite(&points[0].x, count * 3)))
   {
      // The checks above leave only unreadable numbers here: no shape is shown from them.
      points.clear();
      NetConnection::setLastError("Invalid packet (attack debug renderer).");
      return;
   }
   // Colour, transform and active change only after every check has passed, so a refused update
   // leaves these three as they were.
   objColor = color;
   setTransform(transform);
   active = true;
   if (!wasActive)
      onActiveChanged();
}

void AttackDebugRenderer::onActiveChanged()
{
   if (!active)
   {
      removeFromScene();
      return;
   }
   // The box is the first shape's: later shapes of the same showing keep it.
   Box3F box;
   // Starts from the first point, not the origin, so the box encloses only the shape. Corners
   // (1,0,0.5), (3,0,0.5) and (1,4,0.5) give min (1,0,0.5) and max (3,4,0.5).
   box.min = box.max = points.empty() ? Point3F{0, 0, 0} : points[0];
   for (const Point3F& point : points)
   {
      box.min = {std::min(box.min.x, point.x), std::min(box.min.y, point.y), std::min(box.min.z, point.z)};
      box.max = {std::max(box.max.x, point.x), std::max(box.max.y, point.y), std::max(box.max.z, point.z)};
   }
   mObjBox = box;
   resetWorldBox();
   setRenderTransform(getTransform());
   // An object not yet registered may be deleted unregistered: it is not filed until onAdd.
   if (isProperlyAdded())
      addToScene();
}

// ---- drawing ---------------------------------------------------------------------------------------

bool AttackDebugRenderer::prepRenderImage(SceneState* state, U32 stateKey, U32, bool)
{
   if (!takeRenderState(state, stateKey) || !state->isObjectRendered(this))
      return false;
   SceneRenderImage* image = new SceneRenderImage;
   image->obj = this;
   image->sortType = SceneRenderImage::ImageOpaque;
   state->insertRenderImage(image);
   return false;
}

void AttackDebugRenderer::renderObject(SceneState* state, SceneRenderImage*)
{
   // Viewport and both matrices are put back at the end, with modelview left as the current mode,
   // so this object's projection doesn't leak into later drawing.
   const RectI viewport = GLState::getViewport();
   GLState::setMatrixMode(GL_PROJECTION);
   GLState::pushMatrix();
   state->setupObjectProjection(this);
   GLState::setMatrixMode(GL_MODELVIEW);
   GLState::pushMatrix();
   GLState::multMatrix(getTransform());
   GL::Color3f(objColor.red / 255.0f, objColor.green / 255.0f, objColor.blue / 255.0f);
   GL::Begin(GL_TRIANGLES);
   for (const Point3F& point : points)
      GL::Vertex3f(point.x, point.y, point.z);
   GL::End();
   GLState::popMatrix();
   GLState::setMatrixMode(GL_PROJECTION);
   GLState::popMatrix();
   GLState::setMatrixMode(GL_MODELVIEW);
   GLState::setViewport(viewport);
}
