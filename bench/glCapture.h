// One frame's GL calls, captured on their way to the driver and replayed
// later by plain calls of the driver's entries, with none of the engine's
// work in between: the plain GL program the frame benchmarks compare the
// engine with.
//
// While begin() .. end() runs, every call the engine makes reaches the
// driver as usual and is also kept with its arguments. What a pointer
// argument points at is copied when its size is known (matrices, light and
// material vectors, element indices from memory, vertex arrays in memory up
// to the highest vertex a draw used, copied again with a pointer call of
// their own when the engine rewrote the memory between two draws, as
// particles and rain do); a vertex array in memory drawn
// through an index buffer keeps pointing at the engine's memory (its length
// is not known here), counted in keptPointers. The names of GL objects
// (textures, buffers, programs) are kept as they are, so the replay draws
// from the engine's own uploads. Queries (glGet*, glIsEnabled, glGetError,
// gluProject, name generation) are not kept: a plain program knows its
// answers. A call whose pointed-at data cannot be copied is named in
// unsupported; its frame cannot be replayed faithfully.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/types.h"

namespace glCapture
{
struct Call
{
   virtual ~Call() = default;
   virtual void replay() const = 0;
   virtual std::unique_ptr<Call> clone() const = 0;
};

struct Frame
{
   std::vector<std::unique_ptr<Call>> calls;
   /// The copied data the calls point at.
   std::vector<std::unique_ptr<std::vector<U8>>> blobs;
   std::vector<std::string> unsupported;
   U32 keptPointers = 0;
   U32 queries = 0;

   /// Makes every kept call again, in order.
   void replay() const
   {
      for (const std::unique_ptr<Call>& call : calls)
         call->replay();
   }
};

/// Installs the capturing table (the real table must be in use).
void begin();
/// Puts the real table back; the calls made since begin.
Frame end();
} // namespace glCapture
