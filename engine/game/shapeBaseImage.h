// Mounted images: ShapeBaseImageData, the data block of a shape mounted in
// one of the four image slots of every ShapeBase (weapons, held props), and
// MountedImage, one slot's record.
//
// What exists so far is what the shape base's own work reads and writes:
// the slot's data block, skin and flags travel in the ghost update, the
// mass and light type of the image data block count for the carrying shape.
// The image's state machine, its shape instance and its effects come with
// the mounted-image code; until then a slot shows nothing and never fires.
//
// Rules: main thread only.
#pragma once

#include "game/gameBase.h"

class ShapeBaseImageData : public GameBaseData
{
   typedef GameBaseData Parent;

public:
   /// The light an image carries (the values of "lightType").
   enum LightType : S32
   {
      NoLight = 0,
      ConstantLight = 1,
      PulsingLight = 2,
      WeaponFireLight = 3,
      WeaponFireConstantLight = 4,
   };

   bool hasLight() const { return lightType != NoLight; }
   /// The firing lights measure their flash from the firing's arrival.
   bool hasFiringLight() const { return lightType == WeaponFireLight || lightType == WeaponFireConstantLight; }

   static void initPersistFields();
   DECLARE_CONOBJECT(ShapeBaseImageData);

   /// The carrying shape's mount point (0..31) the image sits on.
   S32 mountPoint = 0;
   F32 mass = 0;
   S32 lightType = NoLight;
};

/// One image slot of a shape.
struct MountedImage
{
   ShapeBaseImageData* dataBlock = nullptr;
   /// Network string id of the image's skin (0: none), one reference held.
   U32 skinNameHandle = 0;
   bool wet = false;
   bool ammo = false;
   bool loaded = false;
   bool target = false;
   bool triggerDown = false;
   /// Counts firings modulo 8; a change on the client fires the image once.
   U8 fireCount = 0;
   bool firing = false;

   bool isEmpty() const { return dataBlock == nullptr; }
};
