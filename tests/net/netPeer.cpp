// net_peer: one end of a UDP connection on 127.0.0.1, for the two-process
// test of the handshake (netPeerTest.cpp). Prints the console to standard
// output.
//
//   net_peer server <port>        accepts one client, answers its message,
//                                 ends when the client disconnects
//   net_peer client <serverPort>  connects, sends a message, waits for the
//                                 answer, disconnects
//
// Either ends by itself within 15 s of its own clock (exit status 1 then).
#include <cstdio>
#include <cstring>
#include <string>

#include "console/console.h"
#include "core/bitStream.h"
#include "core/stringTable.h"
#include "net/net.h"
#include "net/netConnection.h"
#include "net/netInterface.h"
#include "net/netStringTable.h"
#include "platform/gameInterface.h"
#include "platform/platform.h"
#include "sim/simBase.h"

namespace
{
constexpr U32 TimeLimitMs = 15000;
// Serves both as the step of the virtual clocks and as the real sleep per frame, so the two kinds
// of time run at about the same pace.
constexpr U32 FrameMs = 5;

// Ends the loop in run() and turns the exit status to 0. A rejection or a timed-out attempt sets
// it as well, so the status says that some ending was reached and the printed lines say which.
bool gDone = false;

/// Carries one line of text.
class PeerMessage : public NetEvent
{
   typedef NetEvent Parent;

public:
   PeerMessage() = default;
   explicit PeerMessage(const char* text) { dStrcpyBounded(mText, sizeof(mText), text); }
   void pack(NetConnection*, BitStream* stream) override { stream->writeString(mText); }
   // Reads into the full 256 bytes without passing a size, so mText must not be made smaller than
   // what readString() can deliver.
   void unpack(NetConnection*, BitStream* stream) override { stream->readString(mText); }
   void process(NetConnection* connection) override;
   DECLARE_CONOBJECT(PeerMessage);

private:
   char mText[256] = {};
};

class PeerConnection : public NetConnection
{
   typedef NetConnection Parent;

public:
   void onEstablished(bool isInitiator) override
   {
      Con::printf("established %s", Con::executef(this, 1, "getAddress"));
      // The client speaks first and the server just answers, in PeerMessage::process(). If both
      // sides posted here, more than one message would go each way.
      if (isInitiator)
         postNetEvent(new PeerMessage("hello from client"));
   }
   void onDisconnected(const char* reason) override
   {
      Con::printf("disconnected %s", reason);
      gDone = true;
   }
   void onRejected(const char* reason) override
   {
      Con::printf("rejected %s", reason);
      gDone = true;
   }
   void onConnectAttemptTimedOut() override
   {
      Con::printf("attempt timed out");
      gDone = true;
   }
   DECLARE_CONOBJECT(PeerConnection);
};

void PeerMessage::process(NetConnection* connection)
{
   Con::printf("message %s", mText);
   // Runs on the end that received the message. On the client it is the server's answer and so the
   // last step; on the server it is the greeting, which gets its reply.
   if (connection->isConnectionToServer())
   {
      // Has to come before deleteObject(), since the connection is what sends the reason to the
      // server, where it arrives as "disconnected done".
      connection->disconnect("done");
      connection->deleteObject();
      gDone = true;
   }
   else
      connection->postNetEvent(new PeerMessage("hello from server"));
}

class PeerGame : public GameInterface
{
public:
   void processPacketReceiveEvent(const PacketReceiveEvent* event) override
   {
      NetInterface::get()->processPacketReceiveEvent(event);
   }
};

void printLine(U32, const char* text)
{
   std::printf("%s\n", text);
   // Output to a pipe is buffered in blocks. Without the flush the "ready" line could stay in the
   // buffer while the test waits for it before starting the client.
   std::fflush(stdout);
}

/// Frames until done or the time limit; the exit status.
int run()
{
   const U32 start = Platform::getRealMilliseconds();
   while (!gDone && Platform::getRealMilliseconds() - start < TimeLimitMs)
   {
      // Incoming packets are handled first, then both clocks move by one frame, and the
      // interface's periodic work runs last, on the new time.
      NetProcess();
      Game->processEvents();
      Platform::advanceTime(FrameMs);
      Sim::advanceTime(FrameMs);
      NetInterface::get()->processServer();
      NetInterface::get()->processClient();
      NetInterface::get()->checkTimeouts();
      Platform::sleep(FrameMs);
   }
   return gDone ? 0 : 1;
}
} // namespace

IMPLEMENT_CO_NETEVENT_V1(PeerMessage);
IMPLEMENT_CONOBJECT(PeerConnection);
// Lets the server build this class when a client names it in its connect request.
IMPLEMENT_REMOTE_CREATION(PeerConnection);

int main(int argc, char** argv)
{
   if (argc != 3 || (std::strcmp(argv[1], "server") != 0 && std::strcmp(argv[1], "client") != 0))
   {
      std::fprintf(stderr, "usage: net_peer server <port> | net_peer client <serverPort>\n");
      return 2;
   }
   const bool server = std::strcmp(argv[1], "server") == 0;
   const S32 port = std::atoi(argv[2]);

   PeerGame game;
   StringTable::create();
   Con::init();
   Con::addConsumer(printLine);
   NetStringTable::create();
   Sim::init();

   // Stays 1 if the port cannot be opened, so that failure shows in the exit status as well.
   int status = 1;
   // The client passes 0 and leaves the choice of port to the system, because the server already
   // holds the given one on the same machine.
   if (NetOpenPort(server ? port : 0))
   {
      // Printed after the port is open, so a client started on seeing this line finds the server
      // listening.
      if (server)
         Con::printf("ready");
      else
      {
         PeerConnection* connection = new PeerConnection;
         connection->registerObject();
         const std::string address = "127.0.0.1:" + std::to_string(port);
         Con::executef(connection, 2, "connect", address.c_str());
      }
      status = run();
   }

   // Sim goes down before the network, so registered connections do not outlive the sockets. The
   // tables and the console follow in the reverse order of their creation.
   Sim::shutdown();
   NetShutdown();
   NetStringTable::destroy();
   Con::removeConsumer(printLine);
   Con::shutdown();
   StringTable::destroy();
   return status;
}
