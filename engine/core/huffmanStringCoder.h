// Huffman coding of the strings sent through bit streams.
//
// The code is fixed: it is built once, on first use, from a table of byte
// frequencies of typical game text (charFrequencies), so writer and reader
// always agree. A string is sent as a flag (coded or raw), its length in 8
// bits, then either the codes of its bytes or the raw bytes, whichever is
// shorter.
#pragma once

#include "platform/types.h"

class BitStream;

class HuffmanStringCoder
{
public:
   struct Leaf
   {
      U32 population;
      U8 codeLength; ///< bits, 4 to 15 with the fixed frequencies
      U8 symbol;
      U32 code;      ///< first bit in bit 0
   };

   /// A child c >= 0 names node c; c < 0 names leaf -c - 1. Node 0 is the root.
   struct Node
   {
      U32 population;
      S16 child0;
      S16 child1;
   };

   /// How often each byte occurs in typical text; leaf b's population is
   /// charFrequencies[b] + 1.
   static const U32 charFrequencies[256];

   /// The one coder; its tables are built on first use.
   static HuffmanStringCoder& instance();

   /// Sends min(strlen(text), maxLength) bytes (maxLength at most 255); a null
   /// text is sent as "".
   void writeString(BitStream& stream, const char* text, U32 maxLength);
   /// Reads one string into buffer, NUL-terminated. A length that does not
   /// fit bufferSize - 1 characters, or a stream that runs out, sets the
   /// stream's error flag, reads no more and returns false (buffer "").
   bool readString(BitStream& stream, char* buffer, U32 bufferSize);

   const Leaf& getLeaf(U8 symbol);

private:
   HuffmanStringCoder() = default;
   void buildTables();
   void generateCodes(S16 reference, U32 code, U32 depth);
   U32 populationOf(S16 reference) const;

   Leaf mLeaves[256];
   Node mNodes[256];
   bool mTablesBuilt = false;
};
