/*
 * Turns byte strings into variable-length bit codes and back, using one binary tree held in
 * mLeaves and mNodes. buildTables merges the byte populations into that tree, and generateCodes
 * walks it to give each leaf its code. writeString looks codes up byte by byte, while readString
 * follows the tree from the root one bit at a time. Both ends must build the same tree, so a
 * change to the frequencies or to the merge order changes the format.
 */
#include "core/huffmanStringCoder.h"

#include "core/bitStream.h"
#include "platform/platform.h"

// clang-format off
const U32 HuffmanStringCoder::charFrequencies[256] = {
   0, 0, 0, 0, 0, 0, 0, 0, 0, 329, 21, 0, 0, 0, 0, 0,
   0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
   2809, 68, 0, 27, 0, 58, 3, 62, 4, 7, 0, 0, 15, 65, 554, 3,
   394, 404, 189, 117, 30, 51, 27, 15, 34, 32, 80, 1, 142, 3, 142, 39,
   0, 144, 125, 44, 122, 275, 70, 135, 61, 127, 8, 12, 113, 246, 122, 36,
   185, 1, 149, 309, 335, 12, 11, 14, 54, 151, 0, 0, 2, 0, 0, 211,
   0, 2090, 344, 736, 993, 2872, 701, 605, 646, 1552, 328, 305, 1240, 735, 1533, 1713,
   562, 3, 1775, 1149, 1469, 979, 407, 553, 59, 279, 31, 0, 0, 0, 68, 0,
   // 128 to 255 never occur in typical text.
};
// clang-format on

namespace
{
// Leaves are negative so that one S16 can name a leaf or a node: leaf 0 is -1, leaf 255 is -256.
S16 leafReference(U32 leaf)
{
   return S16(-S32(leaf) - 1);
}
} // namespace

HuffmanStringCoder& HuffmanStringCoder::instance()
{
   static HuffmanStringCoder sCoder;
   return sCoder;
}

const HuffmanStringCoder::Leaf& HuffmanStringCoder::getLeaf(U8 symbol)
{
   buildTables();
   return mLeaves[symbol];
}

U32 HuffmanStringCoder::populationOf(S16 reference) const
{
   return reference >= 0 ? mNodes[reference].population : mLeaves[-reference - 1].population;
}

void HuffmanStringCoder::buildTables()
{
   if (mTablesBuilt)
      return;

   // The added 1 gives bytes of frequency 0 a population as well.
   for (U32 b = 0; b < 256; b++)
      mLeaves[b] = {charFrequencies[b] + 1, 0, U8(b), 0};

   // Working list of the subtrees still to merge; node 0 is kept for the root.
   S16 work[256];
   for (U32 i = 0; i < 256; i++)
      work[i] = leafReference(i);
   U32 workCount = 256;
   // 256 leaves take 255 merges, which fill nodes 1 to 255 and leave nextNode at 256.
   U32 nextNode = 1;

   while (workCount > 1)
   {
      // The two smallest populations; on ties the earlier entry wins.
      U32 i1 = 0, i2 = 0;
      U32 p1 = U32_MAX, p2 = U32_MAX;
      for (U32 i = 0; i < workCount; i++)
      {
         const U32 p = populationOf(work[i]);
         if (p < p1)
         {
            i2 = i1;
            p2 = p1;
            i1 = i;
            p1 = p;
         }
         else if (p < p2)
         {
            i2 = i;
            p2 = p;
         }
      }

      const S16 node = S16(nextNode++);
      mNodes[node] = {p1 + p2, work[i1], work[i2]};

      const U32 low = i1 < i2 ? i1 : i2;
      const U32 high = i1 < i2 ? i2 : i1;
      // The merged node takes the lower slot and the last entry fills the higher one, which keeps
      // the list dense. This reordering also affects how later ties fall, so it is part of the
      // format.
      work[low] = node;
      if (high != workCount - 1)
         work[high] = work[workCount - 1];
      workCount--;
   }

   // The last merge made the root; copying it to slot 0 lets every walk start at index 0.
   mNodes[0] = mNodes[nextNode - 1];
   generateCodes(0, 0, 0);
   mTablesBuilt = true;
}

// Each level adds one bit at position depth: going child1, child0, child1 gives code 5 with length
// 3.
void HuffmanStringCoder::generateCodes(S16 reference, U32 code, U32 depth)
{
   if (reference < 0)
   {
      Leaf& leaf = mLeaves[-reference - 1];
      leaf.code = code;
      leaf.codeLength = U8(depth);
      return;
   }
   const Node& node = mNodes[reference];
   generateCodes(node.child0, code, depth + 1);
   generateCodes(node.child1, code | (1u << depth), depth + 1);
}

void HuffmanStringCoder::writeString(BitStream& stream, const char* text, U32 maxLength)
{
   if (!text)
   {
      stream.writeFlag(false);
      stream.writeInt(0, 8);
      return;
   }
   buildTables();

   if (maxLength > BitStream::MaxStringLength)
      maxLength = BitStream::MaxStringLength;
   U32 length = 0;
   U32 codedBits = 0;
   while (length < maxLength && text[length])
      codedBits += mLeaves[U8(text[length++])].codeLength;

   // A tie goes to raw, which also covers the empty string (0 >= 0).
   if (codedBits >= 8 * length)
   {
      stream.writeFlag(false);
      stream.writeInt(S32(length), 8);
      stream.write(length, text);
      return;
   }
   stream.writeFlag(true);
   stream.writeInt(S32(length), 8);
   for (U32 i = 0; i < length; i++)
   {
      const Leaf& leaf = mLeaves[U8(text[i])];
      stream.writeBits(leaf.codeLength, &leaf.code);
   }
}

bool HuffmanStringCoder::readString(BitStream& stream, char* buffer, U32 bufferSize)
{
   buildTables();
   // Written before bufferSize is looked at, so buffer must hold at least one byte.
   buffer[0] = '\0';

   // Judge only this string's reads; an earlier failure stays recorded.
   const S32 start = stream.getBitPosition();
   const bool coded = stream.readFlag();
   const U32 length = U32(stream.readInt(8));
   // The flag and the length take 9 bits; any other advance means they were not read whole.
   if (stream.getBitPosition() != start + 9)
      return false;
   if (length >= bufferSize)
   {
      stream.setErrorFlag();
      return false;
   }

   if (!coded)
   {
      if (!stream.readBits(S32(length * 8), buffer))
         return false;
      buffer[length] = '\0';
      return true;
   }

   for (U32 i = 0; i < length; i++)
   {
      S16 index = 0;
      while (index >= 0)
      {
         const S32 before = stream.getBitPosition();
         const bool bit = stream.readFlag();
         // The flag's value alone does not tell a failed read from a real bit; an unmoved position
         // does.
         if (stream.getBitPosition() == before)
         {
            buffer[0] = '\0';
            return false;
         }
         index = bit ? mNodes[index].child1 : mNodes[index].child0;
      }
      buffer[i] = char(mLeaves[-index - 1].symbol);
   }
   buffer[length] = '\0';
   return true;
}
