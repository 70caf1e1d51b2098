// The game's 3D view hooks drawn by Mesa under a private Xvfb: a GuiTSCtrl
// that answers with gameBuildCameraQuery and draws with gameRenderWorld and
// gameRenderFilters shows a local game through its camera object; the
// damage flash tints it, a shake moves it; "screenShot" and
// "panoramaScreenShot" write the canvas's frames. The frames are kept in
// FRAME_HOOKS_OUTPUT in the build folder.
#include <cmath>
#include <memory>
#include <string>

#include "core/fileStream.h"
#include "dgl/gSurface.h"
#include "game/cameraFX.h"
#include "game/gameFunctions.h"
#include "game/gameServices.h"
#include "gui/core/guiCanvas.h"
#include "gui/core/guiTSControl.h"
#include "math/mQuat.h"
#include "platform/platformFile.h"
#include "shapeDisplayTestSupport.h"

namespace
{
using gameTest::TestShape;
using shapeBaseTest::Ground;
using shapeBaseTest::Height;
using shapeBaseTest::Width;

/// A 3D view on the game's hooks over a ground-coloured backdrop.
class FrameHookView : public GuiTSCtrl
{
   typedef GuiTSCtrl Parent;

public:
   bool processCameraQuery(CameraQueryRecord* query) override { return gameBuildCameraQuery(query); }
   void renderWorld(const RectF&) override
   {
      gameRenderWorld();
      gameRenderFilters(getLastCameraQuery());
   }
   void onRender(Point2F offset, const RectF& updateRect) override
   {
      GSurface::fillRect(RectF{offset, mExtent}, Ground);
      Parent::onRender(offset, updateRect);
   }
   DECLARE_CONOBJECT(FrameHookView);
};
IMPLEMENT_CONOBJECT(FrameHookView);

const Point2I Centre{Width / 2, Height / 2};

class FrameHooksDisplayTest : public shapeBaseTest::ShapeDisplayTest
{
protected:
   /// The program's resource types too: the canvas's profiles load fonts.
   static void SetUpTestSuite() { testSupport::startResourceServices(); }
   void SetUp() override
   {
      ShapeDisplayTest::SetUp();
      if (IsSkipped() || HasFatalFailure())
         return;
      resetGameCameraFov();
      // The canvas's profiles take the demo's fonts, made by the build.
      Con::setVariable("$fontPath", GAME_CONTENT_DIR "/fonts");
      Con::evaluate("new GuiControlProfile(GuiDefaultProfile);", false, "hooks.cs");
      view = new FrameHookView;
      ASSERT_TRUE(view->registerObject());
      view->resize({0, 0}, {F32(Width), F32(Height)});
      canvas = new GuiCanvas;
      setCurrentCanvas(canvas);
      ASSERT_TRUE(canvas->registerObject("Canvas"));
      canvas->setContent(view);
      canvas->setCursorON(false);

      light.type = LightPoint;
      light.position = {-3, -12, 6};
      light.radius = 40;
      light.color = {1, 1, 1, 1};
      gClientSceneGraph->getLightManager().addLight(&light);
   }
   void TearDown() override
   {
      gCameraFXManager.clear();
      gCameraFXManager.update(0);
      if (canvas)
      {
         setCurrentCanvas(nullptr);
         canvas->deleteObject();
      }
      ShapeDisplayTest::TearDown();
   }

   /// A local game: the client controls a pillar at the origin and sees it
   /// from a camera object 9 units in front of it, looking along +y.
   void startGame()
   {
      static const std::string file =
         shapeBaseTest::writeDataFile("pillar.dts", shapeWriter::writeShape(shapeBaseTest::pillarShape()));
      pillar = makeShapeOn(makeShapeData(file), {0, 0, 0});
      camera = makeShapeOn(makeData(), {0, -9, 1});
      ASSERT_TRUE(connect());
      server->setControlObject(pillar);
      server->setCameraObject(camera);
      server->activateGhosting();
      frames(20);
      ASSERT_NE(client->getControlObject(), nullptr);
      ASSERT_NE(client->getCameraObject(), client->getControlObject()) << "the camera's ghost";
   }

   /// One whole frame through the canvas, read back and kept as name.png.
   std::unique_ptr<GBitmap> frame(const char* name)
   {
      canvas->renderFrame(false, false);
      EXPECT_EQ(GL::GetError(), GLenum(GL_NO_ERROR));
      std::unique_ptr<GBitmap> screen(testSupport::readBackBuffer(0, 0, Width, Height));
      FileStream out;
      const std::string path = std::string(FRAME_HOOKS_OUTPUT "/") + name + ".png";
      EXPECT_TRUE(Platform::createPath(path.c_str()) && out.open(path.c_str(), File::FileWrite) && screen &&
                  screen->writePNG(out))
         << path;
      return screen;
   }

   static std::string userFile(const std::string& name)
   {
      return std::string(Platform::getUserDataDirectory()) + "/" + name;
   }

   /// The picture of a PNG file in the user folder; null when it is none.
   static std::unique_ptr<GBitmap> readShot(const std::string& name)
   {
      FileStream in;
      std::unique_ptr<GBitmap> shot(new GBitmap);
      if (!in.open(userFile(name).c_str(), File::FileRead) || !BitmapReadPng(*shot, in))
         return nullptr;
      return shot;
   }

   static bool isPillar(const ColorI& c) { return !isGround(c) && c.red > c.blue + 40; }

   FrameHookView* view = nullptr;
   GuiCanvas* canvas = nullptr;
   TestShape* pillar = nullptr;
   TestShape* camera = nullptr;
};

TEST_F(FrameHooksDisplayTest, TheViewShowsTheGameThroughItsCameraWithFlashAndShake)
{
   startGame();
   std::unique_ptr<GBitmap> plain = frame("view");
   ASSERT_TRUE(plain);
   const ColorI shape = at(*plain, Centre);
   EXPECT_TRUE(isPillar(shape)) << "the pillar stands at the frame's centre: " << text(shape);
   EXPECT_TRUE(isGround(at(*plain, {40, 40}))) << text(at(*plain, {40, 40}));

   // The server's damage flash reaches the client's connection and tints the view red at alpha 0.76.
   Con::evaluatef("%s.setDamageFlash(1);", pillar->getIdString());
   frames(1);
   ASSERT_GT(client->getDamageFlash(), 0.99f);
   std::unique_ptr<GBitmap> flashed = frame("damage-flash");
   const ColorI tinted = at(*flashed, Centre);
   EXPECT_NEAR(tinted.red, 0.76 * 255 + 0.24 * shape.red, 3) << text(tinted);
   EXPECT_NEAR(tinted.green, 0.24 * shape.green, 3) << text(tinted);
   EXPECT_NEAR(tinted.blue, 0.24 * shape.blue, 3) << text(tinted);
   const ColorI tintedGround = at(*flashed, {40, 40});
   EXPECT_NEAR(tintedGround.red, 0.76 * 255 + 0.24 * Ground.red, 3) << "the whole view";

   // A shake a quarter of its cycle in: three units aside and turned; the pillar leaves the centre.
   pillar->setDamageFlash(0);
   frames(1);
   CameraShake* shake = new CameraShake;
   shake->duration = 100;
   shake->frequency = {1, 0, 0};
   shake->startAmplitude = {3, 0, 0};
   shake->falloff = 0;
   shake->start();
   gCameraFXManager.addFX(shake);
   gCameraFXManager.update(0.25f);
   std::unique_ptr<GBitmap> shaken = frame("shake");
   EXPECT_TRUE(isGround(at(*shaken, Centre))) << text(at(*shaken, Centre));
}

TEST_F(FrameHooksDisplayTest, ScreenShotsWriteTheCanvasAsJpegOnlyForTheExactWord)
{
   startGame();
   std::unique_ptr<GBitmap> drawn = frame("screenshot");
   struct Case
   {
      const char* format;
      bool jpeg;
   };
   const Case cases[] = {{"JPEG", true}, {"jpeg", false}, {"PNG", false}, {"", false}};
   for (const Case& c : cases)
   {
      const std::string name = std::string("shots/shot-") + (c.format[0] ? c.format : "none") + ".img";
      Con::executef(3, "screenShot", name.c_str(), c.format);
      const std::vector<U8> bytes = testSupport::readFile(userFile(name));
      ASSERT_GT(bytes.size(), 8u) << c.format;
      const bool isJpeg = bytes[0] == 0xFF && bytes[1] == 0xD8;
      const bool isPng = bytes[0] == 0x89 && bytes[1] == 'P' && bytes[2] == 'N' && bytes[3] == 'G';
      EXPECT_EQ(isJpeg, c.jpeg) << c.format;
      EXPECT_EQ(isPng, !c.jpeg) << c.format;
   }
   std::unique_ptr<GBitmap> shot = readShot("shots/shot-PNG.img");
   ASSERT_TRUE(shot);
   EXPECT_EQ(shot->getWidth(), U32(Width));
   EXPECT_EQ(shot->getHeight(), U32(Height));
   EXPECT_EQ(text(at(*shot, Centre)), text(at(*drawn, Centre))) << "the frame drawn last, top row first";

   // A name leaving both roots is refused and writes nothing.
   console.clear();
   Con::executef(3, "screenShot", "../../refused-shot.png", "PNG");
   EXPECT_TRUE(console.mentions("Refused to write")) << console.joined();
   EXPECT_FALSE(Platform::isFile("../../refused-shot.png"));
}

TEST_F(FrameHooksDisplayTest, APanoramaTurnsTheCameraAboutItsMiddleShot)
{
   startGame();
   frame("panorama-start");
   Matrix4F start;
   ASSERT_TRUE(client->getControlCameraTransform(0, &start));
   CameraQueryRecord query;
   ASSERT_TRUE(gameBuildCameraQuery(&query));

   Con::executef(3, "panoramaScreenShot", "pano/none", "0");
   EXPECT_FALSE(Platform::isFile("pano/none-0.png")) << "count 0 shoots nothing";

   Con::executef(3, "panoramaScreenShot", "pano/view", "3");
   std::unique_ptr<GBitmap> shots[3];
   for (U32 i = 0; i < 3; i++)
   {
      shots[i] = readShot("pano/view-" + std::to_string(i) + ".png");
      ASSERT_TRUE(shots[i]) << i;
      EXPECT_EQ(shots[i]->getWidth(), U32(Width));
   }
   EXPECT_FALSE(Platform::isFile("pano/view-3.png"));
   EXPECT_TRUE(isPillar(at(*shots[1], Centre))) << "the middle shot looks straight on";
   EXPECT_TRUE(isGround(at(*shots[0], Centre))) << "turned by 0.75 of the fov";
   EXPECT_TRUE(isGround(at(*shots[2], Centre)));

   // The camera keeps the last shot's turn: +0.75 fov about z, in place.
   const Matrix4F& last = client->getCameraObject()->getTransform();
   EXPECT_NEAR((last.getPosition() - start.getPosition()).len(), 0, 1e-4f);
   Matrix4F expected = query.cameraTransform;
   AngleAxisF turn;
   turn.axis = {0, 0, 1};
   turn.angle = 0.75f * query.fieldOfView;
   expected.mulRotation(turn);
   EXPECT_NEAR((last.getColumn3(1) - expected.getColumn3(1)).len(), 0, 1e-4f);
   EXPECT_NEAR(std::abs(std::atan2(last.getColumn3(1).x, last.getColumn3(1).y)), turn.angle, 1e-4f);
   EXPECT_EQ(client->getControlObject()->getTransform().getPosition().len(), 0.0f) << "the pillar stays";
}
} // namespace
