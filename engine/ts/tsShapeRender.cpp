// Instance drawing: one detail level's objects at the node transforms, the
// render statics they share, and the node-axes debug drawing.
#include "dgl/glState.h"
#include "math/mMathFn.h"
#include "sceneGraph/lightManager.h"
#include "sceneGraph/shader.h"
#include "ts/tsMaterialList.h"
#include "ts/tsMesh.h"
#include "ts/tsShapeInstance.h"

// Draws the objects of one detail level, each at its node's transform. renderDetail copies the
// instance's state into the static smRenderData, runs the object range of the detail's subshape
// through MeshObjectInstance::render, then undoes what it set up. The objects share at most one
// pushed matrix, which pushedTransform records. As that state is static, a second renderDetail
// must not start inside a running one. renderNodeAxes uses none of it.
TSShapeInstance::RenderData TSShapeInstance::smRenderData;

namespace
{
/// World to object space: the inverse of (inverse camera x model-view),
/// made again only when the model-view or the camera changed.
const Matrix4F& worldToObject()
{
   TSShapeInstance::RenderData& r = TSShapeInstance::smRenderData;
   const U32 modelview = GLState::getStackSerial(GL_MODELVIEW);
   const U32 camera = GLState::getCameraMatrixSerial();
   if (!r.worldToObjectValid || r.modelviewSerial != modelview || r.cameraSerial != camera)
   {
      // A copy, because invertAffine works in place and the recorded camera must stay as it is.
      Matrix4F eyeToWorld = GLState::getCameraMatrix();
      MathRoutines::invertAffine(eyeToWorld);
      // The model-view is camera x object-to-world, so multiplying by the inverse camera leaves
      // object-to-world; the next line turns that round.
      MathRoutines::multiplyMatrices(eyeToWorld, *GLState::getModelviewPtr(), r.worldToObject);
      MathRoutines::invertAffine(r.worldToObject);
      r.modelviewSerial = modelview;
      r.cameraSerial = camera;
      r.worldToObjectValid = true;
   }
   return r.worldToObject;
}

/// Makes transform (null: none) the one multiplied onto the model-view.
void pushNodeTransform(const Matrix4F* transform)
{
   TSShapeInstance::RenderData& r = TSShapeInstance::smRenderData;
   // The previous node's matrix goes first: node transforms replace one another on top of the
   // shape's model-view and must not accumulate.
   if (r.pushedTransform)
      GLState::popMatrix();
   if (transform)
   {
      GLState::pushMatrix();
      GLState::multMatrix(*transform);
   }
   r.pushedTransform = transform;
}
} // namespace

// ---- the render statics ----------------------------------------------------------------------

void TSShapeInstance::setRenderStatics(S32, F32, const Point3F* scale)
{
   RenderData& r = smRenderData;
   // A bare pointer into the instance's vector, valid only while that vector is not resized;
   // clearRenderStatics drops it after the pass.
   r.nodeTransforms = nodeTransforms.data();
   r.nodeCount = S32(nodeTransforms.size());
   r.hasScale = scale != nullptr;
   r.scale = scale ? *scale : Point3F{1, 1, 1};
   r.fadeOn = fadeActive;
   r.fadeValue = fadeActive ? fadeValue : 1.0f;
   r.overrideTextureOn = useOverrideTexture;
   if (useOverrideTexture)
      r.overrideTexture = overrideTexture;
}

void TSShapeInstance::clearRenderStatics()
{
   smRenderData.nodeTransforms = nullptr;
   smRenderData.nodeCount = 0;
   // Only forgets the matrix without popping it, so renderDetail has to pop before it calls this.
   smRenderData.pushedTransform = nullptr;
   smRenderData.overrideTextureOn = false;
   smRenderData.overrideTexture.release();
}

void TSShapeInstance::initStatics()
{
   clearRenderStatics();
   smRenderData.hasScale = false;
   smRenderData.fadeOn = false;
   smRenderData.fadeValue = 1.0f;
   // renderDetail reads solidOnly and translucentOnly but never resets them, so a value set by a
   // caller lasts until it is changed back.
   smRenderData.solidOnly = false;
   smRenderData.translucentOnly = false;
   // Makes the first worldToObject call compute the matrix whatever the serials happen to be.
   smRenderData.worldToObjectValid = false;
}

void TSShapeInstance::destroyStatics() { smRenderData.overrideTexture.release(); }

// ---- drawing ---------------------------------------------------------------------------------

void TSShapeInstance::render(const Point3F* scale)
{
   if (mCurrentDetail >= 0)
      renderDetail(mCurrentDetail, 0.0f, scale);
}

void TSShapeInstance::renderDetail(S32 dl, F32 intra, const Point3F* scale)
{
   if (dl < 0 || dl >= mShape->details.count)
      return;
   const TSShape::Detail& detail = mShape->details[dl];
   const S32 ss = detail.subShapeIndex;
   if (ss < 0 || ss >= mShape->subShapeFirstObject.count)
      return;
   // The range checks return before this point, so whatever is begun from here on is also ended
   // below.
   setRenderStatics(dl, intra, scale);
   TSMesh::beginRender();
   GLState::setDeferred(true);
   smRenderData.pushedTransform = nullptr;

   const S32 first = mShape->subShapeFirstObject[ss];
   const S32 translucent = mShape->subShapeFirstTranslucentObject[ss];
   // Solid objects come before translucent ones in a subshape. With first 4, translucent 7 and 5
   // objects, the whole range is 4 to 8, solidOnly gives 4 to 6 and translucentOnly 7 to 8; both
   // flags together draw nothing.
   const S32 start = smRenderData.translucentOnly ? translucent : first;
   const S32 end = smRenderData.solidOnly ? translucent : first + mShape->subShapeNumObjects[ss];
   for (S32 i = start; i < end; i++)
      meshObjects[size_t(i)].render(detail.objectDetailIndex, mMaterialList);

   GLState::setDeferred(false);
   // The last object drawn may have left its node matrix pushed; without this pop the stack would
   // grow with each pass.
   if (smRenderData.pushedTransform)
      GLState::popMatrix();
   TSMesh::endRender();
   clearRenderStatics();
}

void TSShapeInstance::MeshObjectInstance::render(S32 od, const TSMaterialList* materials)
{
   TSMesh* mesh = getMesh(od);
   // Written as a negated comparison so that a NaN visibility is skipped too. Returning here
   // leaves the pushed matrix alone for the next object.
   if (!(visibility > 0.99f) || !enabled || !mesh)
      return;
   RenderData& r = smRenderData;
   const bool skinned = mesh->isSkinned();
   // An object without a valid node gets null and is drawn with the model-view that renderDetail
   // was entered with.
   const Matrix4F* transform =
      nodeIndex >= 0 && nodeIndex < r.nodeCount && r.nodeTransforms ? &r.nodeTransforms[nodeIndex] : nullptr;
   // Comparing addresses is enough, as the node array stays put during a pass; neighbouring
   // objects on the same node share one push.
   if (transform != r.pushedTransform)
      pushNodeTransform(transform);

   // A skinned mesh's vertices are placed by its bones, not by its box.
   if (skinned)
      r.clipResult = ViewFrustum::Inside;
   else
   {
      // Rebuilt only when a stack moved, so a first object without a node is never tested against an old view.
      r.frustum.updateFromGL();
      // Needs the node transform already pushed, since the frustum is taken from the current
      // matrices.
      r.clipResult = r.frustum.classifyBox(mesh->cullBounds);
      if (r.clipResult == ViewFrustum::Outside)
         return;
   }

   if (LightManager* lights = ShaderManager::getLightManager())
      lights->setupLightsForMesh(worldToObject(), mesh->bounds, MaxMeshLights);

   // Stays -1 when the object has no render slot for this detail.
   const S32 slot = size_t(od) < renderSlots.size() ? renderSlots[size_t(od)] : -1;
   // Skinning runs once until skinDirty is set again. Without node transforms the flag is kept, so
   // a later pass can still do the work.
   if (skinned && skinDirty && r.nodeTransforms)
   {
      static_cast<TSSkinMesh*>(mesh)->skinInto(r.nodeTransforms, r.nodeCount, slot);
      skinDirty = false;
   }
   // A billboard turns the model-view towards the eye: the next object must not inherit that.
   const bool billboard = mesh->typeAndFlags & TSMesh::BillboardFlag;
   if (billboard)
      GLState::pushMatrix();
   mesh->render(frame, matFrame, materials, slot);
   if (billboard)
      GLState::popMatrix();
}

// ---- node axes ---------------------------------------------------------------------------------

void TSShapeInstance::renderNodeAxes(const Matrix4F& world, const Point3F& scale) const
{
   if (!mShape)
      return;
   GL::PushAttrib(GL_ENABLE_BIT | GL_DEPTH_BUFFER_BIT | GL_LINE_BIT);
   GL::Disable(GL_BLEND);
   GL::Disable(GL_TEXTURE_2D);
   GL::Disable(GL_LIGHTING);
   GL::Enable(GL_DEPTH_TEST);
   GL::DepthFunc(GL_LEQUAL);
   GL::LineWidth(2);
   // Matrix changes are not allowed between glBegin and glEnd, so pending ones are sent now.
   GLState::flushMatrices();
   auto placed = [&](S32 node) {
      Matrix4F m = nodeTransforms[size_t(node)];
      const Point3F p = m.getPosition();
      // Only the position is scaled, so the axes keep their drawn length whatever the shape's
      // scale.
      m.setPosition({p.x * scale.x, p.y * scale.y, p.z * scale.z});
      Matrix4F out;
      MathRoutines::multiplyMatrices(world, m, out);
      return out;
   };
   const F32 colours[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
   GL::Begin(GL_LINES);
   for (S32 n = 0; n < mShape->nodes.count && size_t(n) < nodeTransforms.size(); n++)
   {
      const Matrix4F m = placed(n);
      const Point3F origin = m.getPosition();
      for (U32 axis = 0; axis < 3; axis++)
      {
         // Columns 0, 1 and 2 are the node's own axes, drawn red, green and blue.
         const Point3F tip = origin + m.getColumn3(axis) * 0.025f;
         GL::Color3f(colours[axis][0], colours[axis][1], colours[axis][2]);
         GL::Vertex3f(origin.x, origin.y, origin.z);
         GL::Vertex3f(tip.x, tip.y, tip.z);
      }
      const S32 parent = mShape->nodes[n].parentIndex;
      // A root node has a negative parent and gets axes but no connecting line. Other lines run
      // from blue at the parent to magenta at the child.
      if (parent >= 0 && size_t(parent) < nodeTransforms.size())
      {
         const Point3F from = placed(parent).getPosition();
         GL::Color3f(0, 0, 1);
         GL::Vertex3f(from.x, from.y, from.z);
         GL::Color3f(1, 0, 1);
         GL::Vertex3f(origin.x, origin.y, origin.z);
      }
   }
   GL::End();
   GL::PopAttrib();
}
