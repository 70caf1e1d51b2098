// Scene graph tests: a scene object whose prepRenderImage and renderObject
// log what they are asked, and a fixture with both scene graphs and a camera
// at the origin looking along +y.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sceneGraph/sceneGraph.h"
#include "sim/sceneObject.h"

namespace sceneGraphTest
{
/// One image a LoggingObject queues when it is prepared.
struct ImageSpec
{
   bool translucent = false;
   S32 sortType = SceneRenderImage::ImageOpaque;
   S32 priority = 0;
   S32 textureKey = 0;
};

/// The shared log: "prep <name>", "draw <name>.<image>", "shadow <name>".
std::vector<std::string>& sceneLog();

class LoggingObject : public SceneObject
{
public:
   /// A box of half size `half` at position; a client ghost unless server.
   LoggingObject(const std::string& name, const Point3F& position, F32 half = 1.0f, bool server = false);
   ~LoggingObject() override;

   bool prepRenderImage(SceneState* state, U32 stateKey, U32 zone, bool modifyBase) override;
   void renderObject(SceneState* state, SceneRenderImage* image) override;
   void addShadowRenderImage(SceneState* state, ManagedLight* light) override;

   void setNetFlags(U32 flags) { mNetFlags |= flags; }
   void setCategory(U32 bits) { mCategoryBits = bits; }

   std::string name;
   std::vector<ImageSpec> images;
   /// Draws a quad of this colour when set (for the display test).
   bool drawQuad = false;
};

/// Both scene graphs, the recording GL table unless real GL is wanted, and
/// a camera at the origin looking along +y with a 90 degree frustum.
class SceneGraphFixture : public ::testing::Test
{
protected:
   static void SetUpTestSuite();
   void SetUp() override;
   void TearDown() override;

   /// Loads the camera (world to eye) and the projection into the GL state.
   static void loadCamera(const Matrix4F& worldToEye = Matrix4F());
   LoggingObject* place(const std::string& name, const Point3F& position, F32 half = 1.0f, bool server = false);
   /// The log entries that start with prefix, prefix removed.
   static std::vector<std::string> logged(const std::string& prefix);

   bool useRecorder = true;
   std::vector<LoggingObject*> objects;
};
} // namespace sceneGraphTest
