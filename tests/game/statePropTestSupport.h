// State prop tests: the world object fixture (real physics) with the
// demo's chest, barrel, rock and ground shapes filed where the game keeps
// them, props and states declared by script, instances made as missions
// make them, client objects made by hand as the local connection makes
// them, and frames that run what the game's frame runs for state props.
#pragma once

#include <string>

#include "game/stateProp.h"
#include "game/statePropEvent.h"
#include "game/statePropInstance.h"
#include "sim/simBase.h"
#include "statePropTestObjects.h"
#include "worldObjectTestSupport.h"

namespace statePropTest
{
/// The chest's "open" sequence: 30 keys, so frame f lies at f / 30.
constexpr F32 ChestFrameSpan = 30;

using PropGhost = StatePropGhost;

class StatePropTest : public worldObjectTest::WorldObjectTest
{
protected:
   void SetUp() override;
   void TearDown() override;

   /// "datablock CLASS(NAME) { BODY };": the block by name.
   template <class T> static T* declare(const char* className, const char* name, const std::string& body)
   {
      eval(std::string("datablock ") + className + "(" + name + ") { " + body + " };");
      return dynamic_cast<T*>(Sim::findObject(name));
   }
   /// The chest's states: "Closed" (frame 0 held), "Opening" (the whole
   /// sequence, then "Open"), "Open" (the last frame held), and the prop
   /// "TestChest" on the chest shape with them and any extra fields.
   StateProp* chestProp(const std::string& extra = "");
   /// "new StatePropInstance(NAME) { FIELDS };" on the server (unnamed without a name).
   StatePropInstance* makeInstance(const std::string& fields, const char* name = nullptr);
   /// A hand-made client object of server, given server's whole state and added.
   StatePropInstance* makeGhost(StatePropInstance* server);
   /// server's update of mask read into ghost over the update pair; the bits written.
   S32 update(StatePropInstance* server, StatePropInstance* ghost, U32 mask);
   /// Frames as the game runs them: the virtual clock, the physics step, the
   /// server's ticks and packets, the simulation, the tickables, the client.
   void propFrames(int count, U32 ms = 32);
   /// One pass of the tickables only (ms), for exact state timing.
   static void tick(U32 ms);
};
} // namespace statePropTest
