// The swf folder: the game's own player of Flash (SWF) movies, in the
// player's own naming (namespace gameswf). The host (engine/gui/game:
// GuiFlash and its adapters) registers its hooks and handlers, then loads
// movies, advances and draws them, and talks to their scripts.
//
// Concepts:
// - The interface (swf/gameswf.h): plain values (rgba, matrix, cxform,
//   rect, image), the counted objects, the host's render_handler and
//   sound_handler, tu_file (a file over the host's callbacks), the hooks
//   (log, fsCommand, file opener, mouse hide and show, clock, text to
//   number), movie_definition (a parsed movie) and movie_root (a running one).
// - The reader (swfReader.cpp over swfStream.h): a subset of the format,
//   plain or zlib-compressed: ShowFrame, SetBackgroundColor, FrameLabel,
//   DefineShape 1-3 (solid and bitmap fills, gradients in their first
//   colour, straight and curved edges), PlaceObject2 and RemoveObject(2)
//   (matrix, colour transform, name, clip depth), DefineBitsLossless 1-2,
//   DefineSprite, DefineFont with DefineText(2), DefineSound (16-bit and
//   8-bit samples handed over as 16-bit, the handler's format 7; other
//   formats as they are), StartSound and DoAction. Other tags are skipped.
//   The format's codes (tags, actions, pushed value types) are in
//   swf/swfFormat.h, which swfmaker writes movies with too.
// - Characters and timelines (swfDefinition.h): the definition owns every
//   character; the root and each sprite have a timeline of frames, each a
//   list of control tags.
// - Shapes (swfShape.h, swfTessellator.h): edges flattened and tessellated
//   once into a mesh set (triangles per fill style, line strips) on first
//   display, or read from the cache; drawn only through the render handler.
//   Texts draw their glyphs from one alpha image per font (swfText.cpp).
// - The cache (swfCache.cpp): "gsc", version 8, a record per character (a
//   shape's mesh sets), -1. A cache that does not fit its movie is refused
//   whole and the movie tessellates itself.
// - A running movie (swfMovie.h): clips with display lists, frame steps by
//   the frame rate, gotos, masks by clip depth, sounds through the sound
//   handler, variables by dotted path.
// - Scripts (swfAction.h): stop, play, goto frame or label, push, get and
//   set variable and member, arithmetic and comparisons, jumps, functions
//   the host may call, "FSCommand:" URLs to the host, Mouse.hide/show,
//   Key.isDown/getCode and get time.
//
// Rules:
// - Movie and cache files are outside input: every count and offset is
//   checked against the bytes left; a refused file is logged through the
//   host's log callback and gives no definition (a refused cache gives a
//   definition without cached data). Scripts run with bounded steps, stack,
//   calls and string lengths.
// - Main thread only; the player allocates while it loads and runs
//   scripts, never while it draws an unchanged frame.
#pragma once

#include "swf/gameswf.h"
