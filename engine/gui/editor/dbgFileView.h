// DbgFileView: the script debugger's source pane. See guiEditor.h.
#pragma once

#include <string>
#include <vector>

#include "gui/containers/guiArrayCtrl.h"

/// One script file, one row per line (tabs as three spaces, no carriage
/// returns). The first 12 pixels of a row set and remove breakpoints where
/// the scripts marked a break position; the text starts 44 pixels in. The
/// "$" or "%" variable under the pointer is reported every frame to the
/// script function "DbgSetCursorWatch" while a current line is set; a double
/// click asks for a watch ("onSetWatch"). Lines measure their prefixes once
/// per font, so finding the character under the pointer costs a search.
class DbgFileView : public GuiArrayCtrl
{
   typedef GuiArrayCtrl Parent;

public:
   /// Where a line's text starts in its row.
   static constexpr F32 TextLeft = 44;
   /// The breakpoint column: local x from 0 to this.
   static constexpr F32 BreakColumnRight = 12;
   /// The longest watch name kept; longer names are cut.
   static constexpr U32 WatchNameLimit = 511;
   /// The longest search text kept.
   static constexpr U32 FindTextLimit = 255;

   struct FileLine
   {
      bool breakPosition = false;
      bool breakSet = false;
      std::string text;
   };

   DbgFileView();

   /// Loads a file through the resource manager (a name equal but for case
   /// to the file shown answers true at once); false with a console error
   /// for a missing or empty file.
   bool open(const char* fileName);
   /// Shows text as the file name: split at line feeds, tabs expanded,
   /// carriage returns and zero bytes dropped.
   void setText(const char* fileName, const char* text, U32 size);
   /// selected: line becomes the current line (a negative one only clears
   /// it). Then the view scrolls to the line and selects it.
   void setCurrentLine(S32 line, bool selected);
   /// "<current file>\t<current line>".
   std::string getCurrentLine() const;
   void clearBreakPositions();
   /// 1-based; lines outside the file are ignored.
   void setBreakPosition(S32 line);
   void setBreak(S32 line);
   void removeBreak(S32 line);
   /// Case-blind search forward from after the last match (a new text starts
   /// at the top); false and nothing selected when no further match exists.
   bool findString(const char* text);

   /// The character of row under local x, -1 for none (past the text's end).
   S32 characterAt(U32 row, F32 localX);
   /// The width of the first count bytes of row in the font.
   F32 prefixWidth(U32 row, U32 count);
   /// The "$" or "%" variable at character index of row; false (watch name
   /// cleared) when none.
   bool findVariable(U32 row, S32 index);
   const std::string& getWatchName() const { return mWatchName; }
   S32 getWatchStart() const { return mWatchStart; }
   S32 getWatchEnd() const { return mWatchEnd; }
   S32 getHighlightStart() const { return mHighlightStart; }
   S32 getHighlightEnd() const { return mHighlightEnd; }
   S32 getFoundLine() const { return mFoundLine; }
   S32 getCurrentLineNumber() const { return mCurrentLine; }
   const std::vector<FileLine>& getLines() const { return mLines; }

   bool onWake() override;
   /// Looks for the variable under the canvas cursor and reports a change.
   void preRender() override;
   void onMouseUp(const GuiEvent& event) override;
   void onMouseDown(const GuiEvent& event) override;
   void onMouseDragged(const GuiEvent& event) override;
   void onRenderCell(Point2F offset, Point2I cell, bool selected, bool mouseOver) override;

   DECLARE_CONOBJECT(DbgFileView);

private:
   /// What a line keeps between frames: its prefix widths in mMeasuredFont,
   /// and where each byte's run of name characters begins.
   struct LineCache
   {
      std::vector<U32> widths;
      std::vector<U32> runStart;
      const GFont* measuredFont = nullptr;
      bool scanned = false;
   };

   void resizeCells();
   /// The cell under a local point; -1 for a negative coordinate.
   Point2I localCell(const Point2F& local) const;
   bool isLine(S32 line) const { return line >= 1 && line <= S32(mLines.size()); }
   const LineCache& measured(U32 row);
   const LineCache& scanned(U32 row);
   void clearHighlight() { mHighlightStart = mHighlightEnd = -1; }
   void clearWatch();
   /// Scrolls to the 1-based line and selects it (with a parent control only).
   void scrollToLine(S32 line);

   std::vector<FileLine> mLines;
   std::vector<LineCache> mCaches;
   StringTableEntry mFileName = nullptr;
   StringTableEntry mCurrentFile = nullptr;
   S32 mCurrentLine = -1;
   bool mSelecting = false;
   S32 mAnchor = 0;
   S32 mHighlightStart = -1, mHighlightEnd = -1;
   std::string mWatchName;
   /// The watch name's text changed since preRender began.
   bool mWatchChanged = false;
   S32 mWatchStart = 0, mWatchEnd = 0;
   std::string mFindText;
   S32 mFoundLine = -1;
};
