// Texture upload and sampling state: a TextureObject's GL texture made from
// its kept bitmap, the byte statistics, and the filter, wrap and anisotropy
// setters of TextureRef.
#include <algorithm>
#include <vector>

#include "console/console.h"
#include "dgl/gBitmap.h"
#include "dgl/glDispatch.h"
#include "dgl/textureInternal.h"
#include "dgl/textureManager.h"
#include "platform/platformGL.h"

namespace
{
/// How each bitmap format goes to GL, in TextureFormat order (TEXTURE_FORMATS).
struct UploadRow
{
   TextureFormat format;
   GLenum internalFormat;
   GLenum pixelFormat;
   GLenum componentType;
   bool compressed;
};

// Each row is reached by using the format's enum value as the index, so the list order has to
// follow the enum values; the assertion below checks only the number of rows. A non-zero block
// size is what marks a format as compressed.
const UploadRow UploadTable[] = {
#define TEXTURE_FORMAT_UPLOAD(format, value, pixelBytes, blockBytes, glInternal, glPixels, glType)                     \
   {TextureFormat::format, glInternal, glPixels, glType, blockBytes != 0},
   TEXTURE_FORMATS(TEXTURE_FORMAT_UPLOAD)
#undef TEXTURE_FORMAT_UPLOAD
};
static_assert(sizeof(UploadTable) / sizeof(UploadTable[0]) == TextureFormatCount, "one row per format");

const UploadRow& uploadRow(TextureFormat format)
{
   const U32 index = U32(format);
   // A value outside the enum falls back to the RGB row, so the table is not read past its end.
   return UploadTable[index < TextureFormatCount ? index : U32(TextureFormat::RGB)];
}

/// The rows a palettized bitmap is expanded to when the driver has no colour tables.
const UploadRow ExpandedRGB = {TextureFormat::RGB, GL_RGB8, GL_RGB, GL_UNSIGNED_BYTE, false};
const UploadRow ExpandedRGBA = {TextureFormat::RGBA, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, false};
// Stands in when a palettized bitmap has no palette: an index of 200 is drawn as grey level 200.
const UploadRow IndicesAsLuminance = {TextureFormat::Luminance, GL_LUMINANCE8, GL_LUMINANCE, GL_UNSIGNED_BYTE, false};

// Face i of the bitmap goes to entry i, so this order has to match the order of faceOffsets.
const GLenum CubeFaces[GBitmap::CubeFaceCount] = {
   GL_TEXTURE_CUBE_MAP_POSITIVE_X, GL_TEXTURE_CUBE_MAP_NEGATIVE_X, GL_TEXTURE_CUBE_MAP_POSITIVE_Y,
   GL_TEXTURE_CUBE_MAP_NEGATIVE_Y, GL_TEXTURE_CUBE_MAP_POSITIVE_Z, GL_TEXTURE_CUBE_MAP_NEGATIVE_Z,
};

// ---- the sampling rules ---------------------------------------------------------------

GLint magnificationFilter(const TextureObject* o) { return o->filterNearest ? GL_NEAREST : GL_LINEAR; }

GLint minificationFilter(const TextureObject* o)
{
   // A mipmap filter is chosen only with the mipmapped flag set, because GL treats a texture that
   // lacks the levels its filter needs as incomplete. The linear variant filters inside the
   // nearest level and does not blend two levels.
   if (o->filterNearest)
      return o->mipmapped ? GL_NEAREST_MIPMAP_NEAREST : GL_NEAREST;
   return o->mipmapped ? GL_LINEAR_MIPMAP_NEAREST : GL_LINEAR;
}

GLint wrapMode(const TextureObject* o)
{
   if (!o->clamp)
      return GL_REPEAT;
   // Plain GL_CLAMP lets linear filtering mix the border colour into the outermost texels;
   // clamping to the edge avoids that where the driver offers it.
   return gGLCapabilities.textureEdgeClamp ? GL_CLAMP_TO_EDGE : GL_CLAMP;
}

void setFilters(const TextureObject* o, GLenum target)
{
   // GL keeps these parameters in the texture bound to the target, so the right one must be bound
   // before this call.
   GL::TexParameteri(target, GL_TEXTURE_MAG_FILTER, magnificationFilter(o));
   GL::TexParameteri(target, GL_TEXTURE_MIN_FILTER, minificationFilter(o));
}

void setWraps(const TextureObject* o, GLenum target)
{
   const GLint wrap = wrapMode(o);
   GL::TexParameteri(target, GL_TEXTURE_WRAP_S, wrap);
   GL::TexParameteri(target, GL_TEXTURE_WRAP_T, wrap);
   GL::TexParameteri(target, GL_TEXTURE_WRAP_R, wrap);
}

/// Runs set on the object's GL name, then on its small name when that is another
/// one; binding each first (and 0 after) unless the caller has it bound.
template <class Set> void applyToNames(const TextureObject* o, bool alreadyBound, Set set)
{
   auto apply = [&](U32 name) {
      if (!alreadyBound)
         GL::BindTexture(o->glTarget, name);
      set(GLenum(o->glTarget));
      if (!alreadyBound)
         GL::BindTexture(o->glTarget, 0);
   };
   if (o->glName)
      apply(o->glName);
   // createGLTexture leaves both names equal, and then the setter runs once only.
   if (o->smallGLName && o->smallGLName != o->glName)
      apply(o->smallGLName);
}

// ---- levels ------------------------------------------------------------------------------

/// Palette indices to RGB or RGBA bytes.
void expandPalette(const U8* indices, U32 count, const GPalette& palette, bool alpha, std::vector<U8>& out)
{
   const U32 channels = alpha ? 4 : 3;
   out.resize(size_t(count) * channels);
   U8* to = out.data();
   for (U32 i = 0; i < count; ++i, to += channels)
   {
      const ColorI& c = palette.colors[indices[i]];
      to[0] = c.red;
      to[1] = c.green;
      to[2] = c.blue;
      if (alpha)
         to[3] = c.alpha;
   }
}

/// Bytes of one face: the whole array, or the distance between cube faces.
U32 faceBytes(const GBitmap* b)
{
   // With faces starting at 0 and 4096 the size is 4096. A cubemap without a second face offset
   // yields the whole array instead, which the six-face check in uploadLevels then turns down.
   if (b->isCubemap && b->faceOffsets[1] != GBitmap::NoOffset)
      return b->faceOffsets[1] - b->faceOffsets[0];
   return b->byteSize;
}

// The arguments of one GL image call. The target is the single face for a cubemap, not the target
// the texture is bound to, and data is borrowed from the bitmap or the expansion buffer.
struct LevelUpload
{
   GLenum target;
   GLint level;
   const UploadRow* row;
   GLsizei width;
   GLsizei height;
   const U8* data;
   U32 bytes;
};

void uploadLevel(const LevelUpload& u)
{
   if (u.row->compressed)
      GL::CompressedTexImage2DARB(u.target, u.level, u.row->internalFormat, u.width, u.height, 0, GLsizei(u.bytes),
                                  u.data);
   else
      GL::TexImage2D(u.target, u.level, GLint(u.row->internalFormat), u.width, u.height, 0, u.row->pixelFormat,
                     u.row->componentType, u.data);
}

/// Hands every level of every face to GL; the bytes handed over (once per level).
U32 uploadLevels(const TextureObject* object)
{
   const GBitmap* b = object->bitmap;
   // A bitmap that states zero levels is still uploaded as one.
   const U32 levels = std::max(b->numMipLevels, 1u);
   const U32 faceSize = faceBytes(b);
   const U32 faces = b->isCubemap ? GBitmap::CubeFaceCount : 1;

   const UploadRow* row = &uploadRow(b->internalFormat);
   // Three cases follow for palettized bitmaps: expansion through the palette, indices sent as
   // luminance when there is no palette, or indices sent as they are with the palette loaded as a
   // colour table. The table belongs to the bound texture, so the caller binds first.
   const bool expand = b->internalFormat == TextureFormat::Palettized && !gGLCapabilities.palettedTexture;
   const bool paletteAlpha = b->palette && b->palette->paletteType != 0;
   if (expand)
      row = !b->palette ? &IndicesAsLuminance : (paletteAlpha ? &ExpandedRGBA : &ExpandedRGB);
   else if (b->internalFormat == TextureFormat::Palettized && b->palette)
      GL::ColorTableEXT(object->glTarget, paletteAlpha ? GL_RGBA : GL_RGB, GPalette::ColorCount, GL_RGBA,
                        GL_UNSIGNED_BYTE, b->palette->colors);

   // Declared outside the loops so that levels and faces reuse one allocation. GL copies the
   // pixels during the upload call, so overwriting the buffer afterwards does no harm.
   std::vector<U8> expanded;
   U32 total = 0;
   for (U32 i = 0; i < levels; ++i)
   {
      const U32 offset = b->mipLevelOffsets[i];
      // A level ends where the next begins, and the last ends with the face: offsets 0, 192 and
      // 240 in a 252-byte face give 192, 48 and 12 bytes. The product of face size and face count
      // is taken in 64 bits so that it cannot wrap.
      const U32 end = i + 1 < levels ? b->mipLevelOffsets[i + 1] : faceSize;
      // A level must lie inside its face and hold what GL will read.
      if (offset > end || end > faceSize || U64(faceSize) * faces > b->byteSize || b->getLevelSize(i) > end - offset)
      {
         Con::errorf("Texture: %s has a damaged level %u layout; its upload stops there.",
                     TextureInternal::displayName(object), i);
         break;
      }
      LevelUpload u = {object->glTarget, GLint(i), row, GLsizei(b->getWidth(i)), GLsizei(b->getHeight(i)),
                       nullptr, end - offset};
      for (U32 face = 0; face < faces; ++face)
      {
         u.target = b->isCubemap ? CubeFaces[face] : object->glTarget;
         u.data = b->pixels + (b->isCubemap ? b->faceOffsets[face] : 0) + offset;
         if (expand && b->palette)
         {
            // One index byte becomes three or four bytes: a 16x16 level grows from 256 to 768 or
            // 1024, and the larger figure is the one counted in the total.
            expandPalette(u.data, U32(u.width) * U32(u.height), *b->palette, paletteAlpha, expanded);
            u.data = expanded.data();
            u.bytes = U32(expanded.size());
         }
         uploadLevel(u);
      }
      total += u.bytes;
   }
   return total;
}

void addToStatistics(bool resident, U32 bytes)
{
   TextureManager::Statistics& s = TextureInternal::statistics();
   (resident ? s.residentCount : s.nonResidentCount)++;
   (resident ? s.residentBytes : s.nonResidentBytes) += bytes;
}

void takeFromStatistics(bool resident, U32 bytes)
{
   // Residency may have changed since the upload: never below zero.
   TextureManager::Statistics& s = TextureInternal::statistics();
   U32& count = resident ? s.residentCount : s.nonResidentCount;
   U32& total = resident ? s.residentBytes : s.nonResidentBytes;
   // The counters are unsigned, so subtracting from zero would wrap to a huge number.
   count = count ? count - 1 : 0;
   total = total > bytes ? total - bytes : 0;
}
} // namespace

void TextureManager::createGLTexture(TextureObject* object)
{
   if (!object)
      return;
   // Generating a second name here would lose the first one, so deleteGLTexture has to come before
   // a new upload.
   if (object->glName)
   {
      Con::errorf("Texture object: %s already has an OpenGL %stexture object.", TextureInternal::displayName(object), "");
      return;
   }
   const GBitmap* b = object->bitmap;
   // Without pixels the object keeps glName at 0, and a later deleteGLTexture reports it as
   // missing.
   if (!b || !b->pixels)
      return;
   // The target is stored before the bind because the first bind fixes what kind of texture the
   // name is, and the later setters bind with the same value.
   object->glTarget = b->isCubemap ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D;
   GLuint name = 0;
   GL::GenTextures(1, &name);
   object->glName = name;
   GL::BindTexture(object->glTarget, name);

   const U32 total = uploadLevels(object);
   addToStatistics(TextureInternal::isResident(name), total);
   object->downloadedBytes += total;

   // The new GL texture starts from default state, so anisotropy and mipmapped are set afresh and
   // earlier setter calls for them are not carried over. The filterNearest and clamp flags are
   // kept and applied again below.
   object->anisotropy = 1.0f;
   if (gGLCapabilities.anisotropicFilter)
      GL::TexParameterf(object->glTarget, GL_TEXTURE_MAX_ANISOTROPY_EXT, 1.0f);
   object->mipmapped = TextureInternal::typeHasLevels(object->type) && b->numMipLevels > 1;
   setFilters(object, object->glTarget);
   setWraps(object, object->glTarget);

   GL::BindTexture(object->glTarget, 0);
   object->smallGLName = object->glName;
}

void TextureManager::deleteGLTexture(TextureObject* object)
{
   if (!object)
      return;
   if (!object->glName)
   {
      Con::errorf("Tried to delete OpenGL texture object for texture: %s when it doesn't exist.",
                  TextureInternal::displayName(object));
      return;
   }
   // This comes before the deletion because the residency query needs a live name and the byte
   // count is cleared next.
   takeFromStatistics(TextureInternal::isResident(object->glName), object->downloadedBytes);
   object->downloadedBytes = 0;
   if (object->smallGLName != object->glName)
   {
      const GLuint small = object->smallGLName;
      GL::DeleteTextures(1, &small);
      object->smallGLName = 0;
   }
   const GLuint name = object->glName;
   GL::DeleteTextures(1, &name);
   object->glName = 0;
}

// ---- sampling setters -------------------------------------------------------------------------

void TextureRef::setUseMipmaps(bool on, bool alreadyBound)
{
   TextureObject* o = getObject();
   if (!o)
      return;
   // Turning mipmaps on takes effect only for a type other than Bitmap whose bitmap has more than
   // one level; otherwise the result is false, and an unchanged flag ends the call without
   // touching GL.
   const bool mipmapped = on && o->type != TextureType::Bitmap && o->bitmap && o->bitmap->numMipLevels > 1;
   if (mipmapped == o->mipmapped)
      return;
   // Stored before the GL call because minificationFilter reads the flag from the object.
   // Magnification does not use levels, so only the minification filter is sent.
   o->mipmapped = mipmapped;
   applyToNames(o, alreadyBound,
                [o](GLenum target) { GL::TexParameteri(target, GL_TEXTURE_MIN_FILTER, minificationFilter(o)); });
}

void TextureRef::setFilterNearest(bool on, bool alreadyBound)
{
   TextureObject* o = getObject();
   if (!o || on == o->filterNearest)
      return;
   // An object without a GL name just keeps the flag, and createGLTexture applies it at the next
   // upload.
   o->filterNearest = on;
   applyToNames(o, alreadyBound, [o](GLenum target) { setFilters(o, target); });
}

void TextureRef::setClamp(bool on, bool alreadyBound)
{
   TextureObject* o = getObject();
   if (!o || on == o->clamp)
      return;
   // The clamp flag is part of the dictionary key: from now on the object is found with the new flag.
   o->clamp = on;
   applyToNames(o, alreadyBound, [o](GLenum target) { setWraps(o, target); });
}

void TextureRef::setAnisotropy(F32 value, bool alreadyBound)
{
   TextureObject* o = getObject();
   // Without the driver capability the value is not stored either, so the field keeps describing
   // what GL really uses.
   if (!o || value == o->anisotropy || !gGLCapabilities.anisotropicFilter)
      return;
   o->anisotropy = value;
   applyToNames(o, alreadyBound,
                [value](GLenum target) { GL::TexParameterf(target, GL_TEXTURE_MAX_ANISOTROPY_EXT, value); });
}
