// The input manager on SDL's dummy video driver: SDL events pushed into SDL's
// queue come out as input records; joysticks run on a test double.
#include <cstdlib>

#include "platformX86UNIX/x86UNIXInputManager.h"
#include "videoTestSupport.h"

using namespace videoTest;

namespace
{
/// A joystick backend whose sticks the test moves.
class FakeJoysticks : public JoystickBackend
{
public:
   // One fake device. open() hands out the address of a Stick as its handle, so the calls that
   // take a handle read the test's current values directly; a test moves the stick by assigning to
   // these fields.
   struct Stick
   {
      std::string name;
      std::vector<S16> axes;
      std::vector<bool> buttons;
      std::vector<U8> hats;
      // Read by open() alone, so clearing it makes the next open fail and leaves a stick that is
      // already open working.
      bool opens = true;
   };
   bool init() override { return initWorks; }
   // One fixed text for any failure. The tests look for it in the message printed when a stick
   // cannot be opened.
   const char* getError() override { return "no joystick subsystem"; }
   S32 count() override { return S32(sticks.size()); }
   void ignoreEvents() override { ignored = true; }
   const char* name(S32 i) override { return sticks[size_t(i)].name.c_str(); }
   // Counts the attempt before looking at the stick, so a refused open is counted too. Null tells
   // the caller that the stick could not be opened.
   void* open(S32 i) override
   {
      ++opens;
      return sticks[size_t(i)].opens ? &sticks[size_t(i)] : nullptr;
   }
   void close(void*) override { ++closes; }
   // The queries from here on take the handle from open(), not the stick number; the sizes of the
   // test's vectors are the reported counts, so an index must stay below them.
   S32 numAxes(void* h) override { return S32(stick(h).axes.size()); }
   S32 numButtons(void* h) override { return S32(stick(h).buttons.size()); }
   S32 numHats(void* h) override { return S32(stick(h).hats.size()); }
   S32 numBalls(void*) override { return 0; }
   S16 axis(void* h, S32 i) override { return stick(h).axes[size_t(i)]; }
   bool button(void* h, S32 i) override { return stick(h).buttons[size_t(i)]; }
   U8 hat(void* h, S32 i) override { return stick(h).hats[size_t(i)]; }
   // Moves nothing, since the test has already set the values. The count shows how often the
   // manager asks for fresh state: two process() calls must give 2, however many sticks there are.
   void update() override { ++updates; }

   // Turns the handle back into the Stick whose address open() returned. The cast is unchecked, so
   // a handle from anywhere else or a null one must not get here.
   static Stick& stick(void* h) { return *static_cast<Stick*>(h); }
   // Open handles point at these elements. Set the vector up before Input::init() and change the
   // elements in place afterwards: adding, removing or reassigning sticks could leave a handle
   // dangling.
   std::vector<Stick> sticks;
   bool initWorks = true;
   bool ignored = false;
   S32 opens = 0, closes = 0, updates = 0;
};

class InputManagerTest : public consoleTest::ConsoleTest
{
protected:
   // Runs once for the whole suite, so SDL stays up from test to test. Both environment changes
   // must come before SDL_Init(), which picks the video driver from SDL_VIDEODRIVER. The base
   // version is called by hand because this static function hides it.
   static void SetUpTestSuite()
   {
      consoleTest::ConsoleTest::SetUpTestSuite();
      unsetenv("DISPLAY"); // no key characters: the X part is skipped
      setenv("SDL_VIDEODRIVER", "dummy", 1);
      ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
   }
   // The fake goes in before a test body can call Input::init(), which looks for joysticks. SDL's
   // queue outlives a test, so leftovers of the previous one are thrown away here.
   void SetUp() override
   {
      setJoystickBackend(&joysticks);
      flushSdl();
   }
   // The manager goes first, while the fake is still installed and its sticks still exist, because
   // it may hold open handles to them. The backend pointer is then reset before the joysticks
   // member is destroyed.
   void TearDown() override
   {
      Input::destroy();
      setJoystickBackend(nullptr);
   }
   void flushSdl()
   {
      SDL_Event e;
      // Each call removes one event and returns 0 once the queue is empty, so the empty body is
      // enough to drain it.
      while (SDL_PollEvent(&e))
      {
      }
   }
   // Brings input up and then clears the records and prints of the startup, so that a test counts
   // just what it causes itself. Joysticks and initWorks must be set before this call. The result
   // is null if the manager is not a UInputManager.
   UInputManager* startActive()
   {
      Input::init();
      Input::activate();
      game.records.clear();
      prints.clear();
      return dynamic_cast<UInputManager*>(Input::getManager());
   }
   // Queues one key event; nothing reaches the game until Input::process() runs. The event is
   // zeroed first, so SDL's own modifier and character fields stay 0 and any modifier bits a test
   // sees were not taken from the event.
   void key(SDLKey sym, bool down)
   {
      SDL_Event e = {};
      e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
      e.key.keysym.sym = sym;
      // SDL_PushEvent() returns 0 on success and fails when the queue is full. A failed ASSERT
      // here leaves this helper, not the calling test.
      ASSERT_EQ(SDL_PushEvent(&e), 0);
   }
   void button(U8 which, bool down)
   {
      SDL_Event e = {};
      e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
      e.button.button = which;
      ASSERT_EQ(SDL_PushEvent(&e), 0);
   }
   // x and y are the absolute position, dx and dy the movement since the last event. The position
   // fields are unsigned and the movement fields signed, so negative values belong in dx and dy.
   void motion(S32 x, S32 y, S32 dx, S32 dy)
   {
      SDL_Event e = {};
      e.type = SDL_MOUSEMOTION;
      e.motion.x = Uint16(x);
      e.motion.y = Uint16(y);
      e.motion.xrel = Sint16(dx);
      e.motion.yrel = Sint16(dy);
      ASSERT_EQ(SDL_PushEvent(&e), 0);
   }

   // Tests change the platform state through this member, for example to lock the mouse. The three
   // members are built anew for each test and outlive TearDown().
   PlatformStateScope platform;
   RecordingGame game;
   FakeJoysticks joysticks;
};

// The codes are written as plain numbers rather than constants, so renumbering a key makes this
// test fail even when table and constants still agree with each other.
TEST(KeyNameTable, CodesAndEventTypes)
{
   const struct
   {
      const char* name;
      U16 type, code;
   } cases[] = {
      {"backspace", ObjectKey, 1}, {"return", ObjectKey, 3},  {"enter", ObjectKey, 3},     {"cmd", ObjectKey, 5},
      {"escape", ObjectKey, 9},    {"help", ObjectKey, 22},   {"numpad0", ObjectKey, 70},  {"numpadenter", ObjectKey, 86},
      {"f1", ObjectKey, 87},       {"f24", ObjectKey, 110},   {"win_apps", ObjectKey, 121}, {"lessthan", ObjectKey, 128},
      {"opt", ObjectKey, 144},     {"ropt", ObjectKey, 146},  {"tilde", ObjectKey, 59},    {"slash", ObjectKey, 69},
      {"button0", ObjectButton, 256}, {"button31", ObjectButton, 287}, {"xaxis", ObjectPov, 523},
      {"slider", ObjectPov, 529},  {"upov", ObjectPov, 518},  {"rpov2", ObjectPov, 535},  {"anykey", ObjectKey, 65534},
   };
   for (const auto& c : cases)
   {
      const KeyNameEntry* found = nullptr;
      // The table ends with an entry whose name is null. The search is exact and case-sensitive
      // and stops at the first row with that name.
      for (const KeyNameEntry* e = KeyNameTable; e->name; ++e)
         if (std::string(e->name) == c.name)
         {
            found = e;
            break;
         }
      // Must be an ASSERT: the next lines dereference the pointer, which is null when the name is
      // not in the table.
      ASSERT_NE(found, nullptr) << c.name;
      EXPECT_EQ(found->eventType, c.type) << c.name;
      EXPECT_EQ(found->code, c.code) << c.name;
   }
   // The first row of a code is its main name.
   auto firstName = [](U16 code) {
      // Several names can share a code: "return" and "enter" are both 3. Searching by code takes
      // the earliest row, so swapping such rows would change the name found for the key.
      for (const KeyNameEntry* e = KeyNameTable; e->name; ++e)
         if (e->code == code)
            return std::string(e->name);
      return std::string();
   };
   EXPECT_EQ(firstName(KEY_RETURN), "return");
   EXPECT_EQ(firstName(KEY_ALT), "alt");
   EXPECT_EQ(firstName(KEY_SPACE), "space");
   EXPECT_STREQ(getAxisName(AxisRZ), "rzaxis");
   // Hat directions have rows in the table but are not axes: the name lookup gives null and the
   // code lookup gives 0. The axis name is matched without regard to case, as "SLIDER" shows.
   EXPECT_EQ(getAxisName(PovUp), nullptr);
   EXPECT_EQ(getAxisCode("SLIDER"), AxisSlider);
   EXPECT_EQ(getAxisCode("upov"), 0);
}

TEST_F(InputManagerTest, SdlKeySymbolsMapToKeyCodes)
{
   // Several symbols may lead to one code: SDLK_BACKQUOTE and 124 both give 59. Letters and digits
   // are checked at both ends, a to z being 33 to 58. A row with code 0 is a symbol that has no
   // key code; SDLK_F1 + 15 is one past SDLK_F15, which is F1 + 14.
   const struct
   {
      S32 sym;
      U16 code;
   } cases[] = {
      {SDLK_BACKSPACE, 1}, {SDLK_a, 33},       {SDLK_z, 58},         {SDLK_0, 23},       {SDLK_9, 32},
      {SDLK_BACKQUOTE, 59}, {124, 59},         {SDLK_LEFTBRACKET, 62}, {123, 62},        {125, 63},
      {SDLK_QUOTE, 66},    {SDLK_KP0, 70},     {SDLK_KP_EQUALS, 82}, {SDLK_KP_ENTER, 86}, {SDLK_F1, 87},
      {SDLK_F15, 101},     {SDLK_SCROLLOCK, 112}, {SDLK_RALT, 116},  {SDLK_MODE, 128},   {SDLK_MENU, 121},
      {SDLK_HELP, 0},      {SDLK_F1 + 15, 0},  {SDLK_PAGEDOWN, 11},  {SDLK_PRINT, 19},
   };
   startActive();
   // Every symbol is pressed and released before the next, so row i owns events 2i and 2i + 1. The
   // release also keeps a later press of the same key from counting as a repeat.
   for (const auto& c : cases)
   {
      key(SDLKey(c.sym), true);
      key(SDLKey(c.sym), false);
   }
   Input::process();
   const std::vector<InputEvent> events = game.inputEvents();
   // The exact count shows that symbols with code 0 are posted too: 24 rows must give 48 events.
   // It also guards the indexing below.
   ASSERT_EQ(events.size(), 2 * std::size(cases));
   for (size_t i = 0; i < std::size(cases); ++i)
   {
      EXPECT_EQ(events[2 * i].objectCode, cases[i].code) << "SDL symbol " << cases[i].sym;
      EXPECT_EQ(events[2 * i].deviceType, KeyboardDeviceType);
      EXPECT_EQ(events[2 * i].objectType, ObjectKey);
      EXPECT_EQ(events[2 * i].action, ActionMake);
      EXPECT_EQ(events[2 * i + 1].action, ActionBreak);
   }
   EXPECT_EQ(prints.joined(), "") << "unmapped symbols are posted silently";
}

// A symbol outside the map differs from an unmapped one inside it by the warning alone; both post
// an event with code 0.
TEST_F(InputManagerTest, SymbolBeyondTheMapWarnsAndPostsCodeZero)
{
   startActive();
   key(SDLKey(400), true);
   Input::process();
   ASSERT_EQ(game.inputEvents().size(), 1u);
   EXPECT_EQ(game.inputEvents()[0].objectCode, 0);
   EXPECT_EQ(prints.joined(), "WARNING: invalid keysym: 400");
}

// The three presses are pushed as identical events, so it is the manager that tells them apart: a
// press of a key it already holds becomes a repeat. The value is 1 while the key is down, repeats
// included, and 0 on release.
TEST_F(InputManagerTest, HeldKeyMakesThenRepeatsThenBreaks)
{
   startActive();
   key(SDLK_w, true);
   key(SDLK_w, true);
   key(SDLK_w, true);
   key(SDLK_w, false);
   Input::process();
   const std::vector<InputEvent> events = game.inputEvents();
   ASSERT_EQ(events.size(), 4u);
   const U8 actions[] = {ActionMake, ActionRepeat, ActionRepeat, ActionBreak};
   const F32 values[] = {1.0f, 1.0f, 1.0f, 0.0f};
   for (size_t i = 0; i < 4; ++i)
   {
      EXPECT_EQ(events[i].action, actions[i]);
      EXPECT_EQ(events[i].value, values[i]);
      EXPECT_EQ(events[i].size, 24);
      EXPECT_EQ(events[i].type, InputEventType);
   }
}

// Traces the held modifiers through overlapping presses. x goes down under right shift and left
// control; right shift is then released, so the release of x carries left control alone. The bits
// are those held at the moment of each event, not those of the matching press.
TEST_F(InputManagerTest, ModifierKeysSetBitsOnOtherKeys)
{
   UInputManager* manager = startActive();
   key(SDLK_RSHIFT, true);
   key(SDLK_LCTRL, true);
   key(SDLK_x, true);
   key(SDLK_RSHIFT, false);
   key(SDLK_x, false);
   key(SDLK_LCTRL, false);
   Input::process();
   const std::vector<InputEvent> e = game.inputEvents();
   ASSERT_EQ(e.size(), 6u);
   EXPECT_EQ(e[0].objectCode, KEY_RSHIFT);
   EXPECT_EQ(e[0].modifiers, 0) << "a modifier key's own event carries none";
   EXPECT_EQ(e[1].modifiers, 0);
   EXPECT_EQ(e[2].modifiers, ModRShift | ModLCtrl);
   // Left control is still down here, yet the release of right shift reports no modifiers, just as
   // a modifier's press does.
   EXPECT_EQ(e[3].modifiers, 0);
   EXPECT_EQ(e[4].modifiers, ModLCtrl);
   EXPECT_EQ(manager->getModifiers(), 0);
}

// SDL delivers a wheel notch as a press and a release of a button. The press becomes one move of
// 10 or -10 on the Z axis and the release is dropped. Button 7 posts nothing either, so nine
// pushed events leave six.
TEST_F(InputManagerTest, MouseButtonsAndWheel)
{
   startActive();
   button(SDL_BUTTON_LEFT, true);
   button(SDL_BUTTON_RIGHT, true);
   button(SDL_BUTTON_MIDDLE, true);
   button(SDL_BUTTON_MIDDLE, false);
   button(SDL_BUTTON_WHEELUP, true);
   button(SDL_BUTTON_WHEELUP, false);
   button(SDL_BUTTON_WHEELDOWN, true);
   button(SDL_BUTTON_WHEELDOWN, false);
   button(7, true);
   Input::process();
   const std::vector<InputEvent> e = game.inputEvents();
   ASSERT_EQ(e.size(), 6u);
   // The engine's button order differs from SDL's: right is 257 and middle 258, while SDL numbers
   // middle before right. Wheel moves carry the axis in objectType and leave objectCode at 0.
   const struct
   {
      U16 objectType, objectCode;
      U8 action;
      F32 value;
   } expected[] = {
      {ObjectButton, 256, ActionMake, 1.0f}, {ObjectButton, 257, ActionMake, 1.0f}, {ObjectButton, 258, ActionMake, 1.0f},
      {ObjectButton, 258, ActionBreak, 0.0f}, {AxisZ, 0, ActionMove, 10.0f},        {AxisZ, 0, ActionMove, -10.0f},
   };
   for (size_t i = 0; i < 6; ++i)
   {
      EXPECT_EQ(e[i].deviceType, MouseDeviceType);
      EXPECT_EQ(e[i].objectType, expected[i].objectType) << i;
      EXPECT_EQ(e[i].objectCode, expected[i].objectCode) << i;
      EXPECT_EQ(e[i].action, expected[i].action) << i;
      EXPECT_EQ(e[i].value, expected[i].value) << i;
   }
}

// A key held when input is switched off would otherwise stay down for the game, since its real
// release is never seen. Deactivation posts the missing breaks itself, keys before mouse buttons,
// and forgets the modifiers.
TEST_F(InputManagerTest, DeactivatingBreaksEverythingHeld)
{
   UInputManager* manager = startActive();
   key(SDLK_LSHIFT, true);
   key(SDLK_q, true);
   button(SDL_BUTTON_RIGHT, true);
   Input::process();
   game.records.clear();
   Input::deactivate();
   const std::vector<InputEvent> e = game.inputEvents();
   ASSERT_EQ(e.size(), 3u);
   // KEY_A + 16 is q, the sixteenth letter after a. It is broken before left shift although shift
   // was pressed first, so the breaks do not follow the order of the presses.
   EXPECT_EQ(e[0].objectCode, KEY_A + 16);
   EXPECT_EQ(e[1].objectCode, KEY_LSHIFT);
   EXPECT_EQ(e[2].objectCode, 257);
   for (const InputEvent& ev : e)
   {
      EXPECT_EQ(ev.action, ActionBreak);
      // Holds for q as well, although left shift was down when deactivation began.
      EXPECT_EQ(ev.modifiers, 0);
   }
   EXPECT_EQ(manager->getModifiers(), 0);
   EXPECT_FALSE(Input::isActive());
   // Nothing is posted while inactive.
   game.records.clear();
   key(SDLK_q, true);
   Input::process();
   EXPECT_TRUE(game.records.empty());
}

// An unlocked mouse posts one move record with the absolute position. While locked, the position
// is ignored and each non-zero delta becomes an axis event of its own, X before Y: (5, 0) gives
// one event and (-3, 7) gives two, three in all.
TEST_F(InputManagerTest, MouseMotionIsRelativeWhileLocked)
{
   startActive();
   motion(100, 50, 0, 0);
   Input::process();
   ASSERT_EQ(game.mouseMoves().size(), 1u);
   EXPECT_EQ(game.mouseMoves()[0].xPos, 100);
   EXPECT_EQ(game.mouseMoves()[0].yPos, 50);
   EXPECT_EQ(game.mouseMoves()[0].size, 16);

   game.records.clear();
   platform.state.mouseLocked = true;
   motion(0, 0, 5, 0);
   motion(0, 0, -3, 7);
   Input::process();
   EXPECT_TRUE(game.mouseMoves().empty());
   const std::vector<InputEvent> e = game.inputEvents();
   ASSERT_EQ(e.size(), 3u);
   EXPECT_EQ(e[0].objectType, AxisX);
   EXPECT_EQ(e[0].value, 5.0f);
   EXPECT_EQ(e[1].objectType, AxisX);
   EXPECT_EQ(e[1].value, -3.0f);
   EXPECT_EQ(e[2].objectType, AxisY);
   EXPECT_EQ(e[2].value, 7.0f);
   EXPECT_EQ(e[2].action, ActionMove);
}

// Walks through the states as scripts see them: initialised but inactive, active, one device
// disabled, and destroyed. Init alone does not activate, so activateKeyboard must answer "0" until
// Input::activate() has run.
TEST_F(InputManagerTest, InitAndTheInputStateFunctions)
{
   joysticks.sticks.clear();
   Input::init();
   EXPECT_EQ(prints.joined(), "Input Init:\n   No joysticks found.\n   Input initialized\n ");
   prints.clear();
   EXPECT_EQ(call({"activateKeyboard"}), "0") << "inactive";
   call({"echoInputState"});
   EXPECT_EQ(prints.joined(), "Input is enabled but inactive.\n- Keyboard is enabled and inactive.\n"
                              "- Mouse is enabled and inactive.\n- Joystick is enabled and inactive.");
   Input::activate();
   prints.clear();
   call({"disableMouse"});
   EXPECT_EQ(call({"activateKeyboard"}), "1");
   // Disabling a device also writes its preference variable, so the choice is visible to scripts
   // and not just in the manager.
   EXPECT_EQ(Con::getVariable("pref::Input::MouseEnabled"), std::string("0"));
   call({"echoInputState"});
   // With no sticks attached the joystick remains enabled but inactive even while input as a whole
   // is active.
   EXPECT_EQ(prints.joined(), "Mouse disabled.\nInput is enabled and active.\n- Keyboard is enabled and active.\n"
                              "- Mouse is disabled and inactive.\n- Joystick is enabled and inactive.");
   prints.clear();
   EXPECT_EQ(call({"enableMouse"}), "1");
   EXPECT_EQ(prints.joined(), "Mouse enabled.");
   // TearDown() destroys the input again after this, so Input::destroy() has to accept being
   // called when nothing is left.
   Input::destroy();
   prints.clear();
   call({"echoInputState"});
   EXPECT_EQ(prints.joined(), "Input is not enabled.");
}

// Removes the fake before init, so the answers come from the default backend. The expected results
// hold on a machine that has no joystick attached.
TEST_F(InputManagerTest, RealSdlWithoutJoysticks)
{
   setJoystickBackend(nullptr);
   Input::init();
   EXPECT_NE(prints.joined().find("   No joysticks found."), std::string::npos);
   EXPECT_EQ(call({"isJoystickDetected"}), "0");
   EXPECT_EQ(call({"getJoystickAxes", "0"}), "");
}

// Depends on DISPLAY being unset by the suite setup. Both character lookups then give 0 and events
// carry no character, but the key code still arrives because it comes from the SDL symbol.
TEST_F(InputManagerTest, KeyCharactersAreEmptyWithoutADisplay)
{
   startActive();
   EXPECT_EQ(Input::getKeyCode('a'), 0);
   EXPECT_EQ(Input::getAscii(KEY_A, 0), 0);
   key(SDLK_a, true);
   Input::process();
   ASSERT_EQ(game.inputEvents().size(), 1u);
   EXPECT_EQ(game.inputEvents()[0].character, 0);
   EXPECT_EQ(game.inputEvents()[0].objectCode, KEY_A);
}

// ---- joysticks --------------------------------------------------------------------------

TEST(JoystickAxisValue, Table)
{
   // Each side of zero is scaled by its own limit: -32768 / 32768 is -1 and 32767 / 32767 is 1,
   // while a raw 0 stays exactly 0. Values past a limit are clamped, so 2000 in -1000..1000 gives
   // 1. A range is used when its minimum is below zero and its maximum above; empty, reversed or
   // one-sided ranges use the full one.
   const struct
   {
      S32 raw, minimum, maximum;
      F32 value;
   } cases[] = {
      {-32768, -32768, 32767, -1.0f}, {32767, -32768, 32767, 1.0f}, {0, -32768, 32767, 0.0f},
      {-500, -1000, 1000, -0.5f},     {2000, -1000, 1000, 1.0f},    {-2000, -1000, 1000, -1.0f},
      {16384, 0, 0, 16384.0f / 32767.0f}, // a range through 0 falls back to the full range
      {-16384, 0, 0, -0.5f},          {-16384, 100, -100, -0.5f},   {300, -100, -5, 300.0f / 32767.0f},
   };
   for (const auto& c : cases)
   {
      JoystickAxis axis;
      axis.type = AxisX;
      axis.minimum = c.minimum;
      axis.maximum = c.maximum;
      // The tolerance is tight enough to catch a single scale over the whole range, which would
      // turn a raw 0 into about 0.000015.
      EXPECT_NEAR(JoystickInputDevice::axisValue(c.raw, axis), c.value, 1e-6f)
         << c.raw << " in " << c.minimum << ".." << c.maximum;
   }
}

TEST(JoystickAxisPreference, Table)
{
   // An empty preference gives the role by axis index, and index 7 has none, shown as -1. A known
   // name, in any case, overrides the index. An unknown name such as "wheel" uses a different
   // assignment: index 2 becomes AxisRZ instead of AxisZ. Limits that are not numbers read as 0
   // and 0, a range that axisValue() replaces by the full one.
   const struct
   {
      const char* value;
      S32 index;
      S32 type, minimum, maximum;
   } cases[] = {
      {"", 0, AxisX, -32768, 32767},          {"", 2, AxisZ, -32768, 32767},         {"", 6, AxisSlider, -32768, 32767},
      {"", 7, -1, -32768, 32767},             {"yaxis -1000 1000", 0, AxisY, -1000, 1000},
      {"RZAXIS", 5, AxisRZ, -32768, 32767},   {"wheel", 2, AxisRZ, -32768, 32767},   {"wheel", 3, AxisSlider, -32768, 32767},
      {"wheel", 4, -1, -32768, 32767},        {"slider x y", 1, AxisSlider, 0, 0},
   };
   for (const auto& c : cases)
   {
      const JoystickAxis a = JoystickInputDevice::parseAxisPreference(c.value, c.index);
      EXPECT_EQ(a.type, c.type) << c.value << " #" << c.index;
      EXPECT_EQ(a.minimum, c.minimum) << c.value;
      EXPECT_EQ(a.maximum, c.maximum) << c.value;
   }
}

TEST(JoystickHat, ChangesPostReleasesThenPresses)
{
   // A hat position is a bit mask: 1 up, 2 right, 4 down, 8 left. Just the bits that differ
   // produce events. 9 to 6 goes from up-left to down-right: two breaks, then two makes, so
   // opposite directions are never held together. Within each group the vertical direction comes
   // first.
   const struct
   {
      U8 from, to;
      std::vector<std::pair<U16, U8>> events;
   } cases[] = {
      {1, 2, {{PovUp, ActionBreak}, {PovRight, ActionMake}}},
      {3, 0, {{PovUp, ActionBreak}, {PovRight, ActionBreak}}},
      {0, 12, {{PovDown, ActionMake}, {PovLeft, ActionMake}}},
      {4, 4, {}},
      {9, 6, {{PovUp, ActionBreak}, {PovLeft, ActionBreak}, {PovDown, ActionMake}, {PovRight, ActionMake}}},
   };
   for (const auto& c : cases)
   {
      // The device index 2 and the modifier are passed in so that the loop can check that they are
      // copied into each event.
      const std::vector<InputEvent> events = JoystickInputDevice::hatChange(2, c.from, c.to, ModLAlt);
      ASSERT_EQ(events.size(), c.events.size()) << int(c.from) << "->" << int(c.to);
      for (size_t i = 0; i < events.size(); ++i)
      {
         EXPECT_EQ(events[i].objectCode, c.events[i].first);
         EXPECT_EQ(events[i].action, c.events[i].second);
         EXPECT_EQ(events[i].value, c.events[i].second == ActionMake ? 1.0f : 0.0f);
         EXPECT_EQ(events[i].objectType, ObjectPov);
         EXPECT_EQ(events[i].deviceIndex, 2u);
         EXPECT_EQ(events[i].modifiers, ModLAlt);
      }
   }
}

TEST_F(InputManagerTest, JoysticksArePolledWhileActive)
{
   // Fields are name, axes, buttons, hats and opens. The second stick has one axis more than there
   // are roles, all resting at 100, so its eighth axis can be shown to be left out.
   joysticks.sticks = {{"Test Pad", {0, 0, 0}, {false, false}, {0}, true},
                       {"Eight Axes", std::vector<S16>(8, 100), {}, {}, true}};
   Input::init();
   EXPECT_NE(prints.joined().find("   joystick0: Test Pad\n   joystick1: Eight Axes"), std::string::npos);
   EXPECT_TRUE(joysticks.ignored);
   EXPECT_EQ(call({"isJoystickDetected"}), "1");
   EXPECT_EQ(call({"getJoystickAxes", "0"}), "3\tX\tY\tZ");
   // The count is that of the device, 8, but seven role letters follow, because the last axis has
   // no role.
   EXPECT_EQ(call({"getJoystickAxes", "1"}), "8\tX\tY\tZ\tR\tU\tV\tS");
   EXPECT_EQ(call({"getJoystickAxes", "5"}), "");
   // The manager is the group of its devices, in joystick-number order.
   SimGroup* group = Input::getManager();
   ASSERT_EQ(group->size(), 2u);
   for (U32 i = 0; i < 2; ++i)
   {
      InputDevice* device = dynamic_cast<InputDevice*>(group->at(i));
      ASSERT_NE(device, nullptr);
      EXPECT_EQ(device->getDeviceName(), "joystick" + std::to_string(i));
      EXPECT_EQ(device->getGroup(), group);
   }

   Input::activate();
   game.records.clear();
   // The sticks are changed in place after activation, so the open handles still refer to them.
   // The values are the two extremes and the centre, which must come out as -1, 0 and 1.
   joysticks.sticks[0].axes = {-32768, 0, 32767};
   joysticks.sticks[0].buttons[1] = true;
   joysticks.sticks[0].hats[0] = 1;
   Input::process();
   Input::process(); // held still: the axes again, no button or hat change
   // Events come stick by stick, with axes, then buttons, then hats. In the first frame 0 to 2 are
   // the pad's axes, 3 its button, 4 its hat, and 5 to 11 the seven axes of the second stick; the
   // second frame starts at 12.
   std::vector<InputEvent> e = game.inputEvents();
   // Per frame: 3 + 7 axis moves; the first frame also a button and a hat press.
   ASSERT_EQ(e.size(), 22u);
   EXPECT_EQ(e[0].value, -1.0f);
   EXPECT_EQ(e[0].objectType, AxisX);
   EXPECT_EQ(e[0].deviceType, JoystickDeviceType);
   EXPECT_EQ(e[2].value, 1.0f);
   EXPECT_EQ(e[3].objectCode, 257);
   EXPECT_EQ(e[3].action, ActionMake);
   EXPECT_EQ(e[4].objectCode, PovUp);
   EXPECT_EQ(e[5].deviceIndex, 1u);
   for (size_t i = 5; i < 12; ++i)
      EXPECT_NE(e[i].objectType, 0) << "axis 7 has no role and is never reported";
   // Axes are reported every frame whether they moved or not, unlike buttons and hats, which are
   // reported on change.
   EXPECT_EQ(e[12].value, -1.0f) << "the same value the next frame";
   EXPECT_EQ(joysticks.updates, 2);

   // Deactivation breaks the held button and hat and closes the sticks.
   game.records.clear();
   Input::deactivate();
   e = game.inputEvents();
   ASSERT_EQ(e.size(), 2u);
   EXPECT_EQ(e[0].objectCode, 257);
   EXPECT_EQ(e[0].action, ActionBreak);
   EXPECT_EQ(e[1].objectCode, PovUp);
   EXPECT_EQ(e[1].action, ActionBreak);
}

// Covers turning the joystick off and on again while input is active, first with a stick that
// opens and then with one that refuses.
TEST_F(InputManagerTest, JoystickEnableAndDisable)
{
   joysticks.sticks = {{"Pad", {0}, {}, {}, true}};
   Input::init();
   Input::activate();
   prints.clear();
   call({"disableJoystick"});
   EXPECT_EQ(prints.joined(), "Joystick disabled.");
   prints.clear();
   EXPECT_EQ(call({"enableJoystick"}), "1");
   EXPECT_EQ(prints.joined(), "Joystick enabled.");
   // Set while the stick is still open, so it takes effect at the next open. The disable that
   // follows is needed to make enableJoystick open it again.
   joysticks.sticks[0].opens = false;
   call({"disableJoystick"});
   prints.clear();
   EXPECT_EQ(call({"enableJoystick"}), "0");
   EXPECT_EQ(prints.joined(), "Unable to activate joystick0: no joystick subsystem\nJoystick failed to enable!");
}

// A failing joystick init must not fail input as a whole: the preference drops to "0" and keyboard
// events still arrive. A later enableJoystick fails with the general message and no per-stick
// line, since no stick was reached.
TEST_F(InputManagerTest, JoystickSubsystemFailureLeavesKeyboardWorking)
{
   joysticks.initWorks = false;
   startActive();
   EXPECT_EQ(Con::getVariable("pref::Input::JoystickEnabled"), std::string("0"));
   key(SDLK_a, true);
   Input::process();
   EXPECT_EQ(game.inputEvents().size(), 1u);
   prints.clear();
   EXPECT_EQ(call({"enableJoystick"}), "0");
   EXPECT_EQ(prints.joined(), "Joystick failed to enable!");
}
} // namespace
