// What the shape-drawing benchmarks share: the toon shader system over the
// recording GL table (counting only), with both toon shaders as on a driver
// with assembly programs and the per-fragment one drawing, and shapes read
// from shape writer description files.
#pragma once

#include <string>

class TSShape;

namespace benchSupport
{
/// Console, frame allocator, GL recorder (no call log), texture manager and
/// shader system started; the shading mode is per-fragment.
void startToonShaders();
/// Undoes startToonShaders.
void stopToonShaders();
/// The shape a description file describes, written and read back; aborts
/// the program when it cannot be made. The caller owns it.
TSShape* describedShape(const std::string& path);
} // namespace benchSupport
