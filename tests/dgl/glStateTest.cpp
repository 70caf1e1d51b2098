// The GL matrix stacks, projection, viewport and window projection, checked
// through the recording GL table.
#include <gtest/gtest.h>

#include "console/console.h"
#include "dgl/glRecorder.h"
#include "dgl/glState.h"
#include "math/mMathFn.h"
#include "platformX86UNIX/platformX86UNIX.h"
#include "support/testSupport.h"

namespace
{
// Drives GLState's matrix stacks, projection, viewport and texture units, and checks both its own
// record and the GL calls it makes. A test changes some state, then compares the number of matrix
// uploads, the change counts and the order of the logged calls. In immediate mode a changed matrix
// goes to GL at once; in deferred mode it waits for flushMatrices or for the end of that mode.
// GLState, the recorder and x86UNIXState are shared by the program, so SetUp puts an 800x600
// platform, a fresh recorder and reset stacks in place, and TearDown gives the platform pointer
// and the real table back.
class GLStateTest : public ::testing::Test
{
protected:
   // Runs once, before the first fixture object and therefore before its ConsoleCapture member is
   // constructed.
   static void SetUpTestSuite() { testSupport::startConsole(); }
   void SetUp() override
   {
      saved = x86UNIXState;
      x86UNIXState = &platform;
      platform.windowWidth = 800;
      platform.windowHeight = 600;
      // Comes before the GLState calls, because those issue GL calls that need a table to land in.
      // The clear at the end drops them from the log, so each test counts from zero.
      GLRecorder::install();
      GLState::setDeferred(false);
      GLState::resetStacks();
      GLRecorder::clear();
   }
   void TearDown() override
   {
      // Must come before the restore: leaving deferred mode flushes pending matrices, and those
      // uploads have to go to the recorder and not to real GL.
      GLState::setDeferred(false);
      GLRecorder::restore();
      x86UNIXState = saved;
   }

   static size_t uploads() { return GLRecorder::count("glLoadMatrixf"); }
   static U32 modelviewSerial() { return GLState::getStackSerial(GL_MODELVIEW); }
   /// The change count of a texture stack, read by selecting its unit.
   static U32 serialOfStack(U32 stack)
   {
      const U32 unit = GLState::getActiveTextureUnit();
      // Stack numbers count on from FirstTextureStack, which is 2 here, so stack 3 selects unit 1.
      // The setter takes the GL enum, while getActiveTextureUnit gives a plain index.
      GLState::setActiveTextureUnit(GL_TEXTURE0 + stack - GLState::FirstTextureStack);
      const U32 serial = GLState::getStackSerial(GL_TEXTURE);
      GLState::setActiveTextureUnit(GL_TEXTURE0 + unit);
      // Drops the unit switches made here along with everything logged before, so call this before
      // the calls a test wants to check.
      GLRecorder::clear();
      return serial;
   }

   PlatformState platform;
   PlatformState* saved = nullptr;
   testSupport::ConsoleCapture console;
};

Matrix4F translation(F32 x, F32 y, F32 z)
{
   // Relies on a new Matrix4F being the identity. In row-major form the translation is the last
   // column, at 3, 7 and 11.
   Matrix4F m;
   m.m[3] = x;
   m.m[7] = y;
   m.m[11] = z;
   return m;
}

TEST_F(GLStateTest, UnchangedMatricesCostNoGLCall)
{
   // Each row: what a sequence of operations on the model-view stack costs.
   struct Row
   {
      const char* what;
      // A plain function pointer is enough because the lambdas below capture nothing.
      void (*run)();
      size_t uploads;
      U32 countIncrease;
   };
   // A change costs one upload, and so does a pop that brings back a different matrix: push,
   // translate, pop gives 2. With a zero translation the top never differs, so the pop is free as
   // well.
   const Row rows[] = {
      {"push, translate, pop", [] { GLState::pushMatrix(); GLState::translate(1, 2, 3); GLState::popMatrix(); }, 2, 2},
      {"push, zero translation, pop", [] { GLState::pushMatrix(); GLState::translate(0, 0, 0); GLState::popMatrix(); },
       0, 0},
      {"load of the matrix on top", [] { GLState::loadMatrix(GLState::getModelview()); }, 0, 0},
      {"load identity on identity", [] { GLState::loadIdentity(); }, 0, 0},
      {"scale by one", [] { GLState::scale(1, 1, 1); }, 0, 0},
      {"rotation about a zero axis", [] { GLState::rotate(90, 0, 0, 0); }, 0, 0},
      {"rotation", [] { GLState::rotate(90, 0, 0, 1); }, 1, 1},
      {"load of another matrix, then of it again",
       [] { GLState::loadMatrix(translation(0, 5, 0)); GLState::loadMatrix(translation(0, 5, 0)); }, 1, 1},
      {"push, pop without change", [] { GLState::pushMatrix(); GLState::popMatrix(); }, 0, 0},
   };
   for (const Row& row : rows)
   {
      // Some rows leave the top changed, such as the lone rotation, so each row starts again from
      // identity. The log is cleared after the reset because the reset uploads too.
      GLState::resetStacks();
      GLRecorder::clear();
      const U32 before = modelviewSerial();
      row.run();
      EXPECT_EQ(uploads(), row.uploads) << row.what;
      // Compares the difference, since the count goes on from row to row.
      EXPECT_EQ(modelviewSerial() - before, row.countIncrease) << row.what;
      EXPECT_EQ(GLRecorder::count("glMatrixMode"), 0u) << row.what;
   }
}

TEST_F(GLStateTest, UploadsTransposeAndProductsActFirstOnPoints)
{
   GLState::loadMatrix(translation(1, 2, 3));
   ASSERT_EQ(uploads(), 1u);
   const std::vector<F32> sent = GLRecorder::callsTo("glLoadMatrixf")[0].floats();
   // Transposing moves m[3], m[7] and m[11] to 12, 13 and 14. Without it the 1 would turn up in
   // sent[3], checked below to be 0.
   EXPECT_EQ(sent[12], 1.0f);
   EXPECT_EQ(sent[13], 2.0f);
   EXPECT_EQ(sent[14], 3.0f);
   EXPECT_EQ(sent[3], 0.0f);
   // The record keeps the engine's row-major form.
   EXPECT_EQ(GLState::getModelview().m[3], 1.0f);

   // top x scale: the scale acts first, so the translation is not scaled.
   GLState::scale(2, 2, 2);
   // The point scales to (2, 2, 2) and then moves by (1, 2, 3) to (3, 4, 5). With the translation
   // first it would be (4, 6, 8).
   const Point3F p = GLState::getModelview().mulPoint({1, 1, 1});
   EXPECT_EQ(p.x, 3.0f);
   EXPECT_EQ(p.y, 4.0f);
   EXPECT_EQ(p.z, 5.0f);

   // The GL forms take column-major matrices.
   GLState::loadMatrixGL(sent.data());
   EXPECT_EQ(GLState::getModelview().m[3], 1.0f);
   EXPECT_EQ(GLState::getModelview().m[0], 1.0f);
}

TEST_F(GLStateTest, CameraIsRecordedEvenWhenTheTopStaysTheSame)
{
   GLState::loadMatrix(translation(4, 0, 0));
   const U32 count = modelviewSerial();
   const U32 camera = GLState::getCameraMatrixSerial();
   GLRecorder::clear();
   // The identity leaves the top as it is, so the stack count stays, but the flag still records
   // that top as the camera matrix and raises the camera count.
   GLState::multMatrix(Matrix4F{}, true);
   EXPECT_EQ(modelviewSerial(), count);
   EXPECT_EQ(GLState::getCameraMatrixSerial(), camera + 1);
   EXPECT_EQ(GLState::getCameraMatrix().m[3], 4.0f);
   GLState::loadMatrix(translation(4, 0, 0), true);
   EXPECT_EQ(GLState::getCameraMatrixSerial(), camera + 2);
   EXPECT_EQ(uploads(), 0u);
}

TEST_F(GLStateTest, DeferredChangesReachGLOncePerStackAtTheFlush)
{
   const U32 before = modelviewSerial();
   GLState::setDeferred(true);
   GLState::translate(1, 0, 0);
   GLState::translate(0, 1, 0);
   GLState::scale(2, 2, 2);
   EXPECT_EQ(uploads(), 0u);
   // The record counts all three changes, although GL will see a single upload.
   EXPECT_EQ(modelviewSerial() - before, 3u);
   GLState::flushMatrices();
   ASSERT_EQ(uploads(), 1u);
   // Index 13 is the y translation. It stays 1 because the later scale acts first on points and
   // leaves the translation alone.
   EXPECT_EQ(GLRecorder::callsTo("glLoadMatrixf")[0].floats()[13], 1.0f);
   GLState::flushMatrices();
   EXPECT_EQ(uploads(), 1u) << "a second flush uploads nothing";

   // Leaving deferred mode flushes what is left.
   GLState::translate(0, 0, 1);
   GLState::setDeferred(false);
   EXPECT_EQ(uploads(), 2u);
   // Out of deferred mode an upload is immediate and needs no flush later.
   GLState::translate(0, 0, 1);
   // The translation above was the third upload; the flush must not add a fourth.
   GLState::flushMatrices();
   EXPECT_EQ(uploads(), 3u);
}

TEST_F(GLStateTest, FlushAfterDeferredModeChangesUploadsIntoTheRightMatrix)
{
   GLState::setDeferred(true);
   GLState::setMatrixMode(GL_PROJECTION);
   GLState::setOrtho(0, 800, 600, 0, 0, 1);
   GLState::setMatrixMode(GL_TEXTURE);
   GLState::translate(0.5f, 0, 0);
   GLState::setMatrixMode(GL_MODELVIEW);
   GLState::translate(1, 0, 0);
   EXPECT_EQ(GLRecorder::count("glMatrixMode"), 0u) << "deferred mode records the mode only";
   // Selects a stack other than the last one changed, so the flush has to bring GL back to this
   // mode at its end.
   GLState::setMatrixMode(GL_PROJECTION);
   GLState::flushMatrices();

   // Each upload follows a mode change to its own stack's mode, and GL ends
   // in the mode the record shows.
   EXPECT_EQ(GLRecorder::sequence({"glMatrixMode", "glLoadMatrixf"}),
             (std::vector<std::string>{"glMatrixMode", "glLoadMatrixf", "glMatrixMode", "glLoadMatrixf",
                                       "glMatrixMode", "glLoadMatrixf", "glMatrixMode"}));
   std::vector<GLenum> modes;
   for (const GLCall& call : GLRecorder::callsTo("glMatrixMode"))
      modes.push_back(call.enumArg(0));
   // The first entry is needed although the record already says projection: GL itself is still in
   // model-view, as deferred mode sent no mode change. The last entry is the return to the
   // recorded mode.
   EXPECT_EQ(modes, (std::vector<GLenum>{GL_PROJECTION, GL_MODELVIEW, GL_TEXTURE, GL_PROJECTION}));
   const std::vector<GLCall> loads = GLRecorder::callsTo("glLoadMatrixf");
   // An orthographic x scale is 2 / (right - left), here 2 / 800.
   EXPECT_EQ(loads[0].floats()[0], 2.0f / 800) << "the projection went to GL_PROJECTION";
   EXPECT_EQ(loads[1].floats()[12], 1.0f) << "the model-view translation went to GL_MODELVIEW";
   EXPECT_EQ(loads[2].floats()[12], 0.5f) << "the texture translation went to GL_TEXTURE";
   EXPECT_EQ(GLRecorder::count("glActiveTextureARB"), 0u) << "unit 0 was active throughout";
}

TEST_F(GLStateTest, TextureStacksFollowTheActiveUnit)
{
   // Both counts are read before the first unit change, because serialOfStack clears the log.
   const U32 unit1Before = serialOfStack(3);
   const U32 unit2Before = serialOfStack(4);
   GLState::setActiveTextureUnit(GL_TEXTURE2);
   GLState::setActiveTextureUnit(GL_TEXTURE2);
   EXPECT_EQ(GLRecorder::count("glActiveTextureARB"), 1u) << "re-activating costs nothing";
   GLState::setMatrixMode(GL_TEXTURE);
   // Unit 2 maps to stack 2 + 2 = 4.
   EXPECT_EQ(GLState::getSelectedStack(), 4u);
   GLState::translate(1, 0, 0);
   EXPECT_EQ(GLState::getTop(4).m[3], 1.0f);
   EXPECT_EQ(GLState::getStackSerial(GL_TEXTURE), unit2Before + 1);

   // GL's texture mode acts on the active unit; the record moves with it.
   GLState::setActiveTextureUnit(GL_TEXTURE1);
   // The unit change alone moved the selection from stack 4 to 3; the matrix mode was not set
   // again.
   EXPECT_EQ(GLState::getSelectedStack(), 3u);
   EXPECT_EQ(GLState::getStackSerial(GL_TEXTURE), unit1Before);
   GLState::translate(0, 2, 0);
   EXPECT_EQ(GLState::getTop(3).m[7], 2.0f);
   EXPECT_EQ(GLState::getTop(4).m[7], 0.0f);

   // Deferred changes to two units are flushed unit by unit, and the active unit comes back.
   GLState::setDeferred(true);
   GLState::translate(0, 0, 3);
   GLState::setActiveTextureUnit(GL_TEXTURE3);
   GLState::translate(0, 0, 4);
   GLRecorder::clear();
   GLState::flushMatrices();
   std::vector<GLenum> units;
   for (const GLCall& call : GLRecorder::callsTo("glActiveTextureARB"))
      units.push_back(call.enumArg(0));
   // Unit 3 is both the last one flushed and the active one, so no third switch is needed to come
   // back.
   EXPECT_EQ(units, (std::vector<GLenum>{GL_TEXTURE1, GL_TEXTURE3}));
   EXPECT_EQ(uploads(), 2u);
   // The texture mode was set before deferring, so GL is already in it for both uploads.
   EXPECT_EQ(GLRecorder::count("glMatrixMode"), 0u);
}

TEST_F(GLStateTest, InvalidMatrixModeSelectsTheProjectionInTheRecordAndInGL)
{
   // GL has a colour matrix mode, but GLState keeps no stack for it and falls back to the
   // projection.
   GLState::setMatrixMode(GL_COLOR);
   EXPECT_EQ(GLState::getSelectedStack(), GLState::ProjectionStack);
   ASSERT_EQ(GLRecorder::count("glMatrixMode"), 1u);
   EXPECT_EQ(GLRecorder::callsTo("glMatrixMode")[0].enumArg(0), GLenum(GL_PROJECTION));
   EXPECT_EQ(GLState::getStackSerial(GL_COLOR), GLState::getStackSerial(GL_PROJECTION));
   // One message comes from setMatrixMode and one from getStackSerial, which also falls back to
   // the projection for GL_COLOR.
   EXPECT_EQ(console.count("Invalid matrix mode."), 2u);
   EXPECT_EQ(console.at(ConsoleLevelError).size(), 2u);
   // A texture unit above 3 has no stack of its own.
   GLState::setMatrixMode(GL_MODELVIEW);
   GLState::setActiveTextureUnit(GL_TEXTURE5);
   GLState::setMatrixMode(GL_TEXTURE);
   // The mode is valid here, but unit 5 has no stack, so the same fallback applies and logs the
   // third message.
   EXPECT_EQ(GLState::getSelectedStack(), GLState::ProjectionStack);
   EXPECT_EQ(console.count("Invalid matrix mode."), 3u);
}

TEST_F(GLStateTest, PopOfTheBottomIsRefused)
{
   GLState::popMatrix();
   // The reset in SetUp leaves one matrix on each stack, so the pop has nothing to remove: the
   // depth stays 1, an error is logged and GL gets no upload.
   EXPECT_EQ(GLState::getStackDepth(GLState::ModelviewStack), 1u);
   EXPECT_TRUE(console.mentions("holds only its bottom matrix"));
   EXPECT_EQ(uploads(), 0u);
}

TEST_F(GLStateTest, ResetLoadsTheIdentityIntoEveryStackAndEndsInModelview)
{
   // Leaves an extra level, a changed top, another mode and another unit, so the reset has each of
   // them to undo.
   GLState::setMatrixMode(GL_PROJECTION);
   GLState::pushMatrix();
   GLState::translate(1, 1, 1);
   GLState::setActiveTextureUnit(GL_TEXTURE2);
   GLRecorder::clear();
   GLState::resetStacks();
   // The first two pairs load the model-view and projection stacks. Four groups of mode, unit and
   // load follow, one for each texture unit, which makes six uploads. The last two calls select
   // unit 0 and then the model-view mode.
   EXPECT_EQ(GLRecorder::sequence(),
             (std::vector<std::string>{"glMatrixMode", "glLoadMatrixf", "glMatrixMode", "glLoadMatrixf",
                                       "glMatrixMode", "glActiveTextureARB", "glLoadMatrixf", "glMatrixMode",
                                       "glActiveTextureARB", "glLoadMatrixf", "glMatrixMode", "glActiveTextureARB",
                                       "glLoadMatrixf", "glMatrixMode", "glActiveTextureARB", "glLoadMatrixf",
                                       "glActiveTextureARB", "glMatrixMode"}));
   for (const GLCall& call : GLRecorder::callsTo("glLoadMatrixf"))
      EXPECT_EQ(call.floats(), (std::vector<F32>{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}));
   EXPECT_EQ(GLRecorder::calls().back().enumArg(0), GLenum(GL_MODELVIEW));
   EXPECT_EQ(GLRecorder::calls()[GLRecorder::calls().size() - 2].enumArg(0), GLenum(GL_TEXTURE0));
   for (U32 i = 0; i < GLState::StackCount; ++i)
      EXPECT_EQ(GLState::getStackDepth(i), 1u);
   EXPECT_EQ(GLState::getSelectedStack(), GLState::ModelviewStack);
   EXPECT_EQ(GLState::getActiveTextureUnit(), 0u);
   GLRecorder::clear();
   GLState::flushMatrices();
   EXPECT_TRUE(GLRecorder::calls().empty()) << "GL already holds every top";
}

TEST_F(GLStateTest, ProjectionScalesAndViewport)
{
   GLState::setViewport({{0, 0}, {800, 600}});
   GLState::setMatrixMode(GL_PROJECTION);
   GLState::setProjection(-1, 1, -0.75f, 0.75f, 0.1f, 100, false);
   // The scale is near * viewport width / (right - left) = 0.1 * 800 / 2 = 40.
   EXPECT_FLOAT_EQ(GLState::getWorldToScreenScale(), 40.0f);
   // A radius of 2 at distance 10 covers 2 / 10 * 40 = 8 pixels.
   EXPECT_FLOAT_EQ(GLState::projectRadius(10, 2), 8.0f);
   EXPECT_FALSE(GLState::isOrtho());
   // The perspective projection ends with the axis swap: engine z is GL's y.
   const Point3F swapped = GLState::getAxisSwapMatrix()->mulPoint({1, 2, 3});
   EXPECT_EQ(swapped.x, 1.0f);
   EXPECT_EQ(swapped.y, 3.0f);
   // GL looks along negative z, so engine y, the forward axis, changes sign.
   EXPECT_EQ(swapped.z, -2.0f);
   Matrix4F frustum;
   frustum.makeFrustum(-1, 1, -0.75f, 0.75f, 0.1f, 100);
   Matrix4F expected;
   // The swap is the right-hand factor, so it acts on points before the frustum does.
   MathRoutines::multiplyMatrices(frustum, *GLState::getAxisSwapMatrix(), expected);
   for (U32 i = 0; i < 16; ++i)
      EXPECT_FLOAT_EQ(GLState::getProjection().m[i], expected.m[i]) << i;

   GLState::setOrtho(0, 400, 300, 0, -1, 1);
   EXPECT_TRUE(GLState::isOrtho());
   // An orthographic scale does not depend on the near plane: 800 pixels / 400 units = 2.
   EXPECT_FLOAT_EQ(GLState::getWorldToScreenScale(), 2.0f);
   F64 l, r, b, t, n, f;
   GLState::getProjectionParamsDouble(l, r, b, t, n, f);
   EXPECT_EQ(r, 400.0);
   // Bottom is 300 and top is 0, so y grows downward as window rows do.
   EXPECT_EQ(b, 300.0);

   // A 640x480 viewport at the top of a 600-row window.
   GLRecorder::clear();
   GLState::setViewport({{0, 0}, {640, 480}});
   ASSERT_EQ(GLRecorder::sequence(), (std::vector<std::string>{"glViewport", "glScissor", "glEnable"}));
   for (const char* function : {"glViewport", "glScissor"})
   {
      const GLCall call = GLRecorder::callsTo(function)[0];
      // GL counts rows from the bottom of the window, so the lower edge is 600 - (0 + 480) = 120.
      EXPECT_EQ(call.args, (std::vector<F64>{0, 120, 640, 480})) << function;
   }
   EXPECT_EQ(GLRecorder::callsTo("glEnable")[0].enumArg(0), GLenum(GL_SCISSOR_TEST));
   EXPECT_FLOAT_EQ(GLState::getViewportScale(), 1.0f);
   // 640 / 400 = 1.6, without a new setOrtho call.
   EXPECT_FLOAT_EQ(GLState::getWorldToScreenScale(), 1.6f) << "the ortho scale follows the new width";
   EXPECT_EQ(GLState::getViewport(), (RectI{{0, 0}, {640, 480}}));
}

TEST_F(GLStateTest, ProjectToScreenGivesWindowRowsGrowingDownward)
{
   GLState::setViewport({{0, 0}, {800, 600}});
   const F64 identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
   struct Row
   {
      Point3F point;
      F32 x, y;
   };
   // In the last row x is 800 * (0.5 + 1) / 2 = 600. Counted from the bottom, y is 600 * 1.5 / 2 =
   // 450, which is row 600 - 450 = 150 from the top.
   const Row rows[] = {
      {{0, 1, 0}, 400, 0},    // top edge
      {{0, -1, 0}, 400, 600}, // bottom edge
      {{-1, 0, 0}, 0, 300},
      {{0.5f, 0.5f, 0}, 600, 150},
   };
   for (const Row& row : rows)
   {
      Point3F out;
      EXPECT_TRUE(GLState::projectToScreen(row.point, out, identity, identity));
      EXPECT_FLOAT_EQ(out.x, row.x);
      EXPECT_FLOAT_EQ(out.y, row.y);
   }
   // Matrices passed in by the caller must be used as they are, without a query to GL.
   EXPECT_EQ(GLRecorder::count("glGetDoublev"), 0u);

   // Without matrices they are read from GL.
   GLRecorder::setDoubles(GL_MODELVIEW_MATRIX, std::vector<F64>(identity, identity + 16));
   GLRecorder::setDoubles(GL_PROJECTION_MATRIX, std::vector<F64>(identity, identity + 16));
   Point3F out;
   EXPECT_TRUE(GLState::projectToScreen({0, 1, 0}, out));
   EXPECT_FLOAT_EQ(out.y, 0.0f);
   // One query for each of the two matrices.
   EXPECT_EQ(GLRecorder::count("glGetDoublev"), 2u);

   F64 modelview[16], projection[16];
   S32 viewport[4];
   GLState::getGLMatrices(modelview, projection, viewport);
   // The viewport starts at row 600 with height -600, so GLU's formula gives 600 - 600 * (y + 1) /
   // 2: y = 1 lands on row 0 and y = -1 on row 600.
   EXPECT_EQ(std::vector<S32>(viewport, viewport + 4), (std::vector<S32>{0, 600, 800, -600}));
}
} // namespace
