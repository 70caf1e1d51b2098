// The movie player's drawing on OpenGL: render_handler_ogl draws every
// movie of GuiFlash, its matrices and stencil bits through the engine's GL
// layer (GLState's stacks, GSurface's stencil-bit allocator, its active
// texture unit) so the engine's record of GL stays true. bitmap_info_ogl
// keeps a copy of a movie image and makes its texture on first draw.
//
// Rules: every display is bracketed (begin_display pushes the GL attributes
// and a model-view matrix, end_display pops both); each shape pushes and
// pops its own matrix. Textures are powers of two: an image of another size
// is scaled up on the CPU (software_resample). The operations the player
// never calls (video, buffers) and wrong arguments (a side other than 0 or
// 1, an unknown image kind) are programming errors and stop with an
// assertion naming the operation.
#pragma once

#include <memory>
#include <vector>

#include "dgl/glDispatch.h"
#include "swf/gameswf.h"

namespace gameswf
{
class bitmap_info_ogl : public bitmap_info
{
public:
   bitmap_info_ogl() = default;
   /// An 8-bit alpha image (width and height powers of two).
   bitmap_info_ogl(S32 width, S32 height, const U8* alpha);
   /// A copy of an RGB or RGBA image.
   explicit bitmap_info_ogl(const image& im);
   ~bitmap_info_ogl() override;

   void pre_release() override {}
   /// Makes the texture from im: layout_rgb, layout_rgba or layout_alpha by its kind.
   void layout_image(const image& im);
   void release_texture() override;
   /// The texture, made now from the kept image when there is none (0 without an image).
   GLuint texture();

   S32 width() const { return m_original_width; }
   S32 height() const { return m_original_height; }
   const image* kept_image() const { return m_image.get(); }

private:
   void layout_rgb(const image& im);
   void layout_rgba(const image& im);
   void layout_alpha(const image& im);
   void upload_scaled(const image& im, GLenum format);

   GLuint m_texture_id = 0;
   S32 m_original_width = 0, m_original_height = 0;
   std::unique_ptr<image> m_image;
};

/// The destination pixels of a bilinear scale-up (bytes per pixel 3 or 4;
/// the destination not smaller than the source either way). A source under
/// two pixels on a side repeats its edge.
std::vector<U8> resample_bilinear(S32 bytes_per_pixel, S32 src_width, S32 src_height, S32 src_pitch, const U8* src,
                                  S32 dst_width, S32 dst_height);
/// Uploads resample_bilinear's result as the bound texture (RGB or RGBA by bytes per pixel).
void software_resample(S32 bytes_per_pixel, S32 src_width, S32 src_height, S32 src_pitch, const U8* src,
                       S32 dst_width, S32 dst_height);

class render_handler_ogl : public render_handler
{
public:
   /// One of the three styles a shape is drawn with.
   struct fill_style
   {
      enum mode
      {
         INVALID,
         COLOR,
         BITMAP_WRAP,
         BITMAP_CLAMP,
      };
      mode m_mode = INVALID;
      rgba m_color;
      bitmap_info_ogl* m_bitmap_info = nullptr;
      matrix m_bitmap_matrix;
      cxform m_bitmap_color_transform;
      bool m_has_nonzero_bitmap_additive_color = false;

      void disable() { m_mode = INVALID; }
      void set_color(rgba color);
      void set_bitmap(bitmap_info_ogl* bitmap, const matrix& m, bitmap_wrap_mode wrap, const cxform& cx);
      /// The GL state of the style before a draw.
      void apply() const;
      bool needs_second_pass() const;
      /// The additive pass of a bitmap style whose colour transform adds.
      void apply_second_pass() const;
      void cleanup_second_pass() const;
   };

   bitmap_info* create_bitmap_info_empty() override;
   bitmap_info* create_bitmap_info_alpha(S32 width, S32 height, const U8* data) override;
   bitmap_info* create_bitmap_info_rgb(const image& im) override;
   bitmap_info* create_bitmap_info_rgba(const image& im) override;
   void* create_video_handler() override;
   void begin_display(rgba background, F32 viewport_x, F32 viewport_y, F32 viewport_width, F32 viewport_height,
                      F32 x0, F32 x1, F32 y0, F32 y1) override;
   void end_display() override;
   void set_matrix(const matrix& m) override { m_current_matrix = m; }
   void set_cxform(const cxform& cx) override { m_current_cxform = cx; }
   void* alloc_buffer(S32 bytes) override;
   void free_buffer(void*) override {}
   void draw_mesh_strip(const S16* coords, S32 vertex_count) override;
   void draw_mesh_strip(const F32* coords, S32 vertex_count) override;
   void draw_mesh_strip_buffer(void* buffer, S32 vertex_count) override;
   void draw_triangle_list(const S16* coords, S32 vertex_count) override;
   void draw_triangle_list(const F32* coords, S32 vertex_count) override;
   void draw_triangle_list_buffer(void* buffer, S32 vertex_count) override;
   void draw_line_strip(const S16* coords, S32 vertex_count) override;
   void fill_style_disable(S32 side) override;
   void fill_style_color(S32 side, rgba color) override;
   void fill_style_bitmap(S32 side, bitmap_info* bitmap, const matrix& m, bitmap_wrap_mode mode) override;
   void line_style_disable() override;
   void line_style_color(rgba color) override;
   void line_style_width(F32 width) override;
   void draw_bitmap(const matrix& m, bitmap_info* bitmap, const rect& coords, const rect& uv, rgba color) override;
   void set_antialiased(bool enable) override { m_enable_antialias = enable; }
   void begin_submit_mask() override;
   void end_submit_mask() override;
   void disable_mask() override;

   // What tests look at.
   const fill_style& left_fill() const { return m_current_styles[LEFT_STYLE]; }
   F32 display_width() const { return m_display_width; }
   F32 display_height() const { return m_display_height; }

private:
   enum
   {
      LEFT_STYLE = 0,
      RIGHT_STYLE,
      LINE_STYLE,
      STYLE_COUNT
   };

   /// The fill style of side 0 or 1.
   fill_style& side_style(S32 side);
   /// Draws vertex_count (x, y) pairs as primitive with the style, through the current matrix.
   void draw(GLenum primitive, GLenum type, const void* coords, S32 vertex_count, const fill_style& style,
             bool second_pass);

   bool m_enable_antialias = false;
   F32 m_display_width = 0, m_display_height = 0;
   matrix m_current_matrix;
   cxform m_current_cxform;
   fill_style m_current_styles[STYLE_COUNT];
   /// The stencil reference of the mask being drawn or used.
   GLint m_mask_reference = 0;
};
} // namespace gameswf
