// The per-fragment toon shader's GL programs: one vertex program and six
// fragment programs (0 to 5 lights), each with its parameter and sampler
// tables.
//
// One table (ToonPrograms) holds, per program, the declared parameters with
// their program-local indices and the samplers with their texture units;
// the program text's declarations and texture references are written from
// those same rows, so the text and its tables cannot disagree.
//
// In the text, "$name" stands for a sampler's texture unit ("texture[n]")
// and "#" in a light block for the light's index.
#pragma once

#include <string>

#include "sceneGraph/shader.h"

namespace ToonPrograms
{
static constexpr U32 MaxLights = 5;
/// Vertex program, then the fragment programs of 0..MaxLights lights.
static constexpr U32 ProgramCount = MaxLights + 2;

struct Program
{
   U32 target = 0;
   std::string text;
   /// Ended by a zero hash; samplers is empty (one zero row) for the vertex program.
   std::vector<ProgramParameter> parameters;
   std::vector<ProgramSampler> samplers;
};

/// The vertex program.
const Program& vertexProgram();
/// The fragment program of lightCount lights (0..MaxLights).
const Program& fragmentProgram(U32 lightCount);
} // namespace ToonPrograms
