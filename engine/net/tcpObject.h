// TCPObject: a line-oriented TCP socket for scripts.
//
// Scripts connect to a host, listen on a port, adopt accepted connections,
// send text and receive the incoming stream as lines. The sockets belong to
// the socket layer (net/net.h), which reports everything that happens on
// them as connected event records; the application object hands those to
// the static handlers below, which find the owning object by its socket tag
// and call its callbacks (script methods "onLine", "onConnected" ...).
//
// Rules: main thread only. A line is what ends in a line feed or a NUL, one
// carriage return before the end dropped. A line still open when the peer
// disconnects is delivered before "onDisconnect". A line that grows past
// MaxLineSize without an end closes the connection with a console error.
#pragma once

#include <vector>

#include "platform/event.h"
#include "sim/scriptObject.h"
#include "sim/simBase.h"

class TCPObject : public SimObject
{
   typedef SimObject Parent;

public:
   enum State : S32
   {
      Disconnected = 0,
      DNSResolved = 1,
      Connected = 2,
      Listening = 3,
   };

   /// Buckets of the tag table; the bucket is the tag's lowest byte.
   static constexpr U32 TableSize = 256;
   /// The most bytes one line may gather while its end has not arrived.
   static constexpr U32 MaxLineSize = 65536;

   TCPObject();
   ~TCPObject() override;

   /// No argument, or one: the decimal tag of a connection to adopt.
   bool processArguments(S32 argc, const char** argv) override;
   /// Links the object's name under the class namespace (callbacks may be
   /// written for the name); joins "TCPGroup".
   bool onAdd() override;
   /// Undoes the name's link.
   void onRemove() override;

   /// Consumes one line (or all of the data when it holds no line end) and
   /// answers how many bytes it consumed. May write a NUL into data.
   virtual U32 onReceive(U8* data, U32 length);
   /// Calls the script method "onLine"; true.
   virtual bool onLine(const char* line);
   virtual void onDNSResolved();
   virtual void onDNSFailed();
   virtual void onConnected();
   virtual void onConnectFailed();
   /// Script "onConnectRequest" with the peer as text and the new tag.
   virtual void onConnectionRequest(const NetAddress* address, S32 tag);
   /// Delivers an open line, then script "onDisconnect".
   virtual void onDisconnect();

   // The script methods.
   void send(const U8* data, U32 length);
   void listen(U16 port);
   void connect(const char* address);
   /// Closes the socket and leaves the tag table.
   void disconnect();

   S32 getTag() const { return mTag; }
   /// Moves the object to the bucket of tag (-1: out of the table).
   void setTag(S32 tag);
   S32 getState() const { return mState; }
   /// The object that owns tag, or none.
   static TCPObject* find(S32 tag);

   // The application object's handlers of records 7, 8 and 9.
   static void processConnectedReceiveEvent(const ConnectedReceiveEvent* event);
   static void processConnectedAcceptEvent(const ConnectedAcceptEvent* event);
   static void processConnectedNotifyEvent(const ConnectedNotifyEvent* event);

   DECLARE_CONOBJECT(TCPObject);

private:
   /// Hands the open line to onLine and forgets it.
   void deliverPartialLine();
   /// Sets the state and calls the script method callback.
   void changeState(S32 state, const char* callback);
   /// The line cap was passed: error, connection closed, "onDisconnect".
   void dropOverlongLine();

   S32 mTag = -1;
   TCPObject* mNext = nullptr;
   S32 mState = Disconnected;
   /// The bytes of a line whose end has not arrived yet.
   std::vector<char> mPartialLine;
   ScriptNamespaceChain mNamespaceChain;

   static TCPObject* smTable[TableSize];
};
