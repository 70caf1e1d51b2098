// The math routine table: both variants agree, and each routine gives the
// documented values on its edge cases.
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "math/mathTestHelpers.h"

namespace
{
// A fixed spread of values, some large, some negative, some tiny.
Matrix4F sampleMatrix(U32 seed)
{
   Matrix4F m;
   // The state is unsigned and wraps on overflow, so a seed gives the same matrix whenever it is
   // asked for. Tests rely on this when they call sampleMatrix again to get the original values
   // back.
   U32 s = seed * 2654435761u + 12345u;
   for (F32& e : m.m)
   {
      s = s * 1664525u + 1013904223u;
      // After the shift the value fits in 24 bits, so the signed cast can't turn it negative. The
      // remainder is 0 to 2000, which becomes -1000 to 1000 and, divided by 97, about -10.3 to
      // 10.3.
      e = F32(S32(s >> 8) % 2001 - 1000) / 97.0f;
   }
   return m;
}

// Builds a rotation plus a translation with no scale, which is what invertRigid needs. Seed 1
// gives the angles (0.3, 0.3, 1.1) and the position (1, -2, 0.5). The matrix is built through the
// table, so it comes from whichever variant is installed at the time.
Matrix4F sampleRigid(U32 seed)
{
   Matrix4F m;
   const F32 f = F32(seed);
   MathRoutines::eulerPointToMatrix({0.3f * f, -0.7f + f, 1.1f * f}, {f, -2.0f * f, 0.5f}, m);
   return m;
}

void appendMatrix(std::vector<F64>& out, const Matrix4F& m)
{
   out.insert(out.end(), m.m, m.m + 16);
}

void appendPoint(std::vector<F64>& out, const Point3F& p)
{
   out.insert(out.end(), {p.x, p.y, p.z});
}

// The rows cover a product beyond 32 bits (100000 * 100000), negative quotients with a remainder,
// and a zero divisor. In two rows the quotient doesn't fit an S32, for example S32_MIN * -1 / 1 =
// 2147483648, and there the variants only have to agree with each other.
const S32 kMulDivSigned[][3] = {{100000, 100000, 1000}, {-7, 1, 2},         {7, -3, 2},
                                {S32_MAX, S32_MAX, S32_MAX}, {S32_MIN, -1, 1}, {123456, 654321, 0},
                                {S32_MIN, S32_MIN, S32_MAX}, {-1, -1, -1}};
const U32 kMulDivUnsigned[][3] = {{100000, 100000, 1000}, {U32_MAX, U32_MAX, U32_MAX}, {U32_MAX, 2, 3},
                                  {5, 7, 0}};

// A named set of calls whose results are flattened to F64, which holds S32, U32 and F32 values
// exactly. The calls go through the table when run is invoked, not when the case is built, so one
// list can be run under both variants.
struct RoutineCase
{
   const char* name;
   std::function<std::vector<F64>()> run;
};

// One case per table entry: runs it on a set of inputs through the table.
std::vector<RoutineCase> routineCases()
{
   return {
      {"mulDivSigned",
       [] {
          std::vector<F64> out;
          for (const auto& c : kMulDivSigned)
             out.push_back(MathRoutines::mulDivSigned(c[0], c[1], c[2]));
          return out;
       }},
      {"mulDivUnsigned",
       [] {
          std::vector<F64> out;
          for (const auto& c : kMulDivUnsigned)
             out.push_back(MathRoutines::mulDivUnsigned(c[0], c[1], c[2]));
          return out;
       }},
      {"catmullRom",
       [] {
          std::vector<F64> out;
          for (F32 t : {0.0f, 0.25f, 0.5f, 1.0f})
             out.push_back(MathRoutines::catmullRom(t, -1, 2, 5, 3));
          return out;
       }},
      {"normalize",
       [] {
          std::vector<F64> out;
          Point2F p2{3, 4};
          MathRoutines::normalize2F(p2);
          Point2D d2{-6, 8};
          MathRoutines::normalize2D(d2);
          Point2F p2to{1, 1};
          MathRoutines::normalize2FTo(p2to, 5);
          Point2D d2to{0, -2};
          MathRoutines::normalize2DTo(d2to, 3);
          // The zero vector has no direction to keep, so the variants must agree on a substitute.
          // NormalizeAndInterpolate checks its value.
          Point3F p3{1, 2, 3}, zero{0, 0, 0}, p3to{0, 0, -4};
          MathRoutines::normalize3F(p3);
          MathRoutines::normalize3F(zero);
          MathRoutines::normalize3FTo(p3to, 2);
          Point3D d3{2, 3, 6};
          MathRoutines::normalize3D(d3);
          out.insert(out.end(), {p2.x, p2.y, d2.x, d2.y, p2to.x, p2to.y, d2to.x, d2to.y, d3.x, d3.y, d3.z});
          appendPoint(out, p3);
          appendPoint(out, zero);
          appendPoint(out, p3to);
          return out;
       }},
      {"lerp",
       [] {
          std::vector<F64> out;
          Point3F f;
          // A quarter of the way gives (0, 3, 5). The double version below goes three quarters of
          // the way, to (-2, 5, 9).
          MathRoutines::lerp3F({1, 2, 3}, {-3, 6, 11}, 0.25f, f);
          Point3D d;
          MathRoutines::lerp3D({1, 2, 3}, {-3, 6, 11}, 0.75, d);
          appendPoint(out, f);
          out.insert(out.end(), {d.x, d.y, d.z});
          return out;
       }},
      {"bulkDot",
       [] {
          // Vectors 13 bytes apart: no alignment at all.
          U8 bytes[13 * 4];
          // Each vector takes 12 bytes and leaves one spare, so they start at offsets 0, 13, 26
          // and 39. They are copied in bytewise because a Point3F can't be written directly at
          // such an address.
          for (U32 i = 0; i < 4; i++)
          {
             const Point3F v{F32(i), F32(i) * 2 - 1, 0.5f};
             std::memcpy(bytes + 13 * i, &v, sizeof(v));
          }
          F32 plain[4], indexed[3];
          const U32 indices[3] = {3, 0, 2};
          // Vector i gives 5i - 0.5, so the plain results are -0.5, 4.5, 9.5 and 14.5. The indexed
          // call picks 3, 0 and 2, giving 14.5, -0.5 and 9.5.
          MathRoutines::bulkDot3F({1, 2, 3}, bytes, 4, 13, plain);
          MathRoutines::bulkDotIndexed3F({1, 2, 3}, bytes, 3, 13, indices, indexed);
          std::vector<F64> out(plain, plain + 4);
          out.insert(out.end(), indexed, indexed + 3);
          return out;
       }},
      {"rotationMatrices",
       [] {
          std::vector<F64> out;
          Matrix4F m;
          // The squared length of this quaternion is 0.95, not 1, so the variants must also agree
          // on input that isn't quite normalized.
          MathRoutines::quaternionToMatrix(0.1f, 0.2f, 0.3f, 0.9f, m);
          appendMatrix(out, m);
          MathRoutines::eulerToMatrix({0.4f, -1.2f, 2.5f}, m);
          appendMatrix(out, m);
          MathRoutines::eulerPointToMatrix({0.4f, 0, 0}, {1, 2, 3}, m);
          appendMatrix(out, m);
          // The matrix still holds the rotation and position from the call above, so the routine
          // has to overwrite them.
          MathRoutines::setIdentity(m);
          appendMatrix(out, m);
          return out;
       }},
      {"inversesAndTranspose",
       [] {
          std::vector<F64> out;
          Matrix4F m = sampleRigid(2);
          // The column scale makes the matrix no longer rigid, so this covers the general affine
          // inverse. The rigid inverse below gets an unscaled matrix, because it holds only for a
          // rotation plus a translation.
          MathRoutines::scaleColumns(m, {2, 0.5f, 3});
          MathRoutines::invertAffine(m);
          appendMatrix(out, m);
          m = sampleRigid(3);
          MathRoutines::invertRigid(m);
          appendMatrix(out, m);
          m = sampleMatrix(4);
          MathRoutines::transpose(m);
          appendMatrix(out, m);
          out.push_back(MathRoutines::determinant3x3(sampleMatrix(5)));
          m = sampleMatrix(6);
          MathRoutines::orthonormalize(m);
          appendMatrix(out, m);
          return out;
       }},
      {"multiplyMatrices",
       [] {
          std::vector<F64> out;
          for (U32 i = 0; i < 8; i++)
          {
             Matrix4F product;
             // Seeds 100 apart give each product two different factors.
             MathRoutines::multiplyMatrices(sampleMatrix(i), sampleMatrix(i + 100), product);
             appendMatrix(out, product);
          }
          // The output may be either input.
          Matrix4F a = sampleMatrix(1), b = sampleMatrix(2);
          MathRoutines::multiplyMatrices(a, b, a);
          appendMatrix(out, a);
          // The call above left its product in a, so a is made again before b takes its turn as
          // the output.
          a = sampleMatrix(1);
          MathRoutines::multiplyMatrices(a, b, b);
          appendMatrix(out, b);
          // Matrices at an address that is not a multiple of 16.
          alignas(16) U8 storage[sizeof(Matrix4F) * 3 + 4];
          // The storage is aligned to 16 and the matrices start 4 bytes in, so the address is
          // misaligned on every run and not just by chance. It still suits F32 access, but an
          // instruction that needs 16-byte alignment would fault here.
          Matrix4F* shifted = reinterpret_cast<Matrix4F*>(storage + 4);
          new (shifted) Matrix4F(sampleMatrix(7));
          new (shifted + 1) Matrix4F(sampleMatrix(8));
          new (shifted + 2) Matrix4F();
          MathRoutines::multiplyMatrices(shifted[0], shifted[1], shifted[2]);
          appendMatrix(out, shifted[2]);
          return out;
       }},
      {"multiplyPoint4F",
       [] {
          Point4F p{1, -2, 3, 1};
          // The same point is input and output, so a routine that stored x before reading it for
          // y, z and w would give a wrong result.
          MathRoutines::multiplyPoint4F(sampleMatrix(9), p, p);
          return std::vector<F64>{p.x, p.y, p.z, p.w};
       }},
      {"transformPlaneScaled",
       [] {
          PlaneF out;
          PlaneF plane;
          plane.set({0, 0.6f, 0.8f}, -2);
          MathRoutines::transformPlaneScaled(sampleRigid(1), {2, 3, 0.5f}, plane, out);
          return std::vector<F64>{out.x, out.y, out.z, out.d};
       }},
      {"transformBox",
       [] {
          Point3F min{-1, -2, -3}, max{4, 5, 6};
          // The box is replaced in place: min and max go in as the old corners and come out as the
          // new ones.
          MathRoutines::transformBox(sampleRigid(5), min, max);
          std::vector<F64> out;
          appendPoint(out, min);
          appendPoint(out, max);
          return out;
       }},
   };
}

std::vector<std::vector<F64>> runAll(const std::vector<RoutineCase>& cases)
{
   std::vector<std::vector<F64>> results;
   for (const RoutineCase& c : cases)
      results.push_back(c.run());
   return results;
}

void installProcessorSpecific()
{
   // The plain routines go in first, so entries that the two later calls don't replace hold a
   // known variant, not leftovers from an earlier test.
   MathRoutines::installPlain();
   MathRoutines::installMulDiv64();
   MathRoutines::installSSE();
}
} // namespace

TEST(MathRoutinesTest, PlainAndProcessorVariantsAgree)
{
   // The list is built once, before either variant is installed. That works because its calls look
   // up the table only when they run.
   const std::vector<RoutineCase> cases = routineCases();
   MathRoutines::installPlain();
   const auto plain = runAll(cases);
   installProcessorSpecific();
   const auto special = runAll(cases);
   // The table is shared by the whole program, so it is put back to the plain routines before the
   // checks. A failed assertion then can't leave the processor variants behind for later tests.
   MathRoutines::installPlain();

   for (size_t i = 0; i < cases.size(); i++)
   {
      SCOPED_TRACE(cases[i].name);
      // The sizes must match before the loop, which uses one index for both lists.
      ASSERT_EQ(plain[i].size(), special[i].size());
      // The tolerance grows with the value: 0.0001 near zero, but about 1000 for a mulDiv result
      // of 10000000. This loop therefore can't show that integer results are exact.
      // MulDivUsesA64BitProductInBothVariants does that.
      for (size_t k = 0; k < plain[i].size(); k++)
         EXPECT_NEAR(plain[i][k], special[i][k], 1e-4 * (1 + std::fabs(plain[i][k]))) << "value " << k;
   }
}

TEST(MathRoutinesTest, ProcessorVariantsReplaceTheTableEntries)
{
   // These are taken as the plain entries, so the table must be plain on entry. The other tests
   // that install processor variants restore it for this reason.
   const auto plainProduct = MathRoutines::multiplyMatrices;
   const auto plainMulDiv = MathRoutines::mulDivSigned;
   // The entry has to differ only when the installer reports success, so the test also passes on a
   // processor without the variant.
   if (MathRoutines::installSSE())
   {
      EXPECT_NE(MathRoutines::multiplyMatrices, plainProduct);
   }
   if (MathRoutines::installMulDiv64())
   {
      EXPECT_NE(MathRoutines::mulDivSigned, plainMulDiv);
   }
   MathRoutines::installPlain();
   EXPECT_EQ(MathRoutines::multiplyMatrices, plainProduct);
   EXPECT_EQ(MathRoutines::mulDivSigned, plainMulDiv);
}

TEST(MathRoutinesTest, MulDivUsesA64BitProductInBothVariants)
{
   const struct
   {
      S32 a, b, c, expected;
   } cases[] = {
      {100000, 100000, 1000, 10000000}, // the product does not overflow
      {-7, 1, 2, -3},                   // truncated toward zero
      {S32_MAX, S32_MAX, S32_MAX, S32_MAX},
      {123456, 654321, 0, 0}, // a zero divisor gives 0 rather than a fault
   };
   for (bool special : {false, true})
   {
      // The processor variants go in even for the plain pass, so that pass also shows that
      // installPlain really takes them out again.
      installProcessorSpecific();
      if (!special)
         MathRoutines::installPlain();
      for (const auto& c : cases)
         EXPECT_EQ(MathRoutines::mulDivSigned(c.a, c.b, c.c), c.expected) << c.a << " " << c.b << " " << c.c;
      // The product 8589934590 needs 33 bits, and a third of it is 2863311530. A product cut to 32
      // bits would give a smaller result.
      EXPECT_EQ(MathRoutines::mulDivUnsigned(U32_MAX, 2, 3), 2863311530u);
      EXPECT_EQ(MathRoutines::mulDivUnsigned(5, 7, 0), 0u);
   }
   MathRoutines::installPlain();
}

TEST(MathRoutinesTest, NormalizeAndInterpolate)
{
   Point3F zero{0, 0, 0};
   // A zero vector becomes the unit z axis, so callers still get a vector of length 1 and no
   // division by zero.
   MathRoutines::normalize3F(zero);
   EXPECT_EQ(zero, (Point3F{0, 0, 1}));

   Point3F p{3, 0, -4};
   MathRoutines::normalize3F(p);
   EXPECT_TRUE(pointNear(p, {0.6f, 0, -0.8f}));
   // Starts from the vector of length 1 left by the call above. Its direction (0.6, 0, -0.8) times
   // 10 is (6, 0, -8).
   MathRoutines::normalize3FTo(p, 10);
   EXPECT_TRUE(pointNear(p, {6, 0, -8}));

   Point2F q{0, -3};
   MathRoutines::normalize2FTo(q, 2);
   EXPECT_FLOAT_EQ(q.y, -2);

   // The spline passes through p1 at t = 0 and p2 at t = 1.
   EXPECT_FLOAT_EQ(MathRoutines::catmullRom(0, 9, 2, 5, -4), 2);
   // The outer points 9 and -4 lie far from the curve on purpose for the check: at either end they
   // must have no influence.
   EXPECT_FLOAT_EQ(MathRoutines::catmullRom(1, 9, 2, 5, -4), 5);
   // Evenly spaced points give the straight line.
   EXPECT_FLOAT_EQ(MathRoutines::catmullRom(0.5f, 0, 1, 2, 3), 1.5f);

   Point3F mid;
   MathRoutines::lerp3F({0, 10, -2}, {4, 20, 2}, 0.25f, mid);
   EXPECT_TRUE(pointNear(mid, {1, 12.5f, -1}));
}

TEST(MathRoutinesTest, BulkDotReadsVectorsStrideBytesApart)
{
   struct Vertex
   {
      Point3F position;
      F32 extra;
   };
   // The 99 after each position shows up if the stride is ignored. With vectors read 12 bytes
   // apart, the second would be (99, 0, 1) and give 202, not 3.
   const Vertex vertices[3] = {{{1, 0, 0}, 99}, {{0, 1, 0}, 99}, {{1, 1, 1}, 99}};
   F32 results[3] = {};
   MathRoutines::bulkDot3F({2, 3, 4}, vertices, 3, sizeof(Vertex), results);
   EXPECT_FLOAT_EQ(results[0], 2);
   EXPECT_FLOAT_EQ(results[1], 3);
   EXPECT_FLOAT_EQ(results[2], 9);

   const U32 indices[2] = {2, 0};
   F32 picked[2] = {};
   // The count is the number of indices, not of vertices. Result k belongs to vertex indices[k],
   // so vertex 2 comes first with 9 and vertex 0 second with 2.
   MathRoutines::bulkDotIndexed3F({2, 3, 4}, vertices, 2, sizeof(Vertex), indices, picked);
   EXPECT_FLOAT_EQ(picked[0], 9);
   EXPECT_FLOAT_EQ(picked[1], 2);
}

TEST(MathRoutinesTest, RotationMatrices)
{
   const F32 half = M_HALFPI_F;
   const struct
   {
      const char* what;
      Point3F angles;
      Matrix4F expected;
   } eulerCases[] = {
      {"none", {0, 0, 0}, Matrix4F{}},
      {"x", {half, 0, 0}, matrixFromRows({1, 0, 0, 0, 0, 0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1})},
      {"y", {0, half, 0}, matrixFromRows({0, 0, -1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1})},
      {"z", {0, 0, half}, matrixFromRows({0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1})},
   };
   for (const auto& c : eulerCases)
   {
      // The matrix starts full of other values, so the routine must write each entry, including
      // the zeros and the last row.
      Matrix4F m = sampleMatrix(1);
      MathRoutines::eulerToMatrix(c.angles, m);
      EXPECT_TRUE(matrixNear(m, c.expected)) << c.what;
   }

   Matrix4F placed;
   MathRoutines::eulerPointToMatrix({0, 0, half}, {1, 2, 3}, placed);
   EXPECT_TRUE(pointNear(placed.getPosition(), {1, 2, 3}));

   // A quarter turn about z as a quaternion is the same matrix as the Euler z turn.
   const F32 s = std::sin(half / 2), c = std::cos(half / 2);
   Matrix4F fromQuat;
   // A quaternion holds the sine and cosine of half the turn. For a quarter turn both are about
   // 0.7071.
   MathRoutines::quaternionToMatrix(0, 0, s, c, fromQuat);
   // Index 3 is the "z" row of the table above, so the order of the rows matters here.
   EXPECT_TRUE(matrixNear(fromQuat, eulerCases[3].expected));
}

TEST(MathRoutinesTest, InversesUndoTheirMatrix)
{
   Matrix4F rigid = sampleRigid(4);
   Matrix4F affine = rigid;
   MathRoutines::scaleColumns(affine, {2, -0.5f, 3});
   // The rotation has determinant 1, so the scale alone gives 2 * -0.5 * 3 = -3. The negative
   // factor makes the matrix mirror as well.
   EXPECT_NEAR(MathRoutines::determinant3x3(affine), -3, 1e-4);
   // The translation column is left alone by the scale.
   EXPECT_TRUE(pointNear(affine.getPosition(), rigid.getPosition()));

   for (const auto& [what, matrix, invert] :
        {std::tuple{"affine", affine, MathRoutines::invertAffine}, std::tuple{"rigid", rigid, MathRoutines::invertRigid}})
   {
      // The inversion works in place, so a copy is inverted and the original is kept to multiply
      // with.
      Matrix4F inverse = matrix, product;
      invert(inverse);
      MathRoutines::multiplyMatrices(inverse, matrix, product);
      EXPECT_TRUE(matrixNear(product, Matrix4F{}, 1e-4f)) << what;
   }

   Matrix4F t = sampleMatrix(3);
   MathRoutines::transpose(t);
   EXPECT_EQ(t(1, 3), sampleMatrix(3)(3, 1));
   EXPECT_EQ(t(2, 0), sampleMatrix(3)(0, 2));
}

TEST(MathRoutinesTest, OrthonormalizeKeepsColumnZeroDirection)
{
   Matrix4F m = matrixFromRows({2, 1, 0, 7, 0, 1, 0, 8, 0, 0.2f, 5, 9, 0, 0, 0, 1});
   MathRoutines::orthonormalize(m);
   // Column 0 is (2, 0, 0) and only loses its length. Column 1 starts as (1, 1, 0.2) and leans
   // towards it, so it has to be straightened.
   EXPECT_TRUE(pointNear(m.getColumn3(0), {1, 0, 0}));
   for (U32 i = 0; i < 3; i++)
      for (U32 j = 0; j < 3; j++)
         EXPECT_NEAR(mDot(m.getColumn3(i), m.getColumn3(j)), i == j ? 1 : 0, 1e-5) << i << " " << j;
   // Perpendicular unit columns could still form a mirrored set with determinant -1, which the
   // loop above would accept.
   EXPECT_NEAR(MathRoutines::determinant3x3(m), 1, 1e-5);
   EXPECT_TRUE(pointNear(m.getPosition(), {7, 8, 9}));
}

TEST(MathRoutinesTest, TransformBoxBoundsTheTurnedBox)
{
   // A quarter turn about z moves x to y and y to -x, then the translation.
   Matrix4F m;
   MathRoutines::eulerPointToMatrix({0, 0, M_HALFPI_F}, {10, 20, 30}, m);
   Point3F min{1, 2, 3}, max{4, 6, 8};
   // The turn maps (x, y) to (y, -x). With the translation the box becomes (12, 16, 33) to (16,
   // 19, 38).
   MathRoutines::transformBox(m, min, max);
   // Check against the eight transformed corners.
   Point3F lo{1e9f, 1e9f, 1e9f}, hi{-1e9f, -1e9f, -1e9f};
   for (U32 corner = 0; corner < 8; corner++)
   {
      // The three bits of corner pick the high or low x, y and z. Corner 5 is (4, 2, 8), which
      // lands on (12, 16, 38).
      const Point3F p = m.mulPoint({corner & 1 ? 4.0f : 1.0f, corner & 2 ? 6.0f : 2.0f, corner & 4 ? 8.0f : 3.0f});
      for (U32 i = 0; i < 3; i++)
      {
         lo[i] = std::min(lo[i], p[i]);
         hi[i] = std::max(hi[i], p[i]);
      }
   }
   EXPECT_TRUE(pointNear(min, lo, 1e-4f));
   EXPECT_TRUE(pointNear(max, hi, 1e-4f));
}

TEST(MathRoutinesTest, TransformPlaneScaledKeepsPointsOnThePlane)
{
   PlaneF plane;
   plane.set({0, 0.6f, 0.8f}, -2);
   const Matrix4F m = sampleRigid(1);
   const Point3F scale{2, 3, 0.5f};
   PlaneF moved;
   MathRoutines::transformPlaneScaled(m, scale, plane, moved);
   // The scale differs per axis and would change the normal's length, so the routine has to
   // normalize the result.
   EXPECT_NEAR(moved.getNormal().len(), 1, 1e-5);

   // Points on the plane, scaled and moved, lie on the moved plane.
   for (const Point3F& onPlane : {Point3F{0, 2 * 0.6f, 2 * 0.8f}, Point3F{5, 0.4f, 2.2f}, Point3F{-3, 6, -2}})
   {
      // Checks the input first: a point lies on the plane when 0.6y + 0.8z = 2, as in 0.24 + 1.76
      // for the second one.
      ASSERT_NEAR(plane.distToPlane(onPlane), 0, 1e-5);
      const Point3F p = m.mulPoint({onPlane.x * scale.x, onPlane.y * scale.y, onPlane.z * scale.z});
      EXPECT_NEAR(moved.distToPlane(p), 0, 1e-4);
   }
}

#if defined(__i386__) || defined(__x86_64__)
TEST(ProbeProcessorTest, VendorIsBoundedAndSignatureMasked)
{
   char vendor[13] = {};
   // Preset to all ones, so the mask check below fails if the probe leaves any bit outside 4 to 11
   // uncleared.
   U32 signature = 0xFFFFFFFF, features = 0;
   probeProcessor(vendor, sizeof(vendor), signature, features);
   EXPECT_EQ(std::strlen(vendor), 12u);
   EXPECT_EQ(signature & ~0xFF0u, 0u);
   EXPECT_NE(features & 0x1, 0u); // every x86 processor with identification has an FPU

   // A short buffer gets a cut, terminated text and nothing past its end.
   char shortBuffer[8];
   std::memset(shortBuffer, '#', sizeof(shortBuffer));
   // The probe is told of 5 bytes while the buffer has 8. It may write four characters and the
   // terminator at index 4, and the mark at index 5 shows an overrun without harm to other memory.
   probeProcessor(shortBuffer, 5, signature, features);
   EXPECT_EQ(std::string(shortBuffer), std::string(vendor, 4));
   EXPECT_EQ(shortBuffer[5], '#');
}
#endif
