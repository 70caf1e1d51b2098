/*
 * Paints a control's background and loads the image for it. drawGuiBackground chooses between a
 * plain fill, a stretched image, border bands and tiles, and each image path ends in
 * drawTintedBitmap, which maps the whole bitmap onto one rectangle. Nothing is kept between calls.
 * setGuiImage stands apart from the drawing: it only changes the name and texture it is handed.
 */
#include "gui/containers/guiBackground.h"

#include "dgl/gSurface.h"

namespace
{
const EnumTable::Enums TileModeEnums[] = {
   {BackgroundStretch, "Stretch"},
   {BackgroundBorder, "Border"},
   {BackgroundTile, "Tile"},
};

/// The band images: each band's own rectangle, the image turned by angle
/// inside it (a quarter turn swaps the image's width and height).
void drawBorderBands(TextureObject* texture, const RectF& r, const Point2F& border, const ColorI& color)
{
   // The horizontal bands span the full width and the side bands the full height, so each corner
   // is covered by both, with the sides drawn on top.
   const F32 x = r.point.x, y = r.point.y, w = r.extent.x, h = r.extent.y;
   if (border.y > 0)
   {
      drawTintedBitmap(texture, {{x, y}, {w, border.y}}, 0, color);
      drawTintedBitmap(texture, {{x, y + h - border.y}, {w, border.y}}, 180, color);
   }
   if (border.x > 0)
   {
      // Unturned, the side image is h wide and border.x high around the band's centre.
      const Point2F size{h, border.x};
      // For a 200 x 100 rectangle with border.x 8, the image is a 100 x 8 strip centred 4 in from
      // the side; the quarter turn about that centre makes it cover 8 x 100.
      const F32 centreY = y + h / 2;
      const Point2F leftCentre{x + border.x / 2, centreY};
      const Point2F rightCentre{x + w - border.x / 2, centreY};
      drawTintedBitmap(texture, {leftCentre - size * 0.5f, size}, 90, color);
      drawTintedBitmap(texture, {rightCentre - size * 0.5f, size}, 270, color);
   }
   GSurface::fillRect({{x + border.x, y + border.y}, {w - 2 * border.x, h - 2 * border.y}}, color);
}

void drawTiles(TextureObject* texture, const RectF& r, const ColorI& color)
{
   const F32 tileW = F32(texture->bitmapWidth), tileH = F32(texture->bitmapHeight);
   if (tileW <= 0 || tileH <= 0)
      return;
   // The + 1 covers a partial last tile: a width of 100 with 40 wide tiles gives i < 3.5, so
   // columns start at 0, 40, 80 and 120. Tiles are not cut to the rectangle here.
   for (S32 i = 0; F32(i) < r.extent.x / tileW + 1; ++i)
      for (S32 j = 0; F32(j) < r.extent.y / tileH + 1; ++j)
         drawTintedBitmap(texture, {{r.point.x + F32(i) * tileW, r.point.y + F32(j) * tileH}, {tileW, tileH}}, 0,
                          color);
}
} // namespace

EnumTable gGuiBackgroundTileModeTable(3, TileModeEnums);

void drawTintedBitmap(TextureObject* texture, const RectF& destination, F32 angle, const ColorI& tint)
{
   const RectF source{{0, 0}, {F32(texture->bitmapWidth), F32(texture->bitmapHeight)}};
   GSurface::drawBitmapBlend(texture, destination, source, 0, angle, BitmapModulate, GL_FUNC_ADD, GL_SRC_ALPHA,
                             GL_ONE_MINUS_SRC_ALPHA, &tint);
}

void drawGuiBackground(TextureObject* texture, const RectF& bounds, S32 tileMode, const Point2F& border,
                       const ColorI& color)
{
   if (color.alpha == 0)
      return;
   if (!texture)
   {
      GSurface::fillRect(bounds, color);
      return;
   }
   switch (tileMode)
   {
   case BackgroundStretch: drawTintedBitmap(texture, bounds, 0, color); break;
   case BackgroundBorder: drawBorderBands(texture, bounds, border, color); break;
   case BackgroundTile: drawTiles(texture, bounds, color); break;
   default: break;
   }
}

void setGuiImage(GuiControl* control, StringTableEntry& name, TextureRef& texture, const char* data)
{
   // A null data counts as an empty name, so name[0] can be read below.
   name = StringTable::insert(data ? data : "");
   if (name[0])
      texture = TextureRef(name, TextureType::Bitmap, true);
   else
      texture.release();
   control->setUpdate();
}
