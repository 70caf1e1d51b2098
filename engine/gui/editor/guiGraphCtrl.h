// GuiGraphCtrl: a developer's chart of up to six series of numbers, each the
// 200 most recent values of a plot, drawn as points, a line, a filled area or
// bars over a translucent white ground.
//
// Concepts:
// - A plot holds exactly SampleCount samples, sample 0 the newest. Adding a
//   value puts it in front and drops the oldest, in constant time (a ring).
// - The graph max is the largest value the plot has held (1 at first); it
//   never falls, and sets the plot's vertical scale (its height x 1.05).
// - An auto-plot variable: a global console variable the control samples
//   while it is drawn, at most once a frame and once per update interval,
//   adding its value and setting it to 0 (so scripts add to it between
//   samples and see their total per interval plotted).
// - Drawing: sample i stands at x = i (at x = trunc(width / 200 x i) in a
//   control wider than 200), the newest at the left edge; each plot is one
//   batch of GL vertices in its colour.
//
// Rules: main thread only. Plot ids outside 0..5 and samples outside
// 0..199 are reported ("Invalid plotID.", "Invalid sample.") and change
// nothing.
#pragma once

#include "gui/core/guiControl.h"
#include "math/color.h"

class GuiGraphCtrl : public GuiControl
{
   typedef GuiControl Parent;

public:
   static constexpr S32 PlotCount = 6;
   static constexpr S32 SampleCount = 200;

   enum GraphType : S32
   {
      Point = 0,
      Polyline = 1,
      Filled = 2,
      Bar = 3,
   };

   struct Plot
   {
      /// The auto-plot variable's interned name, or none.
      StringTableEntry variable = nullptr;
      U32 updateIntervalMs = 0;
      U32 lastSampleMs = 0;
      ColorF color;
      /// The ring of samples; sample i is ring[(head + i) % SampleCount].
      F32 ring[SampleCount] = {};
      U32 head = 0;
      F32 graphMax = 1.0f;
      GraphType type = Polyline;

      F32 sample(S32 index) const { return ring[(head + U32(index)) % SampleCount]; }
      void add(F32 value);
   };

   GuiGraphCtrl();

   /// Whether id names a plot; reports "Invalid plotID." when it does not.
   static bool checkPlotId(S32 id);
   /// The graph type of a word ("Bar", "Filled", "Point", "Polyline", any case); false for others.
   static bool graphTypeByName(const char* word, GraphType* type);

   const Plot& getPlot(S32 id) const { return mPlots[id]; }
   void addDatum(S32 id, F32 value);
   /// The sample (0 = newest), or -1 with the error for a bad id or sample.
   F32 getDatum(S32 id, S32 sample) const;
   void addAutoPlot(S32 id, const char* variable, U32 updateMs);
   void removeAutoPlot(S32 id);
   void setGraphType(S32 id, GraphType type) { mPlots[id].type = type; }
   /// Every listed plot gets the largest graph max among them (ids checked by the caller).
   void matchScale(const S32* ids, U32 count);

   bool onWake() override;
   void onRender(Point2F offset, const RectF& updateRect) override;

   DECLARE_CONOBJECT(GuiGraphCtrl);

private:
   /// The auto-plot step of one plot at the frame's simulation time.
   void sampleAutoPlot(Plot& plot, U32 now);
   void drawPlot(const Plot& plot, Point2F offset) const;

   Plot mPlots[PlotCount];
};
