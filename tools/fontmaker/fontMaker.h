// The font maker: renders a TrueType or OpenType font through FreeType into
// the engine's glyph-sheet fonts, a ".fnt" descriptor (AngelCode text
// layout) and its page PNGs per face, size and style.
//
// Files, for face F, style suffix S (" Bold", " Italic", " Bold Italic" or
// "") and size N, in the output folder:
//   "F S N.fnt" (spaces as written: "Arial Bold 14.fnt") and its pages
//   "F S N_0.png", "F S N_1.png", ... (greyscale coverage, read as Alpha);
//   with `family`, "F S.fnt" too: the descriptor of the first size, the
//   font GFont::create scales when the asked-for size is not on disk.
// The descriptor names its pages by file name only: the engine looks for
// them in "$fontPath", so the pages live beside the descriptor.
//
// Sizes are pixel sizes (the em square); the line height and baseline are
// the face's own, rounded up. A style the font file lacks is made by
// FreeType: bold by emboldening the outlines, italic by slanting them.
//
// Every file goes through the engine's write-confinement check: the output
// folder must lie in the working directory's tree or the user folder (a
// relative folder means the user folder, as for every engine write).
#pragma once

#include <string>
#include <vector>

#include "platform/types.h"

struct FontMakerOptions
{
   /// The font file of the regular style (and of every style without its own file).
   std::string fontFile;
   /// Used for the bold styles when given.
   std::string boldFontFile;
   /// The face name written into the descriptors and file names.
   std::string face;
   std::vector<U32> sizes;
   /// Bit 0 bold, bit 1 italic; each makes its own files.
   std::vector<U32> styles = {0};
   /// Inclusive ranges of Unicode code points (at most U+FFFF).
   struct Range
   {
      U32 first;
      U32 last;
   };
   std::vector<Range> ranges = {{32, 126}};
   std::string outputFolder;
   bool family = false;
   /// Side of the square page PNGs (a power of two, 64 to 4096).
   U32 pageSize = 256;
};

/// Makes every file; false with the reason in error. written receives the
/// paths made, in order.
bool makeFonts(const FontMakerOptions& options, std::string& error, std::vector<std::string>* written = nullptr);

/// Parses the command line (without the program name) into options; false
/// with the reason in error. help is set for --help (options then unused).
bool parseFontMakerArguments(const std::vector<std::string>& arguments, FontMakerOptions& options, bool& help,
                             std::string& error);

/// The --help text.
const char* fontMakerUsage();
