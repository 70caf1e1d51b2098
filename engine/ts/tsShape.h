// TSShape: the loaded, shared description of one 3D shape (a ".dts" resource).
//
// Concepts:
// - Nodes form the hierarchy; objects hang on nodes and have one mesh per
//   object detail; decals decorate objects; IFL materials animate textures.
// - A sub-shape is a contiguous range of nodes, objects and decals; a detail
//   level names a sub-shape and an object detail (a negative sub-shape means
//   a billboard detail).
// - Sequences are named animations whose keys live in the shape's pools.
// - Names: every name index anywhere in the shape indexes `names` (interned).
//
// Rules:
// - The views (TSView) point into one data block, `shapeData`, made by a
//   measuring and a copying pass over the file body; they never grow. The
//   keyframe pools, triggers and sequences are the shape's own arrays.
// - Reading checks every count and index against the bytes left and the
//   arrays it indexes; a bad file is refused with "Error: bad shape file."
//   and nothing of it is kept.
// - Shape-file triggers are stored as two words: a state word (bit 31 on,
//   bit 30 inverted when played backwards, bits 0-29 the state) and the
//   position as a float; they are converted field by field.
#pragma once

#include <memory>
#include <vector>

#include "core/resManager.h"
#include "core/stringTable.h"
#include "math/mBox.h"
#include "math/mPoint.h"
#include "ts/tsBillboard.h"
#include "ts/tsIntegerSet.h"
#include "ts/tsMesh.h"
#include "ts/tsTransform.h"

class BoundedReader;
class Stream;
class TSMaterialList;
class TSShapeBuffers;
class TSShapeInstance;
struct TSOldShapeBody;

/// The parameters of a billboard detail, decoded from its detail's word.
struct TSBillboardParams
{
   S32 equatorSteps = 0;
   S32 polarSteps = 0;
   F32 polarAngle = 0;
   bool includePoles = false;
   S32 detailLevel = 0;
   S32 dimension = 0;
};

class TSShape : public ResourceObj
{
public:
   /// The newest file version read; the version of the files we write.
   static constexpr S32 CurrentVersion = 29;
   /// Files up to this version are read by the old reader.
   static constexpr S32 LastOldVersion = 18;
   static constexpr S32 AnimTriggerSlots = 254;
   static constexpr U32 IflFramesLoaded = 0x40;
   static constexpr U32 ScaleKindMask = 0x7;

   struct Node
   {
      S32 nameIndex = -1;
      S32 parentIndex = -1;
      S32 firstObject = -1;
      S32 firstChild = -1;
      S32 nextSibling = -1;
   };
   struct Object
   {
      S32 nameIndex = -1;
      S32 numMeshes = 0;
      S32 startMeshIndex = 0;
      S32 nodeIndex = -1;
      S32 nextSibling = -1;
      S32 firstDecal = -1;
   };
   struct Decal
   {
      S32 nameIndex = -1;
      S32 numMeshes = 0;
      S32 startMeshIndex = 0;
      S32 objectIndex = -1;
      S32 nextSibling = -1;
   };
   struct IflMaterial
   {
      S32 nameIndex = -1;
      S32 materialSlot = 0;
      S32 firstFrame = 0;
      S32 firstFrameEndTimeIndex = 0;
      S32 numFrames = 0;
   };
   struct ObjectState
   {
      F32 visibility = 1.0f;
      S32 frameIndex = 0;
      S32 matFrameIndex = 0;
   };
   struct Detail
   {
      S32 nameIndex = -1;
      S32 subShapeIndex = 0;
      S32 objectDetailIndex = 0;
      F32 size = 0;
      F32 averageError = -1.0f;
      F32 maxError = -1.0f;
      S32 polyCount = 0;
   };
   struct Trigger
   {
      enum : U32
      {
         StateOn = 0x80000000,
         InvertOnReverse = 0x40000000,
         StateMask = 0x3FFFFFFF,
      };
      U8 on = 0;
      U8 invertWhenReversed = 0;
      S32 state = 0;
      F32 position = 0;

      /// From the two words of a file.
      static Trigger fromWords(U32 stateWord, F32 position);
      U32 stateWord() const;
   };

   struct Sequence
   {
      enum Flags : U32
      {
         UniformScale = 0x1,
         AlignedScale = 0x2,
         ArbitraryScale = 0x4,
         Blend = 0x8,
         Cyclic = 0x10,
         MakePath = 0x20,
         HasDefaultData = 0x100,
         AnyScale = UniformScale | AlignedScale | ArbitraryScale,
      };
      enum Animates : U32
      {
         AnimatesTransforms = 0x1,
         AnimatesNodeVisibility = 0x2,
         AnimatesFrames = 0x4,
         AnimatesMatFrames = 0x8,
         AnimatesDecals = 0x10,
         AnimatesIflFrames = 0x20,
      };
      static constexpr S32 MaxNames = 16;

      S32 names[MaxNames] = {};
      S32 nameCount = 0;
      S32 numKeyframes = 0;
      F32 duration = 0;
      S32 baseRotation = 0;
      S32 baseTranslation = 0;
      S32 baseScale = 0;
      S32 baseNodeVisibility = 0;
      S32 baseObjectState = 0;
      S32 baseDecalState = 0;
      S32 firstGroundFrame = 0;
      S32 numGroundFrames = 0;
      S32 firstTrigger = 0;
      S32 numTriggers = 0;
      F32 timeOffset = 0;
      S32 defaultDataBases[4] = {};
      bool hasConstructorTriggers = false;
      TSIntegerSet animatedRotations;
      TSIntegerSet animatedTranslations;
      TSIntegerSet animatedScales;
      TSIntegerSet animatedNodeVisibility;
      TSIntegerSet animatedVisibility;
      TSIntegerSet animatedFrames;
      TSIntegerSet animatedMatFrames;
      TSIntegerSet animatedDecals;
      TSIntegerSet animatedIflFrames;
      S32 priority = 0;
      U32 flags = 0;
      U32 animates = 0;
      std::vector<S32> nodeMap;
      std::vector<S32> nodeVisibilityMap;

      bool hasName(S32 nameIndex) const;
      U32 scaleKind() const { return flags & AnyScale; }
      /// `animates` from the sets.
      void deriveAnimates();
   };

   TSShape();
   ~TSShape() override;

   /// The resource type's two callbacks.
   static ResourceObj* create();
   static bool loadResource(ResourceObj* resource, Stream* stream);

   // ---- reading (the version word, the body, the sequences, the materials) ----
   /// False with an error message on a bad or unsupported file; the shape is then empty.
   bool read(Stream& stream);
   bool read(const U8* data, size_t size);
   /// The file version and exporter version of a version word.
   static S32 versionOf(U32 word) { return S32(word & 0xFF); }
   static S32 exporterVersionOf(U32 word) { return S32(word) >> 16; }

   /// One sequence in its stream form for the version (with its name index when asked).
   bool readSequence(Sequence& sequence, BoundedReader& reader, S32 version, bool withNameIndex);
   /// A sequence-file name: -1 for an empty one, its index in `names`, or
   /// (add) the index of the new entry; -1 when absent and not added. Names
   /// above 255 bytes fail the reader.
   S32 readSequenceName(BoundedReader& reader, bool add);

   /// The old (version 18 and older) layout after the version word: the
   /// body's three parts, the sequences and the material list.
   bool readOldShape(BoundedReader& reader, S32 version, TSOldShapeBody& body);
   /// The first keys (a) of the sequences last read from a version-16-or-older stream.
   static std::vector<S32> oldFirstKeys;
   /// An old file's key record: where a sequence's node, object and decal states begin.
   struct OldBase
   {
      S32 nodeState = 0;
      S32 objectState = 0;
      S32 decalState = 0;
   };
   /// Where the node, object and decal states of an old body begin in its parts.
   struct KeyRuns
   {
      size_t rotations = 0;    ///< in the 16-bit part
      size_t translations = 0; ///< in the 32-bit part
      size_t objectStates = 0;
      size_t decalStates = 0;
      S32 fileDecalStates = 0; ///< the decal states the file holds
      S32 decalOffset = 0;     ///< states the reader added in front of them
   };
   /// Old files store each sequence's keys key by key; they become item by
   /// item, and the sequence's bases those of its key record. False when a
   /// run lies outside the states.
   bool transposeOldKeyframes(TSOldShapeBody& body, const std::vector<OldBase>& bases, const KeyRuns& runs);

   // ---- sequence files ----
   /// Merges a sequence file's sequences (nodes matched by name); false after
   /// an error (a damaged file leaves the shape's pools and sequences as they were).
   bool importSequences(Stream& stream, const char* file = nullptr);
   bool importSequences(const U8* data, size_t size, const char* file = nullptr);
   /// Whether every key and trigger a sequence addresses lies inside the pools.
   bool sequenceFits(const Sequence& sequence) const;
   /// Bits 0-2 of `flags` from the sequences (at least 2); the other bits stay.
   void computeScaleFlags();

   // ---- lookups ----
   S32 findNode(S32 nameIndex) const;
   S32 findObject(S32 nameIndex) const;
   S32 findDecal(S32 nameIndex) const;
   S32 findIflMaterial(S32 nameIndex) const;
   S32 findDetail(S32 nameIndex) const;
   S32 findName(const char* name) const;
   /// The name at index; "" for an index a damaged file left outside the names.
   const char* getName(S32 index) const
   {
      return index >= 0 && size_t(index) < names.size() && names[size_t(index)] ? names[size_t(index)] : "";
   }
   S32 findSequence(S32 nameIndex) const;
   /// The node, sequence or detail of that name (any case); -1 when absent or the name is null.
   S32 findNodeByName(const char* name) const;
   S32 findSequenceByName(const char* name) const;
   S32 findDetailByName(const char* name) const;
   static S32 hashTriggerLabel(const char* label);
   S32 findAnimTrigger(S32 hash, S32 startSlot) const;
   bool hasCollisionDetails() const;
   bool loadMaterialTextures();
   void* getConvexAcceleratorStub(S32) const { return nullptr; }
   /// The shape's folder (the resource's directory, "" when it has none).
   const char* getDirectory() const;

   // ---- initialisation and later additions ----
   void init();
   void computeTranslucency();
   void loadIflMaterials(const char* directory);
   void buildBillboardDetails(TSShapeInstance* instance);
   /// The parameters packed in a billboard detail's word.
   static TSBillboardParams decodeBillboard(U32 word);

   static StringTableEntry texturePath;
   static void setTexturePath(const char* path);

   S32 animTriggerLabelHashes[AnimTriggerSlots] = {};

   TSView<Node> nodes;
   TSView<Object> objects;
   TSView<Decal> decals;
   TSView<IflMaterial> iflMaterials;
   TSView<ObjectState> objectStates;
   TSView<S32> decalStates;
   TSView<S32> subShapeFirstNode;
   TSView<S32> subShapeFirstObject;
   TSView<S32> subShapeFirstDecal;
   TSView<S32> unusedView;
   TSView<S32> subShapeNumNodes;
   TSView<S32> subShapeNumObjects;
   TSView<S32> subShapeNumDecals;
   TSView<Detail> details;
   TSView<Quat16> defaultRotations;
   TSView<Point3F> defaultTranslations;
   TSView<Point3F> defaultScales;
   TSView<F32> defaultNodeVisibility;
   TSView<S32> subShapeFirstTranslucentObject;
   TSView<TSMesh*> meshes;
   TSView<F32> detailFadeIn;
   TSView<F32> detailFadeOut;

   std::vector<Sequence> sequences;
   std::vector<Quat16> nodeRotations;
   std::vector<Point3F> nodeTranslations;
   std::vector<F32> nodeUniformScales;
   std::vector<Point3F> nodeAlignedScales;
   std::vector<Quat16> nodeArbitraryScaleRotations;
   std::vector<Point3F> nodeArbitraryScaleFactors;
   std::vector<F32> nodeVisibilityKeys;
   std::vector<Quat16> groundRotations;
   std::vector<Point3F> groundTranslations;
   std::vector<Trigger> triggers;
   std::vector<F32> iflFrameEndTimes;
   std::vector<std::unique_ptr<TSBillboardDetail>> billboardDetails;
   std::vector<S32> unusedArray;
   std::vector<StringTableEntry> names;
   std::vector<Point3F> sequenceDefaultTranslations;
   std::vector<Quat16> sequenceDefaultRotations;
   std::vector<Point3F> sequenceDefaultScales;
   std::vector<F32> sequenceDefaultVisibility;

   std::unique_ptr<U8[]> shapeData;
   size_t shapeDataSize = 0;
   TSMaterialList* materialList = nullptr; ///< one reference held

   F32 radius = 0;
   F32 tubeRadius = 0;
   Point3F center;
   Box3F bounds;
   S32 exporterVersion = 0;
   F32 smallestVisibleSize = 0;
   S32 smallestVisibleDetail = 0;
   S32 readVersion = -1;
   U32 flags = 0;
   bool sequencesConstructed = false;

private:
   friend struct TSShapeAssembler;
   struct ImportMark;
   /// The file's nodes to shape nodes (by name, repeats to later namesakes).
   bool matchSequenceNodes(BoundedReader& reader, std::vector<S32>& map);
   /// An old imported sequence's keys from key-major to item-major, at its key record.
   bool transposeImportedKeys(Sequence& sequence, const OldBase& base);
   /// Empties everything read (a refused file leaves nothing behind).
   void clear();
   void destroyMeshes();
   /// Every index the file gave is inside what it indexes.
   bool checkIndices() const;
};

/// The body of an old (version 18 and older) file turned into the three
/// parts of a newer body, with the sequences and the material list read.
struct TSOldShapeBody
{
   std::vector<S32> part32;
   std::vector<S16> part16;
   std::vector<S8> part8;
};
