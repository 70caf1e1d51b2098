/*
 * Turns a shape into a set of snapshots and draws the one chosen for the current view on a single
 * quad. The constructor fills the textures in the numbering that imageCamera defines, and
 * chooseView computes indices in that same numbering, so the two must change together. A draw
 * starts in render, which has chooseView set bitmapIndex and rollAngle, loads the matrix and goes
 * on to a quad pass. The passes share setUpQuad, drawQuad and tearDownQuad and change GL state
 * between them, so their order matters.
 */
#include "ts/tsBillboard.h"

#include <algorithm>
#include <cmath>

#include "dgl/gBitmap.h"
#include "dgl/glState.h"
#include "math/mMathFn.h"
#include "platform/platformGL.h"
#include "ts/tsShapeInstance.h"

namespace
{
constexpr F32 Pi = 3.14159265358979f;
const F32 QuadTexCoords[4][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
const F32 QuadNormals[4][3] = {{0, -1, 0}, {0, -1, 0}, {0, -1, 0}, {0, -1, 0}};

void envi(GLenum name, GLint value) { GL::TexEnvi(GL_TEXTURE_ENV, name, value); }

/// The fog colour of the GL state (its alpha: how much fog).
void fogColour(GLfloat out[4])
{
   // Opaque black remains if the query writes nothing.
   out[0] = out[1] = out[2] = 0;
   out[3] = 1;
   GL::GetFloatv(GL_FOG_COLOR, out);
}

// The angle between neighbouring elevations, so that polarSteps of them span from polarAngle to
// the equator. With polarAngle Pi / 4 and 2 steps it is Pi / 8; zero steps give 0 instead of a
// division by zero.
F32 polarStepOf(U32 polarSteps, F32 polarAngle) { return polarSteps ? (Pi / 2 - polarAngle) / F32(polarSteps) : 0; }
} // namespace

// Each equator step has a level view plus polarSteps views on either side of it: 4 equator steps,
// 1 polar step and poles make 4 * 3 + 2 = 14 pictures.
U32 TSBillboardDetail::imageCount(U32 equatorSteps, U32 polarSteps, bool includePoles)
{
   return equatorSteps * (2 * polarSteps + 1) + (includePoles ? 2 : 0);
}

Matrix4F TSBillboardDetail::imageCamera(U32 image, U32 equatorSteps, U32 polarSteps, F32 polarAngle, bool includePoles)
{
   const U32 perEquatorStep = 2 * polarSteps + 1;
   Matrix4F camera;
   // With zero equator steps every image lands here, so the division by equatorSteps below is not
   // reached. In the 14-picture case image 12 looks from above and 13 from below.
   if (image >= equatorSteps * perEquatorStep)
   {
      // The poles: from above, then from below.
      const bool above = includePoles && image == equatorSteps * perEquatorStep;
      MathRoutines::eulerToMatrix({above ? Pi / 2 : -Pi / 2, 0, 0}, camera);
      return camera;
   }
   const F32 equatorStep = 2 * Pi / F32(equatorSteps);
   const F32 z = F32(image / perEquatorStep) * equatorStep - Pi;
   // The tilt runs evenly from polarAngle - Pi / 2 to Pi / 2 - polarAngle. With 1 polar step and
   // polarAngle Pi / 4 the tilts are -Pi / 4, 0 and Pi / 4; without polar steps it stays 0.
   const F32 x = (polarSteps ? polarAngle - Pi / 2 : 0) + F32(image % perEquatorStep) * polarStepOf(polarSteps, polarAngle);
   Matrix4F turn, tilt;
   MathRoutines::eulerToMatrix({0, 0, z}, turn);
   MathRoutines::eulerToMatrix({x, 0, 0}, tilt);
   MathRoutines::multiplyMatrices(turn, tilt, camera);
   return camera;
}

TSBillboardDetail::TSBillboardDetail(TSShapeInstance* instance, U32 equatorSteps, U32 polarSteps, F32 angle,
                                     bool poles, S32 detail, S32 size)
    : numEquatorSteps(equatorSteps), numPolarSteps(polarSteps), polarAngle(angle), includePoles(poles)
{
   if (!instance)
      return;
   const U32 count = imageCount(equatorSteps, polarSteps, poles);
   bitmaps.reserve(count);
   textures.reserve(count);
   for (U32 i = 0; i < count; i++)
   {
      Matrix4F camera = imageCamera(i, equatorSteps, polarSteps, angle, poles);
      GBitmap* picture = instance->snapshot(U32(size), U32(size), true, camera, detail, 1.0f, true);
      // A failed snapshot still adds an entry to both vectors, so that index i goes on meaning
      // picture i.
      TextureRef texture = picture ? TextureRef(nullptr, picture, TextureType::Mesh, true) : TextureRef();
      bitmaps.push_back(texture.getBitmap());
      textures.push_back(texture);
   }
   const TSShape& shape = *instance->getShape();
   centre = shape.center;
   const F32 r = shape.radius;
   // The corners follow the order of QuadTexCoords and lie in the plane y = 0, with sides of twice
   // the radius.
   quad[0] = {-r, 0, r};
   quad[1] = {r, 0, r};
   quad[2] = {r, 0, -r};
   quad[3] = {-r, 0, -r};
}

void TSBillboardDetail::chooseView(const Matrix4F& m)
{
   const Point3F t = m.getPosition();
   // The dot products express the direction from the eye to the centre in the shape's own axes, so
   // dir.z near 1 means the eye is below the shape.
   Point3F dir{mDot(t, m.getColumn3(0)), mDot(t, m.getColumn3(1)), mDot(t, m.getColumn3(2))};
   MathRoutines::normalize3F(dir);
   // The angle from the shape's z axis, 0 to Pi. Rounding can push dir.z * dir.z just above 1, and
   // max then keeps the square root from giving NaN.
   F32 a = std::atan2(std::sqrt(std::max(0.0f, 1 - dir.z * dir.z)), dir.z);
   if (!includePoles && numPolarSteps == 0)
      a = 0;
   S32 index = 0;
   if (!includePoles || (polarAngle <= a && a <= Pi - polarAngle))
   {
      // Elevations count up from polarAngle. With polarAngle Pi / 4, 1 polar step and a = 0.6 Pi,
      // 0.35 Pi / 0.25 Pi = 1.4 truncates to 1, the level picture.
      const U32 perEquatorStep = 2 * numPolarSteps + 1;
      if (numEquatorSteps)
      {
         const F32 equatorStep = 2 * Pi / F32(numEquatorSteps);
         // The factor 0.999 keeps an angle of exactly Pi inside the last step: with 4 steps it
         // gives 3.996, so step 3, where 4 would run into the pole pictures or past the end.
         index = S32(perEquatorStep) * S32((std::atan2(dir.x, dir.y) + Pi) * 0.999f / equatorStep);
      }
      // Without poles a view outside the band takes the nearest elevation.
      if (numPolarSteps)
         index += std::clamp(S32((a - polarAngle) / polarStepOf(numPolarSteps, polarAngle)), 0,
                             S32(perEquatorStep) - 1);
      rollAngle = std::atan2(m(0, 2), m(2, 2));
   }
   else
   {
      // The first pole picture looks down, the second up: an eye below the
      // shape (looking up, a near 0) takes the second.
      index = S32(numEquatorSteps * (2 * numPolarSteps + 1)) + (a < polarAngle ? 1 : 0);
      // Near a pole the shape's z axis points along the view and the two entries used in the band
      // approach zero, so the roll comes from another pair.
      rollAngle = std::atan2(m(1, 1), m(1, 0));
   }
   // Without pictures this yields 0, which currentTexture then finds outside the vector.
   bitmapIndex = std::clamp(index, 0, std::max(S32(textures.size()) - 1, 0));
}

const TextureRef& TSBillboardDetail::currentTexture() const
{
   // The render data is static, so an override applies to every billboard drawn while it is on.
   const TSShapeInstance::RenderData& statics = TSShapeInstance::smRenderData;
   if (statics.overrideTextureOn)
      return statics.overrideTexture;
   static const TextureRef none;
   return size_t(bitmapIndex) < textures.size() ? textures[size_t(bitmapIndex)] : none;
}

void TSBillboardDetail::render(F32 alpha, bool fogged)
{
   // An override texture lets a detail without pictures through.
   if (!currentTexture() && textures.empty())
      return;
   GLState::pushMatrix();
   Matrix4F eye = GLState::getModelview();
   // chooseView reads the view direction from the translation, so the centre has to be moved into
   // eye space first.
   eye.setPosition(eye.mulPoint(centre));
   chooseView(eye);
   Matrix4F placed;
   // A roll within 0.01 radians of zero is dropped (0.01 squared is 0.0001).
   if (rollAngle * rollAngle > 0.0001f)
      MathRoutines::eulerToMatrix({0, rollAngle, 0}, placed);
   placed.setPosition(eye.getPosition());
   TSMesh::loadBillboardMatrix(placed);
   if (fogged && gGLCapabilities.textureEnvCombine)
      renderQuadFoggedCombine(alpha);
   else
      renderQuad(alpha);
   GLState::popMatrix();
}

// ---- the quad --------------------------------------------------------------------------------

void TSBillboardDetail::setUpQuad(F32 alpha) const
{
   GL::EnableClientState(GL_VERTEX_ARRAY);
   GL::EnableClientState(GL_NORMAL_ARRAY);
   GL::EnableClientState(GL_TEXTURE_COORD_ARRAY);
   // GL reads these arrays only when drawQuad runs, and a stride of 0 needs Point3F to be exactly
   // three packed floats.
   GL::VertexPointer(3, GL_FLOAT, 0, quad);
   GL::NormalPointer(GL_FLOAT, 0, QuadNormals);
   GL::TexCoordPointer(2, GL_FLOAT, 0, QuadTexCoords);
   envi(GL_TEXTURE_ENV_MODE, GL_MODULATE);
   // Under lighting GL takes the output alpha from the diffuse material, so this is where alpha
   // enters; the plain colour below stays opaque white.
   const GLfloat material[4] = {1, 1, 1, alpha};
   GL::Materialfv(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE, material);
   GL::Enable(GL_BLEND);
   GL::BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
   GL::Enable(GL_TEXTURE_2D);
   GL::BindTexture(GL_TEXTURE_2D, currentTexture().getGLName());
   GL::Color4f(1, 1, 1, 1);
   GL::DepthMask(GL_FALSE);
}

void TSBillboardDetail::drawQuad() const
{
   GLState::flushMatrices();
   GL::DrawArrays(GL_TRIANGLE_FAN, 0, 4);
}

void TSBillboardDetail::tearDownQuad()
{
   GL::DisableClientState(GL_VERTEX_ARRAY);
   GL::DisableClientState(GL_NORMAL_ARRAY);
   GL::DisableClientState(GL_TEXTURE_COORD_ARRAY);
   GL::DepthMask(GL_TRUE);
   GL::Disable(GL_BLEND);
   GL::Disable(GL_TEXTURE_2D);
}

void TSBillboardDetail::renderQuad(F32 alpha, bool keepState)
{
   setUpQuad(alpha);
   drawQuad();
   if (!keepState)
      tearDownQuad();
}

void TSBillboardDetail::renderQuadFogged(F32 alpha)
{
   renderQuad(alpha, true);
   GLfloat fog[4];
   fogColour(fog);
   // Under lighting the primary colour would come from the material, not from the fog colour set
   // below.
   GL::Disable(GL_LIGHTING);
   GL::DepthMask(GL_TRUE);
   GL::Color4fv(fog);
   // The fog colour itself, as opaque as the picture.
   envi(GL_TEXTURE_ENV_MODE, GL_COMBINE_ARB);
   envi(GL_COMBINE_RGB_ARB, GL_REPLACE);
   envi(GL_SOURCE0_RGB_ARB, GL_PRIMARY_COLOR_ARB);
   envi(GL_OPERAND0_RGB_ARB, GL_SRC_COLOR);
   envi(GL_COMBINE_ALPHA_ARB, GL_MODULATE);
   envi(GL_SOURCE0_ALPHA_ARB, GL_PRIMARY_COLOR_ARB);
   envi(GL_OPERAND0_ALPHA_ARB, GL_SRC_ALPHA);
   envi(GL_SOURCE1_ALPHA_ARB, GL_TEXTURE);
   envi(GL_OPERAND1_ALPHA_ARB, GL_SRC_ALPHA);
   // The first pass wrote no depth, so this second draw of the same quad cannot be rejected by it.
   drawQuad();
   envi(GL_TEXTURE_ENV_MODE, GL_MODULATE);
   tearDownQuad();
}

void TSBillboardDetail::renderQuadFoggedCombine(F32 alpha)
{
   // Expects texture unit 0 to be active on entry, since setUpQuad binds to whichever unit is
   // current.
   setUpQuad(alpha);
   GLfloat fog[4];
   fogColour(fog);
   GLState::setActiveTextureUnit(GL_TEXTURE1_ARB);
   GL::Enable(GL_TEXTURE_2D);
   // The combiner below never samples this texture, but GL applies a unit's environment only while
   // the unit has a usable texture enabled.
   GL::BindTexture(GL_TEXTURE_2D, currentTexture().getGLName());
   GL::TexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, fog);
   // The picture drawn so far towards the fog colour by the fog's alpha.
   envi(GL_TEXTURE_ENV_MODE, GL_COMBINE_ARB);
   // Interpolation gives source0 * source2 + source1 * (1 - source2). A fog channel of 0.4 with
   // fog alpha 0.25 over a picture value of 0.8 gives 0.1 + 0.6 = 0.7.
   envi(GL_COMBINE_RGB_ARB, GL_INTERPOLATE_ARB);
   envi(GL_SOURCE0_RGB_ARB, GL_CONSTANT_ARB);
   envi(GL_OPERAND0_RGB_ARB, GL_SRC_COLOR);
   envi(GL_SOURCE1_RGB_ARB, GL_PREVIOUS_ARB);
   envi(GL_OPERAND1_RGB_ARB, GL_SRC_COLOR);
   envi(GL_SOURCE2_RGB_ARB, GL_CONSTANT_ARB);
   envi(GL_OPERAND2_RGB_ARB, GL_SRC_ALPHA);
   envi(GL_COMBINE_ALPHA_ARB, GL_REPLACE);
   envi(GL_SOURCE0_ALPHA_ARB, GL_PREVIOUS_ARB);
   envi(GL_OPERAND0_ALPHA_ARB, GL_SRC_ALPHA);
   drawQuad();
   envi(GL_TEXTURE_ENV_MODE, GL_MODULATE);
   GL::Disable(GL_TEXTURE_2D);
   // Texture enables belong to a unit, so unit 0 must be current again before tearDownQuad
   // switches its texturing off.
   GLState::setActiveTextureUnit(GL_TEXTURE0_ARB);
   tearDownQuad();
}
