/*
 * Defines the datablock that holds a character's movement limits, effects, sounds and damage
 * settings, and carries it from script to the clients. Script fills the fields registered in
 * initPersistFields; packData and unpackData then run the same transfer template with a writer or
 * a reader, so one list fixes the wire order for both directions. References to other datablocks
 * travel as ids and stay ids until preload looks them up. Preload also clamps values, matches
 * action names to the shape's sequences and, on a client, loads the billboard textures. Received
 * values are bounded right after the read, before preload uses them.
 */
#include "game/playerData.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <strings.h>

#include "console/console.h"
#include "console/consoleTypes.h"
#include "core/bitStream.h"
#include "game/decalManager.h"
#include "game/particleEmitter.h"
#include "math/mRandom.h"
#include "math/mathTypes.h"
#include "sim/simBase.h"
#include "ts/tsShape.h"

IMPLEMENT_CO_DATABLOCK_V1(PlayerData);
IMPLEMENT_CO_DATABLOCK_V1(CrapPlayerData);

// The position in this list is the action's index in actionList, and the text is the sequence name
// looked up in the shape. Moving an entry renumbers the actions after it. The list has to fill
// MaxActions entries, because a shorter one would leave null names at the end for buildActionTable
// to look up.
const char* const PlayerData::ActionNames[MaxActions] = {
   "root",           "root2",           "root3",           "root4",
   "combatroot",     "combatroot2",     "combatroot3",     "combatroot4",
   "combatidle",     "combatidle2",     "combatidle3",     "combatidle4",
   "stun",
   "run",            "run2",            "run3",            "run4",
   "attack",         "anticipate",      "powerup",
   "specialAttack1", "specialAttack2",  "specialAttack3",  "specialAttack4", "specialAttack5",
   "teamUpAll",      "teamUpUlmarVesk", "teamUpCrapUlmar", "teamUpCrapVesk",
   "victory1",       "victory2",        "victory3",
   "getUp",          "talk",            "throw",           "resolve",         "block",
   "hit",            "hit2",            "hit3",            "hit4",
   "combatidlehit",  "combatidlehit2",  "combatidlehit3",  "combatidlehit4",
   "death",
   "manualAnim0",    "manualAnim1",     "manualAnim2",     "manualAnim3",
};

namespace
{
constexpr U32 BlockIdBits = GameBase::DataBlockIdBits;
/// The scale of the compressed points of the wire layout.
constexpr F32 PointScale = 0.01f;
// Looked up by name in the constructor, so it fills blood decal slot 0 just when that datablock
// already exists by then.
constexpr const char* DefaultBloodDecal = "BloodSplatterData";
// The shape node whose index preload keeps in shadowNode.
constexpr const char* ShadowNodeName = "Bip01 Pelvis";
// The groups of four are filled and bounded by one loop each.
static_assert(PlayerData::Billboards == PlayerData::MotionTrails && PlayerData::ConstantParticles == PlayerData::MotionTrails);

// Null and empty both count as not set.
bool isSet(StringTableEntry name) { return name && name[0]; }

/// Writes the wire layout (transfer's IO for packData).
struct WireWriter
{
   // The writer's methods take references they do not change, because transfer calls writer and
   // reader with the same expressions. A method added here needs a twin in WireReader that
   // consumes exactly the same bits.
   BitStream* s;
   void flag(bool& v) { s->writeFlag(v); }
   template <class T> void raw(T& v) { s->write(v); }
   // Just the low count bits are sent, so a larger value would arrive changed. The caller has to
   // keep the value in range first.
   void bits(S32& v, U32 count) { s->writeInt(v, S32(count)); }
   void string(StringTableEntry& v) { s->writeString(v, S32(ShapeBaseData::MaxNameLength)); }
   // The compressed form is lossy, and the reader has to use the same scale. Values that must
   // arrive exactly go through raw instead.
   void point(Point3F& v) { s->writeCompressedPoint(v, PointScale); }
   void color(ColorF& v) { s->writeColorF(v); }
   void color(ColorI& v) { s->writeColorI(v); }
   /// A flag, then the id less 3 in 12 bits; a block never resolved passes its id on as it came.
   template <class T> void reference(T* block, U32& id)
   {
      // The block's own id comes first because the id members are filled by the reader, not by
      // script: where script set the pointer, the stored id says nothing about it.
      const U32 sent = block ? block->getId() : id;
      // writeFlag returns the flag it wrote, so the id follows just when there is one. Block id
      // 10, for example, goes out as 7, and no reference costs a single bit.
      if (s->writeFlag(SimDataBlock::isDataBlockId(sent)))
         s->writeInt(S32(sent - SimDataBlock::FirstDataBlockId), S32(BlockIdBits));
   }
};

/// Reads the wire layout (transfer's IO for unpackData).
struct WireReader
{
   BitStream* s;
   void flag(bool& v) { v = s->readFlag(); }
   template <class T> void raw(T& v) { s->read(&v); }
   void bits(S32& v, U32 count) { v = s->readInt(S32(count)); }
   void string(StringTableEntry& v) { v = s->readInternedString(); }
   void point(Point3F& v) { s->readCompressedPoint(&v, PointScale); }
   void color(ColorF& v) { s->readColorF(&v); }
   void color(ColorI& v) { s->readColorI(&v); }
   /// The id stays until the client's preload resolves it; the block is none until then.
   template <class T> void reference(T*& block, U32& id)
   {
      // Clearing matters because the constructor may have put the default decal in slot 0. Preload
      // resolves ids for empty pointers alone, so a leftover default would hide the block the
      // server named.
      block = nullptr;
      // 0 means no reference, which is what resolveReferences tests for. A received 7 becomes id
      // 10 again.
      id = s->readFlag() ? U32(s->readInt(S32(BlockIdBits))) + SimDataBlock::FirstDataBlockId : 0;
   }
};

/// The referenced block of class T with that id, or none (after the error naming the field).
template <class T> T* resolveReference(U32 id, const char* field)
{
   // The id may name an object of another class. The cast turns that into null, just like an id
   // that finds nothing, so the block is not used as the wrong type.
   T* block = dynamic_cast<T*>(Sim::findObject(id));
   if (!block)
      Con::errorf(ConsoleTypeGeneral, "PlayerData::preload - Invalid packet, bad datablockId(%s): 0x%x", field, id);
   // After an error this is null: the caller stores it and the load goes on without that block.
   return block;
}

/// A received texture name that is not a plain data path becomes "", with an error.
void dropRefusedTextureName(StringTableEntry& name)
{
   if (ShapeBaseData::isLoadableName(name))
      return;
   // Logged before the name is replaced, since the message needs the refused text.
   Con::errorf("PlayerData: refused the texture name \"%s\" from the server", name);
   name = StringTable::EmptyString;
}

/// The names of the persistent fields made from a format (interned, as fields keep them).
const char* fieldName(const char* format, U32 i)
{
   // snprintf cuts off anything beyond 63 characters, and two names that differ only after that
   // point would become one field. The longest name made now,
   // genericParticleAttackUseNodeOrientation4, has 40.
   char name[64];
   std::snprintf(name, sizeof(name), format, i);
   // Interning also gives the text a lifetime beyond this stack buffer.
   return StringTable::insert(name);
}
} // namespace

// ---- construction and fields ---------------------------------------------------------------

PlayerData::PlayerData()
{
   // The string fields start as the interned empty string and not as null, because transfer hands
   // them to the stream without a check.
   const StringTableEntry empty = StringTable::EmptyString;
   gameStateFieldName = hairPivot = meleeHitEffect = meleeDINGEffect = genericHitNode = empty;
   damageCrapItems = unhurtItemTypes = bloodyItemTypes = boneItemTypes = stumpItemTypes = attackSound = empty;
   std::fill(std::begin(weaponName), std::end(weaponName), empty);
   std::fill(std::begin(genericItemTypes), std::end(genericItemTypes), empty);
   std::fill(std::begin(leftFacePart), std::end(leftFacePart), empty);
   std::fill(std::begin(rightFacePart), std::end(rightFacePart), empty);
   std::fill(std::begin(colorAdjustments), std::end(colorAdjustments), empty);
   // One bound serves all ten arrays. The billboard and constant particle arrays fit because the
   // static_assert above ties their sizes to MotionTrails; an array of another size needs its own
   // loop.
   for (StringTableEntry* trail : {motionNode0, motionNode1, motionTextureName, weaponMotionNode0, weaponMotionNode1,
                                   weaponMotionTextureName, billboardNodeName, billboardTextureName,
                                   constantParticleDataName, constantParticleNodeName})
      std::fill(trail, trail + MotionTrails, empty);
   for (StringTableEntry* sounds : {combatSound, interruptibleSound})
      std::fill(sounds, sounds + CombatSounds, empty);
   std::fill(std::begin(combatHitSound), std::end(combatHitSound), empty);
   std::fill(std::begin(combatBlockSound), std::end(combatBlockSound), empty);
   for (AttackEffect& effect : attackEffects)
      effect.effect = effect.node = empty;
   // Constant particles point up the z axis unless script gives a direction.
   for (Point3F& direction : constantParticleDirection)
      direction = {0, 0, 1};
   const ColorI white{255, 255, 255, 255};
   for (ColorI* colours : {motionColor, weaponMotionColor, billboardColor})
      std::fill(colours, colours + MotionTrails, white);

   // These are names, not pointers, so the emitters need not exist yet when this block is
   // constructed.
   bloodName = bloodDropletName = StringTable::insert("BloodEmitter");
   bloodGeyserName = StringTable::insert("BloodEmitter3");
   bloodSpraybackName = StringTable::insert("BloodEmitter2");
   bloodPoolDecal = StringTable::insert("BloodPoolData");
   defaultHitJoint = bloodPoolNode = StringTable::insert("neck_JNT");
   // An alpha above 0 is what marks a blood colour as set. A block that sets none therefore still
   // has this one.
   bloodColor[0] = {0.294f, 0.022f, 0.052f, 1.0f};
   // Zero alpha ends the count in getBloodColorCount, so the unused slots are not drawn at random.
   for (U32 i = 1; i < BloodColors; i++)
      bloodColor[i] = {0, 0, 0, 0};
   bloodDecalData[0] = dynamic_cast<DecalData*>(Sim::findObject(DefaultBloodDecal));

   // The shape base's values for characters.
   shadowEnable = shadowCanMove = shadowCanAnimate = true;
   // These members belong to the base class, so they are assigned in the body, after its
   // constructor has run. Script values assigned later replace them in turn.
   mass = 9.0f;
   maxEnergy = 60.0f;
   genericShadowLevel = 0.4f;
   noShadowLevel = 0.01f;
}

PlayerData::~PlayerData() = default;

void PlayerData::initPersistFields()
{
   // Registers the inherited fields first, so a script block can set those of the shape base as
   // well.
   Parent::initPersistFields();

   // The quoted name is what scripts write, and the console stores the value through the offset.
   // The type given has to match the member, or the store would write the wrong kind or number of
   // bytes.
   addField("renderFirstPerson", TypeBool, Offset(renderFirstPerson, PlayerData));
   // Preload fits this to the bounding box, so a script value outside that range does not survive.
   addField("pickupRadius", TypeF32, Offset(pickupRadius, PlayerData));
   addField("minLookAngle", TypeF32, Offset(minLookAngle, PlayerData));
   addField("maxLookAngle", TypeF32, Offset(maxLookAngle, PlayerData));
   addField("maxFreelookAngle", TypeF32, Offset(maxFreelookAngle, PlayerData));
   addField("maxTimeScale", TypeF32, Offset(maxTimeScale, PlayerData));
   addField("maxStepHeight", TypeF32, Offset(maxStepHeight, PlayerData));
   addField("runForce", TypeF32, Offset(runForce, PlayerData));
   addField("runEnergyDrain", TypeF32, Offset(runEnergyDrain, PlayerData));
   addField("minRunEnergy", TypeF32, Offset(minRunEnergy, PlayerData));
   addField("maxForwardSpeed", TypeF32, Offset(maxForwardSpeed, PlayerData));
   addField("maxForwardAcceleration", TypeF32, Offset(maxForwardAcceleration, PlayerData));
   addField("runSurfaceAngle", TypeF32, Offset(runSurfaceAngle, PlayerData));
   addField("minImpactSpeed", TypeF32, Offset(minImpactSpeed, PlayerData));
   addField("recoverDelay", TypeS32, Offset(recoverDelay, PlayerData));
   addField("recoverRunForceScale", TypeF32, Offset(recoverRunForceScale, PlayerData));
   addField("jumpForce", TypeF32, Offset(jumpForce, PlayerData));
   addField("jumpEnergyDrain", TypeF32, Offset(jumpEnergyDrain, PlayerData));
   addField("minJumpEnergy", TypeF32, Offset(minJumpEnergy, PlayerData));
   addField("minJumpSpeed", TypeF32, Offset(minJumpSpeed, PlayerData));
   addField("maxJumpSpeed", TypeF32, Offset(maxJumpSpeed, PlayerData));
   addField("jumpSurfaceAngle", TypeF32, Offset(jumpSurfaceAngle, PlayerData));
   addField("jumpDelay", TypeS32, Offset(jumpDelay, PlayerData));
   addField("locomotionPriority", TypeS32, Offset(locomotionPriority, PlayerData));
   addField("groundCollisionOnly", TypeBool, Offset(groundCollisionOnly, PlayerData));
   addField("boundingBox", TypePoint3F, Offset(boundingBox, PlayerData));
   addField("boxHeadPercentage", TypeF32, Offset(boxHeadPercentage, PlayerData));
   addField("boxTorsoPercentage", TypeF32, Offset(boxTorsoPercentage, PlayerData));
   addField("boxHeadLeftPercentage", TypeS32, Offset(boxHeadLeftPercentage, PlayerData));
   addField("boxHeadRightPercentage", TypeS32, Offset(boxHeadRightPercentage, PlayerData));
   addField("boxHeadBackPercentage", TypeS32, Offset(boxHeadBackPercentage, PlayerData));
   addField("boxHeadFrontPercentage", TypeS32, Offset(boxHeadFrontPercentage, PlayerData));
   addField("horizMaxSpeed", TypeF32, Offset(horizMaxSpeed, PlayerData));
   addField("horizResistSpeed", TypeF32, Offset(horizResistSpeed, PlayerData));
   addField("horizResistFactor", TypeF32, Offset(horizResistFactor, PlayerData));
   addField("upMaxSpeed", TypeF32, Offset(upMaxSpeed, PlayerData));
   addField("upResistSpeed", TypeF32, Offset(upResistSpeed, PlayerData));
   addField("upResistFactor", TypeF32, Offset(upResistFactor, PlayerData));
   // Script sets the pointer itself; mDecalDataId is filled on the receiving side.
   addField("decalData", TypeDecalDataPtr, Offset(decalData, PlayerData));
   addField("decalOffset", TypeF32, Offset(decalOffset, PlayerData));
   addField("dustEmitter", TypeNewParticleEmitterDataBlockPtr, Offset(dustEmitter, PlayerData));
   addField("groundImpactMinSpeed", TypeF32, Offset(groundImpactMinSpeed, PlayerData));
   addField("groundImpactShakeFreq", TypePoint3F, Offset(groundImpactShakeFreq, PlayerData));
   addField("groundImpactShakeAmp", TypePoint3F, Offset(groundImpactShakeAmp, PlayerData));
   addField("groundImpactShakeDuration", TypeF32, Offset(groundImpactShakeDuration, PlayerData));
   addField("groundImpactShakeFalloff", TypeF32, Offset(groundImpactShakeFalloff, PlayerData));
   addField("bubbleOffset", TypePoint3F, Offset(bubbleOffset, PlayerData));
   addField("somethingToSayOffset", TypePoint3F, Offset(somethingToSayOffset, PlayerData));
   addField("somethingToSayScale", TypeF32, Offset(somethingToSayScale, PlayerData));
   addField("gameStateFieldName", TypeString, Offset(gameStateFieldName, PlayerData));
   // The count makes this an indexed field, so script writes weaponName[0], weaponName[1] and so
   // on, up to WeaponNames - 1.
   addField("weaponName", TypeString, Offset(weaponName, PlayerData), WeaponNames);
   addField("bloodName", TypeString, Offset(bloodName, PlayerData));
   addField("defaultHitJoint", TypeString, Offset(defaultHitJoint, PlayerData));
   addField("bloodColor", TypeColorF, Offset(bloodColor, PlayerData), BloodColors);
   addField("bloodDecalData", TypeDecalDataPtr, Offset(bloodDecalData, PlayerData), BloodDecals);
   addField("bloodGeyserName", TypeString, Offset(bloodGeyserName, PlayerData));
   addField("bloodSpraybackName", TypeString, Offset(bloodSpraybackName, PlayerData));
   addField("bloodDropletName", TypeString, Offset(bloodDropletName, PlayerData));
   addField("bloodPoolDecal", TypeString, Offset(bloodPoolDecal, PlayerData));
   addField("bloodPoolNode", TypeString, Offset(bloodPoolNode, PlayerData));
   addField("hairPivot", TypeString, Offset(hairPivot, PlayerData));
   addField("pivotAngle", TypeF32, Offset(pivotAngle, PlayerData));
   addField("leftFacePart", TypeString, Offset(leftFacePart, PlayerData), FaceParts);
   addField("rightFacePart", TypeString, Offset(rightFacePart, PlayerData), FaceParts);
   addField("meleeHitEffect", TypeString, Offset(meleeHitEffect, PlayerData));
   addField("meleeDINGEffect", TypeString, Offset(meleeDINGEffect, PlayerData));
   addField("genericHitNode", TypeString, Offset(genericHitNode, PlayerData));
   // Effect 1 has the plain names, effects 2 to 4 the names with their number.
   for (U32 e = 0; e < AttackEffects; e++)
   {
      // The byte distance from effect 1 to effect e + 1. Adding it to a member's offset in element
      // 0 reaches the same member of element e, since array elements lie next to each other.
      const U32 at = e * sizeof(AttackEffect);
      // For e = 1 the base genericParticleAttackEffect becomes the format
      // genericParticleAttackEffect%u and then the name genericParticleAttackEffect2. The plain
      // name is a literal and needs no interning.
      auto name = [e](const char* base) { return e == 0 ? base : fieldName((std::string(base) + "%u").c_str(), e + 1); };
      addField(name("genericParticleAttackEffect"), TypeString, Offset(attackEffects[0].effect, PlayerData) + at);
      addField(name("genericParticleAttackNode"), TypeString, Offset(attackEffects[0].node, PlayerData) + at);
      addField(name("genericParticleAttackNodeOffset"), TypePoint3F,
               Offset(attackEffects[0].nodeOffset, PlayerData) + at);
      addField(name("genericParticleAttackDirection"), TypePoint3F,
               Offset(attackEffects[0].direction, PlayerData) + at);
      addField(name("genericParticleAttackUseNodeOrientation"), TypeBool,
               Offset(attackEffects[0].useNodeOrientation, PlayerData) + at);
      addField(name("genericParticleAttackOrientToTarget"), TypeBool,
               Offset(attackEffects[0].orientToTarget, PlayerData) + at);
      addField(name("genericParticleAttackUseBloodColor"), TypeBool,
               Offset(attackEffects[0].useBloodColor, PlayerData) + at);
   }
   addField("shakeDuration", TypeF32, Offset(shakeDuration, PlayerData));
   addField("shakeFrequency", TypeF32, Offset(shakeFrequency, PlayerData));
   addField("shakeAmplitude", TypeF32, Offset(shakeAmplitude, PlayerData));
   addField("shakeFalloff", TypeF32, Offset(shakeFalloff, PlayerData));
   addField("motionNode0", TypeString, Offset(motionNode0, PlayerData), MotionTrails);
   addField("motionNode1", TypeString, Offset(motionNode1, PlayerData), MotionTrails);
   addField("motionTextureName", TypeString, Offset(motionTextureName, PlayerData), MotionTrails);
   addField("motionLifetime", TypeF32, Offset(motionLifetime, PlayerData), MotionTrails);
   addField("motionColor", TypeColorI, Offset(motionColor, PlayerData), MotionTrails);
   addField("weaponMotionNode0", TypeString, Offset(weaponMotionNode0, PlayerData), MotionTrails);
   addField("weaponMotionNode1", TypeString, Offset(weaponMotionNode1, PlayerData), MotionTrails);
   addField("weaponMotionTextureName", TypeString, Offset(weaponMotionTextureName, PlayerData), MotionTrails);
   addField("weaponMotionLifetime", TypeF32, Offset(weaponMotionLifetime, PlayerData), MotionTrails);
   addField("weaponMotionColor", TypeColorI, Offset(weaponMotionColor, PlayerData), MotionTrails);
   addField("weaponMotionMountNumber", TypeS32, Offset(weaponMotionMountNumber, PlayerData), MotionTrails);
   addField("colorAdjustments", TypeString, Offset(colorAdjustments, PlayerData), ColorAdjustments);

   // A group stays open until the endGroup with the same name, so a field added in between lands
   // in it.
   addGroup("NPC_CRAP_Damage");
   addField("damageCrapItems", TypeString, Offset(damageCrapItems, PlayerData));
   addField("unhurtItemTypes", TypeString, Offset(unhurtItemTypes, PlayerData));
   addField("bloodyItemTypes", TypeString, Offset(bloodyItemTypes, PlayerData));
   addField("boneItemTypes", TypeString, Offset(boneItemTypes, PlayerData));
   addField("stumpItemTypes", TypeString, Offset(stumpItemTypes, PlayerData));
   // Script numbers these from 1 while the array starts at 0: genericItemTypes1 is element 0. The
   // elements are separate fields, not one indexed field. The bound of 4 matches the four elements
   // transfer sends by index.
   for (U32 i = 0; i < 4; i++)
      addField(fieldName("genericItemTypes%u", i + 1), TypeString,
               Offset(genericItemTypes, PlayerData) + i * sizeof(StringTableEntry));
   endGroup("NPC_CRAP_Damage");

   addField("attackSound", TypeString, Offset(attackSound, PlayerData));
   addField("healthMeterScale", TypeF32, Offset(healthMeterScale, PlayerData));
   addField("minInitiativePercentAdded", TypeF32, Offset(minInitiativePercentAdded, PlayerData));
   addField("maxInitiativePercentAdded", TypeF32, Offset(maxInitiativePercentAdded, PlayerData));
   addField("initiativeTime", TypeS32, Offset(initiativeTime, PlayerData));
   addField("unstunnable", TypeBool, Offset(unstunnable, PlayerData));
   addField("followAngle", TypeF32, Offset(followAngle, PlayerData));
   addField("isPedestrian", TypeBool, Offset(isPedestrian, PlayerData));
   addField("lowPriorityContext", TypeBool, Offset(lowPriorityContext, PlayerData));

   addGroup("billboards");
   addField("billboardNodeName", TypeString, Offset(billboardNodeName, PlayerData), Billboards);
   addField("billboardTextureName", TypeString, Offset(billboardTextureName, PlayerData), Billboards);
   addField("billboardNodeOffset", TypePoint3F, Offset(billboardNodeOffset, PlayerData), Billboards);
   addField("billboardOffsetToCamera", TypeF32, Offset(billboardOffsetToCamera, PlayerData), Billboards);
   addField("billboardClampZ", TypeBool, Offset(billboardClampZ, PlayerData), Billboards);
   addField("billboardClampAll", TypeBool, Offset(billboardClampAll, PlayerData), Billboards);
   addField("billboardColor", TypeColorI, Offset(billboardColor, PlayerData), Billboards);
   addField("billboardOverrideColor", TypeBool, Offset(billboardOverrideColor, PlayerData), Billboards);
   addField("billboardScaleX", TypeF32, Offset(billboardScaleX, PlayerData), Billboards);
   addField("billboardScaleZ", TypeF32, Offset(billboardScaleZ, PlayerData), Billboards);
   addField("billboardZRotation", TypeF32, Offset(billboardZRotation, PlayerData), Billboards);
   endGroup("billboards");

   addGroup("constantParticles");
   addField("constantParticleDataName", TypeString, Offset(constantParticleDataName, PlayerData), ConstantParticles);
   addField("constantParticleNodeName", TypeString, Offset(constantParticleNodeName, PlayerData), ConstantParticles);
   addField("constantParticleNodeOffset", TypePoint3F, Offset(constantParticleNodeOffset, PlayerData),
            ConstantParticles);
   addField("constantParticleDirection", TypePoint3F, Offset(constantParticleDirection, PlayerData),
            ConstantParticles);
   addField("constantParticleUseOrientation", TypeBool, Offset(constantParticleUseOrientation, PlayerData),
            ConstantParticles);
   endGroup("constantParticles");

   addGroup("particle force");
   addField("particleForceActive", TypeBool, Offset(particleForce.active, PlayerData));
   addField("particleForceReversed", TypeBool, Offset(particleForce.reversed, PlayerData));
   addField("particleForce2D", TypeBool, Offset(particleForce.is2D, PlayerData));
   addField("particleForceAmount", TypeF32, Offset(particleForce.amount, PlayerData));
   addField("particleForceRadius", TypeF32, Offset(particleForce.radius, PlayerData));
   endGroup("particle force");

   // These names count from 0, unlike genericItemTypes: combatSound0 is element 0. The number is
   // part of the field name, so script writes it without brackets.
   for (U32 i = 0; i < CombatSounds; i++)
   {
      addField(fieldName("combatSound%u", i), TypeString, Offset(combatSound, PlayerData) + i * sizeof(StringTableEntry));
      addField(fieldName("interruptibleSound%u", i), TypeString,
               Offset(interruptibleSound, PlayerData) + i * sizeof(StringTableEntry));
   }
   for (U32 i = 0; i < CombatHitSounds; i++)
   {
      addField(fieldName("combatHitSound%u", i), TypeString,
               Offset(combatHitSound, PlayerData) + i * sizeof(StringTableEntry));
      addField(fieldName("combatBlockSound%u", i), TypeString,
               Offset(combatBlockSound, PlayerData) + i * sizeof(StringTableEntry));
   }
}

// ---- transmission -------------------------------------------------------------------------------

template <class IO> void PlayerData::transfer(IO& io)
{
   // The order of these calls is the wire format. Adding, removing or moving one shifts each value
   // after it, so sender and receiver need the same list. A registered field that is not named
   // here, such as pickupRadius or unstunnable, is not carried by this method.
   io.flag(renderFirstPerson);
   // Pointers to the members, not copies, so that the reader can store through the same loop the
   // writer sends from.
   for (F32* f : {&minLookAngle, &maxLookAngle, &maxFreelookAngle, &maxTimeScale, &maxStepHeight, &runForce,
                  &runEnergyDrain, &minRunEnergy, &maxForwardSpeed, &maxForwardAcceleration, &runSurfaceAngle})
      io.raw(*f);
   io.flag(groundCollisionOnly);
   io.raw(recoverDelay);
   for (F32* f : {&recoverRunForceScale, &jumpForce, &jumpEnergyDrain, &minJumpEnergy, &minJumpSpeed,
                  &maxJumpSpeed, &jumpSurfaceAngle})
      io.raw(*f);
   // Sent in JumpDelayBits, unlike recoverDelay, which goes at full width. clampFields caps it at
   // MaxDelay during preload.
   io.bits(jumpDelay, JumpDelayBits);
   for (F32* f : {&horizMaxSpeed, &horizResistSpeed, &horizResistFactor, &upMaxSpeed, &upResistSpeed,
                  &upResistFactor, &minImpactSpeed})
      io.raw(*f);
   // These ids have no block member of their own, but they keep their place in the layout.
   // Dropping the loop would shift everything behind it.
   for (U32& id : mReservedIds)
   {
      // Being null, it makes the writer send the stored id. It has to be a named variable because
      // the reader's reference assigns to the pointer it is given.
      SimDataBlock* none = nullptr;
      io.reference(none, id);
   }
   // The box goes as three full floats and not through point, so client and server work with
   // exactly the same size.
   io.raw(boundingBox.x);
   io.raw(boundingBox.y);
   io.raw(boundingBox.z);
   // The writer prefers the pointer; the reader clears the pointer and fills the id for preload to
   // resolve.
   io.reference(decalData, mDecalDataId);
   io.raw(decalOffset);
   io.reference(dustEmitter, mDustEmitterId);
   io.point(bubbleOffset);
   io.point(somethingToSayOffset);
   io.raw(somethingToSayScale);
   io.raw(groundImpactMinSpeed);
   // Sent component by component at full precision, unlike the offsets above, which are
   // compressed.
   for (Point3F* p : {&groundImpactShakeFreq, &groundImpactShakeAmp})
      for (U32 c = 0; c < 3; c++)
         io.raw((*p)[c]);
   io.raw(groundImpactShakeDuration);
   io.raw(groundImpactShakeFalloff);
   io.string(gameStateFieldName);
   for (StringTableEntry& name : weaponName)
      io.string(name);
   for (StringTableEntry* name : {&bloodName, &defaultHitJoint, &bloodGeyserName, &bloodSpraybackName,
                                  &bloodDropletName, &bloodPoolDecal, &bloodPoolNode})
      io.string(*name);
   for (ColorF& color : bloodColor)
      io.color(color);
   // Empty slots are sent too, as a cleared flag, so each decal keeps its index on the client.
   for (U32 i = 0; i < BloodDecals; i++)
      io.reference(bloodDecalData[i], mBloodDecalIds[i]);
   io.string(hairPivot);
   io.raw(pivotAngle);
   for (U32 i = 0; i < FaceParts; i++)
   {
      io.string(leftFacePart[i]);
      io.string(rightFacePart[i]);
   }
   io.string(meleeHitEffect);
   io.string(meleeDINGEffect);
   io.string(genericHitNode);
   for (AttackEffect& effect : attackEffects)
   {
      io.string(effect.effect);
      io.string(effect.node);
      io.point(effect.nodeOffset);
      io.point(effect.direction);
      io.flag(effect.useNodeOrientation);
      io.flag(effect.orientToTarget);
      io.flag(effect.useBloodColor);
   }
   for (F32* f : {&shakeDuration, &shakeFrequency, &shakeAmplitude, &shakeFalloff})
      io.raw(*f);
   // Body and weapon trails alternate: all values of trail 0 of both kinds go before trail 1.
   // Splitting this into two loops would change the layout.
   for (U32 k = 0; k < MotionTrails; k++)
   {
      io.string(motionNode0[k]);
      io.string(motionNode1[k]);
      io.string(motionTextureName[k]);
      io.raw(motionLifetime[k]);
      io.color(motionColor[k]);
      io.string(weaponMotionNode0[k]);
      io.string(weaponMotionNode1[k]);
      io.string(weaponMotionTextureName[k]);
      io.raw(weaponMotionLifetime[k]);
      io.color(weaponMotionColor[k]);
      // Sent as a full signed number so that -1 gets through. boundReceivedValues clamps what
      // arrives.
      io.raw(weaponMotionMountNumber[k]);
   }
   for (StringTableEntry& adjustment : colorAdjustments)
      io.string(adjustment);
   for (StringTableEntry* name : {&damageCrapItems, &unhurtItemTypes, &bloodyItemTypes, &boneItemTypes,
                                  &stumpItemTypes, &genericItemTypes[0], &genericItemTypes[1], &genericItemTypes[2],
                                  &genericItemTypes[3], &attackSound})
      io.string(*name);
   io.raw(healthMeterScale);
   io.raw(minInitiativePercentAdded);
   io.raw(maxInitiativePercentAdded);
   io.raw(initiativeTime);
   io.raw(followAngle);
   for (U32 k = 0; k < Billboards; k++)
   {
      // The node offset goes before the texture name here, although the fields are registered the
      // other way round. The order in this method is the one that counts for the stream.
      io.string(billboardNodeName[k]);
      io.point(billboardNodeOffset[k]);
      io.string(billboardTextureName[k]);
      io.raw(billboardOffsetToCamera[k]);
      io.flag(billboardClampZ[k]);
      io.flag(billboardClampAll[k]);
      io.color(billboardColor[k]);
      io.flag(billboardOverrideColor[k]);
      io.raw(billboardScaleX[k]);
      io.raw(billboardScaleZ[k]);
      io.raw(billboardZRotation[k]);
   }
   for (U32 k = 0; k < ConstantParticles; k++)
   {
      io.string(constantParticleDataName[k]);
      io.string(constantParticleNodeName[k]);
      io.point(constantParticleNodeOffset[k]);
      io.point(constantParticleDirection[k]);
      io.flag(constantParticleUseOrientation[k]);
   }
   // Sound i of both arrays goes together, so the stream holds pairs and not one array after the
   // other.
   for (U32 i = 0; i < CombatSounds; i++)
   {
      io.string(combatSound[i]);
      io.string(interruptibleSound[i]);
   }
   for (U32 i = 0; i < CombatHitSounds; i++)
   {
      io.string(combatHitSound[i]);
      io.string(combatBlockSound[i]);
   }
}

void PlayerData::packData(BitStream* stream)
{
   // The parent's part comes first in the stream, and unpackData has to read it first as well.
   Parent::packData(stream);
   WireWriter writer{stream};
   transfer(writer);
}

void PlayerData::unpackData(BitStream* stream)
{
   Parent::unpackData(stream);
   WireReader reader{stream};
   transfer(reader);
   // Runs once everything has been read, so no bounded value can be overwritten by a later read.
   boundReceivedValues();
}

// Cleans up values that later code uses as an index, a size or a path. Mount numbers are clamped
// to -1..MaxWeaponMotionMount, so -5 becomes -1; a box side that is infinite or not a number
// becomes 0; a refused texture name becomes empty. The other fields stay as received.
void PlayerData::boundReceivedValues()
{
   // A mount number indexes the four image slots.
   for (S32& mount : weaponMotionMountNumber)
      mount = std::clamp(mount, -1, MaxWeaponMotionMount);
   // The box becomes the object box: it must be a number.
   for (U32 c = 0; c < 3; c++)
      if (!std::isfinite(boundingBox[c]))
         boundingBox[c] = 0;
   // MotionTrails also bounds the billboard names, which the static_assert allows. A blanked
   // billboard name is then skipped by loadBillboardTextures.
   for (StringTableEntry* names : {billboardTextureName, motionTextureName, weaponMotionTextureName})
      for (U32 k = 0; k < MotionTrails; k++)
         dropRefusedTextureName(names[k]);
}

// ---- preload ------------------------------------------------------------------------------------

bool PlayerData::preload(bool server, char* errorBuffer, U32 bufferSize)
{
   // The parent goes first because the steps below read shape, which this class does not load
   // itself. If it fails, nothing here is touched.
   if (!Parent::preload(server, errorBuffer, bufferSize))
      return false;
   // No code here turns the reserved ids into blocks, so a client drops them once they have been
   // received.
   if (!server)
      std::fill(std::begin(mReservedIds), std::end(mReservedIds), 0u);
   clampFields();
   buildActionTable();
   // -1 stands for no shadow node when there is no shape to search.
   shadowNode = shape ? shape->findNodeByName(ShadowNodeName) : -1;
   // The longer horizontal side of the box sets the limits of the pickup radius: at least that
   // side, at most twice it. With a box 1.2 by 0.8, a radius of 0.5 becomes 1.2, 3 becomes 2.4 and
   // 2 stays.
   const F32 reach = std::max(boundingBox.x, boundingBox.y);
   if (pickupRadius < reach)
      pickupRadius = reach;
   else if (pickupRadius > 2 * reach)
      pickupRadius = 2 * reach;
   // Keeps the maximum above the minimum: with both at 5, the maximum becomes 5.1. The negated
   // test also catches a maximum that is not a number, which a plain <= would let through.
   if (!(maxJumpSpeed > minJumpSpeed))
      maxJumpSpeed = minJumpSpeed + 0.1f;
   // Does work on the receiving side, where ids arrived without pointers. Where script set the
   // pointers there is nothing left to look up.
   resolveReferences();
   // A server does not draw, so it skips the textures.
   if (!server)
      loadBillboardTextures();
   // Success even if a reference or a texture could not be found; those are logged and left empty.
   return true;
}

// Brings script values into range on both sides. It changes the fields themselves, so a block
// preloaded before it is packed sends the clamped numbers.
void PlayerData::clampFields()
{
   // A jump must require at least the energy it drains, or it could take more than the character
   // has. With a drain of 10 and a minimum of 4, the minimum becomes 10.
   if (minJumpEnergy < jumpEnergyDrain)
      minJumpEnergy = jumpEnergyDrain;
   // Caps the upper end and leaves smaller values as they are. The message tells the script author
   // that the number was changed.
   if (recoverDelay > MaxDelay)
   {
      recoverDelay = MaxDelay;
      Con::printf("PlayerData:: Recover delay exceeds range (0-%d)", MaxDelay);
   }
   if (jumpDelay > MaxDelay)
   {
      jumpDelay = MaxDelay;
      Con::printf("PlayerData:: Jump delay exceeds range (0-%d)", MaxDelay);
   }
   // Script values index the image slots as received ones do.
   for (S32& mount : weaponMotionMountNumber)
      mount = std::clamp(mount, -1, MaxWeaponMotionMount);
}

// Refills the whole table on each preload, so the sequence indices match the shape loaded at that
// time.
void PlayerData::buildActionTable()
{
   for (U32 i = 0; i < MaxActions; i++)
   {
      ActionEntry& entry = actionList[i];
      entry.name = StringTable::insert(ActionNames[i], true);
      // -1 marks an action this shape does not have. The entry still keeps its place, so the
      // action numbers are the same for all shapes.
      entry.sequence = shape ? shape->findSequenceByName(ActionNames[i]) : -1;
      // Compares just the first five letters, ignoring case, so a later name such as death2 would
      // count as a death too. An action without a sequence is not flagged.
      entry.death = entry.sequence != -1 && strncasecmp(ActionNames[i], "death", 5) == 0;
   }
   // Counts the actions without a sequence as well, so a loop over the table has to check sequence
   // for -1.
   actionCount = MaxActions;
}

// Looks up an id only where the pointer is still empty, so a pointer set by script or by an
// earlier call is kept. An id that fails stays stored, and another call would try it and log it
// again.
void PlayerData::resolveReferences()
{
   if (!decalData && mDecalDataId)
      decalData = resolveReference<DecalData>(mDecalDataId, "decalData");
   if (!dustEmitter && mDustEmitterId)
      dustEmitter = resolveReference<NewParticleEmitterDataBlock>(mDustEmitterId, "dustEmitter");
   // Each slot is resolved on its own. One that fails stays empty and hides the slots after it
   // from getRandomBloodDecal, which stops at the first gap.
   for (U32 i = 0; i < BloodDecals; i++)
      if (!bloodDecalData[i] && mBloodDecalIds[i])
         bloodDecalData[i] = resolveReference<DecalData>(mBloodDecalIds[i], "bloodDecalData");
}

void PlayerData::loadBillboardTextures()
{
   for (U32 k = 0; k < Billboards; k++)
   {
      // An unused billboard slot is normal and is passed over without an error.
      if (!isSet(billboardTextureName[k]))
         continue;
      billboardTextures[k] = TextureRef(billboardTextureName[k], TextureType::Bitmap);
      // A texture that fails to load is logged, and the loop goes on with the other billboards.
      if (billboardTextures[k].isNull())
         Con::errorf("Missing player billboard texture: %s", billboardTextureName[k]);
   }
}

// ---- blood -----------------------------------------------------------------------------------------

U32 PlayerData::getBloodColorCount() const
{
   U32 count = 0;
   // Counts the unbroken run from slot 0, so a colour set after a gap is not seen: with slots 0
   // and 2 set and slot 1 clear, the count is 1. The bound is tested first, which keeps the read
   // inside the array.
   while (count < BloodColors && bloodColor[count].alpha > 0)
      count++;
   return count;
}

// Returns a reference into this block, so it is valid only as long as the block lives.
const ColorF& PlayerData::getRandomBloodColor() const
{
   const U32 count = getBloodColorCount();
   // The cast to unsigned comes before the remainder, because a negative number would give a
   // negative index. A roll of 7 with 3 colours picks colour 1. With none set, slot 0 is returned
   // as it stands, which also avoids a remainder by zero.
   return count ? bloodColor[U32(globalRandom.nextInt()) % count] : bloodColor[0];
}

// Picks with equal weight per slot, so a decal entered in two slots comes up twice as often.
DecalData* PlayerData::getRandomBloodDecal() const
{
   U32 count = 0;
   // Counts up to the first empty slot, as the colours do, so script should fill the decals
   // without gaps.
   while (count < BloodDecals && bloodDecalData[count])
      count++;
   // Null when slot 0 is empty, so the caller has to check before using the decal.
   return count ? bloodDecalData[U32(globalRandom.nextInt()) % count] : nullptr;
}
