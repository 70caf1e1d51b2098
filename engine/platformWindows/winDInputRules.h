// The DirectInput devices' rules, free of Win32 (tested and fuzzed on every
// platform; the devices themselves are winDInput.h).
//
// - Layout: the objects DirectInput enumerates (keys, buttons, hats, axes)
//   are laid out in a data format of the device's own. Objects of the
//   unknown-object GUID are left out; every other object takes the next
//   slot while slots are left (the capabilities plan axes + buttons + hats
//   of them), a button 1 byte, anything else 4 bytes at a multiple of 4.
//   The device's data is 4 bytes per planned object.
// - ObjectKindTable gives each kind its event object type and binding
//   names; objects of a kind are numbered in enumeration order, keys by
//   their scan code (the low byte of the object's instance number).
// - Events: buildEvent turns one object's new (and old) value into the
//   engine's input events: keys and buttons make or break by bit 0x80,
//   hats break the old direction and make the new one (positions in
//   hundredths of a degree, 0xFFFF centred), axes move by their range onto
//   -1..1 (the raw value for a mouse or an object without a range). A
//   keyboard's keys keep the layer's key-state table and modifier byte.
// - Reading: a polled device compares two state buffers (buttons and hats
//   from the second poll on, axes on every poll); a buffered device's
//   records name their object by its data offset; a keyboard whose buffer
//   overflowed or that was acquired again compares its real state with the
//   key-state table.
#pragma once

#include "platform/platformInput.h"
#include "platform/types.h"
#include "platformWindows/winKeyTables.h"

namespace WinDInput
{
/// What an enumerated object is, from its type GUID.
enum class ObjectKind : U8
{
   /// DirectInput's unknown-object GUID: not in the data format.
   Skipped,
   Key,
   Button,
   Pov,
   XAxis,
   YAxis,
   ZAxis,
   RxAxis,
   RyAxis,
   RzAxis,
   Slider,
   /// Any other GUID: kept, never posted.
   Unknown,
};
constexpr U32 ObjectKindCount = U32(ObjectKind::Unknown) + 1;

/// Event object types of the kinds that are not axes.
constexpr U16 UnknownEventType = 1;
constexpr U16 ButtonEventType = ObjectButton;
constexpr U16 PovEventType = ObjectPov;
constexpr U16 KeyEventType = ObjectKey;

struct ObjectKindInfo
{
   ObjectKind kind;
   U16 eventType;
   /// The letter getJoystickAxesString gives an axis or slider (0 for others).
   char axisLetter;
};
/// Indexed by ObjectKind.
extern const ObjectKindInfo ObjectKindTable[ObjectKindCount];

/// Type-word bits of DirectInput objects.
constexpr U32 ButtonTypeMask = 0x0C;
constexpr U32 PovTypeBit = 0x10;
/// The object's instance number inside its type word.
inline U32 instanceOfTypeWord(U32 typeWord) { return (typeWord >> 8) & 0xFFFF; }

/// The range of an object that has none (keys, buttons, hats).
constexpr S32 NoRangeMinimum = -2147483647 - 1;
constexpr S32 NoRangeMaximum = 2147483647;

/// One laid-out object: its place in the data and how it becomes an event.
struct ObjectLayout
{
   ObjectKind kind = ObjectKind::Unknown;
   U32 typeWord = 0;
   U32 offset = 0;
   U16 eventType = UnknownEventType;
   U16 eventInstance = 0;
   S32 minimum = NoRangeMinimum;
   S32 maximum = NoRangeMaximum;

   bool isButton() const { return (typeWord & ButtonTypeMask) != 0; }
   bool isPov() const { return (typeWord & PovTypeBit) != 0; }
   /// Axes, sliders and unknown objects read their range from the device.
   bool wantsRange() const;
   bool isAxis() const { return eventType >= AxisX && eventType <= AxisSlider; }
};

/// The enumeration of one device's objects into slots of its arrays.
class Layout
{
public:
   /// planned: axes + buttons + hats of the capabilities; objects holds that many slots.
   Layout(ObjectLayout* objects, U32 planned);
   /// One enumerated object; its slot, or -1 when it is skipped or no slot is left.
   S32 add(ObjectKind kind, U32 typeWord);
   /// After the enumeration: the event types and instances (ranges stay unread).
   void finish();

   U32 getObjectCount() const { return mCount; }
   U32 getDataSize() const { return mDataSize; }
   /// Slots refused for want of room (the enumeration went past the plan).
   U32 getOverflowCount() const { return mOverflow; }

private:
   ObjectLayout* mObjects;
   U32 mPlanned;
   U32 mCount = 0;
   U32 mNextOffset = 0;
   U32 mDataSize;
   U32 mOverflow = 0;
};

/// The device an event comes from.
struct DeviceIdentity
{
   /// InputDeviceType: 0 unknown, 1 mouse, 2 keyboard, 3 joystick.
   U8 type = 0;
   U8 number = 0;
   bool polled = false;
};

/// The layer's state every device shares.
struct SharedState
{
   /// Indexed by DirectInput key code: 1 while the key is down.
   U8 keyState[256] = {};
   /// ModLShift ... ModRAlt of the keyboard's modifier keys held.
   U8 modifiers = 0;
};

/// What one buildEvent call made.
struct BuiltEvents
{
   InputEvent events[2];
   U32 count = 0;
   /// A modifier key changed the shared modifier byte (the window layer follows it).
   bool modifiersChanged = false;
};

/// A hat position's direction: 0 up, 1 right, 2 down, 3 left; -1 centred.
S32 povDirection(U32 value);
/// The event instance of a hat direction (0-3) of the first hat or another.
U16 povEventInstance(S32 direction, bool firstHat);
/// An axis value: raw for a mouse or an object without a range, else onto -1..1.
F32 axisValue(const ObjectLayout& object, bool mouse, U32 value);

/// The events of one object's change (see the top). lastHat: a buffered
/// device's last hat position (read and kept); a polled one compares with
/// oldValue. False for an unknown object, which posts nothing.
bool buildEvent(const DeviceIdentity& device, const ObjectLayout& object, U32 newValue, U32 oldValue, U32& lastHat,
                SharedState& shared, const WinKeys::CharacterTable& characters, BuiltEvents& out);

/// Receives the events a read makes, in order.
class EventSink
{
public:
   virtual ~EventSink() = default;
   virtual void onEvents(const BuiltEvents& built) = 0;
};

/// One poll of a polled device: current against previous (none on the first poll).
void processPolledState(const DeviceIdentity& device, const ObjectLayout* objects, U32 count, const U8* previous,
                        const U8* current, SharedState& shared, const WinKeys::CharacterTable& characters,
                        EventSink& sink);
/// The object a buffered record names by its data offset (the first when none does); -1 without objects.
S32 findObjectByOffset(const ObjectLayout* objects, U32 count, U32 offset);
/// A keyboard's real state (a data-format image) against the key-state table.
void syncKeyboardState(const DeviceIdentity& device, const ObjectLayout* objects, U32 count, const U8* state,
                       U32 stateSize, SharedState& shared, const WinKeys::CharacterTable& characters, EventSink& sink);
} // namespace WinDInput
