// The 2D drawing surface: colours, lines, rectangles, bitmaps, pies,
// sprites, cubes, the clip rectangle, GL state and the stencil dealer.
#include "dgl/gSurface.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "console/console.h"
#include "dgl/gBitmap.h"
#include "dgl/glState.h"
#include "dgl/renderTexture.h"
#include "dgl/textureManager.h"
#include "math/mConstants.h"
#include "platform/platformGL.h"
#include "platform/platformWindow.h"

namespace
{
// Drawing state shared by the functions below. It belongs to the program, not to a caller, so a
// colour, depth or stencil reservation stays in force until something changes it.
struct SurfaceState
{
   ColorI modulationColor = {255, 255, 255, 255};
   ColorI textBaseColor = {255, 255, 255, 255};
   // The z of filled rectangles and bitmap quads; lines, outlines, triangles and pies use
   // glVertex2f and so lie at z 0.
   F32 depth2D = 0;
   RectI clipRect;
   // 0 means the GL context has not been asked yet.
   U32 stencilBitCount = 0;
   // Lowest bit not handed out yet; the bits below it are in use.
   U32 nextStencilBit = 0;
   // Links the two stencil modes: a mask write stores its bit here and a later mask test compares
   // against it.
   U32 maskStencilBit = 0;
} gSurface;

/// Corner i of the unit box: x from bit 2, y from bit 1, z from bit 0 (+1 set, -1 clear).
Point3F boxCorner(U32 i) { return {(i & 4) ? 1.0f : -1.0f, (i & 2) ? 1.0f : -1.0f, (i & 1) ? 1.0f : -1.0f}; }

/// The six faces as corner lists in drawing order.
const U32 BoxFaces[6][4] = {{0, 2, 6, 4}, {0, 2, 3, 1}, {0, 1, 5, 4}, {3, 2, 6, 7}, {7, 6, 4, 5}, {3, 7, 5, 1}};

bool multitextureUsable() { return gGLCapabilities.multitexture; }

void setColor(const ColorI& c) { GL::Color4ub(c.red, c.green, c.blue, c.alpha); }

/// The state every line and rectangle draw leaves behind.
void beginUntextured(const ColorI& color)
{
   GL::Enable(GL_BLEND);
   GL::BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
   GL::Disable(GL_TEXTURE_2D);
   setColor(color);
}

void setEnvironmentColor(const ColorI& c)
{
   const F32 inv = 1.0f / 255.0f;
   const GLfloat color[4] = {c.red * inv, c.green * inv, c.blue * inv, c.alpha * inv};
   GL::TexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, color);
}

void clearEnvironmentColor()
{
   const GLfloat zero[4] = {0, 0, 0, 0};
   GL::TexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, zero);
}

/// Texturing on with the texture bound; the caller sets the mode next.
void bindForDrawing(const TextureObject* texture)
{
   GL::Disable(GL_LIGHTING);
   GL::Enable(GL_TEXTURE_2D);
   GL::BindTexture(GL_TEXTURE_2D, texture->glName);
}

// Modes other than these two, the stencil ones included, keep whatever environment mode was set
// before.
void setTextureEnvironmentMode(U32 mode)
{
   if (mode == BitmapModulate)
      GL::TexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
   else if (mode == BitmapBlendEnvironment)
   {
      GL::TexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_BLEND);
      setEnvironmentColor(gSurface.modulationColor);
   }
}

/// The environment and stencil set-up of a bitmap mode.
void applyBitmapMode(U32 mode)
{
   setTextureEnvironmentMode(mode);
   if (mode == BitmapStencilMaskWrite)
   {
      // With colour writes off, the draw leaves its mark in the stencil buffer only.
      GL::ColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
      GL::StencilMask(0xFFFFFFFF);
      gSurface.maskStencilBit = GSurface::reserveStencilBits(1);
      // The reference is the bit's value, so bit 2 writes 4. GL_REPLACE with a full mask
      // overwrites the whole stencil value, and a marked pixel ends up with this bit alone.
      GL::StencilFunc(GL_ALWAYS, GLint(1u << gSurface.maskStencilBit), 0xFFFFFFFF);
      GL::StencilOp(GL_REPLACE, GL_REPLACE, GL_REPLACE);
      GL::Enable(GL_STENCIL_TEST);
      // The alpha test comes before the stencil test, so fully transparent texels leave no mark
      // and the mask takes the shape of the image.
      GL::Enable(GL_ALPHA_TEST);
      GL::AlphaFunc(GL_GREATER, 0);
   }
   else if (mode == BitmapStencilMaskTest)
   {
      GL::Enable(GL_STENCIL_TEST);
      // Needs an earlier mask write. The comparison covers all bits, so a pixel passes only when
      // its stencil value is exactly this bit.
      GL::StencilFunc(GL_EQUAL, GLint(1u << gSurface.maskStencilBit), 0xFFFFFFFF);
   }
}

/// What a bitmap mode puts back after the draw.
void restoreBitmapMode(U32 mode)
{
   if (mode == BitmapBlendEnvironment)
      clearEnvironmentColor();
   else if (mode == BitmapStencilMaskWrite)
   {
      GL::Disable(GL_STENCIL_TEST);
      GL::Disable(GL_ALPHA_TEST);
      GL::ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
      GL::StencilMask(0xFFFFFFFF);
      GL::StencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
   }
   else if (mode == BitmapStencilMaskTest)
      GL::Disable(GL_STENCIL_TEST);
}

void enableBlending(GLenum equation, GLenum sourceFactor, GLenum destinationFactor)
{
   GL::Enable(GL_BLEND);
   GL::BlendFunc(sourceFactor, destinationFactor);
   GL::BlendEquationEXT(equation);
}

/// Blending and texturing off again after a bitmap draw.
void endTexturedDraw()
{
   GL::Disable(GL_BLEND);
   // The untextured draws set blend factors but no equation, so one left over from a bitmap would
   // change how they blend.
   GL::BlendEquationEXT(GL_FUNC_ADD);
   GL::Disable(GL_TEXTURE_2D);
}

/// (dx, dy) turned by a (radians) as the rotation about z turns it.
Point2F rotateOffset(F32 dx, F32 dy, F32 cosA, F32 sinA) { return {dx * cosA + dy * sinA, -dx * sinA + dy * cosA}; }

// Gives the render-texture code a table of surface functions to call. The lambdas adapt the
// signatures: one turns the integer rectangle into floats, the other fixes the modelview reset to
// true.
void installRenderTextureServices()
{
   RenderTextureServices& services = RenderTexture::services();
   services.clearModulationColor = GSurface::clearModulationColor;
   services.drawBitmapStretch = [](TextureObject* texture, const RectI& rect) {
      const RectF destination = {{F32(rect.point.x), F32(rect.point.y)}, {F32(rect.extent.x), F32(rect.extent.y)}};
      GSurface::drawBitmapStretch(texture, destination);
   };
   services.setClipRect = [](const RectI& rect) { GSurface::setClipRect(rect, true); };
}

// The surface fills its entries of the render-texture table as the program starts.
const bool gServicesInstalled = (installRenderTextureServices(), true);
} // namespace

// ---- colour and depth -----------------------------------------------------------------------

U8 GSurface::colorByte(F32 component)
{
   // NaN counts as 0.
   const F32 c = component > 1.0f ? 1.0f : (component > 0.0f ? component : 0.0f);
   // Adding 0.5 rounds to the nearest byte: 0.5 gives 128 and 1.0 gives 255. The clamp above keeps
   // the value within what a U8 can hold.
   return U8(c * 255.0f + 0.5f);
}

static ColorI toColorI(const ColorF& color)
{
   return {GSurface::colorByte(color.red), GSurface::colorByte(color.green), GSurface::colorByte(color.blue),
           GSurface::colorByte(color.alpha)};
}

void GSurface::setModulationColor(const ColorF& color) { gSurface.modulationColor = toColorI(color); }
void GSurface::setTextBaseColor(const ColorF& color) { gSurface.textBaseColor = toColorI(color); }
ColorI GSurface::getTextBaseColor() { return gSurface.textBaseColor; }
void GSurface::getModulationColor(ColorI& out) { out = gSurface.modulationColor; }

// Only bytes are kept, so a component set as 0.5 comes back as 128 / 255, about 0.502.
void GSurface::getModulationColorF(ColorF& out)
{
   const F32 inv = 1.0f / 255.0f;
   const ColorI& c = gSurface.modulationColor;
   out = {c.red * inv, c.green * inv, c.blue * inv, c.alpha * inv};
}

// Opaque white leaves a modulated texture unchanged.
void GSurface::clearModulationColor() { gSurface.modulationColor = {255, 255, 255, 255}; }
void GSurface::set2DDepth(F32 depth) { gSurface.depth2D = depth; }
F32 GSurface::get2DDepth() { return gSurface.depth2D; }

// ---- lines and rectangles -------------------------------------------------------------------

void GSurface::drawLineXY(S32 x0, S32 y0, S32 x1, S32 y1, const ColorI& color)
{
   beginUntextured(color);
   GL::Begin(GL_LINES);
   // The half puts the ends on pixel centres, so pixel (3, 4) becomes (3.5, 4.5) and rounding
   // cannot push the line to a neighbouring pixel.
   GL::Vertex2f(F32(x0) + 0.5f, F32(y0) + 0.5f);
   GL::Vertex2f(F32(x1) + 0.5f, F32(y1) + 0.5f);
   GL::End();
}

void GSurface::fillTriangle(const Point2F& a, const Point2F& b, const Point2F& c, const ColorI& color)
{
   beginUntextured(color);
   GL::Begin(GL_TRIANGLES);
   GL::Vertex2f(a.x, a.y);
   GL::Vertex2f(b.x, b.y);
   GL::Vertex2f(c.x, c.y);
   GL::End();
}

void GSurface::drawLine(const Point2F& a, const Point2F& b, const ColorI& color)
{
   beginUntextured(color);
   GL::Begin(GL_LINES);
   // Drops the fraction towards zero before centring, so 3.2 and 3.9 both give 3.5.
   GL::Vertex2f(std::trunc(a.x) + 0.5f, std::trunc(a.y) + 0.5f);
   GL::Vertex2f(std::trunc(b.x) + 0.5f, std::trunc(b.y) + 0.5f);
   GL::End();
}

// Both corners are pixels of the outline itself. Fractions are kept here, unlike in drawLine.
void GSurface::drawRectOutlineCorners(const Point2F& upperLeft, const Point2F& lowerRight, const ColorI& color)
{
   const F32 l = upperLeft.x + 0.5f, t = upperLeft.y + 0.5f;
   const F32 r = lowerRight.x + 0.5f, b = lowerRight.y + 0.5f;
   beginUntextured(color);
   GL::Begin(GL_LINE_LOOP);
   GL::Vertex2f(l, t);
   GL::Vertex2f(r, t);
   GL::Vertex2f(r, b);
   GL::Vertex2f(l, b);
   GL::End();
}

void GSurface::drawRectOutline(const RectF& rect, const ColorI& color)
{
   // The last pixel lies one short of the extent: x 10 and width 5 give columns 10 to 14. fillRect
   // passes the full extent instead, because its lower right corner is an edge, here 15.
   drawRectOutlineCorners(rect.point, {rect.point.x + rect.extent.x - 1, rect.point.y + rect.extent.y - 1}, color);
}

void GSurface::fillRectCorners(const Point2F& upperLeft, const Point2F& lowerRight, const ColorI& color)
{
   const F32 z = gSurface.depth2D;
   beginUntextured(color);
   GL::Begin(GL_QUADS);
   GL::Vertex3f(upperLeft.x, upperLeft.y, z);
   GL::Vertex3f(upperLeft.x, lowerRight.y, z);
   GL::Vertex3f(lowerRight.x, lowerRight.y, z);
   GL::Vertex3f(lowerRight.x, upperLeft.y, z);
   GL::End();
}

void GSurface::fillRect(const RectF& rect, const ColorI& color)
{
   fillRectCorners(rect.point, {rect.point.x + rect.extent.x, rect.point.y + rect.extent.y}, color);
}

// ---- bitmaps --------------------------------------------------------------------------------

void GSurface::drawBitmapBlend(TextureObject* texture, const RectF& destination, const RectF& source, U32 flip,
                               F32 angle, U32 mode, GLenum equation, GLenum sourceFactor, GLenum destinationFactor,
                               const ColorI* color)
{
   // !(x > 0) also refuses NaN sizes.
   if (!texture || !(destination.extent.x > 0) || !(destination.extent.y > 0))
      return;
   // This only prints; the quad is still drawn, and a negative source extent mirrors the image.
   if (!(source.extent.x > 0) || !(source.extent.y > 0))
      Con::printf(" GSurface::drawBitmapBlend: routines assume normal rects for Texture: %s",
                  texture->name ? texture->name : "");

   // Source rectangles are in texels of the texture, so 100 of 128 texels end at 0.78125. A zero
   // size counts as 1 to avoid dividing by zero.
   const F32 invWidth = 1.0f / F32(texture->texWidth ? texture->texWidth : 1);
   const F32 invHeight = 1.0f / F32(texture->texHeight ? texture->texHeight : 1);
   F32 uL = source.point.x * invWidth;
   F32 uR = (source.point.x + source.extent.x) * invWidth;
   F32 vT = source.point.y * invHeight;
   F32 vB = (source.point.y + source.extent.y) * invHeight;

   const F32 x = destination.point.x, y = destination.point.y;
   const F32 w = destination.extent.x, h = destination.extent.y;
   Point2F topLeft = {x, y}, topRight = {x + w, y}, bottomLeft = {x, y + h}, bottomRight = {x + w, y + h};
   if (angle != 0)
   {
      const F32 hw = w * 0.5f, hh = h * 0.5f;
      const Point2F centre = {x + hw, y + hh};
      // The angle is in degrees, and the quad turns about its own centre, counter-clockwise on
      // screen. At 90 degrees the top left corner of a 20 x 10 rectangle at the origin moves from
      // (0, 0) to (5, 15).
      const F32 a = F32(angle * 0.017453292519943295);
      const F32 cosA = std::cos(a), sinA = std::sin(a);
      topLeft = centre + rotateOffset(-hw, -hh, cosA, sinA);
      topRight = centre + rotateOffset(hw, -hh, cosA, sinA);
      bottomLeft = centre + rotateOffset(-hw, hh, cosA, sinA);
      bottomRight = centre + rotateOffset(hw, hh, cosA, sinA);
   }

   bindForDrawing(texture);
   applyBitmapMode(mode);
   enableBlending(equation, sourceFactor, destinationFactor);
   // Bit 1 mirrors left to right and bit 2 top to bottom; 3 does both. Swapping the coordinates
   // rather than the corners mirrors the image inside the quad, whatever the angle.
   if (flip & 1)
      std::swap(uL, uR);
   if (flip & 2)
      std::swap(vT, vB);
   // A colour passed in replaces the modulation colour as the vertex colour only; the environment
   // colour of BitmapBlendEnvironment still comes from the modulation colour.
   setColor(color ? *color : gSurface.modulationColor);

   const F32 z = gSurface.depth2D;
   GL::Begin(GL_TRIANGLE_FAN);
   GL::TexCoord2f(uL, vB);
   GL::Vertex3f(bottomLeft.x, bottomLeft.y, z);
   GL::TexCoord2f(uR, vB);
   GL::Vertex3f(bottomRight.x, bottomRight.y, z);
   GL::TexCoord2f(uR, vT);
   GL::Vertex3f(topRight.x, topRight.y, z);
   GL::TexCoord2f(uL, vT);
   GL::Vertex3f(topLeft.x, topLeft.y, z);
   GL::End();

   restoreBitmapMode(mode);
   endTexturedDraw();
}

void GSurface::drawBitmapStretchSub(TextureObject* texture, const RectF& destination, const RectF& source, U32 flip,
                                    F32 angle, bool useBlendEnvironment, GLenum destinationFactor, const ColorI* color)
{
   drawBitmapBlend(texture, destination, source, flip, angle,
                   useBlendEnvironment ? BitmapBlendEnvironment : BitmapModulate, GL_FUNC_ADD, GL_SRC_ALPHA,
                   destinationFactor, color);
}

// Uses the size of the bitmap, not that of the texture, by which drawBitmapBlend divides. The
// texture must not be null, so callers test it first.
static RectF wholeBitmap(const TextureObject* texture)
{
   return {{0, 0}, {F32(texture->bitmapWidth), F32(texture->bitmapHeight)}};
}

void GSurface::drawBitmapStretch(TextureObject* texture, const RectF& destination, U32 flip, F32 angle,
                                 bool useBlendEnvironment, GLenum destinationFactor, const ColorI* color)
{
   if (!texture)
      return;
   drawBitmapStretchSub(texture, destination, wholeBitmap(texture), flip, angle, useBlendEnvironment, destinationFactor,
                        color);
}

void GSurface::drawBitmapSub(TextureObject* texture, const Point2F& at, const RectF& source, U32 flip)
{
   // The destination takes the source's extent, so the piece is drawn at one pixel per texel.
   drawBitmapBlend(texture, {at, source.extent}, source, flip, 0, BitmapModulate, GL_FUNC_ADD, GL_SRC_ALPHA,
                   GL_ONE_MINUS_SRC_ALPHA, nullptr);
}

void GSurface::drawBitmap(TextureObject* texture, const Point2F& at, U32 flip)
{
   if (!texture)
      return;
   drawBitmapSub(texture, at, wholeBitmap(texture), flip);
}

// Draws the part of an ellipse between two fractions of a turn as a fan around the centre. It sets
// only the texture environment, so the stencil set-up of the mask modes does not happen here.
void GSurface::drawBitmapPie(TextureObject* texture, const RectF& rect, F32 startFraction, F32 endFraction,
                             U32 segments, F32 angleOffset, U32 mode, GLenum equation, GLenum sourceFactor,
                             GLenum destinationFactor, const ColorI* color)
{
   if (!texture || segments == 0 || !std::isfinite(startFraction) || !std::isfinite(endFraction) ||
       !std::isfinite(angleOffset))
      return;
   // More than one turn looks like one whole turn; keeping to it bounds the points.
   F32 fractions = std::fabs(endFraction - startFraction);
   if (fractions > 1.0f)
      fractions = 1.0f;

   bindForDrawing(texture);
   setTextureEnvironmentMode(mode);
   enableBlending(equation, sourceFactor, destinationFactor);
   setColor(color ? *color : gSurface.modulationColor);

   const F32 width = rect.extent.x, height = rect.extent.y;
   const F32 hw = width * 0.5f, hh = height * 0.5f;
   const Point2F centre = {rect.point.x + hw, rect.point.y + hh};
   const F32 fullTurn = 6.2831855f;
   F32 step = fullTurn / F32(segments);
   // The sweep runs from start to end, backwards when the end is smaller.
   if (endFraction < startFraction)
      step = -step;
   // |end - start| x 2 pi / |step|, without the rounding of the division.
   const F32 span = fractions * F32(segments);
   const U32 count = U32(span);
   const F32 rest = span - F32(count);
   // The start is a fraction of a turn, the offset is in degrees, and the sum is in radians.
   F32 a = startFraction * fullTurn + angleOffset * (M_PI_F / 180.0f);

   // The points go straight into the fan: no arrays, whatever the count.
   auto emitPoint = [&](F32 angleRadians) {
      // Sine drives x and cosine drives y, which grows downwards: angle 0 points to the bottom and
      // a quarter turn to the right. Texture coordinates follow the position in the rectangle, so
      // the image stays still while the angles change.
      const F32 s = std::sin(angleRadians), c = std::cos(angleRadians);
      GL::TexCoord2f((hw + hw * s) / width, (hh + hh * c) / height);
      GL::Vertex2f(centre.x + hw * s, centre.y + hh * c);
   };
   GL::Begin(GL_TRIANGLE_FAN);
   GL::TexCoord2f(0.5f, 0.5f);
   GL::Vertex2f(centre.x, centre.y);
   for (U32 i = 0; i < count; ++i)
   {
      emitPoint(a);
      a += step;
   }
   // The loop has already moved a past its last point, so this closes the sweep even when the
   // remainder is 0.
   emitPoint(a + step * rest);
   GL::End();

   if (mode != BitmapModulate)
      clearEnvironmentColor();
   endTexturedDraw();
}

// ---- sprites and 3D shapes ------------------------------------------------------------------

void GSurface::drawSpriteRotated(const Point2F& centre, F32 size, F32 angle)
{
   const F32 h = size * 0.5f;
   const F32 cosA = std::cos(angle), sinA = std::sin(angle);
   const Point2F corners[4] = {{-h, -h}, {-h, h}, {h, h}, {h, -h}};
   const Point2F texCoords[4] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
   GL::Begin(GL_TRIANGLE_FAN);
   for (U32 i = 0; i < 4; ++i)
   {
      const Point2F p = centre + rotateOffset(corners[i].x, corners[i].y, cosA, sinA);
      GL::TexCoord2f(texCoords[i].x, texCoords[i].y);
      GL::Vertex2f(p.x, p.y);
   }
   GL::End();
}

// Texture, blending and colour are the caller's here too, and the angle is in radians.
void GSurface::drawBillboard(const Point3F& position, F32 size, F32 angle)
{
   // The transposed view rotation turns view-space corners back into the world.
   Matrix4F view;
   GLState::getModelview().transposeTo(view);
   const F32 h = size * 0.5f;
   const F32 cosA = std::cos(angle), sinA = std::sin(angle);
   // The quad lies in the x-z plane with z as up: the corners at +h get the top of the image.
   const Point3F corners[4] = {{-h, 0, -h}, {-h, 0, h}, {h, 0, h}, {h, 0, -h}};
   const Point2F texCoords[4] = {{0, 1}, {0, 0}, {1, 0}, {1, 1}};
   GL::Begin(GL_TRIANGLE_FAN);
   for (U32 i = 0; i < 4; ++i)
   {
      const Point3F& c = corners[i];
      const Point3F turned = {c.x * cosA - c.z * sinA, c.y, c.x * sinA + c.z * cosA};
      // The position is added after the turn, so it stays in world space. The transpose undoes the
      // view only while that holds a rotation without scale.
      const Point3F p = view.mulPoint(turned) + position;
      GL::TexCoord2f(texCoords[i].x, texCoords[i].y);
      GL::Vertex3f(p.x, p.y, p.z);
   }
   GL::End();
}

static void drawCubeFaces(const Point3F& halfExtents, const Point3F& centre, GLenum primitive)
{
   for (const U32* face : BoxFaces)
   {
      GL::Begin(primitive);
      for (U32 k = 0; k < 4; ++k)
      {
         // Corner 6 is binary 110, so x and y are positive and z negative; half extents (1, 2, 3)
         // around the origin give (1, 2, -3).
         const Point3F corner = boxCorner(face[k]);
         GL::Vertex3f(centre.x + halfExtents.x * corner.x, centre.y + halfExtents.y * corner.y,
                      centre.z + halfExtents.z * corner.z);
      }
      GL::End();
   }
}

void GSurface::drawWireCube(const Point3F& halfExtents, const Point3F& centre)
{
   // Culling would drop the outlines of faces turned away where GL treats them as polygons; it
   // stays off after the call.
   GL::Disable(GL_CULL_FACE);
   drawCubeFaces(halfExtents, centre, GL_LINE_LOOP);
}

void GSurface::drawSolidCube(const Point3F& halfExtents, const Point3F& centre)
{
   drawCubeFaces(halfExtents, centre, GL_TRIANGLE_FAN);
}

// ---- clip rectangle and GL state ------------------------------------------------------------

void GSurface::setClipRect(const RectI& rect, bool resetModelview)
{
   const F32 left = F32(rect.point.x), right = F32(rect.point.x + rect.extent.x);
   GLState::setMatrixMode(GL_PROJECTION);
   GLState::loadIdentity();
   GLState::setOrtho(left, right, F32(rect.extent.y), 0, 0, 1);
   // Applied to vertices before the projection: for a rectangle at y 20 and 50 high, y 20 becomes
   // 0, the top, and y 70 becomes 50, the bottom.
   GLState::translate(0, F32(-rect.point.y), 0);
   GLState::setMatrixMode(GL_MODELVIEW);
   if (resetModelview)
      GLState::loadIdentity();

   const S32 windowHeight = Platform::getWindowSize().y;
   // GL counts rows from the bottom of the window: with a height of 600, y 20 and extent 50 give
   // 530.
   const S32 bottom = windowHeight - rect.point.y - rect.extent.y;
   GL::Viewport(rect.point.x, bottom, rect.extent.x, rect.extent.y);
   // The viewport alone does not limit clears; the scissor does.
   GL::Scissor(rect.point.x, bottom, rect.extent.x, rect.extent.y);
   GL::Enable(GL_SCISSOR_TEST);
   gSurface.clipRect = rect;
}

const RectI& GSurface::getClipRect() { return gSurface.clipRect; }

void GSurface::resetRenderState()
{
   GL::BlendFunc(GL_ONE, GL_ZERO);
   GL::Disable(GL_BLEND);
   GL::Disable(GL_CULL_FACE);
   GL::Disable(GL_LIGHTING);
   if (multitextureUsable())
   {
      // Unit 1 is switched off first and unit 0 selected again, so the texture calls after this
      // block act on unit 0.
      GLState::setActiveTextureUnit(GL_TEXTURE1_ARB);
      GL::Disable(GL_TEXTURE_2D);
      GL::TexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
      GLState::setActiveTextureUnit(GL_TEXTURE0_ARB);
   }
   GL::Disable(GL_TEXTURE_2D);
   GL::TexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
   GL::DisableClientState(GL_COLOR_ARRAY);
   GL::DisableClientState(GL_VERTEX_ARRAY);
   GL::DisableClientState(GL_NORMAL_ARRAY);
   GL::DisableClientState(GL_TEXTURE_COORD_ARRAY);
}

void GSurface::captureStateSnapshot(GLStateSnapshot& out)
{
   // Starting from a fresh snapshot leaves the unit 1 fields alike in two captures when there is
   // no multitexturing, so they still compare equal.
   out = GLStateSnapshot{};
   GL::GetIntegerv(GL_MODELVIEW_STACK_DEPTH, &out.modelviewDepth);
   GL::GetIntegerv(GL_PROJECTION_STACK_DEPTH, &out.projectionDepth);
   GL::GetIntegerv(GL_TEXTURE_STACK_DEPTH, &out.textureDepth0);
   GL::GetFloatv(GL_TEXTURE_MATRIX, out.textureMatrix0);
   if (multitextureUsable())
   {
      // The unit active on entry is put back afterwards, so taking a snapshot does not disturb the
      // state it records.
      const GLenum previous = GL_TEXTURE0_ARB + GLState::getActiveTextureUnit();
      GLState::setActiveTextureUnit(GL_TEXTURE1_ARB);
      GL::GetIntegerv(GL_TEXTURE_STACK_DEPTH, &out.textureDepth1);
      GL::GetFloatv(GL_TEXTURE_MATRIX, out.textureMatrix1);
      GLState::setActiveTextureUnit(previous);
   }
   out.viewport = GLState::getViewport();
}

// Takes a second snapshot and compares the two. Matrices are compared byte by byte without
// tolerance, so even 0 and -0 count as different.
bool GSurface::matchesStateSnapshot(const GLStateSnapshot& snapshot)
{
   GLStateSnapshot now;
   captureStateSnapshot(now);
   return now.modelviewDepth == snapshot.modelviewDepth && now.projectionDepth == snapshot.projectionDepth &&
          now.textureDepth0 == snapshot.textureDepth0 &&
          std::memcmp(now.textureMatrix0, snapshot.textureMatrix0, sizeof(now.textureMatrix0)) == 0 &&
          now.textureDepth1 == snapshot.textureDepth1 &&
          std::memcmp(now.textureMatrix1, snapshot.textureMatrix1, sizeof(now.textureMatrix1)) == 0 &&
          now.viewport == snapshot.viewport;
}

// Hands out n neighbouring bits and returns the lowest. With 8 bits and 6 in use, a request for 2
// returns 6; the next request for 1 does not fit, so the stencil is cleared, dealing restarts and
// it returns 0. Bits handed out before such a restart no longer hold their marks.
U32 GSurface::reserveStencilBits(U32 n)
{
   if (gSurface.stencilBitCount == 0)
   {
      GLint bits = 0;
      GL::GetIntegerv(GL_STENCIL_BITS, &bits);
      // Bits are shifted into a 32-bit mask; no buffer has more than 31 to deal.
      gSurface.stencilBitCount = bits < 0 ? 0 : (bits > 31 ? 31 : U32(bits));
   }
   // The 64-bit sum keeps a large n from wrapping round and seeming to fit.
   if (U64(gSurface.nextStencilBit) + n <= gSurface.stencilBitCount)
   {
      const U32 first = gSurface.nextStencilBit;
      gSurface.nextStencilBit += n;
      return first;
   }
   // glClear obeys the stencil write mask, so a narrower mask would leave old marks behind.
   GL::StencilMask(0xFFFFFFFF);
   GL::ClearStencil(0);
   GL::Clear(GL_STENCIL_BUFFER_BIT);
   gSurface.nextStencilBit = n;
   return 0;
}

// Restarts the dealing without clearing the buffer.
void GSurface::resetStencilBits() { gSurface.nextStencilBit = 0; }
U32 GSurface::getNextStencilBit() { return gSurface.nextStencilBit; }
U32 GSurface::getMaskStencilBit() { return gSurface.maskStencilBit; }
// Makes the next reservation ask GL for the bit count again, as a new context may have a different
// one.
void GSurface::forgetStencilBitCount() { gSurface.stencilBitCount = 0; }

// Returns a new bitmap that the caller must release, or null for an empty area.
GBitmap* GSurface::readBackBufferRGB(S32 left, S32 bottom, S32 width, S32 height)
{
   if (width <= 0 || height <= 0)
      return nullptr;
   GBitmap* bitmap = new GBitmap;
   std::vector<U8> rows;
   readBufferRGB(GL_BACK, left, bottom, width, height, *bitmap, rows);
   return bitmap;
}

// The caller supplies both buffers, so repeated captures of one size can reuse their memory. An
// empty area returns false and leaves both untouched.
bool GSurface::readBufferRGB(GLenum buffer, S32 left, S32 bottom, S32 width, S32 height, GBitmap& bitmap,
                             std::vector<U8>& rows)
{
   if (width <= 0 || height <= 0)
      return false;
   const size_t rowBytes = size_t(width) * 3;
   rows.resize(rowBytes * size_t(height));
   GL::Flush();
   // The default alignment of 4 would pad rows: 5 pixels take 15 bytes but would be stored as 16,
   // which breaks the row offsets below and overruns the buffer.
   GL::PixelStorei(GL_PACK_ALIGNMENT, 1);
   GL::ReadBuffer(buffer);
   GL::ReadPixels(left, bottom, width, height, GL_RGB, GL_UNSIGNED_BYTE, rows.data());
   // Allocates only when size, format or mip count differ, so a matching bitmap is overwritten in
   // place.
   if (bitmap.width != U32(width) || bitmap.height != U32(height) || bitmap.internalFormat != TextureFormat::RGB ||
       bitmap.getNumMipLevels() != 1)
      bitmap.allocate(U32(width), U32(height), false, TextureFormat::RGB);
   // GL rows run from the bottom.
   for (S32 y = 0; y < height; ++y)
      std::memcpy(bitmap.getWritableBits() + size_t(y) * rowBytes, rows.data() + size_t(height - 1 - y) * rowBytes,
                  rowBytes);
   return true;
}
