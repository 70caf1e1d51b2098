// GuiPaneControl: a collapsible pane, a header line over one content child.
// See guiContainers.h.
#pragma once

#include "gui/core/guiControl.h"

class GuiPaneControl : public GuiControl
{
   typedef GuiControl Parent;

public:
   /// The profile's bitmap-array pieces.
   enum Piece : S32
   {
      CollapsedIndicator = 0,
      ExpandedIndicator = 1,
      BarLeft = 2,
      BarMiddle = 3,
      BarRight = 4,
   };

   ResourceRef<GFont> mFont;
   bool mCollapsable = true;
   bool mCollapsed = false;
   bool mBarBehindText = true;
   Point2F mExpandedExtent{10, 10};
   StringTableEntry mCaption;
   StringTableEntry mCaptionID;
   /// x: room of the indicator before the caption; y: the header's height.
   /// Set at wake; until then a 20 x 20 header.
   Point2F mHeaderSize{20, 20};
   bool mMouseOverHeader = false;
   bool mHeaderPressed = false;

   GuiPaneControl();

   /// Collapses to the header or expands to the remembered extent; nothing
   /// without a child, when not collapsable, or in the state asked for.
   void setCollapsed(bool collapse);
   /// The caption from the language id in the console variable name; -1 when unset.
   virtual S32 setCaptionID(const char* variableName);
   /// The language text of id becomes the caption; that text, or none.
   virtual const char* setCaptionID(S32 id);

   void resize(const Point2F& newPosition, const Point2F& newExtent) override;
   void onRender(Point2F offset, const RectF& updateRect) override;
   bool onWake() override;
   void onSleep() override;
   void onMouseUp(const GuiEvent& event) override;
   void onMouseDown(const GuiEvent& event) override;
   void onMouseMove(const GuiEvent& event) override;
   void onMouseEnter(const GuiEvent& event) override;
   void onMouseLeave(const GuiEvent& event) override;

   static void initPersistFields();
   DECLARE_CONOBJECT(GuiPaneControl);

private:
   bool inHeader(const GuiEvent& event) const { return globalToLocalCoord(event.mousePoint).y < mHeaderSize.y; }
   /// Draws the caption at x; its advance.
   F32 drawCaption(Point2F at);
};
