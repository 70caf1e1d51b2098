// The appearance item set on shapes of the shape writer: mesh names into
// slots and types, matching, stepping, tints on the toon shaders, snapshots
// across body types and the ghost record.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/bitStream.h"
#include "game/crapItemSet.h"
#include "math/mRandom.h"
#include "sceneGraph/shader.h"
#include "shapeDescription.h"
#include "shapeFixtures.h"
#include "support/testSupport.h"
#include "ts/tsShapeInstance.h"

namespace
{
/// A toon shader for the slot's meshes with the given red tint.
std::string shaderFor(const char* slot, const char* red = "1 0 0")
{
   // Only red varies. Green is fixed at half brightness and blue at full, which the colour test
   // reads back as value 0.5 for colour 1.
   return std::string("shader crap_toon\nparam name string ") + slot + "\nparam redColor Float3 " + red +
          "\nparam greenColor Float3 0 0.5 0\nparam blueColor Float3 0 0 1\n";
}

/// A shape of one box mesh per object name (material m of the objects' slot, in slot order).
struct Figure
{
   // The figure goes the whole way a real shape does: a text description is parsed, written out as
   // shape data and read back, and the item set is then built from an instance of it. Material m
   // uses shader m, so each slot has a shader of its own to tint.
   explicit Figure(const std::vector<std::string>& objects, const std::vector<std::string>& slots = {"hair"})
   {
      std::string text = "node root -\n";
      for (size_t m = 0; m < slots.size(); m++)
         text += "material " + slots[m] + ".png shader " + std::to_string(m) + "\n";
      for (const std::string& slot : slots)
         text += shaderFor(slot.c_str());
      for (const std::string& object : objects)
      {
         size_t material = 0;
         // The underscore is part of the comparison, so eyebrows1_thin does not fall to the slot
         // eyebrows. An object that fits no slot keeps material 0.
         for (size_t m = 0; m < slots.size(); m++)
            if (object.rfind(slots[m] + "_", 0) == 0)
               material = m;
         text += "object " + object + " root box 0.1 0.1 0.1 mat " + std::to_string(material) + "\n";
      }
      text += "detail detail0 16\n";
      shapeWriter::ShapeDesc desc;
      std::string error;
      EXPECT_TRUE(shapeWriter::parseDescription(text, desc, error)) << error;
      shape.reset(shapeFixtures::readShape(shapeWriter::writeShape(desc)));
      instance = std::make_unique<TSShapeInstance>(shape.get(), true);
      set.buildFromShape(instance.get());
   }
   // The set works on the meshes of the instance, so it lets go while the instance and the shape
   // still exist.
   ~Figure() { set.release(); }

   // A name the shape does not have also answers false, so a misspelt mesh looks the same as a
   // hidden one.
   bool shown(const char* object) const
   {
      const S32 index = shape->findObject(shape->findName(object));
      return index >= 0 && instance->meshObjects[size_t(index)].enabled;
   }

   // The shape is declared before the instance built on it, so that it is destroyed after it.
   std::unique_ptr<TSShape> shape;
   std::unique_ptr<TSShapeInstance> instance;
   CrapItemSet set;
};

// A missing name becomes readable text, so that an expected null and an actual null compare as
// equal strings.
const char* text(StringTableEntry name) { return name ? name : "(none)"; }

TEST(CrapItemSetTest, MeshNamesGiveSlotsAndTypes)
{
   struct Case
   {
      const char* mesh;
      const char* slot;
      const char* type;
   };
   // The slot is the part before the first underscore. In hair_long-b_2 the type is all that
   // stands between the two underscores, while in hair_long-b, with no second one, it ends at the
   // dash. A name with nothing before the underscore, or with no underscore at all, makes no item.
   for (const Case& c : std::vector<Case>{{"hair_long-b_2", "hair", "long-b"},
                                          {"hair_long-b", "hair", "long"},
                                          {"torso_vest", "torso", "vest"},
                                          {"_x", nullptr, nullptr},
                                          {"hair", nullptr, nullptr}})
   {
      Figure figure({c.mesh});
      EXPECT_STREQ(text(figure.set.getItemName(0)), text(c.slot)) << c.mesh;
      EXPECT_STREQ(text(figure.set.getItemTypeName(0, 0)), text(c.type)) << c.mesh;
      // This expects item meshes to be hidden after building and the two meshes that are not items
      // to stay visible.
      EXPECT_EQ(figure.shown(c.mesh), c.slot == nullptr)
         << c.mesh << ": no item mesh shows until a type is chosen; other meshes are left alone";
   }
   const std::string longName(200, 'q');
   // Both halves are 200 characters long, so the slot name is longer than what is compared, and
   // the lookup with the full name must still find it.
   Figure figure({longName + "_" + longName});
   EXPECT_EQ(figure.set.getItemCount(), 1u);
   EXPECT_EQ(figure.set.findItem(longName.c_str()), 0) << "long names match within their first 127 characters";
}

TEST(CrapItemSetTest, NamesMatchByIdentityOrContainedUpperCase)
{
   Figure figure({"eyebrows_thick", "eyebrows1_thin", "nose_round", "hair_short", "hair_long"},
                 {"eyebrows", "eyebrows1", "nose", "hair"});
   const CrapItemSet& set = figure.set;
   struct Case
   {
      const char* query;
      S32 slot;
   };
   // The query has to be contained in the slot name and not the other way round, so NOSE1 misses
   // nose. The query eyebrows is also part of eyebrows1, yet it must give slot 0.
   for (const Case& c : std::vector<Case>{{"eyebrows", 0}, {"EYEBROWS1", 1}, {"NOSE1", -1}, {"Nose", 2},
                                          {"", 0}, {"chin", -1}})
      EXPECT_EQ(set.findItem(c.query), c.slot) << c.query;
   EXPECT_EQ(set.findItemType(3, "LONG"), 1);
   EXPECT_EQ(set.findItemType(3, "curly"), -1);
   // The hair slot has the types short and long in that order, so the step after the last comes
   // back to the first, and the step before the first goes to the last.
   EXPECT_STREQ(text(set.getNextItemType("hair", "long")), "short") << "wraps";
   EXPECT_STREQ(text(set.getPreviousItemType("hair", "short")), "long");
   // An unknown type counts as index -1, and the step after that is index 0.
   EXPECT_STREQ(text(set.getNextItemType("hair", "curly")), "short") << "an unknown type counts as none";
   EXPECT_EQ(set.getItemTypeCount("chin"), 0u);
}

TEST(CrapItemSetTest, SteppingSelectsOneTypeAndCyclesOnce)
{
   struct Case
   {
      S32 from;
      bool forward;
      U32 excluded; ///< types excluded for the body type (bits by index)
      S32 reached;
   };
   // Stepping back from -1 reaches 3, which is -2 wrapped over five types, and not the last index
   // 4. With type 2 excluded, the step from 1 goes on to 3. With all five excluded, the search
   // ends after one round and 1 stays selected.
   for (const Case& c : std::vector<Case>{{-1, false, 0, 3},
                                          {-1, true, 0, 0},
                                          {4, true, 0, 0},
                                          {0, false, 0, 4},
                                          {1, true, 0b00100, 3},
                                          {1, true, 0b11111, 1}})
   {
      Figure figure({"hair_a", "hair_b", "hair_c", "hair_d", "hair_e"});
      // The mask 2 matches the body type 2 passed to stepItemType below, which is what excludes a
      // type. The slot is only handed out as const, hence the cast.
      for (U32 j = 0; j < 5; j++)
         if (c.excluded & (1u << j))
            const_cast<CrapItemSet::Slot*>(figure.set.getSlot(0))->types[j].exclusionMask = 2;
      figure.set.stepItemType("hair", c.from, 2, c.forward);
      EXPECT_EQ(figure.set.getCurrentItemTypeIndex("hair"), c.reached) << c.from << " " << c.forward;
      const char* shown[] = {"hair_a", "hair_b", "hair_c", "hair_d", "hair_e"};
      // Exactly one mesh may be visible: selecting a type has to hide the others.
      for (S32 j = 0; j < 5; j++)
         EXPECT_EQ(figure.shown(shown[j]), j == c.reached) << shown[j];
   }
   Figure figure({"glasses_spectacles", "glasses_monocle"}, {"glasses"});
   EXPECT_TRUE(figure.set.setItemTypeByIndex("glasses", 1));
   EXPECT_TRUE(figure.shown("glasses_monocle"));
   // Two types have the indices 0 and 1, so 2 is refused.
   EXPECT_FALSE(figure.set.setItemTypeByIndex("glasses", 2));
   figure.set.hideItemByName("glasses");
   EXPECT_TRUE(figure.set.isItemHidden("glasses"));
}

TEST(CrapItemSetTest, AMeshWhoseTypeNameContainsAnEarlierOnesJoinsIt)
{
   // The order of the meshes matters. hair_longer comes first and makes type 0; hair_long is then
   // found inside that name and joins it, and hair_bun makes type 1. Choosing type 0 therefore
   // shows hair_long too, and choosing type 1 hides hair_longer.
   Figure figure({"hair_longer", "hair_long", "hair_bun"});
   EXPECT_EQ(figure.set.getItemTypeCountAt(0), 2u) << "long is found in longer";
   EXPECT_TRUE(figure.set.setItemTypeByIndex("hair", 0));
   EXPECT_TRUE(figure.shown("hair_long"));
   EXPECT_TRUE(figure.set.setItemTypeByIndex("hair", 1));
   EXPECT_EQ(figure.set.getCurrentItemTypeIndex("hair"), 1);
   EXPECT_FALSE(figure.shown("hair_longer"));
}

TEST(CrapItemSetTest, ColoursTintTheSlotsShadersAndReadBackTheBrightest)
{
   Figure figure({"hair_short", "hair_long", "mouth_smile"}, {"hair", "mouth"});
   CrapItemSet& set = figure.set;
   // The colour is read from the type being shown, so a slot without one gives the default colour.
   EXPECT_TRUE(set.getItemColor("hair", 0) == ColorHSV{}) << "no type shown";
   set.setItemType("hair", "short");
   const ColorHSV red = set.getItemColor("hair", 0);
   EXPECT_FLOAT_EQ(red.h, 0.0f);
   EXPECT_FLOAT_EQ(red.s, 1.0f);
   EXPECT_FLOAT_EQ(red.v, 1.0f);
   EXPECT_FLOAT_EQ(set.getItemColor("hair", 1).v, 0.5f);
   EXPECT_TRUE(set.getItemColor("hair", 3) == ColorHSV{}) << "only colours 0 to 2";

   // Only the hue of the first colour is given. Fields set to Keep leave each shader's own value,
   // and the other two colours are default ones, which change nothing.
   EXPECT_TRUE(set.setItemColor("hair", {0.5f, ColorHSV::Keep, ColorHSV::Keep, 1}, {}, {}));
   const ColorHSV cyan = set.getItemTypeColor("hair", "long", 0);
   EXPECT_NEAR(cyan.h, 0.5f, 1e-5f) << "every type of the slot takes the hue";
   EXPECT_FLOAT_EQ(cyan.s, 1.0f) << "and keeps its own saturation";
   EXPECT_FALSE(set.setItemColor("chin", {}, {}, {}));

   // No type of the mouth has been chosen, so there is no visible shader to read. Asking for
   // colour 2 then gives the first colour that was stored, with hue 0.25.
   set.setItemColor("mouth", {0.25f, 0.5f, 0.75f, 1}, {}, {});
   const ColorHSV mouth = set.getItemColor(set.getItemName(1), 2);
   EXPECT_FLOAT_EQ(mouth.h, 0.25f) << "the hidden mouth answers with its stored first colour";
}

TEST(CrapItemSetTest, SnapshotsCarryTheLookAcrossBodyTypesAndGenders)
{
   const std::vector<std::string> slots = {"hair", "hands"};
   // The shared types stand at different indices, long at 1 here and at 0 in the chubby shape, so
   // a look carried over by index would come out wrong.
   Figure skinny({"hair_short", "hair_long", "hands_bare", "hands_leatherGlove"}, slots);
   Figure chubby({"hair_long", "hair_short", "hands_bareFat", "hands_woolGlove"}, slots);
   Figure female({"hair_bob", "hair_long", "hands_slim", "hands_silkGlove"}, slots);
   CrapItemSet set;
   set.buildFromShape(skinny.instance.get());
   set.setItemType("hair", "long");
   set.setItemType("hands", "leatherGlove");

   // The order is fixed: the snapshot is taken while the old shape is still in the set, then the
   // set is rebuilt, and then the snapshot is applied. The argument is true when a male shape
   // comes next and false before the female one.
   set.takeSnapshot(true);
   set.buildFromShape(chubby.instance.get());
   set.applySnapshot(4);
   EXPECT_STREQ(text(set.getCurrentItemTypeName("hair")), "long") << "male to male keeps the look";
   // The chubby shape has no leatherGlove, so the glove it does have is chosen and not the bare
   // hands.
   EXPECT_STREQ(text(set.getCurrentItemTypeName("hands")), "woolGlove") << "gloves stay gloves";

   set.takeSnapshot(false);
   set.buildFromShape(female.instance.get());
   set.applySnapshot(8);
   EXPECT_STREQ(text(set.getCurrentItemTypeName("hands")), "silkGlove");
   // The female look is changed on purpose, so that what returns on the skinny shape can only come
   // from the look remembered for the male shapes.
   set.setItemType("hair", "bob");
   set.setItemType("hands", "slim");

   set.takeSnapshot(true);
   set.buildFromShape(skinny.instance.get());
   set.applySnapshot(2);
   EXPECT_STREQ(text(set.getCurrentItemTypeName("hair")), "long") << "the male look comes back";
   EXPECT_STREQ(text(set.getCurrentItemTypeName("hands")), "leatherGlove");
   set.release();
}

TEST(CrapItemSetTest, TheGhostRecordCarriesTypesAndKeepsKeep)
{
   Figure server({"hair_short", "hair_long", "head_round"}, {"hair", "head"});
   Figure client({"hair_short", "hair_long", "head_round"}, {"hair", "head"});
   // The client starts with the same shape but another state, with head set to round, so the test
   // can tell a value that was sent from one that was left alone.
   server.set.setItemType("hair", "long");
   server.set.setItemColor("hair", {0.5f, ColorHSV::Keep, 1.0f, 1}, {}, {0, 0, 0, 1});
   server.set.hideItemByName("head");
   client.set.setItemType("head", "round");

   U8 buffer[256];
   BitStream out(buffer, sizeof(buffer));
   server.set.packUpdate(&out);
   // For two slots this is 1 + 22 = 23 bytes. Eleven fits one byte for the slot index, one for the
   // type and three for each of the three colours.
   EXPECT_EQ(out.getPosition(), 1u + 2 * 11) << "one byte and eleven a slot";
   BitStream in(buffer, sizeof(buffer));
   ASSERT_TRUE(client.set.unpackUpdate(&in));
   EXPECT_EQ(client.set.getCurrentItemTypeIndex("hair"), 1);
   EXPECT_TRUE(client.shown("hair_long"));
   EXPECT_EQ(client.set.getCurrentItemTypeIndex("head"), 0) << "type byte 255 leaves the receiver's type";
   ColorHSV colors[3];
   ASSERT_TRUE(client.set.getItemColors("hair", colors));
   // Hue is sent in coarse steps, so 0.5 comes back only approximately, whereas Keep and a full
   // value must arrive exactly.
   EXPECT_NEAR(colors[0].h, 0.5f, 1.0f / 254);
   EXPECT_EQ(colors[0].s, ColorHSV::Keep) << "keep arrives as keep";
   EXPECT_EQ(colors[0].v, 1.0f);
   EXPECT_EQ(colors[1].h, ColorHSV::Keep);

   BitStream again(buffer, sizeof(buffer));
   server.set.packUpdate(&again);
   // Packing clears the change marks, so a second call writes nothing but the count byte.
   EXPECT_EQ(again.getPosition(), 1u) << "sent slots are no longer changed";

   struct Case
   {
      std::vector<U8> bytes;
   };
   // The first record claims three slots where there are two. The second claims one slot but gives
   // it index 2, and only 0 and 1 exist.
   for (const Case& c : std::vector<Case>{{{3}}, {{1, 2, 0}}})
   {
      std::vector<U8> bytes = c.bytes;
      // Zeros fill up the record, so it is refused for its count or index and not for being too
      // short.
      bytes.resize(32);
      BitStream bad(bytes.data(), S32(bytes.size()));
      EXPECT_FALSE(client.set.unpackUpdate(&bad)) << "a count or index beyond the slots";
   }
}

TEST(CrapItemSetTest, TextureVariantsFollowTheirCountAndDefaultsPickByIndex)
{
   struct Case
   {
      const char* texture;
      bool varies;
   };
   // The number after the first underscore is the count of variants: 4 allows a choice, while a
   // letter, no number or a count of 0 leaves the texture as it is.
   for (const Case& c : std::vector<Case>{{"shirt_4_0", true}, {"shirt_a_0", false}, {"shirt", false},
                                          {"shirt_0_0", false}})
   {
      std::string text = std::string("node root -\nmaterial shirt.png shader 0\nshader toon\nparam baseTexture texture ") +
                         c.texture + "\nobject torso_shirt root box 0.1 0.1 0.1\ndetail detail0 16\n";
      shapeWriter::ShapeDesc desc;
      std::string error;
      ASSERT_TRUE(shapeWriter::parseDescription(text, desc, error)) << error;
      std::unique_ptr<TSShape> shape(shapeFixtures::readShape(shapeWriter::writeShape(desc)));
      TSShapeInstance instance(shape.get(), true);
      CrapItemSet set;
      set.buildFromShape(&instance);
      set.randomizeTextures();
      Shader* shaders[4];
      // One material gives one shader, so the parameter read below can only be that of the shirt.
      ASSERT_EQ(instance.collectShaders(shaders, 4), 1);
      ShaderParamValue value = ShaderParamValue::ofKind(ShaderParamValue::KindTexture);
      shaders[0]->getParameter(value, ShaderManager::hashName("baseTexture"));
      const std::string after = value.text ? value.text : "";
      // The variant is random, so only the part before its number is checked.
      if (c.varies)
         EXPECT_NE(after.find("shirt_4_"), std::string::npos) << after;
      else
         EXPECT_NE(after.find(c.texture), std::string::npos) << c.texture << " stays: " << after;
      // The set is released while the instance it was built from is still there.
      set.release();
   }
}
} // namespace
