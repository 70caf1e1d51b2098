#include "swfDescription.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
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
#include "swfWriter.h"

namespace swfmaker
{
namespace
{
enum TagCode : U16
{
   TagShowFrame = 1,
   TagSetBackgroundColor = 9,
   TagDefineFont = 10,
   TagDefineText = 11,
   TagDoAction = 12,
   TagDefineSound = 14,
   TagStartSound = 15,
   TagDefineBitsLossless = 20,
   TagPlaceObject2 = 26,
   TagRemoveObject2 = 28,
   TagDefineShape3 = 32,
   TagDefineBitsLossless2 = 36,
   TagDefineSprite = 39,
   TagFrameLabel = 43,
};

constexpr S32 Twips = 20;

struct Line
{
   int number = 0;
   std::vector<std::string> words;
   std::vector<bool> quoted;
   size_t size() const { return words.size(); }
   const std::string& operator[](size_t i) const { return words[i]; }
   bool is(size_t i, const char* word) const { return i < words.size() && !quoted[i] && words[i] == word; }
};

bool splitLine(const std::string& text, int number, Line& line, std::string& error)
{
   line.number = number;
   size_t i = 0;
   while (i < text.size())
   {
      const char c = text[i];
      if (c == ' ' || c == '\t' || c == '\r')
      {
         i++;
         continue;
      }
      if (c == '#')
         break;
      std::string word;
      if (c == '"')
      {
         for (i++;; i++)
         {
            if (i >= text.size())
            {
               error = "line " + std::to_string(number) + ": a text has no closing quote";
               return false;
            }
            if (text[i] == '\\' && i + 1 < text.size())
               word += text[++i];
            else if (text[i] == '"')
               break;
            else
               word += text[i];
         }
         i++;
         line.words.push_back(word);
         line.quoted.push_back(true);
         continue;
      }
      while (i < text.size() && text[i] != ' ' && text[i] != '\t' && text[i] != '\r')
         word += text[i++];
      line.words.push_back(word);
      line.quoted.push_back(false);
   }
   return true;
}

bool toNumber(const std::string& text, F64& out)
{
   char* end = nullptr;
   out = std::strtod(text.c_str(), &end);
   return !text.empty() && *end == 0 && std::isfinite(out);
}

// ---- actions ------------------------------------------------------------------------------------

struct ActionName
{
   const char* word;
   U8 code;
};

const ActionName SimpleActions[] = {
   {"stop", 0x07},       {"play", 0x06},        {"nextframe", 0x04},  {"prevframe", 0x05},    {"pop", 0x17},
   {"dup", 0x4C},        {"swap", 0x4D},        {"getvar", 0x1C},     {"setvar", 0x1D},       {"getmember", 0x4E},
   {"setmember", 0x4F},  {"definelocal", 0x3C}, {"callfunction", 0x3D}, {"callmethod", 0x52}, {"return", 0x3E},
   {"trace", 0x26},      {"gettime", 0x34},     {"add", 0x47},        {"subtract", 0x0B},     {"multiply", 0x0C},
   {"divide", 0x0D},     {"modulo", 0x3F},      {"less", 0x48},       {"equals", 0x49},       {"not", 0x12},
   {"and", 0x10},        {"or", 0x11},          {"stringadd", 0x21},
};

void record(BitWriter& out, U8 code, const BitWriter& body)
{
   out.u8(code);
   out.u16(U32(body.bytes.size()));
   out.append(body.bytes);
}

void pushValue(BitWriter& body, const std::string& word, bool quoted)
{
   F64 number = 0;
   if (quoted)
   {
      body.u8(0);
      body.string(word);
   }
   else if (word == "true" || word == "false")
   {
      body.u8(5);
      body.u8(word == "true" ? 1 : 0);
   }
   else if (word == "null")
      body.u8(2);
   else if (word == "undefined")
      body.u8(3);
   else if (toNumber(word, number) && number == std::floor(number) && std::fabs(number) < 2147483648.0)
   {
      body.u8(7);
      body.u32(U32(S32(number)));
   }
   else if (toNumber(word, number))
   {
      body.u8(6);
      body.f64(number);
   }
   else
   {
      // A bare word is a text too.
      body.u8(0);
      body.string(word);
   }
}

class ActionAssembler
{
public:
   ActionAssembler(const std::vector<Line>& lines, size_t& at, std::string& error) : mLines(lines), mAt(at), mError(error)
   {
   }

   /// Assembles lines up to the one that ends the block ("end", "endfunction" or the last line).
   bool block(const char* terminator, BitWriter& out)
   {
      std::map<std::string, size_t> labels;
      struct Fixup
      {
         size_t field;
         std::string label;
         int line;
      };
      std::vector<Fixup> fixups;
      for (; mAt < mLines.size(); mAt++)
      {
         const Line& line = mLines[mAt];
         if (line.size() == 0)
            continue;
         if (terminator && line.is(0, terminator))
            break;
         const std::string& word = line[0];
         if (word == "label")
         {
            if (line.size() != 2)
               return fail(line, "label takes a name");
            labels[line[1]] = out.bytes.size();
            continue;
         }
         if (word == "jump" || word == "if")
         {
            if (line.size() != 2)
               return fail(line, word + " takes a label");
            out.u8(word == "jump" ? 0x99 : 0x9D);
            out.u16(2);
            fixups.push_back(Fixup{out.bytes.size(), line[1], line.number});
            out.u16(0);
            continue;
         }
         if (word == "function")
         {
            if (!function(line, out))
               return false;
            continue;
         }
         if (!simple(line, out))
            return false;
      }
      for (const Fixup& f : fixups)
      {
         auto it = labels.find(f.label);
         if (it == labels.end())
            return fail(mLines[0], "no label " + f.label + " (line " + std::to_string(f.line) + ")");
         const S32 offset = S32(it->second) - S32(f.field + 2);
         out.bytes[f.field] = U8(offset);
         out.bytes[f.field + 1] = U8(offset >> 8);
      }
      return true;
   }

private:
   bool fail(const Line& line, const std::string& reason)
   {
      mError = "line " + std::to_string(line.number) + ": " + reason;
      return false;
   }

   bool function(const Line& line, BitWriter& out)
   {
      if (line.size() < 2)
         return fail(line, "function takes a name");
      mAt++;
      BitWriter body;
      if (!block("endfunction", body))
         return false;
      if (mAt >= mLines.size())
         return fail(line, "function has no endfunction");
      BitWriter header;
      header.string(line[1]);
      header.u16(U32(line.size() - 2));
      for (size_t i = 2; i < line.size(); i++)
         header.string(line[i]);
      header.u16(U32(body.bytes.size()));
      record(out, 0x9B, header);
      out.append(body.bytes);
      return true;
   }

   bool simple(const Line& line, BitWriter& out)
   {
      const std::string& word = line[0];
      for (const ActionName& a : SimpleActions)
         if (word == a.word)
         {
            out.u8(a.code);
            return true;
         }
      BitWriter body;
      if (word == "goto" && line.size() == 2)
      {
         body.u16(U32(std::atoi(line[1].c_str())));
         record(out, 0x81, body);
      }
      else if (word == "gotolabel" && line.size() == 2)
      {
         body.string(line[1]);
         record(out, 0x8C, body);
      }
      else if (word == "push" && line.size() >= 2)
      {
         for (size_t i = 1; i < line.size(); i++)
            pushValue(body, line[i], line.quoted[i]);
         record(out, 0x96, body);
      }
      else if (word == "set" && line.size() == 3)
      {
         pushValue(body, line[1], true);
         pushValue(body, line[2], line.quoted[2]);
         record(out, 0x96, body);
         out.u8(0x1D);
      }
      else if (word == "constants" && line.size() >= 2)
      {
         body.u16(U32(line.size() - 1));
         for (size_t i = 1; i < line.size(); i++)
            body.string(line[i]);
         record(out, 0x88, body);
      }
      else if (word == "fscommand" && (line.size() == 2 || line.size() == 3))
      {
         body.string("FSCommand:" + line[1]);
         body.string(line.size() == 3 ? line[2] : "");
         record(out, 0x83, body);
      }
      else if (word == "mouse" && line.size() == 2 && (line[1] == "hide" || line[1] == "show"))
      {
         pushValue(body, "0", false);
         pushValue(body, "Mouse", true);
         record(out, 0x96, body);
         out.u8(0x1C);
         BitWriter method;
         pushValue(method, line[1], true);
         record(out, 0x96, method);
         out.u8(0x52);
         out.u8(0x17);
      }
      else if (word == "raw" && line.size() >= 2)
      {
         for (size_t i = 1; i < line.size(); i++)
            out.u8(U32(std::strtoul(line[i].c_str(), nullptr, 16)));
      }
      else
         return fail(line, "unknown action \"" + word + "\" or wrong arguments");
      return true;
   }

   const std::vector<Line>& mLines;
   size_t& mAt;
   std::string& mError;
};

// ---- shapes ----------------------------------------------------------------------------------------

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

S32 twips(F64 pixels) { return S32(std::lround(pixels * Twips)); }

/// Writes outlines as shape records (coordinates already in twips).
void writeRecords(BitWriter& out, const std::vector<Outline>& outlines, U32 fillBits, U32 lineBits, bool glyph)
{
   out.ub(fillBits, 4);
   out.ub(lineBits, 4);
   S32 x = 0, y = 0;
   bool first = true;
   for (const Outline& o : outlines)
   {
      const S32 sx = S32(std::lround(o.start.x)), sy = S32(std::lround(o.start.y));
      // Style change: move, fill 0, fill 1 (the first time) and line.
      const U32 flags = 0x01 | 0x02 | (first ? 0x04 : 0) | (glyph ? 0 : 0x08);
      out.ub(0, 1);
      out.ub(flags, 5);
      const U32 moveBits = std::max(BitWriter::signedBits(sx), BitWriter::signedBits(sy));
      out.ub(moveBits, 5);
      out.sb(sx, moveBits);
      out.sb(sy, moveBits);
      out.ub(o.fill, fillBits);
      if (first)
         out.ub(0, fillBits);
      if (!glyph)
         out.ub(o.line, lineBits);
      first = false;
      x = sx, y = sy;
      for (const Outline::Edge& e : o.edges)
      {
         const S32 ax = S32(std::lround(e.anchor.x)), ay = S32(std::lround(e.anchor.y));
         out.ub(1, 1);
         if (!e.curve)
         {
            const S32 dx = ax - x, dy = ay - y;
            const U32 bits = std::max({2u, BitWriter::signedBits(dx), BitWriter::signedBits(dy)});
            out.ub(1, 1);
            out.ub(bits - 2, 4);
            out.ub(1, 1);
            out.sb(dx, bits);
            out.sb(dy, bits);
         }
         else
         {
            const S32 cx = S32(std::lround(e.control.x)), cy = S32(std::lround(e.control.y));
            const S32 d[4] = {cx - x, cy - y, ax - cx, ay - cy};
            U32 bits = 2;
            for (S32 v : d)
               bits = std::max(bits, BitWriter::signedBits(v));
            out.ub(0, 1);
            out.ub(bits - 2, 4);
            for (S32 v : d)
               out.sb(v, bits);
         }
         x = ax, y = ay;
      }
   }
   out.ub(0, 6);
   out.flushBits();
}

Outline rectOutline(F64 x, F64 y, F64 w, F64 h)
{
   Outline o;
   o.start = {x * Twips, y * Twips};
   for (Point p : {Point{x + w, y}, Point{x + w, y + h}, Point{x, y + h}, Point{x, y}})
      o.edges.push_back({false, {}, {p.x * Twips, p.y * Twips}});
   return o;
}

Outline circleOutline(F64 cx, F64 cy, F64 r)
{
   Outline o;
   const F64 pi = 3.14159265358979323846;
   o.start = {(cx + r) * Twips, cy * Twips};
   const F64 controlRadius = r / std::cos(pi / 8);
   for (int i = 0; i < 8; i++)
   {
      const F64 mid = (i + 0.5) * pi / 4, end = (i + 1) * pi / 4;
      o.edges.push_back({true,
                         {(cx + controlRadius * std::cos(mid)) * Twips, (cy + controlRadius * std::sin(mid)) * Twips},
                         {(cx + r * std::cos(end)) * Twips, (cy + r * std::sin(end)) * Twips}});
   }
   return o;
}

// ---- fonts ----------------------------------------------------------------------------------------

struct FontInfo
{
   std::map<U32, U32> indexOf;
   /// Em units (1024 a line height) per glyph.
   std::vector<F64> advances;
};

struct OutlineCollector
{
   std::vector<Outline> outlines;
   F64 scale = 1;
   Point at{0, 0};
   Point map(const FT_Vector* v) const { return {F64(v->x) * scale, -F64(v->y) * scale}; }
};

int moveTo(const FT_Vector* to, void* user)
{
   auto* c = static_cast<OutlineCollector*>(user);
   c->outlines.emplace_back();
   c->outlines.back().start = c->at = c->map(to);
   c->outlines.back().fill = 1;
   return 0;
}

int lineTo(const FT_Vector* to, void* user)
{
   auto* c = static_cast<OutlineCollector*>(user);
   c->at = c->map(to);
   c->outlines.back().edges.push_back({false, {}, c->at});
   return 0;
}

int conicTo(const FT_Vector* control, const FT_Vector* to, void* user)
{
   auto* c = static_cast<OutlineCollector*>(user);
   c->at = c->map(to);
   c->outlines.back().edges.push_back({true, c->map(control), c->at});
   return 0;
}

int cubicTo(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user)
{
   // One quadratic through the cubic's mean control point is close enough for titles.
   auto* c = static_cast<OutlineCollector*>(user);
   const Point a = c->map(c1), b = c->map(c2);
   c->at = c->map(to);
   c->outlines.back().edges.push_back({true, {(a.x + b.x) / 2, (a.y + b.y) / 2}, c->at});
   return 0;
}

/// UTF-8 to code points.
std::vector<U32> codePoints(const std::string& text)
{
   std::vector<U32> out;
   for (size_t i = 0; i < text.size();)
   {
      const U8 c = U8(text[i]);
      U32 cp = c;
      size_t extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
      if (extra)
         cp = c & (0x3F >> extra);
      i++;
      for (; extra && i < text.size(); extra--, i++)
         cp = cp << 6 | (U8(text[i]) & 0x3F);
      out.push_back(cp);
   }
   return out;
}

// ---- the builder ---------------------------------------------------------------------------------

/// The tags of one timeline (the movie's or a sprite's) and its frames.
struct TimelineTags
{
   std::vector<Tag> tags;
   U32 frames = 0;
   bool open = false;
   void showFrame()
   {
      tags.push_back(Tag{TagShowFrame, {}});
      frames++;
   }
};

class Builder
{
public:
   Builder(const std::string& folder, std::string& error) : mFolder(folder), mError(error) {}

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

   bool number(const Line& line, size_t i, F64& out)
   {
      if (i >= line.size() || !toNumber(line[i], out))
         return fail(line, "a number is missing or wrong");
      return true;
   }

   bool id(const Line& line, size_t i, U16& out)
   {
      F64 v = 0;
      if (!number(line, i, v) || v < 1 || v > 65534)
         return fail(line, "an id is from 1 to 65534");
      out = U16(v);
      return true;
   }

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
      return name.empty() || name[0] == '/' || mFolder.empty() ? name : mFolder + "/" + name;
   }

   /// A frame command inside a timeline; definitions only at the top.
   bool command(const std::vector<Line>& lines, const Line& line, TimelineTags& timeline, bool inSprite)
   {
      const std::string& word = line[0];
      if (word == "frame")
      {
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
         timeline.open = true;
         BitWriter body;
         U16 code = 0;
         if (word == "actions")
         {
            mAt++;
            ActionAssembler assembler(lines, mAt, mError);
            if (!assembler.block("end", body))
               return false;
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
      if (inSprite)
         return fail(line, "only frame commands belong in a sprite");
      if (word == "movie")
         return movie(line);
      if (word == "background")
      {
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
            fills.matrix(F32(sx * Twips), 0, 0, F32(sy * Twips), twips(x), twips(y));
            fillCount++;
         }
         else if (word == "line")
         {
            F64 width = 0;
            if (!number(line, 1, width) || !color(line, 2, line.size() > 5, c))
               return false;
            strokes.u16(U32(twips(width)));
            for (int i = 0; i < 4; i++)
               strokes.u8(c[i]);
            lineCount++;
         }
         else if (word == "rect" || word == "circle" || word == "polygon")
         {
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
      if (outlines.empty())
         minX = minY = maxX = maxY = 0;
      BitWriter body;
      body.u16(shapeId);
      body.rect(S32(minX), S32(maxX), S32(minY), S32(maxY));
      body.u8(fillCount < 255 ? fillCount : 255);
      if (fillCount >= 255)
         body.u16(fillCount);
      body.append(fills.bytes);
      body.u8(lineCount < 255 ? lineCount : 255);
      if (lineCount >= 255)
         body.u16(lineCount);
      body.append(strokes.bytes);
      writeRecords(body, outlines, BitWriter::unsignedBits(fillCount), BitWriter::unsignedBits(lineCount), false);
      mDefinitions.push_back(Tag{TagDefineShape3, body.bytes});
      return true;
   }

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
         const U8 a = alpha ? p[3] : 255;
         // The file keeps colours premultiplied by alpha.
         pixels.insert(pixels.end(), {a, U8(p[0] * a / 255), U8(p[1] * a / 255), U8(p[2] * a / 255)});
      }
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
      mDefinitions.push_back(Tag{alpha ? TagDefineBitsLossless2 : TagDefineBitsLossless, body.bytes});
      return true;
   }

   bool font(const Line& line)
   {
      U16 fontId = 0;
      if (line.size() != 4 || !id(line, 1, fontId))
         return fail(line, "font ID FILE.ttf \"CHARACTERS\"");
      FT_Library library = nullptr;
      FT_Face face = nullptr;
      if (FT_Init_FreeType(&library) != 0)
         return fail(line, "FreeType does not start");
      struct Release
      {
         FT_Library& library;
         FT_Face& face;
         ~Release()
         {
            if (face)
               FT_Done_Face(face);
            FT_Done_FreeType(library);
         }
      } release{library, face};
      if (FT_New_Face(library, path(line[2]).c_str(), 0, &face) != 0 || !FT_IS_SCALABLE(face))
      {
         face = nullptr;
         return fail(line, "cannot read the outline font " + path(line[2]));
      }
      FontInfo info;
      std::vector<std::vector<U8>> shapes;
      const F64 scale = 1024.0 / face->units_per_EM;
      for (U32 code : codePoints(line[3]))
      {
         if (info.indexOf.count(code))
            continue;
         if (FT_Load_Char(face, code, FT_LOAD_NO_SCALE | FT_LOAD_NO_BITMAP) != 0)
            return fail(line, "the font has no glyph for U+" + std::to_string(code));
         OutlineCollector collector;
         collector.scale = scale;
         FT_Outline_Funcs funcs{moveTo, lineTo, conicTo, cubicTo, 0, 0};
         FT_Outline_Decompose(&face->glyph->outline, &funcs, &collector);
         BitWriter shape;
         writeRecords(shape, collector.outlines, 1, 0, true);
         info.indexOf[code] = U32(shapes.size());
         info.advances.push_back(F64(face->glyph->metrics.horiAdvance) * scale);
         shapes.push_back(shape.bytes);
      }
      BitWriter body;
      body.u16(fontId);
      U32 offset = U32(shapes.size() * 2);
      for (const auto& s : shapes)
      {
         body.u16(offset);
         offset += U32(s.size());
      }
      for (const auto& s : shapes)
         body.append(s);
      mFonts[fontId] = info;
      mDefinitions.push_back(Tag{TagDefineFont, body.bytes});
      return true;
   }

   bool text(const Line& line)
   {
      U16 textId = 0, fontId = 0;
      F64 size = 0, x = 0, y = 0;
      U8 c[4];
      if (line.size() != 14 || !id(line, 1, textId) || !line.is(2, "font") || !id(line, 3, fontId) ||
          !line.is(4, "size") || !number(line, 5, size) || !line.is(6, "color") || !color(line, 7, false, c) ||
          !line.is(10, "at") || !number(line, 11, x) || !number(line, 12, y) || !line.quoted.back())
         return fail(line, "text ID font FONT size PX color R G B at X Y \"TEXT\"");
      auto font = mFonts.find(fontId);
      if (font == mFonts.end())
         return fail(line, "no font " + std::to_string(fontId) + " (yet)");
      const std::vector<U32> codes = codePoints(line.words.back());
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
         advances.push_back(S32(std::lround(font->second.advances[glyph->second] * height / 1024.0)));
         maxIndex = std::max(maxIndex, glyph->second);
         width += advances.back();
      }
      U32 advanceBits = 1;
      for (S32 a : advances)
         advanceBits = std::max(advanceBits, BitWriter::signedBits(a));
      const U32 glyphBits = std::max(1u, BitWriter::unsignedBits(maxIndex));
      BitWriter body;
      body.u16(textId);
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
      body.flushBits();
      body.u8(0);
      mDefinitions.push_back(Tag{TagDefineText, body.bytes});
      return true;
   }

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
      U32 rateCode = 4;
      for (U32 i = 0; i < 4; i++)
         if (info.rate == Rates[i])
            rateCode = i;
      if (rateCode == 4 || info.channels < 1 || info.channels > 2)
         return fail(line, "a movie's sound is mono or stereo at 5512, 11025, 22050 or 44100 Hz");
      std::vector<S16> samples(size_t(info.frameCount) * info.channels);
      wavFile::convertToS16(info, samples.data());
      BitWriter body;
      body.u16(soundId);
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
      if (timeline.open || timeline.frames == 0)
         timeline.showFrame();
      BitWriter body;
      body.u16(spriteId);
      body.u16(timeline.frames);
      for (const Tag& tag : timeline.tags)
         writeTag(body, tag.code, tag.body);
      writeTag(body, 0, {});
      mDefinitions.push_back(Tag{TagDefineSprite, body.bytes});
      return true;
   }

   /// place and move: PlaceObject2.
   bool place(const Line& line, BitWriter& body, U16& code)
   {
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
      const U32 flags = (move ? 0x01 : 0) | (move ? 0 : 0x02) | (hasMatrix || !move ? 0x04 : 0) |
                        (hasCxform ? 0x08 : 0) | (name.empty() ? 0 : 0x20) | (clip > 0 ? 0x40 : 0);
      body.u8(flags);
      body.u16(U32(depth));
      if (!move)
         body.u16(character);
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
      body.u8((stop ? 0x20 : 0) | (loops > 0 ? 0x04 : 0));
      if (loops > 0)
         body.u16(U32(loops));
      code = TagStartSound;
      return true;
   }

   std::string mFolder;
   std::string& mError;
   size_t mAt = 0;
   MovieHeader mHeader;
   std::vector<Tag> mDefinitions;
   std::map<U16, FontInfo> mFonts;
};

bool splitLines(const std::string& text, std::vector<Line>& lines, std::string& error)
{
   std::istringstream in(text);
   std::string raw;
   int number = 0;
   while (std::getline(in, raw))
   {
      Line line;
      if (!splitLine(raw, ++number, line, error))
         return false;
      lines.push_back(std::move(line));
   }
   return true;
}
} // namespace

bool buildMovie(const std::string& description, const std::string& folder, std::vector<U8>& out, std::string& error)
{
   std::vector<Line> lines;
   if (!splitLines(description, lines, error))
      return false;
   Builder builder(folder, error);
   return builder.build(lines, out);
}

bool assembleActions(const std::vector<std::string>& text, std::vector<U8>& out, std::string& error)
{
   std::vector<Line> lines;
   for (size_t i = 0; i < text.size(); i++)
   {
      Line line;
      if (!splitLine(text[i], int(i + 1), line, error))
         return false;
      lines.push_back(std::move(line));
   }
   size_t at = 0;
   BitWriter body;
   ActionAssembler assembler(lines, at, error);
   if (!assembler.block(nullptr, body))
      return false;
   body.u8(0);
   out = body.bytes;
   return true;
}
} // namespace swfmaker
