#include "sceneGraph/toonMaterial.h"

#include <algorithm>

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

const FieldRow Fields[] = {
   {"name", ToonMaterial::FieldName, false},
   {"baseTexture", ToonMaterial::FieldBaseTexture, false},
   {"envTexture", ToonMaterial::FieldEnvTexture, false},
   {"redColor", ToonMaterial::FieldRedColor, false},
   {"greenColor", ToonMaterial::FieldGreenColor, false},
   {"blueColor", ToonMaterial::FieldBlueColor, false},
   {"lineColor", ToonMaterial::FieldLineColor, true},
   {"lineWidth", ToonMaterial::FieldLineWidth, true},
   {"envContribution", ToonMaterial::FieldEnvContribution, false},
   {"lineOn", ToonMaterial::FieldLineOn, true},
   {"useVertexColors", ToonMaterial::FieldUseVertexColors, false},
   {"useBlending", ToonMaterial::FieldUseBlending, false},
   {"useAlphaTest", ToonMaterial::FieldUseAlphaTest, false},
   {"crapShader", ToonMaterial::FieldCrapShader, false},
};

const FieldRow* findRow(U32 hash, bool withLine)
{
   static const ShaderParameterNames names(Fields);
   const S32 at = names.find(hash);
   if (at == ShaderParameterNames::NotFound || (!withLine && Fields[at].outline))
      return nullptr;
   return &Fields[at];
}

F32 clamp01(F32 v) { return std::clamp(v, 0.0f, 1.0f); }

bool setColor(ColorF& color, const ShaderParamValue& value)
{
   if (value.kind != ShaderParamValue::KindFloat3 && value.kind != ShaderParamValue::KindFloat4)
      return false;
   color.red = clamp01(value.floatValues[0]);
   color.green = clamp01(value.floatValues[1]);
   color.blue = clamp01(value.floatValues[2]);
   color.alpha = value.kind == ShaderParamValue::KindFloat4 ? clamp01(value.floatValues[3]) : 1.0f;
   return true;
}

bool getColor(const ColorF& color, ShaderParamValue& value)
{
   if (value.kind != ShaderParamValue::KindFloat3 && value.kind != ShaderParamValue::KindFloat4)
      return false;
   value.floatValues[0] = color.red;
   value.floatValues[1] = color.green;
   value.floatValues[2] = color.blue;
   value.floatValues[3] = color.alpha;
   return true;
}

bool* flagOf(ToonMaterial& m, ToonMaterial::Field field)
{
   switch (field)
   {
   case ToonMaterial::FieldLineOn:
      return &m.lineOn;
   case ToonMaterial::FieldUseVertexColors:
      return &m.useVertexColors;
   case ToonMaterial::FieldUseBlending:
      return &m.useBlending;
   case ToonMaterial::FieldUseAlphaTest:
      return &m.useAlphaTest;
   case ToonMaterial::FieldCrapShader:
      return &m.crapShader;
   default:
      return nullptr;
   }
}

ColorF* colorOf(ToonMaterial& m, ToonMaterial::Field field)
{
   switch (field)
   {
   case ToonMaterial::FieldRedColor:
      return &m.redColor;
   case ToonMaterial::FieldGreenColor:
      return &m.greenColor;
   case ToonMaterial::FieldBlueColor:
      return &m.blueColor;
   case ToonMaterial::FieldLineColor:
      return &m.lineColor;
   default:
      return nullptr;
   }
}

const char* textureName(const TextureRef& texture) { return texture ? texture->name : nullptr; }
} // namespace

ToonMaterial::Field ToonMaterial::set(U32 nameHash, const ShaderParamValue& value, bool withLine)
{
   const FieldRow* row = findRow(nameHash, withLine);
   if (!row)
      return FieldNone;
   const Field field = row->field;
   if (bool* flag = flagOf(*this, field))
   {
      if (value.kind != ShaderParamValue::KindBool)
         return FieldNone;
      *flag = value.boolValue;
      return field;
   }
   if (ColorF* color = colorOf(*this, field))
      return setColor(*color, value) ? field : FieldNone;
   switch (field)
   {
   case FieldName:
      if (value.kind != ShaderParamValue::KindString)
         return FieldNone;
      name = value.text ? StringTable::insert(value.text) : nullptr;
      return field;
   case FieldBaseTexture:
   case FieldEnvTexture:
      if (value.kind != ShaderParamValue::KindTexture)
         return FieldNone;
      if (field == FieldBaseTexture)
         baseTexture = TextureRef(value.text, TextureType::Mesh, false);
      else
         envTexture = TextureRef(value.text, TextureType::Mesh, true);
      return field;
   case FieldLineWidth:
   case FieldEnvContribution:
      if (value.kind != ShaderParamValue::KindFloat)
         return FieldNone;
      if (field == FieldLineWidth)
         lineWidth = value.floatValues[0];
      else
         envContribution = std::min(value.floatValues[0], 1.0f);
      return field;
   default:
      return FieldNone;
   }
}

bool ToonMaterial::get(ShaderParamValue& value, U32 nameHash, bool withLine) const
{
   const FieldRow* row = findRow(nameHash, withLine);
   if (!row)
      return false;
   ToonMaterial& self = const_cast<ToonMaterial&>(*this);
   if (const bool* flag = flagOf(self, row->field))
   {
      if (value.kind != ShaderParamValue::KindBool)
         return false;
      value.boolValue = *flag;
      return true;
   }
   if (const ColorF* color = colorOf(self, row->field))
      return getColor(*color, value);
   switch (row->field)
   {
   case FieldName:
      if (value.kind != ShaderParamValue::KindString)
         return false;
      value.text = name;
      return true;
   case FieldBaseTexture:
   case FieldEnvTexture:
      if (value.kind != ShaderParamValue::KindTexture)
         return false;
      value.text = textureName(row->field == FieldBaseTexture ? baseTexture : envTexture);
      return true;
   case FieldLineWidth:
   case FieldEnvContribution:
      if (value.kind != ShaderParamValue::KindFloat)
         return false;
      value.floatValues[0] = row->field == FieldLineWidth ? lineWidth : envContribution;
      return true;
   default:
      return false;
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
