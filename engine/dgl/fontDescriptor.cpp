// The ".fnt" descriptor reader: the AngelCode text layout, one key search
// per value, every number checked before it is used.
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "console/console.h"
#include "core/boundedReader.h"
#include "core/stream.h"
#include "dgl/gFont.h"
#include "platform/platform.h"

namespace
{
/// Characters of a line that are looked at; the rest of a longer line is ignored.
const size_t LineLimit = 511;
/// Larger descriptors are refused unread (65536 character lines fit well inside).
const U32 DescriptorByteLimit = 16u << 20;
/// Page indices are kept in 16 bits.
const S32 PageLimit = 32767;

/// The descriptor's lines, taken one at a time from the bytes.
class LineSource
{
public:
   LineSource(BoundedReader& reader) : mReader(reader) {}

   /// The next line without "\n" and a "\r" before it, cut to LineLimit.
   bool next(std::string& line, const char* what)
   {
      if (mReader.remaining() == 0)
         return mReader.fail("the file ends before the %s line", what);
      const U8* start = mReader.take(0);
      const size_t left = mReader.remaining();
      const void* newline = std::memchr(start, '\n', left);
      const size_t length = newline ? size_t(static_cast<const U8*>(newline) - start) : left;
      mReader.skip(newline ? length + 1 : length);
      size_t kept = length;
      if (kept && start[kept - 1] == '\r')
         kept--;
      if (kept > LineLimit)
         kept = LineLimit;
      line.assign(reinterpret_cast<const char*>(start), kept);
      // A zero byte ends the text of the line, as it would in a C string.
      line.resize(std::strlen(line.c_str()));
      return true;
   }

   /// The number of lines from here on that begin with the word "char",
   /// up to the first that does not; the position is kept.
   S32 countCharacterLines()
   {
      const size_t start = mReader.position();
      S32 count = 0;
      std::string line;
      while (mReader.remaining() && next(line, "character") && isCharacterLine(line))
         count++;
      mReader.seek(start);
      return count;
   }

   /// True when the line's first word is "char" ("chars" is the count line's).
   static bool isCharacterLine(const std::string& line)
   {
      const size_t word = line.find_first_not_of(" \t");
      return word != std::string::npos && line.compare(word, 4, "char") == 0 &&
             (word + 4 == line.size() || line[word + 4] == ' ' || line[word + 4] == '\t');
   }

   BoundedReader& reader() { return mReader; }

private:
   BoundedReader& mReader;
};

/// The decimal integer right behind the first occurrence of key.
bool readKey(LineSource& lines, const std::string& line, const char* key, S32& value, const char* what)
{
   const size_t at = line.find(key);
   if (at == std::string::npos)
      return lines.reader().fail("the %s line has no \"%s\"", what, key);
   const char* text = line.c_str() + at + std::strlen(key);
   char* end = nullptr;
   errno = 0;
   const long number = std::strtol(text, &end, 10);
   if (end == text)
      return lines.reader().fail("\"%s\" of the %s line is not a number", key, what);
   if (errno == ERANGE || number < S32_MIN || number > S32_MAX)
      return lines.reader().fail("\"%s\" of the %s line is out of range", key, what);
   value = S32(number);
   return true;
}

bool readNonNegative(LineSource& lines, const std::string& line, const char* key, S32& value, const char* what)
{
   if (!readKey(lines, line, key, value, what))
      return false;
   if (value < 0)
      return lines.reader().fail("\"%s\" of the %s line is negative (%d)", key, what, value);
   return true;
}

/// The text between the first two double quotes behind key.
bool readQuoted(LineSource& lines, const std::string& line, const char* key, std::string& value, const char* what)
{
   const size_t at = line.find(key);
   if (at == std::string::npos)
      return lines.reader().fail("the %s line has no \"%s\"", what, key);
   const size_t open = line.find('"', at + std::strlen(key));
   const size_t close = open == std::string::npos ? open : line.find('"', open + 1);
   if (close == std::string::npos)
      return lines.reader().fail("\"%s\" of the %s line is not a quoted name", key, what);
   value = line.substr(open + 1, close - open - 1);
   return true;
}

bool loadPageTexture(const char* path, TextureRef& page)
{
   page = TextureRef(path, TextureType::Bitmap, false);
   return !page.isNull();
}

struct CharacterLine
{
   S32 id, x, y, width, height, xOffset, yOffset, xAdvance, page, channel;
};

bool readCharacter(LineSource& lines, const std::string& line, S32 pageCount, CharacterLine& c)
{
   const char* what = "character";
   if (!readKey(lines, line, "id=", c.id, what) || !readKey(lines, line, "x=", c.x, what) ||
       !readKey(lines, line, "y=", c.y, what) || !readNonNegative(lines, line, "width=", c.width, what) ||
       !readNonNegative(lines, line, "height=", c.height, what) || !readKey(lines, line, "xoffset=", c.xOffset, what) ||
       !readKey(lines, line, "yoffset=", c.yOffset, what) || !readKey(lines, line, "xadvance=", c.xAdvance, what) ||
       !readKey(lines, line, "page=", c.page, what) || !readKey(lines, line, "chnl=", c.channel, what))
      return false;
   if (c.id < 0 || c.id >= S32(GFont::RemapSize))
      return lines.reader().fail("character id %d is outside 0..65535", c.id);
   if (c.page < 0 || c.page >= pageCount)
      return lines.reader().fail("character %d lies on page %d of %d", c.id, c.page, pageCount);
   return true;
}
} // namespace

bool readFontDescriptor(GFont& font, const U8* data, size_t size, const char* fileName, FontPageLoader loader)
{
   if (!loader)
      loader = loadPageTexture;
   BoundedReader reader(data, size);
   LineSource lines(reader);
   std::string line;
   auto damaged = [&] {
      reportDamaged("Font", fileName, reader);
      return false;
   };

   std::string face;
   S32 fontSize = 0, bold = 0, italic = 0;
   if (!lines.next(line, "info") || !readQuoted(lines, line, "face=", face, "info") ||
       !readNonNegative(lines, line, "size=", fontSize, "info") || !readKey(lines, line, "bold=", bold, "info") ||
       !readKey(lines, line, "italic=", italic, "info"))
      return damaged();
   const U32 style = (bold ? U32(GFont::Bold) : 0u) | (italic ? U32(GFont::Italic) : 0u);
   font.setFaceInfo(face.c_str(), U32(fontSize), style, 0);

   S32 pages = 0, lineHeight = 0, base = 0;
   if (!lines.next(line, "common") || !readNonNegative(lines, line, "pages=", pages, "common") ||
       !readNonNegative(lines, line, "lineHeight=", lineHeight, "common") ||
       !readKey(lines, line, "base=", base, "common"))
      return damaged();
   if (pages > PageLimit)
   {
      reader.fail("%d pages are more than %d", pages, PageLimit);
      return damaged();
   }
   font.setLineMetrics(F32(lineHeight), F32(base));

   const char* fontPath = Con::getVariable("$fontPath");
   for (S32 k = 0; k < pages; ++k)
   {
      S32 id = -1;
      std::string file;
      if (!lines.next(line, "page") || !readKey(lines, line, "id=", id, "page") ||
          !readQuoted(lines, line, "file=", file, "page"))
         return damaged();
      if (id != k)
      {
         reader.fail("page %d is numbered %d", k, id);
         return damaged();
      }
      const std::string path = std::string(fontPath) + "/" + file;
      TextureRef page;
      if (!loader(path.c_str(), page))
      {
         reader.fail("its page texture '%s' does not load", path.c_str());
         return damaged();
      }
      font.addSheetTexture(page);
   }

   // Some generators leave the count line out: the character lines that
   // follow then give the count.
   S32 count = 0;
   const size_t countLineStart = reader.position();
   if (!lines.next(line, "count"))
      return damaged();
   const bool countGiven = line.find("count=") != std::string::npos || !LineSource::isCharacterLine(line);
   if (!countGiven)
   {
      reader.seek(countLineStart);
      count = lines.countCharacterLines();
   }
   else if (!readKey(lines, line, "count=", count, "count"))
      return damaged();
   if (count < 0)
   {
      reader.fail("the character count %d is negative", count);
      return damaged();
   }
   // Every character line takes at least its line end.
   if (!reader.checkCount(U64(count), 1, "character"))
      return damaged();
   for (S32 i = 0; i < count; ++i)
   {
      CharacterLine c;
      if (!lines.next(line, "character") || !readCharacter(lines, line, pages, c))
         return damaged();
      FontGlyph glyph;
      glyph.sheet = S16(c.page);
      glyph.x = F32(c.x);
      glyph.y = F32(c.y);
      glyph.width = F32(c.width);
      glyph.height = F32(c.height);
      glyph.xOrigin = F32(c.xOffset);
      glyph.yOrigin = F32(base) - F32(c.yOffset);
      glyph.xAdvance = F32(c.xAdvance);
      font.addGlyph(UTF16(c.id), glyph);
   }
   // A given count is read as it stands: character lines after it are not
   // read (a count of 0 is a font without glyphs).
   return true;
}

bool FontReadTextDescriptor(GFont* font, Stream* stream)
{
   if (!font || !stream)
      return false;
   char fileName[ResourceObj::MaxPathLength + 1] = "";
   font->GetFullPath(fileName, sizeof(fileName));
   std::vector<U8> bytes;
   if (!readStreamRest(*stream, bytes, DescriptorByteLimit))
   {
      reportDamaged("Font", fileName, "it cannot be read whole");
      return false;
   }
   return readFontDescriptor(*font, bytes.data(), bytes.size(), fileName);
}
