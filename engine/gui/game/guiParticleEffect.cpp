/*
 * Ties a particle emitter's life to the time its control is awake. onWake creates the emitter and
 * onSleep deletes it, while a field change in between passes through onStaticModified to
 * createEmitter. advanceTime feeds it particles at the control's screen position, and onRender
 * draws them before the children. The emitter is a registered sim object held by a self-clearing
 * reference, so the methods test it before use.
 */
#include "gui/game/guiParticleEffect.h"

#include <cstring>

#include "console/console.h"
#include "console/consoleTypes.h"
#include "dgl/gSurface.h"
#include "gui/core/guiTSControl.h"
#include "math/mathTypes.h"
#include "platform/platform.h"
#include "sim/simBase.h"

#pragma GCC diagnostic ignored "-Winvalid-offsetof"

IMPLEMENT_CONOBJECT(GuiParticleEffect);

namespace
{
/// Rounds a fractional extent up and keeps a whole one (in double: a float sum would round 300 up to 301).
constexpr F64 RectRounding = 0.99999988;
constexpr const char* GameViewName = "PlayGui";
constexpr F32 EmitDepth = 1.0f;

/// The shared reference to the main game view.
SimObjectPtr<GuiTSCtrl>& gameView()
{
   static SimObjectPtr<GuiTSCtrl> view;
   return view;
}
} // namespace

GuiParticleEffect::~GuiParticleEffect()
{
   deleteEmitter();
   // The reference is shared, so the remaining effects look the view up again on their next frame.
   gameView() = nullptr;
}

void GuiParticleEffect::initPersistFields()
{
   addGroup("particle");
   addField("emitterData", TypeFEParticleEmitterDataPtr, Offset(mEmitterData, GuiParticleEffect));
   addField("direction", TypePoint3F, Offset(mDirection, GuiParticleEffect));
   endGroup("particle");
   Parent::initPersistFields();
}

GuiTSCtrl* GuiParticleEffect::findGameView()
{
   SimObjectPtr<GuiTSCtrl>& view = gameView();
   // A failed lookup is repeated on the next call, so the view may appear after the effects do.
   if (view.isNull())
      view = dynamic_cast<GuiTSCtrl*>(Sim::findObject(GameViewName));
   return view;
}

void GuiParticleEffect::createEmitter()
{
   if (!mEmitter.isNull())
   {
      mEmitter->onNewDataBlock(mEmitterData);
      return;
   }
   if (!mEmitterData)
      return;
   ParticleEmitter* emitter = new ParticleEmitter;
   emitter->setGuiMode(true);
   emitter->onNewDataBlock(mEmitterData);
   mEmitterData->loadParticleData();
   // An emitter that failed to register is freed with plain delete; deleteEmitter uses
   // deleteObject because by then the emitter is registered.
   if (!emitter->registerObject())
   {
      delete emitter;
      return;
   }
   mEmitter = emitter;
}

void GuiParticleEffect::deleteEmitter()
{
   if (!mEmitter.isNull())
      mEmitter->deleteObject();
   mEmitter = nullptr;
}

void GuiParticleEffect::onStaticModified(const char* slotName)
{
   Parent::onStaticModified(slotName);
   // An emitter exists only while the control is awake; waking makes one.
   if (isAwake() && slotName && dStrncasecmp(slotName, "emit", 4) == 0)
      createEmitter();
}

bool GuiParticleEffect::onWake()
{
   if (!Parent::onWake())
      return false;
   // Without a data block nothing is made here; setting one later creates the emitter through
   // onStaticModified.
   if (mEmitter.isNull() && mEmitterData)
      createEmitter();
   return true;
}

void GuiParticleEffect::onSleep()
{
   deleteEmitter();
   Parent::onSleep();
}

void GuiParticleEffect::advanceTime(F32 seconds)
{
   if (mEmitter.isNull() || !mVisible || !findGameView())
      return;
   const Point2F screen = getScreenPosition();
   const F32 ms = seconds * 1000.0f;
   // Milliseconds are truncated, so 16.7 becomes 16. A step that is not positive gives 0, as
   // converting a negative float to unsigned is undefined.
   mEmitter->emitParticles({screen.x, screen.y, EmitDepth}, true, mDirection, {}, ms > 0 ? U32(ms) : 0);
}

void GuiParticleEffect::onRender(Point2F offset, const RectF& updateRect)
{
   // Particles may spread beyond this control, so they get the parent's rectangle, or the
   // control's own without a parent. The saved clip must be back before the children draw, since
   // it belongs to the caller.
   const RectI saved = GSurface::getClipRect();
   GuiControl* parent = getParent();
   const Point2F origin = parent ? parent->getScreenPosition() : getScreenPosition();
   const Point2F extent = parent ? parent->getExtent() : mExtent;
   GSurface::setClipRect({{S32(origin.x), S32(origin.y)},
                          {S32(F64(extent.x) + RectRounding), S32(F64(extent.y) + RectRounding)}});
   if (!mEmitter.isNull())
      mEmitter->renderGui({S32(mExtent.x), S32(mExtent.y)});
   GSurface::setClipRect(saved);
   renderChildControls(offset, updateRect);
}

void GuiParticleEffect::restart()
{
   if (!mEmitter.isNull())
      mEmitter->reset();
}

ConsoleMethod(GuiParticleEffect, restart, void, 2, 2, "") { object->restart(); }
