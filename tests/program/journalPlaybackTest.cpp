// The journals of tests/journals played back by the built program on its
// content (a fresh copy of build/game each), on a private X server: each
// prints its expected console lines, draws its checked frames with their
// CRCs and ends with its status. A changed frame leaves its expected and its
// drawn picture side by side under this test's build folder
// (journals/<name>/).
//
// Update mode (tools/record-journal.sh): with JOURNAL_UPDATE set to the
// output of a recording, the test instead plays the journal back, checks
// that the playback shows what the recording did, and writes the journal's
// expected files from the playback; JOURNAL_UPDATE=replay writes them from a
// playback of the journal as it is (its frames those of its .crc file). With
// JOURNAL_RECORDED_ELSEWHERE set (a recording on a person's own display) the
// recording's frames are taken by number only and differences are reported,
// not failed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <list>
#include <sstream>

#include "../platform/xvfbServer.h"
#include "core/memStream.h"
#include "dgl/gBitmap.h"
#include "journalPlayback.h"
#include "programRunner.h"
#include "support/testSupport.h"

using namespace journalTest;
namespace fs = std::filesystem;

namespace
{
const std::string JournalFolder = JOURNALS_DIR;

std::vector<std::string> splitNames(const std::string& list)
{
   std::vector<std::string> names;
   std::istringstream in(list);
   for (std::string name; std::getline(in, name, ',');)
      if (!name.empty())
         names.push_back(name);
   return names;
}

std::string readWhole(const std::string& path)
{
   std::ifstream in(path, std::ios::binary);
   std::ostringstream text;
   text << in.rdbuf();
   return text.str();
}

class JournalPlaybackTest : public testing::TestWithParam<std::string>
{
protected:
   void SetUp() override
   {
      REQUIRE_XVFB();
      results = std::string(JOURNAL_RESULTS_DIR) + "/" + resultsName();
      runFolder = results + "/run";
      std::error_code error;
      fs::remove_all(results, error);
      // The single-instance lock goes under a folder of this run's own.
      ASSERT_TRUE(prepareRunFolder(GAME_CONTENT_DIR, runFolder, &why)) << why;
      environment.emplace_back("TMPDIR", runFolder.c_str());
      // Mesa and Xlib keep allocations until exit that the leak checker cannot trace.
      const char* asan = getenv("ASAN_OPTIONS");
      environment.emplace_back("ASAN_OPTIONS", (std::string(asan ? asan : "") + (asan ? ":" : "") + "detect_leaks=0"));
   }

   virtual std::string name() const { return GetParam(); }
   /// The folder under the build that keeps the run and its changed frames.
   virtual std::string resultsName() const { return name(); }
   std::string journal() const { return JournalFolder + "/" + name() + ".jrn"; }

   /// Plays the journal with its frames and reads the session.
   Session play(const FrameCrcs& frames)
   {
      const PlaybackRun run = playJournal(QUORL_EP1_PATH, runFolder, journal(), frames);
      std::ofstream(results + "/output.txt") << run.output;
      return readSession(run.output, run.status);
   }

   /// Writes the journal's expected files from a playback (update mode).
   void update(const char* recordingLog)
   {
      const bool replay = std::string(recordingLog) == "replay";
      Expectation old;
      Session recording;
      if (replay)
         ASSERT_TRUE(readExpectation(JournalFolder, name(), old, &why)) << why;
      else
         recording = readSession(readWhole(recordingLog), 0);
      const FrameCrcs& frames = replay ? old.frames : recording.frames;
      const Session playback = play(frames);
      ASSERT_TRUE(playback.started) << "the program never played the journal; see " << results << "/output.txt";
      if (!replay)
      {
         const bool elsewhere = getenv("JOURNAL_RECORDED_ELSEWHERE") != nullptr;
         const Comparison same = compareRecording(recording, playback, !elsewhere);
         if (elsewhere && !same.agrees())
            std::cout << "Note: the playback differs from the recording made on another display:\n" << same.report();
         else
            ASSERT_TRUE(same.agrees()) << "the session does not replay (did its script change the game other than by "
                                          "posted input and yield?):\n"
                                       << same.report();
      }
      Expectation written{playback.lines, {}, playback.status};
      for (const auto& [frame, crc] : frames)
      {
         const auto drawn = playback.frames.find(frame);
         ASSERT_NE(drawn, playback.frames.end()) << "frame " << frame << " was not drawn";
         written.frames[frame] = drawn->second;
      }
      removeExpectedFrames();
      for (const auto& [frame, crc] : written.frames)
         fs::copy_file(drawnFramePath(runFolder, frame), expectedFramePath(JournalFolder, name(), frame),
                       fs::copy_options::overwrite_existing);
      ASSERT_TRUE(writeExpectation(JournalFolder, name(), written));
      std::cout << "Wrote the expected lines, " << written.frames.size() << " frames and status " << written.status
                << " of " << name() << "\n";
   }

   void removeExpectedFrames()
   {
      const std::string prefix = name() + "-frame-";
      for (const fs::directory_entry& entry : fs::directory_iterator(JournalFolder))
      {
         const std::string file = entry.path().filename().string();
         if (file.rfind(prefix, 0) == 0 && entry.path().extension() == ".png")
            fs::remove(entry.path());
      }
   }

   /// Plays the journal and compares it with its expected files; a changed
   /// frame leaves both pictures in the results folder.
   Comparison playAndCompare()
   {
      Expectation expected;
      if (!readExpectation(JournalFolder, name(), expected, &why))
         return {{why}, {}};
      const Comparison comparison = compare(expected, play(expected.frames));
      keepChangedFrames(comparison, JournalFolder, name(), runFolder, results);
      return comparison;
   }

   /// Sets a variable for the test's runs; the old value comes back after.
   struct Variable
   {
      Variable(const char* name, const std::string& value) : name(name)
      {
         const char* old = getenv(name);
         had = old != nullptr;
         saved = old ? old : "";
         setenv(name, value.c_str(), 1);
      }
      ~Variable() { had ? setenv(name, saved.c_str(), 1) : unsetenv(name); }
      const char* name;
      bool had;
      std::string saved;
   };

   std::string results, runFolder, why;
   std::list<Variable> environment;
};

TEST_P(JournalPlaybackTest, ReplaysItsConsoleLinesAndFrames)
{
   if (const char* recordingLog = getenv("JOURNAL_UPDATE"))
   {
      update(recordingLog);
      return;
   }
   const Comparison comparison = playAndCompare();
   EXPECT_TRUE(comparison.agrees()) << journal() << " plays back otherwise:\n"
                                    << comparison.report() << "The run's output: " << results
                                    << "/output.txt; changed frames are kept beside it.";
   if (comparison.agrees())
   {
      std::error_code error;
      fs::remove_all(results, error);
   }
}

INSTANTIATE_TEST_SUITE_P(Journals, JournalPlaybackTest, testing::ValuesIn(splitNames(JOURNAL_NAMES)),
                         [](const testing::TestParamInfo<std::string>& info) {
                            std::string name = info.param;
                            std::replace(name.begin(), name.end(), '-', '_');
                            return name;
                         });

/// The start screen's journal, on content whose panel skin has one pixel changed.
class JournalChangedSkinTest : public JournalPlaybackTest
{
protected:
   std::string name() const override { return "start-window"; }
   std::string resultsName() const override { return "changed-skin"; }
};

TEST_F(JournalChangedSkinTest, OneChangedSkinPixelFailsTheJournalAndKeepsBothFrames)
{
   testSupport::startResourceServices(); // the PNG codec's console and frame allocator
   const std::string skin = runFolder + "/gui/frame.png";
   std::string bytes = readWhole(skin);
   MemStream in(U32(bytes.size()), bytes.data(), true, false);
   GBitmap bitmap;
   ASSERT_TRUE(BitmapReadPng(bitmap, in)) << skin;
   // The middle of the panel's skin, which the panel stretches over its inside.
   U8* pixel = bitmap.getWritableBits() + (bitmap.height / 2 * bitmap.width + bitmap.width / 2) * bitmap.bytesPerPixel;
   pixel[0] ^= 0x40;
   std::vector<U8> png(bytes.size() * 4 + 4096);
   MemStream out(U32(png.size()), png.data(), false, true);
   ASSERT_TRUE(bitmap.writePNG(out));
   std::ofstream(skin, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(png.data()),
                                                                 std::streamsize(out.getPosition()));
   const Comparison comparison = playAndCompare();
   EXPECT_FALSE(comparison.agrees()) << "one changed pixel of the skin must change the frames";
   ASSERT_FALSE(comparison.changedFrames.empty()) << comparison.report();
   for (unsigned frame : comparison.changedFrames)
      for (const char* side : {"expected", "drawn"})
      {
         const std::string kept = results + "/frame-" + std::to_string(frame) + "-" + side + ".png";
         EXPECT_TRUE(fs::exists(kept)) << kept;
      }
   const std::string drawn = results + "/frame-" + std::to_string(comparison.changedFrames[0]) + "-drawn.png";
   EXPECT_NE(readWhole(drawn), readWhole(expectedFramePath(JournalFolder, name(), comparison.changedFrames[0])));
}
} // namespace
