// The GUI editor's helpers: the ruler strip and the list of control classes.
#pragma once

#include "gui/controls/guiPopUpCtrl.h"

/// Ticks every 10 pixels (longer every 20 and 100) numbered from the
/// scroll position of the scroll control named by "refCtrl"; horizontal when
/// wider than high.
class GuiEditorRuler : public GuiControl
{
   typedef GuiControl Parent;

public:
   StringTableEntry mRefCtrl; ///< "refCtrl"

   GuiEditorRuler();

   /// The length of the tick at ruler value v: 9, 6, 4, or 0 off the 10s.
   static S32 tickLength(S32 v);
   /// The referenced scroll control's content offset (its scroll position negated), (0, 0) without one.
   Point2F scrollOffset() const;

   void onRender(Point2F offset, const RectF& updateRect) override;
   void preRender() override { setUpdate(); }

   static void initPersistFields();
   DECLARE_CONOBJECT(GuiEditorRuler);
};

/// A drop-down of the class names of every creatable control (not canvases
/// or input captures), sorted ignoring case.
class GuiControlListPopUp : public GuiPopUpMenuCtrl
{
   typedef GuiPopUpMenuCtrl Parent;

public:
   bool onAdd() override;

   DECLARE_CONOBJECT(GuiControlListPopUp);
};
