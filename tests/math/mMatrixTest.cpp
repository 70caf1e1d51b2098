// Matrix4F's plain operations, the scaled plane transform and box collision.
#include "math/mathTestHelpers.h"

TEST(Matrix4FTest, InvertGeneral)
{
   // The last row is (1, 0, 0, 1), so this isn't an affine matrix and the inverse has to work with
   // all four rows. The determinant is -4, well away from the refusal limit.
   const Matrix4F general = matrixFromRows({2, 0, 1, 3, 1, 3, 0, -1, 0, 1, 4, 2, 1, 0, 0, 1});
   Matrix4F inverse = general, product;
   ASSERT_TRUE(inverse.invertGeneral());
   MathRoutines::multiplyMatrices(general, inverse, product);
   EXPECT_TRUE(matrixNear(product, Matrix4F{}, 1e-5f));

   // Determinant 0.000001: refused, and the matrix is left as it was.
   const Matrix4F nearlySingular = matrixFromRows({0.01f, 0, 0, 5, 0, 0.01f, 0, 6, 0, 0, 0.01f, 7, 0, 0, 0, 1});
   Matrix4F m = nearlySingular;
   EXPECT_FALSE(m.invertGeneral());
   // The tolerance of 0 asks for unchanged entries, so the refusal must come before anything is
   // written.
   EXPECT_TRUE(matrixNear(m, nearlySingular, 0));
}

TEST(Matrix4FTest, ProjectionMatrices)
{
   Matrix4F ortho;
   // The volume is off centre, so the offset terms are not zero. The width 8 gives the x scale 2 /
   // 8 = 0.25 and the offset -(6 - 2) / 8 = -0.5, and the depth 10 gives -0.2 and -1.2.
   ortho.makeOrthographic(-2, 6, -1, 3, 1, 11);
   EXPECT_TRUE(matrixNear(ortho, matrixFromRows({0.25f, 0, 0, -0.5f, 0, 0.5f, 0, -0.5f, 0, 0, -0.2f, -1.2f, 0, 0, 0, 1})));

   Matrix4F frustum;
   // With the same bounds the x scale is 2 * near / width = 0.25, and the off-centre term 4 / 8 =
   // 0.5 moves to the third column. The -1 in the last row makes w equal to -z for the perspective
   // divide.
   frustum.makeFrustum(-2, 6, -1, 3, 1, 11);
   EXPECT_TRUE(
      matrixNear(frustum, matrixFromRows({0.25f, 0, 0.5f, 0, 0, 0.5f, 0.5f, 0, 0, 0, -1.2f, -2.2f, 0, 0, -1, 0})));

   // 90 degrees: half-height = near. The flag applies the aspect to the width,
   // otherwise it divides the height.
   const struct
   {
      bool aspectIsWidth;
      F32 halfWidth, halfHeight;
   } cases[] = {{true, 4, 2}, {false, 2, 1}};
   for (const auto& c : cases)
   {
      Matrix4F perspective, expected;
      perspective.makePerspective(90, 2, 2, 100, c.aspectIsWidth);
      expected.makeFrustum(-c.halfWidth, c.halfWidth, -c.halfHeight, c.halfHeight, 2, 100);
      EXPECT_TRUE(matrixNear(perspective, expected)) << c.aspectIsWidth;
   }
}

TEST(Matrix4FTest, ScaleRotateAndTranspose)
{
   Matrix4F m;
   MathRoutines::eulerPointToMatrix({0, 0, M_HALFPI_F}, {1, 2, 3}, m);
   Matrix4F scaled = m;
   // The scale applies before the matrix's own turn. Turning first would take (1, 1, 1) to (2, -3,
   // 4) before the translation.
   scaled.mulScale({2, 3, 4});
   // Scaling first, then turning: (1, 1, 1) -> (2, 3, 4) -> (3, -2, 4) + translation.
   EXPECT_TRUE(pointNear(scaled.mulPoint({1, 1, 1}), {4, 0, 7}));

   Matrix4F turned;
   // Starts from the identity, so the result is the rotation alone. It has the same sign as the
   // Euler z turn.
   turned.mulRotation(AngleAxisF{{0, 0, 1}, M_HALFPI_F});
   EXPECT_TRUE(matrixNear(turned, matrixFromRows({0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1})));

   Matrix4F t;
   m.transposeTo(t);
   for (U32 r = 0; r < 4; r++)
      for (U32 c = 0; c < 4; c++)
         EXPECT_EQ(t(r, c), m(c, r));
}

TEST(ScaledPlaneTransformTest, AgreesWithTheTableRoutine)
{
   Matrix4F m;
   MathRoutines::eulerPointToMatrix({0.3f, -0.4f, 1.2f}, {5, -1, 2}, m);
   const Point3F scale{2, 0.5f, 3};
   ScaledPlaneTransform transform;
   // The matrix and scale are given once here and then serve several planes, while the table
   // routine takes them again on each call.
   transform.set(m, scale);

   for (const PlaneF& plane : {PlaneF{1, 0, 0, -3}, PlaneF{0, 0.6f, 0.8f, 2}, PlaneF{0, 0, -1, 0}})
   {
      PlaneF a, b;
      transform.transform(plane, a);
      MathRoutines::transformPlaneScaled(m, scale, plane, b);
      EXPECT_NEAR(a.x, b.x, 1e-5);
      EXPECT_NEAR(a.y, b.y, 1e-5);
      EXPECT_NEAR(a.z, b.z, 1e-5);
      EXPECT_NEAR(a.d, b.d, 1e-4);
   }

   const ScaledPlaneTransform identity = ScaledPlaneTransform::identity();
   const PlaneF plane{0, 0.6f, 0.8f, 2};
   PlaneF same;
   // With no turn, scale or translation the plane must come back as it went in.
   identity.transform(plane, same);
   EXPECT_NEAR(same.y, plane.y, 1e-6);
   EXPECT_NEAR(same.d, plane.d, 1e-6);
}

TEST(Box3FTest, CollideLine)
{
   const Box3F box{{0, 0, 0}, {1, 1, 1}};
   // The rows include lines with no extent along some axes, down to a single point, where a plain
   // division by the extent would fail. In the corner miss the line leaves the y range at 0.25 of
   // its length but enters the x range only at 0.67, so it is never inside both at once.
   const struct
   {
      const char* what;
      Point3F start, end;
      bool hits;
   } cases[] = {
      {"through", {-1, 0.5f, 0.5f}, {2, 0.5f, 0.5f}, true},
      {"backwards through", {2, 0.5f, 0.5f}, {-1, 0.5f, 0.5f}, true},
      {"inside", {0.2f, 0.2f, 0.2f}, {0.8f, 0.8f, 0.8f}, true},
      {"stops short", {-2, 0.5f, 0.5f}, {-0.5f, 0.5f, 0.5f}, false},
      {"starts past", {1.5f, 0.5f, 0.5f}, {3, 0.5f, 0.5f}, false},
      {"parallel outside", {-1, 2, 0.5f}, {2, 2, 0.5f}, false},
      {"diagonal miss near the corner", {-1, 0.5f, 0.5f}, {0.5f, 2.5f, 0.5f}, false},
      {"diagonal hit", {-0.5f, -0.5f, 0.5f}, {1.5f, 1.5f, 0.5f}, true},
      {"a point inside", {0.5f, 0.5f, 0.5f}, {0.5f, 0.5f, 0.5f}, true},
      {"a point outside", {0.5f, 1.5f, 0.5f}, {0.5f, 1.5f, 0.5f}, false},
   };
   for (const auto& c : cases)
      EXPECT_EQ(box.collideLine(c.start, c.end), c.hits) << c.what;
}
