// The adventure layer's steady work: a server tick of 200 pick-up items at
// rest on the physics ground and 200 falling (µs per tick, allocations per
// tick: the goal is none); setItemColor on a 300-mesh appearance shape; and
// the bytes of an item's ghost update and of an appearance record.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "allocationCounter.h"
#include "collision/odePhysics.h"
#include "console/console.h"
#include "core/bitStream.h"
#include "game/crapItemSet.h"
#include "game/item.h"
#include "gameTestObjects.h"
#include "shapeBaseShapes.h"
#include "shapeDescription.h"
#include "shapeFixtures.h"
#include "sim/simBase.h"
#include "support/connectionPair.h"
#include "ts/tsShapeInstance.h"

namespace
{
// Each benchmark builds its fixture as a local before its timed loop, so setup and teardown stay
// out of the measured time. World starts the game world and physics and makes items by script;
// Figure builds a shape, its instance and an item set, and needs no World. The three timing cases
// pass their body to benchSupport::steady, which calls it once before it starts counting
// allocations. UpdateSizes runs its own loop, because its results are the counters and not the
// time.
constexpr U32 ItemCount = 200;

struct World
{
   World()
   {
      // Order matters: the world and physics start first, and both shapes are filed under their
      // paths before the script creates objects that name those paths.
      gameTest::startGameWorld();
      odeInit();
      shapeBaseTest::fileShapeResource("quorl/data/shapes/ground.dts", shapeBaseTest::demoShape("ground.txt"));
      shapeBaseTest::fileShapeResource("quorl/data/shapes/potion.dts", shapeBaseTest::potionShape());
      Con::evaluate("new TSStatic() { shapeName = \"quorl/data/shapes/ground.dts\"; };"
                    "datablock ItemData(BenchPotion) { shapeFile = \"quorl/data/shapes/potion.dts\"; };");
   }
   ~World() { gameTest::stopGameWorld(); }

   static Item* item(const Point3F& at)
   {
      // The script hands back the new object as text, which findObject resolves to the pointer.
      // BenchPotion is declared by World's constructor, so a World must be alive when this is
      // called.
      Item* made = dynamic_cast<Item*>(Sim::findObject(Con::evaluate("return new Item() { dataBlock = BenchPotion; };")));
      Matrix4F place;
      place.setPosition(at);
      made->setTransform(place);
      return made;
   }
};

void tickAll(const std::vector<Item*>& items)
{
   for (Item* item : items)
      item->processTick(nullptr);
}

void ItemsAtRest(benchmark::State& state)
{
   World world;
   std::vector<Item*> items;
   // A grid of 20 columns and 10 rows, 0.5 apart: item 0 starts at (-5, -5) and item 199 at (4.5,
   // -0.5), all at height 0.2.
   for (U32 i = 0; i < ItemCount; i++)
      items.push_back(World::item({F32(i % 20) * 0.5f - 5, F32(i / 20) * 0.5f - 5, 0.2f}));
   // Untimed ticks give the items time to land, so that the drop is not measured as part of the
   // resting cost.
   for (int settle = 0; settle < 60; settle++)
      tickAll(items);
   benchSupport::steady(state, [&] { tickAll(items); });
   // Counted after the timed loop: 200 shows that the run ended with every item at rest, a lower
   // number that some were still moving.
   U32 resting = 0;
   for (Item* item : items)
      resting += item->isAtRest() ? 1 : 0;
   state.counters["resting"] = F64(resting);
}
BENCHMARK(ItemsAtRest)->Unit(benchmark::kMicrosecond);

void ItemsFalling(benchmark::State& state)
{
   World world;
   std::vector<Item*> items;
   // Far above the ground and off it: they fall the whole run.
   for (U32 i = 0; i < ItemCount; i++)
      items.push_back(World::item({100 + F32(i % 20), F32(i / 20), 1000}));
   benchSupport::steady(state, [&] { tickAll(items); });
}
BENCHMARK(ItemsFalling)->Unit(benchmark::kMicrosecond);

/// A figure of 300 meshes: 30 slots of 10 types, one toon shader a slot.
struct Figure
{
   Figure()
   {
      std::string text = "node root -\n";
      for (U32 s = 0; s < 30; s++)
         text += "material slot" + std::to_string(s) + ".png shader " + std::to_string(s) + "\n";
      for (U32 s = 0; s < 30; s++)
         text += "shader crap_toon\nparam name string slot" + std::to_string(s) + "\nparam redColor Float3 1 0 0\n";
      // Slot 2 with t = 3 gives "object slot2_typed root box 0.1 0.1 0.1 mat 2", so the ten types
      // of a slot share that slot's material.
      for (U32 s = 0; s < 30; s++)
         for (U32 t = 0; t < 10; t++)
            text += "object slot" + std::to_string(s) + "_type" + std::string(1, char('a' + t)) +
                    " root box 0.1 0.1 0.1 mat " + std::to_string(s) + "\n";
      text += "detail detail0 16\n";
      shapeWriter::ShapeDesc desc;
      std::string error;
      shapeWriter::parseDescription(text, desc, error);
      shape.reset(shapeFixtures::readShape(shapeWriter::writeShape(desc)));
      instance = std::make_unique<TSShapeInstance>(shape.get(), true);
      set.buildFromShape(instance.get());
   }
   ~Figure() { set.release(); }
   // Declaration order is also lifetime order: the instance holds a raw pointer to the shape and
   // is destroyed before it. The destructor body releases the set earlier still, while both exist.
   std::unique_ptr<TSShape> shape;
   std::unique_ptr<TSShapeInstance> instance;
   CrapItemSet set;
};

void SetItemColorOn300Meshes(benchmark::State& state)
{
   Figure figure;
   F32 hue = 0;
   benchSupport::steady(state, [&] {
      // The hue climbs by 0.01 and returns to 0 once past 0.9, so each pass sets a colour
      // different from the one before.
      hue = hue > 0.9f ? 0 : hue + 0.01f;
      // One iteration colours every item of the set, so the reported time is for the whole figure
      // and not for a single setItemColor call.
      for (U32 s = 0; s < figure.set.getItemCount(); s++)
         figure.set.setItemColor(figure.set.getItemName(s), {hue, ColorHSV::Keep, ColorHSV::Keep, 1}, {}, {});
   });
   state.counters["meshes"] = F64(figure.instance->meshObjects.size());
}
BENCHMARK(SetItemColorOn300Meshes)->Unit(benchmark::kMicrosecond);

void UpdateSizes(benchmark::State& state)
{
   // The pair is declared after the world and is therefore destroyed first, while the world is
   // still running.
   World world;
   testSupport::LocalPair pair;
   gameTest::startLocalPair(pair);
   Item* item = World::item({0, 0, 2});
   item->setVelocity({1, 2, 3});
   Figure figure;
   S32 itemBits = 0, appearanceBits = 0;
   for (auto _ : state)
   {
      U8 buffer[4096] = {};
      BitStream stream(buffer, sizeof(buffer));
      item->packUpdate(pair.server, Item::PositionMask | Item::RotationMask, &stream);
      itemBits = stream.getBitPosition();
      for (U32 s = 0; s < figure.set.getItemCount(); s++)
         figure.set.setItemTypeByIndex(figure.set.getItemName(s), 1);
      // The second stream starts again at the front of the same buffer. That is fine because only
      // the item's bit count is kept, and it has already been taken.
      BitStream record(buffer, sizeof(buffer));
      figure.set.packUpdate(&record);
      appearanceBits = record.getBitPosition();
   }
   // Bits are rounded up to whole bytes: 17 bits give (17 + 7) / 8 = 3.
   state.counters["item_update_bytes"] = F64((itemBits + 7) / 8);
   state.counters["appearance_bytes_30_slots"] = F64((appearanceBits + 7) / 8);
}
BENCHMARK(UpdateSizes)->Unit(benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
