// The cache file: "gsc", version 8, then one record per character in the
// definition's order (its 16-bit id, then a shape's mesh sets or a
// sprite's nested records, nothing for other kinds), then -1 (0xFFFF).
//
// A mesh set: its tolerance (float), its layer count, then per layer the
// mesh count (one per fill style) with each mesh as a present byte and two
// coordinate arrays (triangles, strip), then the line-strip count with each
// strip's style, coordinate count and 16-bit coordinates. A coordinate array
// is its point count and, when not empty, its box as four doubles (x, y,
// width, height) and each point as two 16-bit fractions of the box.
#include <cmath>
#include <cstring>

#include "core/boundedReader.h"
#include "swf/swfDefinition.h"

namespace gameswf::detail
{
namespace
{
constexpr U8 CacheVersion = 8;
constexpr U16 EndMarker = 0xFFFF;
/// The most mesh sets, layers, meshes or strips one record may hold.
constexpr U32 MaxCount = 1u << 16;

// ---- writing --------------------------------------------------------------------------------------

class Writer
{
public:
   explicit Writer(tu_file* out) : mOut(out) {}
   void bytes(const void* data, size_t size) { mOut->write_bytes(data, S32(size)); }
   void u8(U8 v) { bytes(&v, 1); }
   void u16(U16 v)
   {
      const U8 b[2] = {U8(v), U8(v >> 8)};
      bytes(b, 2);
   }
   void u32(U32 v)
   {
      const U8 b[4] = {U8(v), U8(v >> 8), U8(v >> 16), U8(v >> 24)};
      bytes(b, 4);
   }
   void f32(F32 v)
   {
      U32 bits;
      std::memcpy(&bits, &v, 4);
      u32(bits);
   }
   void f64(F64 v)
   {
      U64 bits;
      std::memcpy(&bits, &v, 8);
      u32(U32(bits));
      u32(U32(bits >> 32));
   }

private:
   tu_file* mOut;
};

void writeCoords(Writer& out, const std::vector<F32>& coords)
{
   const U32 points = U32(coords.size() / 2);
   out.u32(points);
   if (!points)
      return;
   F32 minX = coords[0], minY = coords[1], maxX = coords[0], maxY = coords[1];
   for (U32 i = 0; i < points; i++)
   {
      minX = std::fmin(minX, coords[2 * i]), maxX = std::fmax(maxX, coords[2 * i]);
      minY = std::fmin(minY, coords[2 * i + 1]), maxY = std::fmax(maxY, coords[2 * i + 1]);
   }
   const F64 width = F64(maxX) - minX, height = F64(maxY) - minY;
   out.f64(minX);
   out.f64(minY);
   out.f64(width);
   out.f64(height);
   for (U32 i = 0; i < points; i++)
   {
      const F64 fx = width > 0 ? (coords[2 * i] - minX) / width : 0;
      const F64 fy = height > 0 ? (coords[2 * i + 1] - minY) / height : 0;
      out.u16(U16(std::fmin(fx, 1.0) * 65535.0));
      out.u16(U16(std::fmin(fy, 1.0) * 65535.0));
   }
}

void writeMeshSet(Writer& out, const MeshSet& set)
{
   out.f32(set.tolerance);
   out.u32(U32(set.layers.size()));
   for (const MeshLayer& layer : set.layers)
   {
      out.u32(U32(layer.meshes.size()));
      for (const Mesh& mesh : layer.meshes)
      {
         out.u8(mesh.present ? 1 : 0);
         if (!mesh.present)
            continue;
         writeCoords(out, mesh.triangles);
         writeCoords(out, mesh.strip);
      }
      out.u32(U32(layer.lines.size()));
      for (const LineStrip& strip : layer.lines)
      {
         out.u32(strip.style);
         out.u32(U32(strip.coords.size()));
         for (S16 c : strip.coords)
            out.u16(U16(c));
      }
   }
}

// ---- reading --------------------------------------------------------------------------------------

bool readCoords(BoundedReader& in, std::vector<F32>& coords)
{
   U32 points = 0;
   if (!in.readU32(points))
      return false;
   if (points == 0)
      return true;
   if (!in.checkCount(points, 4, "cached points"))
      return false;
   F64 x = 0, y = 0, width = 0, height = 0;
   if (!in.readF64(x) || !in.readF64(y) || !in.readF64(width) || !in.readF64(height))
      return false;
   if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(width) || !std::isfinite(height))
      return in.fail("a cached box is not finite");
   coords.resize(size_t(points) * 2);
   for (U32 i = 0; i < points; i++)
   {
      U16 fx = 0, fy = 0;
      if (!in.readU16(fx) || !in.readU16(fy))
         return false;
      coords[2 * i] = F32(x + width * (fx / 65535.0));
      coords[2 * i + 1] = F32(y + height * (fy / 65535.0));
   }
   return true;
}

bool readCount(BoundedReader& in, U32& count, size_t elementSize, const char* what)
{
   return in.readU32(count) && in.checkLimit(count, MaxCount, what) && in.checkCount(count, elementSize, what);
}

bool readMeshSet(BoundedReader& in, MeshSet& set)
{
   U32 layers = 0;
   if (!in.readF32(set.tolerance) || !readCount(in, layers, 8, "cached layers"))
      return false;
   set.layers.resize(layers);
   for (MeshLayer& layer : set.layers)
   {
      U32 meshes = 0;
      if (!readCount(in, meshes, 1, "cached meshes"))
         return false;
      layer.meshes.resize(meshes);
      for (Mesh& mesh : layer.meshes)
      {
         U8 present = 0;
         if (!in.readU8(present))
            return false;
         if (present > 1)
            return in.fail("a cached mesh's flag is %u", present);
         mesh.present = present == 1;
         if (mesh.present && (!readCoords(in, mesh.triangles) || !readCoords(in, mesh.strip)))
            return false;
      }
      U32 strips = 0;
      if (!readCount(in, strips, 8, "cached line strips"))
         return false;
      layer.lines.resize(strips);
      for (LineStrip& strip : layer.lines)
      {
         U32 coords = 0;
         if (!in.readU32(strip.style) || !in.readU32(coords) || !in.checkCount(coords, 2, "cached line coordinates"))
            return false;
         strip.coords.resize(coords);
         for (S16& c : strip.coords)
            if (!in.readS16(c))
               return false;
      }
   }
   return true;
}

bool readShapeRecord(BoundedReader& in, std::vector<MeshSet>& sets)
{
   U32 count = 0;
   if (!readCount(in, count, 8, "cached mesh sets"))
      return false;
   sets.resize(count);
   for (MeshSet& set : sets)
      if (!readMeshSet(in, set))
         return false;
   return true;
}

/// The cached mesh sets read for one shape, kept aside until the whole file has been read.
struct PendingShape
{
   ShapeDef* shape;
   std::vector<MeshSet> sets;
};

bool readRecords(BoundedReader& in, MovieDefinitionImpl& def, std::vector<PendingShape>& pending, bool nested)
{
   for (;;)
   {
      U16 id = 0;
      if (!in.readU16(id))
         return false;
      if (id == EndMarker)
         return true;
      CharacterDef* character = def.find(id);
      if (!character)
         return in.fail("the cache names character %u, which the movie lacks", id);
      if (character->kind == CharacterKind::Shape)
      {
         pending.push_back(PendingShape{static_cast<ShapeDef*>(character), {}});
         if (!readShapeRecord(in, pending.back().sets))
            return false;
      }
      else if (character->kind == CharacterKind::Sprite)
      {
         // A sprite holds no characters of its own: its nested records are only the end marker.
         if (nested)
            return in.fail("a sprite's cached data nest a sprite");
         if (!readRecords(in, def, pending, true))
            return false;
      }
   }
}
} // namespace

void MovieDefinitionImpl::output_cached_data(tu_file* out, const cache_options&)
{
   // Fonts write nothing: their glyph images are made at first display.
   Writer w(out);
   w.bytes("gsc", 3);
   w.u8(CacheVersion);
   for (const auto& character : characters)
   {
      if (character->kind == CharacterKind::Shape)
      {
         w.u16(character->id);
         const ShapeDef& shape = static_cast<const ShapeDef&>(*character);
         w.u32(U32(shape.meshSets.size()));
         for (const MeshSet& set : shape.meshSets)
            writeMeshSet(w, set);
      }
      else
      {
         w.u16(character->id);
         if (character->kind == CharacterKind::Sprite)
            w.u16(EndMarker);
      }
   }
   w.u16(EndMarker);
}

bool readCachedData(MovieDefinitionImpl& def, const U8* data, size_t size)
{
   BoundedReader in(data, size);
   U8 header[4] = {};
   std::vector<PendingShape> pending;
   bool ok = in.readBytes(4, header) && std::memcmp(header, "gsc", 3) == 0;
   if (ok && header[3] != CacheVersion)
      ok = in.fail("the cache is of version %u", header[3]);
   ok = ok && readRecords(in, def, pending, false);
   if (!ok)
   {
      logError("the cache file is refused (%s); the movie builds what it needs", in.ok() ? "not a cache" : in.reason());
      return false;
   }
   for (PendingShape& shape : pending)
      shape.shape->meshSets = std::move(shape.sets);
   return true;
}
} // namespace gameswf::detail
