// The game state's key table: every key with its group, console type,
// element count, storage place and default, in registration order. It
// drives the field registration, the defaults and the tests alike.
#pragma once

#include <vector>

#include "console/consoleTypes.h"

namespace GameStateKeys
{
struct Key
{
   const char* name;   ///< interned
   S32 type;           ///< console type id
   U32 offset;         ///< into GameState
   S32 count;          ///< elements
   EnumTable* table;   ///< enumerated keys only
   const char* value;  ///< default of every element, as the type reads it; none leaves the storage as made
   bool isProtected;   ///< Version: assignments are refused
};

struct Group
{
   const char* name;
   const char* docs; ///< none for an undocumented group
   std::vector<Key> keys;
};

/// The 18 groups in order (built on first use).
const std::vector<Group>& groups();
/// The key of that name (ignoring case), or none.
const Key* find(const char* name);
/// Number of keys in all groups.
U32 keyCount();
} // namespace GameStateKeys
