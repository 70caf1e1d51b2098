// guiskin: writes the demo's GUI images as PNG files: skins cut into pieces
// by a separator colour (the colour of the top-left pixel), and cursors;
// and the plain textures its shapes are painted with.
//
//   guiskin KIND [--color R,G,B] [--size WxH] [--state STATE] [--text WORD] OUTPUT.png
//
// Skins: frame: a nine-piece frame (8-pixel corners and edges around a
// centre) in three bands; bar: a three-piece bar (8-pixel ends, a middle) in
// one band, 16 pixels high; window: the 23 pieces of a window (buttons, title
// bars, edges) in four bands; slider: a slider's bar ends and middle (10
// high) in one band, its thumb and hovered thumb (12 x 20) in a second;
// checkbox: a check box's four 16 x 16 boxes (off, on, each pressed); tree:
// the 13 pieces 16 x 20 of a tree view's rows (a blank, the child
// connectors, the expanded and collapsed boxes at the top of a chain and
// below it, without and with a next sibling, the ancestor line, the
// highlight).
// Plain images: cursor: a 16 x 16 arrow with its tip at the top left;
// button: one state image of a bitmap button (--state normal, hover, down
// or inactive; --size, default 200x40); meter: a level meter's bar, a
// light-to-white ramp to be tinted (--size, default 128x16); icon: a 16 x 16
// square icon; texture: a square of the colour (--size, default 8x8);
// mark: a disc of the colour, opaque to 0.7 of its radius and fading out at
// its rim, a decal (--size, default 32x32);
// toonramp: the 4 x 1 light ramp of the toon shaders, four grey bands from
// dark (least light) to white; glow: a particle's soft round dot of the
// colour, opaque at its centre and fading to clear at its rim (--size,
// default 32x32); cog: a 64 x 64 cog wheel of eight teeth around a hole,
// for the loading screen; caption: the word "LOADING" in block letters on a
// clear 128 x 32 image; ring: a gauge's ring of the colour, clear inside
// and out (--size, default 64x64); cloud: four soft puffs of the colour
// (--size, default 128x64); splash: the splash screen's 256 x 128 title card,
// a ring above "HALCYNE" in block letters; drops: precipitation's 16 drop
// images, a 4 x 4 grid of thin streaks of the colour on a clear 64 x 64
// image, each its own length, most opaque at its foot; ripples: a splash's
// four frames, a 2 x 2 grid of rings widening and thinning out (64 x 64);
// banner: a 256 x 64 band of the colour with --text (default "ENGAGE") in
// light block letters, the combat entry's and exit's banner; gloom: a veil
// of the colour, partly clear in the middle and darker toward the corners
// (--size, default 64x64).
// --color gives the fill (frame centre, bar middle, arrow body, button face,
// tree boxes, icon, texture; default 70,90,140). Exit status: 0 written, 1 the
// file could not be written, 2 wrong arguments.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "console/console.h"
#include "core/fileStream.h"
#include "core/frameAllocator.h"
#include "core/stringTable.h"
#include "dgl/gBitmap.h"

namespace
{
const ColorI Separator = {255, 0, 255, 255};

/// The state images of a bitmap button.
enum class ButtonState
{
   Normal,
   Hover,
   Down,
   Inactive,
};
constexpr U32 Edge = 8;

int usage(FILE* out)
{
   std::fprintf(out, "usage: guiskin KIND [--color R,G,B] [--size WxH] [--state STATE] [--text WORD] OUTPUT.png\n"
                     "  KIND frame: a nine-piece frame skin; bar: a three-piece bar skin;\n"
                     "  window: the 23-piece window skin; slider: the 5-piece slider skin;\n"
                     "  checkbox: the 4-piece check box skin; tree: the 13-piece tree view skin;\n"
                     "  cursor: a 16 x 16 arrow; icon: a 16 x 16 square;\n"
                     "  button: a button's image in one STATE (normal, hover, down, inactive);\n"
                     "  meter: a level meter's bar; texture: a square of the colour;\n"
                     "  mark: a round mark of the colour fading out at its rim (a decal);\n"
                     "  toonramp: the toon shaders' 4 x 1 grey light ramp; glow: a particle's soft dot;\n"
                     "  cog: a 64 x 64 cog wheel; caption: \"LOADING\" in block letters (128 x 32);\n"
                     "  ring: a gauge's ring; cloud: soft puffs; splash: the title card (256 x 128);\n"
                     "  drops: 16 drop streaks in a 4 x 4 grid; ripples: 4 ring frames in a 2 x 2 grid (64 x 64);\n"
                     "  banner: a band with --text in block letters (256 x 64); gloom: a darkening veil.\n"
                     "  --color is the fill (70,90,140); --size the image's size\n"
                     "  (button 200x40, meter 128x16, texture 8x8, mark 32x32, glow 32x32, ring 64x64,\n"
                     "  cloud 128x64, gloom 64x64); --text the banner's word, of the letters ACDEGHILNOY.\n");
   return out == stdout ? 0 : 2;
}

int fail(const char* what, const char* value)
{
   std::fprintf(stderr, "guiskin: %s: '%s'\n", what, value);
   return 2;
}

bool parseColor(const char* text, ColorI& color)
{
   int r, g, b;
   char rest;
   if (std::sscanf(text, "%d,%d,%d%c", &r, &g, &b, &rest) != 3 || r < 0 || g < 0 || b < 0 || r > 255 || g > 255 ||
       b > 255)
      return false;
   color = ColorI{U8(r), U8(g), U8(b), 255};
   return true;
}

bool parseSize(const char* text, U32& width, U32& height)
{
   int w, h;
   char rest;
   if (std::sscanf(text, "%dx%d%c", &w, &h, &rest) != 2 || w < 1 || h < 1 || w > 1024 || h > 1024)
      return false;
   width = U32(w);
   height = U32(h);
   return true;
}

bool parseState(const char* text, ButtonState& state)
{
   const char* const names[] = {"normal", "hover", "down", "inactive"};
   for (int i = 0; i < 4; ++i)
      if (!std::strcmp(text, names[i]))
      {
         state = ButtonState(i);
         return true;
      }
   return false;
}

void fill(GBitmap& bitmap, U32 x, U32 y, U32 w, U32 h, const ColorI& color)
{
   for (U32 j = y; j < y + h; ++j)
      for (U32 i = x; i < x + w; ++i)
         bitmap.setPixelColor(i, j, color);
}

ColorI shade(const ColorI& c, S32 delta)
{
   auto clamp = [](S32 v) { return U8(v < 0 ? 0 : v > 255 ? 255 : v); };
   return ColorI{clamp(c.red + delta), clamp(c.green + delta), clamp(c.blue + delta), 255};
}

/// One band of a sheet: its pieces' widths, its height.
struct Band
{
   std::vector<U32> widths;
   U32 height;
};

/// Pieces in bands, separated by the separator colour; pieces are filled by
/// the painter with (band, piece, x, y, w, h).
template <class Painter>
GBitmap* cutSheet(const std::vector<Band>& bands, Painter paint)
{
   U32 width = 1, height = 1;
   for (const Band& band : bands)
   {
      U32 bandWidth = 1;
      for (U32 w : band.widths)
         bandWidth += w + 1;
      width = std::max(width, bandWidth);
      height += band.height + 1;
   }
   GBitmap* bitmap = new GBitmap(width, height, false, TextureFormat::RGBA);
   fill(*bitmap, 0, 0, width, height, Separator);
   U32 y = 1;
   for (U32 b = 0; b < bands.size(); ++b)
   {
      U32 x = 1;
      for (U32 p = 0; p < bands[b].widths.size(); ++p)
      {
         paint(*bitmap, b, p, x, y, bands[b].widths[p], bands[b].height);
         x += bands[b].widths[p] + 1;
      }
      y += bands[b].height + 1;
   }
   return bitmap;
}

GBitmap* makeFrame(const ColorI& color)
{
   const std::vector<Band> bands = {{{Edge, 4, Edge}, Edge}, {{Edge, 4, Edge}, 4}, {{Edge, 4, Edge}, Edge}};
   const ColorI light = shade(color, 80), dark = shade(color, -50);
   return cutSheet(bands, [&](GBitmap& bitmap, U32 band, U32 piece, U32 x, U32 y, U32 w, U32 h) {
      // A light outer rim, a dark inner line, the fill inside.
      fill(bitmap, x, y, w, h, color);
      const bool top = band == 0, bottom = band == 2, left = piece == 0, right = piece == 2;
      if (top)
         fill(bitmap, x, y, w, 2, light), fill(bitmap, x, y + 2, w, 1, dark);
      if (bottom)
         fill(bitmap, x, y + h - 2, w, 2, light), fill(bitmap, x, y + h - 3, w, 1, dark);
      if (left)
         fill(bitmap, x, y, 2, h, light), fill(bitmap, x + 2, y + (top ? 2 : 0), 1, h - (top ? 2 : 0) - (bottom ? 2 : 0), dark);
      if (right)
         fill(bitmap, x + w - 2, y, 2, h, light), fill(bitmap, x + w - 3, y + (top ? 2 : 0), 1, h - (top ? 2 : 0) - (bottom ? 2 : 0), dark);
   });
}

GBitmap* makeBar(const ColorI& color)
{
   const ColorI light = shade(color, 80);
   return cutSheet({{{Edge, 4, Edge}, 16}}, [&](GBitmap& bitmap, U32, U32 piece, U32 x, U32 y, U32 w, U32 h) {
      fill(bitmap, x, y, w, h, color);
      fill(bitmap, x, y, w, 2, light);
      if (piece == 0)
         fill(bitmap, x, y, 2, h, light);
      if (piece == 2)
         fill(bitmap, x + w - 2, y, 2, h, light);
   });
}

/// The window skin: twelve 16 x 16 buttons (close, maximise, restore and
/// minimise, each plain, pressed and a spare), the focused and unfocused
/// title pieces (corner, corner, edge; 24 high), the side edges and the
/// bottom corners and edge.
GBitmap* makeWindow(const ColorI& color)
{
   const std::vector<Band> bands = {
      {std::vector<U32>(12, 16), 16}, {{Edge, Edge, 4, Edge, Edge, 4}, 24}, {{4, 4}, Edge}, {{4, 4, 4}, 4}};
   const ColorI light = shade(color, 80), dark = shade(color, -50), grey = {90, 90, 96, 255};
   return cutSheet(bands, [&](GBitmap& bitmap, U32 band, U32 piece, U32 x, U32 y, U32 w, U32 h) {
      if (band == 0)
      {
         // Spares stay separator-free but blank; pressed buttons are darker.
         const bool pressed = piece % 3 == 1;
         fill(bitmap, x, y, w, h, piece % 3 == 2 ? color : pressed ? dark : light);
         const ColorI mark = pressed ? light : dark;
         switch (piece / 3)
         {
         case 0: // close: a cross
            for (U32 i = 3; i < 13; ++i)
               bitmap.setPixelColor(x + i, y + i, mark), bitmap.setPixelColor(x + 15 - i, y + i, mark);
            break;
         case 1: // maximise: a box
            fill(bitmap, x + 3, y + 3, 10, 2, mark), fill(bitmap, x + 3, y + 11, 10, 1, mark);
            fill(bitmap, x + 3, y + 3, 1, 9, mark), fill(bitmap, x + 12, y + 3, 1, 9, mark);
            break;
         case 2: // restore: a smaller box
            fill(bitmap, x + 5, y + 5, 6, 2, mark), fill(bitmap, x + 5, y + 10, 6, 1, mark);
            fill(bitmap, x + 5, y + 5, 1, 6, mark), fill(bitmap, x + 10, y + 5, 1, 6, mark);
            break;
         default: // minimise: a bar
            fill(bitmap, x + 3, y + 11, 10, 2, mark);
            break;
         }
         return;
      }
      if (band == 1)
      {
         fill(bitmap, x, y, w, h, piece < 3 ? color : grey);
         fill(bitmap, x, y, w, 2, piece < 3 ? light : shade(grey, 60));
         return;
      }
      fill(bitmap, x, y, w, h, color);
      if (band == 2)
         fill(bitmap, x + (piece == 0 ? 0 : w - 1), y, 1, h, light);
      else
         fill(bitmap, x, y + h - 1, w, 1, light);
   });
}

/// The tree view's row pieces: connector lines in grey, boxes with a minus
/// (expanded) or a plus (collapsed) in the colour.
GBitmap* makeTree(const ColorI& color)
{
   const ColorI clear = {0, 0, 0, 0}, line = {150, 150, 160, 255}, dark = shade(color, -50);
   return cutSheet({{std::vector<U32>(13, 16), 20}}, [&](GBitmap& bitmap, U32, U32 piece, U32 x, U32 y, U32 w, U32 h) {
      fill(bitmap, x, y, w, h, clear);
      auto vertical = [&](U32 from, U32 to) { fill(bitmap, x + 7, y + from, 1, to - from, line); };
      if (piece == 1 || piece == 2)
      {
         vertical(0, piece == 1 ? 10 : h);
         fill(bitmap, x + 7, y + 9, w - 7, 1, line);
      }
      else if (piece >= 3 && piece <= 10)
      {
         const bool expanded = piece <= 6, top = piece == 3 || piece == 4 || piece == 7 || piece == 8;
         const bool next = piece % 2 == 0;
         if (!top)
            vertical(0, 5);
         if (next || expanded)
            vertical(14, h);
         fill(bitmap, x + 12, y + 9, w - 12, 1, line);
         fill(bitmap, x + 3, y + 5, 9, 9, dark);
         fill(bitmap, x + 4, y + 6, 7, 7, color);
         fill(bitmap, x + 5, y + 9, 5, 1, dark);
         if (!expanded)
            fill(bitmap, x + 7, y + 7, 1, 5, dark);
      }
      else if (piece == 11)
         vertical(0, h);
      else if (piece == 12)
         fill(bitmap, x, y, w, h, shade(color, 60));
   });
}

GBitmap* makeIcon(const ColorI& color)
{
   GBitmap* bitmap = new GBitmap(16, 16, false, TextureFormat::RGBA);
   fill(*bitmap, 0, 0, 16, 16, ColorI{0, 0, 0, 0});
   fill(*bitmap, 2, 2, 12, 12, shade(color, -60));
   fill(*bitmap, 3, 3, 10, 10, color);
   return bitmap;
}

GBitmap* makeSlider(const ColorI& color)
{
   const std::vector<Band> bands = {{{Edge, 4, Edge}, 10}, {{12, 12}, 20}};
   const ColorI light = shade(color, 80), dark = shade(color, -50);
   return cutSheet(bands, [&](GBitmap& bitmap, U32 band, U32 piece, U32 x, U32 y, U32 w, U32 h) {
      if (band == 0)
      {
         // A dark groove with a light lower lip; the ends are rounded off by their rims.
         fill(bitmap, x, y, w, h, ColorI{0, 0, 0, 0});
         fill(bitmap, x, y + 3, w, 4, dark);
         fill(bitmap, x, y + 7, w, 1, light);
         if (piece != 1)
            fill(bitmap, x + (piece == 0 ? 0 : w - 1), y + 3, 1, 5, light);
         return;
      }
      // The thumb: raised, lighter while hovered.
      const ColorI face = piece == 1 ? shade(color, 50) : color;
      fill(bitmap, x, y, w, h, face);
      fill(bitmap, x, y, w, 2, light), fill(bitmap, x, y, 2, h, light);
      fill(bitmap, x, y + h - 2, w, 2, dark), fill(bitmap, x + w - 2, y, 2, h, dark);
   });
}

GBitmap* makeCheckBox(const ColorI& color)
{
   const ColorI light = shade(color, 80), dark = shade(color, -50), mark = {255, 236, 190, 255};
   return cutSheet({{{16, 16, 16, 16}, 16}}, [&](GBitmap& bitmap, U32, U32 piece, U32 x, U32 y, U32 w, U32 h) {
      // Boxes: off, on, off pressed, on pressed.
      const bool pressed = piece >= 2, on = piece % 2 == 1;
      fill(bitmap, x, y, w, h, pressed ? dark : color);
      fill(bitmap, x, y, w, 1, light), fill(bitmap, x, y, 1, h, light);
      fill(bitmap, x, y + h - 1, w, 1, dark), fill(bitmap, x + w - 1, y, 1, h, dark);
      if (on)
         for (U32 i = 0; i < 8; ++i)
         {
            // A tick: down to the left third, then up to the right.
            const U32 px = x + 3 + i, py = i < 3 ? y + 8 + i : y + 12 - (i - 2);
            fill(bitmap, px, py - 1, 1, 2, mark);
         }
   });
}

GBitmap* makeButton(const ColorI& color, ButtonState state, U32 width, U32 height)
{
   const ColorI face = state == ButtonState::Hover      ? shade(color, 40)
                       : state == ButtonState::Down     ? shade(color, -30)
                       : state == ButtonState::Inactive ? ColorI{96, 96, 100, 255}
                                                        : color;
   // A raised face; pressed, the light and dark rims swap.
   const bool down = state == ButtonState::Down;
   const ColorI upper = down ? shade(face, -50) : shade(face, 80), lower = down ? shade(face, 80) : shade(face, -50);
   GBitmap* bitmap = new GBitmap(width, height, false, TextureFormat::RGBA);
   fill(*bitmap, 0, 0, width, height, face);
   fill(*bitmap, 0, 0, width, 2, upper), fill(*bitmap, 0, 0, 2, height, upper);
   fill(*bitmap, 0, height - 2, width, 2, lower), fill(*bitmap, width - 2, 0, 2, height, lower);
   return bitmap;
}

GBitmap* makeMeter(U32 width, U32 height)
{
   GBitmap* bitmap = new GBitmap(width, height, false, TextureFormat::RGBA);
   for (U32 x = 0; x < width; ++x)
   {
      const U8 level = U8(128 + 127 * x / (width > 1 ? width - 1 : 1));
      fill(*bitmap, x, 0, 1, height, ColorI{level, level, level, 255});
   }
   // A darker rim keeps the bar's edge visible under any tint.
   fill(*bitmap, 0, 0, width, 1, ColorI{96, 96, 96, 255});
   fill(*bitmap, 0, height - 1, width, 1, ColorI{96, 96, 96, 255});
   return bitmap;
}

GBitmap* makeCursor(const ColorI& color)
{
   GBitmap* bitmap = new GBitmap(16, 16, false, TextureFormat::RGBA);
   fill(*bitmap, 0, 0, 16, 16, ColorI{0, 0, 0, 0});
   // A triangle with its tip at (0, 0), outlined in black.
   for (U32 y = 0; y < 14; ++y)
      for (U32 x = 0; x <= y && x < 10; ++x)
         bitmap->setPixelColor(x, y, (x == 0 || x == y || y == 13 || x == 9) ? ColorI{0, 0, 0, 255} : color);
   return bitmap;
}
GBitmap* makeTexture(const ColorI& color, U32 width, U32 height)
{
   GBitmap* bitmap = new GBitmap(width, height, false, TextureFormat::RGBA);
   fill(*bitmap, 0, 0, width, height, color);
   return bitmap;
}

/// The colour with an alpha given by the distance from the centre (0 there, 1 at the rim of the inscribed disc).
GBitmap* makeRound(const ColorI& color, U32 width, U32 height, F32 (*alphaAt)(F32 distance))
{
   GBitmap* bitmap = new GBitmap(width, height, false, TextureFormat::RGBA);
   for (U32 y = 0; y < height; ++y)
      for (U32 x = 0; x < width; ++x)
      {
         const F32 dx = (F32(x) + 0.5f) / F32(width) * 2 - 1, dy = (F32(y) + 0.5f) / F32(height) * 2 - 1;
         const F32 alpha = alphaAt(std::sqrt(dx * dx + dy * dy));
         bitmap->setPixelColor(x, y, ColorI{color.red, color.green, color.blue, U8(alpha * 255 + 0.5f)});
      }
   return bitmap;
}

/// A particle's soft dot: alpha falls from 1 at the centre to 0 at the rim, squared for a soft edge.
GBitmap* makeGlow(const ColorI& color, U32 width, U32 height)
{
   return makeRound(color, width, height, [](F32 d) { return d < 1 ? (1 - d) * (1 - d) : 0.0f; });
}

/// A disc of the colour, opaque to 0.7 of its radius, then fading to nothing at the rim.
GBitmap* makeMark(const ColorI& color, U32 width, U32 height)
{
   return makeRound(color, width, height, [](F32 d) { return d < 0.7f ? 1.0f : d < 1 ? (1 - d) / 0.3f : 0.0f; });
}

/// Precipitation's drop images: cell k of the 4 x 4 grid holds a streak two
/// pixels wide, from its top (2 + k mod 4) to its foot (14 - k mod 3),
/// fading in toward the foot.
GBitmap* makeDrops(const ColorI& color)
{
   constexpr U32 Size = 64, Cell = 16;
   GBitmap* bitmap = new GBitmap(Size, Size, false, TextureFormat::RGBA);
   for (U32 y = 0; y < Size; ++y)
      for (U32 x = 0; x < Size; ++x)
         bitmap->setPixelColor(x, y, ColorI{color.red, color.green, color.blue, 0});
   for (U32 k = 0; k < 16; ++k)
   {
      const U32 left = (k % 4) * Cell, top = (k / 4) * Cell;
      const U32 column = left + 7 + (k % 3 == 2 ? 1 : 0);
      const U32 first = 2 + k % 4, last = 14 - k % 3;
      for (U32 y = first; y <= last; ++y)
      {
         const F32 alpha = 0.3f + 0.7f * F32(y - first) / F32(last - first);
         for (U32 x = column; x < column + 2; ++x)
            bitmap->setPixelColor(x, top + y, ColorI{color.red, color.green, color.blue, U8(alpha * 255 + 0.5f)});
      }
   }
   return bitmap;
}

/// A splash's frames: frame f of the 2 x 2 grid is a ring of radius 4 + 3.5 f
/// about its cell's centre, two pixels thick, fainter frame by frame.
GBitmap* makeRipples(const ColorI& color)
{
   constexpr U32 Size = 64, Cell = 32;
   GBitmap* bitmap = new GBitmap(Size, Size, false, TextureFormat::RGBA);
   for (U32 y = 0; y < Size; ++y)
      for (U32 x = 0; x < Size; ++x)
      {
         const U32 frame = (y / Cell) * 2 + x / Cell;
         const F32 dx = F32(x % Cell) - 16.0f, dy = F32(y % Cell) - 16.0f;
         const F32 off = std::fabs(std::sqrt(dx * dx + dy * dy) - (4.0f + 3.5f * F32(frame)));
         const F32 alpha = off <= 1.0f ? 1.0f - 0.25f * F32(frame) : 0.0f;
         bitmap->setPixelColor(x, y, ColorI{color.red, color.green, color.blue, U8(alpha * 255 + 0.5f)});
      }
   return bitmap;
}

/// Darkest for the least light: the toon shaders look the ramp up by N.L.
GBitmap* makeToonRamp()
{
   GBitmap* bitmap = new GBitmap(4, 1, false, TextureFormat::RGBA);
   const U8 bands[4] = {64, 128, 192, 255};
   for (U32 x = 0; x < 4; ++x)
      bitmap->setPixelColor(x, 0, ColorI{bands[x], bands[x], bands[x], 255});
   return bitmap;
}
/// A cog wheel: a ring with eight teeth around a hole, clear elsewhere.
GBitmap* makeCog(const ColorI& color)
{
   constexpr U32 Size = 64;
   GBitmap* bitmap = new GBitmap(Size, Size, false, TextureFormat::RGBA);
   const F32 centre = (Size - 1) * 0.5f;
   for (U32 y = 0; y < Size; ++y)
      for (U32 x = 0; x < Size; ++x)
      {
         const F32 dx = F32(x) - centre, dy = F32(y) - centre;
         const F32 radius = std::sqrt(dx * dx + dy * dy);
         // Eight teeth: the outer edge alternates between two radii.
         const F32 turn = std::atan2(dy, dx) * 8.0f / 6.28318531f;
         const bool tooth = turn - std::floor(turn) < 0.5f;
         const bool solid = radius >= 9.0f && radius <= (tooth ? 30.0f : 23.0f);
         bitmap->setPixelColor(x, y, solid ? (radius > 20.0f ? shade(color, 40) : color) : ColorI{0, 0, 0, 0});
      }
   return bitmap;
}

/// A letter of the block font: 7 rows of 5 cells, '#' painted.
struct BlockLetter
{
   char letter;
   const char* rows[7];
};
const BlockLetter BlockLetters[] = {
   {'A', {".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
   {'C', {".###.", "#...#", "#....", "#....", "#....", "#...#", ".###."}},
   {'D', {"####.", "#...#", "#...#", "#...#", "#...#", "#...#", "####."}},
   {'E', {"#####", "#....", "#....", "####.", "#....", "#....", "#####"}},
   {'G', {".###.", "#...#", "#....", "#.###", "#...#", "#...#", ".###."}},
   {'H', {"#...#", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
   {'I', {"#####", "..#..", "..#..", "..#..", "..#..", "..#..", "#####"}},
   {'L', {"#....", "#....", "#....", "#....", "#....", "#....", "#####"}},
   {'N', {"#...#", "##..#", "#.#.#", "#..##", "#...#", "#...#", "#...#"}},
   {'O', {".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
   {'Y', {"#...#", "#...#", ".#.#.", "..#..", "..#..", "..#..", "..#.."}},
};

/// The width in pixels of text in block letters of cell pixels (a cell between letters).
U32 blockTextWidth(const char* text, U32 cell) { return (U32(std::strlen(text)) * 6 - 1) * cell; }

/// text in block letters, centred across the bitmap with its top at top.
void drawBlockText(GBitmap& bitmap, const char* text, U32 top, U32 cell, const ColorI& color)
{
   const U32 left = (bitmap.getWidth() - blockTextWidth(text, cell)) / 2;
   for (U32 i = 0; text[i]; ++i)
      for (const BlockLetter& glyph : BlockLetters)
         if (glyph.letter == text[i])
            for (U32 row = 0; row < 7; ++row)
               for (U32 column = 0; column < 5; ++column)
                  if (glyph.rows[row][column] == '#')
                     fill(bitmap, left + (i * 6 + column) * cell, top + row * cell, cell, cell, color);
}

/// Whether every letter of text is in the block font (and there is one).
bool isBlockText(const char* text)
{
   if (!text[0] || std::strlen(text) > 8)
      return false;
   for (U32 i = 0; text[i]; ++i)
   {
      bool found = false;
      for (const BlockLetter& glyph : BlockLetters)
         found = found || glyph.letter == text[i];
      if (!found)
         return false;
   }
   return true;
}

/// A 256 x 64 band of the colour, darker at its rims, with text in light block letters of 5-pixel cells.
GBitmap* makeBanner(const ColorI& color, const char* text)
{
   constexpr U32 Width = 256, Height = 64, Cell = 5, Rim = 4;
   GBitmap* bitmap = new GBitmap(Width, Height, false, TextureFormat::RGBA);
   fill(*bitmap, 0, 0, Width, Height, shade(color, -40));
   fill(*bitmap, Rim, Rim, Width - 2 * Rim, Height - 2 * Rim, color);
   drawBlockText(*bitmap, text, (Height - 7 * Cell) / 2, Cell, shade(color, 110));
   return bitmap;
}

/// A veil of the colour: a third opaque at the middle, darker toward the corners.
GBitmap* makeGloom(const ColorI& color, U32 width, U32 height)
{
   return makeRound(color, width, height, [](F32 d) { return std::fmin(0.3f + 0.4f * d, 0.85f); });
}

/// "LOADING" in block letters of 3-pixel cells on a clear 128 x 32 image.
GBitmap* makeCaption(const ColorI& color)
{
   constexpr U32 Width = 128, Height = 32, Cell = 3;
   GBitmap* bitmap = new GBitmap(Width, Height, false, TextureFormat::RGBA);
   fill(*bitmap, 0, 0, Width, Height, ColorI{0, 0, 0, 0});
   drawBlockText(*bitmap, "LOADING", (Height - 7 * Cell) / 2, Cell, color);
   return bitmap;
}

/// A gauge's ring: opaque between 0.62 and 0.96 of the radius, soft at both edges.
GBitmap* makeRing(const ColorI& color, U32 width, U32 height)
{
   return makeRound(color, width, height, [](F32 d) {
      const F32 inner = (d - 0.58f) / 0.04f, outer = (1.0f - d) / 0.04f;
      return std::fmax(0.0f, std::fmin(1.0f, std::fmin(inner, outer)));
   });
}

/// A cloud: four soft puffs along a flat bottom, the colour at the middle of each.
GBitmap* makeCloud(const ColorI& color, U32 width, U32 height)
{
   GBitmap* bitmap = new GBitmap(width, height, false, TextureFormat::RGBA);
   // Puffs as (centre x, centre y, radius) in fractions of the height, across the width.
   const F32 puffs[4][3] = {{0.22f, 0.62f, 0.34f}, {0.42f, 0.45f, 0.42f}, {0.62f, 0.52f, 0.38f}, {0.8f, 0.65f, 0.3f}};
   for (U32 y = 0; y < height; ++y)
      for (U32 x = 0; x < width; ++x)
      {
         F32 alpha = 0;
         for (const auto& puff : puffs)
         {
            const F32 dx = (F32(x) + 0.5f - puff[0] * F32(width)) / (puff[2] * F32(height));
            const F32 dy = (F32(y) + 0.5f - puff[1] * F32(height)) / (puff[2] * F32(height));
            const F32 d = std::sqrt(dx * dx + dy * dy);
            alpha = std::fmax(alpha, d < 0.8f ? 1.0f : d < 1 ? (1 - d) / 0.2f : 0.0f);
         }
         bitmap->setPixelColor(x, y, ColorI{color.red, color.green, color.blue, U8(alpha * 200 + 0.5f)});
      }
   return bitmap;
}

/// The splash screen's title card (256 x 128): a ring emblem above "HALCYNE" in block letters.
GBitmap* makeSplash(const ColorI& color)
{
   constexpr U32 Width = 256, Height = 128, Emblem = 72, Cell = 4;
   GBitmap* bitmap = new GBitmap(Width, Height, false, TextureFormat::RGBA);
   fill(*bitmap, 0, 0, Width, Height, ColorI{0, 0, 0, 0});
   GBitmap* ring = makeRing(shade(color, 40), Emblem, Emblem);
   for (U32 y = 0; y < Emblem; ++y)
      for (U32 x = 0; x < Emblem; ++x)
      {
         ColorI c;
         if (ring->getPixelColor(x, y, c) && c.alpha > 0)
            bitmap->setPixelColor((Width - Emblem) / 2 + x, y, c);
      }
   delete ring;
   drawBlockText(*bitmap, "HALCYNE", Emblem + 14, Cell, color);
   return bitmap;
}
} // namespace

int main(int argc, char** argv)
{
   const char* kind = nullptr;
   const char* output = nullptr;
   ColorI color = {70, 90, 140, 255};
   U32 width = 0, height = 0;
   ButtonState state = ButtonState::Normal;
   const char* text = "ENGAGE";
   for (int i = 1; i < argc; i++)
   {
      const char* arg = argv[i];
      const char* value = i + 1 < argc ? argv[i + 1] : "";
      if (!std::strcmp(arg, "--help") || !std::strcmp(arg, "-h"))
         return usage(stdout);
      if (!std::strcmp(arg, "--color"))
      {
         if (!parseColor(value, color))
            return fail("--color takes R,G,B with each 0 to 255", value);
         i++;
      }
      else if (!std::strcmp(arg, "--size"))
      {
         if (!parseSize(value, width, height))
            return fail("--size takes WxH with each 1 to 1024", value);
         i++;
      }
      else if (!std::strcmp(arg, "--state"))
      {
         if (!parseState(value, state))
            return fail("--state is normal, hover, down or inactive", value);
         i++;
      }
      else if (!std::strcmp(arg, "--text"))
      {
         if (!isBlockText(value))
            return fail("--text takes 1 to 8 of the letters ACDEGHILNOY", value);
         text = value;
         i++;
      }
      else if (arg[0] == '-')
         return fail("unknown option", arg);
      else if (!kind)
         kind = arg;
      else if (!output)
         output = arg;
      else
         return fail("one output file only", arg);
   }
   if (!kind || !output)
      return usage(stderr);
   const bool sized = width != 0;
   GBitmap* bitmap = !std::strcmp(kind, "frame")      ? makeFrame(color)
                     : !std::strcmp(kind, "bar")      ? makeBar(color)
                     : !std::strcmp(kind, "window")   ? makeWindow(color)
                     : !std::strcmp(kind, "slider")   ? makeSlider(color)
                     : !std::strcmp(kind, "checkbox") ? makeCheckBox(color)
                     : !std::strcmp(kind, "tree")     ? makeTree(color)
                     : !std::strcmp(kind, "cursor")   ? makeCursor(color)
                     : !std::strcmp(kind, "icon")     ? makeIcon(color)
                     : !std::strcmp(kind, "button")   ? makeButton(color, state, sized ? width : 200, sized ? height : 40)
                     : !std::strcmp(kind, "meter")    ? makeMeter(sized ? width : 128, sized ? height : 16)
                     : !std::strcmp(kind, "texture")  ? makeTexture(color, sized ? width : 8, sized ? height : 8)
                     : !std::strcmp(kind, "mark")     ? makeMark(color, sized ? width : 32, sized ? height : 32)
                     : !std::strcmp(kind, "toonramp") ? makeToonRamp()
                     : !std::strcmp(kind, "glow")     ? makeGlow(color, sized ? width : 32, sized ? height : 32)
                     : !std::strcmp(kind, "cog")      ? makeCog(color)
                     : !std::strcmp(kind, "caption")  ? makeCaption(color)
                     : !std::strcmp(kind, "ring")     ? makeRing(color, sized ? width : 64, sized ? height : 64)
                     : !std::strcmp(kind, "cloud")    ? makeCloud(color, sized ? width : 128, sized ? height : 64)
                     : !std::strcmp(kind, "splash")   ? makeSplash(color)
                     : !std::strcmp(kind, "drops")    ? makeDrops(color)
                     : !std::strcmp(kind, "ripples")  ? makeRipples(color)
                     : !std::strcmp(kind, "banner")   ? makeBanner(color, text)
                     : !std::strcmp(kind, "gloom")    ? makeGloom(color, sized ? width : 64, sized ? height : 64)
                                                      : nullptr;
   if (!bitmap)
      return fail("the kind is frame, bar, window, slider, checkbox, tree, cursor, icon, button, meter, texture, mark, "
                  "toonramp, glow, cog, caption, ring, cloud, splash, drops, ripples, banner or gloom",
                  kind);
   // The PNG writer takes its scratch from the frame allocator and reports through the console.
   StringTable::create();
   Con::init();
   FrameAllocator::init(4u << 20);
   FileStream stream;
   const bool written = stream.open(output, File::FileWrite) && bitmap->writePNG(stream);
   stream.close();
   delete bitmap;
   FrameAllocator::destroy();
   Con::shutdown();
   StringTable::destroy();
   if (!written)
   {
      std::fprintf(stderr, "guiskin: cannot write '%s'\n", output);
      return 1;
   }
   return 0;
}
