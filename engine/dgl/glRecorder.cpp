// The recording GL table: a log of calls and canned answers.
#include "dgl/glRecorder.h"

#include <GL/glu.h>

#include <cstring>
#include <map>
#include <tuple>
#include <type_traits>

namespace
{
// Logs GL calls made through the dispatch table into one static state and answers queries from
// tables filled beforehand. Each function in DGL_ALL_FUNCTIONS gets a generated entry that calls
// record, which counts the call, logs its name and arguments, then runs Recorded for that function
// to copy pointed-at bytes or produce a result. Installing resets the whole state, so canned
// answers have to be set after install, not before. The query functions at the end read the same
// state and filter the log by GL name.
struct RecorderState
{
   bool installed = false;
   bool logging = true;
   U64 callCount = 0;
   std::vector<GLCall> calls;
   // Textures, programs and buffers draw from this one counter, so a name is unique across the
   // three kinds. It starts at 1 because 0 means no object in GL.
   GLuint nextName = 1;
   bool resident = true;
   // Keyed by pname alone: the target, texture level or program asked about does not change the
   // answer.
   std::map<GLenum, std::vector<GLint>> integers;
   std::map<GLenum, std::vector<GLfloat>> floats;
   std::map<GLenum, std::vector<GLdouble>> doubles;
   std::map<GLenum, std::string> strings;
   /// Per buffer target, the store of the last glBufferDataARB: what glMapBufferARB hands out.
   std::map<GLenum, std::vector<U8>> bufferStores;
   /// While an element buffer is bound, glDrawElements takes an offset, not an address.
   GLuint boundElementBuffer = 0;
};

// The function-local static is built on first use. Install assigns over it rather than replacing
// it, so the object keeps its address while its contents go.
RecorderState& state()
{
   static RecorderState recorder;
   return recorder;
}

// A double holds any 32-bit integer or enum exactly, so one number type serves all arguments.
// Pointers go through uintptr_t first because they do not convert to a number directly.
template <class T> void recordArgument(GLCall& call, T value)
{
   if constexpr (std::is_pointer_v<T>)
      call.args.push_back(F64(reinterpret_cast<std::uintptr_t>(value)));
   else
      call.args.push_back(F64(value));
}

void keepBytes(GLCall& call, const void* data, size_t size)
{
   // A null pointer or zero size leaves data empty, which is how a texture upload without pixels
   // looks in the log.
   if (!data || !size)
      return;
   const U8* bytes = static_cast<const U8*>(data);
   call.data.assign(bytes, bytes + size);
}

// Copies the whole canned vector, so the caller's buffer must have room for as many values as were
// set for pname. A pname with no entry leaves the buffer as the caller initialised it.
template <class T> void answer(const std::map<GLenum, std::vector<T>>& table, GLenum pname, T* out)
{
   auto found = table.find(pname);
   if (found != table.end() && out)
      std::memcpy(out, found->second.data(), found->second.size() * sizeof(T));
}

// Counts tightly packed rows: a 4 by 2 GL_RGB image of unsigned bytes is 4 * 2 * 3 = 24 bytes.
// Sizes of zero or less are caught first, since a negative one would turn huge as size_t.
size_t imageBytes(GLsizei width, GLsizei height, GLenum format, GLenum type)
{
   if (width <= 0 || height <= 0)
      return 0;
   return size_t(width) * size_t(height) * GLRecorder::pixelBytes(format, type);
}

// ---- what a recorded call does besides logging: by default nothing --------------

enum class GLFunction
{
// Built from the same list as the table entries, so each GL function has its own tag to select a
// Recorded specialisation by.
#define DGL_ID(result, name, glName, parameters, arguments) name,
   DGL_ALL_FUNCTIONS(DGL_ID)
#undef DGL_ID
};

// The fallback answers with a value-initialised Result: zero, null or GL_FALSE, and nothing for
// void. A specialisation must name both the function and its exact result type; with another
// result type this fallback is chosen instead, without a compile error.
template <GLFunction F, class Result> struct Recorded
{
   template <class... Args> static Result run(GLCall&, Args...) { return Result(); }
};

template <> struct Recorded<GLFunction::LoadMatrixf, void>
{
   // GL gives no length with the pointer, so the size is fixed here: 16 floats, 64 bytes, in the
   // order the caller passed them.
   static void run(GLCall& call, const GLfloat* m) { keepBytes(call, m, 16 * sizeof(GLfloat)); }
};

template <> struct Recorded<GLFunction::MultMatrixf, void>
{
   static void run(GLCall& call, const GLfloat* m) { keepBytes(call, m, 16 * sizeof(GLfloat)); }
};
template <> struct Recorded<GLFunction::Vertex3fv, void>
{
   static void run(GLCall& call, const GLfloat* v) { keepBytes(call, v, 3 * sizeof(GLfloat)); }
};

template <> struct Recorded<GLFunction::TexEnvfv, void>
{
   // Every float parameter of the texture environment the engine sets is a colour.
   static void run(GLCall& call, GLenum, GLenum, const GLfloat* params)
   {
      keepBytes(call, params, 4 * sizeof(GLfloat));
   }
};
template <> struct Recorded<GLFunction::TexParameterfv, void>
{
   // The only float vector texture parameter is the border colour.
   static void run(GLCall& call, GLenum, GLenum, const GLfloat* params) { keepBytes(call, params, 4 * sizeof(GLfloat)); }
};
template <> struct Recorded<GLFunction::TexGenfv, void>
{
   // Planes: four floats.
   static void run(GLCall& call, GLenum, GLenum, const GLfloat* params) { keepBytes(call, params, 4 * sizeof(GLfloat)); }
};
template <> struct Recorded<GLFunction::Color4ubv, void>
{
   static void run(GLCall& call, const GLubyte* v) { keepBytes(call, v, 4); }
};
template <> struct Recorded<GLFunction::Color4fv, void>
{
   static void run(GLCall& call, const GLfloat* v) { keepBytes(call, v, 4 * sizeof(GLfloat)); }
};
template <> struct Recorded<GLFunction::Materialfv, void>
{
   // The engine sets colour materials only (four floats).
   static void run(GLCall& call, GLenum, GLenum, const GLfloat* params) { keepBytes(call, params, 4 * sizeof(GLfloat)); }
};
template <> struct Recorded<GLFunction::Lightfv, void>
{
   // The spot direction is three floats; every other vector parameter four.
   static void run(GLCall& call, GLenum, GLenum pname, const GLfloat* params)
   {
      // Copying four floats for a direction would read past the end of a three-float array.
      keepBytes(call, params, (pname == GL_SPOT_DIRECTION ? 3 : 4) * sizeof(GLfloat));
   }
};
template <> struct Recorded<GLFunction::LightModelfv, void>
{
   // The engine sets the ambient colour only (four floats).
   static void run(GLCall& call, GLenum, const GLfloat* params) { keepBytes(call, params, 4 * sizeof(GLfloat)); }
};
template <> struct Recorded<GLFunction::DrawElements, void>
{
   static void run(GLCall& call, GLenum, GLsizei count, GLenum type, const void* indices)
   {
      // The value in indices is an offset here, so reading through it would touch an arbitrary
      // address. The log still has it as the last argument.
      if (state().boundElementBuffer)
         return;
      // Any type other than the two named counts as one byte per index. Six GL_UNSIGNED_SHORT
      // indices give 12 bytes, which GLCall::words reads back as six values.
      const size_t unit = type == GL_UNSIGNED_INT ? 4 : (type == GL_UNSIGNED_SHORT ? 2 : 1);
      keepBytes(call, indices, size_t(count > 0 ? count : 0) * unit);
   }
};

template <> struct Recorded<GLFunction::GetString, const GLubyte*>
{
   static const GLubyte* run(GLCall&, GLenum name)
   {
      // Static, so that the pointer handed out for an unknown name outlives the call. A pointer to
      // a canned text lives only until that name is set again or the recorder is installed anew.
      static const std::string empty;
      auto found = state().strings.find(name);
      const std::string& text = found == state().strings.end() ? empty : found->second;
      return reinterpret_cast<const GLubyte*>(text.c_str());
   }
};

template <> struct Recorded<GLFunction::GetIntegerv, void>
{
   static void run(GLCall&, GLenum pname, GLint* values) { answer(state().integers, pname, values); }
};
template <> struct Recorded<GLFunction::GetFloatv, void>
{
   static void run(GLCall&, GLenum pname, GLfloat* values) { answer(state().floats, pname, values); }
};
template <> struct Recorded<GLFunction::GetDoublev, void>
{
   static void run(GLCall&, GLenum pname, GLdouble* values) { answer(state().doubles, pname, values); }
};
template <> struct Recorded<GLFunction::GetTexParameteriv, void>
{
   static void run(GLCall&, GLenum, GLenum pname, GLint* values) { answer(state().integers, pname, values); }
};
template <> struct Recorded<GLFunction::GetTexParameterfv, void>
{
   static void run(GLCall&, GLenum, GLenum pname, GLfloat* values) { answer(state().floats, pname, values); }
};
template <> struct Recorded<GLFunction::GetTexLevelParameteriv, void>
{
   static void run(GLCall&, GLenum, GLint, GLenum pname, GLint* values) { answer(state().integers, pname, values); }
};

template <> struct Recorded<GLFunction::GenTextures, void>
{
   static void run(GLCall& call, GLsizei n, GLuint* names)
   {
      // The count goes on across calls: asking for two names and then three gives 1, 2 and then 3,
      // 4, 5. A count of zero or less writes nothing.
      for (GLsizei i = 0; i < n; ++i)
         names[i] = state().nextName++;
      // Copied after the loop, so the log holds the names handed out and not what the array held
      // before.
      keepBytes(call, names, size_t(n > 0 ? n : 0) * sizeof(GLuint));
   }
};
template <> struct Recorded<GLFunction::GenProgramsARB, void>
{
   // Goes through the texture version to share its counter and its logging of the names.
   static void run(GLCall& call, GLsizei n, GLuint* names) { Recorded<GLFunction::GenTextures, void>::run(call, n, names); }
};
template <> struct Recorded<GLFunction::DeleteProgramsARB, void>
{
   static void run(GLCall& call, GLsizei n, const GLuint* names)
   {
      // The clamp keeps a negative count from becoming an enormous size_t.
      keepBytes(call, names, size_t(n > 0 ? n : 0) * sizeof(GLuint));
   }
};
template <> struct Recorded<GLFunction::ProgramStringARB, void>
{
   static void run(GLCall& call, GLenum, GLenum, GLsizei length, const void* text)
   {
      // The length comes from the caller, so the text needs no terminating zero and none is added
      // to the log.
      keepBytes(call, text, size_t(length > 0 ? length : 0));
   }
};
template <> struct Recorded<GLFunction::GetProgramivARB, void>
{
   static void run(GLCall&, GLenum, GLenum pname, GLint* values) { answer(state().integers, pname, values); }
};
template <> struct Recorded<GLFunction::ProgramLocalParameter4fvARB, void>
{
   static void run(GLCall& call, GLenum, GLuint, const GLfloat* v) { keepBytes(call, v, 4 * sizeof(GLfloat)); }
};
template <> struct Recorded<GLFunction::DeleteTextures, void>
{
   static void run(GLCall& call, GLsizei n, const GLuint* names)
   {
      keepBytes(call, names, size_t(n > 0 ? n : 0) * sizeof(GLuint));
   }
};
template <> struct Recorded<GLFunction::AreTexturesResident, GLboolean>
{
   static GLboolean run(GLCall& call, GLsizei n, const GLuint* names, GLboolean* residences)
   {
      keepBytes(call, names, size_t(n > 0 ? n : 0) * sizeof(GLuint));
      // One flag decides for the whole batch. The array is filled in both cases, also when the
      // result is GL_TRUE.
      for (GLsizei i = 0; i < n; ++i)
         residences[i] = state().resident ? GL_TRUE : GL_FALSE;
      return state().resident ? GL_TRUE : GL_FALSE;
   }
};

template <> struct Recorded<GLFunction::TexImage2D, void>
{
   static void run(GLCall& call, GLenum, GLint, GLint, GLsizei width, GLsizei height, GLint, GLenum format,
                   GLenum type, const void* pixels)
   {
      keepBytes(call, pixels, imageBytes(width, height, format, type));
   }
};
template <> struct Recorded<GLFunction::CompressedTexImage2DARB, void>
{
   static void run(GLCall& call, GLenum, GLint, GLenum, GLsizei, GLsizei, GLint, GLsizei byteSize, const void* data)
   {
      // The byte size is the caller's own; width and height cannot give it through pixelBytes,
      // which knows only uncompressed layouts.
      keepBytes(call, data, size_t(byteSize > 0 ? byteSize : 0));
   }
};
template <> struct Recorded<GLFunction::ColorTableEXT, void>
{
   static void run(GLCall& call, GLenum, GLenum, GLsizei count, GLenum format, GLenum type, const void* table)
   {
      // The palette is measured as an image one row high: 256 GL_RGBA entries of unsigned bytes
      // are 1024 bytes.
      keepBytes(call, table, imageBytes(count, 1, format, type));
   }
};
template <> struct Recorded<GLFunction::ReadPixels, void>
{
   static void run(GLCall&, GLint, GLint, GLsizei width, GLsizei height, GLenum format, GLenum type, void* pixels)
   {
      // Zeroes give the caller defined pixels to work on. The size must agree with the caller's
      // buffer, so it uses the same tight packing as uploads.
      if (pixels)
         std::memset(pixels, 0, imageBytes(width, height, format, type));
   }
};
template <> struct Recorded<GLFunction::GenBuffersARB, void>
{
   static void run(GLCall& call, GLsizei n, GLuint* names) { Recorded<GLFunction::GenTextures, void>::run(call, n, names); }
};
template <> struct Recorded<GLFunction::DeleteBuffersARB, void>
{
   static void run(GLCall& call, GLsizei n, const GLuint* names)
   {
      Recorded<GLFunction::DeleteProgramsARB, void>::run(call, n, names);
   }
};
template <> struct Recorded<GLFunction::BindBufferARB, void>
{
   static void run(GLCall&, GLenum target, GLuint name)
   {
      // Only the element target matters, because it alone changes how DrawElements reads its
      // pointer. Binding name 0 makes index copying start again.
      if (target == GL_ELEMENT_ARRAY_BUFFER_ARB)
         state().boundElementBuffer = name;
   }
};
template <> struct Recorded<GLFunction::BufferDataARB, void>
{
   static void run(GLCall& call, GLenum target, GLsizeiptrARB size, const void* data, GLenum)
   {
      const size_t bytes = size > 0 ? size_t(size) : 0;
      keepBytes(call, data, bytes);
      std::vector<U8>& store = state().bufferStores[target];
      // Sized and zeroed even when data is null, so that a buffer allocated empty can be mapped
      // and filled afterwards. Resizing may move the store, so a pointer from an earlier map must
      // not be used after this.
      store.assign(bytes, 0);
      if (data && bytes)
         std::memcpy(store.data(), data, bytes);
   }
};
template <> struct Recorded<GLFunction::MapBufferARB, GLmappedPointer>
{
   static GLmappedPointer run(GLCall&, GLenum target, GLenum)
   {
      // The lookup creates an empty store for a target that had no data yet, which then maps to
      // null.
      std::vector<U8>& store = state().bufferStores[target];
      return store.empty() ? nullptr : store.data();
   }
};
template <> struct Recorded<GLFunction::UnmapBufferARB, GLboolean>
{
   // The unmap keeps what was written into the mapped store.
   static GLboolean run(GLCall& call, GLenum target)
   {
      const std::vector<U8>& store = state().bufferStores[target];
      // The written bytes land on the unmap call, not on the map call, since only now has the
      // caller finished writing. The store stays, so a second map sees the same contents.
      keepBytes(call, store.data(), store.size());
      return GL_TRUE;
   }
};

template <> struct Recorded<GLFunction::GluProject, GLint>
{
   // GLU's projection is arithmetic only; it needs no context.
   static GLint run(GLCall&, GLdouble x, GLdouble y, GLdouble z, const GLdouble* modelview, const GLdouble* projection,
                    const GLint* viewport, GLdouble* windowX, GLdouble* windowY, GLdouble* windowZ)
   {
      return gluProject(x, y, z, modelview, projection, viewport, windowX, windowY, windowZ);
   }
};

template <GLFunction F, class Result, class... Args> Result record(const char* function, Args... arguments)
{
   // Counted before the logging check, so callCount also covers calls that leave no log entry.
   state().callCount++;
   if (!state().logging)
   {
      // Counted only: the canned answers still come, through one reused record.
      static GLCall scratch;
      // Clearing keeps the vector's capacity, so repeated calls stop allocating once the largest
      // copy has been made. Without it a call that copies nothing would keep the previous call's
      // bytes.
      scratch.data.clear();
      return Recorded<F, Result>::run(scratch, arguments...);
   }
   // The reference holds only until the log grows again. That is fine here because the Recorded
   // specialisations call each other directly and not through the table, so none appends a second
   // entry.
   GLCall& call = state().calls.emplace_back();
   // The pointer is kept, not the text. It comes from a string literal made by the macro below, so
   // copied calls stay valid for the whole run.
   call.function = function;
   (recordArgument(call, arguments), ...);
   return Recorded<F, Result>::run(call, arguments...);
}

// Gives each listed function a free function with its exact signature, as the table's pointers
// require. The parenthesised arguments become a tuple, and apply unpacks it into record; an empty
// list works the same way.
#define DGL_RECORDED(result, name, glName, parameters, arguments)                                                     \
   result recorded##name parameters                                                                                   \
   {                                                                                                                  \
      return std::apply([](auto... a) { return record<GLFunction::name, result>(#glName, a...); },                   \
                        std::make_tuple arguments);                                                                   \
   }
DGL_ALL_FUNCTIONS(DGL_RECORDED)
#undef DGL_RECORDED

GLDispatch makeRecordingTable()
{
   // Filled from the list that also generates the functions, so a function added there is recorded
   // without a change here.
   GLDispatch table;
#define DGL_RECORDED_ENTRY(result, name, glName, parameters, arguments) table.name = recorded##name;
   DGL_ALL_FUNCTIONS(DGL_RECORDED_ENTRY)
#undef DGL_RECORDED_ENTRY
   return table;
}
} // namespace

std::vector<F32> GLCall::floats() const
{
   // The division drops trailing bytes that do not fill a float: 10 bytes give 2 floats, a 64-byte
   // matrix gives 16. The copy avoids reading a byte vector through a float pointer.
   std::vector<F32> out(data.size() / sizeof(F32));
   std::memcpy(out.data(), data.data(), out.size() * sizeof(F32));
   return out;
}

std::vector<GLuint> GLCall::names() const
{
   std::vector<GLuint> out(data.size() / sizeof(GLuint));
   std::memcpy(out.data(), data.data(), out.size() * sizeof(GLuint));
   return out;
}

std::vector<U16> GLCall::words() const
{
   std::vector<U16> out(data.size() / sizeof(U16));
   std::memcpy(out.data(), data.data(), out.size() * sizeof(U16));
   return out;
}

void GLRecorder::install()
{
   // Drops the log, the call count, the canned answers and the buffer stores, turns logging back
   // on and starts names at 1 again.
   state() = RecorderState{};
   state().installed = true;
   // Built once and copied on each install, since the entries do not depend on the state.
   static const GLDispatch recording = makeRecordingTable();
   gGLDispatch = recording;
}

void GLRecorder::restore()
{
   // Only the flag changes here; the log and answers remain. The real table comes back whatever
   // was installed before, so with nested scopes the end of the inner one already stops recording
   // for the outer one.
   state().installed = false;
   gGLDispatch = GLDispatch::real();
}

bool GLRecorder::isInstalled() { return state().installed; }

// This is the live log: later calls extend it and may move its elements, so do not hold a
// reference to one call while more GL work runs.
const std::vector<GLCall>& GLRecorder::calls() { return state().calls; }

// Returns copies, which survive clear and a new install. The name must match in full, with its gl
// prefix and any suffix such as ARB.
std::vector<GLCall> GLRecorder::callsTo(const char* function)
{
   std::vector<GLCall> out;
   for (const GLCall& call : state().calls)
      if (std::strcmp(call.function, function) == 0)
         out.push_back(call);
   return out;
}

size_t GLRecorder::count(const char* function)
{
   size_t n = 0;
   for (const GLCall& call : state().calls)
      n += std::strcmp(call.function, function) == 0;
   return n;
}

std::vector<std::string> GLRecorder::sequence(const std::vector<std::string>& only)
{
   std::vector<std::string> out;
   for (const GLCall& call : state().calls)
   {
      // An empty list asks for everything; otherwise one exact match is enough. Repeated calls
      // appear as often as they were made.
      bool wanted = only.empty();
      for (const std::string& name : only)
         wanted = wanted || name == call.function;
      if (wanted)
         out.push_back(call.function);
   }
   return out;
}

// Empties the log only: the call count, the next name, the bound element buffer and the answers
// carry on.
void GLRecorder::clear() { state().calls.clear(); }

void GLRecorder::setLogging(bool on) { state().logging = on; }
U64 GLRecorder::callCount() { return state().callCount; }

void GLRecorder::setResident(bool resident) { state().resident = resident; }
void GLRecorder::setIntegers(GLenum pname, std::vector<GLint> values) { state().integers[pname] = std::move(values); }
void GLRecorder::setFloats(GLenum pname, std::vector<GLfloat> values) { state().floats[pname] = std::move(values); }
void GLRecorder::setDoubles(GLenum pname, std::vector<GLdouble> values) { state().doubles[pname] = std::move(values); }
void GLRecorder::setString(GLenum name, const char* text) { state().strings[name] = text ? text : ""; }

U32 GLRecorder::pixelBytes(GLenum format, GLenum type)
{
   // Formats not listed below, such as GL_ALPHA or GL_LUMINANCE, have one component.
   U32 components = 1;
   switch (format)
   {
   case GL_RGB:
   case GL_BGR_EXT:
      components = 3;
      break;
   case GL_RGBA:
   case GL_BGRA_EXT:
      components = 4;
      break;
   case GL_LUMINANCE_ALPHA:
      components = 2;
      break;
   default:
      break;
   }
   switch (type)
   {
   // Packed types hold the whole pixel in one 16-bit word, so components must not multiply: GL_RGB
   // with 5_6_5 is 2 bytes, not 6.
   case GL_UNSIGNED_SHORT_5_6_5:
   case GL_UNSIGNED_SHORT_5_5_5_1:
   case GL_UNSIGNED_SHORT_4_4_4_4:
      return 2;
   case GL_UNSIGNED_SHORT:
   case GL_SHORT:
      return 2 * components;
   case GL_FLOAT:
   case GL_UNSIGNED_INT:
   case GL_INT:
      return 4 * components;
   // Byte types take one byte per component, so GL_RGBA gives 4. A type not listed above is
   // counted in the same way.
   default:
      return components;
   }
}
