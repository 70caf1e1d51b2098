// The movie file reader: the header (plain "FWS" or zlib "CWS"), then the
// tags of the subset the player knows; other tags are skipped.
#include <zlib.h>

#include <algorithm>
#include <cstring>

#include "swf/swfDefinition.h"
#include "swf/swfFormat.h"
#include "swf/swfShape.h"
#include "swf/swfStream.h"

namespace gameswf::detail
{
namespace
{
using namespace gameswf::format;

/// The most frames a timeline may have, and sprites nested in sprites.
constexpr U32 MaxFrames = 16000;
// Caps width times height at 16777216, so the rows of a bitmap at four bytes a pixel unpack to at
// most 64 MiB.
constexpr U32 MaxBitmapPixels = 4096u * 4096u;

/// Where the tags of a timeline go while it is read.
struct TimelineBuilder
{
   Timeline& timeline;
   /// The frame count the header (or the sprite tag) gives.
   U32 declaredFrames;
   // Tags read since the last frame ended; they belong to the frame whose index frameIndex()
   // gives.
   Frame current;

   void showFrame()
   {
      // Frames past the declared count are dropped, so the resize in finish() can pad but not cut.
      // With 2 frames declared, the tags before a third show-frame tag are lost and frameIndex()
      // stays at 2.
      if (timeline.frames.size() < declaredFrames)
         timeline.frames.push_back(std::move(current));
      // A moved-from frame has no promised content, so it is replaced before more tags are added.
      current = Frame();
   }
   void finish()
   {
      // A timeline keeps the frame count it declares: missing frames are empty.
      if (!current.tags.empty() && timeline.frames.size() < declaredFrames)
         timeline.frames.push_back(std::move(current));
      timeline.frames.resize(declaredFrames);
   }
   S32 frameIndex() const { return S32(timeline.frames.size()); }
};

// Unpacks one zlib stream into a buffer of expected bytes, then shrinks out to what was produced.
// A stream that is cut short or holds more than expected still succeeds, so a caller that needs
// the exact size must compare it, as readBitsLossless does.
bool inflateAll(const U8* data, size_t size, size_t expected, std::vector<U8>& out)
{
   if (expected > MaxMovieBytes)
      return false;
   out.resize(expected);
   // An empty vector may give a null pointer, which zlib refuses as output, so nothing to unpack
   // counts as success here.
   if (expected == 0)
      return true;
   z_stream stream{};
   if (inflateInit(&stream) != Z_OK)
      return false;
   stream.next_in = const_cast<Bytef*>(data);
   stream.avail_in = uInt(size);
   stream.next_out = out.data();
   stream.avail_out = uInt(expected);
   const int result = inflate(&stream, Z_FINISH);
   const size_t produced = expected - stream.avail_out;
   inflateEnd(&stream);
   out.resize(produced);
   // Under Z_FINISH, Z_BUF_ERROR means that the input or the room ran out before the stream's end;
   // the bytes produced until then are kept. Damaged data gives another code and fails.
   return result == Z_STREAM_END || result == Z_OK || result == Z_BUF_ERROR;
}

// ---- characters ---------------------------------------------------------------------------------

bool addCharacter(MovieDefinitionImpl& def, std::unique_ptr<CharacterDef> character, SwfReader& in)
{
   // A repeated id marks the reader as failed; readTag passes that up and the whole load ends.
   if (!def.add(std::move(character)))
      return in.fail("a character id is defined twice");
   return true;
}

// Shape versions 2 and 3 allow style counts above 255 and new style lists between edges; version 3
// also has alpha in its colours.
bool readShape(SwfReader& in, S32 shapeVersion, MovieDefinitionImpl& def)
{
   auto shape = std::make_unique<ShapeDef>(in.u16());
   if (!readShapeWithStyles(in, shapeVersion, *shape))
      return false;
   return addCharacter(def, std::move(shape), in);
}

/// Unpremultiplies a colour channel.
U8 unpremultiply(U8 c, U8 a) { return a == 0 ? 0 : (c >= a ? 255 : U8(U32(c) * 255 / a)); }

bool readBitsLossless(SwfReader& in, bool withAlpha, MovieDefinitionImpl& def)
{
   auto bitmap = std::make_unique<BitmapDef>(in.u16());
   const U8 format = in.u8();
   const U32 width = in.u16(), height = in.u16();
   // The file stores the table's size less one, so a byte of 255 means 256 entries. The other
   // formats have no such byte.
   const U32 tableSize = format == 3 ? U32(in.u8()) + 1 : 0;
   if (!in.ok())
      return false;
   // The product fits 32 bits: both sides are at most 65535, which gives 4294836225.
   if (width == 0 || height == 0 || width * height > MaxBitmapPixels)
      return in.fail("a bitmap's size is out of range");
   // Format 4 has no room for alpha, so it is accepted only in the tag without it.
   if (format != 3 && format != 5 && !(format == 4 && !withAlpha))
      return in.fail("a bitmap is of an unknown format");
   const size_t colorBytes = withAlpha ? 4 : 3;
   // Rows are padded to a multiple of four bytes: a width of 5 takes 8 bytes in format 3, and a
   // width of 3 takes 8 instead of 6 in format 4.
   const size_t rowBytes = format == 3 ? alignUp(width, 4) : (format == 4 ? alignUp(width * 2, 4) : width * 4);
   const size_t expected = tableSize * colorBytes + rowBytes * height;
   std::vector<U8> pixels;
   const size_t left = in.remaining();
   const U8* packed = in.take(left);
   // The size must match exactly, because the loops below index the table and the rows without
   // checking against the buffer's end.
   if (!packed || !inflateAll(packed, left, expected, pixels) || pixels.size() != expected)
      return in.fail("a bitmap's pixels cannot be unpacked");

   image& im = bitmap->pixels;
   im = image(withAlpha ? image::RGBA : image::RGB, S32(width), S32(height));
   const U8* table = pixels.data();
   const U8* rows = pixels.data() + tableSize * colorBytes;
   for (U32 y = 0; y < height; y++)
   {
      const U8* src = rows + rowBytes * y;
      U8* dst = im.row(S32(y));
      for (U32 x = 0; x < width; x++)
      {
         U8 r, g, b, a = 255;
         if (format == 3)
         {
            const U32 index = src[x];
            // An index past the table gives transparent black (plain black without alpha) instead
            // of reading pixel rows as colours.
            if (index >= tableSize)
               r = g = b = a = 0;
            else
            {
               const U8* entry = table + index * colorBytes;
               r = entry[0], g = entry[1], b = entry[2];
               if (withAlpha)
                  a = entry[3];
            }
         }
         else if (format == 4)
         {
            // The two bytes are big-endian, with five bits a channel. Scaling by 255 / 31 takes 31
            // to 255 and 16 to 131.
            const U32 pix = U32(src[2 * x]) << 8 | src[2 * x + 1];
            r = U8(((pix >> 10) & 31) * 255 / 31), g = U8(((pix >> 5) & 31) * 255 / 31), b = U8((pix & 31) * 255 / 31);
         }
         else
         {
            // The first of the four bytes is alpha in the tag that has it and is ignored
            // otherwise.
            a = withAlpha ? src[4 * x] : 255;
            r = src[4 * x + 1], g = src[4 * x + 2], b = src[4 * x + 3];
         }
         // With red 64 and alpha 128 the stored red becomes 64 * 255 / 128 = 127. A channel equal
         // to its nonzero alpha becomes 255.
         if (withAlpha)
         {
            // Colours of the file are premultiplied (but a colour table's).
            if (format == 5)
               r = unpremultiply(r, a), g = unpremultiply(g, a), b = unpremultiply(b, a);
            dst[4 * x] = r, dst[4 * x + 1] = g, dst[4 * x + 2] = b, dst[4 * x + 3] = a;
         }
         else
            dst[3 * x] = r, dst[3 * x + 1] = g, dst[3 * x + 2] = b;
      }
   }
   // The pointer is taken before ownership moves to the definition, and is listed only once the
   // add has succeeded, so a refused bitmap leaves no entry in def.bitmaps.
   BitmapDef* kept = bitmap.get();
   if (!addCharacter(def, std::move(bitmap), in))
      return false;
   def.bitmaps.push_back(kept);
   // Without a render handler this makes nothing; applyFill asks again when a shape is drawn.
   bitmapInfoOf(*kept, get_render_handler());
   return true;
}

bool readFont(SwfReader& in, MovieDefinitionImpl& def)
{
   auto font = std::make_unique<FontDef>(in.u16());
   const size_t bytes = in.remaining();
   const U8* table = in.take(bytes);
   if (!table)
      return false;
   // The offset table's first entry gives its own length, hence the glyph count.
   if (bytes == 0)
      return addCharacter(def, std::move(font), in);
   // A second reader over the same bytes walks the offset table, while each glyph gets its own
   // reader at its start.
   SwfReader offsets = SwfReader(table, bytes);
   const U32 first = offsets.u16();
   // Offsets take two bytes each and count from the table's start. A first entry of 6 means three
   // glyphs, with the first outline at byte 6.
   if (first % 2 || first == 0 || first > bytes)
      return in.fail("a font's offset table is broken");
   const U32 count = first / 2;
   font->glyphs.resize(count);
   for (U32 i = 0; i < count; i++)
   {
      // The first entry was already read to find the count, so reading resumes with the second.
      const U32 start = i == 0 ? first : offsets.u16();
      if (!offsets.ok() || start > bytes)
         return in.fail("a glyph lies outside its font");
      // The glyph's reader runs to the end of the tag, not to the next offset; the end record of
      // the outline stops it.
      SwfReader glyph(table + start, bytes - start);
      if (!readGlyphShape(glyph, font->glyphs[i]))
         return in.fail("a glyph's outline is broken");
   }
   return addCharacter(def, std::move(font), in);
}

bool readText(SwfReader& in, bool withAlpha, MovieDefinitionImpl& def)
{
   auto text = std::make_unique<TextDef>(in.u16());
   text->bounds = in.readRect();
   text->textMatrix = in.readMatrix();
   const U32 glyphBits = in.u8(), advanceBits = in.u8();
   // Carried from record to record: a field whose flag is not set keeps the value it had before.
   TextRecord style;
   while (in.ok())
   {
      const U8 flags = in.u8();
      if (flags == 0)
         break;
      if (flags & 0x08)
         style.fontId = in.u16();
      if (flags & 0x04)
         style.color = withAlpha ? in.readRGBA() : in.readRGB();
      if (flags & 0x01)
         style.x = in.s16();
      if (flags & 0x02)
         style.y = in.s16();
      // The height shares its flag with the font id but comes after the offsets in the file, so
      // the flag is tested a second time here.
      if (flags & 0x08)
         style.height = in.u16();
      const U32 count = in.u8();
      TextRecord record = style;
      record.glyphs.resize(count);
      for (GlyphEntry& entry : record.glyphs)
      {
         entry.index = in.ub(glyphBits);
         entry.advance = F32(in.sb(advanceBits));
      }
      // Glyph entries are packed in bits, while the flags of the next record start on a whole
      // byte.
      in.align();
      // The pen moves on after each record.
      for (const GlyphEntry& entry : record.glyphs)
         style.x += entry.advance;
      // The record was copied before the pen moved. With x at 100 and advances of 50 and 60 it
      // keeps 100, and a next record without its own x starts at 210.
      text->records.push_back(std::move(record));
   }
   if (!in.ok())
      return false;
   return addCharacter(def, std::move(text), in);
}

// Without a sound handler the character is still added under its id, but no sound is created for
// it.
bool readSound(SwfReader& in, MovieDefinitionImpl& def)
{
   auto sound = std::make_unique<SoundDef>(in.u16());
   in.align();
   // The four fields share one byte: 0x3B gives format 3, 22050 Hz, sixteen bits and stereo.
   const U32 format = in.ub(4);
   static const S32 Rates[4] = {5512, 11025, 22050, 44100};
   const S32 rate = Rates[in.ub(2)];
   const bool sixteenBit = in.ub(1) != 0;
   const bool stereo = in.ub(1) != 0;
   const U32 samples = in.u32();
   const size_t bytes = in.remaining();
   const U8* data = in.take(bytes);
   if (!data && bytes)
      return false;
   sound_handler* handler = get_sound_handler();
   if (handler && data)
   {
      const U32 channels = stereo ? 2 : 1;
      if (format == 0 || format == 3)
      {
         // Uncompressed: made 16-bit in the machine's order (little-endian, as the file).
         std::vector<S16> pcm;
         // A frame is one sample for each channel. Ten bytes of 16-bit stereo make two frames, and
         // the two bytes left over are not used.
         const U64 frames = sixteenBit ? bytes / (2 * channels) : bytes / channels;
         // Takes the smaller of what the bytes hold and what the tag declares, so a count set too
         // high cannot read past the data.
         const U64 used = std::min<U64>(frames, samples) * channels;
         pcm.resize(size_t(used));
         // 8-bit samples are unsigned around 128: 128 becomes 0, 0 becomes -32768 and 255 becomes
         // 32512.
         for (size_t i = 0; i < pcm.size(); i++)
            pcm[i] = sixteenBit ? S16(data[2 * i] | data[2 * i + 1] << 8) : S16((S32(data[i]) - 128) << 8);
         if (!pcm.empty())
            sound->handle = handler->create_sound(pcm.data(), S32(pcm.size() * 2), S32(used / channels),
                                                  sound_handler::FORMAT_NATIVE16, rate, stereo);
      }
      else
         sound->handle = handler->create_sound(const_cast<U8*>(data), S32(bytes), S32(samples),
                                               sound_handler::format_type(format), rate, stereo);
      // A negative handle means that the handler made no sound, so no owner is recorded for it.
      sound->owner = sound->handle >= 0 ? handler : nullptr;
   }
   return addCharacter(def, std::move(sound), in);
}

// ---- control tags -------------------------------------------------------------------------------

bool readPlaceObject2(SwfReader& in, ControlTag& tag)
{
   tag.kind = TagKind::Place;
   PlaceRecord& place = tag.place;
   const U8 flags = in.u8();
   place.depth = in.u16();
   place.move = flags & 0x01;
   place.hasCharacter = flags & 0x02;
   place.hasMatrix = flags & 0x04;
   place.hasCxform = flags & 0x08;
   const bool hasRatio = flags & 0x10;
   place.hasName = flags & 0x20;
   place.hasClipDepth = flags & 0x40;
   if (place.hasCharacter)
      place.characterId = in.u16();
   if (place.hasMatrix)
      place.m = in.readMatrix();
   if (place.hasCxform)
      place.cx = in.readCxform(true);
   // The ratio is not used, but it must be read for the name and the clip depth after it to be
   // found in the right place.
   if (hasRatio)
      in.u16();
   if (place.hasName)
      place.name = in.string();
   if (place.hasClipDepth)
      place.clipDepth = in.u16();
   // Clip event handlers (flag 0x80) are not played; the rest of the tag is skipped.
   return in.ok();
}

bool readStartSound(SwfReader& in, ControlTag& tag)
{
   tag.kind = TagKind::StartSound;
   tag.sound.soundId = in.u16();
   const U8 flags = in.u8();
   tag.sound.stop = flags & 0x20;
   // The in and out points are not kept; reading them brings the reader to the loop count.
   if (flags & 0x01)
      in.u32();
   if (flags & 0x02)
      in.u32();
   if (flags & 0x04)
      tag.sound.loops = in.u16();
   // An envelope changes no volume here; it is read past.
   return in.ok();
}

bool readTags(SwfReader& in, MovieDefinitionImpl& def, TimelineBuilder& timeline, bool inSprite);

bool readSprite(SwfReader& in, MovieDefinitionImpl& def)
{
   auto sprite = std::make_unique<SpriteDef>(in.u16());
   const U32 frames = in.u16();
   if (!in.ok())
      return false;
   if (frames > MaxFrames)
      return in.fail("a sprite has too many frames");
   TimelineBuilder builder{sprite->timeline, frames, {}};
   // The reader covers only this tag's body, so the end tag inside closes the sprite's timeline
   // and not the one around it.
   if (!readTags(in, def, builder, true))
      return false;
   builder.finish();
   return addCharacter(def, std::move(sprite), in);
}

/// One tag's body; false for a tag the reader refuses.
bool readTag(U16 code, SwfReader& body, MovieDefinitionImpl& def, TimelineBuilder& timeline, bool inSprite)
{
   // Cases that break leave a control tag to be appended to the current frame below; cases that
   // return have done all their work.
   ControlTag tag;
   switch (code)
   {
   case TagShowFrame: timeline.showFrame(); return true;
   case TagPlaceObject2:
      if (!readPlaceObject2(body, tag))
         return false;
      break;
   case TagRemoveObject2:
      tag.kind = TagKind::Remove;
      tag.depth = body.u16();
      break;
   case TagRemoveObject:
      tag.kind = TagKind::Remove;
      // This older form names the character as well; the depth alone is kept.
      body.u16();
      tag.depth = body.u16();
      break;
   case TagDoAction:
   {
      tag.kind = TagKind::Actions;
      const size_t bytes = body.remaining();
      const U8* code = body.take(bytes);
      if (code)
         tag.actions.assign(code, code + bytes);
      break;
   }
   case TagStartSound:
      if (!readStartSound(body, tag))
         return false;
      break;
   case TagSetBackgroundColor:
      tag.kind = TagKind::Background;
      tag.color = body.readRGB();
      // Only the main timeline's first frame sets the definition's background. The tag is kept in
      // its frame either way.
      if (!inSprite && timeline.frameIndex() == 0)
         def.background = tag.color;
      break;
   // A label names the frame being read, counted from 0: after two show-frame tags it gets index
   // 2.
   case TagFrameLabel: timeline.timeline.labels.emplace_back(body.string(), timeline.frameIndex()); return body.ok();
   default:
      // Definitions inside a sprite are skipped, which also keeps readSprite from being reached
      // again through readTags.
      if (inSprite)
         return true;
      switch (code)
      {
      case TagDefineShape: return readShape(body, 1, def);
      case TagDefineShape2: return readShape(body, 2, def);
      case TagDefineShape3: return readShape(body, 3, def);
      case TagDefineBitsLossless: return readBitsLossless(body, false, def);
      case TagDefineBitsLossless2: return readBitsLossless(body, true, def);
      case TagDefineFont: return readFont(body, def);
      case TagDefineText: return readText(body, false, def);
      case TagDefineText2: return readText(body, true, def);
      case TagDefineSound: return readSound(body, def);
      case TagDefineSprite: return readSprite(body, def);
      default: return true;
      }
   }
   if (!body.ok())
      return false;
   timeline.current.tags.push_back(std::move(tag));
   return true;
}

bool readTags(SwfReader& in, MovieDefinitionImpl& def, TimelineBuilder& timeline, bool inSprite)
{
   while (in.ok() && !in.atEnd())
   {
      const U16 header = in.u16();
      // The upper ten bits are the code and the lower six the length: 0x0043 is code 1 with 3
      // bytes. A length of 0x3F says that the real one follows in 32 bits.
      const U16 code = header >> 6;
      U32 length = header & 0x3F;
      if (length == 0x3F)
         length = in.u32();
      if (!in.ok())
         return false;
      if (length > in.remaining())
         return in.fail("a tag is longer than the bytes left");
      if (code == TagEnd)
      {
         in.skip(length);
         return true;
      }
      // Each tag is read through its own window, so a tag that leaves bytes unread does not shift
      // the next one.
      SwfReader body = in.window(length);
      if (!readTag(code, body, def, timeline, inSprite))
      {
         // The reason is handed from the body to the outer reader, so it climbs out of a sprite
         // and reaches readMovie's log line.
         in.fail(body.ok() ? "a tag is refused" : body.reason());
         logError("tag %u: %s", code, body.ok() ? "refused" : body.reason());
         return false;
      }
   }
   // A file cut after its last whole tag still plays what it has.
   return in.ok();
}
} // namespace

bool readMovieHeader(const U8* data, size_t size, std::vector<U8>& body, S32& version, U32& declaredLength)
{
   // The first eight bytes are never compressed: three of signature, one of version and four of
   // length, lowest byte first.
   if (size < 8 || (std::memcmp(data, "FWS", 3) != 0 && std::memcmp(data, "CWS", 3) != 0))
      return false;
   version = data[3];
   declaredLength = U32(data[4]) | U32(data[5]) << 8 | U32(data[6]) << 16 | U32(data[7]) << 24;
   if (declaredLength < 8)
      return false;
   if (data[0] == 'F')
   {
      // A plain file is taken as long as it is; the declared length is not compared with it.
      body.assign(data + 8, data + size);
      return true;
   }
   // The declared length includes the eight header bytes. A larger claim than MaxMovieBytes is cut
   // to that limit, not refused by inflateAll.
   return inflateAll(data + 8, size - 8, std::min<size_t>(declaredLength - 8, MaxMovieBytes), body);
}

bool readMovie(const U8* data, size_t size, MovieDefinitionImpl& def)
{
   std::vector<U8> body;
   U32 declared = 0;
   if (!readMovieHeader(data, size, body, def.version, declared))
   {
      logError("not a movie the player reads");
      return false;
   }
   SwfReader in(body.data(), body.size());
   def.frameRect = in.readRect();
   def.frameRate = in.fixed8();
   const U32 frames = in.u16();
   if (!in.ok())
   {
      logError("a movie's header is cut short");
      return false;
   }
   // Frame time is 1 / rate, so a rate that is not positive is replaced.
   if (!(def.frameRate > 0))
      def.frameRate = 12;
   def.frameCount = S32(frames);
   TimelineBuilder builder{def.timeline, frames, {}};
   // On failure def keeps the characters and frames added before the damage.
   if (!readTags(in, def, builder, false))
   {
      logError("a movie is damaged: %s", in.reason());
      return false;
   }
   builder.finish();
   return true;
}
} // namespace gameswf::detail
