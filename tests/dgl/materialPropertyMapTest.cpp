// The material property map and its script function addMaterialMapping.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/console.h"
#include "dgl/materialPropertyMap.h"
#include "sim/simBase.h"
#include "support/testSupport.h"

namespace
{
// Fills the property map through the console function a script would call, then reads the entries
// back with the C++ lookups. Each test starts a new Sim holding one map registered under its
// global name, so counts and indexes begin at zero. The tests cover the parsing of property
// strings, what a repeated mapping keeps or clears, and what happens with unknown properties,
// overlong words and no map at all. Sim::init has to come before the map is registered.
class MaterialPropertyMapTest : public ::testing::Test
{
protected:
   static void SetUpTestSuite() { testSupport::startConsole(); }
   void SetUp() override
   {
      Sim::init();
      map = new MaterialPropertyMap;
      ASSERT_TRUE(map->registerObject("MaterialPropertyMap"));
      // The map belongs to the Sim from here on and goes with Sim::shutdown, so no test deletes
      // it.
      Sim::getRootGroup()->addObject(map);
   }
   void TearDown() override { Sim::shutdown(); }

   /// addMaterialMapping as a script calls it; its result text.
   std::string addMaterialMapping(std::vector<const char*> args)
   {
      // A console call carries the function's own name as argument 0, and the argument count
      // includes it.
      args.insert(args.begin(), "addMaterialMapping");
      return Con::execute(S32(args.size()), args.data());
   }

   MaterialPropertyMap* map = nullptr;
   testSupport::ConsoleCapture console;
};

TEST_F(MaterialPropertyMapTest, PropertiesFillTheEntry)
{
   struct Case
   {
      const char* label;
      std::vector<const char*> properties;
      const char* detail;
      const char* environment;
      F32 factor;
      S32 sound;
      // Both colours share the first three words; the fourth word is the last component of colorA
      // and the fifth that of colorB. "1 0.5 0.25 0.8 0.2" therefore ends in 0.8 and 0.2.
      ColorF colorA, colorB;
   };
   // A colour of three words ends in 0, not in the default 1, because a colour property replaces
   // all components. Keywords match in either case, and the space after the colon may be missing.
   const Case cases[] = {
      {"defaults", {}, nullptr, nullptr, 0, -1, {0, 0, 0, 1}, {0, 0, 0, 1}},
      {"colour", {"color: 1 0.5 0.25 0.8 0.2"}, nullptr, nullptr, 0, -1, {1, 0.5f, 0.25f, 0.8f},
       {1, 0.5f, 0.25f, 0.2f}},
      {"colour words missing at the end read 0, runs of spaces count as one", {"COLOR:\t 1   2 3"}, nullptr,
       nullptr, 0, -1, {1, 2, 3, 0}, {1, 2, 3, 0}},
      {"environment with strength", {"environment: shiny 0.5"}, nullptr, "shiny", 0.5f, -1, {0, 0, 0, 1},
       {0, 0, 0, 1}},
      {"environment alone", {"environment:shiny"}, nullptr, "shiny", 0, -1, {0, 0, 0, 1}, {0, 0, 0, 1}},
      {"detail takes the rest", {"detail: \tdetails/rock grain"}, "details/rock grain", nullptr, 0, -1,
       {0, 0, 0, 1}, {0, 0, 0, 1}},
      {"sound", {"sound: 12 extra"}, nullptr, nullptr, 0, 12, {0, 0, 0, 1}, {0, 0, 0, 1}},
      {"all, empty strings ignored", {"sound: 3", "", "detail: d", "environment: e 2"}, "d", "e", 2, 3,
       {0, 0, 0, 1}, {0, 0, 0, 1}},
   };
   int index = 0;
   for (const Case& c : cases)
   {
      SCOPED_TRACE(c.label);
      // A name of its own for each case keeps one from overwriting another, which the entry count
      // after the loop relies on.
      const std::string name = "material" + std::to_string(index++);
      std::vector<const char*> args = {name.c_str()};
      args.insert(args.end(), c.properties.begin(), c.properties.end());
      console.clear();
      EXPECT_EQ(addMaterialMapping(args), "1");
      EXPECT_TRUE(console.lines().empty()) << console.joined();
      const MaterialPropertyMap::MapEntry* entry = map->getMapEntry(name.c_str());
      ASSERT_NE(entry, nullptr);
      // These are pointer comparisons: the string table gives the same pointer for the same text.
      EXPECT_EQ(entry->name, StringTable::insert(name.c_str()));
      EXPECT_EQ(entry->detailMapName, c.detail ? StringTable::insert(c.detail) : nullptr);
      EXPECT_EQ(entry->environmentMapName, c.environment ? StringTable::insert(c.environment) : nullptr);
      EXPECT_FLOAT_EQ(entry->environmentMapFactor, c.factor);
      EXPECT_EQ(entry->sound, c.sound);
      EXPECT_EQ(entry->colorA, c.colorA);
      EXPECT_EQ(entry->colorB, c.colorB);
   }
   EXPECT_EQ(map->getEntryCount(), std::size(cases));
   // Indexes follow the order of mapping, counted from 0.
   EXPECT_EQ(map->getIndexFromName("material2"), 2);
   EXPECT_EQ(map->getMapEntryFromIndex(2), map->findMapping("MATERIAL2"));
   EXPECT_EQ(map->getMapEntryFromIndex(-1), nullptr);
   // The count itself is one past the last valid index.
   EXPECT_EQ(map->getMapEntryFromIndex(S32(std::size(cases))), nullptr);
   EXPECT_EQ(map->findMapping("never mapped"), nullptr);
}

TEST_F(MaterialPropertyMapTest, AMappingAgainOverwritesInPlace)
{
   EXPECT_EQ(addMaterialMapping({"Rock", "sound: 7", "detail: grain", "color: 1 1 1 1 1"}), "1");
   // "rock" finds the entry made as "Rock", and the warning shows the stored spelling.
   EXPECT_EQ(addMaterialMapping({"rock", "environment: shine 0.25"}), "1");
   EXPECT_EQ(map->getEntryCount(), 1u);
   EXPECT_EQ(console.count("Warning, overwriting material properties for: Rock"), 1u);
   const MaterialPropertyMap::MapEntry* entry = map->findMapping("ROCK");
   ASSERT_NE(entry, nullptr);
   EXPECT_EQ(entry->sound, 7) << "kept";
   EXPECT_EQ(entry->colorA, (ColorF{1, 1, 1, 1})) << "kept";
   // The second call names no detail map, yet the old one goes; sound and colours stay until a
   // property sets them anew.
   EXPECT_EQ(entry->detailMapName, nullptr) << "maps are cleared";
   EXPECT_EQ(entry->environmentMapName, StringTable::insert("shine"));
   EXPECT_FLOAT_EQ(entry->environmentMapFactor, 0.25f);
}

TEST_F(MaterialPropertyMapTest, UnknownPropertiesAndOverlongWordsAreHandled)
{
   const std::string longWord(1000, 'w');
   // 600 nines fit no S32, so the stored sound is left unchecked; the call still has to succeed
   // and go on to the detail map.
   const std::string longSound = "sound: " + std::string(600, '9');
   const std::string longDetail = "detail: " + longWord;
   EXPECT_EQ(addMaterialMapping({"sand", "shininess: 3", longSound.c_str(), longDetail.c_str()}), "1");
   // An unknown property is reported and passed over, and the properties after it still apply.
   EXPECT_EQ(console.count("Warning, misunderstood material parameter: shininess: 3 in materialEntry sand"), 1u);
   const MaterialPropertyMap::MapEntry* entry = map->findMapping("sand");
   ASSERT_NE(entry, nullptr);
   EXPECT_EQ(entry->detailMapName, StringTable::insert(std::string(MaterialPropertyMap::MaxWordLength, 'w').c_str()))
      << "cut, never overflowing";

   // A restarted Sim has no map in it, which is the state the error needs. It also gives TearDown
   // a running Sim to shut down.
   Sim::shutdown();
   Sim::init();
   console.clear();
   EXPECT_EQ(addMaterialMapping({"sand"}), "0");
   EXPECT_TRUE(console.mentions("Error, cannot find the global material map object"));
   // The shutdown above took the map, so the pointer must not be used again.
   map = nullptr;
}
} // namespace
