/*
 * Runs the sound layer on a clock that tests move by hand, and makes tones to play on it. The
 * constructor sets the layer's controls and writes the project but leaves starting the manager to
 * the caller. Each file goes through writeMediaFile, which notes its path so that the destructor
 * can delete it.
 */
#include "support/audioTestSupport.h"

#include <cmath>
#include <filesystem>

#include "audio/fmodManager.h"
#include "audio/wavFile.h"
#include "platform/platformFile.h"
#include "support/testSupport.h"

namespace testSupport
{
namespace
{
// Shared by all sessions and not reset between them, so tests should rely on differences in time,
// not on absolute values.
U32 gNow = 1000;
U32 sessionClock() { return gNow; }
} // namespace

// "ingame" has no line of its own: it appears only as the head of longer category paths, yet an
// event uses it.
const char* const AudioSession::DemoProject = "soundproject 1\n"
                                              "project quorl_ep1\n"
                                              "category music\n"
                                              "category pause_menu\n"
                                              "category ingame/dialog_nopause/props\n"
                                              "category ingame/dialog_pause/combatentry_pause\n"
                                              "category cutscenes\n"
                                              "category flash_minigames\n"
                                              "category agency_screen\n"
                                              "category ambience\n"
                                              "event permanent/Global/generic_item_click category=ingame duration=0.5\n"
                                              "event permanent/music/theme category=music loop instances=1\n"
                                              "event level1/ambience/Forest_Day category=ambience loop instances=1\n"
                                              "event level1/ambience/cave category=ambience loop instances=1\n"
                                              "event level1/props/door category=ingame/dialog_nopause/props duration=1\n"
                                              "event cutscenes/intro category=cutscenes duration=10\n";

AudioSession::AudioSession(const std::string& projectText)
{
   startConsole();
   FMODManager::registerVariables();
   // The reset comes first, or it would undo the two settings below.
   FMOD::resetLayerControls();
   FMOD::layerControls().openDevice = false;
   FMOD::layerControls().clock = sessionClock;
   FMOD::callLog().enable(true);
   if (!projectText.empty())
      writeMediaFile(FMODManager::ProjectFile, projectText);
}

AudioSession::~AudioSession()
{
   gAudioPreferences = AudioPreferences();
   // Shutdown must come before the assignment, which overwrites the state it works on.
   gFMODManager.shutdown();
   gFMODManager = FMODManager();
   FMOD_Memory_Initialize(nullptr, 0, nullptr, nullptr, nullptr);
   FMOD::resetLayerControls();
   // With an error code, remove does not throw on a file system error, and a path noted twice is
   // simply not found the second time.
   std::error_code error;
   for (const std::string& path : mWritten)
      std::filesystem::remove(path, error);
}

std::string AudioSession::mediaFolder() const
{
   return std::string(Platform::getUserDataDirectory()) + "/" + FMODManager::MediaPath;
}

void AudioSession::writeMediaFile(const std::string& name, const std::vector<U8>& bytes)
{
   // No separator is added, so mediaFolder() has to end in one.
   const std::string path = mediaFolder() + name;
   writeFile(path, bytes);
   mWritten.push_back(path);
}

void AudioSession::writeMediaFile(const std::string& name, const std::string& text)
{
   writeMediaFile(name, std::vector<U8>(text.begin(), text.end()));
}

void AudioSession::advance(U32 ms) { gNow += ms; }

std::vector<U8> toneWav(U32 frequency, U32 milliseconds, U32 rate)
{
   // The 64-bit product keeps long tones from overflowing; the division rounds down. 8000 Hz for
   // 100 ms gives 800 frames.
   const U32 frames = U32(U64(rate) * milliseconds / 1000);
   std::vector<S16> samples(frames);
   // Starting with 2.0 keeps the whole product in floating point. For 1000 Hz at rate 8000, sample
   // 2 is a quarter period in and reaches the peak, 12000.
   for (U32 i = 0; i < frames; i++)
      samples[i] = S16(std::lround(12000.0 * std::sin(2.0 * M_PI * frequency * i / rate)));
   return wavFile::write(rate, 1, samples.data(), frames);
}
} // namespace testSupport
