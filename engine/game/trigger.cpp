/*
 * Keeps the list of scene objects inside a volume and turns its changes into script calls.
 * enterObject fills the inside and pending lists; on the server, processTick announces the pending
 * entries and at intervals lets runLeaveCheck drop objects whose geoms no longer touch, while
 * onDeleteNotify drops deleted ones between ticks. The calls go to the data block, whose default
 * handlers here pass them on to the trigger's group. A polyhedron from the mission or from a ghost
 * update takes effect through applyPolyhedron, which derives the box and the clipping list from
 * it.
 */
#include "game/trigger.h"

#include <algorithm>

#include "collision/odePhysics.h"
#include "console/console.h"
#include "console/consoleTypes.h"
#include "core/bitStream.h"
#include "dgl/glState.h"
#include "net/netConnection.h"
#include "sceneGraph/sceneState.h"
#include "sim/simBase.h"

IMPLEMENT_CO_DATABLOCK_V1(TriggerData);
IMPLEMENT_CO_NETOBJECT_V1(Trigger);

// ---- the data block ------------------------------------------------------------------------------------------

void TriggerData::initPersistFields()
{
   Parent::initPersistFields();
   addField("tickPeriodMS", TypeS32, Offset(tickPeriodMS, TriggerData));
}

void TriggerData::packData(BitStream* stream)
{
   // The parent's part goes first here and in unpackData; the two must read and write in the same
   // order or the rest of the stream is misread.
   Parent::packData(stream);
   stream->write(tickPeriodMS);
}

void TriggerData::unpackData(BitStream* stream)
{
   Parent::unpackData(stream);
   stream->read(&tickPeriodMS);
}

namespace
{
/// An object's id as text of its own (getIdString shares one buffer among all objects).
struct IdText
{
   explicit IdText(const SimObject* object) { dSprintf(text, sizeof(text), "%u", object->getId()); }
   // The largest U32 has ten digits, so with the terminator 11 bytes are enough.
   char text[12];
};

/// The default handlers: "onTrigger" (trigger, object, state) or
/// "onTriggerTick" (trigger) on every member of the trigger's group.
void tellGroup(Trigger* trigger, const char* method, const SimObject* object, const char* state)
{
   SimGroup* group = trigger->getGroup();
   if (!group)
      return;
   // Copied once before the loop, so the later calls do not read the trigger again, even if a
   // handler deletes it.
   const IdText triggerId(trigger);
   // The size is read again on each pass, since a handler may remove members. The trigger belongs
   // to this group, so it gets the call too.
   for (U32 i = 0; i < group->size(); i++)
   {
      SimObject* member = group->at(i);
      if (object)
         Con::executef(member, 4, method, triggerId.text, IdText(object).text, state);
      else
         Con::executef(member, 2, method, triggerId.text);
   }
}
} // namespace

ConsoleMethod(TriggerData, onEnterTrigger, void, 4, 4, "")
{
   // The script arguments start at argv[2], after the method name and the data block itself. An id
   // that no longer names a trigger makes the handler do nothing.
   Trigger* trigger = dynamic_cast<Trigger*>(Sim::findObject(argv[2]));
   SimObject* other = Sim::findObject(argv[3]);
   if (trigger && other)
      tellGroup(trigger, "onTrigger", other, "1");
}

ConsoleMethod(TriggerData, onLeaveTrigger, void, 4, 4, "")
{
   Trigger* trigger = dynamic_cast<Trigger*>(Sim::findObject(argv[2]));
   SimObject* other = Sim::findObject(argv[3]);
   if (trigger && other)
      tellGroup(trigger, "onTrigger", other, "0");
}

ConsoleMethod(TriggerData, onTickTrigger, void, 3, 3, "")
{
   if (Trigger* trigger = dynamic_cast<Trigger*>(Sim::findObject(argv[2])))
      tellGroup(trigger, "onTriggerTick", nullptr, nullptr);
}

// ---- life ----------------------------------------------------------------------------------------------------

Trigger::Trigger()
{
   // A trigger starts unghosted; setDebugGhosting turns the flag on later when it has to be drawn.
   mNetFlags &= ~Ghostable;
   mTypeMask |= TriggerObjectType;
   setCategoryBits(TriggerCategoryBit);
}

void Trigger::initPersistFields()
{
   Parent::initPersistFields();
   addField("polyhedron", TypeTriggerPolyhedron, Offset(mVolume.polyhedron, Trigger));
}

bool Trigger::onAdd()
{
   if (!Parent::onAdd())
      return false;
   Con::executef(this, 1, "onAdd");
   // Taken after the script's onAdd, so a polyhedron set there counts. The copy keeps
   // applyPolyhedron from reading and writing the same member.
   const Polyhedron copy = mVolume.polyhedron;
   applyPolyhedron(copy);
   addToScene();
   return true;
}

void Trigger::onRemove()
{
   Con::executef(this, 1, "onRemove");
   mVolume.convexList.deleteAll();
   removeFromScene();
   Parent::onRemove();
}

bool Trigger::onNewDataBlock(GameBaseData* dataBlock)
{
   // Another kind of data block leaves this null and is refused; processTick then falls back to
   // the default period.
   mTriggerData = dynamic_cast<TriggerData*>(dataBlock);
   if (!mTriggerData || !Parent::onNewDataBlock(dataBlock))
      return false;
   scriptOnNewDataBlock();
   return true;
}

void Trigger::applyPolyhedron(const Polyhedron& polyhedron)
{
   TriggerPolyhedron::copy(polyhedron, mVolume.polyhedron);
   mVolume.applyBox(this);
   // Setting the unchanged transform again lets the parent place the new box; on the server it
   // also marks the trigger for sending.
   setTransform(getTransform());
   // Needed for ghosts, because setTransform reloads the list only on the server.
   mVolume.reloadClipList(this);
}

void Trigger::setTransform(const Matrix4F& matrix)
{
   Parent::setTransform(matrix);
   if (isServerObject())
   {
      mVolume.reloadClipList(this);
      setMaskBits(PlacementMask);
   }
}

void Trigger::enterEditMode()
{
   mNetFlags |= Ghostable;
   setScopeAlways();
}

void Trigger::leaveEditMode()
{
   mNetFlags &= ~Ghostable;
   clearScopeAlways();
}

void Trigger::setDebugGhosting(bool on)
{
   // The net flag itself is the remembered state, so the call made on each tick does work only
   // when the answer changes.
   const bool ghostable = (mNetFlags & Ghostable) != 0;
   if (on == ghostable)
      return;
   if (on)
      enterEditMode();
   else
      leaveEditMode();
}

// ---- entering and leaving ------------------------------------------------------------------------------------

bool Trigger::overlaps(SceneObject* object)
{
   // An object without a geom counts as outside, so one that loses its geom leaves at the next
   // check.
   const dGeomID mine = getPhysicsGeom();
   const dGeomID theirs = object->getPhysicsGeom();
   if (!mine || !theirs)
      return false;
   dContactGeom contact;
   return dCollide(mine, theirs, 1, &contact, sizeof(contact)) >= 1;
}

void Trigger::enterObject(SceneObject* object, bool skipTest)
{
   // The same object may be offered repeatedly while it stays inside; the search keeps it listed,
   // and announced, once.
   if (!object || std::find(mObjects.begin(), mObjects.end(), object) != mObjects.end())
      return;
   if (!skipTest && !overlaps(object))
      return;
   mObjects.push_back(object);
   // Without this the lists would keep a dangling pointer after the object's deletion.
   // runLeaveCheck takes it back with clearNotify.
   deleteNotify(object);
   mPendingEnters.push_back(object);
}

SceneObject* Trigger::getObject(S32 index) const
{
   return index >= 0 && U32(index) < mObjects.size() ? mObjects[U32(index)] : nullptr;
}

bool Trigger::forget(SceneObject* object)
{
   // Walks backwards so that erasing does not shift entries still to be visited.
   for (U32 i = mPendingEnters.size(); i-- > 0;)
      if (mPendingEnters[i] == object)
         mPendingEnters.erase(i);
   for (U32 i = 0; i < mObjects.size(); i++)
      if (mObjects[i] == object)
      {
         mObjects.erase(i);
         return true;
      }
   return false;
}

void Trigger::callback(const char* name, SceneObject* object)
{
   if (mDataBlock)
      Con::executef(mDataBlock, 3, name, IdText(this).text, IdText(object).text);
}

void Trigger::onDeleteNotify(SimObject* object)
{
   // Any scene object may be inside (enterObject takes every kind), and the
   // lists must never keep a deleted one.
   SceneObject* sceneObject = dynamic_cast<SceneObject*>(object);
   // The object is off both lists before the script runs, so a script asking for the trigger's
   // contents no longer finds it.
   if (sceneObject && forget(sceneObject))
      callback("onLeaveTrigger", sceneObject);
   Parent::onDeleteNotify(object);
}

// ---- the tick ------------------------------------------------------------------------------------------------

void Trigger::processTick(const Move* move)
{
   Parent::processTick(move);
   if (isGhost())
      return;
   // Shown to clients while it is drawn: by the editor or the physics debug drawing.
   setDebugGhosting(odeGetCollisionRender() || Con::getBoolVariable("editingMission", false));
   // The counter keeps its value while the trigger is empty, so the first check after a new entry
   // may come sooner than a full period.
   if (mObjects.empty())
      return;
   while (!mPendingEnters.empty())
   {
      SceneObject* object = mPendingEnters.last();
      // Removed before the call, because the script may delete objects and so change this list
      // through forget.
      mPendingEnters.pop_back();
      callback("onEnterTrigger", object);
   }
   const U32 period = mTriggerData ? U32(mTriggerData->tickPeriodMS) : U32(TriggerData::DefaultTickPeriodMS);
   // With the default period of 100 the counter goes 0, 32, 64, 96, 128 over four ticks; the fifth
   // finds 128 above 100, resets it and checks. That makes one check every 160 ms, not 100.
   if (mLeaveCheckCounter <= period)
   {
      mLeaveCheckCounter += TickMs;
      return;
   }
   mLeaveCheckCounter = 0;
   runLeaveCheck();
}

void Trigger::runLeaveCheck()
{
   for (U32 i = mObjects.size(); i-- > 0;)
   {
      // A leave script may delete other objects inside, which shortens the list. With three
      // inside, if the call for index 2 deletes the other two, index 1 is past the end and is
      // skipped.
      if (i >= mObjects.size())
         continue;
      SceneObject* object = mObjects[i];
      if (overlaps(object))
         continue;
      // Erased and unregistered before the call, so a script that deletes this object does not
      // cause a second leave report.
      mObjects.erase(i);
      clearNotify(object);
      callback("onLeaveTrigger", object);
   }
}

// ---- queries -------------------------------------------------------------------------------------------------

bool Trigger::castRay(const Point3F& start, const Point3F& end, SceneRayInfo* info)
{
   const Box3F& box = getObjBox();
   // The part of the ray inside the box, as fractions of its length; each axis narrows it. For a
   // box from 0 to 2 and a ray from -2 to 6 along one axis, delta is 8, so enter is 0.25 and exit
   // 0.5, and the hit point lies at 0.
   F32 enter = 0, exit = 1;
   for (U32 axis = 0; axis < 3; axis++)
   {
      const F32 from = start[axis], delta = end[axis] - from;
      // A ray parallel to these faces cannot be divided by delta; it misses unless it starts
      // between them.
      if (delta == 0)
      {
         if (from < box.min[axis] || from > box.max[axis])
            return false;
         continue;
      }
      F32 t0 = (box.min[axis] - from) / delta, t1 = (box.max[axis] - from) / delta;
      if (t0 > t1)
         std::swap(t0, t1);
      enter = std::max(enter, t0);
      exit = std::min(exit, t1);
      if (exit < enter)
         return false;
   }
   info->object = this;
   info->t = enter;
   info->point = start + (end - start) * enter;
   info->material = 0;
   // The normal points back along the ray, not out of the face that was hit; a ray of almost no
   // length gets a zero normal.
   Point3F normal = start - end;
   const F32 length = normal.len();
   info->normal = length > 0.0001f ? normal * (1.0f / length) : Point3F{0, 0, 0};
   return true;
}

void Trigger::buildConvex(const Box3F& box, Convex* convex) { mVolume.buildConvex(this, box, convex); }

// ---- drawing -------------------------------------------------------------------------------------------------

bool Trigger::prepRenderImage(SceneState* state, U32 stateKey, U32, bool)
{
   if (!takeRenderState(state, stateKey) || !state->isObjectRendered(this))
      return false;
   SceneRenderImage* image = new SceneRenderImage;
   image->obj = this;
   state->insertRenderImage(image);
   return false;
}

void Trigger::renderObject(SceneState* state, SceneRenderImage*)
{
   if (odeGetCollisionRender())
   {
      renderPhysicsGeom({1.0f, 0.2f, 0.0f, 1.0f}, false, {0.75f, 0.75f, 0.75f, 1.0f});
      return;
   }
   const RectI viewport = GLState::getViewport();
   GLState::setMatrixMode(GL_PROJECTION);
   GLState::pushMatrix();
   state->setupObjectProjection(this);
   GLState::setMatrixMode(GL_MODELVIEW);
   GLState::pushMatrix();
   GLState::multMatrix(getRenderTransform());
   // Scale comes last in the matrix chain, so it applies to the polyhedron's points before the
   // rotation and translation.
   GLState::scale(getScale().x, getScale().y, getScale().z);
   mVolume.polyhedron.render();
   // Each pop must happen in the mode of its push; modelview is left as the current mode.
   GLState::popMatrix();
   GLState::setMatrixMode(GL_PROJECTION);
   GLState::popMatrix();
   GLState::setMatrixMode(GL_MODELVIEW);
   GLState::setViewport(viewport);
}

// ---- the ghost update ----------------------------------------------------------------------------------------

U32 Trigger::packUpdate(NetConnection* connection, U32 mask, BitStream* stream)
{
   const U32 remaining = Parent::packUpdate(connection, mask, stream);
   // The mask is not consulted: every update carries the transform, scale and polyhedron whole, in
   // the order unpackUpdate reads them.
   stream->writeAffineTransform(getTransform());
   for (U32 axis = 0; axis < 3; axis++)
      stream->write(getScale()[axis]);
   TriggerPolyhedron::write(stream, mVolume.polyhedron);
   return remaining;
}

void Trigger::unpackUpdate(NetConnection* connection, BitStream* stream)
{
   Parent::unpackUpdate(connection, stream);
   Matrix4F transform;
   stream->readAffineTransform(&transform);
   Point3F scale;
   for (U32 axis = 0; axis < 3; axis++)
      stream->read(&scale[axis]);
   Polyhedron received;
   // Everything is read into locals and checked first, so a bad packet leaves the volume, scale
   // and transform as they were. The polyhedron is read only when the numbers before it are
   // finite.
   if (stream->getErrorFlag() || !mAllFinite(transform.m, 16) || !mAllFinite(&scale.x, 3) ||
       !TriggerPolyhedron::read(stream, received))
   {
      NetConnection::setLastError("Invalid packet (trigger).");
      return;
   }
   applyPolyhedron(received);
   setScale(scale);
   setTransform(transform);
}

// ---- script methods ------------------------------------------------------------------------------------------

ConsoleMethod(Trigger, getNumObjects, S32, 2, 2, "") { return S32(object->getNumObjects()); }

ConsoleMethod(Trigger, getObject, S32, 3, 3, "")
{
   SceneObject* inside = object->getObject(dAtoi(argv[2]));
   // An index out of range answers -1.
   return inside ? S32(inside->getId()) : -1;
}
