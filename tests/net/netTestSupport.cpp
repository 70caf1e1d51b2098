/*
 * Drives the socket layer by hand for the tests and reads back what it reported. pumpUntil repeats
 * pass until a condition holds, and each pass takes the work from resolver to sockets to the event
 * queue, which ends in the callbacks of the current Game object. RecordingGame keeps those events
 * as raw bytes, and its two queries pick them out again by tag. The port and connect helpers use
 * plain system sockets on the loopback address instead.
 */
#include "netTestSupport.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "net/netAsync.h"
#include "platform/platform.h"

namespace netTest
{
std::vector<U32> RecordingGame::notifications(S32 tag) const
{
   std::vector<U32> states;
   for (const ConnectedNotifyEvent* e : ofType<ConnectedNotifyEvent>(ConnectedNotifyEventType))
      if (S32(e->tag) == tag)
         states.push_back(e->state);
   return states;
}

std::vector<U8> RecordingGame::received(S32 tag) const
{
   std::vector<U8> bytes;
   // The size of a record counts its header too, so the payload is size minus HeaderSize bytes.
   for (const ConnectedReceiveEvent* e : ofType<ConnectedReceiveEvent>(ConnectedReceiveEventType))
      if (S32(e->tag) == tag)
         bytes.insert(bytes.end(), e->data, e->data + (e->size - ConnectedReceiveEvent::HeaderSize));
   return bytes;
}

void pass()
{
   // The order lets events posted by the resolver step and by NetProcess reach the game in the
   // same pass.
   NetAsyncResolveNext();
   NetProcess();
   Game->processEvents();
}

bool pumpUntil(const std::function<bool()>& done)
{
   const U32 start = Platform::getRealMilliseconds();
   while (!done())
   {
      // The difference is unsigned, so it stays right when the millisecond counter wraps between
      // the two readings.
      if (Platform::getRealMilliseconds() - start > 5000)
         return false;
      pass();
      Platform::sleep(1);
   }
   return true;
}

U16 freePort(int type)
{
   const int fd = socket(AF_INET, type, 0);
   sockaddr_in inet = {};
   inet.sin_family = AF_INET;
   inet.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
   // The port in inet is still 0, which makes the system pick a free one; boundPort then asks
   // which it was.
   bind(fd, reinterpret_cast<sockaddr*>(&inet), sizeof(inet));
   const U16 port = boundPort(fd);
   close(fd);
   return port;
}

U16 boundPort(S32 fd)
{
   sockaddr_in inet = {};
   socklen_t length = sizeof(inet);
   getsockname(fd, reinterpret_cast<sockaddr*>(&inet), &length);
   return ntohs(inet.sin_port);
}

S32 rawConnect(U16 port)
{
   const int fd = socket(AF_INET, SOCK_STREAM, 0);
   sockaddr_in inet = {};
   inet.sin_family = AF_INET;
   inet.sin_port = htons(port);
   inet.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
   if (connect(fd, reinterpret_cast<sockaddr*>(&inet), sizeof(inet)) != 0)
   {
      close(fd);
      return -1;
   }
   return fd;
}
} // namespace netTest
