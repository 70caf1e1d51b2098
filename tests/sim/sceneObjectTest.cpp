// SceneObject: transforms and the position limit, boxes and spheres, the
// box ray test, collision counts, the physics state of ghosts and the
// script methods.
#include <cmath>

#include "sceneTestSupport.h"

using namespace sceneTest;
using simTest::callMethod;

namespace
{
class SceneObjectTest : public SceneTest
{
};

TEST_F(SceneObjectTest, SetTransformLimitsThePositionButNotTheRenderTransform)
{
   // Each axis is checked by itself: a value at or beyond 5000 either way, or NaN, is stored as 0
   // while the other axes stay. 4999.5 is still kept.
   struct Case
   {
      Point3F given;
      Point3F stored;
   } cases[] = {
      {{6000, 10, -4999.5f}, {0, 10, -4999.5f}},
      {{5000, -5000, 4999}, {0, 0, 4999}},
      {{NAN, 1, 2}, {0, 1, 2}},
   };
   BoxObject* object = place({0, 0, 0});
   for (const Case& c : cases)
   {
      object->setTransform(translation(c.given));
      EXPECT_EQ(object->getPosition(), c.stored);
      const Point3F render = object->getRenderPosition();
      // The render transform keeps the value as given. NaN never equals itself, so that case needs
      // its own test.
      EXPECT_TRUE(render.x == c.given.x || (std::isnan(render.x) && std::isnan(c.given.x)));
   }
}

TEST_F(SceneObjectTest, EditingThePositionFieldAppliesTheLimit)
{
   BoxObject* object = place({0, 0, 0});
   // Writing the field by name goes through the same limit as setTransform: 5000 is dropped to 0
   // and 4999 is kept.
   object->setDataField(StringTable::insert("position"), nullptr, "5000 0 0");
   EXPECT_EQ(object->getPosition(), p3(0, 0, 0));
   object->setDataField(StringTable::insert("position"), nullptr, "4999 0 0");
   EXPECT_EQ(object->getPosition(), p3(4999, 0, 0));
}

TEST_F(SceneObjectTest, WorldBoxSphereAndTheirScriptForms)
{
   BoxObject* object = place({10, 0, 0}, {-1, -1, 0}, {1, 1, 2});
   EXPECT_EQ(callMethod(object, "getWorldBox"), "9 -1 0 11 1 2");
   EXPECT_EQ(callMethod(object, "getWorldBoxCenter"), "10 0 1");
   EXPECT_EQ(callMethod(object, "getObjectBox"), "-1 -1 0 1 1 2");
   // The sphere encloses the box: half of each 2-unit side is 1, so the radius is the square root
   // of 1 + 1 + 1.
   EXPECT_NEAR(object->getWorldSphere().radius, std::sqrt(3.0f), 1e-5f);

   // Clears the bits left by placing the object, so that ScaleMask below can only come from
   // setScale.
   NetObject::collapseDirtyList();
   // A missing scale number is read as 0, so the world box loses its height. This differs from
   // setTransform, which keeps the current value.
   callMethod(object, "setScale", {"2 2"});
   EXPECT_EQ(object->getScale(), p3(2, 2, 0));
   EXPECT_EQ(callMethod(object, "getWorldBox"), "8 -2 0 12 2 0");
   EXPECT_TRUE(object->getDirtyMaskBits() & SceneObject::ScaleMask);

   callMethod(object, "setTransform", {"1 2"});
   EXPECT_EQ(callMethod(object, "getPosition"), "1 2 0");
   callMethod(object, "setPosition", {"3 4 5"});
   EXPECT_EQ(callMethod(object, "getPosition"), "3 4 5");
   EXPECT_EQ(callMethod(object, "getForwardVector"), "0 1 0");
}

TEST_F(SceneObjectTest, TransformScriptMethodsKeepMissingNumbers)
{
   BoxObject* object = place({1, 2, 3});
   callMethod(object, "setTransform", {"4 5 6 0 0 1 1.5708"});
   EXPECT_EQ(callMethod(object, "getPosition"), "4 5 6");
   EXPECT_NEAR(object->getZRotation(), 1.5708f, 1e-4f);
   // Only x is given, so y, z and the rotation from the previous call must survive.
   callMethod(object, "setTransform", {"7"});
   EXPECT_EQ(callMethod(object, "getPosition"), "7 5 6");
   EXPECT_NEAR(object->getZRotation(), 1.5708f, 1e-4f);

   // The target is straight ahead on y but 6 units lower. With height ignored, the forward axis
   // (column 1) becomes exactly +y, replacing the earlier quarter turn, and the position stays.
   BoxObject* target = place({7, 15, 0});
   callMethod(object, "orientTowardsObjectNoZ", {target->getIdString()});
   const Point3F forward = object->getTransform().getColumn3(1);
   EXPECT_NEAR(forward.x, 0, 1e-5f);
   EXPECT_NEAR(forward.y, 1, 1e-5f);
   EXPECT_EQ(object->getPosition(), p3(7, 5, 6));
   // An unknown target leaves the object where it was.
   callMethod(object, "orientTowardsObjectNoZ", {"noSuchObject"});
   EXPECT_EQ(object->getPosition(), p3(7, 5, 6));
}

TEST_F(SceneObjectTest, CastRayBoxTable)
{
   BoxObject* object = place({0, 0, 0});
   // t is the fraction of the segment covered at the hit: from -5 to the face at -1 is 4 of 10
   // units, or 0.4, and from z = 3 down to 1 is 2 of 6. A start inside the box counts as no hit.
   struct Case
   {
      const char* name;
      Point3F start, end;
      bool hit;
      F32 t;
      Point3F normal;
   } cases[] = {
      {"along +x", {-5, 0, 0}, {5, 0, 0}, true, 0.4f, {-1, 0, 0}},
      {"along -y", {0, 5, 0}, {0, -5, 0}, true, 0.4f, {0, 1, 0}},
      {"down onto the top", {0.5f, 0.5f, 3}, {0.5f, 0.5f, -3}, true, 1.0f / 3, {0, 0, 1}},
      {"starts inside", {0, 0, 0}, {5, 0, 0}, false, 0, {}},
      {"passes beside", {-5, 2, 0}, {5, 2, 0}, false, 0, {}},
      {"stops short", {-5, 0, 0}, {-2, 0, 0}, false, 0, {}},
   };
   for (const Case& c : cases)
   {
      SCOPED_TRACE(c.name);
      SceneRayInfo info;
      ASSERT_EQ(object->castRayBox(c.start, c.end, &info), c.hit);
      if (!c.hit)
         continue;
      EXPECT_EQ(info.object, object);
      EXPECT_NEAR(info.t, c.t, 1e-5f);
      EXPECT_EQ(info.normal, c.normal);
   }
}

TEST_F(SceneObjectTest, CollisionCountsAndTheGhostsPhysicsState)
{
   BoxObject* object = place({0, 0, 0});
   // Enabling without an earlier disable must not take the count below 0, or the next disable
   // would fail to turn collision off.
   object->enableCollision();
   EXPECT_EQ(object->getCollisionCount(), 0u);
   object->disableCollision();
   object->disableCollision();
   object->enableCollision();
   // Two disables need two enables, so one is still outstanding.
   EXPECT_EQ(object->getCollisionCount(), 1u);
   EXPECT_TRUE(object->hasPhysicsGeom());

   BoxObject* ghost = new BoxObject;
   // Set before registration and before addToScene, which puts ghosts in the client container and
   // scene graph.
   ghost->makeGhost();
   ASSERT_TRUE(ghost->registerObject());
   Sim::getRootGroup()->addObject(ghost);
   ghost->addToScene();
   EXPECT_EQ(ghost->getContainer(), &gClientContainer);
   EXPECT_EQ(ghost->getSceneGraph(), gClientSceneGraph);
   EXPECT_FALSE(ghost->hasPhysicsGeom());
   // A ghost has no physics geometry, but its category and collide bits are still stored and read
   // back.
   ghost->addCategoryBits(0x40);
   ghost->setCollideBits(0x3);
   EXPECT_EQ(ghost->getCategoryBits(), 0x40u);
   EXPECT_EQ(ghost->getCollideBits(), 0x3u);

   NetObject::collapseDirtyList();
   ghost->setObjectHidden(true);
   EXPECT_TRUE(ghost->isObjectHidden());
   // Hiding a ghost marks nothing dirty, whereas hiding the server's object sets HiddenMask so
   // that the change is sent.
   EXPECT_EQ(ghost->getDirtyMaskBits(), 0u);
   object->setObjectHidden(true);
   EXPECT_TRUE(object->getDirtyMaskBits() & SceneObject::HiddenMask);
}

TEST_F(SceneObjectTest, LeavingTheSceneEmptiesTheContainer)
{
   BoxObject* object = place({0, 0, 0});
   EXPECT_EQ(gServerContainer.getFirstObject(), object);
   EXPECT_EQ(object->getSceneGraph(), gServerSceneGraph);
   // Removal undoes container, scene graph and physics geometry together, while the object itself
   // stays registered.
   object->removeFromScene();
   EXPECT_EQ(object->getContainer(), nullptr);
   EXPECT_EQ(object->getSceneGraph(), nullptr);
   EXPECT_FALSE(object->hasPhysicsGeom());
   EXPECT_EQ(gServerContainer.getFirstObject(), nullptr);
}
} // namespace
