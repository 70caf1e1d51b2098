// Remote commands: a script on one side of the game connection runs a
// script function on the other ("commandToServer" runs "serverCmd<name>",
// "commandToClient" runs "clientCmd<name>"), and the tagged-string
// functions. The command name, and any argument, may be a tagged string
// ("\x01" and its tag), which crosses the connection as a small number.
#pragma once

#include "net/netConnection.h"

class RemoteCommandEvent : public NetEvent
{
   typedef NetEvent Parent;

public:
   /// Arguments after the command; with the command at most MaxArgs + 1 strings.
   static constexpr S32 MaxArgs = 20;
   static constexpr U32 CountBits = 5;
   /// Size of each expanded or unpacked argument.
   static constexpr U32 ArgumentBufferSize = 1024;

   RemoteCommandEvent() = default;
   /// Copies the arguments (argc at most MaxArgs + 1); tagged ones are
   /// referenced and translated into the connection's numbers.
   RemoteCommandEvent(S32 argc, const char** argv, NetConnection* connection);
   ~RemoteCommandEvent() override;

   void pack(NetConnection* connection, BitStream* stream) override;
   /// More strings than an event holds make the stream's error flag set.
   void unpack(NetConnection* connection, BitStream* stream) override;
   void process(NetConnection* connection) override;

   S32 getArgCount() const { return mArgc; }
   const char* getArg(S32 index) const { return mArgv[index + 1]; }

   DECLARE_CONOBJECT(RemoteCommandEvent);

private:
   void setArg(S32 index, const char* text);

   S32 mArgc = 0;
   /// Slot 0 is taken by the connection id while the command runs.
   char* mArgv[MaxArgs + 2] = {};
   /// Tags referenced for the arguments (0 for plain ones).
   U32 mTags[MaxArgs + 1] = {};
};

/// Sends argv[0] (a tagged command) and its arguments on connection; refuses
/// a command that is not tagged ("Remote Command Error - command must be a tag.").
void sendRemoteCommand(NetConnection* connection, S32 argc, const char** argv);
