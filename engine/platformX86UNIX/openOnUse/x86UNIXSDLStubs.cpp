// SDL opened on first use (openOnUse.h): one line a function the engine calls.
#include <SDL/SDL.h>
#include <SDL/SDL_syswm.h>
#include <pthread.h>

#include "openOnUse.h"

namespace
{
// Gives the engine SDL functions to call by their usual names while the library itself is reached
// through the sdl object, shared by every function here. The list macro holds one entry a function
// and is expanded once into the stubs; SDL_ThreadID is written by hand after it, because it must
// answer without opening anything. A call runs from engine code into a stub, and from there
// through sdl to the real function. The headers and the library name both belong to SDL 1.2 and
// must stay in step, since the signatures and structures compiled here are the ones that library
// expects.
OpenOnUseLibrary sdl("libSDL-1.2.so.0", "its window, input, sound and threads");
} // namespace

// X(result, name, (parameters), (arguments))
#define SDL_STUB_FUNCTIONS(X)                                                                                         \
   X(char*, SDL_AudioDriverName, (char* namebuf, int maxlen), (namebuf, maxlen))                                      \
   X(int, SDL_AudioInit, (const char* driver_name), (driver_name))                                                    \
   X(void, SDL_AudioQuit, (), ())                                                                                     \
   X(void, SDL_CDClose, (SDL_CD * cdrom), (cdrom))                                                                    \
   X(const char*, SDL_CDName, (int drive), (drive))                                                                   \
   X(int, SDL_CDNumDrives, (), ())                                                                                    \
   X(SDL_CD*, SDL_CDOpen, (int drive), (drive))                                                                       \
   X(int, SDL_CDPlayTracks, (SDL_CD * cdrom, int start_track, int start_frame, int ntracks, int nframes),             \
     (cdrom, start_track, start_frame, ntracks, nframes))                                                             \
   X(CDstatus, SDL_CDStatus, (SDL_CD * cdrom), (cdrom))                                                               \
   X(int, SDL_CDStop, (SDL_CD * cdrom), (cdrom))                                                                      \
   X(void, SDL_CloseAudio, (), ())                                                                                    \
   X(SDL_sem*, SDL_CreateSemaphore, (Uint32 initial_value), (initial_value))                                          \
   X(SDL_Thread*, SDL_CreateThread, (int (*fn)(void*), void* data), (fn, data))                                       \
   X(void, SDL_DestroySemaphore, (SDL_sem * sem), (sem))                                                              \
   X(int, SDL_EnableKeyRepeat, (int delay, int interval), (delay, interval))                                          \
   X(Uint8, SDL_EventState, (Uint8 type, int state), (type, state))                                                   \
   X(int, SDL_GL_GetAttribute, (SDL_GLattr attr, int* value), (attr, value))                                          \
   X(int, SDL_GL_SetAttribute, (SDL_GLattr attr, int value), (attr, value))                                           \
   X(void, SDL_GL_SwapBuffers, (), ())                                                                                \
   X(Uint8, SDL_GetAppState, (), ())                                                                                  \
   X(char*, SDL_GetError, (), ())                                                                                     \
   X(int, SDL_GetGammaRamp, (Uint16 * red, Uint16 * green, Uint16 * blue), (red, green, blue))                        \
   X(SDL_Surface*, SDL_GetVideoSurface, (), ())                                                                       \
   X(int, SDL_GetWMInfo, (SDL_SysWMinfo * info), (info))                                                              \
   X(int, SDL_Init, (Uint32 flags), (flags))                                                                          \
   X(int, SDL_InitSubSystem, (Uint32 flags), (flags))                                                                 \
   X(void, SDL_JoystickClose, (SDL_Joystick * joystick), (joystick))                                                  \
   X(int, SDL_JoystickEventState, (int state), (state))                                                               \
   X(Sint16, SDL_JoystickGetAxis, (SDL_Joystick * joystick, int axis), (joystick, axis))                              \
   X(Uint8, SDL_JoystickGetButton, (SDL_Joystick * joystick, int button), (joystick, button))                         \
   X(Uint8, SDL_JoystickGetHat, (SDL_Joystick * joystick, int hat), (joystick, hat))                                  \
   X(const char*, SDL_JoystickName, (int device_index), (device_index))                                               \
   X(int, SDL_JoystickNumAxes, (SDL_Joystick * joystick), (joystick))                                                 \
   X(int, SDL_JoystickNumBalls, (SDL_Joystick * joystick), (joystick))                                                \
   X(int, SDL_JoystickNumButtons, (SDL_Joystick * joystick), (joystick))                                              \
   X(int, SDL_JoystickNumHats, (SDL_Joystick * joystick), (joystick))                                                 \
   X(SDL_Joystick*, SDL_JoystickOpen, (int device_index), (device_index))                                             \
   X(void, SDL_JoystickUpdate, (), ())                                                                                \
   X(SDL_Rect**, SDL_ListModes, (SDL_PixelFormat * format, Uint32 flags), (format, flags))                            \
   X(void, SDL_LockAudio, (), ())                                                                                     \
   X(int, SDL_NumJoysticks, (), ())                                                                                   \
   X(int, SDL_OpenAudio, (SDL_AudioSpec * desired, SDL_AudioSpec * obtained), (desired, obtained))                    \
   X(void, SDL_PauseAudio, (int pause_on), (pause_on))                                                                \
   X(int, SDL_PeepEvents, (SDL_Event * events, int numevents, SDL_eventaction action, Uint32 mask),                   \
     (events, numevents, action, mask))                                                                               \
   X(void, SDL_PumpEvents, (), ())                                                                                    \
   X(int, SDL_PushEvent, (SDL_Event * event), (event))                                                                \
   X(void, SDL_Quit, (), ())                                                                                          \
   X(void, SDL_QuitSubSystem, (Uint32 flags), (flags))                                                                \
   X(int, SDL_SemPost, (SDL_sem * sem), (sem))                                                                        \
   X(int, SDL_SemTryWait, (SDL_sem * sem), (sem))                                                                     \
   X(int, SDL_SemWait, (SDL_sem * sem), (sem))                                                                        \
   X(int, SDL_SetGammaRamp, (const Uint16* red, const Uint16* green, const Uint16* blue), (red, green, blue))         \
   X(SDL_Surface*, SDL_SetVideoMode, (int width, int height, int bpp, Uint32 flags), (width, height, bpp, flags))     \
   X(int, SDL_ShowCursor, (int toggle), (toggle))                                                                     \
   X(void, SDL_UnlockAudio, (), ())                                                                                   \
   X(SDL_GrabMode, SDL_WM_GrabInput, (SDL_GrabMode mode), (mode))                                                     \
   X(int, SDL_WM_IconifyWindow, (), ())                                                                               \
   X(void, SDL_WM_SetCaption, (const char* title, const char* icon), (title, icon))                                   \
   X(int, SDL_WM_ToggleFullScreen, (SDL_Surface * surface), (surface))                                                \
   X(void, SDL_WaitThread, (SDL_Thread * thread, int* status), (thread, status))                                      \
   X(void, SDL_WarpMouse, (Uint16 x, Uint16 y), (x, y))                                                               \
   X(Uint32, SDL_WasInit, (Uint32 flags), (flags))

// Adapts a four-field list entry to the five arguments of OPEN_ON_USE_STUB by putting sdl in
// front, so the list need not name the library. Parameters and arguments arrive in their own
// parentheses, which keep the commas inside them from splitting the entry: the five parameters of
// SDL_CDPlayTracks count as one macro argument. A function that takes nothing still passes ()
// twice, so SDL_Quit becomes OPEN_ON_USE_STUB(sdl, void, SDL_Quit, (), ()).
#define SDL_STUB(result, name, parameters, arguments) OPEN_ON_USE_STUB(sdl, result, name, parameters, arguments)
// Expands the whole list here, one stub for each entry. There are no semicolons between entries,
// so the text each one expands to has to stand as a complete definition. The argument names must
// repeat the parameter names in the same order: SDL_PeepEvents takes (events, numevents, action,
// mask), and two integers swapped there would still compile. SDL_ThreadID must stay out of the
// list, or it would be defined twice. SDL_GetWMInfo is the entry that needs SDL_syswm.h, for
// SDL_SysWMinfo.
SDL_STUB_FUNCTIONS(SDL_STUB)
#undef SDL_STUB

// The engine asks which thread it is on from its first console line, before
// anything needs SDL. SDL 1.2 names a thread by its POSIX thread value, so
// the answer needs no library until SDL is open (a test holds the two equal).
extern "C" Uint32 SDL_ThreadID()
{
   // Asking isOpen keeps this call from being the one that opens the library. Until then the POSIX
   // thread value is cut to its low 32 bits, as SDL 1.2 does: on a 64-bit system 0x7f1234567740
   // gives 0x34567740. The cut has to match SDL's exactly, because a thread number stored before
   // SDL opens may be compared with one taken afterwards. For the same reason it does no harm if
   // another thread opens SDL just after this check.
   if (!sdl.isOpen())
      return Uint32(size_t(pthread_self()));
   // The static is initialised once, by the first call that gets past the check above, and later
   // calls reuse the function found then. C++ makes that initialisation safe when several threads
   // arrive together. Moving it above the check would run the lookup while SDL is still closed,
   // which is what the early return avoids.
   static const auto real = OPEN_ON_USE_REAL(sdl, SDL_ThreadID);
   // The function is kept between calls but its answer is not: the number belongs to the calling
   // thread, so a stored result would be wrong for the next thread that asks.
   return real();
}
