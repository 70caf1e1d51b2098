/*
 * Turns raw DirectInput device data into engine input events without calling Win32. Layout first
 * gives each enumerated object an offset and, in finish(), an event type and instance; the readers
 * then use those to find and interpret values. processPolledState and syncKeyboardState compare
 * whole state images and pass differences to buildEvent, while a buffered reader looks up the
 * object with findObjectByOffset and calls buildEvent itself. Keyboard keys also update the
 * caller's SharedState, whose modifier byte is stamped on later events from any device using it,
 * so events must be built in the order they happened.
 */
#include "platformWindows/winDInputRules.h"

#include "platform/platform.h"

namespace WinDInput
{
// Looked up by the numeric value of the kind, so the rows must stay in the order of the ObjectKind
// enum.
const ObjectKindInfo ObjectKindTable[ObjectKindCount] = {
   {ObjectKind::Skipped, UnknownEventType, 0}, {ObjectKind::Key, KeyEventType, 0},
   {ObjectKind::Button, ButtonEventType, 0},   {ObjectKind::Pov, PovEventType, 0},
   {ObjectKind::XAxis, AxisX, 'X'},            {ObjectKind::YAxis, AxisY, 'Y'},
   {ObjectKind::ZAxis, AxisZ, 'Z'},            {ObjectKind::RxAxis, AxisRX, 'R'},
   {ObjectKind::RyAxis, AxisRY, 'U'},          {ObjectKind::RzAxis, AxisRZ, 'V'},
   {ObjectKind::Slider, AxisSlider, 'S'},      {ObjectKind::Unknown, UnknownEventType, 0},
};

namespace
{
constexpr U32 Centred = 0xFFFF;
constexpr U8 PressedBit = 0x80;

/// Modifier keys and their bits in the shared modifier byte.
const struct
{
   U16 key;
   U8 bit;
} ModifierKeys[] = {
   {KEY_LCONTROL, ModLCtrl}, {KEY_RCONTROL, ModRCtrl}, {KEY_LALT, ModLAlt},
   {KEY_RALT, ModRAlt},      {KEY_LSHIFT, ModLShift},  {KEY_RSHIFT, ModRShift},
};

// A kind outside the enum gets row 0, whose event type is unknown, so it posts nothing instead of
// reading past the table.
const ObjectKindInfo& infoOf(ObjectKind kind) { return ObjectKindTable[U32(kind) < ObjectKindCount ? U32(kind) : 0]; }

/// Rounds up to a multiple of 4.
U32 aligned(U32 value) { return (value + 3) & ~3u; }

InputEvent startEvent(const DeviceIdentity& device, const ObjectLayout& object, U8 modifiers)
{
   return InputEvent::make(device.type, device.number, object.eventType, object.eventInstance, 0, 0.0f, modifiers);
}

void push(BuiltEvents& out, const InputEvent& event)
{
   // Two is the most one change can need: a hat leaving one direction and entering another.
   if (out.count < 2)
      out.events[out.count++] = event;
}

/// A keyboard key's effect on the shared state; the modifier field the event carries.
U8 applyKeyToState(const ObjectLayout& object, bool make, SharedState& shared, BuiltEvents& out)
{
   const U32 scanCode = WinKeys::scanCodeFromKey(object.eventInstance);
   // The table has 256 entries, so a key whose scan code lies beyond them changes no entry, though
   // it can still change the modifiers.
   if (scanCode < 256)
      shared.keyState[scanCode] = make ? 1 : 0;
   for (const auto& modifier : ModifierKeys)
      if (modifier.key == object.eventInstance)
      {
         const U8 before = shared.modifiers;
         shared.modifiers = make ? U8(shared.modifiers | modifier.bit) : U8(shared.modifiers & ~modifier.bit);
         // A repeated make of a held modifier leaves the byte as it was, so the window layer is
         // not told again.
         out.modifiersChanged = shared.modifiers != before;
         // A modifier key's own event carries no modifier bits.
         return 0;
      }
   return shared.modifiers;
}

void buildKey(const DeviceIdentity& device, const ObjectLayout& object, U32 value, SharedState& shared,
              const WinKeys::CharacterTable& characters, BuiltEvents& out)
{
   const bool make = (value & PressedBit) != 0;
   InputEvent event = startEvent(device, object, shared.modifiers);
   event.action = make ? ActionMake : ActionBreak;
   event.value = make ? 1.0f : 0.0f;
   // Only a keyboard may touch the key table and modifier byte; a key on another device just
   // carries the current modifiers. This must come before the character lookup, which picks its
   // form from event.modifiers.
   if (device.type == KeyboardDeviceType)
      event.modifiers = applyKeyToState(object, make, shared, out);
   event.character = characters.characterOf(object.eventInstance, Input::characterForm(event.modifiers));
   push(out, event);
}

void buildPov(const DeviceIdentity& device, const ObjectLayout& object, U32 newValue, U32 oldValue, U32& lastHat,
              const SharedState& shared, BuiltEvents& out)
{
   U32 oldPosition = oldValue & 0xFFFF;
   // A buffered record has no old value, so the position kept from the last record stands in for
   // it and is replaced at once. Polled devices bring the old value from their previous buffer.
   if (!device.polled)
   {
      oldPosition = lastHat & 0xFFFF;
      lastHat = newValue & 0xFFFF;
   }
   const S32 from = povDirection(oldPosition), to = povDirection(newValue);
   // Movement within one quarter, such as 0 to 4000, is not a change of direction and posts
   // nothing.
   if (from == to)
      return;
   const bool firstHat = object.eventInstance == 0;
   // The break goes out before the make, so the old direction is released before the new one is
   // pressed. From or to the centre only one of the two events is made.
   if (from >= 0)
   {
      InputEvent event = startEvent(device, object, shared.modifiers);
      event.objectCode = povEventInstance(from, firstHat);
      event.action = ActionBreak;
      push(out, event);
   }
   if (to >= 0)
   {
      InputEvent event = startEvent(device, object, shared.modifiers);
      event.objectCode = povEventInstance(to, firstHat);
      event.action = ActionMake;
      event.value = 1.0f;
      push(out, event);
   }
}

U32 readValue(const U8* state, U32 offset, U32 size)
{
   U32 value = 0;
   // Copying bytes avoids reading a U32 through a U8 pointer. A size below 4 leaves the remaining
   // bytes zero.
   dMemcpy(&value, state + offset, size);
   return value;
}
} // namespace

bool ObjectLayout::wantsRange() const
{
   return kind == ObjectKind::Unknown || (eventType >= AxisX && eventType <= AxisSlider);
}

// ---- layout -------------------------------------------------------------------------

Layout::Layout(ObjectLayout* objects, U32 planned) : mObjects(objects), mPlanned(planned), mDataSize(4 * planned) {}

S32 Layout::add(ObjectKind kind, U32 typeWord)
{
   // A skipped object uses neither a slot nor any bytes, and is not counted as overflow.
   if (kind == ObjectKind::Skipped)
      return -1;
   // The enumeration may report more objects than the capabilities planned.
   if (mCount >= mPlanned)
   {
      mOverflow++;
      return -1;
   }
   ObjectLayout& object = mObjects[mCount];
   object = ObjectLayout();
   object.kind = U32(kind) < ObjectKindCount ? kind : ObjectKind::Unknown;
   object.typeWord = typeWord;
   // Four-byte values start at a multiple of 4. A button followed by an axis gives offsets 0 and
   // 4, and the next free byte is 8. Padding plus value never takes the total past 4 bytes per
   // object, so the data size of 4 per planned object is enough.
   if (!object.isButton())
      mNextOffset = aligned(mNextOffset);
   object.offset = mNextOffset;
   mNextOffset += object.isButton() ? 1 : 4;
   return S32(mCount++);
}

void Layout::finish()
{
   mDataSize = aligned(mDataSize);
   U16 counters[ObjectKindCount] = {};
   for (U32 i = 0; i < mCount; i++)
   {
      ObjectLayout& object = mObjects[i];
      object.eventType = infoOf(object.kind).eventType;
      const U32 kind = U32(object.kind) < ObjectKindCount ? U32(object.kind) : U32(ObjectKind::Unknown);
      // Each kind counts separately from 0 in slot order, so the third button becomes KEY_BUTTON0
      // + 2 and a second slider gets instance 1. Keys advance their counter too but take their
      // instance from the scan code.
      const U16 number = counters[kind]++;
      if (object.kind == ObjectKind::Key)
         object.eventInstance = WinKeys::keyFromScanCode(instanceOfTypeWord(object.typeWord) & 0xFF);
      else if (object.kind == ObjectKind::Button)
         object.eventInstance = U16(KEY_BUTTON0 + number);
      else
         object.eventInstance = number;
      object.minimum = NoRangeMinimum;
      object.maximum = NoRangeMaximum;
   }
}

// ---- events ---------------------------------------------------------------------------

S32 povDirection(U32 value)
{
   const U32 position = value & 0xFFFF;
   if (position == Centred)
      return -1;
   // Each direction covers 90 degrees centred on it. 4499 gives 35999 / 9000 = 3, plus 1 is 4,
   // modulo 4 is 0, up; 4500 gives 4 + 1 = 5, modulo 4 is 1, right. 31500 gives 7 + 1 = 8, which
   // wraps to up again.
   return S32(((position + 31500) / 9000 + 1) % 4);
}

U16 povEventInstance(S32 direction, bool firstHat)
{
   static const U16 First[4] = {PovUp, PovRight, PovDown, PovLeft};
   static const U16 Other[4] = {PovUp2, PovRight2, PovDown2, PovLeft2};
   return (firstHat ? First : Other)[direction & 3];
}

F32 axisValue(const ObjectLayout& object, bool mouse, U32 value)
{
   // The value arrives as unsigned bits, but mouse movement and axis positions can be negative.
   const S32 raw = S32(value);
   // An empty or reversed range also returns the raw value, which keeps the division below from
   // dividing by zero or flipping the sign.
   if (mouse || (object.minimum == NoRangeMinimum && object.maximum == NoRangeMaximum) ||
       object.maximum <= object.minimum)
      return F32(raw);
   const F64 minimum = object.minimum, maximum = object.maximum;
   // Maps minimum to -1, the middle to 0 and maximum to 1: with a range of 0 to 200, raw 150 gives
   // (300 - 0 - 200) / 200 = 0.5. The sums are done in F64 because doubling a large S32 could
   // overflow.
   return F32((2.0 * raw - minimum - maximum) / (maximum - minimum));
}

bool buildEvent(const DeviceIdentity& device, const ObjectLayout& object, U32 newValue, U32 oldValue, U32& lastHat,
                SharedState& shared, const WinKeys::CharacterTable& characters, BuiltEvents& out)
{
   // Callers reuse one BuiltEvents for many objects, so the result of the previous call has to be
   // cleared, even when this one returns false.
   out.count = 0;
   out.modifiersChanged = false;
   switch (object.eventType)
   {
   case UnknownEventType:
      return false;
   case KeyEventType:
      buildKey(device, object, newValue, shared, characters, out);
      return true;
   case ButtonEventType:
   {
      InputEvent event = startEvent(device, object, shared.modifiers);
      const bool make = (newValue & PressedBit) != 0;
      event.action = make ? ActionMake : ActionBreak;
      event.value = make ? 1.0f : 0.0f;
      push(out, event);
      return true;
   }
   case PovEventType:
      buildPov(device, object, newValue, oldValue, lastHat, shared, out);
      return true;
   default:
      if (object.isAxis())
      {
         InputEvent event = startEvent(device, object, shared.modifiers);
         event.action = ActionMove;
         event.value = axisValue(object, device.type == MouseDeviceType, newValue);
         push(out, event);
      }
      return true;
   }
}

// ---- reading ----------------------------------------------------------------------------

void processPolledState(const DeviceIdentity& device, const ObjectLayout* objects, U32 count, const U8* previous,
                        const U8* current, SharedState& shared, const WinKeys::CharacterTable& characters,
                        EventSink& sink)
{
   BuiltEvents built;
   for (U32 i = 0; i < count; i++)
   {
      const ObjectLayout& object = objects[i];
      // A polled hat is compared through its old value, so buildEvent leaves this untouched; it
      // only fills the parameter.
      U32 unusedHat = 0;
      if (object.isButton())
      {
         // Without a previous state there is nothing to compare, so a button already held at the
         // first poll posts no make. The null test must come first, as the comparison reads
         // through previous.
         if (!previous || previous[object.offset] == current[object.offset])
            continue;
         buildEvent(device, object, current[object.offset], previous[object.offset], unusedHat, shared, characters,
                    built);
      }
      else if (object.isPov())
      {
         const U32 now = readValue(current, object.offset, 4);
         if (!previous)
            continue;
         const U32 before = readValue(previous, object.offset, 4);
         // Only the low 16 bits hold the position, so a difference in the upper half alone is
         // ignored.
         if ((now & 0xFFFF) == (before & 0xFFFF))
            continue;
         buildEvent(device, object, now, before, unusedHat, shared, characters, built);
      }
      else
      {
         const U32 now = readValue(current, object.offset, 4);
         // Axes are not compared with the previous poll, so an axis at rest still posts its value
         // each time. Unknown objects come here as well and build no events.
         buildEvent(device, object, now, now, unusedHat, shared, characters, built);
      }
      sink.onEvents(built);
   }
}

S32 findObjectByOffset(const ObjectLayout* objects, U32 count, U32 offset)
{
   if (count == 0)
      return -1;
   for (U32 i = 0; i < count; i++)
      if (objects[i].offset == offset)
         return S32(i);
   // With no match the record falls to slot 0, so a caller sees a negative index only for a device
   // without objects.
   return 0;
}

void syncKeyboardState(const DeviceIdentity& device, const ObjectLayout* objects, U32 count, const U8* state,
                       U32 stateSize, SharedState& shared, const WinKeys::CharacterTable& characters, EventSink& sink)
{
   BuiltEvents built;
   for (U32 i = 0; i < count; i++)
   {
      const ObjectLayout& object = objects[i];
      // The offset check keeps the read below inside the state image.
      if (object.kind != ObjectKind::Key || object.offset >= stateSize)
         continue;
      const U32 scanCode = WinKeys::scanCodeFromKey(object.eventInstance);
      const bool down = (state[object.offset] & PressedBit) != 0;
      const bool known = scanCode < 256 && shared.keyState[scanCode] != 0;
      // Only differences are posted: a key released while the device was not held is still 1 in
      // the table but up in the state, and gets the break that was missed.
      if (down == known)
         continue;
      U32 unusedHat = 0;
      // For a keyboard, buildEvent also writes the new state into the key table, so a second sync
      // with the same image posts nothing.
      buildEvent(device, object, down ? PressedBit : 0, known ? PressedBit : 0, unusedHat, shared, characters, built);
      sink.onEvents(built);
   }
}
} // namespace WinDInput
