// Vector fields (grid, mirroring, drawing, the vector file), lens flares,
// spline beams and triangle-strip batches over the recording GL table.
#include "drawingTestSupport.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/memStream.h"
#include "dgl/glState.h"
#include "dgl/lensFlare.h"
#include "dgl/splineBeam.h"
#include "dgl/vectorField.h"
#include "math/mSplinePatch.h"

using namespace drawingTest;

namespace
{
class DrawingAidsTest : public DrawingTest
{
};

// Gives a braced list a type, since gtest's comparison macros cannot take a bare one.
std::vector<Point2F> points(std::initializer_list<Point2F> list) { return list; }

TEST_F(DrawingAidsTest, AFieldHasARegularGridAndOneStripIndexListPerRowPair)
{
   // The spacing is the extent divided by nodes minus one: 1 / 2 = 0.5 across and 1 / 1 = 1 down.
   // Nodes are stored row by row, so column i of row j is at j * 3 + i.
   VectorField field({3, 2}, 1, 1);
   EXPECT_EQ(field.gridPositions(), points({{0, 0}, {0.5f, 0}, {1, 0}, {0, 1}, {0.5f, 1}, {1, 1}}));
   EXPECT_EQ(field.vectors(), field.gridPositions()) << "undistorted without a generator";
   // Each column contributes its node in the upper row and the one a row further on: 0 and 3, 1
   // and 4, 2 and 5.
   EXPECT_EQ(field.stripIndices(), (std::vector<U16>{0, 3, 1, 4, 2, 5}));
   Point2F corner;
   // The last column and row land on the full extent: 4 * 2 / 2 and 6 * 1 / 1.
   VectorField::gridPoint(2, 1, {3, 2}, 4, 6, corner);
   EXPECT_EQ(corner, (Point2F{4, 6}));

   // Too small or too wide a field is empty and draws nothing.
   for (Point2I size : {Point2I{1, 5}, Point2I{5, 1}, Point2I{40000, 2}})
   {
      VectorField empty(size, 1, 1);
      EXPECT_TRUE(empty.isEmpty()) << size.x << " x " << size.y;
      empty.renderTextured(true);
      empty.renderVectors(1);
   }
   // Holds for the 3 x 2 field above as well: building a field issues no GL calls.
   EXPECT_TRUE(GLRecorder::calls().empty());
}

TEST_F(DrawingAidsTest, FlagsMirrorTheVectorsAndTheGeneratorMovesThem)
{
   struct Row
   {
      U32 flags;
      std::vector<Point2F> vectors;
   };
   // Mirroring exchanges whole vectors between columns (X) or rows (Y). On an undistorted grid
   // this looks the same as reflecting the coordinates; the generator case below tells the two
   // apart.
   const Row rows[] = {
      {0, points({{0, 0}, {0.5f, 0}, {1, 0}, {0, 1}, {0.5f, 1}, {1, 1}})},
      {VectorField::MirrorX, points({{1, 0}, {0.5f, 0}, {0, 0}, {1, 1}, {0.5f, 1}, {0, 1}})},
      {VectorField::MirrorY, points({{0, 1}, {0.5f, 1}, {1, 1}, {0, 0}, {0.5f, 0}, {1, 0}})},
      {VectorField::MirrorX | VectorField::MirrorY, points({{1, 1}, {0.5f, 1}, {0, 1}, {1, 0}, {0.5f, 0}, {0, 0}})},
   };
   for (const Row& row : rows)
   {
      VectorField field({3, 2}, 1, 1, row.flags);
      EXPECT_EQ(field.vectors(), row.vectors) << "flags " << row.flags;
      EXPECT_EQ(field.initialVectors(), field.gridPositions()) << "kept from before the mirroring";
   }

   // Static, because the lambda captures nothing and can therefore name only variables of static
   // storage. It is cleared since it would keep its entries if the test ran twice in one process.
   static std::vector<std::pair<S32, S32>> calls;
   calls.clear();
   // ex is the horizontal extent, 2 here, so each x moves by 0.5.
   VectorField::Generator shift = [](S32 i, S32 j, VectorField*, F32 ex, F32, Point2F& v) {
      calls.push_back({i, j});
      v.x += ex * 0.25f;
   };
   VectorField field({2, 2}, 2, 1, VectorField::MirrorX, shift);
   EXPECT_EQ(calls.size(), 4u);
   // The generator's output before mirroring: grid x values 0 and 2 become 0.5 and 2.5.
   EXPECT_EQ(field.initialVectors(), points({{0.5f, 0}, {2.5f, 0}, {0.5f, 1}, {2.5f, 1}}));
   // The columns have changed places. Reflecting over the extent would have given 2 - 0.5 = 1.5
   // instead of 2.5.
   EXPECT_EQ(field.vectors(), points({{2.5f, 0}, {0.5f, 0}, {2.5f, 1}, {0.5f, 1}}));
}

TEST_F(DrawingAidsTest, TheTexturedFieldDrawsOneQuadStripPerRowPair)
{
   // Four columns and three rows make two row pairs, each a strip of 4 * 2 = 8 indices.
   VectorField field({4, 3}, 2, 1);
   const Matrix4F projectionBefore = GLState::getProjection();
   field.renderTextured(true);
   const std::vector<GLCall> strips = GLRecorder::callsTo("glDrawElements");
   ASSERT_EQ(strips.size(), 2u) << "h - 1 strips";
   for (const GLCall& strip : strips)
   {
      EXPECT_EQ(strip.enumArg(0), GLenum(GL_QUAD_STRIP));
      EXPECT_EQ(strip.intArg(1), 8);
      // Both strips use the same index list; what moves from one to the next is the start of the
      // arrays, checked below.
      EXPECT_EQ(strip.words(), field.stripIndices());
   }
   const std::vector<GLCall> texCoords = GLRecorder::callsTo("glTexCoordPointer");
   const std::vector<GLCall> vertices = GLRecorder::callsTo("glVertexPointer");
   ASSERT_EQ(texCoords.size(), 2u);
   // The second strip starts one row on, at node 4. Texture coordinates come from the vectors and
   // positions from the regular grid, which is what distorts the picture. The recorder keeps
   // arguments as F64, so the address is converted the same way before comparing.
   EXPECT_EQ(texCoords[1].args[3], F64(reinterpret_cast<std::uintptr_t>(&field.vectors()[4])));
   EXPECT_EQ(vertices[1].args[3], F64(reinterpret_cast<std::uintptr_t>(&field.gridPositions()[4])));
   // The count does not grow with the number of strips: the arrays are enabled once around both.
   EXPECT_EQ(GLRecorder::count("glEnableClientState"), 2u);
   EXPECT_EQ(GLRecorder::count("glDisableClientState"), 2u);
   EXPECT_TRUE(std::equal(std::begin(projectionBefore.m), std::end(projectionBefore.m), GLState::getProjection().m))
      << "the projection is pushed and popped";
   // The orthographic projection over the extent was loaded (and popped again).
   const std::vector<GLCall> loads = GLRecorder::callsTo("glLoadMatrixf");
   ASSERT_FALSE(loads.empty());
   // The first element of an orthographic matrix is 2 / width, here 1.
   EXPECT_FLOAT_EQ(loads[0].floats()[0], 2.0f / 2) << "x over the extent 2";

   // Without clearing, the counts below would include the textured pass.
   GLRecorder::clear();
   field.renderTextured(false);
   EXPECT_EQ(GLRecorder::count("glTexCoordPointer"), 0u);
   EXPECT_EQ(GLRecorder::count("glDrawElements"), 2u);

   GLRecorder::clear();
   // Sets what the recorder answers when the field asks for the current polygon modes. Front and
   // back differ so that swapping them on restore would show.
   GLRecorder::setIntegers(GL_POLYGON_MODE, {GL_FILL, GL_POINT});
   field.renderVectors(0.5f);
   const std::vector<Primitive> lines = recordedPrimitives(GL_LINES);
   ASSERT_EQ(lines.size(), 1u);
   // Two vertices for each of the 4 * 3 nodes, all in one batch of lines.
   EXPECT_EQ(lines[0].vertices.size(), 24u) << "grid point to vector for each of 12 nodes";
   EXPECT_EQ(recordedPrimitives(GL_POINTS).at(0).vertices.size(), 12u);
   const std::vector<GLCall> modes = GLRecorder::callsTo("glPolygonMode");
   // Two calls set the modes for drawing and two put them back, front before back.
   ASSERT_EQ(modes.size(), 4u);
   EXPECT_EQ(modes[2].enumArg(1), GLenum(GL_FILL)) << "the remembered modes come back";
   EXPECT_EQ(modes[3].enumArg(1), GLenum(GL_POINT));
}

std::vector<U8> fileOf(const VectorField& field)
{
   // Room for the 8-byte header and 511 nodes of 8 bytes each; a bigger field would need a larger
   // buffer. The vector is cut to the bytes written.
   std::vector<U8> bytes(4096);
   MemStream stream(U32(bytes.size()), bytes.data());
   EXPECT_TRUE(field.write(stream));
   bytes.resize(stream.getPosition());
   return bytes;
}

TEST_F(DrawingAidsTest, TheVectorFileRoundTripsColumnByColumn)
{
   VectorField field({2, 2}, 1, 1);
   // Assigned in row order: (3, 4) belongs to column 1 of row 0 and (5, 6) to column 0 of row 1.
   field.vectors() = points({{1, 2}, {3, 4}, {5, 6}, {7, 8}});
   const std::vector<U8> bytes = fileOf(field);
   // Two 32-bit sizes and four nodes of two floats: 8 + 4 * 8.
   ASSERT_EQ(bytes.size(), 40u);
   F32 values[8];
   std::memcpy(values, bytes.data() + 8, sizeof(values));
   // Node (0,0), (0,1), (1,0), (1,1) by (column, row).
   EXPECT_EQ(std::vector<F32>(values, values + 8), (std::vector<F32>{1, 2, 5, 6, 3, 4, 7, 8}));

   MemStream in(U32(bytes.size()), const_cast<U8*>(bytes.data()));
   // The file holds just the sizes and the vectors, so the extent and the grid have to be made
   // anew on reading.
   VectorField back;
   ASSERT_TRUE(back.read(in));
   EXPECT_EQ(back.vectors(), field.vectors());
   EXPECT_EQ(back.getExtent(), (Point2F{1, 1})) << "a read field lies over the unit square";
   EXPECT_EQ(back.gridPositions().size(), 4u);
   GLRecorder::clear();
   back.renderTextured(true);
   EXPECT_EQ(GLRecorder::count("glDrawElements"), 1u) << "and can be drawn as read";

   const std::string path = testFolder() + "/field.vec";
   ASSERT_TRUE(Platform::createPath(path.c_str()));
   ASSERT_TRUE(field.save(path.c_str()));
   VectorField loaded(path.c_str());
   EXPECT_EQ(loaded.vectors(), field.vectors());
   EXPECT_FALSE(loaded.load((testFolder() + "/none.vec").c_str()));
   EXPECT_FALSE(field.save("/proc/field.vec")) << "outside the write roots";
}

TEST_F(DrawingAidsTest, DamagedVectorFilesAreRefused)
{
   // The sizes claimed and the floats present are independent, so a header can promise more than
   // follows. A node needs two floats.
   auto file = [](U32 w, U32 h, size_t floats) {
      std::vector<U8> bytes(8 + floats * 4, 0);
      std::memcpy(bytes.data(), &w, 4);
      std::memcpy(bytes.data() + 4, &h, 4);
      return bytes;
   };
   struct Row
   {
      const char* what;
      std::vector<U8> bytes;
      const char* reason;
   };
   // Each case isolates one check. Nine nodes need 18 floats, and 17 is one short. 2 x 0x80000000
   // is 4294967296, which would wrap to 0 in 32 bits. 40000 x 2 nodes come with all 160000 floats,
   // so just the column limit can refuse them.
   const std::vector<Row> rows = {
      {"no sizes", {1, 0, 0}, "Vector field (stream) is damaged"},
      {"one column", file(1, 5, 10), "fewer than 2 nodes a side"},
      {"no rows", file(5, 0, 0), "fewer than 2 nodes a side"},
      {"more nodes than bytes", file(3, 3, 17), "node count 9 exceeds"},
      {"a product past 32 bits", file(2, 0x80000000u, 2), "node count 4294967296 exceeds"},
      {"too many columns", file(40000, 2, 160000), "40000 columns are more than 32768"},
   };
   for (const Row& row : rows)
   {
      // Keeps a message from the previous row from satisfying this one.
      console.clear();
      MemStream in(U32(row.bytes.size()), const_cast<U8*>(row.bytes.data()));
      // Starts as a valid field, so the isEmpty check shows that a failed read drops the old
      // contents instead of keeping them.
      VectorField field({2, 2}, 1, 1);
      EXPECT_FALSE(field.read(in)) << row.what;
      EXPECT_TRUE(field.isEmpty()) << row.what;
      EXPECT_TRUE(console.mentions(row.reason)) << row.what << ": " << console.joined();
   }
}

class FlareTest : public DrawingAidsTest
{
protected:
   void SetUp() override
   {
      DrawingAidsTest::SetUp();
      GLState::setViewport({{0, 0}, {800, 600}});
      // An eye at the origin looking down -z (GL's own axes) through a 90-degree frustum.
      Matrix4F projection;
      // Half-width 1 at near distance 1 gives 45 degrees to each side; half-height 0.75 matches
      // the 800 x 600 viewport, so a pixel is square.
      projection.makeFrustum(-1, 1, -0.75f, 0.75f, 1, 100);
      Matrix4F glProjection;
      // GL hands matrices out column by column, the other way round from Matrix4F, hence the
      // transpose before the recorder stores the answer.
      projection.transposeTo(glProjection);
      GLRecorder::setDoubles(GL_PROJECTION_MATRIX, std::vector<GLdouble>(glProjection.m, glProjection.m + 16));
      GLRecorder::setDoubles(GL_MODELVIEW_MATRIX, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
      // Drops the calls made during setup, so a test can state that nothing at all was drawn.
      GLRecorder::clear();
   }
   /// Centres of the sprites drawn, in window pixels.
   static std::vector<Point2F> spriteCentres()
   {
      std::vector<Point2F> centres;
      // Corners 0 and 2 of the fan lie opposite each other, so their midpoint is the centre of the
      // sprite.
      for (const Primitive& fan : recordedPrimitives(GL_TRIANGLE_FAN))
         centres.push_back({(fan.vertices[0].x + fan.vertices[2].x) / 2, (fan.vertices[0].y + fan.vertices[2].y) / 2});
      return centres;
   }

   WindowSizeScope window{800, 600};
};

TEST_F(FlareTest, ElementsLieAlongTheLineFromTheLightThroughTheCentre)
{
   // The view centre C is the translation (0, 0, -5) plus the second row (0, 0, 0).
   Matrix4F view;
   // Elements are indexed row * 4 + column: 5 is the diagonal of the second row and 11 the z
   // translation.
   view.m[5] = 0;
   view.m[11] = -5;
   FlareSet flares;
   FlareElement element;
   element.size = 10;
   element.color = {1, 0.5f, 0.25f, 1};
   // The middle position is added first, which makes centres[0] the fixed point and the other two
   // its opposite ends.
   for (F32 position : {0.5f, 1.0f, 0.0f})
   {
      element.position = position;
      flares.add(element);
   }
   EXPECT_EQ(flares.size(), 3u);
   flares.render(view, {3, 0, -5});
   const std::vector<Point2F> centres = spriteCentres();
   ASSERT_EQ(centres.size(), 3u);
   // C projects to the middle; one unit toward the light (x = 1 at depth 5) is 80 pixels right.
   EXPECT_NEAR(centres[0].x, 400, 1e-3);
   EXPECT_NEAR(centres[0].y, 300, 1e-3);
   // x = 1 at depth 5 is 0.2 of the half-width: 400 + 0.2 * 400 = 480. The light is 3 units from C
   // but the element moves by one, so the distance to the light does not count, just its
   // direction.
   EXPECT_NEAR(centres[1].x, 480, 1e-3);
   EXPECT_NEAR(centres[2].x, 320, 1e-3);
   EXPECT_EQ(GLRecorder::callsTo("glColor4fv").at(0).floats(), (std::vector<F32>{1, 0.5f, 0.25f, 1}));
   EXPECT_EQ(GLState::getStackDepth(GLState::ProjectionStack), 1u) << "both stacks are popped again";
   EXPECT_EQ(GLState::getStackDepth(GLState::ModelviewStack), 1u);

   // The light elsewhere moves the outer elements, not the middle one.
   GLRecorder::clear();
   flares.render(view, {0, 3, -5});
   const std::vector<Point2F> moved = spriteCentres();
   EXPECT_NEAR(moved[0].x, 400, 1e-3);
   EXPECT_NEAR(moved[0].y, 300, 1e-3);
   // One unit up at depth 5 is 1 / (5 * 0.75) of the half-height of 300, again 80 pixels.
   EXPECT_NEAR(moved[1].y, 220, 1e-3) << "window y grows downward";

   GLRecorder::clear();
   FlareSet().render(view, {3, 0, -5});
   EXPECT_TRUE(GLRecorder::calls().size() == 0) << "an empty set touches no GL state";
   flares.clear();
   EXPECT_EQ(flares.size(), 0u);
}

TEST_F(FlareTest, AnElementThatCannotBeProjectedIsSkipped)
{
   FlareElement element;
   element.size = 4;
   // A point in the eye's plane has clip w 0.
   FlareSet::renderElement({1, 0, 0}, element);
   EXPECT_TRUE(recordedPrimitives().empty());
   // The same element in front of the eye is drawn, so the skip above was due to its position.
   FlareSet::renderElement({0, 0, -5}, element);
   EXPECT_EQ(recordedPrimitives(GL_TRIANGLE_FAN).size(), 1u);
}

/// A straight segment from a to b, or a curve that stays at a for its first half.
class TestSpline : public SplinePatch
{
public:
   TestSpline(Point3F a, Point3F b, bool pauses = false) : mA(a), mB(b), mPauses(pauses) {}
   void evaluate(F32 t, Point3F& result) const override
   {
      // With the pause, t = 0.5 gives 0, 0.75 gives 0.5 and 1 gives 1, so both kinds end at b.
      const F32 s = mPauses ? (t <= 0.5f ? 0 : (t - 0.5f) * 2) : t;
      result = mA + (mB - mA) * s;
   }

private:
   Point3F mA, mB;
   bool mPauses;
};

TEST_F(DrawingAidsTest, ABeamFacesTheEyeAndRunsItsTextureAlong)
{
   const TestSpline line({0, 0, 0}, {10, 0, 0});
   // Off the line in y and level with its middle. The part of P - eye along the beam drops out of
   // the cross product, so both ends get the same side vector.
   const Point3F eye = {5, -10, 0};
   // The arguments after the eye are the number of points, the width, the spline, the texture
   // offset and the texture scale.
   drawSplineBeam(eye, 2, 2, line, 0.5f, 0.1f);
   const std::vector<Primitive> strips = recordedPrimitives(GL_TRIANGLE_STRIP);
   ASSERT_EQ(strips.size(), 1u);
   const Primitive& strip = strips[0];
   ASSERT_EQ(strip.vertices.size(), 4u) << "2 segments: one quad";
   // Side = normalised (P - eye) x T times half the width: (0, 10, 0) x (1, 0, 0) points along -z.
   EXPECT_EQ(strip.vertices[0], (Point3F{0, 0, -1}));
   EXPECT_EQ(strip.vertices[1], (Point3F{0, 0, 1}));
   EXPECT_EQ(strip.vertices[2], (Point3F{10, 0, -1}));
   EXPECT_EQ(strip.vertices[3], (Point3F{10, 0, 1}));
   // u = |S(0) - S(1)| x scale x t + offset.
   EXPECT_EQ(strip.texCoords, points({{0.5f, 0}, {0.5f, 1}, {1.5f, 0}, {1.5f, 1}}));
   EXPECT_EQ(GLRecorder::count("glColor4f"), 0u) << "the current colour";

   GLRecorder::clear();
   const TestSpline pausing({0, 0, 0}, {10, 0, 0}, true);
   // Five points at t = 0, 0.25, 0.5, 0.75 and 1 give x = 0, 0, 0, 5 and 10. A point whose
   // successor coincides with it has no direction, which leaves three points and six vertices.
   drawSplineBeam(eye, 5, 2, pausing, 0, 1);
   EXPECT_EQ(recordedPrimitives(GL_TRIANGLE_STRIP).at(0).vertices.size(), 6u)
      << "t = 0 and 0.25 do not move: left out";

   GLRecorder::clear();
   SplineBeam beam;
   beam.spline = &line;
   beam.render();
   EXPECT_TRUE(GLRecorder::calls().empty()) << "no eye";
   beam.eye = &eye;
   beam.segments = 3;
   beam.color = {1, 0, 0, 0.5f};
   beam.fadeStart = true;
   beam.render();
   const std::vector<GLCall> colours = GLRecorder::callsTo("glColor4f");
   // One colour call for each of the three points; the fade applies to the first, and the second
   // has the beam's own alpha again.
   ASSERT_EQ(colours.size(), 3u);
   EXPECT_EQ(colours[0].floatArg(3), 0.0f) << "the start fades";
   EXPECT_EQ(colours[1].floatArg(3), 0.5f);
   GLRecorder::clear();
   drawSplineBeam(eye, 1, 2, line, 0, 1);
   EXPECT_TRUE(GLRecorder::calls().empty()) << "a beam needs two points";
}

TEST_F(DrawingAidsTest, StripsBatchWhileTheirVerticesRunOn)
{
   ScopedGLCapabilities caps;
   caps->compiledVertexArray = true;
   TriStripBatch batch;
   // Arguments are the first vertex, the vertex count and the colour. Each strip starts where the
   // last one ended (0 to 9, 10 to 19, 20 to 24), so they share a batch while staying separate
   // strips.
   batch.add(0, 10, {1, 2, 3, 4});
   batch.add(10, 10, {5, 6, 7, 8});
   batch.add(20, 5, {9, 9, 9, 9});
   batch.add(25, 2, {0, 0, 0, 0});
   EXPECT_EQ(batch.getStripCount(), 3u) << "a strip of 2 vertices is ignored";
   EXPECT_TRUE(GLRecorder::calls().empty());
   // Vertex 30 does not continue the run that ended at 24. The waiting strips are drawn first, and
   // the new one then opens the next batch.
   batch.add(30, 10, {0, 0, 0, 255});
   EXPECT_EQ(batch.getStripCount(), 1u) << "a gap flushes the first three";
   const std::vector<GLCall> draws = GLRecorder::callsTo("glDrawElements");
   ASSERT_EQ(draws.size(), 3u);
   EXPECT_EQ(draws[0].intArg(1), 10);
   EXPECT_EQ(draws[2].intArg(1), 5);
   // Indices are absolute vertex numbers, not relative to the start of the strip or batch.
   EXPECT_EQ(draws[2].names(), (std::vector<GLuint>{20, 21, 22, 23, 24}));
   EXPECT_EQ(GLRecorder::callsTo("glColor4ubv")[1].data, (std::vector<U8>{5, 6, 7, 8}));
   const std::vector<GLCall> locks = GLRecorder::callsTo("glLockArraysEXT");
   // One lock covers vertices 0 to 24 for all three draws and is released once.
   ASSERT_EQ(locks.size(), 1u);
   EXPECT_EQ(locks[0].intArg(0), 0);
   EXPECT_EQ(locks[0].intArg(1), 25);
   EXPECT_EQ(GLRecorder::count("glUnlockArraysEXT"), 1u);

   // Passing 1023 indices flushes first; without compiled arrays nothing is locked.
   caps->compiledVertexArray = false;
   GLRecorder::clear();
   // The 10 vertices from 30 on are still waiting, and 40 continues them: 10 + 1000 = 1010 fits.
   batch.add(40, 1000, {0, 0, 0, 0});
   EXPECT_EQ(batch.getIndexCount(), 1010u);
   // 1010 + 20 would make 1030, so the batch is flushed although the vertices run on, and just the
   // new 20 remain.
   batch.add(1040, 20, {0, 0, 0, 0});
   EXPECT_EQ(batch.getIndexCount(), 20u);
   batch.add(1060, 2000, {0, 0, 0, 0});
   // The waiting strip is neither flushed nor changed by the ignored one.
   EXPECT_EQ(batch.getIndexCount(), 20u) << "a strip longer than a batch is ignored";
   batch.flush();
   // The second flush finds an empty batch and draws nothing. The three draws counted below are
   // the strips of 10, 1000 and 20 vertices.
   batch.flush();
   EXPECT_EQ(GLRecorder::count("glDrawElements"), 3u);
   EXPECT_EQ(GLRecorder::count("glLockArraysEXT"), 0u);
}
} // namespace
