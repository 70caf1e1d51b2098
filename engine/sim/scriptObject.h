// Objects that scripts define the behaviour of.
//
// ScriptObject and ScriptGroup carry no engine behaviour; their methods are
// written in script and found through a namespace chain built at
// registration: the object's name, then its "class", then its "superClass",
// then the engine class. So
//    new ScriptObject(Tom) { class = Hero; superClass = Actor; };
// looks methods up in Tom, Hero, Actor, ScriptObject, SimObject. A link that
// would change an existing different parent is refused (with the console's
// error) and the chain stops at the last link made. Both call the script
// methods onAdd(%id) and onRemove(%id) on themselves.
//
// ScriptClass records a class library name and a class name; at registration
// it is filed into the library's group inside "ScriptClassGroup" (made on
// first use and kept), or directly into "ScriptClassGroup" without a library.
#pragma once

#include "sim/simObject.h"
#include "sim/simSet.h"

/// The namespace links one script object made for its name and classes,
/// remembered so removal undoes exactly those.
class ScriptNamespaceChain
{
public:
   /// Links superClass, class and name (those set) under baseName, each under
   /// the last one linked, and gives the object the namespace of the last.
   void link(SimObject* object, StringTableEntry baseName, StringTableEntry className,
             StringTableEntry superClassName);
   /// Drops the links made by link, innermost first. A link refused at
   /// registration is reported again ("cannot unlink"), as removal of the
   /// whole chain would, but changes nothing.
   void unlink();
   /// At registration: link, then the script callback onAdd(%id).
   void added(SimObject* object, const char* baseName, StringTableEntry className, StringTableEntry superClassName);
   /// At removal: the script callback onRemove(%id), then unlink.
   void removing(SimObject* object);

private:
   struct Link
   {
      StringTableEntry parent;
      StringTableEntry child;
   };
   Link mLinks[3];
   U32 mCount = 0;
   Link mRefused[3];
   U32 mRefusedCount = 0;
};

class ScriptObject : public SimObject
{
   typedef SimObject Parent;

public:
   StringTableEntry mClassName;      ///< "class"
   StringTableEntry mSuperClassName; ///< "superClass"

   ScriptObject();
   bool onAdd() override;
   void onRemove() override;

   static void initPersistFields();
   DECLARE_CONOBJECT(ScriptObject);

private:
   ScriptNamespaceChain mChain;
};

class ScriptGroup : public SimGroup
{
   typedef SimGroup Parent;

public:
   StringTableEntry mClassName;      ///< "class"
   StringTableEntry mSuperClassName; ///< "superClass"

   ScriptGroup();
   bool onAdd() override;
   void onRemove() override;

   static void initPersistFields();
   DECLARE_CONOBJECT(ScriptGroup);

private:
   ScriptNamespaceChain mChain;
};

class ScriptClass : public SimObject
{
   typedef SimObject Parent;

public:
   StringTableEntry mLibraryName; ///< "libraryName"
   StringTableEntry mClassName;   ///< "className": data only, links no namespace

   ScriptClass();
   /// Files the object into its library group; false before the simulation exists.
   bool onAdd() override;

   static void initPersistFields();
   DECLARE_CONOBJECT(ScriptClass);
};
