/*
 * Runs a destructible prop from its hit points to the state it shows. Each damage path changes
 * currentHitPoints and then calls updateDamageState, which picks a damaged state or, at 0, runs
 * the destruction effects. Those effects call into script, which may delete the prop, so the code
 * checks that it is still alive before touching it again. Selection travels to the ghost with each
 * update, but the drawing code reads the flag and the outline from the server object.
 */
#include "game/combat/combatStateProp.h"

#include <algorithm>

#include "collision/odePhysics.h"
#include "console/console.h"
#include "console/consoleTypes.h"
#include "core/bitStream.h"
#include "dgl/glDispatch.h"
#include "dgl/gSurface.h"
#include "game/decalManager.h"
#include "game/simPath.h"
#include "math/mathUtils.h"
#include "sceneGraph/sceneState.h"
#include "sim/simBase.h"

IMPLEMENT_CO_NETOBJECT_V1(CombatStatePropInstance);

namespace
{
/// The ray that finds the ground under a destroyed prop: from this far above to this far below.
constexpr F32 DecalRayAbove = 1.0f;
constexpr F32 DecalRayBelow = 4.0f;
constexpr U32 DecalRayMask = 0xff;
/// The ring: a 2 x 2 quad this far above the prop's foot.
constexpr F32 RingLift = 0.06f;
constexpr F32 RingHalfSize = 1.0f;
const ColorF SelectedOutlineColor{0, 0.4f, 0.8f, 1};
constexpr F32 SelectedOutlineWidth = 3.0f;

// A field never set (null) and one set to an empty text both count as unset.
bool isSet(StringTableEntry text) { return text && text[0]; }
} // namespace

CombatStatePropInstance::CombatStatePropInstance()
{
   // Combat items pass through cover unless their block collides with props.
   mCategoryBits = (mCategoryBits & ~PropCategoryBit) | CoverCategoryBit;
}

void CombatStatePropInstance::initPersistFields()
{
   Parent::initPersistFields();
   addField("coveredMarkerName", TypeString, Offset(coveredMarkerName, CombatStatePropInstance));
   addField("destructionDecalName", TypeString, Offset(destructionDecalName, CombatStatePropInstance));
   addField("hitPoints", TypeS32, Offset(hitPoints, CombatStatePropInstance));
   // Registered as an array, so script fills the entries by index, 0 to 3.
   addField("intermediateStates", TypeString, Offset(intermediateStates, CombatStatePropInstance),
            MaxIntermediateStates);
   addField("removeCollisionOnDestroyed", TypeBool, Offset(removeCollisionOnDestroyed, CombatStatePropInstance));
}

bool CombatStatePropInstance::onAdd()
{
   if (!Parent::onAdd())
      return false;
   if (isGhost())
   {
      // Only the ghost loads the ring texture, and only if it has none yet.
      if (ringTexture.isNull())
         ringTexture.setFromFile(RingTextureName, TextureType::Mesh);
      // A client follows the state the server sent.
      return true;
   }
   setStateName("start");
   return true;
}

void CombatStatePropInstance::onStaticModified(const char* slotName)
{
   Parent::onStaticModified(slotName);
   if (!slotName)
      return;
   // A new maximum also refills the prop. The state shown is not chosen again here; that waits for
   // the next updateDamageState.
   if (dStrcasecmp(slotName, "hitPoints") == 0)
      currentHitPoints = hitPoints;
   else if (dStrcasecmp(slotName, "prop") == 0)
      setStateName("start");
   else if (dStrcasecmp(slotName, "intermediateStates") == 0)
      stateCount = 0; // read again at the next change of hit points
}

// ---- the ghost update --------------------------------------------------------------------------

U32 CombatStatePropInstance::packUpdate(NetConnection* connection, U32 mask, BitStream* stream)
{
   const U32 retained = Parent::packUpdate(connection, mask, stream);
   // Written whatever the mask says, so unpackUpdate must read exactly one flag, after the
   // parent's data.
   stream->writeFlag(selected);
   return retained;
}

void CombatStatePropInstance::unpackUpdate(NetConnection* connection, BitStream* stream)
{
   Parent::unpackUpdate(connection, stream);
   selected = stream->readFlag();
}

// ---- damaged states ----------------------------------------------------------------------------

void CombatStatePropInstance::parseDamagedStates()
{
   // A stateCount other than 0 means the entries are already read; onStaticModified sets it back
   // to 0 when one changes.
   if (stateCount != 0 || !isSet(intermediateStates[0]))
      return;
   // Reading stops at the first unset entry: with entries 0 and 2 set, only entry 0 counts.
   for (U32 i = 0; i < MaxIntermediateStates && isSet(intermediateStates[i]); i++)
   {
      char name[MaxStateNameLength + 1];
      // An entry without a number keeps threshold 0, which no living prop's hit points can be at
      // or below, so it is never chosen.
      S32 threshold = 0;
      dSscanf(intermediateStates[i], "%63s %d", name, &threshold);
      stateThresholds[i] = threshold;
      stateCount = i + 1;
   }
   // Zeroed because selectNextDamagedState walks all the slots, not just the first stateCount.
   for (U32 i = stateCount; i < MaxIntermediateStates; i++)
      stateThresholds[i] = 0;
}

bool CombatStatePropInstance::readStateName(U32 i, char* name) const
{
   // The buffer must hold MaxStateNameLength + 1 characters; it is emptied first, so it is a valid
   // string even when the answer is false.
   name[0] = 0;
   return isSet(intermediateStates[i]) && dSscanf(intermediateStates[i], "%63s", name) == 1;
}

void CombatStatePropInstance::updateDamageState()
{
   parseDamagedStates();
   if (currentHitPoints > 0)
   {
      if (stateCount == 0)
      {
         setStateName("start");
         return;
      }
      S32 chosen = -1;
      for (U32 i = 0; i < stateCount; i++)
      {
         const S32 t = stateThresholds[i];
         // With hitPoints 10 and entries "cracked 7" and "broken 3", 5 points left match only 7
         // and show "cracked"; 2 left match both, and the smaller threshold gives "broken". A
         // threshold at or above the maximum is ignored.
         if (currentHitPoints <= t && t < hitPoints && (chosen < 0 || t < stateThresholds[chosen]))
            chosen = S32(i);
      }
      char name[MaxStateNameLength + 1];
      // When no entry qualifies, or the prop has no state of that name, the current state stays.
      if (chosen >= 0 && readStateName(U32(chosen), name) && hasState(name))
         setStateName(name);
      return;
   }
   // Destroyed: the effects run in this order, and scripts may delete the prop on the way.
   SimObjectPtr<CombatStatePropInstance> alive = this;
   // The state change comes before the decal and the marker, so scripts called by those steps find
   // the prop already in its destroyed state.
   setStateName("destroyed");
   if (alive.isNull())
      return;
   placeDestructionDecal();
   uncoverMarker();
   // Checked again because uncoverMarker has called script since the last check.
   if (!alive.isNull() && removeCollisionOnDestroyed)
      destroyPhysicsGeom();
}

void CombatStatePropInstance::placeDestructionDecal()
{
   if (!isSet(destructionDecalName))
      return;
   const Point3F position = getPosition();
   // The ray starts above the foot so that ground level with the prop is still hit: for a prop at
   // height 10 it runs from 11 down to 6. Without a hit no decal is placed.
   const Point3F start = position + Point3F{0, 0, DecalRayAbove};
   const Point3F end = position - Point3F{0, 0, DecalRayBelow};
   RayInfo hit;
   if (!odeRayCast(&hit, &start, &end, DecalRayMask))
      return;
   DecalData* data = nullptr;
   if (!Sim::findObject(destructionDecalName, data) || !theDecalManager)
      return;
   // Opaque white: a decal of alpha 0 is never drawn.
   theDecalManager->addDecal(hit.point, randomizeDirection(hit.normal, 90, 90, 0, 360), hit.normal, data,
                             ColorF{1, 1, 1, 1});
}

void CombatStatePropInstance::uncoverMarker()
{
   // Without a marker name the two script calls below are skipped as well.
   if (!isSet(coveredMarkerName))
      return;
   Marker* marker = nullptr;
   // A name that finds no marker only skips this step; the callbacks still run.
   if (Sim::findObject(coveredMarkerName, marker))
      marker->mMeleeAttackProtected = marker->mRangedAttackProtected = false;
   // The global callback may delete the prop, and the second call is made on the prop itself.
   SimObjectPtr<CombatStatePropInstance> alive = this;
   Con::executef(1, "onCoverDestroyed");
   if (!alive.isNull())
      Con::executef(this, 1, "testPropDestroyed");
}

// Replaces any damage still pending rather than adding to it; a negative amount counts as 0.
void CombatStatePropInstance::setPendingDamage(S32 amount) { pendingDamage = std::max(0, amount); }

void CombatStatePropInstance::applyPendingDamage()
{
   if (currentHitPoints < 1)
      return;
   // Damage beyond what is left stops at 0: 3 points less 5 leaves 0.
   currentHitPoints = std::max(0, currentHitPoints - pendingDamage);
   // Cleared before the state update, since scripts run there may set new damage or delete the
   // prop.
   pendingDamage = 0;
   updateDamageState();
}

void CombatStatePropInstance::selectNextDamagedState()
{
   parseDamagedStates();
   // From full, the points drop to just under the first threshold: with 10 points and thresholds 7
   // and 3 they become 6, which shows the state of 7.
   if (currentHitPoints == hitPoints)
      currentHitPoints = S32(stateThresholds[0]) - 1;
   else
   {
      S32 previous = hitPoints;
      for (U32 i = 0; i < MaxIntermediateStates; i++)
      {
         // Finds the band between two neighbouring thresholds that holds the current points, so
         // the entries must run from the highest threshold down. With 7 and 3, 6 points lie in the
         // band from 3 up to 7 and become 2.
         if (stateThresholds[i] <= currentHitPoints && currentHitPoints < previous)
         {
            currentHitPoints = stateThresholds[i] - 1;
            break;
         }
         previous = stateThresholds[i];
      }
   }
   updateDamageState();
}

void CombatStatePropInstance::resetState()
{
   // The marker keeps the protections it lost: cover once destroyed stays open.
   currentHitPoints = hitPoints;
   updateDamageState();
}

void CombatStatePropInstance::setDestroyed()
{
   // A prop already at 0 returns here, so its destruction effects are not run a second time.
   if (currentHitPoints <= 0)
      return;
   currentHitPoints = 0;
   updateDamageState();
}

void CombatStatePropInstance::markAsSelected(bool on)
{
   selected = on;
   // The flag goes out in any update; the mask bit makes sure that one is sent.
   setMaskBits(SelectedMask);
}

// ---- drawing ----------------------------------------------------------------------------------------

bool CombatStatePropInstance::prepRenderImage(SceneState* state, U32 stateKey, U32 zone, bool flag)
{
   // Compared before the parent runs, so that nothing the parent stores in these members can
   // change the answer. It keeps the extra image to one for each state and key.
   const bool fresh = !(mLastState == state && mLastStateKey == stateKey);
   Parent::prepRenderImage(state, stateKey, zone, flag);
   if (!fresh || mHidden || !state->isObjectRendered(this))
      return false;
   // A second, translucent image for the ring, sorted by distance; renderObject knows it by
   // isTranslucent.
   SceneRenderImage* image = new SceneRenderImage;
   image->obj = this;
   image->isTranslucent = true;
   image->sortType = SceneRenderImage::ImagePointSorted;
   state->setImageDistance(this, image);
   state->insertRenderImage(image);
   return false;
}

void CombatStatePropInstance::renderObject(SceneState* state, SceneRenderImage* image)
{
   Parent::renderObject(state, image);
   if (image && image->isTranslucent)
      renderSelection();
}

void CombatStatePropInstance::renderSelection()
{
   // No server object within reach means no ring and no outline.
   CombatStatePropInstance* server = dynamic_cast<CombatStatePropInstance*>(getServerObject());
   if (!server)
      return;
   if (!server->selected)
   {
      // Deselecting does not touch the outline itself; the next draw removes it here.
      if (server->isOutlineActive())
         server->clearOutline();
      return;
   }
   GL::Disable(GL_LIGHTING);
   GL::Enable(GL_TEXTURE_2D);
   GL::Enable(GL_BLEND);
   GL::Enable(GL_ALPHA_TEST);
   // The ring is tested against depth but does not write it, so it cannot hide what is drawn
   // later.
   GL::DepthMask(GL_FALSE);
   GL::TexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
   GL::Enable(GL_POLYGON_OFFSET_FILL);
   // The negative offset pulls the ring towards the viewer in depth, which with RingLift keeps it
   // from flickering against the ground.
   GL::PolygonOffset(-5, 0);
   GL::BindTexture(GL_TEXTURE_2D, ringTexture.getGLName());
   // Each channel becomes texel * (texel + background): a texel of 0.5 over 0.4 gives 0.45.
   GL::BlendFunc(GL_SRC_COLOR, GL_SRC_COLOR);
   GL::Color4f(1, 1, 1, 1);
   const Point3F at = getRenderPosition();
   const F32 z = at.z + RingLift;
   const F32 s = RingHalfSize;
   GL::Begin(GL_TRIANGLE_FAN);
   GL::TexCoord2f(0, 0);
   GL::Vertex3f(at.x - s, at.y + s, z);
   GL::TexCoord2f(0, 1);
   GL::Vertex3f(at.x + s, at.y + s, z);
   GL::TexCoord2f(1, 1);
   GL::Vertex3f(at.x + s, at.y - s, z);
   GL::TexCoord2f(1, 0);
   GL::Vertex3f(at.x - s, at.y - s, z);
   GL::End();
   if (!server->isOutlineActive())
      server->setOutline(SelectedOutlineColor, SelectedOutlineWidth);
   // The states changed above are put back by hand before the shared reset, because later drawing
   // relies on them.
   GL::Disable(GL_POLYGON_OFFSET_FILL);
   GL::DepthMask(GL_TRUE);
   GL::Disable(GL_BLEND);
   GL::Disable(GL_TEXTURE_2D);
   GL::Disable(GL_ALPHA_TEST);
   GL::Enable(GL_LIGHTING);
   GSurface::resetRenderState();
}

// ---- script methods ------------------------------------------------------------------------------

ConsoleMethod(CombatStatePropInstance, markAsSelected, void, 3, 3, "") { object->markAsSelected(dAtob(argv[2])); }

ConsoleMethod(CombatStatePropInstance, selectNextDamagedState, void, 2, 2, "") { object->selectNextDamagedState(); }

ConsoleMethod(CombatStatePropInstance, resetState, void, 2, 2, "") { object->resetState(); }

ConsoleMethod(CombatStatePropInstance, setDestroyed, void, 2, 2, "") { object->setDestroyed(); }

ConsoleMethod(CombatStatePropInstance, getHitPoints, S32, 2, 2, "") { return object->getHitPoints(); }
