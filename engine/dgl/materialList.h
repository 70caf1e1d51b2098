// MaterialList: an ordered list of material names, each with one texture
// handle. It is the resource of ".dml" files and the base of the shape
// material list; the sky and the shape viewer load sets of textures with it.
//
// Files: the counted form (the byte 1, a u32 count, then each name as a
// short string) and the text form (one name a line, an empty line or the end
// ending the list); a first byte other than 1 means the text form. Names are
// kept without their folders (up to the last "/" or "\").
#pragma once

#include <memory>
#include <vector>

#include "core/resManager.h"
#include "dgl/textureManager.h"

class BoundedReader;
class GBitmap;
class Stream;

class MaterialList : public ResourceObj
{
public:
   /// Longest texture name loadMaterial builds (path, "/", name).
   static constexpr U32 MaxTextureNameLength = 511;
   /// Longest line of the text form; a longer line is cut there.
   static constexpr U32 MaxLineLength = 1023;
   static constexpr U8 CountedFormVersion = 1;

   MaterialList() = default;
   /// Copies of the names, with null handles.
   MaterialList(U32 count, const char* const* names);
   /// Copies of the names (a null name stays null); the handles share the textures.
   MaterialList(const MaterialList& other);
   MaterialList& operator=(const MaterialList&) = delete;
   ~MaterialList() override;

   /// The resource manager's factory for ".dml".
   static ResourceObj* create();
   /// The ".dml" loader: the text form only.
   static bool loadResource(ResourceObj* resource, Stream* stream);

   /// free, then copies of the names with null handles.
   void set(U32 count, const char* const* names);
   /// A new entry with a null handle; its index.
   U32 push_back(const char* name);
   /// A new entry whose handle registers the bitmap under the name.
   U32 push_back(const char* name, GBitmap* bitmap, TextureType type, bool clamp = false);
   /// A new entry sharing the handle's texture.
   U32 push_back(const TextureRef& handle, const char* name);

   /// Loads the texture of every material (from the folder path, when given);
   /// false when a material with a name is left without a texture.
   bool load(const char* path = nullptr);
   /// Loads one material's texture unless it has one (with a bitmap) already.
   virtual void loadMaterial(U32 index, const char* path = nullptr);
   /// Deletes every name and releases every handle; the list becomes empty.
   virtual void free();
   /// Releases every handle; the names stay.
   void releaseTextures();

   /// Either form, told by the first byte; false on a damaged or short file
   /// (the entries read so far stay).
   bool read(Stream& stream);
   /// The text form whose first byte was read already (0: an empty list).
   bool readText(Stream& stream, U8 firstByte);
   bool write(Stream& stream) const;
   /// Every name on a line ending in "\r\n", then an empty line.
   bool writeText(Stream& stream) const;

   U32 size() const { return U32(materialNames.size()); }
   bool empty() const { return materialNames.empty(); }
   /// The name of an entry (null for a null entry or an index past the end).
   const char* getMaterialName(U32 index) const;
   /// The handle of an entry; the index must be below size().
   TextureRef& getMaterial(U32 index) { return materials[index]; }
   const TextureRef& getMaterial(U32 index) const { return materials[index]; }

   TextureType getTextureType() const { return textureType; }
   void setTextureType(TextureType type) { textureType = type; }
   bool getClamp() const { return clamp; }
   void setClamp(bool on) { clamp = on; }

protected:
   U32 appendName(const char* name);
   bool readCounted(BoundedReader& reader);
   bool readLines(BoundedReader& reader, U8 firstByte);

   std::vector<std::unique_ptr<char[]>> materialNames;
   /// As long as materialNames.
   std::vector<TextureRef> materials;
   bool clamp = false;
   TextureType textureType = TextureType::Bitmap;
};
