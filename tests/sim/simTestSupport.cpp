/*
 * Calls script code from tests and records what simulation objects are told. The group, field and
 * delete hooks of SimTestObject, and its destructor, append text to one program-wide list, which
 * events() owns and eventsOf() filters. SetUp starts the simulation, then empties that list and
 * the captured prints, so a test reads only what follows its own set-up.
 */
#include "simTestSupport.h"

#pragma GCC diagnostic ignored "-Winvalid-offsetof"

namespace simTest
{
namespace
{
FRangeValidator gScaleValidator(0.5f, 2.0f);
IRangeValidator gCountValidator(0, 10);
IRangeValidatorScaled gScaledValidator(32, 0, 4095);

void log(const std::string& text) { events().push_back(text); }
} // namespace

IMPLEMENT_CONOBJECT(SimTestObject);
IMPLEMENT_CONOBJECT(SimOtherTestObject);
IMPLEMENT_CO_DATABLOCK_V1(SimTestDataBlock);

void SimTestDataBlock::initPersistFields()
{
   Parent::initPersistFields();
   addField("speed", TypeS32, Offset(speed, SimTestDataBlock));
}

bool printed(const CapturePrints& prints, const std::string& text)
{
   for (const PrintedLine& line : prints.lines())
      if (line.text == text)
         return true;
   return false;
}

std::string call(const char* name, std::initializer_list<const char*> args)
{
   // The name counts as the first argument, so two arguments give a count of 3.
   std::vector<const char*> argv{name};
   argv.insert(argv.end(), args.begin(), args.end());
   const char* result = Con::execute(S32(argv.size()), argv.data());
   return result ? result : "";
}

std::string callMethod(SimObject* object, const char* name, std::initializer_list<const char*> args)
{
   // The second slot is a placeholder: the arguments start at index 2, and one argument gives a
   // count of 3.
   std::vector<const char*> argv{name, ""};
   argv.insert(argv.end(), args.begin(), args.end());
   const char* result = Con::execute(object, S32(argv.size()), argv.data());
   return result ? result : "";
}

std::vector<std::string>& events()
{
   static std::vector<std::string> list;
   return list;
}

std::vector<std::string> eventsOf(const std::string& kind)
{
   std::vector<std::string> found;
   // Only the start is compared: "group" finds both "groupAdd 7" and "groupRemove 7", and an empty
   // kind finds every event.
   for (const std::string& event : events())
      if (event.compare(0, kind.size(), kind) == 0)
         found.push_back(event);
   return found;
}

void SimTestObject::initPersistFields()
{
   Parent::initPersistFields();
   addFieldV("count", TypeS32, Offset(count, SimTestObject), &gCountValidator);
   addFieldV("scale", TypeF32, Offset(scale, SimTestObject), &gScaleValidator);
   addFieldV("scaled", TypeS32, Offset(scaled, SimTestObject), &gScaledValidator);
   // The 3 must match the length of the list array.
   addField("list", TypeS32, Offset(list, SimTestObject), 3);
   addField("file", TypeFilename, Offset(file, SimTestObject));
   addField("label", TypeString, Offset(label, SimTestObject));
}

bool SimTestObject::onAdd()
{
   // refuseAdd is tested first, so a refused object does not reach Parent::onAdd.
   if (refuseAdd || !Parent::onAdd())
      return false;
   return true;
}

void SimTestObject::onRemove()
{
   // The script method runs before Parent::onRemove does its part.
   if (callOnRemove)
      Con::executef(this, 1, "onRemoveProbe");
   Parent::onRemove();
}

void SimTestObject::onGroupAdd() { log("groupAdd " + idText(this)); }
void SimTestObject::onGroupRemove() { log("groupRemove " + idText(this)); }
void SimTestObject::onGroupMemberAdded() { log("memberAdded " + idText(this)); }
void SimTestObject::onGroupMemberRemoved() { log("memberRemoved " + idText(this)); }
void SimTestObject::onStaticModified(const char* slot) { log(std::string("static ") + slot); }
void SimTestObject::onDynamicModified(const char* slot) { log(std::string("dynamic ") + slot); }
void SimTestObject::onDeleteNotify(SimObject* object) { log("deleteNotify " + idText(object)); }
// getId still works here because the SimObject base is destroyed after this body.
SimTestObject::~SimTestObject() { log("destroyed " + idText(this)); }

void SimTest::SetUp()
{
   Sim::init();
   // Clearing also drops lines logged while an earlier test shut down.
   events().clear();
   prints.clear();
}

void SimTest::TearDown() { Sim::shutdown(); }
} // namespace simTest
