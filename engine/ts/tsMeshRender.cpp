// Mesh drawing: interleaved vertex records in GL buffer objects (unskinned
// meshes) or per-instance software arrays (skinned meshes), every primitive
// through a shader, the billboard set-ups and the memory totals.
#include <cmath>
#include <cstring>

#include "console/console.h"
#include "dgl/glState.h"
#include "math/mMathFn.h"
#include "platform/platformMemory.h"
#include "sceneGraph/shader.h"
#include "ts/tsMaterialList.h"
#include "ts/tsMesh.h"
#include "ts/tsShapeInstance.h"

// Class-wide totals. Each charge adds one to a count and its size to the matching byte total, and
// giving it back must subtract that same size, so the amount is stored (chargedBytes,
// softwareArraySizes) and not worked out again.
S32 TSMesh::hardwareCount = 0;
S32 TSMesh::hardwareBytes = 0;
S32 TSMesh::softwareCount = 0;
S32 TSMesh::softwareBytes = 0;

namespace
{
/// A buffer target and the buffer mesh drawing bound to it last (0: none),
/// so that unbinding is not repeated.
struct Binding
{
   GLenum target;
   GLuint bound = 0;
};
Binding gArrayBinding{GL_ARRAY_BUFFER_ARB};
Binding gElementBinding{GL_ELEMENT_ARRAY_BUFFER_ARB};

U32 useVertexColorsHash()
{
   // Hashed on the first call and then kept, so that drawing does not hash the string for each
   // primitive.
   static const U32 hash = ShaderManager::hashName("useVertexColors");
   return hash;
}

U32 meshIndexHash()
{
   static const U32 hash = ShaderManager::hashName("meshIndex");
   return hash;
}

// Buffer binds in this file go through here to keep the recorded name true. A bind made past it
// could let sourceOf skip an unbind that is needed, and GL would then take a memory pointer for a
// buffer offset.
void bind(Binding& binding, GLuint name)
{
   GL::BindBufferARB(binding.target, name);
   binding.bound = name;
}

/// Where a draw reads from: the mesh's own buffer, bound (the pointer is then
/// an offset, 0), or without one the memory, with no buffer left bound.
const void* sourceOf(Binding& binding, GLuint buffer, const void* memory)
{
   if (buffer)
   {
      bind(binding, buffer);
      return nullptr;
   }
   if (binding.bound)
      bind(binding, 0);
   return memory;
}

// Listener callbacks, with the mesh as user data. The charge state lets either be called twice in
// a row without effect.
void onZombify(void* mesh) { static_cast<TSMesh*>(mesh)->releaseVertexBuffers(); }
void onResurrect(void* mesh) { static_cast<TSMesh*>(mesh)->createVertexBuffers(); }

} // namespace

// Loads a modelview whose axes a billboard set-up has replaced, then applies the instance's scale
// on top if it has one.
void TSMesh::loadBillboardMatrix(const Matrix4F& matrix)
{
   GLState::loadMatrix(matrix);
   const TSShapeInstance::RenderData& statics = TSShapeInstance::smRenderData;
   if (statics.hasScale)
      GLState::scale(statics.scale.x, statics.scale.y, statics.scale.z);
}

// ---- vertex records --------------------------------------------------------------------------

U32 TSMesh::getVertexFormat() const { return colors.empty() ? GL_T2F_N3F_V3F : GL_T2F_C4F_N3F_V3F; }

// The caller provides room for positions.count records. Field order must match getVertexFormat: 2
// + 3 + 3 = 8 floats, or 12 with the four colour floats after the texture coordinate. Texture
// coordinates, normals and any colours are indexed by position, so those arrays must be at least
// as long.
void TSMesh::fillVertexRecords(void* out) const
{
   F32* record = static_cast<F32*>(out);
   for (S32 i = 0; i < positions.count; i++)
   {
      *record++ = texCoords[i].x;
      *record++ = texCoords[i].y;
      if (!colors.empty())
      {
         // The bytes are taken in memory order and scaled to 0..1: 255 becomes 1.0 and 51 becomes
         // 0.2.
         U8 rgba[4];
         std::memcpy(rgba, &colors[i], 4);
         for (U8 channel : rgba)
            *record++ = F32(channel) / 255.0f;
      }
      const Point3F& n = normals[i];
      const Point3F& p = positions[i];
      *record++ = n.x;
      *record++ = n.y;
      *record++ = n.z;
      *record++ = p.x;
      *record++ = p.y;
      *record++ = p.z;
   }
}

// ---- buffers, slots and charges ------------------------------------------------------------

void TSMesh::prepareForDrawing()
{
   if (isSkinned())
   {
      // Only the size is charged here; the arrays themselves come from addSoftwareArray. An index
      // takes 2 bytes, so 100 records of 32 bytes with 300 indices charge 3800.
      chargedBytes = S32(getVertexStride()) * positions.count + 2 * indices.count;
      softwareBytes += chargedBytes;
      softwareCount++;
      mCharge = Charge::Software;
      return;
   }
   createVertexBuffers();
   GLResourceListener entry;
   entry.onResurrect = onResurrect;
   entry.onZombify = onZombify;
   entry.userData = this;
   // The handle is kept because the destructor must take this mesh off the listener list.
   listenerHandle = GLResourceListeners::add(entry);
}

void TSMesh::createVertexBuffers()
{
   // A mesh that is already charged keeps what it has; going on would lose the old buffer names
   // and count the bytes twice.
   if (mCharge != Charge::Uncharged)
      return;
   const S32 recordBytes = S32(getVertexStride()) * positions.count;
   GL::GenBuffersARB(1, &vertexBuffer);
   bind(gArrayBinding, vertexBuffer);
   // Null data only reserves the store, so the records can be written straight into the mapped
   // memory without a temporary copy.
   GL::BufferDataARB(GL_ARRAY_BUFFER_ARB, recordBytes, nullptr, GL_STATIC_DRAW_ARB);
   // A driver that cannot map leaves the store undefined rather than failing the shape.
   if (void* store = GL::MapBufferARB(GL_ARRAY_BUFFER_ARB, GL_WRITE_ONLY_ARB))
      fillVertexRecords(store);
   GL::UnmapBufferARB(GL_ARRAY_BUFFER_ARB);
   bind(gArrayBinding, 0);

   GL::GenBuffersARB(1, &indexBuffer);
   bind(gElementBinding, indexBuffer);
   GL::BufferDataARB(GL_ELEMENT_ARRAY_BUFFER_ARB, 2 * indices.count, indices.data, GL_STATIC_DRAW_ARB);
   bind(gElementBinding, 0);

   chargedBytes = recordBytes + 2 * indices.count;
   hardwareBytes += chargedBytes;
   hardwareCount++;
   mCharge = Charge::Hardware;
}

void TSMesh::releaseVertexBuffers()
{
   // A software charge is not returned here but in the destructor.
   if (mCharge != Charge::Hardware)
      return;
   hardwareCount--;
   hardwareBytes -= chargedBytes;
   chargedBytes = 0;
   mCharge = Charge::Uncharged;
   const GLuint names[2] = {vertexBuffer, indexBuffer};
   GL::DeleteBuffersARB(2, names);
   // A deleted buffer that was bound is unbound by GL itself.
   if (gArrayBinding.bound == vertexBuffer)
      gArrayBinding.bound = 0;
   if (gElementBinding.bound == indexBuffer)
      gElementBinding.bound = 0;
   // With the names at zero, render finds no buffer and draws nothing for this mesh until
   // createVertexBuffers has run again.
   vertexBuffer = 0;
   indexBuffer = 0;
}

S32 TSMesh::addSoftwareArray()
{
   if (!isSkinned())
      return -1;
   // The first emptied slot is used again and the vectors never shrink, so the slot numbers other
   // instances hold stay valid.
   size_t slot = 0;
   while (slot < softwareArrays.size() && softwareArrays[slot])
      slot++;
   if (slot == softwareArrays.size())
   {
      softwareArrays.emplace_back();
      softwareArraySizes.push_back(0);
   }
   const S32 bytes = S32(getVertexStride()) * positions.count;
   softwareArrays[slot].reset(new F32[size_t(bytes) / sizeof(F32)]);
   fillVertexRecords(softwareArrays[slot].get());
   softwareArraySizes[slot] = bytes;
   softwareBytes += bytes;
   softwareCount++;
   return S32(slot);
}

void TSMesh::removeSoftwareArray(S32 slot)
{
   // Bad or already emptied slots are ignored, so a second removal cannot lower the totals twice.
   if (slot < 0 || size_t(slot) >= softwareArrays.size() || !softwareArrays[size_t(slot)])
      return;
   softwareCount--;
   softwareBytes -= softwareArraySizes[size_t(slot)];
   softwareArraySizes[size_t(slot)] = 0;
   softwareArrays[size_t(slot)].reset();
}

// The mesh keeps ownership; the pointer is good until the slot is removed.
F32* TSMesh::getSoftwareArray(S32 slot) const
{
   return slot >= 0 && size_t(slot) < softwareArrays.size() ? softwareArrays[size_t(slot)].get() : nullptr;
}

TSMesh::~TSMesh()
{
   for (size_t slot = 0; slot < softwareArrays.size(); slot++)
      removeSoftwareArray(S32(slot));
   // The listener goes before the buffers and the object, so that no callback can reach a
   // destroyed mesh.
   if (listenerHandle != 0)
      GLResourceListeners::remove(listenerHandle);
   releaseVertexBuffers();
   if (mCharge == Charge::Software)
   {
      softwareCount--;
      softwareBytes -= chargedBytes;
   }
}

// ---- drawing ---------------------------------------------------------------------------------

void TSMesh::render(S32, S32, const TSMaterialList* materials, S32 slot)
{
   // A mesh with a vertex buffer ignores the slot; one without needs a filled slot or is not
   // drawn.
   const F32* software = vertexBuffer ? nullptr : getSoftwareArray(slot);
   if (vertexCountPerFrame <= 0 || (!vertexBuffer && !software))
      return;
   // Both set-ups change the current modelview, which is not restored here, so the caller has to
   // reset it before drawing anything else.
   if (typeAndFlags & BillboardFlag)
   {
      if (typeAndFlags & BillboardZFlag)
         faceViewerAroundZ();
      else
         faceViewer();
   }

   // Stride 0 tells GL that the records are tightly packed, as fillVertexRecords writes them.
   GL::InterleavedArrays(getVertexFormat(), 0, sourceOf(gArrayBinding, vertexBuffer, software));
   const void* indexSource = sourceOf(gElementBinding, indexBuffer, indices.data);

   Shader* override = ShaderManager::getTopShader();
   const ShaderParamValue vertexColors = ShaderParamValue::makeBool(!colors.empty());
   for (const TSMeshPrimitive& primitive : primitives)
   {
      Shader* shader = override;
      // A pushed shader replaces the material of every primitive, even of those with none.
      // Dividing the address by the object size gives neighbouring meshes different numbers.
      if (override)
         override->setParameter(meshIndexHash(), ShaderParamValue::makeInt(S32(uintptr_t(this) / sizeof(TSMesh))));
      else if (!(primitive.materialWord & TSMeshPrimitive::PrimNoMaterial) && materials)
         shader = materials->getShader(primitive.materialWord & TSMeshPrimitive::MaterialMask);
      // Without an override, a primitive with no material, or a draw with no material list, ends
      // up here and is skipped.
      if (!shader)
         continue;
      shader->setParameter(useVertexColorsHash(), vertexColors);
      // With an index buffer bound the pointer is an offset into it.
      const void* first = reinterpret_cast<const void*>(uintptr_t(indexSource) + 2 * uintptr_t(primitive.firstIndex));
      for (U32 pass = 0; pass < shader->getPassCount(); pass++)
      {
         ShaderManager::setCurrentShader(shader, S32(pass));
         GLState::flushMatrices();
         GL::DrawElements(primitive.drawMode(), primitive.indexCount, GL_UNSIGNED_SHORT, first);
      }
   }
}

// To be called after the last render of a batch, since render leaves its shader, buffers and
// client arrays set.
void TSMesh::endRender()
{
   ShaderManager::setCurrentShader(nullptr, 0);
   bind(gArrayBinding, 0);
   bind(gElementBinding, 0);
   // The arrays may point into software arrays that die with their instance.
   for (GLenum array : {GL_VERTEX_ARRAY, GL_NORMAL_ARRAY, GL_TEXTURE_COORD_ARRAY, GL_COLOR_ARRAY})
      GL::DisableClientState(array);
}

// ---- billboards ------------------------------------------------------------------------------

void TSMesh::faceViewer()
{
   // Only the translation survives: with identity axes the mesh stands parallel to the view plane
   // at its own eye-space origin.
   Matrix4F m = GLState::getModelview();
   for (U32 row = 0; row < 3; row++)
      for (U32 column = 0; column < 3; column++)
         m(row, column) = row == column ? 1.0f : 0.0f;
   m(3, 0) = m(3, 1) = m(3, 2) = 0;
   loadBillboardMatrix(m);
}

void TSMesh::faceViewerAroundZ()
{
   Matrix4F m = GLState::getModelview();
   const Point3F z = m.getColumn3(2);
   Point3F x, y;
   // Near the eye's up axis this cross product shrinks towards zero and could not be normalised
   // reliably. For z = (0, 1, 0) it would be zero, while the other branch gives y = (0, 0, -1) and
   // x = (1, 0, 0).
   if (std::fabs(z.y) < 0.99f)
   {
      // The eye's up axis crossed with z.
      x = {z.z, 0, -z.x};
      MathRoutines::normalize3F(x);
      y = mCross(z, x);
   }
   else
   {
      // z crossed with the eye's x axis.
      y = {0, z.z, -z.y};
      MathRoutines::normalize3F(y);
      x = mCross(y, z);
   }
   m.setColumn3(0, x);
   m.setColumn3(1, y);
   loadBillboardMatrix(m);
}

// ---- memory statistics -------------------------------------------------------------------------

void TSMesh::dumpMemoryStats()
{
   char hardware[32], software[32], total[32];
   formatMemorySize(hardware, sizeof(hardware), U32(hardwareBytes));
   formatMemorySize(software, sizeof(software), U32(softwareBytes));
   formatMemorySize(total, sizeof(total), U32(hardwareBytes + softwareBytes));
   Con::printf(" > Hardware: %s (%i)", hardware, hardwareCount);
   Con::printf(" > Software: %s (%i)", software, softwareCount);
   Con::printf(" > Total: %s", total);
}

ConsoleFunction(dumpMeshMemoryStats, void, 1, 1, "()") { TSMesh::dumpMemoryStats(); }
