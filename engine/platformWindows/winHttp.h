// HTTPCommand: a script sends one request text to a web server (port 80)
// and, on request, prints the reply, over a blocking connection of its own
// (not the game's socket layer), with about three seconds for sending and
// three for receiving.
//
// - The scripts compose the whole request; nothing is added. A request of
//   8192 characters or more is refused.
// - The reply is printed chunk by chunk as it arrives; when the server
//   closes the connection, the last chunk is printed once more; when it
//   keeps it open past the receive phase, "Winsock2 recv timeout!".
// - The answer is 1 when the request was refused, the host did not resolve,
//   the connection or a send failed; else 0 (a timeout too).
//
// Rules: blocks the calling (main) thread for the lookup, the connection and
// up to about six seconds; the receive phase waits on the socket.
#pragma once

#include "platform/types.h"

namespace WinHttp
{
constexpr U32 RequestBufferSize = 8192;
constexpr U32 PhaseTimeMs = 3000;
constexpr U16 HttpPort = 80;

/// HTTPCommand on the given port (tests use one of their own).
S32 sendRequest(const char* host, U16 port, const char* request, bool printReply);
} // namespace WinHttp
