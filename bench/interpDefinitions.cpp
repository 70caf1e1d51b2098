/*
 * Builds the same set of definitions twice as plain text, once in engine script and once in Lua,
 * so that a benchmark can time both languages on equal work. makeDefinitionsProgram loops over
 * index numbers and hands both output strings to addDataBlock and addScreen, which append matching
 * pieces through the printf-style add. Names and field values are computed from the index alone,
 * so the two texts agree without sharing any state. The Lua text calls two functions, datablock
 * and control, that the set-up text defines, so the set-up has to run first. The reset texts clear
 * what a run defined before the next one.
 */
#include "interpDefinitions.h"

#include <cstdarg>
#include <cstdio>

namespace
{
// Names carry the index, so this count also bounds their length: the parent buffers in
// addDataBlock hold 32 characters, and the longest text put there, " : BenchShape994", takes 16
// and its terminator.
constexpr int DataBlockCount = 1000;
/// Screens of ten controls each (the screen and nine inside it).
constexpr int ScreenCount = 20;

// addDataBlock picks from these two arrays with i % 5 and i % 4, so a change of length needs the
// matching modulus changed too.
const char* const Categories[] = {"Props", "Creatures", "Pickups", "Doors", "Scenery"};
const char* const CharacterTypes[] = {"crate", "barrel", "statue", "chest"};

/// Appends printf-style text.
void add(std::string& out, const char* format, ...)
{
   // Formatting takes two passes, one to measure and one to write. The first pass uses up its
   // argument list, hence the copy for the second. Arguments must not point into out, because the
   // resize may move its storage.
   va_list args;
   va_start(args, format);
   va_list again;
   va_copy(again, args);
   const int length = std::vsnprintf(nullptr, 0, format, args);
   va_end(args);
   const size_t at = out.size();
   // One extra character makes room for the terminator vsnprintf writes; the last resize cuts it
   // off again. Appending "abc" to 10 characters grows the string to 14, then trims it to 13.
   out.resize(at + size_t(length) + 1);
   std::vsnprintf(out.data() + at, size_t(length) + 1, format, again);
   va_end(again);
   out.resize(at + size_t(length));
}

/// Data block i in both languages: three of four are shapes (every tenth
/// copying an earlier one's fields), the rest explosions and debris.
void addDataBlock(int i, std::string& script, std::string& lua)
{
   if (i % 4 == 3)
   {
      // i = 3 gives the ExplosionData BenchBoom3 with lifetime 503 and sound fx/boom3; i = 7 gives
      // the DebrisData BenchDebris7 with lifetime 507 and sound fx/boom1.
      const char* className = i % 8 == 3 ? "ExplosionData" : "DebrisData";
      const char* prefix = i % 8 == 3 ? "BenchBoom" : "BenchDebris";
      add(script, "datablock %s(%s%d)\n{\n   category = \"Effects\";\n   lifetime = %d;\n   radius = 2.5;\n"
                  "   sound = \"fx/boom%d\";\n};\n\n",
          className, prefix, i, 500 + i, i % 6);
      add(lua, "datablock(\"%s\", \"%s%d\", nil, { category = \"Effects\", lifetime = %d, radius = 2.5, "
               "sound = \"fx/boom%d\" })\n",
          className, prefix, i, 500 + i, i % 6);
      return;
   }
   // The parent is always a shape defined earlier: i ends in 8, so i - 4 ends in 4, and an even
   // number never takes the effects branch above. BenchShape8 copies BenchShape4, which is no copy
   // itself.
   const bool copies = i % 10 == 8;
   char parentScript[32] = "";
   // Lua passes the parent by position, so a block without one still needs the word nil there,
   // while the script simply leaves the clause out.
   char parentLua[32] = "nil";
   if (copies)
   {
      std::snprintf(parentScript, sizeof(parentScript), " : BenchShape%d", i - 4);
      std::snprintf(parentLua, sizeof(parentLua), "\"BenchShape%d\"", i - 4);
   }
   const char* category = Categories[i % 5];
   const char* characterType = CharacterTypes[i % 4];
   // Halves and eighths are exact in binary and short in decimal, so %g prints them in full. For i
   // = 8 the mass is 8.5, the drag 0.375, maxEnergy 80 and cameraMaxDist 3.
   const double mass = (i % 50) + 0.5;
   const double drag = (i % 5) * 0.125;
   const int maxEnergy = 10 * (i % 10);
   const int cameraMaxDist = 3 + i % 4;
   const bool invincible = i % 7 == 0;
   const int level = i % 20;
   add(script,
       "datablock ShapeBaseData(BenchShape%d%s)\n{\n   category = \"%s\";\n   mass = %g;\n   drag = %g;\n"
       "   maxEnergy = %d;\n   cameraMaxDist = %d;\n   isInvincible = %s;\n   level = %d;\n"
       "   characterType = \"%s\";\n   tooltip = \"Prop %d\";\n   lootValue = %d;\n};\n\n",
       i, parentScript, category, mass, drag, maxEnergy, cameraMaxDist, invincible ? "true" : "false", level,
       characterType, i, 3 * i);
   // Takes the same values in the same order as the script text above; only the parent's form
   // differs. A field added to one format must be added to the other, or the two sides no longer
   // do equal work.
   add(lua,
       "datablock(\"ShapeBaseData\", \"BenchShape%d\", %s, { category = \"%s\", mass = %g, drag = %g, "
       "maxEnergy = %d, cameraMaxDist = %d, isInvincible = %s, level = %d, characterType = \"%s\", "
       "tooltip = \"Prop %d\", lootValue = %d })\n",
       i, parentLua, category, mass, drag, maxEnergy, cameraMaxDist, invincible ? "true" : "false", level,
       characterType, i, 3 * i);
}

/// Screen s: a full-window control holding buttons, a check box, a slider,
/// a scroll area with a panel of two buttons, and a pop-up menu.
void addScreen(int s, std::string& script, std::string& lua)
{
   add(script, "new GuiControl(BenchScreen%d)\n{\n   profile = BenchPanelProfile;\n   horizSizing = \"width\";\n"
               "   vertSizing = \"height\";\n   position = \"0 0\";\n   extent = \"640 480\";\n   visible = true;\n\n",
       s);
   // Ends with the children's table left open; the calls appended below become its entries. Lua
   // evaluates them before the enclosing control call, which then sets itself as each child's
   // parent.
   add(lua, "benchScreens[#benchScreens + 1] = control(\"GuiControl\", \"BenchScreen%d\", { profile = "
            "\"BenchPanelProfile\", horizSizing = \"width\", vertSizing = \"height\", position = { 0, 0 }, "
            "extent = { 640, 480 }, visible = true }, {\n",
       s);
   const char* const buttons[] = {"Ok", "Cancel", "Help"};
   // Buttons are 120 wide and start 140 apart, at 20, 160 and 300. The first one on screen 0 is
   // named BenchScreen0Ok and carries the command BenchScreen0.onOk();
   for (int b = 0; b < 3; b++)
   {
      add(script,
          "   new GuiButtonCtrl(BenchScreen%d%s)\n   {\n      profile = BenchPanelProfile;\n"
          "      position = \"%d 420\";\n      extent = \"120 30\";\n      text = \"%s\";\n"
          "      command = \"BenchScreen%d.on%s();\";\n   };\n",
          s, buttons[b], 20 + 140 * b, buttons[b], s, buttons[b]);
      add(lua,
          "   control(\"GuiButtonCtrl\", \"BenchScreen%d%s\", { profile = \"BenchPanelProfile\", position = { %d, "
          "420 }, extent = { 120, 30 }, text = \"%s\", command = \"BenchScreen%d.on%s();\" }, {}),\n",
          s, buttons[b], 20 + 140 * b, buttons[b], s, buttons[b]);
   }
   // The scroll area and the panel inside it stay open at the end of this text, so that the row
   // loop writes its buttons into the panel.
   add(script,
       "   new GuiCheckBoxCtrl()\n   {\n      profile = BenchPanelProfile;\n      position = \"20 40\";\n"
       "      extent = \"160 24\";\n      text = \"Subtitles\";\n      variable = \"$pref::subtitles%d\";\n   };\n"
       "   new GuiSliderCtrl()\n   {\n      profile = BenchPanelProfile;\n      position = \"20 80\";\n"
       "      extent = \"200 20\";\n      range = \"0 1\";\n      ticks = 10;\n      value = 0.5;\n"
       "      altCommand = \"$pref::volume%d = $ThisControl.getValue();\";\n   };\n"
       "   new GuiScrollCtrl()\n   {\n      profile = BenchPanelProfile;\n      position = \"300 40\";\n"
       "      extent = \"300 300\";\n      hScrollBar = \"alwaysOff\";\n      vScrollBar = \"dynamic\";\n\n"
       "      new GuiControl()\n      {\n         profile = BenchPanelProfile;\n         position = \"0 0\";\n"
       "         extent = \"280 600\";\n\n",
       s, s);
   add(lua,
       "   control(\"GuiCheckBoxCtrl\", nil, { profile = \"BenchPanelProfile\", position = { 20, 40 }, extent = { "
       "160, 24 }, text = \"Subtitles\", variable = \"pref_subtitles%d\" }, {}),\n"
       "   control(\"GuiSliderCtrl\", nil, { profile = \"BenchPanelProfile\", position = { 20, 80 }, extent = { "
       "200, 20 }, range = { 0, 1 }, ticks = 10, value = 0.5, altCommand = \"pref_volume%d = "
       "ThisControl:getValue()\" }, {}),\n"
       "   control(\"GuiScrollCtrl\", nil, { profile = \"BenchPanelProfile\", position = { 300, 40 }, extent = { "
       "300, 300 }, hScrollBar = \"alwaysOff\", vScrollBar = \"dynamic\" }, {\n"
       "      control(\"GuiControl\", nil, { profile = \"BenchPanelProfile\", position = { 0, 0 }, extent = { "
       "280, 600 } }, {\n",
       s, s);
   // Rows sit at heights 10 and 50, inside the still open panel.
   for (int row = 0; row < 2; row++)
   {
      add(script,
          "         new GuiButtonCtrl()\n         {\n            profile = BenchPanelProfile;\n"
          "            position = \"10 %d\";\n            extent = \"260 30\";\n            text = \"Entry %d\";\n"
          "            command = \"BenchScreen%d.pick(%d);\";\n         };\n",
          10 + 40 * row, row, s, row);
      add(lua,
          "         control(\"GuiButtonCtrl\", nil, { profile = \"BenchPanelProfile\", position = { 10, %d }, "
          "extent = { 260, 30 }, text = \"Entry %d\", command = \"BenchScreen%d.pick(%d);\" }, {}),\n",
          10 + 40 * row, row, s, row);
   }
   // Closes the panel and then the scroll area, adds the menu as a direct child of the screen, and
   // closes the screen last.
   add(script, "      };\n   };\n   new GuiPopUpMenuCtrl()\n   {\n      profile = BenchPanelProfile;\n"
               "      position = \"20 200\";\n      extent = \"120 20\";\n   };\n};\n\n");
   add(lua, "      }),\n   }),\n   control(\"GuiPopUpMenuCtrl\", nil, { profile = \"BenchPanelProfile\", position "
            "= { 20, 200 }, extent = { 120, 20 } }, {}),\n})\n");
}

/// The Lua stand-ins: objects are tables with a class, an id, a name in
/// one dictionary, and a group; fields are copied in, a control's profile
/// found by its name.
const char* const LuaSetup = R"(
benchObjects = {}
benchDataBlocks = {}
benchScreens = {}
benchNextBlockId = 3
benchNextObjectId = 4099
benchClasses = {}
for _, name in ipairs({ "ShapeBaseData", "ExplosionData", "DebrisData", "GuiControl", "GuiButtonCtrl",
                        "GuiCheckBoxCtrl", "GuiSliderCtrl", "GuiScrollCtrl", "GuiPopUpMenuCtrl",
                        "GuiControlProfile" }) do
   local class = { className = name }
   class.__index = class
   benchClasses[name] = class
end
benchObjects.BenchPanelProfile = setmetatable({ opaque = true, fillColor = { 24, 28, 44, 255 } },
                                              benchClasses.GuiControlProfile)

function datablock(className, name, parentName, fields)
   local class = benchClasses[className]
   local block = benchObjects[name]
   if block then
      if getmetatable(block) ~= class then
         error("Cannot re-declare data block " .. name .. " with a different class.")
      end
   else
      block = setmetatable({ id = benchNextBlockId, name = name }, class)
      benchNextBlockId = benchNextBlockId + 1
      benchObjects[name] = block
      benchDataBlocks[#benchDataBlocks + 1] = block
   end
   if parentName then
      for key, value in pairs(benchObjects[parentName]) do
         if key ~= "id" and key ~= "name" then
            block[key] = value
         end
      end
   end
   for key, value in pairs(fields) do
      block[key] = value
   end
   return block
end

function control(className, name, fields, children)
   local object = setmetatable({ id = benchNextObjectId, name = name, children = children }, benchClasses[className])
   benchNextObjectId = benchNextObjectId + 1
   if name then
      benchObjects[name] = object
   end
   for key, value in pairs(fields) do
      object[key] = value
   end
   object.profile = benchObjects[fields.profile]
   for _, child in ipairs(children) do
      child.parent = object
   end
   return object
end
)";

// The right-hand side is evaluated before the assignment, so the profile survives in the new
// dictionary. Without an emptied dictionary, datablock would find each old block by name and
// refill it instead of creating one. The counter for control ids is not restarted.
const char* const LuaReset = R"(
benchObjects = { BenchPanelProfile = benchObjects.BenchPanelProfile }
benchDataBlocks = {}
benchScreens = {}
benchNextBlockId = 3
)";
} // namespace

DefinitionsProgram makeDefinitionsProgram()
{
   DefinitionsProgram program;
   // The profile is made here and left alone by both resets, since every generated control refers
   // to it by name.
   program.scriptSetup = "new GuiControlProfile(BenchPanelProfile) { opaque = true; fillColor = \"24 28 44 255\"; };";
   program.luaSetup = LuaSetup;
   // These assignments replace the strings' contents, so they have to come before the loops that
   // append.
   program.script = "// 1,000 data blocks and 200 GUI controls defined at the top level.\n\n";
   program.lua = "-- 1,000 data blocks and 200 GUI controls defined at the top level.\n";
   // Ascending order matters: a copying block names a parent four places earlier, which must
   // already be defined when its line runs.
   for (int i = 0; i < DataBlockCount; i++)
      addDataBlock(i, program.script, program.lua);
   for (int s = 0; s < ScreenCount; s++)
      addScreen(s, program.script, program.lua);
   // Grows into one line of calls: deleteDataBlocks(); BenchScreen0.delete(); and so on up to
   // BenchScreen19. Only the screens are named here, not the controls inside them.
   program.scriptReset = "deleteDataBlocks();";
   for (int s = 0; s < ScreenCount; s++)
      add(program.scriptReset, " BenchScreen%d.delete();", s);
   program.luaReset = LuaReset;
   return program;
}
