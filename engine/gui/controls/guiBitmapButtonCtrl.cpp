/*
 * Draws a button from one of four textures, chosen by its current state. setBitmap turns one base
 * name into the four textures; waking the control runs it and sleeping drops them, unless the
 * textures are locked. For each draw getState picks the state and stateTexture its texture. The
 * captioned class paints the same image itself, then its text in the state's colour.
 */
#include "gui/controls/guiBitmapButtonCtrl.h"

#include "dgl/gSurface.h"
#include "gui/controls/guiWidgetSupport.h"
#include "gui/core/guiDefaultControlRender.h"

IMPLEMENT_CONOBJECT(GuiBitmapButtonCtrl);
IMPLEMENT_CONOBJECT(GuiBitmapButtonTextCtrl);

namespace
{
// This table and the two after it are indexed by ButtonState, so their entries must stay in the
// order of that enum.
const char* const StateSuffixes[GuiBitmapButtonCtrl::StateCount] = {"_n", "_h", "_d", "_i"};
/// Where a missing image falls back to (normal falls back to the "_n" name instead).
const GuiBitmapButtonCtrl::ButtonState StateFallbacks[GuiBitmapButtonCtrl::StateCount] = {
   GuiBitmapButtonCtrl::StateNormal, GuiBitmapButtonCtrl::StateNormal, GuiBitmapButtonCtrl::StateHighlighted,
   GuiBitmapButtonCtrl::StateNormal};
/// The caption colour of each state.
const S32 StateTextColors[GuiBitmapButtonCtrl::StateCount] = {guiWidget::FontColor, guiWidget::FontColorHL,
                                                              guiWidget::FontColorSEL, guiWidget::FontColorNA};
} // namespace

GuiBitmapButtonCtrl::GuiBitmapButtonCtrl() : mBitmapName(StringTable::EmptyString) { mExtent = {140, 30}; }

void GuiBitmapButtonCtrl::initPersistFields()
{
   Parent::initPersistFields();
   const U32 blit = Offset(mBlit, GuiBitmapButtonCtrl);
   addField("bitmap", TypeFilename, Offset(mBitmapName, GuiBitmapButtonCtrl));
   GuiBlitOptions::addFlipField(blit);
   GuiBlitOptions::addBlendFields(blit, "color");
   addField("lockTextures", TypeBool, Offset(mLockTextures, GuiBitmapButtonCtrl));
}

void GuiBitmapButtonCtrl::setBitmap(const char* name)
{
   if (!guiWidget::acceptBitmapName("GuiBitmapButtonCtrl::setBitmap", name))
      return;
   // The name is kept even while asleep, because onWake loads the textures from it.
   mBitmapName = StringTable::insert(name ? name : "");
   if (!mAwake)
      return;
   if (!mBitmapName[0])
   {
      for (TextureRef& texture : mTextures)
         texture.release();
      setUpdate();
      return;
   }
   char suffixed[guiWidget::BitmapNameSize];
   // The order matters: each fallback state has a lower index than the state using it, so it is
   // already settled. If only "ok_n" and "ok_h" exist for the name "ok", normal fails on "ok" and
   // takes "ok_n", highlighted loads "ok_h", pressed copies highlighted and inactive copies
   // normal.
   for (S32 state = StateNormal; state < StateCount; ++state)
   {
      TextureRef& texture = mTextures[state];
      guiWidget::composeBitmapName(suffixed, mBitmapName, StateSuffixes[state]);
      const char* first = state == StateNormal ? mBitmapName : suffixed;
      if (texture.setFromFile(first, TextureType::Bitmap, true))
         continue;
      if (state == StateNormal)
         texture.setFromFile(suffixed, TextureType::Bitmap, true);
      else
         texture = mTextures[StateFallbacks[state]];
   }
   setUpdate();
}

bool GuiBitmapButtonCtrl::onWake()
{
   if (!Parent::onWake())
      return false;
   setActive(true);
   if (!mLockTextures)
      setBitmap(mBitmapName);
   return true;
}

void GuiBitmapButtonCtrl::onSleep()
{
   if (!mLockTextures)
      for (TextureRef& texture : mTextures)
         texture.release();
   Parent::onSleep();
}

void GuiBitmapButtonCtrl::inspectPostApply()
{
   Parent::inspectPostApply();
   const TextureRef& normal = mTextures[StateNormal];
   // Both sides must be 0 for the image's size to be taken; an extent of 0 by 30 stays as it is.
   if (mExtent.x == 0 && mExtent.y == 0 && normal)
      mExtent = {F32(normal.getWidth()), F32(normal.getHeight())};
}

GuiBitmapButtonCtrl::ButtonState GuiBitmapButtonCtrl::getState() const
{
   if (!mActive)
      return StateInactive;
   // Inactive has already won over everything else. A button that is switched on shows the pressed
   // image without being held.
   if (mDepressed || mStateOn)
      return StatePressed;
   return mMouseOver ? StateHighlighted : StateNormal;
}

const TextureRef& GuiBitmapButtonCtrl::stateTexture(ButtonState state) const
{
   // A missing pressed texture is returned empty, and the callers then fall back to the drawing
   // without an image.
   if (!mTextures[state] && state != StatePressed)
      return mTextures[StateNormal];
   return mTextures[state];
}

void GuiBitmapButtonCtrl::renderButton(const TextureRef& texture, Point2F offset, const RectF& updateRect)
{
   if (!texture)
   {
      renderButtonBody(offset);
      return;
   }
   GSurface::clearModulationColor();
   mBlit.draw(texture, RectF{offset, mExtent}, 0, mBlit.color);
}

void GuiBitmapButtonCtrl::onRender(Point2F offset, const RectF& updateRect)
{
   renderButton(stateTexture(getState()), offset, updateRect);
   renderChildControls(offset, updateRect);
}

void GuiBitmapButtonTextCtrl::onRender(Point2F offset, const RectF& updateRect)
{
   const ButtonState state = getState();
   const TextureRef& texture = stateTexture(state);
   if (!texture || !mProfile)
   {
      // The parent's drawing also renders the children, so this path has to return before the call
      // at the end.
      Parent::onRender(offset, updateRect);
      return;
   }
   GSurface::clearModulationColor();
   GSurface::drawBitmapStretch(texture.getObject(), RectF{offset, mExtent}, U32(mBlit.flip));
   const ColorI& textColor = mProfile->mFontColors[StateTextColors[state]];
   // The caption shifts by one pixel right and down while mDepressed is set. A button that is
   // merely switched on shows the pressed image with its caption unshifted.
   const Point2F textAt = offset + (mDepressed ? Point2F{1, 1} : Point2F{0, 0}) + mProfile->mTextOffset;
   GSurface::setModulationColor(guiColorF(textColor));
   renderJustifiedText(textAt, mExtent, mButtonText, &textColor);
   renderChildControls(offset, updateRect);
}

ConsoleMethod(GuiBitmapButtonCtrl, setBitmap, void, 3, 3, "") { object->setBitmap(argv[2]); }
