/*
 * Cuts a UTF-16 text at its colour codes and draws the runs between them, each in the colour that
 * the codes before it left. The loop in draw finds the codes, apply changes the state and drawn
 * gives the colour of a run. The caller owns the state, so a colour picked in one call still holds
 * in the next.
 */
#include "gui/controls/guiColorText.h"

#include "console/console.h"
#include "gui/controls/guiWidgetSupport.h"

namespace guiColorText
{
void ColorState::reset(const ColorI& color)
{
   base = current = color;
   keptCount = 0;
}

void ColorState::apply(S32 action, const ColorI* table)
{
   if (action >= 0 && action < Con::ColorCodeReset)
      current = table[action];
   else if (action == Con::ColorCodeReset)
      current = base;
   else if (action == Con::ColorCodePush)
   {
      // A text keeping more colours than this forgets the oldest.
      if (keptCount == KeptColors)
      {
         // With eight kept, entries 1 to 7 move down to 0 to 6 and the count drops to 7, so the
         // store below stays inside the array.
         for (U32 i = 1; i < KeptColors; ++i)
            kept[i - 1] = kept[i];
         --keptCount;
      }
      kept[keptCount++] = current;
   }
   else if (action == Con::ColorCodePop && keptCount > 0)
      current = kept[--keptCount];
}

ColorI ColorState::drawn() const
{
   ColorI color = current;
   color.alpha = guiWidget::channelByte(F64(color.alpha) * F64(alpha));
   return color;
}

F32 draw(GFont* font, const Point2F& position, const UTF16* units, U32 count, ColorState& state,
         const ColorI* table, const TextDrawStyle* style)
{
   if (!font || !units)
      return 0;
   F32 x = position.x;
   U32 runStart = 0;
   auto drawRun = [&](U32 end) {
      if (end > runStart)
      {
         const ColorI color = state.drawn();
         x += F32(GSurface::drawTextN16(font, {x, position.y}, units + runStart, end - runStart, &color, style));
      }
   };
   for (U32 i = 0; i < count && units[i]; ++i)
   {
      const S32 action = table ? Con::colorCodeAction(units[i]) : Con::NotAColorCode;
      if (action == Con::NotAColorCode)
         continue;
      // The pending run goes out before apply changes the colour it must be drawn in.
      drawRun(i);
      state.apply(action, table);
      runStart = i + 1;
   }
   U32 end = runStart;
   while (end < count && units[end])
      ++end;
   drawRun(end);
   return x - position.x;
}
} // namespace guiColorText
