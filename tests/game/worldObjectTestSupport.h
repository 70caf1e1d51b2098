// World object tests: the game fixture with the physics bridge running,
// scripts run by text, and a log the test data blocks' callbacks write.
#pragma once

#include <string>

#include "gameTestSupport.h"
#include "worldObjectTestObjects.h"

namespace worldObjectTest
{
/// A class made a client copy by hand, as the ghosting layer makes it.
template <class T> class GhostOf : public T
{
public:
   GhostOf() { this->mNetFlags = NetObject::IsGhost; }
};

class WorldObjectTest : public gameTest::GameTest
{
protected:
   void SetUp() override;
   void TearDown() override;

   /// Runs script; its result.
   static std::string eval(const std::string& script);
   /// The callbacks logged since the last call ("$worldLog"), then empties it.
   static std::string takeLog();
   /// The local game's client copy of a scope-always server object after a few frames (none without one).
   NetObject* ghostOf(NetObject* object);
};
} // namespace worldObjectTest
