// Font strips: every glyph image side by side in one PNG, and back.
#include <algorithm>
#include <cstring>
#include <vector>

#include "console/console.h"
#include "core/fileStream.h"
#include "dgl/gBitmap.h"
#include "dgl/gFont.h"
#include "platform/platform.h"
#include "platform/platformFile.h"

// Numbers the sheets that importStrip makes. It goes up by one per sheet, so successive imports
// register their textures under different names.
extern U32 gNewFontSheetCounter;

namespace
{
// Export and import both step over glyphs by this test. If the two disagreed, the cells cut on
// import would drift away from the images written.
bool hasImage(const FontGlyph& glyph) { return glyph.sheet != -1 && glyph.width != 0 && glyph.height != 0; }

/// A bitmap of one level whose bytes are all zero (allocation fills 255).
GBitmap* makeClearBitmap(U32 width, U32 height, TextureFormat format)
{
   GBitmap* bitmap = new GBitmap(width ? width : 1, height ? height : 1, false, format);
   if (bitmap->pixels)
      std::memset(bitmap->pixels, 0, bitmap->byteSize);
   return bitmap;
}

/// One glyph image cut out of a strip.
struct StripCell
{
   // Index into mGlyphs; it ties the cell to its glyph after the cells are sorted by height.
   U32 glyph;
   GBitmap* bitmap;
};
} // namespace

// Gives each glyph image a cell of kerning + width + 2 * margin pixels, with the image margin +
// kerning from the cell's left edge. With margin 1, kerning 0 and widths 10 and 6, the strip is 20
// wide and the images start at x 1 and 13. Does nothing unless the first sheet has a bitmap, whose
// format the strip takes.
void GFont::exportStrip(const char* path, S32 margin, S32 kerning)
{
   if (mSheets.empty() || !mSheets[0].getBitmap())
      return;
   S32 stripWidth = 0;
   S32 minTop = 0, maxBottom = 0;
   for (const FontGlyph& glyph : mGlyphs)
   {
      stripWidth = S32(F32(stripWidth) + F32(margin * 2 + kerning) + glyph.width);
      // Rows count down from the top of the line: baseline 20, yOrigin 15 and height 18 give top 5
      // and bottom 23.
      const S32 top = S32(mBaseline) - S32(glyph.yOrigin);
      const S32 bottom = S32(glyph.height) + top;
      minTop = std::min(minTop, top);
      maxBottom = std::max(maxBottom, bottom);
   }
   const S32 stripHeight = maxBottom - minTop + 2 * margin;
   GBitmap* strip = makeClearBitmap(U32(std::max(stripWidth, 1)), U32(std::max(stripHeight, 1)),
                                    mSheets[0].getBitmap()->internalFormat);

   S32 penX = margin + kerning;
   for (const FontGlyph& glyph : mGlyphs)
   {
      if (!hasImage(glyph) || U32(glyph.sheet) >= mSheets.size())
         continue;
      if (const GBitmap* sheet = mSheets[U32(glyph.sheet)].getBitmap())
      {
         const RectI image = {{S32(glyph.x), S32(glyph.y)}, {S32(glyph.width), S32(glyph.height)}};
         strip->copyRect(sheet, image, {penX, S32(F32(margin) + mBaseline - glyph.yOrigin)});
      }
      penX = S32(F32(penX) + F32(kerning) + glyph.width + F32(2 * margin));
   }

   FileStream stream;
   if (!Platform::isWritablePath(path) || !stream.open(path, File::FileWrite))
      Con::errorf("GFont::exportStrip - failed to open '%s' for writing.", path);
   else
      strip->writePNG(stream, false);
   RefCountedObj::Release(strip);
}

// Relies on the font's current glyph sizes to find the cells, so margin, kerning and glyph order
// must match those of the export.
void GFont::importStrip(const char* path, S32 margin, S32 kerning)
{
   const GBitmap* strip = GBitmap::loadSearchingUp(path);
   if (!strip)
   {
      Con::errorf("GFont::importStrip - could not load file '%s'!", path);
      return;
   }

   // Cut one cell per glyph image, in glyph order.
   std::vector<StripCell> cells;
   S32 stripX = 0;
   for (U32 i = 0; i < mGlyphs.size(); ++i)
   {
      FontGlyph& glyph = mGlyphs[i];
      if (!hasImage(glyph))
         continue;
      const S32 cellWidth = S32(F32(kerning) + glyph.width + F32(2 * margin));
      const S32 cellHeight = S32(F32(2 * margin) + glyph.height);
      if (cellWidth <= 0 || cellHeight <= 0)
         continue;
      GBitmap* cell = makeClearBitmap(U32(cellWidth), U32(cellHeight), strip->internalFormat);
      // Export put the image margin rows below this one, so the cell includes the margin above and
      // below it.
      cell->copyRect(strip, {{stripX, S32(mBaseline - glyph.yOrigin)}, {cellWidth, cellHeight}}, {0, 0});
      // The glyph now covers its whole cell, margins and kerning included.
      glyph.width = F32(cellWidth);
      glyph.height = F32(cellHeight);
      glyph.xAdvance += F32(kerning);
      stripX += cellWidth;
      cells.push_back({i, cell});
   }
   // Tallest first, so the first cell of a row sets its height and later ones waste little. The
   // stable sort keeps glyph order among equal heights.
   std::stable_sort(cells.begin(), cells.end(),
                    [](const StripCell& a, const StripCell& b) { return a.bitmap->height > b.bitmap->height; });

   // Shelf packing; the new sheets follow the font's existing ones.
   const U32 firstSheet = U32(mSheets.size());
   S32 x = 0, y = 0, rowHeight = 0, sheet = 0;
   const S32 side = S32(SheetSize);
   for (const StripCell& cell : cells)
   {
      FontGlyph& glyph = mGlyphs[cell.glyph];
      const S32 width = S32(cell.bitmap->width), height = S32(cell.bitmap->height);
      if (width > side || height > side)
      {
         // No sheet holds it: the glyph keeps its advance but shows nothing.
         glyph.sheet = -1;
         continue;
      }
      // A row that is full starts a new one below it: with three cells 100 wide and 20 high, the
      // third would end at 300, past 256, so it goes to x 0, y 20.
      if (x + width > side)
      {
         y += rowHeight;
         x = 0;
         rowHeight = 0;
      }
      if (y + height > side)
      {
         sheet++;
         x = y = rowHeight = 0;
      }
      glyph.sheet = S16(firstSheet + U32(sheet));
      glyph.x = F32(x);
      glyph.y = F32(y);
      x += width;
      rowHeight = std::max(rowHeight, height);
   }

   std::vector<GBitmap*> sheets;
   for (S32 k = 0; k <= sheet; ++k)
      sheets.push_back(makeClearBitmap(SheetSize, SheetSize, strip->internalFormat));
   for (const StripCell& cell : cells)
   {
      const FontGlyph& glyph = mGlyphs[cell.glyph];
      if (glyph.sheet != -1)
         sheets[U32(glyph.sheet) - firstSheet]->copyRect(
             cell.bitmap, {{0, 0}, {S32(cell.bitmap->width), S32(cell.bitmap->height)}}, {S32(glyph.x), S32(glyph.y)});
      // Cells that found no sheet are released here too.
      RefCountedObj::Release(cell.bitmap);
   }
   for (GBitmap* bitmap : sheets)
   {
      char name[32];
      dSprintf(name, sizeof(name), "newfont_%u", gNewFontSheetCounter++);
      mSheets.push_back(TextureRef(name, bitmap, TextureType::Bitmap, false));
   }
}
