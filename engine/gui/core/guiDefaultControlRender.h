// The default drawing of controls: filled borders, bevelled boxes, the
// numbered border styles of a profile's `border` field and skins cut from a
// profile's bitmap array (nine-piece frames, three-piece bars). Rectangles
// are in screen pixels; lines go between pixel centres.
#pragma once

#include "math/color.h"
#include "math/mRect.h"
#include "platform/types.h"

class GuiControlProfile;

/// A profile colour as a modulation colour: each channel / 255.
ColorF guiColorF(const ColorI& color);
/// Half-open: points on the right and bottom edges are outside.
bool guiRectContains(const RectF& rect, const Point2F& point);

/// Border style numbers of the profile's `border` field.
enum GuiBorderStyle : S32
{
   BorderNone = 0,
   BorderOutline = 1,
   BorderBevel2 = 2,
   BorderBevel3 = 3,
   BorderBevel4 = 4,
   BorderFilled = 5,
   BorderEightPiece = -1,
   BorderNinePiece = -2,
   BorderThreePiece = -3,
};

void drawFilledBorder(const RectF& bounds, const ColorI& borderColor, const ColorI& fillColor);
void drawProfileFilledBorder(const RectF& bounds, const GuiControlProfile* profile);
void drawRaisedBevelBox(const RectF& bounds, const GuiControlProfile* profile);
void drawSlightRaisedBox(const RectF& bounds, const GuiControlProfile* profile);
void drawSunkenBevelBox(const RectF& bounds, const GuiControlProfile* profile);
void drawSlightSunkenBox(const RectF& bounds, const GuiControlProfile* profile);
/// The style numbered by the profile's `border`; unknown numbers draw nothing.
void drawProfileBorder(const RectF& bounds, GuiControlProfile* profile);
/// Pieces 9 (state - 1) .. 9 state - 1; nothing when the array is shorter.
void drawNinePieceBorder(const RectF& bounds, S32 state, GuiControlProfile* profile);
void drawNinePieceBorderAt(const RectF& bounds, S32 startIndex, GuiControlProfile* profile);
/// Pieces 3 (state - 1) .. 3 state - 1; nothing when the array is shorter.
void drawThreePieceBar(const RectF& bounds, S32 state, GuiControlProfile* profile);
void drawThreePieceBarAt(const RectF& bounds, S32 startIndex, GuiControlProfile* profile);
