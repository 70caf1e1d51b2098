/*
 * Keeps per-material arrays in step with the names of the base MaterialList, and owns the shaders
 * those materials refer to by index. Reading goes in stream order: names, then the arrays the
 * version has, then, for newer versions, the shader block. After that, load fetches the textures
 * and gives each material whose shader index is still -1 a toon shader of its own. The shaders
 * vector may hold null entries, which keep the indices valid.
 */
#include "ts/tsMaterialList.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "console/console.h"
#include "core/boundedReader.h"
#include "dgl/fileBytes.h"
#include "sceneGraph/shader.h"
#include "ts/tsShape.h"

TSMaterialList::TSMaterialList(const TSMaterialList& other)
   : MaterialList(other), flags(other.flags), reflectanceMapSlots(other.reflectanceMapSlots),
     bumpMapSlots(other.bumpMapSlots), detailMapSlots(other.detailMapSlots), shaderIndices(other.shaderIndices),
     detailMapScales(other.detailMapScales), reflectionStrengths(other.reflectionStrengths)
{
   // Each list deletes its own shaders, so the copy needs clones. Nulls are copied as nulls to
   // keep the copied shaderIndices pointing at the right entries.
   for (const Shader* shader : other.shaders)
      shaders.push_back(shader ? shader->clone() : nullptr);
}

TSMaterialList::~TSMaterialList() { TSMaterialList::free(); }

// Sizes the arrays only; names and shaders are untouched. New shader indices start at -1, meaning
// none assigned, since 0 would name the first shader.
void TSMaterialList::allocate(U32 count)
{
   flags.resize(count);
   reflectanceMapSlots.resize(count);
   bumpMapSlots.resize(count);
   detailMapSlots.resize(count);
   shaderIndices.resize(count, -1);
   detailMapScales.resize(count);
   reflectionStrengths.resize(count);
}

U32 TSMaterialList::push_back(const char* name, U32 materialFlags, S32 reflectanceMap, S32 bumpMap, S32 detailMap,
                              F32 detailScale, F32 reflectionAmount)
{
   const U32 index = MaterialList::push_back(name);
   flags.push_back(materialFlags);
   // A reflectance map of -1 means the material serves as its own: the third material added gets
   // slot 2.
   reflectanceMapSlots.push_back(reflectanceMap == -1 ? S32(index) : reflectanceMap);
   bumpMapSlots.push_back(bumpMap);
   detailMapSlots.push_back(detailMap);
   shaderIndices.push_back(-1);
   detailMapScales.push_back(detailScale);
   reflectionStrengths.push_back(reflectionAmount);
   return index;
}

// Leaves an empty list that can be filled again, which is how read starts. Pointers handed out by
// getShader are dead afterwards.
void TSMaterialList::free()
{
   flags.clear();
   reflectanceMapSlots.clear();
   bumpMapSlots.clear();
   detailMapSlots.clear();
   shaderIndices.clear();
   detailMapScales.clear();
   reflectionStrengths.clear();
   for (Shader* shader : shaders)
      delete shader;
   shaders.clear();
   MaterialList::free();
}

// Null covers a material out of range, an index of -1, an index past the shaders and an entry
// whose shader could not be made. The list keeps ownership of the result.
Shader* TSMaterialList::getShader(U32 material) const
{
   if (material >= shaderIndices.size())
      return nullptr;
   const S32 index = shaderIndices[material];
   return index >= 0 && size_t(index) < shaders.size() ? shaders[size_t(index)] : nullptr;
}

// ---- reading -------------------------------------------------------------------------------

namespace
{
// Fills the values already in the vector, so it must be sized first. The word's bits are copied
// unchanged, which needs a T of 4 bytes and lets floats and integers share the code.
template <typename T> bool readEach(BoundedReader& reader, std::vector<T>& values)
{
   for (T& value : values)
   {
      U32 word;
      if (!reader.readU32(word))
         return false;
      std::memcpy(&value, &word, 4);
   }
   return true;
}

bool hasIflExtension(const char* name)
{
   // Only the last dot counts, in any letter case: "a.b.IFL" matches, while a null name or one
   // without a dot does not.
   const char* dot = name ? std::strrchr(name, '.') : nullptr;
   return dot && strcasecmp(dot, ".ifl") == 0;
}
} // namespace

// Reads the arrays in their fixed stream order and fills those a version lacks with defaults. The
// names must have been read already, because size() sets the length of every array.
bool TSMaterialList::readArrays(BoundedReader& reader, S32 version)
{
   const U32 count = size();
   allocate(count);
   // Each array present holds one word per material.
   const U32 arrays = (version >= 2) + 3 * (version >= 5) + (version >= 28) + (version >= 12) + (version >= 21);
   // Version 12 has 1 + 3 + 1 = 5 arrays and version 28 all 7. The product is taken in 64 bits so
   // that a large count cannot wrap around and pass the check.
   if (!reader.checkCount(U64(count) * arrays, 4, "material array word"))
      return false;
   if (version < 2)
      std::fill(flags.begin(), flags.end(), MatTileS | MatTileT);
   else if (!readEach(reader, flags))
      return false;
   if (version < 5)
   {
      // Without stored maps each material reflects through itself, the same default push_back
      // applies for -1.
      for (U32 i = 0; i < count; i++)
         reflectanceMapSlots[i] = S32(i);
      std::fill(bumpMapSlots.begin(), bumpMapSlots.end(), -1);
      std::fill(detailMapSlots.begin(), detailMapSlots.end(), -1);
   }
   else if (!readEach(reader, reflectanceMapSlots) || !readEach(reader, bumpMapSlots) ||
            !readEach(reader, detailMapSlots))
      return false;
   if (version < 28)
      std::fill(shaderIndices.begin(), shaderIndices.end(), -1);
   else if (!readEach(reader, shaderIndices))
      return false;
   if (version < 12)
      std::fill(detailMapScales.begin(), detailMapScales.end(), 1.0f);
   else if (!readEach(reader, detailMapScales))
      return false;
   if (version < 21)
      std::fill(reflectionStrengths.begin(), reflectionStrengths.end(), 1.0f);
   else if (!readEach(reader, reflectionStrengths))
      return false;
   for (U32 i = 0; i < count; i++)
   {
      if (version < 16 && (flags[i] & MatTranslucent))
         flags[i] |= MatNoReflectance;
      // Such a slot loses its name, and load does not warn about a missing texture where the name
      // is null.
      if ((flags[i] & MatIflSlot) || (version <= 5 && hasIflExtension(materialNames[i].get())))
         materialNames[i].reset();
   }
   return true;
}

bool TSMaterialList::read(BoundedReader& reader, S32 version, const char* directory)
{
   free();
   U8 first;
   if (!reader.readU8(first))
      return false;
   // The first byte decides the form: either the counted marker or the start of a list of lines,
   // in which case readLines needs it back as part of its data.
   const bool listRead = first == CountedFormVersion ? readCounted(reader) : readLines(reader, first);
   if (!listRead || !readArrays(reader, version))
      return false;
   // Matches the version from which readArrays takes shader indices out of the stream, so indices
   // and shaders arrive together.
   if (version > 27 && !readShaders(reader, directory))
      return false;
   return reader.ok();
}

bool TSMaterialList::read(Stream& stream, S32 version, const char* directory)
{
   FileInput input(stream);
   return read(input.reader(), version, directory);
}

namespace
{
/// The string pool of a shader block: every reference is checked against it.
struct StringPool
{
   std::vector<U8> bytes;

   /// The string at offset, or null when the offset is outside the pool or
   /// the string has no terminator inside it.
   const char* at(U32 offset) const
   {
      // The offset test comes first so that the subtraction cannot wrap. In a pool holding "toon"
      // and its terminator, offset 0 gives "toon", 4 an empty string and 5 null.
      if (offset >= bytes.size() || !std::memchr(bytes.data() + offset, 0, bytes.size() - offset))
         return nullptr;
      return reinterpret_cast<const char*>(bytes.data() + offset);
   }
};

// Type names match in any letter case. The result may be null, and callers have to keep its place
// in the list.
Shader* makeShader(const char* typeName)
{
   if (strcasecmp(typeName, "toon") == 0)
      return ShaderManager::createToonShader();
   if (strcasecmp(typeName, "crap_toon") == 0)
   {
      Shader* shader = ShaderManager::createToonShader();
      if (shader)
         shader->setParameter(ShaderManager::hashName("crapShader"), ShaderParamValue::makeBool(true));
      return shader;
   }
   Con::errorf("Unsupported shader type: %s", typeName);
   return nullptr;
}

void setParameter(Shader& shader, const char* name, const char* type, const char* value, const char* directory)
{
   ShaderParamValue param;
   char texture[256];
   // Any nonzero number is true as well, so "0.5" is true, while "yes" parses as 0 and is false.
   if (strcasecmp(type, "bool") == 0)
      param = ShaderParamValue::makeBool(strcasecmp(value, "true") == 0 || std::atof(value) != 0.0);
   else if (strcasecmp(type, "int") == 0)
      param = ShaderParamValue::makeInt(S32(std::strtol(value, nullptr, 10)));
   else if (strcasecmp(type, "float") == 0)
      param = ShaderParamValue::makeFloat(F32(std::atof(value)));
   else if (strcasecmp(type, "float3") == 0)
   {
      // Components the text does not supply stay 0: "1 2" becomes (1, 2, 0).
      F32 v[3] = {0, 0, 0};
      std::sscanf(value, "%g %g %g", &v[0], &v[1], &v[2]);
      param = ShaderParamValue::makeFloat3(v[0], v[1], v[2]);
   }
   else if (strcasecmp(type, "texture") == 0)
   {
      const char* folder = TSShape::texturePath ? TSShape::texturePath : (directory ? directory : "");
      // TSShape::texturePath wins over the directory passed in. Paths longer than 255 characters
      // are cut off, and the buffer sits at function scope so that it outlives the final
      // setParameter call.
      std::snprintf(texture, sizeof(texture), "%s/%s", folder, value);
      param = ShaderParamValue::makeTexture(texture);
   }
   else if (strcasecmp(type, "string") == 0)
      param = ShaderParamValue::makeString(value);
   else
   {
      Con::errorf("Unsupported shader param type: %s", type);
      return;
   }
   shader.setParameter(ShaderManager::hashName(name), param);
}
} // namespace

bool TSMaterialList::readShaders(BoundedReader& reader, const char* directory)
{
   StringPool pool;
   U32 poolSize, shaderCount;
   if (!reader.readCount(poolSize, 1, "shader string pool") || !reader.readBytes(poolSize, pool.bytes))
      return false;
   // A shader takes at least its type and parameter count words.
   if (!reader.readCount(shaderCount, 8, "shader"))
      return false;
   for (U32 s = 0; s < shaderCount; s++)
   {
      U32 typeOffset, paramCount;
      // Each parameter is three offset words, for name, type and value, hence at least 12 bytes
      // apiece.
      if (!reader.readU32(typeOffset) || !reader.readCount(paramCount, 12, "shader parameter"))
         return false;
      const char* typeName = pool.at(typeOffset);
      if (!typeName)
         return reader.fail("shader %u names a type outside the string pool", s);
      Shader* shader = makeShader(typeName);
      // Stored before its parameters are read, so that free still deletes it if a later read
      // fails. An unsupported type is stored as null, which keeps the numbering of the shaders
      // after it.
      shaders.push_back(shader);
      for (U32 p = 0; p < paramCount; p++)
      {
         U32 offsets[3];
         for (U32& offset : offsets)
            if (!reader.readU32(offset))
               return false;
         const char* name = pool.at(offsets[0]);
         const char* type = pool.at(offsets[1]);
         const char* value = pool.at(offsets[2]);
         if (!name || !type || !value)
            return reader.fail("shader %u parameter %u names a string outside the string pool", s, p);
         // The parameters of a null shader are still read and checked, because the next shader
         // begins right behind them.
         if (shader)
            setParameter(*shader, name, type, value, directory);
      }
   }
   return true;
}

// ---- loading -------------------------------------------------------------------------------

void TSMaterialList::loadMaterial(U32 index, const char* path)
{
   if (index >= size())
      return;
   // The texture type is set on the list itself, so it has to be chosen for this material before
   // the base class loads it.
   setTextureType(index < flags.size() && (flags[index] & MatBitmapKind) ? TextureType::Bitmap : TextureType::Mesh);
   MaterialList::loadMaterial(index, TSShape::texturePath ? TSShape::texturePath : path);
}

bool TSMaterialList::load(TextureType type, const char* directory, bool clampTextures)
{
   setTextureType(type);
   setClamp(clampTextures);
   // Missing textures lead to warnings, not to failure: the method goes on and returns true.
   if (!MaterialList::load(TSShape::texturePath ? TSShape::texturePath : directory))
   {
      for (U32 i = 0; i < size(); i++)
         if (getMaterialName(i) && *getMaterialName(i) && !getMaterial(i))
            Con::warnf("Shape material %s has no texture; it is drawn without one", getMaterialName(i));
   }
   for (U32 i = 0; i < size() && i < shaderIndices.size(); i++)
   {
      // Materials with an index from the stream keep it. The rest are handled only after the
      // textures are loaded, since the shader takes its base texture name from there.
      if (shaderIndices[i] != -1)
         continue;
      Shader* shader = ShaderManager::createToonShader();
      if (shader)
      {
         const TextureRef& texture = getMaterial(i);
         shader->setParameter(ShaderManager::hashName("baseTexture"),
                              ShaderParamValue::makeTexture(texture ? texture->name : nullptr));
         shader->setParameter(ShaderManager::hashName("cellTexture"), ShaderParamValue::makeTexture(ToonCellTexture));
         shader->setParameter(ShaderManager::hashName("useVertexColors"), ShaderParamValue::makeBool(true));
         shader->setParameter(ShaderManager::hashName("useAlphaTest"), ShaderParamValue::makeBool(flags[i] & MatAlphaTest));
         shader->setParameter(ShaderManager::hashName("useBlending"),
                              ShaderParamValue::makeBool(flags[i] & MatTranslucent));
      }
      // The index is taken before the push, so with 2 shaders in the list the new one gets 2. It
      // is recorded even for a null shader, so a later load does not try this material again.
      shaderIndices[i] = S32(shaders.size());
      shaders.push_back(shader);
   }
   return true;
}
