/*
 * Scores the registered lights against a sphere, keeps the best as the current selection and loads
 * that selection into the fixed-function GL lights. setupLightsForSphere fills mCandidates, best
 * first, and copies the front into mSelected; setupLightsForMesh can then refill mSelected from
 * the same candidates, so it needs a sphere selection before it. Both raise mLightSetSerial when
 * the outcome differs, and installGLLights compares that serial with the one it last loaded to
 * skip repeated work. The arrays hold bare pointers, so a record must outlive its registration and
 * its place in the selection.
 */
#include "sceneGraph/lightManager.h"

#include <algorithm>

#include "console/console.h"
#include "dgl/glState.h"
#include "math/mMathFn.h"
#include "platform/platformGL.h"
#include "platform/platformVideo.h"
#include "sceneGraph/sceneGraph.h"
#include "sim/sceneObject.h"

namespace
{
// Indexed by the LightType value, so the order must follow the enum.
const char* const LightTypeNames[LightTypeCount] = {"Point", "Spot", "Vector", "Ambient"};

/// Base scores: every Vector light in reach outranks every Point or Spot
/// light, every Ambient light everything.
constexpr F32 BaseScorePointSpot = 100.0f;
constexpr F32 BaseScoreVector = 1000.0f;
constexpr F32 BaseScoreAmbient = 10000.0f;

F32 clamp01(F32 value) { return std::min(std::max(value, 0.0f), 1.0f); }

ColorF clampColor(const ColorF& c) { return {clamp01(c.red), clamp01(c.green), clamp01(c.blue), clamp01(c.alpha)}; }

/// These weights, not the usual video ones.
F32 luminance(const ColorF& c) { return 0.346f * clamp01(c.red) + 0.588f * clamp01(c.green) + 0.07f * clamp01(c.blue); }

/// [-1, 1] to [0, 1] on x, y and z.
Matrix4F biasMatrix()
{
   // The scale sits on the diagonal and the offset in the last column: x = -1 gives -0.5 + 0.5 =
   // 0, and x = 1 gives 1.
   Matrix4F m;
   m.m[0] = m.m[5] = m.m[10] = 0.5f;
   m.m[3] = m.m[7] = m.m[11] = 0.5f;
   return m;
}

Matrix4F multiply(const Matrix4F& a, const Matrix4F& b)
{
   Matrix4F out;
   MathRoutines::multiplyMatrices(a, b, out);
   return out;
}

void lightVector(GLenum light, GLenum pname, F32 x, F32 y, F32 z, F32 w)
{
   const GLfloat values[4] = {x, y, z, w};
   GL::Lightfv(light, pname, values);
}
} // namespace

const char* getLightTypeName(S32 type) { return type >= 0 && type < LightTypeCount ? LightTypeNames[type] : "Unknown"; }

void LightManager::addLight(ManagedLight* light)
{
   if (light && mLights.indexOf(light) < 0)
      mLights.push_back(light);
}

void LightManager::removeLight(ManagedLight* light)
{
   const S32 index = mLights.indexOf(light);
   if (index >= 0)
      mLights.erase(U32(index));
}

// The mask, a black colour or the distance can each bring the score to 0. A Point light of
// luminance 1 and radius 20, 15 units from a sphere of radius 5, has reach 25 and scores 100 + 100
// * (1 - 225 / 625) = 164. Vector and Ambient lights must be in reach too, but their score does
// not fall with distance.
F32 LightManager::scoreLight(const ManagedLight& light, const SphereF& sphere, U32 mask)
{
   if (!(mask & light.mask))
      return 0;
   const F32 l = luminance(light.color);
   if (l == 0)
      return 0;
   const F32 reach = sphere.radius + std::max(light.radius, 0.0f);
   const F32 reachSquared = reach * reach;
   const F32 d2 = (sphere.center - light.position).lenSquared();
   // The negated test also rejects a NaN distance, and a reach of 0, which would make the division
   // below 0 / 0.
   if (!(d2 < reachSquared))
      return 0;
   switch (light.type)
   {
   case LightVector:
      return BaseScoreVector + 100.0f * l;
   case LightAmbient:
      return BaseScoreAmbient + 100.0f * l;
   default:
      return BaseScorePointSpot + 100.0f * l * (1.0f - d2 / reachSquared);
   }
}

void LightManager::computeViewData(ManagedLight* light, const Matrix4F& camera) const
{
   light->viewPosition = camera.mulPoint(light->position);
   for (U32 axis = 0; axis < 3; ++axis)
      light->viewBasis[axis] = camera.mulVector(light->basis[axis]);
   if (light->type != LightSpot || light->spotTexture.isNull())
      return;

   // The light acts as a projector: a square perspective over the full cone (twice the
   // half-angle), from 0.1 out to the light's radius.
   Matrix4F projection;
   projection.makePerspective(2.0f * light->spotAngle, 1.0f, 0.1f, light->radius, true);
   Matrix4F lightToWorld;
   lightToWorld.setColumn3(0, light->basis[0]);
   lightToWorld.setColumn3(1, light->basis[1]);
   lightToWorld.setColumn3(2, light->basis[2]);
   lightToWorld.setPosition(light->position);
   // A rigid inverse is enough here as long as the three basis axes are orthonormal.
   Matrix4F worldToLight = lightToWorld;
   MathRoutines::invertRigid(worldToLight);
   Matrix4F viewToWorld = camera;
   MathRoutines::invertRigid(viewToWorld);

   const Matrix4F toLight = multiply(worldToLight, viewToWorld);
   // Products apply from right to left: camera space to world, world to light, axis swap,
   // projection, and last the bias.
   const Matrix4F projected = multiply(projection, multiply(*GLState::getAxisSwapMatrix(), toLight));
   light->spotTextureMatrix = multiply(biasMatrix(), projected);
}

bool LightManager::storeSelected(U32 slot, ManagedLight* light)
{
   if (mSelected[slot] == light)
      return false;
   mSelected[slot] = light;
   return true;
}

void LightManager::setupLightsForSphere(const SphereF& sphere, U32 mask)
{
   mCandidates.clear();
   ColorF sum{0, 0, 0, 1};
   for (ManagedLight* light : mLights)
   {
      const F32 score = scoreLight(*light, sphere, mask);
      if (!(score > 0))
         continue;
      if (light->type == LightAmbient)
      {
         sum.red += light->color.red;
         sum.green += light->color.green;
         sum.blue += light->color.blue;
         sum.alpha += light->color.alpha;
      }
      else
         mCandidates.push_back({light, score});
   }
   // Clamped after the summing, so ambient reds of 0.7 and 0.6 give 1 and not 1.3.
   sum = clampColor(sum);
   const U32 count = std::min(mCandidates.size(), MaxSelected);
   const U32 frame = Video::getSwapCount();

   // A new frame counts as a change even with the same lights, because their view-space data is
   // rewritten for the current camera.
   bool changed = !(sum == mAmbient) || count != mSelectedCount || frame != mFrameStamp;
   mAmbient = sum;
   mSelectedCount = count;
   mFrameStamp = frame;

   if (count)
   {
      // The whole array is sorted, not just its first count entries, because setupLightsForMesh
      // walks further down when better lights miss a mesh. Equal scores come in no fixed order.
      std::sort(mCandidates.begin(), mCandidates.end(),
                [](const Candidate& a, const Candidate& b) { return a.score > b.score; });
      const Matrix4F camera = GLState::getCameraMatrix();
      for (U32 i = 0; i < count; ++i)
      {
         computeViewData(mCandidates[i].light, camera);
         // The |= operator does not short-circuit, so the slot is stored even when a change is
         // already known.
         changed |= storeSelected(i, mCandidates[i].light);
      }
   }
   if (changed)
      mLightSetSerial++;
}

void LightManager::setupLightsForObject(SceneObject* object)
{
   setupLightsForSphere(object->getWorldSphere(), object->getCategoryBits());
}

// Emptying the candidates makes a following setupLightsForMesh select nothing as well. The serial
// stays put when the state was already clear, so repeated clears cause no GL reload.
void LightManager::clearLights()
{
   mCandidates.clear();
   const bool changed = !(mAmbient == ColorF{0, 0, 0, 1}) || mSelectedCount != 0;
   mAmbient = {0, 0, 0, 1};
   mSelectedCount = 0;
   if (changed)
      mLightSetSerial++;
}

// Starts from the sphere's candidates on each call, not from the previous mesh's result, so the
// meshes of one object can be handled in turn. Candidates are in score order, so the limit drops
// the weakest overlapping lights. The ambient colour stays as the sphere selection left it.
void LightManager::setupLightsForMesh(const Matrix4F& worldToObject, const Box3F& objectBox, U32 maxLights)
{
   const U32 limit = std::min(maxLights, MaxSelected);
   U32 count = 0;
   bool changed = false;
   for (U32 c = 0; c < mCandidates.size() && count < limit; ++c)
   {
      ManagedLight* light = mCandidates[c].light;
      const Point3F centre = worldToObject.mulPoint(light->position);
      const F32 r = light->radius;
      // Inclusive comparisons: boxes that merely touch overlap.
      const bool overlaps = centre.x - r <= objectBox.max.x && centre.x + r >= objectBox.min.x &&
                            centre.y - r <= objectBox.max.y && centre.y + r >= objectBox.min.y &&
                            centre.z - r <= objectBox.max.z && centre.z + r >= objectBox.min.z;
      if (overlaps)
         changed |= storeSelected(count++, light);
   }
   if (count != mSelectedCount)
   {
      mSelectedCount = count;
      changed = true;
   }
   if (changed)
      mLightSetSerial++;
}

// Passes world-space values. GL transforms them by the model-view matrix current at the call, so
// installGLLights loads the camera matrix first.
void LightManager::loadGLLight(U32 index, const ManagedLight& light) const
{
   const GLenum id = GL_LIGHT0 + index;
   const ColorF diffuse = clampColor(light.color);
   lightVector(id, GL_DIFFUSE, diffuse.red, diffuse.green, diffuse.blue, diffuse.alpha);
   // Ambient light reaches GL through the light model, so the single lights contribute diffuse
   // colour only.
   lightVector(id, GL_AMBIENT, 0, 0, 0, 1);
   lightVector(id, GL_SPECULAR, 0, 0, 0, 1);

   const Point3F& p = light.position;
   if (light.type == LightVector)
   {
      const Point3F& d = light.basis[1];
      // With w = 0 the light is directional, and GL expects the vector towards the light, hence
      // the minus signs.
      lightVector(id, GL_POSITION, -d.x, -d.y, -d.z, 0);
      // 180 switches the cone off, which matters when this GL light last held a spot.
      GL::Lightf(id, GL_SPOT_CUTOFF, 180.0f);
   }
   else
   {
      lightVector(id, GL_POSITION, p.x, p.y, p.z, 1);
      if (light.type == LightSpot)
      {
         const Point3F& d = light.basis[1];
         const GLfloat direction[3] = {d.x, d.y, d.z};
         GL::Lightfv(id, GL_SPOT_DIRECTION, direction);
         // GL takes 0 to 90 or exactly 180, so a wider cone, such as the default half-angle of
         // 180, is cut to 90.
         GL::Lightf(id, GL_SPOT_CUTOFF, std::min(light.spotAngle, 90.0f));
         GL::Lightf(id, GL_SPOT_EXPONENT, 0);
      }
      else
         GL::Lightf(id, GL_SPOT_CUTOFF, 180.0f);
      // A radius of 0 (or below) would make the attenuation infinite.
      const F32 r = std::max(light.radius, MinAttenuationRadius);
      // With the quadratic term alone, a radius of 20 gives 4 / 400 = 0.01: a factor of 1 at
      // distance 10 and a quarter at 20.
      GL::Lightf(id, GL_CONSTANT_ATTENUATION, 0);
      GL::Lightf(id, GL_LINEAR_ATTENUATION, 0);
      GL::Lightf(id, GL_QUADRATIC_ATTENUATION, 4.0f / (r * r));
   }
   GL::Enable(id);
}

void LightManager::installGLLights()
{
   if (mGLSerial == mLightSetSerial)
      return;
   GLState::setMatrixMode(GL_MODELVIEW);
   GLState::pushMatrix();
   // The camera matrix must reach GL before the lights are loaded, hence the flush. The pop at the
   // end brings back the caller's matrix.
   GLState::loadMatrix(GLState::getCameraMatrix());
   GLState::flushMatrices();

   const GLfloat ambient[4] = {mAmbient.red, mAmbient.green, mAmbient.blue, mAmbient.alpha};
   GL::LightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
   const U32 maxLights = U32(std::max(gGLCapabilities.maxLights, 0));
   // mSelected is in score order, so a low GL limit drops the weakest lights.
   const U32 count = std::min(maxLights, mSelectedCount);
   for (U32 i = 0; i < count; ++i)
      loadGLLight(i, *mSelected[i]);
   // Switches off what the previous load left on: after 5 lights, a load of 2 disables lights 2, 3
   // and 4.
   for (U32 i = count; i < mGLEnabledCount; ++i)
      GL::Disable(GL_LIGHT0 + i);
   mGLEnabledCount = count;
   mGLSerial = mLightSetSerial;

   GLState::popMatrix();
}

// Hands out the manager's own array, which the next selection overwrites.
void LightManager::getLights(ColorF& ambient, ManagedLight* const*& lights, U32& count) const
{
   ambient = mAmbient;
   lights = mSelected;
   count = mSelectedCount;
}

bool LightManager::hasNoLights() const
{
   return mAmbient.red == 0 && mAmbient.green == 0 && mAmbient.blue == 0 && mSelectedCount == 0;
}

U32 LightManager::getShadowCasters(ManagedLight** out, U32 max) const
{
   U32 count = 0;
   for (U32 i = 0; i < mLights.size() && count < max; ++i)
      if (mLights[i]->shadowCaster)
         out[count++] = mLights[i];
   return count;
}

void LightManager::dump() const
{
   Con::printf("- Light manager dump ---------------------------------------");
   for (U32 i = 0; i < mLights.size(); ++i)
   {
      const ManagedLight& light = *mLights[i];
      Con::printf("[%03i] type: %s", S32(i), getLightTypeName(light.type));
      Con::printf("      position: { %.3f, %.3f, %.3f }", light.position.x, light.position.y, light.position.z);
      static const char* const axisNames[3] = {"x", "y", "z"};
      for (U32 axis = 0; axis < 3; ++axis)
      {
         const Point3F& b = light.basis[axis];
         Con::printf("      basis[%s]: { %.3f, %.3f, %.3f }", axisNames[axis], b.x, b.y, b.z);
      }
      Con::printf("      color: { %.3f, %.3f, %.3f }", light.color.red, light.color.green, light.color.blue);
      Con::printf("      radius: %.3f", light.radius);
      Con::printf("      spotAngle: %.3f", light.spotAngle);
      const char* texture = light.spotTexture.isNull() ? nullptr : light.spotTexture->name;
      Con::printf("      spotTexture: %s", texture ? texture : "nil");
      Con::printf("      shadowCaster: %s", light.shadowCaster ? "true" : "false");
   }
}

ConsoleFunction(dumpLightManager, void, 0, 0, "")
{
   if (gClientSceneGraph)
      gClientSceneGraph->getLightManager().dump();
}
