// Meshes of a shape: TSMesh (positions, normals, texture coordinates,
// colours and packed primitives), TSSkinMesh (vertices that follow bones),
// TSSortedMesh (a cluster tree used for the polygon count) and TSDecalMesh
// (faces of a target mesh with projected texture coordinates).
//
// Rules:
// - Every array is a view into the shape's data block (or, for a record
//   that is read and dropped, into the file body); a mesh never frees one.
// - A mesh whose shareParent is an earlier slot takes its per-vertex arrays
//   from that slot's mesh; only the counts are in its record.
// - Assembly refuses (the walk fails) what drawing or skinning could not
//   index safely: primitives outside the index list, indices at or past the
//   vertex count, influences outside the vertex and bone arrays, clusters
//   outside the primitives or a cycling front chain.
//
// Drawing (tsMeshRender.cpp):
// - One interleaved record per vertex: texture coordinate, colour (only
//   with vertex colours, bytes / 255), normal, position (GL's T2F_C4F_N3F_V3F
//   or T2F_N3F_V3F; 48 or 32 bytes).
// - Unskinned meshes keep their records and indices in GL buffer objects
//   made once at assembly and remade around a video-mode change (a GL
//   resource listener); skinned meshes draw from per-instance software
//   arrays (slots) that skinning rewrites.
// - A primitive is drawn only through a shader: the override shader when
//   one is pushed, else its material's; without one it is skipped.
// - Callers wrap a series of render calls in beginRender / endRender.
// - The process-wide memory totals (hardware: buffer objects; software: skin
//   meshes and their slots) are printed by dumpMeshMemoryStats().
#pragma once

#include <memory>
#include <vector>

#include "dgl/glResourceListeners.h"

#include "math/mBox.h"
#include "math/mMatrix.h"
#include "math/mPoint.h"
#include "platform/types.h"

class TSShapeBuffers;
class TSMaterialList;
class Shader;

/// A counted view into the shape's data block.
template <typename T> struct TSView
{
   T* data = nullptr;
   S32 count = 0;

   T& operator[](S32 i) const { return data[i]; }
   T* begin() const { return data; }
   T* end() const { return data + count; }
   bool empty() const { return count == 0; }
};

struct TSMeshPrimitive
{
   enum : U32
   {
      MaterialMask = 0x07FFFFFF,
      PrimNoMaterial = 0x10000000,
      PrimStrip = 0x40000000,
      PrimFan = 0x80000000,
      TypeMask = PrimStrip | PrimFan,
   };

   S16 firstIndex = 0;
   S16 indexCount = 0;
   U32 materialWord = 0;

   bool isList() const { return (materialWord & TypeMask) == 0; }
   /// GL_TRIANGLES, GL_TRIANGLE_STRIP or GL_TRIANGLE_FAN.
   U32 drawMode() const { return 4 + (materialWord >> 30); }
};
static_assert(sizeof(TSMeshPrimitive) == 8);

/// The arrays one mesh slot offers to the meshes that share it.
struct TSMeshArrays
{
   struct Array
   {
      const void* data = nullptr;
      S32 words = 0; ///< 32-bit words the array holds
   };
   enum Which
   {
      Positions,
      TexCoords,
      Normals,
      Colors,
      RestTransforms,
      InfluenceVertices,
      InfluenceBones,
      InfluenceWeights,
      BoneNodes,
      Count
   };
   Array arrays[Count];
   bool copied = false; ///< the data lies in the shape's block
   bool present = false;
};

/// What the shape's assembly hands the meshes: the buffers, the version read,
/// the scratch records of the slots assembled so far and the node count.
struct TSMeshAssembly
{
   TSShapeBuffers& buffers;
   S32 version;
   std::vector<TSMeshArrays>& shared;
   S32 slot;      ///< the slot being assembled (sharing must name an earlier one)
   S32 nodeCount; ///< bone nodes must be below it
};

class TSMesh
{
public:
   enum : U32
   {
      MeshStandard = 0,
      MeshSkin = 1,
      MeshDecal = 2,
      MeshSorted = 3,
      TypeMask = 7,
      EncodedNormalsFlag = 0x10000000,
      BillboardZFlag = 0x20000000,
      BillboardFlag = 0x80000000,
   };

   TSMesh() = default;
   /// Hands back the software arrays, buffers, listener and memory charge.
   virtual ~TSMesh();
   TSMesh(const TSMesh&) = delete;
   TSMesh& operator=(const TSMesh&) = delete;

   U32 getType() const { return typeAndFlags & TypeMask; }
   bool isSkinned() const { return getType() == MeshSkin; }

   /// Polygons: strips and fans count - 2, lists count / 3.
   virtual S32 countPolygons() const;
   /// Sets bounds to the box of this mesh's vertices of one frame, moved by
   /// transform (none: as they are); with center and radius, also the box's
   /// centre and the farthest vertex's distance from it. A mesh without
   /// vertices in that frame leaves all three unchanged.
   void reportBounds(const Matrix4F* transform, Box3F& bounds, S32 frame, Point3F* center, F32* radius) const;
   /// Reads the record (its layout is in the file format); false on a bad record.
   virtual bool assemble(TSMeshAssembly& in, bool skip);

   /// The mesh of a record of that type, built in the block (copying pass) or
   /// in a scratch mesh (measuring pass, or skip); null for an unknown type,
   /// which reads nothing. The walk fails on a bad record.
   static TSMesh* createFromRecord(TSMeshAssembly& in, U32 type, bool skip);
   /// The bytes and alignment a mesh object of that type takes in the block.
   static size_t objectSize(U32 type);

   /// Adds the distinct shaders of the primitives' materials to list (count
   /// entries, never beyond capacity); the new count.
   S32 collectShaders(Shader** list, S32 count, S32 capacity, const TSMaterialList& materials) const;
   /// The normals from the given vertex on.
   const Point3F* normalsFrom(S32 firstVertex) const { return normals.data + firstVertex; }

   // ---- drawing (tsMeshRender.cpp) ----
   /// Bytes of one interleaved vertex record: 48 with vertex colours, else 32.
   U32 getVertexStride() const { return colors.empty() ? 32 : 48; }
   /// GL_T2F_C4F_N3F_V3F or GL_T2F_N3F_V3F.
   U32 getVertexFormat() const;
   /// Fills the interleaved records of every vertex at out (stride bytes apart).
   void fillVertexRecords(void* out) const;
   /// Draws every primitive through its shader (the override shader when
   /// one is pushed); slot names a skinned mesh's software array. Frame and
   /// material frame are not used. A mesh without vertices, or with nothing
   /// to draw from, touches no GL state.
   virtual void render(S32 frame, S32 matFrame, const TSMaterialList* materials, S32 slot);
   static void beginRender() {}
   /// No shader current, both buffer targets unbound, the client arrays off.
   static void endRender();
   /// matrix, with the instance's render scale, as the current model-view (billboards).
   static void loadBillboardMatrix(const Matrix4F& matrix);
   /// The mesh's buffer objects and their memory charge (also the listener's resurrect callback).
   void createVertexBuffers();
   /// Deletes the buffers and takes the charge back (also the listener's zombify callback).
   void releaseVertexBuffers();
   /// A fresh slot of interleaved records for a skinned mesh; -1 for any other mesh.
   S32 addSoftwareArray();
   /// Frees a slot; -1 or a free slot is ignored.
   void removeSoftwareArray(S32 slot);
   /// The records of a slot (null for -1 or a free slot).
   F32* getSoftwareArray(S32 slot) const;
   /// The billboard set-ups: the model-view's rotation faces the eye (around
   /// the mesh's own z axis only for faceViewerAroundZ), then the render scale.
   static void faceViewer();
   static void faceViewerAroundZ();
   /// What the end of assembly adds in the copying pass: a skinned mesh's
   /// software charge, any other mesh's buffers and listener.
   void prepareForDrawing();
   /// Prints the memory totals.
   static void dumpMemoryStats();

   static S32 hardwareCount;
   static S32 hardwareBytes;
   static S32 softwareCount;
   static S32 softwareBytes;

   /// Packs primitives (start and count pairs, material words) and their
   /// indices into out lists: triangle lists whole triangles only, strips and
   /// fans of 3 or more indices as they are. False when a primitive runs
   /// outside the indices.
   static bool packPrimitives(const U16* pairs, const U32* materials, S32 primitiveCount, const U16* indices,
                              S32 indexCount, std::vector<TSMeshPrimitive>& outPrimitives,
                              std::vector<U16>& outIndices);

   U32 typeAndFlags = 0;
   Box3F bounds;
   Box3F cullBounds;
   Point3F center;
   F32 radius = 0;
   S32 shareParent = -1;
   S32 frameCount = 0;
   S32 materialFrameCount = 0;
   S32 vertexCountPerFrame = 0;
   TSView<Point3F> positions;
   TSView<Point3F> normals;
   TSView<Point2F> texCoords;
   /// Red, green, blue and alpha bytes in this order.
   TSView<U32> colors;
   TSView<TSMeshPrimitive> primitives;
   TSView<U16> indices;
   TSView<U16> extraIndices;

   /// One interleaved array per instance slot of a skinned mesh; null: a free slot.
   std::vector<std::unique_ptr<F32[]>> softwareArrays;
   std::vector<S32> softwareArraySizes;
   U32 vertexBuffer = 0;
   U32 indexBuffer = 0;
   S32 chargedBytes = 0;
   /// The GL listener that rebuilds the buffers (0: none; handles start at 1).
   GLResourceListeners::Handle listenerHandle = 0;

protected:
   /// The standard record (shared by the skin and sorted records).
   bool assembleStandard(TSMeshAssembly& in, bool skip);
   /// An array of words words: from the record, or the parent slot's.
   const void* sharedArray(TSMeshAssembly& in, TSMeshArrays::Which which, S32 words, bool skip);
   /// Records this mesh's arrays under its slot for meshes that share it.
   void recordArrays(TSMeshAssembly& in, bool skip) const;
   virtual void recordExtraArrays(TSMeshArrays&) const {}

private:
   /// What this mesh added to the totals: nothing, its buffers or its software charge.
   enum class Charge : U8
   {
      Uncharged,
      Hardware,
      Software
   };
   Charge mCharge = Charge::Uncharged;
};

class TSSkinMesh : public TSMesh
{
public:
   bool assemble(TSMeshAssembly& in, bool skip) override;

   /// Positions and normals of the rest pose moved by the bones: out arrays
   /// hold one entry per rest vertex, stride bytes apart. nodeTransforms are
   /// the shape nodes' current transforms.
   void skinInto(const Matrix4F* nodeTransforms, S32 nodeCount, Point3F* outPositions, Point3F* outNormals,
                 U32 stride = sizeof(Point3F)) const;
   /// The same into a software array slot's records (nothing for a free slot).
   void skinInto(const Matrix4F* nodeTransforms, S32 nodeCount, S32 slot) const;

   TSView<F32> influenceWeights;
   TSView<S32> influenceBones;
   TSView<S32> influenceVertices;
   TSView<S32> boneNodes;
   TSView<Matrix4F> boneRestTransforms;

protected:
   void recordExtraArrays(TSMeshArrays& arrays) const override;
};

struct SortCluster
{
   S32 firstPrimitive;
   S32 primitiveEnd;
   Point3F planeNormal;
   F32 planeOffset;
   S32 frontNext;
   S32 backNext;
};
static_assert(sizeof(SortCluster) == 32);

class TSSortedMesh : public TSMesh
{
public:
   bool assemble(TSMeshAssembly& in, bool skip) override;
   /// The front chain from cluster 0: strips' count - 2 of its primitives.
   S32 countPolygons() const override;

   TSView<SortCluster> clusters;
   TSView<S32> startClusterList;
   TSView<S32> firstVertexList;
   TSView<S32> vertexCountList;
   TSView<S32> firstTexCoordList;
   bool writesDepth = false;
};

class TSDecalMesh : public TSMesh
{
public:
   /// The decal record (its own layout, not the standard one).
   bool assemble(TSMeshAssembly& in, bool skip) override;
   S32 countPolygons() const override { return 0; }

   TSMesh* targetMesh = nullptr;
   TSView<S32> startPrimitive;
   TSView<F32> texGenS; ///< 4 floats per decal frame
   TSView<F32> texGenT;
   S32 materialIndex = -1;
};
