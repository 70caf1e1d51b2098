// The mission's shapes: StaticShape (its type bits, powered state, light
// list, mount following), ScopeAlwaysShape against StaticShape in scoping,
// and TSStatic (physics meshes at scale 1, the scale error, hidden ghosts,
// translucent parts, refused shape names).
#include "collision/odePhysics.h"
#include "core/bitStream.h"
#include "game/staticShape.h"
#include "game/tsStatic.h"
#include "sceneGraph/sceneGraph.h"
#include "sceneGraph/sceneState.h"
#include "shapeBaseShapes.h"
#include "sim/simBase.h"
#include "ts/tsShape.h"
#include "worldObjectTestSupport.h"

namespace
{
using namespace worldObjectTest;

// Adds one block for each shape class and makes objects through the console, so script fields and
// registration refusals are part of what is tested.
class WorldShapeTest : public WorldObjectTest
{
protected:
   void SetUp() override
   {
      WorldObjectTest::SetUp();
      // 16777217 is 0x1000001, bits 0 and 24 together; the first test expects only bit 0 to reach
      // the object's type.
      eval("datablock StaticShapeData(CrateData) { dynamicType = 16777217; };"
           "datablock ScopeAlwaysShapeData(BeaconData) { category = \"Misc\"; };");
   }

   // The object's id passes through $made, which stays set so a test can call methods on it by
   // script; the next make overwrites it. The result is null when nothing was created or when the
   // object is not a T.
   template <class T> T* make(const std::string& script)
   {
      eval("$made = " + script + ";");
      return dynamic_cast<T*>(Sim::findObject(eval("return $made;").c_str()));
   }

   /// A scene state of one rendered zone, as a frame's traversal leaves it.
   static void renderedState(SceneState& state)
   {
      SceneStateSetup setup;
      setup.zoneCount = 1;
      setup.left = setup.bottom = -1;
      setup.right = setup.top = 1;
      setup.farDistance = 100;
      state.reset(setup);
      ZoneState& zone = state.getZoneState(0);
      zone.rendered = true;
      zone.frustum[0] = zone.frustum[2] = -1;
      zone.frustum[1] = zone.frustum[3] = 1;
   }
};

TEST_F(WorldShapeTest, DynamicTypeAddsOnlyItsLowBits)
{
   StaticShape* crate = make<StaticShape>("new StaticShape() { dataBlock = CrateData; }");
   ASSERT_NE(crate, nullptr) << console.joined();
   EXPECT_EQ(crate->getType() & 0x1000001u, 0x1u);
   EXPECT_NE(crate->getType() & StaticShape::StaticShapeObjectType, 0u);
   EXPECT_EQ(make<StaticShape>("new StaticShape() { dataBlock = WorldScopeMissing; }"), nullptr)
      << "a static shape needs a static shape block";
   StaticShape* mixed = make<StaticShape>("new StaticShape() { dataBlock = BeaconData; }");
   EXPECT_NE(mixed, nullptr) << "either block class serves either shape class";
}

TEST_F(WorldShapeTest, PoweredIsFalseUntilSetAndReachesGhostsAtOnce)
{
   StaticShape* crate = make<StaticShape>("new StaticShape() { dataBlock = CrateData; }");
   ASSERT_NE(crate, nullptr);
   EXPECT_EQ(eval("return $made.getPoweredState();"), "0");
   // Clears the bits left from creation, so the mask read below holds only what setPoweredState
   // marked.
   NetObject::collapseDirtyList();
   eval("$made.setPoweredState(true);");
   EXPECT_EQ(eval("return $made.getPoweredState();"), "1");
   const U32 marked = crate->getDirtyMaskBits();
   EXPECT_NE(marked & StaticShape::PositionMask, 0u);
   GhostOf<StaticShape>* ghost = new GhostOf<StaticShape>;
   copyUpdate(crate, ghost, marked);
   EXPECT_TRUE(ghost->isPowered());
   ghost->setPoweredState(false);
   EXPECT_TRUE(ghost->isPowered()) << "a ghost keeps what its updates say";
   delete ghost;
}

TEST_F(WorldShapeTest, NineLightsSendSeven)
{
   installLightObjects();
   ASSERT_TRUE(connect());
   eval("new SimGroup(Lamps);");
   SimGroup* lamps = dynamic_cast<SimGroup*>(Sim::findObject("Lamps"));
   ASSERT_NE(lamps, nullptr);
   // Two more than the expected seven, in a known order, so both the limit and the place of the
   // cut can be checked.
   for (int i = 0; i < 9; i++)
   {
      WorldTestLight* light = new WorldTestLight;
      ASSERT_TRUE(light->registerObject());
      lamps->addObject(light);
   }
   StaticShape* crate = make<StaticShape>("new StaticShape() { dataBlock = CrateData; lightGroupName = \"Lamps\"; }");
   ASSERT_NE(crate, nullptr);
   server->setScopeObject(crate);
   server->transmitDataBlocks(1);
   server->activateGhosting();
   frames(8);
   // Even the ninth lamp has a ghost by now, so the shorter list below is not down to lamps still
   // waiting to be ghosted.
   ASSERT_GE(server->getGhostIndex(static_cast<NetObject*>(lamps->at(8))), 0);
   U8 buffer[4096] = {};
   BitStream out(buffer, sizeof(buffer));
   crate->packUpdate(server, StaticShape::LightingMask, &out);
   GhostOf<StaticShape>* ghost = new GhostOf<StaticShape>;
   BitStream in(buffer, sizeof(buffer));
   ghost->unpackUpdate(client, &in);
   ASSERT_EQ(ghost->getLightGroupGhosts().size(), 7u);
   // Entry 6 matches lamp 6, which shows that the cut falls on the last two lamps, 7 and 8.
   EXPECT_EQ(ghost->getLightGroupGhosts()[6], server->getGhostIndex(static_cast<NetObject*>(lamps->at(6))));
   delete ghost;
   // The hook is global and would otherwise stay set for later tests.
   sceneObjectServices().isLightObject = nullptr;
}

TEST_F(WorldShapeTest, AMountedShapeFollowsWithoutMarkingItsPosition)
{
   gameTest::TestShape* cart = makeShape(makeData("CartData"), {2, 0, 0});
   StaticShape* crate = make<StaticShape>("new StaticShape() { dataBlock = CrateData; }");
   ASSERT_TRUE(cart && crate);
   ASSERT_TRUE(cart->mountObject(crate, 0));
   // Drops the bits marked by creation and mounting, so the check after the tick sees only what
   // following the cart marks.
   NetObject::collapseDirtyList();
   Matrix4F moved = cart->getTransform();
   moved.setPosition({5, 1, 0});
   cart->setTransform(moved);
   crate->processTick(nullptr);
   EXPECT_EQ(crate->getPosition(), (Point3F{5, 1, 0}));
   EXPECT_EQ(crate->getDirtyMaskBits() & StaticShape::PositionMask, 0u);
   crate->unmount();
   EXPECT_NE(crate->getDirtyMaskBits() & StaticShape::PositionMask, 0u) << "unmounting marks the position";
}

TEST_F(WorldShapeTest, AFarScopeAlwaysShapeIsGhostedAndAStaticShapeIsNot)
{
   StaticShape* far = make<StaticShape>("new StaticShape() { dataBlock = CrateData; position = \"4000 4000 0\"; }");
   ScopeAlwaysShape* beacon =
      make<ScopeAlwaysShape>("new ScopeAlwaysShape() { dataBlock = BeaconData; position = \"4000 4000 0\"; }");
   ASSERT_TRUE(far && beacon);
   // ghostOf also makes the connection, with a scope object at the origin, so server may be used
   // below only after it. At 4000 units on both axes the two shapes are about 5657 units away, and
   // only the scope-always one is expected to have a ghost.
   NetObject* ghost = ghostOf(beacon);
   ASSERT_NE(ghost, nullptr);
   EXPECT_NE(dynamic_cast<ScopeAlwaysShape*>(ghost), nullptr);
   EXPECT_LT(server->getGhostIndex(far), 0);
   EXPECT_NE(beacon->getType() & ScopeAlwaysShape::UnnamedStaticTypeBit, 0u);
}

// ---- TSStatic --------------------------------------------------------------------------------------

class TSStaticTest : public WorldShapeTest
{
protected:
   void SetUp() override
   {
      WorldShapeTest::SetUp();
      ASSERT_NE(shapeBaseTest::fileShapeResource("quorl/data/shapes/ground.dts", shapeBaseTest::demoShape("ground.txt")),
                nullptr);
   }

   // Each entry in fields must end with its own semicolon, as the text goes straight before the
   // closing brace. The name VillageGround turns up in the scale message one test looks for.
   TSStatic* ground(const char* fields = "")
   {
      return make<TSStatic>(std::string("new TSStatic(VillageGround) { shapeName = \"quorl/data/shapes/ground.dts\"; ") +
                            fields + " }");
   }

   // Casts straight down from z 5 to z -5 at y 0.5, against the surface categories only, so x
   // alone picks the spot.
   static bool physicsHit(F32 x, RayInfo* hit)
   {
      const Point3F start{x, 0.5f, 5}, end{x, 0.5f, -5};
      return odeRayCast(hit, &start, &end, OdeCategory::SurfaceMask);
   }
};

TEST_F(TSStaticTest, ItCollidesUnscaledAndRefusesALaterScale)
{
   TSStatic* plate = ground("scale = \"2 2 2\";");
   ASSERT_NE(plate, nullptr);
   EXPECT_EQ(plate->getType(), TSStatic::TSStaticTypeMask);
   EXPECT_EQ(plate->getCategoryBits(), U32(OdeCategory::Grass | OdeCategory::Terrain)) << "walkable grass";
   RayInfo hit;
   // The plate is made at scale 2 but its meshes are not: x 6 lies on the unscaled plate, x 15
   // would lie only on a doubled one, and a surface at -0.07 would be met at -0.14 if it were
   // doubled.
   ASSERT_TRUE(physicsHit(6, &hit)) << "a physics ray hits the meshes";
   EXPECT_NEAR(hit.point.z, -0.07f, 0.001f) << "the meshes keep the shape's own size";
   EXPECT_FALSE(physicsHit(15, &hit)) << "where only the scaled plate would be";
   SceneRayInfo info;
   EXPECT_FALSE(gServerContainer.castRay({6, 0.5f, 5}, {6, 0.5f, -5}, 0xFFFFFFFF, &info))
      << "the container's ray finds nothing on scenery";
   // The count of one covers creation at scale 2 as well, so only this later call may log the
   // message.
   plate->setScale({3, 3, 3});
   EXPECT_EQ(console.count("VillageGround had scale changed, ode collision shape doesn't support scale change."), 1u);
}

TEST_F(TSStaticTest, ShapeNamesOutsideTheDataAreRefused)
{
   // A parent path, an absolute path, a drive path and an empty name; each must be refused, which
   // leaves make with null. The messages checked below cover the first and the last.
   for (const char* name : {"../x.dts", "/etc/x.dts", "c:/x.dts", ""})
   {
      EXPECT_EQ(make<TSStatic>(std::string("new TSStatic() { shapeName = \"") + name + "\"; }"), nullptr) << name;
   }
   EXPECT_TRUE(console.mentions("TSStatic::onAdd: unable to load shape: ../x.dts"));
   EXPECT_TRUE(console.mentions("TSStatic::onAdd: no shape name!"));
}

TEST_F(TSStaticTest, AHiddenGhostQueuesNothing)
{
   TSStatic* plate = ground();
   ASSERT_NE(plate, nullptr);
   TSStatic* ghost = dynamic_cast<TSStatic*>(ghostOf(plate));
   ASSERT_NE(ghost, nullptr);
   EXPECT_EQ(ghost->getShapeHash(), plate->getShapeHash());
   EXPECT_FALSE(ghost->hasPhysicsGeom()) << "a client copy has no meshes";
   EXPECT_EQ(ghost->getCategoryBits(), plate->getCategoryBits()) << "its twin's bits are copied";
   plate->setObjectHidden(true);
   frames(4);
   EXPECT_TRUE(ghost->isObjectHidden());
   SceneState state;
   renderedState(state);
   ghost->prepRenderImage(&state, 1, 0, false);
   EXPECT_TRUE(state.getImages(SceneState::OpaqueList).empty());
   plate->setObjectHidden(false);
   frames(4);
   EXPECT_FALSE(ghost->isObjectHidden());
   // Uses a new key, 2 after 1, so this is not taken for a repeat of the hidden pass.
   ghost->prepRenderImage(&state, 2, 0, false);
   ASSERT_EQ(state.getImages(SceneState::OpaqueList).size(), 1u);
   EXPECT_EQ(state.getImages(SceneState::OpaqueList)[0]->textureSortKey, S32(plate->getShapeHash()));
   state.clearImages();
}

TEST_F(TSStaticTest, TranslucentOnlyShapesFollowTheTranslucencySwitch)
{
   shapeWriter::ShapeDesc glass = shapeBaseTest::pillarShape();
   // Set before the shape is filed, so the loaded shape has the flag on its first material.
   glass.materials[0].flags |= TSMaterialList::MatTranslucent;
   ASSERT_NE(shapeBaseTest::fileShapeResource("quorl/data/shapes/pane.dts", glass), nullptr);
   TSStatic* pane = make<TSStatic>("new TSStatic() { shapeName = \"quorl/data/shapes/pane.dts\"; }");
   ASSERT_NE(pane, nullptr);
   // (switch on, images in the opaque and point-sorted lists)
   const struct
   {
      bool on;
      size_t opaque, sorted;
   } cases[] = {{true, 0, 1}, {false, 0, 0}};
   U32 key = 1;
   for (const auto& c : cases)
   {
      // The console function only flips the switch, so it is called just when the switch differs
      // from the case.
      if (gRenderTranslucents != c.on)
         eval("toggleTranslucents();");
      SceneState state;
      renderedState(state);
      pane->prepRenderImage(&state, key++, 0, false);
      EXPECT_EQ(state.getImages(SceneState::OpaqueList).size(), c.opaque) << c.on;
      EXPECT_EQ(state.getImages(SceneState::PointSortedList).size(), c.sorted) << c.on;
      state.clearImages();
   }
   // The last case leaves the switch off, so one more flip turns it back on for later tests.
   eval("toggleTranslucents();");
   EXPECT_TRUE(gRenderTranslucents);
}
} // namespace
