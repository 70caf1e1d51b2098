// Character tests, benchmarks and fuzz targets: the demo's character shape,
// a physics floor, character data blocks and characters, a character whose
// inner values tests may set, and frames that step physics as the game's do.
#pragma once

#include <memory>
#include <vector>

#include "collision/odeTriMesh.h"
#include "game/player.h"
#include "shapeWriter.h"

class TSShapeInstance;

namespace playerTest
{
/// Where the character shape is filed in the resource dictionary.
constexpr const char* CharacterPath = "playerFiles/character.dts";

/// The demo's character (game/quorl/data/shapes/character.txt).
shapeWriter::ShapeDesc characterShape();
/// The character shape filed under CharacterPath once (the dictionary holds
/// it for the program's life); false when it does not read back.
bool fileCharacterShape();

/// A triangle-mesh floor: the collision fixture's 10 x 10 "floor" (and its
/// small "pillar" wall at x = 1 - 1.0 .. 1.0 in y) at a place, in the physics
/// world while it exists. The bridge must be running.
class Floor
{
public:
   explicit Floor(const Point3F& place);
   /// The collision meshes of desc's shape at place instead.
   Floor(const Point3F& place, const shapeWriter::ShapeDesc& desc);
   ~Floor();
   Floor(const Floor&) = delete;
   Floor& operator=(const Floor&) = delete;

private:
   std::unique_ptr<TSShape> mShape;
   std::unique_ptr<TSShapeInstance> mInstance;
   std::unique_ptr<SceneObject> mOwner;
   OdeTriMesh mMesh;
};

/// A stone box: its half sizes and its centre.
struct Block
{
   Point3F half;
   Point3F centre;
};

/// A square terrain quad of half size half at z = 0 (every face "terrain"),
/// with the blocks in stone: a Floor's shape for open ground.
shapeWriter::ShapeDesc groundShape(F32 half, const std::vector<Block>& blocks = {});

/// A character whose inner values a test may set.
class TestPlayer : public Player
{
public:
   /// A client object before registration (as the ghosting layer makes it),
   /// mirroring server when given.
   void makeGhostOf(Player* server)
   {
      mNetFlags = IsGhost;
      setServerObject(server);
   }
   using Player::mAnimState;
   using Player::mChangeableAnimReverse;
   using Player::mCurrentMountPropName;
   using Player::mFacePartNames;
   using Player::mHitCounter;
   using Player::mInCombat;
   using Player::mIsSummon;
   using Player::mLeftFacePartCount;
   using Player::mOpponent;
   using Player::mPendingContactNotify;
   using Player::mRightFacePartCount;
   using Player::mSelected;
   using Player::mSelectedFriendly;
   using Player::mSelectionRingMode;
   using Player::mSpeechArg1;
   using Player::mStunned;
   using Player::mTargetProp;
   using Player::mThrownItem;
   using Player::mBloodyFootprints;
   using Player::findLevelRow;
   using Player::mFootprintBloodSource;
   using Player::mForcedVelocity;
   using Player::mForcedVelocityTime;
   U32 bloodDroplets = 0;

protected:
   void startBloodDroplets() override { bloodDroplets++; }
};

/// A data block on the character shape (its box 0.6 x 0.6 x 1.8), named
/// when given, preloaded for the server; null (after the failure) when refused.
PlayerData* makeCharacterData(const char* name = nullptr);
/// A registered server character on data standing at position (TestPlayer).
TestPlayer* makeCharacter(PlayerData* data, const Point3F& position);
/// A client object of server made and added as the ghosting layer would (it
/// pairs with server in its onAdd); null when it is refused.
TestPlayer* makeClientOf(Player* server);
/// The client object of a ghosted server character on a local pair, or none.
Player* ghostOf(NetConnection* serverEnd, NetConnection* clientEnd, Player* server);
/// Frames of ms as the game runs them: physics, then the process lists and packets.
void runWorldFrames(int count, U32 ms = 32);
} // namespace playerTest
