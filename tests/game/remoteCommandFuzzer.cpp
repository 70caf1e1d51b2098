// Fuzz target: a remote-command event body as a connection reads it
// (input = 1 byte, bit 0: read on the client end, then the body), then the
// command run as the game would run it: "serverCmd..." or "clientCmd..." in
// the script sandbox, with a few such functions defined by the seeds' set-up.
#include <string>
#include <vector>

#include "console/console.h"
#include "core/bitStream.h"
#include "fuzzTarget.h"
#include "game/remoteCommand.h"
#include "net/netStringTable.h"
#include "support/scriptSandbox.h"

namespace
{
typedef std::vector<U8> Bytes;

void setUp()
{
   static bool done = false;
   if (done)
      return;
   done = true;
   testSupport::startScriptSandbox();
   NetStringTable::create();
   Con::evaluate("function serverCmdJump(%client, %how, %n) { $jumped = %how SPC %n; }\n"
                 "function clientCmdSay(%text) { $said = %text; }\n",
                 false, "commands.cs");
}

NetConnection* makeConnection(bool toServer)
{
   NetConnection* connection = new NetConnection;
   connection->registerObject();
   connection->setTranslatesStrings(true);
   if (toServer)
      connection->setTypeFlag(NetConnection::ConnectionToServer);
   return connection;
}

/// A command written as a connection writes it: the set-up byte, then the body.
Bytes packed(bool toServer, std::vector<const char*> argv)
{
   NetConnection* connection = makeConnection(toServer);
   RemoteCommandEvent event(S32(argv.size()), argv.data(), connection);
   U8 buffer[2048];
   BitStream stream(buffer, sizeof(buffer));
   event.pack(connection, &stream);
   connection->deleteObject();
   return joinSeed({U8(toServer ? 1 : 0)}, buffer, stream.getPosition());
}
} // namespace

int fuzzOne(const U8* data, size_t size)
{
   setUp();
   if (size < 1)
      return 0;
   testSupport::SandboxRun run;
   NetConnection* connection = makeConnection(data[0] & 1);
   Bytes body(data + 1, data + size);
   BitStream stream(body.data(), S32(body.size()));
   RemoteCommandEvent* event = new RemoteCommandEvent;
   event->incRef();
   event->unpack(connection, &stream);
   if (!stream.getErrorFlag())
      event->process(connection);
   event->decRef();
   connection->deleteObject();
   return 0;
}

void fuzzSeeds(FuzzSeeds& seeds)
{
   setUp();
   const U32 jump = NetStringTable::get()->addString("Jump");
   const U32 say = NetStringTable::get()->addString("Say");
   const std::string jumpTag = "\x01" + std::to_string(jump);
   const std::string sayTag = "\x01" + std::to_string(say);
   seeds.add("jump", packed(false, {jumpTag.c_str(), "high", "12"}));
   seeds.add("say", packed(true, {sayTag.c_str(), "hello there"}));
   seeds.add("tagged_argument", packed(false, {jumpTag.c_str(), sayTag.c_str(), "-2147483648"}));
   std::vector<const char*> many(RemoteCommandEvent::MaxArgs + 1, "x");
   many[0] = jumpTag.c_str();
   seeds.add("most_arguments", packed(false, many));
   NetStringTable::get()->removeString(jump);
   NetStringTable::get()->removeString(say);
}
