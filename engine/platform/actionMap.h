// Action maps: input events bound to script.
//
// Concepts:
// - An ActionMap binds a key, button, POV direction or axis of one device,
//   with or without modifier keys, either to a script function called with
//   the event's value or to a pair of script commands run on press and on
//   release. Maps are simulation objects created from script and stacked in
//   the set "ActiveActionMapSet"; "GlobalActionMap" is always its first
//   member and sees every event first.
// - A binding is found by (device type, device index, modifiers, code);
//   modifiers compare in left/right pairs. A press that carries modifiers
//   and has no binding of its own falls back to the binding without them.
// - Releases go through one break table for the whole program, so that a
//   held key's release reaches the binding that took its press even when
//   that map was popped meanwhile.
// - A map writes itself out as an input-map script ("// Halcyne Input Map
//   File") that rebuilds it when executed. Names that are not identifiers are
//   never written into that script, and command texts are escaped.
// - Binding texts ("shift-ctrl x", "button0", "xaxis") are read and written
//   through the key-name table of platform/platformInput.h.
//
// Rules: main thread only.
#pragma once

#include <vector>

#include "platform/platformInput.h"
#include "sim/simBase.h"

class Stream;

class ActionMap : public SimObject
{
   typedef SimObject Parent;

public:
   enum BindingFlags : U32
   {
      Ranged = 0x01,
      Scaled = 0x02,
      DeadZone = 0x04,
      Inverted = 0x08,
      BindCommand = 0x10,
   };
   /// Room for a make or break command, terminator included.
   static constexpr U32 CommandSize = 64;
   /// Longest line of an input-map file, line end included.
   static constexpr U32 LineSize = 1024;

   struct Binding
   {
      U32 modifiers = 0;
      U32 keyCode = 0;
      U32 flags = 0;
      F32 deadZoneLow = 0.0f;
      F32 deadZoneHigh = 0.0f;
      F32 scale = 1.0f;
      StringTableEntry functionName = nullptr;
      char makeCommand[CommandSize] = "";
      char breakCommand[CommandSize] = "";
   };

   struct DeviceBindings
   {
      U32 deviceType = 0;
      U32 deviceIndex = 0;
      std::vector<Binding> bindings;
   };

   struct EventDescriptor
   {
      U8 modifiers = 0;
      U8 eventType = 0;
      U16 keyCode = 0;
   };

   bool onAdd() override;

   // ---- binding texts ----
   /// The modifier bits of "mod-mod" ("shift", "ctrl", "alt" or "cmd", "opt"; other words add nothing).
   static U8 parseModifiers(const char* text);
   /// Parses "mod-mod key"; false for a text the key tables do not know.
   static bool createEventDescriptor(const char* text, EventDescriptor* out);
   /// "keyboard", "mouseN", "joystickN"; false for another word.
   static bool getDeviceTypeAndInstance(const char* text, U32* type, U32* index);
   /// "keyboard", "mouse%d", "joystick%d" into out (at most 15 characters).
   static bool getDeviceName(U32 type, U32 index, char out[16]);
   /// The key's name into out (at least 32 bytes); false with an error when it has none.
   static bool getKeyString(U32 keyCode, char* out);
   static const char* getModifierString(U32 modifiers);
   /// Modifier prefix and key name in a console buffer; "" when the key has no name.
   static const char* buildEventString(const EventDescriptor& descriptor);

   // ---- handling events ----
   /// True when one of this map's bindings (or the break table) used the event.
   bool processAction(const InputEvent* event);
   /// Offers the event to "GlobalActionMap" (the set's first member).
   static bool handleEventGlobal(const InputEvent* event);
   /// Offers the event to the other active maps, the last pushed first.
   static bool handleEvent(const InputEvent* event);
   /// Runs every break entry as a release with value 0 and empties the table.
   static void clearBreakTable();

   // ---- building ----
   /// argv: device, action, [flags, [dead zone], [scale]], function name.
   bool processBind(S32 argc, const char** argv);
   bool processBindCmd(const char* device, const char* action, const char* makeCommand, const char* breakCommand);
   bool processUnbind(const char* device, const char* action);
   /// The binding of a device and action text, or none.
   const Binding* findBinding(const char* device, const char* action) const;
   /// Every function binding of that function as "device\tkey" texts joined by tabs.
   const char* getBinding(const char* functionName) const;

   /// Writes the map as an input-map script to a file (false when it cannot
   /// be opened or the map has no identifier name), or prints its binding
   /// lines to the console when fileName is none.
   bool save(const char* fileName, bool append);

   DECLARE_CONOBJECT(ActionMap);

private:
   struct BreakEntry
   {
      U32 deviceType;
      U32 deviceIndex;
      U32 objectCode;
      StringTableEntry functionName;
      char breakCommand[CommandSize];
      U32 flags;
      F32 deadZoneLow;
      F32 deadZoneHigh;
      F32 scale;
   };

   DeviceBindings& getOrCreateDevice(U32 type, U32 index);
   Binding& getOrCreateBinding(DeviceBindings& device, U32 modifiers, U32 keyCode);
   const DeviceBindings* findDevice(U32 type, U32 index) const;
   const Binding* findEventBinding(U32 type, U32 index, U32 modifiers, U32 code) const;
   const Binding* findWithFallback(const InputEvent* event, U32 code) const;
   /// The binding's script line, or false when it cannot be written.
   bool buildBindingLine(const DeviceBindings& device, const Binding& binding, bool escaped, char* line) const;

   static F32 pressValue(F32 value, U32 flags, F32 low, F32 high, F32 scale);
   static void runBreak(const BreakEntry& entry, F32 value);
   static std::vector<BreakEntry> smBreakTable;

   std::vector<DeviceBindings> mDeviceMaps;
};
