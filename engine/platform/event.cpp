/*
 * Describes the record types in one table and checks a record against its row in steps: header
 * size, then the type's smallest size, then the terminator of a text body, so that a later step
 * reads only bytes an earlier one has accounted for.
 */
#include "platform/event.h"

#include "platform/platform.h"

// Lookup is by index, so the rows must stay in the order of the EventType values.
const EventTypeInfo EventTypeTable[EventTypeCount] = {
   // name, size (minimum for variable tails), text body, body offset
   {"InputEvent", 24, false, 4},
   {"MouseMoveEvent", 16, false, 4},
   {"PacketReceiveEvent", PacketReceiveEvent::HeaderSize, false, PacketReceiveEvent::HeaderSize},
   {"TimeEvent", sizeof(TimeEvent), false, 4},
   {"QuitEvent", sizeof(QuitEvent), false, 4},
   // The shortest console line is the empty one: its NUL alone.
   {"ConsoleEvent", 5, true, sizeof(Event)},
   {"ScriptEvent", sizeof(ScriptEvent), true, sizeof(Event)},
   {"ConnectedReceiveEvent", ConnectedReceiveEvent::HeaderSize, false, ConnectedReceiveEvent::HeaderSize},
   {"ConnectedAcceptEvent", sizeof(ConnectedAcceptEvent), false, 4},
   {"ConnectedNotifyEvent", sizeof(ConnectedNotifyEvent), false, 4},
};

const EventTypeInfo* findEventTypeInfo(U32 type) { return type < EventTypeCount ? &EventTypeTable[type] : nullptr; }

const char* findEventRecordFault(const Event& record)
{
   if (record.size < sizeof(Event))
      return "its size is below the record header";
   const EventTypeInfo* info = findEventTypeInfo(record.type);
   if (!info)
      return nullptr;
   if (record.size < info->size)
      return "its size is below its type's size";
   if (info->textBody)
   {
      const char* text = reinterpret_cast<const char*>(&record) + info->bodyOffset;
      // The size test above keeps this from going below zero. A 5-byte ConsoleEvent leaves 5 - 4 =
      // 1 byte, which must be the NUL.
      const dsize_t length = record.size - info->bodyOffset;
      bool terminated = false;
      for (dsize_t i = 0; i < length && !terminated; i++)
         terminated = text[i] == 0;
      if (!terminated)
         return "its text has no terminator";
   }
   return nullptr;
}
