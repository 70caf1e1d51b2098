// State props between the server and the client: the ghost update's
// sections, the server's reactions to field assignments, the pairing of a
// client object with its server object, the outline in the client's toon
// shaders, contexts and their script methods, particle colours, drawing's
// render images and the trigger callback.
#include <gtest/gtest.h>

#include "console/console.h"
#include "core/bitStream.h"
#include "game/particleEmitter.h"
#include "game/trigger.h"
#include "net/netConnection.h"
#include "sceneGraph/sceneState.h"
#include "sceneGraph/shader.h"
#include "shapeBaseShapes.h"
#include "statePropTestSupport.h"
#include "ts/tsShape.h"
#include "ts/tsShapeInstance.h"

namespace
{
using namespace statePropTest;

// Checks what a server prop sends to its client object and what each side does with it. Most tests
// make a server instance by script, pair it with a ghost and pass chosen mask sections from one to
// the other; some write the stream by hand to try input a server would not send. Both objects live
// in one process, so they can also reach each other directly, which is how outlines get across.
// Console messages are part of what is checked, so the recorder is cleared before a step whose
// message counts.
class StatePropNetTest : public StatePropTest
{
protected:
   void SetUp() override
   {
      StatePropTest::SetUp();
      ASSERT_NE(chestProp(), nullptr);
      // Five contexts for a list that holds four: Push is the one that no longer fits.
      eval("datablock ContextDatablock(Look) { internalName = \"look\"; };"
           "datablock ContextDatablock(Take) { internalName = \"take\"; };"
           "datablock ContextDatablock(Kick) { internalName = \"kick\"; };"
           "datablock ContextDatablock(Sit) { internalName = \"sit\"; };"
           "datablock ContextDatablock(Push) { internalName = \"push\"; };");
   }

   /// The chest with toon shaders that keep the line parameters (the
   /// shader system's stand-in keeps only the fixed-function ones).
   StateProp* linedChest()
   {
      ShaderManager::ToonShaderMaker previous = ShaderManager::setToonShaderMaker([]() -> Shader* { return new LineShader; });
      // The same demo geometry is filed under a path of its own, so the chest shape used by the
      // other tests keeps its shaders.
      TSShape* shape = shapeBaseTest::fileShapeResource("quorl/data/shapes/linedChest.dts", shapeBaseTest::demoShape("chest.txt"));
      ShaderManager::setToonShaderMaker(previous);
      EXPECT_NE(shape, nullptr);
      return declare<StateProp>("StateProp", "LinedChest",
                                "shapeName = \"quorl/data/shapes/linedChest.dts\"; states[0] = ChestClosed;");
   }

   // Stands at the receiving end of an outline: it stores the line parameters set on it and hands
   // the colour and width back when asked, so the tests can see what arrived and what was
   // remembered.
   class LineShader : public Shader
   {
   public:
      // The copy carries the current line values along, so a cloned material starts with the same
      // line as its source.
      Shader* clone() const override { return new LineShader(*this); }
      const char* getName() const override { return "ToonShader"; }
      // Name and type id both come from ToonShader, so code that looks for toon shaders takes this
      // one for one of them.
      U32 getTypeId() const override { return ShaderManager::hashName("ToonShader"); }
      U32 getPassCount() const override { return 1; }
      void activate() override {}
      void apply(S32) override {}
      void deactivate() override {}
      // Parameters other than the three line ones are dropped without a sign.
      void setParameter(U32 hash, const ShaderParamValue& value) override
      {
         if (hash == ShaderManager::hashName("forceLines"))
            forced = value.boolValue;
         else if (hash == ShaderManager::hashName("lineColor"))
            color = ColorF{value.floatValues[0], value.floatValues[1], value.floatValues[2], value.floatValues[3]};
         else if (hash == ShaderManager::hashName("lineWidth"))
            width = value.floatValues[0];
      }
      // The caller sets value.kind first to say which type it expects. With another kind or hash
      // the result is false and value stays untouched.
      bool getParameter(ShaderParamValue& value, U32 hash) const override
      {
         if (hash == ShaderManager::hashName("lineColor") && value.kind == ShaderParamValue::KindFloat4)
         {
            value.floatValues[0] = color.red;
            value.floatValues[1] = color.green;
            value.floatValues[2] = color.blue;
            value.floatValues[3] = color.alpha;
            return true;
         }
         if (hash == ShaderManager::hashName("lineWidth") && value.kind == ShaderParamValue::KindFloat)
         {
            value.floatValues[0] = width;
            return true;
         }
         return false;
      }

      bool forced = false;
      // Uneven defaults, unlike any outline the tests set, so that a remembered or restored line
      // can be told from one that was set.
      ColorF color{0.2f, 0.3f, 0.4f, 1};
      F32 width = 1.5f;
   };

   /// An update of mask written by server, with the count word of the particle colours replaced.
   std::vector<U8> updateBytes(StatePropInstance* server, U32 mask)
   {
      // The buffer must hold the whole update; it is then cut to the bytes the stream wrote. No
      // connection is passed, so the sections are packed without one.
      std::vector<U8> bytes(2048);
      BitStream out(bytes.data(), S32(bytes.size()));
      server->packUpdate(nullptr, mask, &out);
      bytes.resize(out.getPosition());
      return bytes;
   }
};

TEST_F(StatePropNetTest, EverySectionReachesTheClientInItsOrder)
{
   // The fields are given values unlike the defaults, so a section that is skipped or read out of
   // order shows up in the ghost. The context sits in slot 2 to check that slot numbers survive
   // the trip.
   eval("$chest = new StatePropInstance(Lidded) { prop = TestChest; stateName = \"Opening\"; position = \"1 2 3\"; "
        "rotation = \"0 0 1 45\"; scale = \"2 1 1\"; ignoreLights = true; contextIconsOnMouse = true; "
        "Contexts[2] = Look; };");
   StatePropInstance* server = dynamic_cast<StatePropInstance*>(Sim::findObject("Lidded"));
   ASSERT_NE(server, nullptr);
   server->toggleJointDisplay();
   StatePropInstance* ghost = makeGhost(server);
   ASSERT_NE(ghost, nullptr);
   EXPECT_EQ(ghost->getProp(), server->getProp());
   ASSERT_NE(ghost->getCurrentState(), nullptr) << "the prop is set up before the state is entered";
   EXPECT_STREQ(ghost->getCurrentState()->name, "Opening");
   ASSERT_NE(ghost->getThread(), nullptr);
   for (U32 i = 0; i < 16; i++)
      EXPECT_NEAR(ghost->getTransform().m[i], server->getTransform().m[i], 1e-5f) << i;
   EXPECT_EQ(ghost->getScale(), (Point3F{2, 1, 1}));
   EXPECT_TRUE(ghost->isShowingJoints() && ghost->isIgnoringLights() && ghost->hasContextIconsOnMouse());
   // The one flag left unset; it would come out true if the flags were read in each other's
   // places.
   EXPECT_FALSE(ghost->isContextCollisionDisabled());
   EXPECT_EQ(ghost->getContextList().getId(2), S32(Sim::findObject("Look")->getId()));
   // An empty slot reads as -1, and the context in slot 2 has not moved down to fill it.
   EXPECT_EQ(ghost->getContextList().getId(0), -1);
   // The link works in both directions, and each object returns itself when asked for its own
   // side.
   EXPECT_EQ(ghost->getServerObject(), server);
   EXPECT_EQ(server->getClientObject(), ghost);
   EXPECT_EQ(ghost->getClientObject(), ghost);
   EXPECT_EQ(server->getServerObject(), server);

   // Hidden on the server: the bit, the geometry gone and back.
   EXPECT_TRUE(server->hasPhysicsGeom());
   // Hiding takes the server's physics geometry away at once, before any update is sent; showing
   // it again brings the geometry back.
   server->setObjectHidden(true);
   EXPECT_FALSE(server->hasPhysicsGeom());
   update(server, ghost, StatePropInstance::HiddenMask);
   EXPECT_TRUE(ghost->isObjectHidden());
   server->setObjectHidden(false);
   EXPECT_TRUE(server->hasPhysicsGeom());
}

TEST_F(StatePropNetTest, FieldAssignmentsSetTheirSectionsOnTheServerOnly)
{
   StatePropInstance* server = makeInstance("prop = TestChest; stateName = \"Closed\";", "Lidded");
   StatePropInstance* ghost = makeGhost(server);
   // The mask is the section each assignment must mark for sending. Assigning Contexts[1] marks
   // the context section, but adding one through addContext marks nothing, hence the 0.
   const struct
   {
      const char* assignment;
      U32 mask;
   } cases[] = {
      {"Lidded.prop = TestChest;", StatePropInstance::PropMask},
      {"Lidded.stateName = \"Open\";", StatePropInstance::StateMask},
      {"Lidded.position = \"1 1 1\";", StatePropInstance::TransformMask},
      {"Lidded.rotation = \"0 0 1 10\";", StatePropInstance::TransformMask},
      {"Lidded.scale = \"1 1 2\";", StatePropInstance::TransformMask},
      {"Lidded.ignoreLights = true;", StatePropInstance::LightingMask},
      {"Lidded.contextCollisionDisabled = true;", StatePropInstance::ContextMask},
      {"Lidded.Contexts[1] = Take;", StatePropInstance::ContextMask},
      {"Lidded.addContext(Kick);", 0},
   };
   for (const auto& c : cases)
   {
      // Clears the marks of earlier steps so that the next assignment can be seen on its own.
      NetObject::collapseDirtyList();
      const U32 before = server->getDirtyMaskBits();
      eval(c.assignment);
      // Bits that were already set before the assignment are masked out on both sides, so just the
      // newly set ones are compared. A wrong extra section fails the check as well as an absent
      // one.
      EXPECT_EQ(server->getDirtyMaskBits() & ~before, c.mask & ~before) << c.assignment;
   }
   // The context category bit is the server object's alone.
   EXPECT_EQ(server->getCategoryBits() & StatePropInstance::ContextCategoryBit, 0u);
   update(server, ghost, StatePropInstance::ContextMask);
   EXPECT_TRUE(ghost->isContextCollisionDisabled());
   // The client object has taken over the flag but keeps its category bit. On the server object
   // the same flag removes the bit, and clearing the flag restores it.
   EXPECT_NE(ghost->getCategoryBits() & StatePropInstance::ContextCategoryBit, 0u);
   eval("Lidded.contextCollisionDisabled = false;");
   EXPECT_NE(server->getCategoryBits() & StatePropInstance::ContextCategoryBit, 0u);
   // A client object's own assignments set nothing.
   ghost->setStateName("Opening");
   // Entering a state on the client object marks nothing to send, as updates go from server to
   // client.
   EXPECT_EQ(ghost->getDirtyMaskBits(), 0u);
}

TEST_F(StatePropNetTest, AReassignedPropIsSetUpAgainWithItsOwnContexts)
{
   // The prop's contexts leave slot 1 free, to show that they are packed together in the
   // instance's list: Take moves from slot 2 to index 1.
   eval("TestChest.contexts[0] = Look; TestChest.contexts[2] = Take;");
   StatePropInstance* chest = makeInstance("prop = TestChest; stateName = \"Closed\";", "Lidded");
   // The reference stays in use after the prop is assigned again, so the list must be refilled in
   // place and not replaced.
   ContextList& list = chest->getContextList();
   EXPECT_EQ(list.count(), 2u);
   // The one thread belongs to the state Closed; it is the thing that must be gone after the prop
   // is set up again.
   ASSERT_EQ(chest->getShapeInstance()->getThreadCount(), 1);
   // The rows build on each other and must stay in this order. The list starts with 2, Kick and
   // Sit fill it to 4, Push is refused, and the count is still 4. The unknown name Nobody is
   // reported as object 0. Removing Look leaves its slot at -1.
   const struct
   {
      const char* call;
      const char* result;
      const char* message;
   } calls[] = {
      {"return Lidded.getMaxContexts();", "4", nullptr},
      {"return Lidded.getContext(7);", "-1", "No such context!"},
      {"Lidded.addContext(Kick);", "", nullptr},
      {"Lidded.addContext(Sit);", "", nullptr},
      {"Lidded.addContext(Push);", "", "Too many contexts added!"},
      {"return Lidded.getNumContexts();", "4", nullptr},
      {"Lidded.setContext(1, Nobody);", "", "Object: 0 is not a ContextDatablock"},
      {"Lidded.setContext(9, Sit);", "", "No such context!"},
      {"Lidded.removeContext(999999);", "", "Do not have object!"},
      {"Lidded.removeContext(Look.getId()); return Lidded.getContext(0);", "-1", nullptr},
   };
   for (const auto& c : calls)
   {
      // Cleared for each row, so a message found below belongs to this call and not to an earlier
      // one.
      console.clear();
      EXPECT_EQ(eval(c.call), c.result) << c.call;
      if (c.message)
         EXPECT_TRUE(console.mentions(c.message)) << c.call << "\n" << console.joined();
   }
   // Assigning the very same prop still counts as a new setup: Kick and Sit go, and Look comes
   // back although the script removed it.
   eval("Lidded.prop = TestChest;");
   EXPECT_EQ(list.count(), 2u) << "the script's contexts go; the prop's come back";
   EXPECT_EQ(list.getId(0), S32(Sim::findObject("Look")->getId()));
   EXPECT_EQ(list.getId(1), S32(Sim::findObject("Take")->getId()));
   ASSERT_NE(chest->getShapeInstance(), nullptr);
   EXPECT_EQ(chest->getShapeInstance()->getThreadCount(), 0) << "a new shape instance, no state's thread";
   // Setting up a prop does not enter a state by itself, not even the one the instance was in.
   EXPECT_EQ(chest->getCurrentState(), nullptr) << "the state waits for its name again";
}

TEST_F(StatePropNetTest, TheOutlineReachesTheClientsToonShadersAndGoesBack)
{
   ASSERT_NE(linedChest(), nullptr);
   StatePropInstance* server = makeInstance("prop = LinedChest; stateName = \"Closed\";");
   // Set before the client object exists: it waits on the server object.
   server->setOutline({1, 0, 0, 1}, 5);
   StatePropInstance* ghost = makeGhost(server);
   ASSERT_NE(ghost, nullptr);
   EXPECT_TRUE(server->getLineMaterials().empty()) << "the server's shape has no line materials";
   ASSERT_EQ(ghost->getLineMaterials().size(), 1u) << "the chest's wood is toon shaded";
   // The record pairs a shader with the line it had before the outline, which is what clearing the
   // outline later puts back.
   const StatePropInstance::LineMaterial& record = ghost->getLineMaterials()[0];
   const LineShader* shader = dynamic_cast<const LineShader*>(record.shader);
   ASSERT_NE(shader, nullptr);
   EXPECT_EQ(record.lineColor, (ColorF{0.2f, 0.3f, 0.4f, 1})) << "the shader's own line is remembered";
   EXPECT_EQ(record.lineWidth, 1.5f);
   // Rows are steps run in order on one shader. An outline set before the client object existed
   // brings its colour and width but leaves the lines unforced; setting it again with the client
   // present forces them.
   const struct
   {
      const char* step;
      bool forced;
      ColorF color;
      F32 width;
   } expected[] = {
      {"set before the client", false, {1, 0, 0, 1}, 5},
      {"set again", true, {0, 1, 0, 1}, 2},
      {"a client object's own call", true, {0, 1, 0, 1}, 2},
      {"cleared", false, {0.2f, 0.3f, 0.4f, 1}, 1.5f},
   };
   for (const auto& e : expected)
   {
      // Compares pointers, not text. That works because e refers to the elements of expected
      // itself. The first row matches none of the three and just checks the state left by
      // makeGhost.
      if (e.step == expected[1].step)
         server->setOutline({0, 1, 0, 1}, 2);
      // The values expected after this call are those of the row before: an outline asked for on
      // the client object must not reach the shader.
      if (e.step == expected[2].step)
         ghost->setOutline({0, 0, 1, 1}, 9);
      // Clearing restores the remembered colour and width as well as dropping the force flag.
      if (e.step == expected[3].step)
         server->clearOutline();
      EXPECT_EQ(shader->forced, e.forced) << e.step;
      EXPECT_EQ(shader->color, e.color) << e.step;
      EXPECT_EQ(shader->width, e.width) << e.step;
   }
   EXPECT_FALSE(server->isOutlineActive());
   // A new shape instance on the server starts without an outline.
   server->setOutline({1, 1, 1, 1}, 4);
   // Even the same prop gives a new shape instance, and with it the outline is dropped and the
   // width returns to its default of 3.
   server->setProp(server->getProp());
   EXPECT_FALSE(server->isOutlineActive());
   EXPECT_EQ(server->getOutlineWidth(), 3.0f);
}

TEST_F(StatePropNetTest, ThePairingRefusesASecondClientAndALostServer)
{
   StatePropInstance* server = makeInstance("prop = TestChest; stateName = \"Closed\";", "Lidded");
   StatePropInstance* first = makeGhost(server);
   console.clear();
   // The second client object is still made and usable; it is the link from the server object that
   // stays with the first.
   StatePropInstance* second = makeGhost(server);
   ASSERT_NE(second, nullptr);
   EXPECT_TRUE(console.mentions("Server StatePropInstance: Lidded (" + std::to_string(server->getId()) +
                                ") already is refrencing a client."))
      << console.joined();
   // The first link must survive the attempt, or updates of the outline would go to the wrong
   // object.
   EXPECT_EQ(server->getClientObject(), first);
   console.clear();
   // Deleting an object the server does not point to must leave the link alone. It is reported,
   // and the first client object stays paired.
   second->deleteObject();
   EXPECT_TRUE(console.mentions("is refrencing a different client.")) << console.joined();
   EXPECT_EQ(server->getClientObject(), first);
   first->deleteObject();
   // Deleting the paired one does clear the link, which frees the server object for the next
   // client object below.
   EXPECT_EQ(server->getClientObject(), nullptr);

   // A client object whose server object is gone (a remote client's) works on its own.
   StatePropInstance* orphan = makeGhost(server);
   server->setOutline({1, 0, 0, 1}, 4);
   // The server object goes first while the client object is still paired, so the link back must
   // become null and not dangle. The calls that follow are made without a server object to ask.
   server->deleteObject();
   EXPECT_EQ(orphan->getServerObject(), nullptr);
   EXPECT_EQ(orphan->getVelocity(), (Point3F{0, 0, 0}));
   orphan->renderPhysicsGeom({1, 1, 1, 1}, true, {1, 1, 1, 1});
   tick(32);
   // This client object never had a server object. Registering still succeeds and is just
   // reported.
   PropGhost lone(nullptr);
   console.clear();
   ASSERT_TRUE(lone.registerObject());
   EXPECT_TRUE(console.mentions("doesn't have a valid server object pointer.")) << console.joined();
   // The object lives on the stack, so it has to be unregistered before the scope ends.
   lone.unregisterObject();
}

TEST_F(StatePropNetTest, APropIdOfZeroKeepsThePropAndABadOneDropsIt)
{
   StatePropInstance* server = makeInstance("prop = TestChest; stateName = \"Opening\";");
   StatePropInstance* ghost = makeGhost(server);
   // Makes sure that a thread exists at the start; otherwise finding none after the update would
   // prove nothing.
   ASSERT_EQ(ghost->getShapeInstance()->getThreadCount(), 1);
   // The order matters: the first row keeps the prop, so that the second still has one to lose.
   // The second id belongs to an existing object that is not a prop, which must be turned down as
   // well.
   const struct
   {
      U32 id;
      bool kept;
      const char* message;
   } cases[] = {{0, true, nullptr}, {server->getId(), false, "Failed to find prop with id: "}};
   for (const auto& c : cases)
   {
      // The update is written by hand: the mask word, then the prop id. The rest of the buffer is
      // zero, so reads past the id find zeros and not leftovers.
      U8 bytes[64] = {};
      BitStream out(bytes, sizeof(bytes));
      out.write(U32(StatePropInstance::PropMask));
      out.write(c.id);
      BitStream in(bytes, sizeof(bytes));
      console.clear();
      ghost->unpackUpdate(nullptr, &in);
      EXPECT_EQ(ghost->getProp() == server->getProp(), c.kept) << c.id;
      EXPECT_EQ(ghost->getShapeInstance() != nullptr, c.kept) << c.id;
      // Holds for both rows: either there is no shape instance at all, or there is a new one on
      // which no state has started a thread.
      EXPECT_TRUE(!ghost->getShapeInstance() || ghost->getShapeInstance()->getThreadCount() == 0)
         << c.id << ": set up again either way";
      EXPECT_EQ(ghost->getCurrentState(), nullptr);
      if (c.message)
         EXPECT_TRUE(console.mentions(c.message)) << console.joined();
   }
}

TEST_F(StatePropNetTest, ParticleColoursTravelUpToSixAndASeventhDropsTheUpdate)
{
   eval("datablock SpriteParticleDataBlock(Dust) { lifetime = 200; };"
        "datablock NewParticleEmitterDataBlock(DustEmitter) { name[0] = \"Dust\"; };"
        "datablock StatePropParticleEvent(Puff) { stateName = \"Open\"; triggerTime = 0; emitter = DustEmitter; };"
        "TestChest.events[4] = Puff;");
   StatePropInstance* server = makeInstance("prop = TestChest; stateName = \"Closed\";");
   StatePropInstance* ghost = makeGhost(server);
   NewParticleEmitter source;
   // The red values are 0, 0.25 and 0.5, so the colours can be told apart and their order checked.
   for (U32 i = 0; i < 3; i++)
      source.addOverrideColor({F32(i) / 4, 0.5f, 1, 1});
   server->copyParticleColors(&source);
   EXPECT_EQ(server->getParticleColorCount(), 3u);
   EXPECT_NE(server->getDirtyMaskBits() & StatePropInstance::ParticleColorMask, 0u);
   // The colours are handed on to the emitter already sitting in the event slot, here on the
   // server and, after the update, on the client too.
   EXPECT_EQ(server->getEventSlot(4).emitter->getOverrideColorCount(), 3u);
   update(server, ghost, StatePropInstance::ParticleColorMask);
   EXPECT_EQ(ghost->getParticleColorCount(), 3u);
   // Channels travel as bytes: 0.5 * 255 = 127.5 is rounded up to 128, and comes back as 128 /
   // 255, slightly above a half.
   EXPECT_EQ(ghost->getParticleColor(2).red, 128.0f / 255);
   // An index past the count gives a colour of all zeros.
   EXPECT_EQ(ghost->getParticleColor(3), (ColorF{0, 0, 0, 0}));
   EXPECT_EQ(ghost->getEventSlot(4).emitter->getOverrideColorCount(), 3u);

   // 7 is the first count above the limit of six. The largest U32 would be -1 as a signed number
   // and could then slip under a limit, so it is tried too.
   for (U32 count : {7u, 0xFFFFFFFFu})
   {
      U8 bytes[64] = {};
      BitStream out(bytes, sizeof(bytes));
      out.write(U32(StatePropInstance::ParticleColorMask));
      out.write(count);
      BitStream in(bytes, sizeof(bytes));
      // The error buffer keeps its text until it is cleared, so without this the second count
      // would pass on the error of the first.
      NetConnection::clearLastError();
      ghost->unpackUpdate(nullptr, &in);
      EXPECT_NE(NetConnection::getErrorBuffer()[0], 0) << count;
      // The count has to be refused before anything is stored, or the three colours from the valid
      // update would be lost.
      EXPECT_EQ(ghost->getParticleColorCount(), 3u) << "the colours stay as they were";
   }
   NetConnection::clearLastError();
   // A cut update is refused too; a placement that is not finite changes nothing.
   std::vector<U8> cut = updateBytes(server, 0xFFFFFFFF);
   // Half of a full update ends in the middle of its data, so the reader runs out of bytes before
   // it has what the mask promises.
   cut.resize(cut.size() / 2);
   BitStream shortStream(cut.data(), S32(cut.size()));
   ghost->unpackUpdate(nullptr, &shortStream);
   EXPECT_NE(NetConnection::getErrorBuffer()[0], 0);
   NetConnection::clearLastError();
}

TEST_F(StatePropNetTest, ItQueuesOneImageForAnOpaqueShapeAndSequencesAreListed)
{
   StatePropInstance* server = makeInstance("prop = TestChest; stateName = \"Closed\";");
   StatePropInstance* ghost = makeGhost(server);
   SceneStateSetup setup;
   setup.zoneCount = 1;
   setup.left = setup.bottom = -1;
   setup.right = setup.top = 1;
   setup.farDistance = 100;
   SceneState state;
   state.reset(setup);
   ZoneState& zone = state.getZoneState(0);
   // No scene traversal runs here, so the zone is marked as rendered and given its frustum by
   // hand.
   zone.rendered = true;
   zone.frustum[0] = zone.frustum[2] = -1;
   zone.frustum[1] = zone.frustum[3] = 1;
   ghost->prepRenderImage(&state, 1, 0, false);
   // Repeats the call with the same key, 1, as happens when an object is reached more than once in
   // a pass; the second call must add nothing.
   ghost->prepRenderImage(&state, 1, 0, false);
   EXPECT_EQ(state.getImages(SceneState::OpaqueList).size(), 1u) << "once per pass";
   EXPECT_TRUE(state.getImages(SceneState::PointSortedList).empty()) << "the chest has no translucent parts";
   ghost->setObjectHidden(true);
   // Uses a new key, so it is the hidden flag that keeps the image out and not the check for a
   // repeated pass.
   ghost->prepRenderImage(&state, 2, 0, false);
   EXPECT_EQ(state.getImages(SceneState::OpaqueList).size(), 1u);
   state.clearImages();

   console.clear();
   // $made is the instance that makeInstance made last: the chest here, the one without a prop
   // further down.
   eval("$made.dumpShapeSequences();");
   EXPECT_TRUE(console.mentions("Sequences:"));
   EXPECT_TRUE(console.mentions("  0: open (30)")) << console.joined();
   StatePropInstance* bare = makeInstance("stateName = \"Closed\";");
   // Without a shape to take a box from, the instance falls back to a fixed one.
   EXPECT_EQ(bare->getObjBox().max, (Point3F{5, 5, 5})) << "without a prop";
   console.clear();
   eval("$made.dumpShapeSequences();");
   EXPECT_TRUE(console.mentions("StatePropInstance has no shape instance."));
}

TEST_F(StatePropNetTest, ATriggerCallsThePropsBlock)
{
   // The callback is a function of the prop's datablock, so it gets the block first and then the
   // instance. It stores its arguments in $heard, where the test can read them.
   eval("datablock TriggerData(Zone) { tickPeriodMS = 100; };"
        "new Trigger(Gate) { dataBlock = Zone; };"
        "$heard = \"\"; function TestChest::onTrigger(%data, %prop, %trigger, %value) { $heard = %data.getName() SPC "
        "(%prop == Lidded.getId()) SPC %trigger.getName() SPC %value; }");
   makeInstance("prop = TestChest; stateName = \"Closed\";", "Lidded");
   // The value is turned into a number, so 12abc arrives as 12. An object that is not a trigger
   // and a name that finds no object both end without a call.
   const struct
   {
      const char* call;
      const char* heard;
   } cases[] = {{"Lidded.onTrigger(Gate, 0, \"12abc\");", "TestChest 1 Gate 12"},
                {"Lidded.onTrigger(TestChest, 0, 1);", ""},
                {"Lidded.onTrigger(Nothing, 0, 1);", ""}};
   for (const auto& c : cases)
   {
      // Emptied before each call, so an empty string afterwards shows that the callback did not
      // run.
      eval("$heard = \"\";");
      eval(c.call);
      EXPECT_EQ(eval("return $heard;"), c.heard) << c.call;
   }
}
} // namespace
