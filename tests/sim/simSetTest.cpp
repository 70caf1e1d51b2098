// Sets and groups: membership, ownership, order, lookups, teardown order and iterators.
#include "simTestSupport.h"

namespace simTest
{
namespace
{
using SimSetTest = SimTest;

// Copies the members in their order, so that one vector comparison checks both content and
// sequence.
std::vector<SimObject*> members(SimSet* set) { return std::vector<SimObject*>(set->begin(), set->end()); }

/// A set that counts the deletion notices it gets.
class CountingSet : public SimSet
{
public:
   int notices = 0;
   void onDeleteNotify(SimObject* object) override
   {
      ++notices;
      // The base handler must still run, because it drops the dying object from the set; without
      // it the set would keep a dangling pointer.
      SimSet::onDeleteNotify(object);
   }
};

TEST_F(SimSetTest, AddingTwiceKeepsOneEntryAndOneWatch)
{
   CountingSet* set = make<CountingSet>();
   SimObject* object = make();
   // Three additions, by two different methods, must leave a single entry, so the one removal
   // below empties the set.
   set->addObject(object);
   set->addObject(object);
   set->pushObject(object);
   EXPECT_EQ(set->size(), 1u);
   set->removeObject(object);
   EXPECT_TRUE(set->empty());
   // No watch pair is left behind: the object's deletion does not reach the set.
   object->deleteObject();
   EXPECT_TRUE(set->empty());
   EXPECT_EQ(set->notices, 0);

   SimObject* second = make();
   set->addObject(second);
   set->addObject(second);
   // Here the object is deleted while still a member. It was added twice but is watched once, so
   // exactly one notice arrives.
   second->deleteObject();
   EXPECT_EQ(set->notices, 1);
   EXPECT_TRUE(set->empty());
}

TEST_F(SimSetTest, ADeletedMemberLeavesEverySet)
{
   SimSet* a = make<SimSet>();
   SimSet* b = make<SimSet>();
   SimObject* object = make();
   SimObject* other = make();
   a->addObject(object);
   a->addObject(other);
   b->addObject(object);
   // Sets do not own their members, and an object may be in several at once, so its deletion has
   // to reach each of them. The remaining member keeps its place.
   object->deleteObject();
   EXPECT_EQ(members(a), std::vector<SimObject*>{other});
   EXPECT_TRUE(b->empty());
   // Deleting a set leaves its members alone.
   a->deleteObject();
   EXPECT_EQ(Sim::findObject(other->getId()), other);
}

TEST_F(SimSetTest, ARemovedSetDropsItsMembers)
{
   SimSet* set = make<SimSet>();
   SimObject* object = make();
   set->addObject(object);
   // Unregistering empties the set and ends its watches, so the object's later deletion finds
   // nothing to update there.
   set->unregisterObject();
   EXPECT_TRUE(set->empty());
   object->deleteObject();
   EXPECT_TRUE(set->empty());
   // The set is no longer registered at this point, so it is destroyed directly.
   delete set;
}

TEST_F(SimSetTest, ReorderPushAndPop)
{
   SimSet* set = make<SimSet>();
   SimObject* a = make();
   SimObject* b = make();
   SimObject* c = make();
   SimObject* outsider = make();
   for (SimObject* object : {a, b, c})
      set->addObject(object);

   struct Case
   {
      SimObject* object;
      SimObject* before;
      bool result;
      std::vector<SimObject*> order;
   };
   // The rows run on one set, so each starts from the order the previous one left; inserting or
   // moving a row changes the rest. A null second entry means the end. From c, a, b, moving a to
   // the end gives c, b, a. The outsider is refused in either position and the order stays as it
   // was.
   const Case table[] = {
      {c, nullptr, true, {a, b, c}},   // already last
      {a, a, true, {a, b, c}},         // in front of itself
      {c, a, true, {c, a, b}},
      {c, c, true, {c, a, b}},
      {a, nullptr, true, {c, b, a}},
      {outsider, a, false, {c, b, a}},
      {a, outsider, false, {c, b, a}},
      {a, c, true, {a, c, b}},
   };
   for (const Case& row : table)
   {
      EXPECT_EQ(set->reorderObject(row.object, row.before), row.result);
      EXPECT_EQ(members(set), row.order);
   }

   // The first member is already a, so this call must change nothing. Moving a to the back and
   // then before c brings the same order round again.
   callMethod(set, "bringToFront", {idText(a).c_str()});
   EXPECT_EQ(members(set), (std::vector<SimObject*>{a, c, b}));
   callMethod(set, "pushToBack", {idText(a).c_str()});
   EXPECT_EQ(members(set), (std::vector<SimObject*>{c, b, a}));
   callMethod(set, "reorderChild", {idText(a).c_str(), idText(c).c_str()});
   EXPECT_EQ(members(set), (std::vector<SimObject*>{a, c, b}));

   // Pushing an existing member moves it to the end instead of adding a second entry, which also
   // makes it the one that popObject takes next.
   set->pushObject(c);
   EXPECT_EQ(members(set), (std::vector<SimObject*>{a, b, c}));
   set->popObject();
   EXPECT_EQ(members(set), (std::vector<SimObject*>{a, b}));
   // A popped object has no tie to the set any more, so deleting it leaves the order alone.
   c->deleteObject();
   EXPECT_EQ(members(set), (std::vector<SimObject*>{a, b}));
}

TEST_F(SimSetTest, MovingBetweenGroupsNotifiesBothGroups)
{
   SimGroup* groupA = make<SimGroup>();
   SimGroup* groupB = make<SimGroup>();
   SimTestObject* stay = makeIn<SimTestObject>(groupA);
   SimTestObject* mover = makeIn<SimTestObject>(groupA, "Mover");
   SimTestObject* resident = makeIn<SimTestObject>(groupB);
   events().clear();

   groupB->addObject(mover);
   // The order of the calls matters: the mover leaves the old group, the member left behind hears
   // of it, and only then does the mover join the new one. The members of the new group are told
   // last, and the mover is among them, so it hears of its own arrival.
   const std::vector<std::string> expected = {
      "groupRemove " + idText(mover), "memberRemoved " + idText(stay), "groupAdd " + idText(mover),
      "memberAdded " + idText(resident), "memberAdded " + idText(mover),
   };
   EXPECT_EQ(events(), expected);
   EXPECT_EQ(mover->getGroup(), groupB);
   // The name entry has to travel with the object, or the old group would still find something it
   // no longer holds.
   EXPECT_EQ(groupA->findObject("Mover"), nullptr);
   EXPECT_EQ(groupB->findObject("mover"), mover);

   // Adding a member again only repeats the member notifications.
   events().clear();
   // Neither groupRemove nor groupAdd may appear here, because the object never leaves the group,
   // and the size stays at two.
   groupB->addObject(mover);
   EXPECT_EQ(events(), (std::vector<std::string>{"memberAdded " + idText(resident), "memberAdded " + idText(mover)}));
   EXPECT_EQ(groupB->size(), 2u);
}

/// A subclass without a rep of its own that overrides a group hook.
class CountsMembers : public SimOtherTestObject
{
public:
   // Counts without logging, so this class adds no entries to the event list that the test
   // compares.
   void onGroupMemberAdded() override { added++; }
   S32 added = 0;
};

// A group of members whose hooks are SimObject's skips their calls; a member
// with a hook of its own gets every call from its joining on, for additions
// of plain members too.
TEST_F(SimSetTest, GroupHooksAreCalledForEveryMemberOnceOneHasItsOwn)
{
   // The check is made per class: true for SimObject and for a child that leaves its hooks alone,
   // false for SimTestObject, whose hooks write to the event log.
   EXPECT_TRUE(keepsDeclaredGroupHooks<SimObject>());
   EXPECT_TRUE(keepsDeclaredGroupHooks<SimOtherTestObject>());
   EXPECT_FALSE(keepsDeclaredGroupHooks<SimTestObject>());
   EXPECT_FALSE(keepsDeclaredGroupHooks<ConsoleObject>());

   SimGroup* group = make<SimGroup>();
   makeIn<SimOtherTestObject>(group);
   CountsMembers* counting = make<CountsMembers>();
   // This object shares the rep of a class that keeps the base hooks. Trusting the rep alone would
   // skip its override, so the object itself must answer false.
   EXPECT_FALSE(counting->keepsBaseGroupHooks()) << "answers with its parent's rep";
   EXPECT_TRUE(group->first()->keepsBaseGroupHooks());
   // Counted from its move out of the root group.
   counting->added = 0;
   group->addObject(counting);
   EXPECT_EQ(counting->added, 1);
   SimTestObject* logging = makeIn<SimTestObject>(group);
   makeIn<SimOtherTestObject>(group);
   // The three calls are its own joining, the logging member and the plain one. The last counts
   // although that newcomer has no hook of its own.
   EXPECT_EQ(counting->added, 3);
   // The logging member joined after the counting one, so it hears of two arrivals: its own and
   // that of the plain member.
   EXPECT_EQ(eventsOf("memberAdded"), (std::vector<std::string>{"memberAdded " + idText(logging),
                                                                 "memberAdded " + idText(logging)}));
   events().clear();
   group->removeObject(counting);
   EXPECT_EQ(events(), (std::vector<std::string>{"memberRemoved " + idText(logging)}));
   // Removal from the group does not delete the object, so the test has to.
   counting->deleteObject();
}

TEST_F(SimSetTest, AGroupCannotJoinItselfOrItsOwnTree)
{
   SimGroup* outer = make<SimGroup>();
   SimGroup* inner = makeIn<SimGroup>(outer);
   events().clear();
   // Adding a group to itself is ignored without events or a message.
   outer->addObject(outer);
   EXPECT_TRUE(events().empty());
   EXPECT_TRUE(prints.lines().empty());
   // This would close a loop and cut both groups off from the root. It is refused with one printed
   // line, and outer keeps its place under the root group.
   inner->addObject(outer);
   EXPECT_EQ(outer->getGroup(), Sim::getRootGroup());
   EXPECT_EQ(inner->size(), 0u);
   EXPECT_EQ(prints.lines().size(), 1u);
}

TEST_F(SimSetTest, ClearLeavesGroupMembersRegisteredWithoutAGroup)
{
   SimGroup* group = make<SimGroup>();
   SimObject* a = makeIn<SimTestObject>(group);
   // Registered by hand and then pushed, so that clear also meets a member that came in by another
   // way than the helper.
   SimObject* b = new SimTestObject;
   b->registerObject();
   group->pushObject(b);
   callMethod(group, "clear");
   EXPECT_TRUE(group->empty());
   for (SimObject* object : {a, b})
   {
      EXPECT_EQ(Sim::findObject(object->getId()), object);
      EXPECT_EQ(callMethod(object, "getGroup"), "-1");
      // With no group left to delete them, the objects have to be deleted one by one.
      object->deleteObject();
   }
}

TEST_F(SimSetTest, DeletingAGroupUnregistersAndDestroysHighestIdsFirst)
{
   SimGroup* group = make<SimGroup>();
   // The ids are given out of order on purpose, so the result can't be mistaken for plain
   // insertion order or its reverse.
   for (U32 id : {5000u, 4200u, 4800u})
      makeIn<SimTestObject>(group, nullptr, id);
   SimGroup* nested = makeIn<SimGroup>(group, nullptr, 4300);
   SimObject* deep = makeIn<SimTestObject>(nested, nullptr, 9000);
   SimObjectPtr<SimObject> watch = deep;
   events().clear();

   group->deleteObject();
   // The sort applies within each group, not across the tree. The outer group goes 5000, 4800,
   // 4300, 4200, and 9000 falls in third place because it goes along with its parent 4300. The
   // nested group itself logs nothing, so it does not show up here.
   EXPECT_EQ(eventsOf("destroyed"), (std::vector<std::string>{"destroyed 5000", "destroyed 4800", "destroyed 9000",
                                                              "destroyed 4200"}));
   EXPECT_EQ(eventsOf("groupRemove"), (std::vector<std::string>{"groupRemove 5000", "groupRemove 4800",
                                                                "groupRemove 9000", "groupRemove 4200"}));
   for (U32 id : {5000u, 4800u, 4200u, 4300u, 9000u})
      EXPECT_EQ(Sim::findObject(id), nullptr) << id;
   EXPECT_TRUE(watch.isNull());
}

TEST_F(SimSetTest, AGroupDestroyedWithoutUnregisteringUnregistersItsMembers)
{
   // This group is never registered, so its destructor alone has to take the member out of the id
   // and name lookups.
   SimGroup* group = new SimGroup;
   SimObject* member = makeIn(group, "Orphaned");
   // Saved beforehand, as the member can't be asked for its id after the group is gone.
   const U32 id = member->getId();
   delete group;
   EXPECT_EQ(Sim::findObject(id), nullptr);
   EXPECT_EQ(Sim::findObject("Orphaned"), nullptr);
}

TEST_F(SimSetTest, FindObjectByInternalNameIsDepthFirst)
{
   SimGroup* outer = make<SimGroup>();
   SimGroup* first = makeIn<SimGroup>(outer);
   // This match sits in a group that comes before the other match in the outer group's order. A
   // recursive search enters that group before going on to the next sibling, so the deeper object
   // wins.
   SimObject* deepMatch = makeIn(first);
   SimObject* shallowMatch = makeIn(outer);
   deepMatch->setInternalName("target");
   shallowMatch->setInternalName("target");

   // Without recursion only direct members are looked at, which leaves the shallow one.
   EXPECT_EQ(outer->findObjectByInternalName(name("target"), false), shallowMatch);
   EXPECT_EQ(outer->findObjectByInternalName(name("TARGET"), true), deepMatch);
   EXPECT_EQ(callMethod(outer, "findObjectByInternalName", {"target", "1"}), idText(deepMatch));
   // Leaving out the last argument means no recursion, the same as passing false above.
   EXPECT_EQ(callMethod(outer, "findObjectByInternalName", {"target"}), idText(shallowMatch));
   EXPECT_EQ(callMethod(outer, "findObjectByInternalName", {"missing", "1"}), "0");
}

TEST_F(SimSetTest, PathsThroughSetsAndGroups)
{
   SimGroup* group = make<SimGroup>("G");
   SimGroup* a = makeIn<SimGroup>(group, "a");
   SimObject* b = makeIn<SimTestObject>(a, "b");
   SimSet* set = make<SimSet>("S");
   set->addObject(a);

   struct Case
   {
      SimObject* container;
      const char* path;
      SimObject* expected;
   };
   // Each part of a path is looked up among the direct members of the container reached so far, so
   // "b" alone is not found from the group. A leading slash is not accepted here, unlike in a
   // lookup through the manager. An object that holds no members finds nothing.
   const Case table[] = {
      {group, "a/b", b}, {group, "A/B", b},  {group, "a/", nullptr}, {group, "", nullptr}, {group, "b", nullptr},
      {set, "a/b", b},   {set, "a", a},      {set, "/a", nullptr},   {b, "anything", nullptr},
   };
   for (const Case& row : table)
      EXPECT_EQ(row.container->findObject(row.path), row.expected) << row.path;
}

TEST_F(SimSetTest, AGroupsNameTableGrowsPastTwentyNineMembers)
{
   SimGroup* group = make<SimGroup>();
   // The table is not allocated until the first named member arrives.
   EXPECT_EQ(group->getNameDictionary().getTableSize(), 0u);
   for (int i = 0; i < 30; ++i)
   {
      makeIn(group, ("member" + std::to_string(i)).c_str());
      // The size stays 29 while there are at most 29 entries. At i = 28 the table holds exactly 29
      // and has not grown; the thirtieth, at i = 29, takes it to 59.
      EXPECT_EQ(group->getNameDictionary().getTableSize(), i < 29 ? 29u : 59u) << i;
   }
   // Growing moves the entries to new buckets, so all of them are looked up again, with a
   // different capital to show that case still does not matter.
   for (int i = 0; i < 30; ++i)
      EXPECT_NE(group->findObject(("Member" + std::to_string(i)).c_str()), nullptr) << i;
}

TEST_F(SimSetTest, ScriptMethodsAndTheirMessages)
{
   SimSet* set = make<SimSet>("TheSet");
   SimObject* a = make("Aster");
   SimObject* b = make();
   SimGroup* nested = make<SimGroup>();

   // One unknown name is reported and skipped without stopping the rest, so three of the four
   // arguments end up as members.
   callMethod(set, "add", {"Aster", "nothing", idText(b).c_str(), idText(nested).c_str()});
   EXPECT_TRUE(printed(prints, "Set::add: Object \"nothing\" doesn't exist"));
   EXPECT_EQ(callMethod(set, "getCount"), "3");
   EXPECT_EQ(callMethod(set, "getObject", {"1"}), idText(b));

   prints.clear();
   callMethod(set, "listObjects");
   ASSERT_EQ(prints.lines().size(), 3u);
   // The quoted name appears only for objects that have one, and groups carry a "(g)" mark at the
   // end.
   EXPECT_EQ(prints.lines()[0].text, "   " + idText(a) + ",\"Aster\": SimTestObject ");
   EXPECT_EQ(prints.lines()[1].text, "   " + idText(b) + ": SimTestObject ");
   EXPECT_EQ(prints.lines()[2].text, "   " + idText(nested) + ": SimGroup (g)");

   struct Case
   {
      const char* method;
      const char* argument;
      const char* result;
      const char* message;
   };
   // A null result stands for the id of Aster, which is known only at run time, and a null message
   // means nothing may be printed. With three members the valid indexes are 0 to 2, so 3 is the
   // first one out of range. An unknown name and a known object outside the set both give -1 from
   // getObjectByName, but only the second prints a message.
   const Case table[] = {
      {"getObject", "-1", "-1", "Set::getObject index out of range."},
      {"getObject", "3", "-1", "Set::getObject index out of range."},
      {"getObjectByName", "Aster", nullptr, nullptr},
      {"getObjectByName", "nothing", "-1", nullptr},
      {"getObjectByName", "RootGroup", "-1", "SimSet::getObjectByName: RootGroup is not a member of TheSet."},
      {"isMember", "Aster", "1", nullptr},
      {"isMember", "RootGroup", "0", nullptr},
      {"isMember", "nothing", "0", "SimSet::isMember: nothing is not an object."},
   };
   for (const Case& row : table)
   {
      SCOPED_TRACE(std::string(row.method) + " " + row.argument);
      // Cleared for each row so that a message from the previous one can't satisfy or spoil the
      // check.
      prints.clear();
      const std::string result = callMethod(set, row.method, {row.argument});
      EXPECT_EQ(result, row.result ? std::string(row.result) : idText(a));
      if (row.message)
         EXPECT_TRUE(printed(prints, row.message));
      else
         EXPECT_TRUE(prints.lines().empty());
   }

   // Only Aster is a member, so the count drops by one whatever the other two arguments are.
   callMethod(set, "remove", {"Aster", "nothing", "RootGroup"});
   EXPECT_EQ(callMethod(set, "getCount"), "2");
   callMethod(set, "clear");
   EXPECT_EQ(callMethod(set, "getCount"), "0");
}

TEST_F(SimSetTest, IteratorsVisitParentsBeforeMembers)
{
   SimGroup* top = make<SimGroup>();
   SimObject* a = makeIn<SimTestObject>(top);
   SimGroup* g = makeIn<SimGroup>(top);
   SimObject* ga = makeIn<SimTestObject>(g);
   SimSet* s = makeIn<SimSet>(top);
   SimObject* inSet = make();
   s->addObject(inSet);
   SimGroup* empty = makeIn<SimGroup>(top);

   std::vector<SimObject*> visited;
   // The container itself is not visited, and the loop ends when the iterator yields null. A
   // nested set or group comes first and its members follow directly.
   for (SimSetIterator it(top); *it; ++it)
      visited.push_back(*it);
   EXPECT_EQ(visited, (std::vector<SimObject*>{a, g, ga, s, inSet, empty}));

   visited.clear();
   for (SimGroupIterator it(top); *it; ++it)
      visited.push_back(*it);
   // This iterator descends into groups only. It reports the set s as a member but does not enter
   // it, so inSet is missing here.
   EXPECT_EQ(visited, (std::vector<SimObject*>{a, g, ga, s, empty}));

   // An empty container must give null from the start, since the loops above read the iterator
   // before they advance it.
   SimSetIterator none(empty);
   EXPECT_EQ(*none, nullptr);
}
} // namespace
} // namespace simTest
