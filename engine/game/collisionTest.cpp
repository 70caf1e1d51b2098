/*
 * Feeds a test box to the collision queries of the client container's objects and draws what they
 * gave back. collide() rebuilds the box, the sphere and the query volumes from the transform and
 * the settings, even when no test is on, and then hands the same lists to one object after another
 * to fill. render() works from what those lists hold at that moment. The set-up steps share mBox
 * and mSphere, so their order matters: the polytope and the clip planes need the box before
 * setSweep() stretches it, and the objects are queried with the stretched one.
 */
#include "game/collisionTest.h"

#include <algorithm>
#include <cmath>

#include "console/console.h"
#include "console/consoleTypes.h"
#include "dgl/glDispatch.h"
#include "sim/sceneObject.h"

CollisionTest::Settings CollisionTest::settings;
CollisionTest gCollisionTest;

namespace
{
struct SettingVariable
{
   const char* name;
   /// The type id's address: ids are handed out as the types are
   /// constructed, which may come after this table is made.
   const S32* type;
   void* address;
};

/// One table drives the variables' registration.
const SettingVariable SettingVariables[] = {
   {"Collision::boxSize", &TypeF32, &CollisionTest::settings.boxSize},
   {"Collision::testPolytope", &TypeBool, &CollisionTest::settings.testPolytope},
   {"Collision::testClippedPolyList", &TypeBool, &CollisionTest::settings.testClippedPolyList},
   {"Collision::testExtrudedPolyList", &TypeBool, &CollisionTest::settings.testExtrudedPolyList},
   {"Collision::testDepthSortList", &TypeBool, &CollisionTest::settings.testDepthSortList},
   {"Collision::depthSort", &TypeBool, &CollisionTest::settings.depthSort},
   {"Collision::depthRender", &TypeBool, &CollisionTest::settings.depthRender},
   {"Collision::renderAlways", &TypeBool, &CollisionTest::settings.renderAlways},
};

/// The box faces' outward normals, in clip-plane order, and whether each
/// touches the box's maximum corner (else its minimum).
struct BoxFace
{
   Point3F normal;
   bool atMax;
};
// For example, the second face has normal (0, 1, 0) and passes through box.max, where y is
// largest.
constexpr BoxFace BoxFaces[6] = {
   {{-1, 0, 0}, false}, {{0, 1, 0}, true}, {{1, 0, 0}, true}, {{0, -1, 0}, false}, {{0, 0, -1}, false}, {{0, 0, 1}, true},
};

/// The wire box: corner i has x = +1 when i & 4, y when i & 2, z when i & 1.
constexpr U32 WireFaces[6][4] = {{0, 2, 6, 4}, {0, 2, 3, 1}, {0, 1, 5, 4}, {3, 2, 6, 7}, {7, 6, 4, 5}, {3, 7, 5, 1}};
/// Each corner's colour: black, red, green, blue, yellow, magenta, cyan, white.
constexpr F32 CornerColors[8][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 0}, {1, 0, 1}, {0, 1, 1}, {1, 1, 1}};

F32 dot(const Point3F& a, const Point3F& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// The box must already hold a point, since a fresh one would keep its old corners;
// setDepthRegion() therefore starts with min and max on the same point.
void growBox(Box3F& box, const Point3F& p)
{
   box.min = {std::min(box.min.x, p.x), std::min(box.min.y, p.y), std::min(box.min.z, p.z)};
   box.max = {std::max(box.max.x, p.x), std::max(box.max.y, p.y), std::max(box.max.z, p.z)};
}

Point3F boxCentre(const Box3F& box) { return (box.min + box.max) * 0.5f; }

/// Gives up every working-list entry (each also leaves its convex's reference ring).
void emptyWorkingList(Convex& list)
{
   // The ring is empty when its head links to itself. The first entry is fetched anew each time,
   // so no link of a released entry is followed.
   while (list.mWorking.wLinkNext != &list.mWorking)
      WorkingListEntry::release(list.mWorking.wLinkNext);
}
} // namespace

CollisionTest::CollisionTest() = default;

void CollisionTest::registerVariables()
{
   // The type id is read through its address only now, so the console types must have been
   // constructed before this runs.
   for (const SettingVariable& variable : SettingVariables)
      Con::addVariable(variable.name, *variable.type, variable.address);
}

void CollisionTest::collide(const Matrix4F& transform)
{
   const F32 size = settings.boxSize;
   mBoxCentre = transform.getPosition();
   mBox.min = mBoxCentre - Point3F{size, size, size};
   mBox.max = mBoxCentre + Point3F{size, size, size};
   mSphere.center = mBoxCentre;
   mSphere.radius = 1.5f * size;

   const Matrix4F identity;
   // mBox is already in world coordinates, hence the identity matrix: the transform's rotation
   // does not turn the test box.
   mPolytope.buildBox(identity, mBox);
   emptyWorkingList(mWorkingList);
   // Must come before setSweep(), or the planes would enclose the swept box.
   setClipPlanes();
   setDepthRegion(transform);
   setSweep(transform);

   if (settings.anyTest())
   {
      // Moves only when a test runs, so with all tests off the wire box stays where the last tests
      // were made.
      mTestPosition = mBoxCentre;
      for (SceneObject* object = gClientContainer.getFirstObject(); object;
           object = gClientContainer.getNextObject(object))
         if (object->getType() != 0 && object->getCollisionCount() == 0)
            testObject(object);
      // Done once, after the last object has added its polygons.
      if (settings.testExtrudedPolyList)
         mExtrudedList.adjustCollisionTime();
   }
}

void CollisionTest::setClipPlanes()
{
   mClippedList.clear();
   // The planes of the previous box have to go before six new ones are added.
   mClippedList.mPlaneList.clear();
   mClippedList.mNormal = Point3F{};
   for (const BoxFace& face : BoxFaces)
   {
      const Point3F corner = face.atMax ? mBox.max : mBox.min;
      PlaneF plane;
      // With half size 2 about the origin, the +x face gets -2, so the centre evaluates to -2: the
      // inside is the negative side.
      plane.set(face.normal, -dot(face.normal, corner));
      mClippedList.addClipPlane(plane);
   }
}

void CollisionTest::setDepthRegion(const Matrix4F& transform)
{
   mDepthSortList.clear();
   Matrix4F view = transform;
   // The transform leads from the box's space to the world; the list needs the way back.
   view.invertGeneral();
   const Point3F extent{DepthExtentX, DepthExtentY, DepthExtentZ};
   mDepthSortList.set(view, extent);

   // The region the viewing box covers in the world: x and z about the
   // position, y from it forward.
   const Point3F origin = transform.getPosition();
   const Point3F x = transform.getColumn3(0) * (DepthExtentX * 0.5f);
   const Point3F y = transform.getColumn3(1) * DepthExtentY;
   const Point3F z = transform.getColumn3(2) * (DepthExtentZ * 0.5f);
   // This is corner 0 of the loop below, so the box starts on a real corner of the region.
   mDepthBox.min = mDepthBox.max = origin - x - z;
   for (U32 corner = 0; corner < 8; corner++)
      growBox(mDepthBox, origin + ((corner & 1) ? x : x * -1.0f) + ((corner & 2) ? y : Point3F{}) +
                            ((corner & 4) ? z : z * -1.0f));
   mDepthSphere.center = boxCentre(mDepthBox);
   // Half the diagonal, so the sphere encloses the whole box. Unturned, that is sqrt(25 + 400 +
   // 25) / 2, about 10.6.
   mDepthSphere.radius = (mDepthBox.max - mDepthBox.min).len() * 0.5f;
}

void CollisionTest::setSweep(const Matrix4F& transform)
{
   const Matrix4F identity;
   mPolyhedron.buildFromMatrixBox(identity, mBox);
   // A vector transform leaves out the translation, so this is a displacement and not a point.
   mSweep = transform.mulVector(Point3F{0, SweepLength, 0});
   mExtrudedList.extrude(mPolyhedron, mSweep);
   mExtrudedList.setVelocity(mSweep);
   mExtrudedList.setCollisionList(&mCollisionList);
   // Both corners must be moved from the unswept box. With half size 1 and a sweep of 3 along y,
   // the first call already raises max.y from 1 to 2; adding the sweep to that would give 5
   // instead of 4.
   const Box3F start = mBox;
   growBox(mBox, start.min + mSweep);
   growBox(mBox, start.max + mSweep);
   // The centre stays on the unswept box, so the radius takes the whole sweep: 3 + 3 = 6 for half
   // size 2.
   mSphere.radius += mSweep.len();
}

void CollisionTest::testObject(SceneObject* object)
{
   if (settings.testPolytope)
      if (Convex* convex = object->buildCollisionConvex(&mWorkingList, mBox, mSphere))
         if (const CollisionBspNode* tree = convex->getCollisionTree())
            mPolytope.carveByBsp(object, tree);
   if (settings.testClippedPolyList)
      object->buildPolyList(&mClippedList, mBox, mSphere);
   if (settings.testExtrudedPolyList)
      object->buildPolyList(&mExtrudedList, mBox, mSphere);
   if (settings.testDepthSortList)
      object->buildPolyList(&mDepthSortList, mDepthBox, mDepthSphere);
}

void CollisionTest::render()
{
   const bool always = settings.renderAlways;
   // Reset first, so a test that is not drawn this time leaves no old count behind.
   mRenderedPolyCount = mRenderedCollisionCount = 0;
   if ((settings.testPolytope || always) && mPolytope.mVertexList.size() > 1)
      mPolytope.render();
   if (settings.testClippedPolyList || always)
   {
      mClippedList.render();
      mRenderedPolyCount = mClippedList.mPolyList.size();
   }
   if (settings.testExtrudedPolyList || always)
   {
      mExtrudedList.render();
      // Depth testing is off on entry; it is turned on for the swept polyhedron alone and then put
      // back.
      GL::PushAttrib(GL_DEPTH_BUFFER_BIT | GL_ENABLE_BIT);
      GL::Enable(GL_DEPTH_TEST);
      mPolyhedron.renderSwept(mSweep, mCollisionList.t);
      GL::PopAttrib();
      mRenderedCollisionCount = mCollisionList.count;
   }
   if (settings.testDepthSortList || always)
   {
      // When the list is drawn only because of renderAlways, it stays unsorted.
      if (settings.depthSort && settings.testDepthSortList)
         mDepthSortList.sortPolys();
      // The flag is static and shared by all depth-sorted lists, so its former value is restored
      // after drawing.
      const bool depthWrites = DepthSortList::renderDepthWrites;
      DepthSortList::renderDepthWrites = settings.depthRender;
      mDepthSortList.render();
      DepthSortList::renderDepthWrites = depthWrites;
   }
   if (mRenderedPolyCount > 0 || mRenderedCollisionCount > 0 || always)
      renderWireBox();
}

void CollisionTest::renderWireBox() const
{
   const F32 size = settings.boxSize;
   GL::Disable(GL_CULL_FACE);
   for (const auto& face : WireFaces)
   {
      GL::Begin(GL_LINE_LOOP);
      for (U32 corner : face)
      {
         GL::Color3f(CornerColors[corner][0], CornerColors[corner][1], CornerColors[corner][2]);
         // Corner 6 (binary 110) at half size 2 lies at the test position plus (2, 2, -2).
         GL::Vertex3f(mTestPosition.x + ((corner & 4) ? size : -size), mTestPosition.y + ((corner & 2) ? size : -size),
                      mTestPosition.z + ((corner & 1) ? size : -size));
      }
      GL::End();
   }
}
