/*
 * Shows one texture, stretched over the control or tiled across it, at an angle worked out anew
 * for each draw. setBitmap, setTexture and takeScreenShot supply the texture, and a screenshot
 * locks out later changes by the first two. onRender calls updateSpin, which derives mCurrentSpin
 * from the time since mStartTime or from mSpinFraction, and then hands angle and tint to the blit
 * options. The spin methods mostly set up this shared state, so their effect appears with the next
 * draw.
 */
#include "gui/controls/guiBitmapCtrl.h"

#include <algorithm>
#include <cmath>

#include "dgl/gBitmap.h"
#include "dgl/gSurface.h"
#include "gui/controls/guiWidgetSupport.h"
#include "gui/core/guiCanvas.h"
#include "math/mathTypes.h"
#include "math/mathUtils.h"
#include "platform/platform.h"

IMPLEMENT_CONOBJECT(GuiBitmapCtrl);

namespace
{
constexpr F64 DegreesPerRadian = 57.29577951308232;

// Assigning the field has to load the texture too, so it goes through setBitmap. That call stores
// the name itself, and the false result leaves no plain write of the field to be done.
bool setBitmapField(void* object, const char* data)
{
   static_cast<GuiBitmapCtrl*>(object)->setBitmap(data);
   return false;
}

/// A tile offset: brought to 0 or more by whole turns of 256, then taken modulo 256.
F32 tileOffset(S32 value) { return F32(((value % 256) + 256) % 256); }

/// "x y" with missing components 0.
Point2F readVector(const char* text)
{
   Point2F v;
   dSscanf(text, "%f %f", &v.x, &v.y);
   return v;
}

// With x as the first argument of atan2 the angle is measured from the positive y axis: (0, 1)
// gives 0, (1, 0) gives 90 and (-1, 0) gives -90 degrees.
F32 degreesToward(const Point2F& v) { return F32(std::atan2(F64(v.x), F64(v.y)) * DegreesPerRadian); }

// Components missing from the text stay 0, the alpha included: "255 0 0" gives a red with alpha 0.
ColorI readColor(const char* text)
{
   S32 c[4] = {0, 0, 0, 0};
   dSscanf(text, "%d %d %d %d", &c[0], &c[1], &c[2], &c[3]);
   return ColorI{guiWidget::channelByte(c[0]), guiWidget::channelByte(c[1]), guiWidget::channelByte(c[2]),
                 guiWidget::channelByte(c[3])};
}
} // namespace

GuiBitmapCtrl::GuiBitmapCtrl() : mBitmapName(StringTable::EmptyString) {}

void GuiBitmapCtrl::initPersistFields()
{
   Parent::initPersistFields();
   const U32 blit = Offset(mBlit, GuiBitmapCtrl);
   addGroup("Misc");
   addProtectedField("bitmap", TypeFilename, Offset(mBitmapName, GuiBitmapCtrl), &setBitmapField,
                     &AbstractClassRep::defaultGetData);
   addField("wrap", TypeBool, Offset(mWrap, GuiBitmapCtrl));
   GuiBlitOptions::addFlipField(blit);
   addField("rotationRate", TypeF32, Offset(mRotationRate, GuiBitmapCtrl));
   addField("defaultSpin", TypeF32, Offset(mDefaultSpin, GuiBitmapCtrl));
   addField("currentSpin", TypeF32, Offset(mCurrentSpin, GuiBitmapCtrl));
   addField("autoRotate", TypeBool, Offset(mAutoRotate, GuiBitmapCtrl));
   addField("proceduralRotate", TypeBool, Offset(mProceduralRotate, GuiBitmapCtrl));
   addField("spinPosMin", TypeF32, Offset(mSpinPosMin, GuiBitmapCtrl));
   addField("spinPosMax", TypeF32, Offset(mSpinPosMax, GuiBitmapCtrl));
   GuiBlitOptions::addBlendFields(blit, "colorOverride");
   endGroup("Misc");
}

// ---- the texture ------------------------------------------------------------------------------------

void GuiBitmapCtrl::setBitmap(const char* name, bool resize)
{
   // The lock is tested before the name is stored, so after a screenshot the old mBitmapName stays
   // as well as the texture.
   if (mScreenshotLock || !guiWidget::acceptBitmapName("GuiBitmapCtrl::setBitmap", name))
      return;
   mBitmapName = StringTable::insert(name ? name : "");
   if (mBitmapName[0])
   {
      if (!mTexture.setFromFile(mBitmapName, TextureType::Bitmap, true))
      {
         // The "_n" fallback lets a base name meant for a button's set of images work here too.
         char normal[guiWidget::BitmapNameSize];
         guiWidget::composeBitmapName(normal, mBitmapName, "_n");
         mTexture.setFromFile(normal, TextureType::Bitmap, true);
      }
      if (resize && mTexture)
         takeTextureSize();
   }
   else
      mTexture.release();
   setUpdate();
}

void GuiBitmapCtrl::setTexture(const TextureRef& texture, bool resize)
{
   if (mScreenshotLock)
      return;
   mTexture = texture;
   if (resize && mTexture)
      takeTextureSize();
}

void GuiBitmapCtrl::takeTextureSize()
{
   mExtent = {F32(mTexture.getWidth()), F32(mTexture.getHeight())};
   // Old and new parent extents are the same, so the parent's sizing rules are applied again to
   // the new extent without any change of the parent's size.
   if (GuiControl* parent = getParent())
      parentResized(parent->getExtent(), parent->getExtent());
}

void GuiBitmapCtrl::takeScreenShot()
{
   // A control that is not on a canvas uses the current one. With no canvas at all the requested
   // size is 0 by 0, and a null image leaves the control as it was.
   GuiCanvas* canvas = getRoot() ? getRoot() : GuiCanvas::current();
   const Point2F size = canvas ? canvas->getExtent() : Point2F{0, 0};
   GBitmap* screen = GSurface::readBackBufferRGB(0, 0, S32(size.x), S32(size.y));
   if (!screen)
      return;
   // The texture must be set before mScreenshotLock, because setTexture does nothing once the lock
   // is on.
   setTexture(TextureRef("screenshot", screen, TextureType::Bitmap, true));
   // The control shows the part of the screen that lay under it.
   mBlit.subImage = RectF{getScreenPosition(), mExtent};
   mScreenshotLock = true;
   setUpdate();
}

bool GuiBitmapCtrl::onWake()
{
   if (!Parent::onWake())
      return false;
   setActive(true);
   if (!mScreenshotLock)
      setBitmap(mBitmapName);
   // The spin clock starts again here, so time spent asleep does not count as turning.
   resetStartTime();
   return true;
}

void GuiBitmapCtrl::onSleep()
{
   mTexture.release();
   Parent::onSleep();
}

void GuiBitmapCtrl::inspectPostApply()
{
   Parent::inspectPostApply();
   // A tiled control keeps its 0 by 0 extent, since its size is not tied to that of one tile.
   if (!mWrap && mExtent.x == 0 && mExtent.y == 0 && mTexture)
      mExtent = {F32(mTexture.getWidth()), F32(mTexture.getHeight())};
}

void GuiBitmapCtrl::setValue(S32 x, S32 y)
{
   // For a 64 by 64 texture, setValue(-100, 10) first becomes (-68, 42) and is then stored as
   // (188, 42). Without a texture the half-size shift is left out.
   if (mTexture)
   {
      x += S32(mTexture.getWidth() / 2);
      y += S32(mTexture.getHeight() / 2);
   }
   mTileOffset = {tileOffset(x), tileOffset(y)};
}

void GuiBitmapCtrl::setInterpolatedColor(const ColorI& from, const ColorI& to, F32 t)
{
   // Adding 0.5 before truncating rounds to the nearest value: halfway from 0 to 255 is 127.5,
   // which becomes 128. A t outside 0..1 extrapolates, and channelByte then limits the result.
   auto mix = [t](U8 a, U8 b) { return guiWidget::channelByte(std::trunc((1 - t) * F32(a) + t * F32(b) + 0.5f)); };
   mBlit.color = ColorI{mix(from.red, to.red), mix(from.green, to.green), mix(from.blue, to.blue),
                        mix(from.alpha, to.alpha)};
}

// ---- spins ---------------------------------------------------------------------------------------------

void GuiBitmapCtrl::setSpinFraction(F32 fraction) { mSpinFraction = std::clamp(fraction, 0.0f, 1.0f); }

void GuiBitmapCtrl::doAutoSpin(F32 rate, F32 target)
{
   // updateAutoSpin multiplies the rate by the time since mStartTime, so the clock has to start
   // with the spin. mSpinFraction is left alone, and the spin therefore leaves from the present
   // position.
   resetStartTime();
   mAutoSpinning = true;
   mRotationRate = rate;
   mAutoSpinTarget = std::clamp(target, 0.0f, 1.0f);
}

// The drawn angle does not change here; it follows when updateSpin next runs a branch that uses
// the fraction.
void GuiBitmapCtrl::resetSpin() { mSpinFraction = mAutoSpinTarget = 0; }
void GuiBitmapCtrl::resetStartTime() { mStartTime = Platform::getVirtualMilliseconds(); }
S32 GuiBitmapCtrl::getStartTimeDiff() const { return S32(Platform::getVirtualMilliseconds() - mStartTime); }
// Moving the start back by ms makes getStartTimeDiff return ms at this moment, so a spin can be
// entered partway through.
void GuiBitmapCtrl::setStartTimeDiff(S32 ms) { mStartTime = Platform::getVirtualMilliseconds() - U32(ms); }

void GuiBitmapCtrl::updateSpin()
{
   // The subtraction is unsigned, so the elapsed time stays right when the millisecond counter
   // wraps past zero.
   const F32 t = F32(Platform::getVirtualMilliseconds() - mStartTime) * 0.001f;
   const F32 range = mSpinPosMax - mSpinPosMin;
   // The first matching driver wins, so auto rotation with a range hides an auto spin, and that
   // hides the procedural spin. The continuous case is not wrapped: rate 90 and default 10 give
   // 190 after two seconds. The last two cases place the angle by mSpinFraction, the procedural
   // one with the range as it stands, the other with the range wrapped first. If no case matches,
   // mCurrentSpin keeps its value.
   if (mAutoRotate && mRotationRate != 0 && range == 0)
      mCurrentSpin = t * mRotationRate + mDefaultSpin;
   else if (mAutoRotate && range != 0)
      updateRangedSpin(t);
   else if (mAutoSpinning)
      updateAutoSpin(t);
   else if (mProceduralRotate)
      mCurrentSpin = range * mSpinFraction + mSpinPosMin + mDefaultSpin;
   else if (range != 0 && mAutoSpinTarget == 0)
      mCurrentSpin = wrapDegrees180(range) * mSpinFraction + mSpinPosMin + mDefaultSpin;
}

void GuiBitmapCtrl::updateRangedSpin(F32 t)
{
   // The wrapped limits are written back to the fields, so script reads them in this form after
   // the first update.
   mSpinPosMin = wrapDegrees180(mSpinPosMin);
   mSpinPosMax = wrapDegrees180(mSpinPosMax);
   // The angle comes from the total elapsed time, not from the previous angle, so the frame rate
   // does not affect it. From 0 to 90 at rate 45 it is 45 after one second and reaches the limit
   // after two.
   const F32 v = t * mRotationRate + mSpinPosMin + mDefaultSpin;
   if ((mRotationRate >= 0 && v >= mSpinPosMax) || (mRotationRate <= 0 && v <= mSpinPosMin))
   {
      // Cleared before the callback, so that onSpinDone runs once and script may set autoRotate
      // again inside it.
      mAutoRotate = false;
      // The end angle is held to whole degrees: with limits 0 and 90, a late frame at 93.7 becomes
      // 93 and then 90. Wrapping can leave the limits in reverse order, and std::clamp requires
      // low not above high, hence the min and max.
      const F32 low = std::trunc(mSpinPosMin), high = std::trunc(mSpinPosMax);
      mCurrentSpin = std::clamp(std::trunc(v), std::min(low, high), std::max(low, high));
      callIfDefined("onSpinDone");
      return;
   }
   mCurrentSpin = wrapDegrees180(v);
}

void GuiBitmapCtrl::updateAutoSpin(F32 t)
{
   const F32 range = mSpinPosMax - mSpinPosMin;
   bool finished = mAutoSpinTarget == mSpinFraction;
   if (!finished && range == 0)
   {
      // No range to travel: the spin arrives at once (a fraction of the
      // range would divide by zero).
      mSpinFraction = mAutoSpinTarget;
      mCurrentSpin = wrapDegrees180(mSpinPosMin + mDefaultSpin);
      finished = true;
   }
   else if (!finished)
   {
      const F32 base = mSpinPosMin + mDefaultSpin + range * mSpinFraction;
      const F32 end = mSpinPosMin + mDefaultSpin + range * mAutoSpinTarget;
      const F32 s = wrapDegrees180(t * mRotationRate + base);
      const F32 b = wrapDegrees180(base), e = wrapDegrees180(end);
      // Passing the end is not enough when the path crosses the half-turn seam. With a positive
      // rate, b = 170 and e = -170, an s of 175 is above e but has not crossed yet, so neither s
      // <= b nor b <= e holds. At s = -165 the first one does, and the spin is finished. A
      // negative rate mirrors this.
      finished = (mRotationRate > 0 && s >= e && (s <= b || b <= e)) ||
                 (mRotationRate < 0 && s <= e && (s >= b || b >= e));
      mCurrentSpin = finished ? e : s;
      // The range cannot be 0 here, because that case was taken by the branch before.
      mSpinFraction = (mCurrentSpin - wrapDegrees180(mSpinPosMin)) / range;
   }
   if (finished)
   {
      // Cleared before the callback, so a doAutoSpin called from onAutoSpinDone is not cancelled
      // on return.
      mAutoSpinning = false;
      callIfDefined("onAutoSpinDone");
   }
}

// ---- drawing -------------------------------------------------------------------------------------------

void GuiBitmapCtrl::drawTiled(Point2F offset, const ColorI& tint)
{
   const F32 w = F32(mTexture.getWidth()), h = F32(mTexture.getHeight());
   // The extra tile fills the gap that the shift opens at the far edge. A width of 100 with 64
   // pixel tiles gives 2.56, so tiles 0, 1 and 2 are drawn; even shifted by 63 they reach 129.
   const F32 xCount = mExtent.x / w + 1, yCount = mExtent.y / h + 1;
   // Just the remainder within one tile counts: an offset of 188 on a 64 pixel texture shifts by
   // 60.
   const F32 xShift = std::trunc(std::fmod(mTileOffset.x, w)), yShift = std::trunc(std::fmod(mTileOffset.y, h));
   for (S32 y = 0; F32(y) < yCount; ++y)
      for (S32 x = 0; F32(x) < xCount; ++x)
         mBlit.draw(mTexture, {{w * F32(x) + offset.x - xShift, h * F32(y) + offset.y - yShift}, {w, h}},
                    mCurrentSpin, tint);
}

void GuiBitmapCtrl::onRender(Point2F offset, const RectF& updateRect)
{
   if (mTexture)
   {
      // The angle must be current before either way of drawing uses it. Spin callbacks can
      // therefore run script in the middle of a draw.
      updateSpin();
      GSurface::clearModulationColor();
      ColorI tint = mBlit.color;
      // Opacity scales a copy of the colour, so mBlit.color keeps its own alpha: 200 at opacity
      // 0.5 is drawn with 100.
      tint.alpha = U8(S32(F32(tint.alpha) * std::clamp(mOpacity, 0.0f, 1.0f)));
      if (mWrap)
         drawTiled(offset, tint);
      else
         mBlit.draw(mTexture, RectF{offset, mExtent}, mCurrentSpin, tint);
   }
   // Without a texture the outline is drawn even for a profile with no border, which keeps an
   // empty control visible.
   if (mProfile && (mProfile->mBorder != 0 || !mTexture))
      GSurface::drawRectOutline(RectF{offset, mExtent}, mProfile->mBorderColor);
   renderChildControls(offset, updateRect);
}

void GuiBitmapCtrl::onMouseEnter(const GuiEvent& event) { callIfDefined("onMouseEnter"); }
void GuiBitmapCtrl::onMouseLeave(const GuiEvent& event) { callIfDefined("onMouseLeave"); }

// ---- console methods -------------------------------------------------------------------------------------

ConsoleMethod(GuiBitmapCtrl, setValue, void, 4, 4, "") { object->setValue(dAtoi(argv[2]), dAtoi(argv[3])); }
ConsoleMethod(GuiBitmapCtrl, setBitmap, void, 3, 3, "") { object->setBitmap(argv[2]); }
ConsoleMethod(GuiBitmapCtrl, takeScreenShotAndSetAsTexture, void, 2, 2, "") { object->takeScreenShot(); }

ConsoleMethod(GuiBitmapCtrl, setFlip, void, 4, 4, "")
{
   // The two flags combine as bits: the first argument sets 1, the second sets 2, and both
   // together give 3.
   object->mBlit.flip = (dAtob(argv[2]) ? 1 : 0) | (dAtob(argv[3]) ? 2 : 0);
}

ConsoleMethod(GuiBitmapCtrl, setSpinDefault, void, 3, 3, "") { object->mDefaultSpin = dAtof(argv[2]); }
ConsoleMethod(GuiBitmapCtrl, orientAlongVec, void, 3, 3, "") { object->mDefaultSpin = degreesToward(readVector(argv[2])); }

ConsoleMethod(GuiBitmapCtrl, orientBetweenPoints, void, 4, 4, "")
{
   const Point2F from = readVector(argv[2]), to = readVector(argv[3]);
   // The direction runs from the first point to the second: "10 10" to "20 10" leaves (10, 0),
   // which is 90 degrees.
   object->mDefaultSpin = degreesToward(to - from);
}

ConsoleMethod(GuiBitmapCtrl, setSpinPositionPCT, void, 3, 3, "") { object->setSpinFraction(dAtof(argv[2])); }
ConsoleMethod(GuiBitmapCtrl, doAutoSpin, void, 4, 4, "") { object->doAutoSpin(dAtof(argv[2]), dAtof(argv[3])); }
ConsoleMethod(GuiBitmapCtrl, resetSpin, void, 2, 2, "") { object->resetSpin(); }
ConsoleMethod(GuiBitmapCtrl, resetStartTime, void, 2, 2, "") { object->resetStartTime(); }
ConsoleMethod(GuiBitmapCtrl, getStartTimeDiff, S32, 2, 2, "") { return object->getStartTimeDiff(); }
ConsoleMethod(GuiBitmapCtrl, setStartTimeDiff, void, 3, 3, "") { object->setStartTimeDiff(dAtoi(argv[2])); }

ConsoleMethod(GuiBitmapCtrl, setInterpolatedColor, void, 5, 5, "")
{
   object->setInterpolatedColor(readColor(argv[2]), readColor(argv[3]), dAtof(argv[4]));
}
