// A font made by our font maker, for the benchmarks and fuzz targets that
// link it (header only: fontmaker_lib is theirs to link).
#pragma once

#include <string>

#include "fontMaker.h"

namespace testSupport
{
/// Makes face at size from fontFile (code points first..last) into folder
/// (under the user folder); false with the reason in error.
inline bool makeFixtureFont(const char* fontFile, const std::string& folder, const char* face, U32 size, U32 first,
                            U32 last, std::string& error)
{
   FontMakerOptions options;
   options.fontFile = fontFile;
   options.face = face;
   options.sizes = {size};
   options.styles = {0};
   options.ranges = {{first, last}};
   options.outputFolder = folder;
   return makeFonts(options, error);
}
} // namespace testSupport
