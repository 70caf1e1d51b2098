// GPalette: the 256-colour table of a palettized bitmap.
#pragma once

#include "math/color.h"
#include "platform/types.h"

class BoundedReader;
class FileOutput;
class Stream;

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

   /// The palette block of ".dbm" and ".bm8": a u32 (written as 1, ignored
   /// when read), the type, 256 colours of red, green, blue, alpha bytes.
   /// True when all of it was read or written; a short block is reported.
   bool read(Stream& stream);
   bool write(Stream& stream) const;
   /// The same inside a file being read or built (nothing printed).
   bool readBlock(BoundedReader& reader);
   void writeBlock(FileOutput& output) const;

   /// The RIFF palette file: "RIFF", 1040, "PAL ", "data", 1028, version
   /// 0x0300, 256 entries of red, green, blue, flags. A file may also start
   /// at "PAL ". Reading sets every alpha to 0 and the type to 0; writing
   /// stores the alphas as the flags.
   bool readRiffPalette(Stream& stream);
   bool writeRiffPalette(Stream& stream) const;
   /// The same on a file opened for reading or writing; false when it does not open.
   bool readRiffPalette(const char* fileName);
   bool writeRiffPalette(const char* fileName) const;
};
