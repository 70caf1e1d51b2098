// Text drawn with its colour codes: the bytes of the \c escapes inside a
// text pick entries of a colour table (a profile's fontColors), \cr returns
// to the text's own colour and \cp / \co keep and restore one. The markup
// text and the message log draw through here. See guiControls.h.
#pragma once

#include "dgl/gSurface.h"
#include "math/color.h"
#include "math/mPoint.h"

class GFont;

namespace guiColorText
{
/// The colour a run of text is drawn in, carried from one run to the next.
struct ColorState
{
   static constexpr U32 KeptColors = 8;

   /// The text's own colour (what \cr returns to).
   ColorI base{255, 255, 255, 255};
   ColorI current{255, 255, 255, 255};
   ColorI kept[KeptColors] = {};
   U32 keptCount = 0;
   /// Multiplies the alpha of every colour drawn.
   F32 alpha = 1;

   /// base and current become color; nothing kept.
   void reset(const ColorI& color);
   /// Applies one colour code (an action of Con::colorCodeAction) with table.
   void apply(S32 action, const ColorI* table);
   /// current with its alpha multiplied by alpha.
   ColorI drawn() const;
};

/// Draws count units at position in state.current. With a table, colour
/// codes change the state as they come; without one they are drawn like any
/// other character (fonts map none of them). Answers the advance.
F32 draw(GFont* font, const Point2F& position, const UTF16* units, U32 count, ColorState& state,
         const ColorI* table, const TextDrawStyle* style = nullptr);
} // namespace guiColorText
