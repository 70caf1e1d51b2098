/*
 * Turns the text of a movie description into the bytes of the movie. The text is split into lines,
 * and a builder walks them once, sharing one line position with the commands that span several
 * lines. Definitions such as shapes, fonts and sprites are collected apart from the main
 * timeline's tags and written ahead of them, so a character is defined before a frame shows it.
 * Fonts are also kept in memory, because a text needs their glyph numbers and advances, and so
 * must come after its font. The first command to fail stores a reason in the caller's error string
 * and ends the build.
 */
#include "swfDescription.h"

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <sstream>

#include "audio/wavFile.h"
#include "core/boundedReader.h"
#include "core/fileStream.h"
#include "dgl/gBitmap.h"
#include "swf/swfFormat.h"
#include "swfActions.h"
#include "swfOutlines.h"
#include "swfWriter.h"

namespace swfmaker
{
namespace
{
using namespace gameswf::format;

// ---- the builder ---------------------------------------------------------------------------------

/// The tags of one timeline (the movie's or a sprite's) and its frames.
struct TimelineTags
{
   std::vector<Tag> tags;
   // Frames already ended by a ShowFrame tag; a frame still open is not counted.
   U32 frames = 0;
   // True once a frame has been started, by a frame command or by content placed without one. It
   // tells the next frame command, and the end of the timeline, that a ShowFrame is still owed.
   bool open = false;
   void showFrame()
   {
      tags.push_back(Tag{TagShowFrame, {}});
      frames++;
   }
};

// Holds the state of one build. The header, definitions and fonts are not reset by build(), so
// each movie needs its own object, and the error string must outlive it.
class Builder
{
public:
   Builder(const std::string& folder, std::string& error) : mFolder(folder), mError(error) {}

   // Runs the top-level commands, then joins the two tag lists. The position is a member because
   // shape, sprite and actions consume further lines and leave it on their closing line, which the
   // loop's increment then passes. The output is assigned only when every command has succeeded.
   bool build(const std::vector<Line>& lines, std::vector<U8>& out)
   {
      TimelineTags root;
      for (mAt = 0; mAt < lines.size(); mAt++)
      {
         const Line& line = lines[mAt];
         if (line.size() == 0)
            continue;
         if (!command(lines, line, root, false))
            return false;
      }
      // No later frame command ends the last frame, so it is ended here, and a description without
      // frames still gets one. For frame, place, frame, place, the second frame command ends the
      // first frame and this line ends the second, giving a count of 2.
      if (root.open || root.frames == 0)
         root.showFrame();
      mHeader.frameCount = root.frames;
      mDefinitions.insert(mDefinitions.end(), root.tags.begin(), root.tags.end());
      out = writeMovie(mHeader, mDefinitions);
      return true;
   }

private:
   bool fail(const Line& line, const std::string& reason)
   {
      mError = "line " + std::to_string(line.number) + ": " + reason;
      return false;
   }

   // An index past the end of the line fails like a wrong word, so callers need no size check
   // before it. A failure also sets the error text; callers that only probe for an option go on
   // and either succeed or replace it.
   bool number(const Line& line, size_t i, F64& out)
   {
      if (i >= line.size() || !toNumber(line[i], out))
         return fail(line, "a number is missing or wrong");
      return true;
   }

   // The range is tested before the conversion, so the value fits 16 bits. A fraction is dropped:
   // 2.7 becomes 2.
   bool id(const Line& line, size_t i, U16& out)
   {
      F64 v = 0;
      if (!number(line, i, v) || v < 1 || v > 65534)
         return fail(line, "an id is from 1 to 65534");
      out = U16(v);
      return true;
   }

   // Reads three or four consecutive words starting at i. Without alpha the fourth byte is 255, so
   // callers can write all four parts either way.
   bool color(const Line& line, size_t i, bool alpha, U8 out[4])
   {
      out[3] = 255;
      for (size_t c = 0; c < (alpha ? 4u : 3u); c++)
      {
         F64 v = 0;
         if (!number(line, i + c, v) || v < 0 || v > 255)
            return fail(line, "a colour part is from 0 to 255");
         out[c] = U8(v);
      }
      return true;
   }

   std::string path(const std::string& name) const
   {
      // A name starting with a slash is used as it stands; otherwise folder "/movies" and name
      // "a.png" give "/movies/a.png".
      return name.empty() || name[0] == '/' || mFolder.empty() ? name : mFolder + "/" + name;
   }

   /// A frame command inside a timeline; definitions only at the top.
   bool command(const std::vector<Line>& lines, const Line& line, TimelineTags& timeline, bool inSprite)
   {
      const std::string& word = line[0];
      if (word == "frame")
      {
         // A frame command ends the frame before it, since ShowFrame has to follow that frame's
         // content. At the first command nothing is open, so no empty frame is written.
         if (timeline.open)
            timeline.showFrame();
         timeline.open = true;
         if (line.is(1, "label") && line.size() == 3)
         {
            BitWriter body;
            body.string(line[2]);
            timeline.tags.push_back(Tag{TagFrameLabel, body.bytes});
         }
         return true;
      }
      if (word == "place" || word == "move" || word == "remove" || word == "startsound" || word == "actions")
      {
         // Content ahead of any frame command opens a frame by itself; a later frame command then
         // ends that one and starts the next.
         timeline.open = true;
         BitWriter body;
         U16 code = 0;
         if (word == "actions")
         {
            mAt++;
            // The assembler advances mAt itself through the reference and leaves it on the "end"
            // line.
            ActionAssembler assembler(lines, mAt, mError);
            if (!assembler.block("end", body))
               return false;
            // Assembling also succeeds when the lines run out, so a missing "end" shows only in
            // the position.
            if (mAt >= lines.size())
               return fail(line, "actions has no end");
            body.u8(0);
            code = TagDoAction;
         }
         else if (!(word == "remove" ? remove(line, body, code) : word == "startsound" ? startSound(line, body, code)
                                                                                      : place(line, body, code)))
            return false;
         timeline.tags.push_back(Tag{code, body.bytes});
         return true;
      }
      // Everything below either defines a character or sets up the movie, so this test has to stay
      // ahead of those commands. It also keeps a sprite from being defined inside another.
      if (inSprite)
         return fail(line, "only frame commands belong in a sprite");
      if (word == "movie")
         return movie(line);
      if (word == "background")
      {
         // This tag goes into the timeline, not among the definitions, and does not open a frame.
         U8 c[4];
         if (!color(line, 1, false, c))
            return false;
         BitWriter body;
         body.u8(c[0]), body.u8(c[1]), body.u8(c[2]);
         timeline.tags.push_back(Tag{TagSetBackgroundColor, body.bytes});
         return true;
      }
      if (word == "shape")
         return shape(lines, line);
      if (word == "image")
         return image(line);
      if (word == "font")
         return font(line);
      if (word == "text")
         return text(line);
      if (word == "sound")
         return sound(line);
      if (word == "sprite")
         return sprite(lines, line);
      return fail(line, "unknown command \"" + word + "\"");
   }

   bool movie(const Line& line)
   {
      F64 w = 0, h = 0;
      if (!number(line, 1, w) || !number(line, 2, h) || w < 1 || h < 1 || w > 4000 || h > 4000)
         return fail(line, "movie WIDTH HEIGHT, 1 to 4000 pixels");
      mHeader.width = U32(w), mHeader.height = U32(h);
      for (size_t i = 3; i < line.size(); i++)
      {
         F64 v = 0;
         if (line.is(i, "rate") && number(line, ++i, v) && v > 0 && v < 120)
            mHeader.frameRate = F32(v);
         else if (line.is(i, "version") && number(line, ++i, v) && v >= 1 && v <= 40)
            mHeader.version = U8(v);
         else if (line.is(i, "compressed"))
            mHeader.compressed = true;
         else
            return fail(line, "movie options are rate FPS, version N and compressed");
      }
      return true;
   }

   // Reads lines up to "end", gathering fill styles, line styles and outlines separately. The
   // shape's bounds and the style counts are written ahead of the styles and outlines, so nothing
   // can be emitted until the whole block has been read.
   bool shape(const std::vector<Line>& lines, const Line& head)
   {
      U16 shapeId = 0;
      if (!id(head, 1, shapeId))
         return false;
      BitWriter fills, strokes;
      U32 fillCount = 0, lineCount = 0;
      std::vector<Outline> outlines;
      for (mAt++; mAt < lines.size() && !lines[mAt].is(0, "end"); mAt++)
      {
         const Line& line = lines[mAt];
         if (line.size() == 0)
            continue;
         const std::string& word = line[0];
         U8 c[4];
         if (word == "fill")
         {
            // "fill R G B" is four words, so a fifth means that alpha was given.
            if (!color(line, 1, line.size() > 4, c))
               return false;
            fills.u8(0x00);
            for (int i = 0; i < 4; i++)
               fills.u8(c[i]);
            fillCount++;
         }
         else if (word == "bitmapfill")
         {
            U16 bitmap = 0;
            if (!id(line, 1, bitmap))
               return false;
            bool clip = true;
            F64 x = 0, y = 0, sx = 1, sy = 1;
            for (size_t i = 2; i < line.size(); i++)
               if (line.is(i, "clip") || line.is(i, "repeat"))
                  clip = line.is(i, "clip");
               else if (line.is(i, "at") && number(line, i + 1, x) && number(line, i + 2, y))
                  i += 2;
               else if (line.is(i, "scale") && number(line, i + 1, sx) && number(line, i + 2, sy))
                  i += 2;
               else
                  return fail(line, "bitmapfill ID [clip|repeat] [at X Y] [scale SX SY]");
            fills.u8(clip ? 0x41 : 0x40);
            fills.u16(bitmap);
            // The matrix maps bitmap pixels to the shape's units, twips, hence the factor even at
            // scale 1: one bitmap pixel then covers one movie pixel.
            fills.matrix(F32(sx * Twips), 0, 0, F32(sy * Twips), twips(x), twips(y));
            fillCount++;
         }
         else if (word == "line")
         {
            F64 width = 0;
            // The width takes one more word than a fill has, so here alpha is present from the
            // sixth word on.
            if (!number(line, 1, width) || !color(line, 2, line.size() > 5, c))
               return false;
            strokes.u16(U32(twips(width)));
            for (int i = 0; i < 4; i++)
               strokes.u8(c[i]);
            lineCount++;
         }
         else if (word == "rect" || word == "circle" || word == "polygon")
         {
            // Style choices may stand anywhere among the coordinates, so the plain numbers are
            // collected first and counted afterwards. "rect 0 0 10 5 fill 1" leaves four values
            // and fill 1.
            std::vector<F64> values;
            U32 fill = 0, stroke = 0;
            for (size_t i = 1; i < line.size(); i++)
            {
               F64 v = 0;
               if ((line.is(i, "fill") || line.is(i, "line")) && number(line, i + 1, v))
               {
                  (line.is(i, "fill") ? fill : stroke) = U32(v);
                  i++;
               }
               else if (number(line, i, v))
                  values.push_back(v);
               else
                  return false;
            }
            // Styles are numbered from 1 in the order they are declared, and 0 means none. With
            // one fill declared so far, fill 1 passes and fill 2 is refused, even if a second one
            // is declared further down.
            if (fill > fillCount || stroke > lineCount)
               return fail(line, "no such fill or line style (yet)");
            Outline o;
            if (word == "rect" && values.size() == 4)
               o = rectOutline(values[0], values[1], values[2], values[3]);
            else if (word == "circle" && values.size() == 3)
               o = circleOutline(values[0], values[1], values[2]);
            else if (word == "polygon" && values.size() >= 6 && values.size() % 2 == 0)
            {
               o.start = {values[0] * Twips, values[1] * Twips};
               // The loop includes i equal to the size, and the remainder wraps that step to the
               // first point, which closes the polygon. A triangle has 6 values: i is 2, 4 and 6,
               // and 6 % 6 = 0 adds the third edge back to the start.
               for (size_t i = 2; i <= values.size(); i += 2)
               {
                  const size_t at = i % values.size();
                  o.edges.push_back({false, {}, {values[at] * Twips, values[at + 1] * Twips}});
               }
            }
            else
               return fail(line, "rect X Y W H, circle CX CY R or polygon X Y X Y X Y...");
            o.fill = fill, o.line = stroke;
            outlines.push_back(o);
         }
         else
            return fail(line, "a shape holds fill, bitmapfill, line, rect, circle and polygon");
      }
      if (mAt >= lines.size())
         return fail(head, "shape has no end");
      // The limits start inverted so that the first point replaces all four.
      F64 minX = 1e9, minY = 1e9, maxX = -1e9, maxY = -1e9;
      for (const Outline& o : outlines)
      {
         auto grow = [&](const Point& p) {
            minX = std::min(minX, p.x), maxX = std::max(maxX, p.x), minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
         };
         grow(o.start);
         for (const Outline::Edge& e : o.edges)
            grow(e.anchor), grow(e.control);
      }
      // Without outlines the limits are still inverted, so they are set to an empty rectangle
      // before being written.
      if (outlines.empty())
         minX = minY = maxX = maxY = 0;
      BitWriter body;
      body.u16(shapeId);
      body.rect(S32(minX), S32(maxX), S32(minY), S32(maxY));
      // A count below 255 takes one byte; 255 is an escape that announces a 16-bit count. 300
      // fills are written as FF 2C 01. The line styles follow the same rule.
      body.u8(fillCount < 255 ? fillCount : 255);
      if (fillCount >= 255)
         body.u16(fillCount);
      body.append(fills.bytes);
      body.u8(lineCount < 255 ? lineCount : 255);
      if (lineCount >= 255)
         body.u16(lineCount);
      body.append(strokes.bytes);
      // Outlines refer to styles by number from 0 up to the count, so the count itself sets the
      // bit width: three fills need the numbers 0 to 3, which is two bits.
      writeRecords(body, outlines, BitWriter::unsignedBits(fillCount), BitWriter::unsignedBits(lineCount), false);
      mDefinitions.push_back(Tag{TagDefineShape3, body.bytes});
      return true;
   }

   // Reads a PNG, turns its pixels into four bytes each, alpha first, and stores them compressed
   // by zlib.
   bool image(const Line& line)
   {
      U16 imageId = 0;
      if (line.size() != 3 || !id(line, 1, imageId))
         return fail(line, "image ID FILE.png");
      FileStream stream;
      GBitmap bitmap;
      if (!stream.open(path(line[2]).c_str(), File::FileRead) || !BitmapReadPng(bitmap, stream))
         return fail(line, "cannot read the PNG " + path(line[2]));
      const bool alpha = bitmap.internalFormat == TextureFormat::RGBA;
      if (!alpha && bitmap.internalFormat != TextureFormat::RGB)
         return fail(line, "the PNG is neither RGB nor RGBA");
      std::vector<U8> pixels;
      const U8* bits = bitmap.getBits();
      for (U32 i = 0; i < bitmap.width * bitmap.height; i++)
      {
         const U8* p = bits + i * (alpha ? 4 : 3);
         // An RGB image gets alpha 255, which leaves its colours unchanged below. With alpha 128 a
         // red of 200 becomes 200 * 128 / 255 = 100; the product is computed as int, so it does
         // not wrap at 8 bits.
         const U8 a = alpha ? p[3] : 255;
         // The file keeps colours premultiplied by alpha.
         pixels.insert(pixels.end(), {a, U8(p[0] * a / 255), U8(p[1] * a / 255), U8(p[2] * a / 255)});
      }
      // compressBound gives the worst-case size, so the buffer has room for any result. compress2
      // then replaces packedSize with the size used, and the resize cuts off the rest.
      uLongf packedSize = compressBound(uLong(pixels.size()));
      std::vector<U8> packed(packedSize);
      compress2(packed.data(), &packedSize, pixels.data(), uLong(pixels.size()), 9);
      packed.resize(packedSize);
      BitWriter body;
      body.u16(imageId);
      body.u8(5);
      body.u16(bitmap.width);
      body.u16(bitmap.height);
      body.append(packed);
      // Both kinds of image share the pixel layout above; only the tag says whether alpha counts.
      mDefinitions.push_back(Tag{alpha ? TagDefineBitsLossless2 : TagDefineBitsLossless, body.bytes});
      return true;
   }

   bool font(const Line& line)
   {
      U16 fontId = 0;
      if (line.size() != 4 || !id(line, 1, fontId))
         return fail(line, "font ID FILE.ttf \"CHARACTERS\"");
      FontInfo info;
      std::string reason;
      if (!readGlyphs(path(line[2]), line[3], info, reason))
         return fail(line, reason);
      BitWriter body;
      body.u16(fontId);
      // Offsets are measured from the start of the offset table, so the first glyph lies just
      // behind its two bytes per glyph. Three glyphs of 10, 12 and 8 bytes get the offsets 6, 16
      // and 28.
      U32 offset = U32(info.shapes.size() * 2);
      for (const auto& s : info.shapes)
      {
         body.u16(offset);
         offset += U32(s.size());
      }
      for (const auto& s : info.shapes)
         body.append(s);
      // Moving empties info, so this has to come after its shapes have been written. text() looks
      // up glyph numbers and advances here.
      mFonts[fontId] = std::move(info);
      mDefinitions.push_back(Tag{TagDefineFont, body.bytes});
      return true;
   }

   // Sets one line of text in one font, size and colour. Each character becomes a glyph number in
   // the font's table plus an advance, packed in bit fields whose widths are found by a first pass
   // over the whole text.
   bool text(const Line& line)
   {
      U16 textId = 0, fontId = 0;
      F64 size = 0, x = 0, y = 0;
      U8 c[4];
      // The form is fixed at 14 words, with each keyword at a set index and the colour on words 7
      // to 9. The last word must be quoted, which marks it as the text itself.
      if (line.size() != 14 || !id(line, 1, textId) || !line.is(2, "font") || !id(line, 3, fontId) ||
          !line.is(4, "size") || !number(line, 5, size) || !line.is(6, "color") || !color(line, 7, false, c) ||
          !line.is(10, "at") || !number(line, 11, x) || !number(line, 12, y) || !line.quoted.back())
         return fail(line, "text ID font FONT size PX color R G B at X Y \"TEXT\"");
      auto font = mFonts.find(fontId);
      if (font == mFonts.end())
         return fail(line, "no font " + std::to_string(fontId) + " (yet)");
      const std::vector<U32> codes = codePoints(line.words.back());
      // The glyph count is written in a single byte below, hence the upper limit.
      if (codes.empty() || codes.size() > 255)
         return fail(line, "a text has 1 to 255 characters");
      const F64 height = size * Twips;
      std::vector<U32> indices;
      std::vector<S32> advances;
      U32 maxIndex = 0;
      S32 width = 0;
      for (U32 code : codes)
      {
         auto glyph = font->second.indexOf.find(code);
         if (glyph == font->second.indexOf.end())
            return fail(line, "the font lacks U+" + std::to_string(code));
         indices.push_back(glyph->second);
         // Advances are stored for a glyph height of 1024 units and scaled to the text's height in
         // twips. At 12 pixels the height is 240, so an advance of 512 becomes 512 * 240 / 1024 =
         // 120.
         advances.push_back(S32(std::lround(font->second.advances[glyph->second] * height / 1024.0)));
         maxIndex = std::max(maxIndex, glyph->second);
         width += advances.back();
      }
      // All glyphs share one field width, so the widest advance decides it; advances are signed
      // and need room for the sign.
      U32 advanceBits = 1;
      for (S32 a : advances)
         advanceBits = std::max(advanceBits, BitWriter::signedBits(a));
      // At least one bit is kept, even when the only glyph used is number 0.
      const U32 glyphBits = std::max(1u, BitWriter::unsignedBits(maxIndex));
      BitWriter body;
      body.u16(textId);
      // y is the baseline: the bounds reach one text height above it and a quarter below. For y 20
      // and size 12, in twips, that is 400 - 240 = 160 to 400 + 60 = 460.
      body.rect(twips(x), twips(x) + width, twips(y) - S32(height), twips(y) + S32(height / 4));
      body.matrix(1, 0, 0, 1, 0, 0);
      body.u8(glyphBits);
      body.u8(advanceBits);
      body.u8(0x8F);
      body.u16(fontId);
      body.u8(c[0]), body.u8(c[1]), body.u8(c[2]);
      body.s16(twips(x));
      body.s16(twips(y));
      body.u16(U32(height));
      body.u8(U32(indices.size()));
      for (size_t i = 0; i < indices.size(); i++)
      {
         body.ub(indices[i], glyphBits);
         body.sb(advances[i], advanceBits);
      }
      // Glyph entries need not end on a byte boundary, so the last byte is filled up before the
      // zero that ends the text.
      body.flushBits();
      body.u8(0);
      mDefinitions.push_back(Tag{TagDefineText, body.bytes});
      return true;
   }

   // Reads a WAV file and stores it as uncompressed 16-bit samples. Only the four rates in the
   // table can be expressed, and there is no resampling, so other rates are refused.
   bool sound(const Line& line)
   {
      U16 soundId = 0;
      if (line.size() != 3 || !id(line, 1, soundId))
         return fail(line, "sound ID FILE.wav");
      FileStream stream;
      if (!stream.open(path(line[2]).c_str(), File::FileRead))
         return fail(line, "cannot open " + path(line[2]));
      std::vector<U8> bytes(stream.getStreamSize());
      if (!bytes.empty() && !stream.read(U32(bytes.size()), bytes.data()))
         return fail(line, "cannot read " + path(line[2]));
      BoundedReader reader(bytes);
      WavInfo info;
      if (!wavFile::read(reader, info))
         return fail(line, std::string("not a WAV file: ") + reader.reason());
      static const U32 Rates[4] = {5512, 11025, 22050, 44100};
      // 4 lies outside the table and stands for "no match" until a rate is found.
      U32 rateCode = 4;
      for (U32 i = 0; i < 4; i++)
         if (info.rate == Rates[i])
            rateCode = i;
      if (rateCode == 4 || info.channels < 1 || info.channels > 2)
         return fail(line, "a movie's sound is mono or stereo at 5512, 11025, 22050 or 44100 Hz");
      // A frame holds one sample per channel, so 100 stereo frames need 200 samples. The tag below
      // still carries the frame count, not the sample count.
      std::vector<S16> samples(size_t(info.frameCount) * info.channels);
      wavFile::convertToS16(info, samples.data());
      BitWriter body;
      body.u16(soundId);
      // These four fields take 4 + 2 + 1 + 1 = 8 bits, so the frame count after them starts on a
      // byte boundary.
      body.ub(3, 4);
      body.ub(rateCode, 2);
      body.ub(1, 1);
      body.ub(info.channels == 2 ? 1 : 0, 1);
      body.u32(info.frameCount);
      for (S16 v : samples)
         body.u16(U16(v));
      mDefinitions.push_back(Tag{TagDefineSound, body.bytes});
      return true;
   }

   // Builds a nested timeline with the same command() as the main one, restricted to frame
   // commands. An actions block inside consumes its own "end", so the one this loop stops at is
   // the sprite's.
   bool sprite(const std::vector<Line>& lines, const Line& head)
   {
      U16 spriteId = 0;
      if (!id(head, 1, spriteId))
         return false;
      TimelineTags timeline;
      for (mAt++; mAt < lines.size() && !lines[mAt].is(0, "end"); mAt++)
         if (lines[mAt].size() && !command(lines, lines[mAt], timeline, true))
            return false;
      if (mAt >= lines.size())
         return fail(head, "sprite has no end");
      // The same closing rule as for the movie. It must run before the frame count is written
      // below.
      if (timeline.open || timeline.frames == 0)
         timeline.showFrame();
      BitWriter body;
      body.u16(spriteId);
      body.u16(timeline.frames);
      for (const Tag& tag : timeline.tags)
         writeTag(body, tag.code, tag.body);
      writeTag(body, 0, {});
      // The sprite is added once its block is complete, so it stands behind everything defined
      // above it in the description.
      mDefinitions.push_back(Tag{TagDefineSprite, body.bytes});
      return true;
   }

   /// place and move: PlaceObject2.
   bool place(const Line& line, BitWriter& body, U16& code)
   {
      // A move names only a depth and changes what is already there, so it has no character id and
      // its options start one word earlier.
      const bool move = line[0] == "move";
      F64 depth = 0;
      U16 character = 0;
      if (!number(line, 1, depth) || depth < 1 || depth > 65535 || (!move && !id(line, 2, character)))
         return fail(line, move ? "move DEPTH [at X Y] [scale SX SY] [alpha A]" : "place DEPTH ID [options]");
      F64 x = 0, y = 0, sx = 1, sy = 1, alpha = -1, clip = 0;
      F32 multiply[4] = {1, 1, 1, 1};
      S32 add[4] = {0, 0, 0, 0};
      bool hasMatrix = false, hasCxform = false;
      std::string name;
      // Each option steps i over its own operands. When options overlap the later one wins: cxform
      // replaces all eight colour values, while an alpha after it changes only the alpha
      // multiplier.
      for (size_t i = move ? 2 : 3; i < line.size(); i++)
      {
         if (line.is(i, "at") && number(line, i + 1, x) && number(line, i + 2, y))
            hasMatrix = true, i += 2;
         else if (line.is(i, "scale") && number(line, i + 1, sx) && number(line, i + 2, sy))
            hasMatrix = true, i += 2;
         else if (line.is(i, "alpha") && number(line, i + 1, alpha))
            hasCxform = true, multiply[3] = F32(alpha), i++;
         else if (line.is(i, "name") && i + 1 < line.size())
            name = line[++i];
         else if (line.is(i, "clip") && number(line, i + 1, clip))
            i++;
         else if (line.is(i, "cxform") && i + 8 < line.size())
         {
            // The first four numbers multiply red, green, blue and alpha; the next four are added
            // to them and are cut to whole numbers.
            for (int c = 0; c < 8; c++)
            {
               F64 v = 0;
               if (!number(line, i + 1 + c, v))
                  return false;
               if (c < 4)
                  multiply[c] = F32(v);
               else
                  add[c - 4] = S32(v);
            }
            hasCxform = true, i += 8;
         }
         else
            return fail(line, "unknown place option "" + line[i] + """);
      }
      // The flags announce which fields follow. A place always carries a matrix, a move only when
      // at or scale was given, so "move 3 alpha 0.5" gives 0x01 | 0x08 = 0x09 and leaves the
      // position alone, while a bare place gives 0x02 | 0x04 = 0x06.
      const U32 flags = (move ? 0x01 : 0) | (move ? 0 : 0x02) | (hasMatrix || !move ? 0x04 : 0) |
                        (hasCxform ? 0x08 : 0) | (name.empty() ? 0 : 0x20) | (clip > 0 ? 0x40 : 0);
      body.u8(flags);
      body.u16(U32(depth));
      if (!move)
         body.u16(character);
      // The optional fields must keep this order: character, matrix, colour, name, clip depth. A
      // move given only "at" still writes the whole matrix, with scale 1.
      if (flags & 0x04)
         body.matrix(F32(sx), 0, 0, F32(sy), twips(x), twips(y));
      if (hasCxform)
         body.cxform(multiply, add);
      if (!name.empty())
         body.string(name);
      if (clip > 0)
         body.u16(U32(clip));
      code = TagPlaceObject2;
      return true;
   }

   bool remove(const Line& line, BitWriter& body, U16& code)
   {
      F64 depth = 0;
      if (line.size() != 2 || !number(line, 1, depth) || depth < 1 || depth > 65535)
         return fail(line, "remove DEPTH");
      body.u16(U32(depth));
      code = TagRemoveObject2;
      return true;
   }

   bool startSound(const Line& line, BitWriter& body, U16& code)
   {
      U16 soundId = 0;
      if (!id(line, 1, soundId))
         return false;
      F64 loops = 0;
      bool stop = false;
      for (size_t i = 2; i < line.size(); i++)
         if (line.is(i, "loops") && number(line, i + 1, loops) && loops >= 0 && loops <= 65535)
            i++;
         else if (line.is(i, "stop"))
            stop = true;
         else
            return fail(line, "startsound ID [loops N] [stop]");
      body.u16(soundId);
      // The loop count is present only when its flag is set, so both tests must agree: "loops 3"
      // sets 0x04 and adds the count, while "loops 0" writes neither.
      body.u8((stop ? 0x20 : 0) | (loops > 0 ? 0x04 : 0));
      if (loops > 0)
         body.u16(U32(loops));
      code = TagStartSound;
      return true;
   }

   std::string mFolder;
   std::string& mError;
   // Index of the line being worked on, shared by build(), the block commands and the action
   // assembler. A block command must leave it on its "end" line, as the loop that called it moves
   // on by one.
   size_t mAt = 0;
   MovieHeader mHeader;
   // Tags written ahead of the main timeline, in the order their commands were completed.
   std::vector<Tag> mDefinitions;
   std::map<U16, FontInfo> mFonts;
};

} // namespace

// The lines live here for the whole build, since the builder works on references to them. On
// failure the reason is in error and out is left as it was.
bool buildMovie(const std::string& description, const std::string& folder, std::vector<U8>& out, std::string& error)
{
   std::vector<Line> lines;
   if (!splitLines(description, lines, error))
      return false;
   Builder builder(folder, error);
   return builder.build(lines, out);
}
} // namespace swfmaker
