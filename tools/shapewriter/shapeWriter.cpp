/*
 * Builds shapes in memory and turns them into the bytes of a shape file. The add functions of
 * ShapeDesc and the mesh makers at the end fill the tables; writeShape then picks one of two
 * layouts by version. Versions up to LastOldVersion are written as a single stream, later ones as
 * a body split into 32-, 16- and 8-bit parts, followed by the sequences and materials.
 * writeSequence and writeMaterials serve both layouts as well as separate sequence files and
 * material blocks. ShapeDesc::finish has to run before writing, since it sets the subshape ranges
 * and default states.
 */
#include "shapeWriter.h"

#include <cmath>
#include <cstring>

#include "dgl/fileBytes.h"

namespace shapeWriter
{
namespace
{
constexpr F32 Pi = 3.14159265f;

// The float's bit pattern as an integer, so 1.0f becomes 0x3F800000. The copy avoids reading a
// float through an integer pointer, which the language does not allow.
U32 bits(F32 f)
{
   U32 w;
   std::memcpy(&w, &f, 4);
   return w;
}

/// The three parts of a split body, with their guard counters.
struct Parts
{
   std::vector<U32> w32;
   std::vector<U16> w16;
   std::vector<U8> w8;
   U32 guards = 0;

   // Puts the same counter into all three parts, each in its own width, so that a reader can tell
   // whether it is in step in all of them. In the 8-bit part the number wraps after 255. One call
   // too many or too few shifts every number after it.
   void guard()
   {
      w32.push_back(guards);
      w16.push_back(U16(guards));
      w8.push_back(U8(guards));
      guards++;
   }
   void put(S32 v) { w32.push_back(U32(v)); }
   void putF(F32 f) { w32.push_back(bits(f)); }
   void put3(const Point3F& p)
   {
      putF(p.x);
      putF(p.y);
      putF(p.z);
   }
   // Goes to the 16-bit part; the casts keep the bits of negative components.
   void putQuat(const Quat16& q)
   {
      w16.push_back(U16(q.x));
      w16.push_back(U16(q.y));
      w16.push_back(U16(q.z));
      w16.push_back(U16(q.w));
   }
};

/// The old layout is one stream; the same helpers write into it.
struct Old
{
   // put, putF and put3 have the names they have in Parts, which lets writeClusters take either
   // type as its output.
   FileOutput out;
   void put(S32 v) { out.putU32(U32(v)); }
   void putF(F32 f) { out.putU32(bits(f)); }
   void put3(const Point3F& p)
   {
      putF(p.x);
      putF(p.y);
      putF(p.z);
   }
};

/// The keys of count items from base, item by item (as the engine holds
/// them), rewritten key by key (as files before version 17 store them).
template <typename T> void toKeyMajor(std::vector<T>& pool, S32 base, U32 count, S32 k)
{
   // A run that is empty or does not fit the pool is left alone, so the writes below stay within
   // the vector.
   if (count == 0 || k <= 0 || base < 0 || size_t(base) + size_t(count) * size_t(k) > pool.size())
      return;
   // Works from a copy, because the reordered values are written over the places they are read
   // from.
   const std::vector<T> run(pool.begin() + base, pool.begin() + base + std::ptrdiff_t(count * U32(k)));
   // Two items a and b with three keys change from a0 a1 a2 b0 b1 b2 to a0 b0 a1 b1 a2 b2: for t =
   // 1 and j = 0, place 2 takes run[1], which is a1.
   for (S32 t = 0; t < k; t++)
      for (U32 j = 0; j < count; j++)
         pool[size_t(base) + size_t(t) * count + j] = run[size_t(j) * size_t(k) + size_t(t)];
}

// The old layout starts with the same values in the same order; there writeOldBody puts them
// itself.
void writeExtent(Parts& p, const ShapeDesc& d)
{
   p.putF(d.radius);
   p.putF(d.tubeRadius);
   p.put3(d.center);
   p.put3(d.bounds.min);
   p.put3(d.bounds.max);
}

/// The primitives (materials in the 32-bit part, start and count pairs in
/// the 16-bit part) and the indices, as standard and decal records hold them.
void writePrimitives(Parts& p, const MeshDesc& m)
{
   p.put(S32(m.primitives.size()));
   for (const MeshDesc::Primitive& prim : m.primitives)
   {
      // The three fields go to two parts but stay matched by order: the nth material belongs to
      // the nth pair of start and count.
      p.w32.push_back(prim.material);
      p.w16.push_back(prim.start);
      p.w16.push_back(prim.count);
   }
   p.put(S32(m.indices.size()));
   p.w16.insert(p.w16.end(), m.indices.begin(), m.indices.end());
}

// A negative value means it was not set; the mesh then counts as one frame holding all its
// vertices.
S32 vertsPerFrame(const MeshDesc& m) { return m.vertsPerFrame >= 0 ? m.vertsPerFrame : S32(m.verts.size()); }

void writeStandard(Parts& p, const MeshDesc& m, S32 v)
{
   // A mesh with a parent writes the counts of its vertices, texture coordinates and colours but
   // not the data. Its primitives, indices and merge indices are written in either case.
   const bool own = m.parent < 0;
   p.guard();
   p.put(m.frames);
   p.put(m.matFrames);
   p.put(m.parent);
   p.put3(m.bounds.min);
   p.put3(m.bounds.max);
   p.put3(m.center);
   p.put(m.radius);
   p.put(S32(m.verts.size()));
   if (own)
      for (const Point3F& x : m.verts)
         p.put3(x);
   p.put(S32(m.tverts.size()));
   if (own)
      for (const Point2F& t : m.tverts)
      {
         p.putF(t.x);
         p.putF(t.y);
      }
   // Normals have no count of their own and follow the vertex count, so a list that is too short
   // is filled up with +z to keep the stream in step.
   if (own)
      for (size_t i = 0; i < m.verts.size(); i++)
         p.put3(i < m.normals.size() ? m.normals[i] : Point3F{0, 0, 1});
   // From version 22 on, each vertex also has a byte in the 8-bit part, written as 0 here.
   if (v >= 22 && own)
      p.w8.insert(p.w8.end(), m.verts.size(), 0);
   if (v >= 26)
   {
      p.put(S32(m.colors.size()));
      if (own)
         p.w32.insert(p.w32.end(), m.colors.begin(), m.colors.end());
   }
   writePrimitives(p, m);
   p.put(S32(m.mergeIndices.size()));
   p.w16.insert(p.w16.end(), m.mergeIndices.begin(), m.mergeIndices.end());
   p.put(vertsPerFrame(m));
   p.put(S32(m.flags));
   p.guard();
}

void writeSkinPart(Parts& p, const MeshDesc& m, S32 v)
{
   // The rule of writeStandard holds here too: with a parent, the counts are written and the data
   // is left out.
   const bool own = m.parent < 0;
   p.put(S32(m.verts.size()));
   if (own)
   {
      for (const Point3F& x : m.verts)
         p.put3(x);
      for (size_t i = 0; i < m.verts.size(); i++)
         p.put3(i < m.normals.size() ? m.normals[i] : Point3F{0, 0, 1});
      if (v >= 22)
         p.w8.insert(p.w8.end(), m.verts.size(), 0);
   }
   p.put(S32(m.restTransforms.size()));
   if (own)
      for (const Matrix4F& t : m.restTransforms)
         for (F32 f : t.m)
            p.putF(f);
   // One count covers the three lists that follow, so influenceVertices, influenceBones and
   // weights must have the same length.
   p.put(S32(m.influenceVertices.size()));
   if (own)
   {
      for (S32 x : m.influenceVertices)
         p.put(x);
      for (S32 x : m.influenceBones)
         p.put(x);
      for (F32 w : m.weights)
         p.putF(w);
   }
   p.put(S32(m.boneNodes.size()));
   if (own)
      for (S32 n : m.boneNodes)
         p.put(n);
   p.guard();
}

/// The clusters and the four lists of a sorted mesh, in either layout.
template <typename Out> void writeClusters(Out& out, const MeshDesc& m)
{
   // Each cluster takes eight values: two primitive bounds, three for the normal, the offset and
   // two links. The lists after the clusters each bring their own count.
   out.put(S32(m.clusters.size()));
   for (const SortCluster& c : m.clusters)
   {
      out.put(c.firstPrimitive);
      out.put(c.primitiveEnd);
      out.put3(c.planeNormal);
      out.putF(c.planeOffset);
      out.put(c.frontNext);
      out.put(c.backNext);
   }
   for (const std::vector<S32>& list : m.clusterLists)
   {
      out.put(S32(list.size()));
      for (S32 x : list)
         out.put(x);
   }
}

void writeSortedPart(Parts& p, const MeshDesc& m)
{
   writeClusters(p, m);
   // The flag takes a full 32-bit word in this layout, while writeOldMesh stores it as one byte.
   p.put(m.writesDepth ? 1 : 0);
   p.guard();
}

void writeDecal(Parts& p, const MeshDesc& m, S32 v)
{
   // Before version 20 a decal is wrapped in an otherwise empty standard record. The 15 zeros
   // stand where writeStandard puts frames, material frames and parent (3), bounds (6), center
   // (3), radius, and the vertex and texture coordinate counts (3 more).
   if (v < 20)
   {
      p.guard();
      p.w32.insert(p.w32.end(), 15, 0);
   }
   writePrimitives(p, m);
   if (v < 20)
   {
      // These take the places of the merge index count, the vertices per frame and the flags,
      // which end a standard record.
      p.w32.insert(p.w32.end(), 3, 0);
      p.guard();
   }
   p.put(S32(m.startPrimitives.size()));
   for (S32 s : m.startPrimitives)
      p.put(s);
   // From version 19 on, each start primitive has four S and four T values. Missing ones are
   // written as 0, so their number always fits the count written above.
   if (v > 18)
   {
      for (size_t i = 0; i < m.startPrimitives.size() * 4; i++)
         p.putF(i < m.texGenS.size() ? m.texGenS[i] : 0.0f);
      for (size_t i = 0; i < m.startPrimitives.size() * 4; i++)
         p.putF(i < m.texGenT.size() ? m.texGenT[i] : 0.0f);
   }
   p.put(m.materialIndex);
   p.guard();
}

// Writes what follows a mesh's type word, which the caller has already written. A type without a
// case here, such as the 7 of an empty mesh, has no record at all.
void writeMeshRecord(Parts& p, const MeshDesc& m, S32 v)
{
   switch (m.type)
   {
   case TSMesh::MeshStandard: writeStandard(p, m, v); break;
   case TSMesh::MeshSkin:
      writeStandard(p, m, v);
      writeSkinPart(p, m, v);
      break;
   case TSMesh::MeshSorted:
      writeStandard(p, m, v);
      writeSortedPart(p, m);
      break;
   case TSMesh::MeshDecal: writeDecal(p, m, v); break;
   default: break;
   }
}

void writeSet(FileOutput& out, const TSIntegerSet& set) { set.write(out); }

/// A sequence in the stream form of version v, with its name index unless it goes to a sequence file.
void writeSequence(FileOutput& out, const TSShape::Sequence& s, const ShapeDesc& d, S32 index, bool withNameIndex = true)
{
   // The fields differ by version in number and order, so each test below adds or drops values at
   // one exact place; moving one shifts everything after it.
   const S32 v = d.version;
   const S32 nodeCount = S32(d.nodes.size());
   auto put = [&](S32 x) { out.putU32(U32(x)); };
   if (withNameIndex)
      put(s.names[0]);
   // From version 22 on the flags are one word here; earlier versions store three of them as
   // single bytes after the duration.
   if (v >= 22)
      out.putU32(s.flags);
   if (v >= 17)
      put(s.numKeyframes);
   else
   {
      // The first key names the sequence's key record (one per sequence).
      put(index);
      // The second number lies numKeyframes after the first, so sequence 1 with 5 keys writes 1
      // and 6.
      put(index + s.numKeyframes);
   }
   out.putU32(bits(s.duration));
   if (v < 22)
   {
      out.putU8(s.flags & TSShape::Sequence::Blend ? 1 : 0);
      out.putU8(s.flags & TSShape::Sequence::Cyclic ? 1 : 0);
      out.putU8(s.flags & TSShape::Sequence::MakePath ? 1 : 0);
   }
   put(s.priority);
   // Up to version 21 ground frames and bases count from the first node state.
   const S32 lift = v <= 21 ? nodeCount : 0;
   // ... and ground frames follow the node keys there.
   put(v <= 21 ? s.firstGroundFrame + nodeCount + S32(d.rotations.size()) : s.firstGroundFrame);
   put(s.numGroundFrames);
   if (v >= 22)
   {
      // Rotations, translations and scales have separate pools from version 22 on, so each has a
      // base of its own.
      put(s.baseRotation);
      put(s.baseTranslation);
      put(s.baseScale);
      if (v >= 27)
         put(s.baseNodeVisibility);
      put(s.baseObjectState);
      put(s.baseDecalState);
   }
   else if (v >= 17)
   {
      // One base serves rotations and translations, which is why prepareForVersion insists that
      // both are equal before version 22. Versions below 17 have no bases here, as writeOldBody
      // puts them into the key records.
      put(s.baseRotation + lift);
      put(s.baseObjectState);
      put(s.baseDecalState);
   }
   if (v >= 9)
   {
      put(s.firstTrigger);
      put(s.numTriggers);
   }
   if (v >= 8)
      out.putU32(bits(s.timeOffset));
   writeSet(out, s.animatedRotations);
   if (v >= 22)
   {
      writeSet(out, s.animatedTranslations);
      writeSet(out, s.animatedScales);
   }
   if (v >= 27)
      writeSet(out, s.animatedNodeVisibility);
   // Versions below 17 have two more sets, one here and one at the end; both are written empty to
   // keep the sets between them in place.
   const TSIntegerSet empty;
   if (v < 17)
      writeSet(out, empty);
   if (v >= 11)
      writeSet(out, s.animatedDecals);
   if (v >= 6)
      writeSet(out, s.animatedIflFrames);
   writeSet(out, s.animatedVisibility);
   writeSet(out, s.animatedFrames);
   writeSet(out, s.animatedMatFrames);
   if (v < 17)
      writeSet(out, empty);
}

void writeMaterials(FileOutput& out, const ShapeDesc& d, S32 v)
{
   out.putU8(1);
   out.putU32(U32(d.materials.size()));
   for (const MaterialDesc& m : d.materials)
   {
      // The length is stored in one byte, so longer names are cut at 255 characters.
      const size_t length = std::min<size_t>(m.name.size(), 255);
      out.putU8(U8(length));
      out.putBytes(m.name.data(), length);
   }
   // Materials are stored field by field, not one after another: the flags of all materials, then
   // the reflectance maps of all, and so on.
   auto each = [&](auto field) {
      for (size_t i = 0; i < d.materials.size(); i++)
         out.putU32(field(d.materials[i], S32(i)));
   };
   if (v >= 2)
      each([](const MaterialDesc& m, S32) { return m.flags; });
   if (v >= 5)
   {
      // -1 stands for the material itself, so material 2 without a map of its own writes 2.
      each([](const MaterialDesc& m, S32 i) { return U32(m.reflectanceMap == -1 ? i : m.reflectanceMap); });
      each([](const MaterialDesc& m, S32) { return U32(m.bumpMap); });
      each([](const MaterialDesc& m, S32) { return U32(m.detailMap); });
   }
   if (v >= 28)
      each([](const MaterialDesc& m, S32) { return U32(m.shader); });
   if (v >= 12)
      each([](const MaterialDesc& m, S32) { return bits(m.detailScale); });
   if (v >= 21)
      each([](const MaterialDesc& m, S32) { return bits(m.reflectionAmount); });
   if (v < 28)
      return;
   std::string pool;
   // Adds the text with a closing zero and returns where it starts: after "toon" at 0, the next
   // text starts at 5. A text used twice is stored twice.
   auto offset = [&](const std::string& text) {
      const U32 at = U32(pool.size());
      pool += text;
      pool.push_back('\0');
      return at;
   };
   // For each shader the offset of its type and the number of its parameters, then three offsets
   // per parameter. They are collected first because the finished text pool is written ahead of
   // them.
   std::vector<U32> refs;
   for (const ShaderDesc& s : d.shaders)
   {
      refs.push_back(offset(s.type));
      refs.push_back(U32(s.params.size()));
      for (const std::array<std::string, 3>& param : s.params)
         for (const std::string& text : param)
            refs.push_back(offset(text));
   }
   out.putU32(U32(pool.size()));
   out.putBytes(pool.data(), pool.size());
   out.putU32(U32(d.shaders.size()));
   for (U32 r : refs)
      out.putU32(r);
}

void writeSplitBody(FileOutput& file, const ShapeDesc& d)
{
   const S32 v = d.version;
   const S32 nodes = S32(d.nodes.size());
   Parts p;
   // The counts come first. The blocks after them have no counts of their own, so they must be
   // written with exactly these lengths.
   p.put(nodes);
   p.put(S32(d.objects.size()));
   p.put(S32(d.decals.size()));
   p.put(S32(d.subShapeFirstNode.size()));
   p.put(S32(d.iflMaterials.size()));
   // Up to version 21 ground frames travel in the node pools, after the keys.
   std::vector<Quat16> rotations = d.rotations;
   std::vector<Point3F> translations = d.translations;
   // Copies are extended, not the shape itself. The ground frames go behind the keys, where
   // writeSequence places them when it adds the node count and the number of rotation keys.
   if (v <= 21)
   {
      rotations.insert(rotations.end(), d.groundRotations.begin(), d.groundRotations.end());
      translations.insert(translations.end(), d.groundTranslations.begin(), d.groundTranslations.end());
   }
   // Earlier versions have a single count of node states, default poses included; it is taken from
   // the rotations, so the translations must be just as many.
   if (v >= 22)
   {
      p.put(S32(rotations.size()));
      p.put(S32(translations.size()));
      p.put(S32(d.uniformScales.size()));
      p.put(S32(d.alignedScales.size()));
      p.put(S32(d.arbitraryScaleFactors.size()));
   }
   else
      p.put(nodes + S32(rotations.size()));
   if (v >= 27)
      p.put(S32(d.visibilityKeys.size()));
   if (v >= 24)
      p.put(S32(d.groundTranslations.size()));
   p.put(S32(d.objectStates.size()));
   p.put(S32(d.decalStates.size()));
   p.put(S32(d.triggers.size()));
   p.put(S32(d.details.size()));
   p.put(S32(d.meshes.size()));
   if (v < 23)
      p.put(S32(d.skins.size()));
   p.put(S32(d.names.size()));
   // The smallest visible size: the last detail that is drawn.
   S32 smallest = -1;
   // Details with a negative size are never drawn and are passed over: with sizes 100, 20 and -1,
   // detail 1 is chosen.
   for (size_t i = 0; i < d.details.size(); i++)
      if (d.details[i].size >= 0)
         smallest = S32(i);
   // Without a drawn detail, both the size and the index are written as 0.
   p.put(smallest < 0 ? 0 : S32(std::lround(d.details[size_t(smallest)].size)));
   p.put(smallest < 0 ? 0 : smallest);
   p.guard();
   writeExtent(p, d);
   p.guard();
   for (const TSShape::Node& n : d.nodes)
      for (S32 x : {n.nameIndex, n.parentIndex, -1, -1, -1})
         p.put(x);
   p.guard();
   for (const TSShape::Object& o : d.objects)
      for (S32 x : {o.nameIndex, o.numMeshes, o.startMeshIndex, o.nodeIndex, -1, -1})
         p.put(x);
   p.guard();
   for (const TSShape::Decal& o : d.decals)
      for (S32 x : {o.nameIndex, o.numMeshes, o.startMeshIndex, o.objectIndex, -1})
         p.put(x);
   p.guard();
   for (const TSShape::IflMaterial& o : d.iflMaterials)
      for (S32 x : {o.nameIndex, o.materialSlot, 0, 0, 0})
         p.put(x);
   p.guard();
   // The first entries of the subshapes are written for nodes, objects and decals in turn, and the
   // numbers of entries follow as a block of their own after the next guard.
   for (const std::vector<S32>* list : {&d.subShapeFirstNode, &d.subShapeFirstObject, &d.subShapeFirstDecal})
      for (S32 x : *list)
         p.put(x);
   p.guard();
   for (const std::vector<S32>* list : {&d.subShapeNumNodes, &d.subShapeNumObjects, &d.subShapeNumDecals})
      for (S32 x : *list)
         p.put(x);
   p.guard();
   if (v < 16)
   {
      // This list and the mesh loop further down must agree: a mesh marked with -1 here is left
      // out there.
      p.put(S32(d.meshes.size()));
      for (size_t i = 0; i < d.meshes.size(); i++)
         p.put(d.meshes[i].type <= TSMesh::MeshSorted ? S32(i) : -1);
   }
   // The default pose of each node goes first, its rotation to the 16-bit part and its translation
   // to the 32-bit part. Values the shape does not hold are filled in, so there is always one per
   // node.
   for (S32 i = 0; i < nodes; i++)
   {
      p.putQuat(size_t(i) < d.defaultRotations.size() ? d.defaultRotations[size_t(i)] : Quat16());
      p.put3(size_t(i) < d.defaultTranslations.size() ? d.defaultTranslations[size_t(i)] : Point3F());
   }
   // The order of the translation and rotation loops does not matter, since they write to
   // different parts; the order within each pool does.
   for (const Point3F& t : translations)
      p.put3(t);
   for (const Quat16& q : rotations)
      p.putQuat(q);
   p.guard();
   if (v >= 25)
      for (S32 i = 0; i < nodes; i++)
         p.put3(size_t(i) < d.defaultScales.size() ? d.defaultScales[size_t(i)] : Point3F{1, 1, 1});
   if (v >= 22)
   {
      for (F32 s : d.uniformScales)
         p.putF(s);
      for (const Point3F& s : d.alignedScales)
         p.put3(s);
      for (const Point3F& s : d.arbitraryScaleFactors)
         p.put3(s);
      for (const Quat16& q : d.arbitraryScaleRotations)
         p.putQuat(q);
      p.guard();
   }
   if (v >= 27)
   {
      // No count is written for the defaults, as there is one for each node; a node without a
      // value counts as fully visible.
      for (S32 i = 0; i < nodes; i++)
         p.putF(size_t(i) < d.defaultVisibility.size() ? d.defaultVisibility[size_t(i)] : 1.0f);
      for (F32 k : d.visibilityKeys)
         p.putF(k);
   }
   if (v >= 24)
   {
      // From version 24 on the ground frames have a block of their own. Versions 22 and 23 have no
      // place for them, and prepareForVersion refuses such shapes.
      for (const Point3F& t : d.groundTranslations)
         p.put3(t);
      for (const Quat16& q : d.groundRotations)
         p.putQuat(q);
      p.guard();
   }
   for (const TSShape::ObjectState& s : d.objectStates)
   {
      p.putF(s.visibility);
      p.put(s.frameIndex);
      p.put(s.matFrameIndex);
   }
   p.guard();
   for (S32 s : d.decalStates)
      p.put(s);
   p.guard();
   for (const TSShape::Trigger& t : d.triggers)
   {
      p.w32.push_back(t.stateWord());
      p.putF(t.position);
   }
   p.guard();
   for (const TSShape::Detail& det : d.details)
   {
      for (S32 x : {det.nameIndex, det.subShapeIndex, det.objectDetailIndex})
         p.put(x);
      for (F32 f : {det.size, det.averageError, det.maxError})
         p.putF(f);
      p.put(det.polyCount);
   }
   p.guard();
   for (const MeshDesc& m : d.meshes)
   {
      if (v < 16 && m.type > TSMesh::MeshSorted)
         continue;
      // The type word tells the reader which record follows, so it is written even for a mesh
      // without one.
      p.put(S32(m.type));
      writeMeshRecord(p, m, v);
   }
   p.guard();
   for (const std::string& n : d.names)
   {
      // Names go to the 8-bit part one after another, each closed by a zero; other tables refer to
      // them by their position in this list.
      p.w8.insert(p.w8.end(), n.begin(), n.end());
      p.w8.push_back(0);
   }
   p.guard();
   if (v < 23)
   {
      std::vector<S32> firsts = d.firstSkin;
      // Details without an entry point past the last skin, which makes their count 0.
      firsts.resize(d.details.size(), S32(d.skins.size()));
      for (S32 f : firsts)
         p.put(f);
      // The count is the distance to the next detail's first skin: with 3 skins and firsts {0, 2},
      // the counts are 2 and 1.
      for (size_t i = 0; i < firsts.size(); i++)
         p.put((i + 1 < firsts.size() ? firsts[i + 1] : S32(d.skins.size())) - firsts[i]);
      p.guard();
      // Skin records have no type word in front, unlike those in the mesh list above.
      for (const MeshDesc& skin : d.skins)
      {
         writeStandard(p, skin, v);
         writeSkinPart(p, skin, v);
      }
      p.guard();
   }

   // Both short parts are filled up to whole 32-bit words, because the part starts below are
   // counted in such words.
   while (p.w16.size() % 2)
      p.w16.push_back(0);
   while (p.w8.size() % 4)
      p.w8.push_back(0);
   // With 10 words, 6 half words and 8 bytes, the 16-bit part starts at 10, the 8-bit part at 13,
   // and the total is 15. The three numbers themselves are not counted.
   const U32 start16 = U32(p.w32.size());
   const U32 start8 = start16 + U32(p.w16.size() / 2);
   const U32 total = start8 + U32(p.w8.size() / 4);
   file.putU32(total);
   file.putU32(start16);
   file.putU32(start8);
   for (U32 w : p.w32)
      file.putU32(w);
   for (U16 h : p.w16)
      file.putU16(h);
   file.putBytes(p.w8.data(), p.w8.size());
}

// ---- the old layout ------------------------------------------------------------------------

void writeOldMesh(Old& o, const MeshDesc& m, S32 v)
{
   o.put(m.frames);
   o.put(m.matFrames);
   o.put(S32(m.verts.size()));
   for (const Point3F& x : m.verts)
      o.put3(x);
   o.put(S32(m.tverts.size()));
   for (const Point2F& t : m.tverts)
   {
      o.putF(t.x);
      o.putF(t.y);
   }
   // Normals repeat the vertex count in this layout, and missing ones are written as +z. A parent
   // is not looked at here: the vertex data is written in full.
   o.put(S32(m.verts.size()));
   for (size_t i = 0; i < m.verts.size(); i++)
      o.put3(i < m.normals.size() ? m.normals[i] : Point3F{0, 0, 1});
   o.put(S32(m.primitives.size()));
   for (const MeshDesc::Primitive& prim : m.primitives)
   {
      // Before version 18 the starts, counts and indices take 32 bits each, from then on 16.
      if (v < 18)
      {
         o.put(prim.start);
         o.put(prim.count);
      }
      else
      {
         o.out.putU16(prim.start);
         o.out.putU16(prim.count);
      }
      o.out.putU32(prim.material);
   }
   o.put(S32(m.indices.size()));
   for (U16 i : m.indices)
   {
      if (v < 18)
         o.put(i);
      else
         o.out.putU16(i);
   }
   o.put(vertsPerFrame(m));
   o.put(S32(m.flags));
   if (m.type == TSMesh::MeshSkin)
   {
      o.put(S32(m.verts.size()));
      for (const Point3F& x : m.verts)
         o.put3(x);
      o.put(S32(m.verts.size()));
      for (size_t i = 0; i < m.verts.size(); i++)
         o.put3(i < m.normals.size() ? m.normals[i] : Point3F{0, 0, 1});
      o.put(S32(m.restTransforms.size()));
      for (const Matrix4F& t : m.restTransforms)
         for (F32 f : t.m)
            o.putF(f);
      // Here the vertex, bone and weight lists of the influences each have their own count, unlike
      // in writeSkinPart, and the weights come after the bone nodes.
      o.put(S32(m.influenceVertices.size()));
      for (S32 x : m.influenceVertices)
         o.put(x);
      o.put(S32(m.influenceBones.size()));
      for (S32 x : m.influenceBones)
         o.put(x);
      o.put(S32(m.boneNodes.size()));
      for (S32 x : m.boneNodes)
         o.put(x);
      o.put(S32(m.weights.size()));
      for (F32 w : m.weights)
         o.putF(w);
   }
   else if (m.type == TSMesh::MeshSorted)
   {
      writeClusters(o, m);
      o.out.putU8(m.writesDepth ? 1 : 0);
   }
   else if (m.type == TSMesh::MeshDecal)
   {
      o.put(S32(m.startPrimitives.size()));
      for (S32 s : m.startPrimitives)
         o.put(s);
      if (v >= 17)
      {
         o.put(0);
         o.put(0);
      }
      o.put(m.materialIndex);
   }
}

void writeOldBody(FileOutput& file, const ShapeDesc& d)
{
   const S32 v = d.version;
   Old o;
   o.putF(d.radius);
   o.putF(d.tubeRadius);
   o.put3(d.center);
   o.put3(d.bounds.min);
   o.put3(d.bounds.max);
   o.put(S32(d.nodes.size()));
   for (const TSShape::Node& n : d.nodes)
   {
      o.put(n.nameIndex);
      o.put(n.parentIndex);
      // Versions below 17 have one more byte after each node, written as 0.
      if (v < 17)
         o.out.putU8(0);
   }
   o.put(S32(d.objects.size()));
   for (const TSShape::Object& x : d.objects)
      for (S32 w : {x.nameIndex, x.numMeshes, x.startMeshIndex, x.nodeIndex})
         o.put(w);
   o.put(S32(d.decals.size()));
   for (const TSShape::Decal& x : d.decals)
      for (S32 w : {x.nameIndex, x.numMeshes, x.startMeshIndex, x.objectIndex})
         o.put(w);
   o.put(S32(d.iflMaterials.size()));
   for (const TSShape::IflMaterial& x : d.iflMaterials)
   {
      o.put(x.nameIndex);
      o.put(x.materialSlot);
   }
   o.put(S32(d.subShapeFirstNode.size()));
   for (S32 x : d.subShapeFirstNode)
      o.put(x);
   o.put(0);
   for (S32 x : d.subShapeFirstObject)
      o.put(x);
   o.put(0);
   for (S32 x : d.subShapeFirstDecal)
      o.put(x);
   if (v < 16)
   {
      o.put(S32(d.meshes.size()));
      for (size_t i = 0; i < d.meshes.size(); i++)
         o.put(S32(i));
   }
   // The pools are copied because keys are reordered and ground frames added below, while the
   // shape itself stays as it was given.
   std::vector<Quat16> rotations = d.rotations;
   std::vector<Point3F> translations = d.translations;
   std::vector<TSShape::ObjectState> objectStates = d.objectStates;
   std::vector<S32> decalStates = d.decalStates;
   // Before version 17 keys are stored key by key, found through one key
   // record per sequence (node states count the default ones).
   const size_t skipStates = v < 14 ? std::min(d.decals.size(), d.decalStates.size()) : 0;
   if (v < 17)
   {
      o.put(S32(d.sequences.size()));
      for (const TSShape::Sequence& s : d.sequences)
      {
         // Node states in the file start with one default per node, so a key base of 0 becomes 4
         // in a shape with 4 nodes.
         o.put(S32(d.nodes.size()) + s.baseRotation);
         o.put(s.baseObjectState);
         // When the decals' default states are left out, the states behind them move up: with 2
         // decals, a base of 2 is written as 0.
         o.put(s.baseDecalState - S32(skipStates));
         // One object state holds the visibility, the frame and the material frame, so the number
         // of objects with keys comes from the three sets together.
         TSIntegerSet objects = s.animatedVisibility;
         objects.overlap(s.animatedFrames);
         objects.overlap(s.animatedMatFrames);
         toKeyMajor(rotations, s.baseRotation, s.animatedRotations.count(), s.numKeyframes);
         // Uses the base and count of the rotations on purpose: prepareForVersion has made sure
         // that both pools hold the same nodes at the same base.
         toKeyMajor(translations, s.baseRotation, s.animatedRotations.count(), s.numKeyframes);
         toKeyMajor(objectStates, s.baseObjectState, objects.count(), s.numKeyframes);
         toKeyMajor(decalStates, s.baseDecalState, s.animatedDecals.count(), s.numKeyframes);
      }
   }
   // Added after the reordering, so the bases above stay right. writeSequence counts on this
   // place: with 4 nodes and 10 keys, the first ground frame is node state 14.
   rotations.insert(rotations.end(), d.groundRotations.begin(), d.groundRotations.end());
   translations.insert(translations.end(), d.groundTranslations.begin(), d.groundTranslations.end());
   o.put(S32(d.nodes.size() + rotations.size()));
   // Rotation and translation are stored together as one state. With 4 nodes, states 0 to 3 are
   // the default pose and state 6 is key 2 of the pools.
   for (size_t i = 0; i < d.nodes.size() + rotations.size(); i++)
   {
      const bool isDefault = i < d.nodes.size();
      const Quat16 q = isDefault ? (i < d.defaultRotations.size() ? d.defaultRotations[i] : Quat16())
                                 : rotations[i - d.nodes.size()];
      const Point3F t = isDefault ? (i < d.defaultTranslations.size() ? d.defaultTranslations[i] : Point3F())
                                  : translations[i - d.nodes.size()];
      for (S16 c : {q.x, q.y, q.z, q.w})
         o.out.putU16(U16(c));
      o.put3(t);
   }
   o.put(S32(objectStates.size()));
   for (const TSShape::ObjectState& s : objectStates)
   {
      o.putF(s.visibility);
      o.put(s.frameIndex);
      o.put(s.matFrameIndex);
   }
   // Before version 14 the decals' own states are left out.
   o.put(S32(decalStates.size() - skipStates));
   for (size_t i = skipStates; i < decalStates.size(); i++)
      o.put(decalStates[i]);
   o.put(S32(d.triggers.size()));
   for (const TSShape::Trigger& t : d.triggers)
   {
      o.out.putU32(t.stateWord());
      o.putF(t.position);
   }
   o.put(S32(d.details.size()));
   for (const TSShape::Detail& det : d.details)
   {
      o.put(det.nameIndex);
      o.put(det.subShapeIndex);
      o.put(det.objectDetailIndex);
      o.putF(det.size);
   }
   o.put(S32(d.sequences.size()));
   for (size_t i = 0; i < d.sequences.size(); i++)
      writeSequence(o.out, d.sequences[i], d, S32(i));
   o.put(S32(d.meshes.size()));
   for (const MeshDesc& m : d.meshes)
   {
      // Types above MeshSorted, such as the 7 of an empty mesh, are written as 4 and have no
      // record after them.
      const U32 type = m.type <= TSMesh::MeshSorted ? m.type : 4;
      o.put(S32(type));
      if (type != 4)
         writeOldMesh(o, m, v);
   }
   o.put(S32(d.names.size()));
   for (const std::string& n : d.names)
   {
      // A name is stored as its length and its characters, without the closing zero that the split
      // layout uses.
      o.put(S32(n.size()));
      o.out.putBytes(n.data(), n.size());
   }
   o.put(d.hasMaterials ? 1 : 0);
   if (d.hasMaterials)
      writeMaterials(o.out, d, v);
   o.put(S32(d.skins.size()));
   for (const MeshDesc& skin : d.skins)
   {
      // writeOldMesh adds the bone data only for the skin type, so the copy is given that type
      // whatever the entry held.
      MeshDesc asSkin = skin;
      asSkin.type = TSMesh::MeshSkin;
      writeOldMesh(o, asSkin, v);
   }
   if (!d.skins.empty())
   {
      o.put(0);
      for (size_t i = 0; i < d.details.size(); i++)
         o.put(i < d.firstSkin.size() ? d.firstSkin[i] : S32(d.skins.size()));
   }
   file.putBytes(o.out.bytes().data(), o.out.bytes().size());
}
} // namespace

// Brings normals and texture coordinates to the length of the vertex list: existing values stay,
// missing ones are added, and surplus ones are cut off.
void MeshDesc::fillDefaults()
{
   normals.resize(verts.size(), Point3F{0, 0, 1});
   tverts.resize(verts.size());
}

// Returns the index of a text that is already known instead of adding it again, so a node and an
// object with the same name share one entry. Indices stay valid because names are only appended
// here.
S32 ShapeDesc::name(const std::string& text)
{
   for (size_t i = 0; i < names.size(); i++)
      if (names[i] == text)
         return S32(i);
   names.push_back(text);
   return S32(names.size() - 1);
}

S32 ShapeDesc::addNode(const std::string& nodeName, S32 parent, Point3F translation)
{
   TSShape::Node node;
   node.nameIndex = name(nodeName);
   node.parentIndex = parent;
   nodes.push_back(node);
   // Each node also gets an entry in both default lists, which are read by node index.
   defaultRotations.push_back(Quat16());
   defaultTranslations.push_back(translation);
   return S32(nodes.size() - 1);
}

S32 ShapeDesc::addObject(const std::string& objectName, S32 node, const std::vector<MeshDesc>& detailMeshes)
{
   TSShape::Object object;
   object.nameIndex = name(objectName);
   object.nodeIndex = node;
   // Taken before the meshes are appended: an object's meshes are one unbroken run, starting at
   // the old end of the list.
   object.startMeshIndex = S32(meshes.size());
   object.numMeshes = S32(detailMeshes.size());
   meshes.insert(meshes.end(), detailMeshes.begin(), detailMeshes.end());
   objects.push_back(object);
   return S32(objects.size() - 1);
}

S32 ShapeDesc::addDecal(const std::string& decalName, S32 object, U32 material)
{
   MeshDesc m;
   m.type = TSMesh::MeshDecal;
   // One primitive of three indices, 0, 1 and 2. The decal has no vertices of its own; the indices
   // are meant for those of its object.
   m.primitives.push_back({0, 3, material});
   m.indices = {0, 1, 2};
   m.startPrimitives = {0};
   // Four values each for the single start primitive, the number writeDecal expects.
   m.texGenS = {1, 0, 0, 0};
   m.texGenT = {0, 1, 0, 0};
   m.materialIndex = S32(material);
   TSShape::Decal decal;
   decal.nameIndex = name(decalName);
   decal.numMeshes = 1;
   decal.startMeshIndex = S32(meshes.size());
   decal.objectIndex = object;
   meshes.push_back(m);
   decals.push_back(decal);
   return S32(decals.size() - 1);
}

S32 ShapeDesc::addDetail(const std::string& detailName, F32 size, S32 objectDetail, S32 subShape)
{
   TSShape::Detail detail;
   detail.nameIndex = name(detailName);
   detail.size = size;
   detail.objectDetailIndex = objectDetail;
   detail.subShapeIndex = subShape;
   details.push_back(detail);
   return S32(details.size() - 1);
}

void ShapeDesc::finish()
{
   subShapeFirstNode = {0};
   subShapeFirstObject = {0};
   subShapeFirstDecal = {0};
   subShapeNumNodes = {S32(nodes.size())};
   subShapeNumObjects = {S32(objects.size())};
   subShapeNumDecals = {S32(decals.size())};
   // Defaults go in at the front and only as many as are missing, so keyed states must not be
   // added before this runs: with 3 objects and 2 keyed states present, just one default would be
   // added. Calling it again without new objects or decals adds nothing.
   if (objectStates.size() < objects.size())
      objectStates.insert(objectStates.begin(), objects.size() - objectStates.size(), TSShape::ObjectState());
   if (decalStates.size() < decals.size())
      decalStates.insert(decalStates.begin(), decals.size() - decalStates.size(), 0);
}

std::vector<U8> writeShape(const ShapeDesc& desc)
{
   FileOutput file;
   // The exporter version fills the upper 16 bits and the file version the lowest byte: exporter 1
   // with version 24 gives 65560.
   file.putU32(U32(desc.exporterVersion) << 16 | U32(desc.version & 0xFF));
   if (desc.version <= TSShape::LastOldVersion)
   {
      // The old body already contains the sequences and materials, so nothing may follow it.
      writeOldBody(file, desc);
      return file.bytes();
   }
   writeSplitBody(file, desc);
   // In the split layout the sequences and materials come after the three parts, as a plain stream
   // without guards.
   file.putU32(U32(desc.sequences.size()));
   for (size_t i = 0; i < desc.sequences.size(); i++)
      writeSequence(file, desc.sequences[i], desc, S32(i));
   if (desc.hasMaterials)
      writeMaterials(file, desc, desc.version);
   return file.bytes();
}

namespace
{
void putName(FileOutput& out, const std::string& name)
{
   out.putU32(U32(name.size()));
   for (char c : name)
      out.putU8(U8(c));
}
void putQuat(FileOutput& out, const Quat16& q)
{
   for (S16 c : {q.x, q.y, q.z, q.w})
      out.putU16(U16(c));
}
void putPoint(FileOutput& out, const Point3F& p)
{
   for (F32 c : {p.x, p.y, p.z})
      out.putU32(bits(c));
}
} // namespace

// Writes the animation data without objects or meshes. The node names come first, in node order,
// because the sequences mark their animated nodes by position in that list.
std::vector<U8> writeSequenceFile(const ShapeDesc& d)
{
   FileOutput out;
   const S32 v = d.version;
   out.putU32(U32(v));
   out.putU32(U32(d.nodes.size()));
   for (const TSShape::Node& node : d.nodes)
      putName(out, node.nameIndex >= 0 ? d.names[size_t(node.nameIndex)] : "");
   out.putU32(0);
   out.putU32(U32(d.objectStates.size()));
   out.putU32(U32(d.rotations.size()));
   for (const Quat16& q : d.rotations)
      putQuat(out, q);
   out.putU32(U32(d.translations.size()));
   for (const Point3F& p : d.translations)
      putPoint(out, p);
   out.putU32(U32(d.uniformScales.size()));
   for (F32 f : d.uniformScales)
      out.putU32(bits(f));
   out.putU32(U32(d.alignedScales.size()));
   for (const Point3F& p : d.alignedScales)
      putPoint(out, p);
   // One count covers the rotations and factors of the arbitrary scales; missing factors are
   // written as 1.
   out.putU32(U32(d.arbitraryScaleRotations.size()));
   for (const Quat16& q : d.arbitraryScaleRotations)
      putQuat(out, q);
   for (size_t i = 0; i < d.arbitraryScaleRotations.size(); i++)
      putPoint(out, i < d.arbitraryScaleFactors.size() ? d.arbitraryScaleFactors[i] : Point3F{1, 1, 1});
   if (v >= 27)
   {
      out.putU32(U32(d.visibilityKeys.size()));
      for (F32 f : d.visibilityKeys)
         out.putU32(bits(f));
   }
   if (v >= 29)
   {
      // The default pose has no count, since the number of nodes stands near the start of the
      // file; nodes without a value get the neutral one.
      const size_t n = d.nodes.size();
      for (size_t i = 0; i < n; i++)
         putQuat(out, i < d.defaultRotations.size() ? d.defaultRotations[i] : Quat16());
      for (size_t i = 0; i < n; i++)
         putPoint(out, i < d.defaultTranslations.size() ? d.defaultTranslations[i] : Point3F());
      for (size_t i = 0; i < n; i++)
         putPoint(out, i < d.defaultScales.size() ? d.defaultScales[i] : Point3F{1, 1, 1});
      for (size_t i = 0; i < n; i++)
         out.putU32(bits(i < d.defaultVisibility.size() ? d.defaultVisibility[i] : 1.0f));
   }
   out.putU32(U32(d.groundTranslations.size()));
   for (const Point3F& p : d.groundTranslations)
      putPoint(out, p);
   for (size_t i = 0; i < d.groundTranslations.size(); i++)
      putQuat(out, i < d.groundRotations.size() ? d.groundRotations[i] : Quat16());
   out.putU32(0);
   out.putU32(U32(d.sequences.size()));
   for (size_t i = 0; i < d.sequences.size(); i++)
   {
      const TSShape::Sequence& s = d.sequences[i];
      // The name itself is written, as this file has no name table to point into; writeSequence is
      // told to leave out the index.
      putName(out, s.names[0] >= 0 ? d.names[size_t(s.names[0])] : "");
      writeSequence(out, s, d, S32(i), false);
   }
   out.putU32(U32(d.triggers.size()));
   for (const TSShape::Trigger& t : d.triggers)
   {
      // The parts of a trigger are written one by one here, while the shape layouts pack them into
      // a single state word.
      out.putU8(t.on);
      out.putU8(t.invertWhenReversed);
      out.putU32(U32(t.state));
      out.putU32(bits(t.position));
   }
   return out.bytes();
}

// The version is passed separately, so the block can take another version's form than
// desc.version.
std::vector<U8> writeMaterialBlock(const ShapeDesc& desc, S32 version)
{
   FileOutput out;
   writeMaterials(out, desc, version);
   return out.bytes();
}

// ---- primitive shapes ----------------------------------------------------------------------

namespace
{
// Adds to the three lists together, which keeps them equally long, so one index fits position,
// normal and texture coordinate.
void addVertex(MeshDesc& m, Point3F p, Point3F n, Point2F t)
{
   m.verts.push_back(p);
   m.normals.push_back(n);
   m.tverts.push_back(t);
}

void setBounds(MeshDesc& m)
{
   // Without vertices the bounds, center and radius keep their earlier values.
   if (m.verts.empty())
      return;
   m.bounds.min = m.bounds.max = m.verts[0];
   for (const Point3F& p : m.verts)
      for (U32 c = 0; c < 3; c++)
      {
         m.bounds.min[c] = std::min(m.bounds.min[c], p[c]);
         m.bounds.max[c] = std::max(m.bounds.max[c], p[c]);
      }
   m.center = (m.bounds.min + m.bounds.max) * 0.5f;
   // The radius is a whole number and is rounded up, so the sphere still covers the corners: a box
   // with half sizes of 1 has 1.73 and gets 2.
   m.radius = S32(std::ceil((m.bounds.max - m.center).len()));
}
} // namespace

// Rewrites strips and fans as separate triangles, keeping one primitive for each old one with the
// same material.
void toTriangleLists(MeshDesc& m)
{
   std::vector<U16> indices;
   std::vector<MeshDesc::Primitive> primitives;
   for (const MeshDesc::Primitive& p : m.primitives)
   {
      const U32 kind = p.material & TSMeshPrimitive::TypeMask;
      const U32 material = p.material & ~U32(TSMeshPrimitive::TypeMask);
      const U16 start = U16(indices.size());
      // k is the first corner of a possible triangle: n indices of a strip or fan give n - 2
      // triangles, and fewer than three give none.
      for (U32 k = 0; k + 2 < p.count; k++)
      {
         const U16* at = &m.indices[p.start];
         U16 a = at[k], b = at[k + 1], c = at[k + 2];
         // Triangles of a fan share its first index. In a strip every second one runs the other
         // way round, so 0 1 2 3 becomes 0 1 2 and 2 1 3, both facing the same side.
         if (kind == TSMeshPrimitive::PrimFan)
            a = at[0];
         else if (kind == TSMeshPrimitive::PrimStrip && (k & 1))
            std::swap(a, b);
         else if (kind != TSMeshPrimitive::PrimStrip)
         {
            // Already a list: its triangles as they stand.
            if (k % 3 != 0)
               continue;
         }
         indices.insert(indices.end(), {a, b, c});
      }
      primitives.push_back({start, U16(indices.size() - start), material});
   }
   // Replaced only now, because the loop above still reads the old indices and primitives.
   m.indices = std::move(indices);
   m.primitives = std::move(primitives);
}

MeshDesc makeBox(Point3F h, Point3F c, U32 material)
{
   MeshDesc m;
   // Each face: four corners, drawn as a strip clockwise seen from outside (the
   // engine's front faces), and its normal.
   const Point3F normals[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
   // Each face has vertices of its own, 24 in all, because the normals differ at the edges.
   for (U32 f = 0; f < 6; f++)
   {
      const Point3F n = normals[f];
      // Faces 0 and 1 belong to x, 2 and 3 to y, 4 and 5 to z; u and w are the next two axes in
      // turn, so face 2 has axis y, u = z and w = x.
      const U32 axis = f / 2;
      const U32 u = (axis + 1) % 3, w = (axis + 2) % 3;
      const U16 first = U16(m.verts.size());
      for (U32 corner = 0; corner < 4; corner++)
      {
         Point3F p = c;
         p[axis] += n[axis] * h[axis];
         p[u] += (corner & 1 ? 1.0f : -1.0f) * h[u];
         // On the three negative faces w is mirrored, so the same corner order 0 2 1 3 runs
         // clockwise from outside on both sides of the box.
         p[w] += (corner & 2 ? 1.0f : -1.0f) * h[w] * (n[axis] > 0 ? 1.0f : -1.0f);
         addVertex(m, p, n, {corner & 1 ? 1.0f : 0.0f, corner & 2 ? 1.0f : 0.0f});
      }
      for (U16 corner : {0, 2, 1, 3})
         m.indices.push_back(U16(first + corner));
      m.primitives.push_back({U16(f * 4), 4, material | TSMeshPrimitive::PrimStrip});
   }
   setBounds(m);
   return m;
}

// Vertex indices and the index count are 16 bits wide, so rings * segments * 6 must stay below
// 65536.
MeshDesc makeSphere(F32 radius, S32 rings, S32 segments, Point3F c, U32 material)
{
   MeshDesc m;
   // Both loops include their end. The last column repeats the first position with texture
   // coordinate 1 instead of 0, and a pole has one vertex for each column.
   for (S32 r = 0; r <= rings; r++)
      for (S32 s = 0; s <= segments; s++)
      {
         const F32 theta = Pi * F32(r) / F32(rings), phi = 2 * Pi * F32(s) / F32(segments);
         const Point3F n{std::sin(theta) * std::cos(phi), std::sin(theta) * std::sin(phi), std::cos(theta)};
         addVertex(m, c + n * radius, n, {F32(s) / F32(segments), F32(r) / F32(rings)});
      }
   for (S32 r = 0; r < rings; r++)
      for (S32 s = 0; s < segments; s++)
      {
         // a lies on ring r and b below it on the next ring: with 8 segments, r = 1 and s = 2 give
         // a = 11 and b = 20. At the poles one triangle of each pair has no area.
         const U16 a = U16(r * (segments + 1) + s), b = U16(a + segments + 1);
         // Clockwise seen from outside.
         for (U16 i : {a, U16(a + 1), b, U16(a + 1), U16(b + 1), b})
            m.indices.push_back(i);
      }
   m.primitives.push_back({0, U16(m.indices.size()), material});
   setBounds(m);
   return m;
}

MeshDesc makeCylinder(F32 radius, F32 height, S32 segments, Point3F c, U32 material)
{
   MeshDesc m;
   // The side is one strip of bottom and top vertices in turn; the extra column at the end closes
   // it with its own texture coordinate.
   for (S32 s = 0; s <= segments; s++)
   {
      const F32 phi = 2 * Pi * F32(s) / F32(segments);
      const Point3F n{std::cos(phi), std::sin(phi), 0};
      for (S32 top = 0; top < 2; top++)
      {
         addVertex(m, c + n * radius + Point3F{0, 0, top ? height * 0.5f : -height * 0.5f}, n,
                   {F32(s) / F32(segments), F32(top)});
         m.indices.push_back(U16(m.verts.size() - 1));
      }
   }
   m.primitives.push_back({0, U16(m.indices.size()), material | TSMeshPrimitive::PrimStrip});
   for (S32 top = 0; top < 2; top++)
   {
      // The caps have rim vertices of their own, since their normals point along z. With 8
      // segments the bottom cap starts at index 18 and the top one at 26.
      const U16 first = U16(m.indices.size());
      const F32 z = top ? height * 0.5f : -height * 0.5f;
      for (S32 s = 0; s < segments; s++)
      {
         // Clockwise seen from outside, as the side strip.
         const S32 k = top ? segments - 1 - s : s;
         // With 8 segments the bottom runs from 0 to 7 and the top from 7 down to 0, as the two
         // are seen from opposite sides.
         const F32 phi = 2 * Pi * F32(k) / F32(segments);
         addVertex(m, c + Point3F{std::cos(phi) * radius, std::sin(phi) * radius, z}, {0, 0, top ? 1.0f : -1.0f},
                   {0.5f + 0.5f * std::cos(phi), 0.5f + 0.5f * std::sin(phi)});
         m.indices.push_back(U16(m.verts.size() - 1));
      }
      // The fan starts from the first rim vertex and needs no center: 8 vertices make 6 triangles.
      m.primitives.push_back({first, U16(segments), material | TSMeshPrimitive::PrimFan});
   }
   setBounds(m);
   return m;
}
} // namespace shapeWriter
