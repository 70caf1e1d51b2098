/*
 * Joins a client and a server connection within one program and sends their packets frame by frame
 * when a test asks.
 */
#include "support/connectionPair.h"

#include "net/netInterface.h"

namespace testSupport
{
IMPLEMENT_CONOBJECT(TestConnection);
IMPLEMENT_REMOTE_CREATION(TestConnection);

LocalPair makeLocalPair()
{
   TestConnection* client = new TestConnection;
   if (!client->registerObject())
   {
      // An object that failed to register is still ours to delete.
      delete client;
      return {};
   }
   // connectLocal returns text; a non-empty one means failure.
   if (client->connectLocal()[0])
      return {};
   NetConnection* server = NetConnection::getLocalClientConnection();
   client->setTranslatesStrings(true);
   server->setTranslatesStrings(true);
   return {client, server};
}

NetAddress loopbackAddress(U8 last, U16 port)
{
   // Zeroing leaves the middle bytes 0, so last = 1 gives 127.0.0.1.
   NetAddress address = {};
   address.type = Net::IPAddress;
   address.netNum[0] = 127;
   address.netNum[3] = last;
   address.port = port;
   return address;
}

void exchangePackets(int frames)
{
   for (int i = 0; i < frames; i++)
   {
      NetInterface::get()->processServer();
      NetInterface::get()->processClient();
   }
}
} // namespace testSupport
