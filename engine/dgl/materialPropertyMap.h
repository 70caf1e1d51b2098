// MaterialPropertyMap: extra properties of materials by name (a detail
// texture, an environment map with its strength, a sound number and two
// colours). Scripts fill it with addMaterialMapping; renderers look materials
// up by name. The program registers one instance named "MaterialPropertyMap".
#pragma once

#include <vector>

#include "core/stringTable.h"
#include "math/color.h"
#include "sim/simObject.h"

class MaterialPropertyMap : public SimObject
{
   typedef SimObject Parent;

public:
   struct MapEntry
   {
      StringTableEntry name = nullptr;
      StringTableEntry detailMapName = nullptr;
      StringTableEntry environmentMapName = nullptr;
      F32 environmentMapFactor = 0;
      S32 sound = -1;
      ColorF colorA; ///< 0, 0, 0, 1 until set
      ColorF colorB;
   };

   /// Longest word (map name, number) a property string hands on; longer ones are cut.
   static constexpr U32 MaxWordLength = 255;

   /// strings[0] names the material, the rest are property strings
   /// ("detail: name", "environment: name factor", "color: r g b a1 a2",
   /// "sound: n"). A name already mapped is overwritten (with a warning):
   /// its maps are cleared, its factor, sound and colours kept unless given.
   bool addMapping(S32 count, const char** strings);

   /// The entry of the name (letter case ignored), or none.
   MapEntry* findMapping(const char* name);
   const MapEntry* getMapEntry(const char* name) const;
   S32 getIndexFromName(const char* name) const;
   /// None for an index outside the entries.
   MapEntry* getMapEntryFromIndex(S32 index);
   U32 getEntryCount() const { return U32(mapEntries.size()); }

   DECLARE_CONOBJECT(MaterialPropertyMap);

private:
   void applyProperty(MapEntry& entry, const char* property);

   std::vector<MapEntry> mapEntries;
};
