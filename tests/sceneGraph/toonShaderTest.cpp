// The toon shaders over the recording GL table: the front end's settings
// and implementation choice, the colour adjustment and matrix, the
// per-fragment uploads and their guards, the fixed-function passes, the
// dot3 texture, outline widths and the planar shadow shader.
#include "shaderTestSupport.h"

#include <cctype>
#include <cmath>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/fileStream.h"
#include "core/resManager.h"
#include "dgl/gBitmap.h"
#include "dgl/glResourceListeners.h"
#include "dgl/textureManager.h"
#include "platform/platformFile.h"
#include "platform/platformVideo.h"
#include "sceneGraph/arbPerFragmentToonShader.h"
#include "sceneGraph/fixedFunctionToonShader.h"
#include "sceneGraph/lightManager.h"
#include "sceneGraph/toonShaderPrograms.h"

using shaderTest::RecordedShaderTest;

namespace
{
// Parameters are addressed by a hash of their name, so these are worked out once and shared by the
// tests below. Upper or lower case makes no difference to the hash.
const U32 Name = ShaderManager::hashName("name");
const U32 LineWidth = ShaderManager::hashName("lineWidth");
const U32 EnvContribution = ShaderManager::hashName("envContribution");
const U32 RedColor = ShaderManager::hashName("redColor");
const U32 CrapShader = ShaderManager::hashName("crapShader");
const U32 UseVertexColors = ShaderManager::hashName("useVertexColors");
const U32 BaseTexture = ShaderManager::hashName("baseTexture");

/// (target, index) of every program-local upload, in order.
std::vector<std::pair<GLenum, U32>> uploads()
{
   std::vector<std::pair<GLenum, U32>> out;
   // The recorder holds the calls made since it was last cleared, so a test clears it just before
   // the draw it wants to measure.
   for (const GLCall& call : GLRecorder::callsTo("glProgramLocalParameter4fvARB"))
      out.push_back({call.enumArg(0), U32(call.intArg(1))});
   return out;
}

/// The four values last uploaded to a fragment program index.
std::vector<F32> lastFragmentUpload(U32 index)
{
   // Each match overwrites the one before, so the last upload wins. An index that was not uploaded
   // since the last clear gives an empty vector, which compares unequal to any four expected
   // values.
   std::vector<F32> out;
   for (const GLCall& call : GLRecorder::callsTo("glProgramLocalParameter4fvARB"))
      if (call.enumArg(0) == GL_FRAGMENT_PROGRAM_ARB && U32(call.intArg(1)) == index)
         out = call.floats();
   return out;
}

// Adds a started shader manager and a light manager to the recording fixture. The shading mode
// hint is still 0 after set-up, so a test gets the fixed-function implementation unless it sets
// the hint to 1.
class ToonShaderTest : public RecordedShaderTest
{
protected:
   void SetUp() override
   {
      // The base goes first: it gives the capabilities that init() chooses implementations by, and
      // its reset sets the light manager to null, which would undo the last line here if it ran
      // later.
      RecordedShaderTest::SetUp();
      ASSERT_TRUE(ShaderManager::init());
      ShaderManager::setLightManager(&lights);
   }

   ManagedLight* addLight(S32 type, F32 radius = 20)
   {
      // The light manager is handed a plain pointer, so the light lives in a unique_ptr: its
      // address stays the same when the vector grows.
      owned.push_back(std::make_unique<ManagedLight>());
      ManagedLight* light = owned.back().get();
      light->type = type;
      light->radius = radius;
      lights.addLight(light);
      return light;
   }

   void selectAround(Point3F centre)
   {
      SphereF sphere;
      sphere.center = centre;
      sphere.radius = 1;
      // Adding a light is not enough for it to shade anything; a lit draw in these tests comes
      // after this selection. The mask has all its bits set.
      lights.setupLightsForSphere(sphere, ~0u);
   }

   /// Draws one primitive of a shape: every pass, then the shape's end.
   static void drawShape(Shader& shader)
   {
      // Goes through the manager rather than calling the shader directly, so activation, passes
      // and deactivation happen as in a real draw. The closing null shader is what triggers
      // deactivation, whose GL calls some tests count.
      for (U32 pass = 0; pass < shader.getPassCount(); pass++)
         ShaderManager::setCurrentShader(&shader, S32(pass));
      ShaderManager::setCurrentShader(nullptr, 0);
   }

   // Declared before the light manager and therefore destroyed after it, so the manager's pointers
   // do not outlive the lights.
   std::vector<std::unique_ptr<ManagedLight>> owned;
   LightManager lights;
};
} // namespace

// ---- the front end ------------------------------------------------------------------------

TEST_F(ToonShaderTest, SettingsReachBothImplementationsAndTheModePicksOne)
{
   ToonShader shader;
   // The fixture gave every capability, so both implementations exist. The assertion stops the
   // test here instead of letting the lines below dereference null.
   ASSERT_NE(shader.getPerFragment(), nullptr);
   shader.setParameter(EnvContribution, ShaderParamValue::makeFloat(2.5f));
   shader.setParameter(LineWidth, ShaderParamValue::makeFloat(2));
   shader.setParameter(RedColor, ShaderParamValue::makeFloat4(2, -1, 0.5f, 0.25f));
   shader.setParameter(Name, ShaderParamValue::makeString("Skin"));
   shader.setParameter(ShaderManager::hashName("cellTexture"), ShaderParamValue::makeTexture("x"));
   shader.setParameter(EnvContribution, ShaderParamValue::makeInt(0)); // wrong kind: ignored

   // The front end passes each setting to both implementations, so the mode can change later
   // without setting anything again. 2.5 is stored as 1, and the red colour's 2 and -1 become 1
   // and 0.
   for (const ToonMaterial* m : {&shader.getFixedFunction()->getMaterial(), &shader.getPerFragment()->getMaterial()})
   {
      EXPECT_EQ(m->envContribution, 1.0f) << "values above 1 are stored as 1";
      EXPECT_EQ(m->redColor, (ColorF{1, 0, 0.5f, 0.25f})) << "each component clamped";
      EXPECT_STREQ(m->name, "Skin");
   }
   EXPECT_EQ(shader.getFixedFunction()->getMaterial().lineWidth, 3.0f) << "no outline in fixed-function";
   EXPECT_EQ(shader.getPerFragment()->getMaterial().lineWidth, 2.0f);

   // The kind of the value passed in says what the caller expects. A matching kind is filled in
   // and returns true; another kind returns false, as the bool asked of lineWidth does below.
   ShaderParamValue width = ShaderParamValue::ofKind(ShaderParamValue::KindFloat);
   EXPECT_TRUE(shader.getParameter(width, LineWidth));
   EXPECT_EQ(width.floatValues[0], 2.0f);
   ShaderParamValue texture = ShaderParamValue::ofKind(ShaderParamValue::KindTexture);
   EXPECT_TRUE(shader.getParameter(texture, BaseTexture));
   // The base texture was not set: the parameter is still found, with null for its name.
   EXPECT_EQ(texture.text, nullptr);
   ShaderParamValue asBool = ShaderParamValue::ofKind(ShaderParamValue::KindBool);
   EXPECT_FALSE(shader.getParameter(asBool, LineWidth));

   EXPECT_EQ(shader.getActive(), shader.getFixedFunction());
   // The choice is made when getActive() is called, not when the shader is built: the same object
   // switches as the hint changes.
   ShaderManager::setShadingModeHint(1);
   EXPECT_EQ(shader.getActive(), shader.getPerFragment());

   std::unique_ptr<Shader> copy(shader.clone());
   ToonShader* toon = dynamic_cast<ToonShader*>(copy.get());
   ASSERT_NE(toon, nullptr);
   EXPECT_EQ(toon->getPerFragment()->getMaterial().lineWidth, 2.0f);
   // The clone carries the settings over but has an implementation object of its own, so changing
   // one shader leaves the other alone.
   EXPECT_NE(toon->getPerFragment(), shader.getPerFragment());

   // Made without the per-fragment family, a shader keeps its fixed-function one.
   ShaderManager::releaseAll();
   // The capability has to go before init() runs again, and the shader has to be built after it,
   // because that is when the per-fragment part is made or left out. With none, hint 1 falls back
   // to fixed-function.
   caps->fragmentProgram = false;
   ASSERT_TRUE(ShaderManager::init());
   ToonShader plain;
   ShaderManager::setShadingModeHint(1);
   EXPECT_EQ(plain.getActive(), plain.getFixedFunction());
   EXPECT_EQ(plain.getPerFragment(), nullptr);
}

// ---- colour adjustment ----------------------------------------------------------------------

TEST_F(ToonShaderTest, EveryKnownParameterIsFoundByTheHashOfItsNameInAnyCase)
{
   ToonShader toon;
   ToonShaderSettings settings;
   for (U32 i = 0; i < ToonShaderSettings::KnownParameterCount; i++)
   {
      const ToonShaderSettings::Known& known = ToonShaderSettings::KnownParameters[i];
      // The write below uses the upper-case name and the read back uses the original spelling, so
      // the test passes only if both hash to the same parameter.
      std::string upper = known.name;
      for (char& c : upper)
         c = char(std::toupper(U8(c)));
      ShaderParamValue value = ShaderParamValue::ofKind(known.kind);
      for (Shader* shader : {static_cast<Shader*>(&toon), static_cast<Shader*>(&settings)})
      {
         ASSERT_TRUE(shader->getParameter(value, ShaderManager::hashName(known.name))) << known.name;
         // The value was just read from the shader, so flipping the bool makes sure the write
         // changes something. 0.25 lies between 0 and 1 and so survives clamping.
         value.boolValue = !value.boolValue;
         value.floatValues[0] = value.floatValues[1] = value.floatValues[2] = 0.25f;
         value.text = "shaderTest/none";
         shader->setParameter(ShaderManager::hashName(upper.c_str()), value);

         ShaderParamValue back = ShaderParamValue::ofKind(known.kind);
         ASSERT_TRUE(shader->getParameter(back, ShaderManager::hashName(known.name))) << known.name;
         if (known.kind == ShaderParamValue::KindBool)
            EXPECT_EQ(back.boolValue, value.boolValue) << known.name << " " << shader->getName();
         if (known.kind == ShaderParamValue::KindFloat || known.kind == ShaderParamValue::KindFloat3)
            EXPECT_EQ(back.floatValues[0], 0.25f) << known.name << " " << shader->getName();
         if (known.kind == ShaderParamValue::KindString)
            EXPECT_STREQ(back.text, "shaderTest/none") << known.name << " " << shader->getName();
         // No known parameter is an integer, so asking for one has to fail for every entry in the
         // table.
         ShaderParamValue wrongKind = ShaderParamValue::ofKind(ShaderParamValue::KindInt);
         EXPECT_FALSE(shader->getParameter(wrongKind, ShaderManager::hashName(known.name))) << known.name;
      }
   }
   EXPECT_STREQ(settings.find("envcontribution")->name, "envContribution");
   EXPECT_TRUE(settings.find("lineWidth")->set);
}

// The four script arguments are the target, the seconds to ramp up, to hold and to ramp back. From
// 1, intensity climbs to 2 over 1 s, holds for 3 s until 4.0, then falls back to 1 in 0.5 s,
// passing 1.5 at 4.25.
TEST_F(ToonShaderTest, AnIntensityChangeRampsHoldsAndReturns)
{
   Con::evaluate("setToonShaderIntensity(2, 1, 3, 0.5);");
   const ToonShader::Adjustment& intensity = ToonShader::getAdjustment(ToonShader::Intensity);
   // (seconds elapsed at 0.25 s a frame, current intensity)
   const std::pair<F32, F32> timeline[] = {{0.25f, 1.25f}, {1.0f, 2.0f}, {2.5f, 2.0f}, {4.0f, 2.0f},
                                           {4.25f, 1.5f},  {4.5f, 1.0f}, {5.0f, 1.0f}};
   F32 elapsed = 0;
   U32 serial = ToonShader::getColorMatrixSerial();
   for (const auto& [time, expected] : timeline)
   {
      // The small slack keeps rounding in the running sum from adding one frame too many.
      while (elapsed < time - 0.001f)
      {
         ToonShader::updateColorAdjustment(0.25f);
         elapsed += 0.25f;
      }
      EXPECT_NEAR(intensity.current, expected, 1e-5f) << "at " << time;
      // With saturation 1 and hue 0 the first diagonal entry equals the intensity, so this checks
      // that the matrix was rebuilt from the new value.
      EXPECT_NEAR(ToonShader::getColorMatrix()(0, 0), expected, 1e-5f) << "at " << time;
   }
   // 5.0 s in steps of 0.25 s makes 20 updates. The serial rises in each of them, also while the
   // intensity is holding or has come to rest.
   EXPECT_EQ(ToonShader::getColorMatrixSerial(), serial + 20) << "one rebuild a frame";

   // A frame that ends a ramp early does not start the hold.
   Con::evaluate("setToonShaderSaturation(0.5, 0.1, 1, 0);");
   // The frame lasts 0.25 s but the ramp 0.1 s. Saturation stops exactly at 0.5 and the spare 0.15
   // s is dropped, so the hold still reads 1.0 and drops to 0.75 in the next frame.
   ToonShader::updateColorAdjustment(0.25f);
   const ToonShader::Adjustment& saturation = ToonShader::getAdjustment(ToonShader::Saturation);
   EXPECT_NEAR(saturation.current, 0.5f, 1e-5f);
   EXPECT_EQ(saturation.holdTime, 1.0f);
   ToonShader::updateColorAdjustment(0.25f);
   EXPECT_EQ(saturation.holdTime, 0.75f);

   Con::evaluate("setToonShaderNormalHue(30);");
   const ToonShader::Adjustment& hue = ToonShader::getAdjustment(ToonShader::Hue);
   // Setting the normal value moves the current one along with it at once, with no ramp.
   EXPECT_EQ(hue.normal, 30.0f);
   EXPECT_EQ(hue.current, 30.0f);
   EXPECT_EQ(hue.rampTime, 0.0f);
}

TEST(ToonColorMatrix, SaturationZeroIsWeightedGreyAndTheRestIsIdentity)
{
   struct Case
   {
      F32 intensity, saturation, hue;
      Point3F in, out;
   };
   // The weights add up to 1, so a colour that is already grey keeps its brightness. For this
   // input the sum is 0.06172 + 0.24376 + 0.0656 = 0.37108.
   const F32 grey = 0.3086f * 0.2f + 0.6094f * 0.4f + 0.082f * 0.8f;
   // Intensity scales without clamping, so 0.8 becomes 1.6, and a hue of 360 degrees is a full
   // turn that changes nothing.
   const Case cases[] = {
      {1, 1, 0, {0.2f, 0.4f, 0.8f}, {0.2f, 0.4f, 0.8f}},
      {1, 0, 0, {0.2f, 0.4f, 0.8f}, {grey, grey, grey}},
      {2, 1, 0, {0.2f, 0.4f, 0.8f}, {0.4f, 0.8f, 1.6f}},
      {1, 1, 360, {0.2f, 0.4f, 0.8f}, {0.2f, 0.4f, 0.8f}},
   };
   for (const Case& c : cases)
   {
      const Matrix4F m = ToonShader::buildColorMatrix(c.intensity, c.saturation, c.hue);
      const Point3F out = m.mulVector(c.in);
      EXPECT_NEAR(out.x, c.out.x, 1e-5f) << c.intensity << " " << c.saturation << " " << c.hue;
      EXPECT_NEAR(out.y, c.out.y, 1e-5f);
      EXPECT_NEAR(out.z, c.out.z, 1e-5f);
      // Intensity leaves the last diagonal entry at 1, even in the case that doubles the colours.
      EXPECT_EQ(m(3, 3), 1.0f);
   }
   const Matrix4F identity = ToonShader::buildColorMatrix(1, 1, 0);
   // Compared without a tolerance: neutral settings must give the exact identity, not one that is
   // off by rounding.
   for (U32 i = 0; i < 16; i++)
      EXPECT_EQ(identity.m[i], Matrix4F().m[i]) << i;
}

// ---- per-fragment uploads -------------------------------------------------------------------

TEST_F(ToonShaderTest, UploadsAreNotRepeatedForTheSameMaterialAndLights)
{
   ShaderManager::setShadingModeHint(1);
   addLight(LightPoint);
   selectAround({0, 0, 0});
   // The two shaders differ in one setting, which is enough to make them different materials for
   // the upload guard.
   ToonShader a, b;
   b.setParameter(CrapShader, ShaderParamValue::makeBool(true));

   GLRecorder::clear();
   drawShape(a);
   const std::vector<std::pair<GLenum, U32>> vertexRows = {
      {GL_VERTEX_PROGRAM_ARB, 1}, {GL_VERTEX_PROGRAM_ARB, 2}, {GL_VERTEX_PROGRAM_ARB, 3}, {GL_VERTEX_PROGRAM_ARB, 0}};
   const std::vector<std::pair<GLenum, U32>> made = uploads();
   const std::set<std::pair<GLenum, U32>> first(made.begin(), made.end());
   for (const auto& row : vertexRows)
      EXPECT_EQ(first.count(row), 1u) << row.second;
   // Fragment indices are laid out as 0 for ambient, 1 to 5 for the material, 6 to 8 for the
   // colour matrix and 9 to 12 for the first light.
   for (U32 index = 0; index < 13; index++) // the material, colour matrix and one light
      EXPECT_EQ(first.count({GL_FRAGMENT_PROGRAM_ARB, index}), 1u) << index;
   // Together with the checks above, a total of 17 shows that nothing was sent twice.
   EXPECT_EQ(uploads().size(), 4u + 13u);

   // The same material and lights again: only the fragment program is bound.
   GLRecorder::clear();
   drawShape(a);
   // The guard outlives deactivation: the shape was ended after the first draw, yet its values
   // still count as uploaded.
   EXPECT_TRUE(uploads().empty());
   EXPECT_EQ(GLRecorder::count("glBindProgramARB"), 2u) << "the vertex program at activate, the fragment program";

   // Another material: its vertex-colour switch and material values only.
   GLRecorder::clear();
   drawShape(b);
   const std::vector<std::pair<GLenum, U32>> material = {{GL_VERTEX_PROGRAM_ARB, 0},  {GL_FRAGMENT_PROGRAM_ARB, 1},
                                                         {GL_FRAGMENT_PROGRAM_ARB, 2}, {GL_FRAGMENT_PROGRAM_ARB, 3},
                                                         {GL_FRAGMENT_PROGRAM_ARB, 4}, {GL_FRAGMENT_PROGRAM_ARB, 5}};
   // Vertex rows 1 to 3, the colour matrix and the light block are missing because they did not
   // change. The comparison includes the order.
   EXPECT_EQ(uploads(), material);

   // New lights: the light block again (with a new frame's selection).
   GLRecorder::clear();
   Video::swapBuffers();
   selectAround({0, 0, 0});
   drawShape(b);
   EXPECT_EQ(uploads().size(), 5u) << "ambient and the light's four vectors";

   // The colour matrix is uploaded once after each rebuild.
   GLRecorder::clear();
   // No ramp is running, but the update still rebuilds the matrix and raises its serial. The first
   // draw uploads the three rows and the second finds them current.
   ToonShader::updateColorAdjustment(0.1f);
   drawShape(b);
   drawShape(b);
   EXPECT_EQ(uploads(), (std::vector<std::pair<GLenum, U32>>{
                           {GL_FRAGMENT_PROGRAM_ARB, 6}, {GL_FRAGMENT_PROGRAM_ARB, 7}, {GL_FRAGMENT_PROGRAM_ARB, 8}}));
}

// Draws the same shape before and after a context loss. A lost context takes the program values
// with it, so the second round must upload all 17 again, not just those of the new light
// selection.
TEST_F(ToonShaderTest, ProgramHandlesReachTheNamedParametersAndAreFoundAgainAfterAContextLoss)
{
   ShaderManager::setShadingModeHint(1);
   addLight(LightPoint);
   ToonShader shader;
   shader.setParameter(ShaderManager::hashName("lineColor"), ShaderParamValue::makeFloat3(0.25f, 0.5f, 0.75f));
   shader.setParameter(EnvContribution, ShaderParamValue::makeFloat(0.25f));
   // The program-local index of a name, looked up in the one-light program's table.
   const auto indexOf = [](const char* name) {
      const ProgramParameter* entry = nullptr;
      // EXPECT is used because ASSERT returns void and cannot stand in a lambda that returns a
      // value. A missing name gives ~0u, which matches no upload, so the comparison fails without
      // dereferencing null.
      EXPECT_TRUE(ShaderManager::findParameter(entry, ToonPrograms::fragmentProgram(1).parameters.data(), name));
      return entry ? entry->index : ~0u;
   };
   std::vector<std::pair<GLenum, U32>> rounds[2];
   for (auto& round : rounds)
   {
      selectAround({0, 0, 0});
      GLRecorder::clear();
      drawShape(shader);
      // The missing fourth component is sent as 0.
      EXPECT_EQ(lastFragmentUpload(indexOf("lineColor")), (std::vector<F32>{0.25f, 0.5f, 0.75f, 0}));
      // The second value is the remainder, 1 - 0.25 = 0.75.
      EXPECT_EQ(lastFragmentUpload(indexOf("envContribution")), (std::vector<F32>{0.25f, 0.75f, 0, 0}));
      // The switches for a point light. The next test has the other two kinds: 0, 1, 1, 1 for a
      // spot and 1, 0, 0, 0 for a vector light.
      EXPECT_EQ(lastFragmentUpload(indexOf("lights[0].coeffPredicates")), (std::vector<F32>{0, 1, 0, 1}));
      round = uploads();
      // The context goes and comes back: the programs are made again and their handles found again.
      GLResourceListeners::notifyZombify();
      GLResourceListeners::notifyResurrect();
      ASSERT_TRUE(ShaderManager::isPerFragmentAvailable());
      Video::swapBuffers();
   }
   EXPECT_EQ(rounds[0], rounds[1]);
   EXPECT_EQ(rounds[0].size(), 4u + 13u);
}

TEST_F(ToonShaderTest, LightValuesFollowTheLightTypesAndRadiusZeroStaysFinite)
{
   ShaderManager::setShadingModeHint(1);
   // Radius 0 is the edge case: dividing by it would put an infinity in the light's values.
   ManagedLight* spot = addLight(LightSpot, 0);
   spot->spotAngle = 30;
   spot->position = {0, 0, 0.5f};
   ToonShader shader;
   selectAround({0, 0, 0});
   GLRecorder::clear();
   drawShape(shader);
   const std::vector<F32> position = lastFragmentUpload(9);
   ASSERT_EQ(position.size(), 4u);
   EXPECT_TRUE(std::isfinite(position[3]) && position[3] > 0) << position[3];
   EXPECT_NEAR(lastFragmentUpload(10)[3], std::cos(20.001 * M_PI / 180), 1e-5);
   // Index 11 carries the cosine of the spot angle itself, 30 degrees, and index 10 that of a
   // narrower angle.
   EXPECT_NEAR(lastFragmentUpload(11)[3], std::cos(30 * M_PI / 180), 1e-5);
   EXPECT_EQ(lastFragmentUpload(12), (std::vector<F32>{0, 1, 1, 1}));

   // More than five lights use the five-light program and the first five lights.
   for (int i = 0; i < 6; i++)
      addLight(LightVector);
   // A new frame is started so that the selection is made afresh with the six added lights, seven
   // in all.
   Video::swapBuffers();
   selectAround({0, 0, 0});
   GLRecorder::clear();
   drawShape(shader);
   const std::vector<GLCall> binds = GLRecorder::callsTo("glBindProgramARB");
   ASSERT_EQ(binds.size(), 2u);
   // The first bind is the vertex program and the second the fragment program. Asking for the name
   // for six lights gives the one that was bound.
   EXPECT_EQ(GLuint(binds[1].intArg(1)), ARBPerFragmentToonShader::getProgramName(6));
   // Light n starts at index 9 + 4n and its switches are the last of its four vectors, so the
   // fifth light (n = 4) has them at 28.
   EXPECT_EQ(lastFragmentUpload(9 + 4 * 4 + 3), (std::vector<F32>{1, 0, 0, 0})) << "a vector light's switches";
}

TEST(ToonOutline, LineWidthFollowsTheResolution)
{
   struct Case
   {
      F32 lineWidth;
      U32 width, height;
      F32 expected;
   };
   // The result does not drop below 1: width 0 still gives 1.0, and 3 shrinks to 1.0 at half the
   // size. At 1280x800, widths 1 and 2 come out a tenth wider while 3 stays as it is.
   const Case cases[] = {
      {3, 1280, 800, 3.0f}, {3, 640, 400, 1.0f}, {1, 1280, 800, 1.1f}, {2, 1280, 800, 2.2f}, {0, 1920, 1200, 1.0f},
   };
   for (const Case& c : cases)
      EXPECT_NEAR(ARBPerFragmentToonShader::outlineWidth(c.lineWidth, c.width, c.height), c.expected, 1e-5f)
         << c.lineWidth << " at " << c.width << "x" << c.height;
}

// ---- fixed-function passes -----------------------------------------------------------------

TEST_F(ToonShaderTest, FixedFunctionPassCounts)
{
   struct Case
   {
      bool crap, vertexColors, lit;
      U32 passes;
   };
   // Recolouring takes three passes whatever the other settings are. Without it, vertex colours
   // add a second pass when there are lights; every other case needs one.
   const Case cases[] = {
      {true, false, false, 3}, {true, true, true, 3},    {false, true, true, 2},
      {false, true, false, 1}, {false, false, true, 1},  {false, false, false, 1},
   };
   addLight(LightPoint);
   for (const Case& c : cases)
   {
      if (c.lit)
         selectAround({0, 0, 0});
      else
         lights.clearLights();
      // clearLights() drops the selection but keeps the added light: the third case is lit again
      // after the first one cleared it.
      ToonShader shader;
      shader.setParameter(CrapShader, ShaderParamValue::makeBool(c.crap));
      shader.setParameter(UseVertexColors, ShaderParamValue::makeBool(c.vertexColors));
      EXPECT_EQ(shader.getPassCount(), c.passes) << c.crap << c.vertexColors << c.lit;
   }
}

// Runs with the hint at 0, so these are the fixed-function passes, one each for red, green and
// blue.
TEST_F(ToonShaderTest, RecolouringWritesOneChannelAPassAndOnlyTheFirstWritesDepth)
{
   ToonShader shader;
   shader.setParameter(CrapShader, ShaderParamValue::makeBool(true));
   shader.setParameter(ShaderManager::hashName("greenColor"), ShaderParamValue::makeFloat3(0.2f, 0.6f, 1));
   GLRecorder::clear();
   drawShape(shader);
   const std::vector<GLCall> masks = GLRecorder::callsTo("glColorMask");
   ASSERT_GE(masks.size(), 3u);
   for (U32 c = 0; c < 3; c++)
      for (U32 i = 0; i < 4; i++)
         EXPECT_EQ(masks[c].intArg(i), (i == c || i == 3) ? 1 : 0) << c << " " << i;
   // Each pass's constant: the channel's entry of the red, green and blue colours, halved and raised by a half.
   std::vector<std::vector<F32>> constants;
   for (const GLCall& call : GLRecorder::callsTo("glTexEnvfv"))
      if (call.floats()[3] == 1.0f)
         constants.push_back(call.floats());
   ASSERT_EQ(constants.size(), 3u);
   // Red entries of the three colours: 1, 0.2 and 0 become 1.0, 0.6 and 0.5 through v / 2 + 0.5.
   // The green colour was set above; red and blue keep their defaults.
   EXPECT_EQ(constants[0], (std::vector<F32>{1.0f, 0.6f, 0.5f, 1}));
   EXPECT_EQ(constants[1], (std::vector<F32>{0.5f, 0.8f, 0.5f, 1}));
   EXPECT_EQ(constants[2], (std::vector<F32>{0.5f, 1.0f, 1.0f, 1}));
   // Depth: written in the first pass, off for the others, back on at deactivate.
   std::vector<S32> depth;
   for (const GLCall& call : GLRecorder::callsTo("glDepthMask"))
      depth.push_back(call.intArg(0));
   // The third pass sends no call of its own, since depth writes are already off.
   EXPECT_EQ(depth, (std::vector<S32>{1, 1, 0, 1})) << "instance state, pass 0, pass 1, deactivate";
}

TEST_F(ToonShaderTest, VertexColoursAreAddedInASecondPassOnlyWithLights)
{
   ToonShader shader;
   shader.setParameter(UseVertexColors, ShaderParamValue::makeBool(true));
   addLight(LightPoint);
   selectAround({0, 0, 0});
   GLRecorder::clear();
   drawShape(shader);
   const std::vector<GLCall> blends = GLRecorder::callsTo("glBlendFunc");
   ASSERT_GE(blends.size(), 1u);
   // Argument 1 is the destination factor; GL_ONE keeps what the first pass drew and adds to it.
   EXPECT_EQ(blends[0].enumArg(1), GLenum(GL_ONE)) << "the second pass adds";

   lights.clearLights();
   GLRecorder::clear();
   drawShape(shader);
   // Without lights there is one pass, and lighting has to be switched off for the vertex colours
   // to show.
   bool lightingOff = false;
   for (const GLCall& call : GLRecorder::callsTo("glDisable"))
      lightingOff = lightingOff || call.enumArg(0) == GL_LIGHTING;
   EXPECT_TRUE(lightingOff);
   for (const GLCall& call : GLRecorder::callsTo("glEnable"))
      EXPECT_NE(call.enumArg(0), GLenum(GL_LIGHTING)) << "unlit: the vertex colours are the primary colour";
}

// ---- the dot3 texture -------------------------------------------------------------------------

TEST(ToonDot3Names, DerivedNamesStayInsideTheUserFolder)
{
   // Only the last extension is replaced, so a.b.c keeps its first dot, and a name without an
   // extension just gets the suffix.
   const std::pair<const char*, const char*> derived[] = {
      {"folder/name.ext", "folder/name_dot3.png"},
      {"shapes/skin", "shapes/skin_dot3.png"},
      {"a.b.c", "a.b_dot3.png"},
   };
   for (const auto& [name, expected] : derived)
      EXPECT_EQ(FixedFunctionToonShader::dot3Name(name), expected) << name;
   // Parent steps are dropped, not resolved: a\..\b keeps its a. Backslashes count as separators,
   // a leading slash goes, unusual characters turn into underscores, and a name with nothing left
   // is empty.
   const std::pair<const char*, const char*> cleaned[] = {
      {"shapes/skin_dot3.png", "shapes/skin_dot3.png"},
      {"/abs/path/x_dot3.png", "abs/path/x_dot3.png"},
      {"../../../etc/x_dot3.png", "etc/x_dot3.png"},
      {"a\\..\\b/./c_dot3.png", "a/b/c_dot3.png"},
      {"we!rd:na*me_dot3.png", "we_rd_na_me_dot3.png"},
      {"../..", ""},
   };
   for (const auto& [name, expected] : cleaned)
      EXPECT_EQ(FixedFunctionToonShader::userFolderName(name), expected) << name;
}

TEST_F(ToonShaderTest, TheDot3TextureIsRemappedAndWrittenUnderTheUserFolder)
{
   testSupport::TempFolder folder;
   TextureManager::create();
   // The resource manager picks a loader by extension, so it has to know .png before the shader
   // asks for the base texture.
   ResourceMgr::GetShared()->RegisterType(".png", GBitmap::create, GBitmap::loadResource);
   GBitmap bitmap(2, 2, false, TextureFormat::RGBA);
   bitmap.setPixelColor(0, 0, ColorI{255, 0, 0, 200});
   bitmap.setPixelColor(1, 0, ColorI{0, 255, 64, 255});
   {
      // The inner scope closes the file before the shader reads it back.
      FileStream out;
      ASSERT_TRUE(out.open(folder.file("skin.png").c_str(), File::FileWrite));
      ASSERT_TRUE(bitmap.writePNG(out));
   }
   const std::string base = folder.file("skin");
   const std::string saved =
      std::string(Platform::getUserDataDirectory()) + "/" + FixedFunctionToonShader::userFolderName(base + "_dot3.png");
   {
      ToonShader shader;
      shader.setParameter(BaseTexture, ShaderParamValue::makeTexture(base.c_str()));
      shader.setParameter(CrapShader, ShaderParamValue::makeBool(true));
      const TextureRef& dot3 = shader.getFixedFunction()->getDot3Texture();
      ASSERT_TRUE(dot3);
      ColorI c;
      ASSERT_TRUE(dot3.getBitmap()->getPixelColor(0, 0, c));
      // Each colour channel becomes 127 + v / 2 in whole numbers: 255 gives 254, 0 gives 127 and,
      // in the next texel, 64 gives 159. Alpha is copied unchanged.
      EXPECT_EQ((std::vector<U8>{c.red, c.green, c.blue, c.alpha}), (std::vector<U8>{254, 127, 127, 200}));
      ASSERT_TRUE(dot3.getBitmap()->getPixelColor(1, 0, c));
      EXPECT_EQ((std::vector<U8>{c.red, c.green, c.blue}), (std::vector<U8>{127, 254, 159}));
   }
   EXPECT_FALSE(std::filesystem::exists(folder.file("skin_dot3.png"))) << "nothing is written beside the texture";
   ASSERT_TRUE(std::filesystem::exists(saved)) << saved;
   FileStream in;
   ASSERT_TRUE(in.open(saved.c_str(), File::FileRead));
   GBitmap reread;
   ASSERT_TRUE(BitmapReadPng(reread, in));
   ColorI c;
   ASSERT_TRUE(reread.getPixelColor(0, 0, c));
   EXPECT_EQ(c.red, 254);
   std::filesystem::remove_all(std::filesystem::path(saved).parent_path());

   // A folder that cannot be made still leaves a usable texture.
   const std::string blocker = std::filesystem::path(saved).parent_path().string();
   std::filesystem::create_directories(std::filesystem::path(blocker).parent_path());
   // A plain file now sits where the folder would go, so creating the folder fails.
   ASSERT_TRUE(testSupport::writeFile(blocker, std::string("not a folder")));
   {
      // Starts over with a new texture manager, so the texture made in the first part does not
      // stand in for this one.
      TextureManager::shutdown();
      TextureManager::create();
      console.clear();
      ToonShader shader;
      // The settings arrive in the opposite order from the first part; the dot3 texture must be
      // made either way.
      shader.setParameter(CrapShader, ShaderParamValue::makeBool(true));
      shader.setParameter(BaseTexture, ShaderParamValue::makeTexture(base.c_str()));
      EXPECT_TRUE(shader.getFixedFunction()->getDot3Texture());
      EXPECT_TRUE(console.mentions("could not save")) << console.joined();
   }
   // The file would otherwise stay in the user folder after the test.
   std::filesystem::remove(blocker);

   // Without a base texture recolouring is reported and nothing is made.
   console.clear();
   ToonShader bare;
   bare.setParameter(BaseTexture, ShaderParamValue::makeTexture((base + "_missing").c_str()));
   bare.setParameter(CrapShader, ShaderParamValue::makeBool(true));
   EXPECT_FALSE(bare.getFixedFunction()->getDot3Texture());
   TextureManager::shutdown();
}

// ---- planar shadows -----------------------------------------------------------------------

TEST(PlanarShadowMatrix, PointsLandOnThePlaneAlongTheLightsLine)
{
   struct Case
   {
      Point3F light;
      PlaneF plane;
      Point3F point;
   };
   // The plane is a normal and d, with n . p + d = 0 on it. In the first case the point hangs
   // halfway between the light at 100 and the ground, so its x of 10 lands at 20.
   const Case cases[] = {
      {{0, 0, 100}, {0, 0, 1, 0}, {10, 0, 50}},
      {{3, -2, 40}, {0, 0, 1, -1}, {1, 1, 5}},
      {{0, 0, 20}, {0, 0.6f, 0.8f, 2}, {4, 2, 3}},
   };
   for (const Case& c : cases)
   {
      PlanarShadowShader shader;
      shader.setLightPosition(c.light);
      shader.setPlane(c.plane);
      const Matrix4F m = shader.getShadowMatrix();
      const F32 p[4] = {c.point.x, c.point.y, c.point.z, 1};
      F32 out[4] = {};
      for (U32 r = 0; r < 4; r++)
         for (U32 k = 0; k < 4; k++)
            out[r] += m(r, k) * p[k];
      // The matrix is a projection, so the result has to be divided by its fourth component before
      // it is a position.
      const Point3F q{out[0] / out[3], out[1] / out[3], out[2] / out[3]};
      EXPECT_NEAR(c.plane.x * q.x + c.plane.y * q.y + c.plane.z * q.z + c.plane.d, 0, 1e-4f);
      // q, the point and the light lie on one line.
      const Point3F a{c.point.x - c.light.x, c.point.y - c.light.y, c.point.z - c.light.z};
      const Point3F b{q.x - c.light.x, q.y - c.light.y, q.z - c.light.z};
      // The cross product of two vectors from the light is zero exactly when they are parallel,
      // which puts all three points on one line.
      EXPECT_NEAR(a.y * b.z - a.z * b.y, 0, 1e-3f);
      EXPECT_NEAR(a.z * b.x - a.x * b.z, 0, 1e-3f);
      EXPECT_NEAR(a.x * b.y - a.y * b.x, 0, 1e-3f);
   }
}

TEST_F(RecordedShaderTest, PlanarShadowStateStencilBitAndVendorOffset)
{
   PlanarShadowShader shadow;
   shadow.setDarkness(0.25f);
   shadow.setStencilBit(33);
   shadow.activate();
   // at(0) throws when the call was not recorded, so the test fails instead of reading past the
   // end.
   const GLCall stencil = GLRecorder::callsTo("glStencilFunc").at(0);
   EXPECT_EQ(stencil.enumArg(0), GLenum(GL_NOTEQUAL));
   EXPECT_EQ(stencil.intArg(1), 2) << "bit 33 is bit 1";
   EXPECT_EQ(stencil.intArg(2), 2);
   const GLCall color = GLRecorder::callsTo("glBlendColorEXT").at(0);
   // The blend colour is 1 - darkness, here 1 - 0.25.
   EXPECT_EQ(color.floatArg(0), 0.75f);
   EXPECT_EQ(color.floatArg(3), 1.0f);
   EXPECT_EQ(GLRecorder::callsTo("glPolygonOffset").at(0).floatArg(1), -500.0f);
   std::unique_ptr<Shader> copy(shadow.clone());
   ShaderParamValue any = ShaderParamValue::ofKind(ShaderParamValue::KindFloat);
   // Darkness has a setter of its own and is not a named parameter, so the lookup returns false.
   EXPECT_FALSE(copy->getParameter(any, ShaderManager::hashName("darkness")));

   struct Vendor
   {
      const char* vendor;
      F32 units;
   };
   // The vendor is matched at the start of the string: ATI Technologies gets -700, while a name
   // with ATI further on keeps the value set by script.
   const Vendor vendors[] = {{"Mesa", -123}, {"ATI Technologies Inc.", -700}, {"NVIDIA ATI", -123}};
   for (const Vendor& v : vendors)
   {
      // Set again for each vendor, because the -700 from one round would otherwise carry over to
      // the next. The vendor string must also be in place before init(), which reads it.
      Con::evaluate("setPlanarShadowShaderPolygonOffset(0, -123);");
      GLRecorder::setString(GL_VENDOR, v.vendor);
      ASSERT_TRUE(ShaderManager::init());
      EXPECT_EQ(PlanarShadowShader::getPolygonOffsetUnits(), v.units) << v.vendor;
      ShaderManager::releaseAll();
   }
}
