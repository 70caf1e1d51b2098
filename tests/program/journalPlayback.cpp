/*
 * Turns a journal's playback into data that can be checked against the files kept beside the
 * journal. prepareRunFolder makes the folder, playJournal runs the program in it, and readSession
 * cuts the printed output down to the lines and frame CRCs of the session. compare sets that
 * session against what readExpectation loaded, while compareRecording sets two sessions against
 * each other; both gather their findings in a Comparison. keepChangedFrames then copies the
 * pictures of the frames a Comparison lists, so it has to run while the run folder still holds
 * them.
 */
#include "journalPlayback.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "programRunner.h"

namespace fs = std::filesystem;

namespace journalTest
{
namespace
{
/// The lines the start-up script prints as it starts the journal; the
/// session is what follows.
const char* const JournalStartLines[] = {"Demo: recording the journal ", "Demo: playing the journal "};

/// The line a test run prints as its main loop ends; shutdown follows, and
/// what it prints depends on every subsystem, not on the session.
const char* const SessionEndLine = "Test run: the session ends after frame ";

/// Lines that differ between two runs of one session, or that only a
/// recorded test script prints: time stamps, the machine's own (GL driver,
/// program limits, sound device), and the test driver's report lines.
const std::regex DroppedLines[] = {
   std::regex(R"(^ --- [0-9.]+s \([0-9.]+s\)$)"),         // the script loader's timings
   std::regex(R"(^\s*(Vendor|Renderer|Version): .*)"),     // the GL driver
   std::regex(R"(^\s+[a-z ]+: [0-9]+/[0-9]+$)"),          // a GL program's use of the driver's limits
   std::regex(R"(^Sound: (output open at|no output device).*)"),
   std::regex(R"(^(PASS|FAIL) .*)"),
   std::regex(R"(^testSaveFrame: .*)"),
   std::regex(R"(^Test scripts: [0-9]+ passed, [0-9]+ failed$)"),
   std::regex(R"(^% ?$)"), // the terminal console's prompt
};
// Group 1 is the frame number and group 2 the CRC: "Frame 12 CRC 1a2b3c4d" gives 12 and
// "1a2b3c4d". The CRC stays text and is compared as text, so only eight lower-case digits match; a
// line in another form counts as an ordinary console line.
const std::regex FrameLine(R"(^Frame ([0-9]+) CRC ([0-9a-f]{8})$)");

/// What runs leave in the content folder; a fresh run starts without it.
const char* const LeftByRuns[] = {"testFrames", "testSaves", "prefs.cs", "console.log", "saves"};

// Matches by prefix, because the rest of the line varies with the journal.
bool startsJournal(const std::string& line)
{
   for (const char* start : JournalStartLines)
      if (line.rfind(start, 0) == 0)
         return true;
   return false;
}

// The whole line must match a pattern, so a pattern for a line with a variable tail needs its own
// ".*".
bool isDropped(const std::string& line)
{
   for (const std::regex& pattern : DroppedLines)
      if (std::regex_match(line, pattern))
         return true;
   return false;
}

std::string crcFilePath(const std::string& folder, const std::string& name) { return folder + "/" + name + ".crc"; }
std::string linesFilePath(const std::string& folder, const std::string& name) { return folder + "/" + name + ".lines"; }

// opened tells a missing file from an empty one, since both give no lines.
std::vector<std::string> readLines(const std::string& path, bool& opened)
{
   std::ifstream in(path);
   opened = bool(in);
   std::vector<std::string> lines;
   for (std::string line; std::getline(in, line);)
      lines.push_back(line);
   return lines;
}

// Frames 12 and 40 give "12 40", in ascending order because the map is sorted. The list is passed
// to the program as one argument.
std::string frameList(const FrameCrcs& frames)
{
   std::string list;
   for (const auto& [frame, crc] : frames)
      list += (list.empty() ? "" : " ") + std::to_string(frame);
   return list;
}

// Adds at most one problem however many lines differ, as everything after the first difference may
// only be shifted by it.
void compareLines(const std::vector<std::string>& want, const std::vector<std::string>& got, const char* what,
                  Comparison& result)
{
   if (want == got)
      return;
   size_t first = 0;
   while (first < want.size() && first < got.size() && want[first] == got[first])
      first++;
   std::ostringstream out;
   out << what << " differ from line " << first + 1 << " on (" << want.size() << " expected, " << got.size()
       << " printed):";
   // Shows up to eight pairs, with "(none)" where one list has run out.
   for (size_t i = first; i < std::max(want.size(), got.size()) && i < first + 8; i++)
      out << "\n   expected: " << (i < want.size() ? want[i] : "(none)") << "\n   printed:  "
          << (i < got.size() ? got[i] : "(none)");
   result.problems.push_back(out.str());
}

// Walks the wanted frames only, so a frame drawn in addition is no problem. Without CRCs it is
// enough that the frame was drawn.
void compareFrames(const FrameCrcs& want, const FrameCrcs& got, bool withCrcs, Comparison& result)
{
   for (const auto& [frame, crc] : want)
   {
      const auto drawn = got.find(frame);
      if (drawn == got.end())
         result.problems.push_back("frame " + std::to_string(frame) + " was not drawn");
      else if (withCrcs && drawn->second != crc)
         result.problems.push_back("frame " + std::to_string(frame) + " has the CRC " + drawn->second + ", not " + crc);
      else
         continue;
      // Reached only from the two branches that reported a problem; a matching frame has gone on
      // to the next.
      result.changedFrames.push_back(frame);
   }
}
} // namespace

// Fills out as it reads, so after a false return it may be partly filled. Frames are added to
// those already in out, and the status keeps its value if the file has no status line; callers
// pass a fresh Expectation.
bool readExpectation(const std::string& folder, const std::string& name, Expectation& out, std::string* why)
{
   bool opened = false;
   out.lines = readLines(linesFilePath(folder, name), opened);
   if (!opened)
   {
      *why = "no " + linesFilePath(folder, name);
      return false;
   }
   const std::vector<std::string> crcs = readLines(crcFilePath(folder, name), opened);
   if (!opened)
   {
      *why = "no " + crcFilePath(folder, name);
      return false;
   }
   // The sign is allowed because a run ended by a signal has a negative status, such as -9 for
   // SIGKILL.
   const std::regex statusLine(R"(^status (-?[0-9]+)$)");
   const std::regex frameLine(R"(^frame ([0-9]+) ([0-9a-f]{8})$)");
   for (const std::string& line : crcs)
   {
      std::smatch match;
      if (line.empty() || line[0] == '#')
         continue;
      if (std::regex_match(line, match, statusLine))
         out.status = std::stoi(match[1]);
      else if (std::regex_match(line, match, frameLine))
         out.frames[unsigned(std::stoul(match[1]))] = match[2];
      else
      {
         *why = crcFilePath(folder, name) + ": a line neither \"status <n>\" nor \"frame <n> <crc>\": " + line;
         return false;
      }
   }
   return true;
}

// Must stay in step with readExpectation, which rejects any line that is not empty, a "#" comment,
// a status or a frame.
bool writeExpectation(const std::string& folder, const std::string& name, const Expectation& expectation)
{
   std::ofstream lines(linesFilePath(folder, name), std::ios::trunc);
   for (const std::string& line : expectation.lines)
      lines << line << "\n";
   std::ofstream crcs(crcFilePath(folder, name), std::ios::trunc);
   crcs << "# Written by tools/record-journal.sh: the exit status of the journal's playback, then each checked\n"
           "# frame's number (counted from the journal's start) and the CRC-32 of its pixels.\n";
   crcs << "status " << expectation.status << "\n";
   for (const auto& [frame, crc] : expectation.frames)
      crcs << "frame " << frame << " " << crc << "\n";
   return bool(lines) && bool(crcs);
}

std::string expectedFramePath(const std::string& folder, const std::string& name, unsigned frame)
{
   return folder + "/" + name + "-frame-" + std::to_string(frame) + ".png";
}

// Goes through the output once in three stages: before the start line everything is skipped, then
// lines are kept, and after the end line only frame lines still count. The start and end lines
// themselves are not kept. Without a start line the session stays empty, with started false.
Session readSession(const std::string& output, int status)
{
   Session session;
   session.status = status;
   bool ended = false;
   for (const std::string& line : programTest::consoleLines(output))
   {
      if (!session.started)
      {
         session.started = startsJournal(line);
         continue;
      }
      std::smatch match;
      // Tested before the end of the session is considered, so a CRC printed during shutdown is
      // still recorded.
      if (std::regex_match(line, match, FrameLine))
         session.frames[unsigned(std::stoul(match[1]))] = match[2];
      else if (line.rfind(SessionEndLine, 0) == 0)
         ended = true;
      else if (!ended && !line.empty() && !isDropped(line))
         session.lines.push_back(line);
   }
   return session;
}

// A folder that cannot be opened gives an empty list. Sorting is needed because directory order is
// unspecified.
std::vector<std::string> listJournals(const std::string& folder)
{
   std::vector<std::string> names;
   std::error_code error;
   for (const fs::directory_entry& entry : fs::directory_iterator(folder, error))
      if (entry.path().extension() == ".jrn")
         names.push_back(entry.path().stem().string());
   std::sort(names.begin(), names.end());
   return names;
}

// Deletes whatever runFolder held before. Each call resets error, so the check below sees only the
// copy's result; a parent folder that could not be created shows up there as a failed copy.
bool prepareRunFolder(const std::string& contentFolder, const std::string& runFolder, std::string* why)
{
   std::error_code error;
   fs::remove_all(runFolder, error);
   fs::create_directories(fs::path(runFolder).parent_path(), error);
   fs::copy(contentFolder, runFolder, fs::copy_options::recursive, error);
   if (error)
   {
      *why = "cannot copy " + contentFolder + " to " + runFolder + ": " + error.message();
      return false;
   }
   // Runs after the copy because the content folder may itself hold such leftovers. An old
   // testFrames would otherwise offer stale pictures as this run's frames.
   for (const char* left : LeftByRuns)
      fs::remove_all(fs::path(runFolder) / left, error);
   return true;
}

PlaybackRun playJournal(const std::string& program, const std::string& runFolder, const std::string& journal,
                        const FrameCrcs& frames)
{
   std::vector<std::string> args = {"-journalPlay", journal};
   // With no frames to check, the option is left out rather than given an empty list.
   if (!frames.empty())
      args.insert(args.end(), {"-journalFrames", frameList(frames)});
   const programTest::RunResult result = programTest::run(program, args, runFolder, 840000);
   return {result.status, result.output};
}

std::string drawnFramePath(const std::string& runFolder, unsigned frame)
{
   return runFolder + "/testFrames/journal-frame-" + std::to_string(frame) + ".png";
}

std::string Comparison::report() const
{
   std::string text;
   for (const std::string& problem : problems)
      text += problem + "\n";
   return text;
}

// A run that never started the journal gets that single problem, as its empty session would
// otherwise report every line and frame as missing. Otherwise status, lines and frames are all
// checked, so one report shows every kind of difference.
Comparison compare(const Expectation& expected, const Session& session)
{
   Comparison result;
   if (!session.started)
   {
      result.problems.push_back("the program never started the journal");
      return result;
   }
   if (session.status != expected.status)
      result.problems.push_back("the program ended with status " + std::to_string(session.status) + ", not " +
                                std::to_string(expected.status));
   compareLines(expected.lines, session.lines, "the console lines", result);
   compareFrames(expected.frames, session.frames, true, result);
   return result;
}

Comparison compareRecording(const Session& recording, const Session& playback, bool withCrcs)
{
   Comparison result;
   // Both sessions must have started; if neither did, the recording is the one named.
   if (!recording.started || !playback.started)
   {
      result.problems.push_back(recording.started ? "the playback never started the journal"
                                                  : "the recording never started the journal");
      return result;
   }
   compareLines(recording.lines, playback.lines, "the played-back console lines", result);
   compareFrames(recording.frames, playback.frames, withCrcs, result);
   return result;
}

// Copy errors are ignored, so a frame without a drawn picture still leaves its expected one. The
// folder is created even when no frame changed.
void keepChangedFrames(const Comparison& comparison, const std::string& journalFolder, const std::string& name,
                       const std::string& runFolder, const std::string& folder)
{
   std::error_code error;
   fs::create_directories(folder, error);
   for (unsigned frame : comparison.changedFrames)
   {
      const std::string stem = folder + "/frame-" + std::to_string(frame);
      fs::copy_file(expectedFramePath(journalFolder, name, frame), stem + "-expected.png",
                    fs::copy_options::overwrite_existing, error);
      fs::copy_file(drawnFramePath(runFolder, frame), stem + "-drawn.png", fs::copy_options::overwrite_existing,
                    error);
   }
}
} // namespace journalTest
