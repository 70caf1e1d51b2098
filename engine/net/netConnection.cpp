#include "net/netConnection.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>

#include "console/console.h"
#include "game/gameServices.h"
#include "net/netStringTable.h"
#include "platform/platform.h"

IMPLEMENT_CONOBJECT(NetObject);
IMPLEMENT_CONOBJECT(NetConnection);

NetConnection* NetConnection::smConnectionToServer = nullptr;

namespace
{
/// What one delivered packet carries.
enum PacketKind : U32
{
   EventPacket = 0,
   GhostPacket = 1,
   StringPacket = 2,
};
constexpr U32 PacketKindBits = 2;
constexpr U32 GhostIndexBits = 10;
constexpr U32 MaxGhosts = 1 << GhostIndexBits;
constexpr U32 UnpackBufferSize = 1024;

/// Argument kinds of packString.
enum StringKind : U32
{
   EmptyString = 0,
   PlainString = 1,
   TaggedString = 2,
   IntegerString = 3,
};

std::vector<NetConnection*>& allConnections()
{
   static std::vector<NetConnection*> connections;
   return connections;
}

NetClassIdRange classIdRange(U32 group, U32 type)
{
   return {AbstractClassRep::getNetClassBitSize(group, type), AbstractClassRep::getNetClassCount(group, type)};
}

std::vector<U8> takePacket(const BitStream& stream)
{
   return std::vector<U8>(stream.getBuffer(), stream.getBuffer() + stream.getPosition());
}

void invalidPacket() { Con::errorf("Invalid Packet."); }
} // namespace

U32 parseTaggedArgument(const char* text)
{
   if (!text || U8(text[0]) != 0x01)
      return 0;
   return U32(dAtoi(text + 1));
}

bool isIntegerText(const char* text, S32* value)
{
   if (!text || !text[0])
      return false;
   errno = 0;
   char* end = nullptr;
   const long long parsed = std::strtoll(text, &end, 10);
   if (errno != 0 || *end != 0 || parsed < INT_MIN || parsed > INT_MAX)
      return false;
   char printed[16];
   dSprintf(printed, sizeof(printed), "%d", S32(parsed));
   if (dStrcmp(printed, text) != 0)
      return false;
   *value = S32(parsed);
   return true;
}

// ---- events and objects ----------------------------------------------------------------

void NetEvent::decRef()
{
   if (mRefCount == 0 || --mRefCount == 0)
      delete this;
}

// ---- the connection ------------------------------------------------------------------

NetConnection::NetConnection()
{
   BitStream::setNetClassIdRangeSource(classIdRange);
   allConnections().push_back(this);
}

NetConnection::~NetConnection()
{
   disconnect();
   forgetStrings();
   deleteGhosts();
   std::vector<NetConnection*>& all = allConnections();
   all.erase(std::remove(all.begin(), all.end(), this), all.end());
}

void NetConnection::connectPair(NetConnection* client, NetConnection* server)
{
   client->disconnect();
   server->disconnect();
   client->mConnectionToServer = true;
   server->mConnectionToServer = false;
   client->mPeer = server;
   server->mPeer = client;
   smConnectionToServer = client;
}

void NetConnection::disconnect()
{
   if (smConnectionToServer == this)
      smConnectionToServer = nullptr;
   if (mPeer)
   {
      mPeer->mPeer = nullptr;
      mPeer->mOutgoing.clear();
   }
   mPeer = nullptr;
   mOutgoing.clear();
}

void NetConnection::forgetStrings()
{
   NetStringTable* table = NetStringTable::get();
   for (U32& tag : mReceivedTags)
   {
      if (tag && table)
         table->removeString(tag);
      tag = 0;
   }
   for (U32& tag : mSentTags)
      tag = 0;
   for (U64& use : mSentUse)
      use = 0;
   mSendIds.clear();
}

void NetConnection::deleteGhosts()
{
   for (SimObjectPtr<NetObject>& ghost : mGhosts)
      if (!ghost.isNull())
         ghost->deleteObject();
   mGhosts.clear();
}

// ---- tagged strings --------------------------------------------------------------------

void NetConnection::checkString(const char* taggedArgument)
{
   const U32 tag = parseTaggedArgument(taggedArgument);
   NetStringTable* table = NetStringTable::get();
   const char* text = table ? table->lookupString(tag) : nullptr;
   if (!tag || !text || !mPeer)
      return;
   const auto known = mSendIds.find(tag);
   if (known != mSendIds.end())
   {
      mSentUse[known->second] = ++mUseClock;
      return;
   }
   // The least recently used number is given up, so the strings of the
   // command being sent (checked just before) keep theirs.
   U32 number = 1;
   for (U32 i = 2; i < StringTableSize; i++)
      if (mSentUse[i] < mSentUse[number])
         number = i;
   mSentUse[number] = ++mUseClock;
   if (mSentTags[number])
      mSendIds.erase(mSentTags[number]);
   mSentTags[number] = tag;
   mSendIds[tag] = number;

   U8 buffer[MaxPacketSize];
   BitStream stream(buffer, sizeof(buffer));
   stream.writeInt(StringPacket, PacketKindBits);
   stream.writeInt(S32(number), StringIdBits);
   stream.writeString(text);
   mOutgoing.push_back(takePacket(stream));
}

U32 NetConnection::getNetSendId(U32 tag) const
{
   const auto found = mSendIds.find(tag);
   return found == mSendIds.end() ? 0 : found->second;
}

U32 NetConnection::translateRemoteStringId(U32 number) const
{
   return number < StringTableSize ? mReceivedTags[number] : 0;
}

void NetConnection::receiveString(U32 number, const char* text)
{
   NetStringTable* table = NetStringTable::get();
   if (!table || number >= StringTableSize)
      return;
   const U32 tag = table->addString(text);
   if (mReceivedTags[number])
      table->removeString(mReceivedTags[number]);
   mReceivedTags[number] = tag;
}

void NetConnection::packString(BitStream* stream, const char* text)
{
   S32 value = 0;
   if (!text || !text[0])
   {
      stream->writeInt(EmptyString, 2);
      return;
   }
   if (U8(text[0]) == 0x01)
   {
      stream->writeInt(TaggedString, 2);
      stream->writeInt(dAtoi(text + 1), StringIdBits);
      return;
   }
   if (isIntegerText(text, &value))
   {
      stream->writeInt(IntegerString, 2);
      stream->writeFlag(value < 0);
      // INT_MIN's magnitude does not fit 31 bits; it travels as the one
      // negative zero, which no other value uses.
      const U32 magnitude = value == INT_MIN ? 0 : U32(value < 0 ? -value : value);
      if (stream->writeFlag(value != INT_MIN && magnitude < 128))
         stream->writeInt(S32(magnitude), 7);
      else if (stream->writeFlag(value != INT_MIN && magnitude < 32768))
         stream->writeInt(S32(magnitude), 15);
      else
         stream->writeInt(S32(magnitude), 31);
      return;
   }
   stream->writeInt(PlainString, 2);
   stream->writeString(text);
}

void NetConnection::unpackString(BitStream* stream, char* buffer)
{
   buffer[0] = 0;
   switch (stream->readInt(2))
   {
   case PlainString:
      stream->readString(buffer);
      break;
   case TaggedString:
      dSprintf(buffer, UnpackBufferSize, "\x01%u", U32(stream->readInt(StringIdBits)));
      break;
   case IntegerString:
   {
      const bool negative = stream->readFlag();
      S32 magnitude;
      if (stream->readFlag())
         magnitude = stream->readInt(7);
      else if (stream->readFlag())
         magnitude = stream->readInt(15);
      else
         magnitude = stream->readInt(31);
      if (negative && magnitude == 0)
         dSprintf(buffer, UnpackBufferSize, "%d", INT_MIN);
      else
         dSprintf(buffer, UnpackBufferSize, "%d", negative ? -magnitude : magnitude);
      break;
   }
   default:
      break;
   }
}

// ---- events ----------------------------------------------------------------------------

void NetConnection::writeEvent(NetEvent* event, BitStream* stream)
{
   AbstractClassRep* rep = event->getClassRep();
   stream->writeClassId(U32(rep->getClassId(NetClassGroupGame)), NetClassTypeEvent, NetClassGroupGame);
   event->write(this, stream);
}

bool NetConnection::postNetEvent(NetEvent* event)
{
   event->incRef();
   if (!mPeer)
   {
      event->decRef();
      return false;
   }
   event->mSourceId = S32(getId());
   if (event->mGuaranteeType == NetEvent::GuaranteedOrdered)
      mNextEventSequence++;
   U8 buffer[MaxPacketSize];
   BitStream stream(buffer, sizeof(buffer));
   stream.writeInt(EventPacket, PacketKindBits);
   stream.writeInt(event->mSourceId, 32);
   writeEvent(event, &stream);
   const bool fits = !stream.getErrorFlag();
   if (fits)
      mOutgoing.push_back(takePacket(stream));
   else
      Con::errorf("NetConnection::postNetEvent: an event of class %s does not fit a packet", event->getClassName());
   event->decRef();
   return fits;
}

bool NetConnection::readEvent(BitStream* stream)
{
   const S32 sourceId = stream->readInt(32);
   const S32 classId = stream->readClassId(NetClassTypeEvent, NetClassGroupGame);
   ConsoleObject* object =
      classId < 0 ? nullptr : AbstractClassRep::create(NetClassGroupGame, NetClassTypeEvent, U32(classId));
   NetEvent* event = dynamic_cast<NetEvent*>(object);
   if (!event)
   {
      delete object;
      invalidPacket();
      return false;
   }
   event->incRef();
   const S32 direction = event->getClassRep()->eventDirection;
   const bool wrongWay = (direction == NetEventDirServerToClient && !isConnectionToServer()) ||
                         (direction == NetEventDirClientToServer && isConnectionToServer());
   if (!wrongWay)
      event->unpack(this, stream);
   if (wrongWay || stream->getErrorFlag())
   {
      event->decRef();
      invalidPacket();
      return false;
   }
   event->mSourceId = sourceId;
   event->process(this);
   event->decRef();
   return true;
}

// ---- ghosts ----------------------------------------------------------------------------

void NetConnection::ghostObject(NetObject* object)
{
   if (!object || !(object->mNetFlags & NetObject::Ghostable) || !mPeer || mGhostedObjects.size() >= MaxGhosts)
      return;
   for (const SimObjectPtr<NetObject>& ghosted : mGhostedObjects)
      if (ghosted == object)
         return;
   mGhostedObjects.push_back(object);
   sendGhostUpdate(U32(mGhostedObjects.size() - 1), true);
}

NetObject* NetConnection::getGhostOnPeer(NetObject* object) const
{
   if (!mPeer)
      return nullptr;
   for (U32 i = 0; i < mGhostedObjects.size(); i++)
      if (mGhostedObjects[i] == object && i < mPeer->mGhosts.size())
         return mPeer->mGhosts[i];
   return nullptr;
}

void NetConnection::sendGhostUpdate(U32 index, bool initial)
{
   NetObject* object = mGhostedObjects[index];
   U8 buffer[MaxPacketSize];
   BitStream stream(buffer, sizeof(buffer));
   stream.writeInt(GhostPacket, PacketKindBits);
   stream.writeInt(S32(index), GhostIndexBits);
   if (stream.writeFlag(initial))
      stream.writeClassId(U32(object->getClassRep()->getClassId(NetClassGroupGame)), NetClassTypeObject,
                          NetClassGroupGame);
   const U32 mask = initial ? ~0u : object->getDirtyMaskBits();
   object->packUpdate(this, mask, &stream);
   if (!stream.getErrorFlag())
      mOutgoing.push_back(takePacket(stream));
}

bool NetConnection::receiveGhostUpdate(BitStream* stream)
{
   const U32 index = U32(stream->readInt(GhostIndexBits));
   if (stream->readFlag())
   {
      const S32 classId = stream->readClassId(NetClassTypeObject, NetClassGroupGame);
      ConsoleObject* made =
         classId < 0 ? nullptr : AbstractClassRep::create(NetClassGroupGame, NetClassTypeObject, U32(classId));
      NetObject* ghost = dynamic_cast<NetObject*>(made);
      if (!ghost || index != mGhosts.size() || !ghost->registerObject())
      {
         delete made;
         return false;
      }
      mGhosts.push_back(ghost);
   }
   if (index >= mGhosts.size() || mGhosts[index].isNull())
      return false;
   mGhosts[index]->unpackUpdate(this, stream);
   return !stream->getErrorFlag();
}

// ---- delivery --------------------------------------------------------------------------

void NetConnection::deliver(const std::vector<U8>& packet)
{
   std::vector<U8> bytes = packet;
   BitStream stream(bytes.data(), S32(bytes.size()));
   switch (stream.readInt(PacketKindBits))
   {
   case EventPacket:
      readEvent(&stream);
      break;
   case GhostPacket:
      if (!receiveGhostUpdate(&stream))
         invalidPacket();
      break;
   case StringPacket:
   {
      const U32 number = U32(stream.readInt(StringIdBits));
      char text[256];
      stream.readString(text);
      if (stream.getErrorFlag())
         invalidPacket();
      else
         receiveString(number, text);
      break;
   }
   default:
      invalidPacket();
      break;
   }
}

void NetConnection::sendPackets()
{
   for (U32 i = 0; i < mGhostedObjects.size(); i++)
   {
      NetObject* object = mGhostedObjects[i];
      if (object && object->getDirtyMaskBits())
      {
         sendGhostUpdate(i, false);
         object->clearMaskBits();
      }
   }
   // Delivery may run scripts that post again; those go with the next call.
   std::vector<std::vector<U8>> packets;
   packets.swap(mOutgoing);
   for (const std::vector<U8>& packet : packets)
   {
      if (!mPeer)
         return;
      mPeer->deliver(packet);
   }
}

namespace
{
template <class Filter> void sendPacketsOf(Filter wanted)
{
   // Scripts run by a delivery may delete connections: each is looked up again.
   const std::vector<NetConnection*> connections = allConnections();
   for (NetConnection* connection : connections)
   {
      const std::vector<NetConnection*>& live = allConnections();
      if (std::find(live.begin(), live.end(), connection) != live.end() && wanted(connection))
         connection->sendPackets();
   }
}
} // namespace

void NetConnection::sendAllPackets()
{
   sendPacketsOf([](NetConnection*) { return true; });
}

void NetConnection::sendSidePackets(bool connectionsToServer)
{
   sendPacketsOf([=](NetConnection* c) { return c->isConnectionToServer() == connectionsToServer; });
}

void NetConnection::installFrameServices()
{
   gameServices().processClientConnection = [] { sendSidePackets(true); };
   gameServices().processServerConnections = [] { sendSidePackets(false); };
}
