// Textures, matrices and render textures on a real GL context: Mesa's
// software OpenGL under a private Xvfb, read back from the driver.
#include "textureTestSupport.h"

#include <algorithm>

#include "console/console.h"
#include "dgl/glResourceListeners.h"
#include "dgl/glState.h"
#include "dgl/renderTexture.h"
#include "game/demoGame.h"
#include "platform/platformFile.h"
// Last: it brings Xlib and its macros.
#include "platform/displayTestSupport.h"

using namespace textureTest;

namespace
{
// Runs the texture code on a real driver and checks it by reading state and pixels back, which
// shows errors that a list of recorded calls cannot. Each test opens a window and then creates the
// texture manager, because textures need a GL context; TearDown shuts the manager down while the
// window member still exists. The static helpers take a finished texture and query or draw it with
// direct GL calls, binding 0 again afterwards. The last two tests start from the script console
// and the video device and follow a flush and a mode change through to the pixels.
class TextureDisplayTest : public ::testing::Test
{
protected:
   static void SetUpTestSuite()
   {
      // The console and the bitmap types are set up once for the whole suite; windows and textures
      // are made anew for each test.
      testSupport::startConsole();
      registerTestBitmapTypes();
   }
   void SetUp() override
   {
      REQUIRE_XVFB();
      ASSERT_TRUE(window.open("Texture Test")) << SDL_GetError();
      TextureManager::create();
   }
   void TearDown() override { TextureManager::shutdown(); }

   static GLint parameter(const TextureObject* texture, GLenum pname)
   {
      // A failed query leaves the variable alone, so -1 would show up as a mismatch in the
      // comparison.
      GLint value = -1;
      GL::BindTexture(texture->glTarget, texture->glName);
      GL::GetTexParameteriv(texture->glTarget, pname, &value);
      GL::BindTexture(texture->glTarget, 0);
      return value;
   }

   /// Level 0 of a 2D texture (or one cube face) read back as RGBA bytes.
   static std::vector<U8> readBack(const TextureObject* texture, GLenum target = GL_TEXTURE_2D)
   {
      // Four bytes a pixel also make each row a multiple of 4, so GL's default pack alignment adds
      // no padding.
      std::vector<U8> pixels(size_t(texture->texWidth) * texture->texHeight * 4);
      // The two targets differ for a cube map: it is bound as a whole under its own target, while
      // the image is fetched by face.
      GL::BindTexture(texture->glTarget, texture->glName);
      GL::GetTexImage(target, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
      GL::BindTexture(texture->glTarget, 0);
      return pixels;
   }

   /// Draws the texture over the whole 800x600 window and reads the middle pixel.
   static ColorI drawAndReadMiddle(const TextureObject* texture)
   {
      GLState::setViewport({{0, 0}, {800, 600}});
      GLState::setMatrixMode(GL_PROJECTION);
      // Bottom 600 and top 0 make y run downwards, so vertex coordinates are window pixels from
      // the top left.
      GLState::setOrtho(0, 800, 600, 0, -1, 1);
      GLState::setMatrixMode(GL_MODELVIEW);
      GLState::loadIdentity();
      GL::ClearColor(0, 0, 0, 1);
      GL::Clear(GL_COLOR_BUFFER_BIT);
      GL::Enable(GL_TEXTURE_2D);
      GL::BindTexture(GL_TEXTURE_2D, texture->glName);
      // White leaves the texture's colours unchanged when GL multiplies the two.
      GL::Color4ub(255, 255, 255, 255);
      GL::Begin(GL_QUADS);
      GL::TexCoord2f(0, 0);
      GL::Vertex2f(0, 0);
      GL::TexCoord2f(1, 0);
      GL::Vertex2f(800, 0);
      GL::TexCoord2f(1, 1);
      GL::Vertex2f(800, 600);
      GL::TexCoord2f(0, 1);
      GL::Vertex2f(0, 600);
      GL::End();
      GL::BindTexture(GL_TEXTURE_2D, 0);
      GL::Disable(GL_TEXTURE_2D);
      U8 pixel[4] = {};
      // The picture is read from the back buffer, where it was drawn, so no swap is needed first.
      GL::ReadBuffer(GL_BACK);
      GL::ReadPixels(400, 300, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
      return {pixel[0], pixel[1], pixel[2], pixel[3]};
   }

   videoTest::GameWindow window;
   testSupport::ConsoleCapture console;
};

TEST_F(TextureDisplayTest, MatricesAndTheViewportReachTheDriver)
{
   // The device reset the stacks after setting the mode: GL holds identities in model-view mode.
   GLint mode = 0;
   GL::GetIntegerv(GL_MATRIX_MODE, &mode);
   EXPECT_EQ(mode, GL_MODELVIEW);
   GLState::pushMatrix();
   GLState::translate(1, 2, 3);
   GLState::scale(2, 2, 2);
   GLdouble m[16] = {};
   GL::GetDoublev(GL_MODELVIEW_MATRIX, m);
   // GL stores matrices by column, so elements 12 to 14 hold the translation. It stays 1, 2, 3
   // because the translation was applied before the scale; the other order would have doubled it.
   EXPECT_EQ(m[0], 2.0);
   EXPECT_EQ(m[12], 1.0);
   EXPECT_EQ(m[13], 2.0);
   EXPECT_EQ(m[14], 3.0);
   GLState::popMatrix();
   GL::GetDoublev(GL_MODELVIEW_MATRIX, m);
   // An offset of 0 shows that the pop brought back the matrix from before the translation.
   EXPECT_EQ(m[12], 0.0);

   GLState::setViewport({{0, 0}, {640, 480}});
   GLint viewport[4] = {};
   GL::GetIntegerv(GL_VIEWPORT, viewport);
   // The window is 600 high and the viewport sits at its top, so GL's lower edge is 600 - 480 =
   // 120.
   EXPECT_EQ(std::vector<GLint>(viewport, viewport + 4), (std::vector<GLint>{0, 120, 640, 480}));
   // glClear ignores the viewport and is limited only by the scissor box, so the scissor test has
   // to be on as well.
   EXPECT_EQ(GL::IsEnabled(GL_SCISSOR_TEST), GL_TRUE);

   // Deferred changes to the projection and a texture matrix land in their own matrices.
   GLState::setDeferred(true);
   GLState::setMatrixMode(GL_PROJECTION);
   GLState::setOrtho(0, 640, 480, 0, -1, 1);
   GLState::setMatrixMode(GL_TEXTURE);
   GLState::translate(0.25f, 0, 0);
   GLState::setMatrixMode(GL_MODELVIEW);
   // Leaving deferred mode has to bring the driver up to date, since the queries below go straight
   // to GL.
   GLState::setDeferred(false);
   GL::GetDoublev(GL_PROJECTION_MATRIX, m);
   // An orthographic width of 640 maps to GL's range of 2, so the first element is 2 / 640.
   EXPECT_FLOAT_EQ(F32(m[0]), 2.0f / 640);
   GL::GetDoublev(GL_TEXTURE_MATRIX, m);
   EXPECT_FLOAT_EQ(F32(m[12]), 0.25f);
   GL::GetDoublev(GL_MODELVIEW_MATRIX, m);
   // The shift made in texture mode must not end up in the model-view matrix, even though that
   // mode was current when deferring ended.
   EXPECT_EQ(m[12], 0.0);
   GL::GetIntegerv(GL_MATRIX_MODE, &mode);
   EXPECT_EQ(mode, GL_MODELVIEW);
   // Back to identity, so that the quarter shift does not move texture coordinates drawn later.
   GLState::setMatrixMode(GL_TEXTURE);
   GLState::loadIdentity();
   GLState::setMatrixMode(GL_MODELVIEW);
}

TEST_F(TextureDisplayTest, FilterAndWrapStateReadBack)
{
   ScopedGLCapabilities caps;
   struct Row
   {
      const char* what;
      TextureType type;
      bool levels;
      bool nearest;
      bool clamp;
      bool edgeClamp;
      GLint minification, magnification, wrap;
   };
   // The type decides about mipmap filters: a bitmap gets plain GL_LINEAR although it has levels,
   // while a mesh gets a mipmap filter although its bitmap came without them. Without edge clamp
   // support, clamping falls back to GL_CLAMP.
   const Row rows[] = {
      {"bitmap with levels", TextureType::Bitmap, true, false, false, true, GL_LINEAR, GL_LINEAR, GL_REPEAT},
      {"mesh", TextureType::Mesh, false, false, false, true, GL_LINEAR_MIPMAP_NEAREST, GL_LINEAR, GL_REPEAT},
      {"mesh, nearest", TextureType::Mesh, false, true, false, true, GL_NEAREST_MIPMAP_NEAREST, GL_NEAREST, GL_REPEAT},
      {"bitmap, nearest, clamped", TextureType::Bitmap, false, true, true, true, GL_NEAREST, GL_NEAREST,
       GL_CLAMP_TO_EDGE},
      {"clamped without edge clamp", TextureType::Bitmap, false, false, true, false, GL_LINEAR, GL_LINEAR, GL_CLAMP},
   };
   for (const Row& row : rows)
   {
      // Set before the texture is made, because the wrap mode depends on it.
      caps->textureEdgeClamp = row.edgeClamp;
      TextureRef texture(nullptr, makeBitmap(16, 16, TextureFormat::RGB, 9, row.levels), row.type, row.clamp);
      texture.setFilterNearest(row.nearest);
      // Mipmaps are asked for in each row, so the rows without a mipmap filter owe that to their
      // type.
      texture.setUseMipmaps(true);
      EXPECT_EQ(parameter(texture.getObject(), GL_TEXTURE_MIN_FILTER), row.minification) << row.what;
      EXPECT_EQ(parameter(texture.getObject(), GL_TEXTURE_MAG_FILTER), row.magnification) << row.what;
      // All three axes are checked, including R, which a 2D texture does not use for drawing.
      for (GLenum axis : {GL_TEXTURE_WRAP_S, GL_TEXTURE_WRAP_T, GL_TEXTURE_WRAP_R})
         EXPECT_EQ(parameter(texture.getObject(), axis), row.wrap) << row.what;
      EXPECT_EQ(GL::GetError(), GLenum(GL_NO_ERROR)) << row.what;
   }
}

TEST_F(TextureDisplayTest, EveryFormatUploadsItsPixels)
{
   ScopedGLCapabilities caps;
   // With paletted textures off, the palettized bitmap at the end has to be turned into plain
   // colours before the upload.
   caps->palettedTexture = false;
   // Each row: a 2x2 bitmap of one format filled with one pixel, and what GL
   // gives back of it in a format that keeps every channel it holds.
   struct Row
   {
      TextureFormat format;
      std::vector<U8> pixel;
      GLenum readFormat;
      std::vector<U8> read;
   };
   // BGR bytes 10, 20, 30 come back as 30, 20, 10 because the read is in RGBA order, and a format
   // without alpha reads 255 there. The bytes 3F F8 are the word F83F with the low byte first, in
   // bits 11111 00000 11111 1; a full 5-bit channel of 31 reads back as 255.
   const Row rows[] = {
      {TextureFormat::RGB, {10, 20, 30}, GL_RGBA, {10, 20, 30, 255}},
      {TextureFormat::RGBA, {10, 20, 30, 40}, GL_RGBA, {10, 20, 30, 40}},
      {TextureFormat::BGR, {10, 20, 30}, GL_RGBA, {30, 20, 10, 255}},
      {TextureFormat::BGRA, {10, 20, 30, 40}, GL_RGBA, {30, 20, 10, 40}},
      {TextureFormat::Luminance, {77}, GL_LUMINANCE, {77}},
      {TextureFormat::Intensity, {77}, GL_LUMINANCE, {77}},
      {TextureFormat::Alpha, {77}, GL_ALPHA, {77}},
      // red 31, green 0, blue 31, alpha 1
      {TextureFormat::RGB5551, {0x3F, 0xF8}, GL_RGBA, {255, 0, 255, 255}},
   };
   for (const Row& row : rows)
   {
      const char* name = getTextureFormatInfo(row.format).name;
      GBitmap* bitmap = makeBitmap(2, 2, row.format);
      // The four pixels lie one after another without row padding, so pixel i starts at i times
      // the pixel size.
      for (U32 i = 0; i < 4; ++i)
         std::copy(row.pixel.begin(), row.pixel.end(), bitmap->pixels + i * row.pixel.size());
      TextureRef texture(nullptr, bitmap, TextureType::Bitmap);
      EXPECT_EQ(GL::GetError(), GLenum(GL_NO_ERROR)) << name;
      // 16 bytes hold 2x2 pixels of the widest format. The fill value makes a read that wrote
      // nothing fail the comparison.
      std::vector<U8> back(16, 0xEE);
      GL::BindTexture(GL_TEXTURE_2D, texture->glName);
      GL::GetTexImage(GL_TEXTURE_2D, 0, row.readFormat, GL_UNSIGNED_BYTE, back.data());
      GLint intensityBits = 0;
      GL::GetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTENSITY_SIZE, &intensityBits);
      GL::BindTexture(GL_TEXTURE_2D, 0);
      EXPECT_EQ(std::vector<U8>(back.begin(), back.begin() + row.read.size()), row.read) << name;
      // Luminance and intensity both read back 77 here, so the intensity bits are what tells them
      // apart.
      EXPECT_EQ(intensityBits > 0, row.format == TextureFormat::Intensity) << name;
   }

   // A palettized bitmap comes out in its palette's colours.
   GBitmap* indexed = makeBitmap(2, 2, TextureFormat::Palettized, 5);
   GPalette* palette = new GPalette;
   palette->paletteType = 1;
   // Each pixel holds index 5, so only this palette entry matters for the result.
   palette->colors[5] = {200, 100, 50, 25};
   indexed->setPalette(palette);
   TextureRef texture(nullptr, indexed, TextureType::Bitmap);
   EXPECT_EQ(GL::GetError(), GLenum(GL_NO_ERROR));
   const std::vector<U8> back = readBack(texture.getObject());
   EXPECT_EQ(std::vector<U8>(back.begin(), back.begin() + 4), (std::vector<U8>{200, 100, 50, 25}));
}

TEST_F(TextureDisplayTest, CompressedLevelsAndCubeMapsAsTheDriverHoldsThem)
{
   GBitmap* dxt = new GBitmap(64, 64, true, TextureFormat::DXT1);
   // Set before the texture is made, so that the bitmap's own levels are uploaded. Their contents
   // do not matter, as only sizes are checked.
   dxt->hasPrebuiltLevels = true;
   TextureRef compressed(nullptr, dxt, TextureType::Mesh);
   GL::BindTexture(GL_TEXTURE_2D, compressed->glName);
   std::vector<GLint> sizes;
   // Seven levels take the side from 64 down to 1.
   for (GLint level = 0; level < 7; ++level)
   {
      GLint size = 0;
      GL::GetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_COMPRESSED_IMAGE_SIZE_ARB, &size);
      sizes.push_back(size);
   }
   GL::BindTexture(GL_TEXTURE_2D, 0);
   // DXT1 stores each 4x4 block in 8 bytes: 64x64 is 256 blocks or 2048 bytes, and each level down
   // takes a quarter of that. From 4x4 on a level still needs one whole block, hence 8 three
   // times.
   EXPECT_EQ(sizes, (std::vector<GLint>{2048, 512, 128, 32, 8, 8, 8}));
   EXPECT_EQ(GL::GetError(), GLenum(GL_NO_ERROR));

   // The two figures are added because the driver decides whether a texture is resident.
   const U32 before = TextureManager::getStatistics().residentBytes + TextureManager::getStatistics().nonResidentBytes;
   TextureRef cube(nullptr, makeCubeBitmap(32, TextureFormat::RGB), TextureType::Sky);
   // The cube adds 32 x 32 x 3 = 3072 bytes to the statistics, the size of a single face.
   EXPECT_EQ(TextureManager::getStatistics().residentBytes + TextureManager::getStatistics().nonResidentBytes - before,
             3072u);
   EXPECT_EQ(cube->glTarget, U32(GL_TEXTURE_CUBE_MAP));
   // GL orders the faces +X, -X, +Y, -Y, +Z, -Z.
   const std::vector<U8> face = readBack(cube.getObject(), GL_TEXTURE_CUBE_MAP_NEGATIVE_Y);
   EXPECT_EQ(std::vector<U8>(face.begin(), face.begin() + 4), (std::vector<U8>{4, 4, 4, 255})) << "the fourth face";
   EXPECT_EQ(GL::GetError(), GLenum(GL_NO_ERROR));
}

TEST_F(TextureDisplayTest, SharedTexturesSurviveAFlushAndDrawAgain)
{
   {
      // A red picture in the test file format.
      GBitmap red(4, 4, false, TextureFormat::RGB);
      for (U32 i = 0; i < 16; ++i)
         red.setPixelColor(i % 4, i / 4, ColorI{255, 0, 0, 255});
      // The test format is three U32 values, width, height and format, followed by the raw pixels.
      // The .png ending only selects the loader registered for the suite.
      const U32 header[3] = {4, 4, U32(TextureFormat::RGB)};
      std::vector<U8> bytes(reinterpret_cast<const U8*>(header), reinterpret_cast<const U8*>(header) + 12);
      bytes.insert(bytes.end(), red.pixels, red.pixels + red.byteSize);
      ASSERT_TRUE(testSupport::writeFile(std::string(Platform::getUserDataDirectory()) + "/ui/Foo.png", bytes));
   }
   TextureRef first("ui/Foo.PNG", TextureType::Bitmap);
   // A different case and a missing extension still lead to the same texture, which then counts
   // two references.
   TextureRef second("ui/foo", TextureType::Bitmap);
   ASSERT_FALSE(first.isNull());
   EXPECT_EQ(first.getObject(), second.getObject());
   EXPECT_EQ(first->refCount, 2u);
   EXPECT_EQ(drawAndReadMiddle(first.getObject()), (ColorI{255, 0, 0, 255}));

   console.clear();
   Con::evaluate("flushTextureCache();");
   EXPECT_EQ(console.joined(), "Zombifying the TextureManager...\n  Done, zombied 1 textures.\n"
                               "Resurrecting the TextureManager...\n  Done, resurrected 1 textures.");
   // The same object is drawn after the flush: handles stay valid while the GL texture behind them
   // is replaced, and the red pixel shows that its picture was uploaded again.
   EXPECT_EQ(drawAndReadMiddle(first.getObject()), (ColorI{255, 0, 0, 255}));

   console.clear();
   Con::evaluate("dumpTextureStats();");
   const std::string report =
      testSupport::readText(std::string(Platform::getUserDataDirectory()) + "/texture_dump.txt");
   // rfind with position 0 matches only at the very start, so this asks that the report begins
   // with the entry. The name is the first spelling, without its extension.
   EXPECT_EQ(report.rfind("   1) name: ui/Foo ", 0), 0u) << report;
   EXPECT_NE(report.find("refCount:   2"), std::string::npos) << report;
   EXPECT_NE(report.find("vmem: true"), std::string::npos) << "llvmpipe keeps every texture resident";
   // 4 x 4 pixels of 3 bytes make 48.
   EXPECT_EQ(console.joined(), "> 48 in 1 textures");
}

// The listeners print to the console so that one log holds their order relative to the texture
// manager's messages.
void listenerZombify(void*) { Con::printf("listener: release"); }
void listenerResurrect(void*) { Con::printf("listener: rebuild"); }

TEST_F(TextureDisplayTest, AVideoModeChangeZombifiesAndResurrectsInOrder)
{
   DemoGame game; // the application object's textureKill and textureResurrect
   TextureRef texture(nullptr, makeBitmap(4, 4, TextureFormat::RGBA, 200), TextureType::Bitmap);
   RenderTexture screen({{0, 0}, {300, 200}});
   GLResourceListener listener;
   listener.onZombify = listenerZombify;
   listener.onResurrect = listenerResurrect;
   const GLResourceListeners::Handle handle = GLResourceListeners::add(listener);

   console.clear();
   ASSERT_TRUE(Video::getDevice()->setScreenMode(1024, 768, 32, false, true, false, false));
   // The listener releases before the textures go and rebuilds after they are back, so its
   // resources never outlast the textures by mistake in the order. Both counts are 1 although two
   // textures existed, because the render texture drops its own and makes another.
   const std::vector<std::string> expected = {"  > Killing the texture manager.",
                                              "listener: release",
                                              "Zombifying the TextureManager...",
                                              "  Done, zombied 1 textures.",
                                              "  > Resurrecting the texture manager.",
                                              "Resurrecting the TextureManager...",
                                              "  Done, resurrected 1 textures.",
                                              "listener: rebuild"};
   std::vector<std::string> order;
   // A mode change prints other lines too. Keeping just the expected ones, in the order they came,
   // still shows a missing, repeated or swapped line.
   for (const testSupport::ConsoleLine& line : console.lines())
      if (std::find(expected.begin(), expected.end(), line.text) != expected.end())
         order.push_back(line.text);
   EXPECT_EQ(order, expected) << console.joined();
   // The listener list is global, so the entry has to be taken out before later tests change
   // modes.
   GLResourceListeners::remove(handle);

   // The render texture's own texture went at zombify and a new one came at resurrect; the other was re-uploaded.
   ASSERT_FALSE(screen.getTexture().isNull());
   EXPECT_NE(screen.getTexture()->glName, 0u);
   // The bitmap texture was filled with 200, and reading it back shows that the pixels themselves
   // returned, not just a name.
   const std::vector<U8> back = readBack(texture.getObject());
   EXPECT_EQ(std::vector<U8>(back.begin(), back.begin() + 4), (std::vector<U8>{200, 200, 200, 200}));

   // The fresh render texture takes a copy of the back buffer.
   GLState::setViewport({{0, 0}, {1024, 768}});
   GL::ClearColor(0, 1, 0, 1);
   GL::Clear(GL_COLOR_BUFFER_BIT);
   // Setting the region again works out its lower edge from the present window height, 768 - 200 =
   // 568, where the constructor still had a window 600 high.
   screen.setRegion({{0, 0}, {300, 200}});
   screen.copyFromScreen();
   // copyFromScreen ends with the copy and leaves its texture bound.
   GL::BindTexture(GL_TEXTURE_2D, 0);
   const std::vector<U8> copied = readBack(screen.getTexture().getObject());
   // The copy fills only 300x200 of the 512x256 texture, but it starts at the origin, so the first
   // pixel is a copied one.
   EXPECT_EQ(std::vector<U8>(copied.begin(), copied.begin() + 4), (std::vector<U8>{0, 255, 0, 255}));
   EXPECT_EQ(GL::GetError(), GLenum(GL_NO_ERROR));
}
} // namespace
