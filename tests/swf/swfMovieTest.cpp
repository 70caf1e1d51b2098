// A running movie: frames by the clock, gotos, masks, sprites and sounds,
// and its scripts (variables, arithmetic, jumps, functions the host calls,
// commands to the host, the mouse and key objects, time, their bounds).
#include <gtest/gtest.h>

#include "support/testSupport.h"
#include "swf/swfTestSupport.h"

using namespace swfTest;

namespace
{
const char* const Square = "shape 1\n  fill 255 0 0\n  rect 0 0 10 10 fill 1\nend\n";

// A test calls start() once to get def and root, then drives root by hand through advance and
// display. No time passes between those calls, so each frame change follows from the seconds given
// to advance.
class SwfMovieTest : public ::testing::Test
{
protected:
   static void SetUpTestSuite() { testSupport::startResourceServices(); }
   void TearDown() override
   {
      // Either pointer can be null when start() stopped at its assertion, as TearDown runs even
      // then. The instance is dropped before the definition it was made from.
      if (root)
         root->drop_ref();
      if (def)
         def->drop_ref();
   }

   void start(const std::string& description)
   {
      // Both handlers are members of the fixture, so each test must register its own before the
      // movie loads.
      gameswf::set_render_handler(&render);
      gameswf::set_sound_handler(&sound);
      def = loadMovie(description);
      ASSERT_NE(def, nullptr) << testing::PrintToString(player.log);
      root = def->create_instance();
   }
   /// The matrices drawn in the current frame.
   std::vector<std::string> drawn()
   {
      // Clearing first leaves only this display's matrices, one for each square drawn; an empty
      // result means nothing was drawn. Offsets are in twentieths of a pixel.
      render.calls.clear();
      root->display();
      return render.matching("set_matrix");
   }
   std::string var(const char* path) { return root->get_variable(path); }

   PlayerSession player;
   RecordingRenderHandler render;
   RecordingSoundHandler sound;
   gameswf::movie_definition* def = nullptr;
   gameswf::movie_root* root = nullptr;
};

TEST_F(SwfMovieTest, FramesStepByTheFrameRatePlacingMovingAndRemovingAndWrapAround)
{
   // At rate 10 a frame lasts 0.1 seconds. The square moves to 20 pixels in the second frame,
   // which is drawn as 400, and is gone from the third.
   start(std::string("movie 100 100 rate 10\n") + Square +
         "frame\n  place 1 1 at 0 0\nframe\n  move 1 at 20 0\nframe\n  remove 1\nframe label last\n");
   EXPECT_EQ(def->get_frame_count(), 4);
   EXPECT_EQ(drawn(), std::vector<std::string>{"set_matrix 1 0 0 0 1 0"});
   root->advance(0.05f);
   EXPECT_EQ(root->get_current_frame(), 0) << "half a frame's time moves nothing";
   // The first 0.05 seconds were kept, and together the two halves make one frame.
   root->advance(0.05f);
   EXPECT_EQ(root->get_current_frame(), 1);
   EXPECT_EQ(drawn(), std::vector<std::string>{"set_matrix 1 0 400 0 1 0"});
   root->advance(0.1f);
   EXPECT_TRUE(drawn().empty());
   // Starts at frame 2: the first step reaches 3, the last, and the second wraps to 0.
   root->advance(0.2f);
   EXPECT_EQ(root->get_current_frame(), 0) << "two frames in one advance, wrapping round";
   EXPECT_EQ(drawn(), std::vector<std::string>{"set_matrix 1 0 0 0 1 0"});

   root->set_play_state(gameswf::STOP);
   // A playing movie would take ten steps here and end on frame 2, so staying on 0 shows that the
   // stop holds.
   root->advance(1);
   EXPECT_EQ(root->get_current_frame(), 0);
   // The label was written as "last", so this also checks that case doesn't matter.
   EXPECT_TRUE(root->goto_labeled_frame("LAST", false, gameswf::STOP));
   EXPECT_EQ(root->get_current_frame(), 3);
   EXPECT_FALSE(root->goto_labeled_frame("nowhere", false, gameswf::STOP));
   // Frame 3 shows nothing, as the square was removed in frame 2. Going back must replay the place
   // and the move to have it at 400 again.
   root->goto_frame(1, false, gameswf::STOP);
   EXPECT_EQ(drawn(), std::vector<std::string>{"set_matrix 1 0 400 0 1 0"}) << "a goto back builds the list again";
   root->goto_frame(9, false, gameswf::STOP);
   EXPECT_EQ(root->get_current_frame(), 1) << "a frame beyond the last leaves the movie where it is";
}

TEST_F(SwfMovieTest, AMaskShowsTheDepthsUpToItsClipDepthAndTwoMasksComeInTurn)
{
   // Depth 1 masks depth 2, and depth 3 masks depth 4. Depth 5 lies beyond both clips, so it is
   // drawn after the last disable_mask.
   start(std::string("movie 100 100\n") + Square +
         "place 1 1 clip 2\nplace 2 1\nplace 3 1 clip 4\nplace 4 1\nplace 5 1\n");
   render.calls.clear();
   root->display();
   std::vector<std::string> order;
   // Keeps the mask calls and the triangle lists, each cut at its first space, so the test
   // compares the order and not the arguments.
   for (const std::string& call : render.calls)
      if (call.find("mask") != std::string::npos || call.rfind("draw_triangle_list", 0) == 0)
         order.push_back(call.substr(0, call.find(' ')));
   EXPECT_EQ(order, (std::vector<std::string>{"begin_submit_mask", "draw_triangle_list", "end_submit_mask",
                                               "draw_triangle_list", "disable_mask", "begin_submit_mask",
                                               "draw_triangle_list", "end_submit_mask", "draw_triangle_list",
                                               "disable_mask", "draw_triangle_list"}));
}

TEST_F(SwfMovieTest, SpritesRunTheirOwnTimelinesInsideTheirParent)
{
   start(std::string("movie 100 100 rate 10\n") + Square +
         "sprite 2\n  frame\n    place 1 1\n  frame\n    move 1 at 5 0\n    actions\n      set count 1\n    end\nend\n"
         "frame\n  place 1 2 at 10 0 name clip\nframe\n");
   EXPECT_EQ(drawn(), std::vector<std::string>{"set_matrix 1 0 200 0 1 0"});
   root->advance(0.1f);
   // The sprite stands at 10 and its square has moved to 5 inside it: (10 + 5) * 20 = 300.
   EXPECT_EQ(drawn(), std::vector<std::string>{"set_matrix 1 0 300 0 1 0"}) << "the sprite moved on";
   EXPECT_EQ(var("_root.clip.count"), "1") << "its actions set its own variables";
   // A variable that was never set reads as an empty text; this shows that count did not reach the
   // parent.
   EXPECT_EQ(var("_root.count"), "");
}

TEST_F(SwfMovieTest, SoundsStartAndStopWithTheirFrames)
{
   start("movie 10 10 rate 10\nsound 7 tone.wav\nframe\n  startsound 7 loops 2\nframe\n  startsound 7 stop\n");
   root->advance(0.1f);
   // The handler is given the sound's handle, 0, and not its character id in the movie, 7.
   EXPECT_EQ(sound.matching("play_sound"), std::vector<std::string>{"play_sound 0 2"});
   EXPECT_EQ(sound.matching("stop_sound"), std::vector<std::string>{"stop_sound 0"});
}

TEST_F(SwfMovieTest, ScriptsComputeAsTheirRecordsSay)
{
   struct Case
   {
      const char* what;
      const char* actions;
      const char* variable;
      const char* expected;
   };
   // setvar takes the value and then the name from the stack, so each case pushes the name "a"
   // before it computes. For a call, the arguments go first, then their number, then the
   // function's name: 21 1 "twice". The dotted path case writes below x, which does not exist, and
   // checks that the next action still runs.
   const Case cases[] = {
      {"set", "set a 5", "a", "5"},
      {"numbers add", "push \"a\" 2 3\nadd\nsetvar", "a", "5"},
      {"a text joins", "push \"a\" \"2\" 3\nadd\nsetvar", "a", "23"},
      {"a text of digits is a number", "push \"a\" \"12\" 1\nsubtract\nsetvar", "a", "11"},
      {"a text that is no number counts as 0", "push \"a\" \"x\" 1\nmultiply\nsetvar", "a", "0"},
      {"divide", "push \"a\" 1 4\ndivide\nsetvar", "a", "0.25"},
      {"comparisons", "push \"a\" 1 2\nless\nsetvar", "a", "true"},
      {"if jumps", "push true\nif yes\nset a no\njump end\nlabel yes\nset a yes\nlabel end", "a", "yes"},
      {"a loop counts", "set i 0\nlabel top\npush \"i\" \"i\"\ngetvar\npush 1\nadd\nsetvar\npush \"i\"\ngetvar\n"
                        "push 5\nless\nif top", "i", "5"},
      {"functions return", "function twice n\npush \"n\"\ngetvar\npush 2\nmultiply\nreturn\nendfunction\n"
                           "push \"a\" 21 1 \"twice\"\ncallfunction\nsetvar", "a", "42"},
      {"members of clips", "push \"_root\"\ngetvar\npush \"b\" 7\nsetmember\npush \"a\" \"_root\"\ngetvar\n"
                           "push \"b\"\ngetmember\nsetvar", "a", "7"},
      {"a constant pool", "constants \"a\" \"hello\"\nraw 96 04 00 08 00 08 01\nsetvar", "a", "hello"},
      {"dotted paths", "set _root.x.y 1\nset _root.done true", "done", "true"},
      {"the frame count", "push \"a\" \"_root\"\ngetvar\npush \"_totalframes\"\ngetmember\nsetvar", "a", "1"},
   };
   for (const Case& c : cases)
   {
      SCOPED_TRACE(c.what);
      TearDown();
      // Nulled because the fixture's own TearDown runs again at the end and would drop the last
      // pair twice if start() failed before replacing it.
      root = nullptr, def = nullptr;
      start(std::string("movie 10 10\nactions\n") + c.actions + "\nend\n");
      root->advance(0.01f);
      EXPECT_EQ(var(c.variable), c.expected);
   }
}

TEST_F(SwfMovieTest, TheHostCallsFunctionsWithArgumentsOfTheFormatsTypes)
{
   // The function joins a, "/" and the result of b + 1. Only that sum depends on the type of b, so
   // it shows how the host's argument arrived.
   start("movie 10 10\nactions\n"
         "function describe a b\npush \"a\"\ngetvar\npush \"/\"\nstringadd\npush \"b\"\ngetvar\npush 1\nadd\nstringadd\n"
         "return\nendfunction\nstop\nend\n");
   root->advance(0.01f);
   const char* args[] = {"2", "40"};
   // %d makes 40 a number, so 40 + 1 gives 41; as a text in the next call, it joins to 401.
   EXPECT_STREQ(root->call_method("describe", "%s %d", 2, args), "2/41");
   const char* texts[] = {"2", "40"};
   EXPECT_STREQ(root->call_method("describe", "%s %s", 2, texts), "2/401") << "a text argument joins";
   // An argument full of format marks must come back unchanged, so it can't have been used as a
   // format itself.
   const char* printf[] = {"%n%n%n%s", "1"};
   EXPECT_STREQ(root->call_method("describe", "%n%n%s%x", 2, printf), "%n%n%n%s/11")
      << "the format only names types";
   // A function the movie lacks answers an empty text, not null.
   EXPECT_STREQ(root->call_method("nothing", "", 0, nullptr), "");
   EXPECT_EQ(root->get_play_state(), gameswf::STOP);
}

TEST_F(SwfMovieTest, ScriptsReachTheHostThroughCommandsTheMouseTheKeysAndTheClock)
{
   start("movie 10 10 rate 10\n"
         "frame\n  actions\n    fscommand quit \"now\"\n    mouse hide\n    mouse show\n    mouse hide\n"
         "    push \"t\"\n    gettime\n    setvar\n  end\n"
         "frame\n  actions\n    push \"k\" 32 1 \"Key\"\n    getvar\n    push \"isDown\"\n    callmethod\n    setvar\n"
         "    push \"t\"\n    gettime\n    setvar\n    stop\n  end\n");
   // Set before the advance, because gettime reads it while the frame's script runs.
   PlayerSession::clockMs = 250;
   root->advance(0.01f);
   EXPECT_EQ(player.commands, std::vector<std::string>{"quit|now"});
   EXPECT_EQ(player.hides, 2u);
   EXPECT_EQ(player.shows, 1u);
   EXPECT_EQ(var("t"), "250");
   // The key goes down before the second frame is reached, as that frame's script asks for key 32
   // just once.
   root->notify_key_event(32, true);
   PlayerSession::clockMs = 900;
   root->advance(0.1f);
   EXPECT_EQ(var("k"), "true");
   EXPECT_EQ(var("t"), "900");
}

TEST_F(SwfMovieTest, RunawayScriptsStopWithinTheirBounds)
{
   struct Case
   {
      const char* what;
      const char* actions;
      const char* logged;
   };
   // The endless push and the doubling text also loop forever, so their own limits must be hit
   // before the run limit ends the script. The text starts as one character and has 1048576 after
   // 20 rounds.
   const Case cases[] = {
      {"an endless loop", "label top\njump top", "runs too long"},
      {"an endless push", "label top\npush 1\njump top", "stack overflows"},
      {"endless recursion", "function f\npush 0 \"f\"\ncallfunction\nendfunction\npush 0 \"f\"\ncallfunction",
       "too deep"},
      {"a jump out of its block", "raw 99 02 00 00 40", "leaves its block"},
      {"a record longer than its block", "raw 96 40 00 00", "longer than its block"},
      {"a text that doubles", "set s x\nlabel top\npush \"s\" \"s\"\ngetvar\npush \"s\"\ngetvar\nstringadd\nsetvar\n"
                               "jump top", "grows too long"},
   };
   for (const Case& c : cases)
   {
      SCOPED_TRACE(c.what);
      TearDown();
      root = nullptr, def = nullptr;
      // Each case must find its message in the log of its own movie.
      player.log.clear();
      start(std::string("movie 10 10 rate 10\nframe\n  actions\n") + c.actions +
            "\n  end\nframe\n  actions\n    set after 1\n  end\n");
      // One frame's time at rate 10: the movie leaves the runaway script's frame and enters the
      // one that sets after.
      root->advance(0.1f);
      EXPECT_TRUE(player.logMentions(c.logged)) << testing::PrintToString(player.log);
      EXPECT_EQ(var("after"), "1") << "the next frame's scripts still run";
   }
}
} // namespace
