// The settings of a toon material, shared by both toon implementations.
//
// One table (ToonMaterial::Fields) names every setting with its kinds; the
// fixed-function implementation takes the rows without the outline ones,
// the per-fragment implementation takes all of them.
#pragma once

#include "dgl/textureManager.h"
#include "math/color.h"
#include "math/mMatrix.h"
#include "sceneGraph/shader.h"

struct ToonMaterial
{
   enum Field : U32
   {
      FieldNone,
      FieldName,
      FieldBaseTexture,
      FieldEnvTexture,
      FieldRedColor,
      FieldGreenColor,
      FieldBlueColor,
      FieldLineColor,
      FieldLineWidth,
      FieldEnvContribution,
      FieldLineOn,
      FieldUseVertexColors,
      FieldUseBlending,
      FieldUseAlphaTest,
      FieldCrapShader,
   };

   const char* name = nullptr;
   TextureRef baseTexture;
   TextureRef envTexture;
   ColorF redColor{1, 0, 0, 1};
   ColorF greenColor{0, 1, 0, 1};
   ColorF blueColor{0, 0, 1, 1};
   ColorF lineColor{0, 0, 0, 1};
   F32 lineWidth = 3.0f;
   F32 envContribution = 0.0f;
   bool lineOn = true;
   bool useVertexColors = false;
   bool useBlending = false;
   bool useAlphaTest = false;
   bool crapShader = false;

   /// Stores a known (hash, kind) pair; outline rows only withLine. The field
   /// stored, or FieldNone when the pair was ignored.
   Field set(U32 nameHash, const ShaderParamValue& value, bool withLine);
   /// Fills value for a known (hash, kind) pair.
   bool get(ShaderParamValue& value, U32 nameHash, bool withLine) const;

   /// The environment cube map to bind: envTexture, or the fallback when it is empty.
   const TextureRef& envOr(const TextureRef& fallback) const { return envTexture ? envTexture : fallback; }
};

/// Binds the texture's GL name to target on the active unit (nothing for an empty one).
void bindToonTexture(U32 target, const TextureRef& texture);
/// The environment matrix both toon shaders use: view space to the cube map's
/// axes (x, z, -y of the world), from the camera matrix without its translation.
Matrix4F makeEnvironmentMatrix();
