#include "sceneGraph/shader.h"

#include <cstring>
#include <strings.h>

ShaderParam ShaderParam::makeBool(bool value)
{
   ShaderParam p;
   p.type = ParamBool;
   p.boolValue = value;
   return p;
}

ShaderParam ShaderParam::makeInt(S32 value)
{
   ShaderParam p;
   p.type = ParamInt;
   p.intValue = value;
   return p;
}

ShaderParam ShaderParam::makeFloat(F32 value)
{
   ShaderParam p;
   p.type = ParamFloat;
   p.floatValues[0] = value;
   return p;
}

ShaderParam ShaderParam::makeFloat3(F32 x, F32 y, F32 z)
{
   ShaderParam p;
   p.type = ParamFloat3;
   p.floatValues[0] = x;
   p.floatValues[1] = y;
   p.floatValues[2] = z;
   return p;
}

ShaderParam ShaderParam::makeTexture(const char* name)
{
   ShaderParam p;
   p.type = ParamTexture;
   p.text = name;
   return p;
}

ShaderParam ShaderParam::makeString(const char* text)
{
   ShaderParam p;
   p.type = ParamString;
   p.text = text;
   return p;
}

const ToonShaderSettings::Known ToonShaderSettings::KnownParameters[] = {
   {"name", ShaderParam::ParamString},       {"baseTexture", ShaderParam::ParamTexture},
   {"redColor", ShaderParam::ParamFloat3},   {"greenColor", ShaderParam::ParamFloat3},
   {"blueColor", ShaderParam::ParamFloat3},  {"envTexture", ShaderParam::ParamTexture},
   {"envContribution", ShaderParam::ParamFloat}, {"useVertexColors", ShaderParam::ParamBool},
   {"useBlending", ShaderParam::ParamBool},  {"useAlphaTest", ShaderParam::ParamBool},
   {"crapShader", ShaderParam::ParamBool},   {"lineColor", ShaderParam::ParamFloat3},
   {"lineWidth", ShaderParam::ParamFloat},   {"lineOn", ShaderParam::ParamBool},
};
const U32 ToonShaderSettings::KnownParameterCount = sizeof(KnownParameters) / sizeof(KnownParameters[0]);

ToonShaderSettings::ToonShaderSettings()
{
   for (const Known& known : KnownParameters)
   {
      Value value;
      value.name = known.name;
      value.type = known.type;
      mValues.push_back(value);
   }
}

void ToonShaderSettings::setParameter(U32 nameHash, const ShaderParam& param)
{
   for (Value& value : mValues)
   {
      if (ShaderManager::hashName(value.name) != nameHash || value.type != param.type)
         continue;
      value.set = true;
      value.boolValue = param.boolValue;
      value.intValue = param.intValue;
      std::memcpy(value.floatValues, param.floatValues, sizeof(value.floatValues));
      value.text = param.text ? param.text : "";
      return;
   }
}

const ToonShaderSettings::Value* ToonShaderSettings::find(const char* name) const
{
   for (const Value& value : mValues)
      if (strcasecmp(value.name, name) == 0)
         return &value;
   return nullptr;
}

namespace ShaderManager
{
namespace
{
Shader* makeSettings() { return new ToonShaderSettings; }
ToonShaderMaker gToonMaker = makeSettings;
} // namespace

U32 hashName(const char* name)
{
   U32 h = 0;
   for (const char* c = name; c && *c; c++)
   {
      const char ch = (*c >= 'A' && *c <= 'Z') ? char(*c - 'A' + 'a') : *c;
      h = 31 * h + U32(S32(ch));
   }
   return h;
}

Shader* createToonShader() { return gToonMaker(); }

ToonShaderMaker setToonShaderMaker(ToonShaderMaker maker)
{
   const ToonShaderMaker previous = gToonMaker == makeSettings ? nullptr : gToonMaker;
   gToonMaker = maker ? maker : makeSettings;
   return previous;
}
} // namespace ShaderManager
