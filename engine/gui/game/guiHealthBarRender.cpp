// GuiHealthBar: the drawing of the meter, its label, the status icons and
// the blocking pulse.
#include <algorithm>
#include <cmath>

#include "dgl/gSurface.h"
#include "game/player.h"
#include "gui/game/guiHealthBar.h"
#include "platform/platformVideo.h"

namespace
{
/// ln of the maximum that gives the full length, worked out once.
const F32 LogFullLength = std::log(GuiHealthBar::FullLengthHitPoints);

/// The pulse's alpha (and its growth in pixels) at each of its steps 1..4.
constexpr F32 PulseStrength[GuiHealthBar::PulseSteps] = {0.25f, 0.5f, 1.0f, 0.5f};

/// Blending on with the factors, texturing off.
void beginFlat(GLenum sourceFactor, GLenum destinationFactor)
{
   GL::Enable(GL_BLEND);
   GL::BlendFunc(sourceFactor, destinationFactor);
   GL::Disable(GL_TEXTURE_2D);
}

/// One quad at the 2D depth, a colour at each corner.
void drawQuad(const Point2F (&corners)[4], const ColorI (&colors)[4])
{
   const F32 z = GSurface::get2DDepth();
   GL::Begin(GL_QUADS);
   for (U32 i = 0; i < 4; ++i)
   {
      GL::Color4ub(colors[i].red, colors[i].green, colors[i].blue, colors[i].alpha);
      GL::Vertex3f(corners[i].x, corners[i].y, z);
   }
   GL::End();
}

void drawQuad(const Point2F (&corners)[4], const ColorI& color) { drawQuad(corners, {color, color, color, color}); }

/// The inner bar from (x0, y0), side s, length l: both ends slanted.
void drawInnerBar(F32 x0, F32 y0, F32 s, F32 l, const ColorI& color)
{
   drawQuad({{x0 + s, y0}, {x0, y0 + s}, {x0 + l, y0 + s}, {x0 + l + s, y0}}, color);
}

/// a x (1 - t) + b x t for one channel, plus 0.5, truncated to a byte.
U8 mixChannel(U8 a, U8 b, F32 t) { return U8(std::clamp(F32(a) * (1 - t) + F32(b) * t + 0.5f, 0.0f, 255.0f)); }
} // namespace

F32 GuiHealthBar::meterLength(S32 maxHitPoints) const
{
   const F32 base = std::log(F32(std::max(maxHitPoints, 1))) / LogFullLength;
   // A base of 0 (a maximum of 1) under a negative exponent would be infinite.
   F32 k = base > 0 ? std::pow(base, mMeterLengthExp) : 0.0f;
   if (!std::isfinite(k))
      k = 0;
   const F32 span = (1 - mDrawCentre.x) * mExtent.x - mMeterHeight - mMeterLengthMin;
   return mMeterLengthMin + span * k;
}

ColorI GuiHealthBar::fillColor(F32 f) const
{
   const bool lowerHalf = f <= 0.5f;
   const F32 t = lowerHalf ? 2 * f : 2 * (f - 0.5f);
   const ColorI& from = lowerHalf ? mMinHealthColor : mMedHealthColor;
   const ColorI& to = lowerHalf ? mMedHealthColor : mMaxHealthColor;
   return ColorI{mixChannel(from.red, to.red, t), mixChannel(from.green, to.green, t),
                 mixChannel(from.blue, to.blue, t), mixChannel(from.alpha, to.alpha, t)};
}

void GuiHealthBar::renderMeter(const Point2F& origin, F32 length, F32 fraction) const
{
   const F32 ox = origin.x, oy = origin.y, h = mMeterHeight, b = mMeterBorder;
   beginFlat(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
   // The left cap fades out to the left; the frame's right end is slanted.
   ColorI clear = mBorderColor;
   clear.alpha = 0;
   drawQuad({{ox, oy}, {ox, oy + h}, {ox - h, oy + h}, {ox - h, oy}}, {mBorderColor, mBorderColor, clear, clear});
   drawQuad({{ox, oy}, {ox, oy + h}, {ox + length, oy + h}, {ox + length + h, oy}}, mBorderColor);
   const F32 x0 = ox + b, y0 = oy + b, s = h - 2 * b, l = length - 2 * b;
   drawInnerBar(x0, y0, s, l, mBackgroundColor);
   drawInnerBar(x0, y0, s, l * fraction, fillColor(fraction));
}

void GuiHealthBar::renderIcons(const Point2F& origin) const
{
   StatusIcon icons[MaxShownIcons];
   const U32 count = shownIcons(icons);
   RectF rect{{origin.x, origin.y - 0.75f * mStatusIconSize.y}, mStatusIconSize};
   const ColorI white{255, 255, 255, 255};
   for (U32 i = 0; i < count; ++i)
   {
      if (const TextureRef& texture = mIconTextures[icons[i]])
         GSurface::drawBitmapBlend(texture.getObject(), rect,
                                   RectF{{0, 0}, {F32(texture.getWidth()), F32(texture.getHeight())}}, 0, 0,
                                   BitmapModulate, GL_FUNC_ADD, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, &white);
      else
         GSurface::fillRect(rect, white);
      rect.point.x += mStatusIconSize.x + mStatusIconSpacing;
   }
}

void GuiHealthBar::renderPulse(const Point2F& origin, F32 length)
{
   if (mPulseStep < 1 || mPulseStep > PulseSteps)
      return;
   const F32 g = PulseStrength[mPulseStep - 1];
   const F32 ox = origin.x, oy = origin.y, h = mMeterHeight;
   beginFlat(GL_SRC_ALPHA, GL_ONE);
   drawQuad({{ox - 2 * g, oy - g}, {ox - 2 * g, oy + h + g}, {ox + length + 2 * g, oy + h + g},
             {ox + length + h + 2 * g, oy - g}},
            ColorI{255, 255, 255, U8(g * 255)});
   mPulseStep = (mPulseStep + 1) % (PulseSteps + 1);
}

void GuiHealthBar::onRender(Point2F offset, const RectF& updateRect)
{
   const Player* player = mControlObject;
   const S32 maximum = player ? player->getStats().getMaximum() : 0;
   if (!player || !(mDisplayed > 0) || maximum <= 0)
      return;
   const F32 fraction = std::clamp(mDisplayed / F32(maximum), 0.0f, 1.0f);
   const F32 length = meterLength(maximum);
   const Point2F origin{offset.x + mDrawCentre.x * mExtent.x, offset.y + mDrawCentre.y * mExtent.y};
   renderMeter(origin, length, fraction);
   GL::Enable(GL_TEXTURE_2D);
   if (mDrawTextLabel && mProfile)
   {
      char label[16];
      dSprintf(label, sizeof(label), "%d", S32(mDisplayed));
      const F32 inset = 2 * std::max(Video::getResolutionScale() * mProfile->mFontOutline, 1.0f);
      renderJustifiedText({offset.x + inset, offset.y}, {mDrawCentre.x * mExtent.x, mExtent.y}, label);
   }
   if (mDrawStatusIcons)
      renderIcons(origin);
   renderPulse(origin, length);
   renderChildControls(offset, updateRect);
}
