// Shared pieces of the connection tests: a fixture with the console, the
// tagged-string table and the simulation; a local pair whose packets can be
// lost on purpose; and an event that records what happens to it.
#pragma once

#include <gtest/gtest.h>

#include <random>
#include <utility>
#include <vector>

#include "net/netConnection.h"
#include "support/connectionPair.h"
#include "support/testSupport.h"

namespace connectionTest
{
/// Console, tagged strings and simulation started; the console captured.
class ConnectionTest : public ::testing::Test
{
protected:
   static void SetUpTestSuite();
   void TearDown() override;
   testSupport::ConsoleCapture console;
};

/// A local pair end that loses each packet it sends with the chance lossChance
/// (from its own seeded generator), numbers its packets and checks that the
/// protocol reports each exactly once, in sending order.
class LossyConnection : public NetConnection
{
   typedef NetConnection Parent;

public:
   double lossChance = 0;
   std::mt19937 random{7};
   U32 packetsWritten = 0;
   U32 packetsReceived = 0;
   U32 packetsDropped = 0;
   /// Packets reported out of order or twice.
   U32 misreported = 0;

   SentPacketNote* newSentPacketNote() override;
   void writePacketBody(BitStream* stream, SentPacketNote* note) override;
   void packetReceived(SentPacketNote* note) override;
   void packetDropped(SentPacketNote* note) override;
   Net::Error transmitPacket(BitStream* stream) override;

   DECLARE_CONOBJECT(LossyConnection);

private:
   void check(SentPacketNote* note);
   U32 mNextReported = 0;
};

/// Refuses every connect request with the reason "Server full".
class RefusingConnection : public NetConnection
{
   typedef NetConnection Parent;

public:
   bool readConnectRequest(BitStream*, const char** errorText) override
   {
      *errorText = "Server full";
      return false;
   }
   DECLARE_CONOBJECT(RefusingConnection);
};

struct LossyPair
{
   LossyConnection* client = nullptr;
   LossyConnection* server = nullptr;
};
/// Two LossyConnection ends joined by connectLocal.
LossyPair makeLossyPair();

/// An event that carries a serial and records, in static lists, every
/// process on the receiving side and every outcome on the sending side.
class ProbeEvent : public NetEvent
{
   typedef NetEvent Parent;

public:
   static std::vector<U32> processed;
   static std::vector<std::pair<U32, bool>> outcomes;
   static void clearRecords();

   ProbeEvent() = default;
   ProbeEvent(U32 serial, S32 guarantee) : mSerial(serial) { mGuaranteeType = guarantee; }

   void pack(NetConnection*, BitStream* stream) override;
   void unpack(NetConnection*, BitStream* stream) override;
   void process(NetConnection*) override { processed.push_back(mSerial); }
   void notifyDelivered(NetConnection*, bool delivered) override { outcomes.emplace_back(mSerial, delivered); }

   U32 getSerial() const { return mSerial; }
   DECLARE_CONOBJECT(ProbeEvent);

private:
   U32 mSerial = 0;
};
} // namespace connectionTest
