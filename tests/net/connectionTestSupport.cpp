/*
 * Starts what the connection tests need and supplies the parts that watch a connection at work.
 * The suite setup brings up shared services once, and each test's end deletes all connections and
 * clears the records. A LossyConnection stores a running number in the note of each packet it
 * writes, then compares it when that note comes back as received or dropped. ProbeEvent keeps its
 * records in static lists that both ends of a pair share.
 */
#include "connectionTestSupport.h"

#include "core/bitStream.h"
#include "net/netInterface.h"
#include "net/netStringTable.h"
#include "sim/simBase.h"

namespace connectionTest
{
IMPLEMENT_CONOBJECT(LossyConnection);
IMPLEMENT_REMOTE_CREATION(LossyConnection);
IMPLEMENT_CO_NETEVENT_V1(ProbeEvent);
IMPLEMENT_CONOBJECT(RefusingConnection);
IMPLEMENT_REMOTE_CREATION(RefusingConnection);

std::vector<U32> ProbeEvent::processed;
std::vector<std::pair<U32, bool>> ProbeEvent::outcomes;

void ConnectionTest::SetUpTestSuite()
{
   testSupport::startConsole();
   if (!NetStringTable::get())
      NetStringTable::create();
   if (!Sim::isActive())
      Sim::init();
}

void ConnectionTest::TearDown()
{
   // No connection outlives its test.
   while (NetConnection* connection = NetConnection::getConnectionList())
      connection->deleteObject();
   NetConnection::clearLastError();
   ProbeEvent::clearRecords();
}

namespace
{
struct SerialNote : NetConnection::SentPacketNote
{
   U32 serial = 0;
};
} // namespace

NetConnection::SentPacketNote* LossyConnection::newSentPacketNote() { return new SerialNote; }

void LossyConnection::writePacketBody(BitStream* stream, SentPacketNote* note)
{
   static_cast<SerialNote*>(note)->serial = packetsWritten++;
   Parent::writePacketBody(stream, note);
}

void LossyConnection::check(SentPacketNote* note)
{
   const SerialNote* serial = static_cast<SerialNote*>(note);
   if (serial->serial != mNextReported)
      misreported++;
   // Counting resumes from the number just seen, so one jump counts once: 7 where 5 was expected
   // adds one, and 8 is then correct.
   mNextReported = serial->serial + 1;
}

void LossyConnection::packetReceived(SentPacketNote* note)
{
   check(note);
   packetsReceived++;
   Parent::packetReceived(note);
}

void LossyConnection::packetDropped(SentPacketNote* note)
{
   check(note);
   packetsDropped++;
   Parent::packetDropped(note);
}

Net::Error LossyConnection::transmitPacket(BitStream* stream)
{
   // A lost packet still returns NoError, so the sender learns of the loss only through the
   // protocol's acknowledgements.
   if (lossChance > 0 && std::uniform_real_distribution<double>(0, 1)(random) < lossChance)
      return Net::NoError;
   return Parent::transmitPacket(stream);
}

LossyPair makeLossyPair()
{
   LossyConnection* client = new LossyConnection;
   if (!client->registerObject() || client->connectLocal()[0])
      return {};
   return {client, static_cast<LossyConnection*>(NetConnection::getLocalClientConnection())};
}

void ProbeEvent::clearRecords()
{
   processed.clear();
   outcomes.clear();
}

void ProbeEvent::pack(NetConnection*, BitStream* stream) { stream->writeInt(S32(mSerial), 32); }

void ProbeEvent::unpack(NetConnection*, BitStream* stream) { mSerial = U32(stream->readInt(32)); }
} // namespace connectionTest
