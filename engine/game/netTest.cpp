// Two small classes for trying the connection layer from scripts: an event
// that carries one message ("msg"), and a ghosted object that carries one
// text and prints it whenever an update arrives.
#include "game/netTest.h"

#include "console/console.h"
#include "platform/platform.h"
#include "sim/simBase.h"

IMPLEMENT_CO_NETEVENT_V1(SimpleMessageEvent);
IMPLEMENT_CO_NETOBJECT_V1(SimpleNetObject);

namespace
{
constexpr U32 StringBufferSize = 256;
} // namespace

SimpleMessageEvent::SimpleMessageEvent(const char* message)
{
   // A std::string cannot be built from a null pointer, so a null message leaves the text empty.
   if (message)
      mMessage = message;
}

void SimpleMessageEvent::pack(NetConnection*, BitStream* stream) { stream->writeString(mMessage.c_str()); }

void SimpleMessageEvent::unpack(NetConnection*, BitStream* stream)
{
   char buffer[StringBufferSize];
   stream->readString(buffer);
   mMessage = buffer;
}

void SimpleMessageEvent::process(NetConnection*) { Con::printf("RMSG %d  %s", S32(mSourceId), mMessage.c_str()); }

SimpleNetObject::SimpleNetObject()
{
   // The flags are added to those the base class has set, not assigned over them.
   mNetFlags |= Ghostable | ScopeAlways;
   dStrcpyBounded(mMessage, sizeof(mMessage), "Hello World!");
}

void SimpleNetObject::setMessage(const char* message)
{
   dStrcpyBounded(mMessage, sizeof(mMessage), message);
   // This only marks the text as changed. packUpdate reads mMessage when it runs, so of two calls
   // before one update only the later text is sent.
   setMaskBits(MessageMask);
}

// The mask is ignored and the text goes out every time, so unpackUpdate can read it without a flag
// in front. Returning 0 leaves no mask bits pending.
U32 SimpleNetObject::packUpdate(NetConnection*, U32, BitStream* stream)
{
   stream->writeString(mMessage);
   return 0;
}

void SimpleNetObject::unpackUpdate(NetConnection*, BitStream* stream)
{
   char buffer[StringBufferSize];
   stream->readString(buffer);
   dStrcpyBounded(mMessage, sizeof(mMessage), buffer);
   Con::printf("Got message: %s", mMessage);
}

ConsoleFunction(msg, void, 3, 3, "")
{
   // dynamic_cast turns a null pointer into null, so an unknown id and an object that is not a
   // connection both end here quietly.
   if (NetConnection* connection = dynamic_cast<NetConnection*>(Sim::findObject(argv[1])))
      connection->postNetEvent(new SimpleMessageEvent(argv[2]));
}

ConsoleMethod(SimpleNetObject, setMessage, void, 3, 3, "") { object->setMessage(argv[2]); }
