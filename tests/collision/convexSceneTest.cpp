// Working lists filled from the server container by scene objects' own
// buildConvex, as moving objects use them.
#include "collision/convex.h"
#include "sim/sceneTestSupport.h"

namespace
{
using sceneTest::BoxObject;
using sceneTest::translation;

/// A box object that answers buildConvex with one box convex of its box.
class ConvexBoxObject : public BoxObject
{
   typedef BoxObject Parent;

 public:
   ~ConvexBoxObject() override { mConvexList.deleteAll(); }

   void buildConvex(const Box3F& box, Convex* convex) override
   {
      BoxConvex* mine = nullptr;
      for (Convex* c = mConvexList.getNext(); c != &mConvexList; c = c->getNext())
         mine = static_cast<BoxConvex*>(c);
      if (!mine)
      {
         mine = new BoxConvex;
         mine->mObject = this;
         mine->mCenter = (mObjBox.min + mObjBox.max) * 0.5f;
         mine->mSize = (mObjBox.max - mObjBox.min) * 0.5f;
         mConvexList.linkSibling(mine);
      }
      for (const WorkingListEntry* e = convex->getWorkingList().wLinkNext; e != &convex->getWorkingList();
           e = e->wLinkNext)
         if (e->mConvex == mine)
            return;
      convex->getWorkingListEntry(mine);
   }

   Convex mConvexList;
   DECLARE_CONOBJECT(ConvexBoxObject);
};
IMPLEMENT_CONOBJECT(ConvexBoxObject);

U32 countWorking(const Convex& convex)
{
   U32 n = 0;
   for (const WorkingListEntry* e = convex.getWorkingList().wLinkNext; e != &convex.getWorkingList();
        e = e->wLinkNext)
      n++;
   return n;
}

class ConvexSceneTest : public sceneTest::SceneTest
{
 protected:
   ConvexBoxObject* placeConvex(const Point3F& position)
   {
      ConvexBoxObject* object = new ConvexBoxObject;
      object->setTransform(translation(position));
      EXPECT_TRUE(object->registerObject());
      Sim::getRootGroup()->addObject(object);
      object->addToScene();
      return object;
   }
};
} // namespace

TEST_F(ConvexSceneTest, WorkingListFollowsTheQueryBox)
{
   BoxObject* moverObject = place({0, 0, 0});
   BoxConvex mover;
   mover.mObject = moverObject;
   mover.mSize = {1, 1, 1};
   ConvexBoxObject* nearObject = placeConvex({3, 0, 0});
   placeConvex({20, 0, 0});
   const Box3F query{{-5, -5, -5}, {5, 5, 5}};

   mover.updateWorkingList(query, 0x1);
   ASSERT_EQ(countWorking(mover), 1u);
   EXPECT_EQ(mover.getWorkingList().wLinkNext->mConvex->getObject(), nearObject);
   mover.updateWorkingList(query, 0x1);
   EXPECT_EQ(countWorking(mover), 1u); // the object finds its convex already there

   // Moved out of the query box: the entry is freed and its convex collected.
   nearObject->setTransform(translation({30, 0, 0}));
   mover.updateWorkingList(query, 0x1);
   EXPECT_EQ(countWorking(mover), 0u);
   nearObject->mConvexList.collectGarbage();
   EXPECT_EQ(nearObject->mConvexList.getNext(), &nearObject->mConvexList);

   // Back, then with collision disabled: dropped again.
   nearObject->setTransform(translation({3, 0, 0}));
   mover.updateWorkingList(query, 0x1);
   EXPECT_EQ(countWorking(mover), 1u);
   nearObject->disableCollision();
   mover.updateWorkingList(query, 0x1);
   EXPECT_EQ(countWorking(mover), 0u);
   nearObject->enableCollision();

   // The real object's transform and box feed the states.
   mover.updateWorkingList(query, 0x1);
   CollisionState* nearest = mover.nearestState(moverObject->getTransform(), moverObject->getScale(), 1e30f);
   ASSERT_NE(nearest, nullptr);
   EXPECT_NEAR(nearest->mDistance, 1, 1e-3f);
}
