/*
 * Stores and loads a 256-entry colour table in two layouts, a plain block and a RIFF palette file.
 * Reads take their bytes through a BoundedReader into a local array and change the palette only
 * once everything has arrived, so a failed read leaves it as it was. The inner readers just return
 * false; the stream-level functions around them print the damage report. Writes build all the
 * bytes in a FileOutput first and then hand them to the stream.
 */
#include "dgl/gPalette.h"

#include "core/fileStream.h"
#include "dgl/fileBytes.h"

namespace
{
// The first letter goes in the lowest byte, so "RIFF" is 0x46464952.
constexpr U32 fourCC(char a, char b, char c, char d) { return U32(U8(a)) | U32(U8(b)) << 8 | U32(U8(c)) << 16 | U32(U8(d)) << 24; }

constexpr U32 RiffTag = fourCC('R', 'I', 'F', 'F');
constexpr U32 PaletteFormTag = fourCC('P', 'A', 'L', ' ');
constexpr U32 DataTag = fourCC('d', 'a', 't', 'a');
// Counts what follows the size field: three 4-byte fields (form tag, data tag, chunk size) and the
// 1028-byte chunk, 12 + 1028.
constexpr U32 RiffSize = 1040;
// Version and count take 2 bytes each, the colours 256 * 4: 4 + 1024.
constexpr U32 DataChunkSize = 1028;
constexpr U16 PaletteVersion = 0x0300;

bool readColors(BoundedReader& reader, ColorI (&colors)[GPalette::ColorCount])
{
   const U8* bytes = reader.take(GPalette::ColorCount * 4);
   if (!bytes)
      return false;
   for (U32 i = 0; i < GPalette::ColorCount; i++, bytes += 4)
      colors[i] = {bytes[0], bytes[1], bytes[2], bytes[3]};
   return true;
}

void writeColors(FileOutput& output, const ColorI (&colors)[GPalette::ColorCount])
{
   for (const ColorI& c : colors)
   {
      output.putU8(c.red);
      output.putU8(c.green);
      output.putU8(c.blue);
      output.putU8(c.alpha);
   }
}

bool refusePalette(const BoundedReader& reader, const char* fileName = nullptr)
{
   reportDamaged("Palette", fileName, reader);
   return false;
}

bool readRiff(BoundedReader& reader, GPalette& palette)
{
   U32 first, second;
   if (!reader.readU32(first) || !reader.readU32(second))
      return false;
   U32 form = first;
   // After a RIFF tag, second held the file size, so form and second are read again. A file
   // starting at "PAL " already has both in place.
   if (first == RiffTag && (!reader.readU32(form) || !reader.readU32(second)))
      return false;
   if (form != PaletteFormTag)
      return reader.fail("it is not a RIFF palette");
   U32 chunkSize, versionAndCount;
   ColorI read[GPalette::ColorCount];
   if (!reader.readU32(chunkSize) || !reader.readU32(versionAndCount) || !readColors(reader, read))
      return false;
   for (U32 i = 0; i < GPalette::ColorCount; i++)
      palette.colors[i] = {read[i].red, read[i].green, read[i].blue, 0};
   palette.paletteType = 0;
   return true;
}

bool readRiffFrom(Stream& stream, GPalette& palette, const char* fileName)
{
   FileInput input(stream);
   // The report runs only when reading failed, and its false becomes the result.
   return readRiff(input.reader(), palette) || refusePalette(input.reader(), fileName);
}
} // namespace

bool GPalette::readBlock(BoundedReader& reader)
{
   U32 ignored, type;
   ColorI read[ColorCount];
   if (!reader.readU32(ignored) || !reader.readU32(type) || !readColors(reader, read))
      return false;
   paletteType = type;
   for (U32 i = 0; i < ColorCount; i++)
      colors[i] = read[i];
   return true;
}

void GPalette::writeBlock(FileOutput& output) const
{
   output.putU32(1);
   output.putU32(paletteType);
   writeColors(output, colors);
}

bool GPalette::read(Stream& stream)
{
   FileInput input(stream);
   return readBlock(input.reader()) || refusePalette(input.reader());
}

bool GPalette::write(Stream& stream) const
{
   FileOutput output;
   writeBlock(output);
   return output.writeTo(stream);
}

bool GPalette::readRiffPalette(Stream& stream) { return readRiffFrom(stream, *this, nullptr); }

bool GPalette::writeRiffPalette(Stream& stream) const
{
   FileOutput output;
   output.putU32(RiffTag);
   output.putU32(RiffSize);
   output.putU32(PaletteFormTag);
   output.putU32(DataTag);
   output.putU32(DataChunkSize);
   output.putU16(PaletteVersion);
   output.putU16(U16(ColorCount));
   writeColors(output, colors);
   return output.writeTo(stream);
}

bool GPalette::readRiffPalette(const char* fileName)
{
   FileStream stream;
   return fileName && stream.open(fileName, File::FileRead) && readRiffFrom(stream, *this, fileName);
}

bool GPalette::writeRiffPalette(const char* fileName) const
{
   FileStream stream;
   // The flush counts towards the result, so a failure to push out buffered bytes also returns
   // false.
   return fileName && stream.open(fileName, File::FileWrite) && writeRiffPalette(stream) && stream.flush();
}
