// Sequence files merged into a loaded shape: nodes matched by name, the
// file's pools appended, its sequences rebased and renumbered to the shape's
// nodes.
#include <algorithm>
#include <climits>
#include <unordered_map>

#include "console/console.h"
#include "core/boundedReader.h"
#include "core/stringTable.h"
#include "ts/tsShape.h"

namespace
{
// Buffers for names are one byte larger, which leaves room for the terminating zero.
constexpr U32 MaxNameLength = 255;

/// A sequence-file name into text (empty for length 0).
bool readNameText(BoundedReader& r, char (&text)[MaxNameLength + 1])
{
   U32 length;
   // The length is checked before the bytes are copied, so a damaged length cannot run past the
   // 256-byte buffer.
   if (!r.readU32(length) || !r.checkLimit(length, MaxNameLength, "sequence file name length") ||
       !r.readBytes(length, text))
      return false;
   text[length] = 0;
   return true;
}

// Four 16-bit values, the 8 bytes per item that readQuats passes to its count check.
bool readQuat(BoundedReader& r, Quat16& q)
{
   return r.readS16(q.x) && r.readS16(q.y) && r.readS16(q.z) && r.readS16(q.w);
}

bool readPoint(BoundedReader& r, Point3F& p) { return r.readF32(p.x) && r.readF32(p.y) && r.readF32(p.z); }

// The count is checked before the pool grows. A read that fails halfway leaves the pool partly
// extended, and the import's mark cuts it back.
bool readQuats(BoundedReader& r, U32 count, std::vector<Quat16>& pool)
{
   if (!r.checkCount(count, 8, "rotation"))
      return false;
   for (U32 i = 0; i < count; i++)
      if (!readQuat(r, pool.emplace_back()))
         return false;
   return true;
}

bool readPoints(BoundedReader& r, U32 count, std::vector<Point3F>& pool)
{
   if (!r.checkCount(count, 12, "point"))
      return false;
   for (U32 i = 0; i < count; i++)
      if (!readPoint(r, pool.emplace_back()))
         return false;
   return true;
}

bool readFloats(BoundedReader& r, U32 count, std::vector<F32>& pool)
{
   if (!r.checkCount(count, 4, "value"))
      return false;
   for (U32 i = 0; i < count; i++)
      if (!r.readF32(pool.emplace_back()))
         return false;
   return true;
}

// Handles pools stored as a count followed by that many items. Pools that share a count with
// another one call their reader directly.
template <typename Pool> bool readCounted(BoundedReader& r, Pool& pool, bool (*reader)(BoundedReader&, U32, Pool&))
{
   U32 count;
   return r.readU32(count) && reader(r, count, pool);
}

/// out = value + base, done in 64 bits (value comes from a file); false
/// when the sum no longer fits an index.
bool rebased(S32 value, S64 base, S32& out)
{
   // For example 2147483647 + 1 is exact in 64 bits and is then refused. The output is written
   // only on success, and value is passed by copy, so callers may pass the same field as input and
   // output.
   const S64 sum = S64(value) + base;
   if (sum < S64(INT32_MIN) || sum > S64(INT32_MAX))
      return false;
   out = S32(sum);
   return true;
}

/// Members k below n of the set become map[k]; the rest are dropped.
void renumber(TSIntegerSet& set, const std::vector<S32>& map)
{
   // A separate set is filled because new numbers can equal members not yet visited. With map {2,
   // 0, 1} and the set {0}, working in place would turn 0 into 2 and later 2 into 1. Entries of
   // the map must not be negative, which matchSequenceNodes ensures when it succeeds.
   TSIntegerSet renumbered;
   for (U32 k = set.start(); k < TSIntegerSet::MaxMembers; set.next(k))
      if (k < map.size())
         renumbered.set(U32(map[k]));
   set = renumbered;
}
} // namespace

/// Everything the import appends, so a damaged file leaves the shape as it was.
struct TSShape::ImportMark
{
   // Only sizes are kept, which is enough because the import adds to these pools at their ends and
   // removes nothing from them. A pool that the import newly appends to needs an entry here and in
   // restore.
   size_t sequences, rotations, translations, uniform, aligned, arbitraryRotations, arbitraryFactors, visibility,
      groundTranslations, groundRotations, triggers, defaultRotations, defaultTranslations, defaultScales,
      defaultVisibility;

   explicit ImportMark(const TSShape& s)
       : sequences(s.sequences.size()), rotations(s.nodeRotations.size()), translations(s.nodeTranslations.size()),
         uniform(s.nodeUniformScales.size()), aligned(s.nodeAlignedScales.size()),
         arbitraryRotations(s.nodeArbitraryScaleRotations.size()),
         arbitraryFactors(s.nodeArbitraryScaleFactors.size()), visibility(s.nodeVisibilityKeys.size()),
         groundTranslations(s.groundTranslations.size()), groundRotations(s.groundRotations.size()),
         triggers(s.triggers.size()), defaultRotations(s.sequenceDefaultRotations.size()),
         defaultTranslations(s.sequenceDefaultTranslations.size()), defaultScales(s.sequenceDefaultScales.size()),
         defaultVisibility(s.sequenceDefaultVisibility.size())
   {
   }

   void restore(TSShape& s) const
   {
      s.sequences.resize(sequences);
      s.nodeRotations.resize(rotations);
      s.nodeTranslations.resize(translations);
      s.nodeUniformScales.resize(uniform);
      s.nodeAlignedScales.resize(aligned);
      s.nodeArbitraryScaleRotations.resize(arbitraryRotations);
      s.nodeArbitraryScaleFactors.resize(arbitraryFactors);
      s.nodeVisibilityKeys.resize(visibility);
      s.groundTranslations.resize(groundTranslations);
      s.groundRotations.resize(groundRotations);
      s.triggers.resize(triggers);
      s.sequenceDefaultRotations.resize(defaultRotations);
      s.sequenceDefaultTranslations.resize(defaultTranslations);
      s.sequenceDefaultScales.resize(defaultScales);
      s.sequenceDefaultVisibility.resize(defaultVisibility);
   }
};

// Takes everything left in the stream into memory, so that the overload below can check each read
// against a known size.
bool TSShape::importSequences(Stream& stream, const char* file)
{
   std::vector<U8> bytes;
   if (!readStreamRest(stream, bytes))
   {
      reportDamaged("Sequence file", file, "it cannot be read");
      return false;
   }
   return importSequences(bytes.data(), bytes.size(), file);
}

// Fills map so that map[i] is the shape node for the file's node i; on success no entry is -1. It
// can fail while the reader is still fine, when a name does not match, and then prints its own
// message.
bool TSShape::matchSequenceNodes(BoundedReader& r, std::vector<S32>& map)
{
   U32 count;
   if (!r.readCount(count, 4, "sequence node"))
      return false;
   // Counts how often each name index has come up so far, so that nodes with the same name are
   // paired in order.
   std::unordered_map<S32, S32> occurrences;
   map.assign(count, -1);
   for (U32 i = 0; i < count; i++)
   {
      char name[MaxNameLength + 1];
      if (!readNameText(r, name))
         return false;
      // A name the shape does not know is appended to get an index. No node matches it, so the
      // size noted here lets the failure path remove it again.
      const size_t before = names.size();
      // An empty name keeps index -1, matches no node and makes the import fail.
      S32 index = name[0] ? findName(name) : -1;
      if (index < 0 && name[0])
      {
         names.push_back(StringTable::insert(name));
         index = S32(names.size() - 1);
      }
      S32 node = -1;
      if (index >= 0)
      {
         // The n-th repeat of a name maps to the (n+1)-th shape node of that name.
         const S32 occurrence = ++occurrences[index];
         S32 seen = 0;
         // The second half of the test runs only for nodes of this name, so seen counts just
         // those. For a file with "arm" twice, the second one skips the first matching node and
         // takes the next.
         for (S32 n = 0; n < nodes.count && node < 0; n++)
            if (nodes[n].nameIndex == index && ++seen == occurrence)
               node = n;
         if (node < 0 && occurrence > 1)
         {
            Con::errorf("Sequence import failed: sequence node \"%s\" duplicated more in sequence than in shape.", name);
            return false;
         }
      }
      if (node < 0)
      {
         Con::errorf("Sequence import failed:  sequence node \"%s\" not found in base shape.", name);
         if (names.size() > before)
            names.pop_back();
         return false;
      }
      map[i] = node;
   }
   return true;
}

// Reads the file strictly in its stored order: version, node names, header counts, keyframes,
// ground frames, sequences, triggers. Data goes straight to the end of the shape's pools, and each
// sequence's bases are moved by the old pool sizes. Steps that need all keys or triggers in place,
// such as the transposing of old keys and the final fit check, follow the reads they depend on.
bool TSShape::importSequences(const U8* data, size_t size, const char* file)
{
   BoundedReader r(data, size);
   U32 versionWord;
   if (!r.readU32(versionWord))
   {
      reportDamaged("Sequence file", file, r);
      return false;
   }
   const S32 v = S32(versionWord);
   // The version decides the layout of everything after it, so a newer file is refused before
   // anything else is read.
   if (v > CurrentVersion)
   {
      Con::errorf("Sequence import failed:  shape exporter newer than running executable.");
      return false;
   }
   std::vector<S32> nodeMatch;
   if (!matchSequenceNodes(r, nodeMatch))
   {
      // A name mismatch has already been reported by matchSequenceNodes; only a failed read still
      // needs a message.
      if (!r.ok())
         reportDamaged("Sequence file", file, r);
      return false;
   }
   // Taken before the first pool grows. From here on each failure has to leave through damaged, or
   // half of a file would stay in the shape.
   const ImportMark mark(*this);
   auto damaged = [&](const char* reason) {
      // A read error already recorded in the reader is more exact than the general reason, so it
      // is kept.
      if (r.ok())
         r.fail("%s", reason);
      reportDamaged("Sequence file", file, r);
      mark.restore(*this);
      return false;
   };

   const S32 n = S32(nodeMatch.size());
   U32 ignored, fileObjectStates;
   if (!r.readU32(ignored) || !r.readU32(fileObjectStates))
      return damaged("short header");
   // Before version 17, keys are located by separate records, one per starting key, instead of by
   // bases in the sequence. Each holds three 32-bit values, the 12 bytes checked below.
   std::vector<OldBase> oldBases;
   if (v < 17)
   {
      U32 count;
      if (!r.readCount(count, 12, "key record"))
         return damaged("short key records");
      oldBases.resize(count);
      for (OldBase& b : oldBases)
         if (!r.readS32(b.nodeState) || !r.readS32(b.objectState) || !r.readS32(b.decalState))
            return damaged("short key records");
   }

   // Where the appended data starts (old node-state lists begin with N default states).
   const S32 rotationBase = S32(nodeRotations.size()) - (v < 22 ? n : 0);
   // Old indices count the N default states, though the file does not store them. With 100
   // translations in the shape and 10 file nodes the base is 90, so file index 10 becomes 100, the
   // first appended state.
   const S32 translationBase = S32(nodeTranslations.size()) - (v < 22 ? n : 0);
   const S32 uniformBase = S32(nodeUniformScales.size()), alignedBase = S32(nodeAlignedScales.size()),
             arbitraryBase = S32(nodeArbitraryScaleRotations.size()), visibilityBase = S32(nodeVisibilityKeys.size());
   // Old files keep ground frames among the node states. Their index stays as it is here and is
   // resolved in the copy loop further down.
   const S32 groundBase = v >= 22 ? S32(groundTranslations.size()) : 0;
   const S32 triggerBase = S32(triggers.size());
   // These must be taken before the defaults are appended. All sequences of the file share the one
   // block of defaults, hence the same four bases.
   const S32 defaultBases[4] = {S32(sequenceDefaultRotations.size()), S32(sequenceDefaultTranslations.size()),
                                S32(sequenceDefaultScales.size()), S32(sequenceDefaultVisibility.size())};
   // Key records come from the file: rebased, each must still fit an index.
   for (OldBase& b : oldBases)
      if (!rebased(b.nodeState, rotationBase, b.nodeState) ||
          !rebased(b.objectState, S64(objectStates.count) - S64(fileObjectStates), b.objectState))
         return damaged("a key record is out of range");

   // Old node states are stored as pairs of a rotation (8 bytes) and a translation (12 bytes), so
   // both pools grow by the same count.
   if (v < 22)
   {
      U32 count;
      if (!r.readCount(count, 20, "node state"))
         return damaged("short node states");
      for (U32 i = 0; i < count; i++)
         if (!readQuat(r, nodeRotations.emplace_back()) || !readPoint(r, nodeTranslations.emplace_back()))
            return damaged("short node states");
   }
   else
   {
      // One count covers both arbitrary-scale pools, which keeps their entries paired.
      U32 arbitrary;
      if (!readCounted(r, nodeRotations, readQuats) || !readCounted(r, nodeTranslations, readPoints) ||
          !readCounted(r, nodeUniformScales, readFloats) || !readCounted(r, nodeAlignedScales, readPoints) ||
          !r.readU32(arbitrary) || !readQuats(r, arbitrary, nodeArbitraryScaleRotations) ||
          !readPoints(r, arbitrary, nodeArbitraryScaleFactors))
         return damaged("short keyframes");
   }
   if (v >= 27 && !readCounted(r, nodeVisibilityKeys, readFloats))
      return damaged("short visibility keys");
   // No count is stored for the defaults: there is exactly one of each kind per file node.
   if (v >= 29 &&
       (!readQuats(r, U32(n), sequenceDefaultRotations) || !readPoints(r, U32(n), sequenceDefaultTranslations) ||
        !readPoints(r, U32(n), sequenceDefaultScales) || !readFloats(r, U32(n), sequenceDefaultVisibility)))
      return damaged("short default node states");
   if (v >= 22)
   {
      // Translations and rotations of the ground frames share this count, all translations first.
      U32 ground;
      if (!r.readU32(ground) || !readPoints(r, ground, groundTranslations) ||
          !readQuats(r, ground, groundRotations))
         return damaged("short ground frames");
   }

   U32 sequenceCount;
   if (!r.readU32(ignored) || !r.readCount(sequenceCount, 4, "sequence"))
      return damaged("short sequence count");
   // Emptied so that entry j belongs to the j-th sequence of this file when the old keys are
   // looked up below.
   oldFirstKeys.clear();
   const size_t firstNew = sequences.size();
   for (U32 i = 0; i < sequenceCount; i++)
   {
      Sequence& seq = sequences.emplace_back();
      seq.names[0] = readSequenceName(r, true);
      if (!r.ok() || !readSequence(seq, r, v, false))
         return damaged("short sequence");
      seq.nameCount = 1;
      // The file's bases and counts onto the shape's pools, each checked as the key records are.
      S32 scaleBase = 0;
      // At most one scale kind applies, tested from the simplest up. The base must come from the
      // pool of that kind, as each kind has its own.
      if (seq.flags & Sequence::UniformScale)
         scaleBase = uniformBase;
      else if (seq.flags & Sequence::AlignedScale)
         scaleBase = alignedBase;
      else if (seq.flags & Sequence::ArbitraryScale)
         scaleBase = arbitraryBase;
      // Below version 17 the key bases are set later by transposeImportedKeys, and below 22 the
      // file brings no scale or visibility keys, so those fields are left unmoved.
      const bool keyBases = v >= 17, newBases = v >= 22;
      const struct
      {
         S32& field;
         S32 base;
      } rebases[] = {
         {seq.baseRotation, keyBases ? rotationBase : 0},
         {seq.baseTranslation, keyBases ? translationBase : 0},
         {seq.baseScale, newBases ? scaleBase : 0},
         {seq.baseNodeVisibility, newBases ? visibilityBase : 0},
         {seq.firstTrigger, triggerBase},
         {seq.firstGroundFrame, groundBase},
      };
      // The entries refer to the sequence's own fields, so the result lands there. This r hides
      // the reader inside the loop, but damaged captured the reader itself and still reports from
      // it.
      for (const auto& r : rebases)
         if (!rebased(r.field, r.base, r.field))
            return damaged("a sequence's key base is out of range");
      // Later steps use these counts as loop limits and array sizes, so a negative one must stop
      // here.
      if (seq.numKeyframes < 0 || seq.numTriggers < 0 || seq.numGroundFrames < 0)
         return damaged("a sequence's count is negative");
      if (v >= 29)
      {
         seq.flags |= Sequence::HasDefaultData;
         std::copy(std::begin(defaultBases), std::end(defaultBases), seq.defaultDataBases);
         // The inverse of nodeMatch: from shape node to the file's node number, which is the order
         // of the defaults. With nodeMatch {4, 2}, nodeMap[4] is 0 and nodeMap[2] is 1; nodes the
         // file lacks stay -1.
         seq.nodeMap.assign(size_t(nodes.count), -1);
         for (S32 k = 0; k < n; k++)
            seq.nodeMap[size_t(nodeMatch[size_t(k)])] = k;
      }
      // The sets were read with the file's node numbers. They must be converted before the
      // visibility map below, which tests shape nodes.
      renumber(seq.animatedTranslations, nodeMatch);
      renumber(seq.animatedRotations, nodeMatch);
      renumber(seq.animatedScales, nodeMatch);
      renumber(seq.animatedNodeVisibility, nodeMatch);
      seq.nodeVisibilityMap.assign(size_t(nodes.count), -1);
      // Each animated node gets its rank among the animated ones. If nodes 1 and 4 have visibility
      // keys, they map to 0 and 1 and the others stay -1.
      S32 position = 0;
      for (S32 node = 0; node < nodes.count; node++)
         if (seq.animatedNodeVisibility.test(U32(node)))
            seq.nodeVisibilityMap[size_t(node)] = position++;
      seq.deriveAnimates();
   }

   // This covers the same versions that filled oldBases. It has to wait until the node states are
   // in the pools, since it rearranges them in place.
   if (v <= 16)
      for (size_t i = firstNew; i < sequences.size(); i++)
      {
         const size_t j = i - firstNew;
         // A sequence without an entry gets -1 and is refused, as is one that points past the key
         // records.
         const S32 a = j < oldFirstKeys.size() ? oldFirstKeys[j] : -1;
         if (a < 0 || size_t(a) >= oldBases.size() || !transposeImportedKeys(sequences[i], oldBases[size_t(a)]))
            return damaged("a sequence's key record is missing or outside the keys");
      }
   if (v <= 21)
      for (size_t i = firstNew; i < sequences.size(); i++)
      {
         Sequence& seq = sequences[i];
         // The copies go to the end of the ground pools, and the sequence then points there. A
         // sequence starting at file index 30 with a base of 90 copies from node state 120 on.
         const size_t before = groundTranslations.size();
         for (S32 k = 0; k < seq.numGroundFrames; k++)
         {
            // The sums are made in 64 bits because firstGroundFrame comes from the file and could
            // overflow an index.
            const S64 t = S64(translationBase) + seq.firstGroundFrame + k, q = S64(rotationBase) + seq.firstGroundFrame + k;
            if (t < 0 || q < 0 || size_t(t) >= nodeTranslations.size() || size_t(q) >= nodeRotations.size())
               return damaged("ground frames outside the node states");
            groundTranslations.push_back(nodeTranslations[size_t(t)]);
            groundRotations.push_back(nodeRotations[size_t(q)]);
         }
         seq.firstGroundFrame = S32(before);
      }
   // A trigger takes 10 bytes: two flag bytes, a 32-bit state and a 32-bit position. Any nonzero
   // flag byte is stored as 1.
   if (v >= 9)
   {
      U32 count;
      if (!r.readCount(count, 10, "trigger"))
         return damaged("short triggers");
      for (U32 i = 0; i < count; i++)
      {
         Trigger& t = triggers.emplace_back();
         U8 on, invert;
         if (!r.readU8(on) || !r.readU8(invert) || !r.readS32(t.state) || !r.readF32(t.position))
            return damaged("short triggers");
         t.on = on ? 1 : 0;
         t.invertWhenReversed = invert ? 1 : 0;
      }
   }
   // Done last, when keys, ground frames and triggers are all appended, so each sequence is
   // checked against the final pool sizes.
   for (size_t i = firstNew; i < sequences.size(); i++)
      if (!sequenceFits(sequences[i]))
         return damaged("a sequence's keys lie outside the shape's pools");
   // Only the scale kind is recomputed: the IFL-loaded bit stays, so the IFL
   // frames are never appended to the material list twice.
   computeScaleFlags();
   return true;
}

// Old files store keys one whole key after another, while the pools here keep all keys of one item
// together. This sets the sequence's bases from its key record and reorders its part of each pool;
// false means that part lies outside the pool.
bool TSShape::transposeImportedKeys(Sequence& seq, const OldBase& base)
{
   const S32 k = seq.numKeyframes;
   // Without keys there is nothing to reorder, and the bases stay as they were read.
   if (k == 0)
      return true;
   // One object state holds visibility, frame and material frame together, so an object animated
   // in any of the three takes up one state per key.
   TSIntegerSet objectsAnimated = seq.animatedVisibility;
   objectsAnimated.overlap(seq.animatedFrames);
   objectsAnimated.overlap(seq.animatedMatFrames);
   const U32 rotated = seq.animatedRotations.count(), objectCount = objectsAnimated.count(),
             decalCount = seq.animatedDecals.count();
   // Old node states always pair rotation and translation, so both start at the same index and
   // both are counted by the rotation set.
   seq.baseRotation = seq.baseTranslation = rotated ? base.nodeState : 0;
   seq.baseObjectState = objectCount ? base.objectState : 0;
   seq.baseDecalState = decalCount ? base.decalState : 0;
   // Key-major (all items of key 0, then key 1 ...) to item-major.
   auto transpose = [k](auto* pool, size_t poolSize, S32 first, U32 count) {
      if (!count)
         return true;
      // Worked out in 64 bits, since a large count times the number of keys could wrap around and
      // pass the test.
      if (first < 0 || U64(first) + U64(count) * U64(k) > poolSize)
         return false;
      using T = std::remove_reference_t<decltype(pool[0])>;
      // Source and target overlap, so the values are read from a copy. With 3 keys of items a and
      // b, a0 b0 a1 b1 a2 b2 becomes a0 a1 a2 b0 b1 b2: b0 moves from copy[0 * 2 + 1] to offset 1
      // * 3 + 0.
      std::vector<T> copy(pool + first, pool + first + S64(count) * k);
      for (S32 t = 0; t < k; t++)
         for (U32 j = 0; j < count; j++)
            pool[first + S64(j) * k + t] = copy[size_t(t) * count + j];
      return true;
   };
   return transpose(nodeRotations.data(), nodeRotations.size(), seq.baseRotation, rotated) &&
          transpose(nodeTranslations.data(), nodeTranslations.size(), seq.baseTranslation, rotated) &&
          transpose(objectStates.begin(), size_t(objectStates.count), seq.baseObjectState, objectCount) &&
          transpose(decalStates.begin(), size_t(decalStates.count), seq.baseDecalState, decalCount);
}
