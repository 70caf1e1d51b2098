// A sound-event layer for one test, for any test folder that plays sounds
// (the audio tests, the start-up tests, GUI controls that play events).
#pragma once

#include <string>
#include <vector>

#include "audio/soundLayerControls.h"
#include "platform/types.h"

namespace testSupport
{
/// While it exists: the layer's call log is on and empty, no output device
/// opens, the layer's clock stands still until advance(), and the project
/// text (when given) lies where FMODManager's set-up reads it. Its end shuts
/// the manager down, puts back a fresh manager, audio on, the layer's
/// controls and memory callbacks, and removes the files it wrote.
/// Needs the console (testSupport::startConsole).
class AudioSession
{
public:
   /// A small project with the twelve categories and events in the groups
   /// "permanent" (generic_item_click 0.5 s in "ingame", a looping "theme" in
   /// "music"), "level1" (two looping ambiences "Forest_Day" and "cave", a 1 s
   /// "door" in "ingame/dialog_nopause/props") and "cutscenes" (a 10 s "intro").
   static const char* const DemoProject;

   explicit AudioSession(const std::string& projectText = DemoProject);
   ~AudioSession();
   AudioSession(const AudioSession&) = delete;
   AudioSession& operator=(const AudioSession&) = delete;

   /// The folder FMODManager reads the project and its sounds from.
   std::string mediaFolder() const;
   /// Writes a file there (a sound, another project).
   void writeMediaFile(const std::string& name, const std::vector<U8>& bytes);
   void writeMediaFile(const std::string& name, const std::string& text);
   /// Moves the layer's clock on.
   void advance(U32 ms);
   FMOD::CallLog& log() { return FMOD::callLog(); }

private:
   std::vector<std::string> mWritten;
};

/// A 16-bit mono WAV file of a sine tone.
std::vector<U8> toneWav(U32 frequency, U32 milliseconds, U32 rate = 8000);
} // namespace testSupport
