// Journals as regression tests: what a journal of tests/journals must show
// when the built program plays it back, how one run is read, and how the
// two are compared. The journal tests (journalPlaybackTest.cpp) and
// tools/record-journal.sh (through the tests' update mode) share it.
//
// Beside each journal <name>.jrn lie:
// - <name>.lines: the console lines of its session, as readSession keeps them;
// - <name>.crc: the exit status of its playback and each checked frame's
//   number and CRC-32 ("status 0", "frame 12 1a2b3c4d");
// - <name>-frame-<n>.png: each checked frame's picture;
// - <name>.cs, when it was recorded from a test script's session (the
//   script record-journal.sh runs to record it again).
#pragma once

#include <map>
#include <string>
#include <vector>

namespace journalTest
{
/// Frame number -> CRC-32 as eight hex digits.
typedef std::map<unsigned, std::string> FrameCrcs;

struct Expectation
{
   std::vector<std::string> lines;
   FrameCrcs frames;
   int status = 0;
};

/// Reads <folder>/<name>.lines and .crc; false with the reason.
bool readExpectation(const std::string& folder, const std::string& name, Expectation& out, std::string* why);
/// Writes <folder>/<name>.lines and .crc.
bool writeExpectation(const std::string& folder, const std::string& name, const Expectation& expectation);
/// <folder>/<name>-frame-<n>.png.
std::string expectedFramePath(const std::string& folder, const std::string& name, unsigned frame);

/// What one run of the program showed of its journal's session.
struct Session
{
   /// The start-up script started the journal (recording or playing).
   bool started = false;
   int status = 0;
   /// The console lines from the journal's start to the session's end (the
   /// end of the main loop), less the machine and time lines, the frame
   /// lines and the test driver's report lines.
   std::vector<std::string> lines;
   /// The "Frame <n> CRC <crc>" lines.
   FrameCrcs frames;
};

/// Reads a run's output (and exit status).
Session readSession(const std::string& output, int status);

/// The names of the journals in folder (<name>.jrn), sorted.
std::vector<std::string> listJournals(const std::string& folder);

/// Makes runFolder a fresh copy of the demo content (less what earlier runs
/// left in it); false with the reason.
bool prepareRunFolder(const std::string& contentFolder, const std::string& runFolder, std::string* why);
/// Plays journal back in runFolder, printing the CRCs of frames; the run's output.
struct PlaybackRun
{
   int status = 0;
   std::string output;
};
PlaybackRun playJournal(const std::string& program, const std::string& runFolder, const std::string& journal,
                        const FrameCrcs& frames);
/// The picture the run drew of a checked frame.
std::string drawnFramePath(const std::string& runFolder, unsigned frame);

/// What differs between what a journal must show and what a run showed;
/// empty when they agree.
struct Comparison
{
   std::vector<std::string> problems;
   /// Checked frames whose CRC differs, or which were not drawn.
   std::vector<unsigned> changedFrames;
   bool agrees() const { return problems.empty(); }
   std::string report() const;
};
Comparison compare(const Expectation& expected, const Session& session);
/// The console lines and frames of a recorded session against its playback
/// (the exit status is the playback's own); withCrcs false compares frame
/// numbers only (a recording made on another display draws other pixels).
Comparison compareRecording(const Session& recording, const Session& playback, bool withCrcs);

/// Puts the expected and the drawn picture of each changed frame side by
/// side into folder ("frame-<n>-expected.png", "frame-<n>-drawn.png").
void keepChangedFrames(const Comparison& comparison, const std::string& journalFolder, const std::string& name,
                       const std::string& runFolder, const std::string& folder);
} // namespace journalTest
