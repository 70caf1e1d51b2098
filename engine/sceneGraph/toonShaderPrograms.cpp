#include "sceneGraph/toonShaderPrograms.h"

#include <GL/glew.h>

#include <cstdio>

namespace ToonPrograms
{
namespace
{
// ---- the tables ------------------------------------------------------------------------

/// A program-local parameter: its name (the tables' key), first index and
/// how many consecutive vectors it spans.
struct ParameterRow
{
   const char* name;
   U32 index;
   U32 rows;
};

struct SamplerRow
{
   const char* name;
   U32 unit;
};

const ParameterRow VertexParameters[] = {
   {"useVertexColor", 0, 1},
   {"envTextureMatrix", 1, 3},
};

const ParameterRow FragmentParameters[] = {
   {"ambientLight", 0, 1}, {"redColor", 1, 1},        {"greenColor", 2, 1}, {"blueColor", 3, 1},
   {"lineColor", 4, 1},    {"envContribution", 5, 1}, {"colorMatrix", 6, 3},
};

/// The four vectors of light i start at FirstLightIndex + 4 i, in this order.
const U32 FirstLightIndex = 9;
const char* const LightParameters[] = {
   "position_atten",
   "direction_insideCosAngle",
   "color_outsideCosAngle",
   "coeffPredicates",
};

const SamplerRow FragmentSamplers[] = {
   {"baseTexture", 0},
   {"envTexture", 1},
   {"toonTexture", 2},
};

// ---- the texts --------------------------------------------------------------------------

// Outputs: texcoord[0] base coordinate, [1] reflection in cube-map axes,
// [2] view position, [3] view normal, [4] vertex colour; the primary colour
// is the facing pair (1, 0) on front faces and (0, 1) on back faces.
const char* const VertexBody = R"(PARAM modelView[4] = { state.matrix.modelview };
PARAM normalMatrix[4] = { state.matrix.modelview.invtrans };
PARAM mvp[4] = { state.matrix.mvp };
PARAM numbers = { 1, 0, 2, 0 };
TEMP P, N, V, R, t;
DP4 P.x, modelView[0], vertex.position;
DP4 P.y, modelView[1], vertex.position;
DP4 P.z, modelView[2], vertex.position;
MOV P.w, numbers.x;
DP3 N.x, normalMatrix[0], vertex.normal;
DP3 N.y, normalMatrix[1], vertex.normal;
DP3 N.z, normalMatrix[2], vertex.normal;
DP3 t.x, N, N;
RSQ t.x, t.x;
MUL N.xyz, N, t.x;
MOV N.w, numbers.y;
DP3 t.y, P, P;
RSQ t.y, t.y;
MUL V.xyz, P, t.y;
DP3 t.z, N, V;
MUL t.z, t.z, numbers.z;
MAD R.xyz, -N, t.z, V;
DP3 result.texcoord[1].x, envTextureMatrix[0], R;
DP3 result.texcoord[1].y, envTextureMatrix[1], R;
DP3 result.texcoord[1].z, envTextureMatrix[2], R;
MOV result.texcoord[0], vertex.texcoord[0];
MOV result.texcoord[2], P;
MOV result.texcoord[3], N;
MUL result.texcoord[4].xyz, vertex.color, useVertexColor.x;
MOV result.texcoord[4].w, numbers.y;
MOV result.color.front.primary, numbers.xyyx;
MOV result.color.back.primary, numbers.yxyx;
DP4 result.position.x, mvp[0], vertex.position;
DP4 result.position.y, mvp[1], vertex.position;
DP4 result.position.z, mvp[2], vertex.position;
DP4 result.position.w, mvp[3], vertex.position;
)";

const char* const FragmentHead = R"(PARAM lumaWeights = { 0.3086, 0.6094, 0.082, 0 };
PARAM numbers = { 1, 0, 0.5, 50 };
PARAM smoothStep = { -2, 3, 0, 0 };
ATTRIB P = fragment.texcoord[2];
ATTRIB N = fragment.texcoord[3];
ATTRIB side = fragment.color.primary;
ATTRIB vertexColor = fragment.texcoord[4];
TEMP lightSum, L, dist, terms, k, contribution, baseSample, surface, envSample, band, lit, outColor, near;
MOV lightSum, ambientLight;
)";

// One light: terms = (direction, point, spot, attenuation); a term whose
// switch is 0 becomes 1.
const char* const LightBlock = R"(SUB L, lights#_position_atten, P;
DP3 dist.x, L, L;
RSQ dist.y, dist.x;
MUL L.xyz, L, dist.y;
DP3 terms.x, N, lights#_direction_insideCosAngle;
MAX terms.x, terms.x, numbers.y;
DP3 terms.y, N, L;
MAX terms.y, terms.y, numbers.y;
DP3 k.x, L, lights#_direction_insideCosAngle;
MAX k.x, k.x, numbers.y;
SUB k.x, k.x, lights#_color_outsideCosAngle.w;
SUB k.y, lights#_direction_insideCosAngle.w, lights#_color_outsideCosAngle.w;
RCP k.y, k.y;
MUL_SAT k.x, k.x, k.y;
MAD k.y, k.x, smoothStep.x, smoothStep.y;
MUL k.x, k.x, k.x;
MUL terms.z, k.x, k.y;
MUL dist.x, dist.x, lights#_position_atten.w;
RCP terms.w, dist.x;
CMP terms, -lights#_coeffPredicates, terms, numbers.x;
MUL contribution.xyz, lights#_color_outsideCosAngle, terms.x;
MUL contribution.xyz, contribution, terms.y;
MUL contribution.xyz, contribution, terms.z;
MAD lightSum.xyz, contribution, terms.w, lightSum;
)";

// Back faces (side.y = 1) are the outline: the line colour, and alpha only
// within 50 units ahead of the camera.
const char* const FragmentTail = R"(MOV_SAT lightSum, lightSum;
TEX baseSample, fragment.texcoord[0], $baseTexture, 2D;
MUL surface, redColor, baseSample.x;
MAD surface, greenColor, baseSample.y, surface;
MAD surface, blueColor, baseSample.z, surface;
TEX envSample, fragment.texcoord[1], $envTexture, CUBE;
MUL surface, surface, envContribution.y;
MAD surface, envSample, envContribution.x, surface;
DP3 band.x, lightSum, lumaWeights;
MOV band.y, numbers.z;
TEX band, band, $toonTexture, 2D;
MUL lit, surface, lightSum;
MUL lit, lit, band;
MAD lit, surface, vertexColor, lit;
SUB near.x, P.y, numbers.w;
CMP near.x, near.x, numbers.x, numbers.y;
MUL lit.xyz, lit, side.x;
MAD outColor.xyz, lineColor, side.y, lit;
MAD near.x, near.x, side.y, side.x;
MUL outColor.w, baseSample.w, near.x;
DP3 result.color.x, colorMatrix[0], outColor;
DP3 result.color.y, colorMatrix[1], outColor;
DP3 result.color.z, colorMatrix[2], outColor;
MOV result.color.w, outColor.w;
)";

// ---- building a program from its rows -------------------------------------------------------

/// The identifier a parameter is declared under: "lights[2].color" becomes "lights2_color".
std::string identifier(const std::string& name)
{
   std::string out;
   for (char c : name)
      if (c == '.')
         out += '_';
      else if (c != '[' && c != ']')
         out += c;
   return out;
}

std::string replaceAll(std::string text, const std::string& from, const std::string& to)
{
   for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
      text.replace(at, from.size(), to);
   return text;
}

void addParameter(Program& program, const std::string& name, U32 index, U32 rows)
{
   char line[256];
   if (rows == 1)
      std::snprintf(line, sizeof(line), "PARAM %s = program.local[%u];\n", identifier(name).c_str(), index);
   else
      std::snprintf(line, sizeof(line), "PARAM %s[%u] = { program.local[%u..%u] };\n", identifier(name).c_str(), rows,
                    index, index + rows - 1);
   program.text += line;
   program.parameters.push_back({ShaderManager::programParameterHash(name.c_str()), program.target, index});
}

Program buildVertex()
{
   Program program;
   program.target = GL_VERTEX_PROGRAM_ARB;
   program.text = "!!ARBvp1.0\n";
   for (const ParameterRow& row : VertexParameters)
      addParameter(program, row.name, row.index, row.rows);
   program.text += VertexBody;
   program.text += "END\n";
   program.parameters.push_back({0, 0, 0});
   program.samplers.push_back({0, 0});
   return program;
}

Program buildFragment(U32 lightCount)
{
   Program program;
   program.target = GL_FRAGMENT_PROGRAM_ARB;
   program.text = "!!ARBfp1.0\n";
   for (const ParameterRow& row : FragmentParameters)
      addParameter(program, row.name, row.index, row.rows);
   for (U32 light = 0; light < lightCount; light++)
      for (U32 part = 0; part < 4; part++)
         addParameter(program, "lights[" + std::to_string(light) + "]." + LightParameters[part],
                      FirstLightIndex + 4 * light + part, 1);
   std::string body = FragmentHead;
   for (U32 light = 0; light < lightCount; light++)
      body += replaceAll(LightBlock, "#", std::to_string(light));
   body += FragmentTail;
   for (const SamplerRow& row : FragmentSamplers)
   {
      body = replaceAll(body, std::string("$") + row.name, "texture[" + std::to_string(row.unit) + "]");
      program.samplers.push_back({ShaderManager::programParameterHash(row.name), U32(GL_TEXTURE0_ARB) + row.unit});
   }
   program.text += body;
   program.text += "END\n";
   program.parameters.push_back({0, 0, 0});
   program.samplers.push_back({0, 0});
   return program;
}

struct Programs
{
   Program vertex = buildVertex();
   Program fragments[MaxLights + 1] = {buildFragment(0), buildFragment(1), buildFragment(2),
                                       buildFragment(3), buildFragment(4), buildFragment(5)};
};

const Programs& programs()
{
   static const Programs built;
   return built;
}
} // namespace

const Program& vertexProgram() { return programs().vertex; }

const Program& fragmentProgram(U32 lightCount) { return programs().fragments[lightCount <= MaxLights ? lightCount : MaxLights]; }
} // namespace ToonPrograms
