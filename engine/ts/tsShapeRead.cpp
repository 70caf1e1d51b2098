// Reading a shape file: the version word, the body's two assembly passes
// into one data block, the sequences and the material block.
#include <cstring>

#include "console/console.h"
#include "core/boundedReader.h"
#include "core/crc.h"
#include "core/stream.h"
#include "ts/tsMaterialList.h"
#include "ts/tsShape.h"
#include "ts/tsShapeBuffers.h"

namespace
{
const char* const BadShapeFile = "Error: bad shape file.";

/// The one buffer object of shape loading (loading is single-threaded).
TSShapeBuffers gBuffers;

template <typename T> TSView<T> viewOf(void* data, S32 count) { return TSView<T>{static_cast<T*>(data), count}; }
} // namespace

struct TSShapeAssembler
{
   TSShape& shape;
   TSShapeBuffers& b;
   S32 version;
   std::vector<TSMeshArrays> shared;

   struct Counts
   {
      S32 nodes, objects, decals, subShapes, iflMaterials;
      S32 rotations, translations, uniformScales, alignedScales, arbitraryScales;
      S32 visibilityKeys, groundFrames;
      S32 objectStates, decalStates, triggers, details, meshes, skins, names;
   } n{};

   bool counts();
   void copyPool32(void* out, S32 count, S32 words);
   bool keyframes();
   bool meshList(const S32* meshIndexList, S32 slots);
   bool nameTable();
   bool oldSkins(S32 slots);
   void skinsToObjects(S32 slots, const S32* firstSkin, const S32* skinCount);
   void convertOldGroundFrames();
   bool assemble();
};

bool TSShapeAssembler::counts()
{
   S32* c = &n.nodes;
   for (S32 i = 0; i < 5; i++)
      c[i] = b.read32();
   if (version >= 22)
      for (S32 i = 0; i < 5; i++)
         (&n.rotations)[i] = b.read32();
   else
   {
      const S32 states = b.read32();
      n.rotations = n.translations = S32(U32(states) - U32(n.nodes)); // refused below when negative
      n.uniformScales = n.alignedScales = n.arbitraryScales = 0;
   }
   n.visibilityKeys = version >= 27 ? b.read32() : 0;
   n.groundFrames = version >= 24 ? b.read32() : 0;
   n.objectStates = b.read32();
   n.decalStates = b.read32();
   n.triggers = b.read32();
   n.details = b.read32();
   n.meshes = b.read32();
   n.skins = version < 23 ? b.read32() : 0;
   n.names = b.read32();
   shape.smallestVisibleSize = F32(b.read32());
   shape.smallestVisibleDetail = b.read32();
   // No count is negative, and none can ask for more than the body holds
   // (each item takes at least one word or byte of it).
   const S32* all = &n.nodes;
   for (size_t i = 0; i < sizeof(Counts) / sizeof(S32); i++)
      if (all[i] < 0 || !b.haveAny(U64(all[i])))
         return b.fail();
   return !b.failed();
}

void TSShapeAssembler::copyPool32(void* out, S32 count, S32 words)
{
   if (b.have32(U64(count) * U64(words)))
      b.read32Into(out, size_t(count) * size_t(words));
}

bool TSShapeAssembler::keyframes()
{
   const S32 nodes = n.nodes;
   shape.defaultRotations = viewOf<Quat16>(b.copy16(size_t(nodes) * 4), nodes);
   b.align32();
   shape.defaultTranslations = viewOf<Point3F>(b.copy32(size_t(nodes) * 3), nodes);

   shape.nodeTranslations.assign(size_t(n.translations), Point3F());
   copyPool32(shape.nodeTranslations.data(), n.translations, 3);
   shape.nodeRotations.assign(size_t(n.rotations), Quat16());
   if (b.have16(U64(n.rotations) * 4))
      b.read16Into(shape.nodeRotations.data(), size_t(n.rotations) * 4);
   b.align32();
   b.checkGuard();

   if (version >= 25)
      shape.defaultScales = viewOf<Point3F>(b.copy32(size_t(nodes) * 3), nodes);
   if (version >= 22)
   {
      shape.nodeUniformScales.assign(size_t(n.uniformScales), 0.0f);
      copyPool32(shape.nodeUniformScales.data(), n.uniformScales, 1);
      shape.nodeAlignedScales.assign(size_t(n.alignedScales), Point3F());
      copyPool32(shape.nodeAlignedScales.data(), n.alignedScales, 3);
      shape.nodeArbitraryScaleFactors.assign(size_t(n.arbitraryScales), Point3F());
      copyPool32(shape.nodeArbitraryScaleFactors.data(), n.arbitraryScales, 3);
      shape.nodeArbitraryScaleRotations.assign(size_t(n.arbitraryScales), Quat16());
      if (b.have16(U64(n.arbitraryScales) * 4))
         b.read16Into(shape.nodeArbitraryScaleRotations.data(), size_t(n.arbitraryScales) * 4);
      b.align32();
      b.checkGuard();
   }
   if (version >= 27)
   {
      shape.defaultNodeVisibility = viewOf<F32>(b.copy32(size_t(nodes)), nodes);
      shape.nodeVisibilityKeys.assign(size_t(n.visibilityKeys), 0.0f);
      copyPool32(shape.nodeVisibilityKeys.data(), n.visibilityKeys, 1);
   }
   if (version >= 24)
   {
      shape.groundTranslations.assign(size_t(n.groundFrames), Point3F());
      copyPool32(shape.groundTranslations.data(), n.groundFrames, 3);
      shape.groundRotations.assign(size_t(n.groundFrames), Quat16());
      if (b.have16(U64(n.groundFrames) * 4))
         b.read16Into(shape.groundRotations.data(), size_t(n.groundFrames) * 4);
      b.align32();
      b.checkGuard();
   }
   if (version <= 24)
   {
      shape.defaultScales = viewOf<Point3F>(b.reserve32(size_t(nodes) * 3), nodes);
      if (!b.measuring() && shape.defaultScales.data)
         for (Point3F& s : shape.defaultScales)
            s = {1, 1, 1};
   }
   if (version <= 26)
   {
      shape.defaultNodeVisibility = viewOf<F32>(b.reserve32(size_t(nodes)), nodes);
      if (!b.measuring() && shape.defaultNodeVisibility.data)
         for (F32& v : shape.defaultNodeVisibility)
            v = 1.0f;
   }
   return !b.failed();
}

void TSShapeAssembler::convertOldGroundFrames()
{
   // Old files keep ground frames among the node keys; they move to the ground pools.
   for (TSShape::Sequence& seq : shape.sequences)
   {
      const S32 first = S32(shape.groundTranslations.size());
      for (S32 k = 0; k < seq.numGroundFrames; k++)
      {
         const S64 key = S64(seq.firstGroundFrame) + k - n.nodes;
         if (key < 0 || key >= S64(shape.nodeTranslations.size()) || key >= S64(shape.nodeRotations.size()))
         {
            b.fail();
            return;
         }
         shape.groundTranslations.push_back(shape.nodeTranslations[size_t(key)]);
         shape.groundRotations.push_back(shape.nodeRotations[size_t(key)]);
      }
      seq.firstGroundFrame = first;
      seq.baseTranslation = S32(U32(seq.baseTranslation) - U32(n.nodes));
      seq.baseRotation = S32(U32(seq.baseRotation) - U32(n.nodes));
      seq.baseScale = 0;
   }
}

bool TSShapeAssembler::meshList(const S32* meshIndexList, S32 slots)
{
   for (S32 slot = 0; slot < slots && !b.failed(); slot++)
   {
      TSMesh* mesh = nullptr;
      if (!meshIndexList || meshIndexList[slot] >= 0)
      {
         TSMeshAssembly in{b, version, shared, slot, n.nodes};
         const U32 type = U32(b.read32());
         mesh = TSMesh::createFromRecord(in, type, false);
      }
      if (!b.measuring())
         shape.meshes.data[slot] = mesh;
   }
   shape.meshes.count = slots;
   return !b.failed();
}

bool TSShapeAssembler::nameTable()
{
   if (!b.measuring())
      shape.names.clear();
   for (S32 i = 0; i < n.names; i++)
   {
      const size_t left = b.left8();
      const U8* text = b.cursor8();
      const void* end = left ? std::memchr(text, 0, left) : nullptr;
      if (!end)
         return b.fail();
      const size_t length = size_t(static_cast<const U8*>(end) - text);
      if (!b.measuring())
         shape.names.push_back(StringTable::insertN(reinterpret_cast<const char*>(text), U32(length)));
      b.skip8(length + 1);
   }
   b.align32();
   return !b.failed();
}

void TSShapeAssembler::skinsToObjects(S32 slots, const S32* firstSkin, const S32* skinCount)
{
   TSMesh** skinSlots = shape.meshes.data + slots;
   S32 remaining = 0;
   for (S32 i = 0; i < n.skins; i++)
      remaining += skinSlots[i] != nullptr;
   std::vector<TSMesh*> newList;
   const S32 oldObjects = shape.objects.count;
   S32 newObjects = 0;
   while (remaining > 0)
   {
      TSShape::Object& object = shape.objects.data[oldObjects + newObjects];
      object = TSShape::Object();
      object.nameIndex = 0;
      object.startMeshIndex = slots + S32(newList.size());
      S32 taken = 0;
      for (S32 d = 0; d < n.details; d++)
      {
         TSMesh* found = nullptr;
         const S64 end = S64(firstSkin[d]) + skinCount[d];
         for (S64 s = firstSkin[d] > 0 ? firstSkin[d] : 0; s < end && s < n.skins && !found; s++)
            if (skinSlots[s])
            {
               found = skinSlots[s];
               skinSlots[s] = nullptr;
            }
         newList.push_back(found);
         object.numMeshes++;
         taken += found != nullptr;
      }
      while (!newList.empty() && !newList.back() && object.numMeshes > 0)
      {
         newList.pop_back();
         object.numMeshes--;
      }
      // A skin no detail level names is never placed: stop rather than loop.
      if (taken == 0)
         break;
      remaining -= taken;
      if (object.numMeshes > 0)
         newObjects++;
   }
   for (S32 i = 0; i < n.skins; i++)
      skinSlots[i] = i < S32(newList.size()) ? newList[size_t(i)] : nullptr;
   for (size_t i = size_t(n.skins); i < newList.size(); i++)
      skinSlots[i] = newList[i];
   shape.meshes.count = slots + S32(newList.size());
   shape.objects.count += newObjects;
   if (shape.subShapeNumObjects.count == 1)
      shape.subShapeNumObjects[0] += newObjects;
   // The new objects' default states go after the old objects' ones.
   TSShape::ObjectState* states = shape.objectStates.data;
   const S32 stateCount = shape.objectStates.count;
   if (oldObjects <= stateCount)
   {
      std::memmove(states + oldObjects + newObjects, states + oldObjects,
                   size_t(stateCount - oldObjects) * sizeof(TSShape::ObjectState));
      for (S32 i = 0; i < newObjects; i++)
         states[oldObjects + i] = TSShape::ObjectState();
      shape.objectStates.count += newObjects;
      for (TSShape::Sequence& seq : shape.sequences)
         seq.baseObjectState = S32(U32(seq.baseObjectState) + U32(newObjects));
   }
}

bool TSShapeAssembler::oldSkins(S32 slots)
{
   if (!b.have32(U64(n.details) * 2))
      return b.fail();
   const S32* firstSkin = static_cast<const S32*>(b.skip32(size_t(n.details)));
   const S32* skinCount = static_cast<const S32*>(b.skip32(size_t(n.details)));
   b.checkGuard();
   shared.assign(shared.size(), TSMeshArrays());
   const S32 firstKept = n.details > 0 ? firstSkin[0] : 0;
   for (S32 skin = 0; skin < n.skins && !b.failed(); skin++)
   {
      TSMeshAssembly in{b, version, shared, skin, n.nodes};
      const bool skip = skin < firstKept;
      TSMesh* mesh = TSMesh::createFromRecord(in, TSMesh::MeshSkin, skip);
      if (!b.measuring())
         shape.meshes.data[slots + skin] = skip ? nullptr : mesh;
   }
   b.checkGuard();
   if (b.failed())
      return false;
   shape.meshes.count = slots + n.skins;
   if (!b.measuring() && n.skins > 0)
      skinsToObjects(slots, firstSkin, skinCount);
   return true;
}

bool TSShapeAssembler::assemble()
{
   if (!counts())
      return false;
   b.checkGuard();

   F32 extent[11];
   b.read32Into(extent, 11);
   shape.radius = extent[0];
   shape.tubeRadius = extent[1];
   shape.center = {extent[2], extent[3], extent[4]};
   shape.bounds.min = {extent[5], extent[6], extent[7]};
   shape.bounds.max = {extent[8], extent[9], extent[10]};
   b.checkGuard();

   auto records = [&](S32 count, S32 words) -> void* {
      return b.have32(U64(count) * U64(words)) ? b.copy32(size_t(count) * size_t(words)) : nullptr;
   };
   shape.nodes = viewOf<TSShape::Node>(records(n.nodes, 5), n.nodes);
   b.checkGuard();
   shape.objects = viewOf<TSShape::Object>(records(n.objects, 6), n.objects);
   b.reserve32(size_t(n.skins) * 6); // old-file skins become objects here
   b.checkGuard();
   shape.decals = viewOf<TSShape::Decal>(records(n.decals, 5), n.decals);
   b.checkGuard();
   shape.iflMaterials = viewOf<TSShape::IflMaterial>(records(n.iflMaterials, 5), n.iflMaterials);
   b.checkGuard();
   const S32 subShapes = n.subShapes;
   shape.subShapeFirstNode = viewOf<S32>(records(subShapes, 1), subShapes);
   shape.subShapeFirstObject = viewOf<S32>(records(subShapes, 1), subShapes);
   shape.subShapeFirstDecal = viewOf<S32>(records(subShapes, 1), subShapes);
   b.checkGuard();
   shape.subShapeNumNodes = viewOf<S32>(records(subShapes, 1), subShapes);
   shape.subShapeNumObjects = viewOf<S32>(records(subShapes, 1), subShapes);
   shape.subShapeNumDecals = viewOf<S32>(records(subShapes, 1), subShapes);
   b.checkGuard();
   shape.subShapeFirstTranslucentObject = viewOf<S32>(b.reserve32(size_t(subShapes)), subShapes);

   const S32* meshIndexList = nullptr;
   S32 slots = n.meshes;
   if (version < 16)
   {
      slots = b.read32();
      if (slots < 0 || !b.have32(U64(slots)))
         return b.fail();
      meshIndexList = static_cast<const S32*>(b.skip32(size_t(slots)));
   }
   if (!keyframes())
      return false;
   if (version <= 21 && !b.measuring())
      convertOldGroundFrames();

   shape.objectStates = viewOf<TSShape::ObjectState>(records(n.objectStates, 3), n.objectStates);
   b.reserve32(size_t(n.skins) * 3);
   b.checkGuard();
   shape.decalStates = viewOf<S32>(records(n.decalStates, 1), n.decalStates);
   b.checkGuard();

   if (!b.have32(U64(n.triggers) * 2))
      return b.fail();
   shape.triggers.resize(size_t(n.triggers));
   for (TSShape::Trigger& trigger : shape.triggers)
   {
      const U32 state = U32(b.read32());
      trigger = TSShape::Trigger::fromWords(state, b.readF32());
   }
   b.checkGuard();
   shape.details = viewOf<TSShape::Detail>(records(n.details, 7), n.details);
   b.checkGuard();
   if (b.failed())
      return false;

   // Old-file skins are appended as slots, then rewritten as object mesh lists.
   const U64 skinRoom = std::max(U64(n.skins) * U64(n.details), U64(n.skins));
   b.alignBlock(sizeof(void*));
   shape.meshes = viewOf<TSMesh*>(b.reserve((U64(slots) + skinRoom) * sizeof(TSMesh*)), slots);
   if (b.failed())
      return false;
   shared.assign(size_t(std::max(slots, n.skins)), TSMeshArrays());
   if (!meshList(meshIndexList, slots))
      return false;
   b.checkGuard();
   if (!nameTable())
      return false;
   b.checkGuard();
   if (version < 23 && !oldSkins(slots))
      return false;

   shape.detailFadeIn = viewOf<F32>(b.reserve32(size_t(n.details)), n.details);
   shape.detailFadeOut = viewOf<F32>(b.reserve32(size_t(n.details)), n.details);
   return !b.failed();
}

// ---- the file -------------------------------------------------------------------------------

void TSShape::clear()
{
   destroyMeshes();
   nodes = {};
   objects = {};
   decals = {};
   iflMaterials = {};
   objectStates = {};
   decalStates = {};
   subShapeFirstNode = subShapeFirstObject = subShapeFirstDecal = unusedView = {};
   subShapeNumNodes = subShapeNumObjects = subShapeNumDecals = {};
   details = {};
   defaultRotations = {};
   defaultTranslations = defaultScales = {};
   defaultNodeVisibility = {};
   subShapeFirstTranslucentObject = {};
   meshes = {};
   detailFadeIn = detailFadeOut = {};
   sequences.clear();
   nodeRotations.clear();
   nodeTranslations.clear();
   nodeUniformScales.clear();
   nodeAlignedScales.clear();
   nodeArbitraryScaleRotations.clear();
   nodeArbitraryScaleFactors.clear();
   nodeVisibilityKeys.clear();
   groundRotations.clear();
   groundTranslations.clear();
   triggers.clear();
   iflFrameEndTimes.clear();
   billboardDetails.clear();
   names.clear();
   sequenceDefaultTranslations.clear();
   sequenceDefaultRotations.clear();
   sequenceDefaultScales.clear();
   sequenceDefaultVisibility.clear();
   shapeData.reset();
   shapeDataSize = 0;
   RefCountedObj::Release(materialList);
   materialList = nullptr;
   flags = 0;
   readVersion = -1;
}

bool TSShape::read(Stream& stream)
{
   std::vector<U8> bytes;
   if (!readStreamRest(stream, bytes))
   {
      Con::errorf("%s", BadShapeFile);
      return false;
   }
   // Data blocks compare this against the server's copy of the file.
   crc = S32(crc32Buffer(bytes.data(), U32(bytes.size())));
   return read(bytes.data(), bytes.size());
}

bool TSShape::read(const U8* data, size_t size)
{
   clear();
   BoundedReader reader(data, size);
   U32 word;
   if (!reader.readU32(word))
   {
      Con::errorf("%s", BadShapeFile);
      return false;
   }
   const S32 version = versionOf(word);
   exporterVersion = exporterVersionOf(word);
   readVersion = version;
   if (version > CurrentVersion)
   {
      Con::errorf("Error: attempt to load a version %i dts-shape, can currently only load version %i and before.",
                  version, CurrentVersion);
      readVersion = -1;
      return false;
   }

   TSOldShapeBody old;
   const U8 *part32, *part16, *part8;
   size_t count32, count16, count8;
   bool ok = true;
   if (version <= LastOldVersion)
   {
      ok = readOldShape(reader, version, old);
      part32 = reinterpret_cast<const U8*>(old.part32.data());
      part16 = reinterpret_cast<const U8*>(old.part16.data());
      part8 = reinterpret_cast<const U8*>(old.part8.data());
      count32 = old.part32.size();
      count16 = old.part16.size();
      count8 = old.part8.size();
   }
   else
   {
      U32 totalWords = 0, start16 = 0, start8 = 0;
      ok = reader.readU32(totalWords) && reader.readU32(start16) && reader.readU32(start8) &&
           start16 <= start8 && start8 <= totalWords && reader.checkCount(totalWords, 4, "body word");
      const U8* body = ok ? reader.take(size_t(totalWords) * 4) : nullptr;
      ok = body != nullptr;
      part32 = body;
      count32 = start16;
      part16 = body ? body + size_t(start16) * 4 : nullptr;
      count16 = size_t(start8 - start16) * 2;
      part8 = body ? body + size_t(start8) * 4 : nullptr;
      count8 = size_t(totalWords - start8) * 4;
      U32 sequenceCount = 0;
      ok = ok && reader.readCount(sequenceCount, 8, "sequence");
      if (ok)
         sequences.resize(sequenceCount);
      for (Sequence& seq : sequences)
         if (ok)
            ok = readSequence(seq, reader, version, true);
      if (ok)
      {
         materialList = new TSMaterialList;
         materialList->read(reader, version, getDirectory());
      }
   }
   if (!ok)
   {
      Con::errorf("%s", BadShapeFile);
      clear();
      return false;
   }

   TSShapeAssembler assembler{*this, gBuffers, version, {}};
   const U64 blockLimit = U64(count32 * 4 + count16 * 2 + count8) * 64 + 65536;
   gBuffers.beginRead(part32, count32, part16, count16, part8, count8, true, blockLimit);
   ok = assembler.assemble();
   const size_t measured = gBuffers.blockSize();
   if (ok)
   {
      shapeData.reset(gBuffers.allocateBlock());
      shapeDataSize = measured;
      gBuffers.beginRead(part32, count32, part16, count16, part8, count8, false, blockLimit);
      ok = shapeData && assembler.assemble() && gBuffers.blockSize() == measured && checkIndices();
   }
   gBuffers.forgetBlock();
   if (!ok)
   {
      Con::errorf("%s", BadShapeFile);
      clear();
      return false;
   }
   init();
   return true;
}

ResourceObj* TSShape::create() { return new TSShape; }

bool TSShape::loadResource(ResourceObj* resource, Stream* stream)
{
   TSShape* shape = dynamic_cast<TSShape*>(resource);
   return shape && stream && shape->read(*stream);
}
