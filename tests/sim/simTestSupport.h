// Shared set-up of the simulation tests: the console is started once per
// program (console/consoleTestSupport.h); each test gets a fresh simulation,
// a print capture and helpers to call script functions and methods from
// native code.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/consoleTestSupport.h"
#include "console/consoleTypes.h"
#include "core/stringTable.h"
#include "sim/simBase.h"
#include "sim/typeValidators.h"

namespace simTest
{
using consoleTest::CapturePrints;
using consoleTest::PrintedLine;

/// True when some captured line equals text.
bool printed(const CapturePrints& prints, const std::string& text);

/// Calls global function name with the arguments; the result text.
std::string call(const char* name, std::initializer_list<const char*> args = {});
/// Calls method name of object with the arguments; the result text.
std::string callMethod(SimObject* object, const char* name, std::initializer_list<const char*> args = {});

/// What the hooks of SimTestObject saw, in order ("groupAdd 4115", ...).
std::vector<std::string>& events();
/// The logged events whose text starts with kind ("deleteNotify", ...).
std::vector<std::string> eventsOf(const std::string& kind);

/// A class with one field of each kind the tests need and hooks that log.
class SimTestObject : public SimObject
{
   typedef SimObject Parent;

public:
   S32 count = 0;      ///< "count": 0 to 10
   F32 scale = 1.0f;   ///< "scale": 0.5 to 2
   S32 scaled = 0;     ///< "scaled": divided by 32, 0 to 4095
   S32 list[3] = {};   ///< "list": an array of three
   StringTableEntry file = nullptr;  ///< "file": a file name
   StringTableEntry label = nullptr; ///< "label": a plain text
   bool refuseAdd = false;
   bool callOnRemove = false; ///< onRemove calls the method "onRemoveProbe" (like script objects do)

   static void initPersistFields();
   bool onAdd() override;
   void onRemove() override;
   void onGroupAdd() override;
   void onGroupRemove() override;
   void onGroupMemberAdded() override;
   void onGroupMemberRemoved() override;
   void onStaticModified(const char* slot) override;
   void onDynamicModified(const char* slot) override;
   void onDeleteNotify(SimObject* object) override;
   ~SimTestObject() override;

   DECLARE_CONOBJECT(SimTestObject);
};

/// A second class, for copies and class tests.
class SimOtherTestObject : public SimObject
{
   typedef SimObject Parent;

public:
   DECLARE_CONOBJECT(SimOtherTestObject);
};

/// A data block with one field.
class SimTestDataBlock : public SimDataBlock
{
   typedef SimDataBlock Parent;

public:
   S32 speed = 0; ///< "speed"
   static void initPersistFields();
   DECLARE_CONOBJECT(SimTestDataBlock);
};

/// Fixture: a running simulation with a print capture and an empty event log.
class SimTest : public ::testing::Test
{
protected:
   static void SetUpTestSuite() { consoleTest::startConsole(); }
   void SetUp() override;
   void TearDown() override;

   /// A new registered object of T (named, or with a fixed id, when given)
   /// added to container, or to the root group when that is none.
   template <class T = SimTestObject>
   T* makeIn(SimSet* container, const char* name = nullptr, U32 id = 0)
   {
      T* object = new T;
      if (name)
         object->assignName(name);
      EXPECT_TRUE(object->registerObject(id));
      (container ? container : Sim::getRootGroup())->addObject(object);
      return object;
   }

   /// A new registered object of T in the root group, optionally named.
   template <class T = SimTestObject>
   T* make(const char* name = nullptr)
   {
      return makeIn<T>(nullptr, name);
   }

   CapturePrints prints;
};

inline StringTableEntry name(const char* text) { return StringTable::insert(text); }
inline std::string idText(SimObject* object) { return std::to_string(S32(object->getId())); }
} // namespace simTest
