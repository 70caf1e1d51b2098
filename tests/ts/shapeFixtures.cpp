/*
 * Builds shapes for the tests in code, as descriptions that the shape writer can turn into bytes.
 * The three shape functions add nodes first, because objects name them by index, then objects,
 * details and materials, and call finish near the end. SequenceBuilder works on a description
 * owned by the caller and appends keys to its shared pools, so the order of its calls decides
 * whose keys are whose. The two reading helpers go the other way, from description text or file
 * bytes.
 */
#include "shapeFixtures.h"

#include <fstream>
#include <sstream>

#include "shapeDescription.h"

using namespace shapeWriter;

namespace shapeFixtures
{
// The three influence lists run in parallel and are filled in vertex order: first the given
// entries for vertex 0, then one entry for each later vertex. Two given influences therefore make
// lists one longer than the vertex list. Weights are stored as given, not normalised.
MeshDesc skinMesh(const std::vector<std::pair<S32, F32>>& influences, S32 boneCount)
{
   MeshDesc m = makeBox({0.5f, 0.5f, 0.5f});
   m.type = TSMesh::MeshSkin;
   // Bone b is tied to node b, so the shape that takes this mesh needs at least boneCount nodes.
   for (S32 b = 0; b < boneCount; b++)
   {
      m.restTransforms.push_back(Matrix4F());
      m.boneNodes.push_back(b);
   }
   for (const auto& [bone, weight] : influences)
   {
      m.influenceVertices.push_back(0);
      m.influenceBones.push_back(bone);
      m.weights.push_back(weight);
   }
   // Every other vertex follows bone 0 fully.
   for (S32 v = 1; v < S32(m.verts.size()); v++)
   {
      m.influenceVertices.push_back(v);
      m.influenceBones.push_back(0);
      m.weights.push_back(1.0f);
   }
   return m;
}

// The version changes the content, not just the number stored: shaders come in from 28, and ground
// frames drop out at 22 and 23. prepareForVersion works on the completed description, so add new
// parts above finish.
ShapeDesc standardShape(S32 version)
{
   ShapeDesc d;
   d.version = version;
   d.radius = 2;
   d.tubeRadius = 1;
   d.bounds.min = {-1, -1, -1};
   d.bounds.max = {1, 1, 1};
   const S32 root = d.addNode("root", -1);
   const S32 arm = d.addNode("arm", root, {1, 0, 0});
   d.addNode("leg", root, {0, 0, -1});

   MeshDesc sphere = makeSphere(1, 4, 6, {}, 0);
   MeshDesc coarse = makeBox({1, 1, 1}, {}, 1);
   const S32 body = d.addObject("body", root, {sphere, coarse});
   // Vertex 0 hangs half on bone 0 (root) and half on bone 1 (arm), so it takes a blend of two
   // nodes.
   MeshDesc skin = skinMesh({{0, 0.5f}, {1, 0.5f}}, 2);
   d.addObject("skin", arm, {skin});
   MeshDesc sorted = makeCylinder(0.5f, 1, 6, {}, 0);
   sorted.type = TSMesh::MeshSorted;
   sorted.clusters.push_back({0, 1, {0, 0, 1}, 0, 1, -1});
   sorted.clusters.push_back({1, 3, {0, 0, 1}, 0, -1, -1});
   d.addObject("sorted", root, {sorted});
   MeshDesc collision = makeBox({1, 1, 1}, {}, TSMeshPrimitive::PrimNoMaterial);
   // The empty description fills the slot for object detail 0, which pushes the box to object
   // detail 1, the one "collision-1" asks for below.
   d.addObject("Col-1", root, {MeshDesc(), collision});
   // objects.back() is "Col-1" just as long as no object is added between these two lines.
   d.meshes[d.objects.back().startMeshIndex].type = 7; // no mesh at detail 0

   d.addDecal("scorch", body);

   // The arguments are name, size and object detail. "detail2" thus shows the sphere of "body",
   // and "detail1" its coarse box.
   d.addDetail("detail2", 2, 0);
   d.addDetail("detail1", 1, 1);
   d.addDetail("collision-1", -1, 1);

   MaterialDesc wood{"wood.png"};
   MaterialDesc glass{"glass"};
   // Glass keeps its default flags and gains one, while the IFL material below has its flags
   // replaced altogether.
   glass.flags |= TSMaterialList::MatTranslucent;
   MaterialDesc ifl{"flames.ifl"};
   ifl.flags = TSMaterialList::MatIflSlot;
   d.materials = {wood, glass, ifl};
   TSShape::IflMaterial flames;
   flames.nameIndex = d.name("flames.ifl");
   // This is the position of the IFL material in d.materials, so it must follow any reordering of
   // that list.
   flames.materialSlot = 2;
   d.iflMaterials.push_back(flames);
   if (version >= 28)
   {
      ShaderDesc toon;
      toon.params = {{"redColor", "float3", "1 0.5 0"}, {"useBlending", "bool", "TRUE"}};
      d.shaders.push_back(toon);
      d.materials[0].shader = 0;
   }

   TSShape::Sequence walk;
   walk.names[0] = d.name("walk");
   walk.nameCount = 1;
   walk.numKeyframes = 2;
   walk.duration = 1;
   walk.flags = TSShape::Sequence::Cyclic | TSShape::Sequence::MakePath;
   // The arm is both rotated and translated because versions before 22 need the same nodes in both
   // sets.
   walk.animatedRotations.set(arm);
   walk.animatedTranslations.set(arm);
   walk.baseRotation = 0;
   walk.baseTranslation = 0;
   QuaternionF turned;
   turned.fromAngleAxis(AngleAxisF{{0, 0, 1}, 1.0f});
   Quat16 q;
   q.setFromQuat(turned);
   // One animated node times two keyframes gives two entries in each pool. The bases of 0 above
   // hold because these are the first keys in the description.
   d.rotations = {Quat16(), q};
   d.translations = {{1, 0, 0}, {1, 0, 1}};
   walk.numGroundFrames = 2;
   d.groundTranslations = {{0, 0.5f, 0}, {0, 1, 0}};
   d.groundRotations = {Quat16(), Quat16()};
   // Count and pools are emptied together so that they still agree.
   if (version == 22 || version == 23)
   {
      walk.numGroundFrames = 0;
      d.groundTranslations.clear();
      d.groundRotations.clear();
   }
   walk.firstTrigger = 0;
   walk.numTriggers = 2;
   // The fields are on, invert, state and position: "step" switches state 1 on at 0.25, "lift" has
   // state 2 with on clear and invert set at 0.75.
   TSShape::Trigger step{1, 0, 1, 0.25f};
   TSShape::Trigger lift{0, 1, 2, 0.75f};
   d.triggers = {step, lift};
   d.sequences.push_back(walk);

   d.finish();
   std::string error;
   prepareForVersion(d, error); // before 23 the skin is stored apart
   return d;
}

namespace
{
/// A quad of two triangles in the plane z (clockwise seen from +z), the
/// first (corners 0, 2, 1) of material a, the second (0, 3, 2) of material b.
MeshDesc quad(F32 half, F32 z, U32 a, U32 b)
{
   MeshDesc m;
   m.verts = {{-half, -half, z}, {half, -half, z}, {half, half, z}, {-half, half, z}};
   m.indices = {0, 2, 1, 0, 3, 2};
   // Each triangle is a primitive of its own, three indices from 0 and three from 3, so that the
   // two can carry different materials.
   m.primitives = {{0, 3, a}, {3, 3, b}};
   m.bounds = {{-half, -half, z}, {half, half, z}};
   m.fillDefaults();
   return m;
}
} // namespace

ShapeDesc collisionShape()
{
   ShapeDesc d;
   d.radius = 10;
   d.bounds = {{-5, -5, -1}, {5, 5, 5}};
   const S32 root = d.addNode("root", -1);
   d.addObject("floor", root, {quad(5, 0, 0, 1)});
   MeshDesc mixed = quad(1, 2, 0, 0);
   // A strip of three indices is still one triangle, so the geometry stays the same while the mesh
   // holds both primitive kinds.
   mixed.primitives[1].material |= TSMeshPrimitive::PrimStrip;
   d.addObject("mixed", root, {mixed});
   MeshDesc pillar;
   pillar.verts = {{1, -1, 0}, {1, 1, 0}, {1, 1, 2}, {1, -1, 2}};
   // Clockwise seen from +x. For corners 0, 2, 1 the cross product of (0, 2, 0) and (0, 2, 2) is
   // (4, 0, 0), which points out of the front face.
   pillar.indices = {0, 2, 1, 0, 3, 2};
   pillar.primitives = {{0, 3, 2}, {3, 3, 3}};
   pillar.bounds = {{1, -1, 0}, {1, 1, 2}};
   pillar.fillDefaults();
   d.addObject("pillar", root, {pillar});
   d.addObject("visual", root, {quad(5, 5, 0, 0)});
   d.addDetail("Collision-1", -1, 0, 0);
   d.addDetail("col-1", -1, 0, 1);
   // The order gives the indices 0 to 3 that the primitives above name.
   for (const char* name : {"Rough_Concrete_Terrain", "WoodenGrassMat", "stone", "stone_decal"})
   {
      MaterialDesc material;
      material.name = name;
      d.materials.push_back(material);
   }
   d.finish();
   // Two sub-shapes: the first three objects, then "visual".
   d.subShapeFirstNode = {0, 1};
   // The second sub-shape owns no node; its object hangs on root, which belongs to the first.
   d.subShapeNumNodes = {1, 0};
   d.subShapeFirstObject = {0, 3};
   d.subShapeNumObjects = {3, 1};
   d.subShapeFirstDecal = {0, 0};
   d.subShapeNumDecals = {0, 0};
   return d;
}

bool describedShape(const std::string& path, ShapeDesc& desc, std::string& error)
{
   std::ifstream in(path);
   std::stringstream text;
   text << in.rdbuf();
   // A failed open shows up here, after the copy. An empty file passes this test and reaches the
   // parser as empty text.
   if (!in)
   {
      error = path + " cannot be read";
      return false;
   }
   return parseDescription(text.str(), desc, error);
}

// The caller owns the returned shape and must delete it.
TSShape* readShape(const std::vector<U8>& bytes)
{
   TSShape* shape = new TSShape;
   if (shape->read(bytes.data(), bytes.size()))
      return shape;
   delete shape;
   return nullptr;
}
} // namespace shapeFixtures

namespace shapeFixtures
{
ShapeDesc chainShape()
{
   ShapeDesc d;
   d.radius = 2;
   d.bounds.min = {-2, -2, -2};
   d.bounds.max = {2, 2, 2};
   d.addNode("root", -1);
   d.addNode("upper", 0, {1, 0, 0});
   d.addNode("lower", 1, {0, 1, 0});
   d.addNode("side", 0, {0, 0, 1});
   const char* objects[] = {"body", "upperBox", "lowerBox", "sideBox"};
   // Object n sits on node n, so the names above must stay in node order.
   for (S32 n = 0; n < 4; n++)
      d.addObject(objects[n], n, {makeBox({0.1f, 0.1f, 0.1f})});
   d.addDetail("detail0", 100, 0);
   d.addDetail("detail1", 50, 0);
   d.materials = {MaterialDesc{"wood.png"}};
   d.finish();
   return d;
}

// The builder keeps a reference, so the description must outlive it. It finds its sequence by
// index, which stays right when the vector grows and moves its elements.
SequenceBuilder::SequenceBuilder(ShapeDesc& desc, const std::string& name, S32 keyframes, F32 duration, U32 flags,
                                 S32 priority)
    : mDesc(desc), mIndex(desc.sequences.size())
{
   TSShape::Sequence s;
   s.names[0] = desc.name(name);
   s.nameCount = 1;
   s.numKeyframes = keyframes;
   s.duration = duration;
   s.flags = flags;
   s.priority = priority;
   // Each base is the pool's size now, where this sequence's first key will land. With two
   // rotations already stored, baseRotation becomes 2.
   s.baseRotation = S32(desc.rotations.size());
   s.baseTranslation = S32(desc.translations.size());
   s.baseScale = S32(desc.uniformScales.size());
   s.baseNodeVisibility = S32(desc.visibilityKeys.size());
   s.baseObjectState = S32(desc.objectStates.size());
   s.baseDecalState = S32(desc.decalStates.size());
   s.firstGroundFrame = S32(desc.groundTranslations.size());
   s.firstTrigger = S32(desc.triggers.size());
   desc.sequences.push_back(s);
}

// The set records which nodes are animated but not the order of the calls, hence the rule of
// increasing nodes. The number of keys is not checked against numKeyframes.
SequenceBuilder& SequenceBuilder::rotate(S32 node, const std::vector<F32>& zRadians)
{
   sequence().animatedRotations.set(U32(node));
   for (F32 angle : zRadians)
   {
      QuaternionF q;
      q.fromAngleAxis(AngleAxisF{{0, 0, 1}, angle});
      Quat16 packed;
      packed.setFromQuat(q);
      mDesc.rotations.push_back(packed);
   }
   return *this;
}

// Give one key per keyframe; a shorter list would shift where the next node's keys begin.
SequenceBuilder& SequenceBuilder::translate(S32 node, const std::vector<Point3F>& keys)
{
   sequence().animatedTranslations.set(U32(node));
   mDesc.translations.insert(mDesc.translations.end(), keys.begin(), keys.end());
   return *this;
}

SequenceBuilder& SequenceBuilder::scale(S32 node, const std::vector<F32>& keys)
{
   sequence().animatedScales.set(U32(node));
   sequence().flags |= TSShape::Sequence::UniformScale;
   mDesc.uniformScales.insert(mDesc.uniformScales.end(), keys.begin(), keys.end());
   return *this;
}

// Keyed by node, unlike frames, which takes an object.
SequenceBuilder& SequenceBuilder::visibility(S32 node, const std::vector<F32>& keys)
{
   sequence().animatedNodeVisibility.set(U32(node));
   mDesc.visibilityKeys.insert(mDesc.visibilityKeys.end(), keys.begin(), keys.end());
   return *this;
}

// The length of meshFrames sets how many states are added. Mesh frames {0, 1, 2} with material
// frames {5} give material frames 5, 0, 0, and surplus material frames are dropped.
SequenceBuilder& SequenceBuilder::frames(S32 object, const std::vector<S32>& meshFrames, const std::vector<S32>& matFrames)
{
   sequence().animatedFrames.set(U32(object));
   if (!matFrames.empty())
      sequence().animatedMatFrames.set(U32(object));
   for (size_t k = 0; k < meshFrames.size(); k++)
   {
      TSShape::ObjectState state;
      state.frameIndex = meshFrames[k];
      state.matFrameIndex = k < matFrames.size() ? matFrames[k] : 0;
      mDesc.objectStates.push_back(state);
   }
   return *this;
}

// Adds no keys to any pool; it just marks the material as animated.
SequenceBuilder& SequenceBuilder::ifl(S32 iflMaterial)
{
   sequence().animatedIflFrames.set(U32(iflMaterial));
   return *this;
}

// Also turns on MakePath for the sequence. The new trigger belongs to this sequence because it
// follows firstTrigger without a gap.
SequenceBuilder& SequenceBuilder::trigger(F32 position, S32 state, bool on, bool invert)
{
   sequence().flags |= TSShape::Sequence::MakePath;
   sequence().numTriggers++;
   mDesc.triggers.push_back(TSShape::Trigger{U8(on), U8(invert), state, position});
   return *this;
}

// Adds as many default rotations as translations, so that firstGroundFrame fits both pools. Call
// it once per sequence, since the count is set and not added to.
SequenceBuilder& SequenceBuilder::ground(const std::vector<Point3F>& translations)
{
   sequence().numGroundFrames = S32(translations.size());
   mDesc.groundTranslations.insert(mDesc.groundTranslations.end(), translations.begin(), translations.end());
   mDesc.groundRotations.insert(mDesc.groundRotations.end(), translations.size(), Quat16());
   return *this;
}
} // namespace shapeFixtures
