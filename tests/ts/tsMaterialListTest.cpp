// Shape material lists: the arrays of every file version, the shader block,
// copies, texture loading with default shaders, and IFL frame lists.
#include <gtest/gtest.h>

#include <memory>

#include "dgl/bitmapTestSupport.h"
#include "core/archiveMgr.h"
#include "core/boundedReader.h"
#include "core/resManager.h"
#include "sceneGraph/shader.h"
#include "shapeFixtures.h"

using namespace shapeWriter;

namespace
{
class ShapeMaterials : public bitmapTest::BitmapFixture
{
protected:
   // The texture path is static and one test sets it; left in place, it would replace the
   // directory in the reads of later tests.
   void TearDown() override { TSShape::texturePath = nullptr; }

   /// The list as a file of that version stores it, read back.
   std::unique_ptr<TSMaterialList> readBack(const ShapeDesc& desc, S32 version, const char* directory = "shapes")
   {
      const std::vector<U8> bytes = writeMaterialBlock(desc, version);
      BoundedReader reader(bytes);
      auto list = std::make_unique<TSMaterialList>();
      EXPECT_TRUE(list->read(reader, version, directory));
      // The reader must end exactly at the last byte: an array read for a version that does not
      // store it, or skipped for one that does, would fail here even if the values looked right.
      EXPECT_TRUE(reader.atEnd());
      return list;
   }

   // Null comes back for a material without a shader, for a shader of another type and for an
   // unknown parameter name, since dynamic_cast passes a null pointer through.
   static const ToonShaderSettings::Value* param(const TSMaterialList& list, U32 material, const char* name)
   {
      const ToonShaderSettings* shader = dynamic_cast<const ToonShaderSettings*>(list.getShader(material));
      return shader ? shader->find(name) : nullptr;
   }
};

// Wood carries a value different from the default in each field that some versions leave out, so a
// default in the result shows that the field was not stored. The second name has its extension in
// capitals, so finding IFL names must not depend on case.
ShapeDesc materials()
{
   ShapeDesc d;
   MaterialDesc wood{"wood"};
   wood.flags = TSMaterialList::MatTranslucent | TSMaterialList::MatAdditive;
   wood.bumpMap = 1;
   wood.detailScale = 2;
   wood.reflectionAmount = 0.5f;
   MaterialDesc anim{"flames.IFL"};
   anim.flags = 0;
   d.materials = {wood, anim};
   return d;
}
} // namespace

TEST_F(ShapeMaterials, ArraysOfEveryVersion)
{
   // The expected values describe material 0, wood; only iflNamed is about material 1.
   struct Case
   {
      S32 version;
      U32 flags0;        ///< wood
      S32 bump0;
      F32 detailScale0;
      F32 reflection0;
      bool iflNamed;
   };
   const U32 T = TSMaterialList::MatTranslucent | TSMaterialList::MatAdditive, N = TSMaterialList::MatNoReflectance;
   const Case cases[] = {
      {1, 3, -1, 1, 1, false},      // no flags: tiled both ways; the .IFL name goes
      {4, T | N, -1, 1, 1, false},  // no map links
      {6, T | N, 1, 1, 1, true},    // the name stays from version 6 on
      {12, T | N, 1, 2, 1, true},   // detail scales
      {15, T | N, 1, 2, 1, true},   // translucent gets no reflectance before 16
      {16, T, 1, 2, 1, true},
      {21, T, 1, 2, 0.5f, true},    // reflection amounts
      {27, T, 1, 2, 0.5f, true},
   };
   for (const Case& c : cases)
   {
      SCOPED_TRACE(c.version);
      std::unique_ptr<TSMaterialList> list = readBack(materials(), c.version);
      ASSERT_EQ(list->size(), 2u);
      EXPECT_EQ(list->getFlags(0), c.flags0);
      // Material 1 has no reflectance map of its own choosing, and its slot holds its own index in
      // every version.
      EXPECT_EQ(list->reflectanceMapSlots[1], 1);
      EXPECT_EQ(list->bumpMapSlots[0], c.bump0);
      // materials() links no detail map, so this is -1 even in versions that store the links.
      EXPECT_EQ(list->detailMapSlots[0], -1);
      EXPECT_EQ(list->detailMapScales[0], c.detailScale0);
      EXPECT_EQ(list->reflectionStrengths[0], c.reflection0);
      EXPECT_EQ(list->shaderIndices[0], -1);
      EXPECT_EQ(list->getMaterialName(1) != nullptr, c.iflNamed);
      EXPECT_TRUE(list->shaders.empty());
   }
   ShapeDesc slot = materials();
   // With the slot flag the name goes even in version 29, while the same name with flags 0 was
   // kept from version 6 on.
   slot.materials[1].flags = TSMaterialList::MatIflSlot;
   EXPECT_EQ(readBack(slot, 29)->getMaterialName(1), nullptr);
}

TEST_F(ShapeMaterials, ShaderBlock)
{
   ShapeDesc d = materials();
   // The indices 0 and 2 step over the unsupported shader in the middle, so they hold only if that
   // one keeps its place in the list.
   d.materials[0].shader = 0;
   d.materials[1].shader = 2;
   // Type names are written in mixed case to show that case does not matter. redColor gives two
   // numbers for three floats, so the last must come out as 0, and the unknown type must be
   // reported without losing the other parameters.
   ShaderDesc toon{"TOON", {{"redColor", "Float3", "1 0.5"}, {"useBlending", "BOOL", "True"},
                            {"baseTexture", "texture", "wood.png"}, {"name", "string", "bark"},
                            {"lineWidth", "float", "2.5"}, {"mystery", "vector", "1"}}};
   ShaderDesc glow{"glow", {{"useBlending", "bool", "1"}}};
   ShaderDesc crap{"crap_toon", {{"useAlphaTest", "bool", "0"}}};
   d.shaders = {toon, glow, crap};
   std::unique_ptr<TSMaterialList> list = readBack(d, 29, "art/shapes");
   EXPECT_TRUE(console.mentions("Unsupported shader type: glow"));
   EXPECT_TRUE(console.mentions("Unsupported shader param type: vector"));
   ASSERT_EQ(list->shaders.size(), 3u);
   // An unsupported shader leaves a null entry, which keeps the indices of those after it valid.
   // Code walking the list has to expect nulls.
   EXPECT_EQ(list->shaders[1], nullptr);
   const ToonShaderSettings::Value* red = param(*list, 0, "redColor");
   ASSERT_TRUE(red && red->set);
   EXPECT_EQ(red->floatValues[0], 1.0f);
   EXPECT_EQ(red->floatValues[1], 0.5f);
   EXPECT_EQ(red->floatValues[2], 0.0f);
   EXPECT_TRUE(param(*list, 0, "useBlending")->boolValue);
   // Only texture parameters get the directory in front; the string parameter below stays as
   // written.
   EXPECT_EQ(param(*list, 0, "baseTexture")->text, "art/shapes/wood.png");
   EXPECT_EQ(param(*list, 0, "name")->text, "bark");
   EXPECT_EQ(param(*list, 0, "lineWidth")->floatValues[0], 2.5f);
   EXPECT_FALSE(param(*list, 0, "crapShader")->set);
   // The shader after the unsupported one is still the third.
   EXPECT_TRUE(param(*list, 1, "crapShader")->boolValue);
   // set records that the file named the parameter, whatever its value: here the value is "0".
   EXPECT_TRUE(param(*list, 1, "useAlphaTest")->set);

   // Once set, this path takes the place of the directory handed to read.
   TSShape::setTexturePath("textures");
   std::unique_ptr<TSMaterialList> moved = readBack(d, 29, "art/shapes");
   EXPECT_EQ(param(*moved, 0, "baseTexture")->text, "textures/wood.png");

   // Copies own clones: the source may go.
   auto copy = std::make_unique<TSMaterialList>(*moved);
   moved.reset();
   EXPECT_EQ(param(*copy, 0, "baseTexture")->text, "textures/wood.png");
   EXPECT_EQ(copy->shaderIndices[1], 2);

   // A shader index past the shaders gives no shader.
   d.materials[1].shader = 7;
   EXPECT_EQ(readBack(d, 29)->getShader(1), nullptr);

   // An offset outside the string pool is refused.
   std::vector<U8> bytes = writeMaterialBlock(d, 29);
   // This byte belongs to the last stored string offset. The shader index 7 left in the
   // description is accepted by the read just above, so the refusal comes from the offset alone.
   bytes[bytes.size() - 4] = 0xFF;
   BoundedReader reader(bytes);
   TSMaterialList damaged;
   EXPECT_FALSE(damaged.read(reader, 29, ""));
}

namespace
{
class RecordingShader : public Shader
{
public:
   // Static because the shaders are created inside the load, out of the test's reach. All
   // instances add to the same list, so it must be cleared before a measurement.
   static inline std::vector<U32> hashes;
   Shader* clone() const override { return new RecordingShader; }
   const char* getName() const override { return "RecordingShader"; }
   U32 getTypeId() const override { return ShaderManager::hashName(getName()); }
   U32 getPassCount() const override { return 1; }
   void activate() override {}
   void apply(S32) override {}
   void deactivate() override {}
   void setParameter(U32 hash, const ShaderParamValue&) override { hashes.push_back(hash); }
   bool getParameter(ShaderParamValue&, U32) const override { return false; }
};
Shader* makeRecording() { return new RecordingShader; }
} // namespace

TEST_F(ShapeMaterials, LoadingMakesDefaultShadersEvenForMissingTextures)
{
   testSupport::TempFolder folder;
   TextureManager::create();
   for (const BitmapFileType& type : BitmapFileTypes)
      ResourceMgr::GetShared()->RegisterType(type.extension, GBitmap::create, GBitmap::loadResource);
   GBitmap bitmap(2, 2);
   ASSERT_TRUE(testSupport::writeFile(folder.file("wood.png"),
                                      bitmapTest::written([&](Stream& s) { return bitmap.writePNG(s); })));
   {
      // The list sits in an inner block so that its textures are released before the texture
      // manager shuts down.
      TSMaterialList list;
      // The name has no extension; the load has to find wood.png by trying the registered image
      // types.
      list.push_back("wood", TSMaterialList::MatTranslucent | TSMaterialList::MatAlphaTest);
      list.push_back("missing", TSMaterialList::MatBitmapKind);
      const std::string dir = folder.path().string();
      // A missing texture is reported on the console but does not make the load fail.
      EXPECT_TRUE(list.load(TextureType::Mesh, dir.c_str(), true));
      EXPECT_TRUE(console.mentions("Shape material missing has no texture"));
      ASSERT_EQ(list.shaders.size(), 2u);
      ASSERT_TRUE(list.getMaterial(0));
      EXPECT_NE(param(list, 0, "baseTexture")->text.find("wood"), std::string::npos);
      // The material flags decide these: translucent turns blending on and alpha test turns alpha
      // testing on, whereas the second material, without the translucent flag, gets blending off.
      EXPECT_TRUE(param(list, 0, "useBlending")->boolValue);
      EXPECT_TRUE(param(list, 0, "useAlphaTest")->boolValue);
      EXPECT_TRUE(param(list, 0, "useVertexColors")->boolValue);
      // The shader exists although the texture does not; its base texture is just empty.
      EXPECT_EQ(param(list, 1, "baseTexture")->text, "");
      EXPECT_FALSE(param(list, 1, "useBlending")->boolValue);
      EXPECT_TRUE(list.getClamp());
      EXPECT_EQ(list.getTextureType(), TextureType::Bitmap) << "the last material loaded was a bitmap";
      // A second load makes no further shaders.
      EXPECT_TRUE(list.load(TextureType::Mesh, dir.c_str(), true));
      EXPECT_EQ(list.shaders.size(), 2u);

      // The seam: shader creation goes through the installed maker, in the Part's order.
      ShaderManager::setToonShaderMaker(makeRecording);
      // Only "late" still lacks a shader, so the recorded hashes are those of one material, even
      // though the whole list is loaded again.
      RecordingShader::hashes.clear();
      list.push_back("late", 0);
      list.load(TextureType::Mesh, dir.c_str(), true);
      // The maker is global, so it is removed before other tests create shaders.
      ShaderManager::setToonShaderMaker(nullptr);
      // Comparing whole vectors fixes the order as well as the members. The alpha test and
      // blending parameters appear although "late" has no flags: they are set when off, too.
      const std::vector<U32> expected = {
         ShaderManager::hashName("baseTexture"), ShaderManager::hashName("cellTexture"),
         ShaderManager::hashName("useVertexColors"), ShaderManager::hashName("useAlphaTest"),
         ShaderManager::hashName("useBlending")};
      EXPECT_EQ(RecordingShader::hashes, expected);
   }
   EXPECT_EQ(ShaderManager::hashName("AbC"), ShaderManager::hashName("abc"));
   // Each step multiplies by 31 and adds the character code: (97 x 31 + 98) x 31 + 99 = 96354.
   EXPECT_EQ(ShaderManager::hashName("abc"), 96354u);
   TextureManager::shutdown();
   ResourceMgr::ReleaseShared();
   ArchiveMgr::ReleaseShared();
}

TEST_F(ShapeMaterials, IflFramesAndTranslucency)
{
   testSupport::TempFolder folder;
   // A line holds a frame name and an optional duration in thirtieths of a second, 1 if left out.
   // Leading blanks are skipped and the line with only a tab adds no frame.
   ASSERT_TRUE(testSupport::writeFile(folder.file("fx/flames.ifl"), std::string("frame01.png 3\r\n  frame02\n\t\n")));
   ShapeDesc d = shapeFixtures::standardShape();
   d.names[size_t(d.iflMaterials[0].nameIndex)] = "fx\\flames.ifl";
   std::unique_ptr<TSShape> shape(shapeFixtures::readShape(writeShape(d)));
   ASSERT_TRUE(shape);
   // Object 0's coarse detail uses the translucent glass.
   EXPECT_EQ(shape->subShapeFirstTranslucentObject[0], 0);
   // The frames are appended behind the existing materials, so the size before the load is the
   // index of the first frame.
   const U32 materials = shape->materialList->size();
   const std::string dir = folder.path().string();
   shape->loadIflMaterials(dir.c_str());
   const TSShape::IflMaterial& ifl = shape->iflMaterials[0];
   EXPECT_EQ(ifl.firstFrame, S32(materials));
   EXPECT_EQ(ifl.numFrames, 2);
   EXPECT_STREQ(shape->materialList->getMaterialName(materials), "frame01");
   EXPECT_STREQ(shape->materialList->getMaterialName(materials + 1), "frame02");
   EXPECT_EQ(shape->materialList->getFlags(materials), U32(TSMaterialList::MatIflFrame));
   // The times are running ends, not durations: 3 / 30 = 0.1 for the first frame, then (3 + 1) /
   // 30 for the second.
   ASSERT_EQ(shape->iflFrameEndTimes.size(), 2u);
   EXPECT_FLOAT_EQ(shape->iflFrameEndTimes[0], 0.1f);
   EXPECT_FLOAT_EQ(shape->iflFrameEndTimes[1], 4.0f / 30);
   // The shared name keeps its backslash; only the path was mended.
   EXPECT_STREQ(shape->getName(ifl.nameIndex), "fx\\flames.ifl");
   EXPECT_TRUE(shape->flags & TSShape::IflFramesLoaded);
   // The flag checked above makes a second call leave the lists alone; otherwise the frames would
   // be appended again.
   shape->loadIflMaterials(dir.c_str());
   EXPECT_EQ(shape->iflFrameEndTimes.size(), 2u) << "read once";

   // A missing IFL file leaves the placeholder as the only frame.
   std::unique_ptr<TSShape> other(shapeFixtures::readShape(writeShape(d)));
   other->loadIflMaterials("nowhere");
   EXPECT_EQ(other->iflMaterials[0].firstFrame, 2);
   EXPECT_EQ(other->iflMaterials[0].numFrames, 0);

   // With the box opaque nothing is translucent (first object + count); a
   // translucent sorted mesh makes object 2 the first.
   for (MeshDesc::Primitive& p : d.meshes[1].primitives)
      p.material = 0;
   std::unique_ptr<TSShape> opaque(shapeFixtures::readShape(writeShape(d)));
   // The subshape starts at object 0 and has 4 objects, so 4 means one past the last.
   EXPECT_EQ(opaque->subShapeFirstTranslucentObject[0], 4);
   // A single translucent primitive is enough to make the whole object count as translucent.
   d.meshes[3].primitives[2].material = 1;
   std::unique_ptr<TSShape> sorted(shapeFixtures::readShape(writeShape(d)));
   EXPECT_EQ(sorted->subShapeFirstTranslucentObject[0], 2);
}
