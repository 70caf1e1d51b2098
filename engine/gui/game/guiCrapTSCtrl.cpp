/*
 * Shows a character model under its own camera and two lights, and lets script dress, tint and
 * animate it. loadBodyType builds the shape instance and the item set over it, which most other
 * methods work on. processCameraQuery places the camera, renderWorld picks and advances the
 * animation, and the node callback uses the camera position to decide which set of face parts is
 * visible. The chosen faces are kept in mFaceNames, because that callback keeps hiding and setting
 * the items themselves. Lights are registered on wake and removed on sleep; the model stays until
 * releaseModels or a new body.
 */
#include "gui/game/guiCrapTSCtrl.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "console/console.h"
#include "console/consoleTypes.h"
#include "console/stringStack.h"
#include "core/resManager.h"
#include "core/stringTable.h"
#include "dgl/gSurface.h"
#include "dgl/glState.h"
#include "game/gameState.h"
#include "math/mMathFn.h"
#include "math/mQuat.h"
#include "math/mRandom.h"
#include "math/mSphere.h"
#include "math/mathTypes.h"
#include "platform/platform.h"
#include "platform/platformGL.h"
#include "sceneGraph/sceneGraph.h"
#include "ts/tsShape.h"
#include "ts/tsShapeInstance.h"

IMPLEMENT_CONOBJECT(GuiCrapTSCtrl);

// The order is also the index into mFaceNames: the script methods pass 0 for eyebrows, 1 for eyes,
// 2 for nose and 3 for mouth.
const char* const GuiCrapTSCtrl::FacePartSlots[FaceParts] = {"eyebrows", "eyes", "nose", "mouth"};

namespace
{
const EnumTable::Enums PartEnums[] = {{0, "hair"}, {1, "head"}, {2, "torso"}, {3, "hands"},
                                      {4, "legs"}, {5, "feet"}, {6, "fullbody"}};
EnumTable PartTable(7, PartEnums);
// The values are single bits rather than a running count, so a new body type needs the next free
// power of two.
const EnumTable::Enums BodyEnums[] = {{1, "male1"}, {2, "male2"}, {4, "male3"}, {8, "female1"}, {16, "female2"}};
EnumTable BodyTable(5, BodyEnums);

constexpr F32 DegToRad = 3.14159265358979f / 180.0f;

/// A stored face name as a type name: the part after its first "_".
const char* faceTypeName(const char* name)
{
   if (!name)
      return "";
   // Only the first underscore counts: "a_b_c" gives "b_c", and a name without one comes back
   // whole.
   const char* underscore = std::strchr(name, '_');
   return underscore ? underscore + 1 : name;
}

/// The face part's twin slot ("eyebrows1").
std::string twinOf(const char* slot) { return std::string(slot) + "1"; }

/// Colour index k, or false (refused) outside 0..2.
bool colorIndex(const char* text, U32& k)
{
   const S32 value = dAtoi(text);
   // On refusal k is left unset, so callers must test the result before they use it.
   if (value < 0 || value > 2)
      return false;
   k = U32(value);
   return true;
}

const char* copyResult(const std::string& text)
{
   // The text is usually a temporary, so it is copied, with its terminator, into a console buffer
   // that outlives the call.
   char* buffer = Con::getReturnBuffer(U32(text.size() + 1));
   std::memcpy(buffer, text.c_str(), text.size() + 1);
   return buffer;
}

// An item set lookup may give null, while script expects a string.
const char* nameOrEmpty(StringTableEntry name) { return name ? name : ""; }
} // namespace

GuiCrapTSCtrl::GuiCrapTSCtrl()
{
   // Names start as the interned empty string and not null, because later code reads their first
   // character without a null test.
   mResourcePath = StringTable::EmptyString;
   mHairPivot = StringTable::EmptyString;
   for (U32 i = 0; i < AnimationSlots; i++)
   {
      mCameraOffsets[i] = {0, 1, 1.5f};
      mTargetOffsets[i] = 1.5f;
      mAnimationNames[i] = mAnimationSequenceNames[i] = StringTable::EmptyString;
   }
   for (auto& range : mColorRanges)
      for (ColorHSV& color : range)
         color = {1, 1, 1, 1};
   // The preference is in degrees and the camera query wants radians: 64 becomes about 1.117.
   mFieldOfView = Con::getFloatVariable("pref::Player::defaultFov", 64.0f) * DegToRad;
   for (ManagedLight* light : {&mKeyLight, &mFillLight})
   {
      // Both lights start black; renderWorld gives them their colours once there is a thread.
      light->type = LightVector;
      light->color = {0, 0, 0, 1};
   }
}

GuiCrapTSCtrl::~GuiCrapTSCtrl() { releaseModels(); }

void GuiCrapTSCtrl::initPersistFields()
{
   Parent::initPersistFields();
   addField("resourcePath", TypeString, Offset(mResourcePath, GuiCrapTSCtrl));
   addField("currentPart", TypeEnum, Offset(mCurrentPart, GuiCrapTSCtrl), 1, &PartTable);
   addField("cameraOffsets", TypePoint3F, Offset(mCameraOffsets, GuiCrapTSCtrl), AnimationSlots);
   addField("targetOffsets", TypeF32, Offset(mTargetOffsets, GuiCrapTSCtrl), AnimationSlots);
   addField("cameraZoom", TypeF32, Offset(mCameraZoom, GuiCrapTSCtrl));
   addField("minCameraZoom", TypeF32, Offset(mMinCameraZoom, GuiCrapTSCtrl));
   addField("maxCameraZoom", TypeF32, Offset(mMaxCameraZoom, GuiCrapTSCtrl));
   addField("cameraRotationZ", TypeF32, Offset(mCameraRotationZ, GuiCrapTSCtrl));
   addField("animationNames", TypeFilename, Offset(mAnimationNames, GuiCrapTSCtrl), AnimationSlots);
   addField("animationSequenceNames", TypeString, Offset(mAnimationSequenceNames, GuiCrapTSCtrl), AnimationSlots);
   addField("animationDelay", TypeS32, Offset(mAnimationDelay, GuiCrapTSCtrl));
   addField("animationProb", TypeF32, Offset(mAnimationProb, GuiCrapTSCtrl));
   addField("lightOffsetX", TypeF32, Offset(mLightOffset[0], GuiCrapTSCtrl));
   addField("lightOffsetY", TypeF32, Offset(mLightOffset[1], GuiCrapTSCtrl));
   addField("lightOffsetZ", TypeF32, Offset(mLightOffset[2], GuiCrapTSCtrl));
   addField("bodyType", TypeEnum, Offset(mBodyType, GuiCrapTSCtrl), 1, &BodyTable);
   addGroup("HairAndFace");
   addField("hairPivot", TypeString, Offset(mHairPivot, GuiCrapTSCtrl));
   addField("pivotAngle", TypeF32, Offset(mPivotAngle, GuiCrapTSCtrl));
   endGroup("HairAndFace");
   addGroup("ColorRanges");
   const char* const Ranges[] = {"maleColorRange", "femaleColorRange", "selectedMaleColorRange",
                                 "selectedFemaleColorRange"};
   // Each name covers AnimationSlots colours in a row, so the third starts 2 * AnimationSlots
   // colours into mColorRanges. The order of the names therefore fixes which range each one
   // reaches.
   for (U32 r = 0; r < 4; r++)
      addField(Ranges[r], TypeColorHSV, Offset(mColorRanges, GuiCrapTSCtrl) + r * AnimationSlots * sizeof(ColorHSV),
               AnimationSlots);
   endGroup("ColorRanges");
}

// ---- the model ----

void GuiCrapTSCtrl::releaseModels()
{
   // The item set was built over the instance, so it lets go before the instance is deleted. The
   // thread came from the instance too; clearing it makes updateAnimation create a new one for the
   // next model.
   mItemSet.release();
   delete mInstance;
   mInstance = nullptr;
   mThread = nullptr;
}

S32 GuiCrapTSCtrl::sequenceOfSlot(U32 slot) const
{
   // No model, a slot out of range and an unnamed slot all give -1, which callers read as nothing
   // to play.
   if (!mInstance || slot >= AnimationSlots || !mAnimationSequenceNames[slot][0])
      return -1;
   return mInstance->getShape()->findSequenceByName(mAnimationSequenceNames[slot]);
}

// Loads the new shape completely before touching the old model, so a failure leaves the control as
// it was. The initial flag marks the call from onAdd, where there is no outfit to carry over.
bool GuiCrapTSCtrl::loadBodyType(U32 bodyType, bool initial)
{
   const char* name = CrapItemSet::bodyTypeSlot(bodyType);
   char path[512];
   // The slot name serves as folder and file prefix: path "p" and name "X" give
   // "p/XCrAP/XCrAP.dts".
   std::snprintf(path, sizeof(path), "%s/%sCrAP/%sCrAP.dts", mResourcePath, name, name);
   TSShape* shape = dynamic_cast<TSShape*>(ResourceAccess::load(path));
   // A missing body shape keeps the model shown before.
   if (!shape)
   {
      Con::errorf("GuiCrapTSCtrl: no body shape %s", path);
      return false;
   }
   for (U32 slot = 0; slot < AnimationSlots; slot++)
   {
      // The shape is a shared resource that keeps imported sequences, so one it already has is not
      // imported again.
      if (!mAnimationNames[slot][0] || shape->findSequenceByName(mAnimationSequenceNames[slot]) >= 0)
         continue;
      char file[512];
      std::snprintf(file, sizeof(file), "%s/%sCrAP/%s%s", mResourcePath, name, name, mAnimationNames[slot]);
      // A sequence file that does not open is passed over, and the rest still load.
      if (Stream* stream = ResourceAccess::openStream(file))
      {
         shape->importSequences(*stream, file);
         ResourceAccess::closeStream(stream);
      }
   }
   // The snapshot reads the outfit of the model still on show, so it must come before
   // releaseModels. applySnapshot puts it on the new body below.
   if (!initial)
      mItemSet.takeSnapshot(CrapItemSet::isMaleBodyType(bodyType));
   releaseModels();
   mInstance = new TSShapeInstance(TSShapeInstance::HoldsResource, shape, true);
   // Tints go into the instance's own shaders, not into every user of the shape.
   mInstance->makeMaterialListUnique();
   mItemSet.buildFromShape(mInstance);
   // There is no thread at this point, so this call starts the idle sequence if the shape has one.
   updateAnimation(0);
   mPivotNode = mHairPivot[0] ? shape->findNode(shape->findName(mHairPivot)) : -1;
   // The callback, the hiding of the plain face slots and the first outfit all depend on the pivot
   // node; a shape without it gets none of them.
   if (mPivotNode >= 0)
   {
      // These settings belong to the instance, so they are made again for each new body. The
      // callback is static and finds its control through nodeCallbackData.
      mInstance->setNodeControlFlags(U32(mPivotNode), TSShapeInstance::MaskNodeCallback);
      mInstance->nodeCallback = &faceAndHairCallback;
      mInstance->nodeCallbackData = this;
      for (const char* slot : FacePartSlots)
         mItemSet.hideItemByName(slot);
      // The first body gets its look from the script function randomizeCrap. Later bodies take the
      // snapshot, after which the face names are read back from the items.
      if (initial)
         Con::executef(1, "randomizeCrap");
      else
      {
         mItemSet.applySnapshot(bodyType);
         refreshFaceNames();
      }
   }
   mYaw = mCameraRotationZ;
   mCameraZoom = 0;
   return true;
}

bool GuiCrapTSCtrl::onAdd()
{
   if (!Parent::onAdd())
      return false;
   // The result is not tested: without a model the control is still added, and updateAnimation and
   // renderWorld return early.
   loadBodyType(1, true);
   if (Con::getBoolVariable("$ZEMDemo", false))
   {
      // The face names must be read again after the items change, or the node callback would put
      // the earlier faces back.
      mItemSet.setDefaultAppearance();
      refreshFaceNames();
   }
   mLastFrameTime = Platform::getVirtualMilliseconds();
   setActive(true);
   return true;
}

// ---- faces ----

void GuiCrapTSCtrl::refreshFaceNames()
{
   for (U32 i = 0; i < FaceParts; i++)
   {
      // The callback leaves one slot of each pair hidden, so the twin is asked when the plain slot
      // names nothing. If neither does, the stored name is null, which faceTypeName turns into "".
      StringTableEntry shown = mItemSet.getCurrentItemTypeName(FacePartSlots[i]);
      if (!shown)
         shown = mItemSet.getCurrentItemTypeName(twinOf(FacePartSlots[i]).c_str());
      mFaceNames[i] = shown;
   }
}

// Sets the plain slots and their twins alike, so what enumerateCrap reports does not depend on the
// side the camera was on. The next node callback hides one of each pair again.
void GuiCrapTSCtrl::applyFaceNames()
{
   for (U32 i = 0; i < FaceParts; i++)
      mItemSet.setItemType(FacePartSlots[i], faceTypeName(mFaceNames[i]));
   for (U32 i = 0; i < FaceParts; i++)
      mItemSet.setItemType(twinOf(FacePartSlots[i]).c_str(), faceTypeName(mFaceNames[i]));
}

void GuiCrapTSCtrl::applyFaceSide(S32 side)
{
   for (U32 i = 0; i < FaceParts; i++)
   {
      const std::string twin = twinOf(FacePartSlots[i]);
      // Side 1 shows the twin slots and side -1 the plain ones. The shown slot is set from
      // mFaceNames each time, so a changed name appears without further calls.
      const char* shown = side >= 0 ? twin.c_str() : FacePartSlots[i];
      const char* hidden = side >= 0 ? FacePartSlots[i] : twin.c_str();
      mItemSet.hideItemByName(hidden);
      mItemSet.setItemType(shown, faceTypeName(mFaceNames[i]));
   }
}

void GuiCrapTSCtrl::faceAndHairCallback(TSShapeInstance*, Matrix4F& transform, S32, void* data)
{
   GuiCrapTSCtrl* self = static_cast<GuiCrapTSCtrl*>(data);
   // The sign follows the quadrant the camera is in: (2, 3) and (-2, -3) give -1, while (2, -3)
   // gives 1. Zero counts as positive.
   const bool xPositive = self->mCameraPosition.x >= 0.0f, yPositive = self->mCameraPosition.y >= 0.0f;
   const S32 side = xPositive == yPositive ? -1 : 1;
   self->applyFaceSide(side);
   AngleAxisF turn;
   // The turn is about the node's own third axis, by the pivot angle one way or the other
   // according to the side.
   turn.axis = transform.getColumn3(2);
   turn.angle = F32(side) * self->mPivotAngle * DegToRad;
   Matrix4F rotation;
   turn.toMatrix(rotation);
   Matrix4F turned;
   // The product goes to a separate matrix because transform is one of its inputs. Writing it back
   // is what changes the node's pose.
   MathRoutines::multiplyMatrices(transform, rotation, turned);
   transform = turned;
}

// ---- the script's requests ----

std::string GuiCrapTSCtrl::enumerateCrap()
{
   // The faces are set first so that the hidden side is up to date in the list. Items at 2, 0 and
   // 5 give " 2 0 5", with a leading space.
   applyFaceNames();
   std::string text;
   for (U32 i = 0; i < mItemSet.getItemCount(); i++)
      text += " " + std::to_string(mItemSet.getSlot(i)->current);
   return text;
}

bool GuiCrapTSCtrl::enumerateCrapColors()
{
   GameState* state = GameState::smCurrent;
   if (!state)
      return false;
   // The copy stops at the shorter of the two lists, and colours are matched by item position, not
   // by name.
   const U32 count = std::min<U32>(mItemSet.getItemCount(), GameState::CrapSlots);
   for (U32 i = 0; i < count; i++)
   {
      StringTableEntry slot = mItemSet.getItemName(i);
      state->setCrapColors(i, mItemSet.getItemColor(slot, 0), mItemSet.getItemColor(slot, 1),
                           mItemSet.getItemColor(slot, 2));
   }
   return true;
}

void GuiCrapTSCtrl::toggleGloves()
{
   // Gloves are recognised by "Glov" in the type name, with case significant; no type shown counts
   // as bare hands.
   auto gloved = [this] {
      StringTableEntry shown = mItemSet.getCurrentItemTypeName("hands");
      return shown && std::strstr(shown, "Glov") != nullptr;
   };
   // Remembers the kind of hands worn, so the loop can stop at the first type of the other kind.
   const bool was = gloved();
   const U32 types = mItemSet.getItemTypeCount("hands");
   // One full cycle at most: hands of one kind only end where they began.
   for (U32 step = 0; step < types; step++)
   {
      mItemSet.setNextItemType("hands", U32(mBodyType), true);
      if (gloved() != was)
         return;
   }
}

std::string GuiCrapTSCtrl::colorText(const ColorHSV& color, F32 scale)
{
   F32 rgb[3];
   ColorConvert::hsvToRgb(color, rgb);
   S32 bytes[3];
   for (U32 i = 0; i < 3; i++)
   {
      // Rounds to the nearest byte before scaling: 0.5 becomes 128, and a scale of 0.5 then makes
      // it 64. A negative scale means none was asked for.
      S32 byte = S32(rgb[i] * 255.0f + 0.5f);
      if (scale >= 0.0f)
         byte = S32(scale * F32(byte) + 0.5f);
      bytes[i] = byte;
   }
   char text[64];
   std::snprintf(text, sizeof(text), "%d %d %d 255", bytes[0], bytes[1], bytes[2]);
   return text;
}

// ---- animation and camera ----

void GuiCrapTSCtrl::updateAnimation(U32 dt)
{
   if (!mInstance)
      return;
   const bool atEnd = mThread && mInstance->isThreadAtEnd(mThread);
   // Expiry means dt is larger than what is left: from 20, a 16 ms frame leaves 4, and the next 16
   // ms frame expires it. An exact match changes nothing until the following frame.
   const bool expired = mThread && mCountdown != -1 && S32(dt) > mCountdown;
   const S32 walkIn = sequenceOfSlot(WalkInSlot);
   // A walk-in in progress is not cut short by an expired countdown.
   const bool blocked = mThread && walkIn >= 0 && mInstance->getThreadSequence(mThread) == walkIn;
   if (mCountdown != -1 && S32(dt) < mCountdown)
      mCountdown -= S32(dt);
   S32 next = -1;
   if (!mThread || atEnd)
      next = sequenceOfSlot(IdleSlot);
   else if (mCurrentPart != mLastPart)
   {
      // mAnimationProb is the chance that a change of part is followed by an animation; otherwise
      // the countdown stays as it was.
      if (mAnimationProb >= globalRandom.nextFloat())
         mCountdown = mAnimationDelay;
      mCameraZoom = 0;
      mLastPart = mCurrentPart;
      return;
   }
   else if (!(expired && !blocked))
   {
      mLastPart = mCurrentPart;
      return;
   }
   else
   {
      // Slots are numbered like the parts, so the part is the slot index, clamped in case script
      // wrote a value outside the table.
      next = sequenceOfSlot(U32(std::clamp(mCurrentPart, 0, S32(Parts) - 1)));
      mCountdown = -1;
   }
   // With no sequence for the slot, the running one carries on. A new thread starts its sequence
   // at position 0, while an existing one blends over, and only if the sequence differs.
   if (next >= 0)
   {
      if (!mThread)
      {
         mThread = mInstance->createThread();
         if (mThread)
         {
            mInstance->setThreadTimeScale(mThread, 1.0f);
            mInstance->setThreadSequence(mThread, next, 0);
         }
      }
      else if (mInstance->getThreadSequence(mThread) != next)
         mInstance->blendToSequence(mThread, next, 0, 0.01f, true);
   }
   mLastPart = mCurrentPart;
}

void GuiCrapTSCtrl::beginWalkIn()
{
   // About 74 hours in milliseconds, so no part animation falls due during the walk-in unless a
   // change of part sets a shorter countdown.
   mCountdown = 268435455;
   const S32 walkIn = sequenceOfSlot(WalkInSlot);
   if (walkIn < 0)
      Con::errorf("Unable to find Walkin animation sequence");
   else if (mInstance)
   {
      if (!mThread)
         mThread = mInstance->createThread();
      if (mThread)
      {
         mInstance->setThreadTimeScale(mThread, 1.0f);
         mInstance->setThreadSequence(mThread, walkIn, 0);
      }
   }
   // onWake cleared this flag, so the model is first drawn after this call, even when the walk-in
   // sequence is missing.
   mDrawModel = true;
   // Without a fresh start time, the first frame would advance the walk-in by all the time since
   // the last render.
   mLastFrameTime = Platform::getVirtualMilliseconds();
}

bool GuiCrapTSCtrl::processCameraQuery(CameraQueryRecord* query)
{
   const U32 part = U32(std::clamp(mCurrentPart, 0, S32(AnimationSlots) - 1));
   Matrix4F rotation;
   MathRoutines::eulerToMatrix(Point3F{mTargetOffsets[part], 0, mYaw}, rotation);
   // The camera sits behind the target along its line of sight. With no rotation, a target at the
   // origin, zoom 0 and an offset of (0, 1, 1.5), it lands at (0, -1, 1.5). The height is added
   // afterwards, so pitch does not turn it.
   const Point3F forward = rotation.getColumn3(1);
   const F32 distance = mCameraZoom + mCameraOffsets[part].y;
   mCameraPosition = mTarget - forward * distance + Point3F{0, 0, mCameraOffsets[part].z};
   rotation.setPosition(mCameraPosition);
   query->nearDistance = 0.1f;
   query->farDistance = 2100.0f;
   query->fieldOfView = mFieldOfView;
   query->cameraTransform = rotation;
   return true;
}

bool GuiCrapTSCtrl::onWake()
{
   if (!Parent::onWake())
      return false;
   const U32 part = U32(std::clamp(mCurrentPart, 0, S32(AnimationSlots) - 1));
   // Each wake starts from the default view, dropping the yaw and zoom left by earlier drags.
   mYaw = mCameraRotationZ;
   mCameraPosition = {mCameraOffsets[part].x, mCameraOffsets[part].y + 1.75f, mCameraOffsets[part].z + 1.25f};
   mCameraZoom = 0;
   mTarget = {0, 0, 0};
   // A shape without sequences has no thread to restart.
   if (mInstance && mInstance->getThreadCount() > 0)
      mInstance->setThreadSequence(mInstance->getThread(0), 0, 0);
   // mLightManager doubles as the mark that the lights are registered, which keeps a second wake
   // from adding them twice.
   if (gClientSceneGraph && !mLightManager)
   {
      mLightManager = &gClientSceneGraph->getLightManager();
      mLightManager->addLight(&mKeyLight);
      mLightManager->addLight(&mFillLight);
   }
   mDrawModel = false;
   return true;
}

void GuiCrapTSCtrl::onSleep()
{
   if (mLightManager)
   {
      // The lights come off the manager they were added to, and clearing the pointer lets the next
      // wake register them again.
      mLightManager->removeLight(&mKeyLight);
      mLightManager->removeLight(&mFillLight);
   }
   mLightManager = nullptr;
   Parent::onSleep();
}

void GuiCrapTSCtrl::renderWorld(const RectF& updateRect)
{
   if (!mInstance)
      return;
   const U32 now = Platform::getVirtualMilliseconds();
   const U32 dt = now - mLastFrameTime;
   mLastFrameTime = now;
   // Only depth is cleared: the model is not hidden by earlier drawing, and the picture behind it
   // remains.
   GL::Clear(GL_DEPTH_BUFFER_BIT);
   GLState::setMatrixMode(GL_MODELVIEW);
   GL::Enable(GL_DEPTH_TEST);
   GL::DepthFunc(GL_LEQUAL);
   // Runs before the thread is looked at, since it may create the thread or change its sequence.
   updateAnimation(dt);
   if (mThread)
   {
      ColorF key{1, 1, 0.85f, 1}, fill{0.8f, 0.8f, 0.85f, 0.68f};
      if (mInstance->getThreadSequence(mThread) == sequenceOfSlot(WalkInSlot))
      {
         // The lights fade in over the walk-in: the factor is 0 at the start, about 0.707 halfway
         // and 1 at the end.
         const F32 w = std::sin(mInstance->getThreadPos(mThread) * 3.14159265f * 0.5f);
         key = {key.red * w, key.green * w, key.blue * w, key.alpha * w};
         fill = {fill.red * w, fill.green * w, fill.blue * w, fill.alpha * w};
      }
      mKeyLight.color = key;
      mFillLight.color = fill;
   }
   mKeyLight.basis[1] = {0.878f, 0.479f, 0};
   if (mLightManager)
      mLightManager->setupLightsForSphere(SphereF{{0, 0, 0}, 100.0f}, 2048);
   // The thread advances only while the model is drawn, so a walk-in does not use up its time
   // unseen. Milliseconds become seconds here: 16 gives 0.016.
   if (mDrawModel && mThread)
   {
      mInstance->advanceThread(mThread, F32(dt) * 0.001f);
      mInstance->animateCurrentDetail();
      mInstance->render();
   }
   // Depth testing, the clip rectangle and the render state are put back for flat drawing. The
   // clip extent is rounded up, so a width of 100.25 becomes 101.
   GL::Disable(GL_DEPTH_TEST);
   GSurface::setClipRect(RectI{{S32(updateRect.point.x), S32(updateRect.point.y)},
                               {S32(updateRect.extent.x + 0.9999999f), S32(updateRect.extent.y + 0.9999999f)}});
   GSurface::resetRenderState();
}

// ---- the mouse ----

void GuiCrapTSCtrl::onMouseDown(const GuiEvent& event)
{
   if (!mVisible || !mActive || !mAwake)
      return;
   mDragging = true;
   mLastMouse = event.mousePoint;
   // Locking the mouse keeps the drag coming to this control when the pointer leaves its bounds.
   mouseLock();
}

void GuiCrapTSCtrl::onMouseUp(const GuiEvent&)
{
   mouseUnlock();
   mDragging = false;
}

void GuiCrapTSCtrl::onMouseDragged(const GuiEvent& event)
{
   if (!mDragging)
      return;
   // Movement is measured from the last event: 100 pixels to the right add 2 radians of yaw.
   mYaw += (event.mousePoint.x - mLastMouse.x) * 0.02f;
   // The upper limit is raised to the lower one if script set them the wrong way round, because
   // std::clamp requires ordered bounds.
   mCameraZoom = std::clamp(mCameraZoom + (event.mousePoint.y - mLastMouse.y) * 0.02f, mMinCameraZoom,
                            std::max(mMinCameraZoom, mMaxCameraZoom));
   mLastMouse = event.mousePoint;
}

void GuiCrapTSCtrl::onMouseMove(const GuiEvent&) { callIfDefined("onMouseMove"); }
void GuiCrapTSCtrl::onMouseEnter(const GuiEvent&) { callIfDefined("onMouseEnter"); }
void GuiCrapTSCtrl::onMouseLeave(const GuiEvent&) { callIfDefined("onMouseLeave"); }

// ---- script methods ----

namespace
{
// Steps on from the stored name, as the plain slot itself may be hidden. Only the name changes
// here; the node callback puts it on the model. argv[2] is the optional direction, forward when
// left out.
void stepFacePart(GuiCrapTSCtrl* object, U32 part, S32 argc, const char** argv)
{
   const bool forward = argc < 3 || dAtob(argv[2]);
   CrapItemSet& set = object->getItemSet();
   const char* slot = GuiCrapTSCtrl::FacePartSlots[part];
   const char* current = faceTypeName(object->getFaceName(part));
   StringTableEntry next = forward ? set.getNextItemType(slot, current) : set.getPreviousItemType(slot, current);
   object->setFaceName(part, next);
}
} // namespace

ConsoleMethod(GuiCrapTSCtrl, setNextEyebrowType, void, 2, 3, "") { stepFacePart(object, 0, argc, argv); }
ConsoleMethod(GuiCrapTSCtrl, setNextEyeType, void, 2, 3, "") { stepFacePart(object, 1, argc, argv); }
ConsoleMethod(GuiCrapTSCtrl, setNextNoseType, void, 2, 3, "") { stepFacePart(object, 2, argc, argv); }
ConsoleMethod(GuiCrapTSCtrl, setNextMouthType, void, 2, 3, "") { stepFacePart(object, 3, argc, argv); }

ConsoleMethod(GuiCrapTSCtrl, setNextItemType, void, 3, 4, "")
{
   object->getItemSet().setNextItemType(argv[2], U32(object->mBodyType), argc < 4 || dAtob(argv[3]));
}

ConsoleMethod(GuiCrapTSCtrl, randomizeCrap, void, 2, 2, "")
{
   object->getItemSet().randomize(U32(object->mBodyType));
   // Keeps the stored faces in step with the random ones, which the node callback would otherwise
   // overwrite.
   object->refreshFaceNames();
}

ConsoleMethod(GuiCrapTSCtrl, enumerateCrap, const char*, 2, 2, "") { return copyResult(object->enumerateCrap()); }

ConsoleMethod(GuiCrapTSCtrl, enumerateCrapColors, const char*, 2, 2, "")
{
   if (!object->enumerateCrapColors())
      Con::errorf("GuiCrapTSCtrl::enumerateCrapColors: no game state");
   return "";
}

ConsoleMethod(GuiCrapTSCtrl, getCurrentCrapItemType, const char*, 3, 3, "")
{
   return nameOrEmpty(object->getItemSet().getCurrentItemTypeName(argv[2]));
}

ConsoleMethod(GuiCrapTSCtrl, getCurrentCrapMouth, const char*, 2, 2, "") { return nameOrEmpty(object->getFaceName(3)); }
ConsoleMethod(GuiCrapTSCtrl, getCurrentCrapNose, const char*, 2, 2, "") { return nameOrEmpty(object->getFaceName(2)); }
ConsoleMethod(GuiCrapTSCtrl, getCurrentCrapEyes, const char*, 2, 2, "") { return nameOrEmpty(object->getFaceName(1)); }
ConsoleMethod(GuiCrapTSCtrl, getCurrentCrapEyebrows, const char*, 2, 2, "")
{
   return nameOrEmpty(object->getFaceName(0));
}

ConsoleMethod(GuiCrapTSCtrl, setCurrentCrapMouth, void, 3, 3, "")
{
   object->getItemSet().setItemType("mouth", argv[2]);
   // Reads the name back, because mFaceNames holds the item set's own name for the type and not
   // the script's text.
   object->setFaceName(3, object->getItemSet().getCurrentItemTypeName("mouth"));
}

ConsoleMethod(GuiCrapTSCtrl, toggleGlasses, void, 2, 2, "")
{
   CrapItemSet& set = object->getItemSet();
   if (set.isItemHidden("glasses"))
      set.setItemType("glasses", "spectacles");
   else
      set.hideItemByName("glasses");
}

ConsoleMethod(GuiCrapTSCtrl, toggleGloves, void, 2, 2, "") { object->toggleGloves(); }
ConsoleMethod(GuiCrapTSCtrl, setCrapItemType, void, 4, 4, "") { object->getItemSet().setItemType(argv[2], argv[3]); }
// The body comes from the bodyType field, so script sets that before it calls this.
ConsoleMethod(GuiCrapTSCtrl, newCrapBodyType, void, 2, 2, "") { object->loadBodyType(U32(object->mBodyType), false); }

ConsoleMethod(GuiCrapTSCtrl, getBodyTypeString, const char*, 3, 3, "")
{
   // Text that matches no body type falls back to bit 1, male1.
   U32 bit = 1;
   for (const CrapItemSet::BodyType& type : CrapItemSet::BodyTypes)
      if (dStrcasecmp(argv[2], type.text) == 0)
         bit = type.bit;
   return CrapItemSet::bodyTypeSlot(bit);
}

ConsoleMethod(GuiCrapTSCtrl, setItemColorHue, void, 5, 5, "")
{
   U32 k;
   ColorHSV colors[3];
   // setItemColor takes all three colours together, so the current ones are fetched first and only
   // the hue of colour k is replaced.
   if (!colorIndex(argv[3], k) || !object->getItemSet().getItemColors(argv[2], colors))
      return;
   colors[k].h = F32(dAtof(argv[4]));
   object->getItemSet().setItemColor(argv[2], colors[0], colors[1], colors[2]);
}

ConsoleMethod(GuiCrapTSCtrl, setItemColorIRGB, void, 5, 5, "")
{
   U32 k;
   if (!colorIndex(argv[3], k))
      return;
   // Numbers missing from the text stay 0: "255 128" leaves blue at 0.
   S32 rgb[3] = {0, 0, 0};
   std::sscanf(argv[4], "%d %d %d", &rgb[0], &rgb[1], &rgb[2]);
   CrapItemSet& set = object->getItemSet();
   ColorHSV colors[3];
   for (U32 i = 0; i < 3; i++)
      colors[i] = set.getItemColor(argv[2], i);
   // The cast keeps the low eight bits, so 300 counts as 44.
   colors[k] = ColorConvert::rgbToHsv(F32(U8(rgb[0])) / 255.0f, F32(U8(rgb[1])) / 255.0f, F32(U8(rgb[2])) / 255.0f);
   set.setItemColor(argv[2], colors[0], colors[1], colors[2]);
}

ConsoleMethod(GuiCrapTSCtrl, getItemColorHue, F32, 4, 4, "")
{
   U32 k;
   // A refused index gives -1, which lies outside the range of a normal hue.
   return colorIndex(argv[3], k) ? object->getItemSet().getItemColor(argv[2], k).h : -1.0f;
}

ConsoleMethod(GuiCrapTSCtrl, getItemColorValue, F32, 4, 4, "")
{
   U32 k;
   return colorIndex(argv[3], k) ? object->getItemSet().getItemColor(argv[2], k).v : -1.0f;
}

ConsoleMethod(GuiCrapTSCtrl, getItemTypeColorHue, F32, 5, 5, "")
{
   U32 k;
   return colorIndex(argv[4], k) ? object->getItemSet().getItemTypeColor(argv[2], argv[3], k).h : -1.0f;
}

ConsoleMethod(GuiCrapTSCtrl, getItemColorIRGB, const char*, 4, 5, "")
{
   U32 k;
   if (!colorIndex(argv[3], k))
      return "";
   // The fifth argument is the optional scale; -1 tells colorText to leave the bytes unscaled.
   return copyResult(GuiCrapTSCtrl::colorText(object->getItemSet().getItemColor(argv[2], k),
                                              argc == 5 ? F32(dAtof(argv[4])) : -1.0f));
}

ConsoleMethod(GuiCrapTSCtrl, getItemTypeColorIRGB, const char*, 5, 6, "")
{
   U32 k;
   if (!colorIndex(argv[4], k))
      return "";
   return copyResult(GuiCrapTSCtrl::colorText(object->getItemSet().getItemTypeColor(argv[2], argv[3], k),
                                              argc == 6 ? F32(dAtof(argv[5])) : -1.0f));
}

ConsoleMethod(GuiCrapTSCtrl, beginWalkIn, void, 2, 2, "") { object->beginWalkIn(); }
// Afterwards updateAnimation and renderWorld do nothing until newCrapBodyType loads a model.
ConsoleMethod(GuiCrapTSCtrl, releaseModels, void, 2, 2, "") { object->releaseModels(); }
