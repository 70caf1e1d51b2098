// Two processes of ours on 127.0.0.1 (net_peer, a server and a client)
// complete the handshake, exchange a message each way and disconnect.
#include <gtest/gtest.h>

#include <sys/socket.h>

#include <algorithm>
#include <string>

#include "../program/programRunner.h"
#include "netTestSupport.h"

namespace
{
// Compares whole lines, so a line with anything before or after the text does not count.
bool hasLine(const std::string& output, const std::string& line)
{
   const std::vector<std::string> lines = programTest::consoleLines(output);
   return std::find(lines.begin(), lines.end(), line) != lines.end();
}

bool hasLineStarting(const std::string& output, const std::string& prefix)
{
   // Searching backwards from position 0 can match at the very start only, which makes this a
   // prefix test. It serves the server's lines that end in the client's port, a number the test
   // does not know.
   for (const std::string& line : programTest::consoleLines(output))
      if (line.rfind(prefix, 0) == 0)
         return true;
   return false;
}

TEST(NetPeers, TwoProcessesCompleteTheHandshakeAndTalk)
{
   const std::string port = std::to_string(netTest::freePort(SOCK_DGRAM));
   const std::string serverDir = programTest::makeTempDir();
   const std::string clientDir = programTest::makeTempDir();
   // Declared before the server runs because the lambda fills it in by reference while the server
   // process is still alive.
   programTest::RunResult client;
   // The client is started once the server has printed "ready". Both limits of 30000 ms lie above
   // the 15 s after which a peer ends by itself, so a stuck peer reports its own status and output
   // before the runner's limit is reached.
   const programTest::RunResult server = programTest::runUntil(
      NET_PEER_PATH, {"server", port}, serverDir, "ready",
      [&] { client = programTest::run(NET_PEER_PATH, {"client", port}, clientDir, 30000); }, 30000);

   EXPECT_EQ(client.status, 0) << client.output;
   EXPECT_EQ(server.status, 0) << server.output;
   EXPECT_TRUE(hasLine(client.output, "Sending Connect challenge Request")) << client.output;
   EXPECT_TRUE(hasLine(client.output, "Sending Connect Request")) << client.output;
   // An exact line is possible here, since the client is connected to the port chosen above.
   EXPECT_TRUE(hasLine(client.output, "established IP:127.0.0.1:" + port)) << client.output;
   EXPECT_TRUE(hasLine(client.output, "message hello from server")) << client.output;
   EXPECT_TRUE(hasLine(client.output, "Issuing Disconnect packet.")) << client.output;
   EXPECT_TRUE(hasLineStarting(server.output, "Got Connect challenge Request from IP:127.0.0.1:")) << server.output;
   EXPECT_TRUE(hasLine(server.output, "Got Connect Request")) << server.output;
   EXPECT_TRUE(hasLineStarting(server.output, "established IP:127.0.0.1:")) << server.output;
   EXPECT_TRUE(hasLine(server.output, "message hello from client")) << server.output;
   EXPECT_TRUE(hasLine(server.output, "disconnected done")) << server.output;
}
} // namespace
