#include "game/crapItemSet.h"

#include "core/bitStream.h"
#include "net/netConnection.h"

void CrapItemSet::packUpdate(BitStream* stream) { stream->writeInt(0, RecordBits); }

bool CrapItemSet::unpackUpdate(BitStream* stream)
{
   const U32 count = U32(stream->readInt(RecordBits));
   if (count > getItemCount())
   {
      NetConnection::setLastError("Invalid packet: %u changed appearance items, the set holds %u", count,
                                  getItemCount());
      return false;
   }
   for (U32 i = 0; i < count; i++)
   {
      const U32 index = U32(stream->readInt(RecordBits));
      if (index >= getItemCount())
      {
         NetConnection::setLastError("Invalid packet: appearance item %u of %u", index, getItemCount());
         return false;
      }
      stream->readInt(RecordBits); // the type
      for (U32 c = 0; c < ColorChannels; c++)
         stream->readInt(RecordBits);
   }
   return true;
}
