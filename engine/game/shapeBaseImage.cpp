// The four image slots of a ShapeBase, as far as the shape itself needs
// them: a slot holds a data block, a skin and flags that travel to clients,
// its image's mass counts for the shape and its light puts the shape into
// "LightSet". The state machine, the image's own shape and its effects come
// with the mounted-image code; until then an image never fires and draws
// nothing.
#include "console/consoleTypes.h"
#include "game/shapeBase.h"
#include "game/shapeBaseImage.h"
#include "net/netStringTable.h"
#include "sim/simBase.h"

IMPLEMENT_CO_DATABLOCK_V1(ShapeBaseImageData);

namespace
{
const EnumTable::Enums LightTypeEnums[] = {
   {ShapeBaseImageData::NoLight, "NoLight"},
   {ShapeBaseImageData::ConstantLight, "ConstantLight"},
   {ShapeBaseImageData::PulsingLight, "PulsingLight"},
   {ShapeBaseImageData::WeaponFireLight, "WeaponFireLight"},
   {ShapeBaseImageData::WeaponFireConstantLight, "WeaponFireConstantLight"},
};
EnumTable LightTypeTable(5, LightTypeEnums);
} // namespace

void ShapeBaseImageData::initPersistFields()
{
   Parent::initPersistFields();
   addField("mountPoint", TypeS32, Offset(mountPoint, ShapeBaseImageData));
   addField("mass", TypeF32, Offset(mass, ShapeBaseImageData));
   addField("lightType", TypeEnum, Offset(lightType, ShapeBaseImageData), 1, &LightTypeTable);
}

// ---- mounting -------------------------------------------------------------------------------------

void ShapeBase::assignImage(U32 slot, ShapeBaseImageData* image, U32 skinTag, bool loaded, bool ammo,
                            bool triggerDown, bool target)
{
   if (slot >= MaxMountedImages)
      return;
   MountedImage& record = mMountedImages[slot];
   NetStringTable* table = NetStringTable::get();
   // The slot holds its own reference to the skin.
   if (skinTag && table)
      table->incStringRef(skinTag);
   if (record.skinNameHandle && table)
      table->removeString(record.skinNameHandle);
   record.skinNameHandle = skinTag;
   record.dataBlock = image;
   record.loaded = loaded;
   record.ammo = ammo;
   record.triggerDown = triggerDown;
   record.target = target;
   record.firing = false;
   if (isServerObject())
   {
      mImageDirtyMask |= 1u << slot;
      setMaskBits(ImageSlotsMask);
   }
   updateMass();
}

bool ShapeBase::mountImage(ShapeBaseImageData* image, U32 slot, bool loaded, U32 skinTag)
{
   if (slot >= MaxMountedImages)
      return false;
   const MountedImage& record = mMountedImages[slot];
   if (record.dataBlock == image && record.skinNameHandle == skinTag)
      return true;
   assignImage(slot, image, skinTag, loaded, false, false, false);
   if (image && image->hasLight())
      joinLightSet();
   return true;
}

bool ShapeBase::unmountImage(U32 slot)
{
   if (slot >= MaxMountedImages || !mMountedImages[slot].dataBlock)
      return false;
   assignImage(slot, nullptr, 0, false, false, false, false);
   if (!hasImageLight())
      if (SimSet* lights = Sim::getLightSet())
         lights->removeObject(this);
   return true;
}

bool ShapeBase::hasImageLight() const
{
   for (const MountedImage& image : mMountedImages)
      if (image.dataBlock && image.dataBlock->hasLight())
         return true;
   return false;
}

void ShapeBase::joinLightSet()
{
   if (SimSet* lights = Sim::getLightSet())
      lights->addObject(this);
}

void ShapeBase::updateMass()
{
   mMass = mShapeBaseData ? mShapeBaseData->mass : 1.0f;
   for (const MountedImage& image : mMountedImages)
      if (image.dataBlock)
         mMass += image.dataBlock->mass;
}

// ---- the state machine's stand-ins -------------------------------------------------------------------

bool ShapeBase::isImageFiring(U32 slot) const { return slot < MaxMountedImages && mMountedImages[slot].firing; }

void ShapeBase::setImageFireState(U32 slot)
{
   if (slot < MaxMountedImages && mMountedImages[slot].dataBlock)
      mLightTime = Sim::getCurrentTime();
}

void ShapeBase::updateImageState(U32, F32) {}

void ShapeBase::updateImageAnimation(U32, F32) {}

void ShapeBase::setImageWetState(U32 slot, bool wet)
{
   if (slot < MaxMountedImages && mMountedImages[slot].dataBlock)
      mMountedImages[slot].wet = wet;
}

// ---- transforms and lights -------------------------------------------------------------------------

void ShapeBase::getRenderImageTransform(U32 slot, Matrix4F* matrix)
{
   const MountedImage* image = slot < MaxMountedImages ? &mMountedImages[slot] : nullptr;
   if (!image || !image->dataBlock)
   {
      *matrix = getRenderTransform();
      return;
   }
   getRenderSlotTransform(image->dataBlock->mountPoint, matrix);
}

Point3F ShapeBase::getMuzzleVector(U32 slot)
{
   const MountedImage* image = slot < MaxMountedImages ? &mMountedImages[slot] : nullptr;
   Matrix4F matrix;
   if (image && image->dataBlock)
      getSlotTransform(image->dataBlock->mountPoint, &matrix);
   else
      matrix = getTransform();
   return matrix.getColumn3(1);
}

void ShapeBase::registerLights(LightInfoList*, bool)
{
   // The image lights' records come with the mounted-image code.
}
