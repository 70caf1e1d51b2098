// The sound output on winmm's wave-out device: a thread of our own keeps a
// few device buffers filled from the fill callback. A machine without a
// wave-out device opens nothing, and the sound layer carries on silently.
#include <windows.h>
#include <mmsystem.h>

#include "platform/platform.h"
#include "platform/platformAudio.h"
#include "platformWindows/winState.h"

namespace
{
constexpr U32 BufferCount = 3;
// The longest feedDevice sleeps without a signal before it looks at the buffers and the stop flag
// again.
constexpr DWORD WakeMs = 100;

// Shared by the callers and the feeding thread. The callback, its argument and the sizes are set
// before the thread starts and are not changed while it runs; the lock covers only the fill
// callback.
struct Output
{
   bool open = false;
   HWAVEOUT device = nullptr;
   HANDLE wake = nullptr;
   HANDLE thread = nullptr;
   // Set by close and read by the feeding thread, through interlocked calls while that thread
   // exists.
   volatile LONG stopping = 0;
   CRITICAL_SECTION lock;
   // The critical section is made at the first open and kept through close, so a later open must
   // not initialize it again.
   bool lockReady = false;
   PlatformAudio::FillCallback fill = nullptr;
   void* user = nullptr;
   U32 channels = 2;
   U32 frames = 0;
   WAVEHDR headers[BufferCount] = {};
   S16* samples = nullptr;
} gOutput;

void setError(char* error, U32 size, const char* text)
{
   if (error && size)
      dStrcpyBounded(error, size, text ? text : "");
}

void setSystemError(char* error, U32 size, MMRESULT result)
{
   wchar_t wide[MAXERRORLENGTH] = L"";
   waveOutGetErrorTextW(result, wide, MAXERRORLENGTH);
   // One UTF-16 unit takes at most three bytes in UTF-8, hence the factor.
   char text[MAXERRORLENGTH * 3];
   WinText::toUtf8(wide, text, sizeof(text));
   setError(error, size, text[0] ? text : "the wave-out device did not open");
}

/// Fills one buffer from the callback and hands it to the device.
void refill(WAVEHDR& header)
{
   // The callback runs under the lock, so it cannot overlap code between PlatformAudio::lock and
   // unlock. The device write needs no such guard and stays outside.
   EnterCriticalSection(&gOutput.lock);
   gOutput.fill(gOutput.user, reinterpret_cast<S16*>(header.lpData), gOutput.frames, gOutput.channels);
   LeaveCriticalSection(&gOutput.lock);
   waveOutWrite(gOutput.device, &header, sizeof(header));
}

DWORD WINAPI feedDevice(void*)
{
   while (!InterlockedCompareExchange(&gOutput.stopping, 0, 0))
   {
      // The event resets itself and one signal may stand for several finished buffers, so every
      // header is checked after each wake.
      WaitForSingleObject(gOutput.wake, WakeMs);
      for (WAVEHDR& header : gOutput.headers)
         if ((header.dwFlags & WHDR_DONE) && !InterlockedCompareExchange(&gOutput.stopping, 0, 0))
            refill(header);
   }
   return 0;
}

// Needs the device reset first, since a buffer still queued cannot be unprepared. The headers
// point into samples, so unpreparing comes before the delete.
void releaseBuffers()
{
   for (WAVEHDR& header : gOutput.headers)
      if (header.dwFlags & WHDR_PREPARED)
         waveOutUnprepareHeader(gOutput.device, &header, sizeof(header));
   delete[] gOutput.samples;
   gOutput.samples = nullptr;
}
} // namespace

namespace PlatformAudio
{
// Opens the default device whatever name is given, and writes the channel count and buffer size
// really used back to format. The callback already runs here, on the calling thread, once per
// buffer, so its data must be ready before the call.
bool open(const char*, Format& format, FillCallback fill, void* user, char* error, U32 errorSize)
{
   if (gOutput.open || !fill)
   {
      setError(error, errorSize, gOutput.open ? "an output is open already" : "no fill callback");
      return false;
   }
   if (!gOutput.lockReady)
   {
      InitializeCriticalSection(&gOutput.lock);
      gOutput.lockReady = true;
   }
   const U32 channels = format.channels == 1 ? 1 : 2;
   WAVEFORMATEX wave = {};
   wave.wFormatTag = WAVE_FORMAT_PCM;
   wave.nChannels = WORD(channels);
   wave.nSamplesPerSec = format.rate;
   wave.wBitsPerSample = 16;
   wave.nBlockAlign = WORD(channels * sizeof(S16));
   // At 44100 Hz in stereo a frame is 4 bytes, giving 176400 bytes per second.
   wave.nAvgBytesPerSec = format.rate * wave.nBlockAlign;
   gOutput.wake = CreateEventW(nullptr, FALSE, FALSE, nullptr);
   const MMRESULT result = waveOutOpen(&gOutput.device, WAVE_MAPPER, &wave, reinterpret_cast<DWORD_PTR>(gOutput.wake),
                                       0, CALLBACK_EVENT);
   if (result != MMSYSERR_NOERROR)
   {
      setSystemError(error, errorSize, result);
      CloseHandle(gOutput.wake);
      gOutput.wake = nullptr;
      gOutput.device = nullptr;
      return false;
   }
   gOutput.fill = fill;
   gOutput.user = user;
   gOutput.channels = channels;
   gOutput.frames = format.bufferFrames ? format.bufferFrames : 1024;
   // One zeroed block serves all buffers: 1024 stereo frames make 2048 samples each, 6144 in
   // total.
   gOutput.samples = new S16[BufferCount * gOutput.frames * channels]();
   for (U32 i = 0; i < BufferCount; i++)
   {
      WAVEHDR& header = gOutput.headers[i];
      header = WAVEHDR{};
      header.lpData = reinterpret_cast<LPSTR>(gOutput.samples + i * gOutput.frames * channels);
      header.dwBufferLength = gOutput.frames * channels * sizeof(S16);
      waveOutPrepareHeader(gOutput.device, &header, sizeof(header));
      refill(header);
   }
   gOutput.stopping = 0;
   gOutput.thread = CreateThread(nullptr, 0, feedDevice, nullptr, 0, nullptr);
   gOutput.open = true;
   format.channels = channels;
   format.bufferFrames = gOutput.frames;
   return true;
}

void close()
{
   if (!gOutput.open)
      return;
   // The flag goes up before the event, so the woken thread sees it and leaves. The caller must
   // not hold the lock, because the thread may be waiting for it in refill and this wait has no
   // limit.
   InterlockedExchange(&gOutput.stopping, 1);
   SetEvent(gOutput.wake);
   if (gOutput.thread)
   {
      WaitForSingleObject(gOutput.thread, INFINITE);
      CloseHandle(gOutput.thread);
   }
   // Hands back the buffers still queued, so that they can be unprepared.
   waveOutReset(gOutput.device);
   releaseBuffers();
   waveOutClose(gOutput.device);
   // The device signals this event, so it is closed only after the device.
   CloseHandle(gOutput.wake);
   gOutput.device = nullptr;
   gOutput.wake = nullptr;
   gOutput.thread = nullptr;
   gOutput.open = false;
}

bool isOpen() { return gOutput.open; }

void lock()
{
   // Does nothing while closed, when the critical section may not exist yet; the output must
   // therefore not open or close between a lock and its unlock.
   if (gOutput.open)
      EnterCriticalSection(&gOutput.lock);
}

void unlock()
{
   if (gOutput.open)
      LeaveCriticalSection(&gOutput.lock);
}
} // namespace PlatformAudio
