// TSMaterialList: a shape's materials. Each slot of the base MaterialList
// (a name and a texture) gets a flags word, links to the slots serving as its
// reflectance, bump and detail maps, a detail scale, a reflection amount and
// a shader. Shaders come from the file's shader block (version 28 on) or are
// made with default toon settings when the textures are loaded.
//
// Rules:
// - Every per-material array has one entry per slot; `shaders` holds the
//   list's shaders in creation order (an entry may be null).
// - A shader index that does not name an entry of `shaders` gives no shader.
// - A slot whose texture cannot be found still gets a default shader (with
//   no base texture), so one missing file never hides a whole shape.
#pragma once

#include <vector>

#include "dgl/materialList.h"

class BoundedReader;
class Shader;

class TSMaterialList : public MaterialList
{
public:
   enum Flags : U32
   {
      MatTileS = 0x1,
      MatTileT = 0x2,
      MatTranslucent = 0x4,
      MatAdditive = 0x8,
      MatSubtractive = 0x10,
      MatNoReflectance = 0x40,
      MatBitmapKind = 0x80,
      MatAlphaTest = 0x200,
      MatIflSlot = 0x08000000,
      MatIflFrame = 0x10000000,
      MatUsedAsDetailMap = 0x20000000,
      MatUsedAsBumpMap = 0x40000000,
      MatUsedAsReflectanceMap = 0x80000000,
      MatAuxiliaryMap = MatUsedAsDetailMap | MatUsedAsBumpMap | MatUsedAsReflectanceMap,
   };

   /// The cell texture of the default toon shaders.
   static constexpr const char* ToonCellTexture = "quorl/data/textures/toon.png";

   TSMaterialList() = default;
   /// Names, textures and arrays copied; each shader cloned.
   TSMaterialList(const TSMaterialList& other);
   ~TSMaterialList() override;

   U32 getFlags(U32 index) const { return flags[index]; }
   void setFlags(U32 index, U32 value) { flags[index] = value; }
   /// Resizes the per-material arrays (not the shaders).
   void allocate(U32 count);
   /// A new slot (no texture); a reflectance map of -1 names the new slot itself.
   U32 push_back(const char* name, U32 materialFlags, S32 reflectanceMap = -1, S32 bumpMap = -1, S32 detailMap = -1,
                 F32 detailScale = 1.0f, F32 reflectionAmount = 1.0f);

   /// The list as stored in a shape file of that version (which arrays are
   /// present, the shader block); texture parameters resolve against directory.
   bool read(BoundedReader& reader, S32 version, const char* directory);
   bool read(Stream& stream, S32 version, const char* directory);

   /// Loads the textures (kind per material, TSShape::texturePath before
   /// directory), then gives every material without a shader a default toon
   /// shader. False only when the list itself cannot be loaded.
   bool load(TextureType type, const char* directory, bool clampTextures);
   void loadMaterial(U32 index, const char* path = nullptr) override;
   void free() override;

   /// The shader of a material, or null.
   Shader* getShader(U32 material) const;

   std::vector<U32> flags;
   std::vector<S32> reflectanceMapSlots;
   std::vector<S32> bumpMapSlots;
   std::vector<S32> detailMapSlots;
   std::vector<S32> shaderIndices;
   std::vector<Shader*> shaders; ///< owned
   std::vector<F32> detailMapScales;
   std::vector<F32> reflectionStrengths;

private:
   bool readArrays(BoundedReader& reader, S32 version);
   bool readShaders(BoundedReader& reader, const char* directory);
};
