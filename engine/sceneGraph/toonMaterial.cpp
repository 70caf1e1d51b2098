#include "sceneGraph/toonMaterial.h"

#include <algorithm>
#include <iterator>

#include "core/stringTable.h"
#include "dgl/glDispatch.h"
#include "dgl/glState.h"
#include "math/mMathFn.h"

namespace
{
struct FieldRow
{
   const char* name;
   ToonMaterial::Field field;
   bool outline; ///< only the per-fragment implementation draws outlines
};

#define TOON_FIELD_ROW(field, name, kind, type, member, initial, outline) {name, ToonMaterial::Field##field, outline},
const FieldRow Fields[] = {TOON_MATERIAL_PARAMETERS(TOON_FIELD_ROW)};
#undef TOON_FIELD_ROW
static_assert(std::size(Fields) + 1 == ToonMaterial::FieldCount, "one row per field");

const FieldRow* findRow(U32 hash, bool withLine)
{
   static const ShaderParameterNames names(Fields);
   const S32 at = names.find(hash);
   if (at == ShaderParameterNames::NotFound || (!withLine && Fields[at].outline))
      return nullptr;
   return &Fields[at];
}

F32 clamp01(F32 v) { return std::clamp(v, 0.0f, 1.0f); }

const char* textureName(const TextureRef& texture) { return texture ? texture->name : nullptr; }

// store: the value into a parameter of its kind, false (nothing stored) for a value of another kind.
// load: a parameter of its kind into a value asked for with that kind, false for another.

bool isColor(const ShaderParamValue& value)
{
   return value.kind == ShaderParamValue::KindFloat3 || value.kind == ShaderParamValue::KindFloat4;
}

bool store(const char*& field, const ShaderParamValue& value, ToonParam::String)
{
   if (value.kind != ShaderParamValue::KindString)
      return false;
   field = value.text ? StringTable::insert(value.text) : nullptr;
   return true;
}
bool load(const char* field, ShaderParamValue& value, ToonParam::String)
{
   if (value.kind != ShaderParamValue::KindString)
      return false;
   value.text = field;
   return true;
}

bool storeTexture(TextureRef& field, const ShaderParamValue& value, bool clamp)
{
   if (value.kind != ShaderParamValue::KindTexture)
      return false;
   field = TextureRef(value.text, TextureType::Mesh, clamp);
   return true;
}
bool store(TextureRef& field, const ShaderParamValue& value, ToonParam::Texture)
{
   return storeTexture(field, value, false);
}
bool store(TextureRef& field, const ShaderParamValue& value, ToonParam::CubeTexture)
{
   return storeTexture(field, value, true);
}
template <class TextureKind>
bool load(const TextureRef& field, ShaderParamValue& value, TextureKind)
{
   if (value.kind != ShaderParamValue::KindTexture)
      return false;
   value.text = textureName(field);
   return true;
}

bool store(ColorF& color, const ShaderParamValue& value, ToonParam::Color)
{
   if (!isColor(value))
      return false;
   color.red = clamp01(value.floatValues[0]);
   color.green = clamp01(value.floatValues[1]);
   color.blue = clamp01(value.floatValues[2]);
   color.alpha = value.kind == ShaderParamValue::KindFloat4 ? clamp01(value.floatValues[3]) : 1.0f;
   return true;
}
bool load(const ColorF& color, ShaderParamValue& value, ToonParam::Color)
{
   if (!isColor(value))
      return false;
   value.floatValues[0] = color.red;
   value.floatValues[1] = color.green;
   value.floatValues[2] = color.blue;
   value.floatValues[3] = color.alpha;
   return true;
}

bool store(F32& field, const ShaderParamValue& value, ToonParam::Float)
{
   if (value.kind != ShaderParamValue::KindFloat)
      return false;
   field = value.floatValues[0];
   return true;
}
bool store(F32& field, const ShaderParamValue& value, ToonParam::Fraction)
{
   if (value.kind != ShaderParamValue::KindFloat)
      return false;
   field = std::min(value.floatValues[0], 1.0f);
   return true;
}
template <class FloatKind>
bool load(F32 field, ShaderParamValue& value, FloatKind)
{
   if (value.kind != ShaderParamValue::KindFloat)
      return false;
   value.floatValues[0] = field;
   return true;
}

bool store(bool& flag, const ShaderParamValue& value, ToonParam::Flag)
{
   if (value.kind != ShaderParamValue::KindBool)
      return false;
   flag = value.boolValue;
   return true;
}
bool load(bool flag, ShaderParamValue& value, ToonParam::Flag)
{
   if (value.kind != ShaderParamValue::KindBool)
      return false;
   value.boolValue = flag;
   return true;
}
} // namespace

ToonMaterial::Field ToonMaterial::set(U32 nameHash, const ShaderParamValue& value, bool withLine)
{
   const FieldRow* row = findRow(nameHash, withLine);
   if (!row)
      return FieldNone;
   switch (row->field)
   {
#define TOON_FIELD_SET(field, name, kind, type, member, initial, outline)                                              \
   case Field##field: return store(member, value, ToonParam::kind{}) ? Field##field : FieldNone;
      TOON_MATERIAL_PARAMETERS(TOON_FIELD_SET)
#undef TOON_FIELD_SET
   default: return FieldNone;
   }
}

bool ToonMaterial::get(ShaderParamValue& value, U32 nameHash, bool withLine) const
{
   const FieldRow* row = findRow(nameHash, withLine);
   if (!row)
      return false;
   switch (row->field)
   {
#define TOON_FIELD_GET(field, name, kind, type, member, initial, outline)                                              \
   case Field##field: return load(member, value, ToonParam::kind{});
      TOON_MATERIAL_PARAMETERS(TOON_FIELD_GET)
#undef TOON_FIELD_GET
   default: return false;
   }
}

void bindToonTexture(U32 target, const TextureRef& texture)
{
   if (texture)
      GL::BindTexture(target, texture->getBindName());
}

Matrix4F makeEnvironmentMatrix()
{
   Matrix4F rotation = GLState::getCameraMatrix();
   rotation.setPosition({0, 0, 0});
   Matrix4F viewToWorld = rotation;
   MathRoutines::invertRigid(viewToWorld);
   // The cube map's axes: x stays, the world's up becomes y, its forward -z.
   Matrix4F axes;
   axes.m[5] = 0;
   axes.m[6] = 1;
   axes.m[9] = -1;
   axes.m[10] = 0;
   Matrix4F out;
   MathRoutines::multiplyMatrices(axes, viewToWorld, out);
   return out;
}
