// The settings of a toon material, shared by both toon implementations and
// the stand-in settings shader (ToonShaderSettings).
//
// One table (TOON_MATERIAL_PARAMETERS) names every parameter with its kind,
// member and default; the field enum, the members, the known-parameter list
// and the set and get of every parameter come from it. The fixed-function
// implementation takes the rows without the outline ones, the per-fragment
// implementation takes all of them.
#pragma once

#include "dgl/textureManager.h"
#include "math/color.h"
#include "math/mMatrix.h"
#include "sceneGraph/shader.h"

/// The kinds of toon parameter: how a value is stored and what ShaderParamValue kind it takes.
namespace ToonParam
{
struct String // interned text (kind 9)
{
};
struct Texture // a texture file, loaded as a mesh texture (kind 8)
{
};
struct CubeTexture // a cube map file, loaded clamped (kind 8)
{
};
struct Color // red, green, blue and an optional alpha, each clamped to [0, 1] (kinds 4 and 7)
{
};
struct Float // stored unchanged (kind 2)
{
};
struct Fraction // values above 1 become 1 (kind 2)
{
};
struct Flag // a bool (kind 0)
{
};
} // namespace ToonParam

// The toon parameters, in the order the settings shader lists them:
//   X(field, script name, kind, member type, member, default, outline)
// outline: only the per-fragment implementation, which draws outlines, knows it.
#define TOON_MATERIAL_PARAMETERS(X)                                                                                    \
   X(Name, "name", String, const char*, name, nullptr, false)                                                         \
   X(BaseTexture, "baseTexture", Texture, TextureRef, baseTexture, {}, false)                                         \
   X(RedColor, "redColor", Color, ColorF, redColor, (ColorF{1, 0, 0, 1}), false)                                      \
   X(GreenColor, "greenColor", Color, ColorF, greenColor, (ColorF{0, 1, 0, 1}), false)                                \
   X(BlueColor, "blueColor", Color, ColorF, blueColor, (ColorF{0, 0, 1, 1}), false)                                   \
   X(EnvTexture, "envTexture", CubeTexture, TextureRef, envTexture, {}, false)                                        \
   X(EnvContribution, "envContribution", Fraction, F32, envContribution, 0.0f, false)                                 \
   X(UseVertexColors, "useVertexColors", Flag, bool, useVertexColors, false, false)                                   \
   X(UseBlending, "useBlending", Flag, bool, useBlending, false, false)                                               \
   X(UseAlphaTest, "useAlphaTest", Flag, bool, useAlphaTest, false, false)                                            \
   X(CrapShader, "crapShader", Flag, bool, crapShader, false, false)                                                  \
   X(LineColor, "lineColor", Color, ColorF, lineColor, (ColorF{0, 0, 0, 1}), true)                                    \
   X(LineWidth, "lineWidth", Float, F32, lineWidth, 3.0f, true)                                                       \
   X(LineOn, "lineOn", Flag, bool, lineOn, true, true)

struct ToonMaterial
{
#define TOON_FIELD_ENUM(field, name, kind, type, member, initial, outline) Field##field,
   enum Field : U32
   {
      FieldNone,
      TOON_MATERIAL_PARAMETERS(TOON_FIELD_ENUM) FieldCount
   };
#undef TOON_FIELD_ENUM

#define TOON_FIELD_MEMBER(field, name, kind, type, member, initial, outline) type member = initial;
   TOON_MATERIAL_PARAMETERS(TOON_FIELD_MEMBER)
#undef TOON_FIELD_MEMBER

   /// Stores a known (hash, kind) pair; outline rows only withLine. The field
   /// stored, or FieldNone when the pair was ignored.
   Field set(U32 nameHash, const ShaderParamValue& value, bool withLine);
   /// Fills value for a known (hash, kind) pair.
   bool get(ShaderParamValue& value, U32 nameHash, bool withLine) const;

   /// The environment cube map to bind: envTexture, or the fallback when it is empty.
   const TextureRef& envOr(const TextureRef& fallback) const { return envTexture ? envTexture : fallback; }
};

/// The value kind a toon parameter is listed with (a colour's: three floats).
constexpr ShaderParamValue::Kind toonParamKind(ToonParam::String) { return ShaderParamValue::KindString; }
constexpr ShaderParamValue::Kind toonParamKind(ToonParam::Texture) { return ShaderParamValue::KindTexture; }
constexpr ShaderParamValue::Kind toonParamKind(ToonParam::CubeTexture) { return ShaderParamValue::KindTexture; }
constexpr ShaderParamValue::Kind toonParamKind(ToonParam::Color) { return ShaderParamValue::KindFloat3; }
constexpr ShaderParamValue::Kind toonParamKind(ToonParam::Float) { return ShaderParamValue::KindFloat; }
constexpr ShaderParamValue::Kind toonParamKind(ToonParam::Fraction) { return ShaderParamValue::KindFloat; }
constexpr ShaderParamValue::Kind toonParamKind(ToonParam::Flag) { return ShaderParamValue::KindBool; }

/// Binds the texture's GL name to target on the active unit (nothing for an empty one).
void bindToonTexture(U32 target, const TextureRef& texture);
/// The environment matrix both toon shaders use: view space to the cube map's
/// axes (x, z, -y of the world), from the camera matrix without its translation.
Matrix4F makeEnvironmentMatrix();
