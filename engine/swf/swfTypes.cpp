// The player's plain values, counted objects and files.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "swf/gameswf.h"

namespace gameswf
{
// ---- matrix -------------------------------------------------------------------------------------

void matrix::set_identity() { *this = matrix(); }

bool matrix::is_identity() const
{
   return m_[0][0] == 1 && m_[0][1] == 0 && m_[0][2] == 0 && m_[1][0] == 0 && m_[1][1] == 1 && m_[1][2] == 0;
}

// Makes this matrix apply o first and then its old self. The product is built in r because later
// entries still need the old values, and o may be this very matrix. A move by 10 concatenated with
// a scale of 2 takes x = 1 to 12.
void matrix::concatenate(const matrix& o)
{
   matrix r;
   r.m_[0][0] = m_[0][0] * o.m_[0][0] + m_[0][1] * o.m_[1][0];
   r.m_[0][1] = m_[0][0] * o.m_[0][1] + m_[0][1] * o.m_[1][1];
   r.m_[0][2] = m_[0][0] * o.m_[0][2] + m_[0][1] * o.m_[1][2] + m_[0][2];
   r.m_[1][0] = m_[1][0] * o.m_[0][0] + m_[1][1] * o.m_[1][0];
   r.m_[1][1] = m_[1][0] * o.m_[0][1] + m_[1][1] * o.m_[1][1];
   r.m_[1][2] = m_[1][0] * o.m_[0][2] + m_[1][1] * o.m_[1][2] + m_[1][2];
   *this = r;
}

// The offset passes through the linear part, so under a scale of 2 a tx of 5 moves by 10.
// displayText translates before it scales, which keeps the glyph scale off the pen position.
void matrix::concatenate_translation(F32 tx, F32 ty)
{
   m_[0][2] += m_[0][0] * tx + m_[0][1] * ty;
   m_[1][2] += m_[1][0] * tx + m_[1][1] * ty;
}

void matrix::concatenate_scale(F32 sx, F32 sy)
{
   m_[0][0] *= sx;
   m_[1][0] *= sx;
   m_[0][1] *= sy;
   m_[1][1] *= sy;
}

point matrix::transform(const point& p) const
{
   return point{m_[0][0] * p.m_x + m_[0][1] * p.m_y + m_[0][2], m_[1][0] * p.m_x + m_[1][1] * p.m_y + m_[1][2]};
}

void matrix::set_inverse(const matrix& o)
{
   const F32 det = o.m_[0][0] * o.m_[1][1] - o.m_[0][1] * o.m_[1][0];
   // Negated so that a NaN determinant falls back to identity too, along with a collapsed matrix.
   if (!(std::fabs(det) > 1e-12f) || !std::isfinite(det))
   {
      set_identity();
      return;
   }
   const F32 inv = 1.0f / det;
   matrix r;
   r.m_[0][0] = o.m_[1][1] * inv;
   r.m_[0][1] = -o.m_[0][1] * inv;
   r.m_[1][0] = -o.m_[1][0] * inv;
   r.m_[1][1] = o.m_[0][0] * inv;
   // The old translation goes through the new linear part and is negated: scale 2 with move 10
   // inverts to scale 0.5 with move -5.
   r.m_[0][2] = -(r.m_[0][0] * o.m_[0][2] + r.m_[0][1] * o.m_[1][2]);
   r.m_[1][2] = -(r.m_[1][0] * o.m_[0][2] + r.m_[1][1] * o.m_[1][2]);
   *this = r;
}

// ---- cxform -------------------------------------------------------------------------------------

void cxform::set_identity() { *this = cxform(); }

void cxform::concatenate(const cxform& o)
{
   for (S32 c = 0; c < 4; c++)
   {
      // The addend needs the old multiplier, so it is updated first. With 0.5 and 10 here and 0.5
      // and 20 in o, the result is 0.25 and 20: 100 becomes 45, just as when o and then this are
      // applied.
      m_[c][1] += m_[c][0] * o.m_[c][1];
      m_[c][0] *= o.m_[c][0];
   }
}

rgba cxform::transform(const rgba& color) const
{
   auto channel = [this](S32 c, U8 value) {
      const F32 v = F32(value) * m_[c][0] + m_[c][1];
      // Clamped before the cast, since converting an out-of-range float to U8 is undefined. The
      // fraction is dropped, so 127.5 gives 127, and NaN gives 0.
      return U8(v > 0 ? (v < 255 ? v : 255) : 0);
   };
   return rgba(channel(0, color.m_r), channel(1, color.m_g), channel(2, color.m_b), channel(3, color.m_a));
}

// ---- image --------------------------------------------------------------------------------------

image::image(kind type, S32 width, S32 height)
   : m_type(type), m_width(width), m_height(height), m_pitch(width * bytes_per_pixel(type)),
     m_data(size_t(m_pitch) * size_t(height))
{
}

// ---- counted objects --------------------------------------------------------------------------

void ref_counted::drop_ref() const
{
   if (--m_ref_count == 0)
      delete this;
}

// ---- files --------------------------------------------------------------------------------------

tu_file::tu_file(void* appdata, read_func read, write_func write, seek_func seek, seek_to_end_func seek_to_end,
                 tell_func tell, get_eof_func get_eof, close_func close)
   : m_appdata(appdata), m_read(read), m_write(write), m_seek(seek), m_seek_to_end(seek_to_end), m_tell(tell),
     m_get_eof(get_eof), m_close(close)
{
}

tu_file::~tu_file() { close(); }

S32 tu_file::read_bytes(void* dst, S32 bytes) { return m_open && m_read && bytes > 0 ? m_read(dst, bytes, m_appdata) : 0; }

S32 tu_file::write_bytes(const void* src, S32 bytes)
{
   return m_open && m_write && bytes > 0 ? m_write(src, bytes, m_appdata) : 0;
}

S32 tu_file::set_position(S32 position) { return m_open && m_seek ? m_seek(position, m_appdata) : SEEK_ERROR; }
S32 tu_file::go_to_end() { return m_open && m_seek_to_end ? m_seek_to_end(m_appdata) : SEEK_ERROR; }
S32 tu_file::get_position() { return m_open && m_tell ? m_tell(m_appdata) : 0; }
bool tu_file::get_eof() { return !m_open || !m_get_eof || m_get_eof(m_appdata); }

S32 tu_file::close()
{
   if (!m_open)
      return 0;
   // Cleared before the callback, so a second close, such as the destructor's after an explicit
   // one, returns 0 and does not free the state twice.
   m_open = false;
   return m_close ? m_close(m_appdata) : 0;
}

// Reads on from the current position. On false, out keeps the chunks that fitted: with a limit of
// 5000 and two full chunks to come, it holds 4096 bytes.
bool tu_file::read_rest(std::vector<U8>& out, U32 limit)
{
   out.clear();
   U8 chunk[4096];
   for (;;)
   {
      const S32 got = read_bytes(chunk, S32(sizeof(chunk)));
      if (got <= 0)
         return true;
      if (out.size() + size_t(got) > limit)
         return false;
      out.insert(out.end(), chunk, chunk + got);
   }
}

namespace
{
// Reads are cut to what is left and seeks are range-checked, so position never passes size and
// size - position cannot wrap. The data are borrowed and must outlive the file.
struct MemoryReader
{
   const U8* data;
   U32 size;
   U32 position = 0;
};

struct MemoryWriter
{
   std::vector<U8>* out;
   U32 position = 0;
};

template <class T> T& as(void* appdata) { return *static_cast<T*>(appdata); }
} // namespace

// The lambdas capture nothing, so they convert to plain function pointers and reach their state
// through appdata. Closing the file deletes that state.
tu_file* make_memory_reader(const U8* data, U32 size)
{
   auto* state = new MemoryReader{data, size};
   return new tu_file(
      state,
      [](void* dst, S32 bytes, void* a) {
         MemoryReader& m = as<MemoryReader>(a);
         const U32 count = std::min<U32>(U32(bytes), m.size - m.position);
         // Empty input may come with null data, which memcpy must not be given even for zero
         // bytes.
         if (count)
            std::memcpy(dst, m.data + m.position, count);
         m.position += count;
         return S32(count);
      },
      nullptr,
      [](S32 position, void* a) {
         MemoryReader& m = as<MemoryReader>(a);
         if (position < 0 || U32(position) > m.size)
            return S32(tu_file::SEEK_ERROR);
         m.position = U32(position);
         return S32(tu_file::NO_ERROR);
      },
      [](void* a) {
         MemoryReader& m = as<MemoryReader>(a);
         m.position = m.size;
         return S32(tu_file::NO_ERROR);
      },
      [](void* a) { return S32(as<MemoryReader>(a).position); },
      [](void* a) { return as<MemoryReader>(a).position >= as<MemoryReader>(a).size; },
      [](void* a) {
         delete static_cast<MemoryReader*>(a);
         return S32(0);
      });
}

// Writing starts at position 0 and overwrites what out already holds; calling go_to_end first
// makes it append. The vector is borrowed and must outlive the file.
tu_file* make_memory_writer(std::vector<U8>* out)
{
   auto* state = new MemoryWriter{out};
   return new tu_file(
      state, nullptr,
      [](const void* src, S32 bytes, void* a) {
         MemoryWriter& m = as<MemoryWriter>(a);
         // Grows only past the old end: with 10 bytes held and position 8, writing 4 gives 12.
         if (m.out->size() < m.position + size_t(bytes))
            m.out->resize(m.position + size_t(bytes));
         std::memcpy(m.out->data() + m.position, src, size_t(bytes));
         m.position += U32(bytes);
         return bytes;
      },
      [](S32 position, void* a) {
         MemoryWriter& m = as<MemoryWriter>(a);
         // The end itself is a valid position but nothing beyond it, so a later write leaves no
         // gap.
         if (position < 0 || size_t(position) > m.out->size())
            return S32(tu_file::SEEK_ERROR);
         m.position = U32(position);
         return S32(tu_file::NO_ERROR);
      },
      [](void* a) {
         MemoryWriter& m = as<MemoryWriter>(a);
         m.position = U32(m.out->size());
         return S32(tu_file::NO_ERROR);
      },
      [](void* a) { return S32(as<MemoryWriter>(a).position); },
      [](void* a) { return as<MemoryWriter>(a).position >= as<MemoryWriter>(a).out->size(); },
      [](void* a) {
         delete static_cast<MemoryWriter*>(a);
         return S32(0);
      });
}
} // namespace gameswf
