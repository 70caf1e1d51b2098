// Fuzz target: key bindings saved and loaded back. The input is a list of
// bindings; they are bound in a map, the map is saved to an input-map file,
// the file is run, and the rebuilt map saved again: both files must be the
// same (a file that does not compile, or a binding that comes back
// different, shows as a difference).
//
// Input, per binding: one byte (bit 0: a command binding; bits 1-4: the
// flags S, R, D, I; bits 5-7: the device), then texts each given as a length
// byte and its bytes: the action (key) text, then the function name or the
// make and break commands. A dead zone takes two more bytes (low and high,
// in hundredths, signed) and a scale one (in tenths, signed).
#include <string>
#include <vector>

#include "console/console.h"
#include "fuzzTarget.h"
#include "platform/actionMap.h"
#include "support/scriptSandbox.h"
#include "support/testSupport.h"

namespace
{
typedef std::vector<U8> Bytes;

const char* const Devices[] = {"keyboard", "keyboard", "keyboard", "mouse0", "mouse1",
                               "joystick0", "joystick1", "joystick2"};

const testSupport::TempFolder& folder()
{
   static const testSupport::TempFolder temp("actionmap_fuzz");
   return temp;
}

/// Reads the input in order; every read past its end gives nothing.
struct Reader
{
   const U8* data;
   size_t size;
   size_t at = 0;

   bool done() const { return at >= size; }
   U8 byte() { return at < size ? data[at++] : 0; }
   std::string text()
   {
      const size_t length = byte();
      std::string out;
      while (out.size() < length && at < size)
      {
         const char c = char(data[at++]);
         if (c)
            out += c; // a console argument ends at its first NUL
      }
      return out;
   }
};

void bindOne(ActionMap* map, Reader& in)
{
   const U8 head = in.byte();
   const char* device = Devices[head >> 5];
   const std::string action = in.text();
   if (head & 1)
   {
      const std::string make = in.text();
      const std::string breakCommand = in.text();
      map->processBindCmd(device, action.c_str(), make.c_str(), breakCommand.c_str());
      return;
   }
   std::string flags;
   for (const auto& [bit, letter] : {std::pair{2, 'S'}, {4, 'R'}, {8, 'D'}, {16, 'I'}})
      if (head & bit)
         flags += letter;
   std::vector<std::string> args = {device, action};
   if (!flags.empty())
   {
      args.push_back(flags);
      if (head & 8)
         args.push_back(std::to_string(S8(in.byte()) / 100.0) + " " + std::to_string(S8(in.byte()) / 100.0));
      if (head & 2)
         args.push_back(std::to_string(S8(in.byte()) / 10.0));
   }
   args.push_back(in.text());
   std::vector<const char*> argv;
   for (const std::string& a : args)
      argv.push_back(a.c_str());
   map->processBind(S32(argv.size()), argv.data());
}

/// Binds what the input lists in a new map named FuzzMap and saves it; the file's text.
std::string bindAndSave(const U8* data, size_t size, const std::string& path)
{
   ActionMap* map = new ActionMap;
   if (!map->registerObject("FuzzMap"))
      fuzzFail("the map cannot be registered");
   Reader in{data, size};
   for (int n = 0; n < 64 && !in.done(); ++n)
      bindOne(map, in);
   map->save(path.c_str(), false);
   return testSupport::readText(path);
}

/// One binding's input bytes.
Bytes binding(U8 head, std::initializer_list<std::string> texts, Bytes numbers = {})
{
   Bytes out{head};
   bool first = true;
   for (const std::string& t : texts)
   {
      out.push_back(U8(t.size()));
      out.insert(out.end(), t.begin(), t.end());
      if (first)
         out.insert(out.end(), numbers.begin(), numbers.end()), numbers.clear();
      first = false;
   }
   return out;
}
} // namespace

int fuzzOne(const U8* data, size_t size)
{
   testSupport::startScriptSandbox();
   testSupport::SandboxRun run;
   const std::string first = folder().file("first.cs");
   const std::string second = folder().file("second.cs");
   const std::string saved = bindAndSave(data, size, first);
   Con::evaluate(saved.c_str(), false, first.c_str());
   ActionMap* rebuilt = nullptr;
   if (!Sim::findObject("FuzzMap", rebuilt))
      fuzzFail("the saved map did not rebuild itself");
   rebuilt->save(second.c_str(), false);
   if (testSupport::readText(second) != saved)
      fuzzFail("the map loaded back from its file saves differently");
   rebuilt->deleteObject();
   return 0;
}

void fuzzSeeds(FuzzSeeds& seeds)
{
   testSupport::startScriptSandbox();
   auto join = [](std::initializer_list<Bytes> parts) {
      Bytes out;
      for (const Bytes& p : parts)
         out.insert(out.end(), p.begin(), p.end());
      return out;
   };
   seeds.add("plain", join({binding(0, {"a", "jump"}), binding(0, {"shift-alt space", "Foo::bar"})}));
   seeds.add("flags", join({binding(2 | 8 | 0xA0, {"xaxis", "turn"}, {U8(-10), 25, 15}),
                            binding(16 | 0x60, {"button1", "true"})}));
   seeds.add("commands", join({binding(1, {"escape", "quit(\"now\");", "echo(\"up\\there\");"}),
                               binding(1, {"f1", "\x01tagged", "\x02\x01"})}));
   seeds.add("names", join({binding(0, {"b", "return"}), binding(0, {"c", "SPC"}), binding(0, {"d", "a\"b"})}));
}
