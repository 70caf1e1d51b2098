// The platform pass with a window: window events taken from SDL's queue on
// the dummy video driver, the quit that ends a burst, and the records posted.
#include <gtest/gtest.h>

#include <SDL/SDL.h>

#include <cstdlib>

#include "platform/platformProcess.h"
#include "videoTestSupport.h"

namespace
{
using videoTest::PlatformStateScope;

class WindowPassGame : public videoTest::RecordingGame
{
public:
   void refreshWindow() override { ++refreshes; }
   S32 refreshes = 0;
};

class PlatformPassTest : public consoleTest::ConsoleTest
{
protected:
   static void SetUpTestSuite()
   {
      consoleTest::ConsoleTest::SetUpTestSuite();
      unsetenv("DISPLAY");
      setenv("SDL_VIDEODRIVER", "dummy", 1);
      ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
   }
   static void TearDownTestSuite() { SDL_Quit(); }
   void SetUp() override
   {
      SDL_Event e;
      while (SDL_PollEvent(&e))
      {
      }
      platform.state.windowOpen = true;
      platform.state.appActive = true;
   }
   void push(Uint8 type)
   {
      SDL_Event e = {};
      e.type = type;
      ASSERT_EQ(SDL_PushEvent(&e), 0);
   }
   U32 quits() const
   {
      U32 count = 0;
      for (const auto& r : game.records)
         count += reinterpret_cast<const Event*>(r.data())->type == QuitEventType;
      return count;
   }

   PlatformStateScope platform;
   WindowPassGame game;
};

TEST_F(PlatformPassTest, WindowEventsRefreshTheWindow)
{
   push(SDL_VIDEOEXPOSE);
   push(SDL_VIDEORESIZE);
   PlatformProcess();
   EXPECT_EQ(game.refreshes, 2);
   EXPECT_EQ(quits(), 0u);
}

TEST_F(PlatformPassTest, AQuitDiscardsTheRestOfItsBurst)
{
   push(SDL_VIDEOEXPOSE);
   push(SDL_QUIT);
   push(SDL_VIDEOEXPOSE);
   push(SDL_QUIT);
   PlatformProcess();
   EXPECT_EQ(game.refreshes, 1) << "the events after the quit are dropped";
   EXPECT_EQ(quits(), 1u);
   ASSERT_EQ(game.records.size(), 1u);
   EXPECT_EQ(reinterpret_cast<const Event*>(game.records[0].data())->size, sizeof(QuitEvent));

   // They are gone from SDL's queue too: the next pass finds nothing.
   PlatformProcess();
   EXPECT_EQ(game.refreshes, 1);
   EXPECT_EQ(quits(), 1u);
}
} // namespace
