// OdeTriMesh: building, re-posing, recolouring, drawing and freeing the
// triangle meshes of a shape's collision details.
#include "collision/odeTriMesh.h"

#include <strings.h>

#include "dgl/glDispatch.h"
#include "math/mMath.h"
#include "sim/sceneObject.h"
#include "ts/tsMaterialList.h"
#include "ts/tsShapeInstance.h"

namespace
{
// Compared over its ten characters without regard to case, so "Collision-2" qualifies while
// "collision" alone, which lacks the hyphen, does not.
constexpr const char* CollisionDetailPrefix = "collision-";
// Must equal the length of the prefix above: a smaller number would accept names that only start
// alike, a larger one would compare the terminator too and demand an exact match.
constexpr size_t CollisionDetailPrefixLength = 10;

bool isCollisionDetail(const TSShape& shape, const TSShape::Detail& detail)
{
   // A detail may carry no valid name index. Checking the sign first keeps the cast to size_t from
   // turning -1 into a huge number.
   if (detail.nameIndex < 0 || size_t(detail.nameIndex) >= shape.names.size())
      return false;
   const char* name = shape.names[size_t(detail.nameIndex)];
   return name && strncasecmp(name, CollisionDetailPrefix, CollisionDetailPrefixLength) == 0;
}

/// A plain mesh of triangle lists only.
bool isPlainTriangleMesh(const TSMesh& mesh)
{
   // One strip or fan rejects the whole mesh, not just that primitive, because the winding swap in
   // buildMesh treats the index list as consecutive triples. A mesh with no primitives passes and
   // simply yields no geoms.
   if (mesh.getType() != TSMesh::MeshStandard)
      return false;
   for (const TSMeshPrimitive& primitive : mesh.primitives)
      if (!primitive.isList())
         return false;
   return true;
}
} // namespace

// Meant for an object that holds no build. On a built one, emptying mNodes would free the vertex
// and index arrays while the library's mesh data still points into them; release() is the call for
// that case.
void OdeTriMesh::clear()
{
   mOwner = nullptr;
   mInstance = nullptr;
   mBuildInstance = nullptr;
   mSpace = nullptr;
   mNodes.clear();
   mCategoryBits = 0;
   mUseMaterials = false;
}

// Teardown runs against the order of dependence: each geom goes before the mesh data it uses, the
// data before the arrays it points into (freed by mNodes.clear()), and the space last, when its
// geoms are gone. Nulling the pointers makes a second call harmless.
void OdeTriMesh::release()
{
   // After shutdown the library has freed the geoms and the space with the
   // collision spaces; only the mesh data is left to free.
   const bool live = odeIsInitialised();
   for (Node& node : mNodes)
      for (Mesh& mesh : node.meshes)
         for (Primitive& primitive : mesh.primitives)
         {
            if (live)
               dGeomDestroy(primitive.geom);
            dGeomTriMeshDataDestroy(primitive.data);
         }
   mNodes.clear();
   if (mSpace && live)
      dSpaceDestroy(mSpace);
   mSpace = nullptr;
   mOwner = nullptr;
   mInstance = nullptr;
   mBuildInstance = nullptr;
}

// ---- building ---------------------------------------------------------------------------------

void OdeTriMesh::buildFromShape(SceneObject* owner, TSShapeInstance* instance, bool keepInstance, bool useMaterials)
{
   // The old build must go first, since release() also resets the owner and instance that are set
   // below.
   release();
   mOwner = owner;
   mUseMaterials = useMaterials;
   // With materials the mask starts at 0 because buildPrimitive ORs each primitive's bits into it.
   // It is set before the early return, so without an instance getCategoryBits() still reports the
   // owner's mask.
   mCategoryBits = useMaterials || !owner ? 0 : owner->getCategoryBits();
   if (!instance || !instance->getShape() || !odeIsInitialised())
      return;

   // Created outside any parent space and with no category bits. Each buildPrimitive call adds its
   // bits to the space, and only after the loop is there a complete mask for odeAssignSpace to
   // file it by.
   mSpace = dSimpleSpaceCreate(nullptr);
   dGeomSetData(dGeomID(mSpace), owner);
   dGeomSetCategoryBits(dGeomID(mSpace), 0);
   dGeomSetCollideBits(dGeomID(mSpace), 0);
   mBuildInstance = instance;

   const TSShape& shape = *instance->getShape();
   for (const TSShape::Detail& detail : shape.details)
   {
      const S32 subShape = detail.subShapeIndex;
      if (!isCollisionDetail(shape, detail) || subShape < 0 || subShape >= shape.subShapeFirstObject.count ||
          subShape >= shape.subShapeNumObjects.count)
         continue;
      const S32 first = shape.subShapeFirstObject[subShape];
      const S32 count = shape.subShapeNumObjects[subShape];
      // Only the start is clamped; the end still counts from the unclamped first. With first = -1
      // and count = 3 the loop visits objects 0 and 1, never one beyond the detail's own range.
      for (S32 j = std::max(first, 0); j < first + count && j < shape.objects.count; j++)
         buildNode(U32(j));
   }
   odeAssignSpace(dGeomID(mSpace));
   mInstance = keepInstance ? instance : nullptr;
}

// Reads mBuildInstance, so the caller must have set it. An object without a valid node keeps the
// default-constructed local matrix, and without an owner the result stays in shape space.
// Otherwise the node transform applies first and the owner's second.
Matrix4F OdeTriMesh::nodeTransform(U32 objectIndex) const
{
   const TSShapeInstance* instance = mBuildInstance;
   const S32 node = instance->getShape()->objects[S32(objectIndex)].nodeIndex;
   Matrix4F local;
   if (node >= 0 && size_t(node) < instance->nodeTransforms.size())
      instance->getNodeTransform(local, node);
   if (!mOwner)
      return local;
   Matrix4F world;
   MathRoutines::multiplyMatrices(mOwner->getTransform(), local, world);
   return world;
}

// The node is recorded even if none of its meshes qualifies. Its reference stays valid throughout,
// because buildMesh grows only node.meshes and never mNodes.
void OdeTriMesh::buildNode(U32 objectIndex)
{
   const TSShape& shape = *mBuildInstance->getShape();
   Node& node = mNodes.emplace_back();
   node.objectIndex = objectIndex;
   node.transform = nodeTransform(objectIndex);
   const TSShape::Object& object = shape.objects[S32(objectIndex)];
   for (S32 k = 0; k < object.numMeshes; k++)
   {
      // Mesh slots may be null as well as out of range; both are skipped and the object's other
      // meshes are still built.
      const S32 slot = object.startMeshIndex + k;
      if (slot < 0 || slot >= shape.meshes.count || !shape.meshes[slot])
         continue;
      buildMesh(node, *shape.meshes[slot]);
   }
}

void OdeTriMesh::buildMesh(Node& node, const TSMesh& mesh)
{
   if (!isPlainTriangleMesh(mesh))
      return;
   // The library keeps pointers to the vertices and indices instead of copying them, so the record
   // owns both. They are separate heap arrays, which stay at their addresses when the vectors
   // holding the records grow and move them.
   Mesh& record = node.meshes.emplace_back();
   record.vertexCount = U32(std::max(mesh.positions.count, 0));
   record.vertices = std::make_unique<Point3F[]>(record.vertexCount);
   for (U32 v = 0; v < record.vertexCount; v++)
      record.vertices[v] = mesh.positions[S32(v)];
   // The library wants the other winding: (i0, i1, i2) becomes (i0, i2, i1).
   record.indexCount = U32(std::max(mesh.indices.count, 0));
   // A private copy, so that reversing the winding leaves the shape's own mesh untouched.
   record.indices = std::make_unique<U32[]>(record.indexCount);
   for (U32 i = 0; i < record.indexCount; i++)
      record.indices[i] = mesh.indices[S32(i)];
   // The bound leaves an incomplete last triple alone: of 7 indices, the triples at 0 and 3 are
   // swapped and index 6 stays put.
   for (U32 i = 0; i + 2 < record.indexCount; i += 3)
      std::swap(record.indices[i + 1], record.indices[i + 2]);

   dVector3 position;
   dMatrix3 rotation;
   odeMatrixToGeomFrame(position, rotation, node.transform, false);
   for (const TSMeshPrimitive& primitive : mesh.primitives)
      if (primitiveFits(mesh, record, primitive.firstIndex, primitive.indexCount, primitive.materialWord))
         buildPrimitive(record, U32(primitive.firstIndex), U32(primitive.indexCount), primitive.materialWord,
                        position, rotation);
}

// Must pass before buildPrimitive, which hands the range to the library and looks up the material
// without further checks.
bool OdeTriMesh::primitiveFits(const TSMesh& mesh, const Mesh& record, S32 start, S32 count,
                               U32 materialWord) const
{
   // Two non-negative S32 values cannot overflow a U32 sum. With 12 indices, start 6 and count 6
   // reach 12 and fit; start 9 and count 6 reach 15 and do not.
   if (start < 0 || count <= 0 || count % 3 != 0 || U32(start) + U32(count) > record.indexCount)
      return false;
   for (S32 i = start; i < start + count; i++)
      if (record.indices[i] >= record.vertexCount)
         return false;
   if (!mUseMaterials)
      return true;
   // Only the masked part of the word is a material index. A shape without a material list loses
   // all its primitives in this mode.
   const TSMaterialList* materials = mBuildInstance->getShape()->materialList;
   return materials && (materialWord & TSMeshPrimitive::MaterialMask) < materials->size();
}

// Relies on primitiveFits for the range and the material, and on mSpace existing. The pose is
// passed in because all primitives of a mesh share their node's frame.
void OdeTriMesh::buildPrimitive(Mesh& record, U32 start, U32 count, U32 materialWord, const dVector3 position,
                                const dMatrix3 rotation)
{
   Primitive& primitive = record.primitives.emplace_back();
   primitive.firstIndex = start;
   primitive.indexCount = count;
   U32 bits = mCategoryBits;
   if (mUseMaterials)
   {
      const TSMaterialList* materials = mBuildInstance->getShape()->materialList;
      bits = odeMaterialCategory(materials->getMaterialName(materialWord & TSMeshPrimitive::MaterialMask));
      // Gathers the mask for the whole build: primitives with bits 1 and 4 leave 5.
      mCategoryBits |= bits;
   }
   const U8* color = odeCategoryColor(bits);
   std::copy(color, color + 3, primitive.color);

   primitive.data = dGeomTriMeshDataCreate();
   // The index pointer starts at this primitive's first index, but the index values still count
   // from the mesh's first vertex, so the full vertex array is passed. The last argument is the
   // stride of one triangle, three U32s.
   dGeomTriMeshDataBuildSingle(primitive.data, record.vertices.get(), sizeof(Point3F), S32(record.vertexCount),
                               record.indices.get() + start, S32(count), 3 * sizeof(U32));
   primitive.geom = dCreateTriMesh(mSpace, primitive.data, nullptr, nullptr, nullptr);
   dGeomSetData(primitive.geom, mOwner);
   dGeomSetCategoryBits(primitive.geom, bits);
   // With no collide bits the mesh is only ever met by geoms whose own collide bits match its
   // category. In odeNearCallback its side of the mask test is then 0, so the owner's contact hook
   // is not called through this geom.
   dGeomSetCollideBits(primitive.geom, 0);
   dGeomSetCategoryBits(dGeomID(mSpace), dGeomGetCategoryBits(dGeomID(mSpace)) | bits);
   odeSetGeomFrame(primitive.geom, position, rotation);
}

// ---- later changes ------------------------------------------------------------------------------

void OdeTriMesh::updateGeomTransforms()
{
   // Without a kept instance the geoms stay where the build placed them.
   if (!mInstance)
      return;
   // nodeTransform reads the build instance, so the kept one is put there first. Only poses change
   // below; the vertices are in shape space and need no rebuild.
   mBuildInstance = mInstance;
   for (Node& node : mNodes)
   {
      node.transform = nodeTransform(node.objectIndex);
      dVector3 position;
      dMatrix3 rotation;
      odeMatrixToGeomFrame(position, rotation, node.transform, false);
      for (Mesh& mesh : node.meshes)
         for (Primitive& primitive : mesh.primitives)
            odeSetGeomFrame(primitive.geom, position, rotation);
   }
}

void OdeTriMesh::applyCategoryBits()
{
   // Material bits come from names, not from the owner, so a change of the owner's mask must not
   // overwrite them.
   if (mUseMaterials || !mOwner)
      return;
   mCategoryBits = mOwner->getCategoryBits();
   for (Node& node : mNodes)
      for (Mesh& mesh : node.meshes)
         for (Primitive& primitive : mesh.primitives)
            dGeomSetCategoryBits(primitive.geom, mCategoryBits);
}

// ---- debug drawing ------------------------------------------------------------------------------

void OdeTriMesh::render(const ColorF& lineColor, bool fill, const ColorF& fillColor) const
{
   // Saves the groups changed below, including the matrix mode, so that PopAttrib hands them back
   // to the caller.
   GL::PushAttrib(GL_ENABLE_BIT | GL_TRANSFORM_BIT | GL_DEPTH_BUFFER_BIT | GL_POLYGON_BIT | GL_LINE_BIT);
   GL::MatrixMode(GL_MODELVIEW);
   // Both sides are drawn, so the reversed winding does not hide faces.
   GL::Disable(GL_CULL_FACE);
   GL::Disable(GL_BLEND);
   GL::Disable(GL_TEXTURE_2D);
   GL::Disable(GL_LIGHTING);
   // Lets the outline pass the depth test where its depth equals that of the fill drawn just
   // before it.
   GL::DepthFunc(GL_LEQUAL);
   GL::LineWidth(3);
   auto drawTriangles = [](const Mesh& mesh, const Primitive& primitive) {
      GL::Begin(GL_TRIANGLES);
      for (U32 i = primitive.firstIndex; i < primitive.firstIndex + primitive.indexCount; i++)
         GL::Vertex3fv(&mesh.vertices[mesh.indices[i]].x);
      GL::End();
   };
   for (const Node& node : mNodes)
   {
      Matrix4F columnMajor;
      // OpenGL reads matrices by column, hence the transpose. It places the shape-space vertices
      // just as the geoms are placed.
      node.transform.transposeTo(columnMajor);
      GL::PushMatrix();
      GL::MultMatrixf(columnMajor.m);
      for (const Mesh& mesh : node.meshes)
         for (const Primitive& primitive : mesh.primitives)
         {
            if (fill)
            {
               GL::PolygonMode(GL_FRONT_AND_BACK, GL_FILL);
               if (mUseMaterials)
                  GL::Color3f(primitive.color[0] / 255.0f, primitive.color[1] / 255.0f, primitive.color[2] / 255.0f);
               else
                  GL::Color3f(fillColor.red, fillColor.green, fillColor.blue);
               drawTriangles(mesh, primitive);
            }
            GL::PolygonMode(GL_FRONT_AND_BACK, GL_LINE);
            GL::Color3f(lineColor.red, lineColor.green, lineColor.blue);
            drawTriangles(mesh, primitive);
         }
      GL::PopMatrix();
   }
   GL::PopAttrib();
}
