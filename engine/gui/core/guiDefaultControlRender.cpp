/*
 * Draws boxes, borders and skinned frames from a profile's colours and bitmap pieces. Line styles
 * are tables of coloured lines given relative to the rectangle's edges, which drawLines turns into
 * pixels; the box functions fill the rectangle first. Skinned styles turn a state or start index
 * into a run of pieces, check that the profile has them all, and draw them at fixed or stretched
 * size. drawProfileBorder chooses among these by the profile's border number. Nothing is kept
 * between calls, and a skin with too few pieces draws nothing.
 */
#include "gui/core/guiDefaultControlRender.h"

#include "dgl/gSurface.h"
#include "gui/core/guiTypes.h"

namespace
{
/// One end of a line: the left (or top) or right (or bottom) pixel, plus an offset.
struct Coord
{
   // Chooses the edge that the signed offset is added to. Whether that is a column or a row
   // depends on the field of LineSpec the Coord stands in.
   bool far;
   S8 offset;
};
// L and T build the same value, as do R and B; the two names only show the axis in the tables. A
// negative offset on R or B goes inwards.
constexpr Coord L(S8 o = 0) { return {false, o}; }
constexpr Coord T(S8 o = 0) { return {false, o}; }
constexpr Coord R(S8 o = 0) { return {true, o}; }
constexpr Coord B(S8 o = 0) { return {true, o}; }

/// One line of a border style: its profile colour and its two pixels.
struct LineSpec
{
   // A pointer to a profile member, not a colour, so one constant table serves every profile and
   // the colour is read at drawing time.
   ColorI GuiControlProfile::*color;
   Coord x1, y1, x2, y2;
};

constexpr auto HL = &GuiControlProfile::mBevelColorHL;
constexpr auto LL = &GuiControlProfile::mBevelColorLL;
constexpr auto BC = &GuiControlProfile::mBorderColor;
constexpr auto NA = &GuiControlProfile::mBorderColorNA;
constexpr auto FC = &GuiControlProfile::mFillColor;

// The line lists, each in drawing order.
constexpr LineSpec RaisedBevelLines[] = {
   {HL, L(), T(), L(), B(-1)},       {HL, L(), T(), R(-1), T()},       {LL, L(), B(), R(), B()},
   {LL, R(), B(-1), R(), T()},       {BC, L(1), B(-1), R(-1), B(-1)},  {BC, R(-1), B(-2), R(-1), T(1)},
};
// One ring: highlight on the left and top, border colour on the bottom and right. The bottom line
// starts a pixel in, so the bottom-left corner keeps its highlight.
constexpr LineSpec SlightRaisedLines[] = {
   {HL, L(), T(), L(), B()}, {HL, L(), T(), R(), T()}, {BC, L(1), B(), R(), B()}, {BC, R(), T(1), R(), B(-1)},
};
// The outer ring is dark on the left and top and light on the right and bottom. The inner ring has
// only its top and left lines, in the border colour.
constexpr LineSpec SunkenBevelLines[] = {
   {HL, L(), B(), R(), B()},         {HL, R(), B(-1), R(), T()},       {LL, L(), T(), R(-1), T()},
   {LL, L(), T(1), L(), B(-1)},      {BC, L(1), T(1), R(-2), T(1)},    {BC, L(1), T(2), L(1), B(-2)},
};
// The single ring of the slight raised box with the sides swapped: highlight at the bottom and
// right, border colour at the left and top.
constexpr LineSpec SlightSunkenLines[] = {
   {HL, L(), B(), R(), B()}, {HL, R(), T(), R(), B(-1)}, {BC, L(), T(), L(), B(-1)}, {BC, L(1), T(), R(-1), T()},
};
// Two outlines of the same size, the highlight one shifted a pixel right and down from the NA one,
// which together look like an etched groove.
constexpr LineSpec Style2Lines[] = {
   {HL, L(1), T(1), L(1), B(-2)},   {HL, L(2), T(1), R(-2), T(1)},    {HL, R(), T(), R(), B()},
   {HL, L(), B(), R(-1), B()},      {NA, L(), T(), R(-1), T()},       {NA, L(), T(1), L(), B(-1)},
   {NA, L(1), B(-1), R(-1), B(-1)}, {NA, R(-1), T(1), R(-1), B(-2)},
};
// Two full rings: the outer has NA at the left and top and highlight at the right and bottom, the
// inner has LL at the left and top and the fill colour opposite.
constexpr LineSpec Style3Lines[] = {
   {HL, L(), B(), R(), B()},         {HL, R(), T(), R(), B(-1)},       {FC, L(1), B(-1), R(-1), B(-1)},
   {FC, R(-1), T(1), R(-1), B(-2)},  {NA, L(), T(), L(), B(-1)},       {NA, L(1), T(), R(-1), T()},
   {LL, L(1), T(1), L(1), B(-2)},    {LL, L(2), T(1), R(-2), T(1)},
};
// A raised look: a full outer ring, and an inner border-colour line only along the bottom and
// right.
constexpr LineSpec Style4Lines[] = {
   {HL, L(), T(), L(), B(-1)},       {HL, L(1), T(), R(), T()},        {LL, L(), B(), R(), B()},
   {LL, R(), T(1), R(), B(-1)},      {BC, L(1), B(-1), R(-1), B(-1)},  {BC, R(-1), T(1), R(-1), B(-2)},
};

// N is deduced from the table, so lines can be added to or removed from a table without changing a
// count elsewhere.
template <size_t N>
void drawLines(const RectF& bounds, const GuiControlProfile* profile, const LineSpec (&lines)[N])
{
   // The first and last pixel columns and rows inside the rectangle.
   const S32 l = S32(bounds.point.x);
   const S32 t = S32(bounds.point.y);
   // The last pixel lies one before the far edge: x 10 and width 100 give columns 10 to 109, and
   // R(-1) is 108. Offsets are added after truncation, so lines stay whole pixels apart.
   const S32 r = S32(bounds.point.x + bounds.extent.x - 1);
   const S32 b = S32(bounds.point.y + bounds.extent.y - 1);
   auto x = [&](Coord c) { return (c.far ? r : l) + c.offset; };
   auto y = [&](Coord c) { return (c.far ? b : t) + c.offset; };
   // Table order matters where lines meet, as a later line covers an earlier one.
   for (const LineSpec& line : lines)
      GSurface::drawLineXY(x(line.x1), y(line.y1), x(line.x2), y(line.y2), profile->*line.color);
}

template <size_t N>
void drawFilledBox(const RectF& bounds, const GuiControlProfile* profile, const LineSpec (&lines)[N])
{
   // The fill covers the whole rectangle, edges included, so it has to come before the lines.
   GSurface::fillRect(bounds, profile->mFillColor);
   drawLines(bounds, profile, lines);
}

// The shrunk sources keep a piece's end pixels out of the stretch: a source 16 wide at x 32
// becomes 14 wide at x 33. The size across the stretch stays whole, so a piece must be more than 2
// pixels long in the stretched direction.
RectF shrunkX(const RectF& r) { return {{r.point.x + 1, r.point.y}, {r.extent.x - 2, r.extent.y}}; }
RectF shrunkY(const RectF& r) { return {{r.point.x, r.point.y + 1}, {r.extent.x, r.extent.y - 2}}; }
RectF shrunkXY(const RectF& r) { return {{r.point.x + 1, r.point.y + 1}, {r.extent.x - 2, r.extent.y - 2}}; }

/// The pieces of a frame in the bitmap array; edges and centre stretched
/// from sources shrunk by a pixel along the stretch.
struct FramePieces
{
   // These point into the profile's own rectangle array, so they hold only while that array is
   // unchanged; drawFrame uses them at once.
   const RectF* topLeft;
   const RectF* top;
   const RectF* topRight;
   const RectF* left;
   const RectF* center; ///< none for the eight-piece frame
   const RectF* right;
   const RectF* bottomLeft;
   const RectF* bottom;
   const RectF* bottomRight;
};

// Places the corners at their own size and stretches the edges over what is left between them:
// width 100 with corners 8 wide leaves 84 for the top. The bounds must be at least as large as two
// corners on each axis, or the stretched spans turn negative.
void drawFrame(const RectF& bounds, GuiControlProfile* profile, const FramePieces& p)
{
   TextureObject* texture = profile->mTextureHandle.getObject();
   const F32 X = bounds.point.x, Y = bounds.point.y, W = bounds.extent.x, H = bounds.extent.y;
   // Without this, a colour left by earlier drawing would tint the skin.
   GSurface::clearModulationColor();
   GSurface::drawBitmapSub(texture, {X, Y}, *p.topLeft);
   GSurface::drawBitmapSub(texture, {X + W - p.topRight->extent.x, Y}, *p.topRight);
   GSurface::drawBitmapSub(texture, {X, Y + H - p.bottomLeft->extent.y}, *p.bottomLeft);
   GSurface::drawBitmapSub(texture, {X + W - p.bottomRight->extent.x, Y + H - p.bottomRight->extent.y},
                           *p.bottomRight);
   GSurface::drawBitmapStretchSub(
      texture, {{X + p.topLeft->extent.x, Y}, {W - p.topLeft->extent.x - p.topRight->extent.x, p.top->extent.y}},
      shrunkX(*p.top));
   GSurface::drawBitmapStretchSub(texture,
                                  {{X + p.bottomLeft->extent.x, Y + H - p.bottom->extent.y},
                                   {W - p.bottomLeft->extent.x - p.bottomRight->extent.x, p.bottom->extent.y}},
                                  shrunkX(*p.bottom));
   // The sides take their width from their own piece but their height from the corners, so corner
   // and edge pieces may differ in size.
   GSurface::drawBitmapStretchSub(
      texture, {{X, Y + p.topLeft->extent.y}, {p.left->extent.x, H - p.topLeft->extent.y - p.bottomLeft->extent.y}},
      shrunkY(*p.left));
   GSurface::drawBitmapStretchSub(texture,
                                  {{X + W - p.right->extent.x, Y + p.topRight->extent.y},
                                   {p.right->extent.x, H - p.topRight->extent.y - p.bottomRight->extent.y}},
                                  shrunkY(*p.right));
   // Without a centre piece the inside is left untouched, and whatever was drawn there before
   // shows through.
   if (p.center)
      GSurface::drawBitmapStretchSub(texture,
                                     {{X + p.left->extent.x, Y + p.top->extent.y},
                                      {W - p.left->extent.x - p.right->extent.x, H - p.top->extent.y - p.bottom->extent.y}},
                                     shrunkXY(*p.center));
}

bool hasPieces(const GuiControlProfile* profile, S32 first, S32 count)
{
   // Rejecting a negative start matters because callers add it to the array's address. Start 9
   // with count 9 needs at least 18 rectangles.
   return first >= 0 && S32(profile->mBitmapArrayRects.size()) >= first + count;
}

void drawEightPieceBorder(const RectF& bounds, GuiControlProfile* profile)
{
   const RectF* r = profile->mBitmapArrayRects.address();
   // With no centre in the array, index 4 is the right edge here, while in a nine-piece run it is
   // the centre and the right edge is 5.
   drawFrame(bounds, profile, {&r[0], &r[1], &r[2], &r[3], nullptr, &r[4], &r[5], &r[6], &r[7]});
}
} // namespace

void drawFilledBorder(const RectF& bounds, const ColorI& borderColor, const ColorI& fillColor)
{
   GSurface::drawRectOutline(bounds, borderColor);
   // The fill is inset by a pixel on each side to leave the outline visible: a 20 x 10 box gets an
   // 18 x 8 fill.
   GSurface::fillRect(RectF{{bounds.point.x + 1, bounds.point.y + 1}, {bounds.extent.x - 2, bounds.extent.y - 2}},
                      fillColor);
}

ColorF guiColorF(const ColorI& c)
{
   return {F32(c.red) / 255.0f, F32(c.green) / 255.0f, F32(c.blue) / 255.0f, F32(c.alpha) / 255.0f};
}

bool guiRectContains(const RectF& rect, const Point2F& point)
{
   // Leaving out the far edges means that a point on the line between two touching rectangles
   // belongs to just one of them.
   return point.x >= rect.point.x && point.x < rect.point.x + rect.extent.x && point.y >= rect.point.y &&
          point.y < rect.point.y + rect.extent.y;
}

void drawProfileFilledBorder(const RectF& bounds, const GuiControlProfile* profile)
{
   drawFilledBorder(bounds, profile->mBorderColor, profile->mFillColor);
}

void drawRaisedBevelBox(const RectF& bounds, const GuiControlProfile* profile)
{
   // The four box functions differ only in their line table.
   drawFilledBox(bounds, profile, RaisedBevelLines);
}

void drawSlightRaisedBox(const RectF& bounds, const GuiControlProfile* profile)
{
   drawFilledBox(bounds, profile, SlightRaisedLines);
}

void drawSunkenBevelBox(const RectF& bounds, const GuiControlProfile* profile)
{
   drawFilledBox(bounds, profile, SunkenBevelLines);
}

void drawSlightSunkenBox(const RectF& bounds, const GuiControlProfile* profile)
{
   drawFilledBox(bounds, profile, SlightSunkenLines);
}

void drawProfileBorder(const RectF& bounds, GuiControlProfile* profile)
{
   // Styles 1 to 4 draw lines only and leave the inside alone, whereas BorderFilled paints the
   // inside too. The skinned styles use the first state's pieces, starting at index 0.
   switch (profile->mBorder)
   {
   case BorderOutline: GSurface::drawRectOutline(bounds, profile->mBorderColor); break;
   case BorderBevel2: drawLines(bounds, profile, Style2Lines); break;
   case BorderBevel3: drawLines(bounds, profile, Style3Lines); break;
   case BorderBevel4: drawLines(bounds, profile, Style4Lines); break;
   case BorderFilled: drawProfileFilledBorder(bounds, profile); break;
   case BorderEightPiece:
      if (hasPieces(profile, 0, 8))
         drawEightPieceBorder(bounds, profile);
      else
         drawNinePieceBorder(bounds, 1, profile);
      break;
   case BorderNinePiece: drawNinePieceBorder(bounds, 1, profile); break;
   case BorderThreePiece: drawThreePieceBar(bounds, 1, profile); break;
   default: break;
   }
}

void drawNinePieceBorder(const RectF& bounds, S32 state, GuiControlProfile* profile)
{
   // States count from 1, so state 2 starts at index 9. State 0 gives -9, which the check in
   // drawNinePieceBorderAt turns into drawing nothing.
   drawNinePieceBorderAt(bounds, 9 * (state - 1), profile);
}

void drawNinePieceBorderAt(const RectF& bounds, S32 startIndex, GuiControlProfile* profile)
{
   if (!hasPieces(profile, startIndex, 9))
      return;
   const RectF* r = profile->mBitmapArrayRects.address() + startIndex;
   drawFrame(bounds, profile, {&r[0], &r[1], &r[2], &r[3], &r[4], &r[5], &r[6], &r[7], &r[8]});
}

void drawThreePieceBar(const RectF& bounds, S32 state, GuiControlProfile* profile)
{
   // State 3 starts at index 6.
   drawThreePieceBarAt(bounds, 3 * (state - 1), profile);
}

// The height of the bounds is not used: the bar is as tall as its pieces and sits at the top of
// the rectangle.
void drawThreePieceBarAt(const RectF& bounds, S32 startIndex, GuiControlProfile* profile)
{
   if (!hasPieces(profile, startIndex, 3))
      return;
   TextureObject* texture = profile->mTextureHandle.getObject();
   const RectF* r = profile->mBitmapArrayRects.address() + startIndex;
   const RectF &left = r[0], &middle = r[1], &right = r[2];
   const F32 X = bounds.point.x, Y = bounds.point.y, W = bounds.extent.x;
   GSurface::clearModulationColor();
   GSurface::drawBitmapSub(texture, {X, Y}, left);
   GSurface::drawBitmapSub(texture, {X + W - right.extent.x, Y}, right);
   // The middle fills the gap between the ends: width 100 with ends 6 wide leaves 88.
   GSurface::drawBitmapStretchSub(texture, {{X + left.extent.x, Y}, {W - left.extent.x - right.extent.x, middle.extent.y}},
                                  shrunkX(middle));
}
