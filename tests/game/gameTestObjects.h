// Game test classes: a data block class, and a controllable shape that
// records the moves it is ticked with and sends its state with its updates.
// Used by the game tests and the game fuzz targets.
#pragma once

#include <vector>

#include "game/gameBase.h"
#include "game/gameConnection.h"
#include "game/shapeBase.h"
#include "support/connectionPair.h"

namespace gameTest
{
/// A shape data block (no shape file) with one field of its own.
class TestGameData : public ShapeBaseData
{
   typedef ShapeBaseData Parent;

public:
   S32 speed = 0;
   void packData(BitStream* stream) override;
   void unpackData(BitStream* stream) override;
   static void initPersistFields();
   DECLARE_CONOBJECT(TestGameData);
};

/// A shape that records ticks and moves; its update carries its position
/// and forward total (the mask bit above ShapeBase's).
class TestShape : public ShapeBase
{
   typedef ShapeBase Parent;

public:
   static constexpr U32 StateMask = ShapeBase::NextFreeMask;
   std::vector<Move> moves;
   U32 ticks = 0;
   F32 forward = 0;
   /// What getVelocity answers (the shape base itself has none).
   Point3F velocity;

   TestShape();
   /// Marks it a ghost before registration (as the ghosting layer does).
   void forceGhost() { mNetFlags = IsGhost; }
   void processTick(const Move* move) override;
   Point3F getVelocity() const override { return velocity; }
   U32 packUpdate(NetConnection* connection, U32 mask, BitStream* stream) override;
   void unpackUpdate(NetConnection* connection, BitStream* stream) override;
   void writePacketData(GameConnection* connection, BitStream* stream) override;
   void readPacketData(GameConnection* connection, BitStream* stream) override;
   U32 getPacketDataChecksum(GameConnection* connection) override;
   /// Counts the explosions, then explodes.
   void explode() override;
   U32 explosions = 0;
   /// Counts the recoils and tells the data block's "onImageRecoil" (slot, recoil).
   void onImageRecoil(U32 slot, S32 recoil) override;
   U32 recoils = 0;
   S32 lastRecoil = 0;

   // What the shape base keeps to itself.
   U32 getThreadDirtyMask() const { return mThreadDirtyMask; }
   void clearThreadDirtyMask() { mThreadDirtyMask = 0; }
   /// What a sound would do to its slot (no operation plays one yet).
   void setSoundSlot(U32 slot, bool play, U32 profileId)
   {
      mSoundThreads[slot] = {play, profileId};
      mSoundDirtyMask |= 1u << slot;
      setMaskBits(SoundSlotsMask);
   }
   const SoundSlot& getSoundSlot(U32 slot) const { return mSoundThreads[slot]; }
   U32 getImageDirtyMask() const { return mImageDirtyMask; }
   bool stationary(S32 node) const { return isNodeStationary(node); }
   /// -1 without the thread.
   F32 getDamageThreadPosition() const;
   F32 getHulkThreadPosition() const;
   DECLARE_CONOBJECT(TestShape);
};

/// A shape that levels up as characters do: from its level row (or the
/// highest row) once its experience reaches the row's and the row's level
/// is above its own.
class LevelingShape : public TestShape
{
   typedef TestShape Parent;

public:
   bool checkLevelUp() override;
   DECLARE_CONOBJECT(LevelingShape);
};

/// Console, tagged strings, simulation, move variables and scene graphs,
/// for programs without the test fixture (the fuzz targets).
void startGameWorld();
void stopGameWorld();
/// A registered data block in the data-block group (named when given);
/// null when its id or its registration was refused.
TestGameData* makeTestData(const char* name = nullptr);
/// A registered shape of data in the server scene at position.
TestShape* makeTestShape(TestGameData* data, const Point3F& position = {});
/// A local pair of game connections; false when connectLocal failed.
bool connectGamePair(GameConnection*& client, GameConnection*& server);
/// Frames of ms: server ticks, server packets, simulation, client ticks, client packets.
void runFrames(int count, U32 ms = 32);
/// Both process lists emptied and a local pair made; false when it could not be.
bool startLocalPair(testSupport::LocalPair& pair);
} // namespace gameTest
