/*
 * Computes a table-driven CRC-32 with one lookup per byte; the first call builds the table, and
 * passing a result back in as crcVal continues the sum over the next block.
 */
#include "core/crc.h"

namespace
{
U32 gCrcTable[256];
bool gCrcTableBuilt = false;

void buildCrcTable()
{
   for (U32 i = 0; i < 256; ++i)
   {
      U32 value = i;
      for (int bit = 0; bit < 8; ++bit)
         value = (value & 1) ? (value >> 1) ^ 0xEDB88320u : value >> 1;
      gCrcTable[i] = value;
   }
   gCrcTableBuilt = true;
}
} // namespace

U32 crc32Buffer(const void* buffer, U32 len, U32 crcVal)
{
   if (!gCrcTableBuilt)
      buildCrcTable();
   const U8* bytes = static_cast<const U8*>(buffer);
   for (U32 i = 0; i < len; ++i)
      crcVal = (crcVal >> 8) ^ gCrcTable[(crcVal ^ bytes[i]) & 0xFF];
   return crcVal;
}
