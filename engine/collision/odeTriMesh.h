// OdeTriMesh: physics triangle meshes built from a shape's collision details.
//
// Every detail level whose name begins with "collision-" (case ignored)
// contributes its objects' plain meshes; each triangle-list primitive
// becomes one library triangle mesh. All of them live in one simple space
// of their own, filed into the collision spaces by the bits of its meshes.
// Vertices stay in shape space: geoms are placed at owner transform x node
// transform (the owner's scale is not applied). Triangles are stored with
// their winding reversed.
//
// With materials, each primitive's category bits come from its material name
// (odeMaterialCategory); without, every primitive takes the owner's category
// mask. A primitive whose start, count (a multiple of 3), indices or
// material lie outside what the mesh and shape hold is left out.
#pragma once

#include <memory>
#include <vector>

#include "collision/odePhysics.h"
#include "math/mMatrix.h"

class TSShapeInstance;
class TSMesh;

class OdeTriMesh
{
public:
   struct Primitive
   {
      U32 firstIndex = 0;
      U32 indexCount = 0;
      U8 color[3] = {0, 0, 0};
      dTriMeshDataID data = nullptr;
      dGeomID geom = nullptr;
   };
   struct Mesh
   {
      std::unique_ptr<Point3F[]> vertices;
      std::unique_ptr<U32[]> indices;
      U32 vertexCount = 0;
      U32 indexCount = 0;
      std::vector<Primitive> primitives;
   };
   struct Node
   {
      U32 objectIndex = 0;
      Matrix4F transform;
      std::vector<Mesh> meshes;
   };

   OdeTriMesh() = default;
   ~OdeTriMesh() { release(); }
   OdeTriMesh(const OdeTriMesh&) = delete;
   OdeTriMesh& operator=(const OdeTriMesh&) = delete;

   /// Forgets everything without freeing (constructor use).
   void clear();
   /// Frees the previous build, then builds from instance's shape (nothing
   /// without an instance or before the bridge is initialised). keepInstance
   /// lets updateGeomTransforms follow the instance's nodes later.
   void buildFromShape(SceneObject* owner, TSShapeInstance* instance, bool keepInstance, bool useMaterials);
   /// With a kept instance: every node's geoms to owner transform x node transform.
   void updateGeomTransforms();
   /// Without materials: every geom takes the owner's category mask.
   void applyCategoryBits();
   /// With materials the OR of every primitive's bits; else the owner's mask.
   U32 getCategoryBits() const { return mCategoryBits; }
   void render(const ColorF& lineColor, bool fill, const ColorF& fillColor) const;
   /// Destroys every geom, data and the space; empty afterwards.
   void release();

   dSpaceID getSpace() const { return mSpace; }
   const std::vector<Node>& getNodes() const { return mNodes; }
   bool usesMaterials() const { return mUseMaterials; }

private:
   Matrix4F nodeTransform(U32 objectIndex) const;
   void buildNode(U32 objectIndex);
   void buildMesh(Node& node, const TSMesh& mesh);
   bool primitiveFits(const TSMesh& mesh, const Mesh& record, S32 start, S32 count, U32 materialWord) const;
   void buildPrimitive(Mesh& record, U32 start, U32 count, U32 materialWord, const dVector3 position,
                       const dMatrix3 rotation);

   SceneObject* mOwner = nullptr;
   TSShapeInstance* mInstance = nullptr;
   /// The instance during a build (kept in mInstance only when asked).
   TSShapeInstance* mBuildInstance = nullptr;
   dSpaceID mSpace = nullptr;
   std::vector<Node> mNodes;
   U32 mCategoryBits = 0;
   bool mUseMaterials = false;
};
