// Network test objects: SimpleMessageEvent prints "RMSG <sender> <text>"
// where it arrives; SimpleNetObject prints "Got message: <text>" on every
// ghost update. Neither is used by the game.
#pragma once

#include <string>

#include "net/netConnection.h"

class SimpleMessageEvent : public NetEvent
{
   typedef NetEvent Parent;

public:
   SimpleMessageEvent() = default;
   explicit SimpleMessageEvent(const char* message);

   void pack(NetConnection* connection, BitStream* stream) override;
   void unpack(NetConnection* connection, BitStream* stream) override;
   void process(NetConnection* connection) override;

   DECLARE_CONOBJECT(SimpleMessageEvent);

private:
   std::string mMessage;
};

class SimpleNetObject : public NetObject
{
   typedef NetObject Parent;

public:
   enum MaskBits : U32
   {
      MessageMask = 1 << 0,
   };

   SimpleNetObject();
   /// Keeps at most 255 characters and marks the message for the next update.
   void setMessage(const char* message);
   const char* getMessage() const { return mMessage; }

   U32 packUpdate(NetConnection* connection, U32 mask, BitStream* stream) override;
   void unpackUpdate(NetConnection* connection, BitStream* stream) override;

   DECLARE_CONOBJECT(SimpleNetObject);

private:
   char mMessage[256];
};
