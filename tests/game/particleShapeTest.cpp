// Shape particles: the kind loads its shape (or has none), each particle
// holds exactly one instance of it however often the pool hands it out,
// and drawing sets and clears the shape layer's pass switches.
#include "core/iTickable.h"
#include "dgl/glRecorder.h"
#include "game/particleShape.h"
#include "particleTestSupport.h"
#include "shapeBaseShapes.h"
#include "ts/tsShape.h"
#include "ts/tsShapeInstance.h"

namespace
{
using namespace particleTest;

// Used both to register the built shape and as the script's shapeName; the two must match or the
// kind finds no shape.
constexpr const char* PillarPath = "shapeBaseFiles/particlePillar.dts";

class ParticleShapeTest : public ParticleTest
{
protected:
   void SetUp() override
   {
      ParticleTest::SetUp();
      // Built once and kept for the whole process, so tests share one shape. Its reference count
      // may carry over between them, so compare it with a baseline and not with a fixed number.
      static TSShape* pillar = nullptr;
      if (!pillar)
         pillar = shapeBaseTest::fileShapeResource(PillarPath, shapeBaseTest::pillarShape());
      shape = pillar;
      ASSERT_NE(shape, nullptr);
   }

   // Preload succeeds for a missing shape too, as the Missing kind below shows, so callers must
   // check getShape themselves.
   TSShapeParticleDataBlock* kind(const char* name, const std::string& body)
   {
      TSShapeParticleDataBlock* block = declare<TSShapeParticleDataBlock>("TSShapeParticleDataBlock", name, body);
      char error[256] = "";
      EXPECT_TRUE(block && block->preload(false, error, sizeof(error))) << error;
      return block;
   }

   TSShape* shape = nullptr;
};

TEST_F(ParticleShapeTest, APooledParticleHoldsOneInstanceOfTheShape)
{
   TSShapeParticleDataBlock* block =
      kind("Pillars", std::string("shapeName = \"") + PillarPath + "\"; period = 100; lifetime = 100; lifetimeVariance = 0;");
   ASSERT_NE(block, nullptr);
   ASSERT_EQ(block->getShape(), shape);
   EXPECT_FALSE(block->batchedRender) << "shapes draw after the shared pass";
   NewParticleEmitter* emitter = makeEmitter(emitterOf("PillarEmitter", "Pillars"));
   ASSERT_NE(emitter, nullptr);
   // Read after the kind has loaded, so the block's own hold on the shape is already counted and
   // any rise comes from particles.
   const U32 held = shape->getRefCount();
   emitter->emitParticles({}, false, {0, 0, 1}, {}, 100, nullptr);
   ASSERT_EQ(emitter->getParticleCount(), 1u);
   TSShapeParticle* first = static_cast<TSShapeParticle*>(emitter->getOwnRenderList());
   ASSERT_NE(first->shapeInstance, nullptr);
   EXPECT_EQ(shape->getRefCount(), held + 1);
   EXPECT_NE(first->shapeInstance->getMaterialList(), shape->materialList) << "a private material list";
   // The particle dies, goes back to the pool and comes out again.
   for (int round = 0; round < 3; round++)
   {
      ITickable::processTickables(100);
      ASSERT_EQ(emitter->getParticleCount(), 0u);
      emitter->emitParticles({}, false, {0, 0, 1}, {}, 100, nullptr);
      // The same address comes back, so the pool reused the particle. The steady count below shows
      // that reuse neither makes a second instance nor leaks a reference.
      ASSERT_EQ(static_cast<TSShapeParticle*>(emitter->getOwnRenderList()), first);
      EXPECT_NE(first->shapeInstance, nullptr);
      EXPECT_EQ(shape->getRefCount(), held + 1);
   }
   // Four particles were released in turn but never two at once, so the pool had no need to grow
   // past its first chunk.
   EXPECT_EQ(block->getChunkCount(), 1u);

   // Drawing sets the opaque pass and clears it after.
   SceneState state;
   GLRecorder::clear();
   emitter->renderObject(&state, nullptr);
   EXPECT_GT(GLRecorder::calls().size(), 0u);
   // The switches are static, so one left on would carry over into whatever draws a shape next.
   EXPECT_FALSE(TSShapeInstance::smRenderData.solidOnly || TSShapeInstance::smRenderData.translucentOnly);
}

TEST_F(ParticleShapeTest, AKindWithoutItsShapeMakesParticlesThatDrawNothing)
{
   TSShapeParticleDataBlock* block = kind("Missing", "shapeName = \"shapeBaseFiles/none.dts\"; period = 100;");
   ASSERT_NE(block, nullptr);
   EXPECT_EQ(block->getShape(), nullptr);
   NewParticleEmitter* emitter = makeEmitter(emitterOf("MissingEmitter", "Missing"));
   ASSERT_NE(emitter, nullptr);
   emitter->emitParticles({}, false, {0, 0, 1}, {}, 100, nullptr);
   ASSERT_EQ(emitter->getParticleCount(), 1u);
   // The particle still lives and counts as usual; it merely holds no instance, and drawing has to
   // step over it.
   EXPECT_EQ(static_cast<TSShapeParticle*>(emitter->getOwnRenderList())->shapeInstance, nullptr);
   SceneState state;
   GLRecorder::clear();
   emitter->renderObject(&state, nullptr);
   EXPECT_EQ(GLRecorder::count("glDrawElements"), 0u);
   // A reload that finds the shape gives later particles one.
   eval(std::string("Missing.shapeName = \"") + PillarPath + "\"; Missing.reload();");
   EXPECT_EQ(block->getShape(), shape);
}
} // namespace
