/*
 * Wraps each entry of the GL dispatch table in a function that stores the call and then forwards
 * it to the driver, so a frame can be replayed later without the engine. The macro list of GL
 * functions generates the enum, the names, the wrappers and the table, and keep() picks the
 * handling of each function at compile time. Small pointed-at data is copied at once, but vertex
 * arrays in memory wait for a draw, which tells how many vertices are read. The state between
 * calls sits in gCapture, so the wrappers may run only between begin() and end(), which writes the
 * last array copies into the stored calls.
 */
#include "glCapture.h"

#include <algorithm>
#include <cstring>
#include <tuple>
#include <type_traits>

#include "dgl/glDispatch.h"

namespace glCapture
{
namespace
{
// The values follow the order of DGL_ALL_FUNCTIONS, as do the entries of FnNames, so size_t(F)
// indexes that table directly. Both must stay expanded from the same list.
enum class Fn : U16
{
#define CAPTURE_ENUM(result, name, glName, parameters, arguments) name,
   DGL_ALL_FUNCTIONS(CAPTURE_ENUM)
#undef CAPTURE_ENUM
};

const char* const FnNames[] = {
#define CAPTURE_NAME(result, name, glName, parameters, arguments) #glName,
   DGL_ALL_FUNCTIONS(CAPTURE_NAME)
#undef CAPTURE_NAME
};

/// Calls a plain program has no need to make: its own answers and names.
constexpr bool isQuery(Fn fn)
{
   // This is evaluated at compile time in captured(), so a function listed here gets no stored
   // call at all, only a count in Frame::queries.
   switch (fn)
   {
   case Fn::IsEnabled:
   case Fn::GetError:
   case Fn::GetString:
   case Fn::GetIntegerv:
   case Fn::GetFloatv:
   case Fn::GetDoublev:
   case Fn::GetLightfv:
   case Fn::AreTexturesResident:
   case Fn::GetTexParameteriv:
   case Fn::GetTexParameterfv:
   case Fn::GetTexLevelParameteriv:
   case Fn::GetTexImage:
   case Fn::ReadPixels:
   case Fn::GluProject:
   case Fn::GluNewQuadric:
   case Fn::GenTextures:
   case Fn::GenProgramsARB:
   case Fn::GetProgramivARB:
   case Fn::GenBuffersARB:
      return true;
   default:
      return false;
   }
}

// One stored call: the driver's entry with its arguments by value. A clone copies pointer
// arguments as they are, so it shares the pointed-at bytes, which must outlive both.
template <class Entry, class Tuple> struct CallOf : Call
{
   CallOf(Entry e, Tuple a) : entry(e), args(a) {}
   Entry entry;
   Tuple args;
   void replay() const override { std::apply(entry, args); }
   std::unique_ptr<Call> clone() const override { return std::make_unique<CallOf>(*this); }
};

/// A vertex array in memory: where the engine's pointer call put it, and its copy.
struct Source
{
   /// The pointer call, and its pointer argument.
   Call* call = nullptr;
   // Points into the argument tuple inside call. It stays valid while the frame's list grows,
   // because the call is a separate heap object and only its unique_ptr moves.
   const void** slot = nullptr;
   const U8* original = nullptr;
   size_t stride = 0;
   size_t elementBytes = 0;
   std::vector<U8>* copy = nullptr;
   /// A draw has read the copy.
   bool drawn = false;
   // A draw of unknown length used this array, so end() leaves the slot alone and counts it in
   // keptPointers.
   bool kept = false;
};

enum ArraySlot : U32
{
   VertexArray,
   NormalArray,
   ColorArray,
   TexCoordArray,
   ArraySlotCount
};

struct Capture
{
   Frame frame;
   // While this is 0, pointer calls pass real memory addresses. Otherwise they pass offsets into
   // the bound buffer, and nothing is copied.
   GLuint arrayBuffer = 0;
   GLuint elementBuffer = 0;
   bool enabled[ArraySlotCount] = {};
   // The current array of each slot, or null when it lies in a buffer or its pointer is null.
   // After an interleaved call all four slots share one Source.
   Source* sources[ArraySlotCount] = {};
   // Owns every Source until end(), including those a later pointer call has replaced in sources,
   // since their stored calls still need their slots filled in.
   std::vector<std::unique_ptr<Source>> allSources;
};
Capture* gCapture = nullptr;

std::vector<U8>* newBlob()
{
   // Each blob is its own heap object, so neither growing this list nor moving the Frame changes
   // the address of the bytes that calls point at.
   gCapture->frame.blobs.push_back(std::make_unique<std::vector<U8>>());
   return gCapture->frame.blobs.back().get();
}

/// Points slot at a copy of its bytes.
template <class Pointer> void copyInto(Pointer& slot, size_t bytes)
{
   // A null pointer is kept as null, as in a buffer upload that only reserves storage.
   if (!slot)
      return;
   std::vector<U8>* blob = newBlob();
   const U8* from = reinterpret_cast<const U8*>(slot);
   blob->assign(from, from + bytes);
   slot = (Pointer)(blob->data());
}

// Bytes of one component. The default of 4 serves GL_FLOAT, GL_INT and GL_UNSIGNED_INT.
size_t typeBytes(GLenum type)
{
   switch (type)
   {
   case GL_BYTE:
   case GL_UNSIGNED_BYTE:
      return 1;
   case GL_SHORT:
   case GL_UNSIGNED_SHORT:
      return 2;
   case GL_DOUBLE:
      return 8;
   default:
      return 4;
   }
}

// Returns -1 for an array that is not tracked, and keep() then leaves the enabled flags unchanged.
S32 arraySlotOf(GLenum array)
{
   switch (array)
   {
   case GL_VERTEX_ARRAY:
      return VertexArray;
   case GL_NORMAL_ARRAY:
      return NormalArray;
   case GL_COLOR_ARRAY:
      return ColorArray;
   case GL_TEXTURE_COORD_ARRAY:
      return TexCoordArray;
   default:
      return -1;
   }
}

/// A pointer call's array: an offset into the bound buffer, or memory to copy at the draws.
void pointArray(std::initializer_list<ArraySlot> slots, Call* call, const void** slot, size_t stride,
                size_t elementBytes)
{
   Source* source = nullptr;
   if (!gCapture->arrayBuffer && *slot)
   {
      gCapture->allSources.push_back(std::make_unique<Source>());
      source = gCapture->allSources.back().get();
      source->call = call;
      source->slot = slot;
      source->original = static_cast<const U8*>(*slot);
      // In GL a stride of 0 means tightly packed, so three floats with stride 0 advance by 12
      // bytes.
      source->stride = stride ? stride : elementBytes;
      source->elementBytes = elementBytes;
   }
   for (ArraySlot array : slots)
      gCapture->sources[array] = source;
}

/// The interleaved formats: the vertex size and the arrays each enables.
struct InterleavedFormat
{
   GLenum format;
   size_t bytes;
   bool normal, color, texCoord;
};
// bytes is the sum of the parts of one vertex: GL_T2F_C4UB_V3F is 8 + 4 + 12 = 24. Positions have
// no flag because every format holds them.
const InterleavedFormat InterleavedFormats[] = {
   {GL_V2F, 8, false, false, false},          {GL_V3F, 12, false, false, false},
   {GL_C4UB_V2F, 12, false, true, false},     {GL_C4UB_V3F, 16, false, true, false},
   {GL_C3F_V3F, 24, false, true, false},      {GL_N3F_V3F, 24, true, false, false},
   {GL_C4F_N3F_V3F, 40, true, true, false},   {GL_T2F_V3F, 20, false, false, true},
   {GL_T4F_V4F, 32, false, false, true},      {GL_T2F_C4UB_V3F, 24, false, true, true},
   {GL_T2F_C3F_V3F, 32, false, true, true},   {GL_T2F_N3F_V3F, 32, true, false, true},
   {GL_T2F_C4F_N3F_V3F, 48, true, true, true}, {GL_T4F_C4F_N3F_V4F, 60, true, true, true},
};

void pointInterleaved(GLenum format, GLsizei stride, Call* call, const void** slot)
{
   const InterleavedFormat* found = nullptr;
   for (const InterleavedFormat& row : InterleavedFormats)
      if (row.format == format)
         found = &row;
   if (!found)
   {
      gCapture->frame.unsupported.push_back("glInterleavedArrays format");
      return;
   }
   // glInterleavedArrays also switches off the arrays its format lacks, so all four flags are
   // overwritten rather than only set.
   bool* enabled = gCapture->enabled;
   enabled[VertexArray] = true;
   enabled[NormalArray] = found->normal;
   enabled[ColorArray] = found->color;
   enabled[TexCoordArray] = found->texCoord;
   pointArray({VertexArray, NormalArray, ColorArray, TexCoordArray}, call, slot, size_t(stride), found->bytes);
}

/// The memory changed after a draw read the copy: the earlier pointer call
/// keeps its copy, and a pointer call of its own goes before the next draw.
void repoint(Source& source)
{
   *source.slot = source.copy->data();
   // Cloned only after the old copy's address was written, so the earlier call is final. The clone
   // starts with that same address, and its slot is filled in later.
   std::unique_ptr<Call> again = source.call->clone();
   // The clone has the same concrete type, so its pointer argument lies at the same byte offset
   // from the start of the object.
   const ptrdiff_t offset = reinterpret_cast<U8*>(source.slot) - reinterpret_cast<U8*>(source.call);
   source.call = again.get();
   source.slot = reinterpret_cast<const void**>(reinterpret_cast<U8*>(again.get()) + offset);
   source.copy = nullptr;
   source.drawn = false;
   // The draw being captured is not in the list yet, because captured() appends it after keep()
   // returns. The new pointer call therefore lands just before it.
   gCapture->frame.calls.push_back(std::move(again));
}

/// A draw reads vertices 0 .. count - 1 (count 0: unknown) of every enabled array.
void coverArrays(size_t count)
{
   for (U32 array = 0; array < ArraySlotCount; array++)
   {
      // With interleaved arrays the first enabled slot makes the copy, and the others find the
      // same Source already matching and go on.
      Source* source = gCapture->sources[array];
      if (!gCapture->enabled[array] || !source)
         continue;
      if (count == 0)
      {
         source->kept = true;
         continue;
      }
      // The last vertex counts without its padding, so nothing past the array's end is read: 4
      // vertices of 12 bytes at stride 32 need 3 * 32 + 12 = 108 bytes, not 128.
      const size_t bytes = (count - 1) * source->stride + source->elementBytes;
      std::vector<U8>* copy = source->copy;
      // A copy is reused only if it is long enough and the engine's memory still holds the same
      // bytes. A longer draw gets a new copy even when nothing was rewritten.
      if (copy && copy->size() >= bytes && std::memcmp(copy->data(), source->original, bytes) == 0)
      {
         source->drawn = true;
         continue;
      }
      // Overwriting a copy that an earlier draw relies on would change that draw on replay, so the
      // array moves to a fresh pointer call and blob first.
      if (copy && source->drawn)
         repoint(*source);
      if (!source->copy)
         source->copy = newBlob();
      source->copy->assign(source->original, source->original + bytes);
      source->drawn = true;
   }
}

// Scans the indices of a glDrawElements call, so {0, 5, 2} gives 5 and the caller covers 6
// vertices. A count of 0 also gives 0, so the caller must tell that case apart.
template <class Tuple> size_t highestIndex(const Tuple& args)
{
   const GLsizei count = std::get<1>(args);
   const GLenum type = std::get<2>(args);
   const U8* indices = static_cast<const U8*>(std::get<3>(args));
   size_t highest = 0;
   for (GLsizei i = 0; i < count; i++)
   {
      size_t index = 0;
      if (type == GL_UNSIGNED_BYTE)
         index = indices[i];
      else if (type == GL_UNSIGNED_SHORT)
      {
         U16 word;
         // memcpy reads the index without requiring the engine's index memory to be aligned for
         // its type.
         std::memcpy(&word, indices + 2 * i, 2);
         index = word;
      }
      else
      {
         U32 word;
         std::memcpy(&word, indices + 4 * i, 4);
         index = word;
      }
      highest = std::max(highest, index);
   }
   return highest;
}

// Number of floats the driver reads for a parameter: GL_SPOT_DIRECTION gives 3, hence 12 bytes
// copied, while GL_POSITION gives 4.
size_t vectorCount(Fn fn, GLenum pname)
{
   switch (fn)
   {
   case Fn::Materialfv:
      return pname == GL_SHININESS ? 1 : pname == GL_COLOR_INDEXES ? 3 : 4;
   case Fn::Lightfv:
      return pname == GL_SPOT_DIRECTION ? 3 : (pname == GL_AMBIENT || pname == GL_DIFFUSE || pname == GL_SPECULAR ||
                                               pname == GL_POSITION)
                                                 ? 4
                                                 : 1;
   case Fn::LightModelfv:
      return pname == GL_LIGHT_MODEL_AMBIENT ? 4 : 1;
   case Fn::TexEnvfv:
      return pname == GL_TEXTURE_ENV_COLOR ? 4 : 1;
   case Fn::Fogfv:
      return pname == GL_FOG_COLOR ? 4 : 1;
   case Fn::TexParameterfv:
      return pname == GL_TEXTURE_BORDER_COLOR ? 4 : 1;
   default:
      return 4;
   }
}

// Serves keep()'s last branch: a function that takes a pointer but has no branch of its own is
// reported as unsupported instead of passing unnoticed.
template <class Tuple, size_t... I> constexpr bool anyPointer(std::index_sequence<I...>)
{
   return (std::is_pointer_v<std::tuple_element_t<I, Tuple>> || ...);
}

/// Copies what the call's pointers point at and follows the array state; false when it cannot.
template <Fn F, class Tuple> bool keep(Call* call, Tuple& args)
{
   if constexpr (F == Fn::LoadMatrixf || F == Fn::MultMatrixf)
      copyInto(std::get<0>(args), 16 * sizeof(GLfloat));
   else if constexpr (F == Fn::Vertex3fv)
      copyInto(std::get<0>(args), 3 * sizeof(GLfloat));
   else if constexpr (F == Fn::Color4fv)
      copyInto(std::get<0>(args), 4 * sizeof(GLfloat));
   else if constexpr (F == Fn::Color4ubv)
      copyInto(std::get<0>(args), 4);
   else if constexpr (F == Fn::Materialfv || F == Fn::Lightfv || F == Fn::TexEnvfv || F == Fn::TexParameterfv ||
                      F == Fn::TexGenfv)
      copyInto(std::get<2>(args), vectorCount(F, std::get<1>(args)) * sizeof(GLfloat));
   else if constexpr (F == Fn::LightModelfv || F == Fn::Fogfv)
      copyInto(std::get<1>(args), vectorCount(F, std::get<0>(args)) * sizeof(GLfloat));
   else if constexpr (F == Fn::ProgramLocalParameter4fvARB)
      copyInto(std::get<2>(args), 4 * sizeof(GLfloat));
   else if constexpr (F == Fn::ProgramStringARB)
      copyInto(std::get<3>(args), size_t(std::get<2>(args)));
   else if constexpr (F == Fn::BufferDataARB)
      copyInto(std::get<2>(args), size_t(std::get<1>(args)));
   else if constexpr (F == Fn::BindBufferARB)
      (std::get<0>(args) == GL_ARRAY_BUFFER_ARB ? gCapture->arrayBuffer : gCapture->elementBuffer) = std::get<1>(args);
   else if constexpr (F == Fn::EnableClientState || F == Fn::DisableClientState)
   {
      const S32 array = arraySlotOf(std::get<0>(args));
      // Only the flag changes. The slot's Source stays, so an array that is enabled again needs no
      // new pointer call.
      if (array >= 0)
         gCapture->enabled[array] = F == Fn::EnableClientState;
   }
   else if constexpr (F == Fn::VertexPointer || F == Fn::TexCoordPointer || F == Fn::ColorPointer)
   {
      const ArraySlot array = F == Fn::VertexPointer ? VertexArray : F == Fn::ColorPointer ? ColorArray : TexCoordArray;
      // Passes the address of the argument inside the stored call, not its value, so the copy's
      // address can be written there later. Three GL_FLOAT components make an element of 12 bytes.
      pointArray({array}, call, &std::get<3>(args), size_t(std::get<2>(args)),
                 size_t(std::get<0>(args)) * typeBytes(std::get<1>(args)));
   }
   else if constexpr (F == Fn::NormalPointer)
      pointArray({NormalArray}, call, &std::get<2>(args), size_t(std::get<1>(args)), 3 * typeBytes(std::get<0>(args)));
   else if constexpr (F == Fn::InterleavedArrays)
      pointInterleaved(std::get<0>(args), std::get<1>(args), call, &std::get<2>(args));
   else if constexpr (F == Fn::DrawArrays)
      coverArrays(size_t(std::get<1>(args) + std::get<2>(args)));
   else if constexpr (F == Fn::DrawElements)
   {
      // With an element buffer bound, the last argument is an offset and the indices can't be read
      // here, so the highest vertex is unknown and the enabled memory arrays are marked kept.
      if (gCapture->elementBuffer)
         coverArrays(0);
      else
      {
         coverArrays(std::get<1>(args) > 0 ? highestIndex(args) + 1 : 0);
         // Six GL_UNSIGNED_SHORT indices copy 12 bytes.
         copyInto(std::get<3>(args), size_t(std::get<1>(args)) * typeBytes(std::get<2>(args)));
      }
   }
   else if constexpr (F == Fn::GluQuadricDrawStyle || F == Fn::GluQuadricNormals || F == Fn::GluSphere ||
                      F == Fn::GluCylinder)
   {
      // the quadric is an object's name
   }
   else if constexpr (F == Fn::DeleteTextures || F == Fn::DeleteProgramsARB || F == Fn::DeleteBuffersARB ||
                      F == Fn::MapBufferARB || F == Fn::UnmapBufferARB)
      return false; // replayed, they would undo the engine's objects or write nothing
   else if constexpr (anyPointer<Tuple>(std::make_index_sequence<std::tuple_size_v<Tuple>>{}))
      return false;
   return true;
}

template <Fn F, class Entry, class Tuple> auto captured(Entry entry, Tuple args)
{
   if constexpr (isQuery(F))
      gCapture->frame.queries++;
   else
   {
      auto call = std::make_unique<CallOf<Entry, Tuple>>(entry, args);
      // keep() gets the stored tuple, since it rewrites pointers and saves their addresses. A
      // false result only adds the name: the call is still stored, so check unsupported before
      // relying on a replay.
      if (!keep<F>(call.get(), call->args))
         gCapture->frame.unsupported.push_back(FnNames[size_t(F)]);
      gCapture->frame.calls.push_back(std::move(call));
   }
   // The driver gets the untouched args, with the engine's own pointers, so capturing does not
   // alter what is drawn now.
   return std::apply(entry, args);
}

// The wrapper takes its entry from GLDispatch::real(), not from gGLDispatch, which holds the
// wrapper itself during a capture and would recurse.
#define CAPTURE_ENTRY(result, name, glName, parameters, arguments)                                                   \
   result capture##name parameters { return captured<Fn::name>(GLDispatch::real().name, std::make_tuple arguments); }
DGL_ALL_FUNCTIONS(CAPTURE_ENTRY)
#undef CAPTURE_ENTRY

GLDispatch makeCaptureTable()
{
   GLDispatch table;
#define CAPTURE_MEMBER(result, name, glName, parameters, arguments) table.name = capture##name;
   DGL_ALL_FUNCTIONS(CAPTURE_MEMBER)
#undef CAPTURE_MEMBER
   return table;
}
} // namespace

void begin()
{
   // A capture that was begun but never ended is dropped here, with all its calls.
   delete gCapture;
   // Must come before the table is installed, because the wrappers use gCapture without a null
   // check.
   gCapture = new Capture;
   gGLDispatch = makeCaptureTable();
}

Frame end()
{
   // The real table returns even when no capture is running, in which case the result is an empty
   // Frame.
   gGLDispatch = GLDispatch::real();
   if (!gCapture)
      return {};
   for (const std::unique_ptr<Source>& source : gCapture->allSources)
   {
      // An array that no draw read has neither a copy nor the kept mark, so it is left as it is
      // and not counted.
      if (source->kept || !source->copy)
         gCapture->frame.keptPointers += source->kept ? 1 : 0;
      else
         *source->slot = source->copy->data();
   }
   // Moved out before the Capture is deleted, so the calls and the blobs they point into live on
   // together in the returned Frame.
   Frame frame = std::move(gCapture->frame);
   delete gCapture;
   gCapture = nullptr;
   return frame;
}
} // namespace glCapture
