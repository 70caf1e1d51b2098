// The movie player's adapters on the engine: the render handler's GL work
// over the recording table (textures made once and scaled to powers of
// two, line widths, the additive second pass, the background, stencil
// masks, display brackets), the sound handler on the audio layer (slots,
// the stream, formats, volume), the clock and the text-to-number hook.
#include <gtest/gtest.h>

#include <cmath>

#include "audio/fmodManager.h"
#include "console/console.h"
#include "dgl/glState.h"
#include "dgl/gSurface.h"
#include "gui/game/flashRenderHandler.h"
#include "gui/game/flashSoundHandler.h"
#include "gui/guiTestSupport.h"
#include "platform/platform.h"
#include "support/audioTestSupport.h"

using namespace gameswf;

namespace
{
// Builds an image whose bytes tell their own position: channel 0 holds the column, channel 1 the
// row and any further channel the constant 7. An uploaded or resampled byte can then be checked by
// arithmetic. The cast to U8 wraps at 256, so sides must stay within 256 pixels for the values to
// be unique; the largest image here is 100 x 64.
image gradient(image::kind kind, S32 width, S32 height)
{
   image im(kind, width, height);
   for (S32 y = 0; y < height; y++)
      for (S32 x = 0; x < width; x++)
         for (S32 c = 0; c < image::bytes_per_pixel(kind); c++)
            im.row(y)[x * image::bytes_per_pixel(kind) + c] = U8(c == 0 ? x : (c == 1 ? y : 7));
   return im;
}

class FlashRenderHandlerTest : public guiTest::GuiTest
{
protected:
   /// One solid triangle through the handler.
   void drawTriangle()
   {
      // The array is x, y pairs, so six floats make the three vertices passed as the count.
      const F32 corners[6] = {0, 0, 10, 0, 0, 10};
      handler.draw_triangle_list(corners, 3);
   }

   render_handler_ogl handler;
};

TEST_F(FlashRenderHandlerTest, TexturesAreMadeOnFirstDrawAtPowersOfTwo)
{
   struct Case
   {
      const char* what;
      image::kind kind;
      S32 width, height, textureWidth, textureHeight;
      GLenum format;
   };
   const Case cases[] = {
      {"100 x 64 RGB is scaled up to 128 x 64", image::RGB, 100, 64, 128, 64, GL_RGB},
      {"64 x 64 RGB goes as it is", image::RGB, 64, 64, 64, 64, GL_RGB},
      {"3 x 5 RGBA", image::RGBA, 3, 5, 4, 8, GL_RGBA},
      {"1 x 1", image::RGB, 1, 1, 1, 1, GL_RGB},
   };
   for (const Case& c : cases)
   {
      SCOPED_TRACE(c.what);
      // The recorder is emptied for each row so that the counts below are absolute, whatever the
      // earlier rows uploaded or deleted.
      GLRecorder::clear();
      const image im = gradient(c.kind, c.width, c.height);
      bitmap_info_ogl* bitmap = static_cast<bitmap_info_ogl*>(
         c.kind == image::RGB ? handler.create_bitmap_info_rgb(im) : handler.create_bitmap_info_rgba(im));
      EXPECT_EQ(GLRecorder::count("glTexImage2D"), 0u) << "nothing is made before the first draw";
      const GLuint texture = bitmap->texture();
      EXPECT_NE(texture, 0u);
      // A second call must give the same name, and the single upload counted below shows that it
      // was not made anew.
      EXPECT_EQ(bitmap->texture(), texture);
      const std::vector<GLCall> uploads = GLRecorder::callsTo("glTexImage2D");
      ASSERT_EQ(uploads.size(), 1u) << "one texture until it is released";
      // Counted from zero, arguments 3, 4 and 6 of glTexImage2D are width, height and format. The
      // 3 x 5 RGBA row must show 4, 8 and GL_RGBA.
      EXPECT_EQ(uploads[0].intArg(3), c.textureWidth);
      EXPECT_EQ(uploads[0].intArg(4), c.textureHeight);
      EXPECT_EQ(uploads[0].enumArg(6), c.format);
      // A scaled upload carries resampled bytes, so the data can equal the source only where no
      // side was rounded up.
      if (c.width == c.textureWidth && c.height == c.textureHeight)
         EXPECT_EQ(uploads[0].data, im.m_data);
      bitmap->release_texture();
      EXPECT_EQ(GLRecorder::count("glDeleteTextures"), 1u);
      // Called for its effect alone: with the texture released, asking again has to upload a
      // second time.
      bitmap->texture();
      EXPECT_EQ(GLRecorder::count("glTexImage2D"), 2u) << "a released texture is made again from the kept image";
      bitmap->drop_ref();
   }
}

TEST_F(FlashRenderHandlerTest, ResamplingIsBilinearAndStaysInsideSmallSources)
{
   const image im = gradient(image::RGB, 100, 64);
   // The arguments are channels, source width and height, source pitch in bytes (100 x 3 = 300),
   // the pixels, then the new width and height.
   const std::vector<U8> wide = resample_bilinear(3, 100, 64, 300, im.m_data.data(), 128, 64);
   // The result is tightly packed, so a pixel starts at (y * 128 + x) * 3, with red first and
   // green next to it.
   auto red = [&wide](S32 x, S32 y) { return wide[size_t(y * 128 + x) * 3]; };
   auto green = [&wide](S32 x, S32 y) { return wide[size_t(y * 128 + x) * 3 + 1]; };
   // Columns step by 98 / 128 and rows by 62 / 64 of a pixel.
   EXPECT_EQ(red(0, 0), 0);
   // 64 x 98 / 128 is exactly 49, and since red equals the source column the result is 49. Column
   // 127 lands at 97.23 and is cut to 97; row 63 lands at 63 x 62 / 64 = 61.03, giving green 61.
   EXPECT_EQ(red(64, 0), 49);
   EXPECT_EQ(red(127, 0), 97);
   EXPECT_EQ(green(0, 63), 61);
   EXPECT_EQ(wide[3 * 5 + 2], 7) << "a flat channel stays flat";

   // Sources under two pixels on a side repeat their edge instead of reading past it.
   const std::vector<U8> column = {0, 0, 0, 100, 100, 100, 200, 200, 200};
   // Three rows stretched to four step by (3 - 2) / 4 = 0.25 of a row, so the output blends rows 0
   // and 1 only: 0, 25, 50, 75. The row of 200s is not reached. The width of one is the side that
   // has no neighbour to blend with.
   const std::vector<U8> tall = resample_bilinear(3, 1, 3, 3, column.data(), 1, 4);
   EXPECT_EQ(tall, (std::vector<U8>{0, 0, 0, 25, 25, 25, 50, 50, 50, 75, 75, 75}));
   const std::vector<U8> dot = {9, 8, 7, 6};
   // With a single source pixel both directions repeat the edge, so all four output pixels are
   // copies of it.
   EXPECT_EQ(resample_bilinear(4, 1, 1, 4, dot.data(), 2, 2), (std::vector<U8>{9, 8, 7, 6, 9, 8, 7, 6, 9, 8, 7, 6, 9, 8, 7, 6}));
}

TEST_F(FlashRenderHandlerTest, LineWidthsAreTwipsButNeverUnderAPixel)
{
   // Twenty twips make a pixel: 60 gives 3 and 100 gives 5, while 10 would be half a pixel and is
   // raised to 1.
   const std::pair<F32, F32> cases[] = {{10, 1}, {20, 1}, {60, 3}, {100, 5}};
   for (const auto& c : cases)
   {
      GLRecorder::clear();
      handler.line_style_width(c.first);
      ASSERT_EQ(GLRecorder::count("glLineWidth"), 1u);
      EXPECT_FLOAT_EQ(GLRecorder::callsTo("glLineWidth")[0].floatArg(0), c.second) << c.first << " twips";
   }
}

TEST_F(FlashRenderHandlerTest, ABitmapStyleAddsASecondPassOnlyForAddTermsAboveOne)
{
   const image im = gradient(image::RGB, 4, 4);
   bitmap_info* bitmap = handler.create_bitmap_info_rgb(im);
   struct Case
   {
      F32 add;
      size_t draws;
   };
   // An add term of exactly 1 still fits in one pass; only the 2 needs the extra draw.
   for (const Case& c : {Case{0, 1}, Case{1, 1}, Case{2, 2}})
   {
      SCOPED_TRACE(c.add);
      GLRecorder::clear();
      cxform cx;
      // In each row of the transform, column 0 is the multiply term and column 1 the add term. Red
      // gets the add term under test, green an oversized multiplier and blue one that is not a
      // number. Red and alpha keep their default multiplier, which gives the expected 255, 255, 0,
      // 255.
      cx.m_[0][1] = c.add;
      cx.m_[1][0] = 7;
      cx.m_[2][0] = NAN;
      handler.set_cxform(cx);
      matrix toPixels;
      // This maps x to 0.25x + 1 in bitmap pixels. Divided by the bitmap's width of 4 it becomes
      // 0.0625x + 0.25, the plane expected below.
      toPixels.m_[0][0] = 0.25f, toPixels.m_[0][2] = 1;
      handler.fill_style_bitmap(0, bitmap, toPixels, WRAP_REPEAT);
      EXPECT_EQ(handler.left_fill().m_color, rgba(255, 255, 0, 255)) << "multiply terms clamped to 0..1, not-a-number 0";
      drawTriangle();
      EXPECT_EQ(GLRecorder::count("glDrawArrays"), c.draws);
      // The blend function is set only for the additive pass, so any recorded call stands for that
      // pass.
      const bool additive = !GLRecorder::callsTo("glBlendFunc").empty();
      EXPECT_EQ(additive, c.draws == 2);
      // The S plane maps the bitmap's pixels onto 0..1 of its width.
      const std::vector<F32> plane = GLRecorder::callsTo("glTexGenfv")[0].floats();
      EXPECT_EQ(plane, (std::vector<F32>{0.0625f, 0, 0, 0.25f}));
   }
   bitmap->drop_ref();
}

TEST_F(FlashRenderHandlerTest, TheBackgroundIsDrawnUnlessItsAlphaIs0AndEveryDisplayIsBracketed)
{
   // Taken before any display begins, so that a matrix left behind by begin_display shows up as a
   // deeper stack at the end of either round.
   const U32 depth = GLState::getStackDepth(GLState::ModelviewStack);
   for (U8 alpha : {U8(0), U8(128)})
   {
      SCOPED_TRACE(alpha);
      GLRecorder::clear();
      // The four floats are the viewport's x, y, width and height, and the last four numbers the
      // movie's left, right, top and bottom. The display width is therefore 16000 - 0, in the
      // movie's units and not in pixels.
      handler.begin_display(rgba(10, 20, 30, alpha), 1.6f, 1.0f, 796.8f, 598.0f, 0, 16000, 0, 12000);
      EXPECT_FLOAT_EQ(handler.display_width(), 16000);
      handler.fill_style_color(0, rgba(255, 0, 0, 255));
      drawTriangle();
      handler.end_display();
      // The handler's own triangle is no quad, so a quad can only be the background: none for
      // alpha 0, one for 128.
      EXPECT_EQ(drawingTest::recordedPrimitives(GL_QUADS).size(), alpha ? 1u : 0u);
      const std::vector<GLCall> viewport = GLRecorder::callsTo("glViewport");
      ASSERT_EQ(viewport.size(), 1u);
      EXPECT_EQ(viewport[0].args, (std::vector<F64>{1, 1, 796, 598})) << "the viewport is truncated";
      EXPECT_EQ(GLRecorder::count("glPushAttrib"), GLRecorder::count("glPopAttrib"));
      EXPECT_EQ(GLRecorder::count("glPushClientAttrib"), GLRecorder::count("glPopClientAttrib"));
      EXPECT_EQ(GLState::getStackDepth(GLState::ModelviewStack), depth);
   }
}

TEST_F(FlashRenderHandlerTest, TwoMasksTakeTwoStencilBitsUntilTheBitsRunOut)
{
   struct Case
   {
      GLint bits;
      std::vector<F64> references;
      size_t clears;
   };
   // With eight bits the second mask moves on to bit value 2 and nothing is cleared. With a single
   // bit it has to take 1 again, which needs one clear first.
   for (const Case& c : {Case{8, {1, 2}, 0}, Case{1, {1, 1}, 1}})
   {
      SCOPED_TRACE(c.bits);
      GLRecorder::clear();
      GLRecorder::setIntegers(GL_STENCIL_BITS, {c.bits});
      // The bit count is remembered between calls, so it has to be forgotten after the recorder's
      // answer changes; otherwise the second case would run with the first case's eight bits.
      GSurface::forgetStencilBitCount();
      GSurface::resetStencilBits();
      std::vector<F64> references;
      handler.fill_style_color(0, rgba(255, 255, 255, 255));
      for (int mask = 0; mask < 2; mask++)
      {
         // The order matters: what is drawn between begin and end goes into the stencil, what
         // follows is drawn through it, and disable_mask closes the mask before the next one
         // begins.
         handler.begin_submit_mask();
         drawTriangle();
         handler.end_submit_mask();
         drawTriangle();
         handler.disable_mask();
      }
      for (const GLCall& call : GLRecorder::callsTo("glStencilFunc"))
         if (call.enumArg(0) == GL_ALWAYS)
            references.push_back(call.args[1]);
      EXPECT_EQ(references, c.references);
      EXPECT_EQ(GLRecorder::count("glClear"), c.clears) << "a used-up stencil is cleared for the next mask";
   }
}

// ---- the sound handler --------------------------------------------------------------------------

class FlashSoundHandlerTest : public ::testing::Test
{
protected:
   static void SetUpTestSuite() { testSupport::startConsole(); }
   void SetUp() override
   {
      Con::evaluate("FMODInit();");
      // The stream's state is static and outlives any one handler, so a stream left by an earlier
      // test would otherwise leak into this one.
      FMOD_sound_handler::reset_stream_state();
      handler = std::make_unique<FMOD_sound_handler>();
   }
   void TearDown() override { handler.reset(); }

   S32 create(sound_handler::format_type format = sound_handler::FORMAT_NATIVE16)
   {
      // Samples are 16 bits wide, so the byte size is twice the sample count. The last argument
      // asks for mono.
      return handler->create_sound(samples.data(), S32(samples.size() * 2), S32(samples.size()), format, 22050, false);
   }
   // Moves the session's clock and then updates the manager. Both are needed, since a channel's
   // end is reported inside the update.
   void after(U32 ms)
   {
      session.advance(ms);
      gFMODManager.update();
   }

   testSupport::AudioSession session;
   std::unique_ptr<FMOD_sound_handler> handler;
   /// 100 ms at 22050 Hz.
   std::vector<S16> samples = std::vector<S16>(2205, 1000);
};

TEST_F(FlashSoundHandlerTest, ThirtyTwoSlotsHoldTheSoundsAndADeletedOneIsReused)
{
   for (S32 i = 0; i < FMOD_sound_handler::SoundSlots; i++)
      ASSERT_EQ(create(), i);
   EXPECT_EQ(create(), -1) << "the 33rd sound";
   handler->delete_sound(5);
   EXPECT_FALSE(handler->sound_at(5));
   EXPECT_EQ(create(), 5);
   // None of these handles names a slot, so deleting them must free nothing; the create that
   // follows still finds the table full.
   for (S32 handle : {-1, 32, sound_handler::STREAM_MARKER})
      handler->delete_sound(handle);
   EXPECT_EQ(create(), -1);
}

TEST_F(FlashSoundHandlerTest, OnlySixteenBitSamplesAreMadeAndAudioOffMakesNothing)
{
   EXPECT_EQ(create(sound_handler::FORMAT_MP3), -1) << "MPEG is not supported by the layer";
   EXPECT_EQ(create(sound_handler::FORMAT_ADPCM), -1);
   gAudioPreferences.noAudio = true;
   EXPECT_EQ(create(), -1);
   gAudioPreferences.noAudio = false;
   // Slot 0 shows that the refused sounds above took no slot. The preference is global and has to
   // be put back before this.
   EXPECT_EQ(create(), 0);
}

TEST_F(FlashSoundHandlerTest, TheSoundAfterTheStreamMarkerIsTheStreamUntilItsChannelEnds)
{
   create();
   create();
   for (S32 i = 2; i <= 5; i++)
      create();
   // The marker is no sound of its own: it only sets a flag, and the next play_sound claims the
   // stream.
   handler->play_sound(sound_handler::STREAM_MARKER, 0);
   EXPECT_TRUE(FMOD_sound_handler::nextIsStream);
   handler->play_sound(5, 0);
   EXPECT_EQ(FMOD_sound_handler::streamSoundId, 5);
   EXPECT_TRUE(FMOD_sound_handler::streamPlaying);
   EXPECT_TRUE(FMOD_sound_handler::streamStarted);
   after(60);
   EXPECT_EQ(handler->get_stream_position(), 60);
   // 60 + 50 = 110 ms passes the sound's length of 100 ms, so the channel ends within this step.
   after(50);
   EXPECT_FALSE(FMOD_sound_handler::streamPlaying) << "the channel's end callback, inside the update";
   handler->play_sound(5, 2);
   EXPECT_TRUE(FMOD_sound_handler::streamPlaying) << "5 is still the stream";
   S32 loops = 0;
   handler->channel_at(5).getLoopCount(&loops);
   EXPECT_EQ(loops, 2);
   handler->play_sound(1, 0);
   EXPECT_EQ(FMOD_sound_handler::streamSoundId, 5);
   handler->stop_sound(5);
   EXPECT_FALSE(FMOD_sound_handler::streamPlaying);
}

TEST_F(FlashSoundHandlerTest, VolumeSetsTheChannelsGainAndStaleChannelsAreNoError)
{
   const S32 handle = create();
   handler->append_sound(handle, samples.data(), 10);
   handler->play_sound(handle, 0);
   handler->set_volume(handle, 50);
   F32 volume = 0;
   handler->channel_at(handle).getVolume(&volume);
   EXPECT_FLOAT_EQ(volume, 0.5f);
   // Twice the sound's length, so the handler is left holding a channel that has already ended
   // when it is told to stop and delete.
   after(200);
   testSupport::ConsoleCapture console;
   handler->stop_all_sounds();
   handler->delete_all_sounds();
   EXPECT_FALSE(console.mentions("FMOD ErrCheck failed")) << console.joined();
   EXPECT_FALSE(handler->sound_at(handle));
}

// ---- the clock and numbers --------------------------------------------------------------------------

TEST(FlashHooks, TextsAreDecimalNumbersAsAWholeElseHexadecimal)
{
   struct Case
   {
      const char* text;
      bool number;
      F64 value;
   };
   // A text is decimal only if all of it parses: "12e4" is 120000, but the trailing "ff" turns
   // "12e4ff" into hexadecimal 0x12e4ff = 1238271. Hexadecimal keeps the low 32 bits, so
   // "123456789ab" gives 0x456789ab. Empty text counts as 0, and text that fits neither form is
   // refused.
   const Case cases[] = {
      {"FF", true, 255},          {"1A", true, 26},         {"10", true, 10},
      {"12e4", true, 120000},     {"12e4ff", true, 1238271}, {"0x1f", true, 31},
      {"1.5", true, 1.5},         {"-3", true, -3},          {"", true, 0},
      {"123456789ab", true, F64(0x456789abu)}, {"zz", false, 0}, {"12 4", false, 0},
   };
   for (const Case& c : cases)
   {
      // The odd starting value makes a success that forgets to write its result fail, even for the
      // row that expects 0.
      F64 value = -99;
      EXPECT_EQ(engine_string_to_number(c.text, &value), c.number) << c.text;
      if (c.number)
         EXPECT_DOUBLE_EQ(value, c.value) << c.text;
   }
}

TEST(FlashHooks, ScriptTimeIsTheVirtualClockAndProfilingTimeTheRealOne)
{
   const clock_hooks hooks = engine_clock_hooks();
   const U32 start = hooks.get_ticks_ms();
   Platform::advanceTime(250);
   EXPECT_EQ(hooks.get_ticks_ms() - start, 250u);
   EXPECT_NEAR(hooks.get_ticks_s(), hooks.get_ticks_ms() * 0.001, 1e-9);
   const U32 frozen = hooks.get_ticks_ms();
   const U64 real = hooks.get_profile_ticks();
   Platform::sleep(20);
   EXPECT_EQ(hooks.get_ticks_ms(), frozen) << "script time stands still while the game clock does";
   // The bound is 15 and not 20 to leave room for the coarseness of sleep and of the clock.
   EXPECT_GE(hooks.get_profile_ticks() - real, 15u);
   EXPECT_DOUBLE_EQ(hooks.profile_ticks_to_seconds(1500), 1.5);
}
} // namespace
