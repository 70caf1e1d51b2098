/*
 * Takes a shape's data block from script fields on the server, over the wire, to a loaded shape on
 * either side. packData and unpackData must agree on order and on the prototype's defaults, since
 * a float equal to its default is not sent. Unpacking leaves references as ids and only marks
 * unacceptable names; preload then refuses those names, resolves the ids on the client, loads the
 * shapes and derives node, detail and sequence indexes from them. The server's preload also
 * produces the checksum that packing sends. Two script methods at the end compute and test a
 * placement, the test using the loaded shape's bounds.
 */
#include "game/shapeBaseData.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "collision/earlyOutPolyList.h"
#include "console/console.h"
#include "console/consoleTypes.h"
#include "core/bitStream.h"
#include "core/resManager.h"
#include "game/debris.h"
#include "game/explosion.h"
#include "game/shapeBaseImage.h"
#include "game/shapeBaseText.h"
#include "math/mQuat.h"
#include "net/netConnection.h"
#include "sim/sceneObject.h"
#include "sim/simBase.h"
#include "ts/tsShapeConstruct.h"
#include "ts/tsMesh.h"
#include "ts/tsShapeInstance.h"

IMPLEMENT_CO_DATABLOCK_V1(ShapeBaseData);

// Lets a script field hold a pointer to one of these blocks; dptr is the address of that pointer,
// and the text conversion is left to DataBlockField.
ConsoleType(TypeShapeBaseDataPtr, ShapeBaseData*, "ShapeBaseData")
ConsoleGetType(TypeShapeBaseDataPtr) { return DataBlockField::getText(*static_cast<ShapeBaseData**>(dptr)); }
ConsoleSetType(TypeShapeBaseDataPtr) { DataBlockField::set<ShapeBaseData>(dptr, argc, argv, "ShapeBaseData"); }

namespace
{
/// The floats sent only when they differ from the prototype, in wire order.
F32 ShapeBaseData::*const TransmittedFloats[] = {
   &ShapeBaseData::mass,          &ShapeBaseData::drag,          &ShapeBaseData::density,
   &ShapeBaseData::maxEnergy,     &ShapeBaseData::cameraMaxDist, &ShapeBaseData::cameraMinDist,
   &ShapeBaseData::cameraDefaultFov, &ShapeBaseData::cameraMinFov, &ShapeBaseData::cameraMaxFov,
};

constexpr U32 DataBlockIdBits = GameBase::DataBlockIdBits;
constexpr const char* CollisionDetailPrefix = "collision-";
constexpr const char* LOSDetailPrefix = "LOS-";

/// A data-block reference: a flag, then the id less 3 in 12 bits.
void writeBlockId(BitStream* stream, U32 id)
{
   // With a first id of 3, id 10 travels as 7. An id outside the data-block range costs one clear
   // flag and reads back as 0.
   if (stream->writeFlag(SimDataBlock::isDataBlockId(id)))
      stream->writeInt(S32(id - SimDataBlock::FirstDataBlockId), DataBlockIdBits);
}

/// The id a flag-and-id reference names; 0 for none.
U32 readBlockId(BitStream* stream)
{
   return stream->readFlag() ? U32(stream->readInt(DataBlockIdBits)) + SimDataBlock::FirstDataBlockId : 0;
}

// The text is put in the string table because the local buffer is gone once the function returns.
StringTableEntry readName(BitStream* stream)
{
   char buffer[Stream::ShortStringBufferSize];
   stream->readString(buffer);
   return StringTable::insert(buffer);
}

bool isEmpty(const char* name) { return !name || !name[0]; }

/// The referenced block of class T with that id, or none.
template <class T> T* findBlock(U32 id) { return id ? dynamic_cast<T*>(Sim::findObject(id)) : nullptr; }

// Returns the shape with one reference added, which the caller has to release. The cast gives null
// when the loaded resource is not a shape.
TSShape* loadShape(const char* name)
{
   TSShape* shape = dynamic_cast<TSShape*>(ResourceAccess::load(name));
   if (shape)
      RefCountedObj::AddRef(shape);
   return shape;
}


/// The details whose names begin with prefix (case ignored), at most max.
U32 collectDetails(const TSShape* shape, const char* prefix, S32* out, U32 max)
{
   // Indexes are stored in ascending order, and matches beyond max are dropped. Only the prefix is
   // compared, so "Collision-1" matches "collision-". out needs room for max entries.
   U32 count = 0;
   const size_t length = std::strlen(prefix);
   for (S32 i = 0; i < shape->details.count && count < max; i++)
      if (strncasecmp(shape->getName(shape->details[size_t(i)].nameIndex), prefix, length) == 0)
         out[count++] = i;
   return count;
}

} // namespace

// ---- construction and fields ---------------------------------------------------------------

ShapeBaseData::ShapeBaseData()
   : shapeName(StringTable::EmptyString), cloakTexName(StringTable::EmptyString),
     debrisShapeName(StringTable::EmptyString), characterType(StringTable::EmptyString),
     iconBitmap(StringTable::EmptyString)
{
   for (U32 i = 0; i < HudImages; i++)
      hudImageNameFriendly[i] = hudImageNameEnemy[i] = StringTable::EmptyString;
   // The array has no initialiser in the class; without this loop getMountPointNode would return
   // indeterminate values until a shape is loaded.
   for (S32& node : mountPointNode)
      node = -1;
}

ShapeBaseData::~ShapeBaseData()
{
   RefCountedObj::Release(shape);
   RefCountedObj::Release(debrisShape);
   // Only the block made by getDebrisData is owned. debris may point to a block that belongs to
   // someone else, so it is not deleted here.
   delete mDefaultDebris;
}

// The default block is kept apart from debris, so when unpackData clears debris, a later call
// hands out the same block again instead of allocating another.
DebrisData* ShapeBaseData::getDebrisData()
{
   if (!debris)
   {
      if (!mDefaultDebris)
         mDefaultDebris = new DebrisData;
      debris = mDefaultDebris;
   }
   return debris;
}

const ShapeBaseData& ShapeBaseData::prototype()
{
   // Made on first use and kept for the program's life.
   static const ShapeBaseData* proto = new ShapeBaseData;
   return *proto;
}

void ShapeBaseData::initPersistFields()
{
   Parent::initPersistFields();

   addGroup("Shadows");
   addField("shadowEnable", TypeBool, Offset(shadowEnable, ShapeBaseData));
   addField("shadowCanMove", TypeBool, Offset(shadowCanMove, ShapeBaseData));
   addField("shadowCanAnimate", TypeBool, Offset(shadowCanAnimate, ShapeBaseData));
   endGroup("Shadows");

   addGroup("Render");
   addField("shapeFile", TypeFilename, Offset(shapeName, ShapeBaseData));
   addField("cloakTexture", TypeFilename, Offset(cloakTexName, ShapeBaseData));
   addField("emap", TypeBool, Offset(emap, ShapeBaseData));
   endGroup("Render");

   addGroup("Destruction", "Parameters related to the destruction effects of this object.");
   addField("explosion", TypeExplosionDataPtr, Offset(explosion, ShapeBaseData));
   addField("underwaterExplosion", TypeExplosionDataPtr, Offset(underwaterExplosion, ShapeBaseData));
   addField("debris", TypeDebrisDataPtr, Offset(debris, ShapeBaseData));
   addField("renderWhenDestroyed", TypeBool, Offset(renderWhenDestroyed, ShapeBaseData));
   addField("debrisShapeName", TypeFilename, Offset(debrisShapeName, ShapeBaseData));
   endGroup("Destruction");

   addGroup("Physics");
   addField("mass", TypeF32, Offset(mass, ShapeBaseData));
   addField("drag", TypeF32, Offset(drag, ShapeBaseData));
   addField("density", TypeF32, Offset(density, ShapeBaseData));
   endGroup("Physics");

   // Of this group, packData sends maxEnergy, inheritEnergyFromMount and isInvincible. The other
   // values are not written there, so unpackData leaves them as they were on the receiving side.
   addGroup("Combat");
   addField("maxEnergy", TypeF32, Offset(maxEnergy, ShapeBaseData));
   addField("startingXP", TypeS32, Offset(startingXP, ShapeBaseData));
   addField("level", TypeS32, Offset(level, ShapeBaseData));
   addField("characterType", TypeString, Offset(characterType, ShapeBaseData));
   addField("disabledLevel", TypeF32, Offset(disabledLevel, ShapeBaseData));
   addField("destroyedLevel", TypeF32, Offset(destroyedLevel, ShapeBaseData));
   addField("repairRate", TypeS32, Offset(repairRate, ShapeBaseData));
   addField("initiativeRate", TypeF32, Offset(initiativeRate, ShapeBaseData));
   addField("readyInitiativeLevel", TypeF32, Offset(readyInitiativeLevel, ShapeBaseData));
   addField("inheritEnergyFromMount", TypeBool, Offset(inheritEnergyFromMount, ShapeBaseData));
   addField("isInvincible", TypeBool, Offset(isInvincible, ShapeBaseData));
   endGroup("Combat");

   addGroup("Camera");
   addField("cameraMaxDist", TypeF32, Offset(cameraMaxDist, ShapeBaseData));
   addField("cameraMinDist", TypeF32, Offset(cameraMinDist, ShapeBaseData));
   addField("cameraDefaultFov", TypeF32, Offset(cameraDefaultFov, ShapeBaseData));
   addField("cameraMinFov", TypeF32, Offset(cameraMinFov, ShapeBaseData));
   addField("cameraMaxFov", TypeF32, Offset(cameraMaxFov, ShapeBaseData));
   addField("firstPersonOnly", TypeBool, Offset(firstPersonOnly, ShapeBaseData));
   addField("useEyePoint", TypeBool, Offset(useEyePoint, ShapeBaseData));
   addField("observeThroughObject", TypeBool, Offset(observeThroughObject, ShapeBaseData));
   endGroup("Camera");

   addGroup("HUD", "@deprecated");
   // Both this name and the next write the same entries, so the later assignment in a script wins.
   addField("hudImageName", TypeFilename, Offset(hudImageNameFriendly, ShapeBaseData), HudImages);
   addField("hudImageNameFriendly", TypeFilename, Offset(hudImageNameFriendly, ShapeBaseData), HudImages);
   addField("hudImageNameEnemy", TypeFilename, Offset(hudImageNameEnemy, ShapeBaseData), HudImages);
   addField("hudRenderCenter", TypeBool, Offset(hudRenderCenter, ShapeBaseData), HudImages);
   addField("hudRenderModulated", TypeBool, Offset(hudRenderModulated, ShapeBaseData), HudImages);
   addField("hudRenderAlways", TypeBool, Offset(hudRenderAlways, ShapeBaseData), HudImages);
   addField("hudRenderDistance", TypeBool, Offset(hudRenderDistance, ShapeBaseData), HudImages);
   addField("hudRenderName", TypeBool, Offset(hudRenderName, ShapeBaseData), HudImages);
   endGroup("HUD");

   addGroup("Misc");
   addField("aiAvoidThis", TypeBool, Offset(aiAvoidThis, ShapeBaseData));
   addField("computeCRC", TypeBool, Offset(computeCRC, ShapeBaseData));
   endGroup("Misc");

   addField("displayStringID", TypeS32, Offset(displayStringID, ShapeBaseData));
   addField("tooltipStringID", TypeS32, Offset(tooltipStringID, ShapeBaseData));
   addField("iconBitmap", TypeString, Offset(iconBitmap, ShapeBaseData));
}

// ---- transmission -------------------------------------------------------------------------------

void ShapeBaseData::packData(BitStream* stream)
{
   // The parent's part goes first, and unpackData reads in exactly this order. A field added here
   // needs its read at the same place there, or every value after it is read from the wrong bits.
   Parent::packData(stream);
   // loadShapes fills mCRC on the server, so the block has to be preloaded before it is packed for
   // the checksum to mean anything.
   if (stream->writeFlag(computeCRC))
      stream->write(mCRC);
   stream->writeFlag(shadowEnable);
   stream->writeFlag(shadowCanMove);
   stream->writeFlag(shadowCanAnimate);
   stream->writeString(shapeName, MaxNameLength);
   stream->writeString(cloakTexName, MaxNameLength);

   // The default fov is kept inside the limits the client will apply.
   cameraDefaultFov = std::clamp(cameraDefaultFov, cameraMinFov, cameraMaxFov);
   const ShapeBaseData& proto = prototype();
   // The comparison is exact. A mass left at 1 costs a single flag bit, while 2.5 costs the flag
   // and the raw float.
   for (F32 ShapeBaseData::*field : TransmittedFloats)
      if (stream->writeFlag(this->*field != proto.*field))
         stream->write(this->*field);

   stream->writeString(debrisShapeName, MaxNameLength);
   stream->writeFlag(observeThroughObject);
   // A block that never resolved its reference passes the id on as it came.
   writeBlockId(stream, debris ? debris->getId() : mDebrisId);
   stream->writeFlag(emap);
   stream->writeFlag(isInvincible);
   stream->writeFlag(renderWhenDestroyed);
   writeBlockId(stream, explosion ? explosion->getId() : mExplosionId);
   writeBlockId(stream, underwaterExplosion ? underwaterExplosion->getId() : mUnderwaterExplosionId);
   stream->writeFlag(inheritEnergyFromMount);
   stream->writeFlag(firstPersonOnly);
   stream->writeFlag(useEyePoint);
   stream->write(displayStringID);
   stream->write(tooltipStringID);
   stream->writeString(iconBitmap, MaxNameLength);
}

void ShapeBaseData::unpackData(BitStream* stream)
{
   Parent::unpackData(stream);
   computeCRC = stream->readFlag();
   // The checksum is on the wire only when the flag is set, so reading it unconditionally would
   // shift all that follows.
   if (computeCRC)
      stream->read(&mCRC);
   shadowEnable = stream->readFlag();
   shadowCanMove = stream->readFlag();
   shadowCanAnimate = stream->readFlag();
   shapeName = readName(stream);
   cloakTexName = readName(stream);

   const ShapeBaseData& proto = prototype();
   for (F32 ShapeBaseData::*field : TransmittedFloats)
   {
      // The default is stored first, so a clear flag also resets a value left from an earlier
      // unpack.
      this->*field = proto.*field;
      if (stream->readFlag())
         stream->read(&(this->*field));
   }

   debrisShapeName = readName(stream);
   observeThroughObject = stream->readFlag();
   // Only the id arrives. The pointer is cleared so that it cannot keep naming a block from an
   // earlier unpack; resolveReferences looks it up again during preload. The two explosion
   // pointers below are handled the same way.
   debris = nullptr;
   mDebrisId = readBlockId(stream);
   emap = stream->readFlag();
   isInvincible = stream->readFlag();
   renderWhenDestroyed = stream->readFlag();
   explosion = underwaterExplosion = nullptr;
   mExplosionId = readBlockId(stream);
   mUnderwaterExplosionId = readBlockId(stream);
   inheritEnergyFromMount = stream->readFlag();
   firstPersonOnly = stream->readFlag();
   useEyePoint = stream->readFlag();
   stream->read(&displayStringID);
   stream->read(&tooltipStringID);
   iconBitmap = readName(stream);

   // Names from the server reach the resource layer only as plain data paths.
   mRefusedNames = !isLoadableName(shapeName) || !isLoadableName(debrisShapeName) || !isLoadableName(cloakTexName);
}

// An empty name passes because it stands for no file, and loadShapes skips empty names.
bool ShapeBaseData::isLoadableName(const char* name)
{
   return isEmpty(name) || TSShapeConstructor::isPlainDataPath(name);
}

// ---- preload ------------------------------------------------------------------------------------

bool ShapeBaseData::preload(bool server, char* errorBuffer, U32 bufferSize)
{
   if (!Parent::preload(server, errorBuffer, bufferSize))
      return false;
   // Only unpackData sets this mark, so a block filled in by scripts does not stop here. The test
   // has to precede loadShapes, which hands the shape names to the resource layer.
   if (mRefusedNames)
   {
      std::snprintf(errorBuffer, bufferSize, "ShapeBaseData: refused a file name from the server (\"%s\", \"%s\", \"%s\")",
                    shapeName, debrisShapeName, cloakTexName);
      return false;
   }
   // Only the client goes by received ids; on the server the script fields set the pointers
   // directly.
   if (!server)
      resolveReferences();
   if (!loadShapes(server, errorBuffer, bufferSize))
      return false;
   if (!server)
      loadHudTextures();
   // After a file download a shape whose textures are missing waits for them.
   if (!server && NetConnection::filesWereDownloaded())
   {
      // Returning false here writes nothing to errorBuffer, unlike a shape that fails to load.
      if (shape && !shape->loadMaterialTextures())
         return false;
      if (debrisShape && !debrisShape->loadMaterialTextures())
         return false;
   }
   return true;
}

void ShapeBaseData::resolveReferences()
{
   // An id of 0 leaves the pointer alone. An unknown id, or one naming a block of another class,
   // gives null and a logged error, but preload goes on. The id is kept, so packData can still
   // pass it on while the pointer is null.
   if (mExplosionId)
   {
      explosion = findBlock<ExplosionData>(mExplosionId);
      if (!explosion)
         Con::errorf("ShapeBaseData::preload: Invalid packet, bad datablockId(explosion): 0x%x", mExplosionId);
   }
   if (mUnderwaterExplosionId)
   {
      underwaterExplosion = findBlock<ExplosionData>(mUnderwaterExplosionId);
      if (!underwaterExplosion)
         Con::errorf("ShapeBaseData::preload: Invalid packet, bad datablockId(underwaterExplosion): 0x%x",
                     mUnderwaterExplosionId);
   }
   if (mDebrisId)
      debris = findBlock<DebrisData>(mDebrisId);
}

bool ShapeBaseData::loadShapes(bool server, char* errorBuffer, U32 bufferSize)
{
   // Only the client loads the debris shape, and a repeated preload keeps the one it already
   // holds.
   if (!server && !isEmpty(debrisShapeName) && !debrisShape)
   {
      debrisShape = loadShape(debrisShapeName);
      if (!debrisShape)
      {
         std::snprintf(errorBuffer, bufferSize, "ShapeBaseData::load: Couldn't load shape \"%s\"", debrisShapeName);
         return false;
      }
      // An instance made and dropped loads the debris shape's materials.
      delete new TSShapeInstance(debrisShape, true);
   }
   // A block without a shape file is valid: it succeeds with the derived indexes untouched, so
   // users of shape have to allow for null.
   if (isEmpty(shapeName))
      return true;
   // The new reference is taken before the old one is released, so reloading the same file never
   // drops its count to zero in between. If loading fails, the old shape is released all the same
   // and shape becomes null.
   TSShape* loaded = loadShape(shapeName);
   RefCountedObj::Release(shape);
   shape = loaded;
   if (!shape)
   {
      std::snprintf(errorBuffer, bufferSize, "ShapeBaseData: Couldn't load shape \"%s\"", shapeName);
      return false;
   }
   if (computeCRC)
   {
      Con::printf("Validation required for shape: %s", shapeName);
      // The server records its own file's checksum; the client compares its file with the value
      // received in unpackData and fails the preload when they differ.
      const U32 crc = U32(shape->crc);
      if (server)
         mCRC = crc;
      else if (mCRC != crc)
      {
         std::snprintf(errorBuffer, bufferSize, "Shape \"%s\" does not match version on server.", shapeName);
         return false;
      }
   }
   lookUpShapeIndexes();
   // Raises the distance to at least half the shape's extent along y: bounds of -4..4 turn a
   // setting of 0 into 4, while 10 stays 10. Running it again changes nothing.
   cameraMaxDist = std::max(cameraMaxDist, (shape->bounds.max.y - shape->bounds.min.y) * 0.5f);
   return true;
}

// Requires a loaded shape. Each lookup overwrites its earlier result, so nothing is carried over
// from a previously loaded shape.
void ShapeBaseData::lookUpShapeIndexes()
{
   debrisDetail = shape->findDetailByName("Debris-17");
   eyeNode = shape->findNodeByName("eye");
   cameraNode = shape->findNodeByName("cam");
   // A shape without a "cam" node uses the eye node for the camera; if that is missing too, the
   // index stays -1.
   if (cameraNode == -1)
      cameraNode = eyeNode;
   // Slot n gets the node "mount<n>", or -1 when there is none. Slot 31 is filled here as well,
   // but the lookup after the loop replaces it, even with -1.
   for (U32 i = 0; i < MaxMountPoints; i++)
   {
      char name[16];
      std::snprintf(name, sizeof(name), "mount%u", i);
      mountPointNode[i] = shape->findNodeByName(name);
   }
   // Mount point 31 is the AI repair node, looked up last.
   mountPointNode[AIRepairMountPoint] = shape->findNodeByName("AIRepairNode");
   damageSequence = shape->findSequenceByName("Damage");
   hulkSequence = shape->findSequenceByName("Visibility");
   mCollisionDetailCount = collectDetails(shape, CollisionDetailPrefix, mCollisionDetails, MaxCollisionDetails);
   mLOSDetailCount = collectDetails(shape, LOSDetailPrefix, mLOSDetails, MaxCollisionDetails);
   // Works through the collision details gathered just above, so it has to follow collectDetails.
   findCollisionHulls();
}

void ShapeBaseData::findCollisionHulls()
{
   for (U32 i = 0; i < mCollisionDetailCount; i++)
   {
      CollisionHull& hull = mCollisionHulls[i];
      // The fallback for a detail whose mesh cannot be found: the bounds of the whole shape and no
      // node.
      hull.box = shape->bounds;
      hull.node = -1;
      const TSShape::Detail& detail = shape->details[mCollisionDetails[i]];
      const S32 subShape = detail.subShapeIndex;
      // A detail with no valid sub-shape has no objects to search and keeps the fallback.
      if (subShape < 0 || subShape >= shape->subShapeFirstObject.count)
         continue;
      const S32 first = shape->subShapeFirstObject[subShape];
      const S32 end = first + shape->subShapeNumObjects[subShape];
      // The first object with a mesh at the detail's object detail carries the hull.
      for (S32 o = std::max(first, 0); o < end && o < shape->objects.count; o++)
      {
         const TSShape::Object& object = shape->objects[o];
         // An object's meshes lie in a row, one per object detail: with start 12 and object detail
         // 2 the mesh is number 14, and the object needs at least 3 meshes to have it.
         const S32 mesh = object.startMeshIndex + detail.objectDetailIndex;
         if (object.numMeshes <= detail.objectDetailIndex || mesh < 0 || mesh >= shape->meshes.count)
            continue;
         // A node index beyond the shape's nodes becomes -1, so later users need only test the
         // sign before comparing with their own array.
         hull.node = object.nodeIndex < shape->nodes.count ? object.nodeIndex : -1;
         if (const TSMesh* found = shape->meshes[mesh])
            hull.box = found->bounds;
         break;
      }
   }
}

void ShapeBaseData::loadHudTextures()
{
   // Friendly image i goes to slot i and enemy image i to slot 8 + i, so enemy image 2 is slot 10.
   // A name that fails the test just leaves its slot alone; it does not fail the preload as a
   // refused shape name does.
   for (U32 i = 0; i < HudImages; i++)
   {
      if (!isEmpty(hudImageNameFriendly[i]) && isLoadableName(hudImageNameFriendly[i]))
         hudImages[i] = TextureRef(hudImageNameFriendly[i], TextureType::Bitmap);
      if (!isEmpty(hudImageNameEnemy[i]) && isLoadableName(hudImageNameEnemy[i]))
         hudImages[HudImages + i] = TextureRef(hudImageNameEnemy[i], TextureType::Bitmap);
   }
}

// ---- script methods ------------------------------------------------------------------------------

ConsoleMethod(ShapeBaseData, getDeployTransform, const char*, 4, 4, "")
{
   // Arguments 2 and 3 are the position and the surface normal, both as text.
   const Point3F position = ShapeBaseText::scanVector(argv[2]);
   Point3F normal = ShapeBaseText::scanVector(argv[3]);
   const F32 length = normal.len();
   // A zero normal is left as it is, which avoids dividing by zero.
   if (length > 0)
      normal = normal * (1.0f / length);
   // Both candidates are perpendicular to the normal. The second is used only when z is strictly
   // the largest component, as the first would vanish for (0,0,1). For any other nonzero normal, x
   // or y is nonzero and the first one works.
   const Point3F side = std::fabs(normal.x) >= std::fabs(normal.z) || std::fabs(normal.z) <= std::fabs(normal.y)
                           ? Point3F{-normal.y, normal.x, 0}
                           : Point3F{normal.z, 0, -normal.x};
   Matrix4F matrix;
   // The columns are the placed object's axes, with z along the normal. For the normal (0,0,1) the
   // side is (1,0,0) and the cross product (0,1,0), so the object stands unrotated.
   matrix.setColumn3(0, side);
   matrix.setColumn3(1, mCross(normal, side));
   matrix.setColumn3(2, normal);
   matrix.setPosition(position);
   return ShapeBaseText::returnTransform(matrix);
}

ConsoleMethod(ShapeBaseData, checkDeployPos, bool, 3, 3, "")
{
   if (!object->shape)
      return false;
   // The text holds position, axis and angle. sscanf leaves entries it does not reach untouched,
   // so a position alone keeps axis (0,0,1) and angle 0, which is no rotation.
   F32 values[7] = {0, 0, 0, 0, 0, 1, 0};
   std::sscanf(argv[2], "%g %g %g %g %g %g %g", &values[0], &values[1], &values[2], &values[3], &values[4],
               &values[5], &values[6]);
   AngleAxisF rotation;
   rotation.axis = {values[3], values[4], values[5]};
   rotation.angle = values[6];
   Matrix4F matrix;
   rotation.toMatrix(matrix);
   matrix.setPosition({values[0], values[1], values[2]});

   // The shape's box shrunk toward its centre by a tenth.
   Box3F box = object->shape->bounds;
   // An extent of 0..10 has its centre at 5 and shrinks to 0.5..9.5, so geometry that reaches only
   // into the outer margin does not block the place.
   const Point3F centre = (box.min + box.max) * 0.5f;
   box.min = centre + (box.min - centre) * 0.9f;
   box.max = centre + (box.max - centre) * 0.9f;
   // This axis-aligned box around the rotated one only bounds the container search; the six planes
   // below describe the rotated box exactly.
   Box3F world = box;
   MathRoutines::transformBox(matrix, world.min, world.max);

   EarlyOutPolyList polyList;
   // Entries pair up by index: a negative normal takes the min corner and a positive one the max
   // corner, as each corner lies on three faces.
   const Point3F normals[6] = {{-1, 0, 0}, {0, 1, 0}, {1, 0, 0}, {0, -1, 0}, {0, 0, -1}, {0, 0, 1}};
   const Point3F points[6] = {box.min, box.max, box.max, box.min, box.min, box.max};
   for (U32 i = 0; i < 6; i++)
   {
      const Point3F n = matrix.mulVector(normals[i]);
      const Point3F p = matrix.mulPoint(points[i]);
      PlaneF plane;
      // The offset makes the plane pass through p with its normal pointing outward. Unrotated,
      // with max x at 9.5, it is -9.5, so the centre at 5 gives -4.5: inside is negative.
      plane.set(n, -mDot(n, p));
      polyList.addPlane(plane);
   }
   constexpr U32 InteriorObjectType = 0x8;
   constexpr U32 StaticShapeObjectType = 0x2000;
   // Only objects of these two types can block the place. buildPolyList reports whether anything
   // was found within the planes, so the result is negated: true means the place is free.
   return !gServerContainer.buildPolyList(world, InteriorObjectType | StaticShapeObjectType, &polyList);
}
