// Connections for tests: a connection class peers may create, a local pair
// of it, and frames of packet sending.
#pragma once

#include "net/netConnection.h"

namespace testSupport
{
/// A NetConnection class that a connect request or connectLocal may create.
class TestConnection : public NetConnection
{
   typedef NetConnection Parent;

public:
   DECLARE_CONOBJECT(TestConnection);
};

struct LocalPair
{
   NetConnection* client = nullptr;
   NetConnection* server = nullptr;
};

/// A registered client end joined by connectLocal to its server end; both
/// translate tagged strings. No ends when connectLocal fails.
LocalPair makeLocalPair();
/// The IP address 127.0.0.last:port.
NetAddress loopbackAddress(U8 last, U16 port);
/// Frames of packets: the server's connections send, then the client's
/// (NetInterface::processServer, processClient).
void exchangePackets(int frames = 1);
} // namespace testSupport
