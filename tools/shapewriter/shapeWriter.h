// The shape writer: builds ".dts" files of any version the reader takes
// (19 to 29 in the split-body layout, 18 and older in the old sequential
// one) from a description of the shape as the engine holds it. The
// shapewriter tool fills the description from a text file; the tests and the
// fuzz seeds fill it directly.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "ts/ts.h"

namespace shapeWriter
{
struct MeshDesc
{
   U32 type = TSMesh::MeshStandard; ///< other values write only the type word
   S32 parent = -1;
   S32 frames = 1;
   S32 matFrames = 1;
   Box3F bounds;
   Point3F center;
   S32 radius = 0;
   std::vector<Point3F> verts;
   std::vector<Point2F> tverts;
   std::vector<Point3F> normals;
   std::vector<U32> colors;
   struct Primitive
   {
      U16 start = 0;
      U16 count = 0;
      U32 material = 0;
   };
   std::vector<Primitive> primitives;
   std::vector<U16> indices;
   std::vector<U16> mergeIndices;
   S32 vertsPerFrame = -1; ///< -1: the vertex count
   U32 flags = 0;
   // skin meshes
   std::vector<Matrix4F> restTransforms;
   std::vector<S32> influenceVertices;
   std::vector<S32> influenceBones;
   std::vector<F32> weights;
   std::vector<S32> boneNodes;
   // sorted meshes
   std::vector<SortCluster> clusters;
   std::vector<S32> clusterLists[4];
   bool writesDepth = true;
   // decal meshes
   std::vector<S32> startPrimitives;
   std::vector<F32> texGenS;
   std::vector<F32> texGenT;
   S32 materialIndex = 0;

   /// Normals default to +z and texture coordinates to 0 for every vertex.
   void fillDefaults();
};

struct MaterialDesc
{
   std::string name;
   U32 flags = TSMaterialList::MatTileS | TSMaterialList::MatTileT;
   S32 reflectanceMap = -1; ///< -1: the material itself
   S32 bumpMap = -1;
   S32 detailMap = -1;
   S32 shader = -1;
   F32 detailScale = 1.0f;
   F32 reflectionAmount = 1.0f;
};

struct ShaderDesc
{
   std::string type = "toon";
   /// Name, value type and value text.
   std::vector<std::array<std::string, 3>> params;
};

struct ShapeDesc
{
   S32 version = TSShape::CurrentVersion;
   S32 exporterVersion = 0;
   std::vector<std::string> names;
   F32 radius = 1;
   F32 tubeRadius = 1;
   Point3F center;
   Box3F bounds;
   std::vector<TSShape::Node> nodes;
   std::vector<TSShape::Object> objects;
   std::vector<TSShape::Decal> decals;
   std::vector<TSShape::IflMaterial> iflMaterials;
   /// One entry per sub-shape.
   std::vector<S32> subShapeFirstNode, subShapeFirstObject, subShapeFirstDecal;
   std::vector<S32> subShapeNumNodes, subShapeNumObjects, subShapeNumDecals;
   std::vector<Quat16> defaultRotations;
   std::vector<Point3F> defaultTranslations;
   std::vector<Point3F> defaultScales; ///< written from version 25 (1, 1, 1 when empty)
   std::vector<F32> defaultVisibility; ///< written from version 27 (1 when empty)
   std::vector<Quat16> rotations;
   std::vector<Point3F> translations;
   std::vector<F32> uniformScales;
   std::vector<Point3F> alignedScales;
   std::vector<Point3F> arbitraryScaleFactors;
   std::vector<Quat16> arbitraryScaleRotations;
   std::vector<F32> visibilityKeys;
   std::vector<Point3F> groundTranslations;
   std::vector<Quat16> groundRotations;
   std::vector<TSShape::ObjectState> objectStates;
   std::vector<S32> decalStates;
   std::vector<TSShape::Trigger> triggers;
   std::vector<TSShape::Detail> details;
   std::vector<MeshDesc> meshes;
   /// Before version 23 skins are stored apart: skin meshes and the first
   /// skin of each detail level.
   std::vector<MeshDesc> skins;
   std::vector<S32> firstSkin;
   std::vector<TSShape::Sequence> sequences;
   bool hasMaterials = true;
   std::vector<MaterialDesc> materials;
   std::vector<ShaderDesc> shaders;

   /// The index of a name, added when absent.
   S32 name(const std::string& text);
   /// A node with the default transform; its index.
   S32 addNode(const std::string& nodeName, S32 parent, Point3F translation = {});
   /// An object on a node with one mesh per entry (appended to `meshes`); its index.
   S32 addObject(const std::string& objectName, S32 node, const std::vector<MeshDesc>& detailMeshes);
   /// A decal over the object's first triangle (one frame, planar texture
   /// generation) with one mesh; its index.
   S32 addDecal(const std::string& decalName, S32 object, U32 material = 0);
   /// A detail level of sub-shape 0; its index.
   S32 addDetail(const std::string& detailName, F32 size, S32 objectDetail, S32 subShape = 0);
   /// One sub-shape holding every node, object and decal; default states
   /// for every object and decal that has none.
   void finish();
};

/// The file bytes for desc.version.
std::vector<U8> writeShape(const ShapeDesc& desc);
/// A sequence file (version 22 to 29) of the description's nodes (by name),
/// keyframe pools, ground frames, sequences and triggers; the object-state
/// count is the description's.
std::vector<U8> writeSequenceFile(const ShapeDesc& desc);
/// The material block alone (materials and shaders) as a file of that version holds it.
std::vector<U8> writeMaterialBlock(const ShapeDesc& desc, S32 version);

// The made meshes wind their triangles clockwise seen from outside, as the
// engine's front faces are.
/// A box of the given half sizes around center (24 vertices, one strip per face).
/// The mesh's strips and fans as plain triangle lists (what physics meshes are built from).
void toTriangleLists(MeshDesc& mesh);
MeshDesc makeBox(Point3F halfSize, Point3F center = {}, U32 material = 0);
/// A UV sphere (rings x segments), one triangle list.
MeshDesc makeSphere(F32 radius, S32 rings, S32 segments, Point3F center = {}, U32 material = 0);
/// A cylinder along z, side as one triangle strip, caps as fans.
MeshDesc makeCylinder(F32 radius, F32 height, S32 segments, Point3F center = {}, U32 material = 0);
} // namespace shapeWriter
