// Console types: how one kind of engine value reads and writes as text.
//
// Concepts:
// - Scripts handle only text. Every bound global variable and every
//   persistent field names a console type by id; reads go through the type's
//   getData, writes through its setData (argc/argv texts).
// - Each type is one static ConsoleBaseType instance. Its constructor takes
//   the next id of a program-wide counter and stores it in the type's id
//   variable (TypeString, TypeS32, ...). Ids follow static construction order,
//   so code refers to types only through those variables, never by number.
// - New types are declared with DefineConsoleType in a header and built with
//   ConsoleType + ConsoleGetType + ConsoleSetType in one source file.
//
// Rules: getData results live in the console's return buffer
// (Con::getReturnBuffer) unless a type says otherwise; wrong argument counts
// print a message and leave the value unchanged.
#pragma once

#include "console/console.h"
#include "core/dynamicArray.h"

/// Value/label rows of an enumeration or flag field.
struct EnumTable
{
   struct Enums
   {
      S32 index;
      const char* label;
   };

   S32 size;
   const Enums* table;

   EnumTable(S32 size, const Enums* table) : size(size), table(table) {}
};

class ConsoleBaseType
{
public:
   virtual ~ConsoleBaseType() = default;

   /// Stores argc/argv texts into the value at dptr.
   virtual void setData(void* dptr, S32 argc, const char** argv, EnumTable* tbl, U32 flag) = 0;
   /// The value at dptr as text.
   virtual const char* getData(void* dptr, EnumTable* tbl, U32 flag) = 0;
   /// The short name used in documentation ("int", "string" ...).
   virtual const char* getTypeClassName() = 0;
   virtual bool isDatablock() { return false; }
   /// Rewrites a text before an object field write; returns data or buffer.
   virtual const char* prepData(const char* data, char* buffer, U32 bufferLen) { return data; }
   /// Stores at dst what setData of getData's text of src stores, without
   /// the text, where the type knows it; false (nothing stored) otherwise.
   virtual bool copyData(void* dst, void* src, EnumTable* tbl, U32 flag) { return false; }

   S32 getTypeID() const { return mTypeID; }
   S32 getTypeSize() const { return mTypeSize; }
   const char* getTypeName() const { return mTypeName; }
   const char* getInspectorFieldType() const { return mInspectorFieldType; }
   void setInspectorFieldType(const char* type) { mInspectorFieldType = type; }
   ConsoleBaseType* getListNext() const { return mListNext; }

   static ConsoleBaseType* getListHead();
   /// Builds the id table; run by Con::init before the class registry.
   static void initialize();
   /// The type of that id, or none outside 0 .. count - 1.
   static ConsoleBaseType* getType(S32 typeID);
   /// Number of types constructed.
   static S32 getTypeCount();

protected:
   ConsoleBaseType(S32 size, S32* idPtr, const char* typeName);

private:
   ConsoleBaseType* mListNext;
   S32 mTypeID;
   S32 mTypeSize;
   const char* mTypeName;
   const char* mInspectorFieldType = nullptr;
};

#define DefineConsoleType(type) extern S32 type;

/// The class and instance of a type; members are further declarations.
#define ConsoleTypeClass(type, nativeType, className, members)                                                        \
   class ConsoleType##type : public ConsoleBaseType                                                                   \
   {                                                                                                                  \
   public:                                                                                                            \
      ConsoleType##type() : ConsoleBaseType(S32(sizeof(nativeType)), &type, #type) {}                                 \
      void setData(void* dptr, S32 argc, const char** argv, EnumTable* tbl, U32 flag) override;                      \
      const char* getData(void* dptr, EnumTable* tbl, U32 flag) override;                                            \
      const char* getTypeClassName() override { return className; }                                                   \
      members                                                                                                         \
   };                                                                                                                 \
   S32 type = -1;                                                                                                     \
   static ConsoleType##type g##type##Instance;

#define ConsoleType(type, nativeType, className) ConsoleTypeClass(type, nativeType, className, )
/// ConsoleType for a type that also copies values without their text (ConsoleCopyType defines how).
#define ConsoleTypeCopying(type, nativeType, className)                                                               \
   ConsoleTypeClass(type, nativeType, className, bool copyData(void* dst, void* src, EnumTable* tbl, U32 flag) override;)

#define ConsoleGetType(type) const char* ConsoleType##type::getData(void* dptr, EnumTable* tbl, U32 flag)
#define ConsoleSetType(type) void ConsoleType##type::setData(void* dptr, S32 argc, const char** argv, EnumTable* tbl, U32 flag)

#define ConsoleCopyType(type) bool ConsoleType##type::copyData(void* dst, void* src, EnumTable* tbl, U32 flag)

// The basic types, in registration order.
DefineConsoleType(TypeString)
DefineConsoleType(TypeCaseString)
DefineConsoleType(TypeFilename)
DefineConsoleType(TypeS8)
DefineConsoleType(TypeS32)
DefineConsoleType(TypeS32Vector)
DefineConsoleType(TypeF32)
DefineConsoleType(TypeF32Vector)
DefineConsoleType(TypeBool)
DefineConsoleType(TypeBoolVector)
DefineConsoleType(TypeEnum)
DefineConsoleType(TypeFlag)
DefineConsoleType(TypeColorF)
DefineConsoleType(TypeColorI)
DefineConsoleType(TypeColorHSV)
DefineConsoleType(TypeSimObjectPtr)
DefineConsoleType(TypeSimObjectSmartPtr)
DefineConsoleType(TypeSimObjectName)

// Native storage of the list types.
typedef DynamicArray<S32> S32Vector;
typedef DynamicArray<F32> F32Vector;
typedef DynamicArray<bool> BoolVector;
