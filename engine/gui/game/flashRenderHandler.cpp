/*
 * Draws movies with fixed-function OpenGL. Between begin_display and end_display the player sets a
 * matrix, a colour transform and styles, and each draw call combines what was set last:
 * fill_style::apply turns the style into GL state, then draw submits the vertices. The colour
 * transform is folded into a style when the style is set, so it has to be set before the style,
 * whereas the matrix is read at the draw. Images stay in memory until a draw asks for their
 * texture, which is then scaled to powers of two if needed. Two file-level flags mirror GL enables
 * to avoid repeated calls, and they hold only while these enables change through this code.
 */
#include "gui/game/flashRenderHandler.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "dgl/glState.h"
#include "dgl/gSurface.h"
#include "math/mMatrix.h"
#include "platform/platformAssert.h"

namespace gameswf
{
namespace
{
/// GL enable state the handler keeps between shapes (reset by begin_display).
bool gVertexArrayEnabled = false;
bool gTextureEnabled = false;

// Skips the GL call when the mirror already agrees. Switching GL_TEXTURE_2D anywhere else without
// updating gTextureEnabled would make a later call here do nothing when it is needed.
void enableTexturing(bool on)
{
   if (on == gTextureEnabled)
      return;
   if (on)
      GL::Enable(GL_TEXTURE_2D);
   else
      GL::Disable(GL_TEXTURE_2D);
   gTextureEnabled = on;
}

// Rounds up: 300 gives 512, 256 stays 256, and zero or less gives 1.
S32 nextPowerOfTwo(S32 n)
{
   S32 p = 1;
   while (p < n)
      p <<= 1;
   return p;
}

// n & (n - 1) clears the lowest set bit, so only a single-bit number leaves 0: 64 & 63 is 0, but
// 96 & 95 is 64.
bool isPowerOfTwo(S32 n) { return n > 0 && (n & (n - 1)) == 0; }

// NaN and both infinities become 0 instead of the nearer bound. This matters because set_bitmap
// converts the results to U8, and converting a NaN is undefined.
F32 clampTerm(F32 v, F32 low, F32 high)
{
   if (!std::isfinite(v))
      return 0;
   return v < low ? low : (v > high ? high : v);
}

void setColor(const rgba& c) { GL::Color4ub(c.m_r, c.m_g, c.m_b, c.m_a); }
} // namespace

// ---- bitmaps --------------------------------------------------------------------------------------

bitmap_info_ogl::bitmap_info_ogl(S32 width, S32 height, const U8* alpha)
{
   AssertISV(width > 0 && height > 0 && alpha, "create_bitmap_info_alpha: an empty image");
   m_image = std::make_unique<image>(image::ALPHA, width, height);
   // The length comes from the new image, so alpha must hold at least m_data.size() bytes.
   std::memcpy(m_image->m_data.data(), alpha, m_image->m_data.size());
   m_original_width = width;
   m_original_height = height;
}

bitmap_info_ogl::bitmap_info_ogl(const image& im) : m_image(std::make_unique<image>(im))
{
   m_original_width = im.m_width;
   m_original_height = im.m_height;
}

bitmap_info_ogl::~bitmap_info_ogl() { release_texture(); }

// The kept image survives, so the next texture() call builds the texture again. An object without
// an image gives 0 from then on.
void bitmap_info_ogl::release_texture()
{
   if (m_texture_id)
      GL::DeleteTextures(1, &m_texture_id);
   m_texture_id = 0;
}

// Creation waits for the first draw, when a GL context must be current anyway. Creating a texture
// also leaves texture 0 bound, so callers must fetch the name before they bind it.
GLuint bitmap_info_ogl::texture()
{
   if (!m_texture_id && m_image)
      layout_image(*m_image);
   return m_texture_id;
}

void bitmap_info_ogl::layout_image(const image& im)
{
   GL::GenTextures(1, &m_texture_id);
   GL::BindTexture(GL_TEXTURE_2D, m_texture_id);
   GL::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
   GL::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
   GL::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
   GL::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
   // Rows are read without padding, as resample_bilinear packs them. An RGB row of 2 pixels is 6
   // bytes, and GL's default alignment of 4 would step 8 bytes to the next one.
   GL::PixelStorei(GL_UNPACK_ALIGNMENT, 1);
   // An object from create_bitmap_info_empty has size 0 until this point. The size kept is the
   // image's own, not that of the scaled texture.
   m_original_width = im.m_width;
   m_original_height = im.m_height;
   switch (im.m_type)
   {
   case image::RGB: layout_rgb(im); break;
   case image::RGBA: layout_rgba(im); break;
   case image::ALPHA: layout_alpha(im); break;
   default: AssertISV(false, "layout_image: an image of an unknown kind");
   }
   GL::BindTexture(GL_TEXTURE_2D, 0);
}

void bitmap_info_ogl::layout_alpha(const image& im)
{
   // Alpha images are never scaled, as software_resample takes only 3 or 4 bytes per pixel. A
   // wrong size is therefore caught here, at the first use of the texture, and not in the
   // constructor.
   AssertISV(isPowerOfTwo(im.m_width) && isPowerOfTwo(im.m_height), "layout_alpha: the image is no power of two");
   GL::TexImage2D(GL_TEXTURE_2D, 0, GL_ALPHA, im.m_width, im.m_height, 0, GL_ALPHA, GL_UNSIGNED_BYTE,
                  im.m_data.data());
}

void bitmap_info_ogl::layout_rgb(const image& im) { upload_scaled(im, GL_RGB); }
void bitmap_info_ogl::layout_rgba(const image& im) { upload_scaled(im, GL_RGBA); }

// A 300 x 200 image is stretched to fill a 512 x 256 texture, with no empty border, so texture
// coordinates 0..1 still span the whole image. An image that already fits is uploaded as it is.
void bitmap_info_ogl::upload_scaled(const image& im, GLenum format)
{
   const S32 width = nextPowerOfTwo(im.m_width), height = nextPowerOfTwo(im.m_height);
   if (width == im.m_width && height == im.m_height)
      GL::TexImage2D(GL_TEXTURE_2D, 0, GLint(format), width, height, 0, format, GL_UNSIGNED_BYTE, im.m_data.data());
   else
      software_resample(image::bytes_per_pixel(im.m_type), im.m_width, im.m_height, im.m_pitch, im.m_data.data(),
                        width, height);
}

// Walks the destination and maps each pixel back to a fractional source position, whose four
// neighbours are blended by distance. Source rows are srcPitch bytes apart and may be padded; the
// result is packed tightly. For 300 columns stretched to 512 the step is 298 / 512, about 0.58, so
// the last column reads near 297.4 and blends columns 297 and 298.
std::vector<U8> resample_bilinear(S32 bpp, S32 srcWidth, S32 srcHeight, S32 srcPitch, const U8* src, S32 dstWidth,
                                  S32 dstHeight)
{
   std::vector<U8> out(size_t(dstWidth) * size_t(dstHeight) * size_t(bpp));
   // Two pixels less keeps every 2 x 2 neighbourhood inside the source; a
   // source narrower than that repeats its edge instead of reading past it.
   F32 rowStep = F32(srcHeight - 2) / F32(dstHeight), columnStep = F32(srcWidth - 2) / F32(dstWidth);
   if (rowStep < 0)
      rowStep = 0;
   if (columnStep < 0)
      columnStep = 0;
   F32 y = 0;
   for (S32 i = 0; i < dstHeight; i++, y += rowStep)
   {
      // The clamps matter for a side of one pixel: the step is 0 and both indices become 0, so
      // that row is blended with itself.
      const S32 y0 = std::min(S32(y), srcHeight - 1), y1 = std::min(y0 + 1, srcHeight - 1);
      const F32 fy = y - F32(S32(y));
      const U8* row0 = src + size_t(y0) * size_t(srcPitch);
      const U8* row1 = src + size_t(y1) * size_t(srcPitch);
      U8* dst = out.data() + size_t(i) * size_t(dstWidth) * size_t(bpp);
      F32 x = 0;
      for (S32 j = 0; j < dstWidth; j++, x += columnStep)
      {
         const S32 x0 = std::min(S32(x), srcWidth - 1), x1 = std::min(x0 + 1, srcWidth - 1);
         const F32 fx = x - F32(S32(x));
         for (S32 c = 0; c < bpp; c++)
         {
            // The four weights add up to 1, so the value stays within the range of its neighbours.
            // With fx 0.25 and fy 0, samples 100 and 200 give 75 + 50 = 125. The cast to U8 drops
            // the fraction.
            const F32 value = (1 - fx) * (1 - fy) * row0[x0 * bpp + c] + fx * (1 - fy) * row0[x1 * bpp + c] +
                              (1 - fx) * fy * row1[x0 * bpp + c] + fx * fy * row1[x1 * bpp + c];
            dst[j * bpp + c] = U8(value);
         }
      }
   }
   return out;
}

// Uploads into whichever texture is bound, so layout_image must have bound the new one and set the
// unpack alignment.
void software_resample(S32 bpp, S32 srcWidth, S32 srcHeight, S32 srcPitch, const U8* src, S32 dstWidth,
                       S32 dstHeight)
{
   AssertISV(bpp == 3 || bpp == 4, "software_resample: 3 or 4 bytes per pixel");
   const std::vector<U8> pixels = resample_bilinear(bpp, srcWidth, srcHeight, srcPitch, src, dstWidth, dstHeight);
   const GLenum format = bpp == 3 ? GL_RGB : GL_RGBA;
   GL::TexImage2D(GL_TEXTURE_2D, 0, GLint(format), dstWidth, dstHeight, 0, format, GL_UNSIGNED_BYTE, pixels.data());
}

// ---- styles -------------------------------------------------------------------------------------------

void render_handler_ogl::fill_style::set_color(rgba color)
{
   m_mode = COLOR;
   m_color = color;
}

void render_handler_ogl::fill_style::set_bitmap(bitmap_info_ogl* bitmap, const matrix& m, bitmap_wrap_mode wrap,
                                                const cxform& cx)
{
   m_mode = wrap == WRAP_CLAMP ? BITMAP_CLAMP : BITMAP_WRAP;
   m_bitmap_info = bitmap;
   m_bitmap_matrix = m;
   // Column 0 holds the multipliers, limited to 0..1, and column 1 the added amounts, limited to
   // -255..255. The limits keep the U8 conversions below in range: a multiplier of 0.5 becomes
   // 127.
   for (S32 c = 0; c < 4; c++)
   {
      m_bitmap_color_transform.m_[c][0] = clampTerm(cx.m_[c][0], 0, 1);
      m_bitmap_color_transform.m_[c][1] = clampTerm(cx.m_[c][1], -255, 255);
   }
   const cxform& t = m_bitmap_color_transform;
   m_color = rgba(U8(t.m_[0][0] * 255), U8(t.m_[1][0] * 255), U8(t.m_[2][0] * 255), U8(t.m_[3][0] * 255));
   // Only an added amount above 1 on some channel asks for the second pass: 40 does, 1 and -40 do
   // not.
   m_has_nonzero_bitmap_additive_color = t.m_[0][1] > 1 || t.m_[1][1] > 1 || t.m_[2][1] > 1 || t.m_[3][1] > 1;
}

void render_handler_ogl::fill_style::apply() const
{
   AssertISV(m_mode != INVALID, "fill_style::apply: the style is not set");
   setColor(m_color);
   if (m_mode == COLOR)
   {
      enableTexturing(false);
      return;
   }
   const cxform& t = m_bitmap_color_transform;
   // Replaces the 8-bit colour with the unrounded multipliers. The GL_MODULATE mode set by
   // begin_display multiplies the texture by them.
   GL::Color4f(t.m_[0][0], t.m_[1][0], t.m_[2][0], t.m_[3][0]);
   // Fetched before the bind, because making the texture ends with texture 0 bound.
   const GLuint texture = m_bitmap_info ? m_bitmap_info->texture() : 0;
   GL::BindTexture(GL_TEXTURE_2D, texture);
   enableTexturing(true);
   // Texture coordinates are generated from the untransformed vertex positions, since the player's
   // vertices are bare (x, y) pairs. The bitmap therefore moves with its shape under the current
   // matrix.
   GL::Enable(GL_TEXTURE_GEN_S);
   GL::Enable(GL_TEXTURE_GEN_T);
   GL::TexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_OBJECT_LINEAR);
   GL::TexGeni(GL_T, GL_TEXTURE_GEN_MODE, GL_OBJECT_LINEAR);
   // Wrapping belongs to the texture object and not to the style, so it is set at each use: the
   // same bitmap may be repeated in one shape and clamped in another.
   const GLint wrap = m_mode == BITMAP_WRAP ? GL_REPEAT : GL_CLAMP_TO_EDGE;
   GL::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
   GL::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
   // The image spans 0..1 whatever the size of its texture.
   const F32 width = m_bitmap_info && m_bitmap_info->width() > 0 ? F32(m_bitmap_info->width()) : 1;
   const F32 height = m_bitmap_info && m_bitmap_info->height() > 0 ? F32(m_bitmap_info->height()) : 1;
   const matrix& m = m_bitmap_matrix;
   // Each plane is one row of the bitmap matrix, which yields image pixels, divided by the image
   // size. With an identity matrix and a 100-pixel image, x = 50 gives s = 0.5. The third term is
   // 0 because shapes have no depth.
   const GLfloat s[4] = {m.m_[0][0] / width, m.m_[0][1] / width, 0, m.m_[0][2] / width};
   const GLfloat tPlane[4] = {m.m_[1][0] / height, m.m_[1][1] / height, 0, m.m_[1][2] / height};
   GL::TexGenfv(GL_S, GL_OBJECT_PLANE, s);
   GL::TexGenfv(GL_T, GL_OBJECT_PLANE, tPlane);
}

bool render_handler_ogl::fill_style::needs_second_pass() const
{
   return (m_mode == BITMAP_WRAP || m_mode == BITMAP_CLAMP) && m_has_nonzero_bitmap_additive_color;
}

void render_handler_ogl::fill_style::apply_second_pass() const
{
   const cxform& t = m_bitmap_color_transform;
   // Added amounts are in 0..255 units and GL colours in 0..1, so 51 becomes 0.2. GL_ONE, GL_ONE
   // then adds this pass to what the first one drew.
   GL::Color4f(t.m_[0][1] / 255.0f, t.m_[1][1] / 255.0f, t.m_[2][1] / 255.0f, t.m_[3][1] / 255.0f);
   GL::BlendFunc(GL_ONE, GL_ONE);
}

// Restores the blending chosen in begin_display; without it every later shape would be added to
// the picture instead of covering it.
void render_handler_ogl::fill_style::cleanup_second_pass() const { GL::BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA); }

// ---- the handler ---------------------------------------------------------------------------------------

bitmap_info* render_handler_ogl::create_bitmap_info_empty() { return new bitmap_info_ogl(); }

bitmap_info* render_handler_ogl::create_bitmap_info_alpha(S32 width, S32 height, const U8* data)
{
   return new bitmap_info_ogl(width, height, data);
}

bitmap_info* render_handler_ogl::create_bitmap_info_rgb(const image& im)
{
   AssertISV(im.m_type == image::RGB, "create_bitmap_info_rgb: not an RGB image");
   return new bitmap_info_ogl(im);
}

bitmap_info* render_handler_ogl::create_bitmap_info_rgba(const image& im)
{
   AssertISV(im.m_type == image::RGBA, "create_bitmap_info_rgba: not an RGBA image");
   return new bitmap_info_ogl(im);
}

void* render_handler_ogl::create_video_handler()
{
   AssertISV(false, "create_video_handler: Not implemented");
   return nullptr;
}

void* render_handler_ogl::alloc_buffer(S32)
{
   AssertISV(false, "alloc_buffer: not supported");
   return nullptr;
}

void render_handler_ogl::draw_mesh_strip_buffer(void*, S32)
{
   AssertISV(false, "draw_mesh_strip_buffer: not supported");
}

void render_handler_ogl::draw_triangle_list_buffer(void*, S32)
{
   AssertISV(false, "draw_triangle_list_buffer: not supported");
}

void render_handler_ogl::begin_display(rgba background, F32 vx, F32 vy, F32 vw, F32 vh, F32 x0, F32 x1, F32 y0,
                                       F32 y1)
{
   m_display_width = std::fabs(x1 - x0);
   m_display_height = std::fabs(y1 - y0);
   // Saves the caller's GL state so that end_display can undo every change made during the
   // display, including blending, line width and the stencil test.
   GL::PushAttrib(GL_ALL_ATTRIB_BITS);
   GL::PushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
   GL::Viewport(GLint(vx), GLint(vy), GLsizei(vw), GLsizei(vh));
   GLState::setMatrixMode(GL_MODELVIEW);
   GLState::pushMatrix();
   Matrix4F ortho;
   ortho.makeOrthographic(x0, x1, y0, y1, -1, 1);
   // The orthographic matrix goes onto the model-view stack, and draw multiplies each shape's
   // matrix onto it. The projection matrix stays as the caller left it.
   GLState::loadMatrix(ortho);
   GL::Disable(GL_LIGHTING);
   // draw passes pointers to client memory, which GL would read as offsets if a buffer were still
   // bound.
   GL::BindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
   GL::BindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, 0);
   // An array left enabled by earlier drawing would be read by DrawArrays as well, through a
   // pointer that has nothing to do with the shape. draw enables the vertex array again when it
   // needs it.
   GL::DisableClientState(GL_VERTEX_ARRAY);
   GL::DisableClientState(GL_NORMAL_ARRAY);
   GL::DisableClientState(GL_TEXTURE_COORD_ARRAY);
   GL::DisableClientState(GL_COLOR_ARRAY);
   gVertexArrayEnabled = false;
   GLState::setActiveTextureUnit(GL_TEXTURE0_ARB);
   GL::TexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
   GL::Disable(GL_TEXTURE_2D);
   gTextureEnabled = false;
   // Without the depth test, shapes cover each other in the order they are drawn.
   GL::Disable(GL_DEPTH_TEST);
   GL::DepthMask(GL_FALSE);
   GL::Enable(GL_BLEND);
   GL::BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
   // A fully transparent background draws no quad, and what is already on the screen shows
   // through. The state above is set up either way.
   if (background.m_a == 0)
      return;
   setColor(background);
   GL::Begin(GL_QUADS);
   GL::Vertex2f(x0, y0);
   GL::Vertex2f(x1, y0);
   GL::Vertex2f(x1, y1);
   GL::Vertex2f(x0, y1);
   GL::End();
}

// Undoes begin_display in reverse order. The matrix mode is set first because a shape or the
// engine may have left another one, and the pop must hit the model-view stack.
void render_handler_ogl::end_display()
{
   GLState::setMatrixMode(GL_MODELVIEW);
   GLState::popMatrix();
   GL::PopClientAttrib();
   GL::PopAttrib();
}

// The common path of every mesh, list and line call. A disabled style draws nothing, which is how
// the player leaves out a fill or an outline.
void render_handler_ogl::draw(GLenum primitive, GLenum type, const void* coords, S32 vertex_count,
                              const fill_style& style, bool second_pass)
{
   if (vertex_count <= 0 || style.m_mode == fill_style::INVALID)
      return;
   style.apply();
   GLState::setMatrixMode(GL_MODELVIEW);
   GLState::pushMatrix();
   const matrix& m = m_current_matrix;
   // Spreads the 2 x 3 matrix over a 4 x 4 in GL's column order, with the translation in the last
   // column. A scale of 2 and a shift of 10 take x = 5 to 20.
   const F32 columns[16] = {m.m_[0][0], m.m_[1][0], 0, 0, m.m_[0][1], m.m_[1][1], 0, 0,
                            0,          0,          1, 0, m.m_[0][2], m.m_[1][2], 0, 1};
   GLState::multMatrixGL(columns);
   if (!gVertexArrayEnabled)
   {
      GL::EnableClientState(GL_VERTEX_ARRAY);
      gVertexArrayEnabled = true;
   }
   GL::VertexPointer(2, type, 0, coords);
   GL::DrawArrays(primitive, 0, vertex_count);
   // Draws the same vertices again while the matrix, vertex pointer and texture are still set, so
   // both passes cover exactly the same pixels.
   if (second_pass && style.needs_second_pass())
   {
      style.apply_second_pass();
      GL::DrawArrays(primitive, 0, vertex_count);
      style.cleanup_second_pass();
   }
   GLState::popMatrix();
}

void render_handler_ogl::draw_mesh_strip(const S16* coords, S32 vertex_count)
{
   draw(GL_TRIANGLE_STRIP, GL_SHORT, coords, vertex_count, m_current_styles[LEFT_STYLE], true);
}

void render_handler_ogl::draw_mesh_strip(const F32* coords, S32 vertex_count)
{
   draw(GL_TRIANGLE_STRIP, GL_FLOAT, coords, vertex_count, m_current_styles[LEFT_STYLE], true);
}

void render_handler_ogl::draw_triangle_list(const S16* coords, S32 vertex_count)
{
   draw(GL_TRIANGLES, GL_SHORT, coords, vertex_count, m_current_styles[LEFT_STYLE], true);
}

void render_handler_ogl::draw_triangle_list(const F32* coords, S32 vertex_count)
{
   draw(GL_TRIANGLES, GL_FLOAT, coords, vertex_count, m_current_styles[LEFT_STYLE], true);
}

// Line styles are only ever plain colours, so no second pass is asked for.
void render_handler_ogl::draw_line_strip(const S16* coords, S32 vertex_count)
{
   draw(GL_LINE_STRIP, GL_SHORT, coords, vertex_count, m_current_styles[LINE_STYLE], false);
}

render_handler_ogl::fill_style& render_handler_ogl::side_style(S32 side)
{
   AssertISV(side == 0 || side == 1, "render_handler_ogl: a fill side other than 0 or 1");
   return m_current_styles[side == 1 ? RIGHT_STYLE : LEFT_STYLE];
}

void render_handler_ogl::fill_style_disable(S32 side) { side_style(side).disable(); }

void render_handler_ogl::fill_style_color(S32 side, rgba color)
{
   // The transform is applied now; a later set_cxform does not change a style that is already set.
   side_style(side).set_color(m_current_cxform.transform(color));
}

void render_handler_ogl::fill_style_bitmap(S32 side, bitmap_info* bitmap, const matrix& m, bitmap_wrap_mode mode)
{
   // The cast is unchecked, so the bitmap must come from this handler. The style keeps the bare
   // pointer and does not own it, so the bitmap must outlive the draws that use the style.
   side_style(side).set_bitmap(static_cast<bitmap_info_ogl*>(bitmap), m, mode, m_current_cxform);
}

void render_handler_ogl::line_style_disable() { m_current_styles[LINE_STYLE].disable(); }

void render_handler_ogl::line_style_color(rgba color)
{
   m_current_styles[LINE_STYLE].set_color(m_current_cxform.transform(color));
}

void render_handler_ogl::line_style_width(F32 width)
{
   // Twips; a line is never thinner than one pixel.
   const F32 pixels = width * 0.05f;
   // A width of 40 gives 2 pixels, and 10 gives 0.5, raised to 1. The width goes straight to GL,
   // not into the line style, and lasts until the next call or end_display.
   GL::LineWidth(pixels >= 1 ? pixels : 1);
}

// Uses only the matrix passed in, not the one from set_matrix. Three corners are transformed and
// the fourth follows from them, since such a matrix turns a rectangle into a parallelogram: a (0,
// 0), b (4, 1) and c (1, 3) give d (5, 4).
void render_handler_ogl::draw_bitmap(const matrix& m, bitmap_info* bitmap, const rect& coords, const rect& uv,
                                     rgba color)
{
   setColor(color);
   const point a = m.transform(point{coords.m_x_min, coords.m_y_min});
   const point b = m.transform(point{coords.m_x_max, coords.m_y_min});
   const point c = m.transform(point{coords.m_x_min, coords.m_y_max});
   const point d{b.m_x + c.m_x - a.m_x, b.m_y + c.m_y - a.m_y};
   bitmap_info_ogl* ogl = static_cast<bitmap_info_ogl*>(bitmap);
   GL::BindTexture(GL_TEXTURE_2D, ogl ? ogl->texture() : 0);
   enableTexturing(true);
   // A bitmap fill leaves coordinate generation on, which would override the TexCoord2f values
   // below.
   GL::Disable(GL_TEXTURE_GEN_S);
   GL::Disable(GL_TEXTURE_GEN_T);
   GL::Begin(GL_TRIANGLE_STRIP);
   GL::TexCoord2f(uv.m_x_min, uv.m_y_min);
   GL::Vertex2f(a.m_x, a.m_y);
   GL::TexCoord2f(uv.m_x_max, uv.m_y_min);
   GL::Vertex2f(b.m_x, b.m_y);
   GL::TexCoord2f(uv.m_x_min, uv.m_y_max);
   GL::Vertex2f(c.m_x, c.m_y);
   GL::TexCoord2f(uv.m_x_max, uv.m_y_max);
   GL::Vertex2f(d.m_x, d.m_y);
   GL::End();
}

void render_handler_ogl::begin_submit_mask()
{
   // The mask's shapes must reach only the stencil buffer, so colour writes stay off until
   // end_submit_mask.
   GL::ColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
   GL::StencilMask(0xFFFFFFFF);
   // The reserved number is used as a bit position: 3 gives the reference 8. With GL_ALWAYS and
   // GL_REPLACE, each pixel the mask covers receives this value.
   m_mask_reference = GLint(1u << GSurface::reserveStencilBits(1));
   GL::StencilFunc(GL_ALWAYS, m_mask_reference, 0xFFFFFFFF);
   GL::StencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
   GL::Enable(GL_STENCIL_TEST);
}

void render_handler_ogl::end_submit_mask()
{
   GL::ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
   // From here on a pixel is drawn only where the whole stencil value equals the mask's reference,
   // and GL_KEEP stops that drawing from altering the mask.
   GL::StencilFunc(GL_EQUAL, m_mask_reference, 0xFFFFFFFF);
   GL::StencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
}

// Only the test is switched off; the values the mask wrote remain in the stencil buffer.
void render_handler_ogl::disable_mask() { GL::Disable(GL_STENCIL_TEST); }
} // namespace gameswf
