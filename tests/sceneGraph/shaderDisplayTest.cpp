// The shader system on Mesa's software OpenGL under a private Xvfb: the
// programs compile, a lit sphere drawn per-fragment shows its bands and
// outline, the colour matrix follows an intensity change, the shaders
// survive a video-mode change, and a planar shadow halves what it covers.
// The last sphere drawn is kept as SHADER_SCREEN_OUTPUT in the build folder.
#include "shaderDisplayTestSupport.h"

#include <cmath>
#include <cstring>

#include "core/fileStream.h"
#include "game/demoGame.h"
#include "sceneGraph/arbPerFragmentToonShader.h"
#include "sceneGraph/toonShaderPrograms.h"

namespace
{
const Point3F SphereCentre{0, 10, 0};
constexpr F32 SphereRadius = 2;

class ShaderDisplayTest : public shaderTest::DisplayTest
{
protected:
   void SetUp() override
   {
      DisplayTest::SetUp();
      if (HasFatalFailure())
         return;
      base = TextureRef("shaderTest/base", shaderTest::solidBitmap(2, 2, {{100, 60, 30, 255}}), TextureType::Mesh,
                        false);
   }
   void TearDown() override
   {
      base.release();
      DisplayTest::TearDown();
   }

   /// The camera at the origin looking along +y, a 60 degree view.
   static void setUpView() { DisplayTest::setUpView(60, Matrix4F()); }

   /// A vector light shining from the camera along +y, selected for the sphere.
   void lightTheSphere() { lightSphere(SphereCentre, SphereRadius); }

   static void sphereVertex(F32 theta, F32 phi)
   {
      const Point3F n{std::sin(theta) * std::cos(phi), std::sin(theta) * std::sin(phi), std::cos(theta)};
      GL::Normal3f(n.x, n.y, n.z);
      GL::TexCoord2f(phi / F32(2 * M_PI), theta / F32(M_PI));
      GL::Vertex3f(SphereCentre.x + SphereRadius * n.x, SphereCentre.y + SphereRadius * n.y,
                   SphereCentre.z + SphereRadius * n.z);
   }

   /// Clears to blue and draws the sphere with every pass of the shader.
   static void drawSphere(Shader& shader)
   {
      GL::ClearColor(0, 0, 1, 1);
      GL::Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
      GL::Enable(GL_DEPTH_TEST);
      const S32 stacks = 32, slices = 64;
      for (U32 pass = 0; pass < shader.getPassCount(); pass++)
      {
         ShaderManager::setCurrentShader(&shader, S32(pass));
         GL::Begin(GL_TRIANGLES);
         for (S32 i = 0; i < stacks; i++)
            for (S32 j = 0; j < slices; j++)
            {
               const F32 t0 = F32(M_PI) * i / stacks, t1 = F32(M_PI) * (i + 1) / stacks;
               const F32 p0 = F32(2 * M_PI) * j / slices, p1 = F32(2 * M_PI) * (j + 1) / slices;
               // Clockwise seen from outside, the engine's front faces.
               sphereVertex(t0, p0);
               sphereVertex(t1, p1);
               sphereVertex(t1, p0);
               sphereVertex(t0, p0);
               sphereVertex(t0, p1);
               sphereVertex(t1, p1);
            }
         GL::End();
      }
      ShaderManager::setCurrentShader(nullptr, 0);
      GL::Disable(GL_DEPTH_TEST);
   }

   static bool near(const ColorI& c, S32 r, S32 g, S32 b, S32 tolerance = 6)
   {
      return testSupport::colorsNear(c, ColorI{U8(r), U8(g), U8(b), 255}, tolerance);
   }

   /// Along the middle row from the centre outwards: pixels of the line colour (green) next to the background.
   static S32 outlinePixels(const GBitmap& screen)
   {
      S32 found = 0;
      for (S32 x = Width / 2; x < Width - 1; x++)
         if (near(at(screen, x, Height / 2), 0, 255, 0, 40) && near(at(screen, x + 1, Height / 2), 0, 0, 255, 40))
            ++found;
      return found;
   }

   static void keep(const GBitmap& screen)
   {
      FileStream stream;
      EXPECT_TRUE(stream.open(SHADER_SCREEN_OUTPUT, File::FileWrite) && screen.writePNG(stream)) << SHADER_SCREEN_OUTPUT;
   }

   TextureRef base;
};
} // namespace

TEST_F(ShaderDisplayTest, TheProgramsCompileAndTheSystemStarts)
{
   ASSERT_TRUE(ShaderManager::init()) << console.joined();
   for (const char* line : {"Initializing toon shader:", "  > Initializing fixed-function toon shader.",
                            "  > Initializing ARB per-fragment toon shader.", "  > Vertex program counts:"})
      EXPECT_TRUE(console.mentions(line)) << line;
   EXPECT_EQ(console.count("  > Fragment program counts:"), 6u);
   EXPECT_TRUE(console.at(ConsoleLevelError).empty()) << console.joined();
   EXPECT_STREQ(Con::evaluate("return isShadingModeSupported(1);"), "1");
   for (U32 i = 0; i < ToonPrograms::ProgramCount; i++)
      EXPECT_NE(ARBPerFragmentToonShader::getProgramName(i), 0u) << i;
}

TEST_F(ShaderDisplayTest, ALitSphereShowsBandsAndAnOutlinePerFragment)
{
   ASSERT_TRUE(ShaderManager::init()) << console.joined();
   Con::evaluate("setShadingModeHint(1);");
   ASSERT_EQ(ShaderManager::getShadingModeHint(), 1);
   setUpView();
   lightTheSphere();
   ToonShader shader;
   shader.setParameter(ShaderManager::hashName("baseTexture"), ShaderParamValue::makeTexture("shaderTest/base"));
   shader.setParameter(ShaderManager::hashName("lineColor"), ShaderParamValue::makeFloat3(0, 1, 0));

   drawSphere(shader);
   std::unique_ptr<GBitmap> screen(readScreen());
   keep(*screen);
   // Facing the light: the brightest band times the base colour.
   const ColorI centre = at(*screen, Width / 2, Height / 2);
   EXPECT_TRUE(near(centre, 100, 60, 30)) << text(centre);
   // Towards the rim the light falls and a darker band shows.
   const ColorI rim = at(*screen, Width / 2 + 95, Height / 2);
   EXPECT_LT(rim.red, centre.red) << text(rim);
   EXPECT_GT(rim.red, 0) << text(rim);
   EXPECT_TRUE(near(at(*screen, 20, 20), 0, 0, 255)) << "background";
   EXPECT_GT(outlinePixels(*screen), 0) << "the outline separates the sphere from the background";

   // Fixed-function shading draws no outline.
   Con::evaluate("setShadingModeHint(0);");
   drawSphere(shader);
   std::unique_ptr<GBitmap> plain(readScreen());
   EXPECT_EQ(outlinePixels(*plain), 0);
   EXPECT_GT(at(*plain, Width / 2, Height / 2).red, 50) << text(at(*plain, Width / 2, Height / 2));
}

TEST_F(ShaderDisplayTest, AnIntensityChangeBrightensTheFollowingFrames)
{
   ASSERT_TRUE(ShaderManager::init());
   ShaderManager::setShadingModeHint(1);
   setUpView();
   lightTheSphere();
   ToonShader shader;
   shader.setParameter(ShaderManager::hashName("baseTexture"), ShaderParamValue::makeTexture("shaderTest/base"));

   Con::evaluate("setToonShaderIntensity(2, 1, 3, 0.5);");
   const std::pair<F32, S32> frames[] = {{0.0f, 100}, {0.5f, 150}, {0.5f, 200}, {3.0f, 200}, {0.5f, 100}};
   for (const auto& [seconds, red] : frames)
   {
      ToonShader::updateColorAdjustment(seconds);
      drawSphere(shader);
      std::unique_ptr<GBitmap> screen(readScreen());
      const ColorI centre = at(*screen, Width / 2, Height / 2);
      EXPECT_TRUE(near(centre, red, red * 60 / 100, red * 30 / 100)) << "after " << seconds << ": " << text(centre);
   }
}

TEST_F(ShaderDisplayTest, TheShadersDrawAgainAfterAVideoModeChange)
{
   DemoGame game; // its texture kill and resurrect reach the GL listeners
   ASSERT_TRUE(ShaderManager::init());
   ShaderManager::setShadingModeHint(1);
   ASSERT_TRUE(Video::getDevice()->setScreenMode(Width, Height, 32, false, true, false, false));
   EXPECT_TRUE(console.mentions("Terminating toon shader:"));
   EXPECT_TRUE(ShaderManager::isPerFragmentAvailable()) << console.joined();
   EXPECT_NE(ARBPerFragmentToonShader::getProgramName(1), 0u);

   setUpView();
   lightTheSphere();
   ToonShader shader;
   shader.setParameter(ShaderManager::hashName("baseTexture"), ShaderParamValue::makeTexture("shaderTest/base"));
   drawSphere(shader);
   std::unique_ptr<GBitmap> screen(readScreen());
   const ColorI centre = at(*screen, Width / 2, Height / 2);
   EXPECT_TRUE(near(centre, 100, 60, 30)) << text(centre);
   GLint error = GL::GetError();
   EXPECT_EQ(error, GL_NO_ERROR);
}

TEST_F(ShaderDisplayTest, APlanarShadowHalvesWhatItCoversOnce)
{
   GLint stencilBits = 0;
   GL::GetIntegerv(GL_STENCIL_BITS, &stencilBits);
   ASSERT_GT(stencilBits, 0);
   GLState::setViewport({{0, 0}, {Width, Height}});
   GLState::setMatrixMode(GL_PROJECTION);
   GLState::setOrtho(0, Width, Height, 0, -1, 1);
   GLState::setMatrixMode(GL_MODELVIEW);
   GLState::loadIdentity();
   GL::ClearColor(0.8f, 0.8f, 0.8f, 1);
   GL::ClearStencil(0);
   GL::Clear(GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);

   PlanarShadowShader shadow;
   shadow.setDarkness(0.5f);
   shadow.setStencilBit(3);
   ShaderManager::pushShader(&shadow);
   ShaderManager::setCurrentShader(ShaderManager::getTopShader(), 0);
   GL::Disable(GL_CULL_FACE);
   GL::Color4f(1, 1, 1, 1);
   // Two triangles covering the same square: the second must not darken again.
   for (int copy = 0; copy < 2; copy++)
   {
      GL::Begin(GL_TRIANGLES);
      GL::Vertex2f(100, 100);
      GL::Vertex2f(300, 100);
      GL::Vertex2f(300, 300);
      GL::Vertex2f(100, 100);
      GL::Vertex2f(300, 300);
      GL::Vertex2f(100, 300);
      GL::End();
   }
   ShaderManager::setCurrentShader(nullptr, 0);
   ShaderManager::popShader();
   std::unique_ptr<GBitmap> screen(readScreen());
   EXPECT_TRUE(near(at(*screen, 200, 200), 102, 102, 102, 3)) << text(at(*screen, 200, 200));
   EXPECT_TRUE(near(at(*screen, 400, 400), 204, 204, 204, 3)) << text(at(*screen, 400, 400));
   EXPECT_EQ(GL::IsEnabled(GL_STENCIL_TEST), GL_FALSE);
}
