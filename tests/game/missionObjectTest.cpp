// The mission area (one per server, its area on the ghost), the markers
// (edit-mode presence, way point teams and hidden state, spawn spheres, the
// tessellated sphere), the spawn marker's spawning and the sound emitter.
#include "audio/fmodManager.h"
#include "game/fmodEmitter.h"
#include "game/missionArea.h"
#include "game/missionMarker.h"
#include "playerTestObjects.h"
#include "sim/simBase.h"
#include "sim/simSet.h"
#include "support/audioTestSupport.h"
#include "worldObjectTestSupport.h"

namespace
{
using namespace worldObjectTest;

// Each test builds its objects by script through eval, then checks them from C++, from script
// getters, from the console text or from a ghost. make passes the new object's id back through
// $made and casts it, so a refused object shows up as null. The marker and spawn fixtures extend
// this one: the first declares a data block, the second adds a character, a group and script
// callbacks that write to $worldLog. takeLog hands over that log and leaves it empty, so each
// check sees just the calls since the last one.
class MissionObjectTest : public WorldObjectTest
{
protected:
   template <class T> T* make(const std::string& script)
   {
      eval("$made = " + script + ";");
      return dynamic_cast<T*>(Sim::findObject(eval("return $made;").c_str()));
   }
};

// ---- the mission area ------------------------------------------------------------------------------

TEST_F(MissionObjectTest, OneMissionAreaPerServer)
{
   MissionArea* first = make<MissionArea>("new MissionArea(FirstArea) {}");
   ASSERT_NE(first, nullptr);
   EXPECT_EQ(eval("return FirstArea.getArea();"), "768 768 512 512");
   // The refused object ends as null because its id finds nothing. The next checks make sure that
   // its name is not left behind either.
   EXPECT_EQ(make<MissionArea>("new MissionArea(SecondArea) {}"), nullptr);
   EXPECT_TRUE(console.mentions("MissionArea::onAdd - MissionArea already instantiated!"));
   EXPECT_EQ(Sim::findObject("SecondArea"), nullptr);
   // Deleting the holder must free the one place, or a later mission on the same server could not
   // add its area.
   first->deleteObject();
   EXPECT_NE(make<MissionArea>("new MissionArea(ThirdArea) {}"), nullptr) << "once the first is gone";
}

TEST_F(MissionObjectTest, TheAreaReachesTheGhostAndOnlyTheServerChangesIt)
{
   MissionArea* area = make<MissionArea>("new MissionArea(Area) { flightCeiling = 300; }");
   ASSERT_NE(area, nullptr);
   MissionArea* ghost = dynamic_cast<MissionArea*>(ghostOf(area));
   ASSERT_NE(ghost, nullptr);
   EXPECT_EQ(ghost->mFlightCeiling, 300.0f);
   eval("Area.setArea(-10, 20, 30, 40);");
   // The change reaches the ghost only with a later update, so frames must run before the ghost is
   // read.
   frames(4);
   // The ghost is addressed by its id, since the name Area would lead to the server's object.
   EXPECT_EQ(eval("return " + std::to_string(ghost->getId()) + ".getArea();"), "-10 20 30 40");
   // The four numbers differ from the server's, so reading -10 20 30 40 afterwards proves that
   // none of them was written.
   eval(std::to_string(ghost->getId()) + ".setArea(1, 2, 3, 4);");
   EXPECT_TRUE(console.mentions("MissionArea::cSetArea - cannot alter client object!"));
   EXPECT_EQ(eval("return " + std::to_string(ghost->getId()) + ".getArea();"), "-10 20 30 40");
}

// ---- markers ---------------------------------------------------------------------------------------

class MarkerTest : public MissionObjectTest
{
protected:
   // The base SetUp comes first because eval relies on what it prepares. PostData exists because a
   // marker without a data block is refused.
   void SetUp() override
   {
      MissionObjectTest::SetUp();
      eval("datablock MissionMarkerData(PostData) { category = \"Misc\"; };");
   }
};

TEST_F(MarkerTest, MarkersAreInTheSceneOnlyWhileEditing)
{
   WayPoint* post = make<WayPoint>("new WayPoint() { dataBlock = PostData; }");
   ASSERT_NE(post, nullptr);
   // The marker is registered but has no container, so it takes no part in the scene.
   EXPECT_EQ(post->getContainer(), nullptr);
   EXPECT_NE(post->getNetFlags() & NetObject::ScopeAlways, 0u) << "ghosted always";
   // This marker was added before editing began and must be told to enter. The sphere made further
   // down reads the state while it is being added and joins by itself.
   eval("$editingMission = true;");
   post->enterEditMode();
   EXPECT_NE(post->getContainer(), nullptr);
   SpawnSphere* sphere = make<SpawnSphere>("new SpawnSphere() { dataBlock = PostData; }");
   ASSERT_NE(sphere, nullptr);
   EXPECT_NE(sphere->getContainer(), nullptr) << "added while editing";
   // Leaving acts on this one marker; $editingMission stays true throughout.
   post->leaveEditMode();
   EXPECT_EQ(post->getContainer(), nullptr);
   EXPECT_EQ(make<WayPoint>("new WayPoint() {}"), nullptr) << "a marker needs its data block";
}

TEST_F(MarkerTest, AWayPointsTeamIsMarkedOnlyOnceAdded)
{
   // Built in C++ rather than by make, so that the team can be set before registration and the
   // dirty bits looked at in between.
   WayPoint* post = new WayPoint;
   eval("datablock MissionMarkerData(TeamData) { category = \"Misc\"; };");
   post->setDataBlock(dynamic_cast<GameBaseData*>(Sim::findObject("TeamData")));
   post->setDataField(StringTable::insert("team"), nullptr, "3");
   EXPECT_EQ(post->getDirtyMaskBits() & WayPoint::TeamMask, 0u) << "no bit before it is added";
   ASSERT_TRUE(post->registerObject());
   EXPECT_EQ(post->mTeam.team, 3);
   // Clears the bits that registering set, so that TeamMask below can only come from the second
   // write.
   NetObject::collapseDirtyList();
   post->setDataField(StringTable::insert("team"), nullptr, "5");
   EXPECT_NE(post->getDirtyMaskBits() & WayPoint::TeamMask, 0u);
   // The name cleared in the editor stays the empty name; hiding travels in its own section.
   post->mName = nullptr;
   post->inspectPostApply();
   ASSERT_NE(post->mName, nullptr);
   EXPECT_STREQ(post->mName, "");
   NetObject::collapseDirtyList();
   post->setObjectHidden(true);
   // An exact comparison: hiding must mark its own section and no other.
   EXPECT_EQ(post->getDirtyMaskBits(), WayPoint::HiddenMask);
   GhostOf<WayPoint>* ghost = new GhostOf<WayPoint>;
   // 9 is neither the 3 nor the 5 the marker has held, so a team section sent by mistake would
   // show.
   ghost->mTeam.team = 9;
   copyUpdate(post, ghost, WayPoint::HiddenMask);
   EXPECT_TRUE(ghost->isObjectHidden());
   EXPECT_EQ(ghost->mTeam.team, 9) << "the other sections are left alone";
   copyUpdate(post, ghost, 0xFFFFFFFF);
   EXPECT_EQ(ghost->mTeam.team, 5);
   ASSERT_TRUE(ghost->registerObject());
   EXPECT_TRUE(Sim::getWayPointSet()->containsObject(ghost)) << "ghosts gather in WayPointSet";
   ghost->deleteObject();
}

TEST_F(MarkerTest, ANewSpawnSphereReportsItsHundreds)
{
   SpawnSphere* sphere = make<SpawnSphere>("new SpawnSphere() { dataBlock = PostData; }");
   ASSERT_NE(sphere, nullptr);
   // make left the sphere's id in $made, which is how the script reads the same object here.
   for (const char* field : {"radius", "sphereWeight", "indoorWeight", "outdoorWeight"})
      EXPECT_EQ(eval(std::string("return $made.") + field + ";"), "100") << field;
   GhostOf<SpawnSphere>* ghost = new GhostOf<SpawnSphere>;
   // A start value other than 100 proves that the radius came with the update.
   ghost->mRadius = 1;
   copyUpdate(sphere, ghost, 0xFFFFFFFF);
   EXPECT_EQ(ghost->mRadius, 100.0f);
   // This ghost was never registered, so a plain delete is enough; the registered way point ghost
   // above goes through deleteObject.
   delete ghost;
}

TEST_F(MarkerTest, TheSphereStopsAtLevelFive)
{
   // (base faces, level asked, triangles)
   const U32 cases[][3] = {{8, 9, 8192}, {8, 0, 8}, {4, 1, 16}, {20, 2, 320}};
   // Each level splits a triangle into four, so the count is faces times 4 to the level: 20 faces
   // at level 2 give 20 * 16 = 320. Level 9 is held at 5, giving 8 * 1024 = 8192.
   for (const auto& c : cases)
   {
      MarkerSphere sphere(c[0]);
      const MarkerSphere::Mesh& mesh = sphere.getMesh(c[1]);
      ASSERT_EQ(mesh.size(), c[2]) << c[0] << " " << c[1];
      const MarkerSphere::Triangle& t = mesh.back();
      EXPECT_NEAR(t.p[1].len(), 1.0f, 1e-4f);
      // The stored normal is the plain cross product, not scaled to length 1. Swapping the two
      // edges would flip its sign and fail the check.
      const Point3F normal = mCross(t.p[1] - t.p[0], t.p[2] - t.p[0]);
      EXPECT_NEAR((t.normal - normal).len(), 0.0f, 1e-6f);
   }
}

// ---- spawn markers ---------------------------------------------------------------------------------

class SpawnMarkerTest : public MissionObjectTest
{
protected:
   void SetUp() override
   {
      MissionObjectTest::SetUp();
      data = playerTest::makeCharacterData("VillagerData");
      ASSERT_NE(data, nullptr);
      // setSpawnedNPC inside onSpawnNPC is how the marker receives its character. $giveBack lets a
      // test turn that off while the callback still runs.
      eval("function SpawnHere::onGroupPlacement(%this) { $worldLog = $worldLog @ \"placed;\"; }"
           "function SpawnHere::onSpawnNPC(%this, %tiny) { $worldLog = $worldLog @ \"spawn \" @ %tiny @ \";\";"
           "  if ($giveBack) %this.setSpawnedNPC($villager); }"
           "function SpawnHere::onDespawnNPC(%this, %npc) { $worldLog = $worldLog @ \"despawn;\"; }"
           "$giveBack = true;");
      villager = playerTest::makeCharacter(data, {1, 1, 0});
      ASSERT_NE(villager, nullptr);
      // $villager must be set before anything spawns, as the callback reads it. Adding the marker
      // to SpawnGroup also triggers onGroupPlacement, so the log is not empty when a test starts.
      eval("$villager = " + std::to_string(villager->getId()) + ";"
           "new SimGroup(SpawnGroup);"
           "$marker = new NPCSpawnMarker(SpawnHere) { PlayerDatablock = VillagerData; SpawnTiny = true; };"
           "SpawnGroup.add($marker);");
      marker = dynamic_cast<NPCSpawnMarker*>(Sim::findObject("SpawnHere"));
      ASSERT_NE(marker, nullptr);
   }

   PlayerData* data = nullptr;
   Player* villager = nullptr;
   NPCSpawnMarker* marker = nullptr;
};

TEST_F(SpawnMarkerTest, SpawningAsksTheScriptOnce)
{
   // Only the start of the log is compared, because joining more than one group writes "placed;"
   // more than once.
   EXPECT_EQ(takeLog().rfind("placed;", 0), 0u) << "each group it joins places it";
   EXPECT_EQ(eval("return $marker.spawnNPC();"), std::to_string(villager->getId()));
   EXPECT_EQ(takeLog(), "spawn 1;");
   EXPECT_EQ(eval("return $marker.spawnNPC();"), std::to_string(villager->getId()));
   EXPECT_EQ(takeLog(), "") << "a held character comes back without the callback";
   EXPECT_EQ(eval("return $marker.getSpawnedNPC();"), std::to_string(villager->getId()));
   // The callback here only logs. The marker lets go of the character by itself, and the villager
   // lives on.
   eval("$marker.despawnNPC();");
   EXPECT_EQ(takeLog(), "despawn;");
   EXPECT_EQ(eval("return $marker.isSpawned();"), "0");
   eval("$marker.despawnNPC();");
   EXPECT_EQ(takeLog(), "") << "an empty marker despawns nothing";
   EXPECT_FALSE(marker->getCanSaveDynamicFields());
}

TEST_F(SpawnMarkerTest, WhatTheScriptLeavesDecides)
{
   eval("$giveBack = false;");
   EXPECT_EQ(eval("return $marker.spawnNPC();"), "0") << "a callback that hands nothing back";
   // SpawnGroup is a valid object of the wrong class, so the marker must check the class and not
   // just that the id exists.
   eval("$marker.setSpawnedNPC(SpawnGroup);");
   EXPECT_EQ(eval("return $marker.isSpawned();"), "0") << "only a character is held";
   eval("$marker.setSpawnedNPC($villager);");
   EXPECT_EQ(eval("return $marker.isSpawned();"), "1");
   // Drops the placement and spawn entries, so that an empty log after the deletion means no
   // callback ran.
   takeLog();
   villager->deleteObject();
   EXPECT_EQ(eval("return $marker.isSpawned();"), "0");
   EXPECT_EQ(takeLog(), "") << "a deleted character goes without a callback";
   // Without a PlayerDatablock the marker gives up, answers 0 and names itself in the warning.
   eval("$bare = new NPCSpawnMarker(Bare) {};");
   EXPECT_EQ(eval("return $bare.spawnNPC();"), "0");
   EXPECT_TRUE(console.mentions("NPCSpawnMarker Bare couldn't spawn because it couldn't find a datablock"));
}

// ---- the sound emitter -----------------------------------------------------------------------------

TEST_F(SpawnMarkerTest, TheEmitterPlaysAndStopsForThePlayerCharacterOnly)
{
   testSupport::AudioSession audio;
   eval("FMODInit();");
   ASSERT_TRUE(gFMODManager.isSetUp());
   Player* other = playerTest::makeCharacter(data, {3, 0, 0});
   ASSERT_NE(other, nullptr);
   // Makes the villager the player's character; the other one stays an ordinary character and
   // serves as the counterexample.
   villager->setAsPC();
   eval("$emitter = new FMODEmitter(Bell) { position = \"2 3 0\";"
        " FMOD_Event = \"quorl_ep1/permanent/Global/generic_item_click\"; };");
   // (object, state, starts, stops)
   const struct
   {
      SimObject* object;
      const char* state;
      // The order of the cases matters: the villager's stop needs the sound that his start left
      // playing.
      size_t starts, stops;
   } cases[] = {{villager, "1", 1, 0}, {villager, "0", 0, 1}, {other, "1", 0, 0}, {other, "0", 0, 0}};
   for (const auto& c : cases)
   {
      audio.log().clear();
      eval("$emitter.onTrigger(0, " + std::to_string(c.object->getId()) + ", " + c.state + ");");
      EXPECT_EQ(audio.log().count("Event::start"), c.starts) << c.object->getId() << " " << c.state;
      EXPECT_EQ(audio.log().count("Event::stop"), c.stops) << c.object->getId() << " " << c.state;
   }
   GhostOf<FMODEmitter>* ghost = new GhostOf<FMODEmitter>;
   ghost->mEventName = StringTable::insert("quorl_ep1/permanent/Global/generic_item_click");
   audio.log().clear();
   // The same character and state started the sound on the server's emitter, so the zero count is
   // down to this being a ghost.
   ghost->onTrigger(villager, 1);
   EXPECT_EQ(audio.log().count("Event::start"), 0u) << "a client copy plays nothing";
   delete ghost;
   // Runs while the audio session is still alive, since the session is destroyed only at the end
   // of the scope.
   eval("FMODShutdown();");
}
} // namespace
