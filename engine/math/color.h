// Colours: bytes (ColorI) and floats (ColorF), in the order red, green,
// blue, alpha.
#pragma once

#include "platform/types.h"

class ColorI
{
public:
   U8 red = 0;
   U8 green = 0;
   U8 blue = 0;
   U8 alpha = 255;

   bool operator==(const ColorI& o) const
   {
      return red == o.red && green == o.green && blue == o.blue && alpha == o.alpha;
   }
};

class ColorF
{
public:
   F32 red = 0;
   F32 green = 0;
   F32 blue = 0;
   F32 alpha = 1;

   bool operator==(const ColorF& o) const
   {
      return red == o.red && green == o.green && blue == o.blue && alpha == o.alpha;
   }
};
