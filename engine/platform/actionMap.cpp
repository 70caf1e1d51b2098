// Action maps: binding texts, event handling, the break table, the console
// methods and the input-map writer.
#include "platform/actionMap.h"

#include <cctype>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/scriptNames.h"
#include "console/stringStack.h"
#include "core/fileStream.h"
#include "core/stringTable.h"
#include "platform/platform.h"

IMPLEMENT_CONOBJECT(ActionMap);

// Shared by all maps: a release must find what its press started, even when the map that handled
// the press has been popped or rebound since.
std::vector<ActionMap::BreakEntry> ActionMap::smBreakTable;

namespace
{
/// Names standing for single characters in binding texts.
struct SpecialCharName
{
   const char* name;
   U8 character;
};

// Used in both directions: createEventDescriptor turns a name into its character, getKeyString
// turns the character back into the name. A blank needs a name because the first blank in a
// binding text separates modifiers from key.
const SpecialCharName SpecialCharNames[] = {
   {"space", 32},  {"doublequote", 34}, {"apostrophe", 39}, {"comma", 44},  {"minus", 45}, {"period", 46},
   {"backslash", 92}, {"grave", 96},    {"super2", 178},    {"super3", 179}, {"acute", 180},
};

/// Modifier prefixes by normalised mask.
struct ModifierName
{
   U32 mask;
   const char* prefix;
};

// Each prefix ends in a blank so that a key name can follow directly. Combined masks are the sum
// of their pairs: 0x03 and 0x0C give 0x0F, "shift-ctrl ".
const ModifierName ModifierNames[] = {
   {0x03, "shift "},    {0x0C, "ctrl "},     {0x0F, "shift-ctrl "}, {0x30, "alt "},
   {0x33, "shift-alt "}, {0x3C, "ctrl-alt "}, {0x3F, "shift-ctrl-alt "}, {0xC0, "opt "},
   {0xC3, "shift-opt "}, {0xCC, "ctrl-opt "}, {0xCF, "shift-ctrl-opt "},
};

/// Any bit of a left/right pair sets both.
U32 normalizeModifiers(U32 m)
{
   // Events may carry just one side of a pair while bindings hold both. A mask of 0x01 becomes
   // 0x03 here, so a "shift" binding answers to either shift key.
   U32 out = 0;
   for (U32 pair : {U32(ModShift), U32(ModCtrl), U32(ModAlt), U32(ModOpt)})
      if (m & pair)
         out |= pair;
   return out;
}

/// The characters a one-character key text may be.
bool isBindableCharacter(U8 c) { return (c >= 33 && c <= 126) || c == 145 || c == 146 || c >= 160; }

/// A name the script scanner reads back as one name.
bool isIdentifier(const char* text) { return ScriptNames::isName(text); }

/// Appends to a fixed line; false once the line would not fit.
class LineBuilder
{
public:
   // The line is terminated at once, so it is a valid empty string even if the first add fails.
   explicit LineBuilder(char* line) : mLine(line) { mLine[0] = 0; }
   bool add(const char* text)
   {
      const U32 n = U32(dStrlen(text));
      // The failure sticks: once a piece does not fit, later and shorter ones are refused too, so
      // the line never has a gap in the middle. The comparison leaves room for the NUL.
      if (!mOk || mLength + n >= ActionMap::LineSize)
         return mOk = false;
      dMemcpy(mLine + mLength, text, n + 1);
      mLength += n;
      return true;
   }
   /// ", " and the text in double quotes, with its escapes when escaped.
   bool addQuoted(const char* text, bool escaped)
   {
      // Reserves four output bytes per input byte, the length of an escape such as \x1b, plus the
      // NUL.
      std::vector<char> expanded(dStrlen(text) * 4 + 1);
      if (escaped)
         expandEscapeString(expanded.data(), text, U32(expanded.size()));
      else
         dStrcpyBounded(expanded.data(), U32(expanded.size()), text);
      return add(", \"") && add(expanded.data()) && add("\"");
   }
   bool ok() const { return mOk; }

private:
   char* mLine;
   U32 mLength = 0;
   bool mOk = true;
};

const char* formatValue(F32 value)
{
   // One buffer serves all calls, so the text must be used or copied before the next call.
   static char text[32];
   dSprintf(text, sizeof(text), "%g", F64(value));
   return text;
}

SimSet* activeSet() { return Sim::getActiveActionMapSet(); }
} // namespace

bool ActionMap::onAdd()
{
   if (!Parent::onAdd())
      return false;
   if (SimGroup* group = Sim::getActionMapGroup())
      group->addObject(this);
   return true;
}

// ---- binding texts ---------------------------------------------------------------------------

bool ActionMap::getDeviceTypeAndInstance(const char* text, U32* type, U32* index)
{
   // The word is matched as a prefix, ignoring case, and what follows is read as the instance:
   // "joystick2" gives instance 2, "keyboard" gives 0. On failure type and index are left unset.
   static const struct
   {
      const char* word;
      U32 type;
   } devices[] = {{"keyboard", KeyboardDeviceType}, {"mouse", MouseDeviceType}, {"joystick", JoystickDeviceType}};
   if (!text)
      return false;
   for (const auto& d : devices)
   {
      const U32 len = U32(dStrlen(d.word));
      if (dStrncasecmp(text, d.word, len) != 0)
         continue;
      *type = d.type;
      // A negative number counts as instance 0, since the index is unsigned.
      const S32 n = text[len] ? dAtoi(text + len) : 0;
      *index = n < 0 ? 0 : U32(n);
      return true;
   }
   return false;
}

bool ActionMap::getDeviceName(U32 type, U32 index, char out[16])
{
   switch (type)
   {
   case KeyboardDeviceType: dStrcpyBounded(out, 16, "keyboard"); return true;
   case MouseDeviceType: dSprintf(out, 16, "mouse%d", S32(index)); return true;
   case JoystickDeviceType: dSprintf(out, 16, "joystick%d", S32(index)); return true;
   default:
      Con::errorf("ActionMap::getDeviceName: unknown device type specified, %d (inst: %d)", S32(type), S32(index));
      return false;
   }
}

U8 ActionMap::parseModifiers(const char* text)
{
   char copy[256];
   // dStrtok writes into the text it splits, so it works on a copy.
   dStrcpyBounded(copy, sizeof(copy), text ? text : "");
   // Each word sets the whole left/right pair, so the result is already in the normalised form
   // that lookups compare. Unknown words are ignored, and "cmd" counts as alt.
   U8 modifiers = 0;
   for (char* word = dStrtok(copy, "-"); word; word = dStrtok(nullptr, "-"))
   {
      if (dStrcasecmp(word, "shift") == 0)
         modifiers |= ModShift;
      else if (dStrcasecmp(word, "ctrl") == 0)
         modifiers |= ModCtrl;
      else if (dStrcasecmp(word, "alt") == 0 || dStrcasecmp(word, "cmd") == 0)
         modifiers |= ModAlt;
      else if (dStrcasecmp(word, "opt") == 0)
         modifiers |= ModOpt;
   }
   return modifiers;
}

// Splits "ctrl a" at the first blank into modifiers and key, then tries the key as a single
// character, as a special character name and as an entry of KeyNameTable, in that order. out is
// written only on success.
bool ActionMap::createEventDescriptor(const char* text, EventDescriptor* out)
{
   // 255 characters plus the NUL just fill the copy below; a longer text is refused so that it is
   // not matched in a cut form.
   if (!text || dStrlen(text) > 255)
      return false;
   char copy[256];
   dStrcpyBounded(copy, sizeof(copy), text);
   EventDescriptor d;
   char* key = copy;
   if (char* blank = dStrchr(copy, ' '))
   {
      *blank = 0;
      key = blank + 1;
      d.modifiers = parseModifiers(copy);
   }

   // One-character keys are settled in this block: they either give a key code or fail, and never
   // reach the name tables.
   if (key[0] && !key[1])
   {
      const U8 c = U8(key[0]);
      if (!isBindableCharacter(c))
         return false;
      const U16 k = Input::getKeyCode(c);
      d.eventType = ObjectKey;
      // A code below KEY_0 means the character lookup gave no usable key. Letters and digits then
      // go by their place in the alphabet or among the digits: 'q' and 'Q' both give KEY_A + 16.
      if (k >= KEY_0)
         d.keyCode = k;
      else if (std::isalpha(c))
         d.keyCode = U16(KEY_A + (std::tolower(c) - 'a'));
      else if (std::isdigit(c))
         d.keyCode = U16(KEY_0 + (c - '0'));
      else
         return false;
      *out = d;
      return true;
   }

   for (const SpecialCharName& special : SpecialCharNames)
      if (dStrcasecmp(key, special.name) == 0)
      {
         const U16 k = Input::getKeyCode(special.character);
         if (k >= KEY_0)
         {
            d.eventType = ObjectKey;
            d.keyCode = k;
            *out = d;
            return true;
         }
         // The name was known but its character has no usable key code, so the text still gets its
         // chance in KeyNameTable.
         break;
      }

   for (const KeyNameEntry* e = KeyNameTable; e->name; ++e)
      if (dStrcasecmp(key, e->name) == 0)
      {
         // The table supplies the event type as well, so names found here need not stand for keys.
         d.eventType = U8(e->eventType);
         d.keyCode = e->code;
         *out = d;
         return true;
      }
   return false;
}

// The reverse of the key part of createEventDescriptor. out needs room for 32 bytes. The character
// of the key is tried first, then the plain letter and digit ranges, then KeyNameTable.
bool ActionMap::getKeyString(U32 keyCode, char* out)
{
   const U16 c = Input::getAscii(U16(keyCode), 0);
   if (c != 0 && c < 256 && isBindableCharacter(U8(c)))
   {
      // Named characters must be caught before the plain copy below: a comma comes out as "comma",
      // a word createEventDescriptor accepts.
      for (const SpecialCharName& special : SpecialCharNames)
         if (special.character == c)
         {
            dStrcpyBounded(out, 32, special.name);
            return true;
         }
      out[0] = char(c);
      out[1] = 0;
      return true;
   }
   if (keyCode >= KEY_A && keyCode <= KEY_Z)
   {
      // This offset and the one for digits below rest on the numeric values of KEY_A and KEY_0;
      // renumbering the key codes would make both produce wrong characters.
      out[0] = char(keyCode + 64);
      out[1] = 0;
      return true;
   }
   if (keyCode >= KEY_0 && keyCode < KEY_A)
   {
      out[0] = char(keyCode + 25);
      out[1] = 0;
      return true;
   }
   // When several names share a code, the first in the table is the one written.
   for (const KeyNameEntry* e = KeyNameTable; e->name; ++e)
      if (e->code == keyCode)
      {
         dStrcpyBounded(out, 32, e->name);
         return true;
      }
   Con::errorf("ActionMap::getKeyString: no string for action %d", S32(keyCode));
   return false;
}

// Answers the prefix with its trailing blank, or an empty text for no modifiers and for
// combinations that have no entry.
const char* ActionMap::getModifierString(U32 modifiers)
{
   const U32 mask = normalizeModifiers(modifiers);
   for (const ModifierName& m : ModifierNames)
      if (m.mask == mask)
         return m.prefix;
   return "";
}

// Joins prefix and key into the form createEventDescriptor reads, such as "shift-ctrl a". A key
// without a text gives an empty string.
const char* ActionMap::buildEventString(const EventDescriptor& descriptor)
{
   char key[32];
   if (!getKeyString(descriptor.keyCode, key))
      return "";
   char* buffer = Con::getReturnBuffer(64);
   dSprintf(buffer, 64, "%s%s", getModifierString(descriptor.modifiers), key);
   return buffer;
}

// ---- building ------------------------------------------------------------------------------------

const ActionMap::DeviceBindings* ActionMap::findDevice(U32 type, U32 index) const
{
   for (const DeviceBindings& d : mDeviceMaps)
      if (d.deviceType == type && d.deviceIndex == index)
         return &d;
   return nullptr;
}

ActionMap::DeviceBindings& ActionMap::getOrCreateDevice(U32 type, U32 index)
{
   // The cast only lifts the const that findDevice adds; this method itself runs on a non-const
   // map.
   if (const DeviceBindings* d = findDevice(type, index))
      return const_cast<DeviceBindings&>(*d);
   mDeviceMaps.push_back(DeviceBindings{type, index, {}});
   return mDeviceMaps.back();
}

// Keeps one binding per modifier and key pair, so binding a key again reuses its place in the
// list. The mask is compared as given and must be normalised, which parseModifiers ensures. Do not
// hold the reference across another add, which may move the bindings.
ActionMap::Binding& ActionMap::getOrCreateBinding(DeviceBindings& device, U32 modifiers, U32 keyCode)
{
   for (Binding& b : device.bindings)
      if (b.modifiers == modifiers && b.keyCode == keyCode)
         return b;
   Binding b;
   b.modifiers = modifiers;
   b.keyCode = keyCode;
   device.bindings.push_back(b);
   return device.bindings.back();
}

// Takes device, action, then optionally flag letters with their values, and last the function
// name. For mouse0, xaxis, "SD", "-0.1 0.1", 2, look the zone is read from index 3 and the scale
// from index 4, which leaves next at 5 and one argument, the function.
bool ActionMap::processBind(S32 argc, const char** argv)
{
   if (argc < 3)
      return false;
   U32 type, index;
   if (!getDeviceTypeAndInstance(argv[0], &type, &index))
   {
      Con::printf("processBind: unknown device: %s", argv[0]);
      return false;
   }
   EventDescriptor descriptor;
   if (!createEventDescriptor(argv[1], &descriptor))
   {
      Con::printf("Could not create a description for binding: %s", argv[1]);
      return false;
   }
   U32 flags = 0;
   F32 low = 0.0f, high = 0.0f, scale = 1.0f;
   S32 next = 2;
   if (argc > 3)
   {
      // The order and case of the letters do not matter and unknown ones are skipped. The values,
      // however, are always read as dead zone first, scale second.
      for (const char* p = argv[2]; *p; ++p)
         switch (std::toupper(U8(*p)))
         {
         case 'D': flags |= DeadZone; break;
         case 'I': flags |= Inverted; break;
         case 'R': flags |= Ranged; break;
         case 'S': flags |= Scaled; break;
         default: break;
         }
      next = 3;
      if ((flags & DeadZone) && next < argc)
      {
         dSscanf(argv[next], "%g %g", &low, &high);
         ++next;
      }
      if ((flags & Scaled) && next < argc)
      {
         scale = dAtof(argv[next]);
         ++next;
      }
      // Exactly the function name must remain. A missing or surplus value would otherwise shift
      // the arguments and bind the wrong text.
      if (argc - next != 1)
      {
         Con::printf("Improperly specified bind for key: %s", argv[2]);
         return false;
      }
   }
   // The binding is looked up only after all arguments have passed, so a failed call leaves an
   // existing binding as it was.
   Binding& b = getOrCreateBinding(getOrCreateDevice(type, index), descriptor.modifiers, descriptor.keyCode);
   b.flags = flags;
   b.deadZoneLow = low;
   b.deadZoneHigh = high;
   b.scale = scale;
   b.functionName = StringTable::insert(argv[argc - 1], false);
   // The key may have held a bindCmd before; its commands must not outlive the change to a
   // function.
   b.makeCommand[0] = b.breakCommand[0] = 0;
   return true;
}

bool ActionMap::processBindCmd(const char* device, const char* action, const char* makeCommand,
                               const char* breakCommand)
{
   U32 type, index;
   if (!getDeviceTypeAndInstance(device, &type, &index))
   {
      Con::printf("processBindCmd: unknown device: %s", device);
      return false;
   }
   EventDescriptor descriptor;
   if (!createEventDescriptor(action, &descriptor))
   {
      Con::printf("Could not create a description for binding: %s", action);
      return false;
   }
   Binding& b = getOrCreateBinding(getOrCreateDevice(type, index), descriptor.modifiers, descriptor.keyCode);
   // Replaces the flags outright, so dead zone, scale and inversion of an earlier bind on this key
   // no longer apply.
   b.flags = BindCommand;
   b.deadZoneLow = b.deadZoneHigh = 0.0f;
   b.scale = 1.0f;
   b.functionName = nullptr;
   for (auto [text, slot] : {std::pair{makeCommand, b.makeCommand}, std::pair{breakCommand, b.breakCommand}})
   {
      const char* command = text ? text : "";
      // The NUL has to fit too, so the longest command is CommandSize - 1 bytes. A longer one
      // fails the call instead of being stored cut short, which could run as a different
      // statement.
      if (dStrlen(command) >= CommandSize)
      {
         Con::errorf("ActionMap::processBindCmd: '%s' exceeds the command buffer length (%d)", command,
                     S32(CommandSize));
         return false;
      }
      dStrcpyBounded(slot, CommandSize, command);
   }
   return true;
}

bool ActionMap::processUnbind(const char* device, const char* action)
{
   U32 type, index;
   EventDescriptor descriptor;
   if (!getDeviceTypeAndInstance(device, &type, &index) || !createEventDescriptor(action, &descriptor))
      return false;
   const U32 modifiers = normalizeModifiers(descriptor.modifiers);
   for (DeviceBindings& d : mDeviceMaps)
      if (d.deviceType == type && d.deviceIndex == index)
         for (size_t i = 0; i < d.bindings.size(); ++i)
            if (d.bindings[i].modifiers == modifiers && d.bindings[i].keyCode == descriptor.keyCode)
            {
               d.bindings.erase(d.bindings.begin() + S64(i));
               // Stopping here is enough because a modifier and key pair occurs once per device,
               // and the erase has shifted the indices the loop runs on.
               return true;
            }
   return false;
}

// Looks for the exact modifiers, without the fallback that events get. The pointer leads into the
// map's own list, so use it before bindings are added or removed.
const ActionMap::Binding* ActionMap::findBinding(const char* device, const char* action) const
{
   U32 type, index;
   EventDescriptor descriptor;
   if (!getDeviceTypeAndInstance(device, &type, &index) || !createEventDescriptor(action, &descriptor))
      return nullptr;
   const DeviceBindings* d = findDevice(type, index);
   if (!d)
      return nullptr;
   const U32 modifiers = normalizeModifiers(descriptor.modifiers);
   for (const Binding& b : d->bindings)
      if (b.modifiers == modifiers && b.keyCode == descriptor.keyCode)
         return &b;
   return nullptr;
}

// Builds a flat tab-separated list of device and event pairs: a function on two keys gives
// keyboard, "ctrl a", keyboard, "b". Command bindings are passed over, as they have no function
// name.
const char* ActionMap::getBinding(const char* functionName) const
{
   constexpr U32 size = 1024;
   char* buffer = Con::getReturnBuffer(size);
   buffer[0] = 0;
   U32 length = 0;
   for (const DeviceBindings& d : mDeviceMaps)
      for (const Binding& b : d.bindings)
      {
         if ((b.flags & BindCommand) || !b.functionName || dStrcasecmp(b.functionName, functionName) != 0)
            continue;
         char device[16], key[32], entry[96];
         if (!getDeviceName(d.deviceType, d.deviceIndex, device) || !getKeyString(b.keyCode, key))
            continue;
         // The leading tab is part of the entry, so the length check below covers it as well.
         const S32 n = dSprintf(entry, sizeof(entry), "%s%s\t%s%s", length ? "\t" : "", device,
                                getModifierString(b.modifiers), key);
         // An entry that does not fit is left out whole, so the list never ends in half a pair; a
         // shorter one after it may still be added.
         if (n < 0 || length + U32(n) >= size)
            continue;
         dMemcpy(buffer + length, entry, U32(n) + 1);
         length += U32(n);
      }
   return buffer;
}

// ---- handling events ---------------------------------------------------------------------------

const ActionMap::Binding* ActionMap::findEventBinding(U32 type, U32 index, U32 modifiers, U32 code) const
{
   const DeviceBindings* d = findDevice(type, index);
   if (!d)
      return nullptr;
   const U32 mods = normalizeModifiers(modifiers);
   for (const Binding& b : d->bindings)
   {
      if (b.modifiers != mods)
         continue;
      // KEY_ANYKEY takes codes 33 to 126. The first match in the list wins, so an any-key binding
      // made before a specific key hides that key.
      if (b.keyCode == KEY_ANYKEY && code >= 33 && code <= 126)
         return &b;
      if (b.keyCode == code)
         return &b;
   }
   return nullptr;
}

const ActionMap::Binding* ActionMap::findWithFallback(const InputEvent* event, U32 code) const
{
   const Binding* b = findEventBinding(event->deviceType, event->deviceIndex, event->modifiers, code);
   // Without a binding for the held modifiers the plain key is used, so holding ctrl does not
   // silence a key bound alone. An exact match goes first.
   if (!b && event->modifiers)
      b = findEventBinding(event->deviceType, event->deviceIndex, 0, code);
   return b;
}

F32 ActionMap::pressValue(F32 v, U32 flags, F32 low, F32 high, F32 scale)
{
   if (flags & Ranged)
   {
      // Maps 0..1 onto -1..1, so 0.25 becomes -0.5. Inversion then flips the sign, while without
      // Ranged it mirrors within 0..1 and 0.25 becomes 0.75.
      v = 2.0f * v - 1.0f;
      if (flags & Inverted)
         v = -v;
   }
   else if (flags & Inverted)
      v = 1.0f - v;
   if (flags & Scaled)
      v *= scale;
   // Tested after scaling, so the bounds are in scaled units: with scale 2 and a zone of -0.1 to
   // 0.1, an input of 0.04 becomes 0.08 and then 0. Both bounds belong to the zone.
   if ((flags & DeadZone) && v >= low && v <= high)
      v = 0.0f;
   return v;
}

// A release goes through the same shaping as a press, so its value need not be 0: with Ranged, 0
// is passed on as -1. Callers hand in an entry that is no longer in the table, because the script
// may change the table.
void ActionMap::runBreak(const BreakEntry& entry, F32 value)
{
   const F32 v = pressValue(value, entry.flags, entry.deadZoneLow, entry.deadZoneHigh, entry.scale);
   if (entry.functionName)
   {
      if (*entry.functionName)
         Con::executef(2, entry.functionName, formatValue(v));
   }
   else if (entry.breakCommand[0])
      Con::evaluate(entry.breakCommand);
}

// A press runs its binding and records in smBreakTable what the release shall run. A move only
// runs its function. A release consults the table and not this map's bindings. The answer is true
// when the event was consumed, and false is answered only where no script has run.
bool ActionMap::processAction(const InputEvent* event)
{
   if (event->action == ActionMake)
   {
      const Binding* b = findWithFallback(event, event->objectCode);
      if (!b)
         return false;
      const F32 v = pressValue(event->value, b->flags, b->deadZoneLow, b->deadZoneHigh, b->scale);
      // Copy first: the script may rebind and move the binding.
      const Binding binding = *b;
      if (binding.flags & BindCommand)
      {
         if (binding.makeCommand[0])
            Con::evaluate(binding.makeCommand);
      }
      else if (binding.functionName && *binding.functionName)
         Con::executef(2, binding.functionName, formatValue(v));

      // Searched only after the script has run, since the script may have changed the table.
      // Modifiers are not compared, so a release is still matched when shift was let go first. A
      // repeated press overwrites its entry, which keeps one entry per key.
      BreakEntry* entry = nullptr;
      for (BreakEntry& e : smBreakTable)
         if (e.deviceType == event->deviceType && e.deviceIndex == event->deviceIndex &&
             e.objectCode == event->objectCode)
         {
            entry = &e;
            break;
         }
      if (!entry)
      {
         smBreakTable.push_back(BreakEntry{event->deviceType, event->deviceIndex, event->objectCode, nullptr, "", 0,
                                           0.0f, 0.0f, 1.0f});
         entry = &smBreakTable.back();
      }
      // A null name is what makes runBreak use breakCommand instead.
      entry->functionName = (binding.flags & BindCommand) ? nullptr : binding.functionName;
      dStrcpyBounded(entry->breakCommand, CommandSize, binding.breakCommand);
      entry->flags = binding.flags;
      entry->deadZoneLow = binding.deadZoneLow;
      entry->deadZoneHigh = binding.deadZoneHigh;
      entry->scale = binding.scale;
      return true;
   }
   if (event->action == ActionMove)
   {
      // Moves are matched by object type, whereas presses use the object code.
      const Binding* b = findWithFallback(event, event->objectType);
      if (!b)
         return false;
      // A binding without a function still consumes the move, so maps further down do not see it.
      if (!b->functionName || !*b->functionName)
         return true;
      // Moves are centred on 0 and do not go through pressValue: inversion only changes the sign,
      // so 0.25 becomes -0.25, and Ranged has no effect.
      F32 v = event->value;
      if (b->flags & Inverted)
         v = -v;
      if (b->flags & Scaled)
         v *= b->scale;
      // Mouse moves ignore the dead zone.
      if (event->deviceType != MouseDeviceType && (b->flags & DeadZone) && v >= b->deadZoneLow &&
          v <= b->deadZoneHigh)
         v = 0.0f;
      // The last use of b: the script may rebind and leave the pointer stale.
      Con::executef(2, b->functionName, formatValue(v));
      return true;
   }
   if (event->action == ActionBreak)
   {
      for (size_t i = 0; i < smBreakTable.size(); ++i)
      {
         const BreakEntry& e = smBreakTable[i];
         if (e.deviceType != event->deviceType || e.deviceIndex != event->deviceIndex ||
             e.objectCode != event->objectCode)
            continue;
         // Copied and erased before the script runs, because e refers into the table and the
         // script may change it. The release is thereby handled once.
         const BreakEntry entry = e;
         smBreakTable.erase(smBreakTable.begin() + S64(i));
         runBreak(entry, event->value);
         return true;
      }
      // No press was recorded for this key, so the release is left to other handlers.
      return false;
   }
   return false;
}

void ActionMap::clearBreakTable()
{
   // The entries are taken out first: scripts run below may add to the shared table without
   // disturbing this loop, and a later release of these keys does not run the break a second time.
   std::vector<BreakEntry> entries;
   entries.swap(smBreakTable);
   for (const BreakEntry& e : entries)
      runBreak(e, 0.0f);
}

bool ActionMap::handleEventGlobal(const InputEvent* event)
{
   SimSet* set = activeSet();
   if (!set || set->empty())
      return false;
   // The set's first member acts as the global map. An object of another type there makes the cast
   // null, and the event is not consumed.
   ActionMap* global = dynamic_cast<ActionMap*>(set->first());
   return global && global->processAction(event);
}

bool ActionMap::handleEvent(const InputEvent* event)
{
   SimSet* set = activeSet();
   if (!set)
      return false;
   // Goes from the last member down to index 1, leaving out the global map at 0. The signed
   // counter lets an empty set start at -1 and skip the loop. A map that answers false has run no
   // script, so the set has not changed when the next one is asked.
   for (S32 i = S32(set->size()) - 1; i >= 1; --i)
   {
      ActionMap* map = dynamic_cast<ActionMap*>(set->at(U32(i)));
      if (map && map->processAction(event))
         return true;
   }
   return false;
}

// ---- the writer ------------------------------------------------------------------------------------

bool ActionMap::buildBindingLine(const DeviceBindings& device, const Binding& b, bool escaped, char* line) const
{
   char deviceName[16], key[32];
   if (!getDeviceName(device.deviceType, device.deviceIndex, deviceName) || !getKeyString(b.keyCode, key))
      return false;
   // Produces a call that processBind or processBindCmd can read back, such as m.bind(keyboard,
   // "ctrl a", SD, "-0.1 0.1", 2, "go"); for a scaled binding with a dead zone. The results of add
   // need no check here, since the builder remembers a failure until ok is asked.
   const bool command = (b.flags & BindCommand) != 0;
   LineBuilder out(line);
   out.add(getName());
   out.add(command ? ".bindCmd(" : ".bind(");
   out.add(deviceName);
   out.add(", \"");
   out.add(getModifierString(b.modifiers));
   out.add(key);
   out.add("\"");
   if (b.flags & (Ranged | Scaled | DeadZone | Inverted))
   {
      out.add(", ");
      const struct
      {
         U32 flag;
         const char* letter;
      } letters[] = {{Scaled, "S"}, {Ranged, "R"}, {DeadZone, "D"}, {Inverted, "I"}};
      for (const auto& l : letters)
         if (b.flags & l.flag)
            out.add(l.letter);
   }
   // The zone must be written before the scale, the order in which processBind reads them.
   if (b.flags & DeadZone)
   {
      char zone[64];
      dSprintf(zone, sizeof(zone), ", \"%g %g\"", F64(b.deadZoneLow), F64(b.deadZoneHigh));
      out.add(zone);
   }
   if (b.flags & Scaled)
   {
      out.add(", ");
      out.add(formatValue(b.scale));
   }
   // Commands and function names are written as quoted strings, so any text
   // (a "Foo::bar" name, a keyword, a quote) reads back as it was.
   if (command)
   {
      out.addQuoted(b.makeCommand, escaped);
      out.addQuoted(b.breakCommand, escaped);
   }
   else
      out.addQuoted(b.functionName ? b.functionName : "", escaped);
   out.add(");");
   // An overlong line is reported and answered with false; the callers leave it out and go on with
   // the next binding.
   if (!out.ok())
      Con::errorf("ActionMap::save: the binding of %s does not fit in a line of %d characters", key, S32(LineSize));
   return out.ok();
}

static bool writeText(Stream& stream, const char* text)
{
   return stream.write(U32(dStrlen(text)), text) && stream.write(U32(1), "\n");
}

bool ActionMap::save(const char* fileName, bool append)
{
   char line[LineSize];
   // Without a file name the bindings go to the console, unescaped, with no header and no check of
   // the name.
   if (!fileName)
   {
      for (const DeviceBindings& d : mDeviceMaps)
         for (const Binding& b : d.bindings)
            if (buildBindingLine(d, b, false, line))
               Con::printf("%s", line);
      return true;
   }
   // The name is written bare into the script lines, so one that is no identifier would make the
   // whole file unreadable to the script scanner.
   if (!isIdentifier(getName()))
   {
      Con::errorf("ActionMap::save: the map's name '%s' is not an identifier; nothing is written",
                  getName() ? getName() : "");
      return false;
   }
   // The header names the map twice; a name that cannot fit would leave a cut, broken line.
   const S32 headerLength = dSprintf(line, sizeof(line), "if (isObject(%s)) %s.delete();", getName(), getName());
   // Checked before the file is opened, so a refused name does not cost an existing file its
   // contents.
   if (headerLength < 0 || U32(headerLength) >= sizeof(line))
   {
      Con::errorf("ActionMap::save: the map's name is longer than a line allows; nothing is written");
      return false;
   }
   char path[1024];
   // If the script path cannot be expanded, the name is used as given.
   if (!Con::expandScriptFilename(path, sizeof(path), fileName))
      dStrcpyBounded(path, sizeof(path), fileName);
   FileStream stream;
   if (!stream.open(path, append ? File::FileWriteAppend : File::FileWrite))
   {
      Con::errorf("Unable to open file '%s' for writing.", path);
      return false;
   }
   if (!append)
      writeText(stream, "// Halcyne Input Map File");
   writeText(stream, line); // the header line built above
   // Reuses the line buffer, so the header must have been written by now. This text is shorter and
   // holds the name once, so it fits wherever the header did.
   dSprintf(line, sizeof(line), "new ActionMap(%s);", getName());
   writeText(stream, line);
   // Bindings follow the creation of the map because each line is a call on it. One that cannot be
   // expressed is left out and the rest are still written.
   for (const DeviceBindings& d : mDeviceMaps)
      for (const Binding& b : d.bindings)
         if (buildBindingLine(d, b, true, line))
            writeText(stream, line);
   stream.close();
   return true;
}

// ---- console methods ---------------------------------------------------------------------------------

ConsoleMethod(ActionMap, bind, void, 5, 10, "") { object->processBind(argc - 2, argv + 2); }
ConsoleMethod(ActionMap, bindCmd, void, 6, 6, "") { object->processBindCmd(argv[2], argv[3], argv[4], argv[5]); }
ConsoleMethod(ActionMap, unbind, void, 4, 4, "") { object->processUnbind(argv[2], argv[3]); }

ConsoleMethod(ActionMap, save, void, 2, 4, "")
{
   const char* fileName = argc > 2 ? argv[2] : nullptr;
   const bool append = argc > 3 && dAtob(argv[3]);
   object->save(fileName, append);
}

ConsoleMethod(ActionMap, push, void, 2, 2, "")
{
   if (SimSet* set = activeSet())
      set->pushObject(object);
}

ConsoleMethod(ActionMap, pop, void, 2, 2, "")
{
   // Keys held at this moment keep their break entries, so their releases still run after the map
   // is gone.
   if (SimSet* set = activeSet())
      set->removeObject(object);
}

ConsoleMethod(ActionMap, clearAndPop, void, 2, 2, "")
{
   // The table is shared, so this releases the held keys of all maps, not just this one. It runs
   // before the map leaves the set, so the break scripts still find it active.
   ActionMap::clearBreakTable();
   if (SimSet* set = activeSet())
      set->removeObject(object);
}

ConsoleMethod(ActionMap, isActive, bool, 2, 2, "")
{
   SimSet* set = activeSet();
   return set && set->containsObject(object);
}

ConsoleMethod(ActionMap, getBinding, const char*, 3, 3, "") { return object->getBinding(argv[2]); }

ConsoleMethod(ActionMap, getCommand, const char*, 4, 4, "")
{
   const ActionMap::Binding* b = object->findBinding(argv[2], argv[3]);
   if (!b)
      return "";
   // Holds two commands of at most CommandSize - 1 bytes, the tab between them and the NUL.
   char* buffer = Con::getReturnBuffer(2 * ActionMap::CommandSize + 1);
   if (b->flags & ActionMap::BindCommand)
      dSprintf(buffer, 2 * ActionMap::CommandSize + 1, "%s\t%s", b->makeCommand, b->breakCommand);
   else
      return b->functionName ? b->functionName : "";
   return buffer;
}

/// The binding of (device, action) or none, with the error of a missing one.
static const ActionMap::Binding* requireBinding(ActionMap* map, const char** argv)
{
   const ActionMap::Binding* b = map->findBinding(argv[2], argv[3]);
   if (!b)
      Con::errorf("The input event specified by %s %s is not in this action map!", argv[2], argv[3]);
   return b;
}

ConsoleMethod(ActionMap, isInverted, bool, 4, 4, "")
{
   const ActionMap::Binding* b = requireBinding(object, argv);
   // A missing binding has printed its error by now and counts as not inverted.
   return b && (b->flags & ActionMap::Inverted);
}

ConsoleMethod(ActionMap, getScale, F32, 4, 4, "")
{
   const ActionMap::Binding* b = requireBinding(object, argv);
   // The neutral factor 1 stands for both a missing binding and one without a scale.
   return b && (b->flags & ActionMap::Scaled) ? b->scale : 1.0f;
}

ConsoleMethod(ActionMap, getDeadZone, const char*, 4, 4, "")
{
   const ActionMap::Binding* b = requireBinding(object, argv);
   if (!b)
      return "";
   // A binding without a dead zone answers "0 0", which a script can tell apart from the empty
   // text of a missing binding.
   if (!(b->flags & ActionMap::DeadZone))
      return "0 0";
   char* buffer = Con::getReturnBuffer(64);
   dSprintf(buffer, 64, "%g %g", F64(b->deadZoneLow), F64(b->deadZoneHigh));
   return buffer;
}
