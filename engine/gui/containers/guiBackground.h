// The background rule shared by the grid and the pan control, and the
// setter of their image fields.
#pragma once

#include "dgl/textureManager.h"
#include "gui/core/guiControl.h"

/// How a background image covers its control (`backgroundTileMode`).
enum GuiBackgroundTileMode : S32
{
   BackgroundStretch = 0,
   BackgroundBorder = 1,
   BackgroundTile = 2,
};
extern EnumTable gGuiBackgroundTileModeTable;

/// Draws the whole texture with normal alpha blending, tinted, turned by
/// angle degrees about the destination's centre.
void drawTintedBitmap(TextureObject* texture, const RectF& destination, F32 angle, const ColorI& tint);

/// Nothing when the colour's alpha is 0; a plain fill without a texture;
/// otherwise the image stretched over bounds, in the border bands (the
/// interior filled with the colour) or tiled from the top-left corner.
void drawGuiBackground(TextureObject* texture, const RectF& bounds, S32 tileMode, const Point2F& border,
                       const ColorI& color);

/// An image field's work: interns the name, loads it as a clamped bitmap
/// texture (or drops the texture for an empty name) and requests a redraw.
void setGuiImage(GuiControl* control, StringTableEntry& name, TextureRef& texture, const char* data);

/// The protected-field setter of an image field of T; false so that the
/// console stores nothing itself.
template <class T, StringTableEntry T::*Name, TextureRef T::*Texture>
bool setGuiImageField(void* object, const char* data)
{
   T* control = static_cast<T*>(object);
   setGuiImage(control, control->*Name, control->*Texture, data);
   return false;
}
