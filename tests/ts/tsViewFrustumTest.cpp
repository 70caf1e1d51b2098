// The view frustum: plane extraction from the combined matrix, box
// classification at and across the planes, and rebuilding from the GL
// stacks only when one of them changed (through the recording GL table).
#include <gtest/gtest.h>

#include "dgl/glRecorder.h"
#include "dgl/glState.h"
#include "math/mMathFn.h"
#include "support/testSupport.h"
#include "ts/tsViewFrustum.h"

namespace
{
Box3F box(F32 x0, F32 y0, F32 z0, F32 x1, F32 y1, F32 z1) { return Box3F{{x0, y0, z0}, {x1, y1, z1}}; }

U32 gProducts = 0;
void (*gRealMultiply)(const Matrix4F&, const Matrix4F&, Matrix4F&) = nullptr;
void countingMultiply(const Matrix4F& a, const Matrix4F& b, Matrix4F& out)
{
   gProducts++;
   gRealMultiply(a, b, out);
}

class ViewFrustumTest : public ::testing::Test
{
protected:
   static void SetUpTestSuite()
   {
      testSupport::startConsole();
      MathRoutines::installPlain();
   }
   void SetUp() override
   {
      GLRecorder::install();
      GLState::setDeferred(false);
      GLState::resetStacks();
      gRealMultiply = MathRoutines::multiplyMatrices;
      MathRoutines::multiplyMatrices = countingMultiply;
      gProducts = 0;
   }
   void TearDown() override
   {
      MathRoutines::multiplyMatrices = gRealMultiply;
      GLRecorder::restore();
   }
};

TEST_F(ViewFrustumTest, IdentityViewIsTheUnitCube)
{
   ViewFrustum frustum;
   frustum.setFromMatrix(Matrix4F());
   struct Row
   {
      const char* what;
      Box3F box;
      S32 side;
   };
   const Row rows[] = {
      {"well inside", box(-0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f), ViewFrustum::Inside},
      {"across the right plane", box(0.5f, 0, 0, 1.5f, 1, 1), ViewFrustum::Crossing},
      {"beyond every plane", box(2, 2, 2, 3, 3, 3), ViewFrustum::Outside},
      {"behind the near plane only", box(-0.5f, -0.5f, -3, 0.5f, 0.5f, -2), ViewFrustum::Outside},
      {"near corner on the right plane", box(1, 0, 0, 2, 0.5f, 0.5f), ViewFrustum::Crossing},
      {"far corner on the left plane", box(-1, 0, 0, 0.5f, 0.5f, 0.5f), ViewFrustum::Crossing},
      {"the whole cube", box(-1, -1, -1, 1, 1, 1), ViewFrustum::Crossing},
      {"larger than the view", box(-5, -5, -5, 5, 5, 5), ViewFrustum::Crossing},
   };
   for (const Row& row : rows)
      EXPECT_EQ(frustum.classifyBox(row.box), row.side) << row.what;
   for (U32 i = 0; i < 6; i++)
   {
      const ViewFrustum::Plane& p = frustum.getPlane(i);
      EXPECT_NEAR(p.x * p.x + p.y * p.y + p.z * p.z, 1.0f, 1e-6f) << "plane " << i;
      EXPECT_NEAR(p.d, -1.0f, 1e-6f) << "plane " << i;
   }
   // Plane 0 faces -x (left), plane 1 +x (right).
   EXPECT_FLOAT_EQ(frustum.getPlane(0).x, -1.0f);
   EXPECT_FLOAT_EQ(frustum.getPlane(1).x, 1.0f);
}

TEST_F(ViewFrustumTest, BuildsFromTheGLStacksOnlyWhenOneChanged)
{
   // A perspective view looking down GL's -z, and the model-view moving
   // the object 10 units in front of the eye.
   GLState::setMatrixMode(GL_PROJECTION);
   GLState::setFrustum(-1, 1, -1, 1, 1, 100);
   GLState::setMatrixMode(GL_MODELVIEW);
   GLState::translate(0, 0, -10);

   ViewFrustum frustum;
   // Whether an update built the planes (one matrix product) or not.
   auto rebuilt = [&frustum] {
      const U32 before = gProducts;
      frustum.updateFromGL();
      return gProducts - before == 1;
   };
   EXPECT_TRUE(rebuilt());
   EXPECT_EQ(frustum.classifyBox(box(-1, -1, -1, 1, 1, 1)), ViewFrustum::Inside);
   EXPECT_EQ(frustum.classifyBox(box(20, -1, -1, 22, 1, 1)), ViewFrustum::Outside);
   EXPECT_EQ(frustum.classifyBox(box(0, 0, 5, 1, 1, 20)), ViewFrustum::Crossing) << "reaches behind the near plane";

   EXPECT_FALSE(rebuilt()) << "unchanged stacks rebuild nothing";

   // The object moves beyond the far plane: the next update sees it.
   GLState::translate(0, 0, -200);
   EXPECT_TRUE(rebuilt());
   EXPECT_EQ(frustum.classifyBox(box(-1, -1, -1, 1, 1, 1)), ViewFrustum::Outside);

   // A new projection alone rebuilds too.
   GLState::setMatrixMode(GL_PROJECTION);
   GLState::setFrustum(-1, 1, -1, 1, 1, 1000);
   GLState::setMatrixMode(GL_MODELVIEW);
   EXPECT_TRUE(rebuilt());
   EXPECT_EQ(frustum.classifyBox(box(-1, -1, -1, 1, 1, 1)), ViewFrustum::Inside);
}
} // namespace
