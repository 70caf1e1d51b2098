// GSurface: the immediate-mode 2D drawing every screen goes through.
//
// Concepts:
// - Coordinates are window pixels, y growing downward, once setClipRect
//   has set the orthographic projection, viewport and scissor for a
//   rectangle of the window.
// - One process-wide state: the modulation colour (the vertex colour of
//   bitmaps and text when the caller gives none), the 2D depth (z of fills,
//   bitmaps and text), the last clip rectangle and the stencil dealer.
// - Lines and rectangles leave blending on and texturing off; bitmap and
//   text draws turn blending and texturing off again when they are done.
// - Bitmap modes (BitmapMode): modulate, blend environment, stencil-mask
//   write and stencil-mask test. A mask written in StencilMaskWrite limits
//   the next StencilMaskTest draws to the mask's texels whose alpha is
//   above 0. Stencil bits are dealt by reserveStencilBits; when they run
//   out the stencil buffer is cleared and dealing starts again.
// - flip: bit 0 mirrors horizontally, bit 1 vertically.
// - Text (drawText*, gText.cpp) draws glyph quads from a GFont's sheets,
//   one GL_QUADS batch per sheet change, with outline and shadow passes
//   from a TextDrawStyle.
//
// Rules: main thread only, GL context current; nothing here allocates
// except frame-allocator scratch for text conversion.
#pragma once

#include <vector>

#include "dgl/glDispatch.h"
#include "math/color.h"
#include "math/mMatrix.h"
#include "math/mPoint.h"
#include "math/mRect.h"
#include "platform/types.h"

struct TextureObject;
class GFont;
class GBitmap;

/// What a bitmap draw does besides drawing (the mode argument).
enum BitmapMode : U32
{
   /// Texture environment GL_MODULATE.
   BitmapModulate = 0,
   /// GL_BLEND with the modulation colour as environment colour.
   BitmapBlendEnvironment = 1,
   /// Colour writes off; takes a stencil bit and sets it where alpha > 0.
   BitmapStencilMaskWrite = 2,
   /// Draws only where the stencil holds the last mask's bit.
   BitmapStencilMaskTest = 3,
};

/// The per-call text style: rotation, drop shadow, outline.
struct TextDrawStyle
{
   /// Degrees about the text's start point.
   F32 rotation = 0;
   /// Pixels before the interface scale; a component above 0 draws a shadow.
   Point2F shadowOffset;
   ColorI shadowColor;
   /// Outline radius in pixels before the interface scale; above 0 outlines.
   F32 outlineSize = 0;
   ColorI outlineColor;
};

/// GL state a caller can check it left as it found it.
struct GLStateSnapshot
{
   S32 modelviewDepth = 0;
   S32 projectionDepth = 0;
   S32 textureDepth0 = 0;
   F32 textureMatrix0[16] = {};
   S32 textureDepth1 = 0;
   F32 textureMatrix1[16] = {};
   RectI viewport;
};

class GSurface
{
public:
   // ---- colour and depth ------------------------------------------------------------
   /// Each component clamped to 0..1, then trunc(c x 255 + 0.5).
   static void setModulationColor(const ColorF& color);
   /// Recorded only; no drawing reads it.
   static void setTextBaseColor(const ColorF& color);
   static ColorI getTextBaseColor();
   static void getModulationColor(ColorI& out);
   static void getModulationColorF(ColorF& out);
   /// Back to opaque white.
   static void clearModulationColor();
   static void set2DDepth(F32 depth);
   static F32 get2DDepth();
   /// The one float-to-byte colour rule: clamp to 0..1, trunc(c x 255 + 0.5).
   static U8 colorByte(F32 component);

   // ---- lines and rectangles (blending on, texturing off afterwards) -------------------
   /// Through the pixel centres (+0.5).
   static void drawLineXY(S32 x0, S32 y0, S32 x1, S32 y1, const ColorI& color);
   /// Each coordinate truncated toward zero, then +0.5.
   static void drawLine(const Point2F& a, const Point2F& b, const ColorI& color);
   static void drawRectOutlineCorners(const Point2F& upperLeft, const Point2F& lowerRight, const ColorI& color);
   /// The outline of the pixels (x, y) to (x + width - 1, y + height - 1).
   static void drawRectOutline(const RectF& rect, const ColorI& color);
   static void fillRectCorners(const Point2F& upperLeft, const Point2F& lowerRight, const ColorI& color);
   static void fillRect(const RectF& rect, const ColorI& color);
   static void fillTriangle(const Point2F& a, const Point2F& b, const Point2F& c, const ColorI& color);

   // ---- bitmaps -----------------------------------------------------------------------
   /// The general bitmap draw: source rectangle in bitmap pixels to the
   /// destination, turned by angle degrees about its centre. Nothing for no
   /// texture or a destination of no area; a source of no area is reported
   /// and drawn anyway. color null means the modulation colour.
   static void drawBitmapBlend(TextureObject* texture, const RectF& destination, const RectF& source, U32 flip,
                               F32 angle, U32 mode, GLenum equation, GLenum sourceFactor, GLenum destinationFactor,
                               const ColorI* color);
   /// drawBitmapBlend with mode 1 or 0, GL_FUNC_ADD and GL_SRC_ALPHA.
   static void drawBitmapStretchSub(TextureObject* texture, const RectF& destination, const RectF& source, U32 flip = 0,
                                    F32 angle = 0, bool useBlendEnvironment = false,
                                    GLenum destinationFactor = GL_ONE_MINUS_SRC_ALPHA, const ColorI* color = nullptr);
   /// The whole bitmap stretched over the destination.
   static void drawBitmapStretch(TextureObject* texture, const RectF& destination, U32 flip = 0, F32 angle = 0,
                                 bool useBlendEnvironment = false, GLenum destinationFactor = GL_ONE_MINUS_SRC_ALPHA,
                                 const ColorI* color = nullptr);
   /// The source rectangle at its own size.
   static void drawBitmapSub(TextureObject* texture, const Point2F& at, const RectF& source, U32 flip = 0);
   /// The whole bitmap at its own size.
   static void drawBitmap(TextureObject* texture, const Point2F& at, U32 flip = 0);
   /// A pie segment of the bitmap mapped over rect (0..1 texture
   /// coordinates), from the start to the end fraction of a turn; fraction 0
   /// is the middle of the bottom edge (with offset 0), growing fractions
   /// turn toward the right edge. A span of more than a turn draws the whole
   /// circle; no segments or a non-finite fraction draws nothing.
   static void drawBitmapPie(TextureObject* texture, const RectF& rect, F32 startFraction, F32 endFraction,
                             U32 segments, F32 angleOffset, U32 mode, GLenum equation, GLenum sourceFactor,
                             GLenum destinationFactor, const ColorI* color);

   // ---- sprites and 3D shapes (the caller binds the texture and blends) ------------------
   /// A square of side size turned by angle radians about its centre.
   static void drawSpriteRotated(const Point2F& centre, F32 size, F32 angle);
   /// A square at a world position facing the camera, turned about the view axis.
   static void drawBillboard(const Point3F& position, F32 size, F32 angle);
   static void drawWireCube(const Point3F& halfExtents, const Point3F& centre);
   static void drawSolidCube(const Point3F& halfExtents, const Point3F& centre);

   // ---- clip rectangle and GL state --------------------------------------------------------
   /// Window pixels of rect map to themselves: orthographic projection,
   /// viewport and scissor for rect (GLState's viewport record is left alone).
   static void setClipRect(const RectI& rect, bool resetModelview = true);
   static const RectI& getClipRect();
   /// Blending, culling, lighting, texturing and client arrays off, GL_REPLACE.
   static void resetRenderState();
   static bool isRenderStateReset() { return true; }
   static void captureStateSnapshot(GLStateSnapshot& out);
   static bool matchesStateSnapshot(const GLStateSnapshot& snapshot);
   /// The first of n stencil bits; when they run out the buffer is cleared and 0 answered.
   static U32 reserveStencilBits(U32 n);
   static void resetStencilBits();

   // ---- reading the frame back --------------------------------------------------------------
   /// The back buffer's rectangle whose bottom-left corner is (left, bottom)
   /// in GL window coordinates, read after a flush as an RGB bitmap (the
   /// caller's), rows top first. Nothing for an empty rectangle.
   static GBitmap* readBackBufferRGB(S32 left, S32 bottom, S32 width, S32 height);
   /// The same from a colour buffer (GL_BACK, GL_FRONT) into bitmap, which
   /// is laid out as RGB of that size unless it already is; rows is the
   /// caller's scratch (kept for the next read). False for an empty rectangle.
   static bool readBufferRGB(GLenum buffer, S32 left, S32 bottom, S32 width, S32 height, GBitmap& bitmap,
                             std::vector<U8>& rows);

   // ---- text (gText.cpp) -------------------------------------------------------------------
   // position is the line's top-left in window pixels; color null means the
   // modulation colour. Each answers the main pass's pen advance (a width).
   static S32 drawTextN16(GFont* font, const Point2F& position, const UTF16* text, U32 count,
                          const ColorI* color = nullptr, const TextDrawStyle* style = nullptr);
   static S32 drawText16(GFont* font, const Point2F& position, const UTF16* text, const ColorI* color = nullptr,
                         const TextDrawStyle* style = nullptr);
   /// The whole UTF-8 text converted, its first n code units drawn.
   static S32 drawTextN(GFont* font, const Point2F& position, const char* text, U32 n, const ColorI* color = nullptr,
                        const TextDrawStyle* style = nullptr);
   static S32 drawText(GFont* font, const Point2F& position, const char* text, const ColorI* color = nullptr,
                       const TextDrawStyle* style = nullptr);
   /// One pass: glyph quads in text space through transform (x and y only).
   /// Answers the pen's advance.
   static F32 drawGlyphRun(const UTF16* text, U32 count, GFont* font, const Matrix4F& transform, const ColorI& color);

   // ---- what tests look at -----------------------------------------------------------------
   static U32 getNextStencilBit();
   static U32 getMaskStencilBit();
   /// Forgets the stencil bit count read from GL (a new context may differ).
   static void forgetStencilBitCount();
};

/// "png2jpg": splits a 24- or 32-bit PNG into "<name>.jpg" (at quality) and,
/// with alpha, "<name>.alpha.jpg" (at 60). 0 on success, -1 on any failure.
S32 png2jpg(const char* path, S32 quality = 90);
