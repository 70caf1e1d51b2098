// The interpreter's objects. Part of compiledEval.cpp, the one file that
// includes it (its names are that file's own).
#pragma once

#include "console/codeBlock.h"
#include "console/evalConversions.h"
#include "console/evalStacks.h"

namespace
{
/// Adds a registered object to the group its declaration asks for.
void placeObject(SimObject* object, bool placeAtRoot, S64 groupId)
{
   SimGroup* root = Sim::getRootGroup();
   if (!placeAtRoot)
   {
      SimObject* holder = Sim::findObject(U32(groupId));
      if (SimGroup* group = dynamic_cast<SimGroup*>(holder))
         group->addObject(object);
      else if (SimSet* set = dynamic_cast<SimSet*>(holder))
      {
         root->addObject(object);
         set->addObject(object);
      }
      else
         root->addObject(object);
      return;
   }
   if (object->getGroup())
      return;
   SimGroup* instantGroup = nullptr;
   Sim::findObject(Con::getVariable("instantGroup"), instantGroup);
   (instantGroup ? instantGroup : root)->addObject(object);
}

/// Registers, preloads and groups the object being built; false (object
/// gone, messages printed) on failure. Its own onAdd may delete it: the
/// reference then clears itself and the object counts as failed, silently.
bool addNewObject(CodeBlock* block, U32 ip, SimObjectPtr<SimObject>& object, bool placeAtRoot, S64 groupId)
{
   if (!object->isProperlyAdded())
   {
      // A failed registration unregisters the object (clearing the reference) but leaves it alive.
      SimObject* unregistered = object;
      if (!unregistered->registerObject())
      {
         Con::warnf("%s: Register object failed for object %s of class %s.", block->getFileLine(ip),
                    nameOrEmpty(unregistered->getName()), unregistered->getClassName());
         delete unregistered;
         return false;
      }
      if (!object)
         return false;
   }
   if (SimDataBlock* dataBlock = dynamic_cast<SimDataBlock*>(object.getObject()))
      if (!dataBlock->preload(true, gPreloadError, sizeof(gPreloadError)))
      {
         gPreloadError[sizeof(gPreloadError) - 1] = 0;
         Con::errorf("%s: preload failed for %s: %s.", block->getFileLine(ip), nameOrEmpty(object->getName()),
                     gPreloadError);
         object->deleteObject();
         return false;
      }
   if (!object)
      return false;
   placeObject(object, placeAtRoot, groupId);
   return object != nullptr;
}

/// Builds the object of an OP_CREATE_OBJECT from argv (class, name, extra
/// arguments); none (messages printed) on failure. *created tells a new
/// object from an existing data block being declared again.
SimObject* createObject(CodeBlock* block, U32 ip, StringTableEntry parentName, bool isDataBlock, S32 argc,
                        const char** argv, bool* created)
{
   *created = false;
   const char* className = argc > 1 ? argv[1] : "";
   const char* objectName = argc > 2 ? argv[2] : "";
   if (isDataBlock && objectName[0])
   {
      StringTableEntry interned = StringTable::lookup(objectName);
      SimObject* existing = interned ? Sim::getDataBlockGroup()->findMember(interned) : nullptr;
      if (existing)
      {
         if (dStrcasecmp(existing->getClassName(), className) == 0)
            return existing;
         Con::errorf("Cannot re-declare data block %s with a different class.", objectName);
         return nullptr;
      }
   }

   ConsoleObject* instance = AbstractClassRep::create(className);
   if (!instance)
   {
      Con::errorf("%s: Unable to instantiate non-conobject class %s.", block->getFileLine(ip), className);
      return nullptr;
   }
   if (isDataBlock)
   {
      SimDataBlock* dataBlock = dynamic_cast<SimDataBlock*>(instance);
      if (!dataBlock)
      {
         Con::errorf("%s: Unable to instantiate non-datablock class %s.", block->getFileLine(ip), className);
         delete instance;
         return nullptr;
      }
      dataBlock->assignId();
   }
   SimObject* object = dynamic_cast<SimObject*>(instance);
   if (!object)
   {
      Con::errorf("%s: Unable to instantiate non-SimObject class %s.", block->getFileLine(ip), className);
      delete instance;
      return nullptr;
   }
   if (parentName && parentName[0])
   {
      if (SimObject* parent = Sim::findObject(parentName))
         object->assignFieldsFrom(parent);
      else
         Con::errorf("%s: Unable to find parent object %s for %s.", block->getFileLine(ip), parentName, className);
   }
   if (objectName[0])
      object->assignName(objectName);
   if (!object->processArguments(argc > 3 ? argc - 3 : 0, argv + 3))
   {
      delete object;
      return nullptr;
   }
   if (!isDataBlock)
   {
      object->setModStaticFields(true);
      object->setModDynamicFields(true);
   }
   *created = true;
   return object;
}

/// Ends the object blocks above base: an object created and never added is deleted.
void leaveObjectBlocks(U32 base)
{
   while (gObjectTop > base)
   {
      ObjectUnderConstruction& entry = gObjects[--gObjectTop];
      SimObject* orphan = entry.owned ? entry.object.getObject() : nullptr;
      entry.object = nullptr;
      entry.owned = false;
      delete orphan;
   }
}
} // namespace
