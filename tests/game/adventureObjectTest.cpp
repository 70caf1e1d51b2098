// The adventure's small objects: context data blocks and lists, the context
// zone and its ghost, encounters and their completion record, the dialogue
// manager's shake and the debug view's lines.
#include "core/bitStream.h"
#include "game/cameraFX.h"
#include "game/contextList.h"
#include "game/contextZone.h"
#include "game/encounter.h"
#include "game/gameState.h"
#include "game/guiPlayerView.h"
#include "shapeBaseShapes.h"
#include "ts/tsShape.h"
#include "ts/tsShapeInstance.h"
#include "sim/simBase.h"
#include "worldObjectTestSupport.h"

namespace
{
using namespace worldObjectTest;

// Runs each adventure object through the same script calls a mission would use, then checks the
// result from C++. A test evaluates script text to declare datablocks and objects, finds them by
// name, and compares their members, the values scripts read back and the messages in the console.
// The steps inside a test build on one another, so a list, a dirty flag or a camera distance
// carries over from one check to the next and the order matters. The camera effect manager is
// global and is cleared around its test.
class AdventureObjectTest : public WorldObjectTest
{
protected:
   // Gives null both when no object has the name and when the object is of another type, so one
   // non-null check covers creation and type.
   template <class T> T* named(const char* name) { return dynamic_cast<T*>(Sim::findObject(name)); }
};

TEST_F(AdventureObjectTest, ContextListsKeepFourSlotsAndReportWhatTheyRefuse)
{
   // Five contexts are declared for a list of four slots, so the last one has to be refused.
   // NotAContext has a real id but is a different kind of datablock, which tests the type check
   // apart from the lookup.
   eval("datablock ContextDatablock(Talk) { Icon = \"icons/talk.png\"; Command = \"talkTo(%obj);\"; };"
        "datablock ContextDatablock(Take) { Condition = \"$canTake\"; };"
        "datablock ContextDatablock(Look) { Icon = \"icons/look.png\"; };"
        "datablock ContextDatablock(Open) { Icon = \"icons/open.png\"; };"
        "datablock ContextDatablock(Exit) { Direction = \"north\"; };"
        "datablock StaticShapeData(NotAContext) { dynamicType = 4; };");
   ContextList list;
   struct Step
   {
      const char* name;
      bool added;
      U32 count;
   };
   // The steps share one list: the count climbs from 1 to 4, then Exit is turned away and the
   // count stays at 4.
   for (const Step& s : std::vector<Step>{{"Talk", true, 1}, {"Take", true, 2}, {"Look", true, 3}, {"Open", true, 4},
                                          {"Exit", false, 4}})
   {
      EXPECT_EQ(list.addNamed(s.name), s.added) << s.name;
      EXPECT_EQ(list.count(), s.count) << s.name;
   }
   EXPECT_TRUE(console.mentions("Too many contexts added!"));
   ContextDatablock* take = named<ContextDatablock>("Take");
   ASSERT_TRUE(list.remove(take->getId()));
   // Take sat in slot 1. Its slot reads -1 instead of Look moving down, so removal leaves the
   // other contexts at their indices.
   EXPECT_EQ(list.getId(1), -1) << "a hole";
   EXPECT_FALSE(list.addId(named<SimObject>("NotAContext")->getId())) << "an id that names no context";
   EXPECT_FALSE(list.addId(999999));
   // Four contexts less Take make three: neither refused id may use up the open slot, which Exit
   // needs next.
   EXPECT_EQ(list.count(), 3u) << "no slot taken";
   EXPECT_TRUE(list.addNamed("Exit"));
   EXPECT_EQ(list.getId(1), S32(named<SimObject>("Exit")->getId())) << "the hole fills first";
   // Slot 4 is the first past the end, and U32(-1) is the largest index a caller can pass by
   // converting a negative number. Both must answer -1, the same as a hole.
   for (U32 slot : {4u, U32(-1)})
      EXPECT_EQ(list.getId(slot), -1);
   EXPECT_TRUE(console.mentions("No such context!"));
   EXPECT_FALSE(list.remove(take->getId()));
   EXPECT_TRUE(console.mentions("Do not have object!"));
   list.clear();

   ContextDatablock* talk = named<ContextDatablock>("Talk");
   // The two streams share one buffer, each starting at its beginning, so the copy reads exactly
   // what was packed. Talk sets no Condition, which puts an empty string through the round trip as
   // well.
   U8 buffer[512];
   BitStream out(buffer, sizeof(buffer));
   talk->packData(&out);
   ContextDatablock copy;
   BitStream in(buffer, sizeof(buffer));
   copy.unpackData(&in);
   EXPECT_STREQ(copy.mCommand, "talkTo(%obj);");
   EXPECT_STREQ(copy.mIcon, talk->mIcon);
   EXPECT_STREQ(copy.mCondition, "");
}

TEST_F(AdventureObjectTest, AContextZoneTakesItsBoxAndReachesItsGhostWhole)
{
   // The callback has to exist before the zone is created, since it runs during that creation and
   // leaves "add " in the log.
   eval("function ContextZone::onAdd(%this) { $worldLog = $worldLog @ \"add \"; }");
   // The twelve numbers are a corner followed by three edge vectors: from 0 0 0 the edges run 2
   // along x, 3 along y and 1 along z. The object box therefore reaches y = 3, not 8, because the
   // position is kept out of it.
   eval("new ContextZone(Well) { polyhedron = \"0 0 0 2 0 0 0 3 0 0 0 1\"; contextIconsOnMouse = 1; position = \"4 5 0\"; };");
   ContextZone* zone = named<ContextZone>("Well");
   ASSERT_NE(zone, nullptr);
   EXPECT_EQ(takeLog(), "add ");
   EXPECT_EQ(zone->getObjBox().max.y, 3.0f);
   zone->enterEditMode();
   ContextZone* ghost = dynamic_cast<ContextZone*>(ghostOf(zone));
   ASSERT_NE(ghost, nullptr);
   EXPECT_TRUE(ghost->mContextIconsOnMouse);
   EXPECT_EQ(ghost->getObjBox().max.x, 2.0f);
   EXPECT_LT((ghost->getPosition() - Point3F{4, 5, 0}).len(), 1e-3f);
   zone->leaveEditMode();

   GhostOf<ContextZone> empty;
   Polyhedron none;
   empty.applyPolyhedron(none);
   EXPECT_EQ(empty.getObjBox().min.x, -0.5f) << "no points: the unit box";
   EXPECT_EQ(empty.getObjBox().max.z, 0.5f);
}

TEST_F(AdventureObjectTest, EncountersRememberTheirCompletionInTheGameState)
{
   eval("new GameState(Progress);");
   GameState* state = named<GameState>("Progress");
   ASSERT_NE(state, nullptr);
   // Cleared so that the later check sees only the change made by creating the encounter; the same
   // is done again before the second one.
   state->setDirty(false);
   eval("new Encounter(Bog) { active = 1; };");
   // An encounter records itself on the game state as a dynamic field, "Encounter_" plus its own
   // name, starting at 0 for not completed.
   EXPECT_EQ(eval("return Progress.Encounter_Bog;"), "0");
   EXPECT_TRUE(state->isDirty()) << "the game state's first dynamic field";
   state->setDirty(false);
   eval("new Encounter(Mill) { active = 1; };");
   EXPECT_EQ(eval("return Progress.Encounter_Mill;"), "0");
   EXPECT_FALSE(state->isDirty()) << "later fields go in quietly";

   struct Case
   {
      const char* respawn;
      const char* active;
   };
   // The record is in place before the encounter exists, as after loading a finished game. A value
   // that starts with 1 counts as completed despite the text behind it, so "active = 1" holds only
   // when respawn is set.
   eval("Progress.Encounter_Done = \"1 (beaten)\";");
   for (const Case& c : std::vector<Case>{{"0", "0"}, {"1", "1"}})
   {
      eval(std::string("new Encounter(Done) { active = 1; respawn = ") + c.respawn + "; };");
      EXPECT_EQ(eval("return Done.getActive();"), c.active) << "respawn " << c.respawn;
      // Frees the name, so that Done in the next case means the new encounter.
      eval("Done.delete();");
   }
   eval("Bog.setScript(NoSuchObject);");
   EXPECT_EQ(eval("return Bog.script;"), "");
   eval("Bog.script = \"\";");
   EXPECT_TRUE(console.mentions("Encounter - invalid script!"));
   // A find result of 0 means the path starts with this folder; the track after it is left open.
   EXPECT_EQ(eval("return Bog.encounterMusic;").find("quorl_ep1/permanent/Music_Score/"), 0u);
}

TEST_F(AdventureObjectTest, TheDialogueShakeNeedsADuration)
{
   // Effects left in the global manager would spoil the counts below.
   gCameraFXManager.clear();
   eval("new DialogManager(Talks);");
   EXPECT_EQ(eval("return Talks.inDialog SPC Talks.waiting;"), "0 0");
   for (const char* duration : {"0", "-1"})
      eval(std::string("Talks.shake(") + duration + ", 1, 5, 10);");
   EXPECT_EQ(gCameraFXManager.getEffectCount(), 0u);
   eval("Talks.shake(0.5, 1, 5, 10);");
   EXPECT_EQ(gCameraFXManager.getEffectCount(), 1u);
   gCameraFXManager.clear();
}

TEST_F(AdventureObjectTest, TheDebugViewKeepsSixtyFourColouredLines)
{
   eval("new GuiControlProfile(DebugProfile) { fontColor = \"10 20 30 255\"; };"
        "new DebugView(Debug) { profile = DebugProfile; };");
   DebugView* view = named<DebugView>("Debug");
   ASSERT_NE(view, nullptr);
   eval("Debug.setText(3, \"three\", \"1 0 0\"); Debug.setText(4, \"four\", \"1 0\"); Debug.setText(64, \"no\");");
   EXPECT_STREQ(view->getLine(3), "three");
   EXPECT_EQ(view->getLineColor(3).red, 1.0f);
   EXPECT_NEAR(view->getLineColor(4).blue, 30.0f / 255, 1e-5f) << "two numbers: the profile's font colour";
   eval("Debug.clearText(64);");
   EXPECT_STREQ(view->getLine(3), "three");
   eval("Debug.clearText(3);");
   EXPECT_STREQ(view->getLine(3), "");
   EXPECT_STREQ(view->getLine(4), "four");
   eval("Debug.clearText(-1);");
   EXPECT_STREQ(view->getLine(4), "");

   // Only the first call is complete. The second has a start point of two numbers and the third a
   // colour that is a word, so one line is stored and each refusal logs its own message.
   eval("Debug.addLine(\"0 0 0\", \"1 1 1\", \"1 0 0\"); Debug.addLine(\"0 0\", \"1 1 1\", \"1 0 0\");"
        "Debug.addLine(\"0 0 0\", \"1 1 1\", \"red\");");
   EXPECT_EQ(view->getLine3DCount(), 1u);
   EXPECT_TRUE(console.mentions("addLine() - invalid start point."));
   EXPECT_TRUE(console.mentions("addLine() - invalid color."));
   eval("Debug.clearLines();");
   EXPECT_EQ(view->getLine3DCount(), 0u);
}
} // namespace

namespace
{
TEST_F(AdventureObjectTest, ThePlayerViewOrbitsWithinItsLimits)
{
   // The shape must be filed under this path before setModel asks for it.
   ASSERT_TRUE(shapeBaseTest::fileShapeResource("playerView/hero.dts", shapeBaseTest::potionShape()));
   eval("new GuiPlayerView(HeroView) {}; new GuiNoMouseCtrl(Plain) {};");
   GuiPlayerView* view = named<GuiPlayerView>("HeroView");
   ASSERT_NE(view, nullptr);
   ASSERT_NE(named<GuiNoMouseCtrl>("Plain"), nullptr);
   for (const auto& [path, weapon] : std::vector<std::pair<const char*, const char*>>{
           {"heavy_female", "shapes/weapon_mortar.dts"},
           {"medium_male", "shapes/weapon_plasma.dts"},
           {"Heavy_Male", "shapes/weapon_disc.dts"}})
      EXPECT_STREQ(GuiPlayerView::weaponFor(path), weapon) << path;

   eval("HeroView.setModel(\"playerView/hero.dts\", \"" + std::string(220, 's') + "\");");
   EXPECT_TRUE(console.mentions("Skin name exceeds maximum length!"));
   EXPECT_EQ(view->getModel(), nullptr) << "a refused skin loads nothing";
   eval("HeroView.setModel(\"playerView/hero.dts\", \"red\");");
   ASSERT_NE(view->getModel(), nullptr);
   EXPECT_EQ(view->getWeapon(), nullptr) << "no weapon shape here";

   // Sequence 4 is accepted; 7 and -1 are out of range and leave the earlier choice standing.
   eval("HeroView.setSeq(4); HeroView.setSeq(7); HeroView.setSeq(-1);");
   EXPECT_EQ(view->mSequence, 4);

   // No canvas wakes the view in this test, so the flag is set by hand before the mouse events.
   view->mAwake = true;
   CameraQueryRecord query;
   GuiEvent event;
   event.mousePoint = {0, 0};
   view->onRightMouseDown(event);
   event.mousePoint = {0, 0.5f};
   view->onRightMouseDragged(event);
   view->processCameraQuery(&query);
   const F32 distance = view->getOrbitDistance();
   EXPECT_EQ(distance, 3.5f) << "less than a pixel changes nothing";
   // Dragging down moves the camera away and dragging up brings it closer. Both drags are far
   // longer than the range, so the distance stops at 5 and then at the model's radius. It is read
   // after processCameraQuery, once the drag has been taken in.
   event.mousePoint = {0, 900};
   view->onRightMouseDragged(event);
   view->processCameraQuery(&query);
   EXPECT_EQ(view->getOrbitDistance(), 5.0f);
   event.mousePoint = {0, -2000};
   view->onRightMouseDragged(event);
   view->processCameraQuery(&query);
   EXPECT_NEAR(view->getOrbitDistance(), view->getModel()->getShape()->radius, 1e-5f) << "no nearer than the radius";
   view->onRightMouseUp(event);
}
} // namespace
