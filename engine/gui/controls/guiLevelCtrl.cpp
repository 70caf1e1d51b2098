/*
 * Draws a bar split in two at the share of the range its value has reached, and lets the mouse set
 * that value. A press or drag that passes takesMouse goes through valueAt, which turns the pointer
 * position into a value, and setLevel, which limits it to the range and asks for a redraw. The
 * press flag set on mouse down is cleared on mouse up and is also passed to the hover helpers.
 */
#include "gui/controls/guiLevelCtrl.h"

#include <algorithm>

#include "console/stringStack.h"
#include "dgl/gSurface.h"
#include "gui/controls/guiWidgetSupport.h"

IMPLEMENT_CONOBJECT(GuiLevelCtrl);

namespace
{
/// A pointer this close to an end (a share of the length) takes the end.
constexpr F32 EndSnap = 0.01f;
} // namespace

// mActive is one of the conditions in takesMouse, so without it the control would ignore the mouse
// even when interactive.
GuiLevelCtrl::GuiLevelCtrl() { mActive = true; }

void GuiLevelCtrl::initPersistFields()
{
   Parent::initPersistFields();
   addGroup("Level");
   addField("range", TypePoint2F, Offset(mRange, GuiLevelCtrl));
   // A value written through this field does not pass setLevel, so it is not limited to the range
   // at that point.
   addField("value", TypeF32, Offset(mValue, GuiLevelCtrl));
   addField("horizontal", TypeBool, Offset(mHorizontal, GuiLevelCtrl));
   addField("interactive", TypeBool, Offset(mInteractive, GuiLevelCtrl));
   endGroup("Level");
}

void GuiLevelCtrl::setLevel(F32 value)
{
   mValue = guiWidget::limitToRange(mRange, value);
   setUpdate();
}

// Six significant digits reach the script: 0.12345678 reads as 0.123457.
const char* GuiLevelCtrl::getScriptValue() { return Con::getReturnBufferf(32, "%g", mValue); }

F32 GuiLevelCtrl::filledFraction() const { return guiWidget::rangeFraction(mRange, mValue); }

F32 GuiLevelCtrl::valueAt(const Point2F& local) const
{
   const F32 p = mHorizontal ? local.x : local.y;
   const F32 length = mHorizontal ? mExtent.x : mExtent.y;
   // With a length of 200 the snap zones are 2 wide: p up to 2 gives 0, p from 198 gives 1, and p
   // = 50 gives 0.25, which in a range of 0 to 10 is 2.5. Positions outside the control fall into
   // the end cases. So does a length of zero, which therefore never reaches the division.
   F32 t;
   if (p <= EndSnap * length)
      t = 0;
   else if (p >= length - EndSnap * length)
      t = 1;
   else
      t = p / length;
   return guiWidget::limitToRange(mRange, mRange.x + t * (mRange.y - mRange.x));
}

// ---- drawing -------------------------------------------------------------------------------------

void GuiLevelCtrl::onRender(Point2F offset, const RectF& updateRect)
{
   if (!mProfile)
      return;
   // Keeping f within 0..1 means neither part gets a negative size. A width of 200 with f = 0.25
   // fills 0 to 50 and leaves 50 to 200 as the rest.
   const F32 f = std::clamp(filledFraction(), 0.0f, 1.0f);
   // The filled part (fillColorHL) first, then the rest (fillColor).
   RectF filled{offset, mExtent}, rest{offset, mExtent};
   if (mHorizontal)
   {
      filled.extent.x = mExtent.x * f;
      rest.point.x += filled.extent.x;
      rest.extent.x -= filled.extent.x;
   }
   else
   {
      filled.extent.y = mExtent.y * f;
      rest.point.y += filled.extent.y;
      rest.extent.y -= filled.extent.y;
   }
   TextureObject* texture = mProfile->mTextureHandle.getObject();
   if (!texture)
   {
      GSurface::fillRect(filled, mProfile->mFillColorHL);
      GSurface::fillRect(rest, mProfile->mFillColor);
      return;
   }
   // The texture is split at the same share as the bar.
   const Point2F size{F32(texture->bitmapWidth), F32(texture->bitmapHeight)};
   // Cutting the source in step with the bar keeps the picture still while the tint boundary
   // moves: at f = 0.25 a texture 64 wide gives 0 to 16 to the filled part and 16 to 64 to the
   // rest.
   RectF filledSource{{0, 0}, size}, restSource{{0, 0}, size};
   if (mHorizontal)
   {
      filledSource.extent.x = size.x * f;
      restSource.point.x = filledSource.extent.x;
      restSource.extent.x = size.x - filledSource.extent.x;
   }
   else
   {
      filledSource.extent.y = size.y * f;
      restSource.point.y = filledSource.extent.y;
      restSource.extent.y = size.y - filledSource.extent.y;
   }
   const auto blit = [texture](const RectF& destination, const RectF& source, const ColorI& tint) {
      GSurface::drawBitmapBlend(texture, destination, source, 0, 0, 0, GL_FUNC_ADD, GL_SRC_ALPHA,
                                GL_ONE_MINUS_SRC_ALPHA, &tint);
   };
   blit(filled, filledSource, mProfile->mFillColorHL);
   blit(rest, restSource, mProfile->mFillColor);
}

// ---- input ---------------------------------------------------------------------------------------

bool GuiLevelCtrl::takesMouse() const { return mActive && isAwake() && isVisible() && mInteractive; }

void GuiLevelCtrl::setFromPointer(const GuiEvent& event)
{
   setLevel(valueAt(globalToLocalCoord(event.mousePoint)));
}

void GuiLevelCtrl::onMouseDown(const GuiEvent& event)
{
   if (!takesMouse())
      return;
   mouseLock();
   setFirstResponder();
   mDepressed = true;
   // Stored before the callback and the command run, so both see the new level.
   setFromPointer(event);
   callIfDefined("onMouseDown");
   guiWidget::runCommand(this, mConsoleCommand);
}

void GuiLevelCtrl::onMouseDragged(const GuiEvent& event)
{
   if (!takesMouse())
      return;
   setFromPointer(event);
   callIfDefined("onMouseDragged");
   guiWidget::runCommand(this, mConsoleCommand);
}

void GuiLevelCtrl::onMouseUp(const GuiEvent& event)
{
   if (!takesMouse())
      return;
   // The volume is the value itself clamped to 0..1, not its share of the range; without an event
   // there is nothing to set.
   if (FMOD::Event sound = guiWidget::playProfileSound(mProfile, &GuiControlProfile::mSoundButtonDown))
      sound.setVolume(std::clamp(mValue, 0.0f, 1.0f));
   // The release position is not read: the level stays as the last press or drag left it, and the
   // command runs once more with it.
   mDepressed = false;
   mouseUnlock();
   guiWidget::runCommand(this, mConsoleCommand);
}

void GuiLevelCtrl::onMouseEnter(const GuiEvent& event)
{
   if (takesMouse())
      guiWidget::enterHover(this, mDepressed, mMouseOver);
}

void GuiLevelCtrl::onMouseLeave(const GuiEvent& event)
{
   if (takesMouse())
      guiWidget::leaveHover(this, mDepressed, mMouseOver);
}

ConsoleMethod(GuiLevelCtrl, getValue, F32, 2, 2, "") { return object->getLevel(); }
