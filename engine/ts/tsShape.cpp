/*
 * Reads animation sequences, validates a loaded shape, links its records and looks them up by
 * name, and prepares IFL materials and billboard details. Records refer to one another by index,
 * with -1 or another negative value for none, and names are indices into one shared table.
 * checkIndices has to pass before init, because init follows those indices without testing them
 * again. init builds the child, object and decal lists and the values derived from details and
 * materials; loadIflMaterials later appends to the material list and so has the translucency
 * worked out again.
 */
#include "ts/tsShape.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <strings.h>

#include "console/console.h"
#include "core/boundedReader.h"
#include "core/stream.h"
#include "ts/tsMaterialList.h"

StringTableEntry TSShape::texturePath = nullptr;
std::vector<S32> TSShape::oldFirstKeys;

TSShape::TSShape() = default;

TSShape::~TSShape()
{
   RefCountedObj::Release(materialList);
   materialList = nullptr;
   destroyMeshes();
}

void TSShape::destroyMeshes()
{
   // The meshes live in the data block: each is destroyed in place, once.
   // (A walk that failed while measuring left no block and no meshes.)
   if (!meshes.data)
      meshes.count = 0;
   for (TSMesh* mesh : meshes)
      if (mesh)
         mesh->~TSMesh();
   // Emptying the view makes a second call do nothing.
   meshes = {};
}

// ---- triggers and sequences -----------------------------------------------------------------

TSShape::Trigger TSShape::Trigger::fromWords(U32 stateWord, F32 position)
{
   Trigger t;
   t.on = (stateWord & StateOn) ? 1 : 0;
   t.invertWhenReversed = (stateWord & InvertOnReverse) ? 1 : 0;
   t.state = S32(stateWord & StateMask);
   t.position = position;
   return t;
}

U32 TSShape::Trigger::stateWord() const
{
   return (on ? U32(StateOn) : 0u) | (invertWhenReversed ? U32(InvertOnReverse) : 0u) | (U32(state) & StateMask);
}

bool TSShape::Sequence::hasName(S32 nameIndex) const
{
   // The second bound keeps the search inside the names array should nameCount be larger.
   for (S32 i = 0; i < nameCount && i < MaxNames; i++)
      if (names[i] == nameIndex)
         return true;
   return false;
}

void TSShape::Sequence::deriveAnimates()
{
   // Starting from zero makes this repeatable, but it must run after the sets are filled, which is
   // why readSequence calls it last.
   animates = 0;
   if (animatedRotations.testAll() || animatedTranslations.testAll() || animatedScales.testAll())
      animates |= AnimatesTransforms;
   if (animatedNodeVisibility.testAll())
      animates |= AnimatesNodeVisibility;
   if (animatedFrames.testAll())
      animates |= AnimatesFrames;
   if (animatedMatFrames.testAll())
      animates |= AnimatesMatFrames;
   if (animatedDecals.testAll())
      animates |= AnimatesDecals;
   if (animatedIflFrames.testAll())
      animates |= AnimatesIflFrames;
}

// Reads one sequence record in the layout of file version v. The fields carry no tags, so each
// version test must stay in its place: one field too many or too few shifts everything read after
// it. Returns false at the first failed read, leaving seq partly filled.
bool TSShape::readSequence(Sequence& seq, BoundedReader& r, S32 v, bool withNameIndex)
{
   auto s32 = [&](S32& out) {
      U32 word = 0;
      const bool ok = r.readU32(word);
      out = S32(word);
      return ok;
   };
   if (withNameIndex && !s32(seq.names[0]))
      return false;
   seq.nameCount = 1;
   if (v >= 22 && !r.readU32(seq.flags))
      return false;
   if (v >= 17)
   {
      if (!s32(seq.numKeyframes))
         return false;
   }
   else
   {
      // Older records store a first and an end key instead of a count: 10 and 25 give 15
      // keyframes. The first key goes to oldFirstKeys, one entry for each such sequence in reading
      // order.
      S32 a, b;
      if (!s32(a) || !s32(b))
         return false;
      // Subtracted in 64 bits, since two extreme 32-bit values could overflow.
      const S64 keys = S64(b) - a;
      if (keys < 0 || keys > S32_MAX)
         return r.fail("a sequence has %lld keyframes", (long long)keys);
      seq.numKeyframes = S32(keys);
      oldFirstKeys.push_back(a);
   }
   if (!r.readF32(seq.duration))
      return false;
   if (v < 22)
   {
      U8 blend, cyclic, makePath;
      if (!r.readU8(blend) || !r.readU8(cyclic) || !r.readU8(makePath))
         return false;
      // These versions keep the three properties as separate bytes, folded here into the flag bits
      // that later versions store directly.
      seq.flags |= (blend ? U32(Sequence::Blend) : 0u) | (cyclic ? U32(Sequence::Cyclic) : 0u) |
                   (makePath ? U32(Sequence::MakePath) : 0u);
   }
   if (!s32(seq.priority) || !s32(seq.firstGroundFrame) || !s32(seq.numGroundFrames))
      return false;
   if (v >= 22)
   {
      if (!s32(seq.baseRotation) || !s32(seq.baseTranslation) || !s32(seq.baseScale) ||
          (v >= 27 && !s32(seq.baseNodeVisibility)) || !s32(seq.baseObjectState) || !s32(seq.baseDecalState))
         return false;
   }
   else if (v >= 17)
   {
      if (!s32(seq.baseRotation) || !s32(seq.baseObjectState) || !s32(seq.baseDecalState))
         return false;
      // In these versions rotations and translations share one base, just as they share one set of
      // nodes further down.
      seq.baseTranslation = seq.baseRotation;
   }
   if (v >= 9 && (!s32(seq.firstTrigger) || !s32(seq.numTriggers)))
      return false;
   if (v >= 8 && !r.readF32(seq.timeOffset))
      return false;

   // Takes the sets that old versions store and nothing here uses; they are still read to keep the
   // reader in position.
   TSIntegerSet dropped;
   if (!seq.animatedRotations.read(r))
      return false;
   if (v >= 22)
   {
      if (!seq.animatedTranslations.read(r) || !seq.animatedScales.read(r))
         return false;
   }
   else
      seq.animatedTranslations = seq.animatedRotations;
   if (v >= 27 && !seq.animatedNodeVisibility.read(r))
      return false;
   if (v < 17 && !dropped.read(r))
      return false;
   if (v >= 11 && !seq.animatedDecals.read(r))
      return false;
   if (v >= 6 && !seq.animatedIflFrames.read(r))
      return false;
   if (!seq.animatedVisibility.read(r) || !seq.animatedFrames.read(r) || !seq.animatedMatFrames.read(r))
      return false;
   if (v < 17 && !dropped.read(r))
      return false;
   seq.deriveAnimates();
   return true;
}

// Returns the index of the name, or -1 for a failed read, an empty name, or an unknown name when
// add is false. The result does not tell these cases apart.
S32 TSShape::readSequenceName(BoundedReader& r, bool add)
{
   // The limit of 255 leaves room in the 256-byte buffer for the terminator.
   U32 length;
   if (!r.readU32(length) || !r.checkLimit(length, 255, "sequence name length"))
      return -1;
   if (length == 0)
      return -1;
   char name[256];
   if (!r.readBytes(length, name))
      return -1;
   name[length] = 0;
   // The search ignores case, so a name that differs only in case shares the existing entry and
   // its first spelling stays.
   const S32 found = findName(name);
   if (found >= 0 || !add)
      return found;
   names.push_back(StringTable::insert(name));
   return S32(names.size() - 1);
}

// ---- lookups -----------------------------------------------------------------------------------

template <typename T> static S32 findByName(const TSView<T>& records, S32 nameIndex)
{
   // The first match wins. Records without a name hold -1, so searching for -1 would find one of
   // them; the ByName lookups therefore stop when the name itself is unknown.
   for (S32 i = 0; i < records.count; i++)
      if (records[i].nameIndex == nameIndex)
         return i;
   return -1;
}

S32 TSShape::findNode(S32 nameIndex) const { return findByName(nodes, nameIndex); }
S32 TSShape::findObject(S32 nameIndex) const { return findByName(objects, nameIndex); }
S32 TSShape::findDecal(S32 nameIndex) const { return findByName(decals, nameIndex); }
S32 TSShape::findIflMaterial(S32 nameIndex) const { return findByName(iflMaterials, nameIndex); }
S32 TSShape::findDetail(S32 nameIndex) const { return findByName(details, nameIndex); }

S32 TSShape::findName(const char* name) const
{
   for (size_t i = 0; i < names.size(); i++)
      if (strcasecmp(names[i], name) == 0)
         return S32(i);
   return -1;
}

S32 TSShape::findSequence(S32 nameIndex) const
{
   // A sequence can answer to several names, so all of them are compared and not just the first.
   for (size_t i = 0; i < sequences.size(); i++)
      if (sequences[i].hasName(nameIndex))
         return S32(i);
   return -1;
}

S32 TSShape::findNodeByName(const char* name) const
{
   const S32 index = name ? findName(name) : -1;
   return index >= 0 ? findNode(index) : -1;
}

S32 TSShape::findSequenceByName(const char* name) const
{
   const S32 index = name ? findName(name) : -1;
   return index >= 0 ? findSequence(index) : -1;
}

S32 TSShape::findDetailByName(const char* name) const
{
   const S32 index = name ? findName(name) : -1;
   return index >= 0 ? findDetail(index) : -1;
}

// Case-insensitive hash, h * 31 + character: "Ab" gives 97 * 31 + 98 = 3105. A null or empty label
// gives 0, the value init puts in every slot.
S32 TSShape::hashTriggerLabel(const char* label)
{
   U32 h = 0;
   for (const char* c = label; c && *c; c++)
   {
      // The signed 8-bit type makes bytes above 127 count as negative on every platform, so hashes
      // agree whatever the sign of plain char.
      const S8 ch = S8((*c >= 'A' && *c <= 'Z') ? *c - 'A' + 'a' : *c);
      h = h * 31 + U32(S32(ch));
   }
   return S32(h);
}

// To go through all slots with the same hash, pass the last result plus one; a negative start
// counts as 0.
S32 TSShape::findAnimTrigger(S32 hash, S32 startSlot) const
{
   for (S32 s = startSlot < 0 ? 0 : startSlot; s < AnimTriggerSlots; s++)
      if (animTriggerLabelHashes[s] == hash)
         return s;
   return -1;
}

// Matches on the first ten characters without regard to case, so "Collision-1" counts and
// "collision" alone does not.
bool TSShape::hasCollisionDetails() const
{
   for (const Detail& detail : details)
      if (detail.nameIndex >= 0 && size_t(detail.nameIndex) < names.size() &&
          strncasecmp(names[size_t(detail.nameIndex)], "collision-", 10) == 0)
         return true;
   return false;
}

// Gives an empty string instead of null, so callers can use the result directly.
const char* TSShape::getDirectory() const { return getPath() ? getPath() : ""; }

bool TSShape::loadMaterialTextures()
{
   // A shape without materials has nothing to load, which counts as success.
   if (!materialList)
      return true;
   return materialList->load(TextureType::Mesh, getDirectory(), true);
}

// The path is kept as a string table entry and shared by all shapes.
void TSShape::setTexturePath(const char* path) { texturePath = StringTable::insert(path); }

ConsoleFunction(setShapeTexturePath, void, 2, 2, "(path)") { TSShape::setTexturePath(argv[1]); }

// ---- checks of a read shape ----------------------------------------------------------------

namespace
{
bool inRange(S32 value, S32 count) { return value >= 0 && value < count; }
// Unlike inRange this accepts -1, the mark of a record without a name.
bool nameOk(S32 index, size_t names) { return index >= -1 && index < S32(names); }
bool rangeOk(S32 first, S32 count, S32 total)
{
   // The 64-bit sum keeps a huge first index from wrapping round and passing the test.
   return first >= 0 && count >= 0 && S64(first) + count <= total;
}
/// The keys of count items over k keyframes from base lie inside a pool of size.
bool keysOk(S32 base, U32 count, S32 k, size_t size)
{
   // With nothing animated no key is read, so the base may hold anything.
   if (count == 0 || k == 0)
      return true;
   // Each item has k keys in a row: base 10 with 3 items over 4 keyframes needs a pool of at least
   // 22.
   return base >= 0 && k > 0 && U64(base) + U64(count) * U64(k) <= size;
}
bool setBelow(const TSIntegerSet& set, S32 count) { return set.end() <= U32(count < 0 ? 0 : count); }
} // namespace

// Tests the cross-references that init and the later lookups follow. The order matters: the parent
// walk relies on the node loop before it, and the mesh type tests on the range test just above
// them.
bool TSShape::checkIndices() const
{
   // Animation keeps nodes, objects, decals and IFL materials in 640-member sets.
   const S32 setLimit = S32(TSIntegerSet::MaxMembers);
   if (nodes.count > setLimit || objects.count > setLimit || decals.count > setLimit || iflMaterials.count > setLimit)
      return false;
   const size_t nameCount = names.size();
   for (const Node& node : nodes)
      if (!nameOk(node.nameIndex, nameCount) || (node.parentIndex != -1 && !inRange(node.parentIndex, nodes.count)))
         return false;
   // Parent links must end at a root: a cycle would make the hierarchy endless.
   for (S32 i = 0; i < nodes.count; i++)
   {
      // An honest chain passes fewer parents than there are nodes, so more steps than nodes proves
      // a cycle. Two nodes that are each other's parent fail at the third step.
      S32 steps = 0;
      for (S32 p = nodes[i].parentIndex; p >= 0; p = nodes[p].parentIndex)
         if (++steps > nodes.count)
            return false;
   }
   for (const Object& object : objects)
   {
      if (!nameOk(object.nameIndex, nameCount) || (object.nodeIndex != -1 && !inRange(object.nodeIndex, nodes.count)) ||
          !rangeOk(object.startMeshIndex, object.numMeshes, meshes.count))
         return false;
      for (S32 m = 0; m < object.numMeshes; m++)
      {
         // Null meshes are allowed; code that walks the meshes has to skip them.
         const TSMesh* mesh = meshes[object.startMeshIndex + m];
         if (mesh && mesh->getType() == TSMesh::MeshDecal)
            return false;
      }
   }
   // Any negative object index passes as "no object", and init leaves such decals unlinked.
   for (const Decal& decal : decals)
   {
      if (!nameOk(decal.nameIndex, nameCount) || (decal.objectIndex >= 0 && decal.objectIndex >= objects.count) ||
          !rangeOk(decal.startMeshIndex, decal.numMeshes, meshes.count))
         return false;
      for (S32 m = 0; m < decal.numMeshes; m++)
      {
         const TSMesh* mesh = meshes[decal.startMeshIndex + m];
         if (mesh && mesh->getType() != TSMesh::MeshDecal)
            return false;
      }
   }
   // The name is required here, unlike elsewhere, because loadIflMaterials builds a file path from
   // it.
   for (const IflMaterial& ifl : iflMaterials)
      if (!inRange(ifl.nameIndex, S32(nameCount)) || ifl.materialSlot < 0)
         return false;
   // One count governs all six arrays, so the others must be at least as long as
   // subShapeFirstNode.
   for (S32 s = 0; s < subShapeFirstNode.count; s++)
      if (!rangeOk(subShapeFirstNode[s], subShapeNumNodes[s], nodes.count) ||
          !rangeOk(subShapeFirstObject[s], subShapeNumObjects[s], objects.count) ||
          !rangeOk(subShapeFirstDecal[s], subShapeNumDecals[s], decals.count))
         return false;
   // A negative sub-shape passes on purpose: it marks a billboard detail, which has no geometry of
   // its own.
   for (const Detail& detail : details)
      if (!nameOk(detail.nameIndex, nameCount) || detail.subShapeIndex >= subShapeFirstNode.count)
         return false;
   // The first states are the objects' and decals' own.
   if (objectStates.count < objects.count || decalStates.count < decals.count)
      return false;
   for (const Sequence& seq : sequences)
      if (!nameOk(seq.names[0], nameCount) || !sequenceFits(seq))
         return false;
   return true;
}

// Checks that the sequence animates only existing items and that all its keys lie inside the pools
// they are read from.
bool TSShape::sequenceFits(const Sequence& seq) const
{
   if (seq.numKeyframes < 0)
      return false;
   if (!setBelow(seq.animatedRotations, nodes.count) || !setBelow(seq.animatedTranslations, nodes.count) ||
       !setBelow(seq.animatedScales, nodes.count) || !setBelow(seq.animatedNodeVisibility, nodes.count) ||
       !setBelow(seq.animatedVisibility, objects.count) || !setBelow(seq.animatedFrames, objects.count) ||
       !setBelow(seq.animatedMatFrames, objects.count) || !setBelow(seq.animatedDecals, decals.count) ||
       !setBelow(seq.animatedIflFrames, iflMaterials.count))
      return false;
   const S32 k = seq.numKeyframes;
   // The scale flags are tried in this order to pick the pool. Arbitrary scale needs a factor and
   // a rotation for each key, so the shorter pool decides; with no flag the pool stays 0 and any
   // scale keys are refused.
   size_t scalePool = 0;
   if (seq.flags & Sequence::ArbitraryScale)
      scalePool = std::min(nodeArbitraryScaleFactors.size(), nodeArbitraryScaleRotations.size());
   else if (seq.flags & Sequence::AlignedScale)
      scalePool = nodeAlignedScales.size();
   else if (seq.flags & Sequence::UniformScale)
      scalePool = nodeUniformScales.size();
   // Visibility, frame and material frame share one object state, so the three sets are merged and
   // an object that is in two of them still needs only one run of states.
   TSIntegerSet objectSet = seq.animatedVisibility;
   objectSet.overlap(seq.animatedFrames);
   objectSet.overlap(seq.animatedMatFrames);
   if (!keysOk(seq.baseRotation, seq.animatedRotations.count(), k, nodeRotations.size()) ||
       !keysOk(seq.baseTranslation, seq.animatedTranslations.count(), k, nodeTranslations.size()) ||
       !keysOk(seq.baseScale, seq.animatedScales.count(), k, scalePool) ||
       !keysOk(seq.baseNodeVisibility, seq.animatedNodeVisibility.count(), k, nodeVisibilityKeys.size()) ||
       !keysOk(seq.baseObjectState, objectSet.count(), k, size_t(objectStates.count)) ||
       !keysOk(seq.baseDecalState, seq.animatedDecals.count(), k, size_t(decalStates.count)) ||
       !keysOk(seq.firstGroundFrame, seq.numGroundFrames ? 1u : 0u, seq.numGroundFrames,
               std::min(groundTranslations.size(), groundRotations.size())) ||
       !keysOk(seq.firstTrigger, seq.numTriggers ? 1u : 0u, seq.numTriggers, triggers.size()))
      return false;
   if (seq.numGroundFrames < 0 || seq.numTriggers < 0)
      return false;
   return true;
}

// ---- initialisation --------------------------------------------------------------------------

void TSShape::computeScaleFlags()
{
   // Other flag bits are kept. The scale kind starts at 2 and can only be raised by a sequence
   // with a higher one.
   flags = (flags & ~ScaleKindMask) | 2;
   for (const Sequence& seq : sequences)
      if (seq.scaleKind() > (flags & ScaleKindMask))
         flags = (flags & ~ScaleKindMask) | seq.scaleKind();
}

// Links the records and fills in the derived values. The link resets come first, so running it
// again rebuilds the lists instead of extending them.
void TSShape::init()
{
   for (Node& node : nodes)
      node.firstObject = node.firstChild = node.nextSibling = -1;
   for (S32 i = 0; i < nodes.count; i++)
   {
      const S32 parent = nodes[i].parentIndex;
      if (parent < 0)
         continue;
      // Appends at the tail, which keeps siblings in index order: nodes 1, 2 and 3 under node 0
      // give firstChild 1, then nextSibling 2 and 3.
      S32* link = &nodes[parent].firstChild;
      while (*link >= 0)
         link = &nodes[*link].nextSibling;
      *link = i;
   }
   for (S32 i = 0; i < objects.count; i++)
   {
      Object& object = objects[i];
      // Clears firstDecal as well, so this loop has to finish before the decals are linked.
      object.nextSibling = object.firstDecal = -1;
      if (object.nodeIndex < 0)
         continue;
      S32* link = &nodes[object.nodeIndex].firstObject;
      while (*link >= 0)
         link = &objects[*link].nextSibling;
      *link = i;
   }
   for (S32 i = 0; i < decals.count; i++)
   {
      decals[i].nextSibling = -1;
      if (decals[i].objectIndex < 0)
         continue;
      S32* link = &objects[decals[i].objectIndex].firstDecal;
      while (*link >= 0)
         link = &decals[*link].nextSibling;
      *link = i;
   }

   computeScaleFlags();

   triggers.resize(AnimTriggerSlots);
   for (S32& hash : animTriggerLabelHashes)
      hash = 0;

   // The fade of a detail depends on the one after it. With a geometry detail, then a billboard,
   // then one of negative size, the first gets 0.15 and 0.1, the second 0 and -1, the third 0 and
   // 0. Testing for the last detail first keeps i + 1 in range.
   for (S32 i = 0; i < details.count; i++)
   {
      const bool last = i + 1 == details.count;
      if (details[i].size < 0)
         detailFadeIn[i] = detailFadeOut[i] = 0.0f;
      else if (last || details[i + 1].size < 0)
      {
         detailFadeIn[i] = 0.0f;
         detailFadeOut[i] = -1.0f;
      }
      else if (details[i + 1].subShapeIndex < 0)
      {
         detailFadeIn[i] = 0.15f;
         detailFadeOut[i] = 0.1f;
      }
      else
         detailFadeIn[i] = detailFadeOut[i] = -1.0f;
   }

   for (Detail& detail : details)
   {
      // Billboard details keep packed settings in objectDetailIndex, so it must not be used as a
      // mesh number for them.
      if (detail.subShapeIndex < 0)
         continue;
      const S32 first = subShapeFirstObject[detail.subShapeIndex];
      const S32 count = subShapeNumObjects[detail.subShapeIndex];
      S32 polys = 0;
      for (S32 o = first; o < first + count; o++)
      {
         const Object& object = objects[o];
         // An object with fewer meshes than this level adds no polygons. With startMeshIndex 4 and
         // three meshes, detail index 1 picks mesh 5.
         if (detail.objectDetailIndex < 0 || detail.objectDetailIndex >= object.numMeshes)
            continue;
         const TSMesh* mesh = meshes[object.startMeshIndex + detail.objectDetailIndex];
         if (mesh)
            polys += mesh->countPolygons();
      }
      detail.polyCount = polys;
   }
   computeTranslucency();
}

// Finds for each sub-shape the first object with a translucent primitive in any of its meshes.
void TSShape::computeTranslucency()
{
   for (S32 s = 0; s < subShapeFirstObject.count; s++)
   {
      const S32 first = subShapeFirstObject[s];
      const S32 end = first + subShapeNumObjects[s];
      // The end index stands for "none", so a loop from here to the end runs zero times.
      subShapeFirstTranslucentObject[s] = end;
      bool found = false;
      for (S32 o = first; o < end && !found; o++)
      {
         const Object& object = objects[o];
         for (S32 m = 0; m < object.numMeshes && !found; m++)
         {
            const TSMesh* mesh = meshes[object.startMeshIndex + m];
            if (!mesh)
               continue;
            for (const TSMeshPrimitive& p : mesh->primitives)
            {
               if (p.materialWord & TSMeshPrimitive::PrimNoMaterial)
                  continue;
               const U32 material = p.materialWord & TSMeshPrimitive::MaterialMask;
               // Without a list, or for a material beyond its flags, the primitive counts as
               // opaque.
               if (!materialList || material >= materialList->flags.size())
                  continue;
               const U32 f = materialList->flags[material];
               if (!(f & TSMaterialList::MatAuxiliaryMap) && (f & TSMaterialList::MatTranslucent))
               {
                  found = true;
                  break;
               }
            }
            if (found)
               subShapeFirstTranslucentObject[s] = o;
         }
      }
   }
}

// ---- IFL materials ---------------------------------------------------------------------------

namespace
{
/// One IFL line: the frame's material name (extension dropped) and its count.
bool parseIflLine(const char* line, std::string& name, S32& count)
{
   // "fire.png 4" gives "fire" and 4. The name is cut at its first dot, so "a.b.png" gives "a"; a
   // blank line leaves the name empty and returns false.
   const char* p = line;
   while (*p == ' ' || *p == '\t')
      p++;
   const char* start = p;
   while (*p && *p != ' ' && *p != '\t' && *p != '\r' && *p != '\n')
      p++;
   name.assign(start, size_t(p - start));
   const size_t dot = name.find('.');
   if (dot != std::string::npos)
      name.resize(dot);
   count = std::atoi(p);
   // A missing, zero or negative count becomes one, so each frame lasts some time and the end
   // times keep rising.
   if (count <= 0)
      count = 1;
   return !name.empty();
}
} // namespace

void TSShape::loadIflMaterials(const char* directory)
{
   // Runs once per shape. Without a material list it returns before the flag is set, so a later
   // call can still do the work.
   if ((flags & IflFramesLoaded) || !materialList)
      return;
   for (IflMaterial& ifl : iflMaterials)
   {
      // Both starting points are taken before anything is appended, so the frames of this material
      // follow on without a gap from here.
      ifl.firstFrame = S32(materialList->size());
      ifl.numFrames = 0;
      ifl.firstFrameEndTimeIndex = S32(iflFrameEndTimes.size());
      // The shared name keeps its backslashes: the path is built from a copy.
      std::string name = getName(ifl.nameIndex);
      for (char& c : name)
         if (c == '\\')
            c = '/';
      char path[256];
      std::snprintf(path, sizeof(path), "%s/%s", directory ? directory : "", name.c_str());
      Stream* stream = ResourceAccess::openStream(path);
      if (!stream || stream->getStatus() != Stream::StreamOk)
      {
         ResourceAccess::closeStream(stream);
         // If the file cannot be read the material shows its ordinary slot, with no frames.
         ifl.firstFrame = ifl.materialSlot;
         continue;
      }
      S32 total = 0;
      char line[512];
      while (stream->getStatus() == Stream::StreamOk)
      {
         // Cleared first, so that a read that stores nothing is seen as a blank line and not as
         // the previous one again.
         line[0] = 0;
         stream->readLine(line, sizeof(line));
         std::string frame;
         S32 count;
         if (!parseIflLine(line, frame, count))
            continue;
         materialList->push_back(frame.c_str(), TSMaterialList::MatIflFrame);
         total += count;
         // End times are running totals in seconds at 30 counts per second: counts of 3 and 6 give
         // 0.1 and 0.3. The material, the time and numFrames must be added together to stay in
         // step.
         iflFrameEndTimes.push_back(F32(total) * (1.0f / 30.0f));
         ifl.numFrames++;
      }
      ResourceAccess::closeStream(stream);
   }
   // The list has grown since init looked at it, so the first translucent objects are found again.
   computeTranslucency();
   flags |= IflFramesLoaded;
}

// ---- billboard details -----------------------------------------------------------------------

TSBillboardParams TSShape::decodeBillboard(U32 w)
{
   // The fields fill all 32 bits, from the low end 7, 6, 6, 4, 8 and 1 wide. 0x80000110 gives 16
   // equator steps, 2 polar steps and poles included, with the rest zero. The angle factor is pi /
   // 128, so the largest value, 63, stays just below a quarter turn.
   TSBillboardParams d;
   d.equatorSteps = S32(w & 0x7F);
   d.polarSteps = S32((w >> 7) & 0x3F);
   d.polarAngle = F32((w >> 13) & 0x3F) * 0.024543693f;
   d.detailLevel = S32((w >> 19) & 0xF);
   d.dimension = S32((w >> 23) & 0xFF);
   d.includePoles = (w >> 31) != 0;
   return d;
}

void TSShape::buildBillboardDetails(TSShapeInstance* instance)
{
   // Details already built are kept, even if another instance is passed.
   if (!billboardDetails.empty())
      return;
   for (S32 i = 0; i < details.count; i++)
   {
      if (details[i].subShapeIndex >= 0)
         continue;
      // Entries are indexed by detail number: if only detail 2 is a billboard the vector has three
      // entries, the first two null. It ends at the last billboard, so readers must check both
      // size and null.
      if (billboardDetails.size() < size_t(i + 1))
         billboardDetails.resize(size_t(i + 1));
      const TSBillboardParams p = decodeBillboard(U32(details[i].objectDetailIndex));
      billboardDetails[size_t(i)] = std::make_unique<TSBillboardDetail>(
         instance, U32(p.equatorSteps), U32(p.polarSteps), p.polarAngle, p.includePoles, p.detailLevel, p.dimension);
   }
}
