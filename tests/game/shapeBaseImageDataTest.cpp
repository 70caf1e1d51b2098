// The mounted image's data block: the state table built from the script
// arrays, what preload finds in the image's shape (nodes, the mount
// transform through a chain of nodes, flash sequences), the network form
// and the blocks from a server that preload refuses.
#include <cmath>
#include <functional>
#include <vector>

#include "console/console.h"
#include "core/bitStream.h"
#include "game/particleEmitter.h"
#include "math/mMathFn.h"
#include "shapeBaseImageTestSupport.h"
#include "sim/simBase.h"
#include "ts/tsShapeInstance.h"

namespace
{
using shapeBaseTest::stateIndex;

// Adds a simulated trip over the network to the image fixture: packed() writes a block to bytes,
// and received() builds a second block from them and preloads it. Tests can then compare the two
// blocks, or spoil the first and see whether the second is refused.
class ImageDataTest : public shapeBaseTest::ImageTest
{
protected:
   /// The block's network form.
   static std::vector<U8> packed(ShapeBaseImageData* block)
   {
      std::vector<U8> bytes(16384);
      BitStream stream(bytes.data(), S32(bytes.size()));
      block->packData(&stream);
      // Rounds the bit count up to whole bytes, so 13 bits keep 2 bytes and the last partial byte
      // is not lost.
      bytes.resize(size_t((stream.getBitPosition() + 7) / 8));
      return bytes;
   }

   // Gives the exact count without rounding to bytes, as the layout test measures differences of a
   // few bits.
   static S32 packedBits(ShapeBaseImageData* block)
   {
      std::vector<U8> bytes(16384);
      BitStream stream(bytes.data(), S32(bytes.size()));
      block->packData(&stream);
      return stream.getBitPosition();
   }

   /// The bytes read into a new registered block as a client does; its preload's answer in *preloaded.
   static ShapeBaseImageData* received(const std::vector<U8>& bytes, bool* preloaded, std::string* error = nullptr)
   {
      // The stream takes a pointer to writable bytes, so it reads from a copy and the caller's
      // bytes stay const.
      std::vector<U8> copy = bytes;
      BitStream stream(copy.data(), S32(copy.size()));
      ShapeBaseImageData* block = new ShapeBaseImageData;
      // The order matters: the fields are unpacked first, then the block gets an id and is
      // registered, and preload comes last because it judges the unpacked values.
      block->unpackData(&stream);
      EXPECT_TRUE(block->assignId() && block->registerObject());
      char buffer[256] = "";
      *preloaded = block->preload(false, buffer, sizeof(buffer));
      if (error)
         *error = buffer;
      // The block stays registered even when preload refused it; this helper does not delete it.
      return block;
   }

   /// Ready, Fire (a random flash with its "_vis" sequence), Reload.
   const char* ThreeStates = "stateName[0] = \"Activate\"; stateTransitionOnTimeout[0] = \"rEaDy\";"
                             "stateTimeoutValue[0] = 0.5;"
                             "stateName[1] = \"Ready\"; stateTransitionOnTriggerDown[1] = \"Fire\";"
                             "stateTransitionOnNoAmmo[1] = \"Nowhere\"; stateSpinThread[1] = \"FullSpeed\";"
                             "stateName[2] = \"Fire\"; stateFire[2] = true; stateRecoil[2] = \"MediumRecoil\";"
                             "stateLoadedFlag[2] = \"Empty\"; stateSequence[2] = \"fire\";"
                             "stateSequenceRandomFlash[2] = true; stateTimeoutValue[2] = 0.3;"
                             "stateTransitionOnTimeout[2] = \"Reload\"; stateScript[2] = \"onFire\";"
                             "stateName[3] = \"Reload\"; stateSequence[3] = \"spin\";"
                             "stateSequenceRandomFlash[3] = true; stateWaitForTimeout[3] = false;"
                             "stateEnergyDrain[3] = 2; stateEmitterDirection[3] = \"0 0 1\";"
                             "stateTransitionOnTimeout[3] = \"Ready\"; stateEmitterNode[3] = \"ejectPoint\";";
};

TEST_F(ImageDataTest, TheStateTableComesFromTheScriptArrays)
{
   // ThreeStates names four states, and the numbers expected below are their places: Activate 0,
   // Ready 1, Fire 2, Reload 3.
   ShapeBaseImageData* image = swordImage("TableImage", ThreeStates);
   ASSERT_NE(image, nullptr);
   // An unknown state name is reported on the console but does not stop the image from being made.
   EXPECT_TRUE(console.mentions("ShapeBaseImageData:: Could not resolve state \"Nowhere\" for image \"TableImage\""));
   const auto& s = image->state;
   EXPECT_EQ(s[0].transition.timeout, 1) << "names resolve in any letter case";
   EXPECT_EQ(s[1].transition.trigger[1], 2);
   // Index 1 is trigger down and index 0 trigger up. Ready scripts only the first, and a
   // transition that was not scripted stays at -1, unlike the unresolved name below, which becomes
   // 0.
   EXPECT_EQ(s[1].transition.trigger[0], -1);
   EXPECT_EQ(s[1].transition.ammo[0], 0) << "a name no state has resolves to the first state";
   EXPECT_EQ(s[1].spin, ShapeBaseImageData::FullSpin);
   EXPECT_EQ(image->fireState, 2);
   EXPECT_TRUE(s[2].fire);
   EXPECT_EQ(s[2].recoil, ShapeBaseImageData::MediumRecoil);
   EXPECT_EQ(s[2].loaded, ShapeBaseImageData::NotLoaded);
   EXPECT_FLOAT_EQ(s[2].timeoutValue, 0.3f);
   EXPECT_STREQ(s[2].script, "onFire");
   EXPECT_FALSE(s[3].waitForTimeout);
   EXPECT_FLOAT_EQ(s[3].energyDrain, 2);
   EXPECT_EQ(s[3].emitterDirection.z, 1);
   // Runs over unnamed states as well: each must carry its own place as its index, because preload
   // refuses a received block where the two differ.
   for (U32 i = 0; i < ShapeBaseImageData::MaxStates; i++)
   {
      EXPECT_EQ(s[i].index, S32(i));
      EXPECT_TRUE(s[i].scaleAnimation);
   }
   EXPECT_FALSE(s[4].hasName());

   const TSShape* shape = image->getShape();
   // Expected values are looked up in the shape by name, so the test does not depend on the order
   // of the shape's nodes and sequences.
   auto node = [shape](const char* name) { return shape->findNode(shape->findName(name)); };
   auto sequence = [shape](const char* name) { return shape->findSequence(shape->findName(name)); };
   EXPECT_EQ(image->mountFXNode, node("MountFX"));
   EXPECT_EQ(image->ejectNode, node("ejectPoint"));
   EXPECT_EQ(image->retractNode, node("retractionPoint"));
   EXPECT_EQ(image->ambientSequence, sequence("ambient"));
   EXPECT_EQ(image->spinSequence, sequence("spin"));
   EXPECT_EQ(s[2].sequence, sequence("fire"));
   // For a state with a random flash, preload looks for a second sequence named after the first
   // with "_vis" added: "fire" leads to "fire_vis".
   EXPECT_EQ(s[2].sequenceVis, sequence("fire_vis"));
   EXPECT_TRUE(s[2].flashSequence);
   EXPECT_EQ(s[3].sequence, sequence("spin"));
   EXPECT_EQ(s[3].sequenceVis, -1) << "the shape has no \"spin_vis\"";
   // Reload asks for a random flash too, but without a "_vis" sequence the request is dropped. The
   // image's hasFlash below therefore comes from Fire alone.
   EXPECT_FALSE(s[3].flashSequence);
   EXPECT_TRUE(image->isAnimated);
   EXPECT_TRUE(image->hasFlash);
   EXPECT_EQ(s[3].emitterNode, node("ejectPoint"));
   EXPECT_EQ(s[1].emitterNode, node("MountFX")) << "emitters sit on the mount-effect node by default";
   EXPECT_EQ(s[1].billboardNode, node("MountFX"));
   EXPECT_FALSE(image->useEyeOffset);
}

TEST_F(ImageDataTest, AShapeWithoutEffectNodesLeavesThemUnset)
{
   // A sequence name of 150 characters: its flash name is cut, never written past its buffer.
   const std::string longName(150, 'f');
   ShapeBaseImageData* image = defineImage("BareImage", "shapeFile = \"" + bareFile() +
                                                           "\"; stateName[0] = \"Only\"; stateSequence[0] = \"" +
                                                           longName + "\"; stateSequenceRandomFlash[0] = true;"
                                                           "eyeOffset = \"0 0 1\";");
   ASSERT_NE(image, nullptr);
   EXPECT_EQ(image->mountFXNode, -1);
   EXPECT_EQ(image->ejectNode, -1);
   EXPECT_EQ(image->retractNode, -1);
   EXPECT_EQ(image->state[0].emitterNode, -1) << "without MountFX: the image transform itself";
   // The shape has no sequence of that long name, so the state gets -1 and the image counts as
   // neither flashing nor animated.
   EXPECT_EQ(image->state[0].sequence, -1);
   EXPECT_FALSE(image->hasFlash);
   EXPECT_FALSE(image->isAnimated);
   EXPECT_TRUE(image->useEyeOffset);
   EXPECT_EQ(image->ambientSequence, -1);
   // A default matrix is the identity, and this image scripts no offset, so the mount transform
   // must equal it element by element.
   const Matrix4F identity;
   for (U32 i = 0; i < 16; i++)
      EXPECT_FLOAT_EQ(image->mountTransform.m[i], identity.m[i]) << "no mountPoint node: the offset alone";
}

TEST_F(ImageDataTest, TheMountTransformUndoesTheMountPointsChainOfNodes)
{
   // Each case pairs a script offset with the translation that must remain once the mount point's
   // own transform is cancelled out.
   struct Case
   {
      const char* offset;
      Point3F translation;
   } cases[] = {{"", {}}, {"offset = \"1 2 3\";", {1, 2, 3}}};
   int n = 0;
   for (const Case& c : cases)
   {
      SCOPED_TRACE(c.offset);
      // The counter gives each case a block name of its own, TurnedImage0 and TurnedImage1.
      const std::string name = "TurnedImage" + std::to_string(n++);
      ShapeBaseImageData* image =
         defineImage(name.c_str(), "shapeFile = \"" + turnedFile() + "\"; stateName[0] = \"Only\";" + c.offset);
      ASSERT_NE(image, nullptr);
      // The mountPoint node in the default pose: turned a quarter by its parent.
      TSShapeInstance instance(image->getShape(), false);
      // Has to run before nodeTransforms is read, since it works out the pose those matrices hold.
      instance.animateCurrentDetail();
      const S32 node = image->getShape()->findNode(image->getShape()->findName("mountPoint"));
      const Matrix4F& mountPoint = instance.nodeTransforms[size_t(node)];
      // Checks the fixture before the result: a mount point off the y axis would mean that the
      // parent's turn had not reached it. The sign of y is left open, so the arm may turn either
      // way.
      EXPECT_NEAR(mountPoint.getPosition().x, 0, 1e-4f) << "the arm turns its child's offset";
      EXPECT_NEAR(std::fabs(mountPoint.getPosition().y), 0.2f, 1e-4f);
      Matrix4F placed;
      // The mount transform holds the offset combined with the inverse of the node's transform, so
      // this product leaves the offset alone. For "1 2 3" that is an unrotated matrix at (1, 2,
      // 3), and for no offset the identity.
      MathRoutines::multiplyMatrices(image->mountTransform, mountPoint, placed);
      // mountTransform x the node's transform is the offset: the image's mount point sits on the slot.
      Matrix4F expected;
      expected.setPosition(c.translation);
      for (U32 i = 0; i < 16; i++)
         EXPECT_NEAR(placed.m[i], expected.m[i], 1e-4f) << "element " << i;
   }
}

TEST_F(ImageDataTest, ThePackedFormRoundTripsAndCostsWhatTheLayoutSays)
{
   // Registered before the image is defined, because the image's script refers to the emitter by
   // its id.
   NewParticleEmitterDataBlock* emitter = new NewParticleEmitterDataBlock;
   ASSERT_TRUE(emitter->assignId() && emitter->registerObject());
   ShapeBaseImageData* image = swordImage("WireImage", std::string(ThreeStates) + "stateEmitter[3] = " +
                                                          emitter->getIdString() + "; stateEmitterTime[3] = 1.5;"
                                                          "mountPoint = 3; mass = 4; lightType = \"PulsingLight\";"
                                                          "lightRadius = 7; lightTime = 250;"
                                                          "lightColor = \"1 0.5 0.25 1\"; usesEnergy = true;"
                                                          "offset = \"0 0 0.5\"; computeCRC = true;");
   ASSERT_NE(image, nullptr);
   bool preloaded = false;
   std::string error;
   ShapeBaseImageData* copy = received(packed(image), &preloaded, &error);
   ASSERT_TRUE(preloaded) << error;
   EXPECT_EQ(copy->mountPoint, 3);
   EXPECT_FLOAT_EQ(copy->mass, 4);
   EXPECT_TRUE(copy->usesEnergy);
   EXPECT_EQ(copy->lightType, ShapeBaseImageData::PulsingLight);
   EXPECT_FLOAT_EQ(copy->lightRadius, 7);
   EXPECT_EQ(copy->lightTime, 250);
   // The colour needs a wider tolerance than the other floats because its channels travel in 7
   // bits each: steps of 1/127, about 0.008, cannot hold 0.5 exactly.
   EXPECT_NEAR(copy->lightColor.green, 0.5f, 0.01f);
   EXPECT_FLOAT_EQ(copy->mountOffset.getPosition().z, 0.5f);
   EXPECT_EQ(copy->CRC, image->CRC);
   EXPECT_EQ(copy->fireState, 2);
   EXPECT_TRUE(copy->statesLoaded);
   // Covers the four named states; the rest are sent as unnamed and have no fields to compare.
   for (U32 i = 0; i < 4; i++)
   {
      SCOPED_TRACE(i);
      const auto& a = image->state[i];
      const auto& b = copy->state[i];
      EXPECT_STREQ(a.name, b.name);
      EXPECT_EQ(b.index, S32(i));
      // Compares all seven transitions as one list, so a failure prints the full set from both
      // sides.
      EXPECT_EQ(std::vector<S32>({a.transition.loaded[0], a.transition.loaded[1], a.transition.ammo[0],
                                  a.transition.ammo[1], a.transition.trigger[0], a.transition.trigger[1],
                                  a.transition.timeout}),
                std::vector<S32>({b.transition.loaded[0], b.transition.loaded[1], b.transition.ammo[0],
                                  b.transition.ammo[1], b.transition.trigger[0], b.transition.trigger[1],
                                  b.transition.timeout}));
      EXPECT_EQ(a.fire, b.fire);
      EXPECT_EQ(a.waitForTimeout, b.waitForTimeout);
      EXPECT_FLOAT_EQ(a.timeoutValue, b.timeoutValue);
      EXPECT_FLOAT_EQ(a.energyDrain, b.energyDrain);
      EXPECT_EQ(a.recoil, b.recoil);
      EXPECT_EQ(a.spin, b.spin);
      EXPECT_EQ(a.loaded, b.loaded);
      EXPECT_EQ(a.sequence, b.sequence);
      EXPECT_EQ(a.sequenceVis, b.sequenceVis);
      EXPECT_EQ(a.flashSequence, b.flashSequence);
      EXPECT_EQ(a.emitterNode, b.emitterNode);
   }
   // Sender and receiver share one simulation here, so the id must lead back to the very same
   // object.
   EXPECT_EQ(copy->state[3].emitter, emitter) << "the emitter is found by its id";
   EXPECT_FLOAT_EQ(copy->state[3].emitterTime, 1.5f);

   // An identity offset is one bit; a light of type NoLight sends no light fields.
   ShapeBaseImageData* plain = swordImage("PlainImage", "");
   // The baseline for the size checks below: identity offset, no light, and no state named by the
   // script.
   const S32 plainBits = packedBits(plain);
   plain->mountOffset.setPosition({0, 0, 1});
   EXPECT_GT(packedBits(plain), plainBits + 32);
   // Back to the identity, so that the next difference measures the light fields alone.
   plain->mountOffset = Matrix4F();
   plain->lightType = ShapeBaseImageData::ConstantLight;
   // Radius and time take 32 bits each and the four colour channels 7 each, 92 bits in all. The
   // light's type adds nothing to the difference.
   EXPECT_EQ(packedBits(plain), plainBits + 32 + 32 + 4 * 7);
   // Each unnamed state is one bit: the plain block's 31 states cost 31 bits.
   plain->lightType = ShapeBaseImageData::NoLight;
   ShapeBaseImageData* oneState = swordImage("OneStateImage", "stateName[0] = \"A\";");
   // Naming a state sends its fields along with it, so this block must exceed the baseline by more
   // than 8 bits.
   EXPECT_GT(packedBits(oneState), plainBits + 8);
}

TEST_F(ImageDataTest, ABlockFromTheServerThatDoesNotFitItsShapeIsRefused)
{
   NewParticleEmitterDataBlock* emitter = new NewParticleEmitterDataBlock;
   ASSERT_TRUE(emitter->assignId() && emitter->registerObject());
   struct Case
   {
      const char* name;
      // Changes the source after its own preload has accepted it, so the bad value reaches the
      // receiver through the packed bytes.
      std::function<void(ShapeBaseImageData*)> spoil;
      const char* reason;
   } cases[] = {
      {"a state index that is not its place", [](ShapeBaseImageData* b) { b->state[1].index = 5; }, "index"},
      {"a mount point of 40", [](ShapeBaseImageData* b) { b->mountPoint = 40; }, "mount point"},
      {"a negative mount point", [](ShapeBaseImageData* b) { b->mountPoint = -1; }, "mount point"},
      {"a shape outside the data", [](ShapeBaseImageData* b) { b->shapeName = StringTable::insert("../sword.dts"); },
       "plain data path"},
      {"a sequence past the shape's", [](ShapeBaseImageData* b) { b->state[2].sequence = 99; }, "sequence 99"},
      {"a flash sequence past the shape's", [](ShapeBaseImageData* b) { b->state[2].sequenceVis = 1000; },
       "sequence 1000"},
      {"a flash without its \"_vis\" sequence", [](ShapeBaseImageData* b) { b->state[2].sequenceVis = -1; },
       "flashes without"},
      {"a negative sequence", [](ShapeBaseImageData* b) { b->state[1].sequence = -7; }, "sequence -7"},
      {"an emitter node past the shape's",
       [emitter](ShapeBaseImageData* b) {
          // ThreeStates gives state 1 no emitter, so the case sets one together with the node.
          b->state[1].emitter = emitter;
          b->state[1].emitterNode = 4000;
       },
       "node 4000"},
   };
   // Stays unspoilt through the loop, because the truncation check at the end needs the bytes of a
   // good block.
   ShapeBaseImageData* image = swordImage("SpoiltImage", ThreeStates);
   ASSERT_NE(image, nullptr);
   for (const Case& c : cases)
   {
      SCOPED_TRACE(c.name);
      // A fresh source for each case keeps one case's damage out of the next. It is deleted at the
      // end of the round, and the next round defines the same name again.
      ShapeBaseImageData* source = swordImage("SpoiltSource", ThreeStates);
      c.spoil(source);
      // Starts as true so that only an answer from preload can make the check pass.
      bool preloaded = true;
      std::string error;
      received(packed(source), &preloaded, &error);
      EXPECT_FALSE(preloaded);
      // Looks for a fragment of the message, which shows that the block was refused for this
      // case's reason and not for some other.
      EXPECT_NE(error.find(c.reason), std::string::npos) << error;
      source->deleteObject();
   }
   // Cut short anywhere, the block is refused or read whole, never past its bytes.
   const std::vector<U8> whole = packed(image);
   // Tries 0, 7, 14 bytes and so on, always short of the full length. The last try lacks between 1
   // and 7 bytes and must still be refused.
   for (size_t size = 0; size < whole.size(); size += 7)
   {
      bool preloaded = true;
      received(std::vector<U8>(whole.begin(), whole.begin() + S32(size)), &preloaded);
      EXPECT_FALSE(preloaded) << size << " bytes";
   }
}

TEST_F(ImageDataTest, PreloadNeedsAShapeFileInTheData)
{
   // An empty name and an absolute path are turned down with the same message, before any load is
   // reported; a plain relative path gets as far as the load and fails there with its name in the
   // message.
   struct Case
   {
      const char* shapeFile;
      const char* message;
   } cases[] = {
      {"", "Bad Datablock from server"},
      {"/etc/passwd", "Bad Datablock from server"},
      {"shapeBaseFiles/missing.dts", "Unable to load shape: shapeBaseFiles/missing.dts"},
   };
   for (const Case& c : cases)
   {
      SCOPED_TRACE(c.shapeFile);
      ShapeBaseImageData* image = new ShapeBaseImageData;
      // Sets the name directly on the block instead of through a script, so preload is the first
      // to judge it.
      image->shapeName = StringTable::insert(c.shapeFile);
      ASSERT_TRUE(image->assignId() && image->registerObject());
      char error[256] = "";
      // Passes true, where received() passes false for a client, so these checks also hold on the
      // server's side.
      EXPECT_FALSE(image->preload(true, error, sizeof(error)));
      // Compares the whole message, unlike the fragments in the test before.
      EXPECT_STREQ(error, c.message);
   }
}
} // namespace
