// Shared set-up of the socket tests: a started console, and an application
// object that keeps a copy of every socket record it is handed.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "../console/consoleTestSupport.h"
#include "net/net.h"
#include "platform/gameInterface.h"

namespace netTest
{
/// Keeps every packet, receive, accept and notify record in arrival order.
class RecordingGame : public GameInterface
{
public:
   std::vector<std::vector<U8>> records;

   void processPacketReceiveEvent(const PacketReceiveEvent* e) override { keep(e); }
   void processConnectedAcceptEvent(const ConnectedAcceptEvent* e) override { keep(e); }
   void processConnectedReceiveEvent(const ConnectedReceiveEvent* e) override { keep(e); }
   void processConnectedNotifyEvent(const ConnectedNotifyEvent* e) override { keep(e); }

   /// The kept records of one type, as that record type.
   template <class T>
   std::vector<const T*> ofType(U16 type) const
   {
      std::vector<const T*> out;
      for (const std::vector<U8>& r : records)
         if (reinterpret_cast<const Event*>(r.data())->type == type)
            out.push_back(reinterpret_cast<const T*>(r.data()));
      return out;
   }
   /// The notify states posted for tag, in order.
   std::vector<U32> notifications(S32 tag) const;
   /// All bytes received on tag, in order.
   std::vector<U8> received(S32 tag) const;

private:
   void keep(const Event* e)
   {
      const U8* bytes = reinterpret_cast<const U8*>(e);
      records.emplace_back(bytes, bytes + e->size);
   }
};

/// One main-loop pass of the socket layer: a resolver step, NetProcess, the
/// drain of the event queue.
void pass();
/// Passes until done() holds or 5 s went by; answers done().
bool pumpUntil(const std::function<bool()>& done);

/// A port on 127.0.0.1 that was free a moment ago.
U16 freePort(int type);
/// The port a socket is bound to.
U16 boundPort(S32 fd);
/// A blocking raw TCP connection to 127.0.0.1:port (the peer of our sockets).
S32 rawConnect(U16 port);

/// Fixture: console, recording game, the socket layer shut down afterwards.
class SocketTest : public consoleTest::ConsoleTest
{
protected:
   RecordingGame game;
   void TearDown() override { NetShutdown(); }
};
} // namespace netTest
