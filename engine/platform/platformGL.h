// The GL capability record: what the current OpenGL driver offers, less what
// its renderer cannot afford in the mode (GLCheck::applyDriverLimits). The
// start-up check (Platform::initOpenGLExtensions) clears and refills it after
// every mode change; the renderer consults it everywhere.
#pragma once

#include "platform/types.h"

struct GLCapabilities
{
   bool multitexture;
   bool blendColor;
   bool blendMinmax;
   bool blendSubtract;
   bool packedPixels;
   bool textureEnvAdd;
   bool compiledVertexArray;
   bool textureEnvCombine;
   bool textureEnvDot3;
   bool vertexArrayRange;
   bool fogCoord;
   bool textureEdgeClamp;
   bool textureCompression;
   bool textureCompressionS3TC;
   bool textureCompressionFXT1;
   bool anisotropicFilter;
   bool palettedTexture;
   bool vertexBufferRelease; ///< never set on this platform
   bool swapControl;
   bool vertexBufferObject;
   bool vertexProgram;
   bool fragmentProgram;
   bool shaderObjects;
   bool vertexShader;
   bool fragmentShader;
   bool shadingLanguage100;
   bool textureCubeMap;
   bool multisample;
   F32 maxAnisotropy;
   S32 maxTextureUnits;
   S32 maxLights;
};

extern GLCapabilities gGLCapabilities;

/// Answers whether the driver offers an extension ("GL_ARB_multitexture", "GLX_SGI_swap_control").
using GLExtensionQuery = bool (*)(const char* name);

namespace GLCheck
{
/// The error line of the first missing requirement, or none when the driver
/// (GL version major.minor, extensions by query) has everything required.
const char* findMissingRequirement(S32 major, S32 minor, GLExtensionQuery hasExtension);
/// Clears caps and sets its flags from the query (the limits are left 0, maxTextureUnits 1).
void fillCapabilities(GLCapabilities& caps, GLExtensionQuery hasExtension);
/// Clears what this renderer (GL_RENDERER text, may be null) offers but cannot
/// afford in this mode (multisampled or not), printing why; see DriverLimitTable.
void applyDriverLimits(GLCapabilities& caps, const char* renderer, bool multisampled);
/// Prints the enabled, then (warning level) the disabled capability lines.
void printCapabilities(const GLCapabilities& caps);
} // namespace GLCheck
