// Outlines of the description's shapes and of a font's glyphs, and their
// shape records.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "swfWriter.h"

namespace swfmaker
{
constexpr S32 Twips = 20;

struct Point
{
   F64 x, y;
};

/// One closed outline: moves to the first point, then straight or curved edges.
struct Outline
{
   struct Edge
   {
      bool curve;
      Point control, anchor;
   };
   Point start;
   std::vector<Edge> edges;
   U32 fill = 0, line = 0;
};

S32 twips(F64 pixels);

/// Writes outlines as shape records (coordinates in twips): a style change
/// with a move to each outline's start, then its edges, then the end record.
void writeRecords(BitWriter& out, const std::vector<Outline>& outlines, U32 fillBits, U32 lineBits, bool glyph);
/// Pixels in, twips out.
Outline rectOutline(F64 x, F64 y, F64 w, F64 h);
/// Eight quadratic curves.
Outline circleOutline(F64 cx, F64 cy, F64 r);

/// A font's glyphs for a movie: their shape records, in order of the characters.
struct FontInfo
{
   std::map<U32, U32> indexOf;
   /// Em units (1024 a line height) per glyph.
   std::vector<F64> advances;
   std::vector<std::vector<U8>> shapes;
};

/// UTF-8 to code points.
std::vector<U32> codePoints(const std::string& text);
/// The glyphs of the characters (each once) from an outline font file, in a
/// 1024-unit em square; false with error.
bool readGlyphs(const std::string& fontFile, const std::string& characters, FontInfo& out, std::string& error);
} // namespace swfmaker
