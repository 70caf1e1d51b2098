/*
 * Checks what the registry makes of console classes: their field tables, their namespaces and
 * their ids in the network class groups. The small class tree registers itself through macros
 * before the tests run, while the CountingRep objects are added inside a test, which then has to
 * call AbstractClassRep::initialize() again to have ids given out. The registry is shared by the
 * whole program, so the counts and ids hold only while no other class joins the same group and
 * type. A class added to group 2 as an object would change them.
 */
#include <string>
#include <vector>

#include "console/consoleObject.h"
#include "console/consoleTypes.h"
#include "consoleTestSupport.h"

using consoleTest::ConsoleTest;
using consoleTest::name;

namespace
{
// A small class tree with fields, in network group 2 so that the program's
// own classes (group 0) do not affect the ids.
class RegBase : public ConsoleObject
{
public:
   typedef ConsoleObject Parent;
   S32 count = 0;
   F32 speed = 0;
   S32 grid[3] = {};
   static void initPersistFields()
   {
      Parent::initPersistFields();
      // A group takes entries in the field table: its start and end are stored under the group
      // name with the space turned into an underscore and a suffix added. These two, count, speed
      // and grid make the five entries the test expects.
      addGroup("Motion Settings", "how it moves");
      addField("count", TypeS32, Offset(count, RegBase), "how many");
      addField("speed", TypeF32, Offset(speed, RegBase));
      endGroup("Motion Settings");
      addField("grid", TypeS32, Offset(grid, RegBase), 3);
   }
   DECLARE_CONOBJECT(RegBase);
};
IMPLEMENT_CONOBJECT_FULL(RegBase, NetClassGroup3DSMask, NetClassTypeObject, NetEventDirAny);

// Adds no check of its own; the test reads only the fieldIndex that the registration stores in it.
struct PositiveValidator : TypeValidator
{
};
PositiveValidator gPositive;

class RegChild : public RegBase
{
public:
   typedef RegBase Parent;
   S32 extra = 0;
   static void initPersistFields()
   {
      // Has to come first: it puts the five inherited entries at 0 to 4, and the test expects the
      // parent's fields before the child's.
      Parent::initPersistFields();
      // The validator is told the index at this moment, which is 5. Removing speed below moves
      // extra to 4, but the stored index stays 5.
      addFieldV("extra", TypeS32, Offset(extra, RegChild), &gPositive);
      addDeprecatedField("oldThing");
      // The capitals are deliberate input: the name still finds the inherited speed, so case does
      // not count here.
      removeField("SPEED");
   }
   DECLARE_CONOBJECT(RegChild);
};
IMPLEMENT_CONOBJECT_FULL(RegChild, NetClassGroup3DSMask, NetClassTypeObject, NetEventDirAny);

// Names differing only in case sort by byte value.
class regchild : public RegBase
{
public:
   typedef RegBase Parent;
   DECLARE_CONOBJECT(regchild);
};
IMPLEMENT_CONOBJECT_FULL(regchild, NetClassGroup3DSMask, NetClassTypeObject, NetEventDirAny);

class RegEvent : public ConsoleObject
{
public:
   typedef ConsoleObject Parent;
   DECLARE_CONOBJECT(RegEvent);
};
IMPLEMENT_CONOBJECT_FULL(RegEvent, NetClassGroup3DSMask, NetClassTypeEvent, NetEventDirServerToClient);

// Plain reps in group 4 for the id-width rule.
class CountingRep : public AbstractClassRep
{
public:
   // No class above uses group 4 with the data block type, so these reps leave the counts of the
   // class tree alone.
   explicit CountingRep(const char* name) : AbstractClassRep(name, NetClassGroup4Mask, NetClassTypeDataBlock, 0, nullptr) {}
   ConsoleObject* create() const override { return nullptr; }
};

std::vector<CountingRep*> makeReps(U32 count, const char* prefix)
{
   std::vector<CountingRep*> reps;
   for (U32 i = 0; i < count; ++i)
   {
      char text[32];
      // The leading zero keeps byte order equal to number order, so Width02 sorts before Width10
      // and the rep at index i gets id i.
      snprintf(text, sizeof(text), "%s%02u", prefix, i);
      // The name has to outlast the local buffer, so the rep is given the interned text.
      reps.push_back(new CountingRep(StringTable::insert(text, true)));
   }
   return reps;
}

class ClassRegistry : public ConsoleTest
{
};

TEST_F(ClassRegistry, FieldTablesInheritInOrder)
{
   const AbstractClassRep::FieldList& base = RegBase::getStaticClassRep()->getFieldList();
   ASSERT_EQ(base.size(), 5u);
   EXPECT_EQ(base[0].name, name("Motion_Settings_begingroup"));
   EXPECT_EQ(base[0].groupName, StringTable::insert("Motion Settings"));
   EXPECT_EQ(base[0].type, AbstractClassRep::StartGroupFieldType);
   EXPECT_EQ(base[0].docs, StringTable::insert("how it moves"));
   EXPECT_EQ(base[1].name, name("count"));
   // Taken outside the assertion: the macro's warning pragma does not survive
   // being expanded inside another macro's arguments.
   const U32 countOffset = Offset(count, RegBase);
   EXPECT_EQ(base[1].offset, countOffset);
   EXPECT_EQ(base[1].type, TypeS32);
   EXPECT_EQ(base[3].name, name("Motion_Settings_endgroup"));
   EXPECT_EQ(base[3].type, AbstractClassRep::EndGroupFieldType);
   EXPECT_EQ(base[4].elementCount, 3);
   // A field added without its own functions gets defaults: set accepts the value and get hands
   // back the text it was given. Neither needs an object here, hence the null.
   EXPECT_TRUE(base[4].setFn(nullptr, "x"));
   EXPECT_STREQ(base[4].getFn(nullptr, "shown"), "shown");

   // The child starts with the parent's fields; its removal touches only its own table.
   const AbstractClassRep::FieldList& child = RegChild::getStaticClassRep()->getFieldList();
   std::vector<std::string> names;
   for (const auto& f : child)
      names.push_back(f.name);
   EXPECT_EQ(names, (std::vector<std::string>{"Motion_Settings_begingroup", "count", "Motion_Settings_endgroup",
                                              "grid", "extra", "oldThing"}));
   EXPECT_EQ(child[5].type, AbstractClassRep::DeprecatedFieldType);
   EXPECT_EQ(gPositive.fieldIndex, 5); // its position when declared, before the removal
   EXPECT_NE(RegBase::getStaticClassRep()->findField(name("speed")), nullptr);
   EXPECT_EQ(RegChild::getStaticClassRep()->findField(name("speed")), nullptr);
   EXPECT_EQ(RegChild::getStaticClassRep()->findField(name("COUNT")), &child[1]);
}

TEST_F(ClassRegistry, NamespacesLinkUnderTheParentClass)
{
   Namespace* base = RegBase::getStaticClassRep()->getNameSpace();
   Namespace* child = RegChild::getStaticClassRep()->getNameSpace();
   ASSERT_NE(child, nullptr);
   EXPECT_EQ(child, Con::lookupNamespace("RegChild"));
   EXPECT_EQ(child->parent, base);
   EXPECT_EQ(child->classRep, RegChild::getStaticClassRep());
   EXPECT_EQ(base->parent, nullptr);
}

TEST_F(ClassRegistry, NetworkIdsFollowSortedNames)
{
   // Ids follow byte order, in which capitals come before small letters: RegBase 0, RegChild 1,
   // regchild 2. The bit size is what it takes to write the count: 3 takes two bits, 1 takes one
   // and 0 takes none.
   EXPECT_EQ(AbstractClassRep::getNetClassCount(NetClassGroup3DS, NetClassTypeObject), 3u);
   EXPECT_EQ(AbstractClassRep::getNetClassBitSize(NetClassGroup3DS, NetClassTypeObject), 2u);
   EXPECT_EQ(RegBase::getStaticClassRep()->getClassId(NetClassGroup3DS), 0);
   EXPECT_EQ(RegChild::getStaticClassRep()->getClassId(NetClassGroup3DS), 1);
   EXPECT_EQ(regchild::getStaticClassRep()->getClassId(NetClassGroup3DS), 2);
   EXPECT_EQ(RegBase::getStaticClassRep()->getClassId(NetClassGroupGame), -1);
   EXPECT_EQ(AbstractClassRep::getNetClassCount(NetClassGroup3DS, NetClassTypeEvent), 1u);
   EXPECT_EQ(AbstractClassRep::getNetClassBitSize(NetClassGroup3DS, NetClassTypeEvent), 1u);
   EXPECT_EQ(AbstractClassRep::getNetClassBitSize(NetClassGroup3DS, NetClassTypeDataBlock), 0u);
   EXPECT_EQ(RegEvent::getStaticClassRep()->eventDirection, NetEventDirServerToClient);

   ConsoleObject* made = AbstractClassRep::create(NetClassGroup3DS, NetClassTypeObject, 1);
   ASSERT_NE(made, nullptr);
   EXPECT_STREQ(made->getClassName(), "RegChild");
   delete made;
   // The three classes have ids 0 to 2, so 3 is the first id that names none, and the result is
   // null.
   EXPECT_EQ(AbstractClassRep::create(NetClassGroup3DS, NetClassTypeObject, 3), nullptr);
   EXPECT_EQ(AbstractClassRep::create(7, 0, 0), nullptr);

   made = AbstractClassRep::create("regchild");
   ASSERT_NE(made, nullptr);
   EXPECT_EQ(made->getClassRep(), regchild::getStaticClassRep());
   delete made;
   // Creation by name respects case, which is what keeps RegChild and regchild apart.
   EXPECT_EQ(AbstractClassRep::create("REGCHILD"), nullptr);
}

TEST_F(ClassRegistry, IdWidthGrowsWithTheClassCount)
{
   // Reps stay registered for the program's life, like static ones.
   static std::vector<CountingRep*> reps = makeReps(63, "Width");
   AbstractClassRep::initialize();
   EXPECT_EQ(AbstractClassRep::getNetClassCount(NetClassGroup4, NetClassTypeDataBlock), 63u);
   EXPECT_EQ(AbstractClassRep::getNetClassBitSize(NetClassGroup4, NetClassTypeDataBlock), 6u);
   EXPECT_EQ(reps[10]->getClassId(NetClassGroup4), 10);

   // One more class sorting before Width05 shifts every later id and needs a seventh bit.
   static CountingRep extra("Width04a");
   AbstractClassRep::initialize();
   // Ids 0 to 63 would fit in six bits, but the width follows the count: 63 is 111111 in binary,
   // six digits, and 64 is 1000000, seven.
   EXPECT_EQ(AbstractClassRep::getNetClassBitSize(NetClassGroup4, NetClassTypeDataBlock), 7u);
   // Width04a sorts after Width04 and before Width05, so it takes 5, Width04 keeps 4 and Width10
   // moves from 10 to 11.
   EXPECT_EQ(extra.getClassId(NetClassGroup4), 5);
   EXPECT_EQ(reps[4]->getClassId(NetClassGroup4), 4);
   EXPECT_EQ(reps[10]->getClassId(NetClassGroup4), 11);
   // The re-run keeps the field tables as they were.
   EXPECT_EQ(RegChild::getStaticClassRep()->getFieldList().size(), 6u);
}
} // namespace
