// What the sound-event layer takes from its surroundings, in one place so a
// test (of this folder or any other) can set it: the driver list, the
// version it reports, whether init opens the output device, the clock, a
// log of its calls and results to answer instead of doing a call.
//
// The call log is off until enabled (the frame's calls then allocate
// nothing). Each entry is the call's name and its arguments,
// "System::setDSPBufferSize(1024, 10)"; a call answered by an injected
// result ends in " -> <result>".
#pragma once

#include <string>
#include <vector>

#include "audio/fmodEvent.h"

namespace FMOD
{
struct DriverDesc
{
   std::string name;
   U32 caps = CapsHardwareEmulated;
   SpeakerMode speakerMode = SpeakerStereo;
};

class CallLog
{
public:
   void enable(bool on) { mEnabled = on; }
   bool enabled() const { return mEnabled; }
   void clear() { mEntries.clear(); }
   const std::vector<std::string>& entries() const { return mEntries; }
   /// The entries that begin with prefix, in order.
   std::vector<std::string> matching(const std::string& prefix) const;
   /// How many entries begin with prefix.
   size_t count(const std::string& prefix) const;
   /// All entries, one a line (for test failure messages).
   std::string joined() const;
   void add(std::string entry);

private:
   bool mEnabled = false;
   std::vector<std::string> mEntries;
};

struct LayerControls
{
   /// The drivers every mixer system offers, in index order.
   std::vector<DriverDesc> drivers = {DriverDesc{"Default audio device"}};
   U32 version = LayerVersion;
   /// Whether EventSystem::init opens the platform's output device.
   bool openDevice = true;
   /// Real-time milliseconds: event times and FMODManager's fades.
   U32 (*clock)() = nullptr;

   /// The next times calls of that name ("EventSystem::init") answer result
   /// without doing anything.
   void injectResult(const char* call, Result result, U32 times = 1);
   /// The injected result for this call, used up (ResultOk when none).
   Result takeInjected(const char* call);

private:
   struct Injection
   {
      std::string call;
      Result result;
      U32 times;
   };
   std::vector<Injection> mInjections;
};

LayerControls& layerControls();
CallLog& callLog();
/// The controls' defaults (the platform clock, one driver, the device on)
/// and an empty, disabled log.
void resetLayerControls();
/// The time by the controls' clock.
U32 layerMilliseconds();
} // namespace FMOD
