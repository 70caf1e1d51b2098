// Objects, the manager's ids and names, lookups and notification links.
#include "simTestSupport.h"

namespace simTest
{
namespace
{
using SimObjectTest = SimTest;

// The seventeen built-in objects must exist right after startup with these exact ids. The named
// ones run without a gap from 4099 to 4114, so a set or group added or reordered at startup shifts
// the ids after it and breaks this table.
TEST_F(SimObjectTest, InitMakesTheRootGroupAndTheNamedSetsWithTheirIds)
{
   struct Expected
   {
      const char* name;
      const char* className;
      U32 id;
   };
   const Expected table[] = {
      {"RootGroup", "SimGroup", 4294967295u},
      {"ActiveActionMapSet", "SimSet", 4099},
      {"GhostAlwaysSet", "SimSet", 4100},
      {"LightSet", "SimSet", 4101},
      {"WayPointSet", "SimSet", 4102},
      {"fxReplicatorSet", "SimSet", 4103},
      {"fxFoliageSet", "SimSet", 4104},
      {"ActionMapGroup", "SimGroup", 4105},
      {"ClientGroup", "SimGroup", 4106},
      {"GuiGroup", "SimGroup", 4107},
      {"ScriptClassGroup", "SimGroup", 4108},
      {"GuiDataGroup", "SimGroup", 4109},
      {"TCPGroup", "SimGroup", 4110},
      {"ClientConnectionGroup", "SimGroup", 4111},
      {"ChunkFileGroup", "SimGroup", 4112},
      {"DataBlockGroup", "SimGroup", 4113},
      {"sgMissionLightingFilterSet", "SimSet", 4114},
   };
   for (const Expected& row : table)
   {
      SCOPED_TRACE(row.name);
      // The lookup goes by name and the id is compared afterwards, so a row fails if either the
      // name or the number has moved.
      SimObject* object = Sim::findObject(row.name);
      ASSERT_NE(object, nullptr);
      EXPECT_EQ(object->getId(), row.id);
      EXPECT_STREQ(object->getClassName(), row.className);
      // The root group is the one object here without a parent; the others must be its direct
      // members.
      EXPECT_EQ(object->getGroup(), row.id == Sim::RootGroupId ? nullptr : Sim::getRootGroup());
   }
   // Seventeen rows less the root itself leaves sixteen direct members.
   EXPECT_EQ(Sim::getRootGroup()->size(), 16u);
   EXPECT_EQ(Sim::getDataBlockGroup(), Sim::findObject("DataBlockGroup"));
   EXPECT_EQ(Sim::getLightSet(), Sim::findObject(4101));
   // The script side shows the id as a signed 32-bit number, so 4294967295 comes back as -1.
   EXPECT_EQ(callMethod(Sim::getRootGroup(), "getId"), "-1");
   EXPECT_EQ(callMethod(Sim::getDataBlockGroup(), "getClassName"), "SimGroup");

   // The first object a test makes continues right after the last built-in id, 4114. Other tests
   // here rely on that when they expect 4115 or 4116.
   SimObject* first = make();
   EXPECT_EQ(first->getId(), 4115u);
}

// One table covers the text forms of a lookup: names in any case, decimal ids, and paths whose
// parts are separated by slashes. A path must resolve in full, so a trailing slash or an extra
// part gives null even when the first part exists.
TEST_F(SimObjectTest, FindObjectFormsAndTheScriptLookups)
{
   SimGroup* outer = make<SimGroup>("Outer");
   SimObject* inner = makeIn<SimTestObject>(outer, "Inner");
   // Text that starts with a digit is taken as an id, so this name can't be reached by text and
   // the object is found by its id alone. In the same way "4105x" yields object 4105 with the x
   // ignored, while "4105/x" goes on to look for x inside that group.
   SimObject* digitName = make("9lives");
   SimObject* x = makeIn<SimTestObject>(Sim::getActionMapGroup(), "x");
   // Interned text that names no object has to miss just as text that was never interned does; the
   // table holds a row for each.
   StringTable::insert("NeverAnObject");

   struct Case
   {
      const char* text;
      SimObject* expected;
   };
   // The last row depends on Outer being the first object made in this test, which gives it id
   // 4115. Making another object before it would break that row. "-1" finds nothing although the
   // script side prints the root's id that way; "4294967295" is the form that works.
   const Case table[] = {
      {"rootgroup", Sim::getRootGroup()},
      {"ROOTGROUP", Sim::getRootGroup()},
      {"4294967295", Sim::getRootGroup()},
      {"-1", nullptr},
      {"/", nullptr},
      {"", nullptr},
      {"4105/x", x},
      {"4105/", nullptr},
      {"4105x", Sim::getActionMapGroup()},
      {"/ActionMapGroup/x", x},
      {"ActionMapGroup/X", x},
      {"Outer/Inner", inner},
      {"outer/inner/more", nullptr},
      {"Outer/", nullptr},
      {"Outer/Missing", nullptr},
      {"NeverAnObject", nullptr},
      {"never interned text", nullptr},
      {"9lives", nullptr},
      {"99999999999", nullptr},
      {"4115", outer},
   };
   for (const Case& row : table)
   {
      SCOPED_TRACE(row.text);
      EXPECT_EQ(Sim::findObject(row.text), row.expected);
   }
   EXPECT_EQ(Sim::findObject(digitName->getId()), digitName);
   // Null text must give no object, like the empty string in the table.
   EXPECT_EQ(Sim::findObject(static_cast<const char*>(nullptr)), nullptr);

   EXPECT_EQ(call("nameToID", {"Outer/Inner"}), idText(inner));
   // The two script lookups report a miss differently: nameToID answers -1 and findObject answers
   // 0. Script code that tests the result depends on which one it called.
   EXPECT_EQ(call("nameToID", {"nothing"}), "-1");
   EXPECT_EQ(call("isObject", {"0"}), "0");
   EXPECT_EQ(call("isObject", {""}), "0");
   EXPECT_EQ(call("isObject", {idText(outer).c_str()}), "1");
   EXPECT_EQ(call("findObject", {"Outer"}), idText(outer));
   EXPECT_EQ(call("findObject", {"nothing"}), "0");
}

TEST_F(SimObjectTest, NamesIgnoreCaseAndTheLastEnteredIsFound)
{
   SimObject* first = make("Foo");
   SimObject* second = make("foo");
   // Names are interned without regard to case, so the second object shares the spelling stored
   // first and reads back as "Foo".
   EXPECT_STREQ(second->getName(), "Foo");
   // Both objects stay registered under the one name, and the later one hides the earlier. The
   // manager and the group keep separate name lookups that must agree.
   EXPECT_EQ(Sim::findObject("FOO"), second);
   EXPECT_EQ(Sim::getRootGroup()->findObject("foo"), second);

   // An empty name takes the object out of the name lookup, which uncovers the first object again.
   // In C++ the name is then null, while a script reads an empty string.
   second->assignName("");
   EXPECT_EQ(second->getName(), nullptr);
   EXPECT_EQ(Sim::findObject("foo"), first);
   EXPECT_EQ(callMethod(second, "getName"), "");

   callMethod(first, "setName", {"Renamed"});
   EXPECT_EQ(Sim::findObject("Foo"), nullptr);
   EXPECT_EQ(Sim::findObject("renamed"), first);
   // A rename has to update the group's own name lookup as well as the manager's, or a path
   // through the group would still use the old name.
   EXPECT_EQ(Sim::getRootGroup()->findObject("Renamed"), first);
}

TEST_F(SimObjectTest, SetIdOnAnAddedObjectReentersTheIdDictionary)
{
   SimObject* object = make();
   const U32 old = object->getId();
   // The old id must stop resolving at once; otherwise two ids would lead to the same object.
   object->setId(7000);
   EXPECT_EQ(Sim::findObject(old), nullptr);
   EXPECT_EQ(Sim::findObject(7000u), object);
   // Zero asks for the next free id. The object began as 4115, so it gets 4116; the explicit 7000
   // did not move the counter.
   object->setId(0);
   EXPECT_EQ(object->getId(), 4116u);
   EXPECT_EQ(Sim::findObject(4116u), object);
   // The text form of the id has to follow the change too.
   EXPECT_STREQ(object->getIdString(), "4116");
}

TEST_F(SimObjectTest, FailedOnAddLeavesTheObjectUnregistered)
{
   SimTestObject* object = new SimTestObject;
   // The flag must be set before registration, since it makes the object's own add step fail.
   object->refuseAdd = true;
   object->assignName("Refused");
   EXPECT_FALSE(object->registerObject());
   EXPECT_FALSE(object->isProperlyAdded());
   EXPECT_TRUE(object->isRemoved());
   // Name and id were assigned on the way in, so both entries must be gone again after the
   // failure.
   EXPECT_EQ(Sim::findObject("Refused"), nullptr);
   EXPECT_EQ(Sim::findObject(object->getId()), nullptr);
   // An object that failed to register still belongs to the caller, so it is deleted directly.
   delete object;
}

TEST_F(SimObjectTest, WatchersHearOncePerPairAndPointersClear)
{
   SimTestObject* watcher = make();
   SimObject* watched = make();
   // Asking twice makes two watches, and each brings its own notice, hence the two equal events
   // expected below.
   watcher->deleteNotify(watched);
   watcher->deleteNotify(watched);
   SimObjectPtr<SimObject> ptr = watched;
   SimObjectPtr<SimObject> copy = ptr;
   SimObjectPtr<SimObject> reassigned = watched;
   // Pointing elsewhere must end the link to the first object. If it did not, deleting that object
   // would clear a pointer that now refers to the watcher.
   reassigned = watcher;
   // The id text is taken now because the object is gone by the time the events are compared.
   const std::string watchedId = idText(watched);

   watched->deleteObject();
   EXPECT_EQ(eventsOf("deleteNotify"),
             (std::vector<std::string>{"deleteNotify " + watchedId, "deleteNotify " + watchedId}));
   EXPECT_TRUE(ptr.isNull());
   EXPECT_TRUE(copy.isNull());
   EXPECT_EQ(reassigned.getObject(), watcher);

   // The watcher's own list holds nothing for the deleted object any more.
   events().clear();
   SimObjectPtr<SimObject> watcherPtr = watcher;
   // Deleting the watcher must clear both the fresh pointer and the one reassigned to it earlier.
   watcher->deleteObject();
   EXPECT_TRUE(watcherPtr.isNull());
   EXPECT_TRUE(reassigned.isNull());
}

TEST_F(SimObjectTest, ClearNotifyEndsOnePairAndDeletingTheWatcherEndsItsWatches)
{
   SimTestObject* watcher = make();
   SimTestObject* watched = make();
   watcher->deleteNotify(watched);
   watcher->deleteNotify(watched);
   watcher->clearNotify(watched);
   watcher->clearNotify(watched);
   // Each call ends one of the two watches; this third one finds none left and must do nothing.
   watcher->clearNotify(watched);
   const std::string watchedId = idText(watched);
   SimTestObject* secondWatcher = make();
   secondWatcher->deleteNotify(watched);
   // A watcher that dies first must take its watches along, or the later deletion would notify an
   // object that no longer exists.
   secondWatcher->deleteObject();
   // The second watcher's own destruction was logged too, so the log is emptied to leave just the
   // events of the watched object.
   events().clear();
   watched->deleteObject();
   EXPECT_EQ(eventsOf("deleteNotify"), std::vector<std::string>{});
   EXPECT_EQ(eventsOf("destroyed"), (std::vector<std::string>{"destroyed " + watchedId}));
}

TEST_F(SimObjectTest, DeletingAnObjectPurgesItsScheduledCalls)
{
   SimObject* object = make();
   // The call is due at 100, and the later advance by 200 passes that point. Were the event still
   // queued, it would run a method on a deleted object.
   const std::string event = callMethod(object, "schedule", {"100", "delete"});
   EXPECT_EQ(call("isEventPending", {event.c_str()}), "1");
   object->deleteObject();
   EXPECT_EQ(call("isEventPending", {event.c_str()}), "0");
   Sim::advanceTime(200);
   EXPECT_EQ(Sim::getPendingEventCount(), 0u);
}

TEST_F(SimObjectTest, ShutdownStillReachesObjectsThroughTheConsole)
{
   // Objects removed by the shutdown's tree deletion may call their methods
   // (script objects call onRemove), so the console must still find them.
   Con::addCommand(
      "SimTestObject", "onRemoveProbe",
      [](SimObject* object, S32, const char** argv) {
         // Reading the variable by object name makes the callback depend on the name lookup still
         // working during shutdown, not just on the method call getting through.
         events().push_back(std::string("probe ") + argv[1] + " " + Con::getVariable("Probed.label"));
      },
      "", 2, 2);
   SimTestObject* object = make("Probed");
   object->setDataField(name("label"), nullptr, "seen");
   object->callOnRemove = true;
   // Shutdown destroys the object, so its id is saved first.
   const std::string id = idText(object);
   Sim::shutdown();
   EXPECT_EQ(eventsOf("probe"), std::vector<std::string>{"probe " + id + " seen"});
   EXPECT_EQ(prints.joined().find("has no namespace"), std::string::npos) << prints.joined();
}

TEST_F(SimObjectTest, ClassMethods)
{
   SimTestObject* object = make("Classy");
   EXPECT_EQ(callMethod(object, "isMemberOfClass", {"simobject"}), "1");
   EXPECT_EQ(callMethod(object, "isMemberOfClass", {"SIMTESTOBJECT"}), "1");
   EXPECT_EQ(callMethod(object, "isMemberOfClass", {"SimSet"}), "0");
   EXPECT_EQ(callMethod(object, "getClassName"), "SimTestObject");
   EXPECT_EQ(callMethod(object, "isMethod", {"getId"}), "1");
   EXPECT_EQ(callMethod(object, "isMethod", {"noSuchMethod"}), "0");
   EXPECT_EQ(callMethod(object, "isMethod", {""}), "0");
   // The object sits in the root group, whose id prints as -1. An object in no group gives a
   // script the same text.
   EXPECT_EQ(callMethod(object, "getGroup"), "-1");

   callMethod(object, "dumpClassHierarchy");
   EXPECT_TRUE(printed(prints, "SimTestObject ->"));
   EXPECT_TRUE(printed(prints, "SimObject ->"));
   // The class dump has printed lines of its own, which would upset the count of two expected
   // next.
   prints.clear();
   callMethod(object, "dumpContainerHierarchy");
   EXPECT_EQ(prints.lines().size(), 2u);
   EXPECT_EQ(prints.lines()[0].text, "Classy ->");
   EXPECT_EQ(prints.lines()[1].text, "RootGroup ->");

   callMethod(object, "setInternalName", {"inside"});
   EXPECT_EQ(callMethod(object, "getInternalName"), "inside");
   // Internal names are kept out of the global name lookup; they are searched for through a
   // container.
   EXPECT_EQ(Sim::findObject("inside"), nullptr);

   EXPECT_EQ(callMethod(object, "isHidden"), "0");
   callMethod(object, "setHidden", {"1"});
   EXPECT_EQ(callMethod(object, "isHidden"), "1");
   // The method answers "1" but the field reads as "true", since the field goes through its
   // console type.
   EXPECT_STREQ(object->getDataField(name("hidden"), nullptr), "true");
   EXPECT_FALSE(object->isLocked());
   object->setLocked(true);
   EXPECT_TRUE(object->isLocked());
}

TEST_F(SimObjectTest, IsChildOfGroup)
{
   SimGroup* outer = make<SimGroup>();
   SimGroup* inner = makeIn<SimGroup>(outer);
   SimObject* leaf = makeIn<SimTestObject>(inner);

   struct Case
   {
      SimObject* object;
      SimObject* group;
      const char* expected;
   };
   // A group counts as being inside itself and the test climbs through all levels, so leaf is in
   // outer by way of inner. The last row is false because leaf is no group.
   const Case table[] = {
      {outer, outer, "1"}, {leaf, outer, "1"}, {leaf, inner, "1"}, {inner, Sim::getRootGroup(), "1"},
      {outer, inner, "0"}, {leaf, leaf, "0"},
   };
   for (const Case& row : table)
      EXPECT_EQ(callMethod(row.object, "isChildOfGroup", {idText(row.group).c_str()}), row.expected)
         << idText(row.object) << " in " << idText(row.group);
   const std::string leafId = idText(leaf);
   EXPECT_EQ(callMethod(leaf, "delete"), "");
   EXPECT_EQ(Sim::findObject(leafId.c_str()), nullptr);
}

TEST_F(SimObjectTest, TheConsoleReachesObjectsThroughItsHooks)
{
   SimObject* target = make("HookTarget");
   SimObject* holder = make("HookHolder");
   target->setDataField(name("color"), nullptr, "green");
   // The link field holds plain text. The console must resolve that name to an object before it
   // can read the color behind it, and a missing step yields an empty string.
   holder->setDataField(name("link"), nullptr, "HookTarget");
   EXPECT_STREQ(Con::getVariable("HookTarget.color"), "green");
   EXPECT_STREQ(Con::getVariable("HookHolder.link.color"), "green");
   EXPECT_STREQ(Con::getVariable("HookHolder.missing.color"), "");
   EXPECT_STREQ(Con::getVariable("NoSuchObject.color"), "");

   // Object-pointer console types find objects and name them.
   SimObject* slot = nullptr;
   const char* text = "HookTarget";
   Con::setData(TypeSimObjectPtr, &slot, 0, 1, &text);
   EXPECT_EQ(slot, target);
   EXPECT_STREQ(Con::getData(TypeSimObjectPtr, &slot, 0), "HookTarget");

   // Completion of a method name after "object.".
   char line[64] = "HookTarget.getCla";
   // The completion is written into the same buffer, whose full size is passed as the limit, and
   // the returned cursor stands at the new end of the text.
   const U32 cursor = Con::tabComplete(line, U32(dStrlen(line)), sizeof(line), true);
   EXPECT_STREQ(line, "HookTarget.getClassName");
   EXPECT_EQ(cursor, U32(dStrlen(line)));

   // The hooks must go away with the shutdown, so even a name that resolved before reads as empty.
   // The manager is started again at the end so it is running when the test finishes.
   Sim::shutdown();
   EXPECT_STREQ(Con::getVariable("HookTarget.color"), "") << "no lookups after shutdown";
   Sim::init();
}

TEST_F(SimObjectTest, SavingByScriptIsConfinedToTheWritableFolders)
{
   SimObject* object = make();
   // The path begins in one folder and climbs out of it with "..", so a check of the leading text
   // alone would let it through. A refusal returns 0 and prints a message.
   EXPECT_EQ(callMethod(object, "save", {"/tmp/../etc/simTestNotHere.cs"}), "0");
   EXPECT_FALSE(prints.lines().empty());
}

TEST_F(SimObjectTest, ProcessArgumentsOfObjectsAndGroups)
{
   const char* args[] = {"a"};
   // Both objects live on the stack and are never registered, as argument handling needs no id or
   // group. A plain object accepts only an empty argument list, while a group takes extra
   // arguments.
   SimTestObject object;
   SimGroup group;
   EXPECT_TRUE(object.processArguments(0, args));
   EXPECT_FALSE(object.processArguments(1, args));
   EXPECT_TRUE(group.processArguments(1, args));
}
} // namespace
} // namespace simTest
