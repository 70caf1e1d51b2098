// The Win32-free rules of the Windows devices and start-up: DirectInput's
// object layout and events, the processor clock and its report, the MMX
// image routines, and the Windows address texts.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "dgl/gBitmap.h"
#include "net/netInternal.h"
#include "platformWindows/winDInputRules.h"
#include "platformWindows/winProcessorRules.h"

using namespace WinDInput;

namespace
{
/// Keeps every event a read made.
class Events : public EventSink
{
public:
   void onEvents(const BuiltEvents& built) override
   {
      // Only the first count entries belong to this call. They are copied because the tests read
      // them after the call has returned.
      for (U32 i = 0; i < built.count; i++)
         events.push_back(built.events[i]);
   }
   std::vector<InputEvent> events;
};

/// A hat of a device of the given kind, laid out as the first or second hat.
ObjectLayout hat(bool first)
{
   // Both hats are laid out even when one is wanted, since a hat is first or second by its order
   // in the layout. The result is returned by value because the array is local.
   ObjectLayout objects[2];
   Layout layout(objects, 2);
   layout.add(ObjectKind::Pov, PovTypeBit);
   layout.add(ObjectKind::Pov, PovTypeBit);
   layout.finish();
   return objects[first ? 0 : 1];
}

ObjectLayout rangedAxis(S32 minimum, S32 maximum)
{
   ObjectLayout object;
   Layout axes(&object, 1);
   axes.add(ObjectKind::XAxis, 0x02);
   axes.finish();
   // The range is filled in after the layout, by hand, standing in for what a device would report.
   object.minimum = minimum;
   object.maximum = maximum;
   return object;
}

const U32 KeyTypeWord = 0x04; // a push button
// Builds the type word without the Win32 headers: scan code 0x1E gives 0x1E04.
U32 keyTypeWord(U32 scanCode) { return KeyTypeWord | (scanCode << 8); }

WinKeys::CharacterTable usCharacters()
{
   WinKeys::CharacterTable table;
   // The tests expect 'A' with shift and 0x01 with control. Every other key keeps its default
   // entry.
   table.entries[KEY_A] = {'A', 0, 'a', 0, 0x01, 0};
   return table;
}
} // namespace

TEST(WindowsDirectInput, HatPositionsInHundredthsOfADegreeGiveDirections)
{
   const struct
   {
      // Each direction covers 9000 hundredths centred on its own angle, so the edges lie at 4500,
      // 13500, 22500 and 31500, and the last stretch wraps round to 0. A low word of 0xFFFF means
      // centred, whatever the high word holds, hence -1 for 0x1FFFF too.
      U32 position;
      S32 direction;
   } cases[] = {{0, 0},     {4499, 0},  {4500, 1},  {13499, 1}, {13500, 2}, {22499, 2},
                {22500, 3}, {31499, 3}, {31500, 0}, {35999, 0}, {0xFFFF, -1}, {0x1FFFF, -1}};
   for (const auto& c : cases)
      EXPECT_EQ(povDirection(c.position), c.direction) << c.position;
}

TEST(WindowsDirectInput, AHatBreaksItsOldDirectionAndMakesTheNew)
{
   const WinKeys::CharacterTable characters;
   SharedState shared;
   const DeviceIdentity buffered{JoystickDeviceType, 0, false};
   BuiltEvents built;
   const ObjectLayout first = hat(true);
   // Starts centred, so the first step has no old direction to break and posts a make alone.
   U32 lastHat = 0xFFFF;
   struct Step
   {
      U32 position;
      std::vector<std::pair<U8, U16>> events;
   } steps[] = {
      {0, {{ActionMake, PovUp}}},
      {9000, {{ActionBreak, PovUp}, {ActionMake, PovRight}}},
      {9100, {}},
      {0xFFFF, {{ActionBreak, PovRight}}},
   };
   for (const Step& step : steps)
   {
      // The position is passed as both the new and the old value, so a change can only be noticed
      // through lastHat, which the call updates. The step from 9000 to 9100 stays within right and
      // posts nothing.
      ASSERT_TRUE(buildEvent(buffered, first, step.position, step.position, lastHat, shared, characters, built));
      ASSERT_EQ(built.count, step.events.size()) << step.position;
      for (U32 i = 0; i < built.count; i++)
      {
         EXPECT_EQ(built.events[i].action, step.events[i].first) << step.position;
         EXPECT_EQ(built.events[i].objectCode, step.events[i].second) << step.position;
         EXPECT_EQ(built.events[i].objectType, ObjectPov);
         EXPECT_EQ(built.events[i].value, step.events[i].first == ActionMake ? 1.0f : 0.0f);
      }
   }
   EXPECT_EQ(lastHat, 0xFFFFu);

   // A second hat names its own directions; a polled device compares with the old value given.
   const DeviceIdentity polled{JoystickDeviceType, 1, true};
   // Here the old value 0 is what counts: 0 to 18000 breaks up and makes down, although lastHat
   // says centred.
   ASSERT_TRUE(buildEvent(polled, hat(false), 18000, 0, lastHat, shared, characters, built));
   ASSERT_EQ(built.count, 2u);
   EXPECT_EQ(built.events[0].objectCode, PovUp2);
   EXPECT_EQ(built.events[1].objectCode, PovDown2);
   EXPECT_EQ(built.events[1].deviceIndex, 1u);
   EXPECT_EQ(lastHat, 0xFFFFu) << "a polled device keeps no last hat";
}

TEST(WindowsDirectInput, AxesMoveOntoMinusOneToOneByTheirRange)
{
   const ObjectLayout axis = rangedAxis(0, 65535);
   EXPECT_FLOAT_EQ(axisValue(axis, false, 65535), 1.0f);
   EXPECT_FLOAT_EQ(axisValue(axis, false, 0), -1.0f);
   // With an even number of steps there is no exact middle: 32767 of 65535 lands about 0.000015
   // below zero, hence the tolerance.
   EXPECT_NEAR(axisValue(axis, false, 32767), 0.0f, 1e-4f);
   // A mouse, or an object without a range, reports the raw (signed) count.
   EXPECT_FLOAT_EQ(axisValue(axis, true, U32(-5)), -5.0f);
   // With the no-range marks in place the count passes through unscaled, even beyond 65535.
   EXPECT_FLOAT_EQ(axisValue(rangedAxis(NoRangeMinimum, NoRangeMaximum), false, 70000), 70000.0f);

   const WinKeys::CharacterTable characters;
   SharedState shared;
   BuiltEvents built;
   U32 unused = 0;
   ASSERT_TRUE(buildEvent({JoystickDeviceType, 0, true}, axis, 65535, 0, unused, shared, characters, built));
   ASSERT_EQ(built.count, 1u);
   EXPECT_EQ(built.events[0].objectType, AxisX);
   EXPECT_EQ(built.events[0].action, ActionMove);
   EXPECT_EQ(built.events[0].deviceType, JoystickDeviceType);
}

TEST(WindowsDirectInput, ObjectsAreLaidOutWithinThePlannedSlots)
{
   // Two buttons of one byte, an axis at the next multiple of 4, a skipped
   // object, a key and a hat.
   ObjectLayout objects[5];
   // Offsets by hand: the buttons take bytes 0 and 1, the axis moves up to 4, the key takes byte
   // 8, and the hat moves from 9 to 12. It ends at 16, but the data size is 20, four bytes for
   // each of the 5 planned slots.
   Layout layout(objects, 5);
   EXPECT_EQ(layout.add(ObjectKind::Button, 0x04), 0);
   EXPECT_EQ(layout.add(ObjectKind::Button, 0x08), 1);
   EXPECT_EQ(layout.add(ObjectKind::YAxis, 0x02), 2);
   // A skipped object returns -1 and uses up no slot, so the key after it gets index 3.
   EXPECT_EQ(layout.add(ObjectKind::Skipped, 0x02), -1);
   EXPECT_EQ(layout.add(ObjectKind::Key, keyTypeWord(0x1E)), 3);
   EXPECT_EQ(layout.add(ObjectKind::Pov, PovTypeBit), 4);
   // As in the other tests, finish comes after the last add and before sizes or objects are read.
   layout.finish();
   EXPECT_EQ(layout.getObjectCount(), 5u);
   EXPECT_EQ(layout.getDataSize(), 20u);
   const U32 offsets[] = {0, 1, 4, 8, 12};
   // Buttons are numbered from KEY_BUTTON0, a key's scan code is translated to its key code, and
   // the axis and the hat stay at 0.
   const U16 instances[] = {KEY_BUTTON0, KEY_BUTTON0 + 1, 0, KEY_A, 0};
   const U16 types[] = {ObjectButton, ObjectButton, AxisY, ObjectKey, ObjectPov};
   for (U32 i = 0; i < 5; i++)
   {
      EXPECT_EQ(objects[i].offset, offsets[i]) << i;
      EXPECT_EQ(objects[i].eventInstance, instances[i]) << i;
      EXPECT_EQ(objects[i].eventType, types[i]) << i;
   }
   EXPECT_TRUE(objects[2].wantsRange());
   EXPECT_FALSE(objects[0].wantsRange());

   // An enumeration past the plan: 300 objects for 10 slots fill the 10 and write nothing more.
   std::vector<ObjectLayout> slots(11);
   // One slot more than the layout is told about serves as a guard: a write past the plan would
   // change this mark.
   slots[10].offset = 0xABCD;
   Layout small(slots.data(), 10);
   U32 kept = 0;
   for (U32 i = 0; i < 300; i++)
      kept += small.add(i % 2 ? ObjectKind::Button : ObjectKind::XAxis, i % 2 ? 0x04 : 0x02) >= 0;
   small.finish();
   EXPECT_EQ(kept, 10u);
   EXPECT_EQ(small.getObjectCount(), 10u);
   EXPECT_EQ(small.getOverflowCount(), 290u);
   EXPECT_EQ(slots[10].offset, 0xABCDu);
   // Checks that each object ends within the data size. Axes and buttons alternate, so the last
   // button is at 36 and ends at 37, within 40 bytes.
   for (U32 i = 0; i < 10; i++)
      EXPECT_LT(slots[i].offset + (slots[i].isButton() ? 1 : 4), small.getDataSize() + 1) << i;
}

TEST(WindowsDirectInput, TheFirstPollPostsAxesOnly)
{
   ObjectLayout objects[3];
   Layout layout(objects, 3);
   layout.add(ObjectKind::XAxis, 0x02);
   layout.add(ObjectKind::Button, 0x04);
   layout.add(ObjectKind::Pov, PovTypeBit);
   layout.finish();
   objects[0].minimum = 0;
   objects[0].maximum = 100;
   // Twelve bytes for three slots: the axis at 0, the button at 4 and the hat at 8.
   U8 first[12] = {}, second[12] = {};
   const U32 axis = 100, centred = 0xFFFF, right = 9000;
   dMemcpy(first, &axis, 4);
   // Held from the start. Treating a missing earlier state as all zero would post a make for it on
   // the first poll.
   first[4] = 0x80;
   dMemcpy(first + 8, &centred, 4);
   dMemcpy(second, &axis, 4);
   second[4] = 0x80;
   dMemcpy(second + 8, &right, 4);
   const WinKeys::CharacterTable characters;
   SharedState shared;
   const DeviceIdentity joystick{JoystickDeviceType, 0, true};
   Events sink;
   // A null previous state marks the first poll.
   processPolledState(joystick, objects, 3, nullptr, first, shared, characters, sink);
   ASSERT_EQ(sink.events.size(), 1u);
   EXPECT_EQ(sink.events[0].objectType, AxisX);
   EXPECT_FLOAT_EQ(sink.events[0].value, 1.0f);
   // The second poll: the axis again, the hat that changed; the held button is unchanged.
   sink.events.clear();
   // The hat goes from centred to right, so it posts only a make, with no break before it.
   processPolledState(joystick, objects, 3, first, second, shared, characters, sink);
   ASSERT_EQ(sink.events.size(), 2u);
   EXPECT_EQ(sink.events[0].objectType, AxisX);
   EXPECT_EQ(sink.events[1].objectCode, PovRight);
}

TEST(WindowsDirectInput, KeyboardModifiersAndCharacters)
{
   ObjectLayout objects[3];
   Layout layout(objects, 3);
   layout.add(ObjectKind::Key, keyTypeWord(0x2A)); // left shift
   layout.add(ObjectKind::Key, keyTypeWord(0x1E)); // a
   layout.add(ObjectKind::Key, keyTypeWord(0x1D)); // left control
   layout.finish();
   const WinKeys::CharacterTable characters = usCharacters();
   SharedState shared;
   const DeviceIdentity keyboard{KeyboardDeviceType, 0, false};
   BuiltEvents built;
   U32 unused = 0;
   // The old value is always passed as 0, even on release. The lambda fills the shared built, so
   // modifiersChanged can still be read after it returns.
   auto press = [&](U32 index, bool down) {
      buildEvent(keyboard, objects[index], down ? 0x80 : 0, 0, unused, shared, characters, built);
      EXPECT_EQ(built.count, 1u);
      return built.events[0];
   };

   const InputEvent shift = press(0, true);
   EXPECT_EQ(shift.objectCode, KEY_LSHIFT);
   EXPECT_EQ(shift.modifiers, 0) << "a modifier key's own event carries no modifier bits";
   EXPECT_TRUE(built.modifiersChanged);
   EXPECT_EQ(shared.modifiers, ModLShift);
   EXPECT_EQ(shared.keyState[0x2A], 1);
   const InputEvent shiftedA = press(1, true);
   EXPECT_EQ(shiftedA.modifiers, ModLShift);
   EXPECT_EQ(shiftedA.character, 'A');
   EXPECT_FALSE(built.modifiersChanged);
   // Both keys are released so that the control case starts with no modifiers. Control and A then
   // stay down on purpose, for the resynchronisation below.
   press(1, false);
   press(0, false);
   EXPECT_EQ(shared.modifiers, 0);
   press(2, true);
   const InputEvent controlA = press(1, true);
   EXPECT_EQ(controlA.modifiers, ModLCtrl);
   EXPECT_EQ(controlA.character, 0x01) << "control or alt without shift: the third character set";
   EXPECT_EQ(controlA.action, ActionMake);
   EXPECT_EQ(controlA.value, 1.0f);

   // Resynchronising: the real state has a up and control down, as the table says.
   Events sink;
   // One byte per key, by offset: shift, A, control. Shift is up and control down on both sides,
   // so A is the only difference and the only event.
   U8 state[3] = {0, 0, 0x80};
   syncKeyboardState(keyboard, objects, 3, state, sizeof(state), shared, characters, sink);
   ASSERT_EQ(sink.events.size(), 1u);
   EXPECT_EQ(sink.events[0].objectCode, KEY_A);
   EXPECT_EQ(sink.events[0].action, ActionBreak);
   EXPECT_EQ(shared.keyState[0x1E], 0);
}

TEST(WindowsDirectInput, ABufferedRecordNamesItsObjectByOffset)
{
   ObjectLayout objects[2];
   Layout layout(objects, 2);
   layout.add(ObjectKind::XAxis, 0x02);
   layout.add(ObjectKind::YAxis, 0x02);
   layout.finish();
   // The second axis starts at offset 4, after the four bytes of the first.
   EXPECT_EQ(findObjectByOffset(objects, 2, 4), 1);
   EXPECT_EQ(findObjectByOffset(objects, 2, 99), 0) << "an unknown offset falls to the first object";
   // Only an empty list gives -1, so a valid index does not prove that the offset was known.
   EXPECT_EQ(findObjectByOffset(objects, 0, 0), -1);
}

// ---- the processor ---------------------------------------------------------------------------

TEST(WindowsProcessor, TimedClocksRoundToNominalOnesAndReportBoth)
{
   // The first line shows the nominal clock, in Ghz from 1000 up and in Mhz below. The timed line
   // is added only when the two differ, so 733 and 1000 report a single line.
   const struct
   {
      U32 timed, clock;
      std::vector<std::string> lines;
   } cases[] = {
      {2993, 3000, {"   Chip, ~3.00 Ghz", "     (timed at roughly 2.99 Ghz)"}},
      {666, 667, {"   Chip, ~667 Mhz", "     (timed at roughly 666 Mhz)"}},
      {1000, 1000, {"   Chip, ~1.00 Ghz"}},
      {733, 733, {"   Chip, ~733 Mhz"}},
      {1412, 1400, {"   Chip, ~1.40 Ghz", "     (timed at roughly 1.41 Ghz)"}},
   };
   for (const auto& c : cases)
   {
      EXPECT_EQ(WinProcessor::nominalClock(c.timed), c.clock) << c.timed;
      const WinProcessor::ClockReport report = WinProcessor::reportClock("Chip", c.timed, c.clock);
      // An assertion, because the loop below indexes the expected lines by the report's own count.
      ASSERT_EQ(report.count, c.lines.size()) << c.timed;
      for (U32 i = 0; i < report.count; i++)
         EXPECT_EQ(report.lines[i], c.lines[i]) << c.timed;
   }
   // The counter's advance over the timed second, with its 1001/1000 correction.
   EXPECT_EQ(WinProcessor::timedClock(U64(2990) * 1000000), 2993u);
   EXPECT_EQ(WinProcessor::timedClock(0), 0u);
}

TEST(WindowsProcessor, MMXImageRoutinesEqualThePortableOnes)
{
   // The fixed seed gives the same pixels on every run, so a mismatch can be reproduced.
   std::mt19937 random(76);
   // Sizes of 1, odd sizes and sizes around 8 exercise the leftovers of a routine that handles
   // several bytes at a time.
   const U32 widths[] = {1, 2, 3, 4, 5, 7, 8, 9, 17};
   const U32 heights[] = {1, 2, 3, 5, 8};
   for (U32 w : widths)
      for (U32 h : heights)
      {
         std::vector<U8> source(w * h * 3);
         for (U8& byte : source)
            byte = U8(random());
         // Each side is halved, rounding down, but never below 1: 17 x 5 gives 8 x 2 pixels, or 48
         // bytes.
         const U32 out = std::max(w / 2, 1u) * std::max(h / 2, 1u) * 3;
         // Both outputs start with the same fill, so a byte that only one routine writes shows up
         // as a difference.
         std::vector<U8> portable(out, 0xEE), mmx(out, 0xEE);
         GBitmap::portableMipFilters.rgb(source.data(), portable.data(), h, w);
         WinImage::rgbLevelMMX(source.data(), mmx.data(), h, w);
         EXPECT_EQ(mmx, portable) << w << " x " << h;
      }
   for (U32 count : {0u, 1u, 2u, 3u, 7u, 8u})
   {
      // The extra byte keeps the buffer from being empty at count 0, and shows a write past the
      // last pixel when it changes.
      std::vector<U8> portable(count * 3 + 1, 0xEE);
      for (U8& byte : portable)
         byte = U8(random());
      // Copied before either conversion runs, because both work in place. Whole buffers are
      // compared, so bytes left over after the conversion must match too.
      std::vector<U8> mmx = portable;
      GBitmap::portableMipFilters.rgbToRgb5551(portable.data(), count);
      WinImage::rgbToRgb5551MMX(mmx.data(), count);
      EXPECT_EQ(mmx, portable) << count;
   }
}

// ---- address texts ------------------------------------------------------------------------------

TEST(WindowsAddressText, IPAndIPXAddressesPrintInTheWindowsForms)
{
   // Every lookup fails, so the test never depends on a name server. Numeric and broadcast texts
   // must parse without one, and the host name must be refused.
   auto noLookup = [](const char*, U8 (&)[4]) { return false; };
   // Prefixes are accepted in either case and printed in capitals, as are the hex digits. A
   // missing port becomes 28000, and an IPX network without a node is refused.
   struct Case
   {
      const char* text;
      bool parses;
      const char* printed;
   } cases[] = {
      {"IP:127.0.0.1:28000", true, "IP:127.0.0.1:28000"},
      {"broadcast", true, "IP:Broadcast:28000"},
      {"ip:10.0.0.5", true, "IP:10.0.0.5:28000"},
      {"ipx:broadcast:9000", true, "IPX:00000000:FFFFFFFFFFFF:9000"},
      {"IPX:0a0b0c0d:010203040506:77", true, "IPX:0A0B0C0D:010203040506:77"},
      {"ipx:0a0b0c0d", false, ""},
      {"nohost.invalid:80", false, ""},
   };
   for (const Case& c : cases)
   {
      NetAddress address;
      ASSERT_EQ(NetText::parseAddress(c.text, address, noLookup), c.parses) << c.text;
      // A refused text leaves no address worth formatting.
      if (!c.parses)
         continue;
      char text[Net::AddressTextSize];
      NetText::formatAddress(address, text, sizeof(text), true);
      EXPECT_STREQ(text, c.printed) << c.text;
   }
   NetAddress ipx;
   ASSERT_TRUE(NetText::parseAddress("ipx:broadcast", ipx, noLookup));
   char text[Net::AddressTextSize];
   // The buffer is not initialised, so the empty result also shows that the terminator is written.
   NetText::formatAddress(ipx, text, sizeof(text), false);
   EXPECT_STREQ(text, "") << "the Linux form writes nothing for IPX";
}
