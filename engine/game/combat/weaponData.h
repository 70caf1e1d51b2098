// WeaponData: a weapon a character can hold. Its one or two props are
// image data blocks (game/shapeBaseImage.h) the holder mounts in image
// slots 0 and 1 (Player::setWeapon); its power rating may be adjusted per
// weapon by the script hook "getAdjustedWeaponPowerRating", written on the
// weapon's own name (each named weapon links a namespace of that name under
// "WeaponData").
//
// Rules: main thread only.
#pragma once

#include "sim/simDataBlock.h"

class WeaponData : public SimDataBlock
{
   typedef SimDataBlock Parent;

public:
   WeaponData();

   /// A named weapon gets its own namespace under its class's.
   bool onAdd() override;
   void packData(BitStream* stream) override;
   /// Without a second prop on the wire the second prop's name stays as it was.
   void unpackData(BitStream* stream) override;

   /// The hook's answer read as a number when it gives one (even "0"),
   /// else "weaponPowerRating".
   F32 getAdjustedWeaponPowerRating();

   static void initPersistFields();
   DECLARE_CONOBJECT(WeaponData);

   /// The image block of slot 0, and of slot 1 (the empty string: none).
   StringTableEntry propName;
   StringTableEntry secondPropName;
   /// A weapon without a second prop clears slot 1.
   bool unmountSecondProp = true;
   /// The holder remembers the second prop's name.
   bool persistent = false;
   F32 weaponPowerRating = 1.0f;
};
