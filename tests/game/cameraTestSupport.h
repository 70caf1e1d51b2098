// Camera tests: a fixture with the path manager and the cameras' data
// blocks, paths of markers, and a client that speaks UDP to this process
// on 127.0.0.1 (its ghosts have no server object, as on a remote machine).
#pragma once

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "game/camera.h"
#include "game/cameraFX.h"
#include "game/simPath.h"
#include "gameTestSupport.h"
#include "sim/simBase.h"

namespace cameraTest
{
class CameraTest : public gameTest::GameTest
{
protected:
   void SetUp() override;
   void TearDown() override;

   /// A registered data block of class D (named when given).
   template <class D> D* makeBlock(const char* name = nullptr)
   {
      D* data = new D;
      if (name)
         data->assignName(name);
      EXPECT_TRUE(data->assignId() && data->registerObject());
      return data;
   }
   /// A registered server camera of class C on data, in the root group.
   template <class C> C* makeCamera(GameBaseData* data)
   {
      C* camera = new C;
      camera->setDataBlock(data);
      EXPECT_TRUE(camera->registerObject());
      Sim::getRootGroup()->addObject(camera);
      return camera;
   }
   /// A Path of markers at the points with their msToNext, handed to the path manager.
   Path* makePath(std::initializer_list<Point3F> points, std::initializer_list<S32> msToNext, bool looping);
   /// A registered test shape (a GameBase) at position, ghosted to every client.
   gameTest::TestShape* makeTarget(const Point3F& position);
   /// A local pair ghosting the world (data blocks first); false when it could not connect.
   bool startGhosting();
   /// The local client's ghost of a server object, or null.
   template <class T> T* ghostOf(T* object)
   {
      const S32 index = server ? server->getGhostIndex(object) : -1;
      return index < 0 ? nullptr : dynamic_cast<T*>(client->resolveGhost(U32(index)));
   }
};

/// A client copy of camera class C made by hand, as the ghosting layer
/// makes one before its first update (unregistered until the test adds it).
template <class C> class HandGhost : public C
{
public:
   HandGhost() { this->mNetFlags = NetObject::IsGhost; }
};

/// Writes object's update for mask through the pair's server end and reads
/// it into ghost through its client end; the connection's error text after.
std::string sendUpdate(const testSupport::LocalPair& pair, NetObject* object, NetObject* ghost, U32 mask);
/// The bits of object's update for mask.
S32 updateBits(const testSupport::LocalPair& pair, NetObject* object, U32 mask);
/// Makes the data block's "onNode" append the node to $nodes.
void logNodes(const char* dataName);

/// Whether two points lie within tolerance on every axis.
::testing::AssertionResult near(const Point3F& a, const Point3F& b, F32 tolerance = 1e-4f);

/// A GameConnection to this process over UDP: its datagrams go through two
/// sockets of the test, so the program's port sees the client and the
/// server as two peers. Made with start(); pass() runs one frame of both
/// sides' sockets. The game connection of a local pair made afterwards
/// stays the process's connection to the server.
class UdpClient
{
public:
   UdpClient();
   ~UdpClient();
   /// Opens the program's port and connects; false when the handshake fails.
   bool start();
   /// The client end and the server's end of it.
   GameConnection* client() const { return mClient; }
   GameConnection* server() const { return mServer; }
   /// Reads and relays what is waiting on every socket.
   void pass();

private:
   struct Sockets;
   std::unique_ptr<Sockets> mSockets;
   SimObjectPtr<GameConnection> mClient;
   SimObjectPtr<GameConnection> mServer;
};
} // namespace cameraTest
