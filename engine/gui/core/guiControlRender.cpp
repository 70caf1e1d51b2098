// GuiControl: default drawing of a control and its children, aligned text,
// the tooltip box, update regions and the pre-render pass.
#include "core/langTable.h"
#include "dgl/gSurface.h"
#include "gui/core/guiCanvas.h"
#include "gui/core/guiControl.h"
#include "gui/core/guiDefaultControlRender.h"
#include "platform/platformVideo.h"
#include "platform/platformWindow.h"

namespace
{
/// The colour with its alpha multiplied by the opacity, truncated.
ColorI withOpacity(ColorI color, F32 opacity)
{
   // Alpha 255 at opacity 0.5 gives 127.5, stored as 127. Opacities from 0 to 1 keep the product
   // within the U8 range.
   color.alpha = U8(S32(F32(color.alpha) * opacity));
   return color;
}
} // namespace

// Draws from back to front: fill, border, then children, so each covers what came before. The
// offset is the control's own top-left corner on the screen, and updateRect is used here only to
// limit the children.
void GuiControl::onRender(Point2F offset, const RectF& updateRect)
{
   const RectF bounds{offset, mExtent};
   // Only the fill is faded by mOpacity; the border is drawn straight from the profile's colours.
   if (mProfile && mProfile->mOpaque)
      GSurface::fillRect(bounds, withOpacity(mProfile->mFillColor, mOpacity));
   if (mProfile && mProfile->mBorder != 0)
      drawProfileBorder(bounds, mProfile);
   renderChildControls(offset, updateRect);
}

void GuiControl::renderChildControls(Point2F offset, const RectF& updateRect)
{
   for (U32 i = 0; i < size(); ++i)
   {
      GuiControl* child = childAt(i);
      if (!child->mVisible)
         continue;
      const Point2F childOffset = offset + child->mPosition;
      // The passed rectangle is already cut to this control, so the cut carries down the tree and
      // a child can't show outside its ancestors. A child from x 90 to 120 in an update rectangle
      // ending at 100 gets a clip 10 wide.
      const RectF clip = guiIntersect(RectF{childOffset, child->mExtent}, updateRect);
      // An empty clip skips the child's whole subtree, since its children are reached only through
      // its onRender.
      if (!guiHasArea(clip))
         continue;
      // The clip isn't put back after the loop, so a control must do its own drawing before its
      // children's.
      GSurface::setClipRect(guiClipRect(clip));
      GL::Disable(GL_CULL_FACE);
      child->onRender(childOffset, clip);
   }
}

void GuiControl::setUpdate()
{
   // A control outside a canvas tree has no root, and then there is nothing to redraw.
   if (GuiCanvas* root = getRoot())
      root->addUpdateRegion(getScreenPosition(), mExtent);
}

void GuiControl::setUpdateRegion(const Point2F& position, const Point2F& extent)
{
   // The position is relative to this control; the canvas takes screen coordinates.
   if (GuiCanvas* root = getRoot())
      root->addUpdateRegion(position + getScreenPosition(), extent);
}

// Children run before their parent, so a parent's preRender sees their finished state. A sleeping
// control cuts off its whole subtree.
void GuiControl::preRenderTree()
{
   if (!mAwake)
      return;
   for (U32 i = 0; i < size(); ++i)
      childAt(i)->preRenderTree();
   preRender();
}

void GuiControl::setOpacity(F32 opacity, bool recurse)
{
   // With recurse, descendants get this same value; it is not multiplied down the levels.
   mOpacity = opacity;
   setUpdate();
   if (recurse)
      for (U32 i = 0; i < size(); ++i)
         childAt(i)->setOpacity(opacity, true);
}

void GuiControl::getCursor(GuiCursor*& cursor, bool& showCursor, const GuiEvent& event)
{
   cursor = nullptr;
   showCursor = true;
}

// ---- text -----------------------------------------------------------------------------------------

void GuiControl::renderJustifiedText(Point2F offset, Point2F extent, const char* text, const ColorI* color)
{
   renderJustifiedText(offset, extent, text, mProfile ? mProfile->mAlignment : JustifyLeft, color);
}

void GuiControl::renderJustifiedText(Point2F offset, Point2F extent, const char* text, S32 justification,
                                     const ColorI* color)
{
   if (!mProfile)
      return;
   // A use and its release: an awake control's profile checks its scaled font here.
   mProfile->incRefCount();
   mProfile->decRefCount();
   GFont* font = mProfile->mFont.get();
   if (!font)
      return;
   const F32 textWidth = mProfile->getTextWidth(text);
   // Each alignment starts from the outline width. Text 40 wide centred in 100 with outline 1
   // starts at 31. Text wider than the extent gets a negative shift when centred and spills over
   // both sides.
   F32 x = mProfile->getOutlineWidth();
   if (justification == JustifyRight)
      x += extent.x - textWidth;
   else if (justification == JustifyCenter)
      x += (extent.x - textWidth) * 0.5f;
   const F32 y = (extent.y - font->getHeight()) * 0.5f;
   // The opacity fades the text colour only; shadow and outline colours go into the style
   // unchanged.
   const ColorI drawColor = withOpacity(color ? *color : mProfile->fontColor(), mOpacity);
   TextDrawStyle style;
   style.shadowOffset = mProfile->mFontDropShadow;
   style.shadowColor = mProfile->mFontDropShadowColor;
   style.outlineSize = mProfile->mFontOutline;
   style.outlineColor = mProfile->mFontOutlineColor;
   GSurface::drawText(font, offset + Point2F{x, y}, text, &drawColor, &style);
}

// ---- tooltip ------------------------------------------------------------------------------------------

bool GuiControl::renderTooltip(Point2F cursorPosition, const char* tipText)
{
   if (!mAwake)
      return false;
   const char* ownText = mTooltip;
   if (mTooltipID[0])
   {
      // mTooltipID names a console variable that holds the text id. If it is unset (-1) or has no
      // localized text, mTooltip stays in use.
      const S32 id = Con::getIntVariable(mTooltipID, -1);
      if (id != -1)
         if (const char* localized = getLocalizedText(id))
            ownText = localized;
   }
   const bool haveTip = tipText && tipText[0];
   if (!mTooltip[0] && !mTooltipID[0] && !haveTip)
      return false;
   // The caller's text wins over the control's own.
   const char* text = haveTip ? tipText : ownText;
   GuiCanvas* root = getRoot();
   if (!root)
      return false;
   if (!mTooltipProfile)
      mTooltipProfile = mProfile;
   if (!mTooltipProfile)
      return false;
   GuiControlProfile* tip = mTooltipProfile;
   // This use lets the profile load its font before mFont is read. It is released at the end, so
   // no return may be added in between.
   tip->incRefCount();
   GFont* font = tip->mFont.get();
   const F32 textWidth = font ? F32(font->getStringWidth(text)) : 0;
   const F32 fontHeight = font ? font->getHeight() : 0;
   // Centring the text later turns the extra 8 and 4 into margins of 4 at the sides and 2 above
   // and below.
   const Point2F box = {textWidth + 8, fontHeight + 4};
   const GuiCursor* cursor = root->getDefaultCursor();
   Point2F corner = {cursorPosition.x,
                     cursorPosition.y + (cursor ? cursor->mExtent.y : 0) * Video::getResolutionScale()};
   const Point2I screen = Platform::getWindowSize();
   // Too far right, the box slides left: pointer x 750, box 100 and screen 800 put it at 695.
   if (corner.x + box.x + 5 > F32(screen.x))
      corner.x = F32(screen.x) - box.x - 5;
   // Too low, it flips above the pointer instead of sliding, so it doesn't come to lie under the
   // cursor.
   if (corner.y + box.y + 5 > F32(screen.y))
      corner.y = cursorPosition.y - box.y - 5;

   // The box may lie outside the current clip, so it sets its own and restores the old one
   // afterwards.
   const RectI savedClip = GSurface::getClipRect();
   const RectF boxRect{corner, box};
   GSurface::setClipRect(guiClipRect(boxRect));
   GSurface::fillRect(boxRect, tip->mFillColor);
   GSurface::drawRectOutline(boxRect, tip->mBorderColor);
   const ColorI& fc = tip->fontColor();
   GSurface::setModulationColor(
      ColorF{F32(fc.red) / 255.0f, F32(fc.green) / 255.0f, F32(fc.blue) / 255.0f, F32(fc.alpha) / 255.0f});
   if (font)
      GSurface::drawText(font, corner + Point2F{(box.x - textWidth) * 0.5f, (box.y - fontHeight) * 0.5f}, text);
   GSurface::setClipRect(savedClip);
   tip->decRefCount();
   return true;
}
