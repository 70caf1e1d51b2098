// Camera effects: shakes fade over their duration and are combined in the
// order they were added; the manager deletes each effect (through its base)
// on the frame it runs out.
#include <gtest/gtest.h>

#include <cmath>

#include "game/cameraFX.h"
#include "math/mMathFn.h"

namespace
{
// Advances camera effects frame by frame and compares the manager's combined matrix with one
// computed beside it, or with the identity when no effect should count. The manager owns what
// addFX receives and deletes it in update or clear, so a test that needs an effect's state
// afterwards keeps a copy made before the update. Shakes are started before they are added,
// because start() sets the elapsed time and the phases. Matrices are compared within a tolerance,
// as the two ways of computing them may round differently.
bool isIdentity(const Matrix4F& m)
{
   const Matrix4F identity;
   for (U32 i = 0; i < 16; i++)
      if (std::fabs(m.m[i] - identity.m[i]) > 1e-6f)
         return false;
   return true;
}

// Needed beside isIdentity, since a comparison with NaN is false and a matrix full of NaN would
// pass there as the identity.
bool isFinite(const Matrix4F& m)
{
   for (F32 value : m.m)
      if (!std::isfinite(value))
         return false;
   return true;
}

void expectMatrixNear(const Matrix4F& a, const Matrix4F& b)
{
   for (U32 i = 0; i < 16; i++)
      EXPECT_NEAR(a.m[i], b.m[i], 1e-5f) << "element " << i;
}

/// A started shake of the given parts.
CameraShake* makeShake(F32 duration, const Point3F& frequency, const Point3F& amplitude)
{
   CameraShake* shake = new CameraShake;
   shake->duration = duration;
   shake->frequency = frequency;
   shake->startAmplitude = amplitude;
   shake->start();
   return shake;
}

/// Counts the deletions of effects the manager owns.
struct CountedFX : CameraFX
{
   // Static, so the count outlives the deleted objects; a test sets it to 0 before use.
   static inline int destroyed = 0;
   // The override compiles only while the destructor of CameraFX is virtual, which deleting
   // through a base pointer depends on.
   ~CountedFX() override { destroyed++; }
};

class CameraFXTest : public ::testing::Test
{
protected:
   void TearDown() override { manager.clear(); }
   CameraFXManager manager;
};

TEST_F(CameraFXTest, WithoutEffectsTheCameraIsUnchanged)
{
   manager.update(0.016f);
   EXPECT_TRUE(isIdentity(manager.getTransform()));
}

TEST_F(CameraFXTest, TwoShakesMultiplyInTheOrderAdded)
{
   // The shakes differ in frequency and amplitude, so that their product depends on the order.
   CameraShake* first = makeShake(2, {3, 5, 7}, {0.4f, 0.3f, 0.2f});
   CameraShake* second = makeShake(2, {11, 2, 4}, {0.1f, 0.5f, 0.3f});
   // Copies advanced beside the manager's give the expected product.
   CameraShake a = *first, b = *second;
   manager.addFX(first);
   manager.addFX(second);
   manager.update(0.13f);
   a.advance(0.13f);
   b.advance(0.13f);
   Matrix4F ab, ba;
   MathRoutines::multiplyMatrices(a.transform, b.transform, ab);
   MathRoutines::multiplyMatrices(b.transform, a.transform, ba);
   expectMatrixNear(manager.getTransform(), ab);
   EXPECT_FALSE(isIdentity(ab));
   // Guards the test itself: if both products were equal, the comparison above would pass for
   // either order.
   F32 difference = 0;
   for (U32 i = 0; i < 16; i++)
      difference += std::fabs(ab.m[i] - ba.m[i]);
   EXPECT_GT(difference, 1e-4f) << "the order must show";
}

TEST_F(CameraFXTest, AShakeCountsOnTheFrameItRunsOutAndIsGoneAfter)
{
   manager.addFX(makeShake(0.5f, {4, 4, 0}, {1, 1, 0}));
   // The shake lasts 0.5 s. The third update reaches 0.6 s and removes it, but that frame's
   // transform still includes it, so the count falls one frame before the identity returns.
   const U32 counts[] = {1, 1, 0, 0};
   for (U32 frame = 0; frame < 4; frame++)
   {
      manager.update(0.2f);
      EXPECT_EQ(manager.getEffectCount(), counts[frame]) << "frame " << frame + 1;
      // Frames 1 to 3 carry the shake (0.2, 0.4, 0.6 s), the fourth none.
      EXPECT_EQ(isIdentity(manager.getTransform()), frame == 3) << "frame " << frame + 1;
   }
}

TEST_F(CameraFXTest, ADurationOfZeroEndsAtOnceWithoutNaN)
{
   for (F32 duration : {0.0f, -1.0f})
   {
      CameraShake* shake = makeShake(duration, {3, 3, 3}, {1, 1, 1});
      // The manager deletes the shake during the update, so its amplitude can only be read from a
      // copy.
      CameraShake copy = *shake;
      manager.addFX(shake);
      manager.update(0.1f);
      copy.advance(0.1f);
      EXPECT_TRUE(isFinite(manager.getTransform())) << duration;
      // A finished fade leaves 1/121 of the start amplitude, about 0.0083, and not zero.
      EXPECT_NEAR(copy.amplitude.x, 1.0f / 121.0f, 1e-6f) << "the end amplitude at once";
      EXPECT_EQ(manager.getEffectCount(), 0u) << duration;
   }
}

TEST_F(CameraFXTest, APlayersShakeNeverTurnsOrMovesAboutZ)
{
   manager.addFX(makeShake(3, {7, 7, 0}, {0.8f, 0.8f, 0}));
   for (int frame = 0; frame < 40; frame++)
   {
      manager.update(0.033f);
      const Matrix4F& m = manager.getTransform();
      const Point3F offset = m.getPosition();
      // Compared exactly: an amplitude of 0 has to cancel the z offset altogether.
      EXPECT_EQ(offset.z, 0.0f);
      // The rotation is that of the x and y offsets alone.
      Matrix4F expected;
      // The factor is 10 degrees in radians, so an offset of 0.5 along x turns the camera 5
      // degrees about x.
      MathRoutines::eulerToMatrix({F32(offset.x * 0.17453292519943295), F32(offset.y * 0.17453292519943295), 0},
                                  expected);
      expected.setPosition(offset);
      expectMatrixNear(m, expected);
   }
}

TEST_F(CameraFXTest, StartSetsThePhasesAndTheXOffsetStartsAtZero)
{
   CameraShake shake;
   shake.frequency = {5, 5, 5};
   shake.startAmplitude = {1, 1, 1};
   // A leftover time that start() has to reset.
   shake.elapsed = 3;
   shake.start();
   EXPECT_EQ(shake.elapsed, 0.0f);
   EXPECT_EQ(shake.phase.x, 0.0f);
   for (F32 phase : {shake.phase.y, shake.phase.z})
      EXPECT_TRUE(phase >= 0 && phase < 1) << phase;
   // With no time elapsed and an x phase of 0, the x offset must be 0 whatever the amplitude.
   shake.advance(0);
   EXPECT_EQ(shake.transform.getPosition().x, 0.0f);
   EXPECT_NE(shake.phase.y, shake.phase.z);
}

TEST_F(CameraFXTest, ClearDeletesThroughTheBaseAndKeepsTheLastTransform)
{
   CountedFX::destroyed = 0;
   manager.addFX(makeShake(5, {2, 3, 4}, {1, 1, 1}));
   CountedFX* counted = new CountedFX;
   // Longer than the update below, so only clear() can be what deletes it.
   counted->duration = 5;
   manager.addFX(counted);
   manager.update(0.1f);
   const Matrix4F last = manager.getTransform();
   manager.clear();
   EXPECT_EQ(CountedFX::destroyed, 1);
   EXPECT_EQ(manager.getEffectCount(), 0u);
   // Clearing drops the effects but not the matrix; the next update is what returns it to the
   // identity.
   expectMatrixNear(manager.getTransform(), last);
   manager.update(0.1f);
   EXPECT_TRUE(isIdentity(manager.getTransform()));

   // Run out in an update: deleted there, through the base too.
   CountedFX* brief = new CountedFX;
   brief->duration = 0.05f;
   manager.addFX(brief);
   manager.update(0.1f);
   // One deletion came from clear(), the second from this update.
   EXPECT_EQ(CountedFX::destroyed, 2);
}
} // namespace
