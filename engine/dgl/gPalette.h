// GPalette: the 256-colour table of a palettized bitmap.
#pragma once

#include "math/color.h"
#include "platform/types.h"

class GPalette
{
public:
   static constexpr U32 ColorCount = 256;

   /// 0: the table is uploaded as RGB; any other value: as RGBA.
   U32 paletteType = 0;
   ColorI colors[ColorCount];

   GPalette() = default;
   GPalette(const GPalette&) = default;
   GPalette& operator=(const GPalette&) = default;
   virtual ~GPalette() = default;
};
