// The sound output on SDL's audio: SDL pulls samples on its own thread.
#include <SDL/SDL.h>

#include <cstdlib>

#include "platform/platform.h"
#include "platform/platformAudio.h"

namespace
{
struct Output
{
   bool open = false;
   PlatformAudio::FillCallback fill = nullptr;
   void* user = nullptr;
   U32 channels = 2;
} gOutput;

void fillFromSDL(void*, Uint8* stream, int length)
{
   const U32 frameBytes = gOutput.channels * sizeof(S16);
   gOutput.fill(gOutput.user, reinterpret_cast<S16*>(stream), U32(length) / frameBytes, gOutput.channels);
}

void setError(char* error, U32 size, const char* text)
{
   if (error && size)
      dStrcpyBounded(error, size, text ? text : "");
}

U16 powerOfTwoAtMost(U32 frames)
{
   U32 power = 256;
   while (power * 2 <= frames && power < 32768)
      power *= 2;
   return U16(power);
}
} // namespace

namespace PlatformAudio
{
bool open(const char* driver, Format& format, FillCallback fill, void* user, char* error, U32 errorSize)
{
   if (gOutput.open || !fill)
   {
      setError(error, errorSize, gOutput.open ? "an output is open already" : "no fill callback");
      return false;
   }
   // SDL_AudioInit takes the driver by name (the environment's choice when
   // none is given, as SDL_InitSubSystem would). It answers 0 even when it
   // found no driver; only the driver's name tells.
   if (!driver)
      driver = std::getenv("SDL_AUDIODRIVER");
   char name[32];
   if (SDL_AudioInit(driver) != 0 || !SDL_AudioDriverName(name, sizeof(name)))
   {
      setError(error, errorSize, SDL_GetError());
      SDL_AudioQuit();
      return false;
   }
   SDL_AudioSpec wanted = {};
   wanted.freq = int(format.rate);
   wanted.format = AUDIO_S16SYS;
   wanted.channels = Uint8(format.channels == 1 ? 1 : 2);
   wanted.samples = powerOfTwoAtMost(format.bufferFrames);
   wanted.callback = fillFromSDL;
   SDL_AudioSpec got = {};
   gOutput.fill = fill;
   gOutput.user = user;
   if (SDL_OpenAudio(&wanted, &got) != 0 || got.format != AUDIO_S16SYS || got.channels < 1 || got.channels > 2)
   {
      setError(error, errorSize, SDL_GetError());
      SDL_CloseAudio();
      SDL_AudioQuit();
      return false;
   }
   gOutput.channels = got.channels;
   gOutput.open = true;
   format.rate = U32(got.freq);
   format.channels = got.channels;
   format.bufferFrames = got.samples;
   // The thread must not outlive the program's globals.
   static bool atExitInstalled = false;
   if (!atExitInstalled)
   {
      atExitInstalled = true;
      std::atexit(close);
   }
   SDL_PauseAudio(0);
   return true;
}

void close()
{
   if (!gOutput.open)
      return;
   SDL_CloseAudio();
   SDL_AudioQuit();
   gOutput = Output();
}

bool isOpen() { return gOutput.open; }

void lock()
{
   if (gOutput.open)
      SDL_LockAudio();
}

void unlock()
{
   if (gOutput.open)
      SDL_UnlockAudio();
}
} // namespace PlatformAudio
