// The markup language of GuiMLTextCtrl and its layout pass: the tag table,
// the tag reader (shared with the stripper), the font and bitmap caches and
// the reflow that turns the text into lines of placed pieces and bitmaps.
#include <algorithm>
#include <cmath>

#include "console/console.h"
#include "console/stringStack.h"
#include "core/unicode.h"
#include "gui/controls/guiMLTextCtrl.h"
#include "gui/controls/guiWidgetSupport.h"
#include "platform/platformVideo.h"

using namespace MLText;

namespace
{
// ---- the tag table ------------------------------------------------------------------------------

enum class TagKind
{
   Break,
   Italic,
   Bold,
   LineTag,
   Color,
   ShadowColor,
   LinkColor,
   LinkColorHL,
   Shadow,
   Push,
   Pop,
   StyleBreak,
   JustLeft,
   JustRight,
   JustCenter,
   LinkEnd,
   LeftMarginPercent,
   LeftMargin,
   RightMarginPercent,
   RightMargin,
   ClipEnd,
   Div,
   TabStops,
   Clip,
   Link,
   Bitmap,
   Font,
};

/// What follows a tag's keyword before its ">".
enum class Argument
{
   None,       ///< the keyword ends with ">"
   One,        ///< one part: a number, a target text or a list of numbers
   Colour,     ///< one part of 6 or 8 characters
   Two,        ///< two parts separated by ":"
   BitmapName, ///< ":" name, or "k:" name
   Font,       ///< face ":" size
};

// One row of the tag language. The keyword must be in lower case, because matchKeyword lowers only
// the text, and it includes its closing ">" or ":" so that a longer word does not match. "bitmap"
// ends without one, since either ":" or "k:" may follow.
struct TagRule
{
   const char* keyword;
   TagKind kind;
   Argument argument;
   bool stripped; ///< the stripper removes it
};

// Matched in this order, without regard to letter case.
const TagRule TagRules[] = {
   {"br>", TagKind::Break, Argument::None, false},
   {"si>", TagKind::Italic, Argument::None, false},
   {"sb>", TagKind::Bold, Argument::None, false},
   {"tag:", TagKind::LineTag, Argument::One, true},
   {"color:", TagKind::Color, Argument::Colour, true},
   {"shadowcolor:", TagKind::ShadowColor, Argument::Colour, false},
   {"linkcolor:", TagKind::LinkColor, Argument::Colour, false},
   {"linkcolorhl:", TagKind::LinkColorHL, Argument::Colour, false},
   {"shadow:", TagKind::Shadow, Argument::Two, false},
   {"spush>", TagKind::Push, Argument::None, true},
   {"spop>", TagKind::Pop, Argument::None, true},
   {"sbreak>", TagKind::StyleBreak, Argument::None, true},
   {"just:left>", TagKind::JustLeft, Argument::None, true},
   {"just:right>", TagKind::JustRight, Argument::None, true},
   {"just:center>", TagKind::JustCenter, Argument::None, true},
   {"/a>", TagKind::LinkEnd, Argument::None, true},
   {"lmargin%:", TagKind::LeftMarginPercent, Argument::One, true},
   {"lmargin:", TagKind::LeftMargin, Argument::One, true},
   {"rmargin%:", TagKind::RightMarginPercent, Argument::One, true},
   {"rmargin:", TagKind::RightMargin, Argument::One, true},
   {"/clip>", TagKind::ClipEnd, Argument::None, true},
   {"div:", TagKind::Div, Argument::One, true},
   {"tab:", TagKind::TabStops, Argument::One, true},
   {"clip:", TagKind::Clip, Argument::One, true},
   {"a:", TagKind::Link, Argument::One, true},
   {"bitmap", TagKind::Bitmap, Argument::BitmapName, true},
   {"font:", TagKind::Font, Argument::Font, true},
};

/// The stripper's rules differ from the layout's in two places.
enum class TagReader
{
   Layout,
   Stripper, ///< colours of 6 characters only; no "bitmapk:"; any font size
};

/// One argument part: characters [start, start + length) of the text.
struct Part
{
   U32 start = 0, length = 0;
};

// A recognised tag. The parts are ranges of the text, not copies, so they are good only while the
// text stays unchanged; parts[1] is filled for the two-part arguments alone.
struct ParsedTag
{
   const TagRule* rule = nullptr;
   Part parts[2];
   bool keepClear = false; ///< "bitmapk:": lines end until no bitmap is beside the text
   U32 end = 0;            ///< the index after its ">"
};

UTF16 lowerAscii(UTF16 unit) { return unit >= 'A' && unit <= 'Z' ? UTF16(unit + 32) : unit; }

/// The UTF-8 bytes one unit takes (a lone surrogate becomes the 3-byte replacement).
U32 utf8Bytes(UTF16 unit) { return unit < 0x80 ? 1 : unit < 0x800 ? 2 : 3; }

/// The end of a tag's text from the "<" at lt: at most TagMaxCharacters
/// characters and TagMaxBytes bytes of UTF-8.
U32 tagWindowEnd(const UTF16* text, U32 length, U32 lt)
{
   // The "<" counts too. Followed by three-byte characters it gives a window of 341 units: 1 + 340
   // * 3 = 1021 bytes, and one more would pass 1023. A tag whose ">" lies beyond the window is not
   // a tag.
   U32 bytes = 0, i = lt;
   while (i < length && i - lt < TagMaxCharacters && bytes + utf8Bytes(text[i]) <= TagMaxBytes)
      bytes += utf8Bytes(text[i++]);
   return i;
}

/// A part runs to the first ">", ":", newline or the window's end; false when empty.
bool readPart(const UTF16* text, U32& at, U32 end, Part& part)
{
   part.start = at;
   while (at < end && text[at] != '>' && text[at] != ':' && text[at] != '\n')
      ++at;
   part.length = at - part.start;
   return part.length > 0;
}

// Moves past the unit only when it matches. readPart stops on the delimiter without taking it, so
// this call decides whether the part ended in the right way.
bool expect(const UTF16* text, U32& at, U32 end, UTF16 unit)
{
   if (at >= end || text[at] != unit)
      return false;
   ++at;
   return true;
}

/// The keyword at `at`, matched without regard to letter case; moves past it.
bool matchKeyword(const UTF16* text, U32& at, U32 end, const char* keyword)
{
   // A separate index, so that a mismatch leaves the caller's position where it was.
   U32 i = at;
   for (const char* k = keyword; *k; ++k, ++i)
      if (i >= end || lowerAscii(text[i]) != UTF16(*k))
         return false;
   at = i;
   return true;
}

/// A decimal integer from a part (ASCII characters only count).
S32 readInteger(const UTF16* text, const Part& part)
{
   char digits[32];
   U32 n = 0;
   // At most 31 characters are kept. A non-ASCII unit becomes "?", which ends the number, so
   // "12px" gives 12 and a part without leading digits gives 0.
   for (U32 i = 0; i < part.length && n + 1 < sizeof(digits); ++i)
      digits[n++] = text[part.start + i] < 0x80 ? char(text[part.start + i]) : '?';
   digits[n] = 0;
   return dAtoi(digits);
}

/// The size asked for by a font tag, or 0 when it is out of range.
S32 fontTagSize(const UTF16* text, const Part& part)
{
   // 0 can stand for "out of range" because no valid size is 0. A size of 64 passes and 65 does
   // not, which makes the layout show the whole tag as text.
   const S32 size = readInteger(text, part);
   return size >= 1 && size <= MaxFontSize ? size : 0;
}

bool argumentValid(const ParsedTag& tag, const UTF16* text, TagReader reader)
{
   switch (tag.rule->argument)
   {
   case Argument::Colour:
      return tag.parts[0].length == 6 || (reader == TagReader::Layout && tag.parts[0].length == 8);
   case Argument::Font:
      return reader == TagReader::Stripper || fontTagSize(text, tag.parts[1]) != 0;
   default:
      return true;
   }
}

// Reads the parts and the closing ">", leaving the position just after it. A part ends at ":", so
// a one-part tag with a colon in its argument, such as "<a:x:y>", fails at the expected ">" and is
// no tag.
bool readArguments(const UTF16* text, U32& at, U32 end, ParsedTag& tag, TagReader reader)
{
   switch (tag.rule->argument)
   {
   case Argument::None:
      return true;
   case Argument::One:
   case Argument::Colour:
      return readPart(text, at, end, tag.parts[0]) && expect(text, at, end, '>');
   case Argument::Two:
   case Argument::Font:
      return readPart(text, at, end, tag.parts[0]) && expect(text, at, end, ':') &&
             readPart(text, at, end, tag.parts[1]) && expect(text, at, end, '>');
   case Argument::BitmapName:
      if (reader == TagReader::Layout && at < end && lowerAscii(text[at]) == 'k')
      {
         tag.keepClear = true;
         ++at;
      }
      return expect(text, at, end, ':') && readPart(text, at, end, tag.parts[0]) && expect(text, at, end, '>');
   }
   return false;
}

/// The tag whose "<" is at lt, when it is one the reader knows with a valid argument.
bool parseTag(const UTF16* text, U32 length, U32 lt, TagReader reader, ParsedTag& tag)
{
   const U32 end = tagWindowEnd(text, length, lt);
   for (const TagRule& rule : TagRules)
   {
      // A rule not marked as stripped does not exist for the stripper, so "<br>" is copied to its
      // output character by character.
      if (reader == TagReader::Stripper && !rule.stripped)
         continue;
      U32 at = lt + 1;
      if (!matchKeyword(text, at, end, rule.keyword))
         continue;
      tag = ParsedTag();
      tag.rule = &rule;
      if (readArguments(text, at, end, tag, reader) && argumentValid(tag, text, reader))
      {
         tag.end = at;
         return true;
      }
      // No keyword in the table is the beginning of another, so once one has matched, no later
      // rule could. With a bad argument the "<" is left to the caller as ordinary text:
      // "<color:12>" appears as typed.
      return false;
   }
   return false;
}

/// One colour digit: 0-9, then letters counting from 10 (past F too).
U32 colourDigit(UTF16 unit)
{
   if (unit >= '0' && unit <= '9')
      return unit - '0';
   const UTF16 lower = lowerAscii(unit);
   return lower >= 'a' && lower <= 'z' ? U32(lower - 'a' + 10) : 0;
}

ColorI readColour(const UTF16* text, const Part& part)
{
   U8 bytes[4] = {0, 0, 0, 255};
   // argumentValid admits 6 or 8 characters, so at most four bytes are written. "FF8000" gives
   // 255, 128, 0 with alpha 255; "FF800080" sets alpha to 128. Letters past F can exceed a byte
   // and wrap: "GG" is 16 * 16 + 16 = 272, stored as 16.
   for (U32 i = 0; i < part.length / 2; ++i)
      bytes[i] = U8(colourDigit(text[part.start + 2 * i]) * 16 + colourDigit(text[part.start + 2 * i + 1]));
   return ColorI{bytes[0], bytes[1], bytes[2], bytes[3]};
}

/// A part as UTF-8 (whole characters, at most TagMaxBytes).
void partText(const UTF16* text, const Part& part, char (&out)[TagMaxBytes + 1])
{
   guiWidget::copyUTF8(text + part.start, part.length, out, TagMaxBytes);
}

bool startsWithGameLink(const UTF16* text, const Part& part)
{
   // The part's own end bounds the match, so a shorter target cannot match with the help of the
   // text after it. "GameLink" counts as well, since letter case is ignored.
   U32 at = part.start;
   return matchKeyword(text, at, part.start + part.length, "gamelink");
}

// The sentinel's bottom. endLine keeps the sentinel because of its placement of -1, not because of
// this height.
constexpr F32 SentinelHeight = 8388607;
constexpr const char* Ellipsis = "...";
} // namespace

// ---- records, caches and names ----------------------------------------------------------------

void Layout::clear()
{
   styles.clear();
   pieces.clear();
   lines.clear();
   placements.clear();
   tags.clear();
   links.clear();
   pending.clear();
   blockers.clear();
   tabStops.clear();
}

// A linear search over the entries. Styles hold the returned index, which stays good until clear()
// because entries are only ever appended; references into the vector do not survive an append.
S32 Caches::findFont(const char* face, U32 size, U32 style)
{
   const size_t faceLength = dStrlen(face);
   for (size_t i = 0; i < fonts.size(); ++i)
      if (fonts[i].face.size() == faceLength && fonts[i].face == face && fonts[i].size == size &&
          fonts[i].style == style)
         return S32(i);
   ResourceRef<GFont> font = GFont::create(face, size, style, Con::getVariable("$GUI::fontCacheDirectory"));
   // A failure leaves no entry, so the same face is tried again the next time it is asked for.
   if (!font)
      return -1;
   fonts.push_back(FontEntry{face, size, style, font});
   return S32(fonts.size() - 1);
}

// Works like findFont: placements hold the index, and a name that fails to load is not remembered.
// The name goes to the texture loader unchecked, so callers pass it through isSafeContentName
// first.
S32 Caches::findBitmap(const char* name)
{
   const size_t nameLength = dStrlen(name);
   for (size_t i = 0; i < bitmaps.size(); ++i)
      if (bitmaps[i].name.size() == nameLength && bitmaps[i].name == name)
         return S32(i);
   TextureRef texture(name, TextureType::Bitmap, false);
   if (!texture.getObject())
      return -1;
   bitmaps.push_back(BitmapEntry{name, texture});
   return S32(bitmaps.size() - 1);
}

// Styles and placements of an existing layout hold indices into these vectors. After this call the
// layout has to be made again before styleFont is used, because it does not check the font index.
void Caches::clear()
{
   fonts.clear();
   bitmaps.clear();
}

bool MLText::isSafeContentName(const char* name)
{
   if (!name || !name[0] || name[0] == '/')
      return false;
   for (const char* c = name; *c; ++c)
   {
      const bool allowed = (*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z') || (*c >= '0' && *c <= '9') ||
                           *c == ' ' || *c == '_' || *c == '.' || *c == '/' || *c == '-';
      if (!allowed)
         return false;
   }
   // The test covers the whole name, so "a..b" is refused as well as "../a", while "fonts/a b.png"
   // passes.
   return !dStrstr(name, "..");
}

// ---- the stripper -------------------------------------------------------------------------------

void MLText::stripControlChars(const UTF16* text, U32 length, std::vector<UTF16>& out)
{
   out.clear();
   // Stops at the first zero unit. "<color:FF0000>Hi\tyou<br>" becomes "Hiyou<br>": the colour tag
   // is skipped as a whole, the tab falls below 32, and "<br>" is not a tag the stripper removes.
   for (U32 i = 0; i < length && text[i];)
   {
      ParsedTag tag;
      if (text[i] == '<' && parseTag(text, length, i, TagReader::Stripper, tag))
      {
         i = tag.end;
         continue;
      }
      if (text[i] >= 32)
         out.push_back(text[i]);
      ++i;
   }
}

const char* stripMLControlChars(const char* text)
{
   if (!text)
      return "";
   // The console buffer holds 63 bytes and the terminator.
   constexpr U32 ResultBytes = 63;
   const U32 bytes = dStrlen(text);
   // UTF-8 never makes more UTF-16 units than it has bytes (three bytes make one unit, four make
   // two), so the byte count is enough. The extra unit also keeps the buffer from being empty.
   std::vector<UTF16> units(bytes + 1);
   const U32 count = convertUTF8toUTF16(text, units.data(), bytes);
   std::vector<UTF16> stripped;
   MLText::stripControlChars(units.data(), count, stripped);
   char* result = Con::getReturnBuffer(ResultBytes + 1);
   guiWidget::copyUTF8(stripped.data(), U32(stripped.size()), result, ResultBytes);
   return result;
}

ConsoleFunction(StripMLControlChars, const char*, 2, 2, "") { return stripMLControlChars(argv[1]); }

// ---- the reflow ------------------------------------------------------------------------------

/// One layout pass over a control's text (see GuiMLTextCtrl::reflow).
class MLTextReflow
{
public:
   // The text pointer refers to the control's own buffer and the layout and caches are references,
   // so an object serves one run and the text must not change while it reads. The width is the
   // control's extent at the start.
   explicit MLTextReflow(GuiMLTextCtrl& control)
       : mControl(control), mLayout(control.mLayout), mCaches(control.mCaches), mText(control.mText.getPtr()),
         mLength(control.mText.length()), mWidth(control.mExtent.x), mScale(Video::getResolutionScale())
   {
   }

   void run();

private:
   // ---- styles ----
   bool startStyle();
   // A reference into the styles vector: pushing a style may move it, so it must not be held
   // across pushStyle.
   Style& style() { return mLayout.styles[size_t(mStyle)]; }
   GFont* fontOf(S32 styleIndex) const { return mControl.styleFont(styleIndex); }
   /// The current style, copied first when a piece uses it.
   Style& changeableStyle();
   void pushStyle(S32 font);
   /// The current face and size with another style bit, pushed when that font exists.
   void pushStyleBit(U32 bit);
   U32 scaledFontSize(S32 size) const;

   // ---- text, tags and lines ----
   void addTextRun(U32 first, U32 end);
   void applyTag(const ParsedTag& tag);
   void applyTab();
   void setLeftMargin(F32 margin);
   void setRightMargin(F32 margin);
   void placeBitmapTag(const ParsedTag& tag);
   void placeBitmap(S32 bitmap);
   void endLine(U32 index);
   /// Ends lines until no bitmap is beside the text.
   void clearBlockers();
   // run() puts the sentinel in first and endLine never removes it, so anything beyond one entry
   // is a bitmap.
   bool hasBitmapBlockers() const { return mLayout.blockers.size() > 1; }

   // ---- placing pending pieces ----
   bool pendingEmpty() const { return mPendingHead >= mLayout.pending.size(); }
   Piece& pendingFront() { return mLayout.pending[mPendingHead]; }
   void popPending();
   void dropPending();
   void flush();
   /// Fits pending pieces into a segment of width w at the current x; true when none are left.
   bool fitSegment(F32 w, bool& placedAny);
   void placePiece(const Piece& piece, U32 count, F32 width, bool clipped, F32& used);
   void complete();

   GuiMLTextCtrl& mControl;
   Layout& mLayout;
   Caches& mCaches;
   const UTF16* mText;
   U32 mLength;
   F32 mWidth;
   F32 mScale;

   S32 mStyle = -1;
   F32 mLeftMargin = 0, mRightMargin = 0;
   S32 mJustify = JustifyLeft;
   S32 mDiv = 0;
   // mX and mY are where the next piece goes, in control coordinates. mClipX is the right edge of
   // a clip, 0 when nothing is clipped.
   F32 mX = 0, mY = 0, mClipX = 0;
   // The text index the current line starts at, and with the next field the first of its pieces in
   // Layout::pieces; endLine moves both on.
   U32 mLineStart = 0;
   size_t mLineFirstPiece = 0;
   // Set when clipped text found no room for its "...", so that fitSegment puts the dots on a
   // piece it placed whole. The next flag prevents a second "..." on the line.
   bool mLineClipped = false;
   bool mLineHasEllipsis = false;
   // The lowest point reached by a line or a bitmap. It gives the control's height, since a bitmap
   // may reach below the last line.
   F32 mGreatestY = 0;
   U32 mTabIndex = 0;
   S32 mLink = -1;
   // Pending pieces before this index have been taken.
   size_t mPendingHead = 0;
};

U32 MLTextReflow::scaledFontSize(S32 size) const
{
   const GuiControlProfile* profile = mControl.mProfile;
   // The result is cut to a whole number: size 14 at scale 1.5 becomes 21, and size 13 becomes 19
   // rather than 19.5.
   if (profile && profile->mFontScaled)
      size = S32(F32(size) * mScale);
   return size > 0 ? U32(size) : 0;
}

// Makes style 0 from the profile. The rest of the pass relies on a current style with a usable
// font, so without a profile or font run() stops and leaves the layout empty.
bool MLTextReflow::startStyle()
{
   GuiControlProfile* profile = mControl.mProfile;
   if (!profile)
      return false;
   const S32 font = mCaches.findFont(profile->mFontType ? profile->mFontType : "", scaledFontSize(profile->mFontSize),
                                     U32(profile->mFontStyle) & (GFont::Bold | GFont::Italic));
   if (font < 0)
      return false;
   Style first;
   first.color = first.shadowColor = profile->mFontColors[0];
   first.linkColor = profile->mFontColors[4];
   first.linkColorHL = profile->mFontColors[5];
   first.font = font;
   mLayout.styles.push_back(first);
   mStyle = 0;
   return true;
}

Style& MLTextReflow::changeableStyle()
{
   // In "a<color:FF0000>b" the piece "a" has marked style 0 as used, so the colour goes into a
   // copy and "a" keeps its own. Several style tags in a row without text between them change the
   // same copy.
   if (style().used)
      pushStyle(style().font);
   return style();
}

void MLTextReflow::pushStyle(S32 font)
{
   // Copied by value before the push, because push_back may move the vector that style() refers
   // to.
   Style copy = style();
   copy.used = false;
   copy.previous = mStyle;
   copy.font = font;
   mLayout.styles.push_back(copy);
   mStyle = S32(mLayout.styles.size() - 1);
}

void MLTextReflow::pushStyleBit(U32 bit)
{
   const FontEntry& entry = mCaches.fonts[size_t(style().font)];
   // The entry's strings may move when the cache grows: copy the face first.
   char face[TagMaxBytes + 1];
   dStrncpy(face, entry.face.c_str(), sizeof(face) - 1);
   face[sizeof(face) - 1] = 0;
   // The bits add up: italic on a bold entry asks for 1 | 2 = 3. Without such a font the current
   // style stays.
   const S32 font = mCaches.findFont(face, entry.size, entry.style | bit);
   if (font >= 0)
      pushStyle(font);
}

void MLTextReflow::addTextRun(U32 first, U32 end)
{
   // With no width between the margins the text is left out of the layout.
   if (!(mRightMargin > mLeftMargin))
      return;
   Piece piece;
   piece.first = first;
   piece.length = end - first;
   piece.style = mStyle;
   piece.link = mLink;
   GFont* font = fontOf(mStyle);
   piece.ascent = font->getBaseline();
   piece.descent = font->getDescent();
   // The piece stores a style index, so from here on the style must not change in place;
   // changeableStyle checks this flag.
   style().used = true;
   // The piece waits until a flush, so that neighbouring pieces of different styles are fitted and
   // justified together. Its position and width are filled in then.
   mLayout.pending.push_back(piece);
}

void MLTextReflow::applyTab()
{
   // Places the waiting text first, so that mX is where the text before the tab ends.
   flush();
   const std::vector<S32>& stops = mLayout.tabStops;
   if (stops.empty())
      return;
   // Stops count from the control's left edge, and a tab never moves back. With stops 50 and 100
   // and text ending at 60, the first tab uses up stop 50 without moving and the second goes to
   // 100.
   if (mTabIndex < stops.size() && F32(stops[mTabIndex]) > mX)
      mX = F32(stops[mTabIndex]);
   ++mTabIndex;
}

void MLTextReflow::setLeftMargin(F32 margin)
{
   flush();
   if (margin >= mWidth)
      margin = mWidth - 1;
   // At the start of a line the position follows the margin in both directions; later in the line
   // it can only be pushed right. Changing the margin from 20 to 5 moves an mX of 20 to 5 but
   // leaves 80 alone.
   if (mX == mLeftMargin)
      mX = margin;
   mX = std::max(mX, margin);
   mLeftMargin = margin;
}

void MLTextReflow::setRightMargin(F32 margin)
{
   flush();
   // Measured from the left edge; never beyond the control.
   mRightMargin = std::min(margin, mWidth);
   if (mClipX > mRightMargin)
      mClipX = mRightMargin;
}

// Break, margin, justification and clip tags flush first, so that the text before them is placed
// under the old settings. Style and link tags need no flush, because each pending piece already
// holds its own style and link index.
void MLTextReflow::applyTag(const ParsedTag& tag)
{
   const Part& arg = tag.parts[0];
   switch (tag.rule->kind)
   {
   case TagKind::Break:
      flush();
      endLine(tag.end);
      // A div lasts until a break or newline; lines ended by wrapping keep it.
      mDiv = 0;
      break;
   case TagKind::Italic: pushStyleBit(GFont::Italic); break;
   case TagKind::Bold: pushStyleBit(GFont::Bold); break;
   case TagKind::LineTag:
   {
      const S32 id = readInteger(mText, arg);
      for (const LineTag& existing : mLayout.tags)
         if (existing.id == id)
         {
            Con::warnf("GuiMLTextCtrl - can't add duplicate line tags!");
            return;
         }
      mLayout.tags.push_back(LineTag{id, mY});
      break;
   }
   case TagKind::Color: changeableStyle().color = readColour(mText, arg); break;
   case TagKind::ShadowColor: changeableStyle().shadowColor = readColour(mText, arg); break;
   case TagKind::LinkColor: changeableStyle().linkColor = readColour(mText, arg); break;
   case TagKind::LinkColorHL: changeableStyle().linkColorHL = readColour(mText, arg); break;
   case TagKind::Shadow:
      changeableStyle().shadowOffset = {F32(readInteger(mText, arg)), F32(readInteger(mText, tag.parts[1]))};
      break;
   case TagKind::Push: pushStyle(style().font); break;
   case TagKind::Pop:
      // The first style has no previous one, so a pop there changes nothing.
      if (style().previous >= 0)
         mStyle = style().previous;
      break;
   case TagKind::StyleBreak:
      flush();
      clearBlockers();
      break;
   case TagKind::JustLeft:
   case TagKind::JustRight:
   case TagKind::JustCenter:
      flush();
      mJustify = tag.rule->kind == TagKind::JustLeft ? JustifyLeft
                 : tag.rule->kind == TagKind::JustRight ? JustifyRight
                                                         : JustifyCenter;
      break;
   case TagKind::LinkEnd: mLink = -1; break;
   case TagKind::LeftMarginPercent: setLeftMargin(F32(readInteger(mText, arg)) * mWidth * 0.01f); break;
   case TagKind::LeftMargin: setLeftMargin(F32(readInteger(mText, arg))); break;
   case TagKind::RightMarginPercent: setRightMargin(F32(readInteger(mText, arg)) * mWidth * 0.01f); break;
   case TagKind::RightMargin: setRightMargin(F32(readInteger(mText, arg))); break;
   case TagKind::ClipEnd:
      flush();
      mClipX = 0;
      break;
   case TagKind::Div: mDiv = readInteger(mText, arg); break;
   case TagKind::TabStops:
   {
      mLayout.tabStops.clear();
      U32 start = arg.start;
      const U32 end = arg.start + arg.length;
      // The loop includes end itself so that the last number, which no comma follows, is stored
      // too: "50,100" stores 50 at the comma and 100 at the end.
      for (U32 i = arg.start; i <= end; ++i)
         if (i == end || mText[i] == ',')
         {
            mLayout.tabStops.push_back(readInteger(mText, Part{start, i - start}));
            start = i + 1;
         }
      break;
   }
   case TagKind::Clip:
   {
      flush();
      const S32 n = readInteger(mText, arg);
      // With mX at 30, a width of 100 and a right margin of 110, the edge is min(130, 110) = 110.
      // A width of 0 or less turns clipping off.
      mClipX = n > 0 ? std::min(mX + F32(n), mRightMargin) : 0;
      break;
   }
   case TagKind::Link:
      mLayout.links.push_back(Link{arg.start, arg.length, false, startsWithGameLink(mText, arg)});
      mLink = S32(mLayout.links.size() - 1);
      break;
   case TagKind::Bitmap: placeBitmapTag(tag); break;
   case TagKind::Font:
   {
      char face[TagMaxBytes + 1];
      partText(mText, arg, face);
      if (!isSafeContentName(face))
         break;
      // The tag gives only face and size, so bold and italic carry over from the current font. A
      // font that cannot be made leaves the style as it is.
      const S32 font = mCaches.findFont(face, scaledFontSize(fontTagSize(mText, tag.parts[1])),
                                        mCaches.fonts[size_t(style().font)].style);
      if (font >= 0)
         changeableStyle().font = font;
      break;
   }
   }
}

void MLTextReflow::placeBitmapTag(const ParsedTag& tag)
{
   flush();
   char name[TagMaxBytes + 1];
   partText(mText, tag.parts[0], name);
   // A name that may not be loaded is consumed like one that loads nothing.
   const S32 bitmap = isSafeContentName(name) ? mCaches.findBitmap(name) : -1;
   if (bitmap < 0)
      return;
   if (tag.keepClear)
      clearBlockers();
   placeBitmap(bitmap);
}

void MLTextReflow::placeBitmap(S32 bitmap)
{
   const TextureObject* texture = mCaches.bitmaps[size_t(bitmap)].texture.getObject();
   const F32 w = F32(texture->bitmapWidth), h = F32(texture->bitmapHeight);
   // A bitmap wider than the space between the margins is skipped: it would fit no line, and the
   // loop below would not end.
   if (!(mLeftMargin < mRightMargin) || w > mRightMargin - mLeftMargin)
      return;
   const size_t placement = mLayout.placements.size();
   // Added before its place is known because the blocker needs its index; x and y are set once a
   // gap is found.
   mLayout.placements.push_back(Placement{0, 0, w, h, bitmap});
   for (;;)
   {
      F32 x = mX;
      std::vector<Blocker>& blockers = mLayout.blockers;
      // Scans the gaps from left to right; the sentinel ends the last one. With a blocker at 0
      // that is 50 wide, a right margin of 200 and a bitmap 64 wide, the room is 200 - 50 - 64 =
      // 86: x becomes 50 on the left, 93 centred, 136 on the right.
      for (size_t b = 0; b < blockers.size(); ++b)
      {
         const Blocker B = blockers[b];
         if (x < B.x)
         {
            const F32 freeEnd = std::min(mRightMargin, B.x);
            if (x < freeEnd && w <= freeEnd - x)
            {
               const F32 room = freeEnd - x - w;
               x += mJustify == JustifyCenter ? room * 0.5f : mJustify == JustifyRight ? room : 0;
               Placement& placed = mLayout.placements[placement];
               placed.x = x;
               placed.y = mY;
               // Inserted in front of the blocker that ended the gap, which keeps the list ordered
               // by x; the scans here and in flush depend on that. mX stays, as flush steps over
               // the bitmap itself.
               blockers.insert(blockers.begin() + ptrdiff_t(b), Blocker{x, w, mY + h, S32(placement)});
               mGreatestY = std::max(mGreatestY, mY + h);
               return;
            }
         }
         x = std::max(x, B.x + B.width);
      }
      // No gap on this line: try again lower down, where bitmaps that have ended no longer block.
      // Once only the sentinel is left, the bitmap fits.
      endLine(mLineStart);
   }
}

void MLTextReflow::clearBlockers()
{
   // Passing mLineStart gives a line without pieces a length of 0, so these filler lines claim no
   // characters.
   while (hasBitmapBlockers())
      endLine(mLineStart);
}

void MLTextReflow::endLine(U32 index)
{
   GFont* font = fontOf(mStyle);
   Line line;
   line.y = mY;
   // The height of a line without pieces, taken from the current font; a line with pieces replaces
   // it below.
   line.height = std::trunc(font->getHeight() + 1);
   line.div = mDiv;
   line.first = mLineStart;
   line.length = index > mLineStart ? index - mLineStart : 0;
   line.firstPiece = U32(mLineFirstPiece);
   line.pieceCount = U32(mLayout.pieces.size() - mLineFirstPiece);
   mLineStart = std::max(index, mLineStart);
   if (line.pieceCount > 0)
   {
      F32 ascent = 0, descent = 0;
      for (size_t i = mLineFirstPiece; i < mLayout.pieces.size(); ++i)
      {
         ascent = std::max(ascent, mLayout.pieces[i].ascent);
         descent = std::max(descent, mLayout.pieces[i].descent);
      }
      // All pieces share one baseline. At y 100, with ascents 12 and 20 and descents 4 and 6, the
      // line is 26 high and the pieces start at 108 and 100.
      line.height = ascent + descent;
      for (size_t i = mLineFirstPiece; i < mLayout.pieces.size(); ++i)
         mLayout.pieces[i].y = line.y + ascent - mLayout.pieces[i].ascent;
      const Piece& last = mLayout.pieces.back();
      const U32 end = last.first + last.length;
      // A line with pieces ends where its last piece ends, whatever index says. The newline or
      // tags after it therefore belong to the next line: in "ab\ncd" that line starts at 2.
      line.length = end > line.first ? end - line.first : 0;
      mLineStart = end;
   }
   mLayout.lines.push_back(line);
   mLineFirstPiece = mLayout.pieces.size();
   // Tab position, clipping and the ellipsis flags hold for one line only.
   mTabIndex = 0;
   mClipX = 0;
   mX = mLeftMargin;
   mLineClipped = false;
   mLineHasEllipsis = false;
   // Every line moves on by at least a pixel, so that lines ended to get past
   // a bitmap always reach its bottom, whatever the spacing.
   mY += std::max(line.height + F32(mControl.mLineSpacing) * mScale, 1.0f);
   std::vector<Blocker>& blockers = mLayout.blockers;
   // Drops the bitmaps whose bottom the new line has reached: at mY 128 one ending at 120 goes and
   // one ending at 130 stays.
   blockers.erase(std::remove_if(blockers.begin(), blockers.end(),
                                 [&](const Blocker& b) { return b.placement >= 0 && b.bottom <= mY; }),
                  blockers.end());
   mGreatestY = std::max(mGreatestY, mY);
}

void MLTextReflow::popPending()
{
   // Taking a piece only moves the head, so the pieces behind it need not shift; the vector is
   // emptied after the last one.
   if (++mPendingHead >= mLayout.pending.size())
      dropPending();
}

void MLTextReflow::dropPending()
{
   mLayout.pending.clear();
   mPendingHead = 0;
}

void MLTextReflow::placePiece(const Piece& piece, U32 count, F32 width, bool clipped, F32& used)
{
   Piece placed = piece;
   placed.length = count;
   placed.width = width;
   placed.clipped = clipped;
   mLayout.pieces.push_back(placed);
   used += width;
}

// Measures first and positions last: pieces are collected until the width is used up, and only
// then is the free space known that centring or right alignment needs. Without a clip, text breaks
// at words and the rest stays pending; with a clip, each piece is cut to fit and consumed.
bool MLTextReflow::fitSegment(F32 w, bool& placedAny)
{
   const size_t segmentFirst = mLayout.pieces.size();
   F32 used = 0;
   S32 lastWhole = -1;
   while (!pendingEmpty())
   {
      const Piece piece = pendingFront();
      GFont* font = fontOf(piece.style);
      const UTF16* units = mText + piece.first;
      const U32 room = U32(std::max(w - used, 0.0f));
      if (mClipX <= 0)
      {
         const U32 n = font->findLineBreak16(units, piece.length, room, true);
         if (n == 0)
            break;
         // A count short of the piece that does not end on a space cuts a word. If this segment
         // already holds something, the word waits for the next one.
         if (n < piece.length && units[n - 1] != ' ')
         {
            if (mLayout.pieces.size() > segmentFirst)
               break;
            // A word too wide for the start of a segment goes, with what follows it.
            dropPending();
            break;
         }
         placePiece(piece, n, F32(font->getStringWidth16(units, n)), false, used);
         if (n < piece.length)
         {
            // The rest stays at the front for the next segment: a piece at 10 with length 20, of
            // which 12 fit, becomes 22 with length 8.
            pendingFront().first += n;
            pendingFront().length -= n;
            break;
         }
         popPending();
      }
      else
      {
         const U32 n = font->findLineBreak16(units, piece.length, room, false);
         if (n == piece.length)
         {
            lastWhole = S32(mLayout.pieces.size());
            placePiece(piece, n, F32(font->getStringWidth16(units, n)), false, used);
         }
         else
         {
            const F32 dots = F32(font->getStringWidth(Ellipsis));
            // Measured again with the dots' width taken off, since they have to fit in the same
            // space.
            const U32 shorter = n == 0 ? 0 : font->findLineBreak16(units, piece.length, U32(std::max(w - used - dots, 0.0f)), false);
            if (shorter == 0)
            {
               placePiece(piece, 0, 0, false, used);
               // A line whose text already ends in "..." needs no second one.
               mLineClipped = !mLineHasEllipsis;
            }
            else
            {
               // Takes all the remaining width, so a piece after it finds no room and is placed
               // empty.
               placePiece(piece, shorter, std::max(w - used, 0.0f), true, used);
               mLineHasEllipsis = true;
            }
         }
         // What a clip cuts off is consumed here and does not go on to the next line.
         popPending();
      }
      if (used > w)
         break;
   }
   if (mLineClipped && lastWhole >= 0)
   {
      Piece& whole = mLayout.pieces[size_t(lastWhole)];
      GFont* font = fontOf(whole.style);
      const F32 dots = F32(font->getStringWidth(Ellipsis));
      // The piece gives up characters to make room for the dots but keeps its width: one 80 wide
      // with dots of 9 is refitted to 71, and what follows does not move.
      whole.length = font->findLineBreak16(mText + whole.first, whole.length, U32(std::max(whole.width - dots, 0.0f)), false);
      whole.clipped = true;
      mLineHasEllipsis = true;
      mLineClipped = false;
   }
   // With 200 available and 120 used, centring moves the start by 40 and right alignment by 80.
   if (used < w)
      mX += mJustify == JustifyCenter ? (w - used) * 0.5f : mJustify == JustifyRight ? w - used : 0;
   for (size_t i = segmentFirst; i < mLayout.pieces.size(); ++i)
   {
      mLayout.pieces[i].x = mX;
      // mX ends behind the last piece, so text from a later flush continues on the same line.
      mX += mLayout.pieces[i].width;
   }
   placedAny = placedAny || mLayout.pieces.size() > segmentFirst;
   return pendingEmpty();
}

// Fills one line per pass, gap by gap between the blockers, until nothing is pending. With margins
// 0 and 200 and a bitmap at 50 that is 64 wide, the segments are 0 to 50 and 114 to 200.
void MLTextReflow::flush()
{
   U32 emptyPasses = 0;
   while (!pendingEmpty())
   {
      bool placedAny = false;
      bool done = false;
      const std::vector<Blocker>& blockers = mLayout.blockers;
      for (size_t b = 0; b < blockers.size() && !done; ++b)
      {
         const Blocker B = blockers[b];
         if (B.x + B.width <= mX)
            continue;
         // Inside a blocker: go on at its right edge.
         if (mX >= B.x)
         {
            mX = B.x + B.width;
            continue;
         }
         F32 end = std::min(B.x, mRightMargin);
         if (mClipX > 0)
            end = std::min(end, mClipX);
         if (mX >= end)
            break;
         done = fitSegment(end - mX, placedAny);
         if (!done)
            mX = B.x + B.width;
      }
      // Returns without ending the line, so that following text, tabs or bitmaps can still join
      // it.
      if (done || pendingEmpty())
         return;
      // A single empty pass proves little, as the line may have been nearly full already; the next
      // one starts at the left margin. Passes beside a bitmap do not count, because there is more
      // room below it.
      if (placedAny)
         emptyPasses = 0;
      else if (!hasBitmapBlockers() && ++emptyPasses >= 2)
      {
         // Two lines in a row took nothing: these pieces fit nowhere.
         dropPending();
         return;
      }
      endLine(pendingFront().first);
   }
}

void MLTextReflow::complete()
{
   const GuiControlProfile* profile = mControl.mProfile;
   const F32 spacing = F32(mControl.mLineSpacing) * mScale;
   const F32 outline = profile ? profile->mFontOutline * mScale : 0;
   const F32 textHeight = mGreatestY - spacing;
   mControl.resize(mControl.mPosition, {mWidth, textHeight + outline});
   char width[16], height[16];
   dSprintf(width, sizeof(width), "%d", S32(mWidth));
   dSprintf(height, sizeof(height), "%d", S32(textHeight));
   if (mControl.hasMethod("onResize"))
      Con::executef(&mControl, 3, "onResize", width, height);
   mControl.scrollToCursor();
}

void MLTextReflow::run()
{
   mLayout.clear();
   // The index refers to the links that were just cleared.
   mControl.mPressedLink = -1;
   // Cleared before the work, because complete() calls into the control and script: a call that
   // ensures the layout would otherwise start another reflow from inside this one.
   mControl.mDirty = false;
   if (!startStyle())
      return;
   mRightMargin = mWidth;
   mJustify = mControl.mProfile->mAlignment;
   // The sentinel stands at the right edge with no width, so every scan has a last gap and needs
   // no special case for a line without bitmaps.
   mLayout.blockers.push_back(Blocker{mWidth, 0, SentinelHeight, -1});

   U32 i = 0;
   while (i < mLength && mText[i])
   {
      const UTF16 unit = mText[i];
      if (unit == '\n')
      {
         flush();
         endLine(i);
         mDiv = 0;
         ++i;
         continue;
      }
      if (unit == '\t')
      {
         ++i;
         applyTab();
         continue;
      }
      ParsedTag tag;
      if (unit == '<' && parseTag(mText, mLength, i, TagReader::Layout, tag))
      {
         i = tag.end;
         applyTag(tag);
         continue;
      }
      // Starts behind the current unit, so a "<" that begins no tag is taken as text and the loop
      // moves on: "a<b" gives the runs "a" and "<b".
      U32 end = i + 1;
      while (end < mLength && mText[end] && mText[end] != '\t' && mText[end] != '<' && mText[end] != '\n')
         ++end;
      addTextRun(i, end);
      i = end;
   }
   flush();
   // Ends the last line even when it holds nothing, so an empty text still has one line, as high
   // as its font.
   endLine(i);
   complete();
}

void GuiMLTextCtrl::reflow() { MLTextReflow(*this).run(); }

// Null for an index outside the layout. The cache owns the font, so the pointer is good only until
// the cache is cleared.
GFont* GuiMLTextCtrl::styleFont(S32 style) const
{
   if (style < 0 || size_t(style) >= mLayout.styles.size())
      return nullptr;
   return mCaches.fonts[size_t(mLayout.styles[size_t(style)].font)].font.get();
}
