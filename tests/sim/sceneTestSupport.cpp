/*
 * Wraps each test's sim in the two scene graphs and supplies boxes for the server scene, giving
 * each its type, extent and transform before it is registered and filed.
 */
#include "sceneTestSupport.h"

namespace sceneTest
{
IMPLEMENT_CONOBJECT(BoxObject);

void SceneTest::SetUp()
{
   SimTest::SetUp();
   createSceneGraphs();
}

void SceneTest::TearDown()
{
   // The sim goes first, because BoxObject::onRemove still takes objects out of the scene.
   SimTest::TearDown();
   destroySceneGraphs();
}

Matrix4F translation(const Point3F& position)
{
   Matrix4F matrix;
   matrix.setPosition(position);
   return matrix;
}

BoxObject* SceneTest::place(const Point3F& position, const Point3F& min, const Point3F& max, U32 type)
{
   BoxObject* object = new BoxObject;
   object->setTypeMask(type);
   object->setObjBox({min, max});
   object->setTransform(translation(position));
   EXPECT_TRUE(object->registerObject());
   Sim::getRootGroup()->addObject(object);
   object->addToScene();
   return object;
}
} // namespace sceneTest
