/*
 * Turns the cursor position into a world ray on each update, picks one case by what was hit, and
 * brings the selections, the context target and the script's cursor in line with it. In
 * advanceTime, castCursorRay finds the hit, the chosen case answers with Keep bits, and
 * clearUnkept drops whatever those bits leave out. The click handlers cast no ray: they act on the
 * references the last update left behind. Script hears of changes through callbacks and can alter
 * the same state through the console methods at the end.
 */
#include "gui/game/gameTSCtrl.h"

#include "audio/fmodManager.h"
#include "console/consoleTypes.h"
#include "game/combat/combatDirector.h"
#include "game/combat/combatStateProp.h"
#include "game/contextList.h"
#include "game/gameConnection.h"
#include "game/player.h"
#include "game/statePropInstance.h"
#include "gui/core/guiCanvas.h"
#include "gui/game/guiPresentationManager.h"
#include "platform/platformInput.h"
#include "platform/platformProcess.h"
#include "sim/simBase.h"

#pragma GCC diagnostic ignored "-Winvalid-offsetof"

IMPLEMENT_CONOBJECT(GameTSCtrl);

bool (*GameTSCtrl::smRayCast)(RayInfo*, const Point3F*, const Point3F*, U32) = odeRayCast;
bool GameTSCtrl::smDumpNext = false;
U32 GameTSCtrl::smDumpCount = 0;

namespace
{
/// What a cursor case keeps.
enum Keep : U32
{
   // The values are bits and can be joined: a player hit as a context object gives 4 | 1 = 5,
   // which keeps both references.
   KeepNothing = 0,
   KeepPlayer = 1,
   KeepProp = 2,
   KeepContext = 4,
};

GameConnection* serverConnection() { return dynamic_cast<GameConnection*>(NetConnection::getServerConnection()); }

bool combatActive()
{
   return CombatDirector::current && CombatDirector::current->combatActive;
}

// Writes into the caller's buffer and returns it, so the call can stand as a script argument. Null
// gives "0", and 16 bytes hold the ten digits of the largest id.
char* idText(SimObject* object, char (&text)[16])
{
   dSprintf(text, sizeof(text), "%u", object ? object->getId() : 0);
   return text;
}

/// The contexts a scene object carries: a game object's or a state prop's
/// (a chest offers its own); null for any other object.
ContextList* contextListOf(SceneObject* object)
{
   if (GameBase* game = dynamic_cast<GameBase*>(object))
      return game->getContextList();
   if (StatePropInstance* prop = dynamic_cast<StatePropInstance*>(object))
      return &prop->getContextList();
   return nullptr;
}

/// The first context's Direction; "" for an empty first slot.
const char* firstContextDirection(ContextList& contexts)
{
   ContextDatablock* context = contexts.get(0);
   if (!context)
      return "";
   return context->mDirection ? context->mDirection : "";
}
} // namespace

GameTSCtrl::GameTSCtrl() { mRightMousePassThru = true; }

void GameTSCtrl::initPersistFields()
{
   Parent::initPersistFields();
   addGroup("Misc");
   addField("allowContextPopup", TypeBool, Offset(mAllowContextPopup, GameTSCtrl));
   endGroup("Misc");
}

// ---- cursor requests -----------------------------------------------------------------------

void GameTSCtrl::requestCursor(S32 type)
{
   // With popups off every request becomes the default cursor, the ground and attack cursors
   // included.
   if (!mAllowContextPopup)
      type = DefaultCursor;
   char id[16];
   switch (type)
   {
   // The id comes from mContextTarget, so the target must be set before this cursor is requested.
   case ContextCursor:
      Con::executef(this, 2, "setContextCursor", idText(mContextTarget, id));
      break;
   case GroundCursor:
      Con::executef(this, 1, "setGroundCursor");
      break;
   case AttackCursor:
      Con::executef(this, 1, "setAttackCursor");
      break;
   // Unknown types are turned into the default, so mCursorType holds one of the four named values.
   default:
      type = DefaultCursor;
      Con::executef(this, 1, "setDefaultCursor");
   }
   mCursorType = type;
}

S32 GameTSCtrl::attackOrDefault() const
{
   const CombatDirector* director = CombatDirector::current;
   return director && director->combatActive && director->enemyBeingTargeted ? AttackCursor : DefaultCursor;
}

// ---- selections ----------------------------------------------------------------------------

void GameTSCtrl::selectPlayer(Player* player)
{
   // The update calls this on every frame over a player; leaving early makes the callbacks fire
   // only on a change.
   if (player == mSelectedPlayer)
      return;
   char id[16];
   if (mSelectedPlayer)
      Con::executef(this, 2, "onMouseLeftPlayer", idText(mSelectedPlayer, id));
   // Stored between the two callbacks: script still finds the old player selected in
   // onMouseLeftPlayer and finds the new one in onMouseOverPlayer.
   mSelectedPlayer = player;
   if (player)
      Con::executef(this, 2, "onMouseOverPlayer", idText(player, id));
}

// Keeps the same order as selectPlayer: leave the old prop, store, then enter the new one.
void GameTSCtrl::selectProp(SceneObject* prop)
{
   if (prop == mSelectedProp)
      return;
   char id[16];
   if (mSelectedProp)
      Con::executef(this, 2, "onMouseLeftProp", idText(mSelectedProp, id));
   mSelectedProp = prop;
   if (prop)
      Con::executef(this, 2, "onMouseOverProp", idText(prop, id));
}

// Unlike selectPlayer, this fires onMouseOverPlayer again for a player already selected, and it
// stores a new player only after that callback. Null just clears the selection.
void GameTSCtrl::setSelectedPlayer(Player* player)
{
   char id[16];
   if (mSelectedPlayer && mSelectedPlayer != player)
   {
      Con::executef(this, 2, "onMouseLeftPlayer", idText(mSelectedPlayer, id));
      mSelectedPlayer = nullptr;
   }
   if (player)
   {
      Con::executef(this, 2, "onMouseOverPlayer", idText(player, id));
      mSelectedPlayer = player;
   }
}

void GameTSCtrl::clearSelectedPlayer(Player* player)
{
   // Null is refused first, so with nothing selected it cannot match and fire a leave callback.
   if (!player || player != mSelectedPlayer)
      return;
   char id[16];
   Con::executef(this, 2, "onMouseLeftPlayer", idText(player, id));
   mSelectedPlayer = nullptr;
}

// Sends the same callback as a real click. There is no mouse event here, so the position comes
// from the canvas cursor, cut to whole numbers: 10.9 becomes 10.
void GameTSCtrl::clickSelectedPlayer()
{
   if (!mSelectedPlayer)
      return;
   GuiCanvas* canvas = GuiCanvas::current();
   const Point2F at = canvas ? canvas->getCursorPos() : Point2F();
   char id[16], x[16], y[16];
   dSprintf(x, sizeof(x), "%d", S32(at.x));
   dSprintf(y, sizeof(y), "%d", S32(at.y));
   Con::executef(this, 4, "onPlayerClicked", idText(mSelectedPlayer, id), x, y);
}

// The leave callbacks run before their references are cleared, so script can still ask for the
// object. The context target has no leave callback.
void GameTSCtrl::clearUnkept(U32 keep)
{
   char id[16];
   if (!(keep & KeepPlayer) && mSelectedPlayer)
   {
      Con::executef(this, 2, "onMouseLeftPlayer", idText(mSelectedPlayer, id));
      mSelectedPlayer = nullptr;
   }
   if (!(keep & KeepProp) && mSelectedProp)
   {
      Con::executef(this, 2, "onMouseLeftProp", idText(mSelectedProp, id));
      mSelectedProp = nullptr;
   }
   if (!(keep & KeepContext))
      mContextTarget = nullptr;
}

// ---- the cursor update ---------------------------------------------------------------------

bool GameTSCtrl::castCursorRay(const Point3F& start, const Point3F& end, bool combat, RayInfo& hit, U32& mask) const
{
   if (combat)
   {
      // CombatMask is CharacterBit plus PropBit (0x800 + 0x4000 = 0x4800). Terrain is not in it,
      // so the ground case cannot arise in combat.
      mask = CombatMask;
      if (!smRayCast(&hit, &start, &end, mask))
         return false;
   }
   else
   {
      mask = ExploreMask;
      if (!smRayCast(&hit, &start, &end, mask))
         return false;
      // Later rays write to their own record, so a miss leaves the first hit whole.
      RayInfo again;
      // A wall or rock in front: look through it for game objects only.
      if ((hit.categoryBits & SurfaceBits) && !(hit.categoryBits & TerrainBit) &&
          smRayCast(&again, &start, &end, ContextMask))
      {
         hit = again;
         mask = ContextMask;
      }
      // A game object anywhere along the ray wins over an interactive hit, even from behind it.
      if ((hit.categoryBits & InteractiveBit) && smRayCast(&again, &start, &end, GameObjectMask))
      {
         hit = again;
         mask = GameObjectMask;
      }
   }
   // Leaves only the categories the last successful ray asked for, so the caller's case tests
   // cannot match others. A hit carrying 0x20040 found with ContextMask is reduced to 0x20000.
   hit.categoryBits &= mask;
   return true;
}

// The value printed as "mask" is the hit's category bits, already reduced by castCursorRay, and
// not the mask of the ray.
void GameTSCtrl::dumpHit(const RayInfo& hit, U32 category, const Point3F& start, const Point3F& end)
{
   SimObject* object = hit.object;
   Con::printf("Intersected object %i: 0x%08x (%s::%s)\n  mask: 0x%08x\n  ray: (%.4f, %.4f, %.4f) -> (%.4f, %.4f, "
               "%.4f)\n  pos: (%.4f, %.4f, %.4f)",
               S32(smDumpCount++), object ? object->getId() : 0, object ? object->getClassName() : "",
               object && object->getName() ? object->getName() : "", category, start.x, start.y, start.z, end.x,
               end.y, end.z, hit.point.x, hit.point.y, hit.point.z);
   smDumpNext = false;
}

U32 GameTSCtrl::considerContextTarget(SceneObject* object, const Point3F& point)
{
   GameConnection* connection = serverConnection();
   ShapeBase* control = connection ? connection->getControlObject() : nullptr;
   Player* player = dynamic_cast<Player*>(object);
   // The distance runs from the control object to the point hit, not to the object's centre. The
   // limit itself is outside: a point 15 and 20 units away along two axes gives 225 + 400 = 625
   // and is refused.
   if (!control || (control->getPosition() - point).lenSquared() >= ContextRangeSquared)
   {
      requestCursor(DefaultCursor);
      return KeepNothing;
   }
   ContextList* contexts = contextListOf(object);
   const bool hasContexts = contexts && contexts->count() > 0;
   // These tests guard the taking of a new target. One already held is not tested again for being
   // hidden or out of hit points.
   if (object != mContextTarget && hasContexts && !object->isObjectHidden() &&
       (!player || player->getStats().hitPoints > 0))
      mContextTarget = object;
   if (object == mContextTarget && hasContexts)
   {
      requestCursor(ContextCursor);
      const char* direction = firstContextDirection(*contexts);
      // The border pulses for a first context that has a direction other than "map", in any letter
      // case, on each update while the cursor stays on the target.
      if (direction[0] && dStrcasecmp(direction, "map"))
         GuiPresentationManager::instance().pulseBorder();
   }
   else
      requestCursor(DefaultCursor);
   // KeepContext is returned even when this object was not taken, so an earlier target stays.
   // KeepPlayer only preserves a selection made before; it does not make one.
   return KeepContext | (player ? KeepPlayer : KeepNothing);
}

void GameTSCtrl::advanceTime(F32)
{
   GuiCanvas* canvas = GuiCanvas::current();
   if (!canvas)
      return;
   // Another control has the mouse, so no ray is cast. The context target goes, but the selected
   // player and prop stay, as clearUnkept is not reached.
   if (canvas->getMouseControl() && canvas->getMouseControl() != this)
   {
      requestCursor(attackOrDefault());
      mContextTarget = nullptr;
      return;
   }
   if (!canvas->isCursorShown())
      return;
   GuiPresentationManager& manager = GuiPresentationManager::instance();
   GameConnection* connection = serverConnection();
   Player* character = connection ? dynamic_cast<Player*>(connection->getControlObject()) : nullptr;
   // Covers an attack state that is still running after combat ended, locked clicks and
   // presentations. Leaving here skips clearUnkept, so selections and target outlast the pause.
   if ((character && !character->isInCombat() && !dStrcmp(character->getStateName(), "CombatAttack")) ||
       manager.areClicksLocked() || manager.isDoingPresentation())
   {
      requestCursor(DefaultCursor);
      return;
   }
   const Point2F cursor = canvas->getCursorPos();
   Point3F start, end;
   // Depths 0 and 1 under the same cursor position give the two ends of the ray.
   if (!unproject({cursor.x, cursor.y, 0}, &start) || !unproject({cursor.x, cursor.y, 1}, &end))
      return;
   const bool combat = combatActive();
   RayInfo hit;
   U32 mask = 0;
   const bool found = castCursorRay(start, end, combat, hit, mask);
   // A requested dump waits through misses until a ray hits something.
   if (found && smDumpNext)
      dumpHit(hit, hit.categoryBits, start, end);
   U32 keep = KeepNothing;
   // The cases below are tried in order and the first match wins, so a hit with both the character
   // and prop bits counts as a character. A miss keeps nothing, which clears both selections and
   // the target.
   const U32 category = found ? hit.categoryBits : 0;
   if (!found)
      requestCursor(attackOrDefault());
   else if (category & CharacterBit)
   {
      // If the cast fails, keep stays empty and the former selection is cleared below.
      if (Player* player = dynamic_cast<Player*>(hit.object))
      {
         selectPlayer(player);
         keep = KeepPlayer;
      }
      requestCursor(attackOrDefault());
   }
   else if (category & PropBit)
   {
      if (CombatStatePropInstance* prop = dynamic_cast<CombatStatePropInstance*>(hit.object))
      {
         selectProp(prop);
         keep = KeepProp;
      }
      requestCursor(attackOrDefault());
   }
   else if (category & ContextMask)
      keep = hit.object ? considerContextTarget(hit.object, hit.point) : KeepNothing;
   else if (category & TerrainBit)
   {
      requestCursor(GroundCursor);
      // Sent on every update while the button is held, so the destination follows the cursor.
      if (canvas->isMouseButtonDown())
      {
         // A suspension lasts until an update finds the cursor over terrain with the button up, so
         // the press during which it was set cannot also become a move.
         if (!mMoveSuspended)
         {
            char point[96];
            dSprintf(point, sizeof(point), "%.2f %.2f %.2f", hit.point.x, hit.point.y, hit.point.z);
            Con::executef(this, 2, "clientClickedMoveTo", point);
         }
      }
      else
         mMoveSuspended = false;
   }
   else
      requestCursor(DefaultCursor);
   // Runs after the case has made its selection: going from a prop to a player, script gets
   // onMouseOverPlayer before onMouseLeftProp.
   clearUnkept(keep);
}

// ---- the mouse -----------------------------------------------------------------------------

void GameTSCtrl::eventPoint(const GuiEvent& event, char* x, char* y)
{
   // The size is fixed because a pointer does not carry it; both buffers must hold at least 16
   // bytes.
   dSprintf(x, 16, "%d", S32(event.mousePoint.x));
   dSprintf(y, 16, "%d", S32(event.mousePoint.y));
}

// The three parts are independent, so one release can open a popup and also click a player and a
// prop.
void GameTSCtrl::onMouseUp(const GuiEvent& event)
{
   GuiCanvas* canvas = GuiCanvas::current();
   if (!canvas || !canvas->isCursorShown())
      return;
   char id[16], x[16], y[16], px[32], py[32], pz[32];
   eventPoint(event, x, y);
   if (mContextTarget && mAllowContextPopup)
   {
      const Point3F at = mContextTarget->getPosition();
      dSprintf(px, sizeof(px), "%g", at.x);
      dSprintf(py, sizeof(py), "%g", at.y);
      // The height is the top of the world box, while x and y come from the object's position.
      dSprintf(pz, sizeof(pz), "%g", mContextTarget->getWorldBox().max.z);
      Con::executef(this, 7, "enableContext", px, py, pz, x, y, idText(mContextTarget, id));
      // Remembered so that onMouseMove can tell when the target has changed. It is stored after
      // the script call, so it replaces anything script set during enableContext.
      mPopupContext = mContextTarget.getObject();
      gFMODManager.playEvent("quorl_ep1/permanent/Global/generic_item_click");
   }
   if (mSelectedPlayer)
      Con::executef(this, 4, "onPlayerClicked", idText(mSelectedPlayer, id), x, y);
   if (mSelectedProp)
      Con::executef(this, 4, "onPropClicked", idText(mSelectedProp, id), x, y);
}

void GameTSCtrl::onMouseMove(const GuiEvent& event)
{
   Parent::onMouseMove(event);
   GuiCanvas* canvas = GuiCanvas::current();
   GuiControl* under = canvas ? canvas->getMouseControl() : nullptr;
   // Closes the popup once its object is no longer the target, also when there is no target at
   // all. Over a control without mRightMousePassThru it stays open.
   if ((!under || under->mRightMousePassThru) && mPopupContext && mPopupContext != mContextTarget)
   {
      Con::executef(this, 1, "disableContext");
      mPopupContext = nullptr;
   }
}

namespace
{
// Read from the console variable at each use, so a changed preference needs no restart.
bool passThroughPreferred() { return dAtob(Con::getVariable("$pref::enableRightMousePassThrough")); }
} // namespace

void GameTSCtrl::onRightMouseDown(const GuiEvent& event)
{
   if (mRightMousePassThru && mProfile && mProfile->mCanKeyFocus && passThroughPreferred())
   {
      // Hiding the cursor also makes advanceTime and onMouseUp return early, so selections and
      // target hold still until the button is released.
      Platform::setMouseLocked(true);
      if (GuiCanvas* canvas = GuiCanvas::current())
         canvas->setCursorON(false);
      setFirstResponder();
   }
   // Called on the target object itself, not on this control, and whether or not pass-through is
   // on.
   if (mContextTarget && !combatActive())
      Con::executef(mContextTarget, 1, "onRightClicked");
}

bool GameTSCtrl::onInputEvent(const InputEvent& event)
{
   // KEY_BUTTON0 + 1 is the right button; its release undoes the lock and hidden cursor set by
   // onRightMouseDown.
   if (mRightMousePassThru && event.deviceType == MouseDeviceType && event.objectCode == KEY_BUTTON0 + 1 &&
       event.action == ActionBreak && passThroughPreferred())
   {
      Platform::setMouseLocked(false);
      if (GuiCanvas* canvas = GuiCanvas::current())
         canvas->setCursorON(true);
   }
   return false;
}

void GameTSCtrl::onSleep()
{
   Parent::onSleep();
   // Only the context target is dropped; the selections and the popup's object remain.
   mContextTarget = nullptr;
}

// ---- console -------------------------------------------------------------------------------

ConsoleMethod(GameTSCtrl, suspendMoveToClick, void, 2, 2, "") { object->suspendMoveToClick(); }
// An unknown id or an object of another type becomes null, which forgets the popup's object
// without calling disableContext.
ConsoleMethod(GameTSCtrl, setPopupContext, void, 3, 3, "")
{
   object->setPopupContext(dynamic_cast<SceneObject*>(Sim::findObject(argv[2])));
}
// An id that names no player becomes null and so clears the selection, with its leave callback.
ConsoleMethod(GameTSCtrl, setSelectedPlayer, void, 3, 3, "")
{
   object->setSelectedPlayer(dynamic_cast<Player*>(Sim::findObject(argv[2])));
}
// Here an id that names no player changes nothing.
ConsoleMethod(GameTSCtrl, clearSelectedPlayer, void, 3, 3, "")
{
   object->clearSelectedPlayer(dynamic_cast<Player*>(Sim::findObject(argv[2])));
}
ConsoleMethod(GameTSCtrl, clickSelectedPlayer, void, 2, 2, "") { object->clickSelectedPlayer(); }
// Answers 0 when no player is selected.
ConsoleMethod(GameTSCtrl, getSelectedPlayer, S32, 2, 2, "")
{
   return object->getSelectedPlayer() ? S32(object->getSelectedPlayer()->getId()) : 0;
}
ConsoleMethod(GameTSCtrl, getSelectedProp, S32, 2, 2, "")
{
   return object->getSelectedProp() ? S32(object->getSelectedProp()->getId()) : 0;
}
// Only raises the flag; the report is printed later, from advanceTime.
ConsoleFunction(dumpCursorIntersectionInfo, void, 1, 1, "") { GameTSCtrl::smDumpNext = true; }
