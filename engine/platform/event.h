// Event records: how platform code tells the application object what happened.
//
// Concepts:
// - Platform code never calls game code. It describes each happening (a key,
//   a mouse move, a datagram, elapsed time, a typed console line, a TCP state
//   change) as a record and posts it to the application object
//   (platform/gameInterface.h), which hands it to the handler of its type.
// - Every record starts with the header Event: a 16-bit type and a 16-bit
//   size that counts the whole record, header included, so no record is
//   longer than MaxEventRecordSize. Bodies are packed little-endian.
// - EventTypeTable is the one list of record types: it gives each type its
//   name, its size (the minimum for records that carry a variable tail) and
//   whether its body is a NUL-terminated text. The dispatcher, the journal
//   and the record check below all read it.
// - InputEvent (type 0) and MouseMoveEvent (type 1) are declared with the
//   input manager; their sizes here are what it must post.
//
// Rules: a producer never puts more data into one record than its size field
// can count. Records read from outside (journal files) go through
// findEventRecordFault before anything looks at their bodies.
#pragma once

#include "platform/types.h"

/// The longest record the 16-bit size field can describe.
constexpr U32 MaxEventRecordSize = 0xFFFF;
/// Longest console line or script statement a record carries, NUL included.
constexpr U32 MaxEventTextSize = 512;

enum EventType : U16
{
   InputEventType = 0,
   MouseMoveEventType = 1,
   PacketReceiveEventType = 2,
   TimeEventType = 3,
   QuitEventType = 4,
   ConsoleEventType = 5,
   ScriptEventType = 6,
   ConnectedReceiveEventType = 7,
   ConnectedAcceptEventType = 8,
   ConnectedNotifyEventType = 9,
   EventTypeCount = 10,
};

/// The header of every record.
struct Event
{
   U16 type;
   U16 size; ///< bytes of the whole record, header included
};

/// One row of the record-type table.
struct EventTypeInfo
{
   const char* name;
   /// Size of the record; for records with a variable tail (datagrams, socket
   /// data, console lines), its smallest size.
   U16 size;
   /// The body (from bodyOffset on) holds a text that must end with a NUL within the record.
   bool textBody;
   U16 bodyOffset;
};

/// Indexed by EventType.
extern const EventTypeInfo EventTypeTable[EventTypeCount];

/// The row of type, or none for a type of 10 or above.
const EventTypeInfo* findEventTypeInfo(U32 type);

/// Why a record of size bytes (already in memory) cannot be handled: a size
/// below the header or below its type's size, or a text body without its
/// NUL. None when it can. Unknown types pass: the dispatcher drops them.
const char* findEventRecordFault(const Event& record);

/// Network address as records carry it (16 bytes).
struct NetAddress
{
   S32 type;     ///< 0 for IP
   U8 netNum[4]; ///< IPv4 address, network order
   U8 nodeNum[6];
   U16 port; ///< host order
};

/// Type 2: a datagram and where it came from.
struct PacketReceiveEvent : Event
{
   static constexpr U32 HeaderSize = 4 + sizeof(NetAddress);
   static constexpr U32 MaxDataSize = MaxEventRecordSize - HeaderSize;
   NetAddress sourceAddress;
   U8 data[MaxDataSize]; ///< size - HeaderSize bytes are used
};

/// Type 3: real time passed since the previous time event.
struct TimeEvent : Event
{
   U32 elapsedTime; ///< milliseconds
};

/// Type 4: the program should end after this pass.
struct QuitEvent : Event
{
};

/// Type 5: a line typed at the terminal console.
struct ConsoleEvent : Event
{
   /// size is 4 + the text's length + 1.
   char data[MaxEventTextSize];
};

/// Type 6: a script statement to run (built by the script function "yield").
struct ScriptEvent : Event
{
   char text[MaxEventTextSize];
};

/// Type 7: bytes received on a TCP connection.
struct ConnectedReceiveEvent : Event
{
   static constexpr U32 HeaderSize = 8;
   static constexpr U32 MaxDataSize = MaxEventRecordSize - HeaderSize;
   U32 tag;
   U8 data[MaxDataSize]; ///< size - HeaderSize bytes are used
};

/// Type 8: a listening socket accepted a connection.
struct ConnectedAcceptEvent : Event
{
   U32 portTag;
   U32 connectionTag;
   NetAddress address;
};

/// Type 9: a TCP connection changed state.
struct ConnectedNotifyEvent : Event
{
   enum State : U32
   {
      DNSResolved = 0, ///< name resolved, connecting
      DNSFailed = 1,
      Connected = 2,
      ConnectFailed = 3,
      Disconnected = 4,
   };
   U32 state;
   U32 tag;
};

static_assert(sizeof(Event) == 4);
static_assert(sizeof(NetAddress) == 16);
static_assert(sizeof(TimeEvent) == 8);
static_assert(sizeof(QuitEvent) == 4);
static_assert(sizeof(ConsoleEvent) == 4 + MaxEventTextSize);
static_assert(sizeof(ScriptEvent) == 516);
static_assert(sizeof(ConnectedAcceptEvent) == 28);
static_assert(sizeof(ConnectedNotifyEvent) == 12);
