// Fuzz targets of the Windows layer's Win32-free rules (FUZZ_COMMAND_LINE:
// the command-line split, the switches and the resolution preference;
// FUZZ_PATHS: the write confinement and the path composition;
// FUZZ_NET_ADDRESS: the address texts in the Windows form, printed back;
// FUZZ_DINPUT_OBJECTS: enumerated DirectInput objects to the data format,
// its offsets and the events of their states).
#include <string>
#include <vector>

#include "fuzzTarget.h"
#include "net/netInternal.h"
#include "platformWindows/winCommandLine.h"
#include "platformWindows/winDInputRules.h"
#include "platformWindows/winPathRules.h"

#if defined(FUZZ_COMMAND_LINE)
// Runs one text through the argument split, the switches, the resolution and the web address test.
// A broken property ends in fuzzFail; results not compared here, such as the switches read, are
// exercised only for crashes.
int fuzzOne(const U8* data, size_t size)
{
   // The rules read C texts: only the bytes before a NUL count.
   const std::string text(reinterpret_cast<const char*>(data), strnlen(reinterpret_cast<const char*>(data), size));
   DynamicArray<char*> arguments;
   WinCommandLine::split(text.c_str(), arguments);
   for (const char* argument : arguments)
   {
      // Both checks also cover quoted arguments, so a quoted part such as "C:/My Games" in the
      // first seed must not come through as one argument with its space.
      if (!*argument)
         fuzzFail("an empty argument");
      for (const char* c = argument; *c; c++)
         if (dIsspace(*c))
            fuzzFail("white space inside an argument");
   }
   // The switches must be read before freeArguments, which ends the life of the strings the array
   // points to.
   WinCommandLine::readSwitches(S32(arguments.size()), const_cast<const char**>(arguments.begin()));
   WinCommandLine::freeArguments(arguments);
   const Resolution mode = WinCommandLine::parseResolution(text.c_str());
   // Holds for every input, the empty text included: a text that names no mode must still give a
   // usable one.
   if (mode.w == 0 || mode.h == 0 || mode.bpp == 0)
      fuzzFail("a resolution without a size");
   // Only acceptance is checked. A text may be refused for any reason, but an accepted one must
   // have no space, tab or quote anywhere in it.
   if (WinCommandLine::isWebAddress(text.c_str()) && text.find_first_of(" \t\"") != std::string::npos)
      fuzzFail("a web address with a space or quote");
   return 0;
}

void fuzzSeeds(FuzzSeeds& seeds)
{
   seeds.add("switches", "-nouserdir  test.tmp.cs \"C:/My Games\" -testScripts tests");
   seeds.add("resolution", "1024x768");
   seeds.add("resolution3", "1024 768 32");
   seeds.add("url", "https://example.org/page?x=1");
}
#elif defined(FUZZ_PATHS)
namespace
{
// Fixed absolute folders make a failing input repeatable on any machine.
const char* const UserFolder = "C:/Users/p/AppData/Local/VelmoraGames/DunmarshEp1";
const char* const WorkingDirectory = "D:/Games/Halcyne";

bool hasParentComponent(const std::string& path)
{
   size_t start = 0;
   // The loop runs one step past the last character so that the final component, which no slash
   // ends, is compared too. In "a/.." the slash sets start to 2 and the step at i = 4 finds the
   // two dots; a name like "..." does not match.
   for (size_t i = 0; i <= path.size(); i++)
      if (i == path.size() || path[i] == '/' || path[i] == '\\')
      {
         if (path.compare(start, i - start, "..") == 0 && i - start == 2)
            return true;
         start = i + 1;
      }
   return false;
}
} // namespace

int fuzzOne(const U8* data, size_t size)
{
   const std::string path(reinterpret_cast<const char*>(data), strnlen(reinterpret_cast<const char*>(data), size));
   const WinPaths::WriteCheck check = WinPaths::checkWritable(path.c_str(), UserFolder, WorkingDirectory);
   if (check == WinPaths::WriteCheck::Allowed)
   {
      // Every ".." counts, even one that would stay inside the folder, such as "saves/../x".
      if (hasParentComponent(path))
         fuzzFail("a parent component was allowed");
      if (path.rfind("\\\\", 0) == 0 || path.rfind("//", 0) == 0)
         fuzzFail("a network path was allowed");
   }
   char full[WinPaths::MaxPath];
   // The path is composed whatever the write check said, so refused and odd paths reach this code
   // as well.
   if (WinPaths::makeFullPath(full, sizeof(full), WorkingDirectory, path.c_str()))
   {
      if (dStrlen(full) >= sizeof(full) || dStrchr(full, '\\'))
         fuzzFail("a composed path was cut or kept a backslash");
   }
   else if (full[0] != 0)
      fuzzFail("a refused path left text behind");
   return 0;
}

void fuzzSeeds(FuzzSeeds& seeds)
{
   seeds.add("relative", "saves/slot1.sav");
   seeds.add("parent", "saves/../../x");
   // Windows takes NUL as a device even with an extension and inside a folder.
   seeds.add("device", "logs/NUL.txt");
   seeds.add("drive", "D:/Games/Halcyne/prefs.cs");
   // On NTFS a colon after the file name selects an alternate data stream of that file.
   seeds.add("stream", "prefs.cs:hidden");
   seeds.add("unc", "\\\\server\\share");
}
#elif defined(FUZZ_NET_ADDRESS)
namespace
{
/// A lookup without the network: short names resolve to 10.0.0.<length>.
bool stubLookup(const char* host, U8 (&address)[4])
{
   const U32 length = dStrlen(host);
   // Refusing empty names and those over 12 characters lets the fuzzer reach the failed lookup
   // too; address is left unwritten then.
   if (length == 0 || length > 12)
      return false;
   address[0] = 10, address[1] = 0, address[2] = 0, address[3] = U8(length);
   return true;
}

bool sameAddress(const NetAddress& a, const NetAddress& b)
{
   // The node number is compared byte by byte as well, so the result does not rest on what
   // NetCompareAddresses looks at.
   return NetCompareAddresses(a, b) && dMemcmp(a.nodeNum, b.nodeNum, sizeof(a.nodeNum)) == 0;
}
} // namespace

int fuzzOne(const U8* data, size_t size)
{
   const std::string text(reinterpret_cast<const char*>(data), strnlen(reinterpret_cast<const char*>(data), size));
   NetAddress address;
   // A refused text ends the run, since there is no address to print back.
   if (!NetText::parseAddress(text.c_str(), address, stubLookup))
      return 0;
   for (bool ipxText : {true, false})
   {
      char printed[Net::AddressTextSize];
      NetText::formatAddress(address, printed, sizeof(printed), ipxText);
      if (dStrlen(printed) >= sizeof(printed))
         fuzzFail("an address text past its buffer");
      // With ipxText false only IP addresses must survive the round trip; for other types just the
      // text length is checked. With ipxText true every parsed address must come back.
      if (!ipxText && address.type != Net::IPAddress)
         continue;
      NetAddress again;
      if (!NetText::parseAddress(printed, again, stubLookup) || !sameAddress(address, again))
         fuzzFail("a printed address does not parse back to itself");
   }
   return 0;
}

void fuzzSeeds(FuzzSeeds& seeds)
{
   seeds.add("ip", "IP:127.0.0.1:28000");
   seeds.add("broadcast", "broadcast");
   seeds.add("ipx", "ipx:0a0b0c0d:010203040506:77");
   seeds.add("ipxBroadcast", "ipx:broadcast:9000");
   // The name has eight letters, so stubLookup resolves it to 10.0.0.8.
   seeds.add("name", "ip:someHost:80");
}
#elif defined(FUZZ_DINPUT_OBJECTS)
namespace
{
class CountingSink : public WinDInput::EventSink
{
public:
   void onEvents(const WinDInput::BuiltEvents& built) override
   {
      // Each call is taken as the outcome of one object, so the limit applies per call while
      // events adds up over the run.
      if (built.count > 2)
         fuzzFail("one object made more than two events");
      events += built.count;
   }
   U32 events = 0;
};
} // namespace

// The first byte plans the slots; then 5 bytes an object (its kind, its
// type word); what is left is the device state of two polls.
int fuzzOne(const U8* data, size_t size)
{
   using namespace WinDInput;
   if (size < 1)
      return 0;
   // Any count from 0 to 255 is valid; 0 gives a layout without slots and a device state of no
   // bytes.
   const U32 planned = data[0];
   std::vector<ObjectLayout> objects(planned + 1);
   // The extra slot behind the planned ones is a guard. Layout is told only of the planned slots,
   // so a changed marker means it wrote past them.
   objects[planned].offset = 0xC0FFEE;
   Layout layout(objects.data(), planned);
   size_t at = 1;
   // Only whole 5-byte records are taken, at most 400 of them. That is more than the 255 slots a
   // plan can have, so adding to a full layout is reached.
   for (; at + 5 <= size && at < 1 + 5 * 400; at += 5)
   {
      U32 typeWord;
      dMemcpy(&typeWord, data + at + 1, 4);
      // The remainder also yields ObjectKindCount and the value after it, so kinds outside the
      // enumeration's count reach add.
      layout.add(ObjectKind(data[at] % (ObjectKindCount + 2)), typeWord);
   }
   layout.finish();
   if (objects[planned].offset != 0xC0FFEE)
      fuzzFail("the layout wrote past its slots");
   const U32 count = layout.getObjectCount();
   const U32 dataSize = layout.getDataSize();
   // The data size follows the plan and not the objects accepted: 3 slots give 12 bytes even if
   // one object was refused.
   if (count > planned || dataSize != 4 * planned)
      fuzzFail("more objects than slots, or a data size other than 4 per slot");
   for (U32 i = 0; i < count; i++)
   {
      const ObjectLayout& object = objects[i];
      // A button takes 1 byte and any other object 4. In 12 bytes of data a button may start at
      // 11, an axis at 8 at the latest.
      if (object.offset + (object.isButton() ? 1 : 4) > dataSize)
         fuzzFail("an object's data past the device's data");
      if (!object.isButton() && object.offset % 4 != 0)
         fuzzFail("a 4-byte object off its alignment");
   }
   // Both polls start as zeros, so input that runs out early still gives two states of full size.
   std::vector<U8> first(dataSize, 0), second(dataSize, 0);
   for (U32 i = 0; i < dataSize && at + i < size; i++)
      first[i] = data[at + i];
   for (U32 i = 0; i < dataSize && at + dataSize + i < size; i++)
      second[i] = data[at + dataSize + i];
   const WinKeys::CharacterTable characters;
   SharedState shared;
   CountingSink sink;
   const DeviceIdentity joystick{JoystickDeviceType, 0, true};
   // The first poll has no earlier state and passes null; the second is compared with the first.
   // The shared state and the sink carry over between the calls.
   processPolledState(joystick, objects.data(), count, nullptr, first.data(), shared, characters, sink);
   processPolledState(joystick, objects.data(), count, first.data(), second.data(), shared, characters, sink);
   const DeviceIdentity keyboard{KeyboardDeviceType, 0, false};
   // The same objects and the second state are now read as a keyboard's, going on from the shared
   // state the joystick polls left.
   syncKeyboardState(keyboard, objects.data(), count, second.data(), dataSize, shared, characters, sink);
   return 0;
}

void fuzzSeeds(FuzzSeeds& seeds)
{
   // A joystick: an X axis, a button and a hat, with two polls of state.
   const U8 joystick[] = {3,   4,    0x02, 0, 0, 0, 2, 0x04, 0, 0, 0, 3, 0x10, 0, 0, 0,
                          255, 255,  0,    0, 0x80, 0, 0, 0,  0x28, 0x23, 0, 0};
   seeds.add("joystick", joystick, sizeof(joystick));
   // A keyboard of two keys (a and left shift) and an unknown object.
   const U8 keyboard[] = {3, 1, 0x04, 0x1E, 0, 0, 1, 0x04, 0x2A, 0, 0, 0, 0x04, 0x50, 0, 0, 0x80, 0x80, 0, 0};
   seeds.add("keyboard", keyboard, sizeof(keyboard));
}
#endif
