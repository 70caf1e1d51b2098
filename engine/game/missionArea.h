// MissionArea: the one object of a mission that states the playable area in
// the horizontal plane and a flight ceiling.
//
// Concepts:
// - A network object, not a scene object: no position or shape; ghosted to
//   every client. Scripts change the area only on the server object.
// - One per server: a second server-side area refuses to be added while the
//   first is in the ghost-always set (where every scope-always object is).
//
// Rules: main thread only.
#pragma once

#include "math/mRect.h"
#include "net/netObject.h"

class MissionArea : public NetObject
{
   typedef NetObject Parent;

public:
   static constexpr U32 AreaMask = 0x1;

   MissionArea();

   bool onAdd() override;
   U32 packUpdate(NetConnection* connection, U32 mask, BitStream* stream) override;
   void unpackUpdate(NetConnection* connection, BitStream* stream) override;

   /// Stores the area; on the server object the area bit.
   void setArea(const RectI& area);
   const RectI& getArea() const { return mArea; }
   /// The server's mission area: the first one in the ghost-always set, or none.
   static MissionArea* getServerObject();

   static void initPersistFields();
   DECLARE_CONOBJECT(MissionArea);

   RectI mArea{{768, 768}, {512, 512}};
   F32 mFlightCeiling = 2000.0f;
   F32 mFlightCeilingRange = 50.0f;
};
