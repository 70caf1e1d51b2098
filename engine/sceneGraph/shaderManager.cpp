// The shader manager: start and release, the current shader, the override
// stack, the shading mode and GL program creation.
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "console/console.h"
#include "dgl/glDispatch.h"
#include "dgl/glResourceListeners.h"
#include "platform/platformVideo.h"
#include "platform/platformWindow.h"
#include "sceneGraph/planarShadowShader.h"
#include "sceneGraph/sceneGraph.h"
#include "sceneGraph/shader.h"
#include "sceneGraph/toonShader.h"

namespace ShaderManager
{
namespace
{
struct ManagerState
{
   Shader* current = nullptr;
   /// The override stack, its top last (a vector keeps its room: a push in a frame allocates nothing).
   std::vector<Shader*> overrides;
   S32 shadingModeHint = 0;
   bool perFragmentAvailable = false;
   bool listenerRegistered = false;
   GLResourceListeners::Handle listener = 0;
   bool missingShaderMarking = false;
   LightManager* lightOverride = nullptr;
};

ManagerState gManager;

Shader* makeToonShader() { return new ToonShader; }

/// Run before the GL context goes: nothing of the toon family may outlive it.
void onZombify(void*) { ToonShader::terminateFamily(); }

/// Run once the context is back: the programs and class textures are made again.
void onResurrect(void*)
{
   if (!ToonShader::initFamily())
      Con::errorf("  ! Toon shader could not be rebuilt after the display change.");
   PlanarShadowShader::initFamily();
}

// ---- program creation ------------------------------------------------------------------

enum ProgramKinds : U32
{
   VertexRows = 1,
   FragmentRows = 2,
   BothRows = VertexRows | FragmentRows,
};

struct LimitRow
{
   const char* name;
   GLenum count;
   GLenum maximum;
   U32 kinds;
};

// The native limits reported for each program, in print order.
const LimitRow LimitRows[] = {
   {"instructions", GL_PROGRAM_NATIVE_INSTRUCTIONS_ARB, GL_MAX_PROGRAM_NATIVE_INSTRUCTIONS_ARB, BothRows},
   {"temporaries", GL_PROGRAM_NATIVE_TEMPORARIES_ARB, GL_MAX_PROGRAM_NATIVE_TEMPORARIES_ARB, BothRows},
   {"parameters", GL_PROGRAM_NATIVE_PARAMETERS_ARB, GL_MAX_PROGRAM_NATIVE_PARAMETERS_ARB, BothRows},
   {"attribs", GL_PROGRAM_NATIVE_ATTRIBS_ARB, GL_MAX_PROGRAM_NATIVE_ATTRIBS_ARB, BothRows},
   {"address registers", GL_PROGRAM_NATIVE_ADDRESS_REGISTERS_ARB, GL_MAX_PROGRAM_NATIVE_ADDRESS_REGISTERS_ARB,
    VertexRows},
   {"alu instructions", GL_PROGRAM_NATIVE_ALU_INSTRUCTIONS_ARB, GL_MAX_PROGRAM_NATIVE_ALU_INSTRUCTIONS_ARB,
    FragmentRows},
   {"tex instructions", GL_PROGRAM_NATIVE_TEX_INSTRUCTIONS_ARB, GL_MAX_PROGRAM_NATIVE_TEX_INSTRUCTIONS_ARB,
    FragmentRows},
   {"tex indirections", GL_PROGRAM_NATIVE_TEX_INDIRECTIONS_ARB, GL_MAX_PROGRAM_NATIVE_TEX_INDIRECTIONS_ARB,
    FragmentRows},
};

GLint programValue(U32 target, GLenum pname, GLint fallback)
{
   GLint value = fallback;
   GL::GetProgramivARB(target, pname, &value);
   return value;
}

/// Prints the native counts; true when the program is under the native limits.
bool reportNativeCounts(U32 target)
{
   const bool vertex = target == GL_VERTEX_PROGRAM_ARB;
   Con::printf("  > %s program counts:", vertex ? "Vertex" : "Fragment");
   const U32 kind = vertex ? VertexRows : FragmentRows;
   for (const LimitRow& row : LimitRows)
   {
      if (!(row.kinds & kind))
         continue;
      const GLint count = programValue(target, row.count, 0);
      const GLint maximum = programValue(target, row.maximum, 0);
      if (count > maximum)
         Con::errorf("     %s: %i/%i", row.name, count, maximum);
      else
         Con::printf("     %s: %i/%i", row.name, count, maximum);
   }
   return programValue(target, GL_PROGRAM_UNDER_NATIVE_LIMITS_ARB, GL_TRUE) != 0;
}

const char* programKind(U32 target) { return target == GL_VERTEX_PROGRAM_ARB ? "vertex" : "fragment"; }

/// The entry whose hash is that of the formatted name (at most 255
/// characters); null, with an error line naming the kind, when the table has none.
template <class Entry>
bool findFormatted(const Entry*& out, const Entry* table, const char* kind, const char* format, va_list args)
{
   char name[256];
   std::vsnprintf(name, sizeof(name), format, args);
   const U32 hash = programParameterHash(name);
   out = nullptr;
   for (const Entry* entry = table; entry && entry->hash && !out; ++entry)
      if (entry->hash == hash)
         out = entry;
   if (!out)
      Con::errorf("  ! Failed to find uniform %s %s.", kind, name);
   return out != nullptr;
}
} // namespace

// ---- start and release ---------------------------------------------------------------------

bool init()
{
   if (!ToonShader::initFamily())
      return false;
   PlanarShadowShader::initFamily();
   if (gManager.listenerRegistered)
      GLResourceListeners::remove(gManager.listener);
   GLResourceListener entry;
   entry.onZombify = onZombify;
   entry.onResurrect = onResurrect;
   gManager.listener = GLResourceListeners::add(entry);
   gManager.listenerRegistered = true;

   const char* preference = Con::getVariable("$pref::Video::shading");
   const bool perFragment = preference && *preference && std::atoi(preference) == 1 && gManager.perFragmentAvailable;
   gManager.shadingModeHint = perFragment ? 1 : 0;
   setToonShaderMaker(makeToonShader);
   return true;
}

void releaseAll()
{
   if (gManager.listenerRegistered)
      GLResourceListeners::remove(gManager.listener);
   gManager.listenerRegistered = false;
   gManager.current = nullptr;
   ToonShader::terminateFamily();
}

void installPlatformHooks()
{
   gInitShaderSystem = init;
   Video::releaseShaders = releaseAll;
}

// ---- current shader and the override stack ------------------------------------------------

void setCurrentShader(Shader* shader, S32 pass)
{
   Shader* previous = gManager.current;
   if (!shader)
   {
      if (previous)
         previous->deactivate();
      gManager.current = nullptr;
      return;
   }
   if (!previous)
      shader->activate();
   else if (previous->getTypeId() != shader->getTypeId())
   {
      previous->deactivate();
      shader->activate();
   }
   // apply still sees the previous shader as current: it skips state the same material already set.
   shader->apply(pass);
   gManager.current = shader;
}

Shader* getCurrentShader() { return gManager.current; }

void pushShader(Shader* shader) { gManager.overrides.push_back(shader); }

void popShader()
{
   if (!gManager.overrides.empty())
      gManager.overrides.pop_back();
}

Shader* getTopShader() { return gManager.overrides.empty() ? nullptr : gManager.overrides.back(); }

// ---- shading mode ---------------------------------------------------------------------------

S32 getShadingModeHint() { return gManager.shadingModeHint; }
void setShadingModeHint(S32 mode) { gManager.shadingModeHint = mode; }
bool isShadingModeAvailable(S32 mode) { return mode != 1 || gManager.perFragmentAvailable; }
void setPerFragmentAvailable(bool available) { gManager.perFragmentAvailable = available; }
bool isPerFragmentAvailable() { return gManager.perFragmentAvailable; }
bool isMissingShaderMarking() { return gManager.missingShaderMarking; }

// ---- GL programs ----------------------------------------------------------------------------

bool createProgram(GLProgram& program, U32 target, const char* text)
{
   GL::Enable(target);
   GLuint name = 0;
   GL::GenProgramsARB(1, &name);
   program.name = name;
   GL::BindProgramARB(target, name);
   const GLsizei length = GLsizei(text ? std::strlen(text) : 0);
   GL::ProgramStringARB(target, GL_PROGRAM_FORMAT_ASCII_ARB, length, text);

   GLint errorPosition = -1;
   GL::GetIntegerv(GL_PROGRAM_ERROR_POSITION_ARB, &errorPosition);
   if (errorPosition != -1)
   {
      const GLubyte* message = GL::GetString(GL_PROGRAM_ERROR_STRING_ARB);
      Con::errorf("  ! Failed to create %s program, error message:", programKind(target));
      Con::errorf("  ! (%i) %s", errorPosition, message ? reinterpret_cast<const char*>(message) : "");
   }
   else if (reportNativeCounts(target))
   {
      GL::Disable(target);
      return true;
   }
   else
      Con::errorf("  ! Failed to create %s program, program exceeds native limits.", programKind(target));

   deleteProgram(program.name);
   program.name = 0;
   GL::Disable(target);
   return false;
}

void deleteProgram(U32 name)
{
   const GLuint names[1] = {name};
   GL::DeleteProgramsARB(1, names);
}

bool findParameter(const ProgramParameter*& out, const ProgramParameter* table, const char* format, ...)
{
   va_list args;
   va_start(args, format);
   const bool found = findFormatted(out, table, "parameter", format, args);
   va_end(args);
   return found;
}

bool findSampler(const ProgramSampler*& out, const ProgramSampler* table, const char* format, ...)
{
   va_list args;
   va_start(args, format);
   const bool found = findFormatted(out, table, "sampler", format, args);
   va_end(args);
   return found;
}

// ---- lights -----------------------------------------------------------------------------

LightManager* getLightManager()
{
   if (gManager.lightOverride)
      return gManager.lightOverride;
   return gClientSceneGraph ? &gClientSceneGraph->getLightManager() : nullptr;
}
void setLightManager(LightManager* manager) { gManager.lightOverride = manager; }
} // namespace ShaderManager

// ---- script functions ---------------------------------------------------------------------

ConsoleFunction(isShadingModeSupported, bool, 2, 2, "(mode) Whether shading mode 0 or 1 can be used.")
{
   const S32 mode = std::atoi(argv[1]);
   return mode == 0 || (mode == 1 && ShaderManager::isPerFragmentAvailable());
}

ConsoleFunction(setShadingModeHint, void, 2, 2, "(mode) Uses shading mode 0 or 1 when it is supported.")
{
   const S32 mode = std::atoi(argv[1]);
   if (mode == 0 || (mode == 1 && ShaderManager::isPerFragmentAvailable()))
      ShaderManager::setShadingModeHint(mode);
}

ConsoleFunction(getShadingModeHint, S32, 0, 0, "() The shading mode in use.")
{
   return ShaderManager::getShadingModeHint();
}

ConsoleFunction(pushLightCountShader, void, 0, 0, "() Not available.")
{
   Con::errorf("Light count shader not available.");
}

ConsoleFunction(pushMeshShader, void, 0, 0, "() Not available.") { Con::errorf("Mesh shader not available."); }

ConsoleFunction(popShader, void, 0, 0, "() Removes the top override shader.") { ShaderManager::popShader(); }

ConsoleFunction(toggleMissingShaderMarking, void, 0, 0, "() Flips the missing-shader marking switch.")
{
   ShaderManager::gManager.missingShaderMarking = !ShaderManager::gManager.missingShaderMarking;
}
