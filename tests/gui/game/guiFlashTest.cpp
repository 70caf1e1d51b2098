// GuiFlash and its host over the recording GL table: loads with and without
// their caches (the freshness rule, refused and stale caches rebuilt), the
// precompute pass, how a playing movie ends, the capped advance, restart,
// keys, the console methods, and the safe forms of the host (the file
// opener, commands from movies outside the shipped data).
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include <fstream>
#include <iterator>

#include "console/console.h"
#include "core/archiveMgr.h"
#include "gui/game/flashCache.h"
#include "gui/game/flashHost.h"
#include "gui/game/guiFlash.h"
#include "gui/guiTestSupport.h"
#include "platform/platformFile.h"
#include "platform/platformInput.h"
#include "swfDescription.h"
#include "vraWriter.h"

namespace
{
// Four frames at 10 a second with two shapes placed in the first. The shape count matters: tests
// expect exactly 2 tessellated shapes when the cache is not used and 0 when it is.
const char* const SquareMovie = "movie 200 100 rate 10\n"
                                "shape 1\n  fill 255 0 0\n  rect 0 0 20 20 fill 1\nend\n"
                                "shape 2\n  fill 0 0 255\n  circle 50 50 10 fill 1\nend\n"
                                "frame\n  place 1 1\n  place 2 2\nframe\nframe\nframe\n";

// The clock the canvas reads during these tests. It moves only when a test moves it, so a frame's
// length is exact and does not depend on the machine.
U32 gClockMs = 0;
U32 testClock() { return gClockMs; }

std::vector<U8> movieBytes(const std::string& description)
{
   std::vector<U8> bytes;
   std::string error;
   EXPECT_TRUE(swfmaker::buildMovie(description, ".", bytes, error)) << error;
   return bytes;
}

// A file that cannot be opened gives an empty vector, so callers must check the size before they
// index into the result.
std::vector<U8> readAll(const std::string& path)
{
   std::ifstream in(path, std::ios::binary);
   return std::vector<U8>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

/// Sets a file's modification time to base + seconds.
void setTime(const std::string& path, time_t seconds)
{
   // A fixed base in whole seconds makes the order of two files depend only on the offsets given,
   // not on when the test runs. The two fields are the access and the modification time, both set
   // alike.
   const time_t base = 1700000000;
   utimbuf times{base + seconds, base + seconds};
   ASSERT_EQ(utime(path.c_str(), &times), 0) << path;
}

class GuiFlashTest : public guiTest::GuiTest
{
protected:
   void SetUp() override
   {
      GuiTest::SetUp();
      GLRecorder::setLogging(false);
      // The clock is set and installed before the control is made, so the control does not see the
      // real time first.
      gClockMs = 1000;
      GuiCanvas::smRealMilliseconds = testClock;
      flash = makeControl<GuiFlash>("FlashUnderTest");
      // The control's size is the base for the scale and mouse checks: a movie of 100 x 50 is a
      // quarter of it, one of 800 x 400 is double.
      flash->resize({0, 0}, {400, 200});
      // The script callback counts how often the movie reports its end, which lets a test tell one
      // report from several.
      eval("$flashFinished = 0; function FlashUnderTest::onFinished(%this) { $flashFinished++; }");
   }
   void TearDown() override
   {
      // The movie is unloaded while the host is still registered. After that the real clock is put
      // back and the shared archives are released, so that neither the test clock nor a packed
      // archive reaches a later test.
      flash->unloadMovie();
      unregisterFlashHost();
      GuiCanvas::smRealMilliseconds = Platform::getRealMilliseconds;
      ArchiveMgr::ReleaseShared();
      GuiTest::TearDown();
   }

   /// Writes a movie under the user folder; its relative path.
   std::string writeMovie(const std::string& name, const std::string& description)
   {
      // The returned path is relative because loadMovie refuses absolute ones; userPath turns it
      // into the place on disk when a test needs the file itself.
      const std::string relative = testFolder() + "/" + name;
      EXPECT_TRUE(testSupport::writeFile(userPath(relative), movieBytes(description)));
      return relative;
   }
   static std::string userPath(const std::string& relative)
   {
      return std::string(Platform::getUserDataDirectory()) + "/" + relative;
   }
   /// One drawn frame after ms of the clock.
   void frame(U32 ms)
   {
      // The clock must move before the drawing, since the movie advances by the time that has
      // passed when the control is rendered.
      gClockMs += ms;
      flash->onRender({0, 0}, RectF{{0, 0}, {400, 200}});
   }
   S32 finished() { return dAtoi(Con::getVariable("$flashFinished")); }

   GuiFlash* flash = nullptr;
};

TEST_F(GuiFlashTest, ALoadWritesTheCacheAFreshOneSparesTheTessellationAStaleOneIsRebuilt)
{
   const std::string movie = writeMovie("square.swf", SquareMovie);
   const std::string cache = userPath(movie + ".csh");
   // The counters are global, so they are cleared before each load that is measured.
   gameswf::reset_counters();
   flash->loadMovie(movie.c_str());
   ASSERT_TRUE(flash->hasMovie());
   EXPECT_EQ(flash->mMovieName, StringTable::insert(movie.c_str(), true));
   EXPECT_EQ(gameswf::get_counters().shapes_tessellated, 2u) << "the precompute pass tessellated every shape";
   const std::vector<U8> written = readAll(cache);
   // The header and end checks below slice four bytes from the front and two from the back, so a
   // shorter file must stop the test here.
   ASSERT_GE(written.size(), 6u);
   EXPECT_EQ(std::vector<U8>(written.begin(), written.begin() + 4), (std::vector<U8>{'g', 's', 'c', 8}));
   EXPECT_EQ(std::vector<U8>(written.end() - 2, written.end()), (std::vector<U8>{0xFF, 0xFF}));

   struct Case
   {
      const char* what;
      time_t movieTime, cacheTime;
      S32 cacheByte3;
      bool fresh;
   };
   // A cacheByte3 of -1 leaves the cache as it was written. Times are in seconds after the fixed
   // base: a cache is fresh when it is as new as the movie or newer, and its fourth byte is 8.
   const Case cases[] = {
      {"equal times", 10, 10, -1, true},
      {"the cache newer", 10, 20, -1, true},
      {"the cache a second older", 11, 10, -1, false},
      {"the cache's fourth byte not 8", 10, 10, 7, false},
   };
   for (const Case& c : cases)
   {
      SCOPED_TRACE(c.what);
      std::vector<U8> bytes = written;
      if (c.cacheByte3 >= 0)
         bytes[3] = U8(c.cacheByte3);
      // The file is written first and its time set afterwards, because writing stamps it with the
      // current time.
      ASSERT_TRUE(testSupport::writeFile(cache, bytes));
      setTime(userPath(movie), c.movieTime);
      setTime(cache, c.cacheTime);
      // Freshness is asked before the load: loading rewrites a stale cache, and the answer would
      // then be about the new file.
      EXPECT_EQ(isFlashCacheFresh((movie + ".csh").c_str(), movie.c_str()), c.fresh);
      gameswf::reset_counters();
      flash->loadMovie(movie.c_str());
      EXPECT_EQ(gameswf::get_counters().shapes_tessellated, c.fresh ? 0u : 2u);
      struct stat info;
      ASSERT_EQ(stat(cache.c_str(), &info), 0);
      // The time tells whether the cache was written again. A cache that was used keeps the time
      // set above, while a new one gets the present time.
      EXPECT_EQ(info.st_mtime == 1700000000 + c.cacheTime, c.fresh) << "a stale cache is written again";
      // The fourth byte is 8 in all cases, also where 7 was put in, since that cache has been
      // replaced.
      EXPECT_EQ(readAll(cache)[3], 8);
   }
   EXPECT_FALSE(isFlashCacheFresh((movie + ".none").c_str(), movie.c_str())) << "no cache";

   // A cache fresh by its time but damaged inside is refused by the player and written again.
   std::vector<U8> damaged = written;
   // Byte 6 lies behind the four bytes of the header, so the freshness check on time and version
   // still passes and the damage shows only when the contents are read.
   damaged[6] = 0x7F;
   ASSERT_TRUE(testSupport::writeFile(cache, damaged));
   setTime(userPath(movie), 10);
   setTime(cache, 10);
   gameswf::reset_counters();
   flash->loadMovie(movie.c_str());
   EXPECT_EQ(gameswf::get_counters().shapes_tessellated, 2u);
   EXPECT_TRUE(console.mentions("Flash: the cache file is refused")) << console.joined();
   // The rebuilt file equals the first one byte for byte, so writing the same movie's cache gives
   // the same result each time.
   EXPECT_EQ(readAll(cache), written);
}

TEST_F(GuiFlashTest, ACacheInAPackedArchiveIsFreshWithoutAnyCheck)
{
   const std::string movie = writeMovie("packed.swf", SquareMovie);
   // Nothing but a header and the end mark, with 7 as the fourth byte. The test before this one
   // shows that a loose file with that byte is stale, so a fresh answer can only come from its
   // place in the archive.
   std::vector<U8> cache = {'g', 's', 'c', 7, 0xFF, 0xFF};
   std::vector<U8> image;
   std::string error;
   ASSERT_TRUE(VraWriter::buildArchive({{movie + ".csh", cache, ArchiveFormat::Stored}}, image, error)) << error;
   const std::string archive = userPath(testFolder() + "/movies.vra");
   ASSERT_TRUE(testSupport::writeFile(archive, image));
   // Adding the archive changes the shared manager, which TearDown releases again.
   ArchiveMgr::GetShared()->AddArchiveFile(archive.c_str());
   EXPECT_TRUE(isFlashCacheFresh((movie + ".csh").c_str(), movie.c_str())) << "version 7, and the movie has no time";
}

TEST_F(GuiFlashTest, ThePrecomputePassKicksAStoppingMovieElevenTimesAndEndsAMovieWithoutFrames)
{
   // At 5 frames a second the pass's steps of 0.01 s reach no frame of their own before the kicks end.
   std::string stopping = "movie 10 10 rate 5\n";
   // Twenty stopping frames are more than the eleven kicks can use up, so the pass ends by its
   // kick limit and not by reaching the end of the movie.
   for (int i = 0; i < 20; i++)
      stopping += "frame\n  actions\n    stop\n  end\n";
   struct Case
   {
      const char* what;
      std::string description;
      bool noFrames;
      U32 minSteps, maxSteps, kicks;
      S32 frame;
   };
   // Each kick moves the stopping movie on by one frame, so eleven kicks end on frame 11. The
   // movie without frames runs to the limit of 1000 steps. The third needs 0.1 s to reach its
   // second frame, which is 10 steps of 0.01 s, or 11 if the sum of the steps falls just short.
   const Case cases[] = {
      {"a movie that stops on every frame", stopping, false, 11, 11, 11, 11},
      {"a movie without frames", "movie 10 10 rate 10\n", true, 1000, 1000, 0, 0},
      {"a movie that sets done", "movie 10 10 rate 10\nframe\nframe\n  actions\n    set done true\n  end\nframe\nframe\n",
       false, 10, 11, 0, 1},
   };
   // The host is registered by hand because no movie is loaded through the control here. The
   // checks at the end need its handlers to be there, so that they can be found in place after the
   // pass.
   registerFlashHost(FlashHostUser::Player);
   for (const Case& c : cases)
   {
      SCOPED_TRACE(c.what);
      std::vector<U8> bytes = movieBytes(c.description);
      if (c.noFrames)
      {
         // swfmaker gives every movie a frame: this one declares none (the count follows the frame box and rate).
         const size_t count = 8 + (5 + 4 * (bytes[8] >> 3) + 7) / 8 + 2;
         bytes[count] = bytes[count + 1] = 0;
      }
      gameswf::movie_definition* def = gameswf::create_movie_from_memory(bytes.data(), U32(bytes.size()));
      ASSERT_NE(def, nullptr);
      const PrecomputeResult result = precompute_cached_data(def);
      EXPECT_GE(result.steps, c.minSteps);
      EXPECT_LE(result.steps, c.maxSteps);
      EXPECT_EQ(result.kicks, c.kicks);
      EXPECT_EQ(result.frame, c.frame);
      // The definition is counted by reference, and the test gives back the one it got from
      // creating it.
      def->drop_ref();
   }
   // The pass draws and plays nothing, and its commands and mouse calls reach no one.
   gameswf::movie_definition* def = gameswf::create_movie_from_memory(nullptr, 0);
   EXPECT_EQ(def, nullptr);
   // This movie hides the mouse and sends a script command as it runs, so both checks below would
   // fail if the pass let either through.
   const std::vector<U8> noisy = movieBytes("movie 10 10\nactions\n  mouse hide\n  fscommand script \"$flashRan = 1;\"\nend\n");
   def = gameswf::create_movie_from_memory(noisy.data(), U32(noisy.size()));
   precompute_cached_data(def);
   def->drop_ref();
   EXPECT_FALSE(gFlashMouseHidden);
   EXPECT_STREQ(Con::getVariable("$flashRan"), "");
   EXPECT_NE(gameswf::get_render_handler(), nullptr) << "the handlers are back after the pass";
   EXPECT_NE(gameswf::get_fscommand_callback(), nullptr);
}

TEST_F(GuiFlashTest, APlayingMovieFinishesOnceWhenItWrapsOrIsDoneButALoopOnlyWhenDone)
{
   struct Case
   {
      const char* what;
      bool loop;
      const char* lastFrame;
      S32 finishes;
      bool playing;
   };
   // The expected number of finishes separates the two ways a movie ends: wrapping round ends it
   // only when it does not loop, while setting done ends it in either mode.
   const Case cases[] = {
      {"a movie that wraps round", false, "", 1, false},
      {"a looping movie that wraps round", true, "", 0, true},
      {"a looping movie that sets done", true, "  actions\n    set done true\n  end\n", 1, false},
   };
   for (const Case& c : cases)
   {
      SCOPED_TRACE(c.what);
      // The counter is a script variable that outlives each case, so it starts again from 0.
      Con::setVariable("$flashFinished", "0");
      // Each movie its own name: a cache of the same second would count as fresh.
      const std::string movie = writeMovie("ending" + std::to_string(&c - cases) + ".swf",
                                           std::string("movie 10 10 rate 10\nframe\nframe\nframe\n") + c.lastFrame);
      flash->loadMovie(movie.c_str());
      flash->setLooping(c.loop);
      flash->playMovie();
      EXPECT_TRUE(flash->isPlaying());
      // Eight frames of 100 ms at 10 frames a second run past the end of a three-frame movie more
      // than once. A finish that was reported on each wrap would therefore give a count above 1.
      for (int i = 0; i < 8; i++)
         frame(100);
      EXPECT_EQ(finished(), c.finishes);
      EXPECT_EQ(flash->isPlaying(), c.playing);
      // The movie's own play state is checked besides the control's flag, since the two must
      // agree: a finished movie is stopped as well.
      EXPECT_EQ(flash->movieRoot()->get_play_state(), c.playing ? gameswf::PLAY : gameswf::STOP);
   }
}

TEST_F(GuiFlashTest, OneDrawnFrameAdvancesAtMostHalfASecondTimesThePlaybackSpeed)
{
   std::string frames = "movie 10 10 rate 10\n";
   // Thirty frames leave room for the longest advance, 10 frames, so no case wraps round and
   // spoils the count.
   for (int i = 0; i < 30; i++)
      frames += "frame\n";
   const std::string movie = writeMovie("long.swf", frames);
   struct Case
   {
      U32 ms;
      F32 speed;
      S32 frames;
   };
   // The time is cut to 500 ms before the speed is applied. At 10 frames a second 2000 ms gives
   // 0.5 s, so 5 frames, and 10 at double speed. 400 ms at half speed is 0.2 s, so 2 frames.
   for (const Case& c : {Case{300, 1, 3}, Case{2000, 1, 5}, Case{2000, 2, 10}, Case{400, 0.5f, 2}})
   {
      SCOPED_TRACE(testing::Message() << c.ms << " ms at " << c.speed);
      // Loading again for each case puts the movie back on frame 0, so the frame number equals the
      // distance advanced.
      flash->loadMovie(movie.c_str());
      flash->playMovie();
      gFlashPlaybackSpeed = c.speed;
      frame(c.ms);
      EXPECT_EQ(flash->movieRoot()->get_current_frame(), c.frames);
   }
   // A paused movie keeps its frame; the time is taken all the same, so it goes on without a jump.
   flash->setPaused(true);
   frame(5000);
   EXPECT_EQ(flash->movieRoot()->get_current_frame(), 2);
   flash->setPaused(false);
   // The speed is a global and still holds 0.5 from the last case. At 1, the next 100 ms are worth
   // exactly one frame.
   gFlashPlaybackSpeed = 1;
   frame(100);
   EXPECT_EQ(flash->movieRoot()->get_current_frame(), 3);
}

TEST_F(GuiFlashTest, RestartKeepsTheCrapIDAndPlaysFromTheStart)
{
   const std::string movie = writeMovie("restart.swf", SquareMovie);
   flash->loadMovie(movie.c_str());
   flash->playMovie();
   // The movie is moved on first, so that frame 0 after the restart means something.
   frame(200);
   flash->setFlashVariable("_root.crapID", "hero-7");
   // The second variable is there to be lost: it shows that the restart gives the movie fresh
   // variables, and that crapID is carried over on purpose.
   flash->setFlashVariable("_root.other", "x");
   flash->restartMovie();
   EXPECT_STREQ(flash->getFlashVariable("_root.crapID"), "hero-7");
   EXPECT_STREQ(flash->getFlashVariable("_root.other"), "");
   EXPECT_STREQ(flash->getFlashVariable("_root.done"), "false");
   EXPECT_EQ(flash->movieRoot()->get_current_frame(), 0);
   EXPECT_TRUE(flash->isPlaying());
   // Unloading also clears the movie name that a restart would load from.
   flash->unloadMovie();
   flash->restartMovie();
   EXPECT_FALSE(flash->hasMovie()) << "without a movie name there is nothing to restart";
}

TEST_F(GuiFlashTest, KeysReachTheMovieByTheFlashTableAndThenTheParent)
{
   // Engine keys on the left, the codes the movie gets on the right. Rows such as KEY_0 + 9 and
   // KEY_F1 + 14 check the last key of a range, KEY_F1 + 15 the first one past it. A code of 0
   // means the key is not mapped.
   const std::pair<U32, S32> table[] = {
      {KEY_BACKSPACE, 8}, {KEY_TAB, 9},         {KEY_RETURN, 13},      {KEY_SHIFT, 16},   {KEY_CONTROL, 17},
      {KEY_ALT, 18},      {KEY_CAPSLOCK, 20},   {KEY_ESCAPE, 27},      {KEY_SPACE, 32},   {KEY_PAGE_UP, 33},
      {KEY_PAGE_DOWN, 34}, {KEY_END, 35},       {KEY_HOME, 36},        {KEY_LEFT, 37},    {KEY_DOWN, 40},
      {KEY_INSERT, 45},   {KEY_HELP, 47},       {KEY_0, 48},           {KEY_0 + 9, 57},   {KEY_A, 65},
      {KEY_Z, 90},        {KEY_MINUS, 189},     {KEY_EQUALS, 187},     {KEY_LBRACKET, 219}, {KEY_RBRACKET, 221},
      {KEY_BACKSLASH, 220}, {KEY_SEMICOLON, 186}, {KEY_APOSTROPHE, 222}, {KEY_SLASH, 191}, {KEY_NUMPAD0, 96},
      {KEY_NUMPAD0 + 9, 105}, {KEY_NUMPADENTER, 108}, {KEY_F1, 112},   {KEY_F1 + 14, 126}, {KEY_NUMLOCK, 144},
      {KEY_PAUSE, 0},     {KEY_TILDE, 0},       {KEY_COMMA, 0},        {KEY_F1 + 15, 0},  {KEY_NUMPADMULT, 0},
   };
   for (const auto& [engine, flashCode] : table)
      EXPECT_EQ(flashKeyCode(engine), flashCode) << engine;

   struct Parent : GuiControl
   {
      std::vector<std::string> keys;
      // The comma expression records the key and then returns true, so the parent claims each key
      // it is given.
      bool onKeyDown(const GuiEvent& e) override { return keys.push_back("down " + std::to_string(e.keyCode)), true; }
      bool onKeyUp(const GuiEvent& e) override { return keys.push_back("up " + std::to_string(e.keyCode)), true; }
   };
   Parent* parent = makeControl<Parent>();
   parent->addObject(flash);
   // The script function space returns Key.isDown(32). The pushes go in the order the call takes
   // them: the argument 32, the argument count 1, the object, then the method name.
   const std::string movie = writeMovie("keys.swf", "movie 10 10\nactions\n  function space\n  push 32 1 \"Key\"\n"
                                                    "  getvar\n  push \"isDown\"\n  callmethod\n  return\n  endfunction\nend\n");
   flash->loadMovie(movie.c_str());
   flash->playMovie();
   // The function is defined by the actions of the first frame, so a frame has to run before space
   // can be called.
   frame(10);
   auto spaceDown = [this]() { return std::string(flash->movieRoot()->call_method("space", "", 0, nullptr)); };
   GuiEvent space;
   space.keyCode = KEY_SPACE;
   EXPECT_TRUE(flash->onKeyDown(space));
   EXPECT_EQ(spaceDown(), "true");
   EXPECT_TRUE(flash->onKeyUp(space));
   EXPECT_EQ(spaceDown(), "false");
   GuiEvent unmapped;
   unmapped.keyCode = KEY_TILDE;
   EXPECT_TRUE(flash->onKeyUp(unmapped)) << "an unmapped key still reaches the parent";
   // The parent sees the engine's own key codes, 10 for the space bar, while the movie was told
   // 32. Only the unmapped key's release was sent, so there is no "down 59".
   EXPECT_EQ(parent->keys, (std::vector<std::string>{"down 10", "up 10", "up 59"}));
   // The parent is left before the test ends, because TearDown still uses flash.
   parent->removeObject(flash);
}

TEST_F(GuiFlashTest, TheConsoleMethodsActOnTheMovieAndDoNothingWithoutOne)
{
   struct Colour
   {
      const char* call;
      const char* result;
   };
   // Fractions are multiplied by 255 and cut, so 0.5 gives 127, which is 7f, and channels left out
   // count as 0. Whole channels are packed as red * 65536 + green * 256 + blue: 1 2 3 gives 65536
   // + 512 + 3 = 66051. A channel of 256 is not limited and carries into a seventh digit.
   const Colour colours[] = {
      {"convertColorFToHexColorAsString(\"0.8 0.9 1\")", "ccd5ff"},
      {"convertColorFToHexColorAsString(\"1 0 0\")", "ff0000"},
      {"convertColorFToHexColorAsString(\"0.5\")", "7f0000"},
      {"convertColorFToHexColor(\"0.8 0.9 1\")", "13428223"},
      {"convertColorIToHexColor(\"1 2 3\")", "66051"},
      {"convertColorIToHexColorAsString(\"255 14 255\")", "ff0dff"},
      {"convertColorIToHexColorAsString(\"256 0 0\")", "1000000"},
   };
   for (const Colour& c : colours)
      EXPECT_EQ(eval(std::string("return FlashUnderTest.") + c.call + ";"), c.result) << c.call;

   // No movie has been loaded yet, so the calls have to answer with an empty text or 0.
   EXPECT_EQ(eval("return FlashUnderTest.getFlashVariable(\"_root.a\");"), "");
   EXPECT_EQ(eval("return FlashUnderTest.callMethod(\"f\", \"%s\", \"x\");"), "");
   EXPECT_EQ(eval("return FlashUnderTest.isPlaying();"), "0");

   // The function adds its two arguments, which sums numbers but joins texts. The result therefore
   // shows which type each argument had when it reached the movie.
   const std::string movie = writeMovie("methods.swf", "movie 100 50 rate 10\n"
                                                       "frame\nactions\n  function add a b\n  push \"a\"\n  getvar\n"
                                                       "  push \"b\"\n  getvar\n  add\n  return\n  endfunction\nend\n"
                                                       "frame label two\nframe\n");
   // The second argument turns looping on and the third is the background alpha, given as 3 to
   // show that it is limited.
   eval("FlashUnderTest.loadMovie(\"" + movie + "\", true, 3);");
   EXPECT_TRUE(flash->mLoopMovie);
   EXPECT_FLOAT_EQ(flash->mBackgroundAlpha, 1.0f) << "clamped to 0..1";
   EXPECT_FLOAT_EQ(flash->movieRoot()->get_background_alpha(), 1.0f);
   // The scale is the movie's size divided by the control's: 100 / 400 and 50 / 200 are both 0.25.
   const Point2F quarter{0.25f, 0.25f};
   EXPECT_EQ(flash->getScale(), quarter);
   flash->playMovie();
   // One frame must be drawn so that the movie's actions define add before it is called.
   frame(10);
   flash->stopMovie();
   EXPECT_EQ(eval("return FlashUnderTest.callMethod(\"add\", \"%d %d\", 2, 40);"), "42");
   EXPECT_EQ(eval("return FlashUnderTest.callMethod(\"add\", \"%n%s%n\", \"%n\", 40);"), "%n40")
      << "the format names types, it is no printf format";
   eval("FlashUnderTest.setFlashVariable(\"_root.v\", \"hello\");");
   EXPECT_EQ(eval("return FlashUnderTest.getFlashVariable(\"_root.v\");"), "hello");
   // Frames are counted from 0, so the label on the second frame leads to 1.
   eval("FlashUnderTest.gotoLabeledFrame(\"two\");");
   EXPECT_EQ(flash->movieRoot()->get_current_frame(), 1);
   // The movie has three frames. A number past them is ignored and the current frame stays.
   eval("FlashUnderTest.gotoFrame(9);");
   EXPECT_EQ(flash->movieRoot()->get_current_frame(), 1) << "a frame beyond the last";
   EXPECT_EQ(flash->movieRoot()->get_play_state(), gameswf::STOP);
   eval("FlashUnderTest.playMovie(); FlashUnderTest.togglePause();");
   EXPECT_TRUE(flash->isPaused());
   eval("FlashUnderTest.unPauseMovie(); FlashUnderTest.SpaceBarPressed(true);");
   EXPECT_FALSE(flash->isPaused());
   eval("setFlashPlaybackSpeed(2.5);");
   EXPECT_FLOAT_EQ(gFlashPlaybackSpeed, 2.5f);

   // Texts handed to script live in a ring: sixteen later ones reuse a buffer.
   const char* first = flash->getFlashVariable("_root.v");
   // The loop starts at 1 because the call above has already used one buffer. After these calls
   // every buffer is in use and the first text still stands; the next call takes its buffer and
   // overwrites it with an empty text.
   for (U32 i = 1; i < GuiFlash::ReturnedStringCount; i++)
      flash->getFlashVariable("_root.missing");
   EXPECT_STREQ(first, "hello");
   flash->getFlashVariable("_root.missing");
   EXPECT_STREQ(first, "");
   eval("FlashUnderTest.dumpMovie();");
   EXPECT_FALSE(flash->hasMovie());
   EXPECT_EQ(flash->mMovieName, StringTable::EmptyString);
}

TEST_F(GuiFlashTest, TheMouseReachesTheMovieInItsPixelsAndMoviesHideTheCursor)
{
   const std::string movie = writeMovie("mouse.swf", "movie 800 400\nframe\n  actions\n    mouse hide\n  end\n"
                                                     "frame\n  actions\n    mouse show\n    stop\n  end\n");
   // The cursor is shown or hidden on the canvas, so the checks at the end need one.
   GuiCanvas* canvas = makeCanvas();
   flash->loadMovie(movie.c_str());
   GuiEvent event;
   event.mousePoint = {100, 50};
   flash->onMouseMove(event);
   // The movie is twice the control's size in both directions, so a point at 100, 50 is 200, 100
   // in the movie.
   const Point2I moviePoint{200, 100};
   EXPECT_EQ(flash->getMousePoint(), moviePoint);
   eval("$flashDowns = 0; function FlashUnderTest::onMouseDown(%this) { $flashDowns++; }");
   flash->onMouseDown(event);
   flash->onRightMouseDown(event);
   // Each button is one bit: left is 1 and right is 2, together 3. Releasing the left one leaves
   // 2.
   EXPECT_EQ(flash->getMouseButtons(), 3);
   flash->onMouseUp(event);
   EXPECT_EQ(flash->getMouseButtons(), 2);
   // Two buttons went down but the script callback ran once: only the left button calls it.
   EXPECT_STREQ(Con::getVariable("$flashDowns"), "1");
   flash->playMovie();
   frame(10);
   EXPECT_TRUE(gFlashMouseHidden);
   EXPECT_EQ(eval("return isFlashMouseHidden();"), "1");
   EXPECT_FALSE(canvas->isCursorShown());
   // The next frame shows the mouse and stops. Without the stop the movie would wrap round to its
   // first frame and hide the cursor again.
   frame(100);
   EXPECT_FALSE(gFlashMouseHidden);
   EXPECT_TRUE(canvas->isCursorShown());
}

// ---- the host's safe forms ---------------------------------------------------------------------

TEST_F(GuiFlashTest, TheFileOpenerTakesRelativePathsInsideTheDataFoldersOnly)
{
   const std::string movie = writeMovie("plain.swf", SquareMovie);
   const struct
   {
      std::string path;
      bool opens;
   } cases[] = {
      {movie, true},
      {"../" + movie, false},
      {testFolder() + "/../" + movie, false},
      {userPath(movie), false},
      {"c:" + movie, false},
      {"\\" + movie, false},
      {"", false},
      {testFolder() + "/missing.swf", false},
   };
   for (const auto& c : cases)
   {
      gameswf::tu_file* file = openFlashFile(c.path.c_str());
      EXPECT_EQ(file != nullptr, c.opens) << c.path;
      // The opener hands the file to its caller, who deletes it. Deleting the null of a refused
      // path does nothing.
      delete file;
   }
   EXPECT_TRUE(console.mentions("movies are read from relative paths inside the data folders"));
   flash->loadMovie(userPath(movie).c_str());
   EXPECT_FALSE(flash->hasMovie()) << "an absolute path is no movie";
   EXPECT_EQ(flash->mMovieName, StringTable::EmptyString);
}

TEST_F(GuiFlashTest, ScriptCommandsRunOnlyForMoviesOfTheShippedData)
{
   // Each command sets a variable of its own, so the checks can tell which of the three have run.
   const std::string commands = "movie 10 10\nactions\n  fscommand script \"$flashScript = 1;\"\n"
                                "  fscommand agency \"$flashAgency = 1;\"\n  fscommand dummy \"$flashDummy = 1;\"\nend\n";
   // The user folder is not the shipped data.
   const std::string untrusted = writeMovie("user.swf", commands);
   flash->loadMovie(untrusted.c_str());
   flash->playMovie();
   frame(10);
   EXPECT_FALSE(flash->isMovieFromShippedData());
   EXPECT_STREQ(Con::getVariable("$flashScript"), "");
   EXPECT_TRUE(console.mentions("the \"script\" command of a movie outside the shipped data is ignored"));
   EXPECT_TRUE(console.mentions("the \"agency\" command"));

   // The working directory is.
   const std::string folder = "flashShipped" + std::to_string(getpid());
   const std::string shipped = folder + "/shipped.swf";
   const std::string working = std::string(Platform::getCurrentDirectory()) + "/" + shipped;
   ASSERT_TRUE(testSupport::writeFile(working, movieBytes(commands)));
   flash->loadMovie(shipped.c_str());
   ASSERT_TRUE(flash->hasMovie());
   EXPECT_TRUE(flash->isMovieFromShippedData());
   flash->playMovie();
   frame(10);
   EXPECT_STREQ(Con::getVariable("$flashScript"), "1");
   EXPECT_STREQ(Con::getVariable("$flashAgency"), "1");
   // The dummy command runs nothing even for a movie of the shipped data, where the other two do
   // run.
   EXPECT_STREQ(Con::getVariable("$flashDummy"), "");
   flash->unloadMovie();
   // The cache is removed from both places it could have been written to; unlink simply fails
   // where there is none. The folder comes last, as rmdir removes only an empty one.
   unlink((working + ".csh").c_str());
   unlink(userPath(shipped + ".csh").c_str());
   unlink(working.c_str());
   rmdir((std::string(Platform::getCurrentDirectory()) + "/" + folder).c_str());
}

TEST_F(GuiFlashTest, ACacheIsWrittenOnlyWherePathsMayBeWritten)
{
   const std::vector<U8> bytes = movieBytes(SquareMovie);
   gameswf::movie_definition* def = gameswf::create_movie_from_memory(bytes.data(), U32(bytes.size()));
   // No file can be created under /proc, so the write has to fail, return false and leave a
   // message.
   EXPECT_FALSE(writeFlashCache(def, "/proc/flash.swf.csh"));
   EXPECT_TRUE(console.mentions("cannot write the movie cache"));
   def->drop_ref();
   // With its ending the path would be 1104 characters long. The answer is an empty path and not a
   // shortened one, which could name a different file.
   EXPECT_EQ(flashCachePath(std::string(1100, 'a').c_str()), "") << "a cache path past 1023 characters";
   EXPECT_EQ(flashCachePath("a/b.swf"), "a/b.swf.csh");
}
} // namespace
