/*
 * Gives three script-visible object types their place in the console's namespaces. A script object
 * or group, once its parent class has accepted it, has its chain linked from its class fields and
 * object name, and then the script onAdd runs; removal runs the script onRemove, undoes the links
 * and calls the parent class last. The third type links nothing: on registration it files itself
 * in the script class group, directly or inside a library group found by internal name or created
 * on demand.
 */
#include "sim/scriptObject.h"

#include "console/consoleInternal.h"
#include "console/consoleTypes.h"
#include "sim/simBase.h"

#pragma GCC diagnostic ignored "-Winvalid-offsetof"

IMPLEMENT_CONOBJECT(ScriptObject);
IMPLEMENT_CONOBJECT(ScriptGroup);
IMPLEMENT_CONOBJECT(ScriptClass);

namespace
{
const char* const ClassesGroupDocs = "Script objects have the ability to inherit and have class information.";

bool isSet(StringTableEntry name) { return name && name[0]; }

/// Whether linking child under parent would make the chain run in a circle
/// (a class named like an engine class above it, or like the object itself).
bool wouldLoop(Namespace* parent, Namespace* child)
{
   // The walk starts at parent itself, so a name repeated directly, such as a class equal to its
   // superclass, also counts as a loop. Names are compared as pointers, which relies on them being
   // string table entries.
   for (Namespace* walk = parent; walk; walk = walk->parent)
      if (walk == child || walk->name == child->name)
         return true;
   return false;
}

/// Runs the script method (onAdd / onRemove) of object with its id.
void callScriptCallback(SimObject* object, const char* method)
{
   // The longest S32 in decimal takes 11 characters and a terminator, so 16 bytes always hold it.
   char id[16];
   dSprintf(id, sizeof(id), "%d", S32(object->getId()));
   Con::executef(object, 2, method, id);
}
} // namespace

// ---- namespace chains ------------------------------------------------------------------

void ScriptNamespaceChain::link(SimObject* object, StringTableEntry baseName, StringTableEntry className,
                                StringTableEntry superClassName)
{
   // Resetting the counts forgets earlier links without undoing them, so unlink must run before an
   // object is linked again.
   mCount = 0;
   mRefusedCount = 0;
   StringTableEntry parent = baseName;
   // Goes from the most general name to the most specific, each hung under the last one accepted.
   // With superclass Animal, class Dog and object name Rex on ScriptObject, the links are
   // ScriptObject-Animal, Animal-Dog and Dog-Rex. An unset name is skipped, so without a
   // superclass Dog hangs directly under ScriptObject.
   for (StringTableEntry child : {superClassName, className, object->getName()})
   {
      if (!isSet(child))
         continue;
      Namespace* childSpace = Con::lookupNamespace(child);
      if (wouldLoop(Con::lookupNamespace(parent), childSpace))
      {
         // A loop is recorded in neither list, so unlink has nothing to undo for it.
         Con::errorf("Error: cannot link namespace %s under %s: it is already above it.", child, parent);
         continue;
      }
      if (!Con::linkNamespaces(parent, child))
      {
         // The parent stays as it was, so the next name hangs under the last accepted one, not
         // under the refused child.
         mRefused[mRefusedCount++] = Link{parent, child};
         continue;
      }
      mLinks[mCount++] = Link{parent, child};
      parent = child;
   }
   // Here parent is the last name linked, or the base name when none was, so lookups start at the
   // most specific namespace.
   object->setNamespace(Con::lookupNamespace(parent));
}

void ScriptNamespaceChain::unlink()
{
   // Takes the links back last first, so Dog-Rex goes before Animal-Dog.
   while (mCount > 0)
   {
      const Link& link = mLinks[--mCount];
      Con::unlinkNamespaces(link.parent, link.child);
   }
   // Unlinking a child that hangs under another parent only prints the error;
   // one that has since lost that parent is left alone, as its count is not ours.
   while (mRefusedCount > 0)
   {
      const Link& link = mRefused[--mRefusedCount];
      Namespace* parent = Con::lookupNamespace(link.child)->classParent();
      if (parent && parent != Con::lookupNamespace(link.parent))
         Con::unlinkNamespaces(link.parent, link.child);
   }
}

void ScriptNamespaceChain::added(SimObject* object, const char* baseName, StringTableEntry className,
                                 StringTableEntry superClassName)
{
   // Linking comes before the callback so that an onAdd defined in a class or superclass namespace
   // can be found.
   link(object, StringTable::insert(baseName), className, superClassName);
   callScriptCallback(object, "onAdd");
}

void ScriptNamespaceChain::removing(SimObject* object)
{
   // The script method must run while the chain still stands; after unlink, inherited onRemove
   // methods would be out of reach.
   callScriptCallback(object, "onRemove");
   unlink();
}

// ---- ScriptObject ------------------------------------------------------------------------

ScriptObject::ScriptObject() : mClassName(StringTable::EmptyString), mSuperClassName(StringTable::EmptyString) {}

void ScriptObject::initPersistFields()
{
   Parent::initPersistFields();
   addGroup("Classes", ClassesGroupDocs);
   addField("class", TypeString, Offset(mClassName, ScriptObject), "Class of object.");
   addField("superClass", TypeString, Offset(mSuperClassName, ScriptObject), "Superclass of object.");
   endGroup("Classes");
}

bool ScriptObject::onAdd()
{
   if (!Parent::onAdd())
      return false;
   mChain.added(this, "ScriptObject", mClassName, mSuperClassName);
   return true;
}

void ScriptObject::onRemove()
{
   mChain.removing(this);
   Parent::onRemove();
}

// ---- ScriptGroup ---------------------------------------------------------------------------

ScriptGroup::ScriptGroup() : mClassName(StringTable::EmptyString), mSuperClassName(StringTable::EmptyString) {}

void ScriptGroup::initPersistFields()
{
   // Only its own fields: "internalName" and "canSaveDynamicFields" written
   // by script stay dynamic fields of a group.
   addGroup("Classes");
   addField("class", TypeString, Offset(mClassName, ScriptGroup));
   addField("superClass", TypeString, Offset(mSuperClassName, ScriptGroup));
   endGroup("Classes");
}

bool ScriptGroup::onAdd()
{
   if (!Parent::onAdd())
      return false;
   mChain.added(this, "ScriptGroup", mClassName, mSuperClassName);
   return true;
}

void ScriptGroup::onRemove()
{
   // The links are undone like a script object's, so a later group may reuse
   // the name with other classes.
   mChain.removing(this);
   Parent::onRemove();
}

// ---- ScriptClass ---------------------------------------------------------------------------

ScriptClass::ScriptClass() : mLibraryName(StringTable::EmptyString), mClassName(StringTable::EmptyString) {}

void ScriptClass::initPersistFields()
{
   Parent::initPersistFields();
   addGroup("ClassLibrary", ClassesGroupDocs);
   addField("libraryName", TypeString, Offset(mLibraryName, ScriptClass), "Class Library This Belongs to.");
   addField("className", TypeString, Offset(mClassName, ScriptClass), "Script Class Namespace this object defines.");
   endGroup("ClassLibrary");
}

bool ScriptClass::onAdd()
{
   // Checked before the parent's onAdd, so a missing group fails the call before any registration
   // work is done.
   SimGroup* classGroup = Sim::getScriptClassGroup();
   if (!classGroup)
   {
      Con::errorf("ScriptClass::onAdd - No ScriptClassGroup found!");
      return false;
   }
   if (!Parent::onAdd())
      return false;
   if (!isSet(mLibraryName))
   {
      classGroup->addObject(this);
      return true;
   }
   // The cast also yields null when the name belongs to something other than a group; a new
   // library is then created as if nothing had been found.
   SimGroup* library = dynamic_cast<SimGroup*>(classGroup->findObjectByInternalName(mLibraryName, false));
   if (!library)
   {
      library = new SimGroup;
      if (!library->registerObject())
      {
         Con::errorf("ScriptClass::onAdd - Unable to create non-existent Script ClassLibrary %s!", mLibraryName);
         // An unregistered group belongs to nobody else yet, so it is deleted here.
         delete library;
         return false;
      }
      library->setInternalName(mLibraryName);
      classGroup->addObject(library);
   }
   library->addObject(this);
   return true;
}
