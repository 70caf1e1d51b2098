// The script TCP object and the handlers of the connected event records.
#include "net/tcpObject.h"

#include "console/console.h"
#include "core/stringTable.h"
#include "net/net.h"
#include "platform/platform.h"

IMPLEMENT_CONOBJECT(TCPObject);

TCPObject* TCPObject::smTable[TableSize] = {};

namespace
{
// The mask acts as a modulo because TableSize is a power of two: tag 300 falls into bucket 300 &
// 255 = 44.
U32 bucketOf(S32 tag) { return U32(tag) & (TCPObject::TableSize - 1); }

/// Drops one carriage return at the end of a line of length bytes.
void dropCarriageReturn(char* line, U32 length)
{
   if (length > 0 && line[length - 1] == '\r')
      line[length - 1] = 0;
}
} // namespace

TCPObject::TCPObject() = default;

// Leaving the tag table matters as much as closing the socket: smTable holds plain pointers, so
// find would otherwise reach a destroyed object through its chain.
TCPObject::~TCPObject()
{
   if (mTag != -1)
      NetCloseSocket(mTag);
   setTag(-1);
}

// The adopted socket is already open, so the state becomes Connected directly and no "onConnected"
// callback follows. More than one argument is refused.
bool TCPObject::processArguments(S32 argc, const char** argv)
{
   if (argc == 0)
      return true;
   if (argc != 1)
      return false;
   // An accepted connection handed over by "onConnectRequest".
   setTag(dAtoi(argv[0]));
   mState = Connected;
   return true;
}

bool TCPObject::onAdd()
{
   if (!Parent::onAdd())
      return false;
   mNamespaceChain.link(this, StringTable::insert(getClassName()), nullptr, nullptr);
   if (SimGroup* group = Sim::getTCPGroup())
      group->addObject(this);
   return true;
}

void TCPObject::onRemove()
{
   mNamespaceChain.unlink();
   Parent::onRemove();
}

// ---- the tag table -----------------------------------------------------------

void TCPObject::setTag(S32 tag)
{
   // Unlinking comes before mTag changes, since the old tag decides which chain to search.
   if (mTag != -1)
   {
      // Walks the links rather than the objects, so removing the bucket's head and removing a
      // later member are the same assignment.
      for (TCPObject** walk = &smTable[bucketOf(mTag)]; *walk; walk = &(*walk)->mNext)
         if (*walk == this)
         {
            *walk = mNext;
            break;
         }
   }
   mNext = nullptr;
   mTag = tag;
   if (tag != -1)
   {
      mNext = smTable[bucketOf(tag)];
      smTable[bucketOf(tag)] = this;
   }
}

TCPObject* TCPObject::find(S32 tag)
{
   // -1 marks an object without a socket; such objects are in no chain.
   if (tag == -1)
      return nullptr;
   for (TCPObject* walk = smTable[bucketOf(tag)]; walk; walk = walk->mNext)
      if (walk->mTag == tag)
         return walk;
   return nullptr;
}

// ---- lines -----------------------------------------------------------------------

U32 TCPObject::onReceive(U8* data, U32 length)
{
   // With "ab\ncd" the first call stops at end = 2, delivers "ab" and answers 3. The caller then
   // passes "cd", which has no end; it is kept in mPartialLine and 2 is answered.
   U32 end = 0;
   while (end < length && data[end] != '\n' && data[end] != 0)
      end++;
   const bool foundEnd = end < length;

   if (!foundEnd || !mPartialLine.empty())
   {
      // Checked before the bytes are added, so a gathered line of exactly MaxLineSize still
      // passes. A line that arrives whole in one piece takes the path below and is not measured.
      if (mPartialLine.size() + end > MaxLineSize)
      {
         dropOverlongLine();
         // Answering the full length makes the caller drop the rest of the record, which belongs
         // to a connection now closed.
         return length;
      }
      mPartialLine.insert(mPartialLine.end(), data, data + end);
      if (!foundEnd)
         return length;
      deliverPartialLine();
      return end + 1;
   }

   data[end] = 0;
   dropCarriageReturn(reinterpret_cast<char*>(data), end);
   onLine(reinterpret_cast<const char*>(data));
   return end + 1;
}

void TCPObject::deliverPartialLine()
{
   // The bytes move to a local vector before the callback, so the line stays readable even if the
   // script deletes this object, and the member is already empty if more data comes in.
   std::vector<char> line;
   line.swap(mPartialLine);
   line.push_back(0);
   // The length passed leaves out the NUL just added, so the byte tested is the last one received.
   dropCarriageReturn(line.data(), U32(line.size() - 1));
   onLine(line.data());
}

void TCPObject::dropOverlongLine()
{
   Con::errorf("TCPObject %d: a line of more than %u bytes arrived without a line end; closing the connection.",
               S32(getId()), MaxLineSize);
   // Must be emptied before onDisconnect, which would otherwise deliver the cut line as if it were
   // complete.
   mPartialLine.clear();
   mPartialLine.shrink_to_fit();
   // disconnect makes no callback of its own, so onDisconnect is called by hand to tell the
   // script.
   disconnect();
   onDisconnect();
}

// ---- callbacks ------------------------------------------------------------------------

void TCPObject::changeState(S32 state, const char* callback)
{
   // The state is set first so the script sees the new one. Nothing touches the object after the
   // call, because the script may have deleted it.
   mState = state;
   Con::executef(this, 1, callback);
}

bool TCPObject::onLine(const char* line)
{
   Con::executef(this, 2, "onLine", line);
   return true;
}

void TCPObject::onDNSResolved() { changeState(DNSResolved, "onDNSResolved"); }

void TCPObject::onDNSFailed() { changeState(Disconnected, "onDNSFailed"); }

void TCPObject::onConnected() { changeState(Connected, "onConnected"); }

void TCPObject::onConnectFailed() { changeState(Disconnected, "onConnectFailed"); }

// The listener does not adopt the connection. The script receives its tag as decimal text, the
// form processArguments takes when a new object is created for it.
void TCPObject::onConnectionRequest(const NetAddress* address, S32 tag)
{
   char addressText[Net::AddressTextSize];
   NetAddressToString(*address, addressText);
   char tagText[16];
   dSprintf(tagText, sizeof(tagText), "%d", tag);
   Con::executef(this, 3, "onConnectRequest", addressText, tagText);
}

void TCPObject::onDisconnect()
{
   if (!mPartialLine.empty())
      deliverPartialLine();
   changeState(Disconnected, "onDisconnect");
}

// ---- script methods ----------------------------------------------------------------------

void TCPObject::send(const U8* data, U32 length) { NetSend(mTag, data, length); }

void TCPObject::listen(U16 port)
{
   mState = Listening;
   setTag(NetListen(port));
}

// Only the tag is set here; the state changes when a notify record reports how the attempt went.
void TCPObject::connect(const char* address) { setTag(NetConnect(address)); }

void TCPObject::disconnect()
{
   if (mTag != -1)
      NetCloseSocket(mTag);
   setTag(-1);
}

ConsoleMethod(TCPObject, send, void, 3, 0, "")
{
   // Script arguments start at index 2. They are sent back to back with no separator or line end
   // added, so "a", "b" goes out as "ab".
   for (S32 i = 2; i < argc; i++)
      object->send(reinterpret_cast<const U8*>(argv[i]), U32(dStrlen(argv[i])));
}

ConsoleMethod(TCPObject, listen, void, 3, 3, "") { object->listen(U16(dAtoi(argv[2]))); }

ConsoleMethod(TCPObject, connect, void, 3, 3, "") { object->connect(argv[2]); }

ConsoleMethod(TCPObject, disconnect, void, 2, 2, "") { object->disconnect(); }

// ---- connected event records ----------------------------------------------------------------

void TCPObject::processConnectedReceiveEvent(const ConnectedReceiveEvent* event)
{
   TCPObject* found = find(S32(event->tag));
   if (!found)
   {
      Con::printf("Got bad connected receive event.");
      return;
   }
   // onReceive marks line ends in place, and a callback may delete the
   // object: work on a copy and stop when the object is gone.
   const U32 size = event->size - ConnectedReceiveEvent::HeaderSize;
   std::vector<U8> data(event->data, event->data + size);
   SimObjectPtr<TCPObject> object(found);
   for (U32 position = 0; position < size && object;)
   {
      const U32 consumed = object->onReceive(data.data() + position, size - position);
      // onReceive is virtual; an override that consumes nothing would otherwise keep this loop
      // running forever.
      if (consumed == 0)
         break;
      position += consumed;
   }
}

void TCPObject::processConnectedAcceptEvent(const ConnectedAcceptEvent* event)
{
   // The record carries two tags: portTag finds the listening object, connectionTag names the new
   // socket. With no listener the record is ignored.
   if (TCPObject* listener = find(S32(event->portTag)))
      listener->onConnectionRequest(&event->address, S32(event->connectionTag));
}

void TCPObject::processConnectedNotifyEvent(const ConnectedNotifyEvent* event)
{
   TCPObject* object = find(S32(event->tag));
   if (!object)
      return;
   // The socket layer has dropped the socket on these: the descriptor may
   // soon name another socket, so the object lets go of it first.
   const bool socketGone = event->state == ConnectedNotifyEvent::DNSFailed ||
                           event->state == ConnectedNotifyEvent::ConnectFailed ||
                           event->state == ConnectedNotifyEvent::Disconnected;
   // setTag is used instead of disconnect, which would call NetCloseSocket on a descriptor this
   // object no longer owns.
   if (socketGone)
      object->setTag(-1);
   switch (event->state)
   {
   case ConnectedNotifyEvent::DNSResolved:
      object->onDNSResolved();
      break;
   case ConnectedNotifyEvent::DNSFailed:
      object->onDNSFailed();
      break;
   case ConnectedNotifyEvent::Connected:
      object->onConnected();
      break;
   case ConnectedNotifyEvent::ConnectFailed:
      object->onConnectFailed();
      break;
   case ConnectedNotifyEvent::Disconnected:
      object->onDisconnect();
      break;
   default:
      break;
   }
}
