// GameTSCtrl: the 3D view the player plays in. It shows the world through
// the connection to the server and turns the mouse into the adventure's
// interaction.
//
// Concepts:
// - The cursor update (advanceTime, every frame, awake or not): one to
//   three physics rays from the cursor decide what lies under it (a
//   character, a combat prop, an object with contexts within 25 units, or
//   terrain), keep the selected player, prop and context target, request
//   the matching cursor from script every frame and, with the button held
//   over terrain, send "clientClickedMoveTo".
// - A click acts on release: the context popup ("enableContext"), then
//   "onPlayerClicked" and "onPropClicked".
// - Right-mouse pass-through: holding the right button hands the mouse to
//   the input bindings, which still see its release.
// - The references it keeps clear themselves when their objects go.
// - It draws as the scene view does (its camera, lights and screen
//   filters), on which it builds.
//
// Rules: main thread only.
#pragma once

#include "collision/odePhysics.h"
#include "core/iTickable.h"
#include "gui/game/guiSceneViewCtrl.h"
#include "sim/simObject.h"

class Player;
class SceneObject;

class GameTSCtrl : public GuiSceneViewCtrl, public virtual ITickable
{
   typedef GuiSceneViewCtrl Parent;

public:
   /// The cursor kinds script is asked for.
   enum CursorType : S32
   {
      ContextCursor = 0,
      GroundCursor = 1,
      AttackCursor = 2,
      DefaultCursor = 3,
   };
   /// Category masks of the cursor rays.
   static constexpr U32 CombatMask = 0x4800;
   static constexpr U32 ExploreMask = 0x302FF;
   static constexpr U32 ContextMask = 0x30000;
   static constexpr U32 GameObjectMask = 0x20000;
   static constexpr U32 CharacterBit = 0x800;
   static constexpr U32 PropBit = 0x4000;
   static constexpr U32 InteractiveBit = 0x10000;
   static constexpr U32 TerrainBit = 0x200;
   static constexpr U32 SurfaceBits = 0xFF;
   /// Squared range of context targets (25 units).
   static constexpr F32 ContextRangeSquared = 625.0f;

   /// The cursor's ray; tests put their own in place of the physics cast.
   static bool (*smRayCast)(RayInfo* out, const Point3F* start, const Point3F* end, U32 mask);
   /// The one-shot report of dumpCursorIntersectionInfo.
   static bool smDumpNext;
   static U32 smDumpCount;

   GameTSCtrl();

   // ---- ITickable ----
   void interpolateTick(F32) override {}
   void processTick() override {}
   /// The cursor update.
   void advanceTime(F32 seconds) override;

   // ---- GuiControl ----
   void onSleep() override;
   bool onInputEvent(const InputEvent& event) override;
   void onMouseUp(const GuiEvent& event) override;
   void onMouseDown(const GuiEvent& event) override {}
   void onMouseMove(const GuiEvent& event) override;
   void onRightMouseDown(const GuiEvent& event) override;

   // ---- selections ----
   /// Fires the leave and over callbacks as the selection changes.
   void setSelectedPlayer(Player* player);
   /// Clears the selection when it is player.
   void clearSelectedPlayer(Player* player);
   void clickSelectedPlayer();
   Player* getSelectedPlayer() const { return mSelectedPlayer; }
   SceneObject* getSelectedProp() const { return mSelectedProp; }
   SceneObject* getContextTarget() const { return mContextTarget; }
   SceneObject* getPopupContext() const { return mPopupContext; }
   void setPopupContext(SceneObject* object) { mPopupContext = object; }
   void suspendMoveToClick() { mMoveSuspended = true; }
   bool isMoveSuspended() const { return mMoveSuspended; }
   S32 getCursorType() const { return mCursorType; }

   static void initPersistFields();
   DECLARE_CONOBJECT(GameTSCtrl);

   bool mAllowContextPopup = true;

private:
   void requestCursor(S32 type);
   /// Attack when the director has an enemy targeted in combat, else default.
   S32 attackOrDefault() const;
   /// One cursor ray: the hit and the mask its category was reduced to; false on a miss.
   bool castCursorRay(const Point3F& start, const Point3F& end, bool combat, RayInfo& hit, U32& mask) const;
   void dumpHit(const RayInfo& hit, U32 category, const Point3F& start, const Point3F& end);
   void selectPlayer(Player* player);
   void selectProp(SceneObject* prop);
   /// Decides on a hit game object; what it keeps, as bits of Keep.
   U32 considerContextTarget(SceneObject* object, const Point3F& point);
   /// Clears what the case does not keep.
   void clearUnkept(U32 keep);
   /// The event's canvas position, whole numbers, as two texts.
   static void eventPoint(const GuiEvent& event, char* x, char* y);

   SimObjectPtr<Player> mSelectedPlayer;
   SimObjectPtr<SceneObject> mSelectedProp;
   SimObjectPtr<SceneObject> mContextTarget;
   SimObjectPtr<SceneObject> mPopupContext;
   bool mMoveSuspended = false;
   S32 mCursorType = DefaultCursor;
};
