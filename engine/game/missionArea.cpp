/*
 * Holds the mission's area rectangle and flight ceiling, and copies them from the server to its
 * ghosts. The server refuses a second area, so getServerObject() can return the first one it
 * finds. A change through setArea() sets AreaMask, packUpdate() then writes all six values, and
 * unpackUpdate() stores them on the client.
 */
#include "game/missionArea.h"

#include <cmath>
#include <cstdio>

#include "console/console.h"
#include "console/consoleTypes.h"
#include "console/stringStack.h"
#include "core/bitStream.h"
#include "math/mathTypes.h"
#include "net/netConnection.h"
#include "sim/simBase.h"
#include "sim/simSet.h"

IMPLEMENT_CO_NETOBJECT_V1(MissionArea);

// ScopeAlways ghosts the area to clients wherever they are in the mission.
MissionArea::MissionArea() { mNetFlags |= Ghostable | ScopeAlways; }

void MissionArea::initPersistFields()
{
   Parent::initPersistFields();
   addGroup("Dimensions");
   addField("area", TypeRectI, Offset(mArea, MissionArea));
   addField("flightCeiling", TypeF32, Offset(mFlightCeiling, MissionArea));
   addField("flightCeilingRange", TypeF32, Offset(mFlightCeilingRange, MissionArea));
   endGroup("Dimensions");
}

MissionArea* MissionArea::getServerObject()
{
   SimSet* always = Sim::getGhostAlwaysSet();
   if (!always)
      return nullptr;
   for (SimObject* member : *always)
      if (MissionArea* area = dynamic_cast<MissionArea*>(member))
         return area;
   return nullptr;
}

bool MissionArea::onAdd()
{
   // Only server objects are tested, so a client's ghost is let through. A refused object returns
   // before the parent's setup runs.
   if (isServerObject() && getServerObject())
   {
      Con::errorf("MissionArea::onAdd - MissionArea already instantiated!");
      return false;
   }
   if (!Parent::onAdd())
      return false;
   if (isServerObject())
      setMaskBits(AreaMask);
   return true;
}

void MissionArea::setArea(const RectI& area)
{
   mArea = area;
   if (isServerObject())
      setMaskBits(AreaMask);
}

U32 MissionArea::packUpdate(NetConnection* connection, U32 mask, BitStream* stream)
{
   const U32 remaining = Parent::packUpdate(connection, mask, stream);
   // The flag tells the reader whether the six values follow; their order must match
   // unpackUpdate().
   if (stream->writeFlag(mask & AreaMask))
   {
      stream->write(mArea.point.x);
      stream->write(mArea.point.y);
      stream->write(mArea.extent.x);
      stream->write(mArea.extent.y);
      stream->write(mFlightCeiling);
      stream->write(mFlightCeilingRange);
   }
   return remaining;
}

void MissionArea::unpackUpdate(NetConnection* connection, BitStream* stream)
{
   Parent::unpackUpdate(connection, stream);
   if (!stream->readFlag())
      return;
   // Read into locals first, so a short packet or a ceiling that is NaN or infinite leaves the old
   // area whole.
   RectI area;
   F32 ceiling = 0, range = 0;
   stream->read(&area.point.x);
   stream->read(&area.point.y);
   stream->read(&area.extent.x);
   stream->read(&area.extent.y);
   stream->read(&ceiling);
   stream->read(&range);
   if (stream->getErrorFlag() || !std::isfinite(ceiling) || !std::isfinite(range))
   {
      NetConnection::setLastError("Invalid packet (mission area).");
      return;
   }
   mArea = area;
   mFlightCeiling = ceiling;
   mFlightCeilingRange = range;
}

ConsoleMethod(MissionArea, getArea, const char*, 2, 2, "")
{
   char* buffer = Con::getReturnBuffer(64);
   const RectI& area = object->getArea();
   // Four 32-bit numbers of at most 11 characters, three spaces and the terminator need 48 bytes,
   // so 64 is enough.
   std::snprintf(buffer, 64, "%d %d %d %d", area.point.x, area.point.y, area.extent.x, area.extent.y);
   return buffer;
}

ConsoleMethod(MissionArea, setArea, void, 6, 6, "")
{
   // A ghost's area comes from the server, and a local change would not travel back.
   if (object->isGhost())
   {
      Con::errorf("MissionArea::cSetArea - cannot alter client object!");
      return;
   }
   // argv[0] and argv[1] are the method name and the object, so the numbers start at argv[2]: x,
   // y, then the extents.
   object->setArea({{dAtoi(argv[2]), dAtoi(argv[3])}, {dAtoi(argv[4]), dAtoi(argv[5])}});
}
