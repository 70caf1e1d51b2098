/*
 * Draws a header with an indicator, a caption and a bar, and folds the first child away beneath
 * it. onWake takes the font and measures the header from the profile's pieces; that height then
 * drives hit testing, the collapsed size and the child's place in resize. The mouse handlers share
 * mMouseOverHeader and mHeaderPressed, and a release on an armed header ends in setCollapsed,
 * which goes through resize so that the parent hears of the change.
 */
#include "gui/containers/guiPaneControl.h"

#include <algorithm>

#include "dgl/gSurface.h"
#include "gui/core/guiDefaultControlRender.h"

IMPLEMENT_CONOBJECT(GuiPaneControl);

GuiPaneControl::GuiPaneControl()
    : mCaption(StringTable::insert("A Pane")), mCaptionID(StringTable::EmptyString)
{
   mMinExtent = {10, 10};
   mActive = true;
}

void GuiPaneControl::initPersistFields()
{
   Parent::initPersistFields();
   addField("caption", TypeString, Offset(mCaption, GuiPaneControl));
   addField("captionID", TypeString, Offset(mCaptionID, GuiPaneControl));
   addField("collapsable", TypeBool, Offset(mCollapsable, GuiPaneControl));
   addField("barBehindText", TypeBool, Offset(mBarBehindText, GuiPaneControl));
}

bool GuiPaneControl::onWake()
{
   if (!Parent::onWake())
      return false;
   mFont = mProfile ? mProfile->mFont : ResourceRef<GFont>();
   // Looked up again at each wake, so the console variable's current value decides the caption.
   if (mCaptionID[0])
      setCaptionID(mCaptionID);
   const S32 pieces = mProfile ? mProfile->constructBitmapArray() : 0;
   if (pieces == 0)
      mHeaderSize = {20, 20};
   else
   {
      const RectF* r = mProfile->mBitmapArrayRects.address();
      mHeaderSize = r[CollapsedIndicator].extent;
      // The header takes the larger side of both indicators, so toggling does not shift the
      // caption. Pieces of 16 x 14 and 18 x 12 give 18 x 14, and a font 20 high then makes it 18 x
      // 20.
      if (pieces > 1)
         mHeaderSize = {std::max(mHeaderSize.x, r[ExpandedIndicator].extent.x),
                        std::max(mHeaderSize.y, r[ExpandedIndicator].extent.y)};
      if (mFont)
         mHeaderSize.y = std::max(mHeaderSize.y, mFont->getHeight());
   }
   return true;
}

void GuiPaneControl::onSleep()
{
   Parent::onSleep();
   mFont.release();
}

S32 GuiPaneControl::setCaptionID(const char* variableName)
{
   const S32 id = Con::getIntVariable(variableName, -1);
   // -1 doubles as the mark for a missing variable, so one that holds -1 is refused too; the old
   // caption and the stored name then stay.
   if (id == -1)
      return -1;
   mCaptionID = StringTable::insert(variableName);
   setCaptionID(id);
   return id;
}

const char* GuiPaneControl::setCaptionID(S32 id)
{
   const char* text = getLocalizedText(id);
   if (text)
      mCaption = StringTable::insert(text);
   return text;
}

void GuiPaneControl::setCollapsed(bool collapse)
{
   if (empty() || !mCollapsable || collapse == mCollapsed)
      return;
   if (!collapse)
   {
      // The flag must change before resize, which lays the child out only while the pane is not
      // collapsed.
      mCollapsed = false;
      resize(mPosition, mExpandedExtent);
      childAt(0)->setVisible(true);
      return;
   }
   mCollapsed = true;
   // The full size is saved before resize shrinks the pane: 200 x 150 with a 20 high header
   // becomes 200 x 20 and remembers 200 x 150. The flag set above keeps resize from squeezing the
   // child to no height.
   mExpandedExtent = mExtent;
   resize(mPosition, {mExtent.x, mHeaderSize.y});
   childAt(0)->setVisible(false);
}

void GuiPaneControl::resize(const Point2F& newPosition, const Point2F& newExtent)
{
   setUpdate();
   mPosition = newPosition;
   mExtent = {std::max(newExtent.x, mMinExtent.x), std::max(newExtent.y, mMinExtent.y)};
   // Width is tracked even while collapsed, so a pane widened from 200 to 300 in that state
   // expands at 300; the remembered height is left alone.
   mExpandedExtent.x = mExtent.x;
   if (GuiControl* parent = getParent())
      parent->childResized(this);
   setUpdate();
   if (!empty() && !mCollapsed)
      childAt(0)->resize({0, mHeaderSize.y}, {newExtent.x, newExtent.y - mHeaderSize.y});
}

// ---- mouse ------------------------------------------------------------------------------------------

void GuiPaneControl::onMouseDown(const GuiEvent& event)
{
   if (!mCollapsable || !inHeader(event))
      return;
   mouseLock();
   mHeaderPressed = true;
   setUpdate();
}

void GuiPaneControl::onMouseUp(const GuiEvent& event)
{
   if (!mActive || !mCollapsable)
      return;
   mouseUnlock();
   setUpdate();
   if (inHeader(event) && mHeaderPressed)
      setCollapsed(!mCollapsed);
}

void GuiPaneControl::onMouseMove(const GuiEvent& event)
{
   mMouseOverHeader = inHeader(event);
   // While the mouse is locked, sliding off the header disarms the press and sliding back arms it
   // again.
   if (isMouseLocked())
      mHeaderPressed = mMouseOverHeader;
}

void GuiPaneControl::onMouseEnter(const GuiEvent&)
{
   setUpdate();
   // Entering counts as being over the header until the next onMouseMove tests the height.
   mMouseOverHeader = true;
   if (isMouseLocked())
      mHeaderPressed = true;
}

void GuiPaneControl::onMouseLeave(const GuiEvent&)
{
   setUpdate();
   mMouseOverHeader = false;
   if (isMouseLocked())
      mHeaderPressed = false;
}

// ---- drawing ------------------------------------------------------------------------------------------

F32 GuiPaneControl::drawCaption(Point2F at)
{
   GFont* font = mFont.get();
   if (!font)
      return 0;
   // The profile is read unchecked here; onRender has already returned when there is none.
   const ColorI& c = mProfile->mFontColors[mMouseOverHeader ? 1 : 0];
   GSurface::setModulationColor(guiColorF(c));
   return F32(GSurface::drawText(font, at, mCaption));
}

void GuiPaneControl::onRender(Point2F offset, const RectF& updateRect)
{
   if (!mProfile)
      return;
   const S32 pieces = S32(mProfile->mBitmapArrayRects.size());
   const RectF* r = mProfile->mBitmapArrayRects.address();
   TextureObject* texture = mProfile->mTextureHandle.getObject();
   const F32 x = offset.x, y = offset.y, tw = mHeaderSize.x, th = mHeaderSize.y;
   if (pieces > 1 && mCollapsable)
   {
      GSurface::clearModulationColor();
      GSurface::drawBitmapSub(texture, offset, r[mCollapsed ? CollapsedIndicator : ExpandedIndicator]);
   }
   // When the bar follows the text, the caption goes first because its width decides where the bar
   // starts. Otherwise the bar starts right after the indicator and the caption is drawn over it
   // further down.
   const F32 advance = mBarBehindText ? 0 : drawCaption({x + tw, y});
   if (pieces > 4)
   {
      GSurface::clearModulationColor();
      const RectF &left = r[BarLeft], &middle = r[BarMiddle], &right = r[BarRight];
      const F32 h3 = middle.extent.y;
      const Point2F leftAt{F32(S32(x + tw + advance)), F32(S32(y + th / 2 - h3 / 2))};
      GSurface::drawBitmapSub(texture, leftAt, left);
      const F32 leftEnd = leftAt.x + left.extent.x;
      // What is left for the stretched middle: a 200 wide pane with 20 of indicator, 60 of caption
      // and 8 wide ends leaves 200 - 88 - 8 = 104. A negative rest skips the middle and pulls the
      // right end back over the left one, so the bar still ends at the pane's edge.
      const F32 m = F32(S32(mExtent.x - (leftEnd - x) - right.extent.x));
      if (m > 0)
         GSurface::drawBitmapStretchSub(texture, {{leftEnd, leftAt.y}, {m, h3}},
                                        {{middle.point.x + 1, middle.point.y}, {middle.extent.x - 2, h3}});
      GSurface::drawBitmapSub(texture, {leftEnd + m, leftAt.y}, right);
   }
   if (mBarBehindText)
      drawCaption({x + tw, y});
   if (!mCollapsed)
      renderChildControls(offset, updateRect);
}

ConsoleMethod(GuiPaneControl, setCollapsed, void, 3, 3, "") { object->setCollapsed(dAtob(argv[2])); }
