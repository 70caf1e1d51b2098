// Combat cover props on the demo's chest shape: the damaged states as the
// hit points fall, stepping through them by script, destruction (its marker
// uncovered, its callbacks once, its collision dropped), resetting, the
// entries' parsing, the physics category and the selection flag's update.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>

#include "console/console.h"
#include "dgl/glRecorder.h"
#include "game/combat/combatStateProp.h"
#include "game/decalManager.h"
#include "game/simPath.h"
#include "game/tsStatic.h"
#include "sceneGraph/sceneState.h"
#include "statePropTestSupport.h"

using namespace statePropTest;

namespace
{
using CoverGhost = PropGhostOf<CombatStatePropInstance>;

class CoverPropTest : public StatePropTest
{
protected:
   void SetUp() override
   {
      StatePropTest::SetUp();
      // The cover's states on the chest's one sequence.
      const char* states[] = {"start", "damaged1", "damaged2", "destroyed", "cracked", "broken"};
      std::string fields = "shapeName = \"quorl/data/shapes/chest.dts\";";
      for (int i = 0; i < 6; i++)
      {
         eval(std::string("datablock StatePropState(Cover_") + states[i] + ") { name = \"" + states[i] +
              "\"; sequenceName = \"open\"; firstFrame = " + std::to_string(i * 5) + "; lastFrame = " +
              std::to_string(i * 5) + "; };");
         fields += " states[" + std::to_string(i) + "] = Cover_" + states[i] + ";";
      }
      ASSERT_NE(declare<StateProp>("StateProp", "CoverCrate", fields), nullptr);
      eval("$coverLog = \"\";"
           "function onCoverDestroyed() { $coverLog = $coverLog @ \"onCoverDestroyed \"; }"
           "function CombatStatePropInstance::testPropDestroyed(%this) { $coverLog = $coverLog @ \"test \"; }"
           "new Marker(Hideout) { MeleeAttackProtected = true; RangedAttackProtected = true; };");
   }

   /// "new CombatStatePropInstance(NAME) { prop = CoverCrate; FIELDS };".
   CombatStatePropInstance* cover(const char* name, const std::string& fields)
   {
      eval(std::string("new CombatStatePropInstance(") + name + ") { prop = CoverCrate; " + fields + " };");
      return dynamic_cast<CombatStatePropInstance*>(Sim::findObject(name));
   }

   /// The state's name in lower case (interned names keep the case they were first met in).
   static std::string state(const CombatStatePropInstance* prop)
   {
      std::string name = prop->getStateName() ? prop->getStateName() : "(none)";
      for (char& c : name)
         c = char(std::tolower(static_cast<unsigned char>(c)));
      return name;
   }

   static Marker* hideout() { return dynamic_cast<Marker*>(Sim::findObject("Hideout")); }
};

TEST_F(CoverPropTest, DamagePassesTheDamagedStatesToDestroyedAndUncoversTheMarker)
{
   CombatStatePropInstance* prop =
      cover("Wall", "hitPoints = 30; coveredMarkerName = \"Hideout\";"
                    "intermediateStates[0] = \"damaged1 20\"; intermediateStates[1] = \"damaged2 10\";");
   ASSERT_NE(prop, nullptr);
   EXPECT_EQ(state(prop), "start");
   EXPECT_EQ(prop->getHitPoints(), 30);
   struct Row
   {
      S32 damage;
      S32 left;
      const char* state;
   };
   const Row rows[] = {
      {5, 25, "start"}, {0, 25, "start"}, {5, 20, "damaged1"}, {6, 14, "damaged1"},
      {4, 10, "damaged2"}, {-3, 10, "damaged2"}, {9, 1, "damaged2"}, {50, 0, "destroyed"},
   };
   for (const Row& row : rows)
   {
      SCOPED_TRACE(row.damage);
      prop->setPendingDamage(row.damage);
      EXPECT_EQ(prop->getPendingDamage(), row.damage < 0 ? 0 : row.damage);
      prop->applyPendingDamage();
      EXPECT_EQ(prop->getHitPoints(), row.left);
      EXPECT_EQ(state(prop), row.state);
   }
   EXPECT_FALSE(hideout()->mMeleeAttackProtected);
   EXPECT_FALSE(hideout()->mRangedAttackProtected);
   EXPECT_EQ(eval("return $coverLog;"), "onCoverDestroyed test ");
   prop->setPendingDamage(5);
   prop->applyPendingDamage();
   eval("Wall.setDestroyed();");
   EXPECT_EQ(eval("return $coverLog;"), "onCoverDestroyed test ") << "destroyed once";
   EXPECT_EQ(eval("return Wall.getHitPoints();"), "0");
}

TEST_F(CoverPropTest, SteppingThroughTheDamagedStatesAndResetting)
{
   CombatStatePropInstance* prop =
      cover("Crate", "hitPoints = 10; coveredMarkerName = \"Hideout\"; removeCollisionOnDestroyed = true;"
                     "intermediateStates[0] = \"cracked 7\"; intermediateStates[1] = \"broken 3\";");
   ASSERT_NE(prop, nullptr);
   EXPECT_TRUE(prop->hasPhysicsGeom());
   const std::pair<S32, const char*> steps[] = {{6, "cracked"}, {2, "broken"}, {-1, "destroyed"}};
   for (const auto& [left, name] : steps)
   {
      eval("Crate.selectNextDamagedState();");
      EXPECT_EQ(prop->getHitPoints(), left);
      EXPECT_EQ(state(prop), name);
   }
   EXPECT_EQ(prop->getStateCount(), 2u);
   EXPECT_FALSE(prop->hasPhysicsGeom()) << "removeCollisionOnDestroyed";
   eval("Crate.resetState();");
   EXPECT_EQ(prop->getHitPoints(), 10);
   EXPECT_EQ(state(prop), "destroyed") << "no threshold lies at the maximum";
   EXPECT_FALSE(hideout()->mMeleeAttackProtected) << "a reset gives the marker no protection back";

   CombatStatePropInstance* plain = cover("Plain", "hitPoints = 4;");
   plain->setDestroyed();
   EXPECT_EQ(state(plain), "destroyed");
   plain->resetState();
   EXPECT_EQ(state(plain), "start") << "without damaged states a reset starts again";
   EXPECT_EQ(eval("return $coverLog;"), "onCoverDestroyed test ") << "a prop without a marker calls nothing";
}

TEST_F(CoverPropTest, EntriesAreReadSafelyAndUnknownStatesIgnored)
{
   const std::string longName(300, 'x');
   CombatStatePropInstance* prop =
      cover("Odd", "hitPoints = 20; intermediateStates[0] = \"" + longName + " 15\";"
                   "intermediateStates[1] = \"nowhere 12\"; intermediateStates[2] = \"damaged2 8\";");
   ASSERT_NE(prop, nullptr);
   prop->setPendingDamage(6);
   prop->applyPendingDamage();
   EXPECT_EQ(state(prop), "start") << "a name too long for any state is no state";
   prop->setPendingDamage(2);
   prop->applyPendingDamage();
   EXPECT_EQ(state(prop), "start") << "an unknown state keeps the current one";
   prop->setPendingDamage(5);
   prop->applyPendingDamage();
   EXPECT_EQ(state(prop), "damaged2");
   EXPECT_EQ(prop->getStateThreshold(0), 0) << "the long name stops the entry's reading";
   EXPECT_EQ(prop->getStateThreshold(2), 8);
   eval("Odd.intermediateStates[2] = \"damaged1 8\"; Odd.resetState();");
   prop->setPendingDamage(12);
   prop->applyPendingDamage();
   EXPECT_EQ(state(prop), "damaged1") << "a changed entry is read again";
}

TEST_F(CoverPropTest, ADestroyedPropLeavesItsDecalOnWhatLiesUnderIt)
{
   ASSERT_NE(eval("return new TSStatic(Floor) { shapeName = \"quorl/data/shapes/ground.dts\"; };"), "0");
   eval("datablock DecalData(Rubble) { textureName = \"quorl/data/textures/hitMark\"; sizeX = 1; sizeY = 1; };");
   createDecalManager();
   const bool decalsOn = DecalManager::smDecalsOn;
   DecalManager::smDecalsOn = true;
   const U32 before = theDecalManager->getDecalCount();
   CombatStatePropInstance* marked =
      cover("Marked", "hitPoints = 5; destructionDecalName = \"Rubble\"; position = \"3 0 0\";");
   CombatStatePropInstance* plain = cover("Unmarked", "hitPoints = 5; position = \"-3 0 0\";");
   CombatStatePropInstance* missing =
      cover("Misnamed", "hitPoints = 5; destructionDecalName = \"NoSuchDecal\"; position = \"0 3 0\";");
   ASSERT_TRUE(marked && plain && missing);
   for (CombatStatePropInstance* prop : {plain, missing, marked})
      prop->setDestroyed();
   ASSERT_EQ(theDecalManager->getDecalCount(), before + 1) << "one decal, under the prop that names one";
   const DecalInstance& decal = theDecalManager->getDecal(before);
   EXPECT_GT(decal.color.alpha, 0.0f) << "a decal that is drawn";
   marked->setDestroyed();
   EXPECT_EQ(theDecalManager->getDecalCount(), before + 1) << "once";
   DecalManager::smDecalsOn = decalsOn;
   destroyDecalManager();
}

TEST_F(CoverPropTest, CoverCollidesAsItsOwnCategoryAndSendsItsSelection)
{
   CombatStatePropInstance* prop = cover("Shown", "hitPoints = 5;");
   ASSERT_NE(prop, nullptr);
   EXPECT_EQ(prop->getCategoryBits() & StatePropInstance::PropCategoryBit, 0u);
   EXPECT_NE(prop->getCategoryBits() & CombatStatePropInstance::CoverCategoryBit, 0u);
   CoverGhost* ghost = new CoverGhost(prop);
   update(prop, ghost, 0xFFFFFFFF);
   ASSERT_TRUE(ghost->registerObject());
   Sim::getRootGroup()->addObject(ghost);
   EXPECT_EQ(state(ghost), "start");
   EXPECT_FALSE(ghost->isSelected());
   eval("Shown.markAsSelected(true);");
   update(prop, ghost, CombatStatePropInstance::SelectedMask);
   EXPECT_TRUE(ghost->isSelected());
   prop->setDestroyed();
   update(prop, ghost, StatePropInstance::StateMask);
   EXPECT_EQ(state(ghost), "destroyed");
   EXPECT_TRUE(ghost->isSelected()) << "the flag rides in every update";
   CoverGhost* late = new CoverGhost(nullptr);
   update(prop, late, 0xFFFFFFFF);
   ASSERT_TRUE(late->registerObject());
   Sim::getRootGroup()->addObject(late);
   EXPECT_EQ(state(late), "destroyed") << "a client that joins late shows the state it was sent";
}
} // namespace

namespace
{
TEST_F(CoverPropTest, ASelectedPropDrawsItsRingAndOutlineOnceAPass)
{
   CombatStatePropInstance* prop = cover("Ringed", "hitPoints = 5; position = \"2 3 0.5\";");
   ASSERT_NE(prop, nullptr);
   CoverGhost* ghost = new CoverGhost(prop);
   update(prop, ghost, 0xFFFFFFFF);
   ASSERT_TRUE(ghost->registerObject());
   Sim::getRootGroup()->addObject(ghost);
   SceneStateSetup setup;
   setup.zoneCount = 1;
   setup.left = setup.bottom = -1;
   setup.right = setup.top = 1;
   setup.farDistance = 100;
   SceneState state;
   state.reset(setup);
   ZoneState& zone = state.getZoneState(0);
   zone.rendered = true;
   zone.frustum[0] = zone.frustum[2] = -1;
   zone.frustum[1] = zone.frustum[3] = 1;
   ghost->prepRenderImage(&state, 1, 0, false);
   ghost->prepRenderImage(&state, 1, 0, false);
   ASSERT_EQ(state.getImages(SceneState::PointSortedList).size(), 1u) << "one ring image a pass";
   SceneRenderImage* ring = state.getImages(SceneState::PointSortedList)[0];
   EXPECT_TRUE(ring->isTranslucent);

   struct Row
   {
      bool selected;
      size_t quads;
      bool outline;
   };
   for (const Row& row : {Row{true, 1, true}, Row{true, 1, true}, Row{false, 0, false}})
   {
      prop->markAsSelected(row.selected);
      ScopedGLRecorder recorder;
      GLRecorder::clear();
      ghost->renderObject(&state, ring);
      std::vector<GLCall> blends = GLRecorder::callsTo("glBlendFunc");
      const size_t ringBlends = std::count_if(blends.begin(), blends.end(), [](const GLCall& call) {
         return call.enumArg(0) == GL_SRC_COLOR && call.enumArg(1) == GL_SRC_COLOR;
      });
      EXPECT_EQ(ringBlends, row.quads) << row.selected;
      if (row.quads)
      {
         const std::vector<GLCall> corners = GLRecorder::callsTo("glVertex3f");
         ASSERT_GE(corners.size(), 4u);
         const GLCall& first = corners[corners.size() - 4];
         EXPECT_FLOAT_EQ(first.floatArg(0), 1);
         EXPECT_FLOAT_EQ(first.floatArg(1), 4);
         EXPECT_FLOAT_EQ(first.floatArg(2), 0.56f) << "just above the prop's foot";
      }
      EXPECT_EQ(prop->isOutlineActive(), row.outline) << "the server object's outline";
   }
   state.clearImages();
}
} // namespace
