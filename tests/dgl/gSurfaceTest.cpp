// The 2D drawing surface over the recording GL table: colours, the vertex
// tables of lines, outlines and fills, bitmap texture coordinates and modes,
// the stencil dealer, pies, sprites, billboards, cubes, the clip rectangle
// and the GL state helpers.
#include "drawingTestSupport.h"

#include <cmath>

#include "dgl/gSurface.h"
#include "dgl/glState.h"
#include "dgl/renderTexture.h"
#include "math/mConstants.h"

using namespace drawingTest;

namespace
{
// Each test gets a fresh fixture, so the window, the texture and its size are the same at every
// start. The picture is smaller than its texture on purpose: the full picture ends at u = 100 /
// 128 = 0.78125 and v = 50 / 64 = 0.78125, so code that mixed up the two sizes would show 1
// instead.
class SurfaceTest : public DrawingTest
{
protected:
   // Nothing here may draw. Several tests, such as the one for degenerate rectangles, read the
   // recorder without clearing it and count on it being empty when they start.
   void SetUp() override
   {
      DrawingTest::SetUp();
      // A 100 x 50 picture uploaded as 128 x 64.
      texture.name = "ui/gauge";
      // The 7 shows up again as the second argument of the expected glBindTexture call, and the
      // name above at the end of the expected console message.
      texture.glName = 7;
      texture.bitmapWidth = 100;
      texture.bitmapHeight = 50;
      texture.texWidth = 128;
      texture.texHeight = 64;
   }
   /// The calls of the listed functions, in order, as "name(args)".
   static std::vector<std::string> trace(const std::vector<std::string>& functions)
   {
      std::vector<std::string> out;
      // The recorded calls form the outer loop, so the result keeps the order in which they were
      // made; the order of the names in the list has no effect.
      for (const GLCall& call : GLRecorder::calls())
         for (const std::string& name : functions)
            if (name == call.function)
            {
               std::string text = name + "(";
               // Arguments are cut to whole numbers and enums print in decimal, so 0.5 would read
               // as 0. Fractional values have to be checked through the call's own arguments or
               // the primitives, not through this text.
               for (size_t i = 0; i < call.args.size(); ++i)
                  text += (i ? "," : "") + std::to_string(S64(call.args[i]));
               out.push_back(text + ")");
            }
      return out;
   }

   // A fatal assertion in a helper leaves only the helper: after a size mismatch the vertices are
   // not compared, but the calling test runs on and may still read the primitive.
   static void expectVertices(const Primitive& primitive, const std::vector<Point3F>& expected,
                              const std::string& what)
   {
      ASSERT_EQ(primitive.vertices.size(), expected.size()) << what;
      for (size_t i = 0; i < expected.size(); ++i)
      {
         EXPECT_FLOAT_EQ(primitive.vertices[i].x, expected[i].x) << what << " vertex " << i;
         EXPECT_FLOAT_EQ(primitive.vertices[i].y, expected[i].y) << what << " vertex " << i;
         EXPECT_FLOAT_EQ(primitive.vertices[i].z, expected[i].z) << what << " vertex " << i;
      }
   }

   // The height matters to the clip rectangle test, which converts a y measured from the top of
   // the window into one measured from the bottom.
   WindowSizeScope window{800, 600};
   TextureObject texture;
};

TEST_F(SurfaceTest, ColoursConvertByClampingAndRounding)
{
   // Scaled by 255 with 0.5 added before cutting, 0.5 gives 128; 1.2 is held at 255 and -1 at 0.
   GSurface::setModulationColor({0.5f, 1.2f, -1.0f, 1.0f});
   ColorI color;
   GSurface::getModulationColor(color);
   EXPECT_EQ(color, (ColorI{128, 255, 0, 255}));
   // The float form is derived from the stored bytes, so 0.5 comes back as 128 / 255, about 0.502,
   // and the negative blue as 0.
   ColorF back;
   GSurface::getModulationColorF(back);
   EXPECT_FLOAT_EQ(back.red, 128.0f / 255.0f);
   EXPECT_FLOAT_EQ(back.blue, 0.0f);

   // NaN fails every ordered comparison, so a clamp built from comparisons alone could pass it on
   // to the integer conversion. The expected alpha of 0 pins down the outcome.
   GSurface::setTextBaseColor({0.25f, 0, 0, NAN});
   EXPECT_EQ(GSurface::getTextBaseColor(), (ColorI{64, 0, 0, 0})) << "0.25 x 255 + 0.5 = 64.25; NaN counts as 0";
   GSurface::getModulationColor(color);
   EXPECT_EQ(color, (ColorI{128, 255, 0, 255})) << "the text base colour is a value of its own";

   GSurface::clearModulationColor();
   GSurface::getModulationColor(color);
   EXPECT_EQ(color, (ColorI{255, 255, 255, 255}));
}

TEST_F(SurfaceTest, LinesOutlinesAndFillsDrawTheirVertexTables)
{
   // Of the shapes below only the filled rectangle takes this depth; lines and outlines are
   // expected at z = 0.
   GSurface::set2DDepth(0.25f);
   const ColorI red = {200, 10, 20, 128};
   // The captureless lambdas in the table convert to plain function pointers, so each row can
   // carry its own draw call and the loop supplies the colour.
   struct Row
   {
      const char* what;
      void (*draw)(const ColorI&);
      GLenum mode;
      std::vector<Point3F> vertices;
   };
   // Lines run through pixel centres, fills along pixel edges. For a start of 10 and an extent of
   // 5 the outline goes from 10.5 to 10 + 5 - 1 + 0.5 = 14.5, while the fill covers 10 to 15. The
   // line's -2.5 becomes -2 + 0.5 = -1.5; rounding down would have given -2.5. The corner form
   // only adds the half, so 1.25 becomes 1.75.
   const Row rows[] = {
      {"outline of (10, 10, 5, 5)", [](const ColorI& c) { GSurface::drawRectOutline({{10, 10}, {5, 5}}, c); },
       GL_LINE_LOOP, {{10.5f, 10.5f, 0}, {14.5f, 10.5f, 0}, {14.5f, 14.5f, 0}, {10.5f, 14.5f, 0}}},
      {"fill of (10, 10, 5, 5)", [](const ColorI& c) { GSurface::fillRect({{10, 10}, {5, 5}}, c); }, GL_QUADS,
       {{10, 10, 0.25f}, {10, 15, 0.25f}, {15, 15, 0.25f}, {15, 10, 0.25f}}},
      {"line truncates toward zero", [](const ColorI& c) { GSurface::drawLine({3.9f, -2.5f}, {7, 7}, c); }, GL_LINES,
       {{3.5f, -1.5f, 0}, {7.5f, 7.5f, 0}}},
      {"integer line", [](const ColorI& c) { GSurface::drawLineXY(1, 2, 3, 4, c); }, GL_LINES,
       {{1.5f, 2.5f, 0}, {3.5f, 4.5f, 0}}},
      {"outline corners are not truncated",
       [](const ColorI& c) { GSurface::drawRectOutlineCorners({1.25f, 2}, {3, 4.75f}, c); }, GL_LINE_LOOP,
       {{1.75f, 2.5f, 0}, {3.5f, 2.5f, 0}, {3.5f, 5.25f, 0}, {1.75f, 5.25f, 0}}},
   };
   for (const Row& row : rows)
   {
      GLRecorder::clear();
      row.draw(red);
      const std::vector<Primitive> primitives = recordedPrimitives();
      // Fatal, because the checks below index the first primitive.
      ASSERT_EQ(primitives.size(), 1u) << row.what;
      EXPECT_EQ(primitives[0].mode, row.mode) << row.what;
      expectVertices(primitives[0], row.vertices, row.what);
      EXPECT_EQ(primitives[0].colors[0], red) << row.what;
      // The list is compared whole, so an added call that switches blending off again would fail
      // the row. Callers therefore find blending enabled after any of these draws.
      EXPECT_EQ(trace({"glEnable", "glBlendFunc", "glDisable"}),
                (std::vector<std::string>{"glEnable(3042)", "glBlendFunc(770,771)", "glDisable(3553)"}))
         << row.what << ": blending on, texturing off, and left so";
   }
}

TEST_F(SurfaceTest, BitmapTextureCoordinatesFollowTheSourceAndTheFlips)
{
   // Two u and two v values describe all four corners, since a flip only swaps the ends of an
   // axis.
   struct Row
   {
      const char* what;
      RectF source;
      U32 flip;
      // At the bottom-left, bottom-right, top-right and top-left corners.
      F32 uLeft, uRight, vTop, vBottom;
   };
   // Flip is a set of bits: 1 swaps left and right, 2 swaps top and bottom, 3 does both. The
   // sub-rectangle is divided by the texture size, not the picture size: u runs from 32 / 128 =
   // 0.25 to 64 / 128 = 0.5, v from 16 / 64 = 0.25 to 32 / 64 = 0.5.
   const Row rows[] = {
      {"whole bitmap", {{0, 0}, {100, 50}}, 0, 0, 0.78125f, 0, 0.78125f},
      {"mirrored", {{0, 0}, {100, 50}}, 1, 0.78125f, 0, 0, 0.78125f},
      {"upside down", {{0, 0}, {100, 50}}, 2, 0, 0.78125f, 0.78125f, 0},
      {"both", {{0, 0}, {100, 50}}, 3, 0.78125f, 0, 0.78125f, 0},
      {"a sub-rectangle", {{32, 16}, {32, 16}}, 0, 0.25f, 0.5f, 0.25f, 0.5f},
   };
   for (const Row& row : rows)
   {
      GLRecorder::clear();
      // The destination is the same for every row, so the corners must stay put and only the
      // texture coordinates may change with the flip.
      GSurface::drawBitmapStretchSub(&texture, {{10, 20}, {200, 100}}, row.source, row.flip);
      const std::vector<Primitive> fans = recordedPrimitives(GL_TRIANGLE_FAN);
      ASSERT_EQ(fans.size(), 1u) << row.what;
      const Primitive& fan = fans[0];
      expectVertices(fan, {{10, 120, 0}, {210, 120, 0}, {210, 20, 0}, {10, 20, 0}}, row.what);
      // Same corner order as the fan's vertices: bottom-left, bottom-right, top-right, top-left.
      // As y grows downwards, the bottom corners take vBottom.
      const std::vector<Point2F> expected = {
         {row.uLeft, row.vBottom}, {row.uRight, row.vBottom}, {row.uRight, row.vTop}, {row.uLeft, row.vTop}};
      for (size_t i = 0; i < 4; ++i)
      {
         EXPECT_FLOAT_EQ(fan.texCoords[i].x, expected[i].x) << row.what << " corner " << i;
         EXPECT_FLOAT_EQ(fan.texCoords[i].y, expected[i].y) << row.what << " corner " << i;
      }
   }

   // drawBitmap: the whole picture at its own size, in the modulation colour.
   GSurface::setModulationColor({1, 0, 0, 0.5f});
   GLRecorder::clear();
   GSurface::drawBitmap(&texture, {5, 6});
   // at() throws when nothing was drawn, which fails the test instead of reading past the end of
   // an empty vector.
   const Primitive fan = recordedPrimitives(GL_TRIANGLE_FAN).at(0);
   // The size comes from the bitmap: 5 + 100 = 105 and 6 + 50 = 56. The uploaded size would have
   // given 133 and 70.
   expectVertices(fan, {{5, 56, 0}, {105, 56, 0}, {105, 6, 0}, {5, 6, 0}}, "drawBitmap");
   EXPECT_EQ(fan.colors[0], (ColorI{255, 0, 0, 128}));
   EXPECT_EQ(trace({"glBindTexture"}), (std::vector<std::string>{"glBindTexture(3553,7)"}));
}

TEST_F(SurfaceTest, ARotatedBitmapTurnsAboutItsCentre)
{
   // This angle is in degrees. The bottom-left corner lies (-20, 10) from the centre, turns to
   // (10, 20) and so lands on (30, 30).
   GSurface::drawBitmapStretch(&texture, {{0, 0}, {40, 20}}, 0, 90);
   const Primitive fan = recordedPrimitives(GL_TRIANGLE_FAN).at(0);
   // Centre (20, 10); a quarter turn puts the corner offset (dx, dy) at (dy, -dx).
   const std::vector<Point3F> corners = {{30, 30, 0}, {30, -10, 0}, {10, -10, 0}, {10, 30, 0}};
   // A tolerance is needed because the sine and cosine of a quarter turn are not exactly 1 and 0
   // in floating point.
   for (size_t i = 0; i < 4; ++i)
   {
      EXPECT_NEAR(fan.vertices[i].x, corners[i].x, 1e-4) << i;
      EXPECT_NEAR(fan.vertices[i].y, corners[i].y, 1e-4) << i;
   }
}

TEST_F(SurfaceTest, DegenerateRectanglesDrawNothingOrAreReported)
{
   // An empty or NaN destination and a null texture end the call silently. These cases come first
   // because recorder and console both accumulate, and the next case adds to each of them.
   GSurface::drawBitmapStretchSub(&texture, {{0, 0}, {0, 10}}, {{0, 0}, {10, 10}});
   GSurface::drawBitmapStretchSub(&texture, {{0, 0}, {10, NAN}}, {{0, 0}, {10, 10}});
   GSurface::drawBitmapStretch(nullptr, {{0, 0}, {10, 10}});
   EXPECT_TRUE(GLRecorder::calls().empty());
   EXPECT_TRUE(console.lines().empty());

   // An empty source rectangle with a usable destination is treated differently: one console
   // message, and the fan is still drawn.
   GSurface::drawBitmapStretchSub(&texture, {{0, 0}, {10, 10}}, {{0, 0}, {10, 0}});
   EXPECT_EQ(recordedPrimitives(GL_TRIANGLE_FAN).size(), 1u) << "drawn anyway";
   ASSERT_EQ(console.lines().size(), 1u);
   // The comparison is exact, including the space at the start of the message.
   EXPECT_EQ(console.lines()[0].text,
             " GSurface::drawBitmapBlend: routines assume normal rects for Texture: ui/gauge");
}

TEST_F(SurfaceTest, BitmapModesSetAndRestoreTheirState)
{
   // The mask-writing mode takes a bit from the stencil dealer, which needs to know how many bits
   // there are.
   GLRecorder::setIntegers(GL_STENCIL_BITS, {8});
   GSurface::setModulationColor({1, 0.5f, 0, 1});
   // Calls outside this list, such as the texture bind, are left out of the comparison.
   const std::vector<std::string> watched = {"glTexEnvi",   "glTexEnvfv",    "glColorMask",  "glStencilMask",
                                             "glStencilFunc", "glStencilOp", "glAlphaFunc",  "glEnable",
                                             "glDisable",   "glBlendFunc",   "glBlendEquationEXT"};
   struct Row
   {
      U32 mode;
      std::vector<std::string> calls;
   };
   // All rows share a frame: texturing and blending go on before the draw and off after it, and
   // each mode puts its own calls inside. The order of the rows matters. The mask-write row
   // reserves bit 0, and the test row after it compares against 1 << 0 = 1. The write row also
   // turns colour writes off and must turn them back on, or later draws would leave no pixels.
   const Row rows[] = {
      {BitmapModulate,
       {"glDisable(2896)", "glEnable(3553)", "glTexEnvi(8960,8704,8448)", "glEnable(3042)", "glBlendFunc(770,1)",
        "glBlendEquationEXT(32774)", "glDisable(3042)", "glBlendEquationEXT(32774)", "glDisable(3553)"}},
      {BitmapBlendEnvironment,
       {"glDisable(2896)", "glEnable(3553)", "glTexEnvi(8960,8704,3042)", "glTexEnvfv(8960,8705,-)",
        "glEnable(3042)", "glBlendFunc(770,1)", "glBlendEquationEXT(32774)", "glTexEnvfv(8960,8705,-)",
        "glDisable(3042)", "glBlendEquationEXT(32774)", "glDisable(3553)"}},
      {BitmapStencilMaskWrite,
       {"glDisable(2896)", "glEnable(3553)", "glColorMask(0,0,0,0)", "glStencilMask(4294967295)",
        "glStencilFunc(519,1,4294967295)", "glStencilOp(7681,7681,7681)", "glEnable(2960)", "glEnable(3008)",
        "glAlphaFunc(516,0)", "glEnable(3042)", "glBlendFunc(770,1)", "glBlendEquationEXT(32774)",
        "glDisable(2960)", "glDisable(3008)", "glColorMask(1,1,1,1)", "glStencilMask(4294967295)",
        "glStencilOp(7680,7680,7680)", "glDisable(3042)", "glBlendEquationEXT(32774)", "glDisable(3553)"}},
      {BitmapStencilMaskTest,
       {"glDisable(2896)", "glEnable(3553)", "glEnable(2960)", "glStencilFunc(514,1,4294967295)", "glEnable(3042)",
        "glBlendFunc(770,1)", "glBlendEquationEXT(32774)", "glDisable(2960)", "glDisable(3042)",
        "glBlendEquationEXT(32774)", "glDisable(3553)"}},
   };
   for (const Row& row : rows)
   {
      GLRecorder::clear();
      GSurface::drawBitmapBlend(&texture, {{0, 0}, {10, 10}}, {{0, 0}, {10, 10}}, 0, 0, row.mode, GL_FUNC_ADD,
                                GL_SRC_ALPHA, GL_ONE, nullptr);
      std::vector<std::string> calls = trace(watched);
      // rfind with position 0 is a starts-with test. The last argument refers to the colour array
      // and has no fixed text, so a dash stands in here and the colour itself is compared further
      // down.
      for (std::string& call : calls)
         if (call.rfind("glTexEnvfv", 0) == 0)
            call = "glTexEnvfv(8960,8705,-)";
      EXPECT_EQ(calls, row.calls) << "mode " << row.mode;
   }
   // The blend-environment colour is the modulation colour, then cleared.
   GLRecorder::clear();
   // The final true selects the blend environment through the simpler call, so the colour is set
   // and cleared just as in the mode's row above.
   GSurface::drawBitmapStretch(&texture, {{0, 0}, {10, 10}}, 0, 0, true);
   const std::vector<GLCall> colours = GLRecorder::callsTo("glTexEnvfv");
   ASSERT_EQ(colours.size(), 2u);
   // Green is 128 / 255 rather than 0.5, since the colour passes through its byte form first.
   EXPECT_EQ(colours[0].floats(), (std::vector<F32>{1, 128.0f / 255.0f, 0, 1}));
   EXPECT_EQ(colours[1].floats(), (std::vector<F32>{0, 0, 0, 0}));

   // A second mask takes the next bit, and the test draws compare against it.
   GSurface::drawBitmapBlend(&texture, {{0, 0}, {10, 10}}, {{0, 0}, {10, 10}}, 0, 0, BitmapStencilMaskWrite,
                             GL_FUNC_ADD, GL_SRC_ALPHA, GL_ONE, nullptr);
   // The first mask in the table took bit 0, so this one holds bit 1, and the reference value of
   // the following test draw is 1 << 1 = 2.
   EXPECT_EQ(GSurface::getMaskStencilBit(), 1u);
   GLRecorder::clear();
   GSurface::drawBitmapBlend(&texture, {{0, 0}, {10, 10}}, {{0, 0}, {10, 10}}, 0, 0, BitmapStencilMaskTest,
                             GL_FUNC_ADD, GL_SRC_ALPHA, GL_ONE, nullptr);
   EXPECT_EQ(trace({"glStencilFunc"}), (std::vector<std::string>{"glStencilFunc(514,2,4294967295)"}));
}

TEST_F(SurfaceTest, TheStencilDealerHandsOutBitsAndClearsWhenTheyRunOut)
{
   // The steps below build on each other: the dealer keeps its position between calls and the
   // recorder is never cleared, so every count covers the whole test so far.
   GLRecorder::setIntegers(GL_STENCIL_BITS, {8});
   EXPECT_EQ(GSurface::reserveStencilBits(3), 0u);
   // The result is the first bit of the reserved run. Bits 0 to 2 went to the first caller, 3 to 5
   // go to this one, and 6 is next.
   EXPECT_EQ(GSurface::reserveStencilBits(3), 3u);
   EXPECT_EQ(GLRecorder::count("glClear"), 0u);
   EXPECT_EQ(GLRecorder::count("glGetIntegerv"), 1u) << "the bit count is read once";
   EXPECT_EQ(GSurface::reserveStencilBits(3), 0u) << "6 + 3 > 8";
   // Starting over reuses bits that may still hold old masks, so the buffer is cleared first. The
   // write mask is opened to all bits before that, because a stencil clear only reaches the bits
   // the mask allows.
   EXPECT_EQ(trace({"glStencilMask", "glClearStencil", "glClear"}),
             (std::vector<std::string>{"glStencilMask(4294967295)", "glClearStencil(0)", "glClear(1024)"}));
   // After the wrap bits 0 to 2 are taken again, which leaves 3 as the next one.
   EXPECT_EQ(GSurface::getNextStencilBit(), 3u);
   // The reset moves the dealer back to bit 0 without clearing the buffer itself: the count of
   // clears is still the 1 from the wrap above.
   GSurface::resetStencilBits();
   EXPECT_EQ(GSurface::reserveStencilBits(8), 0u);
   EXPECT_EQ(GLRecorder::count("glClear"), 1u) << "all eight fit after a reset";
}

TEST_F(SurfaceTest, APieGaugeDrawsOnePointPerSegmentOfItsSpan)
{
   // Start and end are fractions of a turn. Angle 0 points to the bottom middle, and x follows the
   // sine and y the cosine, so 0.25 is the middle of the right edge.
   const RectF rect = {{0, 0}, {100, 100}};
   GSurface::drawBitmapPie(&texture, rect, 0, 0.25f, 8, 0, BitmapModulate, GL_FUNC_ADD, GL_SRC_ALPHA,
                           GL_ONE_MINUS_SRC_ALPHA, nullptr);
   const std::vector<Primitive> fans = recordedPrimitives(GL_TRIANGLE_FAN);
   ASSERT_EQ(fans.size(), 1u);
   const Primitive& fan = fans[0];
   // The centre, points at 0, pi/4 and pi/2, ending at the middle of the right edge.
   const F32 d = 50 * std::sqrt(0.5f);
   // A quarter of 8 segments is 2, which needs 3 rim points; with the centre that makes 4
   // vertices.
   const std::vector<Point2F> points = {{50, 50}, {50, 100}, {50 + d, 50 + d}, {100, 50}};
   ASSERT_EQ(fan.vertices.size(), points.size());
   for (size_t i = 0; i < points.size(); ++i)
   {
      EXPECT_NEAR(fan.vertices[i].x, points[i].x, 1e-3) << i;
      EXPECT_NEAR(fan.vertices[i].y, points[i].y, 1e-3) << i;
      EXPECT_NEAR(fan.texCoords[i].x, points[i].x / 100, 1e-5) << "mapped over the rectangle, not texWidth";
      EXPECT_NEAR(fan.texCoords[i].y, points[i].y / 100, 1e-5);
   }

   struct Row
   {
      const char* what;
      F32 start, end;
      U32 segments;
      size_t vertices;
   };
   // A full turn gives the centre plus 9 rim points, the last one closing the circle on the first.
   // Three turns are held to one, so 10 vertices and not 26. The part segment, 0.3 x 8 = 2.4, has
   // as many vertices as two whole ones. Zero segments or a NaN end draw nothing.
   const Row rows[] = {
      {"backwards a quarter", 0.25f, 0, 8, 4},
      {"a part segment ends exactly", 0, 0.3f, 8, 4},
      {"a whole turn", 0, 1, 8, 10},
      {"three turns look like one", 0, 3, 8, 10},
      {"no segments", 0, 1, 0, 0},
      {"not a number", 0, NAN, 8, 0},
   };
   for (const Row& row : rows)
   {
      GLRecorder::clear();
      GSurface::drawBitmapPie(&texture, rect, row.start, row.end, row.segments, 0, BitmapModulate, GL_FUNC_ADD,
                              GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, nullptr);
      const std::vector<Primitive> drawn = recordedPrimitives(GL_TRIANGLE_FAN);
      // An empty result counts as 0 vertices, which lets the rows that draw nothing share the same
      // check.
      EXPECT_EQ(drawn.empty() ? 0 : drawn[0].vertices.size(), row.vertices) << row.what;
   }
   // Backwards from 0.25 to 0 passes 0.125 and ends at the bottom middle.
   GLRecorder::clear();
   // The first rim point is the start of the span, here the right edge, so a gauge running
   // backwards also begins where it was told to.
   GSurface::drawBitmapPie(&texture, rect, 0.25f, 0, 8, 0, BitmapModulate, GL_FUNC_ADD, GL_SRC_ALPHA,
                           GL_ONE_MINUS_SRC_ALPHA, nullptr);
   const Primitive backwards = recordedPrimitives(GL_TRIANGLE_FAN).at(0);
   EXPECT_NEAR(backwards.vertices[1].x, 100, 1e-3);
   EXPECT_NEAR(backwards.vertices.back().x, 50, 1e-3);
   EXPECT_NEAR(backwards.vertices.back().y, 100, 1e-3);
   // 0.3 of a turn ends at 0.3 x 2 pi, not at a whole segment.
   GLRecorder::clear();
   // The rotation is in degrees and is added to the angle: 108 + 90 = 198 degrees puts the last
   // point near (34.5, 2.4).
   GSurface::drawBitmapPie(&texture, rect, 0, 0.3f, 8, 90, BitmapBlendEnvironment, GL_FUNC_ADD, GL_SRC_ALPHA,
                           GL_ONE_MINUS_SRC_ALPHA, nullptr);
   const Primitive part = recordedPrimitives(GL_TRIANGLE_FAN).at(0);
   const F32 end = 0.3f * 6.2831855f + M_HALFPI_F;
   EXPECT_NEAR(part.vertices.back().x, 50 + 50 * std::sin(end), 1e-3);
   EXPECT_NEAR(part.vertices.back().y, 50 + 50 * std::cos(end), 1e-3);
   EXPECT_EQ(GLRecorder::count("glTexEnvfv"), 2u) << "the blend environment is set and cleared";
}

TEST_F(SurfaceTest, SpritesAndBillboardsTurnTheirCorners)
{
   // Here the angle is in radians, unlike the rotation of bitmaps. The position is the centre and
   // 4 the full side, so the corners lie 2 away on each axis.
   GSurface::drawSpriteRotated({10, 20}, 4, M_HALFPI_F);
   Primitive sprite = recordedPrimitives(GL_TRIANGLE_FAN).at(0);
   // (x, y) -> (y, -x) for a quarter turn.
   const std::vector<Point2F> corners = {{8, 22}, {12, 22}, {12, 18}, {8, 18}};
   const std::vector<Point2F> uv = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
   for (size_t i = 0; i < 4; ++i)
   {
      EXPECT_NEAR(sprite.vertices[i].x, corners[i].x, 1e-5) << i;
      EXPECT_NEAR(sprite.vertices[i].y, corners[i].y, 1e-5) << i;
      // Texture coordinates are not turned, so they can be compared exactly.
      EXPECT_EQ(sprite.texCoords[i], uv[i]) << i;
   }

   // Under any view rotation the board lies across the view direction (view y)
   // with its sides along view x and z, turned by the angle about view y.
   GLState::setMatrixMode(GL_MODELVIEW);
   // Saved so that the tilted view does not outlast this test; the pop at the end brings the old
   // matrix back.
   GLState::pushMatrix();
   // A tilt about a diagonal axis followed by a turn about z leaves no view axis along a world
   // axis, so a board aligned to the world could not pass by luck.
   GLState::rotate(30, std::sqrt(0.5f), std::sqrt(0.5f), 0);
   GLState::rotate(50, 0, 0, 1);
   const Matrix4F view = GLState::getModelview();
   const Point3F position = {100, 200, 300};
   for (F32 angle : {0.0f, M_HALFPI_F})
   {
      GLRecorder::clear();
      GSurface::drawBillboard(position, 2, angle);
      const Primitive board = recordedPrimitives(GL_TRIANGLE_FAN).at(0);
      // Half the size of 2 is 1, so each corner is one unit from the centre along view x and z.
      const Point3F flat[4] = {{-1, 0, -1}, {-1, 0, 1}, {1, 0, 1}, {1, 0, -1}};
      // A quarter turn takes (x, z) to (-z, x): the first corner goes from (-1, -1) to (1, -1).
      const Point3F turned[4] = {{1, 0, -1}, {-1, 0, -1}, {-1, 0, 1}, {1, 0, 1}};
      const std::vector<Point2F> boardUv = {{0, 1}, {0, 0}, {1, 0}, {1, 1}};
      for (size_t i = 0; i < 4; ++i)
      {
         // The corner's offset from the position is carried into view space as a direction. The y
         // that remains is the distance along the view and must be 0.
         const Point3F inView = view.mulVector(board.vertices[i] - position);
         const Point3F& expected = angle == 0 ? flat[i] : turned[i];
         EXPECT_NEAR(inView.x, expected.x, 1e-4) << angle << " corner " << i;
         EXPECT_NEAR(inView.y, 0, 1e-4) << angle << " corner " << i;
         EXPECT_NEAR(inView.z, expected.z, 1e-4) << angle << " corner " << i;
         EXPECT_EQ(board.texCoords[i], boardUv[i]) << i;
      }
   }
   GLState::popMatrix();
}

TEST_F(SurfaceTest, CubesDrawTheirSixFacesFromTheBoxTables)
{
   // The first argument holds half extents: 1 around 10 gives x from 9 to 11, 2 around 20 gives y
   // from 18 to 22, and 3 around 30 gives z from 27 to 33.
   GSurface::drawWireCube({1, 2, 3}, {10, 20, 30});
   EXPECT_EQ(trace({"glDisable"}), (std::vector<std::string>{"glDisable(2884)"})) << "culling off";
   const std::vector<Primitive> loops = recordedPrimitives(GL_LINE_LOOP);
   ASSERT_EQ(loops.size(), 6u);
   // Face 0 is corners 0, 2, 6, 4: x from bit 2, y from bit 1, z from bit 0.
   expectVertices(loops[0], {{9, 18, 27}, {9, 22, 27}, {11, 22, 27}, {11, 18, 27}}, "face 0");
   // With the same bit scheme, face 5 is corners 3, 7, 5, 1, all of them with z at 33.
   expectVertices(loops[5], {{9, 22, 33}, {11, 22, 33}, {11, 18, 33}, {9, 18, 33}}, "face 5");

   GLRecorder::clear();
   GSurface::drawSolidCube({1, 1, 1}, {0, 0, 0});
   EXPECT_EQ(recordedPrimitives(GL_TRIANGLE_FAN).size(), 6u);
   EXPECT_EQ(GLRecorder::count("glDisable"), 0u) << "culling is not touched";
}

TEST_F(SurfaceTest, TheClipRectangleMapsWindowPixelsToThemselves)
{
   // Kept to show that setting the clip rectangle calls glViewport without changing the viewport
   // that GLState has on record.
   const RectI viewportBefore = GLState::getViewport();
   GSurface::setClipRect({{100, 50}, {200, 150}}, true);
   // The rectangle reads back in window coordinates from the top, while GL receives y from the
   // bottom: 600 - (50 + 150) = 400.
   EXPECT_EQ(GSurface::getClipRect(), (RectI{{100, 50}, {200, 150}}));
   EXPECT_EQ(trace({"glViewport", "glScissor", "glEnable"}),
             (std::vector<std::string>{"glViewport(100,400,200,150)", "glScissor(100,400,200,150)",
                                       "glEnable(3089)"}))
      << "from the bottom of the 600-pixel window";
   EXPECT_EQ(GLState::getViewport(), viewportBefore) << "the record keeps the 3D code's viewport";

   // The rectangle's corners land on the corners of normalised device space.
   const Matrix4F projection = GLState::getProjection();
   // The clip rectangle's left and top edges, 100 and 50, must map to -1 and 1, and its right and
   // bottom edges, 300 and 200, to 1 and -1. Drawing can then keep using window pixels.
   const Point3F topLeft = projection.mulPoint({100, 50, 0});
   const Point3F bottomRight = projection.mulPoint({300, 200, 0});
   EXPECT_NEAR(topLeft.x, -1, 1e-6);
   EXPECT_NEAR(topLeft.y, 1, 1e-6);
   EXPECT_NEAR(bottomRight.x, 1, 1e-6);
   EXPECT_NEAR(bottomRight.y, -1, 1e-6);
   // Later matrix calls, such as the translate below, act on the selected stack, so it must be the
   // model-view one again after the projection was set.
   EXPECT_EQ(GLState::getSelectedStack(), GLState::ModelviewStack);

   // Without the reset the model-view stays as it was.
   GLState::translate(5, 0, 0);
   GSurface::setClipRect({{0, 0}, {10, 10}}, false);
   // Element 3 is the x translation.
   EXPECT_FLOAT_EQ(GLState::getModelview().m[3], 5);
   GSurface::setClipRect({{0, 0}, {10, 10}}, true);
   EXPECT_FLOAT_EQ(GLState::getModelview().m[3], 0);
}

TEST_F(SurfaceTest, ResetRenderStateAndStateSnapshots)
{
   ScopedGLCapabilities caps;
   // Multitexture comes last on purpose, because the snapshot checks below need it switched on.
   for (bool multitexture : {false, true})
   {
      caps->multitexture = multitexture;
      GLRecorder::clear();
      GSurface::resetRenderState();
      // Two switches of the texture unit, ending on unit 0 as the last check of the loop shows.
      // Without multitexture the unit is not switched at all.
      EXPECT_EQ(GLRecorder::count("glActiveTextureARB"), multitexture ? 2u : 0u);
      EXPECT_EQ(GLRecorder::count("glTexEnvi"), multitexture ? 2u : 1u);
      EXPECT_EQ(GLRecorder::count("glDisableClientState"), 4u);
      EXPECT_EQ(trace({"glBlendFunc"}), (std::vector<std::string>{"glBlendFunc(1,0)"}));
      EXPECT_EQ(GLState::getActiveTextureUnit(), 0u);
   }
   EXPECT_TRUE(GSurface::isRenderStateReset());

   // The recorder answers GL queries with the values set here, so the test decides what the
   // snapshot sees. The answers are set per name, not per texture unit, so both units report the
   // same.
   GLRecorder::setIntegers(GL_MODELVIEW_STACK_DEPTH, {2});
   GLRecorder::setIntegers(GL_PROJECTION_STACK_DEPTH, {1});
   GLRecorder::setIntegers(GL_TEXTURE_STACK_DEPTH, {1});
   GLRecorder::setFloats(GL_TEXTURE_MATRIX, std::vector<GLfloat>(16, 0.5f));
   GLStateSnapshot snapshot;
   GSurface::captureStateSnapshot(snapshot);
   EXPECT_EQ(snapshot.modelviewDepth, 2);
   EXPECT_EQ(snapshot.textureDepth1, 1) << "unit 1 is read with multitexture";
   EXPECT_EQ(snapshot.textureMatrix1[15], 0.5f);
   EXPECT_TRUE(GSurface::matchesStateSnapshot(snapshot));
   GLRecorder::setIntegers(GL_MODELVIEW_STACK_DEPTH, {3});
   EXPECT_FALSE(GSurface::matchesStateSnapshot(snapshot));
   // The depth goes back to 2 first, which leaves the texture matrix as the only difference in the
   // next comparison.
   GLRecorder::setIntegers(GL_MODELVIEW_STACK_DEPTH, {2});
   GLRecorder::setFloats(GL_TEXTURE_MATRIX, std::vector<GLfloat>(16, -0.0f));
   EXPECT_FALSE(GSurface::matchesStateSnapshot(snapshot)) << "matrices compare byte for byte";

   // The snapshot is used a second time: the unit 1 fields, 1 and 0.5 from before, must be
   // overwritten with zeros and not keep their old values.
   caps->multitexture = false;
   GSurface::captureStateSnapshot(snapshot);
   EXPECT_EQ(snapshot.textureDepth1, 0);
   EXPECT_EQ(snapshot.textureMatrix1[0], 0.0f);
}

TEST_F(SurfaceTest, TheSurfaceServesRenderTextures)
{
   // Render textures reach the surface through this table of function pointers. They are checked
   // for null before they are called, since calling a null pointer would end the whole test run.
   RenderTextureServices& services = RenderTexture::services();
   ASSERT_NE(services.drawBitmapStretch, nullptr);
   ASSERT_NE(services.setClipRect, nullptr);
   ASSERT_NE(services.clearModulationColor, nullptr);
   // A fully transparent black is set first, so the white read back can only come from the call
   // through the table.
   GSurface::setModulationColor({0, 0, 0, 0});
   services.clearModulationColor();
   ColorI color;
   GSurface::getModulationColor(color);
   EXPECT_EQ(color, (ColorI{255, 255, 255, 255}));
   services.drawBitmapStretch(&texture, {{1, 2}, {30, 40}});
   expectVertices(recordedPrimitives(GL_TRIANGLE_FAN).at(0), {{1, 42, 0}, {31, 42, 0}, {31, 2, 0}, {1, 2, 0}},
                  "stretched over the region");
   services.setClipRect({{0, 0}, {64, 32}});
   EXPECT_EQ(GSurface::getClipRect(), (RectI{{0, 0}, {64, 32}}));
}
} // namespace
