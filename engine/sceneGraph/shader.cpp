/*
 * Holds typed shader parameter values, the toon shader's table of settings, and the name hashing
 * and creation hook around them. A parameter arrives as a name hash plus a tagged value; the hash
 * is looked up among the known names, and the resulting index selects the stored value. This works
 * because the stored values and the hash list both follow the order of KnownParameters. Shader
 * creation goes through a replaceable function pointer that starts out making plain settings
 * objects.
 */
#include "sceneGraph/shader.h"

#include <cstring>
#include <strings.h>

ShaderParamValue ShaderParamValue::makeBool(bool value)
{
   ShaderParamValue p;
   p.kind = KindBool;
   p.boolValue = value;
   return p;
}

ShaderParamValue ShaderParamValue::makeInt(S32 value)
{
   ShaderParamValue p;
   p.kind = KindInt;
   p.intValue = value;
   return p;
}

ShaderParamValue ShaderParamValue::makeFloat(F32 value)
{
   ShaderParamValue p;
   p.kind = KindFloat;
   p.floatValues[0] = value;
   return p;
}

ShaderParamValue ShaderParamValue::makeFloat3(F32 x, F32 y, F32 z)
{
   ShaderParamValue p;
   p.kind = KindFloat3;
   p.floatValues[0] = x;
   p.floatValues[1] = y;
   p.floatValues[2] = z;
   return p;
}

ShaderParamValue ShaderParamValue::makeFloat4(F32 x, F32 y, F32 z, F32 w)
{
   ShaderParamValue p = makeFloat3(x, y, z);
   // Replaces the KindFloat3 tag set by makeFloat3; with the old tag, lookups would match the
   // wrong kind.
   p.kind = KindFloat4;
   p.floatValues[3] = w;
   return p;
}

// Makes an empty value to pass to getParameter, which reads the kind before filling in the rest.
ShaderParamValue ShaderParamValue::ofKind(Kind kind)
{
   ShaderParamValue p;
   p.kind = kind;
   return p;
}

ShaderParamValue ShaderParamValue::makeTexture(const char* name)
{
   ShaderParamValue p;
   p.kind = KindTexture;
   // Keeps the pointer, not a copy, so the name must outlive this value. setParameter makes the
   // lasting copy.
   p.text = name;
   return p;
}

ShaderParamValue ShaderParamValue::makeString(const char* text)
{
   ShaderParamValue p;
   p.kind = KindString;
   p.text = text;
   return p;
}

const ToonShaderSettings::Known ToonShaderSettings::KnownParameters[] = {
   {"name", ShaderParamValue::KindString},       {"baseTexture", ShaderParamValue::KindTexture},
   {"redColor", ShaderParamValue::KindFloat3},   {"greenColor", ShaderParamValue::KindFloat3},
   {"blueColor", ShaderParamValue::KindFloat3},  {"envTexture", ShaderParamValue::KindTexture},
   {"envContribution", ShaderParamValue::KindFloat}, {"useVertexColors", ShaderParamValue::KindBool},
   {"useBlending", ShaderParamValue::KindBool},  {"useAlphaTest", ShaderParamValue::KindBool},
   {"crapShader", ShaderParamValue::KindBool},   {"lineColor", ShaderParamValue::KindFloat3},
   {"lineWidth", ShaderParamValue::KindFloat},   {"lineOn", ShaderParamValue::KindBool},
};
const U32 ToonShaderSettings::KnownParameterCount = sizeof(KnownParameters) / sizeof(KnownParameters[0]);

// Creates one unset entry per known parameter in table order, so an index found by hash also fits
// mValues.
ToonShaderSettings::ToonShaderSettings()
{
   for (const Known& known : KnownParameters)
   {
      Value value;
      value.name = known.name;
      value.kind = known.kind;
      mValues.push_back(value);
   }
}

U32 ToonShaderSettings::getTypeId() const
{
   static const U32 id = ShaderManager::hashName("ToonShaderSettings");
   return id;
}

void ShaderParameterNames::add(const char* name) { mHashes.push_back(ShaderManager::hashName(name)); }

// Returns the first match, so if two names shared a hash the later one could not be reached.
S32 ShaderParameterNames::find(U32 nameHash) const
{
   for (U32 i = 0; i < mHashes.size(); i++)
      if (mHashes[i] == nameHash)
         return S32(i);
   return NotFound;
}

namespace
{
/// The position in values (which follow KnownParameters) of the known
/// parameter a (hash, kind) pair names, or NotFound.
S32 knownIndex(const std::vector<ToonShaderSettings::Value>& values, U32 nameHash, ShaderParamValue::Kind kind)
{
   static const ShaderParameterNames names(ToonShaderSettings::KnownParameters);
   const S32 at = names.find(nameHash);
   // A known name with a different kind counts as not found, so a float cannot overwrite a colour,
   // for example.
   return at != ShaderParameterNames::NotFound && values[size_t(at)].kind == kind ? at : ShaderParameterNames::NotFound;
}
} // namespace

// Unknown names and mismatched kinds are ignored without notice. Null text is stored as an empty
// string.
void ToonShaderSettings::setParameter(U32 nameHash, const ShaderParamValue& param)
{
   const S32 at = knownIndex(mValues, nameHash, param.kind);
   if (at == ShaderParameterNames::NotFound)
      return;
   Value& value = mValues[size_t(at)];
   value.set = true;
   value.boolValue = param.boolValue;
   value.intValue = param.intValue;
   std::memcpy(value.floatValues, param.floatValues, sizeof(value.floatValues));
   value.text = param.text ? param.text : "";
}

// param.kind is an input and must be set by the caller. True means the parameter is known, not
// that it was set; an unset one returns null text. Returned text points into this object and is
// valid until the parameter is set again or the object is destroyed.
bool ToonShaderSettings::getParameter(ShaderParamValue& param, U32 nameHash) const
{
   const S32 at = knownIndex(mValues, nameHash, param.kind);
   if (at == ShaderParameterNames::NotFound)
      return false;
   const Value& value = mValues[size_t(at)];
   param.boolValue = value.boolValue;
   param.intValue = value.intValue;
   std::memcpy(param.floatValues, value.floatValues, sizeof(param.floatValues));
   param.text = value.set ? value.text.c_str() : nullptr;
   return true;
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

namespace
{
// Computes h = 31 * h + character, wrapping at 32 bits. "Ab" gives 31 * 97 + 98 = 3105 with
// LowerCase and 31 * 65 + 98 = 2113 without. Null and empty names both give 0.
template <bool LowerCase> U32 hashBytes(const char* name)
{
   U32 h = 0;
   for (const char* c = name; c && *c; c++)
   {
      S32 ch = S32(*c);
      // Folds ASCII letters only, independent of the locale.
      if (LowerCase && ch >= 'A' && ch <= 'Z')
         ch += 'a' - 'A';
      h = 31 * h + U32(ch);
   }
   return h;
}
} // namespace

// The two hashes differ for names with capitals, so a value from one must not be looked up among
// values from the other.
U32 hashName(const char* name) { return hashBytes<true>(name); }
U32 programParameterHash(const char* name) { return hashBytes<false>(name); }

Shader* createToonShader() { return gToonMaker(); }

ToonShaderMaker setToonShaderMaker(ToonShaderMaker maker)
{
   // The built-in maker is reported as null, and null installs it again below, so passing the
   // returned value back restores the former state.
   const ToonShaderMaker previous = gToonMaker == makeSettings ? nullptr : gToonMaker;
   gToonMaker = maker ? maker : makeSettings;
   return previous;
}
} // namespace ShaderManager
