// Script objects, script groups and class libraries: the namespace chains
// they link, their script callbacks, their fields and their library groups.
// Methods are native functions added to the class namespaces, so the chains
// are checked exactly as a script method call would search them.
#include <string>
#include <vector>

#include "console/consoleInternal.h"
#include "console/consoleTypes.h"
#include "console/consoleTestSupport.h"
#include "core/memStream.h"
#include "sim/scriptObject.h"
#include "sim/simBase.h"

using namespace consoleTest;

namespace
{
// The log shared by every logCall instance, read back by callFoo and by the callback test. An
// entry has the form "label argument" and keeps the space even when the argument is empty, because
// callFoo cuts the label off at that space.
std::vector<std::string> gCalls;

/// A method that logs "namespace::method argument".
template <const char* Label>
void logCall(SimObject*, S32 argc, const char** argv)
{
   // For a method, argv[0] is its name and argv[1] the object, so the first real argument is
   // argv[2]. A foo call has none and logs "Hero::foo " with the trailing space.
   gCalls.push_back(std::string(Label) + " " + (argc > 2 ? argv[2] : ""));
}

// A string literal cannot be a template argument, so each label is a named array with static
// storage. It is only the text to log: a test may add logCall<HeroFoo> to a namespace other than
// Hero.
constexpr char HeroFoo[] = "Hero::foo";
constexpr char TomFoo[] = "Tom::foo";
constexpr char VillainFoo[] = "Villain::foo";
constexpr char OnAdd[] = "onAdd";
constexpr char OnRemove[] = "onRemove";

// The simulation is restarted around each test, but namespaces and the methods added to them stay.
// A test that expects a method to be missing therefore needs a class name under which no test has
// added it.
class ScriptObjectTest : public ConsoleTest
{
protected:
   void SetUp() override
   {
      Sim::init();
      gCalls.clear();
      // Cleared after Sim::init, so tests that demand an empty print log see only what they caused
      // themselves.
      prints.clear();
   }
   void TearDown() override { Sim::shutdown(); }

   /// A registered object of T in the root group with the given field values.
   template <class T = ScriptObject>
   T* make(const char* objectName, std::initializer_list<std::pair<const char*, const char*>> fields = {})
   {
      // Name and fields go in before registration, because registering runs onAdd, which works
      // from them: ScriptClass, for one, picks its library by libraryName there.
      T* object = new T;
      if (objectName)
         object->assignName(objectName);
      for (const auto& [field, value] : fields)
         object->setDataField(name(field), nullptr, value);
      // This is EXPECT because a failed ASSERT returns without a value, which a function returning
      // a pointer cannot do.
      EXPECT_TRUE(object->registerObject());
      Sim::getRootGroup()->addObject(object);
      return object;
   }

   /// The names of the object's namespace and its parents, joined by " > ".
   static std::string chainOf(SimObject* object)
   {
      std::string chain;
      // The walk ends at a null parent, so an expected chain ending in SimObject also states that
      // nothing lies above it. The separator is left out while the string is empty: "Tom", then
      // "Tom > Hero".
      for (Namespace* ns = object->getNamespace(); ns; ns = ns->parent)
         chain += (chain.empty() ? "" : " > ") + std::string(ns->name ? ns->name : "<global>");
      return chain;
   }

   /// Runs the method as a script call would; "" when it is not found.
   static std::string callFoo(SimObject* object)
   {
      // Emptied first, so an entry from an earlier call cannot pass for a method found by this
      // one.
      gCalls.clear();
      // The count of 1 covers the method name alone. The object takes a second argument slot,
      // which is why foo is added with exactly 2 arguments.
      Con::executef(object, 1, "foo");
      return gCalls.empty() ? "" : gCalls.back().substr(0, gCalls.back().find(' '));
   }

   static Namespace* space(const char* spaceName) { return Con::lookupNamespace(spaceName); }
};

TEST_F(ScriptObjectTest, NameClassAndSuperClassFormOneChain)
{
   Con::addCommand("Hero", "foo", logCall<HeroFoo>, "", 2, 2);
   SimObject* tom = make("Tom", {{"class", "Hero"}, {"superClass", "Actor"}});
   EXPECT_EQ(chainOf(tom), "Tom > Hero > Actor > ScriptObject > SimObject");
   EXPECT_EQ(callFoo(tom), HeroFoo);

   // Added after foo has already resolved to Hero. The next call must reach the nearer Tom::foo,
   // so no earlier lookup result may outlive the addition of a method.
   Con::addCommand("Tom", "foo", logCall<TomFoo>, "", 2, 2);
   EXPECT_EQ(callFoo(tom), TomFoo);

   SimObject* plain = make(nullptr);
   EXPECT_EQ(chainOf(plain), "ScriptObject > SimObject");
   SimObject* onlyClass = make(nullptr, {{"class", "Sidekick"}});
   EXPECT_EQ(chainOf(onlyClass), "Sidekick > ScriptObject > SimObject");
   EXPECT_TRUE(prints.lines().empty()) << prints.joined();
}

TEST_F(ScriptObjectTest, ObjectsOfOneClassShareItsLinkUntilTheLastIsDeleted)
{
   SimObject* first = make(nullptr, {{"class", "Hero"}, {"superClass", "Actor"}});
   SimObject* second = make(nullptr, {{"class", "Hero"}, {"superClass", "Actor"}});
   // Both objects asked for the same links, so deleting one must not cut them for the other. Only
   // when the second goes too do Hero and Actor lose their parents.
   first->deleteObject();
   ASSERT_NE(space("Hero")->parent, nullptr);
   EXPECT_STREQ(space("Hero")->parent->name, "Actor");
   EXPECT_EQ(chainOf(second), "Hero > Actor > ScriptObject > SimObject");
   second->deleteObject();
   EXPECT_EQ(space("Hero")->parent, nullptr);
   EXPECT_EQ(space("Actor")->parent, nullptr);
   EXPECT_TRUE(prints.lines().empty()) << prints.joined();

   // With the links gone the class may be declared under another superclass.
   SimObject* third = make(nullptr, {{"class", "Hero"}, {"superClass", "Villain"}});
   EXPECT_EQ(chainOf(third), "Hero > Villain > ScriptObject > SimObject");
}

TEST_F(ScriptObjectTest, RefusedClassLinkShortensTheChain)
{
   Con::addCommand("Hero", "foo", logCall<HeroFoo>, "", 2, 2);
   SimObject* hero = make(nullptr, {{"class", "Hero"}, {"superClass", "Actor"}});
   prints.clear();
   // Hero hangs under Actor for the first object and a namespace has one parent, so Hero cannot
   // also go under Villain. Bob still registers, and his name links straight to Villain.
   SimObject* bob = make("Bob", {{"class", "Hero"}, {"superClass", "Villain"}});
   EXPECT_EQ(prints.joined(), "Error: cannot change namespace parent linkage for Hero from Actor to Villain.");
   EXPECT_EQ(chainOf(bob), "Bob > Villain > ScriptObject > SimObject");
   // Hero::foo exists but is not in Bob's chain. Villain must have no foo of its own either, and
   // since namespaces persist, no other test may add one.
   EXPECT_EQ(callFoo(bob), "");

   // Removing it undoes only the links it made; the refused one is reported.
   prints.clear();
   bob->deleteObject();
   EXPECT_EQ(prints.joined(), "Error, cannot unlink namespace parent linkage for Hero for Actor.");
   // The link above Villain was made for Bob alone and goes with him, while the first object keeps
   // its whole chain.
   EXPECT_EQ(space("Villain")->parent, nullptr);
   EXPECT_EQ(chainOf(hero), "Hero > Actor > ScriptObject > SimObject");
   EXPECT_EQ(callFoo(hero), HeroFoo);
}

TEST_F(ScriptObjectTest, MethodLookupFollowsAReusedName)
{
   // Namespaces outlive the tests: these names are used here only.
   Con::addCommand("Knight", "foo", logCall<HeroFoo>, "", 2, 2);
   // The label tells the two methods apart: Rogue's foo logs "Villain::foo" and Knight's logs
   // "Hero::foo".
   Con::addCommand("Rogue", "foo", logCall<VillainFoo>, "", 2, 2);
   SimObject* jim = make("Jim", {{"class", "Knight"}});
   // This call resolves foo through the name Jim. If the result were kept for that name, the
   // second Jim would still answer "Hero::foo" although his chain leads to Rogue.
   EXPECT_EQ(callFoo(jim), HeroFoo);
   jim->deleteObject();
   SimObject* again = make("Jim", {{"class", "Rogue"}});
   EXPECT_EQ(chainOf(again), "Jim > Rogue > ScriptObject > SimObject");
   EXPECT_EQ(callFoo(again), VillainFoo);
}

TEST_F(ScriptObjectTest, ClassesThatWouldLoopAreRefused)
{
   // SimObject is already an ancestor of ScriptObject, so linking it below as a class would make
   // the parents a circle and a walk like chainOf would never end. The object registers without
   // the class.
   SimObject* engineClass = make(nullptr, {{"class", "SimObject"}});
   EXPECT_EQ(chainOf(engineClass), "ScriptObject > SimObject");
   // Name and class are the same namespace here, which would become its own parent; only the link
   // from the name to ScriptObject is made.
   SimObject* ownClass = make("Same", {{"class", "Same"}});
   EXPECT_EQ(chainOf(ownClass), "Same > ScriptObject > SimObject");
   SimObject* base = make(nullptr, {{"superClass", "ScriptObject"}});
   EXPECT_EQ(chainOf(base), "ScriptObject > SimObject");
   EXPECT_EQ(prints.lines().size(), 3u) << prints.joined();
   for (const PrintedLine& line : prints.lines())
      EXPECT_EQ(line.level, U32(ConsoleLevelError));
   // Deleting objects whose links were refused must not undo the engine's own links, so
   // ScriptObject has to stay under SimObject afterwards.
   engineClass->deleteObject();
   ownClass->deleteObject();
   base->deleteObject();
   EXPECT_EQ(space("ScriptObject")->parent, space("SimObject"));
   EXPECT_EQ(space("SimObject")->parent, nullptr);
}

TEST_F(ScriptObjectTest, OnAddAndOnRemoveRunAsMethodsWithTheId)
{
   for (const char* space : {"Hero", "Crowd"})
   {
      Con::addCommand(space, "onAdd", logCall<OnAdd>, "", 3, 3);
      Con::addCommand(space, "onRemove", logCall<OnRemove>, "", 3, 3);
   }
   SimObject* object = make(nullptr, {{"class", "Hero"}});
   // A group's class lies under ScriptGroup, so it needs a class of its own.
   SimObject* group = make<ScriptGroup>(nullptr, {{"class", "Crowd"}});
   // The ids are read now because the pointers are dead after deleteObject.
   const std::string objectId = std::to_string(object->getId());
   const std::string groupId = std::to_string(group->getId());
   object->deleteObject();
   group->deleteObject();
   EXPECT_EQ(gCalls, (std::vector<std::string>{"onAdd " + objectId, "onAdd " + groupId, "onRemove " + objectId,
                                               "onRemove " + groupId}));
   // Without the methods nothing is printed.
   prints.clear();
   // The class name must be one without callbacks. Hero and Crowd have theirs from the loop above
   // and would log instead of showing the silent case.
   make(nullptr, {{"class", "Quiet"}})->deleteObject();
   EXPECT_TRUE(prints.lines().empty()) << prints.joined();
}

TEST_F(ScriptObjectTest, ScriptGroupChainsUnderScriptGroupAndOwnsItsMembers)
{
   ScriptGroup* group = make<ScriptGroup>("Menu", {{"class", "MenuModel"}});
   EXPECT_EQ(chainOf(group), "Menu > MenuModel > ScriptGroup > SimGroup > SimSet > SimObject");
   ScriptObject* member = make(nullptr);
   group->addObject(member);
   // Saved before the group goes, since the member dies with it. The failed lookup by this id
   // shows that deleting a group deletes what it holds.
   const U32 memberId = member->getId();
   group->deleteObject();
   EXPECT_EQ(Sim::findObject(memberId), nullptr);
   EXPECT_EQ(space("MenuModel")->parent, nullptr);
}

/// Field names of a class in declaration order, markers shown as "[group" and "]".
std::vector<std::string> fieldNames(const AbstractClassRep* rep)
{
   std::vector<std::string> names;
   for (const AbstractClassRep::Field& field : rep->getFieldList())
   {
      // Markers are entries of the field list themselves, so a group that is missing, unclosed or
      // moved changes the result just as a wrong field does.
      if (field.type == AbstractClassRep::StartGroupFieldType)
         names.push_back("[" + std::string(field.groupName ? field.groupName : field.name));
      else if (field.type == AbstractClassRep::EndGroupFieldType)
         names.push_back("]");
      else
         names.push_back(field.name);
   }
   return names;
}

TEST_F(ScriptObjectTest, PersistentFieldsOfTheThreeClasses)
{
   using Names = std::vector<std::string>;
   EXPECT_EQ(fieldNames(ScriptObject::getStaticClassRep()),
             (Names{"[SimBase", "canSaveDynamicFields", "internalName", "]", "[Classes", "class", "superClass", "]"}));
   // There is no SimBase group here, so internalName is not a static field of ScriptGroup and a
   // value set under that name becomes a dynamic field.
   EXPECT_EQ(fieldNames(ScriptGroup::getStaticClassRep()), (Names{"[Classes", "class", "superClass", "]"}));
   EXPECT_EQ(fieldNames(ScriptClass::getStaticClassRep()), (Names{"[SimBase", "canSaveDynamicFields", "internalName",
                                                                  "]", "[ClassLibrary", "libraryName", "className",
                                                                  "]"}));
   const AbstractClassRep::Field* classField = ScriptObject::getStaticClassRep()->findField(name("class"));
   ASSERT_NE(classField, nullptr);
   EXPECT_STREQ(classField->docs, "Class of object.");
   EXPECT_EQ(classField->type, TypeString);
   EXPECT_EQ(ScriptGroup::getStaticClassRep()->findField(name("class"))->docs, nullptr);
   EXPECT_STREQ(ScriptClass::getStaticClassRep()->findField(name("className"))->docs,
                "Script Class Namespace this object defines.");
   EXPECT_EQ(ScriptGroup::getStaticClassRep()->getNameSpace()->parent, space("SimGroup"));
   EXPECT_EQ(ScriptClass::getStaticClassRep()->getNameSpace()->parent, space("SimObject"));
}

TEST_F(ScriptObjectTest, ScriptGroupKeepsAnInternalNameAmongItsDynamicFields)
{
   ScriptGroup* group = make<ScriptGroup>("Saved", {{"internalName", "inside"}, {"class", "Box"}});
   EXPECT_STREQ(group->getFieldDictionary()->getFieldValue(name("internalName")), "inside");
   std::vector<char> buffer(4096);
   MemStream stream(U32(buffer.size()), buffer.data());
   group->write(stream, 0);
   const std::string text(buffer.data(), stream.getPosition());
   EXPECT_NE(text.find("new ScriptGroup(Saved) {"), std::string::npos) << text;
   EXPECT_NE(text.find("   class = \"Box\";"), std::string::npos) << text;
   // Dynamic fields are indented three spaces deeper than static ones, so the six spaces show that
   // the name was saved from the dictionary.
   EXPECT_NE(text.find("      internalName = \"inside\";"), std::string::npos) << text;

   ScriptObject* object = make<ScriptObject>(nullptr, {{"internalName", "inside"}});
   EXPECT_STREQ(object->getInternalName(), "inside");
}

TEST_F(ScriptObjectTest, ScriptClassesAreFiledIntoLibraryGroups)
{
   ScriptClass* sword = make<ScriptClass>(nullptr, {{"libraryName", "Weapons"}, {"className", "Sword"}});
   ScriptClass* bow = make<ScriptClass>(nullptr, {{"libraryName", "Weapons"}, {"className", "Bow"}});
   ScriptClass* loose = make<ScriptClass>(nullptr, {{"className", "Loose"}});
   // make() puts each object into the root group after registration; the
   // library placement is what onAdd did, checked before that move.
   SimGroup* classGroup = Sim::getScriptClassGroup();
   // The library is still there although make moved both of its members to the root group. Its
   // internal name is the libraryName they gave.
   SimObject* library = classGroup->findObjectByInternalName(name("Weapons"));
   ASSERT_NE(library, nullptr);
   EXPECT_NE(dynamic_cast<SimGroup*>(library), nullptr);
   EXPECT_EQ(library->getGroup(), classGroup);
   EXPECT_EQ(sword->getNamespace(), ScriptClass::getStaticClassRep()->getNameSpace());
   (void)bow;
   (void)loose;

   // Filed without the move to the root group.
   ScriptClass* axe = new ScriptClass;
   axe->setDataField(name("libraryName"), nullptr, "Weapons");
   ASSERT_TRUE(axe->registerObject());
   // The existing Weapons group is reused; a second group with the same internal name would fail
   // this comparison.
   EXPECT_EQ(axe->getGroup(), library);
   ScriptClass* free = new ScriptClass;
   ASSERT_TRUE(free->registerObject());
   EXPECT_EQ(free->getGroup(), classGroup);
   ScriptClass* armour = new ScriptClass;
   armour->setDataField(name("libraryName"), nullptr, "Armour");
   ASSERT_TRUE(armour->registerObject());
   SimGroup* armourLibrary = armour->getGroup();
   ASSERT_NE(armourLibrary, nullptr);
   EXPECT_STREQ(armourLibrary->getInternalName(), "Armour");
   EXPECT_EQ(armourLibrary->getGroup(), classGroup);
   EXPECT_NE(armourLibrary, library);

   // A library stays when its last member goes.
   armour->deleteObject();
   EXPECT_EQ(classGroup->findObjectByInternalName(name("Armour")), armourLibrary);
   EXPECT_TRUE(prints.lines().empty()) << prints.joined();
}

TEST_F(ScriptObjectTest, ScriptClassNeedsTheSimulation)
{
   Sim::shutdown();
   // onAdd is called directly on a local object that is never registered, so the scope ends its
   // life and deleteObject is not needed.
   ScriptClass orphan;
   EXPECT_FALSE(orphan.onAdd());
   EXPECT_EQ(prints.joined(), "ScriptClass::onAdd - No ScriptClassGroup found!");
   // Started again so that the shutdown in TearDown finds a running simulation.
   Sim::init();
}
} // namespace
