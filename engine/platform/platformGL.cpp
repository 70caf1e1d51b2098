// The GL capability record, the required-feature check and the capability report.
#include "platform/platformGL.h"

#include "console/console.h"
#include "platform/platform.h"

// Starts with every flag false and every limit 0, so a capability reads as absent until the record
// is filled.
GLCapabilities gGLCapabilities = {};

namespace
{
/// One capability: its flag, the extensions that set it and its report line
/// (rows in report order; rows without a line are not reported).
struct CapabilityRow
{
   // A pointer to a member of GLCapabilities, applied as caps.*row.flag, so one loop can set or
   // print every capability without naming the fields.
   bool GLCapabilities::*flag;
   const char* extension;
   // Null when the capability has a single name; otherwise either extension is enough to set the
   // flag.
   const char* altExtension;
   // Used as a format string for the multitexture and anisotropicFilter rows and as plain text for
   // the others. A new line with a placeholder needs its own branch in printCapabilityLine.
   const char* reportLine;
};

// A GLCapabilities flag without a row here stays false after fillCapabilities, as
// vertexBufferRelease does. The swapControl row has no report line: its flag is set, but neither
// list prints it.
const CapabilityRow CapabilityTable[] = {
   {&GLCapabilities::vertexBufferObject, "GL_ARB_vertex_buffer_object", nullptr, "ARB_vertex_buffer_object"},
   {&GLCapabilities::multitexture, "GL_ARB_multitexture", nullptr, "ARB_multitexture (Max Texture Units: %d)"},
   {&GLCapabilities::textureCompression, "GL_ARB_texture_compression", nullptr, "ARB_texture_compression"},
   {&GLCapabilities::textureEnvCombine, "GL_ARB_texture_env_combine", nullptr, "ARB_texture_env_combine"},
   {&GLCapabilities::textureEnvAdd, "GL_ARB_texture_env_add", nullptr, "ARB_texture_env_add"},
   {&GLCapabilities::textureEnvDot3, "GL_ARB_texture_env_dot3", nullptr, "ARB_texture_env_dot3"},
   {&GLCapabilities::vertexProgram, "GL_ARB_vertex_program", nullptr, "ARB_vertex_program"},
   {&GLCapabilities::fragmentProgram, "GL_ARB_fragment_program", nullptr, "ARB_fragment_program"},
   {&GLCapabilities::shaderObjects, "GL_ARB_shader_objects", nullptr, "ARB_shader_objects"},
   {&GLCapabilities::vertexShader, "GL_ARB_vertex_shader", nullptr, "ARB_vertex_shader"},
   {&GLCapabilities::fragmentShader, "GL_ARB_fragment_shader", nullptr, "ARB_fragment_shader"},
   {&GLCapabilities::shadingLanguage100, "GL_ARB_shading_language_100", nullptr, "ARB_shading_language_100"},
   {&GLCapabilities::textureCubeMap, "GL_ARB_texture_cube_map", nullptr, "ARB_texture_cube_map"},
   {&GLCapabilities::multisample, "GL_ARB_multisample", nullptr, "ARB_multisample"},
   {&GLCapabilities::compiledVertexArray, "GL_EXT_compiled_vertex_array", nullptr, "EXT_compiled_vertex_array"},
   {&GLCapabilities::fogCoord, "GL_EXT_fog_coord", nullptr, "EXT_fog_coord"},
   {&GLCapabilities::anisotropicFilter, "GL_EXT_texture_filter_anisotropic", nullptr,
    "EXT_texture_filter_anisotropic (Max anisotropy: %f)"},
   {&GLCapabilities::textureEdgeClamp, "GL_EXT_texture_edge_clamp", "GL_SGIS_texture_edge_clamp",
    "EXT_texture_edge_clamp"},
   {&GLCapabilities::textureCompressionS3TC, "GL_EXT_texture_compression_s3tc", nullptr,
    "EXT_texture_compression_s3tc"},
   {&GLCapabilities::palettedTexture, "GL_EXT_paletted_texture", nullptr, "EXT_paletted_texture"},
   {&GLCapabilities::blendColor, "GL_EXT_blend_color", nullptr, "EXT_blend_color"},
   {&GLCapabilities::blendMinmax, "GL_EXT_blend_minmax", nullptr, "EXT_blend_minmax"},
   {&GLCapabilities::blendSubtract, "GL_EXT_blend_subtract", nullptr, "EXT_blend_subtract"},
   {&GLCapabilities::packedPixels, "GL_EXT_packed_pixels", nullptr, "EXT_packed_pixels"},
   {&GLCapabilities::vertexArrayRange, "GL_NV_vertex_array_range", nullptr, "NV_vertex_array_range"},
   {&GLCapabilities::textureCompressionFXT1, "GL_3DFX_texture_compression_FXT1", nullptr,
    "3DFX_texture_compression_FXT1"},
   {&GLCapabilities::swapControl, "GLX_SGI_swap_control", nullptr, nullptr},
};

/// The extensions the engine cannot run without, in checking order.
struct RequirementRow
{
   const char* extension;
   const char* altExtension;
   // Returned to the caller as it stands, so it carries its own indentation and marker.
   const char* message;
};

// Only the first missing row is reported, so the order decides which message appears when several
// extensions are absent.
const RequirementRow RequirementTable[] = {
   {"GL_ARB_multitexture", nullptr, "  ! Missing OpenGL extension ARB_multitexture."},
   {"GL_ARB_texture_env_combine", nullptr, "  ! Missing OpenGL extension ARB_texture_env_combine."},
   {"GL_ARB_texture_env_dot3", nullptr, "  ! Missing OpenGL extension ARB_texture_env_dot3."},
   {"GL_ARB_texture_compression", nullptr, "  ! Missing OpenGL extension ARB_texture_compression."},
   {"GL_EXT_texture_compression_s3tc", nullptr, "  ! Missing OpenGL extensions EXT_texture_compression_s3tc."},
   {"GL_EXT_blend_minmax", nullptr, "  ! Missing OpenGL extension EXT_blend_minmax."},
   {"GL_EXT_blend_subtract", nullptr, "  ! Missing OpenGL extension EXT_blend_subtract."},
   {"GL_EXT_blend_color", nullptr, "  ! Missing OpenGL extension EXT_blend_color."},
   {"GL_EXT_texture_edge_clamp", "GL_SGIS_texture_edge_clamp",
    "  ! Missing OpenGL extension (EXT/SGIS)_texture_edge_clamp."},
};

/// A capability a renderer offers but cannot afford: cleared when the
/// renderer's name starts with the prefix (and, for multisampledOnly, in a
/// multisampled mode).
struct DriverLimitRow
{
   // Compared over its own length only, so a renderer text that goes on after the prefix, with a
   // version for instance, still matches.
   const char* rendererPrefix;
   bool multisampledOnly;
   bool GLCapabilities::*flag;
   const char* message;
};

const DriverLimitRow DriverLimitTable[] = {
   // Mesa's llvmpipe filters anisotropically by walking the whole pixel
   // footprint; in a multisampled mode the footprint of a face seen nearly
   // edge-on (a walking character's limb) has no bound, and one draw can take
   // minutes. Unfiltered, the same frame takes milliseconds.
   {"llvmpipe", true, &GLCapabilities::anisotropicFilter,
    "  > Anisotropic filtering is left off: this software renderer cannot afford it with multisampling."},
};

// The second name is queried only when the first is not offered. A driver with just
// GL_SGIS_texture_edge_clamp therefore still counts as having edge clamping.
bool hasEither(GLExtensionQuery query, const char* name, const char* alt)
{
   return query(name) || (alt && query(alt));
}
} // namespace

// Tests the version first and then the table, stopping at the first failure. The message returned
// is a string literal, so the caller does not free it.
const char* GLCheck::findMissingRequirement(S32 major, S32 minor, GLExtensionQuery hasExtension)
{
   // The minor number counts only for major version 1: 1.1 is refused, while 1.2 and 2.0 pass.
   if (major < 1 || (major == 1 && minor < 2))
      return "  ! OpenGL version be at least 1.2.";
   for (const RequirementRow& row : RequirementTable)
      if (!hasEither(hasExtension, row.extension, row.altExtension))
         return row.message;
   return nullptr;
}

// Sets only the flags and a minimum texture unit count. maxAnisotropy, the real maxTextureUnits
// and maxLights have to be filled in after this call, because it wipes them.
void GLCheck::fillCapabilities(GLCapabilities& caps, GLExtensionQuery hasExtension)
{
   // Resets the whole record, so nothing found for an earlier mode survives, including fields that
   // have no table row.
   caps = GLCapabilities{};
   for (const CapabilityRow& row : CapabilityTable)
      caps.*row.flag = hasEither(hasExtension, row.extension, row.altExtension);
   caps.maxTextureUnits = 1;
}

// Has to run after fillCapabilities, which would set the cleared flags again. For example, a
// renderer text starting with "llvmpipe" loses anisotropicFilter in a multisampled mode and keeps
// it in any other, since that row is marked multisampledOnly.
void GLCheck::applyDriverLimits(GLCapabilities& caps, const char* renderer, bool multisampled)
{
   if (!renderer)
      return;
   // The flag is tested first, so the message is printed only when something is really switched
   // off; a second call on the same record prints nothing.
   for (const DriverLimitRow& row : DriverLimitTable)
      if (caps.*row.flag && dStrncmp(renderer, row.rendererPrefix, dStrlen(row.rendererPrefix)) == 0 &&
          (multisampled || !row.multisampledOnly))
      {
         caps.*row.flag = false;
         Con::printf("%s", row.message);
      }
}

// Builds one report line. The caller has to skip rows whose reportLine is null, as it is used here
// without a test.
static void printCapabilityLine(bool warning, const GLCapabilities& caps, const CapabilityRow& row)
{
   // Large enough for the five leading spaces and a full text buffer: 5 + 127 characters and the
   // terminator make 133.
   char line[160];
   char text[128];
   // Comparing member pointers identifies the row, so these two branches keep working when the
   // table is reordered.
   if (row.flag == &GLCapabilities::multitexture)
      dSprintf(text, sizeof(text), row.reportLine, caps.maxTextureUnits);
   else if (row.flag == &GLCapabilities::anisotropicFilter)
      dSprintf(text, sizeof(text), row.reportLine, caps.maxAnisotropy);
   else
      dStrcpyBounded(text, sizeof(text), row.reportLine);
   dSprintf(line, sizeof(line), "     %s", text);
   if (warning)
      Con::warnf("%s", line);
   else
      Con::printf("%s", line);
}

// Walks the table twice so that the enabled lines form one block and the disabled ones another,
// each in table order. The limits must be in caps by now, since the multitexture and anisotropy
// lines show them; a disabled capability prints its limit too.
void GLCheck::printCapabilities(const GLCapabilities& caps)
{
   Con::printf("  > Enabled extensions:");
   for (const CapabilityRow& row : CapabilityTable)
      if (row.reportLine && caps.*row.flag)
         printCapabilityLine(false, caps, row);
   Con::warnf("  > Disabled extensions:");
   for (const CapabilityRow& row : CapabilityTable)
      if (row.reportLine && !(caps.*row.flag))
         printCapabilityLine(true, caps, row);
}
