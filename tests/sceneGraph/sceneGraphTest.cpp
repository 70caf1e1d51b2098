// The scene graph over the recording GL table: zone bookkeeping with the
// root, fog parameters, the traversal's culling, the drawing order of render
// images, shadow images and scoping.
#include <algorithm>
#include <set>

#include "dgl/glRecorder.h"
#include "dgl/glState.h"
#include "sceneGraphTestSupport.h"
#include "support/testSupport.h"

using namespace sceneGraphTest;

namespace
{
// Places logging objects in the client and server graphs, runs one operation and compares the log,
// the zone lists or the counters with values worked out by hand. An object's zone membership is a
// reference taken from the graph's pool and linked into two lists, one per object and one per
// zone; zonesOf walks the first and membersOfZone0 the second. Rendering writes "prep", "draw" and
// "shadow" entries to a log, which logged filters by prefix.
class SceneGraphTest : public SceneGraphFixture
{
protected:
   static std::vector<S32> zonesOf(const SceneObject* object)
   {
      std::vector<S32> zones;
      for (const SceneZoneRef* ref = object->mZoneRefHead; ref; ref = ref->nextInObj)
         zones.push_back(ref->zone);
      return zones;
   }
   static U32 membersOfZone0(SceneGraph* graph)
   {
      U32 count = 0;
      for (SceneZoneRef* ref = graph->getZoneRecord(0)->first(); ref; ref = ref->nextInZone)
         ++count;
      return count;
   }
};

TEST_F(SceneGraphTest, WithOnlyTheRootEveryObjectLiesInZoneZero)
{
   // Read before placing anything, so the checks count only the references these objects take.
   const U32 freeAtStart = gClientSceneGraph->getFreeZoneRefCount();
   struct Case
   {
      const char* name;
      Point3F position;
      F32 half;
   } cases[] = {{"origin", {0, 0, 0}, 1}, {"far", {4000, -4000, 300}, 1}, {"huge", {0, 0, 0}, 900}};
   for (const Case& c : cases)
      place(c.name, c.position, c.half);

   for (LoggingObject* object : objects)
   {
      EXPECT_EQ(zonesOf(object), std::vector<S32>{0}) << object->name;
      EXPECT_EQ(object->getZoneRefCount(), 1u);
   }
   // Only the three placed objects are members; the root manages zone 0 without being listed in
   // it.
   EXPECT_EQ(membersOfZone0(gClientSceneGraph), 3u);
   EXPECT_EQ(gClientSceneGraph->getFreeZoneRefCount(), freeAtStart - 3);
   EXPECT_EQ(gClientSceneGraph->getZoneCount(), 1u);
   EXPECT_EQ(gClientSceneRoot->mManagingZoneFirst, 0);
   EXPECT_EQ(gServerSceneGraph->getZoneCount(), 1u) << "each graph numbers its own zones";

   // The second point lies far outside the placed objects, yet the root still answers for it.
   for (const Point3F& point : {Point3F{0, 0, 0}, Point3F{1e6f, -1e6f, 5}})
   {
      SceneObject* manager = nullptr;
      // Starts at a value that is no valid zone here, so the check shows that the call wrote its
      // result.
      U32 zone = 99;
      gClientSceneGraph->findZoneContaining(point, manager, zone);
      EXPECT_EQ(manager, gClientSceneRoot);
      EXPECT_EQ(zone, 0u);
   }

   // Moving re-zones through the pool; leaving returns the references.
   Matrix4F moved;
   moved.setPosition({50, 60, 70});
   objects[0]->setTransform(moved);
   EXPECT_EQ(zonesOf(objects[0]), std::vector<S32>{0});
   // The old reference goes back as the new one is taken, so a move leaves the number of free
   // references unchanged.
   EXPECT_EQ(gClientSceneGraph->getFreeZoneRefCount(), freeAtStart - 3);
   objects[1]->removeFromScene();
   EXPECT_TRUE(zonesOf(objects[1]).empty());
   EXPECT_EQ(membersOfZone0(gClientSceneGraph), 2u);
   // One of the three references has come back to the pool.
   EXPECT_EQ(gClientSceneGraph->getFreeZoneRefCount(), freeAtStart - 2);
   EXPECT_EQ(gClientSceneGraph->getZoneRefBlockCount(), 1u);
}

TEST_F(SceneGraphTest, ThePoolGrowsByBlocksWhenItRunsOut)
{
   const U32 freeAtStart = gClientSceneGraph->getFreeZoneRefCount();
   // One object more than there are free references, each needing one, so the last forces a second
   // block. That block then has all but one reference free.
   for (U32 i = 0; i < freeAtStart + 1; ++i)
      place("o", {F32(i % 100), F32(i / 100), 0}, 0.1f);
   EXPECT_EQ(gClientSceneGraph->getZoneRefBlockCount(), 2u);
   EXPECT_EQ(gClientSceneGraph->getFreeZoneRefCount(), SceneGraph::ZoneRefBlockSize - 1);
}

TEST_F(SceneGraphTest, FogDefaultsAndVolumes)
{
   SceneGraph& graph = *gClientSceneGraph;
   EXPECT_EQ(graph.getFogDistance(), 250.0f);
   EXPECT_EQ(graph.getVisibleDistance(), 5000.0f);
   EXPECT_EQ(graph.getFogColor(), (ColorF{128, 128, 128, 1}));
   graph.setVisibleDistance(100);
   EXPECT_EQ(graph.getVisibleDistance(), 100.0f) << "a sky sets it";
   graph.setVisibleDistance(SceneGraph::DefaultVisibleDistance);

   FogVolume volumes[5];
   for (U32 i = 0; i < 5; ++i)
      volumes[i].maxHeight = F32(i + 1);
   // Five volumes are offered and the graph keeps the first three.
   graph.setFogVolumes(5, volumes);
   ASSERT_EQ(graph.getFogVolumeCount(), 3u);
   EXPECT_EQ(graph.getFogVolumes()[2].maxHeight, 3.0f);
   // A new call replaces the old volumes instead of adding to them: the only one left is the
   // fifth, with height 5.
   graph.setFogVolumes(1, volumes + 4);
   EXPECT_EQ(graph.getFogVolumeCount(), 1u);
   EXPECT_EQ(graph.getFogVolumes()[0].maxHeight, 5.0f);
}

TEST_F(SceneGraphTest, ShadowObjectsAreListedOncePerAdd)
{
   // Made by hand instead of with place, so the two explicit adds below are the only ones.
   LoggingObject* shadowed = new LoggingObject("s", {0, 10, 0});
   objects.push_back(shadowed);
   shadowed->setCategory(SceneGraph::ShadowObjectCategory);
   LoggingObject* plain = place("p", {0, 10, 0});
   gClientSceneGraph->addObjectToScene(shadowed);
   gClientSceneGraph->addObjectToScene(shadowed);
   // The list has one entry per add, not per object, and "p", which lacks the category, is not in
   // it.
   EXPECT_EQ(gClientSceneGraph->getShadowObjects().size(), 2u);
   // Each removal takes out a single entry, so the second add still shows.
   gClientSceneGraph->removeObjectFromScene(shadowed);
   EXPECT_EQ(gClientSceneGraph->getShadowObjects().size(), 1u);
   gClientSceneGraph->removeObjectFromScene(plain);
   gClientSceneGraph->removeObjectFromScene(plain); // no scene graph any more: nothing
   EXPECT_EQ(gClientSceneGraph->getShadowObjects().size(), 1u);
}

// An object is prepared when its box reaches into the view and its nearest point is closer than
// the visible distance. The limit itself is excluded: 4990 + 9 = 4999 passes, 4990 + 10 = 5000
// does not. For the left plane, the box at x -22..-20 and y 19..21 has a corner at (-20, 21),
// where 20 < 21, so it counts as in view.
TEST_F(SceneGraphTest, CullingByDistanceAndPlanes)
{
   // The camera looks along +y from the origin with |x| < y and |z| < 0.75 y
   // in view; the visible distance is 5000.
   struct Case
   {
      const char* name;
      Point3F position;
      Box3F box;
      bool prepared;
   } cases[] = {
      {"ahead", {0, 20, 0}, {{-1, -1, -1}, {1, 1, 1}}, true},
      {"nearestAt4999", {0, 4990, 0}, {{-1, 9, -1}, {1, 11, 1}}, true},
      {"nearestAt5000", {0, 4990, 0}, {{-1, 10, -1}, {1, 12, 1}}, false},
      {"behind", {0, -20, 0}, {{-1, -1, -1}, {1, 1, 1}}, false},
      {"leftOfView", {-40, 20, 0}, {{-1, -1, -1}, {1, 1, 1}}, false},
      {"crossingLeftPlane", {-21, 20, 0}, {{-1, -1, -1}, {1, 1, 1}}, true},
      {"aboveView", {0, 20, 30}, {{-1, -1, -1}, {1, 1, 1}}, false},
   };
   for (const Case& c : cases)
   {
      LoggingObject* object = new LoggingObject(c.name, c.position);
      object->setObjBox(c.box);
      // Sets the same transform again, so that the world bounds follow the new object box before
      // the object enters the scene.
      object->setTransform(object->getTransform());
      object->addToScene();
      objects.push_back(object);
   }
   gClientSceneGraph->renderScene(0xFFFFFFFF);
   const std::vector<std::string> prepared = logged("prep ");
   for (const Case& c : cases)
      EXPECT_EQ(std::count(prepared.begin(), prepared.end(), c.name), c.prepared ? 1 : 0) << c.name;

   // The type mask filters before anything else.
   sceneLog().clear();
   gClientSceneGraph->renderScene(0x2);
   EXPECT_TRUE(logged("prep ").empty());
}

// Images that are not translucent go to the opaque list, sorted by type and then by key.
// Translucent ones are split by type into the after-opaque, point-sorted and last lists. The
// number after the dot in a log entry is the image's index within its object.
TEST_F(SceneGraphTest, DrawingOrder)
{
   const S32 Opaque = SceneRenderImage::ImageOpaque, Point = SceneRenderImage::ImagePointSorted;
   const S32 Last = SceneRenderImage::ImageDrawLast, After = SceneRenderImage::ImageAfterOpaque;
   // near.1 has the draw-last type but is not translucent, so it stays in the opaque list and
   // merely sorts behind the ordinary opaque images.
   place("near", {0, 10, 0})->images = {{true, Point, 0, 0}, {false, Last, 0, 0}};
   place("far", {0, 40, 0})->images = {{true, Point, 0, 0}, {false, Opaque, 0, 7}};
   // Priority outweighs distance: mid.0 at y 25 is drawn before far.0 at y 40.
   place("mid", {0, 25, 0})->images = {{true, Point, 1, 0}, {true, After, 0, 0}, {false, Opaque, 0, -3}};
   // 99 is no known type; such a translucent image ends up in the last list.
   place("last", {0, 30, 0})->images = {{true, Last, 0, 0}, {true, 99, 0, 0}, {true, After, 0, 0}};

   gClientSceneGraph->renderScene(0xFFFFFFFF);
   // The after-opaque list keeps insertion order, which is the order of preparation.
   const std::vector<std::string> prepared = logged("prep ");
   // The order of preparation is not fixed, so it is read from the log and the expectation is
   // built to match.
   const bool midFirst = std::find(prepared.begin(), prepared.end(), "mid") <
                         std::find(prepared.begin(), prepared.end(), "last");
   const std::vector<std::string> afterOpaque =
      midFirst ? std::vector<std::string>{"mid.1", "last.2"} : std::vector<std::string>{"last.2", "mid.1"};
   std::vector<std::string> expected = {"mid.2", "far.1", "near.1"}; // opaque: type 2 by key (-3, 7), then type 5
   expected.insert(expected.end(), afterOpaque.begin(), afterOpaque.end());
   for (const char* entry : {"mid.0", "far.0", "near.0", // point-sorted: priority 1, then farther first
                             "last.0", "last.1"})        // last list, insertion order
      expected.push_back(entry);
   EXPECT_EQ(logged("draw "), expected);
}

TEST_F(SceneGraphTest, AnEmptySceneStillBracketsTheDrawing)
{
   GLRecorder::clear();
   const U32 depth = GLState::getStackDepth(GLState::ModelviewStack);
   gClientSceneGraph->renderScene(0xFFFFFFFF);
   EXPECT_TRUE(logged("draw ").empty());
   // Whatever the render pushes it must also pop, even with nothing to draw.
   EXPECT_EQ(GLState::getStackDepth(GLState::ModelviewStack), depth);
   EXPECT_EQ(gClientSceneGraph->getRenderState().getImages(SceneState::OpaqueList).size(), 0u);
}

// A shadow image is made for an object of the shadow category whose box meets the box of a
// visible, shadow-casting light. With its centre at y 25 and radius 5, the light seen covers y 20
// to 30. "touching" ends exactly at 20 and counts, "justShort" ends at 19.99 and does not.
TEST_F(SceneGraphTest, ShadowImagesForCastersInView)
{
   LoggingObject* inReach = new LoggingObject("inReach", {0, 20, 0});
   LoggingObject* outOfReach = new LoggingObject("outOfReach", {0, 60, 0});
   // The light's box starts at y 20: a box that ends there touches it, which counts.
   LoggingObject* touching = new LoggingObject("touching", {0, 19, 0});
   LoggingObject* justShort = new LoggingObject("justShort", {0, 18.99f, 0});
   for (LoggingObject* object : {inReach, outOfReach, touching, justShort})
   {
      object->setCategory(SceneGraph::ShadowObjectCategory);
      object->addToScene();
      objects.push_back(object);
   }
   ManagedLight seen, behind, notCaster;
   seen.position = {0, 25, 0};
   seen.radius = 5;
   seen.shadowCaster = true;
   // Lies behind the camera, so it is culled although it casts shadows.
   behind.position = {0, -100, 0};
   behind.radius = 5;
   behind.shadowCaster = true;
   // Sits right on inReach but leaves shadowCaster off, so it adds no shadow entry.
   notCaster.position = {0, 20, 0};
   LightManager& lights = gClientSceneGraph->getLightManager();
   for (ManagedLight* light : {&seen, &behind, &notCaster})
      lights.addLight(light);
   gClientSceneGraph->renderScene(0xFFFFFFFF);
   EXPECT_EQ(logged("shadow "), (std::vector<std::string>{"inReach", "touching"}));
   // These lights are locals and have to be unregistered before the test returns.
   for (ManagedLight* light : {&seen, &behind, &notCaster})
      lights.removeLight(light);
}

// Collects what recordScope is given, which as a free function has no fixture to write to. The
// list outlives a test, so it is cleared before use.
std::vector<NetObject*>& scoped()
{
   static std::vector<NetObject*> list;
   return list;
}
void recordScope(NetConnection*, NetObject* object) { scoped().push_back(object); }

// The reach is tested against the object's bounding sphere, not its centre: a half size of 2 gives
// a radius of 2·√3, about 3.46, and 101 - 3.46 = 97.54 lies within 100. Objects that are always in
// scope are skipped here, as are those that cannot be ghosted.
TEST_F(SceneGraphTest, ScopingMarksScopeableObjectsWithinReach)
{
   struct Case
   {
      const char* name;
      Point3F position;
      F32 half;
      U32 flags;
      bool inScope;
   } cases[] = {
      {"near", {10, 0, 0}, 1, NetObject::Ghostable, true},
      {"far", {200, 0, 0}, 1, NetObject::Ghostable, false},
      {"straddling", {101, 0, 0}, 2, NetObject::Ghostable, true}, // sphere radius ~3.46 reaches inside 100
      {"notGhostable", {10, 0, 0}, 1, 0, false},
      {"scopeAlways", {10, 0, 0}, 1, NetObject::Ghostable | NetObject::ScopeAlways, false},
   };
   for (const Case& c : cases)
      place(c.name, c.position, c.half, true)->setNetFlags(c.flags);

   scoped().clear();
   const SceneGraph::ScopeFunction saved = SceneGraph::scopeFunction;
   SceneGraph::scopeFunction = recordScope;
   gServerSceneGraph->scopeVisibleObjects({0, 0, 0}, 100, nullptr);
   SceneGraph::scopeFunction = saved;

   // place appends to objects in table order, so index i names the same object in both.
   for (size_t i = 0; i < std::size(cases); ++i)
      EXPECT_EQ(std::count(scoped().begin(), scoped().end(), objects[i]), cases[i].inScope ? 1 : 0) << cases[i].name;
   EXPECT_EQ(std::count(scoped().begin(), scoped().end(), gServerSceneRoot), 0) << "the root is not ghostable";
}
} // namespace
