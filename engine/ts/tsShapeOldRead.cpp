// The old shape layout (versions up to 18): one sequential stream, turned
// into the three parts of a newer body so the one assembly builds both.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/boundedReader.h"
#include "ts/tsMaterialList.h"
#include "ts/tsShape.h"

namespace
{
enum HeaderSlot
{
   HNodes,
   HObjects,
   HDecals,
   HSubShapes,
   HIflMaterials,
   HNodeStates,
   HObjectStates,
   HDecalStates,
   HTriggers,
   HDetails,
   HMeshes,
   HSkins,
   HNames,
   HSmallestSize,
   HSmallestDetail,
   HeaderSize
};

/// a - b as the file means it; a damaged file may wrap (the assembly refuses
/// negative counts).
S32 difference(S32 a, S32 b) { return S32(U32(a) - U32(b)); }

/// Rewrites count items of k keys from key-major (all items of key 0, then
/// key 1 ...) to item-major order, in place: the element of key t and item j
/// moves from base + t count + j to base + j k + t. Elements are width values
/// of the part; total is the number of elements the run must stay inside.
template <typename T>
bool transposeRun(std::vector<T>& part, size_t start, S32 base, U32 count, S32 k, size_t width, S32 total)
{
   if (count == 0)
      return true;
   if (base < 0 || U64(base) + U64(count) * U64(k) > U64(total < 0 ? 0 : total))
      return false;
   const size_t at = start + size_t(base) * width;
   std::vector<T> run(part.begin() + std::ptrdiff_t(at), part.begin() + std::ptrdiff_t(at + count * size_t(k) * width));
   for (S32 t = 0; t < k; t++)
      for (U32 j = 0; j < count; j++)
         std::copy_n(run.begin() + std::ptrdiff_t((size_t(t) * count + j) * width), width,
                     part.begin() + std::ptrdiff_t(at + (size_t(j) * size_t(k) + size_t(t)) * width));
   return true;
}

struct OldParts
{
   BoundedReader& r;
   S32 version = 0;
   TSOldShapeBody& out;
   S32 guards = 0;

   void guard()
   {
      out.part32.push_back(guards);
      out.part16.push_back(S16(guards));
      out.part8.push_back(S8(guards));
      guards++;
   }
   bool word(S32& value)
   {
      U32 w = 0;
      const bool ok = r.readU32(w);
      value = S32(w);
      return ok;
   }
   /// Copies n words of the stream to the 32-bit part.
   bool words(U64 n)
   {
      if (!r.checkCount(n, 4, "value"))
         return false;
      for (U64 i = 0; i < n; i++)
      {
         S32 v;
         if (!word(v))
            return false;
         out.part32.push_back(v);
      }
      return true;
   }
   /// A count (checked against what is left, items of itemBytes each).
   bool count(S32& n, size_t itemBytes, const char* what)
   {
      U32 c;
      if (!r.readCount(c, itemBytes, what) || c > 0x7FFFFFFF)
         return r.fail("%s count is out of range", what);
      n = S32(c);
      return true;
   }
   /// A count followed by n records of per words, both copied.
   bool countedWords(S32 per, const char* what, S32* countOut = nullptr)
   {
      S32 n = 0;
      if (!count(n, size_t(per) * 4, what))
         return false;
      out.part32.push_back(n);
      if (countOut)
         *countOut = n;
      return words(U64(n) * U64(per));
   }
   void places(S32 n) { out.part32.insert(out.part32.end(), size_t(n), 0); }
   /// A 16-bit or 32-bit value (by the version) narrowed into the 16-bit part.
   bool index16(bool wide)
   {
      if (wide)
      {
         S32 v;
         if (!word(v))
            return false;
         out.part16.push_back(S16(v));
         return true;
      }
      U16 v;
      if (!r.readU16(v))
         return false;
      out.part16.push_back(S16(v));
      return true;
   }

   bool meshRecord(U32 type);
   bool skinExtension();
   bool sortedExtension();
   bool decalExtension();
};

bool OldParts::meshRecord(U32 type)
{
   guard();
   if (!words(2)) // frame count, material frame count
      return false;
   out.part32.push_back(-1); // no parent
   places(10);               // the old record has no extent
   S32 vertexCount = 0, texCount = 0, normalCount = 0;
   if (!countedWords(3, "vertex", &vertexCount) || !countedWords(2, "texture coordinate", &texCount))
      return false;
   if (!count(normalCount, 12, "normal") || normalCount != vertexCount)
      return r.fail("a mesh has %d normals for %d vertices", normalCount, vertexCount);
   if (!words(U64(normalCount) * 3))
      return false;
   // A decal record is read back as 15 skipped words: it has no vertices.
   if (type == 2 && (vertexCount != 0 || texCount != 0))
      return r.fail("a decal mesh has vertices");
   const bool wide = version < 18;
   S32 primitives = 0;
   if (!count(primitives, wide ? 12 : 8, "primitive"))
      return false;
   out.part32.push_back(primitives);
   for (S32 i = 0; i < primitives; i++)
      if (!index16(wide) || !index16(wide) || !words(1))
         return false;
   S32 indexCount = 0;
   if (!count(indexCount, wide ? 4 : 2, "index"))
      return false;
   out.part32.push_back(indexCount);
   for (S32 i = 0; i < indexCount; i++)
      if (!index16(wide))
         return false;
   out.part32.push_back(0); // no merge indices
   if (!words(2))           // vertices per frame, flags
      return false;
   guard();
   switch (type)
   {
   case 1: return skinExtension();
   case 2: return decalExtension();
   case 3: return sortedExtension();
   default: return true;
   }
}

bool OldParts::skinExtension()
{
   S32 restCount = 0, normalCount = 0, vertexIndices = 0, boneIndices = 0, nodeIndices = 0, weights = 0;
   if (!countedWords(3, "rest vertex", &restCount))
      return false;
   if (!count(normalCount, 12, "rest normal") || normalCount != restCount || !words(U64(normalCount) * 3))
      return r.fail("a skin's rest normals do not match its vertices");
   if (!countedWords(16, "bone transform"))
      return false;
   // The three influence lists become one count and three runs.
   if (!count(vertexIndices, 4, "influence"))
      return false;
   out.part32.push_back(vertexIndices);
   if (!words(U64(vertexIndices)) || !count(boneIndices, 4, "influence bone") || boneIndices != vertexIndices ||
       !words(U64(boneIndices)))
      return r.fail("a skin's influence lists differ in length");
   const size_t nodeCountAt = out.part32.size();
   if (!count(nodeIndices, 4, "bone node") || !r.checkCount(U64(nodeIndices) * 4, 1, "bone node"))
      return false;
   std::vector<S32> nodes(static_cast<size_t>(nodeIndices));
   for (S32& node : nodes)
      if (!word(node))
         return false;
   if (!count(weights, 4, "weight") || weights != vertexIndices || !words(U64(weights)))
      return r.fail("a skin's weights do not match its influences");
   (void)nodeCountAt;
   out.part32.push_back(nodeIndices);
   out.part32.insert(out.part32.end(), nodes.begin(), nodes.end());
   guard();
   return true;
}

bool OldParts::sortedExtension()
{
   if (!countedWords(8, "cluster"))
      return false;
   for (S32 list = 0; list < 4; list++)
      if (!countedWords(1, "cluster list"))
         return false;
   U8 depth;
   if (!r.readU8(depth))
      return false;
   out.part32.push_back(depth ? 1 : 0);
   guard();
   return true;
}

bool OldParts::decalExtension()
{
   if (!countedWords(1, "decal frame"))
      return false;
   if (version >= 17)
      for (S32 list = 0; list < 2; list++)
      {
         S32 n = 0;
         if (!count(n, 4, "decal list") || !r.skip(size_t(n) * 4))
            return false;
      }
   if (!words(1)) // material index
      return false;
   guard();
   return true;
}
} // namespace

bool TSShape::readOldShape(BoundedReader& r, S32 version, TSOldShapeBody& body)
{
   OldParts p{r, version, body};
   std::vector<S32>& p32 = body.part32;
   p32.assign(HeaderSize, 0);
   p.guard();
   if (!p.words(11)) // radius, second radius, center, bounds
      return false;
   p.guard();

   S32 n = 0;
   // Nodes (5 values), objects (6), decals (5), IFL materials (5), each with its places.
   struct Records
   {
      HeaderSlot slot;
      S32 fileWords, places, fileExtraBytes;
   };
   const Records records[] = {
      {HNodes, 2, 3, version < 17 ? 1 : 0}, {HObjects, 4, 2, 0}, {HDecals, 4, 1, 0}, {HIflMaterials, 2, 3, 0}};
   for (const Records& rec : records)
   {
      if (!p.count(n, size_t(rec.fileWords) * 4 + size_t(rec.fileExtraBytes), "record"))
         return false;
      p32[rec.slot] = n;
      for (S32 i = 0; i < n; i++)
      {
         if (!p.words(U64(rec.fileWords)) || !r.skip(size_t(rec.fileExtraBytes)))
            return false;
         p.places(rec.places);
      }
      p.guard();
   }

   S32 subShapes = 0;
   if (!p.count(subShapes, 12, "sub-shape"))
      return false;
   p32[HSubShapes] = subShapes;
   std::vector<S32> firsts[3];
   for (S32 list = 0; list < 3; list++)
   {
      if (list > 0 && !r.skip(4)) // one ignored value between the lists
         return false;
      firsts[list].resize(size_t(subShapes));
      for (S32& first : firsts[list])
         if (!p.word(first))
            return false;
      p32.insert(p32.end(), firsts[list].begin(), firsts[list].end());
   }
   p.guard();
   const S32 totals[3] = {p32[HNodes], p32[HObjects], p32[HDecals]};
   for (S32 list = 0; list < 3; list++)
      for (S32 s = 0; s < subShapes; s++)
         p32.push_back(difference(s + 1 < subShapes ? firsts[list][size_t(s + 1)] : totals[list], firsts[list][size_t(s)]));
   p.guard();

   if (version < 16 && !p.countedWords(1, "mesh index"))
      return false;
   std::vector<OldBase> oldBases;
   if (version < 17)
   {
      if (!p.count(n, 12, "old base"))
         return false;
      oldBases.resize(size_t(n));
      for (OldBase& base : oldBases)
         if (!p.word(base.nodeState) || !p.word(base.objectState) || !p.word(base.decalState))
            return false;
   }
   KeyRuns runs;
   runs.rotations = body.part16.size();
   runs.translations = p32.size();

   S32 nodeStates = 0;
   if (!p.count(nodeStates, 20, "node state"))
      return false;
   p32[HNodeStates] = nodeStates;
   for (S32 i = 0; i < nodeStates; i++)
   {
      for (S32 c = 0; c < 4; c++)
      {
         U16 v;
         if (!r.readU16(v))
            return false;
         body.part16.push_back(S16(v));
      }
      if (!p.words(3))
         return false;
   }
   p.guard();
   if (!p.count(n, 12, "object state"))
      return false;
   p32[HObjectStates] = n;
   runs.objectStates = p32.size();
   if (!p.words(U64(n) * 3))
      return false;
   p.guard();
   if (!p.count(n, 4, "decal state"))
      return false;
   if (version < 14)
   {
      // Old files leave out the decals' own states.
      p32.insert(p32.end(), size_t(p32[HDecals]), -1);
      p32[HDecalStates] = n + p32[HDecals];
   }
   else
      p32[HDecalStates] = n;
   runs.decalStates = p32.size();
   runs.fileDecalStates = n;
   runs.decalOffset = p32[HDecalStates] - n;
   if (!p.words(U64(n)))
      return false;
   p.guard();
   if (!p.count(n, 8, "trigger"))
      return false;
   p32[HTriggers] = n;
   if (!p.words(U64(n) * 2))
      return false;
   p.guard();

   S32 details = 0;
   if (!p.count(details, 16, "detail"))
      return false;
   p32[HDetails] = details;
   for (S32 i = 0; i < details; i++)
   {
      S32 values[4];
      for (S32& v : values)
         if (!p.word(v))
            return false;
      p32.insert(p32.end(), values, values + 4);
      const F32 minusOne = -1.0f;
      S32 noError = 0;
      std::memcpy(&noError, &minusOne, 4);
      p32.push_back(noError);
      p32.push_back(noError);
      p32.push_back(0);
      F32 size;
      std::memcpy(&size, &values[3], 4);
      const F32 rounded = std::nearbyint(size);
      if (rounded >= 0)
      {
         p32[HSmallestSize] = rounded < 2147483520.0f ? S32(rounded) : S32_MAX;
         p32[HSmallestDetail] = i;
      }
   }
   p.guard();

   oldFirstKeys.clear();
   U32 sequenceCount;
   if (!r.readCount(sequenceCount, 8, "sequence"))
      return false;
   sequences.resize(sequenceCount);
   for (Sequence& seq : sequences)
      if (!readSequence(seq, r, version, true))
         return false;

   S32 meshCount = 0;
   if (!p.count(meshCount, 4, "mesh"))
      return false;
   p32[HMeshes] = meshCount;
   for (S32 i = 0; i < meshCount; i++)
   {
      S32 type = 0;
      if (!p.word(type))
         return false;
      p32.push_back(type);
      if (type == 4)
         continue;
      if (type < 0 || type > 4)
         return r.fail("mesh %d has the unknown type %d", i, type);
      if (!p.meshRecord(U32(type)))
         return false;
   }
   p.guard();

   if (!p.count(n, 4, "name"))
      return false;
   p32[HNames] = n;
   for (S32 i = 0; i < n; i++)
   {
      U32 length;
      if (!r.readCount(length, 1, "name byte"))
         return false;
      const U8* text = r.take(length);
      if (!text || std::memchr(text, 0, length))
         return r.fail("name %d is damaged", i);
      body.part8.insert(body.part8.end(), text, text + length);
      body.part8.push_back(0);
   }
   p.guard();

   S32 hasMaterials = 0;
   if (!p.word(hasMaterials))
      return false;
   if (hasMaterials)
   {
      materialList = new TSMaterialList;
      if (!materialList->read(r, version, getDirectory()))
         return false;
      if (U32(exporterVersion) < 116)
         for (U32& f : materialList->flags)
            if ((f & TSMaterialList::MatTranslucent) && !(f & (TSMaterialList::MatTileS | TSMaterialList::MatTileT)))
               f |= 0x100;
   }

   const size_t skinTables = p32.size();
   p.places(details * 2);
   p.guard();
   S32 skins = 0;
   if (!p.count(skins, 4, "skin"))
      return false;
   p32[HSkins] = skins;
   for (S32 i = 0; i < skins; i++)
      if (!p.meshRecord(1))
         return false;
   p.guard();
   if (skins > 0)
   {
      if (!r.skip(4))
         return false;
      std::vector<S32> firstSkin(static_cast<size_t>(details));
      for (S32& first : firstSkin)
         if (!p.word(first))
            return false;
      for (S32 d = 0; d < details; d++)
      {
         p32[skinTables + size_t(d)] = firstSkin[size_t(d)];
         p32[skinTables + size_t(details + d)] =
            difference(d + 1 < details ? firstSkin[size_t(d + 1)] : skins, firstSkin[size_t(d)]);
      }
   }
   p.guard();
   return r.ok() && (version >= 17 || transposeOldKeyframes(body, oldBases, runs) || r.fail("a sequence's keys are outside the file's states"));
}

bool TSShape::transposeOldKeyframes(TSOldShapeBody& body, const std::vector<OldBase>& bases, const KeyRuns& runs)
{
   const S32 header[] = {body.part32[HNodeStates], body.part32[HObjectStates], runs.fileDecalStates};
   for (size_t i = 0; i < sequences.size(); i++)
   {
      Sequence& seq = sequences[i];
      const S32 first = i < oldFirstKeys.size() ? oldFirstKeys[i] : -1;
      if (seq.numKeyframes == 0)
         continue;
      if (first < 0 || size_t(first) >= bases.size())
         return false;
      const OldBase& base = bases[size_t(first)];
      TSIntegerSet objects = seq.animatedVisibility;
      objects.overlap(seq.animatedFrames);
      objects.overlap(seq.animatedMatFrames);
      const U32 r = seq.animatedRotations.count(), o = objects.count(), d = seq.animatedDecals.count();
      seq.baseRotation = seq.baseTranslation = r ? base.nodeState : 0;
      seq.baseObjectState = o ? base.objectState : 0;
      seq.baseDecalState = d ? base.decalState : 0;
      const S32 k = seq.numKeyframes;
      if (!transposeRun(body.part16, runs.rotations, seq.baseRotation, r, k, 4, header[0]) ||
          !transposeRun(body.part32, runs.translations, seq.baseRotation, r, k, 3, header[0]) ||
          !transposeRun(body.part32, runs.objectStates, seq.baseObjectState, o, k, 3, header[1]) ||
          !transposeRun(body.part32, runs.decalStates, seq.baseDecalState, d, k, 1, header[2]))
         return false;
      // The file's decal states follow the decals' own ones the reader added.
      if (d)
         seq.baseDecalState += runs.decalOffset;
   }
   return true;
}
