// The shader manager over the recording GL table: name hashes, switching
// the current shader, the override stack, the shading mode and its
// preference, program creation and its reports, the family start-up with
// injected capabilities, and the listener pair around a video-mode change.
#include "shaderTestSupport.h"

#include <strings.h>
#include <string>
#include <vector>

#include "dgl/glResourceListeners.h"
#include "sceneGraph/arbPerFragmentToonShader.h"
#include "sceneGraph/toonShaderPrograms.h"

using shaderTest::RecordedShaderTest;

namespace
{
/// A shader that logs its calls; its class is its name.
class CountingShader : public Shader
{
public:
   // The class name pointer and the log are kept, not copied, so both must outlive the shader.
   // Shaders given the same log write into it in turn, which lets a test check the order of calls
   // across them.
   CountingShader(const char* className, std::vector<std::string>& log) : mClass(className), mLog(log) {}
   Shader* clone() const override { return nullptr; }
   const char* getName() const override { return mClass; }
   // The type id comes from the name alone, so two objects built with the same name count as one
   // class to the manager.
   U32 getTypeId() const override { return ShaderManager::hashName(mClass); }
   U32 getPassCount() const override { return 1; }
   void activate() override { mLog.push_back(std::string("activate ") + mClass); }
   void apply(S32 pass) override { mLog.push_back(std::string("apply ") + mClass + " " + std::to_string(pass)); }
   void deactivate() override { mLog.push_back(std::string("deactivate ") + mClass); }
   void setParameter(U32, const ShaderParamValue&) override {}
   bool getParameter(ShaderParamValue&, U32) const override { return false; }

private:
   const char* mClass;
   std::vector<std::string>& mLog;
};

/// Runs a script statement and gives its value.
std::string call(const char* line) { return Con::evaluatef("return %s", line); }
} // namespace

TEST(ShaderNames, ClassNamesIgnoreCaseAndProgramNamesDoNot)
{
   // The two flags are the expected equality of the hashes of a and b, first as class names and
   // then as program parameter names.
   struct Case
   {
      const char* a;
      const char* b;
      bool sameClassHash;
      bool sameProgramHash;
   };
   // Names that differ only in case must agree in the first hash and part in the second. The last
   // row differs in a single digit, so an index inside a name has to count in both.
   const Case cases[] = {
      {"ToonShader", "toonshader", true, false},
      {"ToonShader", "TOONSHADER", true, false},
      {"redColor", "redColor", true, true},
      {"redColor", "blueColor", false, false},
      {"lights[0].position_atten", "lights[1].position_atten", false, false},
   };
   for (const Case& c : cases)
   {
      EXPECT_EQ(ShaderManager::hashName(c.a) == ShaderManager::hashName(c.b), c.sameClassHash) << c.a << " " << c.b;
      EXPECT_EQ(ShaderManager::programParameterHash(c.a) == ShaderManager::programParameterHash(c.b),
                c.sameProgramHash)
         << c.a << " " << c.b;
   }
   // 31 h + byte from 0, over signed bytes.
   EXPECT_EQ(ShaderManager::hashName("Ab"), 31u * 'a' + 'b');
   // The upper case byte is kept here: 31 * 65 + 98 = 2113, where the class name hash of the same
   // text folds it to 'a' and gives 31 * 97 + 98 = 3105.
   EXPECT_EQ(ShaderManager::programParameterHash("Ab"), 31u * 'A' + 'b');
   // The byte 0xE9 is 233 unsigned but -23 as a signed char. The sum wraps to 4294967273 in a U32,
   // so a hash over unsigned bytes would fail here.
   EXPECT_EQ(ShaderManager::hashName("\xE9"), U32(S32(-23)));
   EXPECT_EQ(ShaderManager::hashName(""), 0u);
}

TEST(ShaderNames, AHandleFoundByHashIsTheRowOfThatNameInAnyCase)
{
   // A name is all the lookup needs from a row, so a table can be built from this minimal type.
   struct Row
   {
      const char* name;
   };
   // The third row equals the first when case is ignored. It still takes up an index, so the size
   // is 4 and the handles of later rows do not shift.
   const Row rows[] = {{"redColor"}, {"lineWidth"}, {"RedColor"}, {"lights[0].position_atten"}};
   const ShaderParameterNames names(rows);
   ASSERT_EQ(names.size(), 4u);
   // The handle is the first row whose name is equal ignoring case: what a search by name finds.
   const auto byName = [&](const char* name) {
      // A plain linear search serves as the reference. Going upwards makes the lowest index win
      // among duplicates, the rule the hashed lookup has to match.
      for (S32 i = 0; i < S32(names.size()); i++)
         if (strcasecmp(rows[i].name, name) == 0)
            return i;
      return ShaderParameterNames::NotFound;
   };
   // The list mixes exact names, names in another case and names that are in no row, for which
   // both searches must give NotFound.
   for (const char* name : {"redColor", "REDCOLOR", "linewidth", "lights[0].position_atten", "Lights[0].Position_Atten",
                            "lights[1].position_atten", "blueColor", ""})
      EXPECT_EQ(names.find(ShaderManager::hashName(name)), byName(name)) << name;
   // Row 2 is spelled exactly like this, yet the handle is 0, because row 0 has the same hash and
   // comes first.
   EXPECT_EQ(names.find(ShaderManager::hashName("RedColor")), 0);
}

TEST_F(RecordedShaderTest, SameClassShadersOnlyApplyAndAnotherClassSwitches)
{
   std::vector<std::string> log;
   // toonA and toonB are two objects with one type id, while shadow has another. The shared log
   // records all three in call order.
   CountingShader toonA("Toon", log), toonB("Toon", log), shadow("Shadow", log);
   ShaderManager::setCurrentShader(&toonA, 0);
   // The class stays the same, so this adds only "apply Toon 1", with neither a deactivate nor an
   // activate around it.
   ShaderManager::setCurrentShader(&toonB, 1);
   ShaderManager::setCurrentShader(&shadow, 0);
   // The pass number is handed on as given: 2 reaches apply although getPassCount returns 1.
   // Staying within the pass count is up to the caller.
   ShaderManager::setCurrentShader(&toonA, 2);
   // Types decide whether to switch, but the object itself is what the manager remembers.
   EXPECT_EQ(ShaderManager::getCurrentShader(), &toonA);
   ShaderManager::setCurrentShader(nullptr, 0);
   // With nothing current a second null is a no-op, which is why the expected log ends with a
   // single "deactivate Toon".
   ShaderManager::setCurrentShader(nullptr, 0);
   EXPECT_EQ(ShaderManager::getCurrentShader(), nullptr);
   const std::vector<std::string> expected = {
      "activate Toon", "apply Toon 0",   "apply Toon 1",    "deactivate Toon", "activate Shadow",
      "apply Shadow 0", "deactivate Shadow", "activate Toon", "apply Toon 2",    "deactivate Toon",
   };
   EXPECT_EQ(log, expected);
}

TEST_F(RecordedShaderTest, TheOverrideStackIsLastInFirstOut)
{
   std::vector<std::string> log;
   CountingShader a("A", log), b("B", log);
   EXPECT_EQ(ShaderManager::getTopShader(), nullptr);
   ShaderManager::popShader(); // empty: nothing happens
   ShaderManager::pushShader(&a);
   ShaderManager::pushShader(&b);
   EXPECT_EQ(ShaderManager::getTopShader(), &b);
   // The script function works on the same stack as the C++ calls, so it takes b off and uncovers
   // a.
   call("popShader();");
   EXPECT_EQ(ShaderManager::getTopShader(), &a);
   ShaderManager::popShader();
   EXPECT_EQ(ShaderManager::getTopShader(), nullptr);
   // Pushing and popping only choose the override. Nothing is activated until a caller passes the
   // top shader to setCurrentShader.
   EXPECT_TRUE(log.empty());
}

TEST_F(RecordedShaderTest, ThePreferenceChoosesThePerFragmentModeOnlyWhenItIsAvailable)
{
   struct Case
   {
      const char* preference;
      bool perFragment;
      S32 hint;
   };
   // The hint becomes 1 only for the exact text "1" together with an available per-fragment
   // family; other texts and a missing family give 0.
   const Case cases[] = {
      {"1", true, 1}, {"1", false, 0}, {"0", true, 0}, {"", true, 0}, {"2", true, 0}, {"one", true, 0},
   };
   for (const Case& c : cases)
   {
      // Capabilities and preference must both be in place before init, which picks the mode from
      // them.
      caps->fragmentProgram = c.perFragment;
      Con::setVariable("$pref::Video::shading", c.preference);
      ASSERT_TRUE(ShaderManager::init());
      EXPECT_EQ(ShaderManager::getShadingModeHint(), c.hint) << "'" << c.preference << "' " << c.perFragment;
      EXPECT_EQ(call("isShadingModeSupported(1);"), c.perFragment ? "1" : "0");
      EXPECT_EQ(std::string(Con::getVariable("$pref::Video::shading")), c.preference) << "never written back";
      // Each case needs a fresh start, so the system is taken down before the next init reads the
      // changed values.
      ShaderManager::releaseAll();
   }
}

TEST_F(RecordedShaderTest, TheScriptTakesOnlySupportedModes)
{
   caps->fragmentProgram = false;
   ASSERT_TRUE(ShaderManager::init());
   EXPECT_EQ(call("isShadingModeSupported(0);"), "1");
   // The request is refused because the per-fragment family did not start, and the hint stays at
   // 0.
   call("setShadingModeHint(1);");
   EXPECT_EQ(call("getShadingModeHint();"), "0");
   EXPECT_TRUE(ShaderManager::isShadingModeAvailable(2));
   ShaderManager::releaseAll();

   caps->fragmentProgram = true;
   ASSERT_TRUE(ShaderManager::init());
   call("setShadingModeHint(1);");
   EXPECT_EQ(call("getShadingModeHint();"), "1");
   // A refused mode leaves the hint where it was, here 1, and does not fall back to 0.
   call("setShadingModeHint(2);");
   EXPECT_EQ(call("getShadingModeHint();"), "1");
   // The comparison below is against the complete list of errors, so earlier output has to go
   // first.
   console.clear();
   call("pushLightCountShader();");
   call("pushMeshShader();");
   EXPECT_EQ(console.at(ConsoleLevelError),
             (std::vector<std::string>{"Light count shader not available.", "Mesh shader not available."}));
   // The starting value is read, not assumed, so the check holds whichever way the flag stood.
   const bool marking = ShaderManager::isMissingShaderMarking();
   call("toggleMissingShaderMarking();");
   EXPECT_NE(ShaderManager::isMissingShaderMarking(), marking);
}

TEST_F(RecordedShaderTest, ASyntaxErrorIsReportedWithItsPositionAndLeavesNoProgram)
{
   // GL gives -1 as the error position when a program text loads, so a position of 17 makes this
   // load count as failed. The number is printed in brackets before the message.
   GLRecorder::setIntegers(GL_PROGRAM_ERROR_POSITION_ARB, {17});
   GLRecorder::setString(GL_PROGRAM_ERROR_STRING_ARB, "line 2: unexpected token");
   GLProgram program;
   EXPECT_FALSE(ShaderManager::createProgram(program, GL_FRAGMENT_PROGRAM_ARB, "!!ARBfp1.0\nMOV oops;\nEND\n"));
   EXPECT_EQ(program.name, 0u);
   EXPECT_EQ(console.at(ConsoleLevelError),
             (std::vector<std::string>{"  ! Failed to create fragment program, error message:",
                                       "  ! (17) line 2: unexpected token"}));
   // The name it made is deleted again, and the target left disabled.
   ASSERT_EQ(GLRecorder::count("glGenProgramsARB"), 1u);
   // The id is taken from the recorded call and compared with the deleted one, which proves that
   // the very name generated was freed and not just some name.
   const GLuint made = GLRecorder::callsTo("glGenProgramsARB")[0].names()[0];
   ASSERT_EQ(GLRecorder::count("glDeleteProgramsARB"), 1u);
   EXPECT_EQ(GLRecorder::callsTo("glDeleteProgramsARB")[0].names(), std::vector<GLuint>{made});
   // Looking at the last glDisable matters because the target must be off after the failure,
   // whatever was switched before.
   EXPECT_EQ(GLRecorder::callsTo("glDisable").back().enumArg(0), GLenum(GL_FRAGMENT_PROGRAM_ARB));
}

TEST_F(RecordedShaderTest, NativeCountsArePrintedAndAnExceededLimitFails)
{
   // Instructions stay within their limit at 40 of 128 while temporaries exceed theirs at 12 of 8.
   // Counts that are not set here read as 0.
   GLRecorder::setIntegers(GL_PROGRAM_NATIVE_INSTRUCTIONS_ARB, {40});
   GLRecorder::setIntegers(GL_MAX_PROGRAM_NATIVE_INSTRUCTIONS_ARB, {128});
   GLRecorder::setIntegers(GL_PROGRAM_NATIVE_TEMPORARIES_ARB, {12});
   GLRecorder::setIntegers(GL_MAX_PROGRAM_NATIVE_TEMPORARIES_ARB, {8});
   GLRecorder::setIntegers(GL_PROGRAM_UNDER_NATIVE_LIMITS_ARB, {0});
   GLProgram program;
   const char* text = "!!ARBvp1.0\nEND\n";
   EXPECT_FALSE(ShaderManager::createProgram(program, GL_VERTEX_PROGRAM_ARB, text));
   EXPECT_EQ(program.name, 0u);
   std::vector<std::string> rows;
   // Each line is prefixed with E for an error or N for any other level, so one comparison covers
   // text, order and level together.
   for (const testSupport::ConsoleLine& line : console.lines())
      rows.push_back((line.level == ConsoleLevelError ? "E" : "N") + line.text);
   // Only the row over its limit is an error, since 12 > 8; a row of 0/0 is not over. The
   // remaining rows are still printed after it, and the failure comes last.
   const std::vector<std::string> expected = {
      "N  > Vertex program counts:",
      "N     instructions: 40/128",
      "E     temporaries: 12/8",
      "N     parameters: 0/0",
      "N     attribs: 0/0",
      "N     address registers: 0/0",
      "E  ! Failed to create vertex program, program exceeds native limits.",
   };
   EXPECT_EQ(rows, expected);
   // The text went to the driver whole, in the ASCII format.
   const GLCall load = GLRecorder::callsTo("glProgramStringARB").at(0);
   EXPECT_EQ(load.enumArg(1), GLenum(GL_PROGRAM_FORMAT_ASCII_ARB));
   // Building the string from the recorded bytes makes the length count too: a cut-off text or an
   // extra terminating null would differ.
   EXPECT_EQ(std::string(load.data.begin(), load.data.end()), text);

   console.clear();
   // Only this flag changes before the second attempt; the temporaries are not set back to a value
   // within their limit. The driver's own verdict therefore decides success, not the comparison of
   // the printed counts.
   GLRecorder::setIntegers(GL_PROGRAM_UNDER_NATIVE_LIMITS_ARB, {1});
   EXPECT_TRUE(ShaderManager::createProgram(program, GL_FRAGMENT_PROGRAM_ARB, "!!ARBfp1.0\nEND\n"));
   EXPECT_NE(program.name, 0u);
   // The rows depend on the target: a fragment program lists texture indirections, and the address
   // registers appear for vertex programs only.
   EXPECT_TRUE(console.mentions("     tex indirections: 0/0"));
   EXPECT_FALSE(console.mentions("address registers"));
}

TEST_F(RecordedShaderTest, MissingParametersAndSamplersAreReported)
{
   // This is the program for two lights, so light indices 0 and 1 have rows and index 2 is the
   // first without one.
   const ToonPrograms::Program& fragment = ToonPrograms::fragmentProgram(2);
   const ProgramParameter* parameter = nullptr;
   const ProgramSampler* sampler = nullptr;
   EXPECT_TRUE(ShaderManager::findParameter(parameter, fragment.parameters.data(), "lights[%i].coeffPredicates", 1));
   ASSERT_NE(parameter, nullptr);
   EXPECT_EQ(parameter->target, GLenum(GL_FRAGMENT_PROGRAM_ARB));
   EXPECT_FALSE(ShaderManager::findParameter(parameter, fragment.parameters.data(), "lights[%i].coeffPredicates", 2));
   // A failed search clears the result, so the pointer from the successful search above cannot be
   // used by mistake.
   EXPECT_EQ(parameter, nullptr);
   EXPECT_FALSE(ShaderManager::findParameter(parameter, fragment.parameters.data(), "RedColor"));
   EXPECT_TRUE(ShaderManager::findSampler(sampler, fragment.samplers.data(), "envTexture"));
   EXPECT_EQ(sampler->unit, GLenum(GL_TEXTURE1_ARB));
   EXPECT_FALSE(ShaderManager::findSampler(sampler, fragment.samplers.data(), "cellTexture"));
   // The report shows the name with its index filled in, lights[2] and not the pattern, and
   // successful searches add no line.
   EXPECT_EQ(console.at(ConsoleLevelError),
             (std::vector<std::string>{"  ! Failed to find uniform parameter lights[2].coeffPredicates.",
                                       "  ! Failed to find uniform parameter RedColor.",
                                       "  ! Failed to find uniform sampler cellTexture."}));
}

TEST(ToonProgramTexts, EveryTableRowIsDeclaredInItsText)
{
   // Each parameter row is declared once, at its index; each sampler row's unit is sampled.
   for (U32 n = 0; n <= ToonPrograms::MaxLights + 1; n++)
   {
      // Index 0 is the vertex program and n stands for the fragment program with n - 1 lights, so
      // the loop runs from no lights up to MaxLights.
      const ToonPrograms::Program& p = n == 0 ? ToonPrograms::vertexProgram() : ToonPrograms::fragmentProgram(n - 1);
      size_t rows = 0;
      for (const ProgramParameter& row : p.parameters)
      {
         // A hash of 0 ends the used part of the table; the rest of the fixed-size array is
         // padding.
         if (!row.hash)
            break;
         ++rows;
         EXPECT_EQ(row.target, p.target);
         // The search text leaves out the closing bracket, so a declaration of a range that starts
         // at the index matches as well.
         EXPECT_NE(p.text.find("program.local[" + std::to_string(row.index)), std::string::npos) << n;
      }
      // The searches get only a pointer from data() and no length, so the last row must stay empty
      // to stop them. A table filled to the brim would let them run past its end.
      EXPECT_EQ(p.parameters.back().hash, 0u);
      EXPECT_EQ(p.samplers.back().hash, 0u);
      // Seven rows are common to the fragment programs and each light adds four: n = 3 means two
      // lights and 7 + 4 * 2 = 15 rows. Adding a parameter means changing these numbers too.
      const size_t expectedRows = n == 0 ? 2 : 7 + 4 * (n - 1);
      EXPECT_EQ(rows, expectedRows) << n;
      // Empty rows are skipped here. The unit is stored as a GL enum, so GL_TEXTURE1_ARB less
      // GL_TEXTURE0_ARB gives 1 and the text must contain "texture[1]".
      for (const ProgramSampler& row : p.samplers)
         if (row.hash)
            EXPECT_NE(p.text.find("texture[" + std::to_string(row.unit - GL_TEXTURE0_ARB) + "]"), std::string::npos);
      EXPECT_EQ(p.text.find('$'), std::string::npos) << "every sampler placeholder is filled";
      EXPECT_EQ(p.text.find('#'), std::string::npos) << "every light index is filled";
   }
}

TEST_F(RecordedShaderTest, StartUpReportsEachFamilyAndFailsOnlyWithoutTheFixedFunctionShader)
{
   ASSERT_TRUE(ShaderManager::init());
   // The filter drops the count rows and the fragment headings, which are counted separately, and
   // leaves the order in which the families start.
   const std::vector<std::string> lines = [&] {
      std::vector<std::string> out;
      for (const testSupport::ConsoleLine& line : console.lines())
         if (line.text.find("Initializing") != std::string::npos || line.text == "  > Vertex program counts:")
            out.push_back(line.text);
      return out;
   }();
   EXPECT_EQ(lines, (std::vector<std::string>{"Initializing toon shader:", "  > Initializing fixed-function toon shader.",
                                              "  > Initializing ARB per-fragment toon shader.",
                                              "  > Vertex program counts:"}));
   // One report per fragment program; with the vertex program that makes the seven programs
   // created by a start-up.
   EXPECT_EQ(console.count("  > Fragment program counts:"), 6u);
   EXPECT_TRUE(ShaderManager::isPerFragmentAvailable());
   for (U32 i = 0; i < ToonPrograms::ProgramCount; i++)
      EXPECT_NE(ARBPerFragmentToonShader::getProgramName(i), 0u) << i;
   ShaderManager::releaseAll();

   struct Case
   {
      const char* what;
      // A pointer to member names the one capability a case takes away, so a single loop can serve
      // them all.
      bool GLCapabilities::*missing;
      bool initResult;
      bool perFragment;
   };
   // The first three are needed by the fixed-function shader, so init itself fails. The last three
   // cost only the per-fragment family and init still succeeds.
   const Case cases[] = {
      {"no multitexture", &GLCapabilities::multitexture, false, false},
      {"no combine", &GLCapabilities::textureEnvCombine, false, false},
      {"no dot3", &GLCapabilities::textureEnvDot3, false, false},
      {"no vertex programs", &GLCapabilities::vertexProgram, true, false},
      {"no fragment programs", &GLCapabilities::fragmentProgram, true, false},
      {"no cube maps", &GLCapabilities::textureCubeMap, true, false},
   };
   for (const Case& c : cases)
   {
      // All capabilities are restored first, so exactly one is missing in each case and none
      // carries over from the case before.
      shaderTest::giveToonCapabilities(*caps.operator->());
      (*caps.operator->()).*c.missing = false;
      console.clear();
      EXPECT_EQ(ShaderManager::init(), c.initResult) << c.what;
      EXPECT_EQ(ShaderManager::isPerFragmentAvailable(), c.perFragment) << c.what;
      // The list must hold exactly one line, so even where the fixed-function shader cannot start
      // the message is not repeated for the second family.
      EXPECT_EQ(console.at(ConsoleLevelError), std::vector<std::string>{"  ! Missing required extension(s)."}) << c.what;
      ShaderManager::releaseAll();
   }

   // Two texture units are only reported.
   shaderTest::giveToonCapabilities(*caps.operator->());
   // Being one unit short of the three required logs an error but does not make init fail, unlike
   // a missing extension the fixed-function shader needs.
   caps->maxTextureUnits = 2;
   console.clear();
   EXPECT_TRUE(ShaderManager::init());
   EXPECT_EQ(console.at(ConsoleLevelError), std::vector<std::string>{"  ! Not enough texture units, 3 required."});
}

TEST_F(RecordedShaderTest, AFailedProgramLeavesTheFixedFunctionShader)
{
   // The preset answer applies to whichever program is loaded first, so the build fails at its
   // very first step.
   GLRecorder::setIntegers(GL_PROGRAM_ERROR_POSITION_ARB, {3});
   EXPECT_TRUE(ShaderManager::init());
   EXPECT_FALSE(ShaderManager::isPerFragmentAvailable());
   EXPECT_EQ(ShaderManager::getShadingModeHint(), 0);
   // Only the vertex program was tried, and its name went again.
   EXPECT_EQ(GLRecorder::count("glGenProgramsARB"), 1u);
   // One name made and one deleted, instead of seven made, shows that building stops at the first
   // failure and leaves nothing behind.
   EXPECT_EQ(GLRecorder::count("glDeleteProgramsARB"), 1u);
   // Materials made now never draw per-fragment.
   Shader* shader = ShaderManager::createToonShader();
   // The cast result is checked before the static_cast below relies on the type.
   ASSERT_NE(dynamic_cast<ToonShader*>(shader), nullptr);
   EXPECT_EQ(static_cast<ToonShader*>(shader)->getPerFragment(), nullptr);
   // createToonShader hands over ownership, so the caller deletes the shader.
   delete shader;
}

TEST_F(RecordedShaderTest, AVideoModeChangeRebuildsThePrograms)
{
   // Other listeners may already be registered, so the checks compare with this starting count and
   // not with fixed numbers.
   const U32 listeners = GLResourceListeners::getCount();
   ASSERT_TRUE(ShaderManager::init());
   EXPECT_EQ(GLResourceListeners::getCount(), listeners + 1);
   ASSERT_EQ(GLRecorder::count("glGenProgramsARB"), 7u);

   // Before the context goes the programs are released ...
   GLRecorder::clear();
   PlanarShadowShader::setPolygonOffset(0, -100);
   // The vendor is set only after init, so nothing but the rebuild can react to it.
   GLRecorder::setString(GL_VENDOR, "ATI Technologies Inc.");
   GLResourceListeners::notifyZombify();
   EXPECT_EQ(GLRecorder::count("glDeleteProgramsARB"), 7u);
   EXPECT_FALSE(ShaderManager::isPerFragmentAvailable());
   // A released program reads as name 0, so a stale id cannot be bound while there is no context.
   EXPECT_EQ(ARBPerFragmentToonShader::getProgramName(0), 0u);
   // ... and made again once it is back, with the vendor check run again.
   GLResourceListeners::notifyResurrect();
   // The recorder was cleared before the release, so these seven are the rebuilt programs alone.
   EXPECT_EQ(GLRecorder::count("glGenProgramsARB"), 7u);
   EXPECT_TRUE(ShaderManager::isPerFragmentAvailable());
   EXPECT_NE(ARBPerFragmentToonShader::getProgramName(6), 0u);
   // The value is no longer the -100 set before the release, which shows that the vendor check ran
   // during this rebuild.
   EXPECT_EQ(PlanarShadowShader::getPolygonOffsetUnits(), -700.0f);

   ShaderManager::releaseAll();
   // Release also takes the listener away again; otherwise a later mode change would still call
   // into a system that has been shut down.
   EXPECT_EQ(GLResourceListeners::getCount(), listeners);
   EXPECT_FALSE(ShaderManager::isPerFragmentAvailable());
}
