/*
 * Builds the worlds the camera tests run in and carries object updates between a server and a
 * client. Updates go either straight through a memory buffer, for tests of the packed form, or as
 * real UDP datagrams through two relay sockets. In the UDP case client and server share one
 * program port, and the relays give each of them a different peer address so that they can be told
 * apart. start() has to succeed before client() and server() are of use, and pass() has to be
 * called repeatedly, as nothing moves between the two ends without it.
 */
#include "cameraTestSupport.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "console/console.h"
#include "core/bitStream.h"
#include "net/net.h"
#include "net/netInterface.h"
#include "platform/gameInterface.h"
#include "platform/platform.h"
#include "sim/pathManager.h"
#include "sim/simBase.h"
#include "support/connectionPair.h"

namespace cameraTest
{
void CameraTest::SetUp()
{
   GameTest::SetUp();
   PathManager::createGlobal();
}

void CameraTest::TearDown()
{
   // The path manager outlives the base teardown, so objects removed there can still reach it. The
   // camera effects are global and would otherwise carry over into the next test.
   GameTest::TearDown();
   PathManager::destroyGlobal();
   gCameraFXManager.clear();
}

Path* CameraTest::makePath(std::initializer_list<Point3F> points, std::initializer_list<S32> msToNext, bool looping)
{
   Path* path = new Path;
   path->mIsLooping = looping;
   // EXPECT and not ASSERT, which only works in functions returning void.
   EXPECT_TRUE(path->registerObject());
   Sim::getRootGroup()->addObject(path);
   const S32* ms = msToNext.begin();
   for (const Point3F& point : points)
   {
      Marker* marker = new Marker;
      Matrix4F placement;
      placement.setPosition(point);
      marker->setTransform(placement);
      // A list of times shorter than the points is allowed; the markers left over get 0.
      marker->mMSToNext = ms != msToNext.end() ? *ms++ : 0;
      marker->mSmoothingType = Marker::SmoothingTypeLinear;
      EXPECT_TRUE(marker->registerObject());
      path->addObject(marker);
   }
   // Called once all markers are in, since this hands them to the path manager.
   path->updatePath();
   return path;
}

gameTest::TestShape* CameraTest::makeTarget(const Point3F& position)
{
   gameTest::TestShape* target = makeShape(makeData(), position);
   target->setScopeAlways();
   return target;
}

bool CameraTest::startGhosting()
{
   if (!connect())
      return false;
   // Ghosts refer to their data blocks, so the blocks are sent before ghosting starts; the frames
   // after give both time to arrive.
   server->transmitDataBlocks(1);
   server->activateGhosting();
   frames(10);
   return true;
}

std::string sendUpdate(const testSupport::LocalPair& pair, NetObject* object, NetObject* ghost, U32 mask)
{
   U8 buffer[4096] = {};
   BitStream out(buffer, sizeof(buffer));
   object->packUpdate(pair.server, mask, &out);
   BitStream in(buffer, sizeof(buffer));
   // Cleared after packing, so the text returned comes from the unpack alone. It is copied out
   // before the second clear, which keeps it from leaking into a later call.
   NetConnection::clearLastError();
   ghost->unpackUpdate(pair.client, &in);
   const std::string error = NetConnection::getErrorBuffer();
   NetConnection::clearLastError();
   return error;
}

S32 updateBits(const testSupport::LocalPair& pair, NetObject* object, U32 mask)
{
   U8 buffer[4096] = {};
   BitStream out(buffer, sizeof(buffer));
   object->packUpdate(pair.server, mask, &out);
   return out.getBitPosition();
}

void logNodes(const char* dataName)
{
   Con::setVariable("nodes", "");
   // The doubled percent signs come out of the formatting as single ones. trim() removes the space
   // before the first entry, so nodes 0 and 1 give "0 1".
   Con::evaluatef("function %s::onNode(%%data, %%camera, %%node) { $nodes = trim($nodes SPC %%node); }", dataName);
}

::testing::AssertionResult near(const Point3F& a, const Point3F& b, F32 tolerance)
{
   // The negated <= makes a NaN coordinate fail; a plain > would let it pass.
   for (U32 axis = 0; axis < 3; axis++)
      if (!(std::fabs(a[axis] - b[axis]) <= tolerance))
         return ::testing::AssertionFailure()
                << "(" << a.x << ", " << a.y << ", " << a.z << ") is not (" << b.x << ", " << b.y << ", " << b.z << ")";
   return ::testing::AssertionSuccess();
}

// ---- the UDP client ----------------------------------------------------------------------------

namespace
{
/// Every datagram of the program's port goes to the one NetInterface.
class RelayGame : public GameInterface
{
public:
   void processPacketReceiveEvent(const PacketReceiveEvent* event) override
   {
      NetInterface::get()->processPacketReceiveEvent(event);
   }
};

/// A non-blocking UDP socket on 127.0.0.1 at a port of the system's choice.
struct RelaySocket
{
   int fd = -1;
   U16 port = 0;

   RelaySocket()
   {
      fd = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK, 0);
      sockaddr_in inet = {};
      inet.sin_family = AF_INET;
      inet.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      // The zeroed port asks the system to choose one, and getsockname() then reads back which it
      // was.
      bind(fd, reinterpret_cast<sockaddr*>(&inet), sizeof(inet));
      socklen_t length = sizeof(inet);
      getsockname(fd, reinterpret_cast<sockaddr*>(&inet), &length);
      port = ntohs(inet.sin_port);
   }
   ~RelaySocket() { close(fd); }

   /// Sends everything waiting on this socket on from other to port.
   void relayTo(const RelaySocket& other, U16 toPort) const
   {
      U8 buffer[4096];
      for (;;)
      {
         // The socket does not block, so recv() returns -1 once nothing is waiting and the loop
         // ends.
         const ssize_t got = recv(fd, buffer, sizeof(buffer), 0);
         if (got <= 0)
            return;
         sockaddr_in to = {};
         to.sin_family = AF_INET;
         to.sin_port = htons(toPort);
         to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
         // Sent through the other socket, so the receiver sees that socket's port as the source.
         sendto(other.fd, buffer, size_t(got), 0, reinterpret_cast<sockaddr*>(&to), sizeof(to));
      }
   }
};

U16 freeUdpPort()
{
   // The probe closes on return, which frees the port for NetOpenPort().
   RelaySocket probe;
   return probe.port;
}
} // namespace

struct UdpClient::Sockets
{
   RelayGame game;
   /// The client's peer (what it believes is the server) and the server's peer.
   RelaySocket clientSide;
   RelaySocket serverSide;
   U16 programPort = 0;
};

// Defaulted here because the header only declares Sockets, and unique_ptr needs the full type.
UdpClient::UdpClient() = default;

UdpClient::~UdpClient()
{
   // The connections go while the port is still open; the relay sockets close last, with the
   // members.
   if (GameConnection* client = mClient)
      client->deleteObject();
   if (GameConnection* server = mServer)
      server->deleteObject();
   if (mSockets)
      NetShutdown();
}

bool UdpClient::start()
{
   mSockets = std::make_unique<Sockets>();
   mSockets->programPort = freeUdpPort();
   if (!NetOpenPort(mSockets->programPort))
      return false;
   NetInterface::get()->setAllowsConnections(true);
   GameConnection* client = new GameConnection;
   if (!client->registerObject())
      return false;
   mClient = client;
   // The client is aimed at the relay, not at the program's own port.
   client->setNetAddress(testSupport::loopbackAddress(1, mSockets->clientSide.port));
   NetInterface::get()->startConnection(client);
   // The handshake needs several exchanges, and each pass carries them a step further. mClient is
   // tested every time because the connection may be deleted during a pass.
   for (int tries = 0; tries < 200 && !(mClient && mClient->isEstablished()); tries++)
   {
      pass();
      Platform::sleep(1);
   }
   if (!mClient || !mClient->isEstablished())
      return false;
   // The server knows this client by the port of the relay its datagrams came from.
   mServer = dynamic_cast<GameConnection*>(
      NetConnection::findConnection(testSupport::loopbackAddress(1, mSockets->serverSide.port)));
   return mServer != nullptr;
}

void UdpClient::pass()
{
   Sockets& s = *mSockets;
   // What the client sent leaves from serverSide and reaches the server's end; replies to
   // serverSide leave from clientSide and reach the client. Both go to the same port, so only the
   // source tells them apart.
   s.clientSide.relayTo(s.serverSide, s.programPort);
   s.serverSide.relayTo(s.clientSide, s.programPort);
   NetProcess();
   Game->processEvents();
}
} // namespace cameraTest
