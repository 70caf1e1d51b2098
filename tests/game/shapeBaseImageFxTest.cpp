// Where a mounted image sits and what its states do on clients: the image,
// node, retraction and muzzle transforms, stationary mount nodes, the image
// light by type and its registration, ejected casings, bullet hits with
// their decals (glass only found with the ray's mask), the billboard, and
// on the local pair the ghost following the server's firing.
#include <cmath>
#include <memory>

#include <ode/ode.h>

#include "collision/odePhysics.h"
#include "console/console.h"
#include "dgl/gBitmap.h"
#include "dgl/glRecorder.h"
#include "game/debris.h"
#include "game/decalManager.h"
#include "game/particleEmitter.h"
#include "math/mMathFn.h"
#include "sceneGraph/lightManager.h"
#include "sceneGraph/sceneState.h"
#include "shapeBaseImageTestSupport.h"
#include "sim/simBase.h"
#include "support/connectionPair.h"
#include "ts/tsShapeInstance.h"

namespace
{
using gameTest::TestShape;
using shapeBaseTest::stateIndex;

// Compares the sixteen elements one by one with an absolute tolerance, so rotation and translation
// are held to the same 1e-4 unless a caller passes another value.
void expectMatrixNear(const Matrix4F& a, const Matrix4F& b, F32 tolerance = 1e-4f)
{
   for (U32 i = 0; i < 16; i++)
      EXPECT_NEAR(a.m[i], b.m[i], tolerance) << "element " << i;
}

/// The image instance's transform of a node by name, in the image's space.
Matrix4F imageNode(const ShapeBase* shape, U32 slot, const char* name)
{
   // The slot must hold an image, and its shape must have a node of this name: the lookup's result
   // goes straight in as an index, with no check for a name that isn't found.
   TSShapeInstance* instance = shape->getMountedImageRecord(slot).shapeInstance;
   // The node transforms are filled by animating, so this has to come before the read below or the
   // matrix would be stale.
   instance->animateCurrentDetail();
   const TSShape* image = instance->getShape();
   return instance->nodeTransforms[size_t(image->findNode(image->findName(name)))];
}

// The product a * b, which applies b first. With an image transform as a and a node in image space
// as b, it gives the node where the image transform is expressed, which is how the tests build
// their expected values.
Matrix4F times(const Matrix4F& a, const Matrix4F& b)
{
   Matrix4F out;
   MathRoutines::multiplyMatrices(a, b, out);
   return out;
}

// Adds the client side to the image tests: effects such as casings, decals and emitters are
// checked on a shape made by ghostCarrier, while the tests of plain transforms use carrier.
class ImageFxTest : public shapeBaseTest::ImageTest
{
protected:
   /// A client object (a ghost) on the stage with the image mounted.
   TestShape* ghostCarrier(ShapeBaseImageData* image, const Point3F& position = {})
   {
      TestShape* shape = new TestShape;
      // The ghost flag, data block and transform are all set before registerObject, so that the
      // object is already a client one, with its shape and place, when it registers.
      shape->forceGhost();
      shape->setDataBlock(stage);
      Matrix4F at;
      at.setPosition(position);
      shape->setTransform(at);
      EXPECT_TRUE(shape->registerObject());
      // The root group deletes it with the world.
      Sim::getRootGroup()->addObject(shape);
      // A null image gives a bare shape with nothing in slot 0. Mounting comes after registration
      // and enters the image's first state, so entry effects of state 0 have already happened when
      // the caller gets the shape.
      if (image)
         shape->mountImage(image, 0, true, 0);
      return shape;
   }
};

TEST_F(ImageFxTest, TheImageSitsWithItsMountPointOnTheSlot)
{
   ShapeBaseImageData* turned = defineImage("TurnedFx", "shapeFile = \"" + turnedFile() + "\"; stateName[0] = \"A\";");
   TestShape* shape = carrier(turned, {3, 4, 0});
   Matrix4F slot, image;
   shape->getSlotTransform(0, &slot);
   shape->getImageTransform(0, &image);
   // The image transform is not the slot itself: it is the one that brings the image's own
   // mountPoint node onto the slot. Image transform times mountPoint must therefore give the slot
   // back, even for an image whose mount point is turned.
   expectMatrixNear(times(image, imageNode(shape, 0, "mountPoint")), slot);
   Matrix4F tip;
   shape->getImageNodeTransformByName(0, "tip", &tip);
   expectMatrixNear(tip, times(image, imageNode(shape, 0, "tip")));
   Matrix4F node;
   shape->getImageNodeTransform(0, -1, &node);
   expectMatrixNear(node, image); // node -1 is the image transform
   // The render forms follow the render transform.
   Matrix4F render;
   shape->getRenderImageTransform(0, &render);
   // Nothing has set a render transform apart from the object's own here, so both forms have to
   // agree.
   expectMatrixNear(render, image);
   // An empty slot sits on the object itself.
   shape->getImageTransform(2, &image);
   // The same variable is reused on purpose of brevity: slot 2 has no image, and the call must
   // still write a full matrix, equal to the object's transform.
   expectMatrixNear(image, shape->getTransform());
}

TEST_F(ImageFxTest, RetractionAndMuzzleFallBackThroughTheEffectNodes)
{
   ShapeBaseImageData* sword = swordImage("SwordFx", "stateName[0] = \"A\";");
   ShapeBaseImageData* turned = defineImage("TurnedFx2", "shapeFile = \"" + turnedFile() + "\"; stateName[0] = \"A\";");
   ShapeBaseImageData* bare = defineImage("BareFx", "shapeFile = \"" + bareFile() + "\"; stateName[0] = \"A\";");
   // Each row names the node expected to serve for retraction and for the muzzle. The sword uses
   // its retractionPoint, the turned image falls back to MountFX, and a null name stands for the
   // image transform itself when neither node is there.
   struct Case
   {
      ShapeBaseImageData* image;
      const char* retractsFrom;
      const char* muzzleAt;
   } cases[] = {
      {sword, "retractionPoint", "MountFX"},
      {turned, "MountFX", "MountFX"},
      {bare, nullptr, nullptr},
   };
   for (const Case& c : cases)
   {
      SCOPED_TRACE(c.image->getName());
      // The carrier stands away from the origin, so a result left in object space would differ
      // from the expected world matrix.
      TestShape* shape = carrier(c.image, {0, 2, 0});
      Matrix4F image, retraction, muzzle;
      shape->getImageTransform(0, &image);
      shape->getRetractionTransform(0, &retraction);
      shape->getMountFXTransform(0, &muzzle);
      expectMatrixNear(retraction, c.retractsFrom ? times(image, imageNode(shape, 0, c.retractsFrom)) : image);
      // The muzzle has one step less than retraction: MountFX if the image has it, otherwise the
      // image transform.
      const Matrix4F expected = c.muzzleAt ? times(image, imageNode(shape, 0, c.muzzleAt)) : image;
      expectMatrixNear(muzzle, expected);
      const Point3F point = shape->getMuzzlePoint(0);
      const Point3F vector = shape->getMuzzleVector(0);
      EXPECT_NEAR((point - expected.getPosition()).len(), 0, 1e-4f);
      // The muzzle vector is column 1 of the muzzle transform, its y axis, so an image shoots
      // along the y axis of the node it fires from.
      EXPECT_NEAR((vector - expected.getColumn3(1)).len(), 0, 1e-4f);
      EXPECT_NEAR((shape->getRenderMountFXPoint(0) - point).len(), 0, 1e-4f);
      EXPECT_NEAR((shape->getRenderMuzzleVector(0) - vector).len(), 0, 1e-4f);
   }
}

TEST_F(ImageFxTest, AStationaryMountNodeKeepsItsImageWhereItWas)
{
   ShapeBaseImageData* sword = swordImage("StillSword", "stateName[0] = \"A\";");
   TestShape* shape = carrier(sword);
   const S32 node = stage->getMountPointNode(0);
   ASSERT_GE(node, 0);
   // Taken before the node is made stationary; it is the place the image has to keep when the
   // shape moves later.
   Matrix4F before;
   shape->getRenderImageTransform(0, &before);

   shape->setMountImageStationary(40, true);
   shape->setMountImageStationary(5, true);
   // Walks over the shape's whole node list, since a bad mount point number could otherwise set
   // the flag on some unrelated node unnoticed.
   for (S32 n = 0; n < shape->getShapeResource()->nodes.count; n++)
      EXPECT_FALSE(shape->stationary(n)) << "no such mount point, or no node for it";
   // Goes through the console method, so the script binding is tested along with the flag it sets.
   Con::evaluatef("%s.setMountImageStationary(0, true);", shape->getIdString());
   EXPECT_TRUE(shape->stationary(node));
   // The dirty bit is what carries the changed node flags to the ghosts; without it only the
   // server's copy would hold the image still.
   EXPECT_TRUE(shape->getDirtyMaskBits() & ShapeBase::NodeFlagsMask);

   Matrix4F moved;
   moved.setPosition({10, 0, 0});
   shape->setTransform(moved);
   Matrix4F after;
   shape->getRenderImageTransform(0, &after);
   expectMatrixNear(after, before);
   // Once released, the node follows the object again at once, without another setTransform: the
   // image jumps the full 10 units that it had been held back.
   shape->setMountImageStationary(0, false);
   shape->getRenderImageTransform(0, &after);
   EXPECT_NEAR(after.getPosition().x - before.getPosition().x, 10, 1e-4f) << "moving again";

   // Mounting an image in slot 0 frees mount point 0's node.
   shape->setMountImageStationary(0, true);
   shape->mountImage(swordImage("OtherSword", "stateName[0] = \"B\";"), 0, true, 0);
   EXPECT_FALSE(shape->stationary(node));
}

TEST_F(ImageFxTest, TheLightsBrightnessFollowsItsType)
{
   // The pulsing rows fit 0.575 + 0.425 * sin(pi * t / period): 0.575 at 0, 1.0 at 500 and 0.15 at
   // 1500, so a full swing takes two periods. Weapon fire fades as 1 - t / period, 0.75 at 250 of
   // 1000, and is dark after the period; the constant kind stays at 1 until then. A period of 0
   // must not divide: pulsing gives 1, weapon fire 0.
   struct Case
   {
      S32 type;
      F32 t, period, intensity;
   } cases[] = {
      {ShapeBaseImageData::NoLight, 0, 1000, 0},
      {ShapeBaseImageData::ConstantLight, 12345, 1000, 1},
      {ShapeBaseImageData::PulsingLight, 0, 1000, 0.575f},
      {ShapeBaseImageData::PulsingLight, 500, 1000, 1.0f},
      {ShapeBaseImageData::PulsingLight, 1500, 1000, 0.15f},
      {ShapeBaseImageData::PulsingLight, 5, 0, 1.0f},
      {ShapeBaseImageData::WeaponFireLight, 0, 1000, 1.0f},
      {ShapeBaseImageData::WeaponFireLight, 250, 1000, 0.75f},
      {ShapeBaseImageData::WeaponFireLight, 1001, 1000, 0},
      {ShapeBaseImageData::WeaponFireLight, 0, 0, 0},
      {ShapeBaseImageData::WeaponFireConstantLight, 999, 1000, 1},
      {ShapeBaseImageData::WeaponFireConstantLight, 1001, 1000, 0},
   };
   for (const Case& c : cases)
      EXPECT_NEAR(ShapeBase::imageLightIntensity(c.type, c.t, c.period), c.intensity, 1e-5f)
         << "type " << c.type << " at " << c.t << " of " << c.period;
}

TEST_F(ImageFxTest, TheImageLightShinesAtItsSlotWhileTheShapeIsThere)
{
   // The blue of 2 is there to be clamped to 1, and the offset of 0.5 along z lets the position
   // check tell the mounted place from the bare slot.
   ShapeBaseImageData* lit = swordImage("LitSword", "stateName[0] = \"A\"; lightType = \"ConstantLight\";"
                                                    "lightColor = \"1 0.5 2 1\"; lightRadius = 7; offset = \"0 0 0.5\";");
   TestShape* shape = ghostCarrier(lit, {2, 0, 0});
   EXPECT_TRUE(Sim::getLightSet()->containsObject(shape));
   LightManager manager;
   shape->registerLights(&manager, false);
   // The manager keeps a pointer to this light inside the image record, so the reference shows
   // what each later registerLights call writes.
   const ManagedLight& light = shape->getMountedImageRecord(0).light;
   ASSERT_EQ(manager.getRegisteredLights().size(), 1u);
   EXPECT_EQ(manager.getRegisteredLights()[0], &light);
   EXPECT_EQ(light.type, LightPoint);
   EXPECT_FLOAT_EQ(light.radius, 7);
   EXPECT_FLOAT_EQ(light.color.green, 0.5f);
   EXPECT_FLOAT_EQ(light.color.blue, 1.0f) << "clamped";
   Matrix4F slot;
   shape->getRenderSlotTransform(0, &slot);
   EXPECT_NEAR((light.position - (slot.getPosition() + lit->mountTransform.getPosition())).len(), 0, 1e-4f);
   // In the lighting pass the light is turned black and not taken out of the manager. The next
   // ordinary call gives it its colour back, which is why the count stays at 1.
   shape->registerLights(&manager, true);
   EXPECT_EQ(light.color.red, 0) << "the lighting pass of the scene";
   shape->registerLights(&manager, false);
   EXPECT_EQ(manager.getRegisteredLights().size(), 1u) << "registered once";
   shape->setObjectHidden(true);
   shape->registerLights(&manager, false);
   EXPECT_EQ(light.color.blue, 0) << "a hidden shape's images light nothing";
   shape->setObjectHidden(false);
   shape->registerLights(&manager, false);
   EXPECT_FLOAT_EQ(light.color.blue, 1.0f);
   // The light lives in the shape's record, so it has to leave the manager as the shape goes. From
   // here on the reference above must not be read.
   shape->deleteObject();
   EXPECT_EQ(manager.getRegisteredLights().size(), 0u) << "leaves with the shape";
}

TEST_F(ImageFxTest, ACasingLeavesTheEjectPointAtTheShellSpeed)
{
   // Registered under its name before the sword is defined, because the image's casing field
   // refers to it by that name.
   DebrisData* casing = new DebrisData;
   casing->assignName("SwordCasing");
   ASSERT_TRUE(casing->assignId() && casing->registerObject());
   // With a variance of 0 the exit direction is exact, so the speed and direction checks below
   // need no allowance for spread.
   ShapeBaseImageData* sword =
      swordImage("EjectSword", "casing = SwordCasing; shellVelocity = 3; shellExitVariance = 0;"
                               "stateName[0] = \"Ready\"; stateTransitionOnTriggerDown[0] = \"Eject\";"
                               "stateName[1] = \"Eject\"; stateEjectShell[1] = true;");
   // Debris lives on a client: in the group of its connection to the server.
   ASSERT_TRUE(connect());
   TestShape* shape = ghostCarrier(sword);
   // Returns the last debris in the client connection's group, or null if there is none, which
   // makes a casing that was never ejected fail the assertion below.
   auto lastDebris = [this] {
      Debris* found = nullptr;
      for (SimObject* member : *client)
         if (Debris* debris = dynamic_cast<Debris*>(member))
            found = debris;
      return found;
   };
   // The client enters the state from its update: the trigger as the server sent it.
   shape->getMountedImageRecord(0).triggerDown = true;
   // A time step of 0 leaves the trigger as the only cause for the move from Ready to Eject, and
   // the shell is thrown on entering that state.
   shape->updateImageState(0, 0);
   Debris* debris = lastDebris();
   ASSERT_NE(debris, nullptr);
   EXPECT_EQ(debris->getDataBlock(), casing);
   Matrix4F eject;
   shape->getImageNodeTransform(0, sword->ejectNode, &eject);
   EXPECT_NEAR((debris->getPosition() - eject.getPosition()).len(), 0, 1e-4f);
   EXPECT_NEAR(debris->getVelocity().len(), 3, 1e-4f);
   // Without spread the shell leaves along the exit direction turned by the object.
   Point3F velocity = debris->getVelocity();
   // The velocity has length 3, so it is scaled to 1 first; the dot product is then 1 only if both
   // directions agree. The shape is not rotated, so the exit direction can be compared as it
   // stands.
   MathRoutines::normalize3F(velocity);
   EXPECT_NEAR(mDot(velocity, sword->shellExitDir), 1, 1e-3f);
}

TEST_F(ImageFxTest, ABulletHitMarksWhatTheMuzzlePointsAtAndFindsGlassOnlyWithTheRaysMask)
{
   // The wall and the bullet's ray both live in an ODE space, so the physics has to be up before
   // any of the shots.
   ASSERT_TRUE(odeInit());
   createDecalManager();
   ASSERT_NE(theDecalManager, nullptr);
   // Destroys the decal manager on leaving the test, also when an ASSERT returns early. It is
   // declared before the texture reference, so it runs after that has been let go.
   struct Cleanup
   {
      ~Cleanup() { destroyDecalManager(); }
   } cleanup;
   TextureRef mark("shapeBaseFiles/hitMark", new GBitmap(4, 4, false, TextureFormat::RGBA), TextureType::Mesh, false);
   // The gun below names no decal of its own, yet the cases expect these two blocks, so their
   // names matter. The glass block inherits the texture and differs in size.
   Con::evaluate("datablock DecalData(BulletHitData) { textureName = \"shapeBaseFiles/hitMark\"; };"
                 "datablock DecalData(BulletGlassHitData : BulletHitData) { sizeX = 0.5; };");
   DecalData* hitDecal = dynamic_cast<DecalData*>(Sim::findObject("BulletHitData"));
   DecalData* glassDecal = dynamic_cast<DecalData*>(Sim::findObject("BulletGlassHitData"));
   ASSERT_TRUE(hitDecal && glassDecal) << console.joined();
   // Never handed to the gun either: the shards are expected to come from the emitter block of
   // this name.
   NewParticleEmitterDataBlock* shards = new NewParticleEmitterDataBlock;
   shards->assignName("GlassEmitter");
   ASSERT_TRUE(shards->assignId() && shards->registerObject());
   ShapeBaseImageData* gun = swordImage("HitSword", "stateName[0] = \"Ready\"; stateTransitionOnTriggerDown[0] = \"Fire\";"
                                                    "stateName[1] = \"Fire\"; stateFire[1] = true;");
   TestShape* shape = ghostCarrier(gun);
   // A wall across the muzzle's y axis, 5 units ahead.
   const Point3F muzzle = shape->getRenderMountFXPoint(0);
   const Point3F ahead = shape->getRenderMuzzleVector(0);
   // The last column is a running total, as emitters stay between cases. Glass alone leaves no
   // decal and keeps the total at 1, because the ray doesn't find it; combined with Decal or
   // Terrain the wall is hit, gets the glass decal and adds one shard emitter.
   struct Case
   {
      U32 categoryBits;
      DecalData* decal;
      U32 shardEmitters;
   } cases[] = {
      {OdeCategory::Decal, hitDecal, 0},
      {OdeCategory::Terrain, hitDecal, 0},
      {OdeCategory::Glass | OdeCategory::Decal, glassDecal, 1},
      {OdeCategory::Glass, nullptr, 1},
      {OdeCategory::Wood, nullptr, 1},
      {OdeCategory::Glass | OdeCategory::Terrain, glassDecal, 2},
   };
   auto shardCount = [shape] {
      U32 count = 0;
      for (U32 i = 0; i < ShapeBase::MaxImageEffectEmitters; i++)
         count += shape->getImageEffectEmitter(i).emitter ? 1 : 0;
      return count;
   };
   for (const Case& c : cases)
   {
      SCOPED_TRACE(c.categoryBits);
      // Decals are cleared so that each case counts only its own; the shard emitters are left to
      // add up.
      theDecalManager->removeAllDecals();
      dGeomID wall = dCreateBox(odeGetSpace(OdeSpace::HardCollidees), 20, 0.2, 20);
      dGeomSetCategoryBits(wall, c.categoryBits);
      // ODE tests a pair if either side's collide bits match the other's category. With the wall's
      // collide bits at 0, the ray's mask alone decides whether it is hit.
      dGeomSetCollideBits(wall, 0);
      const Point3F at = muzzle + ahead * 5;
      dGeomSetPosition(wall, at.x, at.y, at.z);
      odeAssignSpace(wall);
      // Entering state 1 fires the shot; going back to state 0 lets the next case enter the firing
      // state afresh.
      shape->setImageState(0, 1, true);
      shape->setImageState(0, 0, true);
      // An assertion and not an expectation, since decal 0 is read next and must exist.
      ASSERT_EQ(theDecalManager->getDecalCount(), c.decal ? 1u : 0u);
      if (c.decal)
      {
         const DecalInstance& decal = theDecalManager->getDecal(0);
         EXPECT_EQ(decal.data, c.decal);
         EXPECT_EQ(decal.color.alpha, 1) << "drawn: a decal of alpha 0 is left out";
         const Point3F centre = (decal.corners[0] + decal.corners[1] + decal.corners[2] + decal.corners[3]) * 0.25f;
         // The wall is 0.2 thick and centred on the aimed point, so its near face lies 0.1 before
         // it: the decal's centre, the mean of its four corners, should be at -0.1 along the shot.
         EXPECT_NEAR(mDot(centre - at, ahead), -0.1f, 0.02f) << "on the wall's face";
      }
      EXPECT_EQ(shardCount(), c.shardEmitters) << "glass shards start on a glass hit";
      // The wall has to go before the next case, or the following shot could hit it in place of
      // the new one.
      dGeomDestroy(wall);
   }
   const ShapeBase::ImageEffectEmitter& first = shape->getImageEffectEmitter(0);
   EXPECT_NEAR(mDot(first.normal, ahead), -1, 1e-3f) << "shards leave the wall towards the shooter";
   // With all eight busy, the first one is replaced.
   dGeomID wall = dCreateBox(odeGetSpace(OdeSpace::HardCollidees), 20, 0.2, 20);
   dGeomSetCategoryBits(wall, OdeCategory::Glass | OdeCategory::Decal);
   dGeomSetCollideBits(wall, 0);
   const Point3F at = muzzle + ahead * 5;
   dGeomSetPosition(wall, at.x, at.y, at.z);
   odeAssignSpace(wall);
   // Two emitters are left from the cases, so six more shots fill the eight entries exactly.
   for (int shot = 0; shot < 6; shot++)
   {
      shape->setImageState(0, 1, true);
      shape->setImageState(0, 0, true);
   }
   EXPECT_EQ(shardCount(), 8u);
   NewParticleEmitter* second = shape->getImageEffectEmitter(1).emitter;
   // The ninth shot must take over an entry without raising the count. Entry 1 keeping its emitter
   // shows that the replacement didn't touch the second one.
   shape->setImageState(0, 1, true);
   EXPECT_EQ(shardCount(), 8u);
   EXPECT_EQ(shape->getImageEffectEmitter(1).emitter.getObject(), second);
   dGeomDestroy(wall);
}

TEST_F(ImageFxTest, EmittingStatesFillTheThreeEntriesAndAFourthReplacesTheShortest)
{
   std::string body = "bulletHitDecalName = \"\";";
   // The times are chosen so that state 1, with 0.5 s, is the clear shortest when the fourth
   // emitter needs a place.
   const F32 times[4] = {1, 0.5f, 2, 1};
   NewParticleEmitterDataBlock* blocks[4];
   for (U32 i = 0; i < 4; i++)
   {
      blocks[i] = new NewParticleEmitterDataBlock;
      ASSERT_TRUE(blocks[i]->assignId() && blocks[i]->registerObject());
      const std::string n = std::to_string(i);
      // The blocks have no names, so the image refers to them by their id, which assignId must
      // have given them first.
      body += "stateName[" + n + "] = \"S" + n + "\"; stateEmitter[" + n + "] = " + blocks[i]->getIdString() +
              "; stateEmitterTime[" + n + "] = " + std::to_string(times[i]) + ";";
   }
   ShapeBaseImageData* sword = swordImage("SmokingSword", body);
   ASSERT_NE(sword, nullptr);
   TestShape* shape = ghostCarrier(sword);
   const MountedImage& image = shape->getMountedImageRecord(0);
   auto blockIn = [&](U32 entry) {
      return image.emitters[entry].emitter ? image.emitters[entry].emitter->getDataBlock() : nullptr;
   };
   // State 0 was entered on mounting; 1 and 2 follow: empty entries go first, the last of them each time.
   shape->setImageState(0, 1, true);
   // No time passes between these calls, so the entries hold their full times: 1 s in entry 2, 0.5
   // s in entry 1 and 2 s in entry 0.
   shape->setImageState(0, 2, true);
   EXPECT_EQ(blockIn(2), blocks[0]);
   EXPECT_EQ(blockIn(1), blocks[1]);
   EXPECT_EQ(blockIn(0), blocks[2]);
   EXPECT_EQ(image.emitters[2].node, sword->mountFXNode) << "on the mount-effect node by default";
   // A SimObjectPtr turns null if its object is deleted, so the replaced emitter can be asked
   // about afterwards whether it is already gone or only released.
   SimObjectPtr<NewParticleEmitter> shortest = image.emitters[1].emitter.getObject();
   shape->setImageState(0, 3, true);
   EXPECT_EQ(blockIn(1), blocks[3]) << "the entry with the least time left";
   EXPECT_EQ(blockIn(2), blocks[0]);
   EXPECT_EQ(blockIn(0), blocks[2]);
   EXPECT_TRUE(shortest.isNull() || shortest->isReleased()) << "the replaced emitter is let go";
   // The same emitter on the same node only runs on for at least its time.
   shape->updateImageAnimation(0, 0.75f);
   // 1 - 0.75 = 0.25 s are left in entry 2. The same step leaves 0.25 s in entry 1 and 1.25 s in
   // entry 0.
   EXPECT_NEAR(image.emitters[2].time, 0.25f, 1e-5f);
   NewParticleEmitter* running = image.emitters[2].emitter;
   shape->setImageState(0, 0, true);
   EXPECT_EQ(image.emitters[2].emitter.getObject(), running);
   // Re-entering state 0 raises the remaining 0.25 s back to the state's 1 s and keeps the running
   // emitter, where a new one would restart the effect.
   EXPECT_FLOAT_EQ(image.emitters[2].time, 1.0f);
   // Run out, an entry empties on the next frame.
   shape->updateImageAnimation(0, 1.0f);
   // The step before brings entry 2 to 0 and entry 1 below it; this one finds them run out and
   // empties them. Entry 0 still has 1.25 - 1 - 0.016 = 0.234 s.
   shape->updateImageAnimation(0, 0.016f);
   EXPECT_EQ(blockIn(2), nullptr);
   EXPECT_EQ(blockIn(1), nullptr);
   EXPECT_EQ(blockIn(0), blocks[2]) << "2 s of time";
   shape->unmountImage(0);
   EXPECT_EQ(blockIn(0), nullptr) << "an emptied slot lets its emitters go";
}

TEST_F(ImageFxTest, TheBillboardFacesTheCameraAndFadesAfterEachEntry)
{
   // Registered under the texture's name before the image is defined, and held for the whole test,
   // so the state's billboard texture resolves without a file.
   TextureRef glint("shapeBaseFiles/glint", new GBitmap(4, 4, false, TextureFormat::RGBA), TextureType::Bitmap, false);
   ShapeBaseImageData* sword = swordImage(
      "GlintSword", "stateName[0] = \"Shine\"; stateBillboardTexture[0] = \"shapeBaseFiles/glint\";"
                    "stateBillboardColor[0] = \"255 200 100 200\"; stateBillboardColorFade[0] = 2;"
                    "stateBillboardScale[0] = 0.5; bulletHitDecalName = \"\";");
   ASSERT_TRUE(bool(sword->state[0].billboardTexture));
   TestShape* shape = ghostCarrier(sword);
   EXPECT_FLOAT_EQ(shape->getMountedImageRecord(0).billboardFade, 2) << "the fade starts on entry";

   SceneStateSetup setup;
   setup.cameraPosition = {0, -10, 1};
   // A camera looking along +y: camera space keeps the world's axes (the
   // projection swaps y into GL's view axis).
   setup.cameraMatrix = Matrix4F();
   SceneState state(setup);
   // The recorder is in place only around the one draw. Its calls can still be read after restore,
   // but the next draw starts a new recording, so results have to be copied or checked before
   // that.
   auto drawn = [&] {
      GLRecorder::install();
      shape->renderImageBillboard(sword->state[0], 0, &state);
      GLRecorder::restore();
      return GLRecorder::callsTo("glVertex3f");
   };
   std::vector<GLCall> corners = drawn();
   ASSERT_EQ(corners.size(), 4u);
   // The quad lies across the view: all four corners at one depth along y.
   for (const GLCall& corner : corners)
      EXPECT_NEAR(corner.floatArg(1), corners[0].floatArg(1), 1e-4f);
   // The scale of 0.5 is a half size: the quad reaches 0.5 to each side of its centre, 1.0 across
   // in all.
   EXPECT_NEAR(std::fabs(corners[1].floatArg(0) - corners[0].floatArg(0)), 1.0f, 1e-4f) << "2 x 0.5 x scale 1";
   const std::vector<GLCall> colors = GLRecorder::callsTo("glColor4ub");
   ASSERT_EQ(colors.size(), 1u);
   EXPECT_EQ(colors[0].intArg(3), 200) << "full alpha at the start of the fade";
   // Halfway through the fade: half the alpha.
   shape->updateImageState(0, 1.0f);
   drawn();
   EXPECT_EQ(GLRecorder::callsTo("glColor4ub")[0].intArg(3), 100);
   const std::vector<GLCall> blends = GLRecorder::callsTo("glBlendFunc");
   ASSERT_EQ(blends.size(), 1u);
   // A destination factor of GL_ONE keeps what is already in the frame and adds the billboard to
   // it.
   EXPECT_EQ(blends[0].enumArg(1), GLenum(GL_ONE)) << "additive";
}

TEST_F(ImageFxTest, TheGhostFollowsTheServersFiringOnTheLocalPair)
{
   testSupport::LocalPair pair = testSupport::makeLocalPair();
   ASSERT_NE(pair.client, nullptr);
   // Fire falls back to Ready by itself after 0.2 s, so the gun is ready again for each of the
   // three shots.
   ShapeBaseImageData* gun = swordImage("PairGun", "bulletHitDecalName = \"\";"
                                                   "stateName[0] = \"Ready\"; stateTransitionOnTriggerDown[0] = \"Fire\";"
                                                   "stateName[1] = \"Fire\"; stateFire[1] = true; stateTimeoutValue[1] = 0.2;"
                                                   "stateTransitionOnTimeout[1] = \"Ready\";");
   TestShape* shape = carrier(gun);
   // Both ends have to agree to ghosting, and the scope object must be set, before ghosting is
   // activated; the frames that follow give the ghost time to arrive.
   pair.server->setSendsGhosts(true);
   pair.client->setReceivesGhosts(true);
   pair.server->setScopeObject(shape);
   pair.server->activateGhosting();
   gameTest::runFrames(10);
   const S32 index = pair.server->getGhostIndex(shape);
   ASSERT_GE(index, 0);
   // The server's ghost index is the shared key: resolved on the client's end of the pair, it
   // gives the client's copy of the same shape.
   TestShape* ghost = dynamic_cast<TestShape*>(pair.client->resolveGhost(U32(index)));
   ASSERT_NE(ghost, nullptr);
   EXPECT_EQ(ghost->getMountedImage(0), gun);
   EXPECT_EQ(std::string(ghost->getImageState(0)), "Ready");

   for (int shot = 1; shot <= 3; shot++)
   {
      SCOPED_TRACE(shot);
      // Pressed and released before any frame runs, so the ghost can't have seen the trigger held.
      // It has to learn of the shot from the changed fire count.
      shape->setImageTriggerState(0, true);
      shape->setImageTriggerState(0, false);
      bool sawFire = false;
      for (int frame = 0; frame < 20; frame++)
      {
         gameTest::runFrames(1);
         // Looked at after each frame, because the firing state lasts only 0.2 s and may be over
         // when the loop ends.
         sawFire = sawFire || ghost->isImageFiring(0);
      }
      EXPECT_TRUE(sawFire) << "the ghost fired when the count changed";
      EXPECT_EQ(ghost->getMountedImageRecord(0).fireCount, shape->getMountedImageRecord(0).fireCount);
      EXPECT_EQ(ghost->getMountedImageRecord(0).fireCount, shot);
      EXPECT_EQ(std::string(ghost->getImageState(0)), std::string(shape->getImageState(0)));
   }
   // A ghost's own trigger never fires it.
   ghost->getMountedImageRecord(0).triggerDown = true;
   // In the casing test the same step took a ghost into its eject state on the trigger. A state
   // that fires is different: the ghost enters it only when the server's count changes, or shots
   // would be shown twice.
   ghost->updateImageState(0, 0);
   EXPECT_FALSE(ghost->isImageFiring(0));
}
} // namespace
