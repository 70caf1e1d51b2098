// The GL dispatch seam: the recording table logs calls and answers queries;
// the real table is safe to call before any context exists.
#include <gtest/gtest.h>

#include "dgl/glDispatch.h"
#include "dgl/glRecorder.h"

namespace
{
// Checks the GL entry points behind GL::, whose table can be switched between a recorder and real
// GL. The recorder tests put the recorder in place, call through GL::, and read the log or the
// canned answers back through GLRecorder's static functions. The log, the answers and gGLDispatch
// are shared by the whole program, so each of these tests begins with a fresh recorder. The two
// GLDispatchTest cases install no recorder: one calls the real table without a context, the other
// changes the shared gGLCapabilities and sets them back.
TEST(GLRecorderTest, LogsEveryCallWithItsArgumentsAndPointedBytes)
{
   ScopedGLRecorder recorder;
   GL::BindTexture(GL_TEXTURE_2D, 7);
   const GLfloat matrix[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
   GL::LoadMatrixf(matrix);
   // 3x2 RGB: 18 bytes go to GL, unpack alignment 1.
   std::vector<U8> pixels(18);
   for (size_t i = 0; i < pixels.size(); ++i)
      pixels[i] = U8(i * 3);
   // A row is 3 pixels of 3 bytes, so two tight rows take 2 x 9 = 18 bytes. Rows padded to 4 bytes
   // would start 12 bytes apart and the copy would need 21, more than the vector holds.
   GL::TexImage2D(GL_TEXTURE_2D, 0, GL_RGB8, 3, 2, 0, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
   GL::TexImage2D(GL_TEXTURE_2D, 1, GL_RGB8, 1, 1, 0, GL_RGB, GL_UNSIGNED_BYTE, nullptr);
   const U8 dxt[8] = {1, 2, 3, 4, 5, 6, 7, 8};
   // DXT1 packs a 4x4 block into 8 bytes, so this image is one block and the size argument is 8.
   GL::CompressedTexImage2DARB(GL_TEXTURE_2D, 0, GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, 4, 4, 0, 8, dxt);

   // An ASSERT, because the indexing below needs these entries to exist.
   ASSERT_EQ(GLRecorder::calls().size(), 5u);
   EXPECT_EQ(GLRecorder::sequence(), (std::vector<std::string>{"glBindTexture", "glLoadMatrixf", "glTexImage2D",
                                                               "glTexImage2D", "glCompressedTexImage2DARB"}));
   const GLCall& bind = GLRecorder::calls()[0];
   EXPECT_EQ(bind.enumArg(0), GLenum(GL_TEXTURE_2D));
   EXPECT_EQ(bind.intArg(1), 7);
   EXPECT_EQ(GLRecorder::calls()[1].floats(), std::vector<F32>(matrix, matrix + 16));

   const std::vector<GLCall> uploads = GLRecorder::callsTo("glTexImage2D");
   ASSERT_EQ(uploads.size(), 2u);
   // The pixel pointer takes one of the nine argument slots, although its bytes are kept apart in
   // data.
   EXPECT_EQ(uploads[0].args.size(), 9u);
   EXPECT_EQ(uploads[0].intArg(3), 3);
   EXPECT_EQ(uploads[0].data, pixels);
   EXPECT_TRUE(uploads[1].data.empty()) << "a null pointer hands over nothing";
   EXPECT_EQ(GLRecorder::callsTo("glCompressedTexImage2DARB")[0].data, std::vector<U8>(dxt, dxt + 8));
   EXPECT_EQ(GLRecorder::count("glTexImage2D"), 2u);
   EXPECT_EQ(GLRecorder::count("glDrawArrays"), 0u);
   // The filtered form drops the other calls and keeps the order of those named.
   EXPECT_EQ(GLRecorder::sequence({"glBindTexture", "glCompressedTexImage2DARB"}),
             (std::vector<std::string>{"glBindTexture", "glCompressedTexImage2DARB"}));

   GLRecorder::clear();
   EXPECT_TRUE(GLRecorder::calls().empty());
}

TEST(GLRecorderTest, AnswersQueriesWithCannedValues)
{
   ScopedGLRecorder recorder;
   GLuint names[3] = {};
   GL::GenTextures(3, names);
   EXPECT_EQ(std::vector<GLuint>(names, names + 3), (std::vector<GLuint>{1, 2, 3}));
   GL::GenTextures(1, names);
   EXPECT_EQ(names[0], 4u) << "names keep counting";
   // The log must hold its own copy of the names: names[0] has been overwritten with 4 by now.
   EXPECT_EQ(GLRecorder::callsTo("glGenTextures")[0].names(), (std::vector<GLuint>{1, 2, 3}));

   // Starts as GL_FALSE so that the GL_TRUE below can only come from the call.
   GLboolean resident = GL_FALSE;
   EXPECT_EQ(GL::AreTexturesResident(1, names, &resident), GL_TRUE);
   EXPECT_EQ(resident, GL_TRUE);
   GLRecorder::setResident(false);
   EXPECT_EQ(GL::AreTexturesResident(1, names, &resident), GL_FALSE);
   EXPECT_EQ(resident, GL_FALSE);

   GLRecorder::setIntegers(GL_TEXTURE_MIN_FILTER, {GL_LINEAR});
   GLRecorder::setDoubles(GL_MODELVIEW_MATRIX, std::vector<GLdouble>(16, 2.5));
   GLRecorder::setString(GL_VENDOR, "Recorder");
   // Neither variable starts with a value the recorder was given, so a write can be told from no
   // write.
   GLint filter = -1, untouched = -1;
   GL::GetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &filter);
   GL::GetIntegerv(GL_MAX_LIGHTS, &untouched);
   GLdouble modelview[16] = {};
   GL::GetDoublev(GL_MODELVIEW_MATRIX, modelview);
   EXPECT_EQ(filter, GL_LINEAR);
   EXPECT_EQ(untouched, -1) << "a name never given writes nothing";
   EXPECT_EQ(modelview[15], 2.5);
   EXPECT_STREQ(reinterpret_cast<const char*>(GL::GetString(GL_VENDOR)), "Recorder");
   EXPECT_STREQ(reinterpret_cast<const char*>(GL::GetString(GL_RENDERER)), "");
   EXPECT_EQ(GL::GetError(), GLenum(GL_NO_ERROR));

   // GLU's projection computes as it would with a context.
   const GLdouble identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
   const GLint viewport[4] = {0, 0, 100, 50};
   GLdouble x = 0, y = 0, z = 0;
   // GLU maps -1..1 onto the viewport: x = 100 * (0.5 + 1) / 2 = 75, y = 50 * (-0.5 + 1) / 2 =
   // 12.5, and depth 0 becomes (0 + 1) / 2 = 0.5.
   EXPECT_EQ(GL::GluProject(0.5, -0.5, 0, identity, identity, viewport, &x, &y, &z), GL_TRUE);
   EXPECT_DOUBLE_EQ(x, 75.0);
   EXPECT_DOUBLE_EQ(y, 12.5);
   EXPECT_DOUBLE_EQ(z, 0.5);
}

TEST(GLRecorderTest, InstallStartsFreshAndRestorePutsTheRealTableBack)
{
   GLRecorder::install();
   GLRecorder::setResident(false);
   GLuint name = 0;
   GL::GenTextures(1, &name);
   // A second install without a restore must reset the log, the name counter and the residency
   // answer; the checks below take them in that order.
   GLRecorder::install();
   EXPECT_TRUE(GLRecorder::calls().empty());
   GL::GenTextures(1, &name);
   EXPECT_EQ(name, 1u);
   GLboolean resident = GL_FALSE;
   EXPECT_EQ(GL::AreTexturesResident(1, &name, &resident), GL_TRUE);
   GLRecorder::restore();
   EXPECT_FALSE(GLRecorder::isInstalled());
   // The two calls are glGenTextures and glAreTexturesResident, both made since the second
   // install.
   EXPECT_EQ(GLRecorder::calls().size(), 2u) << "the log stays readable";
   EXPECT_EQ(gGLDispatch.BindTexture, GLDispatch::real().BindTexture);
   EXPECT_EQ(gGLDispatch.ActiveTextureARB, GLDispatch::real().ActiveTextureARB);
   // Calls after restore are not logged.
   GL::ActiveTextureARB(GL_TEXTURE1);
   EXPECT_EQ(GLRecorder::calls().size(), 2u);
}

TEST(GLDispatchTest, ExtensionEntriesDoNothingBeforeAContextLoadsThem)
{
   // No context exists in this program, so GLEW never loaded its pointers.
   ASSERT_EQ(glActiveTextureARB, nullptr);
   // No result is compared in this test: a jump through the null extension pointer would crash it.
   GL::ActiveTextureARB(GL_TEXTURE1);
   GL::CompressedTexImage2DARB(GL_TEXTURE_2D, 0, GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, 4, 4, 0, 8, nullptr);
   GL::ColorTableEXT(GL_TEXTURE_2D, GL_RGB, 256, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
}

TEST(GLDispatchTest, CapabilityOverridesEndWithTheirScope)
{
   gGLCapabilities.textureEdgeClamp = true;
   gGLCapabilities.maxAnisotropy = 4.0f;
   {
      ScopedGLCapabilities caps;
      // Writing through caps changes the shared gGLCapabilities itself, as the check before the
      // end of the scope shows.
      caps->textureEdgeClamp = false;
      caps->maxAnisotropy = 16.0f;
      EXPECT_FALSE(gGLCapabilities.textureEdgeClamp);
   }
   EXPECT_TRUE(gGLCapabilities.textureEdgeClamp);
   EXPECT_EQ(gGLCapabilities.maxAnisotropy, 4.0f);
   // Puts the defaults back, since the values set at the top of this test would otherwise reach
   // later tests.
   gGLCapabilities = GLCapabilities{};
}
} // namespace
