// Lens flares: elements placed along the light-to-centre line, drawn as sprites.
#include "dgl/lensFlare.h"

#include "dgl/gSurface.h"
#include "dgl/glState.h"
#include "math/mMathFn.h"

void FlareSet::render(const Matrix4F& view, const Point3F& light) const
{
   const F32* m = view.m;
   const Point3F centre = {m[3] + m[4], m[7] + m[5], m[11] + m[6]};
   Point3F direction = light - centre;
   MathRoutines::normalize3F(direction);
   for (const FlareElement& element : mElements)
      renderElement((centre - direction) + direction * (2 * element.position), element);
}

void FlareSet::renderElement(const Point3F& point, const FlareElement& element)
{
   // Projecting before any push lets a failed projection return with both stacks balanced.
   Point3F screen;
   if (!GLState::projectToScreen(point, screen))
      return;
   GLState::setMatrixMode(GL_PROJECTION);
   GLState::pushMatrix();
   GLState::setMatrixMode(GL_MODELVIEW);
   GLState::pushMatrix();
   GSurface::setClipRect(GLState::getViewport(), true);

   const GLfloat color[4] = {element.color.red, element.color.green, element.color.blue, element.color.alpha};
   GL::Color4fv(color);
   // Without a texture object, name 0 is bound, so the previous element's texture is not reused.
   const TextureObject* texture = element.texture.getObject();
   GL::BindTexture(GL_TEXTURE_2D, texture ? texture->getBindName() : 0);
   GSurface::drawSpriteRotated({screen.x, screen.y}, element.size, 0);

   // A pop acts on the selected stack, so each is selected first; the projection stack stays
   // selected afterwards.
   GLState::setMatrixMode(GL_MODELVIEW);
   GLState::popMatrix();
   GLState::setMatrixMode(GL_PROJECTION);
   GLState::popMatrix();
}
