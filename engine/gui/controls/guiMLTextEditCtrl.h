// GuiMLTextEditCtrl: the editable markup text. The markup is edited as plain
// text (typed tags take effect at the next layout); links do not react.
// See guiControls.h.
#pragma once

#include "gui/controls/guiMLTextCtrl.h"

class GuiMLTextEditCtrl : public GuiMLTextCtrl
{
   typedef GuiMLTextCtrl Parent;

public:
   StringTableEntry mEscapeCommand; ///< "escapeCommand": evaluated on Escape

   GuiMLTextEditCtrl();

   /// At least as tall as the parent.
   void resize(const Point2F& newPosition, const Point2F& newExtent) override;
   /// The markup text, then the cursor line while focused.
   void onRender(Point2F offset, const RectF& updateRect) override;
   bool onKeyDown(const GuiEvent& event) override;

   static void initPersistFields();
   DECLARE_CONOBJECT(GuiMLTextEditCtrl);

private:
   /// Deactivates the selection and removes its characters; the cursor goes to its first.
   void removeSelection();
   /// Removes an active selection, then inserts UTF-8 text at the cursor.
   void replaceSelection(const char* text, U32 bytes);
   bool handleCtrlKey(const GuiEvent& event);
   bool handlePlainKey(const GuiEvent& event);
   /// End, Home, Left, Up, Right, Down; false for another key.
   bool moveCursor(U8 keyCode);
   /// Up or Down: the index under the remembered column above or below the line.
   void moveVertically(S32 lineIndex, bool up);
   /// A key's character typed over the selection; false for a key without one.
   bool typeCharacter(const GuiEvent& event);
};
