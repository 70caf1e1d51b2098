// The scripted lights drawn by Mesa under a private Xvfb through the client
// scene graph: a red Light lights the toon-shaded pillar that a black one
// leaves dark, a StormLight's flash lights it more than the
// dark between flashes, and a BillboardedQuad glows far from the camera and
// is black (nothing added) within 3 units, and a red light object to the
// left of the pillar reddens its left side until a zone-0 lighting filter
// that passes only blue takes the red away. The frames are kept as
// LIGHT_SCREEN_OUTPUT-*.png in the build folder.
#include <memory>
#include <string>

#include "core/fileStream.h"
#include "game/billboard.h"
#include "game/light.h"
#include "game/sgLightObject.h"
#include "game/sgMissionLightingFilter.h"
#include "shapeDisplayTestSupport.h"

namespace
{
using gameTest::TestShape;
using shapeBaseTest::Ground;
using shapeBaseTest::Height;
using shapeBaseTest::Width;

// Sets the ghost flag in the constructor, before registerObject can run, so that the object is
// registered as a client's and is found by the client scene graph that draw renders.
template <class T> class ClientCopy : public T
{
public:
   ClientCopy() { this->mNetFlags |= NetObject::IsGhost; }
};

class LightDisplayTest : public shapeBaseTest::ShapeDisplayTest
{
protected:
   void TearDown() override
   {
      // These objects go while the world still stands; the base's TearDown comes after.
      for (SimObject* object : made)
         object->deleteObject();
      made.clear();
      ShapeDisplayTest::TearDown();
   }
   // Registers an object and files it for deletion in TearDown. A refused one is reported, deleted
   // here and returned as null, so the caller must not touch its own pointer afterwards.
   template <class T> T* added(T* object)
   {
      if (!object->registerObject())
      {
         ADD_FAILURE() << "refused";
         delete object;
         return nullptr;
      }
      made.push_back(object);
      return object;
   }
   /// A client Vector light of colour, up in front and to the left (radius 30).
   ClientCopy<Light>* pointLight(const ColorF& color)
   {
      // This local hides the fixture's list of the same name; added still files the light in that
      // list.
      ClientCopy<Light>* made = new ClientCopy<Light>;
      made->setColor(color);
      made->setScale({30, 30, 30});
      Matrix4F placed;
      placed.setPosition({-3, -4, 6});
      made->setTransform(placed);
      return added(made);
   }
   // Draws one frame and returns its pixels, or null when they cannot be read; callers assert on
   // the result before sampling it.
   std::unique_ptr<GBitmap> draw(const char* name, const Point3F& eye = {0, -9, 5}, F32 pitch = 0.45f)
   {
      setUpView(eye, pitch);
      // The frame is cleared to the Ground colour, which lets isGround tell a pixel where nothing
      // was drawn.
      GL::ClearColor(Ground.red / 255.0f, Ground.green / 255.0f, Ground.blue / 255.0f, 1);
      GL::ClearStencil(0);
      GL::Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
      GL::Enable(GL_DEPTH_TEST);
      gClientSceneGraph->renderScene(0xFFFFFFFF);
      EXPECT_EQ(GL::GetError(), GLenum(GL_NO_ERROR));
      std::unique_ptr<GBitmap> screen(testSupport::readBackBuffer(0, 0, Width, Height));
      if (screen)
      {
         FileStream out;
         const std::string path = std::string(LIGHT_SCREEN_OUTPUT) + "-" + name + ".png";
         EXPECT_TRUE(out.open(path.c_str(), File::FileWrite) && screen->writePNG(out)) << path;
      }
      return screen;
   }
   // A sum from 0 to 765, as a signed number so that differences may be negative.
   static S32 brightness(const ColorI& c) { return c.red + c.green + c.blue; }

   std::vector<SimObject*> made;
};

TEST_F(LightDisplayTest, ARedLightLightsThePillarThatABlackOneLeavesDark)
{
   ASSERT_NE(makeGhost({0, 0, 0}), nullptr);
   ClientCopy<Light>* lamp = pointLight({1, 0, 0, 1});
   ASSERT_NE(lamp, nullptr);
   std::unique_ptr<GBitmap> red = draw("red");
   ASSERT_TRUE(red);
   // A point on the side of the pillar that faces the camera at y = -9. The isGround check makes
   // sure that the pillar, not the background, was sampled.
   const ColorI lit = at(*red, onScreen({0, -1, 1}));
   EXPECT_FALSE(isGround(lit)) << text(lit);
   // The ghost's setter writes the record the manager holds: black lights nothing.
   lamp->setColor({0, 0, 0, 1});
   std::unique_ptr<GBitmap> black = draw("black");
   ASSERT_TRUE(black);
   const ColorI unlit = at(*black, onScreen({0, -1, 1}));
   EXPECT_GT(brightness(lit), brightness(unlit) + 30) << text(lit) << " against " << text(unlit);
}

TEST_F(LightDisplayTest, AStormFlashLightsTheSceneMoreThanTheDarkBetween)
{
   ASSERT_NE(makeGhost({0, 0, 0}), nullptr);
   StormLight* server = new StormLight;
   server->setColor({1, 1, 1, 1});
   ASSERT_TRUE(server->registerObject());
   made.push_back(server);
   ClientCopy<StormLight>* ghost = new ClientCopy<StormLight>;
   // The ghost reads the server light's whole state before it is registered, as a new ghost does.
   copyUpdate(server, ghost, 0xFFFFFFFF);
   ASSERT_NE(added(ghost), nullptr);
   // To the brightest key of the flash.
   const U8* keys = ghost->getFlashKeys();
   // Searches from key 1 up to but not including the last key; on a tie the earlier one stays.
   U32 brightest = 1;
   for (U32 i = 1; i < ghost->getLastKey(); i++)
      if (keys[i] > keys[brightest])
         brightest = i;
   ASSERT_GT(keys[brightest], 60) << "a flash worth seeing";
   // Keys lie a tenth of a second apart, so a brightest key of 7 is reached after 0.7 seconds.
   ghost->advanceTime(F32(brightest) * 0.1f);
   std::unique_ptr<GBitmap> flash = draw("flash");
   // Two more seconds carry the light past its flash; the colour check proves it is black before
   // the dark frame is drawn.
   ghost->advanceTime(2.0f);
   EXPECT_EQ(ghost->getLightRecord().color, (ColorF{0, 0, 0, 1}));
   std::unique_ptr<GBitmap> dark = draw("between-flashes");
   ASSERT_TRUE(flash && dark);
   const ColorI bright = at(*flash, onScreen({0, -1, 1}));
   const ColorI dim = at(*dark, onScreen({0, -1, 1}));
   EXPECT_GT(brightness(bright), brightness(dim) + 30) << text(bright) << " against " << text(dim);
}

TEST_F(LightDisplayTest, ABillboardedQuadIsBlackWithinThreeUnits)
{
   // Registered both with and without clamping, so the quad finds its texture whichever way it
   // asks for it.
   for (bool clamp : {false, true})
      textures.emplace_back("lights/glow", shaderTest::solidBitmap(4, 4, {{255, 255, 255, 255}}), TextureType::Bitmap,
                            clamp);
   // With the eye at y = -10, the quad at -8 is 2 units away and inside the black range, and the
   // one at -2 is 8 units away and glows.
   const struct
   {
      F32 y;
      bool glows;
   } cases[] = {{-8, false}, {-2, true}};
   // At the quad's own height and drawn with no pitch, so the view goes straight at its centre.
   const Point3F eye{0, -10, 1};
   for (const auto& c : cases)
   {
      ClientCopy<BillboardedQuad>* quad = new ClientCopy<BillboardedQuad>;
      quad->textureName = StringTable::insert("lights/glow");
      quad->clamAll = true;
      Matrix4F placed;
      placed.setPosition({0, c.y, 1});
      quad->setTransform(placed);
      quad->setScale({1, 1, 1});
      ASSERT_NE(added(quad), nullptr);
      ASSERT_NE(quad->getTexture(), nullptr);
      std::unique_ptr<GBitmap> screen = draw(c.glows ? "quad-far" : "quad-near", eye, 0);
      ASSERT_TRUE(screen);
      const ColorI centre = at(*screen, onScreen({0, c.y, 1}));
      if (c.glows)
         EXPECT_GT(brightness(centre), brightness(Ground) + 60) << text(centre);
      else
         EXPECT_TRUE(isGround(centre)) << "2 units away it adds nothing: " << text(centre);
      // Deleted now so that the next frame holds one quad only, and taken off the list so that
      // TearDown does not delete it again. pop_back is right because added filed it last.
      quad->deleteObject();
      made.pop_back();
   }
}
TEST_F(LightDisplayTest, ARedLightObjectReddensThePillarsLeftUntilABlueFilter)
{
   ASSERT_NE(makeGhost({0, 0, 0}), nullptr);
   Con::evaluate("datablock sgLightObjectData(PillarRedLamp) { Colour = \"1 0 0 1\"; Radius = 4; };"
                 "datablock sgMissionLightingFilterData(PillarBlueOnly) { LightingFilter = \"0 0 1 1\"; };");
   ClientCopy<sgLightObject>* lamp = new ClientCopy<sgLightObject>;
   lamp->setDataBlock(dynamic_cast<GameBaseData*>(Sim::findObject("PillarRedLamp")));
   Matrix4F placed;
   // In front and to the left. The sampled left point is about 2.4 units from the lamp and the
   // right one about 3.4, so both are within the radius of 4 but the left gets more red.
   placed.setPosition({-2, -3, 1});
   lamp->setTransform(placed);
   ASSERT_NE(added(lamp), nullptr);
   // Red minus green: white or grey light scores 0 however bright it is, so only a red tint
   // counts.
   auto redness = [](const ColorI& c) { return S32(c.red) - S32(c.green); };
   std::unique_ptr<GBitmap> lit = draw("light-object");
   ASSERT_TRUE(lit);
   const ColorI left = at(*lit, onScreen({-0.7f, -1, 1}));
   const ColorI right = at(*lit, onScreen({0.7f, -1, 1}));
   EXPECT_FALSE(isGround(left)) << text(left);
   EXPECT_GT(redness(left), redness(right) + 10) << text(left) << " against " << text(right);

   ClientCopy<sgMissionLightingFilter>* filter = new ClientCopy<sgMissionLightingFilter>;
   filter->setDataBlock(dynamic_cast<GameBaseData*>(Sim::findObject("PillarBlueOnly")));
   ASSERT_NE(added(filter), nullptr);
   std::unique_ptr<GBitmap> filtered = draw("light-object-filtered");
   ASSERT_TRUE(filtered);
   const ColorI leftFiltered = at(*filtered, onScreen({-0.7f, -1, 1}));
   const ColorI rightFiltered = at(*filtered, onScreen({0.7f, -1, 1}));
   EXPECT_FALSE(isGround(leftFiltered)) << text(leftFiltered);
   // A red light of (1, 0, 0) through a filter of (0, 0, 1) leaves nothing, so both sides should
   // be tinted alike.
   EXPECT_LT(std::abs(redness(leftFiltered) - redness(rightFiltered)), 10)
      << text(leftFiltered) << " against " << text(rightFiltered);
   // Equal sides alone could also mean that both turned red, so the left is compared with its own
   // unfiltered value too.
   EXPECT_LT(redness(leftFiltered), redness(left) - 10);
}
} // namespace
