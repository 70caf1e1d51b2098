// The adventure's script-facing helpers:
// - Encounter: one scripted fight or event of a level, which characters name
//   in their "encounter" field. It names its script object and music and
//   remembers across save games whether it was completed: the game state
//   carries the dynamic field "Encounter_" + its name, "0" until scripts
//   set it to a value beginning with "1". A completed encounter that does
//   not respawn starts inactive.
// - DialogManager: the conversation flags scripts share (inDialog, waiting)
//   and a camera shake for dramatic moments (a duration of 0 or less starts
//   none).
// - DebugView: a text control of 64 coloured lines scripts set, for
//   on-screen debugging, and a list of 3D lines nothing draws yet.
//
// Rules: main thread only.
#pragma once

#include <string>
#include <vector>

#include "gui/controls/guiTextCtrl.h"
#include "math/color.h"
#include "math/mPoint.h"
#include "sim/simObject.h"

class Encounter : public SimObject
{
   typedef SimObject Parent;

public:
   /// The game-state field that records the completion of an encounter of that name.
   static std::string completionKey(const char* name);

   bool onAdd() override;
   void onStaticModified(const char* slotName) override;

   static void initPersistFields();
   DECLARE_CONOBJECT(Encounter);

   SimObject* mScript = nullptr;
   bool mActive = false;
   bool mRespawn = false;
   StringTableEntry mEncounterMusic;
   StringTableEntry mEncounterSuccessMusic;
   StringTableEntry mEncounterFailMusic;

   Encounter();
};

class DialogManager : public SimObject
{
   typedef SimObject Parent;

public:
   /// Starts a camera shake of random amplitude and frequency per axis up to
   /// the given ones; false (nothing started) for a duration of 0 or less.
   static bool shake(F32 duration, F32 amplitude, F32 frequency, F32 falloff);

   static void initPersistFields();
   DECLARE_CONOBJECT(DialogManager);

   bool mInDialog = false;
   bool mWaiting = false;
};

class DebugView : public GuiTextCtrl
{
   typedef GuiTextCtrl Parent;

public:
   static constexpr U32 LineCount = 64;
   static constexpr U32 LineLength = 255;

   struct Line3D
   {
      Point3F start;
      Point3F end;
      ColorF color;
   };

   void setLine(U32 line, const char* text, const ColorF& color);
   /// Line 0..63; a negative one clears them all; above 63 nothing.
   void clearLine(S32 line);
   const char* getLine(U32 line) const { return line < LineCount ? mLines[line].c_str() : ""; }
   const ColorF& getLineColor(U32 line) const { return mColors[line < LineCount ? line : 0]; }
   void addLine(const Line3D& line) { mLines3D.push_back(line); }
   void clearLines() { mLines3D.clear(); }
   U32 getLine3DCount() const { return U32(mLines3D.size()); }

   void onRender(Point2F offset, const RectF& updateRect) override;

   DECLARE_CONOBJECT(DebugView);

private:
   std::string mLines[LineCount];
   ColorF mColors[LineCount];
   std::vector<Line3D> mLines3D;
};
