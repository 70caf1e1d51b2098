#include "math/mShadowBits.h"

#include "console/console.h"
#include "platform/platform.h"

namespace
{
// Blur weights: centre row 34 51 34, rows above and below 17 34 17.
constexpr U32 CentreWeight = 51;
constexpr U32 SideWeight = 34; // direct neighbours
constexpr U32 CornerWeight = 17;

/// Four packed output bytes (byte k for pixel k) of one 4-bit group.
typedef U32 NibbleTable[16];

struct ShadowTables
{
   NibbleTable expand;    ///< 0xFF per set bit
   NibbleTable centreRow; ///< the group's own row: 51 at the pixel, 34 beside it
   NibbleTable outerRow;  ///< the rows above and below: 34 at the pixel, 17 beside it

   ShadowTables()
   {
      for (U32 group = 0; group < 16; group++)
      {
         expand[group] = packGroup(group, 0xFF, 0);
         centreRow[group] = packGroup(group, CentreWeight, SideWeight);
         outerRow[group] = packGroup(group, SideWeight, CornerWeight);
      }
   }

   /// For each pixel k of the group: own bit x onWeight plus the bits of the
   /// neighbours inside the group x besideWeight, in byte k.
   static U32 packGroup(U32 group, U32 onWeight, U32 besideWeight)
   {
      U32 packed = 0;
      for (U32 k = 0; k < 4; k++)
      {
         U32 sum = ((group >> k) & 1) * onWeight;
         if (k > 0)
            sum += ((group >> (k - 1)) & 1) * besideWeight;
         if (k < 3)
            sum += ((group >> (k + 1)) & 1) * besideWeight;
         packed |= sum << (8 * k);
      }
      return packed;
   }
};

const ShadowTables& tables()
{
   static const ShadowTables sTables;
   return sTables;
}

bool checkDim(const char* routine, U32 dim)
{
   if (dim != 0 && dim % 32 == 0)
      return true;
   Con::errorf("%s: bitmap size %u is not a multiple of 32", routine, dim);
   return false;
}

void storePacked(U8* destination, U32 packed)
{
   for (U32 k = 0; k < 4; k++)
      destination[k] = U8(packed >> (8 * k));
}

U32 bit(U8 byte, U32 index)
{
   return (byte >> index) & 1;
}

/// Contribution of one neighbour pixel outside the group, from the three rows.
U32 edgeSum(U32 above, U32 centre, U32 below)
{
   return centre * SideWeight + (above + below) * CornerWeight;
}
} // namespace

void expandShadowBits(const U8* source, U8* destination, U32 dim)
{
   if (!checkDim("expandShadowBits", dim))
      return;
   const NibbleTable& expand = tables().expand;
   const U32 byteCount = dim * dim / 8;
   for (U32 i = 0; i < byteCount; i++)
   {
      storePacked(destination + 8 * i, expand[source[i] & 0xF]);
      storePacked(destination + 8 * i + 4, expand[source[i] >> 4]);
   }
}

void blurShadowBits(const U8* source, U8* destination, U32 dim)
{
   if (!checkDim("blurShadowBits", dim))
      return;
   const ShadowTables& t = tables();
   const U32 rowBytes = dim / 8;
   const U32 firstByte = rowBytes; // row 1
   const U32 walkBytes = dim * dim / 8 - dim / 4 - 2;

   dMemset(destination, 0, dim);

   // Bit 7 of the previous source byte in each row; clear before the first.
   U32 leftAbove = 0, leftCentre = 0, leftBelow = 0;
   for (U32 i = firstByte; i < firstByte + walkBytes; i++)
   {
      const U8 above = source[i - rowBytes];
      const U8 centre = source[i];
      const U8 below = source[i + rowBytes];
      const U8 nextAbove = source[i - rowBytes + 1];
      const U8 nextCentre = source[i + 1];
      const U8 nextBelow = source[i + rowBytes + 1];

      U32 low = t.centreRow[centre & 0xF] + t.outerRow[above & 0xF] + t.outerRow[below & 0xF];
      low += edgeSum(leftAbove, leftCentre, leftBelow);
      low += edgeSum(bit(above, 4), bit(centre, 4), bit(below, 4)) << 24;

      U32 high = t.centreRow[centre >> 4] + t.outerRow[above >> 4] + t.outerRow[below >> 4];
      high += edgeSum(bit(above, 3), bit(centre, 3), bit(below, 3));
      high += edgeSum(bit(nextAbove, 0), bit(nextCentre, 0), bit(nextBelow, 0)) << 24;

      storePacked(destination + 8 * i, low);
      storePacked(destination + 8 * i + 4, high);

      leftAbove = bit(above, 7);
      leftCentre = bit(centre, 7);
      leftBelow = bit(below, 7);
   }

   const U32 doneBytes = 8 * (firstByte + walkBytes);
   dMemset(destination + doneBytes, 0, dim * dim - doneBytes);
}
