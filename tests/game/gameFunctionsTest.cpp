// The game's frame hooks, headless: the two advance hooks over the services
// table, the zooming field of view, the camera query on a local game, and
// the game's console functions.
#include <cmath>
#include <string>
#include <vector>

#include "console/console.h"
#include "game/cameraFX.h"
#include "game/gameFunctions.h"
#include "game/gameServices.h"
#include "gui/core/guiTSControl.h"
#include "math/mConstants.h"
#include "platform/platform.h"
#include "shapeBaseTestSupport.h"

namespace
{
using gameTest::TestShape;

// ---- the advance hooks ---------------------------------------------------------------------

std::vector<std::string> gCalls;
// The services stub reads this flag on each call, so a test can pause and unpause between two hook
// calls without installing the table again.
bool gPaused = false;

void logCall(const std::string& call) { gCalls.push_back(call); }

// Fills the global services table with stubs that write their name and argument to gCalls. A test
// then compares the whole log, so a missing, extra or misplaced step fails it.
class FrameHookTest : public ::testing::Test
{
protected:
   void SetUp() override
   {
      resetGameServices();
      gCalls.clear();
      gPaused = false;
      GameServices& s = gameServices();
      s.processListsPaused = [] { return gPaused; };
      // Rounding matters here: 40 ms arrives as the float 0.04, and truncating its product with
      // 1000 could log 39.
      s.stepPhysics = [](F32 seconds) { logCall("physics " + std::to_string(std::lround(seconds * 1000))); };
      // Answers true from 32 ms up, so in the tests 40 counts as a tick and 20 does not. The
      // client stub below uses 16, which keeps the two lists' answers apart.
      s.advanceServerProcessList = [](U32 ms) {
         logCall("server " + std::to_string(ms));
         return ms >= 32;
      };
      s.advanceShapeViewer = [](U32) { logCall("viewer"); };
      // Answers false even when the client list answers true, so a true result from the client
      // hook cannot have come from here.
      s.processTickables = [](U32) {
         logCall("tickables");
         return false;
      };
      s.advanceClientProcessList = [](U32 ms) {
         logCall("client " + std::to_string(ms));
         return ms >= 16;
      };
      s.checkServerConnectionLag = [] { logCall("lag"); };
      s.updateAudio = [] { logCall("audio"); };
   }
   // The table is global. Without this reset the logging stubs would stay installed for whichever
   // test runs next.
   void TearDown() override { resetGameServices(); }
};

TEST_F(FrameHookTest, TheServerHookStepsPhysicsThenTicksAndAnswersWhetherItTicked)
{
   EXPECT_TRUE(gameServerProcess(40));
   EXPECT_FALSE(gameServerProcess(20));
   EXPECT_EQ(gCalls, (std::vector<std::string>{"physics 40", "server 40", "physics 20", "server 20"}));

   gCalls.clear();
   gPaused = true;
   EXPECT_FALSE(gameServerProcess(40)) << "paused: no physics, no ticks";
   EXPECT_TRUE(gCalls.empty());
}

TEST_F(FrameHookTest, TheClientHookRunsItsStepsInOrderAndAnswersTheClientList)
{
   EXPECT_TRUE(gameClientProcess(20));
   EXPECT_EQ(gCalls, (std::vector<std::string>{"viewer", "tickables", "client 20", "lag", "audio"}));
   gCalls.clear();
   EXPECT_FALSE(gameClientProcess(10));
   gPaused = true;
   gCalls.clear();
   // 20 ms would pass the client stub's threshold of 16, so the false answer comes from the pause.
   // Only the client list is skipped; the viewer, tickables, lag check and audio still run.
   EXPECT_FALSE(gameClientProcess(20));
   EXPECT_EQ(gCalls, (std::vector<std::string>{"viewer", "tickables", "lag", "audio"}));
}

// ---- the field of view and the camera query on a local game -----------------------------------

class GameViewTest : public shapeBaseTest::ShapeBaseTest
{
protected:
   void SetUp() override
   {
      ShapeBaseTest::SetUp();
      resetGameServices();
      gameBindVariables();
      // The zoom counts from the update before.
      gameUpdateCameraFov();
   }
   // The effects manager and the services table outlive the fixture, so both are emptied before
   // the base class takes the game down. The update of 0 ms runs after the clear, when no effect
   // is left to contribute.
   void TearDown() override
   {
      gCameraFXManager.clear();
      gCameraFXManager.update(0);
      resetGameServices();
      ShapeBaseTest::TearDown();
   }

   /// A local game whose client controls the ghost of a stage at position.
   TestShape* startGame(const Point3F& position = {})
   {
      // This is the server's object, and it is also what the function returns. Tests that need the
      // client's copy fetch it through client->getControlObject().
      TestShape* stage = makeShapeOn(stageData(), position);
      EXPECT_TRUE(connect());
      server->setControlObject(stage);
      server->activateGhosting();
      frames(20);
      EXPECT_NE(client->getControlObject(), nullptr) << "the ghost of the control object";
      return stage;
   }

   static void run(const char* script) { Con::evaluate(script, false, "fov.cs"); }
   /// ms of virtual time, then the frame's fov update.
   static void after(U32 ms)
   {
      // Time has to move before the update, because the zoom step is measured from the previous
      // update. In the other order the step would lag one call behind.
      Platform::advanceTime(ms);
      gameUpdateCameraFov();
   }
   static F32 cameraFovVariable() { return F32(dAtof(Con::getVariable("cameraFov"))); }
};

TEST_F(GameViewTest, FovFunctionsClampWhatTheyAreGiven)
{
   struct Case
   {
      const char* script;
      F32 targetFov;
      S32 zoomSpeed;
   };
   // Each row gives the target and speed expected after one call; 90 and 500 are the values left
   // by the reset. The rows pin the ranges 1 to 179 for the field of view and 0 to 2000 for the
   // speed.
   const Case cases[] = {
      {"setFov(0);", 1, 500},          {"setFov(200);", 179, 500},     {"setFov(45.5);", 45.5f, 500},
      {"setZoomSpeed(5000);", 90, 2000}, {"setZoomSpeed(-20);", 90, 0}, {"setZoomSpeed(250);", 90, 250},
      {"setDefaultFov(300);", 179, 500},
   };
   for (const Case& c : cases)
   {
      // Every case needs a fresh start. A target left by an earlier row would count as a running
      // zoom and stop setDefaultFov from moving the target in the last one.
      resetGameCameraFov();
      run(c.script);
      EXPECT_EQ(gameCameraFovState().targetFov, c.targetFov) << c.script;
      EXPECT_EQ(gameCameraFovState().zoomSpeed, c.zoomSpeed) << c.script;
      EXPECT_EQ(gameGetCameraFov(), 90.0f) << c.script << ": only the target moves at once";
   }
}

TEST_F(GameViewTest, ZoomingFrom90To45TakesAQuarterSecondAtSpeed500)
{
   run("setZoomSpeed(500); setFov(45);");
   // At speed 500 the view moves 22.5 degrees in 125 ms: 90 becomes 67.5, and the second step
   // reaches 45. The later 500 ms would cover 90 degrees more, but the zoom stops at its target.
   after(125);
   EXPECT_FLOAT_EQ(gameGetCameraFov(), 67.5f);
   EXPECT_FLOAT_EQ(cameraFovVariable(), 67.5f);
   after(125);
   EXPECT_FLOAT_EQ(cameraFovVariable(), 45.0f);
   after(500);
   EXPECT_FLOAT_EQ(gameGetCameraFov(), 45.0f) << "never past the target";

   // Zoom speed 0 snaps at the next update.
   run("setZoomSpeed(0); setFov(120);");
   after(1);
   EXPECT_FLOAT_EQ(cameraFovVariable(), 120.0f);
}

TEST_F(GameViewTest, TheDefaultFovMovesTheTargetOnlyWhenNoZoomRuns)
{
   // No update runs in this test, so the current field of view stays at 90. After this call the
   // target is 60, and that gap is what makes the next call see a running zoom.
   run("setDefaultFov(60);");
   EXPECT_EQ(gameCameraFovState().targetFov, 60.0f);
   EXPECT_EQ(gameCameraFovState().defaultFov, 60.0f);
   run("setDefaultFov(30);");
   EXPECT_EQ(gameCameraFovState().targetFov, 60.0f) << "a zoom toward 60 runs";
   EXPECT_EQ(gameCameraFovState().defaultFov, 30.0f);
}

TEST_F(GameViewTest, TheCameraTakesTheFovOrEndsTheZoomAtItsOwnLimit)
{
   startGame();
   ShapeBase* ghost = client->getControlObject();
   run("setZoomSpeed(0); setFov(45);");
   after(1);
   EXPECT_EQ(ghost->getCameraFov(), 45.0f) << "within the stage's 5 to 90";

   // 120 is beyond the stage's limit: the camera keeps 90, and so does the game.
   run("setFov(120);");
   after(1);
   EXPECT_EQ(ghost->getCameraFov(), 90.0f);
   EXPECT_EQ(gameGetCameraFov(), 90.0f);
   // The target is pulled back to the camera's limit as well. If it stayed at 120, the zoom would
   // never count as finished.
   EXPECT_EQ(gameCameraFovState().targetFov, 90.0f);
   EXPECT_FLOAT_EQ(cameraFovVariable(), 90.0f);
}

TEST_F(GameViewTest, WithoutAGameConnectionThereIsNoCamera)
{
   CameraQueryRecord query;
   EXPECT_FALSE(gameBuildCameraQuery(&query));
   Matrix4F matrix;
   Point3F velocity;
   EXPECT_FALSE(gameGetCameraTransform(&matrix, &velocity));
}

TEST_F(GameViewTest, TheQueryIsTheControlCameraTimesTheCameraEffects)
{
   startGame({2, 0, 0});
   ShapeBase* ghost = client->getControlObject();
   Matrix4F camera;
   // Taken before any effect is added, as the baseline for both the expected product and the
   // listener check at the end.
   ASSERT_TRUE(client->getControlCameraTransform(0, &camera));

   CameraShake* shake = new CameraShake;
   shake->duration = 10;
   shake->frequency = {1, 1, 1};
   shake->startAmplitude = {0.5f, 0.3f, 0.2f};
   shake->falloff = 0;
   shake->start();
   gCameraFXManager.addFX(shake);
   gCameraFXManager.update(0.1f);
   Matrix4F expected;
   // Matrix products do not commute: the camera is the left factor and the effects the right one,
   // and the query must use the same order.
   MathRoutines::multiplyMatrices(camera, gCameraFXManager.getTransform(), expected);

   CameraQueryRecord query;
   ASSERT_TRUE(gameBuildCameraQuery(&query));
   for (U32 i = 0; i < 16; i++)
      EXPECT_NEAR(query.cameraTransform.m[i], expected.m[i], 1e-5f) << "element " << i;
   EXPECT_GT((query.cameraTransform.getPosition() - camera.getPosition()).len(), 0.1f) << "the shake moves the view";
   EXPECT_EQ(query.viewObject, ghost);
   EXPECT_FLOAT_EQ(query.nearDistance, 0.1f);
   EXPECT_FLOAT_EQ(query.farDistance, 1000.0f) << "no sky";
   // The query carries radians while the camera keeps degrees, so 90 degrees would appear as about
   // 1.5708.
   EXPECT_FLOAT_EQ(query.fieldOfView, F32(F64(ghost->getCameraFov()) * M_DEG_TO_RAD_D));
   EXPECT_FALSE(query.orthographic);

   // A sky gives its visible distance.
   gameServices().clientSkyVisibleDistance = [](F32* distance) {
      *distance = 420;
      // True tells the query that the distance was written, so 420 replaces the 1000 used when
      // there is no sky.
      return true;
   };
   ASSERT_TRUE(gameBuildCameraQuery(&query));
   EXPECT_FLOAT_EQ(query.farDistance, 420.0f);

   // The listener's camera: the control camera without effects, and its velocity.
   Matrix4F listener;
   // Starts at a value unlike the ghost's velocity, so a call that leaves the output unwritten
   // fails the check below.
   Point3F velocity{9, 9, 9};
   ASSERT_TRUE(gameGetCameraTransform(&listener, &velocity));
   EXPECT_NEAR((listener.getPosition() - camera.getPosition()).len(), 0, 1e-5f);
   EXPECT_NEAR((velocity - ghost->getVelocity()).len(), 0, 1e-6f);
}

// ---- console functions -------------------------------------------------------------------------

TEST(GameConsoleFunctionTest, PlayerNamesAreCleaned)
{
   testSupport::startConsole();
   struct Case
   {
      const char* typed;
      const char* name;
   };
   // Leading spaces and underscores go, and a run of them inside the name becomes one space. Dots,
   // commas, quotes, backticks and tabs are dropped without leaving a gap. A null name means that
   // only the length of the result is checked.
   const Case cases[] = {
      {" _ _Mira", "Mira"},
      {"  __ ", ""},
      {"Dr. Vell, Jr.", "Dr Vell Jr"},
      {"Ann  Lee", "Ann Lee"},
      {"Ann _ Lee", "Ann Lee"},
      {"abcdefghijklmnopqrst", "abcdefghijklmnop"},
      {"O'Neil`s\tcat", "ONeilscat"},
      // Characters count, not bytes: sixteen two-byte letters stay whole.
      {"\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9"
       "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9",
       "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9"
       "\xC3\xA9\xC3\xA9\xC3\xA9"},
      // Stray continuation bytes never overrun the name.
      {"a\x80\x80\x80\x80\x80\x80\x80\x80\x80\x80\x80\x80\x80\x80\x80\x80\x80\x80\x80\x80\x80\x80\x80\x80\x80\x80"
       "\x80\x80\x80\x80\x80\x80\x80\x80\x80\x80\x80\x80\x80\x80\x80\x80\x80\x80\x80\x80\x80\x80\x80\x80\x80\x80"
       "\x80\x80\x80\x80\x80\x80\x80\x80\x80\x80\x80\x80\x80\x80\x80\x80",
       nullptr},
   };
   for (const Case& c : cases)
   {
      // The count passed to executef includes the function's name, so one argument makes 2.
      const std::string cleaned = Con::executef(2, "strToPlayerName", c.typed);
      // The bound of 64 bytes equals sixteen characters at UTF-8's longest form of four bytes
      // each.
      if (c.name)
         EXPECT_EQ(cleaned, c.name) << c.typed;
      else
         EXPECT_LE(cleaned.size(), 64u);
   }
   // The cut to 16 characters comes first, then the markup goes.
   EXPECT_STREQ(strToPlayerName("<color:ff0000>Mira"), "Mi");
   // The tag is 14 characters long, so 2 of the 16 are left for the name: "Al" just fits, while
   // "Mira" above is cut to "Mi".
   EXPECT_STREQ(strToPlayerName("<color:ff0000>Al"), "Al");
}

TEST(GameConsoleFunctionTest, SpeedsKeepTheirFirstDecimalUnrounded)
{
   struct Case
   {
      F32 speed;
      const char* text;
   };
   // 12.99 tells cutting from rounding, since rounding to one decimal would give 13.0. Whole
   // numbers still show their decimal.
   const Case cases[] = {{3.47f, "3.4"}, {0, "0.0"}, {12.99f, "12.9"}, {7.0f, "7.0"}};
   for (const Case& c : cases)
   {
      char text[32];
      formatSpeed(c.speed, text, sizeof(text));
      EXPECT_STREQ(text, c.text) << c.speed;
   }
}

TEST_F(GameViewTest, TheControlObjectsSpeedAndAltitude)
{
   // Without a game the answer is a plain "0", not the "0.0" that formatSpeed gives for zero.
   EXPECT_STREQ(Con::executef(1, "getControlObjectSpeed"), "0") << "no game";
   startGame();
   // Set directly on the client's ghost, with no frame run afterwards that could bring a server
   // update over it. The vector's length is about 3.04, which is cut to "3.0".
   static_cast<TestShape*>(client->getControlObject())->velocity = {3, 0, 0.5f};
   EXPECT_STREQ(Con::executef(1, "getControlObjectSpeed"), "3.0");
   EXPECT_STREQ(Con::executef(1, "getControlObjectAltitude"), "0");
}

TEST(GameConsoleFunctionTest, ToggleTranslucentsTakesAnyArgumentCount)
{
   testSupport::startConsole();
   // The flag is global. The two toggles cancel out, so the test leaves it as it found it.
   const bool before = gRenderTranslucents;
   Con::evaluate("toggleTranslucents();", false, "t.cs");
   EXPECT_NE(gRenderTranslucents, before);
   Con::evaluate("toggleTranslucents(1, 2, 3);", false, "t.cs");
   EXPECT_EQ(gRenderTranslucents, before);
}
} // namespace
