// The scene view's camera: without a game connection it has none; on a
// local game it looks from the eye node of the ghost of the control (or
// camera) object with the game's field of view, which a new camera object
// brings with it.
#include <cmath>

#include "gui/game/guiSceneViewCtrl.h"
#include "math/mMathFn.h"
#include "shapeBaseTestSupport.h"

namespace
{
using gameTest::TestGameData;
using gameTest::TestShape;

class SceneViewCtrlTest : public shapeBaseTest::ShapeBaseTest
{
protected:
   /// The view's query, and whether the view found a camera.
   bool query(CameraQueryRecord* record)
   {
      EXPECT_TRUE(view.processCameraQuery(record)) << "a query always answers";
      return view.hasCamera();
   }

   GuiSceneViewCtrl view;
};

TEST_F(SceneViewCtrlTest, WithoutAGameItHasNoCamera)
{
   CameraQueryRecord record;
   record.cameraTransform.setPosition({1, 2, 3});
   EXPECT_FALSE(query(&record));
   EXPECT_EQ(record.cameraTransform.getPosition().len(), 0.0f) << "a camera at the origin";
   EXPECT_FLOAT_EQ(record.nearDistance, GuiSceneViewCtrl::NearDistance);
   EXPECT_GT(record.farDistance, record.nearDistance);
   EXPECT_FLOAT_EQ(record.fieldOfView, mDegToRad(GuiSceneViewCtrl::DefaultFov));
}

TEST_F(SceneViewCtrlTest, OnALocalGameItLooksFromTheControlObjectsEye)
{
   TestGameData* data = stageData();
   data->cameraDefaultFov = 50;
   TestShape* stage = makeShapeOn(data, {2, 0, 0});
   ASSERT_TRUE(connect());
   server->setControlObject(stage);
   server->activateGhosting();
   frames(20);
   ASSERT_NE(client->getControlObject(), nullptr) << "the ghost of the control object";

   CameraQueryRecord record;
   ASSERT_TRUE(query(&record));
   // The stage's eye node is 0 -4 1.5 from its origin; the eye looks along +y.
   const Point3F eye = record.cameraTransform.getPosition();
   EXPECT_NEAR((eye - Point3F{2, -4, 1.5f}).len(), 0, 1e-4f);
   EXPECT_NEAR(record.cameraTransform.getColumn3(1).y, 1, 1e-5f);
   // The view zooms the game's field of view (90 at the start) onto the camera.
   EXPECT_FLOAT_EQ(record.fieldOfView, mDegToRad(90));
   EXPECT_EQ(client->getControlObject()->getCameraFov(), 90.0f);
   EXPECT_EQ(record.viewObject, client->getControlObject());

   // A camera object riding the stage looks from its own eye, or from the
   // stage's when the stage uses the eye point.
   TestShape* rider = makeShapeOn(stageData(), {0, 9, 0});
   stage->mountObject(rider, 0);
   server->setCameraObject(rider);
   frames(20);
   ASSERT_TRUE(query(&record));
   EXPECT_GT((record.cameraTransform.getPosition() - eye).len(), 0.5f) << "the rider's own eye";
   EXPECT_FLOAT_EQ(record.fieldOfView, mDegToRad(64)) << "a new camera brings its own fov";
   data->useEyePoint = true;
   ASSERT_TRUE(query(&record));
   EXPECT_NEAR((record.cameraTransform.getPosition() - eye).len(), 0, 1e-4f) << "the stage's eye";
}
} // namespace
