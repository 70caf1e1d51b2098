/*
 * Shows a colour field with a selector over it and finds the picked colour by reading the drawn
 * pixel back from the frame buffer. Mouse input and scripts place the selector and raise
 * mPositionChanged; the next render draws the field, reads the pixel under the selector into
 * mPickColor, and tells the scripts. Pallet mode skips the reading, since its value is the base
 * colour. In the other direction, calculateSelectorPos derives a selector position from mPickColor
 * in the two modes that support it.
 */
#include "gui/controls/guiColorPickerCtrl.h"

#include <algorithm>
#include <cmath>

#include "console/stringStack.h"
#include "dgl/gSurface.h"
#include "gui/core/guiCanvas.h"
#include "platform/platformWindow.h"

IMPLEMENT_CONOBJECT(GuiColorPickerCtrl);

namespace
{
const EnumTable::Enums DisplayModeEnums[] = {
   {GuiColorPickerCtrl::Pallet, "Pallet"},
   {GuiColorPickerCtrl::HorizColor, "HorizColor"},
   {GuiColorPickerCtrl::VertColor, "VertColor"},
   {GuiColorPickerCtrl::HorizBrightnessColor, "HorizBrightnessColor"},
   {GuiColorPickerCtrl::VertBrightnessColor, "VertBrightnessColor"},
   {GuiColorPickerCtrl::BlendColor, "BlendColor"},
   {GuiColorPickerCtrl::HorizAlpha, "HorizAlpha"},
   {GuiColorPickerCtrl::VertAlpha, "VertAlpha"},
   {GuiColorPickerCtrl::Dropper, "Dropper"},
};
// The count has to match the number of rows above.
EnumTable gDisplayModeTable(9, DisplayModeEnums);

const ColorF White{1, 1, 1, 1};
const ColorF Black{0, 0, 0, 1};
const ColorF Clear{0, 0, 0, 0};
const ColorF Red{1, 0, 0, 1};
/// The hue table: white, white, then red round the wheel back to red.
const ColorF HueTable[10] = {White, White, Red, {1, 0, 1, 1}, {0, 0, 1, 1}, {0, 1, 1, 1}, {0, 1, 0, 1}, {1, 1, 0, 1},
                             Red,   Red};
const ColorI SelectorColor{255, 255, 255, 191};

/// Hue, saturation and value of a colour, each 0..1.
struct Hsv
{
   F32 h = 0, s = 0, v = 0;
};

// The hue comes from differences between channels, offset by a third of the wheel per leading
// channel. Magenta (1, 0, 1) has d = 1, dG = 2/3 and dB = 1/2, so h = -1/6, which wraps to 5/6.
Hsv toHsv(const ColorF& c)
{
   const F32 max = std::max({c.red, c.green, c.blue}), min = std::min({c.red, c.green, c.blue});
   const F32 d = max - min;
   Hsv hsv;
   hsv.v = max;
   // A grey has no hue; leaving here with h and s at 0 also avoids dividing by zero below.
   if (d == 0)
      return hsv;
   hsv.s = d / max;
   auto part = [&](F32 channel) { return ((max - channel) / 6 + d / 2) / d; };
   const F32 dR = part(c.red), dG = part(c.green), dB = part(c.blue);
   if (c.red == max)
      hsv.h = dB - dG;
   else if (c.green == max)
      hsv.h = 1.0f / 3 + dR - dB;
   else
      hsv.h = 2.0f / 3 + dG - dR;
   if (hsv.h < 0)
      hsv.h += 1;
   else if (hsv.h > 1)
      hsv.h -= 1;
   return hsv;
}

/// The colour of hue sector i (0..5) with its channel values: v the
/// largest, p the smallest, q falling and t rising within the sector.
ColorF sectorColor(S32 i, F32 v, F32 p, F32 q, F32 t)
{
   switch (i)
   {
   case 0: return {v, t, p, 1};
   case 1: return {q, v, p, 1};
   case 2: return {p, v, t, 1};
   case 3: return {p, q, v, 1};
   case 4: return {t, p, v, 1};
   default: return {v, p, q, 1};
   }
}

/// The sector of h and the fraction within it (6 counts as 0).
void hueSector(F32 h, S32& i, F32& f)
{
   // A hue of 1 is red again, so it restarts at sector 0 and the index stays within 0 to 5.
   F32 h6 = h * 6;
   if (h6 >= 6)
      h6 = 0;
   i = S32(std::floor(h6));
   f = h6 - F32(i);
}

ColorF fromHsv(const Hsv& hsv, F32 alpha)
{
   S32 i;
   F32 f;
   hueSector(hsv.h, i, f);
   const F32 v = hsv.v, s = hsv.s;
   // For h = 0.75 with s and v at 1, the sector is 4 and f is 0.5, so p = 0 and t = 0.5, giving
   // (0.5, 0, 1). Without saturation every channel equals v and the sector does not matter.
   ColorF c = s == 0 ? ColorF{v, v, v, 1} : sectorColor(i, v, v * (1 - s), v * (1 - s * f), v * (1 - s * (1 - f)));
   c.alpha = alpha;
   return c;
}

ColorI toBytes(const ColorF& c)
{
   return ColorI{GSurface::colorByte(c.red), GSurface::colorByte(c.green), GSurface::colorByte(c.blue),
                 GSurface::colorByte(c.alpha)};
}

/// The untextured, alpha-blended state of the fields.
void beginFill()
{
   GL::Disable(GL_TEXTURE_2D);
   GL::Enable(GL_BLEND);
   GL::BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}

void vertex(const ColorI& c, F32 x, F32 y)
{
   GL::Color4ub(c.red, c.green, c.blue, c.alpha);
   GL::Vertex2f(x, y);
}

/// One quad with a colour per corner: top-left, top-right, bottom-right, bottom-left.
void drawBox(const RectF& r, const ColorI& tl, const ColorI& tr, const ColorI& br, const ColorI& bl)
{
   // The far edges are truncated from the full sum, not from a truncated width, so neighbouring
   // bands meet without gap or overlap. With bands of 15.56 pixels, the first ends at 15 and the
   // second runs from 15 to 31.
   const F32 left = std::trunc(r.point.x), top = std::trunc(r.point.y);
   const F32 right = std::trunc(r.point.x + r.extent.x), bottom = std::trunc(r.point.y + r.extent.y);
   beginFill();
   GL::Begin(GL_QUADS);
   vertex(tl, left, top);
   vertex(tr, right, top);
   vertex(br, right, bottom);
   vertex(bl, left, bottom);
   GL::End();
}

void drawLine(S32 x0, S32 y0, S32 x1, S32 y1) { GSurface::drawLineXY(x0, y0, x1, y1, SelectorColor); }
} // namespace

GuiColorPickerCtrl::GuiColorPickerCtrl()
{
   mExtent = {140, 30};
   mActive = true;
}

void GuiColorPickerCtrl::initPersistFields()
{
   Parent::initPersistFields();
   addGroup("ColorPicker");
   addField("BaseColor", TypeColorF, Offset(mBaseColor, GuiColorPickerCtrl));
   addField("PickColor", TypeColorF, Offset(mPickColor, GuiColorPickerCtrl));
   addField("SelectorGap", TypeS32, Offset(mSelectorGap, GuiColorPickerCtrl));
   addField("DisplayMode", TypeEnum, Offset(mDisplayMode, GuiColorPickerCtrl), 1, &gDisplayModeTable);
   addField("ColorScale", TypeF32, Offset(mColorScale, GuiColorPickerCtrl));
   addField("ActionOnMove", TypeBool, Offset(mActionOnMove, GuiColorPickerCtrl));
   endGroup("ColorPicker");
}

// ---- the selector --------------------------------------------------------------------------------------

void GuiColorPickerCtrl::setSelectorPos(const Point2F& point)
{
   // Keeps the selector on a pixel of the control: in a width of 140, -5 becomes 0 and 200 becomes
   // 139.
   auto inside = [](F32 value, F32 extent) {
      if (value > 0 && value < extent)
         return value;
      return value <= 0 ? 0.0f : extent - 1;
   };
   // NaN compares false everywhere: it lands on the far edge like a value beyond it.
   mSelectorPos = {inside(point.x, mExtent.x), inside(point.y, mExtent.y)};
   // The colour cannot be read yet, because the pixel has to be drawn first; onRender does it and
   // clears the flag.
   mPositionChanged = true;
   setUpdate();
}

ColorF GuiColorPickerCtrl::calculateSelectorPos()
{
   const Hsv hsv = toHsv(mPickColor);
   ColorF result = White;
   if (mDisplayMode == VertColor)
   {
      // The vertical ramp runs through the hues backwards from red, hence 1 - h: magenta at 5/6
      // lies a sixth of the way down. The result is the pure hue, without the picked colour's
      // saturation or value.
      mSelectorPos = {mExtent.x * 0.5f, (1 - hsv.h) * mExtent.y};
      result = fromHsv({hsv.h, 1, 1}, 1);
   }
   else if (mDisplayMode == BlendColor)
   {
      // Matches the field's corners: saturation rises from white on the left to the base colour on
      // the right, and value falls to black at the bottom.
      mSelectorPos = {hsv.s * mExtent.x, (1 - hsv.v) * mExtent.y};
      result = fromHsv(hsv, mPickColor.alpha);
   }
   // Other modes leave the selector where it is and return white, yet the colour is still read
   // again at the next render.
   mPositionChanged = true;
   setUpdate();
   return result;
}

// ---- drawing ---------------------------------------------------------------------------------------------

void GuiColorPickerCtrl::drawField(const RectF& r)
{
   // Scales the three colour channels but not alpha, so the overlays below keep their blending.
   auto scaled = [this](const ColorF& c) {
      return toBytes(ColorF{c.red * mColorScale, c.green * mColorScale, c.blue * mColorScale, c.alpha});
   };
   // A ramp over n colours: n - 1 equal bands, each blending one colour into the next.
   auto ramp = [&](const ColorF* colors, S32 n, bool horizontal) {
      const F32 band = (horizontal ? r.extent.x : r.extent.y) / F32(n - 1);
      for (S32 i = 0; i + 1 < n; ++i)
      {
         const ColorI a = scaled(colors[i]), b = scaled(colors[i + 1]);
         if (horizontal)
            drawBox({{r.point.x + band * F32(i), r.point.y}, {band, r.extent.y}}, a, b, b, a);
         else
            drawBox({{r.point.x, r.point.y + band * F32(i)}, {r.extent.x, band}}, a, a, b, b);
      }
   };
   const ColorI black = scaled(Black), clear = scaled(Clear), white = scaled(White);
   switch (mDisplayMode)
   {
   case Pallet: GSurface::fillRect(r, toBytes(mBaseColor)); break;
   // Starts past the two whites. Eight entries make seven bands, the last plain red to red; the
   // vertical ramp takes seven entries and ends where the wheel closes.
   case HorizColor: ramp(HueTable + 2, 8, true); break;
   case VertColor: ramp(HueTable + 2, 7, false); break;
   case HorizBrightnessColor:
      // All ten entries are used, so the first band is solid white and the second fades from white
      // to red. The overlay drawn next goes from transparent to opaque black, darkening the hues
      // towards the bottom; it must come second to blend over them.
      ramp(HueTable, 10, true);
      drawBox({{r.point.x, r.point.y + 1}, {r.extent.x, r.extent.y - 2}}, clear, clear, black, black);
      GSurface::drawRectOutline({{r.point.x, r.point.y + r.extent.y - 2}, {r.extent.x, 2}}, toBytes(Black));
      break;
   case VertBrightnessColor:
      ramp(HueTable, 10, false);
      // The same overlay turned sideways: the hues run down and darken towards the right.
      drawBox(r, clear, black, black, clear);
      break;
   case BlendColor: drawBox(r, white, scaled(mBaseColor), black, black); break;
   case HorizAlpha: drawBox(r, black, white, white, black); break;
   case VertAlpha: drawBox(r, black, black, white, white); break;
   default: break;
   }
}

void GuiColorPickerCtrl::drawSelectorLines(const RectF& r, const Point2F& p, bool horizontal, bool vertical) const
{
   // The gap keeps the lines off the pixel that readPickedColor samples afterwards. With x = 50
   // and a gap of 4 the horizontal parts stop at 46 and resume at 54; a gap of 0 would blend the
   // selector's colour into the pick.
   const S32 g = mSelectorGap;
   const S32 x = S32(p.x), y = S32(p.y);
   const S32 left = S32(r.point.x), top = S32(r.point.y);
   const S32 right = S32(r.point.x + r.extent.x), bottom = S32(r.point.y + r.extent.y);
   if (horizontal && p.x != r.point.x)
   {
      drawLine(left, y, x - g, y);
      drawLine(x + g, y, right, y);
   }
   if (vertical)
   {
      if (p.y != r.point.y + 1)
         drawLine(x, top, x, y - g - 1);
      if (p.y != r.point.y + r.extent.y)
         drawLine(x, y + g, x, bottom);
   }
}

void GuiColorPickerCtrl::readPickedColor(const Point2F& p)
{
   GuiCanvas* canvas = getRoot();
   // OpenGL counts rows from the bottom and the GUI from the top, so y is flipped: in a height of
   // 600, row 0 is read as 599. Without a canvas the window's height stands in.
   const F32 height = canvas ? canvas->getExtent().y : F32(Platform::getWindowSize().y);
   F32 rgba[4] = {0, 0, 0, 0};
   GL::ReadPixels(S32(p.x), S32(height - p.y - 1), 1, 1, GL_RGBA, GL_FLOAT, rgba);
   // Stored before the script calls, so setColorInfo and the action can already query the new
   // colour.
   mPickColor = ColorF{rgba[0], rgba[1], rgba[2], rgba[3]};
   char channels[4][32];
   for (S32 i = 0; i < 4; ++i)
      dSprintf(channels[i], sizeof(channels[i]), "%g", rgba[i]);
   Con::executef(5, "setColorInfo", channels[0], channels[1], channels[2], channels[3]);
   if (mActionOnMove)
      onAction();
}

void GuiColorPickerCtrl::onRender(Point2F offset, const RectF& updateRect)
{
   const RectF bounds{offset, mExtent};
   if (mProfile && mProfile->mBorder != 0)
      GSurface::drawRectOutline(bounds, mProfile->mBorderColor);
   // Dropper mode draws no field and no lines, so the later read picks up whatever was already
   // rendered beneath the control.
   drawField(bounds);
   const Point2F selector = offset + mSelectorPos;
   const bool vertical = mDisplayMode == HorizColor || mDisplayMode == HorizAlpha ||
                         mDisplayMode == HorizBrightnessColor || mDisplayMode == VertBrightnessColor ||
                         mDisplayMode == BlendColor;
   const bool horizontal = mDisplayMode == VertColor || mDisplayMode == VertAlpha ||
                           mDisplayMode == HorizBrightnessColor || mDisplayMode == VertBrightnessColor ||
                           mDisplayMode == BlendColor;
   drawSelectorLines(bounds, selector, horizontal, vertical);
   if (mPositionChanged)
   {
      // Cleared before the read, because the callbacks in it may move the selector again; that
      // request then survives for the next render.
      mPositionChanged = false;
      if (mDisplayMode != Pallet)
         readPickedColor(selector);
   }
   // Children come after the read, so they never end up in the picked colour.
   renderChildControls(offset, updateRect);
}

// ---- values and input ------------------------------------------------------------------------------------

const char* GuiColorPickerCtrl::getScriptValue()
{
   // Pallet mode never updates mPickColor from the screen, so it reports the base colour.
   const ColorF& c = mDisplayMode == Pallet ? mBaseColor : mPickColor;
   char* buffer = Con::getReturnBuffer(256);
   dSprintf(buffer, 256, "%f %f %f %f", c.red, c.green, c.blue, c.alpha);
   return buffer;
}

void GuiColorPickerCtrl::setScriptValue(const char* value)
{
   // Sets the base colour, not the picked one; if the text holds fewer than four numbers, the
   // remaining channels keep their values.
   dSscanf(value, "%f %f %f %f", &mBaseColor.red, &mBaseColor.green, &mBaseColor.blue, &mBaseColor.alpha);
}

void GuiColorPickerCtrl::moveSelectorTo(const GuiEvent& event) { setSelectorPos(globalToLocalCoord(event.mousePoint)); }

void GuiColorPickerCtrl::runAltCommand()
{
   if (mAltConsoleCommand[0])
      Con::evaluate(mAltConsoleCommand, false);
}

void GuiColorPickerCtrl::onMouseDown(const GuiEvent& event)
{
   // The dropper needs no press: it follows plain mouse moves instead.
   if (!mActive || mDisplayMode == Dropper)
      return;
   // With the mouse captured, a drag can leave the control; setSelectorPos then holds the selector
   // at the edge.
   mouseLock();
   if (mProfile && mProfile->mCanKeyFocus)
      setFirstResponder();
   if (mDisplayMode != Pallet)
      moveSelectorTo(event);
   mMouseDown = true;
}

void GuiColorPickerCtrl::onMouseDragged(const GuiEvent& event)
{
   if (mActive && ((mMouseDown && mDisplayMode != Pallet) || mDisplayMode == Dropper))
      moveSelectorTo(event);
   // With mActionOnMove set, the render that follows a move calls onAction instead.
   if (!mActionOnMove)
      runAltCommand();
}

void GuiColorPickerCtrl::onMouseMove(const GuiEvent& event)
{
   if (mActive && mDisplayMode == Dropper)
      moveSelectorTo(event);
}

void GuiColorPickerCtrl::onMouseUp(const GuiEvent& event)
{
   if (mActive)
   {
      // A release counts only if the press began here, and it runs the normal action. The dropper
      // never sets mMouseDown, so its release runs the alternate command.
      if (mMouseDown && mDisplayMode != Dropper)
      {
         onAction();
         mMouseDown = false;
      }
      else if (mDisplayMode == Dropper)
         runAltCommand();
   }
   // Outside the active test, so a control made inactive during a press still gives up the mouse.
   mouseUnlock();
}

// Each scaled channel keeps only its low byte, so it wraps and does not saturate: 200 times 1.5 is
// 300, which becomes 44. Alpha is not scaled.
ColorI scaleColorI(S32 red, S32 green, S32 blue, S32 alpha, F64 factor)
{
   // The product is limited to what a 64-bit integer holds before its low
   // byte is taken: a huge factor wraps in range, never into undefined behaviour.
   auto scale = [factor](S32 value) {
      const F64 product = std::trunc(factor * F64(value));
      // Just below the largest signed 64-bit value, about 9.22e18, so the conversion stays
      // defined. NaN, the one value unequal to itself, becomes 0.
      const F64 limit = 9.0e18;
      const S64 whole = product != product ? 0 : S64(std::clamp(product, -limit, limit));
      return U8(U64(whole) & 0xFF);
   };
   return ColorI{scale(red), scale(green), scale(blue), U8(alpha)};
}

// ---- console methods ------------------------------------------------------------------------------------

ConsoleMethod(GuiColorPickerCtrl, getSelectorPos, const char*, 2, 2, "")
{
   char* buffer = Con::getReturnBuffer(64);
   dSprintf(buffer, 64, "%g %g", object->getSelectorPos().x, object->getSelectorPos().y);
   return buffer;
}

ConsoleMethod(GuiColorPickerCtrl, setSelectorPos, void, 3, 3, "")
{
   Point2F point;
   dSscanf(argv[2], "%f %f", &point.x, &point.y);
   object->setSelectorPos(point);
}

ConsoleMethod(GuiColorPickerCtrl, updateColor, void, 2, 2, "") { object->updateColor(); }

ConsoleMethod(GuiColorPickerCtrl, calculateSelectorPos, const char*, 2, 2, "")
{
   const ColorF color = object->calculateSelectorPos();
   char* buffer = Con::getReturnBuffer(96);
   // Alpha is always written as 1.0, whatever the returned colour holds.
   dSprintf(buffer, 96, "%g %g %g 1.0", color.red, color.green, color.blue);
   return buffer;
}

ConsoleFunction(ColorIScale, const char*, 3, 3, "")
{
   // Numbers missing from the text stay 0: "10 20" has blue and alpha 0.
   S32 c[4] = {0, 0, 0, 0};
   dSscanf(argv[1], "%d %d %d %d", &c[0], &c[1], &c[2], &c[3]);
   const ColorI scaled = scaleColorI(c[0], c[1], c[2], c[3], F64(dAtof(argv[2])));
   char* buffer = Con::getReturnBuffer(64);
   // Alpha is printed as it was read.
   dSprintf(buffer, 64, "%d %d %d %d", scaled.red, scaled.green, scaled.blue, c[3]);
   return buffer;
}
