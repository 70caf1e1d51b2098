// The text description swfmaker turns into a movie: one command a line,
// "#" starts a comment, texts go in double quotes (\" and \\ inside),
// positions and sizes in pixels, colours as 0..255 numbers.
//
//   movie WIDTH HEIGHT [rate FPS] [version N] [compressed]
//   background R G B
//   shape ID                                   (until "end")
//     fill R G B [A]                           fill styles, numbered from 1
//     bitmapfill BITMAP_ID [clip|repeat] [at X Y] [scale SX SY]
//     line WIDTH R G B [A]                     line styles, numbered from 1
//     rect X Y W H [fill N] [line N]
//     circle CX CY R [fill N] [line N]
//     polygon X Y X Y ... [fill N] [line N]    (closed)
//   image ID FILE.png                          DefineBitsLossless(2)
//   font ID FILE.ttf "CHARACTERS"              glyph outlines by FreeType
//   text ID font FONT_ID size PX color R G B at X Y "TEXT"
//   sound ID FILE.wav                          16-bit samples at 5512, 11025, 22050 or 44100 Hz
//   sprite ID ... end                          its own frames (frame commands only)
//   frame [label NAME]                         starts the next frame
//   place DEPTH ID [at X Y] [scale SX SY] [name NAME] [clip DEPTH] [alpha A]
//         [cxform MR MG MB MA AR AG AB AA]
//   move DEPTH [at X Y] [scale SX SY] [alpha A]
//   remove DEPTH
//   startsound ID [loops N] [stop]
//   actions ... end                            the frame's actions, one a line:
//     stop, play, nextframe, prevframe, goto FRAME, gotolabel NAME,
//     push VALUE..., pop, dup, swap, getvar, setvar, getmember, setmember,
//     definelocal, callfunction, callmethod, return, trace, gettime,
//     add, subtract, multiply, divide, modulo, less, equals, not, and, or,
//     stringadd, constants "A" "B"...,
//     set NAME VALUE, fscommand COMMAND "ARGUMENTS", mouse hide|show,
//     label NAME, jump NAME, if NAME, function NAME [PARAM...] ... endfunction,
//     raw HEX... (bytes as they are)
//   VALUE: "text", a number, true, false, null, undefined.
// File names are relative to the description's folder.
#pragma once

#include <string>
#include <vector>

#include "platform/types.h"

namespace swfmaker
{
/// The movie of a description; false with error ("line N: reason").
bool buildMovie(const std::string& description, const std::string& folder, std::vector<U8>& out,
                std::string& error);
/// Action lines as action records (ending in the end record); false with error.
bool assembleActions(const std::vector<std::string>& lines, std::vector<U8>& out, std::string& error);
} // namespace swfmaker
