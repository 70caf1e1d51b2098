// Action maps: binding texts, the value formulas, modifier fallback, the
// break table and the input-map file written and executed back.
#include <cstdio>
#include <filesystem>

#include "platform/actionMap.h"
#include "support/testSupport.h"
#include "videoTestSupport.h"

using namespace videoTest;

namespace
{
// Calls made by bindings, in order, as function name and value. Tests clear it between steps to
// look at one step alone.
std::vector<std::string> gCalls;
// argv[0] is the function's name and argv[1] the value, so pressing a key bound to fire adds "fire
// 1".
void recordValue(SimObject*, S32 argc, const char** argv) { gCalls.push_back(std::string(argv[0]) + " " + argv[1]); }

// Tests set up bindings through the script methods, as a script would, and then feed in input
// events directly. The logged calls and the printed messages show the outcome.
class ActionMapTest : public consoleTest::ConsoleTest
{
protected:
   void SetUp() override
   {
      Sim::init();
      gCalls.clear();
      // All four names share one recorder, which tells them apart by argv[0]. The count of 2 is
      // the name plus the value.
      for (const char* name : {"fire", "turn", "look", "Move::forward"})
         Con::addCommand(nullptr, name, recordValue, "", 2, 2);
      map = makeMap("TestMap");
      // Messages from the set-up are dropped, so tests can compare prints as a whole.
      prints.clear();
   }
   void TearDown() override
   {
      // The break table belongs to the class and not to one map. Keys still held at the end of a
      // test would otherwise stay in it, with their maps gone.
      ActionMap::clearBreakTable();
      Sim::shutdown();
   }
   ActionMap* makeMap(const char* name)
   {
      ActionMap* m = new ActionMap;
      EXPECT_TRUE(m->registerObject(name));
      return m;
   }
   std::string method(ActionMap* m, std::vector<const char*> args)
   {
      // args starts with the method name; the empty string put in behind it is the slot for the
      // object, and the real arguments follow.
      std::vector<const char*> argv = {args[0], ""};
      argv.insert(argv.end(), args.begin() + 1, args.end());
      const char* r = Con::execute(m, S32(argv.size()), argv.data());
      // A null result becomes an empty string, so callers can compare without a check.
      return r ? r : "";
   }
   // The device instance is fixed at 0. Axis moves pass the axis as objectType and 0 as code,
   // while keys and buttons are told apart by code.
   static InputEvent event(U16 deviceType, U16 code, U8 action, F32 value, U8 modifiers = 0, U16 objectType = ObjectKey)
   {
      return InputEvent::make(deviceType, 0, objectType, code, action, value, modifiers);
   }
   // Sends a key press with value 1 and returns whether the map had a binding for it.
   bool press(U16 code, U8 modifiers = 0)
   {
      const InputEvent e = event(KeyboardDeviceType, code, ActionMake, 1.0f, modifiers);
      return map->processAction(&e);
   }
   // A release carries value 0 and no modifiers, even after a press that had some; the break table
   // still has to find what the press started.
   bool release(U16 code)
   {
      const InputEvent e = event(KeyboardDeviceType, code, ActionBreak, 0.0f);
      return map->processAction(&e);
   }

   ActionMap* map = nullptr;
};

TEST_F(ActionMapTest, DescriptorParseAndPrintRoundTrip)
{
   // Each modifier word sets the bits of both its left and right key: shift 0x03, ctrl 0x0C, alt
   // or cmd 0x30, opt 0xC0. So "shift-alt" is 0x33. Letters count up from 33, which makes x 33 +
   // 23 = 56. The printed text is the standard form and may differ from the input, as with "enter"
   // and "return".
   const struct
   {
      const char* text;
      U8 modifiers, type;
      U16 code;
      const char* printed;
   } cases[] = {
      {"a", 0, ObjectKey, 33, "a"},
      {"shift-alt a", 0x33, ObjectKey, 33, "shift-alt a"},
      {"ctrl x", 0x0C, ObjectKey, 56, "ctrl x"},
      {"SHIFT-CTRL F1", 0x0F, ObjectKey, 87, "shift-ctrl f1"},
      {"cmd q", 0x30, ObjectKey, 49, "alt q"},
      {"alt-opt a", 0xF0, ObjectKey, 33, "a"}, // alt with opt has no prefix
      {"shift-ctrl-alt escape", 0x3F, ObjectKey, 9, "shift-ctrl-alt escape"},
      {"opt space", 0xC0, ObjectKey, 10, "opt space"},
      {"meta-shift z", 0x03, ObjectKey, 58, "shift z"}, // unknown modifier words are ignored
      {"Z", 0, ObjectKey, 58, "z"},
      {"5", 0, ObjectKey, 28, "5"},
      {"enter", 0, ObjectKey, 3, "return"},
      {"minus", 0, ObjectKey, 60, "minus"},
      {"numpadenter", 0, ObjectKey, 86, "numpadenter"},
      {"button0", 0, ObjectButton, 256, "button0"},
      {"button31", 0, ObjectButton, 287, "button31"},
      {"xaxis", 0, ObjectPov, 523, "xaxis"},
      {"upov", 0, ObjectPov, 518, "upov"},
      {"anykey", 0, ObjectKey, 65534, "anykey"},
   };
   for (const auto& c : cases)
   {
      ActionMap::EventDescriptor d;
      ASSERT_TRUE(ActionMap::createEventDescriptor(c.text, &d)) << c.text;
      EXPECT_EQ(d.modifiers, c.modifiers) << c.text;
      EXPECT_EQ(d.eventType, c.type) << c.text;
      EXPECT_EQ(d.keyCode, c.code) << c.text;
      EXPECT_STREQ(ActionMap::buildEventString(d), c.printed) << c.text;
   }
   const std::string tooLong(300, 'a');
   // Refused are an empty text, an unknown key name, a modifier with no key behind it, single
   // characters outside printable ASCII, a shifted character given as the key, and a text of 300
   // characters.
   for (const char* refused : {"", "notakey", "shift ", "\x01", "\xe9", "shift !", tooLong.c_str()})
   {
      ActionMap::EventDescriptor d;
      EXPECT_FALSE(ActionMap::createEventDescriptor(refused, &d)) << refused;
   }
}

TEST_F(ActionMapTest, DeviceNames)
{
   const struct
   {
      const char* text;
      bool ok;
      U32 type, index;
      const char* name;
   } cases[] = {
      {"keyboard", true, 2, 0, "keyboard"}, {"keyboard0", true, 2, 0, "keyboard"}, {"mouse", true, 1, 0, "mouse0"},
      {"MOUSE1", true, 1, 1, "mouse1"},     {"joystick3", true, 3, 3, "joystick3"}, {"joystick-2", true, 3, 0, "joystick0"},
      {"gamepad", false, 0, 0, nullptr},
   };
   for (const auto& c : cases)
   {
      // 99 is none of the expected numbers, so a value the call failed to set would be noticed.
      U32 type = 99, index = 99;
      EXPECT_EQ(ActionMap::getDeviceTypeAndInstance(c.text, &type, &index), c.ok) << c.text;
      if (!c.ok)
         continue;
      EXPECT_EQ(type, c.type) << c.text;
      EXPECT_EQ(index, c.index) << c.text;
      char name[16];
      ASSERT_TRUE(ActionMap::getDeviceName(type, index, name));
      EXPECT_STREQ(name, c.name);
   }
   char name[16];
   // Type 7 is unknown. The comparison of prints below also shows that the refused "gamepad"
   // lookup above printed nothing.
   EXPECT_FALSE(ActionMap::getDeviceName(7, 2, name));
   EXPECT_TRUE(Sim::getActionMapGroup()->containsObject(map)) << "a registered map joins ActionMapGroup";
   EXPECT_EQ(prints.joined(), "ActionMap::getDeviceName: unknown device type specified, 7 (inst: 2)");
}

TEST_F(ActionMapTest, PressAndReleaseValueFormula)
{
   const struct
   {
      const char* flags;
      const char* deadZone;
      const char* scale;
      const char* pressed;
      const char* released;
   } cases[] = {
      {nullptr, nullptr, nullptr, "1", "0"}, {"R", nullptr, nullptr, "1", "-1"}, {"RI", nullptr, nullptr, "-1", "1"},
      {"I", nullptr, nullptr, "0", "1"},     {"S", nullptr, "2.5", "2.5", "0"},  {"SR", nullptr, "3", "3", "-3"},
      {"D", "-0.5 0.5", nullptr, "1", "0"},  {"DI", "0.5 2", nullptr, "0", "0"}, {"x", nullptr, nullptr, "1", "0"},
   };
   for (const auto& c : cases)
   {
      // The optional arguments have a fixed order, flags, dead zone, scale, with the function
      // last. Every case binds f again and so replaces the binding of the case before.
      std::vector<const char*> args = {"bind", "keyboard", "f"};
      if (c.flags)
         args.push_back(c.flags);
      if (c.deadZone)
         args.push_back(c.deadZone);
      if (c.scale)
         args.push_back(c.scale);
      args.push_back("fire");
      method(map, args);
      gCalls.clear();
      EXPECT_TRUE(press(KEY_A + 5));
      EXPECT_TRUE(release(KEY_A + 5));
      EXPECT_EQ(gCalls, (std::vector<std::string>{std::string("fire ") + c.pressed, std::string("fire ") + c.released}))
         << (c.flags ? c.flags : "none");
   }
}

TEST_F(ActionMapTest, MovesUseInvertScaleAndDeadZone)
{
   method(map, {"bind", "joystick0", "xaxis", "SID", "-0.2 0.2", "2", "turn"});
   method(map, {"bind", "mouse0", "yaxis", "D", "-5 5", "look"});
   const struct
   {
      U16 device;
      U16 axis;
      F32 value;
      const char* call;
   } cases[] = {
      {JoystickDeviceType, AxisX, 0.5f, "turn -1"},
      {JoystickDeviceType, AxisX, 0.05f, "turn 0"}, // -0.1 lies in the dead zone
      {JoystickDeviceType, AxisX, -0.25f, "turn 0.5"},
      {MouseDeviceType, AxisY, 3.0f, "look 3"}, // the mouse has no dead zone
   };
   for (const auto& c : cases)
   {
      gCalls.clear();
      const InputEvent e = event(c.device, 0, ActionMove, c.value, 0, c.axis);
      EXPECT_TRUE(map->processAction(&e));
      EXPECT_EQ(gCalls, std::vector<std::string>{c.call});
   }
   // The map has a binding for this joystick's x axis but not for z, so the event is left for
   // others.
   const InputEvent unbound = event(JoystickDeviceType, 0, ActionMove, 1.0f, 0, AxisZ);
   EXPECT_FALSE(map->processAction(&unbound));
}

TEST_F(ActionMapTest, ModifiersMatchInPairsAndFallBack)
{
   // "ctrl" stands for either ctrl key. Modifiers that match no binding exactly fall back to the
   // one without modifiers, so ctrl with shift runs turn and not fire.
   method(map, {"bind", "keyboard", "ctrl x", "fire"});
   method(map, {"bind", "keyboard", "x", "turn"});
   const U16 x = KEY_A + 23;
   const struct
   {
      U8 modifiers;
      const char* function;
   } cases[] = {{ModLCtrl, "fire"}, {ModRCtrl, "fire"}, {ModLShift, "turn"}, {0, "turn"}, {ModLCtrl | ModLShift, "turn"}};
   for (const auto& c : cases)
   {
      gCalls.clear();
      EXPECT_TRUE(press(x, c.modifiers));
      EXPECT_TRUE(release(x));
      // One call for the press and one for the release, although release sends no modifiers.
      ASSERT_EQ(gCalls.size(), 2u);
      EXPECT_EQ(gCalls[0], std::string(c.function) + " 1") << int(c.modifiers);
   }
   gCalls.clear();
   const InputEvent repeat = event(KeyboardDeviceType, x, ActionRepeat, 1.0f);
   // A repeat is reported as not handled, even though x is bound.
   EXPECT_FALSE(map->processAction(&repeat));
   EXPECT_TRUE(gCalls.empty()) << "repeats call nothing";
}

TEST_F(ActionMapTest, AnyKeyMatchesPrintableCodesOnly)
{
   method(map, {"bind", "keyboard", "anykey", "fire"});
   // The choice goes by key code and not by what a key types: F1, left shift and code 126 are
   // accepted, while 0, 9, Escape and Return in the second list are not.
   for (U16 code : {U16(KEY_A), U16(KEY_Z), U16(KEY_SLASH), U16(KEY_NUMPAD0), U16(KEY_F1), U16(KEY_LSHIFT), U16(126)})
   {
      EXPECT_TRUE(press(code)) << code;
      // Releases each key again, so that no press is left in the break table for the next code.
      release(code);
   }
   for (U16 code : {U16(KEY_0), U16(KEY_0 + 9), U16(KEY_ESCAPE), U16(KEY_RETURN), U16(KEY_LESSTHAN)})
      EXPECT_FALSE(press(code)) << code;
}

TEST_F(ActionMapTest, BindErrors)
{
   // D announces a dead zone, but only the function name follows, so the bind is refused and w
   // stays unbound. The two calls after it fail on the device and on the key, and the messages
   // come in that order.
   method(map, {"bind", "keyboard", "w", "D", "fire"});
   method(map, {"bind", "gamepad", "w", "fire"});
   method(map, {"bind", "keyboard", "nokey", "fire"});
   EXPECT_EQ(prints.joined(), "Improperly specified bind for key: D\nprocessBind: unknown device: gamepad\n"
                              "Could not create a description for binding: nokey");
   EXPECT_EQ(method(map, {"getCommand", "keyboard", "w"}), "");
   prints.clear();
   method(map, {"bind", "keyboard", "w", "D", "-0.1 0.1", "fire"});
   EXPECT_EQ(method(map, {"getDeadZone", "keyboard", "w"}), "-0.1 0.1");
   // No S was given, so the scale reads as 1, which leaves values as they are.
   EXPECT_EQ(method(map, {"getScale", "keyboard", "w"}), "1");
   EXPECT_EQ(method(map, {"isInverted", "keyboard", "w"}), "0");
   EXPECT_EQ(method(map, {"getCommand", "keyboard", "w"}), "fire");
   method(map, {"bind", "keyboard", "e", "fire"});
   EXPECT_EQ(method(map, {"getDeadZone", "keyboard", "e"}), "0 0");
   EXPECT_EQ(prints.joined(), "");
   // Asking about a key with no binding prints a message and still answers with the default scale
   // of 1.
   EXPECT_EQ(method(map, {"getScale", "keyboard", "q"}), "1");
   EXPECT_EQ(prints.joined(), "The input event specified by keyboard q is not in this action map!");

   // 64 characters need 65 bytes with the terminator, one more than the buffer of 64 holds.
   const std::string longCommand(64, 'c');
   prints.clear();
   method(map, {"bindCmd", "keyboard", "r", longCommand.c_str(), ""});
   EXPECT_EQ(prints.joined(), "ActionMap::processBindCmd: '" + longCommand + "' exceeds the command buffer length (64)");
   // For a command binding the result is the make and the break command with a tab between them.
   // Both are empty here, which leaves the tab alone.
   EXPECT_EQ(method(map, {"getCommand", "keyboard", "r"}), "\t") << "the binding stays, marked as a command";
   method(map, {"bindCmd", "keyboard", "r", "down();", "up();"});
   EXPECT_EQ(method(map, {"getCommand", "keyboard", "r"}), "down();\tup();");
   method(map, {"unbind", "keyboard", "r"});
   EXPECT_EQ(method(map, {"getCommand", "keyboard", "r"}), "");
   // Lists every key bound to the function as device and key, all separated by tabs; w and e were
   // both bound to fire above.
   EXPECT_EQ(method(map, {"getBinding", "fire"}), "keyboard\tw\tkeyboard\te");
}

TEST_F(ActionMapTest, ReleaseRunsAfterThePressingMapWasPopped)
{
   ActionMap* global = makeMap("GlobalActionMap");
   method(global, {"push"});
   method(map, {"bind", "keyboard", "g", "fire"});
   method(map, {"push"});
   EXPECT_EQ(method(map, {"isActive"}), "1");
   const InputEvent down = event(KeyboardDeviceType, KEY_A + 6, ActionMake, 1.0f);
   // The global map is asked first and has no binding for g, so the event goes on to handleEvent,
   // which finds it in the pushed map.
   EXPECT_FALSE(ActionMap::handleEventGlobal(&down));
   EXPECT_TRUE(ActionMap::handleEvent(&down));
   // Popping the map while g is held leaves the press in the break table, which is what the
   // release below depends on.
   method(map, {"pop"});
   EXPECT_EQ(method(map, {"isActive"}), "0");
   const InputEvent up = event(KeyboardDeviceType, KEY_A + 6, ActionBreak, 0.0f);
   EXPECT_TRUE(ActionMap::handleEventGlobal(&up)) << "the global map runs the release from the break table";
   EXPECT_EQ(gCalls, (std::vector<std::string>{"fire 1", "fire 0"}));

   // clearAndPop runs what is still held as a release with value 0.
   method(map, {"push"});
   method(map, {"bind", "keyboard", "h", "R", "turn"});
   EXPECT_TRUE(ActionMap::handleEvent(&down));
   const InputEvent h = event(KeyboardDeviceType, KEY_A + 7, ActionMake, 1.0f);
   EXPECT_TRUE(ActionMap::handleEvent(&h));
   gCalls.clear();
   method(map, {"clearAndPop"});
   // g has a plain binding and gives 0. h was bound with R, where a release counts as -1. The
   // calls come in the order in which the keys were pressed.
   EXPECT_EQ(gCalls, (std::vector<std::string>{"fire 0", "turn -1"}));
   // clearAndPop has taken g out of the break table, so the real release that comes later finds
   // nothing and does not call fire again.
   EXPECT_FALSE(ActionMap::handleEventGlobal(&up));
}

std::string readFile(const std::string& path) { return testSupport::readText(path); }

TEST_F(ActionMapTest, SavedInputMapGolden)
{
   // The bindings cover what the writer treats specially: flags with numbers, quotes inside a
   // command, flags given as "IR" but written as "RI", and a modifier pair that is written without
   // a prefix.
   method(map, {"bind", "keyboard", "shift-alt a", "SD", "-0.1 0.25", "1.5", "fire"});
   method(map, {"bindCmd", "keyboard", "escape", "quit(\"now\");", ""});
   method(map, {"bind", "mouse0", "button1", "Move::forward"});
   method(map, {"bind", "joystick1", "xaxis", "IR", "turn"});
   method(map, {"bind", "keyboard", "alt-opt b", "look"});
   method(map, {"bind", "keyboard", "c", "not a name();"}); // written quoted, so the file still compiles
   const testSupport::TempFolder folder("actionmap");
   const std::string path = folder.file("bind.cs");
   prints.clear();
   method(map, {"save", path.c_str()});
   // Lines are grouped by device, so c, bound last of all, stands with the other keyboard keys
   // ahead of the mouse. The file deletes a map of the same name first, which lets it run again
   // and again.
   const std::string golden = "// Halcyne Input Map File\n"
                              "if (isObject(TestMap)) TestMap.delete();\n"
                              "new ActionMap(TestMap);\n"
                              "TestMap.bind(keyboard, \"shift-alt a\", SD, \"-0.1 0.25\", 1.5, \"fire\");\n"
                              "TestMap.bindCmd(keyboard, \"escape\", \"quit(\\\"now\\\");\", \"\");\n"
                              "TestMap.bind(keyboard, \"b\", \"look\");\n"
                              "TestMap.bind(keyboard, \"c\", \"not a name();\");\n"
                              "TestMap.bind(mouse0, \"button1\", \"Move::forward\");\n"
                              "TestMap.bind(joystick1, \"xaxis\", RI, \"turn\");\n";
   EXPECT_EQ(readFile(path), golden);
   EXPECT_EQ(prints.joined(), "");

   method(map, {"save", path.c_str(), "true"});
   // The file now holds everything twice, the second time without the first line. The substr from
   // behind the first newline cuts that line off.
   EXPECT_EQ(readFile(path), golden + golden.substr(golden.find('\n') + 1)) << "appending writes no header";

   // To the console: the lines only, commands unescaped.
   prints.clear();
   method(map, {"save"});
   EXPECT_NE(prints.joined().find("TestMap.bindCmd(keyboard, \"escape\", \"quit(\"now\");\", \"\");"), std::string::npos);

   // A map whose name is no identifier is not written at all.
   ActionMap* odd = makeMap("odd name");
   prints.clear();
   const std::string oddPath = folder.file("odd.cs");
   method(odd, {"save", oddPath.c_str()});
   EXPECT_EQ(readFile(oddPath), "");
   EXPECT_EQ(prints.joined(), "ActionMap::save: the map's name 'odd name' is not an identifier; nothing is written");
}

TEST_F(ActionMapTest, BindingLineLongerThanTheLineBufferIsLeftOut)
{
   // 1100 characters cannot fit in a line of 1024. Only this binding is skipped, with a message,
   // and the one after it is still written.
   const std::string longName(1100, 'f');
   method(map, {"bind", "keyboard", "d", longName.c_str()});
   method(map, {"bind", "keyboard", "e", "fire"});
   prints.clear();
   method(map, {"save"});
   EXPECT_EQ(prints.joined(), "ActionMap::save: the binding of d does not fit in a line of 1024 characters\n"
                              "TestMap.bind(keyboard, \"e\", \"fire\");");

   // A map name the header line cannot hold writes no file at all.
   const std::string longMapName(600, 'm');
   ActionMap* longMap = makeMap(longMapName.c_str());
   const testSupport::TempFolder folder("actionmap");
   const std::string path = folder.file("long.cs");
   prints.clear();
   method(longMap, {"save", path.c_str()});
   EXPECT_EQ(prints.joined(), "ActionMap::save: the map's name is longer than a line allows; nothing is written");
   // The name is checked before the file is opened, so not even an empty file is left behind.
   EXPECT_FALSE(std::filesystem::exists(path));
}

TEST_F(ActionMapTest, SavedMapExecutesBackIntoTheSameBindings)
{
   // Names that are keywords, operators' words or namespace paths, and
   // commands with every kind of escape, among them a first byte 0x01.
   method(map, {"bind", "keyboard", "shift-alt a", "SD", "-0.1 0.25", "1.5", "fire"});
   method(map, {"bindCmd", "keyboard", "escape", "quit(\"now\");", "echo(\"up\\tthere\");"});
   method(map, {"bindCmd", "keyboard", "f1", "\x01tagged\x02\\", "\x01\x01"});
   method(map, {"bind", "mouse0", "button1", "Move::forward"});
   method(map, {"bind", "joystick1", "xaxis", "IR", "turn"});
   // Each name is bound to the key at the same place in keys; the loop after each rebuild checks
   // them pair by pair.
   const char* const names[] = {"Foo::bar", "true", "return", "SPC", "new", "a\"b"};
   const char* const keys[] = {"f2", "f3", "f4", "f5", "f6", "f7"};
   for (size_t i = 0; i < std::size(names); ++i)
      method(map, {"bind", "keyboard", keys[i], names[i]});
   const testSupport::TempFolder folder("actionmap");
   const std::string first = folder.file("first.cs");
   const std::string second = folder.file("second.cs");
   method(map, {"save", first.c_str()});
   prints.clear();
   // Saving and executing many times over: nothing grows, nothing is lost.
   for (int round = 0; round < 3; ++round)
   {
      // The saved text deletes TestMap and creates a new one, so map points to a deleted object
      // from here on. Every round therefore looks the new map up by name.
      Con::evaluate(readFile(first).c_str(), false, first.c_str());
      ActionMap* rebuilt = nullptr;
      ASSERT_TRUE(Sim::findObject("TestMap", rebuilt));
      EXPECT_EQ(method(rebuilt, {"getCommand", "keyboard", "escape"}), "quit(\"now\");\techo(\"up\\tthere\");");
      // The control bytes and the backslash must come back unchanged; the tab in the middle is the
      // separator of getCommand and not part of either command.
      EXPECT_EQ(method(rebuilt, {"getCommand", "keyboard", "f1"}), "\x01tagged\x02\\\t\x01\x01");
      EXPECT_EQ(method(rebuilt, {"getDeadZone", "keyboard", "shift-alt a"}), "-0.1 0.25");
      for (size_t i = 0; i < std::size(names); ++i)
         EXPECT_EQ(method(rebuilt, {"getCommand", "keyboard", keys[i]}), names[i]);
      method(rebuilt, {"save", second.c_str()});
      EXPECT_EQ(readFile(second), readFile(first));
      // The new file becomes the input of the next round, so each round works on the output of the
      // one before.
      std::rename(second.c_str(), first.c_str());
   }
   // prints was cleared once before the loop, so this covers the messages of all three rounds.
   EXPECT_EQ(prints.joined(), "") << "the saved file compiles and runs without a message";
}
} // namespace
