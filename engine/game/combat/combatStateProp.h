// CombatStatePropInstance: a destructible piece of cover in a battle area,
// a state prop (game/statePropInstance.h) with hit points. Attacks gather
// it and give it damage (attack.h); a character can aim at one instead of
// another character (Player::setOpponent).
//
// Concepts:
// - Hit points: "hitPoints" is the maximum; currentHitPoints falls by the
//   pending damage an attack sets and then applies.
// - Damaged states: up to four "intermediateStates" entries, each a state
//   name and a threshold ("cracked 7"); the state of the smallest threshold
//   at or above the hit points left shows. At 0 the prop enters
//   "destroyed": a decal under it, its covered marker's protections
//   cleared ("onCoverDestroyed", "testPropDestroyed"), and optionally its
//   collision dropped.
// - Selected by script, it draws a glowing ring on the ground and an
//   outline around its shape; the flag rides in every ghost update.
//
// Rules: main thread only. Destruction effects run once, at the change to 0
// hit points; a prop at 0 takes no further damage until resetState.
#pragma once

#include "dgl/textureManager.h"
#include "game/statePropInstance.h"

class CombatStatePropInstance : public StatePropInstance
{
   typedef StatePropInstance Parent;

public:
   static constexpr U32 MaxIntermediateStates = 4;
   /// The update bit markAsSelected forces.
   static constexpr U32 SelectedMask = 0x400;
   /// The physics category cover props take instead of the state props' bit.
   static constexpr U32 CoverCategoryBit = 0x4000;
   /// The longest state name an "intermediateStates" entry gives.
   static constexpr U32 MaxStateNameLength = 63;
   static constexpr const char* RingTextureName = "quorl/data/ui/hud/feetringglow.png";

   CombatStatePropInstance();

   bool onAdd() override;
   void onStaticModified(const char* slotName) override;
   U32 packUpdate(NetConnection* connection, U32 mask, BitStream* stream) override;
   void unpackUpdate(NetConnection* connection, BitStream* stream) override;
   bool prepRenderImage(SceneState* state, U32 stateKey, U32 zone, bool flag) override;
   void renderObject(SceneState* state, SceneRenderImage* image) override;

   // ---- damage ----
   /// The damage the next applyPendingDamage takes (never below 0).
   void setPendingDamage(S32 amount);
   /// A living prop loses its pending damage and shows its state.
   void applyPendingDamage();
   /// The hit points step down to the next damaged state.
   void selectNextDamagedState();
   /// Full hit points, the state evaluated again.
   void resetState();
   /// A living prop drops to 0 hit points.
   void setDestroyed();
   void markAsSelected(bool on);

   S32 getHitPoints() const { return currentHitPoints; }
   S32 getPendingDamage() const { return pendingDamage; }
   bool isSelected() const { return selected; }
   U32 getStateCount() const { return stateCount; }
   S32 getStateThreshold(U32 i) const { return i < MaxIntermediateStates ? stateThresholds[i] : 0; }

   static void initPersistFields();
   DECLARE_CONOBJECT(CombatStatePropInstance);

   // Persistent fields.
   StringTableEntry coveredMarkerName = nullptr;
   StringTableEntry destructionDecalName = nullptr;
   S32 hitPoints = 1;
   StringTableEntry intermediateStates[MaxIntermediateStates] = {};
   bool removeCollisionOnDestroyed = false;

private:
   /// Reads the entries once (while the first is set); stateCount counts them.
   void parseDamagedStates();
   /// The state the hit points call for, and at 0 the destruction.
   void updateDamageState();
   /// The name of entry i into name (at most MaxStateNameLength characters); false without one.
   bool readStateName(U32 i, char* name) const;
   void placeDestructionDecal();
   void uncoverMarker();
   /// The ring under the prop and its outline (server object's flags).
   void renderSelection();

   bool selected = false;
   S32 currentHitPoints = 1;
   S32 pendingDamage = 0;
   U32 stateCount = 0;
   S32 stateThresholds[MaxIntermediateStates] = {};
   TextureRef ringTexture;
};
