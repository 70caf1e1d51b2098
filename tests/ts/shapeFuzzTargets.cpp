// Fuzz targets of the shape readers; the define picks the reader.
// - FUZZ_DTS: a whole shape file of any version (TSShape::read).
// - FUZZ_OLD_DTS: the old layout: the first byte picks a version up to 18.
// - FUZZ_SEQUENCE: one sequence record: the first byte picks the version.
// - FUZZ_SEQUENCE_FILE: a sequence file imported into a small shape.
// - FUZZ_SHAPE_CONSTRUCTOR: the shape constructor data block's network form.
// - FUZZ_COLLISION: a whole shape file, then its collision details turned
//   into physics triangle meshes (with and without materials).
// Promises: a shape that reads has every mesh slot an object names inside
// the mesh list, every index of its meshes below their vertex count, and
// links that end; nothing is read outside the input.
#include <cstring>
#include <string>

#include "collision/odeTriMesh.h"
#include "core/bitStream.h"
#include "core/boundedReader.h"
#include "fuzzTarget.h"
#include "shapeFixtures.h"
#include "sim/sceneObject.h"
#include "support/testSupport.h"
#include "ts/tsShapeConstruct.h"
#include "ts/tsShapeInstance.h"

namespace
{
#if defined(FUZZ_DTS) || defined(FUZZ_OLD_DTS) || defined(FUZZ_COLLISION)
void checkShape(const TSShape& shape)
{
   for (const TSShape::Object& object : shape.objects)
      for (S32 m = 0; m < object.numMeshes; m++)
      {
         if (object.startMeshIndex + m >= shape.meshes.count)
            fuzzFail("an object names a mesh past the list");
         const TSMesh* mesh = shape.meshes[object.startMeshIndex + m];
         if (!mesh)
            continue;
         for (U16 index : mesh->indices)
            if (index >= mesh->positions.count)
               fuzzFail("a mesh index is past the vertices");
         for (const TSMeshPrimitive& p : mesh->primitives)
            if (p.firstIndex < 0 || p.firstIndex + p.indexCount > mesh->indices.count)
               fuzzFail("a primitive is past the indices");
         mesh->countPolygons();
      }
   for (const TSShape::Node& node : shape.nodes)
   {
      S32 steps = 0;
      for (S32 c = node.firstChild; c >= 0; c = shape.nodes[c].nextSibling)
         if (++steps > shape.nodes.count)
            fuzzFail("a child chain does not end");
   }
}
#endif

#if defined(FUZZ_COLLISION)
/// Every triangle the meshes hand the physics library indexes a copied vertex.
void checkTriMesh(const OdeTriMesh& mesh)
{
   for (const OdeTriMesh::Node& node : mesh.getNodes())
      for (const OdeTriMesh::Mesh& record : node.meshes)
         for (const OdeTriMesh::Primitive& primitive : record.primitives)
         {
            if (primitive.firstIndex + primitive.indexCount > record.indexCount || primitive.indexCount % 3)
               fuzzFail("a physics primitive runs outside its indices");
            for (U32 i = primitive.firstIndex; i < primitive.firstIndex + primitive.indexCount; i++)
               if (record.indices[i] >= record.vertexCount)
                  fuzzFail("a physics triangle indexes past the vertices");
         }
}
#endif

#if defined(FUZZ_OLD_DTS)
void readWithVersion(const U8* data, size_t size, S32 version)
{
   std::vector<U8> bytes(4 + size);
   const U32 word = U32(version);
   std::memcpy(bytes.data(), &word, 4);
   if (size)
      std::memcpy(bytes.data() + 4, data, size);
   TSShape shape;
   if (shape.read(bytes.data(), bytes.size()))
      checkShape(shape);
}
#endif
} // namespace

int fuzzOne(const U8* data, size_t size)
{
   testSupport::startConsole();
#if defined(FUZZ_DTS)
   TSShape shape;
   if (shape.read(data, size))
      checkShape(shape);
#elif defined(FUZZ_OLD_DTS)
   if (size == 0)
      return 0;
   readWithVersion(data + 1, size - 1, data[0] % 19);
#elif defined(FUZZ_COLLISION)
   static const bool started = odeInit();
   TSShape shape;
   if (!started || !shape.read(data, size))
      return 0;
   checkShape(shape);
   TSShapeInstance instance(&shape, false);
   SceneObject owner;
   for (bool materials : {true, false})
   {
      OdeTriMesh mesh;
      mesh.buildFromShape(&owner, &instance, true, materials);
      checkTriMesh(mesh);
      mesh.updateGeomTransforms();
   }
#elif defined(FUZZ_SEQUENCE)
   if (size == 0)
      return 0;
   TSShape shape;
   TSShape::Sequence seq;
   BoundedReader reader(data + 1, size - 1);
   if (shape.readSequence(seq, reader, data[0] % 30, true) && seq.animatedRotations.end() > 640)
      fuzzFail("a set holds a member past 639");
#elif defined(FUZZ_SEQUENCE_FILE)
   static const std::vector<U8> base = shapeWriter::writeShape(shapeFixtures::chainShape());
   TSShape shape;
   if (!shape.read(base.data(), base.size()))
      fuzzFail("the base shape does not read");
   if (shape.importSequences(data, size, "fuzz.dsq"))
      for (const TSShape::Sequence& seq : shape.sequences)
         if (!shape.sequenceFits(seq))
            fuzzFail("an imported sequence addresses keys outside the pools");
#elif defined(FUZZ_SHAPE_CONSTRUCTOR)
   std::vector<U8> bytes(data, data + size);
   bytes.resize(bytes.size() + 8); // reads past the end stop at the limit
   BitStream stream(bytes.data(), S32(size));
   TSShapeConstructor block;
   block.unpackData(&stream);
   if (block.isValid())
   {
      if (block.baseShape && block.baseShape[0] && !TSShapeConstructor::isPlainDataPath(block.baseShape))
         fuzzFail("an unsafe base shape name was taken");
      // Only the file part (up to the first blank or tab) reaches the
      // resource layer; the alias after it is a name.
      for (StringTableEntry entry : block.sequences)
      {
         if (!entry || !entry[0])
            continue;
         const std::string file(entry, std::strcspn(entry, " \t"));
         if (file.empty() || file[0] == '/' || file.find("..") != std::string::npos ||
             file.find_first_of("\\:") != std::string::npos)
            fuzzFail("an unsafe sequence file name was taken");
      }
   }
#endif
   return 0;
}

void fuzzSeeds(FuzzSeeds& seeds)
{
   testSupport::startConsole();
#if defined(FUZZ_DTS)
   for (S32 version = 13; version <= 29; version++)
      seeds.add("standard" + std::to_string(version) + ".dts",
                shapeWriter::writeShape(shapeFixtures::standardShape(version)));
#elif defined(FUZZ_COLLISION)
   seeds.add("collision.dts", shapeWriter::writeShape(shapeFixtures::collisionShape()));
   for (S32 version : {19, 24, 29})
      seeds.add("standard" + std::to_string(version) + ".dts",
                shapeWriter::writeShape(shapeFixtures::standardShape(version)));
#elif defined(FUZZ_OLD_DTS)
   for (S32 version = 13; version <= 18; version++)
   {
      std::vector<U8> bytes = shapeWriter::writeShape(shapeFixtures::standardShape(version));
      bytes.erase(bytes.begin() + 1, bytes.begin() + 4); // the version byte stays
      seeds.add("old" + std::to_string(version) + ".dts", bytes);
   }
#elif defined(FUZZ_SEQUENCE)
   // A shape file's sequences follow its body: cut them out of written shapes.
   for (S32 version : {16, 21, 26, 29})
   {
      shapeWriter::ShapeDesc desc = shapeFixtures::standardShape(version);
      desc.hasMaterials = false;
      std::vector<U8> withSequence = shapeWriter::writeShape(desc);
      desc.sequences.clear();
      const size_t without = shapeWriter::writeShape(desc).size();
      seeds.add("sequence" + std::to_string(version),
                joinSeed({U8(version)}, withSequence.data() + without, withSequence.size() - without));
   }
#elif defined(FUZZ_SEQUENCE_FILE)
   for (S32 version : {22, 26, 29})
   {
      shapeWriter::ShapeDesc file;
      file.version = version;
      file.addNode("lower", -1);
      file.addNode("root", -1);
      file.addNode("upper", -1);
      shapeFixtures::SequenceBuilder(file, "wave", 3, 1.0f)
         .rotate(0, {0, 0.5f, 1})
         .translate(2, {{0, 0, 0}, {0, 1, 0}, {0, 2, 0}})
         .trigger(0.5f, 1)
         .ground({{0, 1, 0}, {0, 2, 0}});
      seeds.add("wave" + std::to_string(version) + ".dsq", shapeWriter::writeSequenceFile(file));
   }
#elif defined(FUZZ_SHAPE_CONSTRUCTOR)
   TSShapeConstructor block;
   block.baseShape = StringTable::insert("quorl/data/shapes/hero.dts");
   block.sequences[0] = StringTable::insert("quorl/data/shapes/run.dsq run");
   block.sequences[1] = StringTable::insert("quorl/data/shapes/jump.dsq\tjump");
   block.insertAnimTrigger("run 0.5 step");
   block.insertAnimTrigger("jump 0.9 land");
   U8 buffer[1024] = {};
   BitStream out(buffer, sizeof(buffer));
   block.packData(&out);
   seeds.add("constructor", std::vector<U8>(buffer, buffer + (out.getPosition() + 1)));
#endif
}
