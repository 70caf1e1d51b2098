// The character builder's preview on bodies of the shape writer: colours as
// text, body type names, the glove and glasses toggles, the look written
// into the game state, and body changes (a missing shape keeps the model).
#include "game/gameState.h"
#include "gui/game/guiCrapTSCtrl.h"
#include "shapeBaseShapes.h"
#include "shapeDescription.h"
#include "sim/simBase.h"
#include "worldObjectTestSupport.h"

namespace
{
using namespace worldObjectTest;

/// A body shape: hair (red tint), hands of the given types, glasses, on toon shaders named by slot.
shapeWriter::ShapeDesc body(const std::vector<std::string>& hands)
{
   // The text is a small shape description with one line per part. Materials are numbered in the
   // order they are written, so the object lines below can refer to hair as mat 0, hands as mat 1
   // and glasses as mat 2.
   std::string text = "node root -\n";
   const char* const slots[] = {"hair", "hands", "glasses"};
   // Material m names shader m, and the shader blocks follow in a second loop over the same array.
   // Both loops must keep the same order, or a slot gets another slot's colours.
   for (U32 m = 0; m < 3; m++)
      text += std::string("material ") + slots[m] + ".png shader " + std::to_string(m) + "\n";
   for (const char* slot : slots)
      text += std::string("shader crap_toon\nparam name string ") + slot +
              "\nparam redColor Float3 1 0 0\nparam greenColor Float3 0 1 0\nparam blueColor Float3 0 0 1\n";
   text += "object hair_short root box 0.1 0.1 0.1 mat 0\nobject hair_long root box 0.1 0.1 0.1 mat 0\n";
   // An object is named slot_type, and the part after the underscore is the type name the tests
   // read back. The order of hands gives the type index: for {"bare", "leatherGlove"}, bare is 0
   // and leatherGlove is 1.
   for (const std::string& type : hands)
      text += "object hands_" + type + " root box 0.1 0.1 0.1 mat 1\n";
   text += "object glasses_spectacles root box 0.1 0.1 0.1 mat 2\ndetail detail0 16\n";
   shapeWriter::ShapeDesc desc;
   std::string error;
   // A fatal ASSERT cannot be used in a function that returns a value, so a bad description is
   // reported here and the caller still gets desc.
   EXPECT_TRUE(shapeWriter::parseDescription(text, desc, error)) << error;
   return desc;
}

class GuiCrapTSCtrlTest : public WorldObjectTest
{
protected:
   void SetUp() override
   {
      WorldObjectTest::SetUp();
      // The two bodies are filed once per process and shared by the tests after that. If either
      // filing fails, the flag stays false and the next test tries again.
      static bool filed = false;
      if (!filed)
         filed = shapeBaseTest::fileShapeResource("crapFiles/maleSkinnyCrAP/maleSkinnyCrAP.dts",
                                                  body({"bare", "leatherGlove"})) &&
                 shapeBaseTest::fileShapeResource("crapFiles/femaleSkinnyCrAP/femaleSkinnyCrAP.dts",
                                                  body({"slim", "silkGlove"}));
      ASSERT_TRUE(filed);
      eval("new GuiCrapTSCtrl(Preview) { resourcePath = \"crapFiles\"; };");
      preview = dynamic_cast<GuiCrapTSCtrl*>(Sim::findObject("Preview"));
      // A fatal failure in SetUp keeps the test body from running, so the tests use preview and
      // its shape instance without checking them again.
      ASSERT_NE(preview, nullptr);
      ASSERT_NE(preview->getShapeInstance(), nullptr);
   }

   GuiCrapTSCtrl* preview = nullptr;
};

TEST_F(GuiCrapTSCtrlTest, ColoursReadBackAsText)
{
   // A hair type is chosen first because the item colour calls below name only the slot, not a
   // type.
   eval("Preview.setCrapItemType(hair, short);");
   struct Case
   {
      const char* call;
      const char* text;
   };
   // The index picks redColor, greenColor or blueColor from the shader. The optional factor scales
   // the colour: 0.5 of 255 is 127.5, which reads back as 128. Blue has a hue of 240 of 360
   // degrees, so 0.666667. An index outside 0..2 gives an empty text or -1, and an unknown body
   // name gives maleSkinny.
   for (const Case& c : std::vector<Case>{{"getItemColorIRGB(hair, 0)", "255 0 0 255"},
                                          {"getItemColorIRGB(hair, 0, 0.5)", "128 0 0 255"},
                                          {"getItemColorIRGB(hair, 1)", "0 255 0 255"},
                                          {"getItemColorIRGB(hair, 3)", ""},
                                          {"getItemTypeColorIRGB(hair, long, 2)", "0 0 255 255"},
                                          {"getItemColorHue(hair, 2)", "0.666667"},
                                          {"getItemColorValue(hair, -1)", "-1"},
                                          {"getBodyTypeString(FEMALE2)", "femaleChubby"},
                                          {"getBodyTypeString(male3)", "maleChubby"},
                                          {"getBodyTypeString(giant)", "maleSkinny"}})
      EXPECT_EQ(eval(std::string("return Preview.") + c.call + ";"), c.text) << c.call;
   eval("Preview.setItemColorIRGB(hair, 1, \"0 0 255\");");
   EXPECT_EQ(eval("return Preview.getItemColorIRGB(hair, 1);"), "0 0 255 255");
   EXPECT_EQ(eval("return Preview.getItemColorIRGB(hair, 0);"), "255 0 0 255") << "the others keep their colours";
   // Only the hue changes. Full red turned by half the colour circle is full cyan, so 255 0 0
   // becomes 0 255 255.
   eval("Preview.setItemColorHue(hair, 0, 0.5);");
   EXPECT_EQ(eval("return Preview.getItemColorIRGB(hair, 0);"), "0 255 255 255");
   eval("Preview.setItemColorHue(hair, 7, 0.1);");
   EXPECT_EQ(eval("return Preview.getItemColorIRGB(hair, 0);"), "0 255 255 255") << "k outside 0..2 is refused";
}

TEST_F(GuiCrapTSCtrlTest, TogglesStepGlovesAndGlassesAndStopAfterOneCycle)
{
   // The hands have two types, so one toggle goes from bare to the glove and the next wraps round
   // to bare.
   eval("Preview.setCrapItemType(hands, bare); Preview.toggleGloves();");
   EXPECT_EQ(eval("return Preview.getCurrentCrapItemType(hands);"), "leatherGlove");
   eval("Preview.toggleGloves();");
   EXPECT_EQ(eval("return Preview.getCurrentCrapItemType(hands);"), "bare");
   // Glasses start without a type. With spectacles as the only one, the first toggle shows them
   // and the second hides the item again.
   EXPECT_EQ(eval("return Preview.getCurrentCrapItemType(glasses);"), "");
   eval("Preview.toggleGlasses();");
   EXPECT_EQ(eval("return Preview.getCurrentCrapItemType(glasses);"), "spectacles");
   eval("Preview.toggleGlasses();");
   EXPECT_TRUE(preview->getItemSet().isItemHidden("glasses"));

   // Renaming type 1 leaves the hands with bare and pawWrap, neither of them a glove. A toggle
   // that kept looking until it met a glove would not return here. Hiding the item first makes the
   // toggle start from no type.
   CrapItemSet& set = preview->getItemSet();
   set.hideItemByName("hands");
   const_cast<CrapItemSet::Slot*>(set.getSlot(U32(set.findItem("hands"))))->types[1].name = StringTable::insert("pawWrap");
   eval("Preview.toggleGloves();");
   EXPECT_EQ(eval("return Preview.getCurrentCrapItemType(hands);"), "pawWrap") << "no gloves: one cycle, then it stops";
}

TEST_F(GuiCrapTSCtrlTest, TheLookReachesTheGameStateAndSurvivesABodyChange)
{
   eval("Preview.setCrapItemType(hair, long); Preview.setCrapItemType(hands, leatherGlove);");
   // One number per slot in the order hair, hands, glasses, each after a space: long is type 1,
   // leatherGlove is type 1, and glasses without a type give -1.
   EXPECT_EQ(eval("return Preview.enumerateCrap();"), " 1 1 -1");
   // This call must come before the GameState is created, since it checks the message given when
   // there is none.
   eval("Preview.enumerateCrapColors();");
   EXPECT_TRUE(console.mentions("no game state"));
   eval("new GameState(Progress); Preview.enumerateCrapColors();");
   GameState* state = GameState::smCurrent;
   ASSERT_NE(state, nullptr);
   EXPECT_EQ(eval("return Progress.Crap_ColorR[0];"), "0 1 1 1");
   EXPECT_TRUE(state->isDirty());

   // Both pointers are kept: the instance shows that a failed change leaves the model alone, the
   // shape shows that a successful one replaces it.
   TSShapeInstance* before = preview->getShapeInstance();
   const TSShape* shapeBefore = before->getShape();
   eval("Preview.bodyType = \"male2\"; Preview.newCrapBodyType();");
   EXPECT_EQ(preview->getShapeInstance(), before) << "no maleMuscular shape: the model stays";
   EXPECT_TRUE(console.mentions("no body shape"));
   eval("Preview.bodyType = \"female1\"; Preview.newCrapBodyType();");
   // The new instance may take the old one's freed address; its shape, loaded
   // while the old one was still held, cannot.
   EXPECT_NE(preview->getShapeInstance()->getShape(), shapeBefore);
   EXPECT_EQ(eval("return Preview.getCurrentCrapItemType(hands);"), "") << "no pivot: the look is left unset";
}

TEST_F(GuiCrapTSCtrlTest, TheModelWaitsForTheWalkInAndTheZoomKeepsItsLimits)
{
   EXPECT_FALSE(preview->isDrawn());
   // The bodies built above have no animation sequences, so the search for the walk-in fails and
   // the model has to appear without it.
   eval("Preview.beginWalkIn();");
   EXPECT_TRUE(console.mentions("Unable to find Walkin animation sequence"));
   EXPECT_TRUE(preview->isDrawn()) << "drawn without the walk-in";
   EXPECT_EQ(preview->getCountdown(), 268435455);
   // The limit is set low so that the drag of 490 pixels below runs well past it and the zoom must
   // stop at exactly 1.
   preview->mMaxCameraZoom = 1.0f;
   preview->setVisible(true);
   GuiEvent event;
   event.mousePoint = {10, 10};
   // The preview was not put on a canvas, so the test marks it awake itself before sending mouse
   // events.
   preview->mAwake = true;
   preview->onMouseDown(event);
   event.mousePoint = {10, 500};
   preview->onMouseDragged(event);
   EXPECT_EQ(preview->mCameraZoom, 1.0f);
   preview->onMouseUp(event);
   eval("Preview.releaseModels();");
   EXPECT_EQ(preview->getShapeInstance(), nullptr);
}
} // namespace
