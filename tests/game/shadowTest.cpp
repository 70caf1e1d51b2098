// Projected shadows and the shadow manager, through the recording GL table:
// the detail and distance tables, preparing (size, fade, light matrices,
// generic and own bitmaps, fixed geometry), the bitmap pass, drawing, and
// the manager's lights, directions, keys and purges.
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "dgl/gBitmap.h"
#include "dgl/glRecorder.h"
#include "dgl/textureManager.h"
#include "game/shadow.h"
#include "game/shadowManager.h"
#include "gameTestSupport.h"
#include "platform/platform.h"
#include "shadowTestObjects.h"
#include "ts/tsShape.h"
#include "ts/tsShapeInstance.h"

using shadowTest::ReceiverQuad;
using shadowTest::ScopedShadowLights;
using shadowTest::ShadowCaster;

namespace
{
// The shadow manager's time in milliseconds, moved by the tests themselves. It is separate from
// the platform time that Platform::advanceTime() moves.
U32 gNow = 100000;
U32 testClock() { return gNow; }

/// The distance at which the pillar (radius 2) covers this many pixels under the test projection.
F32 distanceFor(F32 pixels) { return 2 * 320 / pixels; }

// Supplies a pillar instance, a ground to receive its shadow and a recorded GL. ShadowManagerTest
// builds on it. The state it touches is partly static, so TearDown() has to put the detail level
// and the clock back.
class ShadowTest : public gameTest::GameTest
{
protected:
   // The recording GL table goes in before the texture manager is created, so the textures made
   // from then on reach the recorder.
   void SetUp() override
   {
      GameTest::SetUp();
      GLRecorder::install();
      TextureManager::create();
      shadowTest::setTestProjection();
      shape.reset(shadowTest::makePillarShape());
      ASSERT_TRUE(shape);
      instance = std::make_unique<TSShapeInstance>(shape.get(), false);
      ground = shadowTest::makeReceiver({0, 0, 0}, 20);
      ASSERT_NE(ground, nullptr);
      // The purge stamp is shared by every test: the clock only moves on.
      ShadowManager::realClock = testClock;
      // 100 s is far beyond the 2 s between purges and the 6 s lifetime, so a stamp left by an
      // earlier test cannot hold back this one's first purge.
      gNow += 100000;
   }
   // Undone in an order that respects the users: the instance goes before the shape it refers to,
   // and the texture manager shuts down while the recording GL table is still in place.
   void TearDown() override
   {
      Shadow::setDetailLevel(1);
      ShadowManager::realClock = Platform::getRealMilliseconds;
      instance.reset();
      shape.reset();
      GameTest::TearDown();
      TextureManager::shutdown();
      GLRecorder::restore();
   }

   /// Prepares shadow straight down from position at the distance the pixels give.
   bool prepareAt(Shadow& shadow, F32 pixels, const Point3F& position = {0, 0, 1}, F32 fade = 0,
                  Point3F direction = {0, 0, -1})
   {
      // prepare() works from the radius, so the radius is computed first, with the same scale of
      // 1.
      shadow.computeRadius(instance.get(), {1, 1, 1});
      return shadow.prepare(position, direction, 20, {1, 1, 1}, distanceFor(pixels), fade, instance.get());
   }

   // The largest distance of any shadow point from the light's axis on this coordinate, in light
   // space; 0 when there are no points.
   static F32 extentOf(const Shadow& shadow, U32 axis)
   {
      F32 most = 0;
      for (const Point3F& p : shadow.getPoints())
         most = std::max(most, std::fabs(p[axis]));
      return most;
   }

   std::unique_ptr<TSShape> shape;
   std::unique_ptr<TSShapeInstance> instance;
   // Not owned here: TearDown() leaves it to the base fixture.
   ReceiverQuad* ground = nullptr;
};
} // namespace

// ---- Shadow ------------------------------------------------------------------------------------

TEST_F(ShadowTest, TheDetailLevelSetsScaleDetailSizeAndReductions)
{
   // The rows sit on both sides of the steps: the coarsest detail changes from 2 to 3 just below
   // level 0.5, and the smallest pixel size grows from 6 to 10 as the level falls.
   struct Case
   {
      F32 level;
      F32 scale;
      S32 coarsest;
      F32 minPixels;
   };
   const Case cases[] = {{1.0f, 1.0f, 2, 6},    {0.7f, 0.85f, 2, 7}, {0.5f, 0.75f, 2, 7},
                         {0.49f, 0.745f, 3, 7}, {0.4f, 0.7f, 3, 8},  {0.3f, 0.65f, 3, 9}, {0.1f, 0.55f, 3, 10}};
   for (const Case& c : cases)
   {
      Shadow::setDetailLevel(c.level);
      // The scale is 0.5 + level / 2, so 0.7 gives 0.85 and 0.1 gives 0.55.
      EXPECT_FLOAT_EQ(Shadow::getDetailScale(), c.scale) << c.level;
      EXPECT_EQ(Shadow::getCoarsestDetail(), c.coarsest) << c.level;
      EXPECT_FLOAT_EQ(Shadow::getMinPixelSize(), c.minPixels) << c.level;
      // Both reductions vanish at level 1. At level 0.5 they are 0.85 x 0.5 = 0.425 for the bend
      // and 0.5 x 0.5 = 0.25 for the depth.
      EXPECT_FLOAT_EQ(Shadow::getBendReduction(), 0.85f * (1 - c.level)) << c.level;
      EXPECT_FLOAT_EQ(Shadow::getDepthReduction(), 0.5f * (1 - c.level)) << c.level;
   }
}

// The bend stays 0 up to a distance of 50 and reaches 1 by 750, while the depth factor still rises
// from 0.6 to 0.7 between 750 and 2000.
TEST_F(ShadowTest, TheDistanceTableIsInterpolated)
{
   struct Case
   {
      F32 distance, bend, depthFactor;
   };
   const Case cases[] = {{0, 0, 0}, {50, 0, 0}, {300, 0.5f, 0.25f}, {750, 1, 0.6f}, {2000, 1, 0.7f}};
   for (const Case& c : cases)
   {
      // Started at -1, a value outside the table, so an output that was not written fails the
      // comparison.
      F32 bend = -1, depth = -1;
      Shadow::interpolateDistance(c.distance, bend, depth);
      EXPECT_FLOAT_EQ(bend, c.bend) << c.distance;
      EXPECT_FLOAT_EQ(depth, c.depthFactor) << c.distance;
   }
   // The bitmap size follows the size on screen in pixels: 200 takes 256, 64 takes 128, 9 takes
   // 64, and at 4 the shared generic disc replaces an own bitmap.
   EXPECT_EQ(Shadow::detailFor(200).bitmapSize, 256);
   EXPECT_EQ(Shadow::detailFor(64).bitmapSize, 128);
   EXPECT_EQ(Shadow::detailFor(9).bitmapSize, 64);
   EXPECT_TRUE(Shadow::detailFor(4).generic);
}

// Covers sizes from just under the minimum of 6 pixels to twice the minimum, where the fade for
// small shadows ends. The fade asked for and the fade from the size are not added: the larger one
// counts.
TEST_F(ShadowTest, SmallShadowsFadeAndTooSmallOnesAreNotDrawn)
{
   struct Case
   {
      const char* what;
      F32 pixels;
      F32 fade;
      bool drawn;
      F32 colour;
   };
   // The ground lies 1 below the shadow: colour = (1 - 0.1) x (1 - fade) x 0.5.
   const Case cases[] = {
      {"below the minimum", 5.9f, 0, false, 0},
      {"at the minimum the fade is whole", 6.0f, 0, false, 0},
      {"at 1.5 x the minimum (r = 2/3) a third faded", 9, 0, true, 0.9f * (2.0f / 3) * 0.5f},
      {"a larger fade is kept", 9, 0.5f, true, 0.9f * 0.5f * 0.5f},
      {"at twice the minimum no extra fade", 12, 0, true, 0.9f * 0.5f},
   };
   for (const Case& c : cases)
   {
      // A new shadow for each case, so no geometry or bitmap of the previous size is reused.
      Shadow shadow;
      Shadow::intensity = 1;
      // At 9 pixels the size fades a third, which leaves 0.9 x 2/3 x 0.5 = 0.3. A requested fade
      // of 0.5 is larger than that third and gives 0.9 x 0.5 x 0.5 = 0.225.
      EXPECT_EQ(prepareAt(shadow, c.pixels, {0, 0, 1}, c.fade), c.drawn) << c.what;
      if (!c.drawn)
         continue;
      ASSERT_FALSE(shadow.getColors().empty()) << c.what;
      // The ground is level, so all points lie equally far below the shadow and share one colour.
      for (const ColorF& colour : shadow.getColors())
         EXPECT_NEAR(colour.red, c.colour, 1e-4f) << c.what;
   }
}

// A shape scaled to nothing or mirrored has no usable radius. The refusal must come from the
// scale: at distance 10 the unscaled pillar would cover 64 pixels, well over the minimum.
TEST_F(ShadowTest, ZeroOrNegativeScaleCastsNothing)
{
   for (const Point3F& scale : {Point3F{0, 0, 0}, Point3F{-1, -1, -1}})
   {
      Shadow shadow;
      Point3F down{0, 0, -1};
      shadow.computeRadius(instance.get(), scale);
      EXPECT_FALSE(shadow.prepare({0, 0, 1}, down, 20, scale, 10, 0, instance.get()));
   }
}

// The light's own y axis runs along its direction, so the rows need to list just x and z. For the
// light straight down, z cross x is (0, -1, 0) x (-1, 0, 0) = (0, 0, -1), the direction again.
TEST_F(ShadowTest, TheLightMatricesFollowTheLightDirection)
{
   struct Case
   {
      const char* what;
      Point3F direction;
      Point3F x, z;
   };
   const Case cases[] = {
      {"a horizontal light", {1, 0, 0}, {0, -1, 0}, {0, 0, 1}},
      {"nearly horizontal", {0, 1, 0.0005f}, {1, 0, 0}, {0, -0.0005f, 1}},
      {"straight down", {0, 0, -1}, {-1, 0, 0}, {0, -1, 0}},
   };
   for (const Case& c : cases)
   {
      Shadow shadow;
      // The result is ignored on purpose: a horizontal light may find no ground to fall on, and
      // the matrices are what is tested.
      prepareAt(shadow, 64, {0, 0, 1}, 0, c.direction);
      const Matrix4F& toWorld = shadow.getLightToWorld();
      for (U32 axis = 0; axis < 3; axis++)
      {
         EXPECT_NEAR(toWorld.getColumn3(0)[axis], c.x[axis], 1e-3f) << c.what;
         EXPECT_NEAR(toWorld.getColumn3(2)[axis], c.z[axis], 1e-3f) << c.what;
      }
      // The matrix's origin stays at the shadow's position, at height 1, whichever way the light
      // points.
      EXPECT_NEAR(toWorld.getPosition().z, 1, 1e-6f) << c.what;
   }
}

// Prepares two shadows of the same size that differ in useGeneric. The generic square is 0.4 of
// the radius, about 0.69 against 1.73, in both directions across the light, and it needs no bitmap
// of its own.
TEST_F(ShadowTest, TheGenericShadowIsASmallerSquareWithoutABitmap)
{
   Shadow own, generic;
   generic.useGeneric = true;
   ASSERT_TRUE(prepareAt(own, 64));
   ASSERT_TRUE(prepareAt(generic, 64));
   const F32 radius = own.getRadius();
   EXPECT_NEAR(radius, std::sqrt(3.0f), 1e-5f);
   EXPECT_NEAR(extentOf(own, 0), radius, 1e-4f);
   EXPECT_NEAR(extentOf(generic, 0), 0.4f * radius, 1e-4f);
   EXPECT_NEAR(extentOf(generic, 2), 0.4f * radius, 1e-4f);
   EXPECT_EQ(generic.getBitmap(), nullptr);
   EXPECT_FALSE(generic.isBitmapPending());
   // The own bitmap: 128 pixels for this size, pending at first.
   ASSERT_NE(own.getBitmap(), nullptr);
   EXPECT_EQ(own.getBitmapSize(), 128);
   EXPECT_TRUE(own.isBitmapPending());
   // Texture coordinates span the square.
   for (U32 i = 0; i < own.getPoints().size(); i++)
   {
      // Light space x and z run from -radius to radius and map to 0 to 1, with the shadow's centre
      // at 0.5.
      EXPECT_NEAR(own.getTexCoords()[i].x, own.getPoints()[i].x / (2 * radius) + 0.5f, 1e-5f);
      EXPECT_NEAR(own.getTexCoords()[i].y, own.getPoints()[i].z / (2 * radius) + 0.5f, 1e-5f);
   }
}

// Prepares one shadow four times and changes the height, the time or the size in between. Each
// prepare() decides the pending flag anew, so the test needs no bitmap pass to clear it.
TEST_F(ShadowTest, AShapeThatCannotMoveOrAnimateKeepsItsGeometryAndBitmap)
{
   for (bool fixed : {true, false})
   {
      Shadow shadow;
      shadow.fixedGeometry = shadow.fixedBitmap = fixed;
      ASSERT_TRUE(prepareAt(shadow, 64, {0, 0, 1}));
      EXPECT_TRUE(shadow.isBitmapPending()) << "a new bitmap is always drawn";
      // In light space y is the distance along the light. The shadow hangs 1 above the ground and
      // the light points straight down, so the ground's points have y 1.
      EXPECT_NEAR(shadow.getPoints()[0].y, 1, 1e-5f);
      // Higher up and later: a moving shape rebuilds, an animated one redraws.
      Platform::advanceTime(50);
      ASSERT_TRUE(prepareAt(shadow, 64, {0, 0, 2}));
      // With fixed geometry the old points are kept although the shadow now hangs 2 above the
      // ground; without it they are rebuilt at 2.
      EXPECT_NEAR(shadow.getPoints()[0].y, fixed ? 1 : 2, 1e-5f) << fixed;
      EXPECT_EQ(shadow.isBitmapPending(), !fixed) << fixed;
      // Within the refresh interval (10 ms at this size) nothing is redrawn.
      Platform::advanceTime(5);
      // The previous prepare() restarted the interval, so just 5 ms have passed here and even the
      // animated shape keeps its bitmap.
      ASSERT_TRUE(prepareAt(shadow, 64, {0, 0, 2}));
      EXPECT_FALSE(shadow.isBitmapPending()) << fixed;
      // A new size is always redrawn.
      ASSERT_TRUE(prepareAt(shadow, 200, {0, 0, 2}));
      // 200 pixels need a 256 bitmap in place of the 128 one. The new bitmap has no content yet,
      // so even a fixed one has to be drawn.
      EXPECT_TRUE(shadow.isBitmapPending()) << fixed;
      EXPECT_EQ(shadow.getBitmapSize(), 256) << fixed;
   }
}

// The texture is shared and counted by instances: the first Shadow makes it, the last one to go
// frees it, and a later one makes it again.
TEST_F(ShadowTest, TheGenericTextureLivesWhileAShadowDoes)
{
   // Requires that earlier tests have destroyed all their shadows; one left behind would already
   // fail here.
   EXPECT_EQ(Shadow::getInstanceCount(), 0u);
   EXPECT_EQ(Shadow::getGenericTexture(), nullptr);
   auto first = std::make_unique<Shadow>();
   TextureObject* texture = Shadow::getGenericTexture();
   ASSERT_NE(texture, nullptr);
   auto second = std::make_unique<Shadow>();
   EXPECT_EQ(Shadow::getGenericTexture(), texture);
   EXPECT_EQ(Shadow::getInstanceCount(), 2u);
   // Destroying the one that made the texture must not take it away from the other.
   first.reset();
   EXPECT_EQ(Shadow::getGenericTexture(), texture);
   second.reset();
   EXPECT_EQ(Shadow::getGenericTexture(), nullptr);
   Shadow again;
   EXPECT_NE(Shadow::getGenericTexture(), nullptr);

   // The disc: brightest (180) in the middle, nothing at the corners.
   std::unique_ptr<GBitmap> disc(Shadow::makeGenericBitmap());
   // The disc is 32 x 32 with one byte a pixel, so row 16, column 16 is byte 16 x 32 + 16 = 528.
   // The last check looks 8 pixels to the right of it, where the disc is already dimmer.
   EXPECT_EQ(disc->getBits()[16 * 32 + 16], 180);
   EXPECT_EQ(disc->getBits()[0], 0);
   EXPECT_LT(disc->getBits()[16 * 32 + 24], 180);
}

// Runs the pass in its required order: prepare, beginBitmap(), choose the detail, render the
// shape, endBitmap(). Distance and size match those of the preparation.
TEST_F(ShadowTest, TheBitmapPassLeavesABlankBitmapAndUploadsIt)
{
   Shadow shadow;
   ASSERT_TRUE(prepareAt(shadow, 64));
   ASSERT_TRUE(shadow.isBitmapPending());
   shadow.beginBitmap();
   // The pass draws into a buffer of one bit a pixel: 128 x 128 bits fill 512 words of 32.
   // beginBitmap() has to clear them, since the buffer is static and shared by all shadows.
   ASSERT_EQ(Shadow::getBitBuffer().size(), 128u * 128u / 32u);
   for (U32 word : Shadow::getBitBuffer())
      EXPECT_EQ(word, 0u);
   shadow.selectShapeDetail(instance.get(), distanceFor(64), 1, -1);
   shadow.renderShapeToBitmap(instance.get(), Matrix4F{}, {0, 0, 1}, {1, 1, 1});
   // Cleared here so that the upload counted below belongs to endBitmap() and not to the creation
   // of a texture.
   GLRecorder::clear();
   shadow.endBitmap();
   EXPECT_GE(GLRecorder::count("glTexImage2D"), 1u);
   const U8* bytes = shadow.getBitmap()->getBits();
   // The finished bitmap has one byte a pixel, unlike the bit buffer, so the loop covers 128 x 128
   // bytes.
   for (U32 i = 0; i < 128u * 128u; i++)
      ASSERT_EQ(bytes[i], 0) << i;
}

// Renders one prepared shadow at full mesh fade and at half, and reads from the recorder which way
// the colour was passed.
TEST_F(ShadowTest, DrawingDarkensThroughTheColourArrayOrTheMeshFade)
{
   Shadow shadow;
   shadow.useGeneric = true;
   ASSERT_TRUE(prepareAt(shadow, 64));
   for (F32 meshFade : {1.0f, 0.5f})
   {
      // The fade is a static shared with all mesh drawing. It is set back to 1 straight after
      // render(), before any assertion can leave the test.
      TSShapeInstance::smRenderData.fadeValue = meshFade;
      GLRecorder::clear();
      shadow.render();
      TSShapeInstance::smRenderData.fadeValue = 1;
      const std::vector<GLCall> blends = GLRecorder::callsTo("glBlendFunc");
      ASSERT_EQ(blends.size(), 1u);
      EXPECT_EQ(blends[0].enumArg(0), GLenum(GL_ZERO));
      // This blend keeps 1 - source of what is on the screen, so the shadow's colour is the share
      // of light taken away: 0.45 leaves 55 percent.
      EXPECT_EQ(blends[0].enumArg(1), GLenum(GL_ONE_MINUS_SRC_COLOR));
      EXPECT_EQ(GLRecorder::count("glDrawArrays"), shadow.getPolys().size());
      EXPECT_EQ(GLRecorder::callsTo("glPolygonOffset")[0].floatArg(0), -2);
      // At full fade each point brings its own colour through the array. Below 1 a single
      // glColor4f stands in for the array, so exactly one of the two calls may appear.
      EXPECT_EQ(GLRecorder::count("glColorPointer"), meshFade < 1 ? 0u : 1u) << meshFade;
      EXPECT_EQ(GLRecorder::count("glColor4f"), meshFade < 1 ? 1u : 0u) << meshFade;
      // The generic texture, as no own bitmap exists.
      const std::vector<GLCall> binds = GLRecorder::callsTo("glBindTexture");
      ASSERT_EQ(binds.size(), 1u);
      EXPECT_EQ(GLuint(binds[0].intArg(1)), Shadow::getGenericTexture()->getBindName());
      // The last depth mask call has to turn depth writing on again, or whatever is drawn next
      // would leave no depth.
      EXPECT_EQ(GLRecorder::callsTo("glDepthMask").back().intArg(0), GL_TRUE);
   }
}

// ---- ShadowManager ---------------------------------------------------------------------------------

namespace
{
// Adds a caster and a list of lights to the shadow fixture. The tests draw through a table and
// then look up the shadow of one light, whose key is the address of its LightInfo.
class ShadowManagerTest : public ShadowTest
{
protected:
   void SetUp() override
   {
      // The base runs first, since the caster is made from its instance.
      ShadowTest::SetUp();
      caster = shadowTest::makeCaster(instance.get(), {0, 0, 1});
      ASSERT_NE(caster, nullptr);
   }

   /// renderShapeShadow of the caster at a distance of 20 (32 pixels), the generic shadow.
   void draw(ShadowManager& table, F32 noShadowLevel = 0.5f, F32 genericLevel = 2.0f)
   {
      // 2 x 320 / 20 = 32 pixels, well above the minimum. The generic level of 2 lies above any
      // detail level used here, which selects the generic shadow and spares the tests a bitmap
      // pass.
      table.renderShapeShadow(caster, instance.get(), 20, 0, genericLevel, noShadowLevel, -1, true, true);
   }

   // Returns -1 when the light has no shadow or the shadow has no points. peekShadow() is used
   // because findShadow() would add the missing entry.
   static F32 shadowColour(const ShadowManager& table, const LightInfo& light)
   {
      const Shadow* shadow = table.peekShadow(uintptr_t(&light));
      return shadow && !shadow->getColors().empty() ? shadow->getColors()[0].red : -1;
   }

   ScopedShadowLights lights;
   ShadowCaster* caster = nullptr;
};
} // namespace

// A shadow is drawn once the detail level has reached the no-shadow level; equality is enough, as
// the rows 0.49 and 0.5 show. A level of 2 therefore switches the shadow off for good.
TEST_F(ShadowManagerTest, TheNoShadowLevelGatesTheShadowAgainstTheDetailLevel)
{
   lights.add(2, {1, 1, 1, 1});
   struct Case
   {
      F32 noShadowLevel;
      F32 detailLevel;
      bool drawn;
   };
   const Case cases[] = {{2.0f, 1.0f, false}, {2.0f, 0.5f, false}, {0.5f, 0.49f, false},
                         {0.5f, 0.5f, true},  {0.5f, 1.0f, true}};
   for (const Case& c : cases)
   {
      // A new table for each case, as a registration from an earlier row would hide a missing one.
      ShadowManager table;
      Shadow::setDetailLevel(c.detailLevel);
      GLRecorder::clear();
      draw(table, c.noShadowLevel);
      EXPECT_EQ(GLRecorder::count("glDrawArrays") > 0, c.drawn) << c.noShadowLevel << " at " << c.detailLevel;
      EXPECT_EQ(table.isRegistered(), c.drawn) << c.noShadowLevel << " at " << c.detailLevel;
   }
}

TEST_F(ShadowManagerTest, TwoVectorLightsGetStrengthThreeThenHalfOfIt)
{
   // Dim lights, so the strengths show in the colours: 1.5 x 0.2 x strength.
   LightInfo& first = lights.add(2, {0.2f, 0.2f, 0.2f, 1});
   // The lights' addresses are the shadows' keys, so both objects have to stay where they are
   // until the lookups are done.
   LightInfo& second = lights.add(2, {0.2f, 0.2f, 0.2f, 1});
   ShadowManager table;
   draw(table);
   ASSERT_EQ(table.getShadowCount(), 2u);
   // The first directional light trades places with the last: the second draws first.
   const F32 full = shadowColour(table, second), half = shadowColour(table, first);
   // Also catches the -1 of a missing shadow, which would make the ratio below meaningless.
   ASSERT_GT(half, 0);
   // The strengths 3 and 1.5 give intensities of 1.5 x 0.2 x 3 = 0.9 and 0.45. With white lights
   // both could reach the upper limit and look the same, hence the dim ones.
   EXPECT_NEAR(full / half, 2, 1e-4f);
   // The pillar's centre is its origin, 1 above the ground.
   EXPECT_NEAR(full, (1 - 0.1f) * 0.5f * 0.9f, 1e-3f) << "intensity 1.5 x 0.2 x 3";
}

// The node moves from (0, 0, 1) to (2, 3, 5). Its shift of (2, 3) is taken over and the shift of 4
// in z is dropped, so the shadow goes to (2, 3, 1).
TEST_F(ShadowManagerTest, TheShadowFollowsItsNodeAcrossTheGround)
{
   LightInfo& sun = lights.add(2, {1, 1, 1, 1});
   ASSERT_GE(instance->nodeTransforms.size(), 2u);
   // The node "centre" (default at 0 0 1) moved by (2, 3, 4): only x and y count.
   instance->nodeTransforms[1].setPosition({2, 3, 5});
   struct Case
   {
      S32 node;
      Point3F position;
   };
   // Node -1 means no node, and 99 lies outside the instance's nodes; both leave the shadow at the
   // shape's centre instead of reading past the array.
   for (const Case& c : {Case{-1, {0, 0, 1}}, Case{1, {2, 3, 1}}, Case{99, {0, 0, 1}}})
   {
      ShadowManager table;
      table.renderShapeShadow(caster, instance.get(), 20, 0, 2.0f, 0.5f, c.node, true, true);
      const Shadow* shadow = table.peekShadow(uintptr_t(&sun));
      ASSERT_NE(shadow, nullptr) << c.node;
      const Point3F p = shadow->getLightToWorld().getPosition();
      EXPECT_NEAR((p - c.position).len(), 0, 1e-5f) << c.node;
   }
}

// Each row changes one condition of a light that would otherwise cast. The last two rows show that
// the type bit holds back vector lights but not point lights.
TEST_F(ShadowManagerTest, LightsThatCannotCastAreSkipped)
{
   struct Case
   {
      const char* what;
      S32 type;
      Point3F position;
      bool castsShadows;
      U32 typeBits;
      F32 attenuation;
      bool drawn;
   };
   const Case cases[] = {
      {"a point light at the shape", 0, {0, 0, 1}, true, 0, 1, false},
      {"a point light above it", 0, {0, 0, 8}, true, 0, 1, true},
      {"a point light too weak", 0, {0, 0, 8}, true, 0, 0.05f, false},
      {"no castsShadows", 2, {}, false, 0, 1, false},
      {"a vector light on a shape of type bit 28", 2, {}, true, ShadowManager::NoSunShadowType, 1, false},
      {"a point light on a shape of type bit 28", 0, {0, 0, 8}, true, ShadowManager::NoSunShadowType, 1, true},
   };
   for (const Case& c : cases)
   {
      // Lights, attenuation and type mask are all set again for each row, because the fixture's
      // list and caster are shared by the cases.
      lights.lights.clear();
      LightInfo& light = lights.add(c.type, {1, 1, 1, 1}, c.position);
      light.castsShadows = c.castsShadows;
      lights.attenuation = c.attenuation;
      caster->setTypeMask(c.typeBits);
      ShadowManager table;
      GLRecorder::clear();
      draw(table);
      EXPECT_EQ(GLRecorder::count("glDrawArrays") > 0, c.drawn) << c.what;
   }
}

// The direction is smoothed for each shadow: a step goes a fifth of the way to the sun and is then
// brought back to length 1. The first goes from (0, 0, -1) to (0.12, 0, -0.96), about (0.124, 0,
// -0.992) once normalised.
TEST_F(ShadowManagerTest, TheLightDirectionFollowsTheSunEvery20Ms)
{
   lights.sun.direction = {0.6f, 0, -0.8f};
   ShadowManager table;
   Shadow* shadow = table.findShadow(1);
   struct Step
   {
      U32 after;
      bool moves;
   };
   Point3F last = shadow->smoothedDirection;
   EXPECT_TRUE(last == (Point3F{0, 0, -1}));
   // The waits add up between steps: the first query moves at once, 10 ms is too early, 10 more
   // make 20 and move, 19 is again too early and 1 more completes the next 20.
   for (const Step& step : {Step{0, true}, Step{10, false}, Step{10, true}, Step{19, false}, Step{1, true}})
   {
      gNow += step.after;
      const Point3F before = last;
      last = table.getLightDirection(caster, shadow);
      EXPECT_EQ(!(last == before), step.moves) << step.after;
      if (step.moves)
      {
         Point3F wanted = before + (lights.sun.direction - before) * 0.2f;
         wanted = wanted * (1.0f / wanted.len());
         EXPECT_NEAR((last - wanted).len(), 0, 1e-5f);
      }
   }
   // Outside every zone (indoors) the target is straight down.
   caster->removeFromScene();
   gNow += 20;
   const Point3F before = last;
   last = table.getLightDirection(caster, shadow);
   // The old direction leans towards +x, so a smaller x shows the turn back to straight down.
   EXPECT_LT(last.x, before.x);
}

// The keys are added out of order to show that the walk sorts them. The walk begins by looking up
// key 0 and leaves an entry for it behind.
TEST_F(ShadowManagerTest, TablesWalkInKeyOrderFromKeyZero)
{
   ShadowManager table;
   // A new table already holds its root entry, which counts as an entry but has no shadow.
   EXPECT_EQ(table.getEntryCount(), 1u);
   // With 64-bit addresses the low 32 bits of this key are 5, so a table that cut keys short would
   // mix it up with key 5. On 32 bits the key has its top bit set, and a signed comparison would
   // sort it first.
   const uintptr_t wide = sizeof(uintptr_t) > 4 ? uintptr_t(0x100000005ull) : uintptr_t(0xF0000005u);
   for (uintptr_t key : {uintptr_t(5), uintptr_t(3), wide, uintptr_t(9)})
      table.findShadow(key);
   EXPECT_EQ(table.getEntryCount(), 5u);
   DynamicArray<uintptr_t> keys;
   table.collectKeys(keys);
   // The walk added an empty key-0 entry and nothing else.
   EXPECT_EQ(table.getEntryCount(), 6u);
   // Of the six entries, key 0 and the root carry no shadow, which leaves the four that were asked
   // for.
   EXPECT_EQ(table.getShadowCount(), 4u);
   const std::vector<uintptr_t> walked(keys.begin(), keys.end());
   EXPECT_EQ(walked, (std::vector<uintptr_t>{0, 3, 5, 9, wide, ShadowManager::RootKey}));
   EXPECT_EQ(table.findShadow(9), table.peekShadow(9));
}

// Two limits are tested apart from each other: a shadow goes once it has not been drawn for 6000
// ms, the whole table once it has been unused for more than 6000 ms.
TEST_F(ShadowManagerTest, ShadowsAndTablesGoWhenUnusedFor6Seconds)
{
   LightInfo& a = lights.add(2, {1, 1, 1, 1});
   LightInfo& b = lights.add(2, {1, 1, 1, 1});
   ShadowManager table;
   const U32 start = gNow;
   draw(table);
   ASSERT_EQ(table.getShadowCount(), 2u);
   ASSERT_TRUE(table.isRegistered());
   // Later only b casts: a's shadow is last drawn at the start.
   a.castsShadows = false;
   // The second draw renews b and the table at 3000 but not a, so at 6000 a is 6000 ms old and b
   // just 3000.
   gNow = start + 3000;
   draw(table);

   struct Step
   {
      U32 at;
      bool aKept;
   };
   for (const Step& step : {Step{5999, true}, Step{6000, false}})
   {
      table.purgeTable(start + step.at);
      EXPECT_EQ(table.peekShadow(uintptr_t(&a)) != nullptr, step.aKept) << step.at;
      EXPECT_NE(table.peekShadow(uintptr_t(&b)), nullptr) << step.at;
      EXPECT_TRUE(table.isRegistered()) << step.at;
   }

   // The table: at 6000 ms after its last use only the shadows' own test runs.
   const U32 lastUse = table.getLastUse();
   // Makes b's shadow 1000 ms younger than the table. At both purges below it is about 5000 ms
   // old, so when it goes, it goes with the table.
   table.findShadow(uintptr_t(&b))->lastRenderTime = lastUse + 1000;
   table.purgeTable(lastUse + 6000);
   EXPECT_TRUE(table.isRegistered());
   EXPECT_EQ(table.getShadowCount(), 1u);
   // One millisecond more passes the table's limit, and the table drops its shadows whatever their
   // own age.
   table.purgeTable(lastUse + 6001);
   EXPECT_FALSE(table.isRegistered());
   EXPECT_EQ(table.getShadowCount(), 0u);
}

// The static purge has its own stamp and does nothing when called again within 2 s. The steps
// place the clock on either side of that interval and of the 6 s lifetime.
TEST_F(ShadowManagerTest, TheFramePurgeRunsEveryTwoSecondsOverTheRegisteredTables)
{
   lights.add(2, {1, 1, 1, 1});
   // Counted relative to the start, so tables registered elsewhere do not disturb the test.
   const U32 before = ShadowManager::getRegisteredCount();
   {
      ShadowManager table;
      draw(table);
      EXPECT_EQ(ShadowManager::getRegisteredCount(), before + 1);
      gNow += 100000;
      ShadowManager::purgeStaleShadows();
      EXPECT_FALSE(table.isRegistered());
      EXPECT_EQ(table.getShadowCount(), 0u);

      // Drawing registers the purged table again, so a purge does not end its use.
      draw(table);
      const U32 used = gNow;
      // 5 s after the last purge this one does run, which sets the stamp to used + 5000 although
      // nothing is old enough to go.
      gNow = used + 5000;
      ShadowManager::purgeStaleShadows();
      EXPECT_TRUE(table.isRegistered()) << "used 5 s ago";
      // Stale now, but the last purge ran 1.5 s ago.
      gNow = used + 6500;
      ShadowManager::purgeStaleShadows();
      EXPECT_TRUE(table.isRegistered());
      // Now 2000 ms have passed since the stamp and the table has been unused for 7000, so both
      // conditions are met.
      gNow = used + 7000;
      ShadowManager::purgeStaleShadows();
      EXPECT_FALSE(table.isRegistered());

      // A clock that went back resets the stamp and purges nothing.
      draw(table);
      // Compared as unsigned numbers, a clock that went back would look like a huge age and empty
      // the tables.
      gNow -= 50000;
      ShadowManager::purgeStaleShadows();
      EXPECT_TRUE(table.isRegistered());
      // Puts the clock ahead of where it was before the step back, since the following tests rely
      // on a time that moves on.
      gNow += 100000;
   }
   // A table going unregisters itself.
   EXPECT_EQ(ShadowManager::getRegisteredCount(), before);
}
