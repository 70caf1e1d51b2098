// The OpenGL device's pure rules: the offered mode list, the target size,
// the nearest entry, the gamma formulas, and the required-feature check.
#include <cmath>
#include <set>
#include <string>

#include "platform/platformGL.h"
#include "platformX86UNIX/x86UNIXOGLVideo.h"
#include "videoTestSupport.h"

namespace
{
// buildList merges the SDL modes into its six fixed sizes, drops repeats and sizes below the
// smallest fixed one, stamps the given colour depth on each entry and sorts by width, then height.
// Here six fixed sizes and two new ones make eight.
TEST(OpenGLModeList, FixedSizesThenNewSdlModesSorted)
{
   // 1920x1080 comes twice and must appear once, 1280x1024 is already a fixed size, 320x200 and
   // 640x400 must be left out, and 1024x600 must sort before 1024x768. The depth of 0 in these
   // entries must not reach the result.
   const std::vector<Resolution> sdl = {{1920, 1080, 0}, {1280, 1024, 0}, {320, 200, 0},
                                        {640, 400, 0},   {1024, 600, 0},  {1920, 1080, 0}};
   const std::vector<Resolution> list = OpenGLModes::buildList(sdl, 24);
   const std::vector<Resolution> expected = {{640, 480, 24},   {800, 600, 24},   {1024, 600, 24},  {1024, 768, 24},
                                             {1152, 864, 24},  {1280, 1024, 24}, {1600, 1200, 24}, {1920, 1080, 24}};
   EXPECT_EQ(list, expected);
   // With nothing from SDL the list is the six fixed sizes alone, so a caller still has modes to
   // choose from.
   EXPECT_EQ(OpenGLModes::buildList({}, 32).size(), 6u);
   EXPECT_EQ(OpenGLModes::buildList({}, 32).front(), (Resolution{640, 480, 32}));
}

TEST(OpenGLModeList, TargetAndNearestEntry)
{
   const Platform::DesktopResolution desktop{1280, 1024, 32};
   const std::vector<Resolution> list = OpenGLModes::buildList({}, 32);
   struct Case
   {
      U32 w, h;
      bool fullScreen;
      Resolution target, chosen;
   };
   // The first row asks for a window larger than the 1280x1024 desktop in both directions, so the
   // target becomes the desktop less 100 each way: 1180x924. The same size in full screen is kept
   // although it exceeds the desktop. In the tie row, 720x540 is 80 and 60 away from both 640x480
   // and 800x600.
   const Case cases[] = {
      {1600, 1200, false, {1180, 924, 32}, {1152, 864, 32}},
      {1600, 1200, true, {1600, 1200, 32}, {1600, 1200, 32}},
      {800, 600, false, {800, 600, 32}, {800, 600, 32}},
      {700, 500, false, {700, 500, 32}, {640, 480, 32}},
      {720, 540, false, {720, 540, 32}, {640, 480, 32}}, // a tie goes to the earlier entry
   };
   for (const Case& c : cases)
   {
      const Resolution t = OpenGLModes::target(c.w, c.h, c.fullScreen, desktop);
      EXPECT_EQ(t, c.target) << c.w << "x" << c.h;
      EXPECT_EQ(OpenGLModes::nearest(list, t), c.chosen) << c.w << "x" << c.h;
   }
}

TEST(OpenGLGamma, RampFormulas)
{
   // Multiplying by 257 spreads the 256 entries over the whole 16-bit range: 255 * 257 = 65535.
   U16 identity[256];
   for (U32 i = 0; i < 256; ++i)
      identity[i] = U16(i * 257);
   EXPECT_NEAR(OpenGLModes::gammaFromRamp(identity), 1.0f, 0.03f); // i / 256 against i * 257 / 65535

   // A ramp entry is (i / 256) ^ gamma * 65535, truncated. Entry 128 is therefore half raised to
   // the gamma, which for gamma 1.0 gives 32767. Reading the gamma back from the built ramp must
   // return what went in, within the loss of the truncation.
   for (F32 gamma : {0.5f, 1.0f, 1.7f, 2.2f})
   {
      U16 ramp[256];
      OpenGLModes::buildRamp(gamma, ramp);
      EXPECT_EQ(ramp[0], 0);
      EXPECT_EQ(ramp[128], U16(std::pow(0.5, gamma) * 65535.0));
      EXPECT_NEAR(OpenGLModes::gammaFromRamp(ramp), gamma, 0.01f) << gamma;
   }
   // Gammas below the usual range stay inside the 16-bit ramp.
   const struct
   {
      F32 gamma;
      U16 first, middle, last;
   } limits[] = {
      {0.0f, 65535, 65535, 65535},
      {-0.5f, 65535, 65535, 65535},
      {NAN, 0, 0, 0},
   };
   // Without a limit these would leave the U16 range: at gamma -0.5 entry 0 is infinite and entry
   // 128 is about 1.41 * 65535. Gamma 0 makes each power 1, hence 65535 throughout, and a NaN
   // gamma gives zeros. Converting an out-of-range or NaN floating value to an integer is
   // undefined in C++, so the limit has to come before the cast.
   for (const auto& l : limits)
   {
      U16 ramp[256];
      OpenGLModes::buildRamp(l.gamma, ramp);
      EXPECT_EQ(ramp[0], l.first) << l.gamma;
      EXPECT_EQ(ramp[128], l.middle) << l.gamma;
      EXPECT_EQ(ramp[255], l.last) << l.gamma;
   }
   // A gamma is found through logarithms, and zero has none, so a ramp of zeros has to fall back
   // to the neutral 1.0.
   U16 flat[256] = {};
   EXPECT_FLOAT_EQ(OpenGLModes::gammaFromRamp(flat), 1.0f) << "no usable entry";
}

// The extensions a test driver offers.
std::set<std::string> gOffered;
// The checks take a plain function that receives only a name, so the set it searches has to be a
// global. It keeps its content between tests, and each test fills it before the first check.
bool offered(const char* name) { return gOffered.count(name) != 0; }

// The smallest set that passes the check. Tests copy it and then remove or add names, so it stays
// constant itself.
const std::set<std::string> Required = {
   "GL_ARB_multitexture",   "GL_ARB_texture_env_combine", "GL_ARB_texture_env_dot3",
   "GL_ARB_texture_compression", "GL_EXT_texture_compression_s3tc", "GL_EXT_blend_minmax",
   "GL_EXT_blend_subtract", "GL_EXT_blend_color",         "GL_SGIS_texture_edge_clamp",
};

// findMissingRequirement returns null when all is present, otherwise the message for what it finds
// missing.
TEST(OpenGLCheck, FirstMissingRequirementIsNamed)
{
   gOffered = Required;
   EXPECT_EQ(GLCheck::findMissingRequirement(1, 2, offered), nullptr);
   // All extensions are offered here, so only the version can be the cause.
   EXPECT_STREQ(GLCheck::findMissingRequirement(1, 1, offered), "  ! OpenGL version be at least 1.2.");
   EXPECT_EQ(GLCheck::findMissingRequirement(4, 5, offered), nullptr);

   const struct
   {
      const char* removed;
      const char* message;
   } cases[] = {
      {"GL_ARB_multitexture", "  ! Missing OpenGL extension ARB_multitexture."},
      {"GL_EXT_texture_compression_s3tc", "  ! Missing OpenGL extensions EXT_texture_compression_s3tc."},
      {"GL_EXT_blend_subtract", "  ! Missing OpenGL extension EXT_blend_subtract."},
      {"GL_SGIS_texture_edge_clamp", "  ! Missing OpenGL extension (EXT/SGIS)_texture_edge_clamp."},
   };
   for (const auto& c : cases)
   {
      // Starting again from the full set leaves one name missing per row; otherwise the removals
      // would pile up and an earlier one could be reported instead. Version 2.1 also shows that a
      // minor number below 2 is fine once the major number is above 1.
      gOffered = Required;
      gOffered.erase(c.removed);
      EXPECT_STREQ(GLCheck::findMissingRequirement(2, 1, offered), c.message);
   }
   gOffered = Required;
   gOffered.erase("GL_SGIS_texture_edge_clamp");
   gOffered.insert("GL_EXT_texture_edge_clamp");
   EXPECT_EQ(GLCheck::findMissingRequirement(2, 1, offered), nullptr) << "either edge clamp will do";
}

// Adds nothing to the console fixture, whose captured prints the report tests read; it only gives
// them a suite name of their own.
class OpenGLReport : public consoleTest::ConsoleTest
{
};

// fillCapabilities turns the offered names into flags, and printCapabilities lists those flags
// under an enabled and a disabled heading.
TEST_F(OpenGLReport, CapabilitiesAreFilledAndEachPrintedOnce)
{
   gOffered = Required;
   gOffered.insert({"GL_ARB_vertex_buffer_object", "GLX_SGI_swap_control", "GL_EXT_texture_filter_anisotropic"});
   GLCapabilities caps;
   // Set to true beforehand so that the false expected below proves fillCapabilities writes the
   // field when the extension is absent, and does not just leave it alone.
   caps.vertexBufferRelease = true;
   GLCheck::fillCapabilities(caps, offered);
   EXPECT_TRUE(caps.multitexture);
   EXPECT_TRUE(caps.textureEdgeClamp);
   EXPECT_TRUE(caps.swapControl);
   EXPECT_TRUE(caps.vertexBufferObject);
   EXPECT_FALSE(caps.vertexBufferRelease);
   EXPECT_FALSE(caps.fragmentShader);
   EXPECT_EQ(caps.maxTextureUnits, 1);

   // The two limits are set by hand to values that can be recognised in the printed text.
   caps.maxTextureUnits = 8;
   caps.maxAnisotropy = 16.0f;
   GLCheck::printCapabilities(caps);
   const std::string text = prints.joined();
   const size_t disabled = text.find("  > Disabled extensions:");
   ASSERT_NE(disabled, std::string::npos);
   // Position 0 means the enabled heading opens the report, with these two entries directly after
   // it in this order.
   EXPECT_EQ(text.find("  > Enabled extensions:\n     ARB_vertex_buffer_object\n"
                       "     ARB_multitexture (Max Texture Units: 8)\n"),
             0u);
   EXPECT_LT(text.find("     EXT_texture_filter_anisotropic (Max anisotropy: 16.000000)"), disabled);
   EXPECT_GT(text.find("     ARB_fragment_shader"), disabled);
   EXPECT_GT(text.find("     3DFX_texture_compression_FXT1"), disabled);
   // Extension lines are indented by five spaces and headings by two, so the prefix test counts
   // the extensions of both sections and no headings.
   S32 lines = 0;
   for (const auto& line : prints.lines())
      if (line.text.rfind("     ", 0) == 0)
         ++lines;
   EXPECT_EQ(lines, 26);
   // Swap control was found above, yet the report leaves it out.
   EXPECT_EQ(text.find("swap"), std::string::npos);
}
} // namespace

namespace
{
// llvmpipe's anisotropic filter takes minutes a draw on faces seen nearly
// edge-on in a multisampled mode: there it is taken out; elsewhere it stays.
TEST_F(OpenGLReport, DriverLimitsTakeOutOnlyWhatTheRendererCannotAfford)
{
   struct Case
   {
      const char* renderer;
      bool multisampled;
      bool anisotropic;
   };
   // Only the pair of llvmpipe and a multisampled mode loses the filter. The other rows change one
   // half of that pair, and the last one has no renderer name at all, which must be accepted.
   const Case cases[] = {
      {"llvmpipe (LLVM 15.0.6, 256 bits)", true, false},
      {"llvmpipe (LLVM 15.0.6, 256 bits)", false, true},
      {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", true, true},
      {"NVIDIA GeForce GTX 1060/PCIe/SSE2", true, true},
      {"softpipe", true, true},
      {nullptr, true, true},
   };
   gOffered = Required;
   gOffered.insert({"GL_EXT_texture_filter_anisotropic", "GL_ARB_multisample"});
   for (const Case& c : cases)
   {
      // The notice printed for the first row would otherwise still be found in the rows after it.
      prints.clear();
      GLCapabilities caps;
      GLCheck::fillCapabilities(caps, offered);
      GLCheck::applyDriverLimits(caps, c.renderer, c.multisampled);
      const char* name = c.renderer ? c.renderer : "(none)";
      EXPECT_EQ(caps.anisotropicFilter, c.anisotropic) << name << " multisampled " << c.multisampled;
      EXPECT_TRUE(caps.multisample) << name;
      // The notice must appear exactly when the filter is taken out, so the log explains the
      // missing feature and stays quiet elsewhere.
      EXPECT_EQ(prints.joined().find("Anisotropic filtering is left off") != std::string::npos, !c.anisotropic) << name;
   }
}
} // namespace
