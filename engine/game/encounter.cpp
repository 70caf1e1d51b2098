/*
 * Ties scripted fights to the saved game, starts random camera shakes, and draws coloured debug
 * text lines. An encounter looks up its completion record in the current game state while it
 * registers, creates a "0" record if there is none, and may switch itself off. The console methods
 * are thin: they convert string arguments and pass them to the objects. Debug text goes from
 * setText through setLine into fixed slots that onRender draws on a later frame, while addLine
 * appends to a separate list.
 */
#include "game/encounter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "console/console.h"
#include "console/consoleTypes.h"
#include "core/stringTable.h"
#include "dgl/gSurface.h"
#include "game/cameraFX.h"
#include "game/gameState.h"
#include "math/mRandom.h"
#include "sim/simBase.h"

IMPLEMENT_CONOBJECT(Encounter);
IMPLEMENT_CONOBJECT(DialogManager);
IMPLEMENT_CONOBJECT(DebugView);

// ---- encounters ----

namespace
{
const char* const MusicStem = "quorl_ep1/permanent/Music_Score/marsh";
} // namespace

Encounter::Encounter()
{
   // The joined path is a temporary string that dies at the end of the statement, so the member
   // keeps the string table's entry and not the temporary's pointer.
   mEncounterMusic = StringTable::insert((std::string(MusicStem) + "_comb_medium").c_str());
   mEncounterSuccessMusic = StringTable::insert((std::string(MusicStem) + "_comb_success").c_str());
   mEncounterFailMusic = StringTable::insert((std::string(MusicStem) + "_comb_fail").c_str());
}

void Encounter::initPersistFields()
{
   Parent::initPersistFields();
   addGroup("Misc");
   addField("script", TypeSimObjectPtr, Offset(mScript, Encounter));
   addField("active", TypeBool, Offset(mActive, Encounter));
   addField("respawn", TypeBool, Offset(mRespawn, Encounter));
   addField("encounterMusic", TypeString, Offset(mEncounterMusic, Encounter));
   addField("encounterSuccessMusic", TypeString, Offset(mEncounterSuccessMusic, Encounter));
   addField("encounterFailMusic", TypeString, Offset(mEncounterFailMusic, Encounter));
   endGroup("Misc");
}

// A null name gives the bare prefix "Encounter_", so unnamed encounters share one record.
std::string Encounter::completionKey(const char* name) { return std::string("Encounter_") + (name ? name : ""); }

// The result depends only on the parent's registration. With no current game state the encounter
// still registers and keeps mActive as its fields set it.
bool Encounter::onAdd()
{
   if (!Parent::onAdd())
      return false;
   GameState* state = GameState::smCurrent;
   if (!state)
      return true;
   StringTableEntry key = StringTable::insert(completionKey(getName()).c_str());
   SimFieldDictionary* fields = state->getFieldDictionary();
   bool anyField = false;
   // Only the presence of a first entry matters here, hence the break on the first pass.
   if (fields)
      for (SimFieldDictionaryIterator it(fields); *it; ++it)
      {
         anyField = true;
         break;
      }
   // An existing record is left as it is, and only its first character counts. With "1" and
   // mRespawn false the encounter goes inactive; with "1" and mRespawn true, or with "0", mActive
   // stays as set. Nothing here turns mActive on.
   if (!anyField)
      // The game state's first dynamic field: through the field setter,
      // which makes the game state dirty.
      state->setDataField(key, nullptr, "0");
   else if (!fields->findEntry(key))
      fields->setFieldValue(key, "0");
   else if (fields->getFieldValue(key)[0] == '1' && !mRespawn)
      mActive = false;
   return true;
}

// Compares the field name without regard to case and logs an error when mScript is null at that
// moment; the field itself is not changed.
void Encounter::onStaticModified(const char* slotName)
{
   if (dStrcasecmp(slotName, "script") == 0 && !mScript)
      Con::errorf("Encounter - invalid script!");
}

// The macro's 3, 3 counts the method name and the object too, so scripts pass exactly one
// argument, found at argv[2].
ConsoleMethod(Encounter, setScript, void, 3, 3, "")
{
   object->mScript = Sim::findObject(argv[2]);
}
ConsoleMethod(Encounter, getActive, bool, 2, 2, "") { return object->mActive; }
ConsoleMethod(Encounter, getRespawn, bool, 2, 2, "") { return object->mRespawn; }

// ---- the dialogue manager ----

void DialogManager::initPersistFields()
{
   Parent::initPersistFields();
   addField("inDialog", TypeBool, Offset(mInDialog, DialogManager));
   addField("waiting", TypeBool, Offset(mWaiting, DialogManager));
}

bool DialogManager::shake(F32 duration, F32 amplitude, F32 frequency, F32 falloff)
{
   // A shake of no duration would divide its age by zero.
   if (!(duration > 0.0f) || !std::isfinite(duration))
      return false;
   CameraShake* shake = new CameraShake;
   shake->start();
   shake->duration = duration;
   // Draws inside braces run left to right, so x, y and z take consecutive numbers. An amplitude
   // of 10 with draws of 0.2, 0.5 and 0.9 gives 2, 5 and 9.
   shake->amplitude = {globalRandom.nextFloat() * amplitude, globalRandom.nextFloat() * amplitude,
                       globalRandom.nextFloat() * amplitude};
   // Has to follow the draws above, so that both members hold the same drawn values.
   shake->startAmplitude = shake->amplitude;
   shake->frequency = {globalRandom.nextFloat() * frequency, globalRandom.nextFloat() * frequency,
                       globalRandom.nextFloat() * frequency};
   shake->falloff = falloff;
   gCameraFXManager.addFX(shake);
   return true;
}

// The result of the static call is dropped: a script gets no sign that a shake was refused.
ConsoleMethod(DialogManager, shake, void, 6, 6, "")
{
   DialogManager::shake(F32(dAtof(argv[2])), F32(dAtof(argv[3])), F32(dAtof(argv[4])), F32(dAtof(argv[5])));
}

// ---- the debug view ----

void DebugView::setLine(U32 line, const char* text, const ColorF& color)
{
   if (line >= LineCount)
      return;
   // Cuts long text, so 300 characters are stored as the first 255. The text must not be null,
   // since strlen reads it.
   mLines[line].assign(text, std::min<size_t>(std::strlen(text), LineLength));
   mColors[line] = color;
}

void DebugView::clearLine(S32 line)
{
   // The cast keeps the comparison signed. Compared as unsigned, -1 would become 4294967295 and
   // return here instead of clearing the lines.
   if (line >= S32(LineCount))
      return;
   for (U32 i = 0; i < LineCount; i++)
      if (line < 0 || U32(line) == i)
         mLines[i].clear();
}

void DebugView::onRender(Point2F offset, const RectF& updateRect)
{
   Point2F at = offset;
   for (U32 i = 0; i < LineCount; i++)
   {
      if (mFont && !mLines[i].empty())
      {
         ColorI color;
         // Adding 0.5 before the truncating cast rounds to the nearest byte: 0.5 gives 127.5 + 0.5
         // = 128.
         color.red = U8(mColors[i].red * 255.0f + 0.5f);
         color.green = U8(mColors[i].green * 255.0f + 0.5f);
         color.blue = U8(mColors[i].blue * 255.0f + 0.5f);
         color.alpha = U8(mColors[i].alpha * 255.0f + 0.5f);
         GSurface::drawText(mFont.get(), at, mLines[i].c_str(), &color);
      }
      // Empty lines keep their place.
      at.y += mFont ? F32(mFont->getHeight()) : 0.0f;
   }
   // Children are drawn after the text and so lie over it.
   renderChildControls(offset, updateRect);
}

namespace
{
/// Three numbers "%g %g %g"; false otherwise.
bool readThree(const char* text, F32* out) { return std::sscanf(text, "%g %g %g", &out[0], &out[1], &out[2]) == 3; }

/// A channel as a multiple of 1/255.
F32 byteChannel(F32 value) { return std::round(std::fmin(std::fmax(value, 0.0f), 1.0f) * 255.0f) / 255.0f; }
} // namespace

ConsoleMethod(DebugView, addLine, void, 5, 5, "")
{
   F32 start[3], end[3], color[3];
   if (!readThree(argv[2], start))
   {
      Con::printf("%s() - invalid start point.", argv[0]);
      return;
   }
   if (!readThree(argv[3], end))
   {
      Con::printf("%s() - invalid end point.", argv[0]);
      return;
   }
   if (!readThree(argv[4], color))
   {
      Con::printf("%s() - invalid color.", argv[0]);
      return;
   }
   // Reached only when all three arguments parsed, so a bad one adds nothing. Colour channels are
   // limited to 0..1 and snapped to byte steps: 0.5 becomes 128/255. Alpha is fixed at 1, and a
   // fourth number in the text is ignored.
   object->addLine({{start[0], start[1], start[2]},
                    {end[0], end[1], end[2]},
                    {byteChannel(color[0]), byteChannel(color[1]), byteChannel(color[2]), 1.0f}});
}

ConsoleMethod(DebugView, clearLines, void, 2, 2, "") { object->clearLines(); }

ConsoleMethod(DebugView, setText, void, 4, 5, "")
{
   const S32 line = dAtoi(argv[2]);
   if (line < 0 || line >= S32(DebugView::LineCount))
      return;
   F32 rgb[3];
   ColorF color;
   // A missing colour and a malformed one, such as "1 0" with two numbers, both fall back to the
   // profile's font colour.
   if (argc == 5 && readThree(argv[4], rgb))
      color = {rgb[0], rgb[1], rgb[2], 1.0f};
   else if (object->mProfile)
   {
      // Brings the byte channels to the 0..1 scale that onRender multiplies by 255 again.
      const ColorI& font = object->mProfile->fontColor();
      color = {font.red / 255.0f, font.green / 255.0f, font.blue / 255.0f, font.alpha / 255.0f};
   }
   object->setLine(U32(line), argv[3], color);
}

// With no argument the -1 makes clearLine empty every line.
ConsoleMethod(DebugView, clearText, void, 2, 3, "") { object->clearLine(argc == 3 ? dAtoi(argv[2]) : -1); }
