// Shaders as the rest of the engine sees them: an abstract Shader set up by
// named parameters, the tagged parameter value, and the parameter-name hash.
//
// Rules:
// - A parameter is addressed by ShaderManager::hashName of its name (case is
//   ignored) and carries a type code; a shader sets the parameters whose hash
//   and type it knows and ignores every other one.
// - A parameter value is only lent for the call: a shader copies what it keeps.
// - Toon shaders are made through ShaderManager::createToonShader, whose maker
//   can be replaced (the GL toon shader installs itself there; tests install
//   recording shaders). The default maker gives a ToonShaderSettings, which
//   keeps the values of the toon parameters and draws nothing.
#pragma once

#include <string>
#include <vector>

#include "platform/types.h"

/// A parameter value; the codes are part of the shape file's shader block.
struct ShaderParam
{
   enum Type : U32
   {
      ParamBool = 0,
      ParamInt = 1,
      ParamFloat = 2,
      ParamFloat3 = 4,
      ParamFloat4 = 7,
      ParamTexture = 8, ///< a texture file name
      ParamString = 9,
   };

   Type type = ParamBool;
   bool boolValue = false;
   S32 intValue = 0;
   F32 floatValues[4] = {};
   const char* text = nullptr; ///< ParamTexture and ParamString

   static ShaderParam makeBool(bool value);
   static ShaderParam makeInt(S32 value);
   static ShaderParam makeFloat(F32 value);
   static ShaderParam makeFloat3(F32 x, F32 y, F32 z);
   static ShaderParam makeTexture(const char* name);
   static ShaderParam makeString(const char* text);
};

class Shader
{
public:
   virtual ~Shader() = default;
   /// A new shader with the same settings.
   virtual Shader* clone() const = 0;
   virtual U32 getPassCount() const = 0;
   /// Sets the parameter whose hash and type code the shader knows; ignores any other.
   virtual void setParameter(U32 nameHash, const ShaderParam& param) = 0;
};

/// The settings of a toon shader: the known parameters with their values.
/// It stands in for the GL toon shader until one is installed.
class ToonShaderSettings : public Shader
{
public:
   struct Known
   {
      const char* name;
      ShaderParam::Type type;
   };
   /// The toon shader's parameters (the per-fragment form adds the line ones).
   static const Known KnownParameters[];
   static const U32 KnownParameterCount;

   struct Value
   {
      const char* name;
      ShaderParam::Type type;
      bool set = false;
      bool boolValue = false;
      S32 intValue = 0;
      F32 floatValues[4] = {};
      std::string text;
   };

   ToonShaderSettings();
   Shader* clone() const override { return new ToonShaderSettings(*this); }
   U32 getPassCount() const override { return 1; }
   void setParameter(U32 nameHash, const ShaderParam& param) override;

   /// The value of a known parameter (by name, case ignored), or null.
   const Value* find(const char* name) const;
   const std::vector<Value>& values() const { return mValues; }

private:
   std::vector<Value> mValues;
};

namespace ShaderManager
{
/// h = 31 h + c over the characters, capitals taken as lower case.
U32 hashName(const char* name);

typedef Shader* (*ToonShaderMaker)();
/// A toon shader with its default settings, from the installed maker.
Shader* createToonShader();
/// Installs a maker (none restores the default); returns the previous one.
ToonShaderMaker setToonShaderMaker(ToonShaderMaker maker);
} // namespace ShaderManager
