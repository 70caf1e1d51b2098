/*
 * Gives scripts a weapon's settings, links a named weapon to a script namespace of its own when it
 * is registered, and carries the settings to clients in a field order that packData and unpackData
 * must share.
 */
#include "game/combat/weaponData.h"

#include "console/console.h"
#include "console/consoleTypes.h"
#include "core/bitStream.h"

IMPLEMENT_CO_DATABLOCK_V1(WeaponData);

WeaponData::WeaponData() : propName(StringTable::EmptyString), secondPropName(StringTable::EmptyString) {}

void WeaponData::initPersistFields()
{
   Parent::initPersistFields();
   addField("propName", TypeString, Offset(propName, WeaponData));
   addField("secondPropName", TypeString, Offset(secondPropName, WeaponData));
   addField("unmountSecondProp", TypeBool, Offset(unmountSecondProp, WeaponData));
   addField("persistent", TypeBool, Offset(persistent, WeaponData));
   addField("weaponPowerRating", TypeF32, Offset(weaponPowerRating, WeaponData));
}

bool WeaponData::onAdd()
{
   if (!Parent::onAdd())
      return false;
   // An unnamed weapon, or one whose link fails, skips this step and is still registered.
   if (getName() && getName()[0] && Con::linkNamespaces(getClassName(), getName()))
      setNamespace(Con::lookupNamespace(getName()));
   return true;
}

void WeaponData::packData(BitStream* stream)
{
   Parent::packData(stream);
   stream->writeString(propName);
   // The flag saves sending an empty string; unpackData reads the string on the same flag, so both
   // sides must change together.
   if (stream->writeFlag(secondPropName && secondPropName[0]))
      stream->writeString(secondPropName);
   stream->writeFlag(unmountSecondProp);
   stream->writeFlag(persistent);
   stream->write(weaponPowerRating);
}

void WeaponData::unpackData(BitStream* stream)
{
   Parent::unpackData(stream);
   propName = stream->readInternedString(true);
   if (stream->readFlag())
      secondPropName = stream->readInternedString(true);
   unmountSecondProp = stream->readFlag();
   persistent = stream->readFlag();
   stream->read(&weaponPowerRating);
}

F32 WeaponData::getAdjustedWeaponPowerRating()
{
   const char* answer = Con::executef(this, 1, "getAdjustedWeaponPowerRating");
   // With weaponPowerRating at 1.0, an answer of "2.5" gives 2.5, while null or an empty answer
   // gives 1.0.
   return answer && answer[0] ? dAtof(answer) : weaponPowerRating;
}
