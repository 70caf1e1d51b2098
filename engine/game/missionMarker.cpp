/*
 * Keeps mission markers out of the scene during play and in it while the mission editor runs, and
 * carries their state to clients. One marker family switches ghosting together with scene
 * membership; the shape-based family stays ghostable and switches the scene alone. Updates are
 * layered: a class first lets its parent write or read its part, then handles its own, so both
 * directions must keep the same order. The shape-based readers share the connection's error
 * buffer, and a message left there by one layer makes the next stop before touching the stream.
 */
#include "game/missionMarker.h"

#include <cstdio>
#include <iterator>

#include "console/console.h"
#include "console/consoleTypes.h"
#include "console/stringStack.h"
#include "core/bitStream.h"
#include "core/stringTable.h"
#include "dgl/glDispatch.h"
#include "dgl/glState.h"
#include "net/netConnection.h"
#include "sceneGraph/sceneState.h"
#include "sim/simBase.h"
#include "sim/simSet.h"

IMPLEMENT_CO_NETOBJECT_V1(BaseMarker);

BaseMarker::BaseMarker()
{
   mTypeMask |= MarkerObjectType;
   mNetFlags &= ~Ghostable;
   addCategoryBits(MarkerCategoryBit);
}

void BaseMarker::initPersistFields()
{
   Parent::initPersistFields();
   addGroup("Display");
   addField("Colour", TypeColorF, Offset(mColour, BaseMarker));
   endGroup("Display");
}

bool BaseMarker::onAdd()
{
   if (!Parent::onAdd())
      return false;
   // The box has to be set before resetWorldBox derives the world-space box from it, and both come
   // before enterEditMode, which may add the marker to the scene.
   mObjBox.min = {-HalfSize, -HalfSize, -HalfSize};
   mObjBox.max = {HalfSize, HalfSize, HalfSize};
   resetWorldBox();
   if (Con::getBoolVariable("editingMission", false))
      enterEditMode();
   if (getName() && getName()[0])
   {
      // Methods defined on the name are found before the class's.
      Con::linkNamespaces(getClassName(), getName());
      setNamespace(Con::lookupNamespace(getName()));
   }
   return true;
}

void BaseMarker::onRemove()
{
   // A marker still in the scene leaves it, also when the editor was closed
   // meanwhile: the container must not keep a deleted object.
   if (getContainer() || Con::getBoolVariable("editingMission", false))
      leaveEditMode();
   Parent::onRemove();
}

void BaseMarker::onStaticModified(const char* slotName)
{
   Parent::onStaticModified(slotName);
   // packUpdate here does not test this bit; setting it serves to have the object sent again, with
   // its whole transform and colour.
   setMaskBits(UpdateMask);
}

void BaseMarker::inspectPostApply()
{
   Parent::inspectPostApply();
   setMaskBits(UpdateMask);
}

void BaseMarker::enterEditMode()
{
   mNetFlags |= Ghostable;
   setScopeAlways();
   // The container test lets the call be repeated, for instance from onAdd and then by the editor,
   // without adding the marker twice.
   if (!getContainer())
      addToScene();
}

void BaseMarker::leaveEditMode()
{
   if (getContainer())
      removeFromScene();
   mNetFlags &= ~Ghostable;
   clearScopeAlways();
}

namespace
{
// Clamps to 0..1 and rounds to the nearest byte step: 0.5 gives 127.5 + 0.5 = 128, which
// unpackUpdate turns back into 128 / 255, about 0.502. Without the clamp 1.5 would not fit the
// byte.
U8 colourByte(F32 value) { return U8((value < 0 ? 0 : (value > 1 ? 1 : value)) * 255 + 0.5f); }
} // namespace

U32 BaseMarker::packUpdate(NetConnection* connection, U32 mask, BitStream* stream)
{
   const U32 remaining = Parent::packUpdate(connection, mask, stream);
   // No flag precedes the transform or the colour, so the reader takes both unconditionally;
   // making either optional means changing both methods together.
   stream->writeAffineTransform(mObjToWorld);
   const U8 colour[4] = {colourByte(mColour.red), colourByte(mColour.green), colourByte(mColour.blue),
                         colourByte(mColour.alpha)};
   stream->write(4, colour);
   return remaining;
}

void BaseMarker::unpackUpdate(NetConnection* connection, BitStream* stream)
{
   Parent::unpackUpdate(connection, stream);
   Matrix4F transform;
   stream->readAffineTransform(&transform);
   setTransform(transform);
   U8 colour[4] = {};
   stream->read(4, colour);
   mColour = {colour[0] / 255.0f, colour[1] / 255.0f, colour[2] / 255.0f, colour[3] / 255.0f};
}

// ---- drawing ------------------------------------------------------------------------------------------------

namespace
{
/// A wedge pointing along +y.
constexpr Point3F WedgeVertices[] = {{-1, -1, 0}, {0, 1, 0}, {1, -1, 0}, {0, -0.75f, 0.5f}};
// Each row indexes WedgeVertices. The four rows are the faces of a tetrahedron, so each of its six
// edges belongs to two triangles and is drawn twice. Vertex 1 is the tip; scaled by HalfSize it
// lies 0.25 ahead of the origin.
constexpr U8 WedgeTriangles[][3] = {{0, 3, 1}, {3, 1, 2}, {0, 3, 2}, {0, 2, 1}};
} // namespace

bool BaseMarker::prepRenderImage(SceneState* state, U32 stateKey, U32, bool)
{
   if (!takeRenderState(state, stateKey) || !state->isObjectRendered(this))
      return false;
   SceneRenderImage* image = new SceneRenderImage;
   image->obj = this;
   state->insertRenderImage(image);
   return false;
}

void BaseMarker::renderObject(SceneState* state, SceneRenderImage*)
{
   const RectI viewport = GLState::getViewport();
   GLState::setMatrixMode(GL_PROJECTION);
   GLState::pushMatrix();
   state->setupObjectProjection(this);
   GLState::setMatrixMode(GL_MODELVIEW);
   GLState::pushMatrix();
   GLState::multMatrix(getRenderTransform());
   GLState::scale(getScale().x, getScale().y, getScale().z);
   renderMarker({0, 0, 0});
   // Each matrix stack is popped under its own mode: model-view first, as that mode is still
   // current, then projection. The last switch leaves model-view current for the code that
   // follows.
   GLState::popMatrix();
   GLState::setMatrixMode(GL_PROJECTION);
   GLState::popMatrix();
   GLState::setMatrixMode(GL_MODELVIEW);
   GLState::setViewport(viewport);
}

void BaseMarker::renderMarker(const Point3F& point)
{
   drawWireShape({WedgeVertices, WedgeTriangles, U32(std::size(WedgeTriangles))}, point);
}

void BaseMarker::drawWireShape(const WireShape& shape, const Point3F& point) const
{
   GL::Disable(GL_CULL_FACE);
   GL::Color3f(mColour.red, mColour.green, mColour.blue);
   for (U32 t = 0; t < shape.triangleCount; t++)
   {
      GL::Begin(GL_LINE_LOOP);
      for (U32 k = 0; k < 3; k++)
      {
         const Point3F v = point + shape.vertices[shape.triangles[t][k]] * HalfSize;
         GL::Vertex3f(v.x, v.y, v.z);
      }
      GL::End();
   }
}

// ---- MissionMarker ------------------------------------------------------------------------------------------

IMPLEMENT_CO_DATABLOCK_V1(MissionMarkerData);
IMPLEMENT_CO_NETOBJECT_V1(MissionMarker);
IMPLEMENT_CO_NETOBJECT_V1(WayPoint);
IMPLEMENT_CO_NETOBJECT_V1(SpawnSphere);

namespace
{
bool editingMission() { return Con::getBoolVariable("editingMission", false); }
} // namespace

MissionMarker::MissionMarker()
{
   mTypeMask |= StaticObjectType | StaticShapeObjectType;
   // Unlike BaseMarker, the marker is ghosted from the start, whether or not the editor runs, so
   // clients know way points and spawn spheres during play too.
   mNetFlags |= Ghostable | ScopeAlways;
}

bool MissionMarker::onAdd()
{
   if (!Parent::onAdd() || !mMarkerData)
      return false;
   // The shape base put it in the scene; a marker is there only while editing.
   mAddedToScene = true;
   // leaveEditMode does nothing unless mAddedToScene is set, so the flag is raised just before
   // this call.
   if (!editingMission())
      leaveEditMode();
   return true;
}

void MissionMarker::onRemove()
{
   if (mAddedToScene)
      leaveEditMode();
   Parent::onRemove();
}

void MissionMarker::enterEditMode()
{
   if (mAddedToScene)
      return;
   addToScene();
   mAddedToScene = true;
}

void MissionMarker::leaveEditMode()
{
   if (!mAddedToScene)
      return;
   removeFromScene();
   mAddedToScene = false;
}

bool MissionMarker::onNewDataBlock(GameBaseData* dataBlock)
{
   // A null or differently typed block leaves mMarkerData null, and onAdd then refuses the marker.
   // The script callback comes last, once the parent has accepted the block.
   mMarkerData = dynamic_cast<MissionMarkerData*>(dataBlock);
   if (!mMarkerData || !Parent::onNewDataBlock(dataBlock))
      return false;
   scriptOnNewDataBlock();
   return true;
}

void MissionMarker::setTransform(const Matrix4F& matrix)
{
   Parent::setTransform(matrix);
   setMaskBits(PositionMask);
}

void MissionMarker::inspectPostApply()
{
   Parent::inspectPostApply();
   // The position block carries the scale as well, so an inspector edit of the scale is resent
   // even when setTransform was not called.
   setMaskBits(PositionMask);
}

U32 MissionMarker::packUpdate(NetConnection* connection, U32 mask, BitStream* stream)
{
   const U32 remaining = Parent::packUpdate(connection, mask, stream);
   if (stream->writeFlag(mask & PositionMask))
   {
      stream->writeAffineTransform(getTransform());
      for (U32 axis = 0; axis < 3; axis++)
         stream->write(getScale()[axis]);
   }
   return remaining;
}

void MissionMarker::unpackUpdate(NetConnection* connection, BitStream* stream)
{
   Parent::unpackUpdate(connection, stream);
   // The error test must come first: after a failed parent read the stream position means nothing,
   // and the short circuit keeps the flag from being read.
   if (NetConnection::getErrorBuffer()[0] || !stream->readFlag())
      return;
   Matrix4F transform;
   stream->readAffineTransform(&transform);
   Point3F scale;
   for (U32 axis = 0; axis < 3; axis++)
      stream->read(&scale[axis]);
   // Transform and scale are read into locals and checked before use, so a truncated packet or a
   // NaN or infinite number leaves the ghost where it was.
   if (stream->getErrorFlag() || !mAllFinite(transform.m, 16) || !mAllFinite(&scale.x, 3))
   {
      NetConnection::setLastError("Invalid packet (mission marker).");
      return;
   }
   // The qualified call bypasses this class's override, which would set PositionMask on a ghost.
   SceneObject::setTransform(transform);
   setScale(scale);
}

// ---- WayPoint -----------------------------------------------------------------------------------------------

ConsoleType(TypeWayPointTeam, WayPointTeam, "WayPointTeam")

ConsoleGetType(TypeWayPointTeam)
{
   char* buffer = Con::getReturnBuffer(32);
   std::snprintf(buffer, 32, "%d", static_cast<WayPointTeam*>(dptr)->team);
   return buffer;
}

ConsoleSetType(TypeWayPointTeam)
{
   WayPointTeam* record = static_cast<WayPointTeam*>(dptr);
   record->team = argc == 1 ? dAtoi(argv[0]) : 0;
   // The owner is null until WayPoint::onAdd sets it on the server object, so a team assigned
   // earlier marks nothing here; onAdd then marks TeamMask itself.
   if (record->owner && !record->owner->isGhost())
      record->owner->setMaskBits(WayPoint::TeamMask);
}

void WayPoint::initPersistFields()
{
   Parent::initPersistFields();
   addGroup("Misc");
   addField("name", TypeCaseString, Offset(mName, WayPoint));
   addField("team", TypeWayPointTeam, Offset(mTeam, WayPoint));
   endGroup("Misc");
}

bool WayPoint::onAdd()
{
   if (!Parent::onAdd())
      return false;
   if (isGhost())
   {
      // Only ghosts join the set, so it lists what a client has received. A missing set is
      // tolerated.
      if (SimSet* set = Sim::getWayPointSet())
         set->addObject(this);
   }
   else
   {
      mTeam.owner = this;
      setMaskBits(NameMask | TeamMask);
   }
   return true;
}

void WayPoint::inspectPostApply()
{
   Parent::inspectPostApply();
   if (!mName)
      mName = StringTable::insert("");
   setMaskBits(NameMask | TeamMask);
}

void WayPoint::setObjectHidden(bool hidden)
{
   mHidden = hidden;
   if (isServerObject())
      setMaskBits(HiddenMask);
}

U32 WayPoint::packUpdate(NetConnection* connection, U32 mask, BitStream* stream)
{
   const U32 remaining = Parent::packUpdate(connection, mask, stream);
   if (stream->writeFlag(mask & NameMask))
      stream->writeString(mName ? mName : "");
   if (stream->writeFlag(mask & TeamMask))
      stream->write(mTeam.team);
   // Two bits: the first says the state is included, the second is the state. Showing a hidden way
   // point again is sent as 1, 0.
   if (stream->writeFlag(mask & HiddenMask))
      stream->writeFlag(mHidden);
   return remaining;
}

void WayPoint::unpackUpdate(NetConnection* connection, BitStream* stream)
{
   Parent::unpackUpdate(connection, stream);
   if (NetConnection::getErrorBuffer()[0])
      return;
   if (stream->readFlag())
      mName = stream->readInternedString(true);
   if (stream->readFlag())
      stream->read(&mTeam.team);
   if (stream->readFlag())
      mHidden = stream->readFlag();
   if (stream->getErrorFlag())
      NetConnection::setLastError("Invalid packet (way point).");
}

// ---- SpawnSphere --------------------------------------------------------------------------------------------

void SpawnSphere::initPersistFields()
{
   Parent::initPersistFields();
   addGroup("Dimensions");
   addField("radius", TypeF32, Offset(mRadius, SpawnSphere));
   endGroup("Dimensions");
   addGroup("Weight");
   addField("sphereWeight", TypeF32, Offset(mSphereWeight, SpawnSphere));
   addField("indoorWeight", TypeF32, Offset(mIndoorWeight, SpawnSphere));
   addField("outdoorWeight", TypeF32, Offset(mOutdoorWeight, SpawnSphere));
   endGroup("Weight");
}

bool SpawnSphere::onAdd()
{
   if (!Parent::onAdd())
      return false;
   if (isServerObject())
      setMaskBits(SphereMask);
   return true;
}

void SpawnSphere::inspectPostApply()
{
   Parent::inspectPostApply();
   setMaskBits(SphereMask);
}

U32 SpawnSphere::packUpdate(NetConnection* connection, U32 mask, BitStream* stream)
{
   const U32 remaining = Parent::packUpdate(connection, mask, stream);
   if (stream->writeFlag(mask & SphereMask))
   {
      stream->write(mRadius);
      stream->write(mSphereWeight);
      stream->write(mIndoorWeight);
      stream->write(mOutdoorWeight);
   }
   return remaining;
}

void SpawnSphere::unpackUpdate(NetConnection* connection, BitStream* stream)
{
   Parent::unpackUpdate(connection, stream);
   if (NetConnection::getErrorBuffer()[0] || !stream->readFlag())
      return;
   // The values arrive as radius, sphere, indoor and outdoor weight, matching packUpdate. They are
   // copied to the members only after all four pass the check, so a bad packet changes none of
   // them.
   F32 values[4] = {};
   for (F32& value : values)
      stream->read(&value);
   if (stream->getErrorFlag() || !mAllFinite(values, 4))
   {
      NetConnection::setLastError("Invalid packet (spawn sphere).");
      return;
   }
   mRadius = values[0];
   mSphereWeight = values[1];
   mIndoorWeight = values[2];
   mOutdoorWeight = values[3];
}
