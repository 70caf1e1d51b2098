/*
 * Draws flattened shadows by scaling the frame buffer's colour wherever a stencil bit is still
 * clear. getShadowMatrix supplies the projection and activate the GL state, both from values set
 * on the instance beforehand. The polygon offset is shared by all instances and read at each
 * activate.
 */
#include "sceneGraph/planarShadowShader.h"

#include <cstdlib>
#include <cstring>

#include "console/console.h"
#include "dgl/glDispatch.h"
#include "dgl/glState.h"

namespace
{
struct Offset
{
   F32 factor = 0.0f;
   F32 units = -500.0f;
};

Offset gOffset;
} // namespace

U32 PlanarShadowShader::getTypeId() const
{
   static const U32 id = ShaderManager::hashName("PlanarShadowShader");
   return id;
}

Matrix4F PlanarShadowShader::getShadowMatrix() const
{
   const F32 light[4] = {mLightPosition.x, mLightPosition.y, mLightPosition.z, 1};
   const F32 plane[4] = {mPlane.x, mPlane.y, mPlane.z, mPlane.d};
   // s is the plane equation at the light, and the result is s * identity - light * plane. With
   // the light at (0, 0, 100) and the plane z = 0, the point (10, 0, 50) becomes (1000, 0, 0, 50),
   // which is (20, 0, 0) after the divide.
   const F32 s = plane[0] * light[0] + plane[1] * light[1] + plane[2] * light[2] + plane[3] * light[3];
   Matrix4F m;
   for (U32 r = 0; r < 4; r++)
      for (U32 c = 0; c < 4; c++)
         m(r, c) = (r == c ? s : 0.0f) - light[r] * plane[c];
   return m;
}

void PlanarShadowShader::pushShadowMatrix() const
{
   GLState::setMatrixMode(GL_MODELVIEW);
   GLState::pushMatrix();
   GLState::multMatrix(getShadowMatrix());
}

void PlanarShadowShader::popShadowMatrix() const
{
   GLState::setMatrixMode(GL_MODELVIEW);
   GLState::popMatrix();
}

void PlanarShadowShader::activate()
{
   const GLuint bit = 1u << (U32(mStencilBit) & 31);
   // A fragment passes while its bit is clear and then sets it, so a second triangle there is
   // rejected.
   GL::StencilFunc(GL_NOTEQUAL, GLint(bit), bit);
   GL::StencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
   GL::Enable(GL_STENCIL_TEST);
   GL::StencilMask(0xFFFFFFFFu);
   GL::Disable(GL_TEXTURE_2D);
   // The source counts for nothing: a destination of 0.8 at darkness 0.5 becomes 0.4.
   GL::BlendFunc(GL_ZERO, GL_CONSTANT_COLOR_EXT);
   GL::Enable(GL_BLEND);
   const F32 keep = 1 - mDarkness;
   GL::BlendColorEXT(keep, keep, keep, 1);
   GL::Enable(GL_CULL_FACE);
   // Negative units pull the shadow towards the viewer, ahead of the surface it lies on.
   GL::PolygonOffset(gOffset.factor, gOffset.units);
   GL::Enable(GL_POLYGON_OFFSET_FILL);
   GL::DepthMask(GL_FALSE);
}

void PlanarShadowShader::deactivate()
{
   GL::Disable(GL_STENCIL_TEST);
   GL::BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
   GL::Disable(GL_BLEND);
   GL::DepthMask(GL_TRUE);
   GL::Disable(GL_POLYGON_OFFSET_FILL);
}

void PlanarShadowShader::initFamily()
{
   const GLubyte* vendor = GL::GetString(GL_VENDOR);
   if (vendor && std::strncmp(reinterpret_cast<const char*>(vendor), "ATI", 3) == 0)
      gOffset = {0.0f, -700.0f};
}

void PlanarShadowShader::setPolygonOffset(F32 factor, F32 units) { gOffset = {factor, units}; }
F32 PlanarShadowShader::getPolygonOffsetFactor() { return gOffset.factor; }
F32 PlanarShadowShader::getPolygonOffsetUnits() { return gOffset.units; }

ConsoleFunction(setPlanarShadowShaderPolygonOffset, void, 3, 3, "(factor, units) The offset of planar shadows.")
{
   PlanarShadowShader::setPolygonOffset(F32(std::atof(argv[1])), F32(std::atof(argv[2])));
}
