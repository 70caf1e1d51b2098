/*
 * Carries a script function call over a game connection and runs it at the other end. A console
 * function passes its arguments to sendRemoteCommand, which insists on a tagged command and posts
 * an event holding its own copies. The receiving event unpacks the strings, and process turns the
 * sender's tag numbers into local text before executing the script function. References on the
 * shared string table are noted in mTags and given back by the destructor.
 */
#include "game/remoteCommand.h"

#include "console/console.h"
#include "console/stringStack.h"
#include "net/netStringTable.h"
#include "platform/platform.h"
#include "sim/simBase.h"

IMPLEMENT_CO_NETEVENT_V1(RemoteCommandEvent);

namespace
{
/// "clientCmd" / "serverCmd" and the name, within the console's name limits.
constexpr U32 FunctionNameSize = 256;
// Holds the 0x01 byte, up to eight digits and the terminator.
constexpr U32 TaggedFormSize = 10;
constexpr U32 BuildResultSize = 512;

// The caller owns the copy and must release it with dFree; text must not be null.
char* copyText(const char* text)
{
   const U32 size = dStrlen(text) + 1;
   char* copy = static_cast<char*>(dMalloc(size));
   dMemcpy(copy, text, size);
   return copy;
}

bool isTagged(const char* text) { return text && U8(text[0]) == 0x01; }

/// The tag of "\x01<n>" or of a bare number.
U32 tagOf(const char* text) { return U32(dAtoi(isTagged(text) ? text + 1 : text)); }
} // namespace

RemoteCommandEvent::RemoteCommandEvent(S32 argc, const char** argv, NetConnection* connection)
{
   // mArgv has one slot more than this limit, because process needs an extra string on the server.
   mArgc = argc < MaxArgs + 1 ? argc : MaxArgs + 1;
   NetStringTable* table = NetStringTable::get();
   for (S32 i = 0; i < mArgc; i++)
   {
      if (!isTagged(argv[i]))
      {
         setArg(i, argv[i]);
         continue;
      }
      const U32 tag = tagOf(argv[i]);
      // Tag 0 stands for no entry, so nothing is referenced. Otherwise the reference keeps the
      // text alive until the event is destroyed.
      if (table && tag)
      {
         table->incStringRef(tag);
         mTags[i] = tag;
      }
      char translated[TaggedFormSize + 8];
      dSprintf(translated, sizeof(translated), "\x01%u", connection ? connection->getNetSendId(tag) : 0);
      setArg(i, translated);
   }
}

RemoteCommandEvent::~RemoteCommandEvent()
{
   for (char* arg : mArgv)
      dFree(arg);
   NetStringTable* table = NetStringTable::get();
   for (U32 tag : mTags)
      if (tag && table)
         table->removeString(tag);
}

void RemoteCommandEvent::setArg(S32 index, const char* text)
{
   // Index -1 reaches slot 0. The old string is freed before the copy is made, so text must not
   // point into the slot being replaced.
   dFree(mArgv[index + 1]);
   mArgv[index + 1] = copyText(text);
}

void RemoteCommandEvent::pack(NetConnection* connection, BitStream* stream)
{
   stream->writeInt(mArgc, CountBits);
   for (S32 i = 0; i < mArgc; i++)
      connection->packString(stream, mArgv[i + 1]);
}

void RemoteCommandEvent::unpack(NetConnection* connection, BitStream* stream)
{
   const S32 count = stream->readInt(CountBits);
   // The count's 5 bits reach 31: more strings than an event holds is a damaged packet.
   if (count > MaxArgs + 1)
   {
      stream->setErrorFlag();
      return;
   }
   // Set only after the check, so a freshly made event with a refused count keeps 0 and process
   // does nothing.
   mArgc = count;
   char buffer[ArgumentBufferSize];
   for (S32 i = 0; i < mArgc; i++)
   {
      connection->unpackString(stream, buffer);
      setArg(i, buffer);
   }
}

void RemoteCommandEvent::process(NetConnection* connection)
{
   if (mArgc < 1)
      return;
   NetStringTable* table = NetStringTable::get();
   // Last to first, so each tagged argument expands with the expanded ones after it.
   for (S32 i = mArgc - 1; i >= 0; i--)
   {
      char*& arg = mArgv[i + 1];
      if (!isTagged(arg) || !table)
         continue;
      const U32 tag = connection->translateRemoteStringId(U32(dAtoi(arg + 1)));
      // An argument that already has a reference keeps it; overwriting mTags[i] would lose the one
      // the destructor has to return.
      if (tag && !mTags[i])
      {
         table->incStringRef(tag);
         mTags[i] = tag;
      }
      char expanded[ArgumentBufferSize];
      // The arguments after i fill the placeholders: with mArgc 3 and i 0, two strings starting at
      // mArgv[2]. The last argument gets a count of 0.
      table->expandString(tag, expanded, sizeof(expanded), U32(mArgc - i - 1), const_cast<const char**>(&mArgv[i + 2]));
      setArg(i, expanded);
   }

   // The function name is what follows the first space, so "Foo Bar" gives "Bar". It points into
   // mArgv[1] and must be formatted into function before setArg replaces that slot.
   const char* space = dStrchr(mArgv[1], ' ');
   const char* name = space ? space + 1 : "";
   char function[FunctionNameSize];
   if (connection->isConnectionToServer())
   {
      dSprintf(function, sizeof(function), "clientCmd%s", name);
      setArg(0, function);
      Con::execute(mArgc, const_cast<const char**>(&mArgv[1]));
      return;
   }
   dSprintf(function, sizeof(function), "serverCmd%s", name);
   char id[16];
   dSprintf(id, sizeof(id), "%u", connection->getId());
   // The function name goes to slot 0 and the connection id overwrites the command in slot 1, so
   // the script receives the id first. A command with two arguments becomes four strings.
   setArg(-1, function);
   setArg(0, id);
   Con::execute(mArgc + 1, const_cast<const char**>(&mArgv[0]));
}

void sendRemoteCommand(NetConnection* connection, S32 argc, const char** argv)
{
   if (argc < 1 || !isTagged(argv[0]))
   {
      Con::errorf(ConsoleTypeScript, "Remote Command Error - command must be a tag.");
      return;
   }
   // Trailing empty arguments are dropped, but empty ones in the middle stay to keep positions:
   // tag, "a", "", "" is sent as two strings.
   while (argc > 1 && argv[argc - 1][0] == 0)
      argc--;
   // Runs before the event is built, because its constructor asks the connection for the send ids
   // of these strings.
   for (S32 i = 0; i < argc; i++)
      if (isTagged(argv[i]))
         connection->validateSendString(argv[i]);
   connection->postNetEvent(new RemoteCommandEvent(argc, argv, connection));
}

// ---- console functions ---------------------------------------------------------------

ConsoleFunction(commandToServer, void, 2, 21, "")
{
   if (NetConnection* server = NetConnection::getServerConnection())
      sendRemoteCommand(server, argc - 1, argv + 1);
}

ConsoleFunction(commandToClient, void, 3, 22, "")
{
   NetConnection* client = dynamic_cast<NetConnection*>(Sim::findObject(argv[1]));
   if (client)
      sendRemoteCommand(client, argc - 2, argv + 2);
}

ConsoleFunction(addTaggedString, const char*, 2, 2, "")
{
   NetStringTable* table = NetStringTable::get();
   if (!table)
      return "";
   const U32 tag = table->addString(argv[1]);
   // The script's reference is taken before the one from addString is dropped, so the entry is
   // held throughout.
   table->incScriptRef(tag);
   // addString's own reference was only to hold the entry while we worked.
   table->removeString(tag);
   char* result = Con::getReturnBuffer(TaggedFormSize);
   dSprintf(result, TaggedFormSize, "\x01%u", tag);
   return result;
}

ConsoleFunction(removeTaggedString, void, 2, 2, "")
{
   if (NetStringTable* table = NetStringTable::get())
      table->removeString(U32(dAtoi(argv[1] + (argv[1][0] ? 1 : 0))), true);
}

ConsoleFunction(getTaggedString, const char*, 2, 2, "")
{
   NetStringTable* table = NetStringTable::get();
   const char* text = table ? table->lookupString(tagOf(argv[1])) : nullptr;
   return text ? text : "";
}

ConsoleFunction(buildTaggedString, const char*, 2, 11, "")
{
   NetStringTable* table = NetStringTable::get();
   const char* format = table ? table->lookupString(tagOf(argv[1])) : nullptr;
   char* result = Con::getReturnBuffer(BuildResultSize);
   U32 length = 0;
   result[0] = 0;
   if (!format)
      return result;
   for (const char* p = format; *p && length < BuildResultSize - 1; p++)
   {
      if (p[0] == '%' && p[1] >= '1' && p[1] <= '9')
      {
         // "%1" maps to argv[2] and "%9" to argv[10], the last index the limit of 11 allows.
         const S32 index = p[1] - '1' + 2;
         if (index >= argc)
            break; // a placeholder without its argument ends the text
         const U32 argLength = dStrlen(argv[index]);
         // An argument that does not fit whole ends the text instead of being cut; the last byte
         // is kept for the terminator.
         if (length + argLength > BuildResultSize - 1)
            break;
         dMemcpy(result + length, argv[index], argLength);
         length += argLength;
         p++;
         continue;
      }
      result[length++] = *p;
   }
   result[length] = 0;
   return result;
}
