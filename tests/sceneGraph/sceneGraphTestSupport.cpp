/*
 * Builds the scene that the scene graph tests render and records what the renderer asks of each
 * object. A placed object joins the scene and is kept by the fixture, which deletes it in
 * teardown. Preparing an object queues one image per spec, and drawing an image logs the object's
 * name with the image's index. All entries go into one shared log, cleared at each setup, which
 * the tests read back by prefix.
 */
#include "sceneGraphTestSupport.h"

#include "dgl/glRecorder.h"
#include "dgl/glState.h"
#include "support/testSupport.h"

namespace sceneGraphTest
{
std::vector<std::string>& sceneLog()
{
   // Built on the first call, so the order in which static objects are set up across files does
   // not matter.
   static std::vector<std::string> log;
   return log;
}

LoggingObject::LoggingObject(const std::string& objectName, const Point3F& position, F32 half, bool server)
   : name(objectName)
{
   mTypeMask = 0x1;
   mPhysicsEnabled = false;
   if (!server)
      mNetFlags = IsGhost;
   mObjBox = {{-half, -half, -half}, {half, half, half}};
   Matrix4F placement;
   placement.setPosition(position);
   setTransform(placement);
}

LoggingObject::~LoggingObject() { removeFromScene(); }

bool LoggingObject::prepRenderImage(SceneState* state, U32 stateKey, U32, bool)
{
   // Logged before the repeat check, so a second call with the same state and key still shows in
   // the log although it queues nothing.
   sceneLog().push_back("prep " + name);
   if (mLastState == state && mLastStateKey == stateKey)
      return false;
   mLastState = state;
   mLastStateKey = stateKey;
   if (!state->isObjectRendered(this))
      return false;
   for (size_t i = 0; i < images.size(); ++i)
   {
      SceneRenderImage* image = new SceneRenderImage;
      image->obj = this;
      image->isTranslucent = images[i].translucent;
      image->sortType = images[i].sortType;
      image->priority = images[i].priority;
      image->textureSortKey = images[i].textureKey;
      // The index comes back in renderObject: the second image of object A logs "draw A.1".
      image->ownerValue = S32(i);
      state->setImageDistance(this, image);
      state->insertRenderImage(image);
   }
   return false;
}

void LoggingObject::renderObject(SceneState*, SceneRenderImage* image)
{
   sceneLog().push_back("draw " + name + "." + std::to_string(image->ownerValue));
   if (!drawQuad)
      return;
   const Box3F& box = getWorldBox();
   GL::Color4f(1, 1, 1, 1);
   GL::Begin(GL_QUADS);
   GL::Vertex3f(box.min.x, box.min.y, box.min.z);
   GL::Vertex3f(box.max.x, box.min.y, box.min.z);
   GL::Vertex3f(box.max.x, box.min.y, box.max.z);
   GL::Vertex3f(box.min.x, box.min.y, box.max.z);
   GL::End();
}

void LoggingObject::addShadowRenderImage(SceneState*, ManagedLight*) { sceneLog().push_back("shadow " + name); }

void SceneGraphFixture::SetUpTestSuite() { testSupport::startConsole(); }

void SceneGraphFixture::SetUp()
{
   sceneLog().clear();
   if (useRecorder)
      GLRecorder::install();
   createSceneGraphs();
   loadCamera();
}

void SceneGraphFixture::TearDown()
{
   // The objects go before the scene graphs, because each destructor still takes its object out of
   // the scene.
   for (LoggingObject* object : objects)
      delete object;
   objects.clear();
   destroySceneGraphs();
   GLState::setMatrixMode(GL_PROJECTION);
   GLState::loadIdentity();
   GLState::setMatrixMode(GL_MODELVIEW);
   GLState::loadMatrix(Matrix4F(), true);
   GLState::loadIdentity();
   // The recorder goes last, so the matrix resets above still run against it.
   if (useRecorder)
      GLRecorder::restore();
}

void SceneGraphFixture::loadCamera(const Matrix4F& worldToEye)
{
   GLState::setViewport({{0, 0}, {800, 600}});
   GLState::setMatrixMode(GL_PROJECTION);
   GLState::loadIdentity();
   // Half width 1 at near distance 1 is 45 degrees to each side, 90 in all; 1 to 0.75 matches the
   // 800 by 600 viewport.
   GLState::setProjection(-1, 1, -0.75f, 0.75f, 1, 5000, false);
   GLState::setMatrixMode(GL_MODELVIEW);
   GLState::loadMatrix(worldToEye, true);
}

LoggingObject* SceneGraphFixture::place(const std::string& name, const Point3F& position, F32 half, bool server)
{
   LoggingObject* object = new LoggingObject(name, position, half, server);
   object->addToScene();
   objects.push_back(object);
   return object;
}

std::vector<std::string> SceneGraphFixture::logged(const std::string& prefix)
{
   std::vector<std::string> out;
   for (const std::string& entry : sceneLog())
      if (entry.compare(0, prefix.size(), prefix) == 0)
         out.push_back(entry.substr(prefix.size()));
   return out;
}
} // namespace sceneGraphTest
