/*
 * Keeps names and texture handles in two parallel vectors, which grow together in appendName and
 * are emptied together by free, so one index serves both. Reading empties the list, then adds
 * names without folders and with null handles. Textures come later, when load or loadMaterial
 * joins a folder path to the stored name. Writing gathers the whole output first and hands it to
 * the stream at the end.
 */
#include "dgl/materialList.h"

#include <cstring>
#include <string>

#include "core/stream.h"
#include "dgl/fileBytes.h"
#include "platform/platform.h"

namespace
{
/// The name without its folders (up to the last "/" or "\").
const char* withoutFolders(const char* name)
{
   // The last separator wins, so "base/skins\rock" gives "rock"; a name ending in a separator
   // gives "". The result points into the argument and lives no longer than it.
   const char* cut = name;
   for (const char* p = name; *p; p++)
      if (*p == '/' || *p == '\\')
         cut = p + 1;
   return cut;
}

std::unique_ptr<char[]> copyOf(const char* text)
{
   if (!text)
      return nullptr;
   // The extra byte carries the terminating zero along with the text.
   const size_t length = std::strlen(text);
   std::unique_ptr<char[]> copy(new char[length + 1]);
   std::memcpy(copy.get(), text, length + 1);
   return copy;
}

bool refuseList(const MaterialList& list, const BoundedReader& reader)
{
   return refuseFile("Material list", list, reader);
}
} // namespace

// During construction the virtual free inside set resolves to this class's own version, even when
// a derived list is being built.
MaterialList::MaterialList(U32 count, const char* const* names) { set(count, names); }

// The base starts fresh instead of being copied. Names need the loop because a unique_ptr cannot
// be copied, so each list owns its own text.
MaterialList::MaterialList(const MaterialList& other)
   : ResourceObj(), materials(other.materials), clamp(other.clamp), textureType(other.textureType)
{
   materialNames.reserve(other.materialNames.size());
   for (const std::unique_ptr<char[]>& name : other.materialNames)
      materialNames.push_back(copyOf(name.get()));
}

MaterialList::~MaterialList()
{
   // The base's free only: a derived list's own part is gone by now.
   MaterialList::free();
}

ResourceObj* MaterialList::create() { return new MaterialList; }

bool MaterialList::loadResource(ResourceObj* resource, Stream* stream)
{
   MaterialList* list = dynamic_cast<MaterialList*>(resource);
   if (!list || !stream)
      return false;
   // The byte taken here is gone from the stream, so readText receives it separately as the start
   // of the first name.
   U8 first = 0;
   if (!stream->read(1, &first))
      first = 0; // an empty file is an empty list
   return list->readText(*stream, first);
}

void MaterialList::set(U32 count, const char* const* names)
{
   // The old names are deleted before the new ones are copied, so names must not point into this
   // list.
   free();
   materialNames.reserve(count);
   materials.reserve(count);
   for (U32 i = 0; i < count; i++)
   {
      materialNames.push_back(copyOf(names ? names[i] : nullptr));
      materials.emplace_back();
   }
}

// Every new entry made outside set passes through here, which keeps both vectors the same length.
// A null name is stored as null and still takes an index.
U32 MaterialList::appendName(const char* name)
{
   materialNames.push_back(copyOf(name));
   materials.emplace_back();
   return U32(materialNames.size() - 1);
}

U32 MaterialList::push_back(const char* name) { return appendName(name); }

U32 MaterialList::push_back(const char* name, GBitmap* bitmap, TextureType type, bool clampIt)
{
   const U32 index = appendName(name);
   materials[index].setFromBitmap(name, bitmap, type, clampIt);
   return index;
}

U32 MaterialList::push_back(const TextureRef& handle, const char* name)
{
   // The handle may be one of this list's own, which growing the list moves.
   const TextureRef shared(handle);
   const U32 index = appendName(name);
   materials[index] = shared;
   return index;
}

const char* MaterialList::getMaterialName(U32 index) const
{
   return index < materialNames.size() ? materialNames[index].get() : nullptr;
}

void MaterialList::loadMaterial(U32 index, const char* path)
{
   if (index >= size())
      return;
   TextureRef& handle = materials[index];
   const char* name = materialNames[index].get();
   // A handle that has a texture but no bitmap does not count as loaded and goes on to
   // setFromFile.
   if ((handle && handle.getBitmap()) || !name || !*name)
      return;
   // Path "skins" and name "rock" give "skins/rock". A result of 511 characters is still loaded,
   // one of 512 is not.
   std::string textureName = path && *path ? std::string(path) + "/" + name : std::string(name);
   // A name the texture manager cannot hold stays unloaded rather than cut into another one.
   if (textureName.size() > MaxTextureNameLength)
      return;
   handle.setFromFile(textureName.c_str(), textureType, clamp);
}

bool MaterialList::load(const char* path)
{
   // One failure does not stop the others from loading; the second pass looks for it afterwards.
   // Entries with a null or empty name never count as failures, and an empty list succeeds.
   for (U32 i = 0; i < size(); i++)
      loadMaterial(i, path);
   for (U32 i = 0; i < size(); i++)
   {
      const char* name = materialNames[i].get();
      if (name && *name && !materials[i])
         return false;
   }
   return true;
}

void MaterialList::free()
{
   materialNames.clear();
   materials.clear();
}

// The vector keeps its length, so indices stay valid and load can fill the same entries again.
void MaterialList::releaseTextures()
{
   for (TextureRef& handle : materials)
      handle.release();
}

// ---- files ---------------------------------------------------------------------------------

bool MaterialList::readCounted(BoundedReader& reader)
{
   U32 count;
   // Each name takes its length byte and at least one character.
   if (!reader.readCount(count, 2, "material"))
      return false;
   materialNames.reserve(count);
   materials.reserve(count);
   for (U32 i = 0; i < count; i++)
   {
      U8 length;
      if (!reader.readU8(length))
         return false;
      if (length == 0)
         return reader.fail("material %u has no name", i);
      // The text in the file has no terminator, so it is copied into a string by its length before
      // being used as a C string.
      const U8* text = reader.take(length);
      if (!text)
         return false;
      const std::string name(reinterpret_cast<const char*>(text), length);
      appendName(withoutFolders(name.c_str()));
   }
   return true;
}

// Returns true on every path: an empty line, the end of the data or a line holding a zero byte
// simply ends the list, and that last line is not added.
bool MaterialList::readLines(BoundedReader& reader, U8 firstByte)
{
   if (firstByte == 0)
      return true;
   std::string line;
   U8 c = firstByte;
   bool haveByte = true;
   for (;;)
   {
      // One line: up to "\n" or the end, carriage returns dropped, cut at the longest line.
      line.clear();
      // Characters past the longest line are still consumed, so the tail of a long line does not
      // become a name of its own. Asking remaining first keeps the end of the data from being a
      // failed read.
      while (haveByte && c != '\n')
      {
         if (c != '\r' && line.size() < MaxLineLength)
            line.push_back(char(c));
         haveByte = reader.remaining() && reader.readU8(c);
      }
      if (line.empty() || line.find('\0') != std::string::npos)
         return true;
      appendName(withoutFolders(line.c_str()));
      // Steps over the "\n" that ended the line. For "a\r\nb" this fetches "b"; after "b" no byte
      // is left, so the next line is empty and the loop ends.
      haveByte = reader.remaining() && reader.readU8(c);
   }
}

bool MaterialList::read(Stream& stream)
{
   free();
   FileInput input(stream);
   BoundedReader& reader = input.reader();
   U8 first;
   // A text file's first byte already belongs to a name, so it is passed on. refuseList runs only
   // when the chosen reader fails.
   if (reader.readU8(first) && first != CountedFormVersion)
      return readLines(reader, first) || refuseList(*this, reader);
   return readCounted(reader) || refuseList(*this, reader);
}

bool MaterialList::readText(Stream& stream, U8 firstByte)
{
   free();
   FileInput input(stream);
   return readLines(input.reader(), firstByte) || refuseList(*this, input.reader());
}

bool MaterialList::write(Stream& stream) const
{
   FileOutput output;
   output.putU8(CountedFormVersion);
   output.putU32(size());
   for (const std::unique_ptr<char[]>& name : materialNames)
   {
      // The length is stored in one byte, so a name of 300 characters is written as its first 255.
      const size_t length = name ? std::min<size_t>(std::strlen(name.get()), 255) : 0;
      output.putU8(U8(length));
      output.putBytes(name.get(), length);
   }
   return output.writeTo(stream);
}

// The names "rock" and "sand" become "rock\r\nsand\r\n\r\n"; readLines drops the "\r" and stops at
// the empty line.
bool MaterialList::writeText(Stream& stream) const
{
   FileOutput output;
   for (const std::unique_ptr<char[]>& name : materialNames)
   {
      if (name)
         output.putBytes(name.get(), std::strlen(name.get()));
      output.putBytes("\r\n", 2);
   }
   output.putBytes("\r\n", 2);
   return output.writeTo(stream);
}
