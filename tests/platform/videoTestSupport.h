// Shared pieces of the video, window and input tests: a platform state
// record, an application object that records what is posted to it, and a
// display device that records what the video manager asks of it.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "console/consoleTestSupport.h"
#include "platform/gameInterface.h"
#include "platform/platformInput.h"
#include "platform/platformVideo.h"
#include "platformX86UNIX/platformX86UNIX.h"

namespace videoTest
{
/// Installs a fresh PlatformState for the scope's life.
class PlatformStateScope
{
public:
   PlatformStateScope() : saved(x86UNIXState) { x86UNIXState = &state; }
   ~PlatformStateScope() { x86UNIXState = saved; }
   PlatformState state;

private:
   PlatformState* saved;
};

/// Keeps a copy of every record posted and counts the texture calls.
class RecordingGame : public GameInterface
{
public:
   void postEvent(const Event& event) override
   {
      std::vector<U8> copy(event.size);
      std::memcpy(copy.data(), &event, event.size);
      records.push_back(copy);
   }
   void textureKill() override { ++kills; }
   void textureResurrect() override { ++resurrects; }

   std::vector<InputEvent> inputEvents() const
   {
      std::vector<InputEvent> out;
      for (const auto& r : records)
         if (r.size() == sizeof(InputEvent) && reinterpret_cast<const Event*>(r.data())->type == InputEventType)
            out.push_back(*reinterpret_cast<const InputEvent*>(r.data()));
      return out;
   }
   std::vector<MouseMoveEvent> mouseMoves() const
   {
      std::vector<MouseMoveEvent> out;
      for (const auto& r : records)
         if (reinterpret_cast<const Event*>(r.data())->type == MouseMoveEventType)
            out.push_back(*reinterpret_cast<const MouseMoveEvent*>(r.data()));
      return out;
   }

   std::vector<std::vector<U8>> records;
   S32 kills = 0;
   S32 resurrects = 0;
};

/// A display device that applies every mode it is asked for and records the calls.
class FakeDisplayDevice : public DisplayDevice
{
public:
   explicit FakeDisplayDevice(const char* name = "Fake") { mDeviceName = name; }
   void initDevice() override {}
   bool activate(U32 w, U32 h, U32 bpp, bool fullScreen) override
   {
      activations.push_back({w, h, bpp});
      return activateResult && setScreenMode(w, h, bpp, fullScreen, false, false, false);
   }
   void shutdown() override { ++shutdowns; }
   bool setScreenMode(U32 w, U32 h, U32 bpp, bool fullScreen, bool, bool, bool) override
   {
      modes.push_back({w, h, bpp});
      Video::setCurrentMode({w, h, bpp}, fullScreen);
      return true;
   }
   void swapBuffers() override {}
   const char* getDriverInfo() override { return "fake"; }
   bool getGammaCorrection(F32& gamma) override
   {
      ++gammaReads;
      gamma = deviceGamma;
      return gammaReadable;
   }
   bool setGammaCorrection(F32 gamma) override
   {
      gammaWrites.push_back(gamma);
      return true;
   }
   bool setVerticalSync(bool) override { return vsyncResult; }

   std::vector<Resolution> activations;
   std::vector<Resolution> modes;
   std::vector<F32> gammaWrites;
   S32 shutdowns = 0;
   S32 gammaReads = 0;
   F32 deviceGamma = 1.2f;
   bool gammaReadable = true;
   bool activateResult = true;
   bool vsyncResult = true;
};

/// Calls a console function by name with the given arguments.
inline std::string call(std::vector<const char*> argv)
{
   const char* result = Con::execute(S32(argv.size()), argv.data());
   return result ? result : "";
}
} // namespace videoTest
