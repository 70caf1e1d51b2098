// GuiMLTextCtrl: multi-line text in a small markup language, laid out into
// lines of text pieces and bitmaps, drawn with selection, links and the
// cursor. See guiControls.h.
#pragma once

#include <string>
#include <vector>

#include "core/resourceRef.h"
#include "core/stringBuffer.h"
#include "dgl/gFont.h"
#include "dgl/textureManager.h"
#include "gui/core/guiControl.h"

class GuiScrollCtrl;

/// The records of a laid-out markup text. Everything refers to the text by
/// UTF-16 index and to other records by their index in the layout.
namespace MLText
{
/// The longest tag a text may hold: its characters from the "<" on, at most
/// TagMaxBytes of them as UTF-8.
constexpr U32 TagMaxCharacters = 1024;
constexpr U32 TagMaxBytes = 1023;
/// The largest font size a font tag may ask for.
constexpr S32 MaxFontSize = 64;

struct Style
{
   ColorI color, shadowColor, linkColor, linkColorHL;
   Point2F shadowOffset;
   S32 font = -1;      ///< font-cache entry
   bool used = false;  ///< a piece refers to this style: changing it takes a copy
   S32 previous = -1;  ///< the style a pop returns to
};

struct Piece
{
   U32 first = 0, length = 0;
   F32 x = 0, y = 0, width = 0;
   F32 ascent = 0, descent = 0;
   S32 style = -1;
   S32 link = -1;
   bool clipped = false; ///< "..." follows it
};

struct Line
{
   F32 y = 0, height = 0;
   S32 div = 0;
   U32 first = 0, length = 0;
   U32 firstPiece = 0, pieceCount = 0; ///< its pieces in Layout::pieces
};

struct Placement
{
   F32 x = 0, y = 0, width = 0, height = 0;
   S32 bitmap = -1; ///< bitmap-cache entry
};

struct LineTag
{
   S32 id = 0;
   F32 y = 0;
};

struct Link
{
   U32 first = 0, length = 0; ///< the target's characters
   bool pressed = false;
   bool gameLink = false;     ///< the target begins with "gamelink": no underline
};

/// Something text flows past: a placed bitmap, or the sentinel at the right edge.
struct Blocker
{
   F32 x = 0, width = 0, bottom = 0;
   S32 placement = -1; ///< -1 for the sentinel
};

struct FontEntry
{
   std::string face;
   U32 size = 0;
   U32 style = 0; ///< 1 bold, 2 italic
   ResourceRef<GFont> font;
};

struct BitmapEntry
{
   std::string name;
   TextureRef texture;
};

/// One reflow's results, and the scratch it works in (kept, so that a
/// reflow after the first allocates nothing).
struct Layout
{
   std::vector<Style> styles;
   std::vector<Piece> pieces;
   std::vector<Line> lines;
   std::vector<Placement> placements;
   std::vector<LineTag> tags;
   std::vector<Link> links;

   std::vector<Piece> pending;
   std::vector<Blocker> blockers;
   std::vector<S32> tabStops;

   void clear();
};

/// The fonts and bitmaps the tags asked for, kept until the control sleeps.
struct Caches
{
   std::vector<FontEntry> fonts;
   std::vector<BitmapEntry> bitmaps;

   /// The entry of that face, size and style, made when missing; -1 when no font results.
   S32 findFont(const char* face, U32 size, U32 style);
   /// The entry of that texture, loaded when missing; -1 when it does not load.
   S32 findBitmap(const char* name);
   void clear();
};

/// A font or bitmap name from markup is a relative name of letters, digits,
/// spaces and "_./-", without "..": markup from content or a server never
/// reaches another file.
bool isSafeContentName(const char* name);

/// text without markup tags, newlines, tabs or other characters below 32.
void stripControlChars(const UTF16* text, U32 length, std::vector<UTF16>& out);
} // namespace MLText

/// The console form of the stripper: at most 63 bytes of whole characters
/// in a console return buffer; "" for no text.
const char* stripMLControlChars(const char* text);

class GuiMLTextCtrl : public GuiControl
{
   typedef GuiControl Parent;

public:
   // ---- fields ----
   S32 mLineSpacing = 2;          ///< "lineSpacing": pixels below every line
   bool mAllowColorChars = false; ///< "allowColorChars": colour codes pick profile colours
   S32 mMaxChars = -1;            ///< "maxChars": bytes setText and addText take (-1: any)
   StringTableEntry mInitialText; ///< "text"
   bool mHiLightOnMouse = false;  ///< "hiLightOnMouse"
   StringTableEntry mHiLighOnMouseScript; ///< "hiLighOnMouseScript": a global function's name

   GuiMLTextCtrl();

   /// Lays the text out: lines, pieces, bitmaps, tags; then the size and "onResize".
   virtual void reflow();

   // ---- the text ----
   /// At most maxChars bytes (ending on a whole character); the selection
   /// and cursor reset, the parent scroll control back to the top.
   void setText(const char* text, U32 byteLength);
   /// The language text of id, when there is one.
   void setTextID(S32 id);
   /// Appends unless byteLength reaches maxChars; with reformat as setText does.
   void addText(const char* text, U32 byteLength, bool reformat);
   /// Removes [start, end); a cursor in or at the end of it moves to start.
   void deleteChars(U32 start, U32 end);
   /// Inserts text at index, within maxChars; the cursor at or after index moves on.
   void insertChars(const char* text, U32 byteLength, U32 index);
   const StringBuffer& getTextBuffer() const { return mText; }
   U32 getTextLength() const { return mText.length(); }
   /// The whole text as UTF-8 in a console return buffer.
   const char* getTextUTF8() const;
   /// Characters [first, first + count) as UTF-8 in a console return buffer.
   const char* getTextUTF8(U32 first, U32 count) const;

   // ---- cursor, selection, scrolling ----
   /// The text index under a point in control coordinates (callers clamp it).
   S32 textIndexAtPoint(const Point2F& localPoint);
   /// The cursor line's ends and its colour.
   void getCursorPosition(Point2F& top, Point2F& bottom, ColorI& color);
   /// An enclosing scroll control shows the cursor.
   void scrollToCursor();
   /// Clamped to the text; true when it had to be.
   bool setCursorPosition(S32 position);
   U32 getCursorPos() const { return mCursorPosition; }
   void selectAll();
   void clearSelection();
   bool isSelectionActive() const { return mSelectionActive; }
   S32 getSelectionStart() const { return mSelectionStart; }
   S32 getSelectionEnd() const { return mSelectionEnd; }
   void scrollToTag(S32 id);
   void scrollToTop();
   void scrollToBottom();
   /// The alpha text and its shadow are drawn with (selected text is not).
   void setAlpha(F32 alpha) override { mAlpha = alpha; }
   F32 getAlpha() const { return mAlpha; }

   // ---- the layout, for drawing, hit tests and tests ----
   bool isLayoutDirty() const { return mDirty; }
   void markDirty() { mDirty = true; }
   const MLText::Layout& getLayout() const { return mLayout; }
   const MLText::Caches& getCaches() const { return mCaches; }
   /// The font of a style (never none once laid out).
   GFont* styleFont(S32 style) const;

   // ---- overrides ----
   bool onAdd() override;
   void inspectPostApply() override;
   void parentResized(const Point2F& oldParentExtent, const Point2F& newParentExtent) override;
   void onRender(Point2F offset, const RectF& updateRect) override;
   bool onWake() override;
   void onSleep() override;
   void preRender() override;
   const char* getScriptValue() override { return getTextUTF8(); }
   void setScriptValue(const char* value) override;
   void onMouseUp(const GuiEvent& event) override;
   void onMouseDown(const GuiEvent& event) override;
   void onMouseDragged(const GuiEvent& event) override;
   void onMouseEnter(const GuiEvent& event) override;
   void onMouseLeave(const GuiEvent& event) override;
   bool onKeyDown(const GuiEvent& event) override;

   static void initPersistFields();
   DECLARE_CONOBJECT(GuiMLTextCtrl);

protected:
   friend class MLTextReflow;

   /// The parent when it is a scroll control.
   GuiScrollCtrl* scrollParent() const;
   /// Reflows when the layout is dirty.
   void ensureLayout();
   /// The piece under a point in control coordinates, or -1.
   S32 pieceAtPoint(const Point2F& localPoint) const;
   /// Copies the selected characters to the platform clipboard (when a selection is active).
   void copySelection();
   /// The first line whose end is not before the cursor, else the last; -1 without lines.
   S32 cursorLine() const;
   /// The hover reactions: a script function by name, or the parent's callback.
   void hoverReaction(const char* code, const char* parentCallback);

   StringBuffer mText;
   bool mIsEditCtrl = false;
   F32 mAlpha = 1;
   U32 mCursorPosition = 0;
   bool mSelectionActive = false;
   S32 mSelectionStart = 0;
   S32 mSelectionEnd = 0; ///< inclusive; -1 with selectAll of an empty text
   bool mDirty = true;
   S32 mPressedLink = -1;
   S32 mSelectionAnchor = 0;
   Point2F mSelectionAnchorPoint;
   S32 mVertMoveColumn = 0;
   bool mVertMoveActive = false;

   MLText::Layout mLayout;
   MLText::Caches mCaches;

private:
   void renderRun(const MLText::Piece& piece, const MLText::Line& line, Point2F origin, F32 offsetY, U32 from,
                  U32 to, bool selected);
   /// maxChars as an unsigned byte limit (-1: none).
   U32 byteLimit() const { return U32(mMaxChars); }
};
