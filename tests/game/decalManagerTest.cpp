// The decal manager and its data block: adding, making room, aging,
// removing, drawing (through the recording GL table), the script functions
// and the data block's stream and preload. Headless: time is virtual.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/consoleTypes.h"
#include "core/bitStream.h"
#include "dgl/gBitmap.h"
#include "dgl/glRecorder.h"
#include "dgl/textureManager.h"
#include "game/decalManager.h"
#include "gameTestSupport.h"
#include "platform/platform.h"
#include "sceneGraph/sceneGraph.h"
#include "sim/simBase.h"

namespace
{
// SetUp puts a bitmap into the texture manager under this name, so a block that names it can
// preload in a headless run.
constexpr const char* DecalTexture = "decalFiles/mark";

// Each test gets a fresh manager on a virtual clock that moves when wait is called, so births and
// ages come out exact.
class DecalTest : public gameTest::GameTest
{
protected:
   void SetUp() override
   {
      GameTest::SetUp();
      // The recorder has to be in place before the first texture is made, because from then on GL
      // calls go to its table and there is no real context behind them.
      GLRecorder::install();
      TextureManager::create();
      texture = TextureRef(DecalTexture, new GBitmap(4, 4, false, TextureFormat::RGBA), TextureType::Mesh, false);
      // These settings are statics that outlive a test, and several tests change them, one of them
      // from script. They are saved here and put back in TearDown.
      saved = {DecalManager::smDecalsOn, DecalManager::smMaxNumDecals, DecalManager::smDecalTimeout};
      createDecalManager();
      decals = theDecalManager;
   }
   void TearDown() override
   {
      // Taken down in the reverse order: the manager goes while the game world still stands, the
      // fixture's texture is released before the texture manager shuts down, and the GL table is
      // restored last. Some tests destroy the manager themselves, so this call also has to work
      // when there is none.
      destroyDecalManager();
      DecalManager::smDecalsOn = saved.on;
      DecalManager::smMaxNumDecals = saved.max;
      DecalManager::smDecalTimeout = saved.timeout;
      GameTest::TearDown();
      texture.release();
      TextureManager::shutdown();
      GLRecorder::restore();
   }

   /// A registered block with the test texture, named when given.
   DecalData* makeDecalData(S32 lifeSpan = 1000, S32 priority = DecalData::Medium, const char* name = nullptr)
   {
      // The block is registered but not preloaded, so its texture reference stays empty. Tests
      // that draw with a texture set it by hand, and preload tests call preload on their own.
      DecalData* data = new DecalData;
      if (name)
         data->assignName(name);
      data->textureName = StringTable::insert(DecalTexture);
      data->lifeSpan = lifeSpan;
      data->priority = priority;
      EXPECT_TRUE(data->assignId() && data->registerObject());
      return data;
   }

   /// A decal lying on the ground (direction +y, normal +z) at x.
   void addFlat(DecalData* data, F32 x = 0, const ColorF& color = {1, 1, 1, 1})
   {
      // With this direction and normal the quad's side runs along +x, so at the default half size
      // of 1 corner 0 lies at x + 1. The removal test tells decals apart by that.
      decals->addDecal({x, 0, 0}, {0, 1, 0}, {0, 0, 1}, data, color);
   }

   /// Advances the virtual clock.
   static void wait(U32 ms) { Platform::advanceTime(ms); }

   struct Prefs
   {
      bool on;
      S32 max;
      S32 timeout;
   } saved{};
   TextureRef texture;
   // A copy of theDecalManager for short. It dangles once a test calls destroyDecalManager, so
   // such a test must not use it afterwards.
   DecalManager* decals = nullptr;
};

Point3F corner(const DecalInstance& decal, U32 i) { return decal.corners[i]; }

// Compares axis by axis, with the tolerance itself still counting as near.
bool near(const Point3F& a, const Point3F& b, F32 tolerance = 1e-4f)
{
   return std::fabs(a.x - b.x) <= tolerance && std::fabs(a.y - b.y) <= tolerance && std::fabs(a.z - b.z) <= tolerance;
}
} // namespace

TEST_F(DecalTest, TheStartUpManagerIsTheClientGraphsCurrentOneUntilItGoes)
{
   ASSERT_NE(decals, nullptr);
   EXPECT_EQ(gClientSceneGraph->getCurrentDecalManager(), decals);
   EXPECT_TRUE(decals->getType() & DecalManager::DecalManagerObjectType);
   EXPECT_EQ(decals->getContainer(), &gClientContainer);
   // The box reaches at least a million units out instead of being fitted to the decals, of which
   // there are none yet.
   EXPECT_LE(decals->getWorldBox().min.x, -1e6f);
   // From here the test reads the globals alone, as the decals pointer no longer points to an
   // object. The graph and the container must both have let go of the manager.
   destroyDecalManager();
   EXPECT_EQ(theDecalManager, nullptr);
   EXPECT_EQ(gClientSceneGraph->getCurrentDecalManager(), nullptr);
   EXPECT_EQ(gClientContainer.getFirstObject(), nullptr);
}

TEST_F(DecalTest, EveryAddIsRefusedWithoutADataBlockOrWithoutRoom)
{
   DecalData* data = makeDecalData();
   struct Case
   {
      const char* what;
      S32 limit;
      bool withData;
   };
   // The null block is tried with room for 256 decals, so that the missing block is the one
   // possible reason for the refusal.
   const Case cases[] = {{"a limit of 0", 0, true}, {"a negative limit", -3, true}, {"a null data block", 256, false}};
   for (const Case& c : cases)
   {
      DecalManager::smMaxNumDecals = c.limit;
      DecalData* block = c.withData ? data : nullptr;
      // A variable rather than a literal because addDecalOnNormal takes the normal by reference
      // and writes the normalised one back.
      Point3F normal{0, 0, 2};
      // Each way of adding is tried in turn; one that skipped the check would show up in the count
      // below.
      decals->addDecal({0, 0, 0}, {0, 1, 0}, {0, 0, 1}, block, {1, 1, 1, 1});
      decals->addDecalOriented({0, 0, 0}, {0, 1, 0}, {0, 0, 1}, {2, 2, 2}, block, {1, 1, 1, 1});
      decals->addOwnedDecal({0, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 1}, block, decals, {1, 1, 1, 1});
      decals->addDecalOnNormal({0, 0, 0}, normal, block, {1, 1, 1, 1});
      decals->addDecalProjected(block, {0, 0, 0});
      EXPECT_EQ(decals->getDecalCount(), 0u) << c.what;
   }
}

TEST_F(DecalTest, AnOrientedDecalLiesAcrossItsDirectionUnlessTheDirectionIsTheNormal)
{
   DecalData* data = makeDecalData();
   data->sizeX = 2;
   data->sizeY = 0.5f;
   // The side axis is direction x normal. With both along +z that product is zero and there is no
   // side to span the quad with, so nothing is added.
   decals->addDecal({1, 2, 3}, {0, 0, 1}, {0, 0, 1}, data, {1, 1, 1, 1});
   EXPECT_EQ(decals->getDecalCount(), 0u) << "the direction along the normal";

   decals->addDecal({1, 2, 3}, {0, 1, 0}, {0, 0, 1}, data, {1, 1, 1, 1});
   ASSERT_EQ(decals->getDecalCount(), 1u);
   const DecalInstance& decal = decals->getDecal(0);
   // side = direction x normal = +x (half size 2), up = normal x side = +y (half size 0.5).
   const Point3F centre{1, 2, 3 + DecalManager::SurfaceLift};
   // Corners run around the quad: +side +up, +side -up, -side -up, -side +up. The sizes are half
   // extents, so a sizeX of 2 makes a quad 4 wide. The whole quad is raised off the surface by
   // SurfaceLift.
   EXPECT_TRUE(near(corner(decal, 0), centre + Point3F{2, 0.5f, 0}));
   EXPECT_TRUE(near(corner(decal, 1), centre + Point3F{2, -0.5f, 0}));
   EXPECT_TRUE(near(corner(decal, 2), centre + Point3F{-2, -0.5f, 0}));
   EXPECT_TRUE(near(corner(decal, 3), centre + Point3F{-2, 0.5f, 0}));
   EXPECT_EQ(decal.owner, nullptr);
   // Exact equality holds because the virtual clock has not moved since the add.
   EXPECT_EQ(decal.birth, Platform::getVirtualMilliseconds());

   // A per-axis scale stretches the sides.
   decals->addDecalOriented({0, 0, 0}, {0, 1, 0}, {0, 0, 1}, {3, 1, 1}, data, {1, 1, 1, 1});
   // The scale multiplies the half sizes axis by axis: 2 x 3 = 6 along the side, 0.5 x 1 = 0.5
   // along up. The lift is taken off first and is not scaled.
   EXPECT_TRUE(near(corner(decals->getDecal(1), 0) - Point3F{0, 0, DecalManager::SurfaceLift}, {6, 0.5f, 0}));
}

TEST_F(DecalTest, ADecalOnANormalLiesOnItsPlaneInOpaqueWhiteWhenProjected)
{
   DecalData* data = makeDecalData();
   decals->addDecalProjected(data, {0, 0, 5});
   ASSERT_EQ(decals->getDecalCount(), 1u);
   const DecalInstance& flat = decals->getDecal(0);
   EXPECT_TRUE(flat.color == (ColorF{1, 1, 1, 1}));
   for (U32 i = 0; i < 4; i++)
      EXPECT_NEAR(flat.corners[i].z, 5 + DecalManager::SurfaceLift, 1e-5f) << "on the default normal (0, 0, 1)";
   // Opposite corners of a square with half size 1 are 2 x sqrt(2) = 2.83 apart, however the
   // square is turned about its normal. That is why the diagonal is checked and not the single
   // corners.
   EXPECT_NEAR((flat.corners[0] - flat.corners[2]).len(), 2 * std::sqrt(2.0f), 1e-4f);

   // A wall's normal: the quad stands on the wall, the normal comes back normalised.
   Point3F wall{-4, 0, 0};
   decals->addDecalOnNormal({0, 0, 0}, wall, data, {0, 0, 0, 1});
   EXPECT_TRUE(near(wall, {-1, 0, 0}));
   const DecalInstance& upright = decals->getDecal(1);
   // The lift follows the normal, so on a wall facing -x the corners end up at -SurfaceLift in x.
   for (U32 i = 0; i < 4; i++)
      EXPECT_NEAR(upright.corners[i].x, -DecalManager::SurfaceLift, 1e-5f);

   // The size spread stays within 1 +- the variance.
   data->sizeVariance = 0.5f;
   for (int i = 0; i < 20; i++)
      decals->addDecalProjected(data, {0, 0, 0});
   // Starts at 2 because the first two decals were added before the variance was set. The corners
   // are worked out when a decal is added, so those two keep their size.
   for (U32 i = 2; i < decals->getDecalCount(); i++)
   {
      // Turns the diagonal back into a half size: a diagonal of 4.24 gives 4.24 / 2.83 = 1.5, the
      // upper bound for a variance of 0.5.
      const F32 half = (decals->getDecal(i).corners[0] - decals->getDecal(i).corners[2]).len() / (2 * std::sqrt(2.0f));
      EXPECT_GE(half, 0.5f - 1e-4f);
      EXPECT_LE(half, 1.5f + 1e-4f);
   }
}

TEST_F(DecalTest, AFootprintIsProjectedOnTheGroundsNormal)
{
   DecalData* data = makeDecalData();
   // A null block is accepted and places nothing.
   placeFootprint(nullptr, {0, 0, 0}, {0, 0, 1});
   EXPECT_EQ(decals->getDecalCount(), 0u);
   // On a slope the print lies on the slope.
   placeFootprint(data, {1, 2, 3}, {0, 0.6f, 0.8f});
   ASSERT_EQ(decals->getDecalCount(), 1u);
   const DecalInstance& print = decals->getDecal(0);
   // This normal already has length 1 (0.36 + 0.64), so the dot product below is the distance from
   // the slope in world units.
   const Point3F normal{0, 0.6f, 0.8f};
   for (U32 i = 0; i < 4; i++)
      EXPECT_NEAR(mDot(print.corners[i] - Point3F{1, 2, 3}, normal), DecalManager::SurfaceLift, 1e-5f);
   destroyDecalManager();
   // With no manager the call has to return quietly. There is nothing left to inspect, so getting
   // past this line is the check.
   placeFootprint(data, {0, 0, 0}, {0, 0, 1});
   decals = nullptr;
}

TEST_F(DecalTest, AtTheLimitTheLeastImportantDecalMakesRoom)
{
   DecalManager::smMaxNumDecals = 2;
   DecalData* low = makeDecalData(1000, DecalData::Low);
   DecalData* medium = makeDecalData(1000, DecalData::Medium);
   DecalData* high = makeDecalData(1000, DecalData::High);
   struct Case
   {
      const char* what;
      std::vector<DecalData*> first;
      DecalData* added;
      std::vector<DecalData*> left;
   };
   // Lower priority goes first, and among equals the one with less life left. In the second case
   // both Mediums live 1000 ms, but the first is 10 ms older, so it is the one to go.
   const Case cases[] = {
      {"a third Low evicts the Low one", {medium, low}, low, {medium, low}},
      {"between two Medium, the one with less life left goes", {medium, medium}, high, {medium, high}},
      {"a Medium goes before a High", {high, medium}, low, {high, low}},
   };
   for (const Case& c : cases)
   {
      decals->removeAllDecals();
      for (DecalData* data : c.first)
      {
         addFlat(data, 1);
         // Gives the decals different birth times, without which the two Mediums would tie.
         wait(10);
      }
      const U32 secondBirth = decals->getDecal(1).birth;
      addFlat(c.added, 2);
      ASSERT_EQ(decals->getDecalCount(), 2u) << c.what;
      std::vector<DecalData*> left;
      for (U32 i = 0; i < 2; i++)
         left.push_back(decals->getDecal(i).data);
      // Which slot the new decal takes is not part of the rule, so both lists are sorted by
      // address and compared as sets.
      std::sort(left.begin(), left.end());
      std::vector<DecalData*> wanted = c.left;
      std::sort(wanted.begin(), wanted.end());
      EXPECT_EQ(left, wanted) << c.what;
      // When both decals share a block, the block pointers cannot tell which one left. The birth
      // time noted before the add does.
      if (c.first[0] == c.first[1])
         EXPECT_TRUE(decals->getDecal(0).birth == secondBirth || decals->getDecal(1).birth == secondBirth)
            << "the younger one stays: " << c.what;
   }
}

TEST_F(DecalTest, WhenEveryDecalIsHighAndPastItsLifeTheOldestGoes)
{
   DecalManager::smMaxNumDecals = 3;
   DecalData* high = makeDecalData(100, DecalData::High);
   for (int i = 0; i < 3; i++)
   {
      addFlat(high, F32(i));
      wait(10);
   }
   // Decals off: nothing ages them out, so their remaining life wraps past every bound.
   wait(500);
   // Decals are listed in the order they were added, so index 0 is the oldest.
   const U32 oldest = decals->getDecal(0).birth;
   addFlat(high, 9);
   ASSERT_EQ(decals->getDecalCount(), 3u);
   for (U32 i = 0; i < 3; i++)
      EXPECT_NE(decals->getDecal(i).birth, oldest);
}

TEST_F(DecalTest, ADecalFadesOverTheLastQuarterOfItsLifeAndGoesAfterIt)
{
   struct Case
   {
      S32 life;
      U32 age;
      bool alive;
      F32 fade;
   };
   // The fade falls over the last 250 of 1000 ms: at 875 it is (1000 - 875) / 250 = 0.5. At an age
   // equal to its life a decal is still there with a fade of 0, and one millisecond later it is
   // gone.
   const Case cases[] = {
      {1000, 750, true, 1}, {1000, 875, true, 0.5f}, {1000, 1000, true, 0}, {1000, 1001, false, 0},
      // Too short for a quarter: no division by zero, fully faded past three quarters.
      {3, 2, true, 1}, {3, 3, true, 0}, {3, 4, false, 0},
   };
   for (const Case& c : cases)
   {
      decals->removeAllDecals();
      addFlat(makeDecalData(c.life));
      const U32 birth = decals->getDecal(0).birth;
      // updateDecals takes an absolute time, so birth + age stands in for waiting and the clock
      // itself does not move.
      decals->updateDecals(birth + c.age);
      ASSERT_EQ(decals->getDecalCount(), c.alive ? 1u : 0u) << c.life << " at " << c.age;
      if (c.alive)
         EXPECT_FLOAT_EQ(decals->getDecal(0).fade, c.fade) << c.life << " at " << c.age;
   }
}

TEST_F(DecalTest, ADecalGrowsOverItsGrowthPartOfLife)
{
   struct Case
   {
      F32 scaleOverTime;
      F32 lifePart;
      U32 age;
      F32 scale;
   };
   // With a life of 1000 and a part of 0.5, growth ends at 500 and runs from 250: at 375 the decal
   // is halfway, 1 + (2 - 1) x 125 / 250 = 1.5. After 500 it keeps the full scale. A part of 0 or
   // below skips the growth.
   const Case cases[] = {
      {2, 0.5f, 0, 1},   {2, 0.5f, 250, 1}, {2, 0.5f, 375, 1.5f}, {2, 0.5f, 500, 2}, {2, 0.5f, 900, 2},
      // No growth time at all: grown at once.
      {2, 0, 0, 2},      {3, -1, 10, 3},
   };
   for (const Case& c : cases)
   {
      decals->removeAllDecals();
      DecalData* data = makeDecalData(1000);
      data->scaleOverTime = c.scaleOverTime;
      data->scaleOverTimeLifePCT = c.lifePart;
      addFlat(data);
      decals->updateDecals(decals->getDecal(0).birth + c.age);
      EXPECT_FLOAT_EQ(decals->getDecal(0).scale, c.scale) << c.scaleOverTime << " over " << c.lifePart << " at " << c.age;
   }
}

TEST_F(DecalTest, RemovalsTakeTheOwnersTheDataBlocksOrAllDecalsKeepingTheOrder)
{
   DecalData* a = makeDecalData();
   DecalData* b = makeDecalData();
   // The owner serves as a mark to match on, so any object will do; the manager is simply at hand.
   const SimObject* owner = decals;
   decals->addDecal({0, 0, 0}, {0, 1, 0}, {0, 0, 1}, a, {1, 1, 1, 1});
   for (int i = 1; i <= 3; i++)
      decals->addOwnedDecal({F32(i), 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 1}, a, owner, {1, 1, 1, 1});
   decals->addDecal({4, 0, 0}, {0, 1, 0}, {0, 0, 1}, b, {1, 1, 1, 1});
   decals->addDecal({5, 0, 0}, {0, 1, 0}, {0, 0, 1}, a, {1, 1, 1, 1});

   decals->removeOwnedDecals(owner);
   // Left are the decals added at x = 0, 4 and 5, seen here by corner 0 one unit further out at 1,
   // 5 and 6. A removal that filled gaps from the end would break this order.
   ASSERT_EQ(decals->getDecalCount(), 3u);
   EXPECT_NEAR(decals->getDecal(0).corners[0].x, 1, 1e-5f);
   EXPECT_NEAR(decals->getDecal(1).corners[0].x, 5, 1e-5f);
   EXPECT_NEAR(decals->getDecal(2).corners[0].x, 6, 1e-5f);

   // A data block going takes its decals.
   a->deleteObject();
   ASSERT_EQ(decals->getDecalCount(), 1u);
   EXPECT_EQ(decals->getDecal(0).data, b);

   Con::evaluate("deleteAllDecals();");
   EXPECT_EQ(decals->getDecalCount(), 0u);
}

TEST_F(DecalTest, RecordsComeFromBlocksOf256AndAreReused)
{
   DecalData* data = makeDecalData();
   DecalManager::smMaxNumDecals = 1000;
   // 300 decals take one full block of 256 and 44 records of a second. The limit is raised to 1000
   // so that none is evicted on the way.
   for (int i = 0; i < 300; i++)
      addFlat(data);
   EXPECT_EQ(decals->getBlockCount(), 2u);
   decals->removeAllDecals();
   // 512 is exactly 2 x 256, so one record not handed back by removeAllDecals would force a third
   // block.
   for (int i = 0; i < 512; i++)
      addFlat(data);
   EXPECT_EQ(decals->getBlockCount(), 2u);
}

TEST_F(DecalTest, WithDecalsOffNothingIsDrawnOrAged)
{
   DecalData* data = makeDecalData(100);
   addFlat(data);
   // The render state belongs to the scene graph, so images queued earlier are dropped before
   // counting.
   gClientSceneGraph->getRenderState().clearImages();
   SceneState& state = gClientSceneGraph->getRenderState();
   DecalManager::smDecalsOn = false;
   wait(1000);
   EXPECT_FALSE(decals->prepRenderImage(&state, 1, 0, false));
   EXPECT_TRUE(state.getImages(SceneState::AfterOpaqueList).empty());
   // Aging happens in prepRenderImage, which does nothing while decals are off. The decal
   // therefore stays although it is 1000 ms old with a life of 100.
   EXPECT_EQ(decals->getDecalCount(), 1u);
   GLRecorder::clear();
   // Drawing checks the switch for itself, so an image queued before decals were turned off draws
   // nothing.
   decals->renderObject(&state, nullptr);
   EXPECT_EQ(GLRecorder::calls().size(), 0u);

   // On again: the image is queued once per state and key, and the old decal goes.
   DecalManager::smDecalsOn = true;
   // The result is false even when an image is queued, so the state's list is what has to be
   // checked. The image goes in although the one decal expires in this same call.
   EXPECT_FALSE(decals->prepRenderImage(&state, 2, 0, false));
   EXPECT_EQ(decals->getDecalCount(), 0u);
   ASSERT_EQ(state.getImages(SceneState::AfterOpaqueList).size(), 1u);
   const SceneRenderImage* image = state.getImages(SceneState::AfterOpaqueList)[0];
   EXPECT_EQ(image->obj, decals);
   EXPECT_TRUE(image->isTranslucent);
   addFlat(data);
   // The same state and the same key 2 as before, so no second image is queued, even with a new
   // decal to draw.
   decals->prepRenderImage(&state, 2, 0, false);
   EXPECT_EQ(state.getImages(SceneState::AfterOpaqueList).size(), 1u);
   // The queued image points at the manager, which TearDown destroys, so it must not stay in the
   // state.
   state.clearImages();
}

TEST_F(DecalTest, DrawingBindsEachDataBlockOnceAndModulatesByColourAndFade)
{
   DecalData* plain = makeDecalData(1000);
   DecalData* glowing = makeDecalData(1000);
   glowing->selfIlluminated = true;
   TextureRef other("decalFiles/glow", new GBitmap(4, 4, false, TextureFormat::RGBA), TextureType::Mesh, false);
   // These blocks were not preloaded, so their textures are set by hand. They must differ, or the
   // bind check below could not tell the blocks apart.
   plain->texture = texture;
   glowing->texture = other;
   addFlat(plain, 0, {1, 0, 0, 1});
   addFlat(glowing, 1, {0, 1, 0, 0.5f});
   addFlat(plain, 2, {0, 0, 1, 0});  // alpha 0: never drawn
   addFlat(glowing, 3, {1, 1, 1, 1});
   addFlat(plain, 4, {1, 1, 1, 1});
   decals->updateDecals(decals->getDecal(0).birth + 875);

   GLRecorder::clear();
   decals->renderDecals();
   const std::vector<GLCall> binds = GLRecorder::callsTo("glBindTexture");
   // The decals were added with the two blocks interleaved. Two binds show that drawing groups
   // them by block instead of following the order of adding.
   ASSERT_EQ(binds.size(), 2u);
   EXPECT_NE(binds[0].intArg(1), binds[1].intArg(1));
   // Five were added and the one with alpha 0 is skipped, so four quads are drawn.
   EXPECT_EQ(GLRecorder::count("glBegin"), 4u);
   // Additive blending once, for the glowing block's run.
   U32 additive = 0;
   for (const GLCall& call : GLRecorder::callsTo("glBlendFunc"))
      additive += call.enumArg(1) == GL_ONE ? 1 : 0;
   EXPECT_EQ(additive, 1u);
   // Half faded at 7/8 of the life: alpha x 0.5.
   std::vector<F32> alphas;
   for (const GLCall& call : GLRecorder::callsTo("glColor4f"))
      alphas.push_back(call.floatArg(3));
   std::sort(alphas.begin(), alphas.end());
   // Each colour's alpha times the fade of 0.5: three decals with alpha 1 give 0.5, and the one
   // with 0.5 gives 0.25.
   EXPECT_EQ(alphas, (std::vector<F32>{0.25f, 0.5f, 0.5f, 0.5f}));
   // The last call leaves depth writes on, so what is drawn after the decals still writes depth.
   EXPECT_EQ(GLRecorder::callsTo("glDepthMask").back().intArg(0), GL_TRUE);
}

TEST_F(DecalTest, GrownDecalsAreDrawnScaledAboutTheirMiddle)
{
   DecalData* data = makeDecalData(1000);
   data->scaleOverTime = 2;
   data->scaleOverTimeLifePCT = 0.5f;
   decals->addDecal({0, 0, 0}, {0, 1, 0}, {0, 0, 1}, data, {1, 1, 1, 1});
   // 500 ms is the end of the growth part, 0.5 x 1000, so the scale is the full 2 while the fade
   // has not begun yet.
   decals->updateDecals(decals->getDecal(0).birth + 500);
   GLRecorder::clear();
   decals->renderDecals();
   std::vector<F32> xs;
   for (const GLCall& call : GLRecorder::callsTo("glVertex3f"))
      xs.push_back(call.floatArg(0));
   ASSERT_EQ(xs.size(), 4u);
   // Half size 1 times scale 2 puts the edges at +2 and -2. Scaling about a corner would move the
   // middle away from 0.
   EXPECT_FLOAT_EQ(*std::max_element(xs.begin(), xs.end()), 2);
   EXPECT_FLOAT_EQ(*std::min_element(xs.begin(), xs.end()), -2);
   // Texture (0, 0) at the last corner, (1, 0) at the first.
   const std::vector<GLCall> uvs = GLRecorder::callsTo("glTexCoord2f");
   ASSERT_EQ(uvs.size(), 4u);
   EXPECT_FLOAT_EQ(uvs[0].floatArg(0) + uvs[0].floatArg(1), 0);
   EXPECT_FLOAT_EQ(uvs[3].floatArg(0), 1);
}

TEST_F(DecalTest, TheScriptFunctionReadsItsColourText)
{
   makeDecalData(1000, DecalData::Medium, "ScriptMark");
   struct Case
   {
      const char* colour;
      ColorF wanted;
   };
   // One number 1 gives opaque white, three numbers get an alpha of 1, and four are taken as they
   // are. Two numbers fit no form: the decal is still placed, with a colour of all zeros.
   const Case cases[] = {
      {"1", {1, 1, 1, 1}}, {"1 0 0", {1, 0, 0, 1}}, {"0.5 0.25", {0, 0, 0, 0}}, {"0.1 0.2 0.3 0.4", {0.1f, 0.2f, 0.3f, 0.4f}}};
   for (const Case& c : cases)
   {
      decals->removeAllDecals();
      Con::evaluatef("addDecal(\"1 2 3\", \"0 1 0\", \"0 0 1\", \"1 1 1\", ScriptMark, \"%s\");", c.colour);
      ASSERT_EQ(decals->getDecalCount(), 1u) << c.colour;
      EXPECT_TRUE(decals->getDecal(0).color == c.wanted) << c.colour;
   }
   // A name that is no decal data block places nothing; the projected form takes a default normal.
   decals->removeAllDecals();
   Con::evaluate("addDecal(\"0 0 0\", \"0 1 0\", \"0 0 1\", \"1 1 1\", NoSuchMark, \"1\");");
   EXPECT_EQ(decals->getDecalCount(), 0u);
   Con::evaluate("addDecalProjected(ScriptMark, \"4 5 6\");");
   ASSERT_EQ(decals->getDecalCount(), 1u);
   EXPECT_NEAR(decals->getDecal(0).corners[0].z, 6 + DecalManager::SurfaceLift, 1e-5f);
}

TEST_F(DecalTest, ThePreferencesAreScriptVariables)
{
   Con::evaluate("$pref::Decal::maxNumDecals = 7; $pref::decalsOn = false; $pref::Decal::decalTimeout = 1234;");
   EXPECT_EQ(DecalManager::smMaxNumDecals, 7);
   EXPECT_FALSE(DecalManager::smDecalsOn);
   // A block takes the timeout as its life when it is constructed, so this one has to be made
   // after the script has run.
   DecalData fresh;
   EXPECT_EQ(fresh.lifeSpan, 1234);
}

TEST_F(DecalTest, TheFieldTypeHoldsAPointerToADecalDataBlock)
{
   makeDecalData(1000, DecalData::Medium, "FieldMark");
   ConsoleBaseType* type = ConsoleBaseType::getType(TypeDecalDataPtr);
   ASSERT_NE(type, nullptr);
   EXPECT_EQ(type->getTypeSize(), S32(sizeof(DecalData*)));
   DecalData* slot = nullptr;
   // setData takes its values as an array of strings with a count, here the name of the block to
   // look up.
   const char* name[] = {"FieldMark"};
   type->setData(&slot, 1, name, nullptr, 0);
   ASSERT_NE(slot, nullptr);
   EXPECT_STREQ(type->getData(&slot, nullptr, 0), "FieldMark");
   SimObject* other = new SimObject;
   ASSERT_TRUE(other->registerObject("NotAMark"));
   console.clear();
   const char* notOne[] = {"NotAMark"};
   // The name is found but belongs to another class. The slot is set to null and does not keep the
   // block it held before.
   type->setData(&slot, 1, notOne, nullptr, 0);
   EXPECT_EQ(slot, nullptr);
   EXPECT_TRUE(console.mentions("Object 'NotAMark' is not a member of the 'DecalData' data block class"));
   other->deleteObject();
   const char* two[] = {"a", "b"};
   // A count of 2 is turned down with a message, as one pointer field cannot hold two values.
   type->setData(&slot, 2, two, nullptr, 0);
   EXPECT_TRUE(console.mentions("Cannot set multiple args to a single pointer."));
}

TEST_F(DecalTest, TheDataBlockTravelsAndPreloadsOnTheClient)
{
   DecalData* sent = makeDecalData(4321, DecalData::High);
   sent->sizeX = 1.5f;
   sent->sizeY = 0.25f;
   sent->sizeVariance = 0.125f;
   sent->scaleOverTime = 3;
   sent->scaleOverTimeLifePCT = 0.75f;
   sent->selfIlluminated = true;
   U8 buffer[512] = {};
   BitStream out(buffer, sizeof(buffer));
   sent->packData(&out);

   DecalData* received = new DecalData;
   // A second stream on the same buffer starts reading at the beginning, where out has moved on to
   // the end of what it wrote.
   BitStream in(buffer, sizeof(buffer));
   received->unpackData(&in);
   EXPECT_FLOAT_EQ(received->sizeX, 1.5f);
   EXPECT_FLOAT_EQ(received->sizeY, 0.25f);
   EXPECT_FLOAT_EQ(received->sizeVariance, 0.125f);
   EXPECT_FLOAT_EQ(received->scaleOverTime, 3);
   EXPECT_FLOAT_EQ(received->scaleOverTimeLifePCT, 0.75f);
   EXPECT_STREQ(received->textureName, DecalTexture);
   EXPECT_TRUE(received->selfIlluminated);
   EXPECT_EQ(received->lifeSpan, 4321);
   EXPECT_EQ(received->priority, DecalData::High);
   // Registered after unpacking and before preload, the order in which a block that arrives over
   // the network is brought up.
   ASSERT_TRUE(received->assignId() && received->registerObject());
   char error[256] = "";
   // The false means this is the client side, where preload also has to find the texture.
   EXPECT_TRUE(received->preload(false, error, sizeof(error))) << error;
   EXPECT_TRUE(received->texture);
}

TEST_F(DecalTest, PreloadChecksSizesTextureNamesAndTheTexture)
{
   struct Case
   {
      const char* what;
      F32 sizeX;
      const char* textureName;
      bool server;
      bool fromServer;
      bool loads;
      const char* message;
   };
   // A negative size is repaired and the block still loads. A missing name fails on the server
   // too, but an absent texture does not, since the server looks for none. The last two rows
   // refuse a path outside the game's data when the block came through a stream.
   const Case cases[] = {
      {"a negative sizeX", -1, DecalTexture, false, false, true, "DecalData::preload: sizeX < 0"},
      {"no texture name", 1, "", true, false, false, "No texture name for decal!"},
      {"the server loads no texture", 1, "decalFiles/absent", true, false, true, nullptr},
      {"a missing texture", 1, "decalFiles/absent", false, false, false, "Unable to load texture: decalFiles/absent for decal!"},
      {"a path out of the data, from the server", 1, "../../etc/passwd", false, true, false, nullptr},
      {"an absolute path, from the server", 1, "/etc/passwd", false, true, false, nullptr},
   };
   for (const Case& c : cases)
   {
      DecalData* data = makeDecalData();
      data->sizeX = c.sizeX;
      data->textureName = StringTable::insert(c.textureName);
      if (c.fromServer)
      {
         // Packing the block and unpacking it into itself keeps its fields and makes it a received
         // block, the state in which preload also judges where the path leads.
         U8 buffer[512] = {};
         BitStream out(buffer, sizeof(buffer));
         data->packData(&out);
         BitStream in(buffer, sizeof(buffer));
         data->unpackData(&in);
      }
      console.clear();
      char error[256] = "";
      EXPECT_EQ(data->preload(c.server, error, sizeof(error)), c.loads) << c.what;
      if (c.message)
         EXPECT_TRUE(console.mentions(c.message)) << c.what << ": " << console.joined();
      // The row with sizeX -1 also checks the repair itself: the size ends at 0.
      if (c.sizeX < 0)
         EXPECT_EQ(data->sizeX, 0) << c.what;
   }
}
