// Namespaces: function entries, flattened lookup tables and packages.
#include <algorithm>
#include <cstdint>
#include <new>
#include <unordered_map>
#include <vector>

#include "console/codeBlock.h"
#include "console/consoleInternal.h"
#include "core/chunkedAllocator.h"
#include "core/stringTable.h"
#include "platform/numberText.h"
#include "platform/platform.h"

namespace
{
constexpr S32 AllocatorBlockSize = 16376;
constexpr U32 MarkerNameSize = 1024;

// Namespaces and entries live as long as the program.
ChunkedAllocator gNamespaceAllocator(AllocatorBlockSize);
// Lookup tables; emptied whole whenever the tables go out of date.
ChunkedAllocator gTableAllocator(AllocatorBlockSize);

// Head of the list, newest namespace first.
Namespace* gNamespaceList = nullptr;
Namespace* gGlobalNamespace = nullptr;

/// Every namespace by its (name, package) pair, beside the list: a game
/// makes a namespace per named data block and object, so a walk of the list
/// would cost each definition time in their number.
struct NamespaceKey
{
   // Both are string table pointers, so equality and hash work on addresses and never read the
   // text.
   StringTableEntry name;
   StringTableEntry package;
   bool operator==(const NamespaceKey&) const = default;
};
struct NamespaceKeyHash
{
   size_t operator()(const NamespaceKey& key) const
   {
      return std::hash<const void*>()(key.name) * 31 + std::hash<const void*>()(key.package);
   }
};
std::unordered_map<NamespaceKey, Namespace*, NamespaceKeyHash>& namespacesByKey()
{
   static std::unordered_map<NamespaceKey, Namespace*, NamespaceKeyHash> index;
   return index;
}

// In order of activation. Deactivating only lowers the count and leaves the names in place, which
// resumePackages relies on.
StringTableEntry gActivePackages[Namespace::MaxActivePackages];
S32 gNumActivePackages = 0;
S32 gSavedActivePackages = 0;

U32 gGroupMarkerCounter = 0;
U32 gOverloadMarkerCounter = 0;

// Hashes the address of the name, without its two low bits: address 0x1000 gives 1024, which is
// slot 2 in a table of 7.
U32 slotOf(StringTableEntry name, U32 size) { return U32((std::uintptr_t(name) >> 2) % size); }

/// Slots for n functions: n + n/2 + 1, made odd.
U32 lookupSizeFor(U32 n)
{
   // For 4 functions this is 4 + 2 + 1 = 7; for 5 it is 8, made 9; for none it is 1. The result is
   // always above n, so a probe for a free slot ends and no modulo by zero occurs.
   const U32 size = n + n / 2 + 1;
   return (size & 1) ? size : size + 1;
}

const char* nameOrEmpty(StringTableEntry name) { return name ? name : ""; }
} // namespace

// ---- the list of namespaces ----------------------------------------------------------

Namespace* Namespace::find(StringTableEntry name, StringTableEntry package)
{
   // A miss inserts a null pointer under the key, and the reference lets the new namespace be
   // filled in below without a second lookup.
   Namespace*& known = namespacesByKey()[NamespaceKey{name, package}];
   if (known)
      return known;
   Namespace* ns = new (gNamespaceAllocator.alloc(sizeof(Namespace))) Namespace;
   ns->name = name;
   ns->package = package;
   // New namespaces go in at the head, so a walk already under way, as in activatePackage, is not
   // disturbed when find creates one.
   ns->next = gNamespaceList;
   gNamespaceList = ns;
   known = ns;
   return ns;
}

// The global namespace is the one with neither name nor package. Until this has run, global()
// returns null.
void Namespace::createGlobal() { gGlobalNamespace = find(nullptr, nullptr); }

Namespace* Namespace::global() { return gGlobalNamespace; }

Namespace* Namespace::firstNamespace() { return gNamespaceList; }

// ---- lookup ----------------------------------------------------------------------------

Namespace::Entry* Namespace::findInChain(StringTableEntry functionName)
{
   // Walks the entries themselves, nearest namespace first, so it needs no lookup table and leaves
   // none behind. Names are compared as pointers, so functionName must come from the string table.
   for (Namespace* ns = this; ns; ns = ns->parent)
      for (Entry* e = ns->entries; e; e = e->next)
         if (e->functionName == functionName)
            return e;
   return nullptr;
}

void Namespace::buildLookupTable()
{
   // The sequence number alone is not enough: a namespace that never built a table may hold a
   // matching number, so the pointer is checked too.
   if (lookupSequence == sSequence && lookupTable)
      return;
   // A namespace without functions of its own sees exactly what its parent sees, so it borrows the
   // parent's table instead of building a copy. The recursion ends at the first ancestor that has
   // entries or has no parent.
   if (!entries && parent)
   {
      parent->buildLookupTable();
      lookupTable = parent->lookupTable;
      lookupSize = parent->lookupSize;
      lookupSequence = sSequence;
      return;
   }
   // Every distinct name of the chain is one visible function: counted in
   // a scratch set kept between rebuilds (a rebuild follows every change of
   // the tables, so it must not allocate each time).
   static std::vector<StringTableEntry> seen;
   U32 total = 0;
   for (Namespace* ns = this; ns; ns = ns->parent)
      for (Entry* e = ns->entries; e; e = e->next)
         total++;
   // More than twice the entry count, so probing always meets a free slot: 3 entries give 7 slots,
   // and an empty chain still gives 1.
   const U32 seenSize = 2 * total + 1;
   seen.assign(seenSize, nullptr);
   U32 distinct = 0;
   for (Namespace* ns = this; ns; ns = ns->parent)
      for (Entry* e = ns->entries; e; e = e->next)
      {
         U32 slot = slotOf(e->functionName, seenSize);
         while (seen[slot] && seen[slot] != e->functionName)
            slot = (slot + 1) % seenSize;
         if (!seen[slot])
         {
            seen[slot] = e->functionName;
            distinct++;
         }
      }

   // Sized by distinct names, not entries: a chain of 10 entries with 6 different names needs 6 +
   // 3 + 1 = 10, made 11 slots.
   lookupSize = lookupSizeFor(distinct);
   lookupTable = static_cast<Entry**>(gTableAllocator.alloc(U32(sizeof(Entry*)) * lookupSize));
   // A null slot means free to the probing below and ends a search in lookupInTable, so the table
   // must start zeroed.
   dMemset(lookupTable, 0, sizeof(Entry*) * lookupSize);
   for (Namespace* ns = this; ns; ns = ns->parent)
      for (Entry* e = ns->entries; e; e = e->next)
      {
         U32 slot = slotOf(e->functionName, lookupSize);
         while (lookupTable[slot] && lookupTable[slot]->functionName != e->functionName)
            slot = (slot + 1) % lookupSize;
         if (!lookupTable[slot]) // the entry nearest to this namespace wins
            lookupTable[slot] = e;
      }
   lookupSequence = sSequence;
}

U32 Namespace::sSequence = 0;

// Finds a visible function by probing from the slot of its name until it meets the name or a free
// slot; the probe count bounds the loop as well. The result, a miss included, is kept with the
// sequence number it belongs to, so it can be told from one made before the tables changed.
Namespace::Entry* Namespace::lookupInTable(StringTableEntry functionName)
{
   buildLookupTable();
   Entry* found = nullptr;
   for (U32 slot = slotOf(functionName, lookupSize), probes = 0; probes < lookupSize;
        slot = (slot + 1) % lookupSize, ++probes)
   {
      Entry* e = lookupTable[slot];
      if (!e)
         break;
      if (e->functionName == functionName)
      {
         found = e;
         break;
      }
   }
   lastLookupName = functionName;
   lastLookupEntry = found;
   lastLookupSequence = sSequence;
   return found;
}

// Offers every function visible from here to canTabComplete along with the best match so far, and
// keeps each name it accepts. Returns null when none is accepted.
const char* Namespace::tabComplete(const char* prevText, S32 baseLen, bool forward)
{
   buildLookupTable();
   const char* best = nullptr;
   for (U32 i = 0; i < lookupSize; ++i)
      if (lookupTable[i] && canTabComplete(prevText, best, lookupTable[i]->functionName, baseLen, forward))
         best = lookupTable[i]->functionName;
   return best;
}

void Namespace::collectEntries(DynamicArray<Entry*>& out)
{
   buildLookupTable();
   // The caller's existing elements stay where they are; only the part added by this call is
   // sorted.
   const U32 first = out.size();
   for (U32 i = 0; i < lookupSize; ++i)
      if (lookupTable[i])
         out.push_back(lookupTable[i]);
   std::stable_sort(out.begin() + first, out.end(),
                    [](const Entry* a, const Entry* b) { return dStrcasecmp(a->functionName, b->functionName) < 0; });
}

void Namespace::invalidateTables()
{
   // Tables left pointing into the freed blocks are never read again: a
   // namespace rebuilds its table when its sequence number is behind.
   ++sSequence;
   gTableAllocator.freeBlocks();
}

// ---- adding entries ---------------------------------------------------------------------

void Namespace::Entry::releaseCode()
{
   if (code)
      code->decRefCount();
   code = nullptr;
}

// Returns the entry to fill in for a definition made in this namespace itself; parents are not
// searched, so a function of the same name there is hidden, not replaced. A redefinition reuses
// the entry, so pointers to it stay valid, and gives up its reference to the old code. The caller
// must set the kind and the rest.
Namespace::Entry* Namespace::entryForDefinition(StringTableEntry functionName)
{
   for (Entry* e = entries; e; e = e->next)
      if (e->functionName == functionName)
      {
         e->releaseCode();
         return e;
      }
   Entry* e = new (gNamespaceAllocator.alloc(sizeof(Entry))) Entry;
   e->ns = this;
   e->functionName = functionName;
   e->package = package;
   e->next = entries;
   entries = e;
   return e;
}

void Namespace::addScriptFunction(StringTableEntry functionName, CodeBlock* code, U32 offset)
{
   Entry* e = entryForDefinition(functionName);
   invalidateTables();
   e->usage = nullptr;
   e->code = code;
   e->codeOffset = offset;
   // The entry holds its own reference, given back by releaseCode, so the block outlives the run
   // that defined the function.
   if (code)
      code->incRefCount();
   e->kind = Entry::ScriptFunctionType;
}

void Namespace::addCallback(StringTableEntry functionName, const ConsoleCallback& cb, const char* usage, S32 minArgs,
                            S32 maxArgs)
{
   Entry* e = entryForDefinition(functionName);
   invalidateTables();
   e->usage = usage;
   e->minArgs = minArgs;
   e->maxArgs = maxArgs;
   e->kind = cb.kind;
   e->cb = cb.fn;
}

// Markers share the entry list with real functions, so the counter gives each a name of its own:
// with the counter at 0, "Logging" becomes "Logging_0". The plain name is kept in cb.markerName.
Namespace::Entry* Namespace::addMarker(const char* baseName, S32 kind, U32& counter)
{
   char name[MarkerNameSize];
   dSprintf(name, sizeof(name), "%s_%u", baseName, counter++);
   Entry* e = entryForDefinition(StringTable::insert(name));
   invalidateTables();
   // These limits make execute refuse a marker: any argc is above -2, so the argument check fails
   // before the callback is reached.
   e->minArgs = -1;
   e->maxArgs = -2;
   e->kind = kind;
   e->cb.markerName = baseName;
   return e;
}

void Namespace::addGroupMarker(const char* groupName, const char* usage)
{
   Entry* e = addMarker(groupName, Entry::GroupMarker, gGroupMarkerCounter);
   // A marker without usage text repeats the text of the last group that had one.
   if (usage)
      e->usage = lastGroupUsage = usage;
   else
      e->usage = lastGroupUsage;
}

void Namespace::addOverloadMarker(const char* functionName, const char* usage)
{
   addMarker(functionName, Entry::OverloadMarker, gOverloadMarkerCounter)->usage = usage;
}

// ---- class links -----------------------------------------------------------------------

/// The innermost layer of this class namespace: the one a class link hangs on.
static Namespace* classLayer(Namespace* ns)
{
   // With packages A and then B active on a class, the chain runs from the class to its B layer,
   // its A layer and then the parent class. All layers share the name, so the walk stops at the A
   // layer, whose parent is the true parent class.
   Namespace* walk = ns;
   while (walk->parent && walk->parent->name == ns->name)
      walk = walk->parent;
   return walk;
}

Namespace* Namespace::classParent() { return classLayer(this)->parent; }

// Links the class to newParent, or fails when it already has a different parent. Linking again to
// the same parent only raises the count, which unlinkClass lowers. The count stays on this
// namespace, while the parent pointer is set on the innermost layer, so it survives packages
// coming and going.
bool Namespace::classLinkTo(Namespace* newParent)
{
   Namespace* walk = classLayer(this);
   if (walk->parent && walk->parent != newParent)
   {
      Con::errorf("Error: cannot change namespace parent linkage for %s from %s to %s.", nameOrEmpty(walk->name),
                  nameOrEmpty(walk->parent->name), newParent ? nameOrEmpty(newParent->name) : "");
      return false;
   }
   parentLinkCount++;
   setParent(walk, newParent);
   return true;
}

bool Namespace::unlinkClass(Namespace* oldParent)
{
   Namespace* walk = classLayer(this);
   if (walk->parent && walk->parent != oldParent)
   {
      Con::errorf("Error, cannot unlink namespace parent linkage for %s for %s.", nameOrEmpty(walk->name),
                  nameOrEmpty(walk->parent->name));
      return false;
   }
   // The parent is dropped with the last link: after two calls to classLinkTo, the first unlink
   // changes only the count.
   if (--parentLinkCount == 0)
      setParent(walk, nullptr);
   return true;
}

void Namespace::setParent(Namespace* ns, Namespace* newParent)
{
   // An unchanged parent leaves the tables valid and saves rebuilding them.
   if (ns->parent == newParent)
      return;
   ns->parent = newParent;
   // Every table below ns holds the old parent's entries.
   invalidateTables();
}

// ---- packages -----------------------------------------------------------------------------

void Namespace::swapEntries(Namespace* a, Namespace* b)
{
   std::swap(a->entries, b->entries);
   // Each entry's ns must name the namespace that now holds it, since execute passes it to the
   // script code and prints it in warnings.
   for (Entry* e = a->entries; e; e = e->next)
      e->ns = a;
   for (Entry* e = b->entries; e; e = e->next)
      e->ns = b;
}

bool Namespace::isPackage(StringTableEntry name)
{
   // A package counts as known once some namespace has been made for it, whether it is active or
   // not.
   for (Namespace* walk = gNamespaceList; walk; walk = walk->next)
      if (walk->package == name)
         return true;
   return false;
}

S32 Namespace::getActivePackageCount() { return gNumActivePackages; }

StringTableEntry Namespace::getActivePackage(S32 index)
{
   return index >= 0 && index < gNumActivePackages ? gActivePackages[index] : nullptr;
}

// Lays the package's namespaces over their base namespaces. Does nothing, beyond a message when
// the limit is reached, if the package cannot be added, has no name or is already active.
void Namespace::activatePackage(StringTableEntry packageName)
{
   if (gNumActivePackages == MaxActivePackages)
   {
      Con::printf("ActivatePackage(%s) failed - Max package limit reached: %d", nameOrEmpty(packageName),
                  MaxActivePackages);
      return;
   }
   if (!packageName || !packageName[0])
      return;
   // A second activation would link a layer in twice; for the topmost layer, walk->parent would
   // become walk itself and lookups would never end.
   for (S32 i = 0; i < gNumActivePackages; ++i)
      if (gActivePackages[i] == packageName)
         return;

   invalidateTables();
   for (Namespace* walk = gNamespaceList; walk; walk = walk->next)
   {
      if (walk->package != packageName)
         continue;
      Namespace* base = find(walk->name);
      // The layer goes in directly behind the base, then the two trade entries. The base keeps its
      // address but now holds the package's functions, so they are found first, and the layer
      // holds the ones they override.
      walk->parent = base->parent;
      base->parent = walk;
      swapEntries(walk, base);
   }
   gActivePackages[gNumActivePackages++] = packageName;
}

// Removes the package and every one activated after it. With A, B and C active, deactivating B
// leaves only A; C is not put back.
void Namespace::deactivatePackage(StringTableEntry packageName)
{
   S32 index = -1;
   for (S32 i = 0; i < gNumActivePackages; ++i)
      if (gActivePackages[i] == packageName)
      {
         index = i;
         break;
      }
   if (index < 0)
      return;

   invalidateTables();
   // Later packages sit above this one, so they come off first.
   for (S32 i = gNumActivePackages - 1; i >= index; --i)
      for (Namespace* walk = gNamespaceList; walk; walk = walk->next)
      {
         if (walk->package != gActivePackages[i])
            continue;
         Namespace* base = find(walk->name);
         // Undoes activatePackage for one layer. This is right only while the layer sits directly
         // behind the base, which the order of the outer loop ensures.
         base->parent = walk->parent;
         walk->parent = nullptr;
         swapEntries(walk, base);
      }
   gNumActivePackages = index;
}

// Takes all packages off, so that the base namespaces hold their own functions again, and notes
// how many there were. Their names stay in gActivePackages, so no package may be activated before
// resumePackages, and a second suspend in between would save a count of 0.
void Namespace::suspendPackages()
{
   gSavedActivePackages = gNumActivePackages;
   if (gNumActivePackages)
      deactivatePackage(gActivePackages[0]);
}

void Namespace::resumePackages()
{
   const S32 count = gSavedActivePackages;
   gSavedActivePackages = 0;
   // Reactivates in the original order, which rebuilds the same layering. Each call writes its
   // name back to the slot it was read from, so the names still to come are intact.
   for (S32 i = 0; i < count; ++i)
      activatePackage(gActivePackages[i]);
}

void Namespace::releaseCode()
{
   // Entries stay in their namespaces with a null code pointer, and execute then returns an empty
   // string for script functions.
   for (Namespace* walk = gNamespaceList; walk; walk = walk->next)
      for (Entry* e = walk->entries; e; e = e->next)
         e->releaseCode();
}

// ---- running an entry --------------------------------------------------------------------

const char* Namespace::Entry::execute(S32 argc, const char** argv, ScriptEvalState* state)
{
   if (kind == ScriptFunctionType)
   {
      // A script function without a body to run gives an empty string. Argument counts are not
      // checked for script functions here.
      if (codeOffset == 0 || !code)
         return "";
      return code->execute(codeOffset, argv[0], ns, U32(argc), argv, false, package, -1);
   }

   // argc includes the function's name in argv[0], so a function with one argument, like
   // isPackage, registers 2 and 2. A limit of 0 means that side is not checked.
   if ((minArgs && argc < minArgs) || (maxArgs && argc > maxArgs))
   {
      Con::warnf(ConsoleTypeScript, "%s::%s - wrong number of arguments.", nameOrEmpty(ns->name), functionName);
      Con::warnf(ConsoleTypeScript, "usage: %s", usage ? usage : "");
      return "";
   }

   // Numeric results share one buffer that the next such call overwrites.
   static char resultBuffer[NumberText::BufferSize];
   switch (kind)
   {
   case StringCallbackType: return cb.stringCallback(state->thisObject, argc, argv);
   case IntCallbackType:
      NumberText::formatInt(resultBuffer, cb.intCallback(state->thisObject, argc, argv));
      return resultBuffer;
   case FloatCallbackType:
      NumberText::formatFloat(resultBuffer, F64(cb.floatCallback(state->thisObject, argc, argv)));
      return resultBuffer;
   case BoolCallbackType:
      NumberText::formatInt(resultBuffer, cb.boolCallback(state->thisObject, argc, argv) ? 1 : 0);
      return resultBuffer;
   case VoidCallbackType: cb.voidCallback(state->thisObject, argc, argv); return "";
   default: return "";
   }
}

// ---- console functions ----------------------------------------------------------------------

ConsoleFunction(backtrace, void, 1, 1, "")
{
   // Frames without a function name (top-level code, shared frames) show an empty name.
   U32 total = U32(dStrlen("BackTrace: ")) + 1;
   // This first pass measures the text. The 4 covers "->" and "::", so a frame Player::onAdd adds
   // 4 + 5 + 6 = 15 bytes; a frame without a namespace leaves two unused. The second pass must
   // walk the same frames under the same conditions.
   for (U32 i = 0; i < gEvalState.getStackDepth(); ++i)
   {
      const Dictionary* frame = gEvalState.stack[i];
      total += 4 + U32(dStrlen(nameOrEmpty(frame->frameName)));
      if (frame->frameNamespace && frame->frameNamespace->name)
         total += U32(dStrlen(frame->frameNamespace->name));
   }
   char* line = static_cast<char*>(dMalloc(total));
   dStrcpy(line, "BackTrace: ");
   for (U32 i = 0; i < gEvalState.getStackDepth(); ++i)
   {
      const Dictionary* frame = gEvalState.stack[i];
      dStrcat(line, "->");
      if (frame->frameNamespace && frame->frameNamespace->name)
      {
         dStrcat(line, frame->frameNamespace->name);
         dStrcat(line, "::");
      }
      dStrcat(line, nameOrEmpty(frame->frameName));
   }
   // Printed through "%s" so that a percent sign in a name is not taken as a format.
   Con::printf("%s", line);
   dFree(line);
}

// Package names are compared as pointers, so the argument must go through the string table first.
ConsoleFunction(isPackage, bool, 2, 2, "") { return Namespace::isPackage(StringTable::insert(argv[1])); }

ConsoleFunction(activatePackage, void, 2, 2, "") { Namespace::activatePackage(StringTable::insert(argv[1])); }

ConsoleFunction(deactivatePackage, void, 2, 2, "") { Namespace::deactivatePackage(StringTable::insert(argv[1])); }
