// A character's weapon (a WeaponData whose props it holds in image slots 0
// and 1), the combat items it throws, and their script methods.
#include "console/console.h"
#include "game/combat/combatItem.h"
#include "game/combat/weaponData.h"
#include "game/player.h"
#include "game/shapeBaseImage.h"
#include "game/shapeBaseText.h"
#include "sim/simBase.h"

namespace
{
// A null or empty name, a name that finds nothing and an object of another class all end as
// nullptr, which setWeapon takes as no prop to mount.
ShapeBaseImageData* findImage(const char* name)
{
   return name && name[0] ? dynamic_cast<ShapeBaseImageData*>(Sim::findObject(name)) : nullptr;
}
} // namespace

void Player::setWeapon(WeaponData* weapon)
{
   mWeapon = weapon;
   if (!weapon)
   {
      unmountImage(0);
      unmountImage(1);
      return;
   }
   if (ShapeBaseImageData* prop = findImage(weapon->propName))
      mountImage(prop, 0, true, 0);
   else
      unmountImage(0);
   // Slot 1 has a third outcome: when the weapon names no second prop and unmountSecondProp is
   // off, whatever the slot holds stays there. A name that finds no image empties the slot.
   if (weapon->secondPropName && weapon->secondPropName[0])
   {
      if (ShapeBaseImageData* second = findImage(weapon->secondPropName))
      {
         mountImage(second, 1, true, 0);
         if (weapon->persistent)
            mPersistentPropName = StringTable::insert(weapon->secondPropName);
      }
      else
         unmountImage(1);
   }
   else if (weapon->unmountSecondProp)
      unmountImage(1);
}

WeaponData* Player::getWeapon() const { return mWeapon; }

void Player::setWeaponByUpgradeNumber(S32 upgrade)
{
   // The data block names 13 weapons; any other number changes nothing.
   if (upgrade < 0 || upgrade >= S32(PlayerData::WeaponNames))
   {
      Con::errorf("setWeaponByUpgradeNumber: %d is no upgrade number (0 to %u)", upgrade, PlayerData::WeaponNames - 1);
      return;
   }
   const char* name = mPlayerData ? mPlayerData->weaponName[upgrade] : nullptr;
   // Unlike a number out of range, a valid number whose name is empty or finds no WeaponData
   // passes nullptr on and so takes the current weapon away.
   setWeapon(name && name[0] ? dynamic_cast<WeaponData*>(Sim::findObject(name)) : nullptr);
}

F32 Player::getWeaponPowerRating() { return mWeapon ? mWeapon->getAdjustedWeaponPowerRating() : 1.0f; }

// The item must not be null, as it is used unchecked; the script method tests it first. A null
// target means a throw along mFacingForward.
void Player::throwItem(CombatItem* item, const Point3F& start, const Point3F* target)
{
   mThrownItem = item;
   item->setPosition(start);
   if (target)
      item->throwAt(*target);
   else
      item->throwAlong(mFacingForward);
}

// ---- script methods ---------------------------------------------------------------------------------

ConsoleMethod(Player, setWeapon, void, 3, 3, "")
{
   // A name that finds no WeaponData becomes nullptr, so the script can disarm the character this
   // way.
   object->setWeapon(dynamic_cast<WeaponData*>(Sim::findObject(argv[2])));
}

ConsoleMethod(Player, setWeaponByUpgradeNumber, void, 3, 3, "") { object->setWeaponByUpgradeNumber(dAtoi(argv[2])); }

ConsoleMethod(Player, getWeaponPowerRating, F32, 2, 2, "") { return object->getWeaponPowerRating(); }

ConsoleMethod(Player, throwItem, void, 4, 5, "")
{
   CombatItem* item = dynamic_cast<CombatItem*>(Sim::findObject(argv[2]));
   if (!item)
   {
      Con::errorf("throwItem - Could not find item!");
      return;
   }
   const Point3F start = ShapeBaseText::scanVector(argv[3]);
   // argc also counts the method name and the object, so 4 means item and start, and 5 adds the
   // target.
   if (argc == 5)
   {
      const Point3F target = ShapeBaseText::scanVector(argv[4]);
      object->throwItem(item, start, &target);
   }
   else
      object->throwItem(item, start, nullptr);
}
