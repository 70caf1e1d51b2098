/*
 * Builds the meshes of a shape from their stored records and answers simple questions about them:
 * polygon count, bounds, shaders used, skinned vertices. createFromRecord picks the class, places
 * the object in the shape's block or in a scratch mesh, and calls assemble, which reads the record
 * strictly in file order through TSShapeBuffers. The arrays become TSView pointers, and ranges are
 * checked here so that later loops can index without tests. A mesh that assembles through the
 * standard record notes its arrays under its slot, so a later slot can borrow them; slots must
 * therefore be assembled in ascending order.
 */
#include "ts/tsMesh.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <optional>

#include "math/mMathFn.h"
#include "sceneGraph/shader.h"
#include "ts/tsMaterialList.h"
#include "ts/tsShapeBuffers.h"

// ---- polygons and shaders ----------------------------------------------------------------

S32 TSMesh::countPolygons() const
{
   // Nine indices make 3 triangles as a list but 7 as a strip or fan. packPrimitives drops strips
   // and fans below 3 indices, so the subtraction cannot go negative for a mesh assembled from the
   // standard record.
   S32 count = 0;
   for (const TSMeshPrimitive& p : primitives)
      count += p.isList() ? p.indexCount / 3 : p.indexCount - 2;
   return count;
}

// The box is built from the moved vertices, not by moving a stored box, so it stays tight under
// rotation. A second pass is needed for the radius, because the box's middle is known only after
// the first.
void TSMesh::reportBounds(const Matrix4F* transform, Box3F& box, S32 frame, Point3F* outCenter, F32* outRadius) const
{
   // One frame's run of vertices (a mesh without a per-frame count has one
   // frame of all of them).
   const S32 perFrame = vertexCountPerFrame > 0 ? vertexCountPerFrame : positions.count;
   // The 64-bit product keeps a large frame number from overflowing. With 100 positions and 40 per
   // frame, frame 2 starts at 80 and is cut to 20 vertices by the min below, while frame 3 would
   // start at 120 and is refused. A frame count of 0 still allows frame 0.
   if (perFrame <= 0 || frame < 0 || frame >= std::max(frameCount, 1) || S64(frame) * perFrame >= positions.count)
      return;
   const S32 first = frame * perFrame;
   const S32 end = std::min(positions.count, first + perFrame);
   auto placed = [&](S32 i) { return transform ? transform->mulPoint(positions[i]) : positions[i]; };
   // Seeding with the first vertex instead of zero keeps the origin out of the box when no vertex
   // is near it.
   Box3F extent{placed(first), placed(first)};
   for (S32 i = first + 1; i < end; i++)
   {
      const Point3F p = placed(i);
      extent.min = {std::min(extent.min.x, p.x), std::min(extent.min.y, p.y), std::min(extent.min.z, p.z)};
      extent.max = {std::max(extent.max.x, p.x), std::max(extent.max.y, p.y), std::max(extent.max.z, p.z)};
   }
   box = extent;
   if (!outCenter && !outRadius)
      return;
   const Point3F middle = (extent.min + extent.max) * 0.5f;
   // Distances are compared squared, so only one square root is taken at the end.
   F32 farthest = 0;
   for (S32 i = first; i < end; i++)
   {
      const Point3F d = placed(i) - middle;
      farthest = std::max(farthest, d.x * d.x + d.y * d.y + d.z * d.z);
   }
   if (outCenter)
      *outCenter = middle;
   if (outRadius)
      *outRadius = std::sqrt(farthest);
}

// The search covers the entries already in the list, so passing the returned count back in gathers
// the distinct shaders of several meshes into one list.
S32 TSMesh::collectShaders(Shader** list, S32 count, S32 capacity, const TSMaterialList& materials) const
{
   for (const TSMeshPrimitive& p : primitives)
   {
      if (p.materialWord & TSMeshPrimitive::PrimNoMaterial)
         continue;
      Shader* shader = materials.getShader(p.materialWord & TSMeshPrimitive::MaterialMask);
      if (!shader)
         continue;
      bool known = false;
      for (S32 i = 0; i < count && !known; i++)
         known = list[i] == shader;
      // Once the list is full, further new shaders are left out without any sign to the caller; a
      // result equal to capacity may be incomplete.
      if (!known && count < capacity)
         list[count++] = shader;
   }
   return count;
}

// Indices are rewritten back to back, so firstIndex refers to outIndices and not to the record's
// list. Given a list (0,7), a strip (7,2) and a strip (9,4), the output holds a list at 0 with 6
// indices and a strip at 6 with 4; the two-index strip is gone.
bool TSMesh::packPrimitives(const U16* pairs, const U32* materials, S32 primitiveCount, const U16* indices,
                            S32 indexCount, std::vector<TSMeshPrimitive>& outPrimitives,
                            std::vector<U16>& outIndices)
{
   outPrimitives.clear();
   outIndices.clear();
   for (S32 i = 0; i < primitiveCount; i++)
   {
      const S32 start = pairs[2 * i];
      S32 count = pairs[2 * i + 1];
      // Both values come from 16-bit unsigned words, so their sum cannot overflow an S32. The test
      // uses the stored count, before any trimming.
      if (start + count > indexCount)
         return false;
      TSMeshPrimitive p;
      p.materialWord = materials[i];
      // A list of fewer than 3 indices is trimmed to a count of 0 but still gets an entry, unlike
      // a short strip or fan.
      if (p.isList())
         count -= count % 3; // a trailing partial triangle is dropped, never read past
      else if (count < 3)
         continue;
      // Bounding the running total covers both fields: firstIndex is the total before this
      // primitive and indexCount is part of the total after it.
      if (outIndices.size() + size_t(count) > 32767)
         return false; // first index and count are 16-bit signed
      p.firstIndex = S16(outIndices.size());
      p.indexCount = S16(count);
      outIndices.insert(outIndices.end(), indices + start, indices + start + count);
      outPrimitives.push_back(p);
   }
   return true;
}

// ---- shared arrays -----------------------------------------------------------------------

const void* TSMesh::sharedArray(TSMeshAssembly& in, TSMeshArrays::Which which, S32 words, bool skip)
{
   // There are three outcomes: an unshared mesh takes the words from its own record, a sharing
   // mesh normally gets the parent's pointer, and a kept mesh whose parent was dropped gets its
   // own copy. A failure returns null, yet callers still build a view with a nonzero count from
   // it, so they must test failed() before indexing.
   TSShapeBuffers& b = in.buffers;
   if (words < 0)
   {
      b.fail();
      return nullptr;
   }
   if (shareParent < 0)
      return b.copy32(size_t(words)); // a view while measuring or skipping
   const TSMeshArrays::Array& parent = in.shared[shareParent].arrays[which];
   // A sharer may use fewer words than the parent holds, in which case it sees the front of the
   // parent's array; it may never ask for more.
   if (parent.words < words)
   {
      b.fail();
      return nullptr;
   }
   if (!in.shared[shareParent].copied && !skip)
   {
      // The parent was read and dropped: this mesh keeps its own copy.
      void* copy = b.copyIn(parent.data, size_t(words) * 4);
      // While measuring, the parent's data is returned in place of the copy, so the range checks
      // that follow have real values to read.
      return b.measuring() ? parent.data : copy;
   }
   return parent.data;
}

// Sizes are noted in 32-bit words, the unit sharedArray compares: 10 positions are recorded as 30
// words. It is called only after every check of a record has passed, so a refused mesh never
// offers its arrays.
void TSMesh::recordArrays(TSMeshAssembly& in, bool skip) const
{
   if (in.slot < 0 || size_t(in.slot) >= in.shared.size())
      return;
   TSMeshArrays& record = in.shared[in.slot];
   record = TSMeshArrays();
   record.present = true;
   record.copied = !skip;
   record.arrays[TSMeshArrays::Positions] = {positions.data, positions.count * 3};
   record.arrays[TSMeshArrays::TexCoords] = {texCoords.data, texCoords.count * 2};
   record.arrays[TSMeshArrays::Normals] = {normals.data, normals.count * 3};
   record.arrays[TSMeshArrays::Colors] = {colors.data, colors.count};
   recordExtraArrays(record);
}

// Does no checking: the caller vouches that data holds count elements of T. The const is cast away
// because the views hand out writable elements.
template <typename T> static TSView<T> viewOf(const void* data, S32 count)
{
   return TSView<T>{static_cast<T*>(const_cast<void*>(data)), count};
}

/// A record's primitives as stored: start and count pairs (16-bit part),
/// material words (32-bit part) and the indices (16-bit part), all checked
/// to be there.
struct RawPrimitives
{
   // Holds 2 * count entries: primitive i has its start at 2 * i and its index count at 2 * i + 1.
   const U16* pairs = nullptr;
   const U32* materials = nullptr;
   S32 count = 0;
   const U16* indices = nullptr;
   S32 indexCount = 0;
};

// The raw arrays are passed over with the skip calls and only pointed at; callers copy the packed
// or checked form with copyIn. Both counts are tested for being negative before they are widened
// to U64, where a negative value would turn huge.
static bool readRawPrimitives(TSShapeBuffers& b, RawPrimitives& raw)
{
   raw.count = b.read32();
   if (raw.count < 0 || !b.have16(U64(raw.count) * 2) || !b.have32(U64(raw.count)))
      return b.fail();
   raw.pairs = static_cast<const U16*>(b.skip16(size_t(raw.count) * 2));
   raw.materials = static_cast<const U32*>(b.skip32(size_t(raw.count)));
   raw.indexCount = b.read32();
   if (raw.indexCount < 0 || !b.have16(U64(raw.indexCount)))
      return b.fail();
   raw.indices = static_cast<const U16*>(b.skip16(size_t(raw.indexCount)));
   return true;
}

// ---- the standard record -------------------------------------------------------------------

bool TSMesh::assembleStandard(TSMeshAssembly& in, bool skip)
{
   TSShapeBuffers& b = in.buffers;
   b.checkGuard();
   frameCount = b.read32();
   materialFrameCount = b.read32();
   shareParent = b.read32();
   // The order of the tests matters: the slot comparison keeps the lookup in shared within the
   // slots before this one. A mesh can name neither itself nor a later slot.
   if (shareParent >= 0 && (shareParent >= in.slot || !in.shared[shareParent].present))
      return b.fail();
   // Every other negative value means the same as -1, not shared.
   if (shareParent < -1)
      shareParent = -1;
   F32 extent[9];
   b.read32Into(extent, 9);
   bounds.min = {extent[0], extent[1], extent[2]};
   bounds.max = {extent[3], extent[4], extent[5]};
   center = {extent[6], extent[7], extent[8]};
   // Unlike the nine floats before it, the radius is an integer word converted by value.
   radius = F32(b.read32());
   cullBounds = bounds;

   // Counts above this cannot be in any file and would overflow the word counts.
   constexpr S32 MaxCount = 0x0FFFFFFF;
   const S32 vertexCount = b.read32();
   // At the limit, three words per vertex come to 805306365, which still fits an S32.
   if (vertexCount < 0 || vertexCount > MaxCount)
      return b.fail();
   positions = viewOf<Point3F>(sharedArray(in, TSMeshArrays::Positions, vertexCount * 3, skip), vertexCount);
   const S32 texCount = b.read32();
   if (texCount < 0 || texCount > MaxCount)
      return b.fail();
   texCoords = viewOf<Point2F>(sharedArray(in, TSMeshArrays::TexCoords, texCount * 2, skip), texCount);
   normals = viewOf<Point3F>(sharedArray(in, TSMeshArrays::Normals, vertexCount * 3, skip), vertexCount);
   // From version 22 the record has one byte per vertex here, which is not used. A sharing mesh's
   // record lacks these bytes, so skipping them there would put every later read out of step.
   if (in.version >= 22 && shareParent < 0)
      b.skip8(size_t(vertexCount > 0 ? vertexCount : 0));
   colors = {};
   if (in.version >= 26)
   {
      const S32 colorCount = b.read32();
      // A negative count goes through to sharedArray, which fails the walk on it.
      if (colorCount != 0)
         colors = viewOf<U32>(sharedArray(in, TSMeshArrays::Colors, colorCount, skip), colorCount);
   }
   // Must come before the tests on contents: after a failure the views may hold null with a
   // nonzero count.
   if (b.failed())
      return false;
   // What drawing reads per vertex must be there for every vertex.
   if (texCount < vertexCount || (!colors.empty() && colors.count < vertexCount))
      return b.fail();

   RawPrimitives raw;
   if (!readRawPrimitives(b, raw))
      return false;
   const S32 primitiveCount = raw.count, indexCount = raw.indexCount;
   const U16 *pairs = raw.pairs, *rawIndices = raw.indices;
   const U32* materials = raw.materials;
   std::vector<TSMeshPrimitive> packed;
   std::vector<U16> packedIndices;
   // Packing works in temporary vectors, which end with this call, so the results are copied
   // through copyIn before the views are made.
   if (!packPrimitives(pairs, materials, primitiveCount, rawIndices, indexCount, packed, packedIndices))
      return b.fail();
   // Only indices that a kept primitive uses are tested; the rest of the record's list was left
   // behind by the packing.
   for (U16 index : packedIndices)
      if (index >= vertexCount)
         return b.fail();
   primitives = viewOf<TSMeshPrimitive>(b.copyIn(packed.data(), packed.size() * sizeof(TSMeshPrimitive)),
                                         S32(packed.size()));
   indices = viewOf<U16>(b.copyIn(packedIndices.data(), packedIndices.size() * 2), S32(packedIndices.size()));
   // The indices are 16-bit, so an odd number of them ends in the middle of a word: 5 indices take
   // 10 bytes. Realigning comes before the next array.
   b.align32();

   const S32 mergeCount = b.read32();
   if (mergeCount < 0 || !b.have16(U64(mergeCount)))
      return b.fail();
   extraIndices = viewOf<U16>(b.copy16(size_t(mergeCount)), mergeCount);
   b.align32();
   vertexCountPerFrame = b.read32();
   // The type bits stay those of the record's class.
   typeAndFlags |= U32(b.read32()) & ~TypeMask;
   b.checkGuard();
   return !b.failed();
}

bool TSMesh::assemble(TSMeshAssembly& in, bool skip)
{
   if (!assembleStandard(in, skip))
      return false;
   // Comes last so that only a fully checked mesh can serve as a share parent.
   recordArrays(in, skip);
   return true;
}

// ---- skin meshes ---------------------------------------------------------------------------

void TSSkinMesh::recordExtraArrays(TSMeshArrays& record) const
{
   // A matrix counts as 16 words, matching the transformCount * 16 asked for when a skin mesh
   // shares it.
   record.arrays[TSMeshArrays::RestTransforms] = {boneRestTransforms.data, boneRestTransforms.count * 16};
   record.arrays[TSMeshArrays::InfluenceVertices] = {influenceVertices.data, influenceVertices.count};
   record.arrays[TSMeshArrays::InfluenceBones] = {influenceBones.data, influenceBones.count};
   record.arrays[TSMeshArrays::InfluenceWeights] = {influenceWeights.data, influenceWeights.count};
   record.arrays[TSMeshArrays::BoneNodes] = {boneNodes.data, boneNodes.count};
}

bool TSSkinMesh::assemble(TSMeshAssembly& in, bool skip)
{
   if (!assembleStandard(in, skip))
      return false;
   TSShapeBuffers& b = in.buffers;
   const S32 restCount = b.read32();
   if (restCount < 0)
      return b.fail();
   // These rest arrays, six words per entry and one more byte from version 22, are passed over;
   // skinInto takes its rest pose from the standard record's positions and normals. As above, a
   // sharing mesh's record does not contain them.
   if (shareParent < 0)
   {
      b.skip32(size_t(restCount) * 6);
      if (in.version >= 22)
         b.skip8(size_t(restCount));
   }
   const S32 transformCount = b.read32();
   // The limit keeps the word count in range: 134217727 matrices of 16 words are 2147483632, just
   // below the S32 maximum.
   if (transformCount < 0 || transformCount > 0x7FFFFFF)
      return b.fail();
   boneRestTransforms = viewOf<Matrix4F>(
      sharedArray(in, TSMeshArrays::RestTransforms, transformCount * 16, skip), transformCount);
   const S32 influenceCount = b.read32();
   if (influenceCount < 0)
      return b.fail();
   influenceVertices = viewOf<S32>(sharedArray(in, TSMeshArrays::InfluenceVertices, influenceCount, skip), influenceCount);
   influenceBones = viewOf<S32>(sharedArray(in, TSMeshArrays::InfluenceBones, influenceCount, skip), influenceCount);
   influenceWeights = viewOf<F32>(sharedArray(in, TSMeshArrays::InfluenceWeights, influenceCount, skip), influenceCount);
   const S32 boneCount = b.read32();
   boneNodes = viewOf<S32>(sharedArray(in, TSMeshArrays::BoneNodes, boneCount, skip), boneCount);
   b.checkGuard();
   // Skinning reads one rest transform per bone, so there must be at least as many transforms as
   // bones; extra ones do no harm. A negative bone count has already failed in sharedArray and is
   // caught here, before the loops below read anything.
   if (b.failed() || boneRestTransforms.count < boneNodes.count)
      return b.fail();
   // Skinning indexes the vertices, bones and nodes with these: each must be in range.
   for (S32 k = 0; k < influenceCount; k++)
      if (influenceVertices[k] < 0 || influenceVertices[k] >= positions.count || influenceBones[k] < 0 ||
          influenceBones[k] >= boneNodes.count)
         return b.fail();
   // Bone nodes index the shape's node transforms, hence the limit from the assembly and not from
   // this mesh.
   for (S32 node : boneNodes)
      if (node < 0 || node >= in.nodeCount)
         return b.fail();
   recordArrays(in, skip);
   return true;
}

// Each influence adds its bone's result times its weight, so influences may come in any order. If
// two bones move a vertex to x = 4 and x = 8 with weights 0.75 and 0.25, it ends at 3 + 2 = 5.
// Weights are used as stored and normals are not brought back to unit length. A vertex with no
// influence keeps the cleared value.
void TSSkinMesh::skinInto(const Matrix4F* nodeTransforms, S32 nodeCount, Point3F* outPositions,
                          Point3F* outNormals, U32 stride) const
{
   auto at = [stride](Point3F* base, S32 v) {
      return reinterpret_cast<Point3F*>(reinterpret_cast<U8*>(base) + size_t(v) * stride);
   };
   // One scratch list of bone matrices for every skinning call.
   static std::vector<Matrix4F> boneMatrices;
   // The list is static to avoid an allocation per call, so two skinning calls must not run at the
   // same time.
   boneMatrices.resize(size_t(boneNodes.count));
   for (S32 i = 0; i < boneNodes.count; i++)
   {
      const S32 node = boneNodes[i];
      // The caller may pass fewer nodes than the shape had at assembly; a bone past the end uses a
      // default-constructed matrix instead of reading beyond the array.
      const Matrix4F current = node < nodeCount ? nodeTransforms[node] : Matrix4F();
      // The rest transform applies first and the node's current transform second, so one matrix
      // takes a rest-pose vertex straight to its posed place.
      MathRoutines::multiplyMatrices(current, boneRestTransforms[i], boneMatrices[size_t(i)]);
   }
   // The influence loop only adds, so results left from the previous call must be cleared first.
   for (S32 v = 0; v < positions.count; v++)
      *at(outPositions, v) = Point3F();
   for (S32 v = 0; v < normals.count; v++)
      *at(outNormals, v) = Point3F();
   for (S32 k = 0; k < influenceVertices.count; k++)
   {
      const S32 v = influenceVertices[k];
      const Matrix4F& m = boneMatrices[size_t(influenceBones[k])];
      const F32 w = influenceWeights[k];
      *at(outPositions, v) += m.mulPoint(positions[v]) * w;
      *at(outNormals, v) += m.mulVector(normals[v]) * w;
   }
}

void TSSkinMesh::skinInto(const Matrix4F* nodeTransforms, S32 nodeCount, S32 slot) const
{
   F32* records = getSoftwareArray(slot);
   if (!records)
      return;
   // The normal and the position end each record.
   const U32 stride = getVertexStride();
   U8* first = reinterpret_cast<U8*>(records);
   // With a stride of 32 the normal lies at byte 8 and the position at 20; with 48 they lie at 24
   // and 36. The texture coordinate and colour in front of them are left as they were.
   skinInto(nodeTransforms, nodeCount, reinterpret_cast<Point3F*>(first + stride - 12),
            reinterpret_cast<Point3F*>(first + stride - 24), stride);
}

// ---- sorted meshes -------------------------------------------------------------------------

bool TSSortedMesh::assemble(TSMeshAssembly& in, bool skip)
{
   if (!assembleStandard(in, skip))
      return false;
   TSShapeBuffers& b = in.buffers;
   const S32 clusterCount = b.read32();
   // Eight words are one SortCluster, whose 32-byte size is asserted in the header; changing that
   // struct breaks this read.
   if (clusterCount < 0 || !b.have32(U64(clusterCount) * 8))
      return b.fail();
   clusters = viewOf<SortCluster>(b.copy32(size_t(clusterCount) * 8), clusterCount);
   // The array's order is the order of the lists in the record.
   TSView<S32>* lists[] = {&startClusterList, &firstVertexList, &vertexCountList, &firstTexCoordList};
   for (TSView<S32>* list : lists)
   {
      const S32 count = b.read32();
      if (count < 0 || !b.have32(U64(count)))
         return b.fail();
      *list = viewOf<S32>(b.copy32(size_t(count)), count);
   }
   writesDepth = b.read32() != 0;
   b.checkGuard();
   if (b.failed())
      return false;
   // An equal firstPrimitive and primitiveEnd is an allowed empty cluster. A negative link ends a
   // chain, so links are tested only against the upper end.
   for (const SortCluster& c : clusters)
      if (c.firstPrimitive < 0 || c.firstPrimitive > c.primitiveEnd || c.primitiveEnd > primitives.count ||
          c.frontNext >= clusterCount || c.backNext >= clusterCount)
         return b.fail();
   // The front chain is followed by the polygon count: it must end.
   S32 steps = 0;
   // A chain without repeats visits each cluster at most once, so with 3 clusters a fourth step
   // proves a cycle.
   for (S32 c = clusterCount ? 0 : -1; c >= 0; c = clusters[c].frontNext)
      if (++steps > clusterCount)
         return b.fail();
   recordArrays(in, skip);
   return true;
}

// Only clusters reached from cluster 0 by frontNext are counted. The loop has no guard of its own
// and relies on assemble having refused a cycling chain.
S32 TSSortedMesh::countPolygons() const
{
   S32 count = 0;
   for (S32 c = clusters.count ? 0 : -1; c >= 0; c = clusters[c].frontNext)
      for (S32 p = clusters[c].firstPrimitive; p < clusters[c].primitiveEnd; p++)
         count += primitives[p].indexCount - 2;
   return count;
}

// ---- decal meshes --------------------------------------------------------------------------

bool TSDecalMesh::assemble(TSMeshAssembly& in, bool skip)
{
   // A decal has no vertex arrays of its own, so it neither uses the standard record nor records
   // anything for sharing.
   TSShapeBuffers& b = in.buffers;
   if (in.version < 20)
   {
      b.checkGuard();
      b.skip32(15);
   }
   RawPrimitives raw;
   if (!readRawPrimitives(b, raw))
      return false;
   const S32 primitiveCount = raw.count, indexCount = raw.indexCount;
   const U16* pairs = raw.pairs;
   const U32* materials = raw.materials;
   // Primitives are kept one for one, without the dropping that packPrimitives does, because
   // startPrimitive refers to them by position.
   std::vector<TSMeshPrimitive> records(static_cast<size_t>(primitiveCount));
   for (S32 i = 0; i < primitiveCount; i++)
   {
      // The 32767 limits protect the narrowing to S16 below, where 40000 would turn negative.
      if (pairs[2 * i] + pairs[2 * i + 1] > indexCount || pairs[2 * i] > 32767 || pairs[2 * i + 1] > 32767)
         return b.fail();
      records[size_t(i)] = {S16(pairs[2 * i]), S16(pairs[2 * i + 1]), materials[i]};
   }
   primitives = viewOf<TSMeshPrimitive>(b.copyIn(records.data(), records.size() * sizeof(TSMeshPrimitive)),
                                         primitiveCount);
   indices = viewOf<U16>(b.copyIn(raw.indices, size_t(indexCount) * 2), indexCount);
   b.align32();
   if (in.version < 20)
   {
      b.skip32(3);
      b.checkGuard();
   }
   const S32 frameCount = b.read32();
   if (frameCount < 0 || !b.have32(U64(frameCount)))
      return b.fail();
   startPrimitive = viewOf<S32>(b.copy32(size_t(frameCount)), frameCount);
   texGenS = {};
   texGenT = {};
   // Present from version 19: four floats per frame for each of the two arrays, so 3 frames need
   // 24 words, 12 for each.
   if (in.version > 18)
   {
      if (!b.have32(U64(frameCount) * 8))
         return b.fail();
      texGenS = viewOf<F32>(b.copy32(size_t(frameCount) * 4), frameCount * 4);
      texGenT = viewOf<F32>(b.copy32(size_t(frameCount) * 4), frameCount * 4);
   }
   materialIndex = b.read32();
   b.checkGuard();
   if (b.failed())
      return false;
   // A start equal to primitiveCount is accepted; it is one past the last primitive.
   for (S32 start : startPrimitive)
      if (start < 0 || start > primitiveCount)
         return b.fail();
   (void)skip;
   return true;
}

// ---- the factory ---------------------------------------------------------------------------

// Mesh objects hold pointers: they sit at 8-byte boundaries of the block.
constexpr size_t MeshAlignment = 8;
// A new mesh class with stricter alignment must raise MeshAlignment, since objects are built
// directly at that boundary.
static_assert(alignof(TSSkinMesh) <= MeshAlignment && alignof(TSSortedMesh) <= MeshAlignment &&
              alignof(TSDecalMesh) <= MeshAlignment);

// Must agree with constructMesh for every type: the space reserved from this size is where that
// function builds the object.
size_t TSMesh::objectSize(U32 type)
{
   switch (type)
   {
   case MeshSkin: return sizeof(TSSkinMesh);
   case MeshDecal: return sizeof(TSDecalMesh);
   case MeshSorted: return sizeof(TSSortedMesh);
   default: return sizeof(TSMesh);
   }
}

namespace
{
/// The meshes records are read into while measuring or skipping (kept until
/// exit); each use starts from a fresh one.
TSMesh* scratchMesh(U32 type)
{
   // emplace destroys the previous mesh and builds a new one, so nothing carries over between
   // records. A returned pointer is good only until the next request for the same type.
   static std::optional<TSMesh> standard;
   static std::optional<TSSkinMesh> skin;
   static std::optional<TSDecalMesh> decal;
   static std::optional<TSSortedMesh> sorted;
   switch (type)
   {
   case TSMesh::MeshSkin: return &skin.emplace();
   case TSMesh::MeshDecal: return &decal.emplace();
   case TSMesh::MeshSorted: return &sorted.emplace();
   default: return &standard.emplace();
   }
}

// Placement new takes no memory of its own, so these objects must be ended by an explicit
// destructor call and never by delete.
TSMesh* constructMesh(U32 type, void* at)
{
   switch (type)
   {
   case TSMesh::MeshSkin: return new (at) TSSkinMesh;
   case TSMesh::MeshDecal: return new (at) TSDecalMesh;
   case TSMesh::MeshSorted: return new (at) TSSortedMesh;
   default: return new (at) TSMesh;
   }
}
} // namespace

// The result is not null when a record is bad: the failure is only noted in the buffers, so
// callers have to look there too.
TSMesh* TSMesh::createFromRecord(TSMeshAssembly& in, U32 type, bool skip)
{
   if (type > MeshSorted)
      return nullptr;
   TSShapeBuffers& b = in.buffers;
   if (skip)
      b.setSkipping(true);
   // Aligning and reserving happen before the choice of scratch or real mesh, so the measuring and
   // copying passes make the same requests in the same order.
   b.alignBlock(MeshAlignment);
   void* at = b.reserve(objectSize(type));
   // A null reservation also falls back to the scratch mesh, so there is always an object to read
   // the record into.
   const bool scratch = skip || b.measuring() || !at;
   TSMesh* mesh = scratch ? scratchMesh(type) : constructMesh(type, at);
   // Must be set before assemble, which only adds flag bits to it and leaves the type bits alone.
   mesh->typeAndFlags = type;
   // Drawing resources are made only for a mesh that stays in the block and assembled without
   // error; scratch meshes and decals get none.
   if (!mesh->assemble(in, skip))
      b.fail();
   else if (!scratch && type != MeshDecal)
      mesh->prepareForDrawing();
   // Reached on failure as well, so the next mesh does not start in skipping mode.
   if (skip)
      b.setSkipping(false);
   return mesh;
}
