// Triangle meshes from shape collision details: which details and meshes are
// taken, the material table, the winding, the guards on damaged primitives,
// re-posing, recolouring, drawing, and ray casts and contacts against them.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "collision/odeTriMesh.h"
#include "dgl/glRecorder.h"
#include "odeTestSupport.h"
#include "shapeFixtures.h"
#include "ts/tsShapeInstance.h"

using namespace odeTest;
using sceneTest::BoxObject;
using sceneTest::p3;

namespace
{
/// The collision fixture read back, with an instance and an owner.
struct CollisionFixture
{
   std::unique_ptr<TSShape> shape;
   std::unique_ptr<TSShapeInstance> instance;
   BoxObject owner;

   explicit CollisionFixture(const std::function<void(TSShape&)>& damage = {})
   {
      shape.reset(shapeFixtures::readShape(shapeWriter::writeShape(shapeFixtures::collisionShape())));
      EXPECT_NE(shape, nullptr);
      if (shape && damage)
         damage(*shape);
      instance = std::make_unique<TSShapeInstance>(shape.get(), false);
   }
   /// The shape's mesh of an object, by its name.
   TSMesh& meshOf(const char* objectName)
   {
      const S32 object = shape->findObject(shape->findName(objectName));
      return *shape->meshes[shape->objects[object].startMeshIndex];
   }
};

std::vector<U32> primitiveBits(const OdeTriMesh& mesh)
{
   std::vector<U32> bits;
   for (const OdeTriMesh::Node& node : mesh.getNodes())
      for (const OdeTriMesh::Mesh& record : node.meshes)
         for (const OdeTriMesh::Primitive& primitive : record.primitives)
            bits.push_back(U32(dGeomGetCategoryBits(primitive.geom)));
   return bits;
}
} // namespace

TEST(OdeTriMesh, BuildsCollisionDetailsWithTheirMaterials)
{
   CollisionFixture f;
   OdeTriMesh mesh;
   mesh.buildFromShape(&f.owner, f.instance.get(), true, true);

   // "Collision-1" is a collision detail, "col-1" is not: floor, mixed, pillar.
   ASSERT_EQ(mesh.getNodes().size(), 3u);
   EXPECT_EQ(mesh.getNodes()[0].objectIndex, 0u);
   EXPECT_EQ(mesh.getNodes()[2].objectIndex, 2u);
   // A mesh with one strip contributes nothing, though its other primitive is a list.
   EXPECT_TRUE(mesh.getNodes()[1].meshes.empty());

   struct Expected
   {
      U32 bits;
      U8 color[3];
   };
   const Expected expected[] = {
      {0x202, {75, 75, 75}},    // Rough_Concrete_Terrain
      {0x8, {0, 128, 0}},       // WoodenGrassMat: grass comes before wood
      {0x1, {128, 128, 128}},   // stone
      {0x101, {128, 128, 128}}, // stone_decal
   };
   std::vector<const OdeTriMesh::Primitive*> primitives;
   for (const OdeTriMesh::Node& node : mesh.getNodes())
      for (const OdeTriMesh::Mesh& record : node.meshes)
         for (const OdeTriMesh::Primitive& primitive : record.primitives)
            primitives.push_back(&primitive);
   ASSERT_EQ(primitives.size(), 4u);
   for (size_t i = 0; i < 4; i++)
   {
      SCOPED_TRACE(i);
      EXPECT_EQ(U32(dGeomGetCategoryBits(primitives[i]->geom)), expected[i].bits);
      EXPECT_EQ(dGeomGetCollideBits(primitives[i]->geom), 0u);
      EXPECT_EQ(dGeomGetData(primitives[i]->geom), &f.owner);
      for (U32 c = 0; c < 3; c++)
         EXPECT_EQ(primitives[i]->color[c], expected[i].color[c]);
   }
   EXPECT_EQ(mesh.getCategoryBits(), 0x202u | 0x8 | 0x1 | 0x101);
   // The set's space carries the same bits and is filed by them.
   EXPECT_EQ(U32(dGeomGetCategoryBits(dGeomID(mesh.getSpace()))), mesh.getCategoryBits());
   EXPECT_EQ(spaceOf(dGeomID(mesh.getSpace())), OdeSpace::HardCollidees);

   // Winding reversed: (0, 2, 1), (0, 3, 2) become (0, 1, 2), (0, 2, 3).
   const OdeTriMesh::Mesh& floor = mesh.getNodes()[0].meshes[0];
   ASSERT_EQ(floor.indexCount, 6u);
   EXPECT_EQ(std::vector<U32>(floor.indices.get(), floor.indices.get() + 6), (std::vector<U32>{0, 1, 2, 0, 2, 3}));

   mesh.release();
   EXPECT_EQ(mesh.getSpace(), nullptr);
   EXPECT_TRUE(mesh.getNodes().empty());
   EXPECT_EQ(dSpaceGetNumGeoms(odeGetSpace(OdeSpace::HardCollidees)), 0);
}

TEST(OdeTriMesh, WithoutMaterialsEveryPrimitiveTakesTheOwnersMask)
{
   CollisionFixture f;
   f.owner.setCategoryBits(0x20000);
   OdeTriMesh mesh;
   mesh.buildFromShape(&f.owner, f.instance.get(), false, false);
   EXPECT_EQ(primitiveBits(mesh), (std::vector<U32>{0x20000, 0x20000, 0x20000, 0x20000}));
   EXPECT_EQ(mesh.getCategoryBits(), 0x20000u);
   EXPECT_EQ(spaceOf(dGeomID(mesh.getSpace())), OdeSpace::Contexts);

   f.owner.setCategoryBits(0x2);
   mesh.applyCategoryBits();
   EXPECT_EQ(primitiveBits(mesh), (std::vector<U32>{0x2, 0x2, 0x2, 0x2}));

   // Without the kept instance a move is not followed.
   const Point3F before{F32(dGeomGetPosition(mesh.getNodes()[0].meshes[0].primitives[0].geom)[2]), 0, 0};
   f.owner.setTransform(sceneTest::translation({0, 0, 4}));
   mesh.updateGeomTransforms();
   EXPECT_EQ(F32(dGeomGetPosition(mesh.getNodes()[0].meshes[0].primitives[0].geom)[2]), before.x);
}

TEST(OdeTriMesh, KeptInstancesFollowTheOwner)
{
   CollisionFixture f;
   f.owner.setTransform(sceneTest::translation({1, 2, 3}));
   OdeTriMesh mesh;
   mesh.buildFromShape(&f.owner, f.instance.get(), true, true);
   const dGeomID geom = mesh.getNodes()[0].meshes[0].primitives[0].geom;
   EXPECT_EQ(dGeomGetPosition(geom)[2], 3);
   f.owner.setTransform(sceneTest::translation({1, 2, -4}));
   // Materials keep their bits whatever the owner's mask.
   f.owner.setCategoryBits(0x40000);
   mesh.applyCategoryBits();
   mesh.updateGeomTransforms();
   EXPECT_EQ(dGeomGetPosition(geom)[2], -4);
   EXPECT_EQ(mesh.getNodes()[0].transform.getPosition(), p3(1, 2, -4));
   EXPECT_EQ(U32(dGeomGetCategoryBits(geom)), 0x202u);
}

// The shape reader already refuses most of these; the mesh builder checks
// them again, as the library would read outside its arrays.
TEST(OdeTriMesh, DamagedPrimitivesAreLeftOut)
{
   struct Case
   {
      const char* name;
      std::function<void(TSShape&, TSMesh&)> damage;
      size_t pillarPrimitives; // of 2
   };
   const Case cases[] = {
      {"intact", [](TSShape&, TSMesh&) {}, 2},
      {"count not a multiple of 3", [](TSShape&, TSMesh& m) { m.primitives[0].indexCount = 2; }, 1},
      {"start before the list", [](TSShape&, TSMesh& m) { m.primitives[0].firstIndex = -3; }, 1},
      {"runs past the list", [](TSShape&, TSMesh& m) { m.primitives[1].firstIndex = 6; }, 1},
      {"no indices", [](TSShape&, TSMesh& m) { m.primitives[1].indexCount = 0; }, 1},
      {"index past the vertices", [](TSShape&, TSMesh& m) { m.indices[4] = 4; }, 1},
      {"material past the list", [](TSShape&, TSMesh& m) { m.primitives[0].materialWord = 4; }, 1},
      {"without a material list", [](TSShape& s, TSMesh&) { s.materialList = nullptr; }, 0},
   };
   for (const Case& c : cases)
   {
      SCOPED_TRACE(c.name);
      TSMaterialList* kept = nullptr;
      CollisionFixture f([&](TSShape& shape) {
         kept = shape.materialList;
         c.damage(shape, *shape.meshes[shape.objects[2].startMeshIndex]);
      });
      OdeTriMesh mesh;
      mesh.buildFromShape(&f.owner, f.instance.get(), false, true);
      ASSERT_EQ(mesh.getNodes().size(), 3u);
      const auto& meshes = mesh.getNodes()[2].meshes;
      EXPECT_EQ(meshes.empty() ? 0 : meshes[0].primitives.size(), c.pillarPrimitives);
      mesh.release();
      f.shape->materialList = kept;
   }
}

TEST(OdeTriMesh, NothingToBuildStillFilesAnEmptySet)
{
   shapeWriter::ShapeDesc desc = shapeFixtures::collisionShape();
   desc.details.resize(0);
   desc.addDetail("detail0", 4, 0, 1);
   std::unique_ptr<TSShape> shape(shapeFixtures::readShape(shapeWriter::writeShape(desc)));
   ASSERT_NE(shape, nullptr);
   TSShapeInstance instance(shape.get(), false);
   BoxObject owner;
   OdeTriMesh mesh;
   mesh.buildFromShape(&owner, &instance, true, true);
   EXPECT_TRUE(mesh.getNodes().empty());
   EXPECT_EQ(mesh.getCategoryBits(), 0u);
   EXPECT_EQ(spaceOf(dGeomID(mesh.getSpace())), OdeSpace::Ignored);

   mesh.buildFromShape(&owner, nullptr, true, true);
   EXPECT_EQ(mesh.getSpace(), nullptr);
   EXPECT_EQ(dSpaceGetNumGeoms(odeGetSpace(OdeSpace::Ignored)), 0);
}

TEST(OdeTriMesh, DrawsEachPrimitiveFilledInItsColourThenOutlined)
{
   CollisionFixture f;
   OdeTriMesh mesh;
   mesh.buildFromShape(&f.owner, f.instance.get(), true, true);
   ScopedGLRecorder recorder;
   mesh.render({1, 1, 1, 1}, true, {0, 0, 1, 1});
   // Four primitives of one triangle, each drawn twice.
   EXPECT_EQ(GLRecorder::count("glBegin"), 8u);
   EXPECT_EQ(GLRecorder::count("glVertex3fv"), 24u);
   const std::vector<GLCall> colours = GLRecorder::callsTo("glColor3f");
   ASSERT_GE(colours.size(), 2u);
   EXPECT_NEAR(colours[0].floatArg(0), 75 / 255.0f, 1e-6); // concrete
   EXPECT_EQ(colours[1].floatArg(0), 1);                     // the line colour
   // The first vertex drawn is the stored triangle's first corner (-5, -5, 0).
   EXPECT_EQ(GLRecorder::callsTo("glVertex3fv")[0].floats(), (std::vector<F32>{-5, -5, 0}));
   EXPECT_EQ(GLRecorder::count("glPushMatrix"), 3u);
   EXPECT_EQ(GLRecorder::count("glPopAttrib"), 1u);

   GLRecorder::clear();
   mesh.render({1, 1, 1, 1}, false, {0, 0, 1, 1});
   EXPECT_EQ(GLRecorder::count("glBegin"), 4u);
}

TEST(OdeTriMesh, OneGeomIsDrawnInItsOwnFrame)
{
   CollisionFixture f;
   OdeTriMesh mesh;
   // The owner moved: the geoms' library triangles are placed there, the drawing is not.
   Matrix4F moved;
   moved.setPosition({3, 4, 5});
   f.owner.setTransform(moved);
   mesh.buildFromShape(&f.owner, f.instance.get(), true, true);
   const dGeomID geom = mesh.getNodes()[0].meshes[0].primitives[0].geom;
   ASSERT_EQ(dGeomTriMeshGetTriangleCount(geom), 1);
   dVector3 a, b, c;
   dGeomTriMeshGetTriangle(geom, 0, &a, &b, &c);
   ScopedGLRecorder recorder;
   odeRenderTriMesh(geom, {1, 1, 1, 1}, true, {0, 1, 0, 1});
   // Filled, then outlined: one triangle twice.
   EXPECT_EQ(GLRecorder::count("glBegin"), 2u);
   const std::vector<GLCall> vertices = GLRecorder::callsTo("glVertex3f");
   ASSERT_EQ(vertices.size(), 6u);
   const dReal* position = dGeomGetPosition(geom);
   EXPECT_NEAR(vertices[0].floatArg(0) + position[0], a[0], 1e-4);
   EXPECT_NEAR(vertices[0].floatArg(1) + position[1], a[1], 1e-4);
   EXPECT_NEAR(vertices[0].floatArg(2) + position[2], a[2], 1e-4);
   // Through odeRenderGeom the geom's pose is pushed first; other classes draw no triangles.
   GLRecorder::clear();
   odeRenderGeom(geom, false, {1, 1, 1, 1}, false, {0, 0, 0, 1});
   EXPECT_EQ(GLRecorder::count("glVertex3f"), 3u);
   EXPECT_EQ(GLRecorder::count("glMultMatrixf"), 1u);
   GLRecorder::clear();
   dGeomID sphere = dCreateSphere(nullptr, 1);
   odeRenderTriMesh(sphere, {1, 1, 1, 1}, true, {0, 0, 0, 1});
   EXPECT_EQ(GLRecorder::count("glBegin"), 0u);
   dGeomDestroy(sphere);
}

// ---- the meshes in the world ------------------------------------------------------------------------

TEST_F(OdeSceneTest, RayCastsAndGroundPlacementFindTheMeshes)
{
   CollisionFixture f;
   f.owner.setTransform(sceneTest::translation({0, 0, 1}));
   OdeTriMesh mesh;
   mesh.buildFromShape(&f.owner, f.instance.get(), true, true);

   struct Case
   {
      Point3F start, end;
      U32 bits;
      F32 z;
   };
   const Case cases[] = {
      {{3, -3, 5}, {3, -3, -5}, 0x202, 1}, // the concrete triangle, from above
      {{-3, 3, 5}, {-3, 3, -5}, 0x8, 1},   // the grass one
      {{-3, 3, -5}, {-3, 3, 5}, 0x8, 1},   // from below
   };
   for (const Case& c : cases)
   {
      RayInfo info;
      ASSERT_TRUE(odeRayCast(&info, &c.start, &c.end, 0x2ff));
      EXPECT_EQ(info.categoryBits, c.bits);
      EXPECT_EQ(info.object, &f.owner);
      EXPECT_NEAR(info.point.z, c.z, 1e-5);
   }
   RayInfo info;
   const Point3F start{3, -3, 5}, end{3, -3, -5};
   EXPECT_FALSE(odeRayCast(&info, &start, &end, 0x8)) << "the concrete face does not meet the grass mask";

   BoxObject* mover = placeWithBits({0, 0, 10}, {-1, -1, 0}, {1, 1, 2}, 0);
   simTest::callMethod(mover, "setTransformOnGround", {"2 -3 3"});
   EXPECT_NEAR(mover->getPosition().z, 1, 1e-5);
   EXPECT_NEAR(mover->getPosition().x, 2, 1e-5);
   mover->deleteObject();
}

// A mesh set is a space of its own inside a collision space: its contacts
// are made once, not once for the expanded space and again for the pair.
TEST_F(OdeSceneTest, ContactsWithAMeshSetAreMadeOnce)
{
   CollisionFixture f;
   OdeTriMesh mesh;
   mesh.buildFromShape(&f.owner, f.instance.get(), true, true);

   struct Probe : BoxObject
   {
      size_t contacts = 0;
      bool onPhysicsContact(dContact*, dGeomID, bool) override
      {
         contacts++;
         return true;
      }
   };
   Probe* probe = new Probe;
   probe->setObjBox({{-1, -1, -0.5f}, {1, 1, 0.5f}});
   probe->setTransform(sceneTest::translation({0.5f, -0.5f, 0.25f}));
   probe->setCollideBits(0x2ff);
   ASSERT_TRUE(probe->registerObject());
   probe->addToScene();
   odeRegisterPhysicsObject(probe);

   size_t direct = 0;
   for (const OdeTriMesh::Node& node : mesh.getNodes())
      for (const OdeTriMesh::Mesh& record : node.meshes)
         for (const OdeTriMesh::Primitive& primitive : record.primitives)
         {
            dContactGeom contacts[OdeMaxContactsPerPair];
            direct += size_t(dCollide(probe->getPhysicsGeom(), primitive.geom, OdeMaxContactsPerPair, contacts,
                                      sizeof(dContactGeom)));
         }
   ASSERT_GT(direct, 0u);
   odeStepWorld(1.0f); // drains the accumulator; the next update is one step
   probe->contacts = 0;
   odeStepWorld(0.02f);
   EXPECT_EQ(probe->contacts, direct);
   probe->deleteObject();
}
