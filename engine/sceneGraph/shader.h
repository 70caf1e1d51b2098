// Shaders: how a shape primitive is drawn, and the manager that switches them.
//
// Concepts:
// - Shader: the GL set-up for one kind of surface. The renderer asks it for
//   its pass count and calls ShaderManager::setCurrentShader(shader, pass)
//   for every pass; shaders of one class share the state their activate
//   sets, so switching between two of them only costs apply.
// - Parameters are addressed by ShaderManager::hashName of their name (case
//   is ignored) and carry a kind; a shader keeps the pairs it knows and
//   ignores every other one. A value is only lent for the call. A shader
//   hashes its own names once (ShaderParameterNames), never per lookup.
// - The override stack (pushShader / popShader) forces its top shader on
//   every primitive while it is not empty (planar shadows use it).
// - The shading-mode hint picks fixed-function (0) or per-fragment (1) toon
//   shading; 1 is only taken when the per-fragment shader could be built.
// - GL programs (createProgram) come with a parameter table and, for
//   fragment programs, a sampler table; their names are hashed case-sensitively
//   (programParameterHash) and looked up with findParameter / findSampler.
// - The families (toon, planar shadow) start with ShaderManager::init once a
//   GL context exists and stop with releaseAll. Around a video-mode change
//   the toon family is terminated before the context goes and built again
//   after it is back (a GL resource listener), so its programs survive.
// - Toon shaders are made through ShaderManager::createToonShader, whose
//   maker can be replaced: before init it gives ToonShaderSettings (keeps the
//   values, draws nothing), init installs the real ToonShader (toonShader.h),
//   tests install recording shaders.
//
// Rules: main thread only; GL must be current for anything that draws.
#pragma once

#include <string>
#include <vector>

#include "platform/types.h"

class LightManager;

/// A parameter value; the kinds are part of the shape file's shader block.
struct ShaderParamValue
{
   enum Kind : S32
   {
      KindBool = 0,
      KindInt = 1,
      KindFloat = 2,
      KindFloat3 = 4,   ///< a colour's red, green, blue (alpha becomes 1)
      KindFloat4 = 7,   ///< red, green, blue, alpha
      KindTexture = 8,  ///< a texture file path; on get, the texture's name or null
      KindString = 9,   ///< on get, the interned string
   };

   Kind kind = KindBool;
   bool boolValue = false;
   S32 intValue = 0;
   F32 floatValues[4] = {};
   const char* text = nullptr; ///< KindTexture and KindString

   static ShaderParamValue makeBool(bool value);
   static ShaderParamValue makeInt(S32 value);
   static ShaderParamValue makeFloat(F32 value);
   static ShaderParamValue makeFloat3(F32 x, F32 y, F32 z);
   static ShaderParamValue makeFloat4(F32 x, F32 y, F32 z, F32 w);
   static ShaderParamValue makeTexture(const char* name);
   static ShaderParamValue makeString(const char* text);
   /// An empty value of a kind, for getParameter.
   static ShaderParamValue ofKind(Kind kind);
};

class Shader
{
public:
   virtual ~Shader() = default;
   /// A new shader with the same settings (the caller owns it), or null.
   virtual Shader* clone() const = 0;
   /// The class name ("ToonShader", "PlanarShadowShader", ...).
   virtual const char* getName() const = 0;
   /// ShaderManager::hashName of the class name.
   virtual U32 getTypeId() const = 0;
   /// How many times each primitive is drawn with this shader (1 to 3).
   virtual U32 getPassCount() const = 0;
   /// The GL state every shader of this class shares.
   virtual void activate() = 0;
   /// This instance's state for one pass.
   virtual void apply(S32 pass) = 0;
   /// Undoes activate.
   virtual void deactivate() = 0;
   /// Stores the parameter whose hash and kind the shader knows; ignores any other.
   virtual void setParameter(U32 nameHash, const ShaderParamValue& value) = 0;
   /// Fills value when the shader has a parameter of that name and of value's kind.
   virtual bool getParameter(ShaderParamValue& value, U32 nameHash) const = 0;
};

/// A shader's parameter names, each hashed once (ShaderManager::hashName),
/// so that finding the name a setParameter or getParameter hash stands for
/// compares numbers only; drawing sets parameters on every primitive.
/// A name's handle is its position in the list it was made from.
class ShaderParameterNames
{
public:
   static constexpr S32 NotFound = -1;

   /// The names rows[i].name, in order.
   template <class Row, size_t N> explicit ShaderParameterNames(const Row (&rows)[N])
   {
      mHashes.reserve(N);
      for (const Row& row : rows)
         add(row.name);
   }
   /// The handle of the first name whose hash is nameHash, or NotFound.
   S32 find(U32 nameHash) const;
   U32 size() const { return U32(mHashes.size()); }

private:
   void add(const char* name);
   std::vector<U32> mHashes;
};

/// The settings of a toon shader: the known parameters with their values.
/// It stands in for the GL toon shader until the shader system starts.
class ToonShaderSettings : public Shader
{
public:
   struct Known
   {
      const char* name;
      ShaderParamValue::Kind kind;
   };
   /// The toon shader's parameters (the per-fragment form adds the line ones).
   static const Known KnownParameters[];
   static const U32 KnownParameterCount;

   struct Value
   {
      const char* name;
      ShaderParamValue::Kind kind;
      bool set = false;
      bool boolValue = false;
      S32 intValue = 0;
      F32 floatValues[4] = {};
      std::string text;
   };

   ToonShaderSettings();
   Shader* clone() const override { return new ToonShaderSettings(*this); }
   const char* getName() const override { return "ToonShaderSettings"; }
   U32 getTypeId() const override;
   U32 getPassCount() const override { return 1; }
   void activate() override {}
   void apply(S32) override {}
   void deactivate() override {}
   void setParameter(U32 nameHash, const ShaderParamValue& value) override;
   bool getParameter(ShaderParamValue& value, U32 nameHash) const override;

   /// The value of a known parameter (by name, case ignored), or null.
   const Value* find(const char* name) const;
   const std::vector<Value>& values() const { return mValues; }

private:
   std::vector<Value> mValues;
};

/// A GL program: its GL name, 0 when absent.
struct GLProgram
{
   U32 name = 0;
};

/// One row of a program's parameter table; a hash of 0 ends the table.
struct ProgramParameter
{
   U32 hash;
   U32 target; ///< GL_VERTEX_PROGRAM_ARB or GL_FRAGMENT_PROGRAM_ARB
   U32 index;  ///< the program-local parameter
};

/// One row of a fragment program's sampler table; a hash of 0 ends the table.
struct ProgramSampler
{
   U32 hash;
   U32 unit; ///< GL_TEXTURE0 + n
};

namespace ShaderManager
{
/// h = 31 h + c over the signed bytes, capitals taken as lower case.
U32 hashName(const char* name);
/// The same without lower-casing: the hash of program parameter and sampler names.
U32 programParameterHash(const char* name);

typedef Shader* (*ToonShaderMaker)();
/// A toon shader with its default settings, from the installed maker.
Shader* createToonShader();
/// Installs a maker (none restores the default); returns the previous one.
ToonShaderMaker setToonShaderMaker(ToonShaderMaker maker);

// ---- start and release --------------------------------------------------------------
/// Starts the toon and planar shadow families, registers their GL listener
/// pair and reads "$pref::Video::shading"; false when the fixed-function
/// toon shader cannot be built.
bool init();
/// Removes the listener and terminates the toon families.
void releaseAll();
/// Fills the platform's start-up and device-shutdown hooks with init and releaseAll.
void installPlatformHooks();

// ---- current shader and the override stack ----------------------------------------------
/// Null deactivates the current shader; otherwise activates the new one when
/// its class differs from the current one's, then applies the pass.
void setCurrentShader(Shader* shader, S32 pass);
Shader* getCurrentShader();
void pushShader(Shader* shader);
/// Removes the top entry; nothing when the stack is empty.
void popShader();
/// The top entry, or null.
Shader* getTopShader();

// ---- shading mode -------------------------------------------------------------------------
S32 getShadingModeHint();
/// Stores the hint as it is (the script function checks support first).
void setShadingModeHint(S32 mode);
/// True for any mode but 1; for 1, whether the per-fragment shader is available.
bool isShadingModeAvailable(S32 mode);
void setPerFragmentAvailable(bool available);
bool isPerFragmentAvailable();
bool isMissingShaderMarking();

// ---- GL programs -------------------------------------------------------------------------
/// Compiles text for target into program, reporting errors and the native
/// counts; on failure program.name is 0 and the result false.
bool createProgram(GLProgram& program, U32 target, const char* text);
void deleteProgram(U32 name);
/// The entry of the formatted name; null (with an error line) and false when absent.
bool findParameter(const ProgramParameter*& out, const ProgramParameter* table, const char* format, ...);
bool findSampler(const ProgramSampler*& out, const ProgramSampler* table, const char* format, ...);

// ---- lights -----------------------------------------------------------------------------
/// The light manager the toon shaders read: the one set here, else the client scene graph's.
LightManager* getLightManager();
/// Overrides getLightManager (tests); null goes back to the client scene graph's.
void setLightManager(LightManager* manager);
} // namespace ShaderManager
