// RenderTexture over the recording GL table: texture sizes, the copy from the
// back buffer, mode changes, backdrops, control captures and the lists.
#include "textureTestSupport.h"

#include "dgl/renderTexture.h"
#include "platformX86UNIX/platformX86UNIX.h"

using namespace textureTest;

namespace
{
// Checks RenderTexture against a GL table that records calls, so the tests can compare their order
// and arguments without a window. The fixture puts a platform state of 1024x768 in place, because
// the window height turns a region measured from the top into GL rows counted from the bottom. For
// control captures the tests swap the service functions for lambdas that log into gHooks. The
// frame, pending and capture lists are shared by all RenderTexture objects, so the last test
// watches what happens when a member is destroyed.
class RenderTextureTest : public TextureTest
{
protected:
   void SetUp() override
   {
      TextureTest::SetUp();
      // The platform state is a global pointer; the old one is kept so that TearDown can put it
      // back.
      saved = x86UNIXState;
      x86UNIXState = &platform;
      platform.windowHeight = 768;
      platform.windowWidth = 1024;
   }
   void TearDown() override
   {
      // The services are shared by the whole class, so hooks left in place would run in later
      // tests.
      RenderTexture::services() = RenderTextureServices{};
      x86UNIXState = saved;
      TextureTest::TearDown();
   }
   PlatformState platform;
   PlatformState* saved = nullptr;
};

TEST_F(RenderTextureTest, TheTextureIsMadeOnceAndKeptWhileRegionsFit)
{
   RenderTexture target;
   EXPECT_FALSE(target.isActive());
   EXPECT_TRUE(target.getTexture().isNull());

   struct Row
   {
      S32 width, height;
      bool sameTexture;
      U32 texWidth, texHeight;
   };
   // Sides go up to the next power of two: 300x200 needs 512x256, and 500x250 still fits that. 600
   // is wider than 512 and forces a new 1024x256 texture, which the last row keeps.
   const Row rows[] = {
      {300, 200, false, 512, 256},
      {500, 250, true, 512, 256},
      {600, 200, false, 1024, 256},
      {600, 200, true, 1024, 256},
   };
   // The recording GL table never gives a texture name out twice, so the name
   // tells textures apart (a freed texture's address can come back).
   U32 previous = 0;
   for (const Row& row : rows)
   {
      target.setRegion({{10, 20}, {row.width, row.height}});
      TextureObject* texture = target.getTexture().getObject();
      ASSERT_NE(texture, nullptr);
      // The first row has no earlier texture to compare with, and 0 marks that.
      if (previous)
         EXPECT_EQ(texture->glName == previous, row.sameTexture) << row.width << "x" << row.height;
      previous = texture->glName;
      EXPECT_EQ(texture->texWidth, row.texWidth);
      EXPECT_EQ(texture->texHeight, row.texHeight);
      EXPECT_EQ(texture->bitmapWidth, U32(row.width));
      EXPECT_EQ(texture->bitmapHeight, U32(row.height));
      // The extents are the part of the texture in use: 300 / 512 is about 0.586 and 200 / 256 is
      // about 0.781. They follow the region even where the texture is kept.
      EXPECT_FLOAT_EQ(target.getExtentU(), F32(row.width) / F32(row.texWidth));
      EXPECT_FLOAT_EQ(target.getExtentV(), F32(row.height) / F32(row.texHeight));
      EXPECT_EQ(texture->type, TextureType::Bitmap);
      EXPECT_TRUE(texture->clamp);
      EXPECT_EQ(texture->name, nullptr);
   }
   EXPECT_TRUE(target.isActive());
   EXPECT_EQ(TextureManager::getTextureCount(), 1u) << "replaced textures are freed";
}

TEST_F(RenderTextureTest, CopiesTheRegionFromTheBottomOfTheWindow)
{
   RenderTexture target;
   target.copyFromScreen();
   EXPECT_TRUE(GLRecorder::calls().empty()) << "inactive: nothing to copy";

   target.setRegion({{40, 100}, {300, 200}});
   // 768 - (100 + 200) = 468, the region's lower edge counted from the bottom of the window.
   EXPECT_EQ(target.getBottom(), 468);
   GLRecorder::clear();
   target.copyFromScreen();
   // The back buffer has to be chosen and the texture bound before the copy, as
   // glCopyTexSubImage2D works on whatever is current.
   EXPECT_EQ(GLRecorder::sequence(), (std::vector<std::string>{"glReadBuffer", "glBindTexture", "glCopyTexSubImage2D"}));
   EXPECT_EQ(GLRecorder::calls()[0].enumArg(0), GLenum(GL_BACK));
   EXPECT_EQ(GLRecorder::calls()[1].args, (std::vector<F64>{GL_TEXTURE_2D, F64(target.getTexture()->glName)}));
   // After target, level and a zero offset come the source corner 40, 468 and the region's
   // 300x200, not the 512x256 of the texture.
   EXPECT_EQ(GLRecorder::calls()[2].args, (std::vector<F64>{GL_TEXTURE_2D, 0, 0, 0, 40, 468, 300, 200}));

   // Small textures bind the second name.
   TextureManager::setSmallTexturesActive(true);
   // An invented name, different from glName, shows which of the two gets bound.
   target.getTexture()->smallGLName = 77;
   GLRecorder::clear();
   target.copyFromScreen();
   EXPECT_EQ(GLRecorder::calls()[1].intArg(1), 77);
   // Restored so that the invented name does not reach the code that frees the texture.
   target.getTexture()->smallGLName = target.getTexture()->glName;
   TextureManager::setSmallTexturesActive(false);

   // A move of the same size keeps everything but the position.
   target.setRegion({{0, 0}, {300, 200}});
   // 768 - (0 + 200) = 568.
   EXPECT_EQ(target.getBottom(), 568);
   EXPECT_EQ(target.getLeft(), 0);
}

TEST_F(RenderTextureTest, AModeChangeGivesAFreshTextureOfTheRememberedSize)
{
   RenderTexture idle;
   RenderTexture target({{0, 0}, {300, 200}});
   // The name is noted now because the zombify below takes the texture away.
   const U32 before = target.getTexture()->glName;
   TextureManager::zombify();
   EXPECT_TRUE(target.getTexture().isNull());
   EXPECT_EQ(TextureManager::getTextureCount(), 0u);
   // The object still knows its 300x200 region and makes a 512x256 texture for it again, without a
   // new setRegion.
   TextureManager::resurrect();
   ASSERT_FALSE(target.getTexture().isNull());
   EXPECT_NE(target.getTexture()->glName, before);
   EXPECT_EQ(target.getTexture()->texWidth, 512u);
   EXPECT_EQ(target.getTexture()->texHeight, 256u);
   EXPECT_EQ(target.getTexture()->bitmapWidth, 300u);
   EXPECT_TRUE(idle.getTexture().isNull()) << "an object without a region gets no texture";
   EXPECT_EQ(TextureManager::getTextureCount(), 1u);
}

struct HookLog
{
   std::vector<std::string> calls;
   RectI lastClip;
   RectI lastDraw;
   TextureObject* drawn = nullptr;
} gHooks;

TEST_F(RenderTextureTest, CapturingAControlKeepsTheScreenAsItWas)
{
   gHooks = HookLog{};
   RenderTextureServices& s = RenderTexture::services();
   s.clearModulationColor = [] { gHooks.calls.push_back("clearModulationColor"); };
   s.drawBitmapStretch = [](TextureObject* texture, const RectI& rect) {
      gHooks.calls.push_back("drawBitmapStretch");
      gHooks.drawn = texture;
      gHooks.lastDraw = rect;
   };
   s.setClipRect = [](const RectI& rect) {
      gHooks.calls.push_back("setClipRect");
      gHooks.lastClip = rect;
   };
   s.getControlBounds = [](GuiControl*, Point2F& position, Point2F& extent) {
      // Fractions test the rounding: the position goes down to 10, 20 and the width 99.1 up to
      // 100, so the region has whole pixels.
      position = {10.7f, 20.2f};
      extent = {99.1f, 50.0f};
      return true;
   };
   s.renderControl = [](GuiControl*) {
      // Noting the number of copies made so far places the render call among the GL calls, which
      // are logged elsewhere.
      gHooks.calls.push_back("render, after " + std::to_string(GLRecorder::count("glCopyTexSubImage2D")) + " copies");
   };

   GuiControl* control = reinterpret_cast<GuiControl*>(&gHooks);
   RenderTexture target;
   // With a backdrop there are two copies: the screen behind the control before it renders, and
   // the rendered control after it. The backdrop is then drawn back over the same region.
   target.captureControl(control, true);
   EXPECT_EQ(gHooks.calls, (std::vector<std::string>{"setClipRect", "render, after 1 copies", "setClipRect",
                                                     "clearModulationColor", "drawBitmapStretch"}))
      << "the backdrop is copied before the control renders";
   EXPECT_EQ(GLRecorder::count("glCopyTexSubImage2D"), 2u);
   const RectI region = {{10, 20}, {100, 50}};
   EXPECT_EQ(gHooks.lastClip, region);
   EXPECT_EQ(gHooks.lastDraw, region);
   ASSERT_NE(target.getBackdrop(), nullptr);
   // What goes back to the screen is the backdrop's texture, not the capture's own.
   EXPECT_EQ(gHooks.drawn, target.getBackdrop()->getTexture().getObject());
   EXPECT_EQ(target.getRegionWidth(), 100) << "the size is rounded up";
   EXPECT_EQ(target.getRegionHeight(), 50) << "a whole size stays";

   // The stored control is used without one given; without backdrop the screen is left as drawn.
   gHooks.calls.clear();
   target.captureControl();
   // The count still stands at the 2 copies of the first capture, so no backdrop was copied before
   // this render.
   EXPECT_EQ(gHooks.calls, (std::vector<std::string>{"setClipRect", "render, after 2 copies"}));

   // No control at all: nothing happens.
   RenderTexture empty;
   gHooks.calls.clear();
   empty.captureControl();
   EXPECT_TRUE(gHooks.calls.empty());
}

TEST_F(RenderTextureTest, ListsCopyTheirMembersAndForgetDestroyedOnes)
{
   RenderTexture inactive;
   RenderTexture framed({{0, 0}, {16, 16}});
   // On the heap, so that it can be destroyed while it is still in two lists.
   RenderTexture* gone = new RenderTexture({{0, 0}, {8, 8}});
   inactive.addToFrameList();
   framed.addToFrameList();
   // The second add must not lead to a second copy in each frame.
   framed.addToFrameList();
   gone->addToFrameList();
   gone->addToPendingList();
   framed.addToPendingList();
   delete gone;

   GLRecorder::clear();
   RenderTexture::copyAllFromScreen();
   // Of the frame list, the inactive object is skipped and the deleted one is gone, which leaves
   // one copy for framed.
   EXPECT_EQ(GLRecorder::count("glCopyTexSubImage2D"), 1u) << "the active member, once";
   RenderTexture::copyPendingFromScreen();
   EXPECT_EQ(GLRecorder::count("glCopyTexSubImage2D"), 2u);
   RenderTexture::copyPendingFromScreen();
   EXPECT_EQ(GLRecorder::count("glCopyTexSubImage2D"), 2u) << "the one-shot list was emptied";
   // One removal is enough although framed was added twice.
   framed.removeFromFrameList();
   RenderTexture::copyAllFromScreen();
   EXPECT_EQ(GLRecorder::count("glCopyTexSubImage2D"), 2u);

   // The control-capture list.
   gHooks = HookLog{};
   // Only the bounds are hooked here; the other services keep their defaults.
   RenderTexture::services().getControlBounds = [](GuiControl*, Point2F& position, Point2F& extent) {
      position = {0, 0};
      extent = {4, 4};
      return true;
   };
   GuiControl* control = reinterpret_cast<GuiControl*>(&gHooks);
   // Constructing from a control also puts the object in the capture list, so no separate call is
   // needed.
   RenderTexture* capturing = new RenderTexture(control);
   GLRecorder::clear();
   RenderTexture::captureAllControls();
   EXPECT_EQ(GLRecorder::count("glCopyTexSubImage2D"), 1u);
   capturing->removeControlCapture();
   RenderTexture::captureAllControls();
   EXPECT_EQ(GLRecorder::count("glCopyTexSubImage2D"), 1u);
   // Put back in the list so that the delete has an entry to take out; the unchanged count then
   // shows that it did.
   capturing->setControlCapture(control);
   delete capturing;
   RenderTexture::captureAllControls();
   EXPECT_EQ(GLRecorder::count("glCopyTexSubImage2D"), 1u);
}
} // namespace
