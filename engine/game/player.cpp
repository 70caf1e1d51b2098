// Player: construction, the global list, the pairing of the two copies,
// data-block binding, the server tick and the client frame.
#include "game/player.h"

#include <cfloat>

#include "console/console.h"
#include "console/consoleTypes.h"
#include "game/aiNavigator.h"
#include "game/cameraFX.h"
#include "game/combat/combatDirector.h"
#include "game/gameConnection.h"
#include "game/processList.h"
#include "game/shapeBaseText.h"
#include "math/mathUtils.h"
#include "platform/platform.h"
#include "sim/simBase.h"
#include "ts/tsShapeInstance.h"

IMPLEMENT_CO_NETOBJECT_V1(Player);

using ShapeBaseText::Int;

// Head of a list linked through mNextPlayer. Only server objects join it, in onAdd, and they leave
// it in onRemove.
Player* Player::smPlayerList = nullptr;
// The destructor clears this when it points to the dying object, so it does not dangle.
Player* Player::smPlayerCharacter = nullptr;

namespace
{
/// The HUD textures a character holds (the rings are drawn under it).
constexpr const char* ExclaimTextureName = "quorl/data/ui/hud/icon_exclaim";
constexpr const char* RingTopTextureName = "quorl/data/ui/hud/Healthring_top.png";
constexpr const char* SelectRingTextureName = "quorl/data/ui/hud/SelectRing.DDS";
constexpr const char* RingBarTextureName = "quorl/data/ui/hud/Healthring_bar.png";
constexpr const char* RingSelectTextureName = "quorl/data/ui/hud/Healthring_select.png";

// Turns a missing name into an empty string, since the result goes to a %s.
const char* nameOf(const SimObject* object) { return object->getName() ? object->getName() : ""; }

// A null shape gives -1, the same answer as a name the shape does not have.
S32 findNodeNamed(const TSShape* shape, const char* name) { return shape ? shape->findNodeByName(name) : -1; }
} // namespace

// ---- construction ----------------------------------------------------------------------------------

Player::Player()
{
   mTypeMask |= PlayerObjectType | CharacterTypeBit;
   addCategoryBits(CharacterCategories);
   addCollideBits(AttachedCollideBits);
   combatItemDistributor = adventureItemDistributor = StringTable::EmptyString;
   combatProxyPositionMarker = wanderingPathName = StringTable::EmptyString;
   mCurrentMountPropName = mAltCurrentMountPropName = mPersistentPropName = StringTable::EmptyString;
   for (StringTableEntry& name : mFacePartNames)
      name = StringTable::EmptyString;
   mShallowestContactDepth = FLT_MAX;
   for (S16& object : mMarkerObjects)
      object = -1;
   // Owned, and deleted in the destructor. processTick uses it without a null test, so it has to
   // exist for the player's whole life.
   mAttackWalk = new PlayerAttackWalk;
   mAttackWalk->setOwner(this);
}

Player::~Player()
{
   if (smPlayerCharacter == this)
      smPlayerCharacter = nullptr;
   // A character refused at registration never ran onRemove.
   if (mPhysicsBody || mCapsuleGeom)
      destroyPhysicsGeom();
   // Both navigators are owned too, so mNavigator and mParkedNavigator must not hold the same
   // object, or it would be deleted twice.
   delete mAttackWalk;
   delete mNavigator;
   delete mParkedNavigator;
}

void Player::initPersistFields()
{
   Parent::initPersistFields();
   addField("testAgainstThisGuyForCombat", TypeBool, Offset(testAgainstThisGuyForCombat, Player));
   addField("hasTaunted", TypeBool, Offset(hasTaunted, Player));
   addField("manualDeathAnimation", TypeBool, Offset(manualDeathAnimation, Player));
   addField("isHittingContactMask", TypeBool, Offset(isHittingContactMask, Player));
   addField("combatProximityRadius", TypeF32, Offset(combatProximityRadius, Player));
   addField("tauntProximityRadius", TypeF32, Offset(tauntProximityRadius, Player));
   addField("encounter", TypeSimObjectSmartPtr, Offset(mEncounter, Player));
   addField("combatItemDistributor", TypeString, Offset(combatItemDistributor, Player));
   addField("adventureItemDistributor", TypeString, Offset(adventureItemDistributor, Player));
   addField("combatProxyPositionMarker", TypeString, Offset(combatProxyPositionMarker, Player));
   addField("wanderingPathName", TypeString, Offset(wanderingPathName, Player));
   addField("spawnAsleep", TypeBool, Offset(spawnAsleep, Player));
   addField("numBleedEffects", TypeS32, Offset(numBleedEffects, Player));
   addField("stateChangeCallback", TypeBool, Offset(stateChangeCallback, Player));
}

// ---- pairing -----------------------------------------------------------------------------------------

Player* Player::getClientObject() { return isGhost() ? this : mClientObject; }

// Null for a server object, and for a ghost whose server object is absent or is not a Player.
Player* Player::getLinkedServer() const { return isGhost() ? dynamic_cast<Player*>(getServerObject()) : nullptr; }

// A server object returns itself and a ghost returns its linked server object. A ghost without a
// link returns itself, so the result is never null but may still be a ghost.
Player* Player::getServerPlayer()
{
   Player* object = this;
   while (object->isGhost())
   {
      Player* server = object->getLinkedServer();
      if (!server)
         break;
      object = server;
   }
   return object;
}

// ---- life ----------------------------------------------------------------------------------------------

bool Player::onAdd()
{
   // onNewDataBlock leaves mPlayerData null when it refuses a data block, and such a player is not
   // registered.
   if (!Parent::onAdd() || !mPlayerData)
      return false;
   if (isGhost())
   {
      // The first ghost to arrive becomes the server object's client object. A second one, or one
      // without a server object, is reported and still added, but stays unpaired.
      Player* server = getLinkedServer();
      if (!server)
         Con::errorf("Client player: %s (%i) doesn't have a valid server object pointer.", nameOf(this), S32(getId()));
      else if (server->mClientObject)
         Con::errorf("Server player: %s (%i) already is refrencing a client.", nameOf(server), S32(server->getId()));
      else
      {
         // This back pointer is what getClientObject returns on the server side; onRemove takes it
         // away again.
         server->mClientObject = this;
         // Characters of one kind do not play their idles in step.
         server->refreshAction(randomFloatInRange(0, 1));
      }
   }
   // The body is built from them.
   setTransform(getTransform());
   setScale(getScale());
   if (isServerObject())
      refreshAction(-1.0f);
   addToScene();
   setupOutlineMaterials();
   if (isServerObject())
   {
      // The script callback runs before the player joins the list, so a walk of smPlayerList made
      // from it does not meet this player yet.
      scriptOnAdd();
      mNextPlayer = smPlayerList;
      smPlayerList = this;
      return true;
   }
   if (mPlayerData->particleForce.active)
      ParticleForce::registerForce(this);
   // A named local keeps the formatted id alive for the whole script call.
   const Int id{S32(getId())};
   Con::executef(mDataBlock, 2, "onPlayerGhostCreated", id.text);
   return true;
}

void Player::onRemove()
{
   if (isServerObject())
   {
      // Walks the links themselves rather than the players, so removing the head needs no special
      // case. For A, B, C without B, link ends at A's mNextPlayer, which then receives C. A player
      // that never joined the list changes nothing.
      for (Player** link = &smPlayerList; *link; link = &(*link)->mNextPlayer)
         if (*link == this)
         {
            *link = mNextPlayer;
            break;
         }
      mNextPlayer = nullptr;
      scriptOnRemove();
   }
   removeFromScene();
   releaseEmitters();
   mOutlineMaterials.clear();
   mOutlineOn = false;
   if (isGhost())
   {
      if (Player* server = getLinkedServer())
      {
         // Only this ghost's own link is cleared. An unpaired second ghost must not cut the link
         // of the first, so that case is only reported.
         if (server->mClientObject == this)
            server->mClientObject = nullptr;
         else if (server->mClientObject)
            Con::errorf("Server player: %s (%i) is refrencing a different client.", nameOf(server),
                        S32(server->getId()));
      }
      // Also when the force was switched off meanwhile: the list must not keep it.
      if (ParticleForce::isRegistered(this))
         ParticleForce::unregisterForce(this);
   }
   Parent::onRemove();
}

bool Player::onNewDataBlock(GameBaseData* dataBlock)
{
   // The cast comes before the parent's binding, and a failure of either ends with a null
   // mPlayerData. The shape and its instance are used only after the parent has succeeded.
   mPlayerData = dynamic_cast<PlayerData*>(dataBlock);
   if (!mPlayerData || !Parent::onNewDataBlock(dataBlock))
   {
      mPlayerData = nullptr;
      return false;
   }
   const TSShape* shape = getShapeResource();
   const Point3F& box = mPlayerData->boundingBox;
   // A positive x selects the data block's box, centred on the origin in x and y and rising from z
   // = 0: a box of (1, 1, 2) spans (-0.5, -0.5, 0) to (0.5, 0.5, 2). Otherwise the shape's bounds
   // are used, and with neither the object box stays as it was.
   if (box.x > 0)
      mObjBox = {{-box.x / 2, -box.y / 2, 0}, {box.x / 2, box.y / 2, box.z}};
   else if (shape)
   {
      // The y range serves for x too: the character's footprint is square.
      const Box3F& bounds = shape->bounds;
      // A shape reaching from -0.4 to 0.6 in y gets the same range in x, whatever its real width.
      mObjBox = {{bounds.min.y, bounds.min.y, bounds.min.z}, {bounds.max.y, bounds.max.y, bounds.max.z}};
   }
   // The world box derives from mObjBox, so it has to follow each change made above.
   resetWorldBox();

   if (isGhost() && mShapeInstance)
   {
      // The instance is new: so is its action thread, on which nothing plays yet.
      mActionThread = mShapeInstance->createThread();
      mActionIndex = NoAction;
   }
   if (isServerObject())
   {
      // Kept so that announceStateChange can be told the state being left after mAnimState already
      // holds the new one.
      const S32 old = mAnimState;
      mAnimState = IdleState;
      announceStateChange(old);
      refreshAction(-1.0f);
      if (mPlayerData->lowPriorityContext)
      {
         // The mask on the next call stops the bit cleared here from returning with
         // LivingCategories.
         clearCategoryBits(GameBaseCategoryBit);
         addCategoryBits(LivingCategories & ~GameBaseCategoryBit);
      }
   }
   if (mPlayerData->hairPivot[0])
      mHairPivotNode = findNodeNamed(shape, mPlayerData->hairPivot);
   // The face turns with the viewing side as the pivot node animates.
   if (isGhost() && mShapeInstance && mHairPivotNode >= 0)
   {
      // The lambda captures nothing, because the player reaches it through the data pointer. That
      // pointer must be set to a Player, as the cast back does no check.
      mShapeInstance->nodeCallback = [](TSShapeInstance*, Matrix4F& transform, S32, void* data) {
         static_cast<Player*>(data)->updateFacePartsForView(transform);
      };
      mShapeInstance->nodeCallbackData = this;
      // Only the pivot node is flagged for the callback.
      mShapeInstance->setNodeControlFlags(U32(mHairPivotNode), TSShapeInstance::MaskNodeCallback);
   }
   findFaceParts();
   findMarkerObjects();
   mItemSet.buildFromShape(mShapeInstance);
   if (isServerObject() && mItemSet.getItemCount() > 0)
      setMaskBits(AppearanceMask);
   // Only a client draws the rings; the server holds no textures.
   if (isGhost())
   {
      mExclaimTexture = TextureRef(ExclaimTextureName, TextureType::Mesh);
      mRingTopTexture = TextureRef(RingTopTextureName, TextureType::Mesh);
      mSelectRingTexture = TextureRef(SelectRingTextureName, TextureType::Mesh);
      mRingBarTexture = TextureRef(RingBarTextureName, TextureType::Mesh);
      mRingSelectTexture = TextureRef(RingSelectTextureName, TextureType::Mesh);
   }
   mRingStartTime = Platform::getVirtualMilliseconds();
   mRootNode = findNodeNamed(shape, "root_JNT");
   mRightFootNode = findNodeNamed(shape, "Rfoot_JNT");
   mLeftFootNode = findNodeNamed(shape, "Lfoot_JNT");
   mBehaviourModifier = Sim::findObject("DefaultAIBehaviour");
   scriptOnNewDataBlock();
   return true;
}

void Player::findFaceParts()
{
   // A rebinding starts the lists again: they hold at most eight each.
   mRightFacePartCount = mLeftFacePartCount = 0;
   if (!mShapeInstance)
      return;
   // Empty names and names the shape lacks are skipped, so the results are packed: if the first
   // name is object 3, the second is empty and the third is object 7, the list is 3, 7 with a
   // count of 2. The pointer difference turns a found object into its index in meshObjects, which
   // fits this shape instance only.
   auto collect = [this](const StringTableEntry* names, S32* objects, U32& count) {
      for (U32 i = 0; i < PlayerData::FaceParts; i++)
         if (names[i][0])
            if (const TSShapeInstance::MeshObjectInstance* object = mShapeInstance->findObjectByName(names[i]))
               objects[count++] = S32(object - mShapeInstance->meshObjects.data());
   };
   collect(mPlayerData->rightFacePart, mRightFacePartObjects, mRightFacePartCount);
   collect(mPlayerData->leftFacePart, mLeftFacePartObjects, mLeftFacePartCount);
}

// Points into the data block, so players that share a block share the force; null until one is
// bound.
ParticleForce* Player::getParticleForce() const { return mPlayerData ? &mPlayerData->particleForce : nullptr; }

F32 Player::getUpdatePriority(CameraScopeQuery* query, U32 updateMask, S32 updateSkips)
{
   // Party members get a fixed priority, whatever the query, mask or skip count.
   return mInParty ? 10.0f : Parent::getUpdatePriority(query, updateMask, updateSkips);
}

// ---- ticks and frames -------------------------------------------------------------------------------

void Player::processTick(const Move* move)
{
   if (ProcessList::isPaused())
      return;
   Parent::processTick(move);
   if (isGhost())
   {
      // The qualified call goes straight to SceneObject's version and bypasses overrides in the
      // classes between. A ghost returns afterwards, so everything below runs on the server object
      // alone.
      if (Player* server = getLinkedServer())
         SceneObject::setTransform(server->getTransform());
      return;
   }
   if (!mPlayerData)
      return;
   if (mAttackWalk->isActive())
      mAttackWalk->update();
   // Outside combat the navigator steers. The destination is asked for first and used only if the
   // navigator then says to move.
   if (mNavigator && !mInCombat)
   {
      const Point3F destination = mNavigator->getNextDestination(this);
      if (mNavigator->shouldMove())
         setMoveDestination(destination, false, false);
   }
   if (this == smPlayerCharacter)
   {
      const CombatDirector* director = CombatDirector::current;
      // A new fight is looked for only while this character is not fighting, no director reports
      // active combat and scripts have not set the variable. The director may be null.
      if (!mInCombat && !(director && director->combatActive) && !Con::getBoolVariable("quorl::noCombat"))
         testForCombatProximity();
   }
   // A walking pedestrian stops for the player's party.
   else if (mPlayerData->isPedestrian && mAnimState == MoveState && testForPartyProximity())
   {
      // The callback comes last, so the script finds the pedestrian already parked, idle and with
      // its navigator reset.
      parkBody(false);
      goIdle();
      if (mNavigator)
         mNavigator->reset(nullptr);
      scriptCallback("onStoppedByProximity");
   }
   checkActionFinished();
   updateLifeCategories();
}

// Compares hit points with the category bits and acts only where they disagree. Hit points below 1
// count as dead: a living character that drops to 0 becomes walk-through, and one raised to 1 or
// more gets back the living category that suits its data block.
void Player::updateLifeCategories()
{
   const U32 bits = getCategoryBits();
   if (mStats.hitPoints < 1 && (bits & LivingCategories))
      setCategoryBits((bits & ~DeadClearedCategories) | WalkThroughCategory);
   else if (mStats.hitPoints >= 1 && !(bits & LivingCategories))
      setCategoryBits((bits & ~WalkThroughCategory) |
                      (mPlayerData->lowPriorityContext ? LowPriorityLivingCategory : LivingCategory));
}

void Player::advanceTime(F32 dt)
{
   if (ProcessList::isPaused())
      return;
   Parent::advanceTime(dt);
   // A ghost without its server object gets the parent's frame work and nothing more.
   if (isGhost() && !getLinkedServer())
      return;
   checkAnimationDone(dt);
   processAnimationTriggers();
   updateClientPhysicsBox();
   updateSpeechBubble();
   // Seconds become whole milliseconds and the fraction is dropped: 0.0165 s counts as 16.
   advanceSprays(U32(dt * 1000.0f));
   // The camera effects manager is shared, so only the player under this client's control advances
   // it; otherwise it would be updated once for each player in a frame. Without a server
   // connection the cast gives null and the step is skipped.
   GameConnection* connection = dynamic_cast<GameConnection*>(NetConnection::getServerConnection());
   if (connection && connection->getControlObject() == this)
      gCameraFXManager.update(dt);
}

// The delta goes to the parent only. For a linked ghost the server object's transform then
// replaces whatever place the parent chose, so nothing is blended here.
void Player::interpolateTick(F32 delta)
{
   Parent::interpolateTick(delta);
   if (ProcessList::isPaused() || !isGhost())
      return;
   // Both copies live in one process: the ghost stands where its server object stands.
   if (Player* server = getLinkedServer())
      SceneObject::setTransform(server->getTransform());
}
