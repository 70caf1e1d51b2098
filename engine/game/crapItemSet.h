// CrapItemSet: a character's appearance items (the created character's
// body parts, outfit and colours): ordered item slots, each with its chosen
// type and colours, found in the character's shape.
//
// What exists so far is the set's place in the character and its ghost
// record; finding the items in a shape, choosing types and colours and
// applying them come with the game state and adventure data. Until then a
// set holds no items.
//
// Rules: main thread only. The ghost record is outside input: a count or an
// index beyond the set's items refuses the update (NetConnection::setLastError).
#pragma once

#include "platform/types.h"

class BitStream;
class TSShapeInstance;

class CrapItemSet
{
public:
   /// Bits of each number of the ghost record.
   static constexpr U32 RecordBits = 8;
   /// Colour channels per item in the ghost record (three colours of three).
   static constexpr U32 ColorChannels = 9;

   /// Finds the appearance items among the instance's meshes.
   void buildFromShape(TSShapeInstance* instance) {}
   U32 getItemCount() const { return 0; }

   /// The changed items (count, then per item its index, type and colour
   /// channels); clears their changed flags.
   void packUpdate(BitStream* stream);
   /// Reads packUpdate's record and applies it; false (after setLastError)
   /// for a count or an index beyond the items.
   bool unpackUpdate(BitStream* stream);
};
