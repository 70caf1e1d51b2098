/*
 * Keeps six histories of numbers and draws them as overlaid GL plots. Values enter through
 * Plot::add, either from addDatum or, during onRender, from a console variable that sampleAutoPlot
 * reads and zeroes just before that plot is drawn. drawPlot then turns the samples into
 * whole-pixel vertices through a PlotFrame scaled by graphMax. Auto-plots therefore advance only
 * on frames in which the control renders. An id must pass checkPlotId before it indexes mPlots;
 * setGraphType and matchScale leave that to their callers.
 */
#include "gui/editor/guiGraphCtrl.h"

#include "console/console.h"
#include "core/stringTable.h"
#include "dgl/gSurface.h"
#include "platform/platformGL.h"
#include "sim/simEvents.h"

IMPLEMENT_CONOBJECT(GuiGraphCtrl);

namespace
{
constexpr ColorF PlotColors[GuiGraphCtrl::PlotCount] = {
   {1, 1, 1, 1}, {1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}, {0, 1, 1, 1}, {0, 0, 0, 1},
};

struct GraphTypeName
{
   const char* name;
   GuiGraphCtrl::GraphType type;
};
constexpr GraphTypeName GraphTypeNames[] = {
   {"Bar", GuiGraphCtrl::Bar},
   {"Filled", GuiGraphCtrl::Filled},
   {"Point", GuiGraphCtrl::Point},
   {"Polyline", GuiGraphCtrl::Polyline},
};

/// The ground under the plots: white at half alpha.
constexpr ColorI Ground{255, 255, 255, 128};

/// Where the graph's samples stand and how tall they are drawn.
struct PlotFrame
{
   F32 width;
   F32 left;
   F32 bottom;
   F32 scale;

   /// The x of sample i (x of -1 is 0).
   S32 x(S32 i) const
   {
      if (i < 0)
         return 0;
      // At width 400 sample 3 stands at 400 / 200 * 3 = 6; at width 150 it stands at 3, one pixel
      // per sample.
      return width > F32(GuiGraphCtrl::SampleCount) ? S32(width / F32(GuiGraphCtrl::SampleCount) * F32(i)) : i;
   }
   S32 height(F32 value) const { return S32(scale * value); }
   /// Whole pixels, truncated toward zero.
   void vertex(S32 px, S32 h) const { GL::Vertex2f(F32(S32(F32(px) + left)), F32(S32(bottom - F32(h)))); }
   // h0 and h1 are the heights above the bottom edge at x0 and x1, so equal heights give a flat
   // bar and different ones a sloped top.
   void quad(S32 x0, S32 x1, S32 h0, S32 h1) const
   {
      vertex(x0, h0);
      vertex(x1, h1);
      vertex(x1, 0);
      vertex(x0, 0);
   }
};
} // namespace

void GuiGraphCtrl::Plot::add(F32 value)
{
   // Stepping head back makes the oldest slot the newest: from 0 it goes to 199, and sample 1 is
   // then the old ring[0]. SampleCount is added first because head is unsigned and 0 - 1 would
   // wrap to a slot other than 199.
   head = (head + SampleCount - 1) % SampleCount;
   ring[head] = value;
   if (value > graphMax)
      graphMax = value;
}

GuiGraphCtrl::GuiGraphCtrl()
{
   for (S32 i = 0; i < PlotCount; i++)
      mPlots[i].color = PlotColors[i];
}

bool GuiGraphCtrl::checkPlotId(S32 id)
{
   if (id >= 0 && id < PlotCount)
      return true;
   Con::errorf("Invalid plotID.");
   return false;
}

bool GuiGraphCtrl::graphTypeByName(const char* word, GraphType* type)
{
   for (const GraphTypeName& entry : GraphTypeNames)
      if (dStrcasecmp(entry.name, word) == 0)
      {
         *type = entry.type;
         return true;
      }
   return false;
}

void GuiGraphCtrl::addDatum(S32 id, F32 value)
{
   if (checkPlotId(id))
      mPlots[id].add(value);
}

F32 GuiGraphCtrl::getDatum(S32 id, S32 sample) const
{
   if (!checkPlotId(id))
      return -1;
   if (sample < 0 || sample >= SampleCount)
   {
      Con::errorf("Invalid sample.");
      return -1;
   }
   return mPlots[id].sample(sample);
}

void GuiGraphCtrl::addAutoPlot(S32 id, const char* variable, U32 updateMs)
{
   if (!checkPlotId(id))
      return;
   // The variable is zeroed below, so the first sample counts only what is added from now on.
   // lastSampleMs is kept, so that sample may come with the very next frame.
   mPlots[id].variable = StringTable::insert(variable);
   mPlots[id].updateIntervalMs = updateMs;
   Con::setIntVariable(variable, 0);
}

void GuiGraphCtrl::removeAutoPlot(S32 id)
{
   // The null name alone stops the sampling; the values already plotted stay.
   if (checkPlotId(id))
      mPlots[id].variable = nullptr;
}

void GuiGraphCtrl::matchScale(const S32* ids, U32 count)
{
   // Two passes, because the largest maximum must be known before any is overwritten. An id listed
   // twice does no more than one listed once.
   F32 largest = 0;
   for (U32 i = 0; i < count; i++)
      largest = mPlots[ids[i]].graphMax > largest ? mPlots[ids[i]].graphMax : largest;
   for (U32 i = 0; i < count; i++)
      mPlots[ids[i]].graphMax = largest;
}

bool GuiGraphCtrl::onWake()
{
   if (!Parent::onWake())
      return false;
   setActive(true);
   return true;
}

void GuiGraphCtrl::sampleAutoPlot(Plot& plot, U32 now)
{
   // The comparison is strict: with an interval of 100 and a last sample at 1000, time 1100 is
   // skipped and 1101 is taken. The unsigned difference stays right when the clock wraps past its
   // largest value.
   if (!plot.variable || now - plot.lastSampleMs <= plot.updateIntervalMs)
      return;
   plot.lastSampleMs = now;
   plot.add(Con::getFloatVariable(plot.variable, 0));
   // When two plots name the same variable and both are due, the lower id takes the total and the
   // other reads 0.
   Con::setIntVariable(plot.variable, 0);
}

void GuiGraphCtrl::onRender(Point2F offset, const RectF& updateRect)
{
   if (mProfile && mProfile->mOpaque)
      GSurface::drawRectOutline(RectF{offset, mExtent}, mProfile->mFillColor);
   GSurface::fillRect(updateRect, Ground);
   GL::Disable(GL_BLEND);
   GL::BlendFunc(GL_ONE, GL_ZERO);
   const U32 now = Sim::getCurrentTime();
   for (Plot& plot : mPlots)
   {
      sampleAutoPlot(plot, now);
      drawPlot(plot, offset);
   }
}

// graphMax starts at 1 and only rises, so range is never zero. The largest value reaches 1 / 1.05,
// about 95 percent, of the control's height.
void GuiGraphCtrl::drawPlot(const Plot& plot, Point2F offset) const
{
   // The product is rounded to single precision before the division.
   const F32 range = plot.graphMax * 1.05f;
   // The control's own place on the canvas: a graph inside a panel draws inside itself.
   const PlotFrame frame{mExtent.x, offset.x, offset.y + mExtent.y, mExtent.y / range};
   GL::Color3f(plot.color.red, plot.color.green, plot.color.blue);
   switch (plot.type)
   {
   case Point:
   case Polyline:
      GL::Begin(plot.type == Point ? GL_POINTS : GL_LINE_STRIP);
      // A control narrower than 200 shows only the newest samples: at width 120, samples 0 to 119.
      for (S32 i = 0; F32(i) < mExtent.x && i < SampleCount; i++)
         frame.vertex(frame.x(i), frame.height(plot.sample(i)));
      GL::End();
      break;
   case Bar:
      GL::Begin(GL_QUADS);
      for (S32 i = 0; F32(i) < mExtent.x && i < SampleCount; i++)
      {
         const S32 h = frame.height(plot.sample(i));
         frame.quad(frame.x(i - 1), frame.x(i), h, h);
      }
      GL::End();
      break;
   case Filled:
   {
      GL::Begin(GL_QUADS);
      S32 last = 0;
      for (S32 i = 0; F32(i) < mExtent.x - 1 && i < SampleCount - 1; i++)
      {
         frame.quad(frame.x(i - 1), frame.x(i), frame.height(plot.sample(i)), frame.height(plot.sample(i + 1)));
         last = frame.x(i);
      }
      // The loop stops one sample early because each quad also reads sample i + 1; this flat quad
      // closes the area. At width 400, last is 396 and n is 199, so it spans x 396 to 398.
      const S32 n = mExtent.x < F32(SampleCount - 1) ? S32(mExtent.x) : SampleCount - 1;
      const S32 h = frame.height(plot.sample(n < 0 ? 0 : n));
      frame.quad(last, frame.x(n), h, h);
      GL::End();
      break;
   }
   }
}

// ---- script methods -----------------------------------------------------------------------------

ConsoleMethod(GuiGraphCtrl, addDatum, void, 4, 4, "")
{
   object->addDatum(dAtoi(argv[2]), F32(dAtof(argv[3])));
}

ConsoleMethod(GuiGraphCtrl, getDatum, F32, 4, 4, "")
{
   return object->getDatum(dAtoi(argv[2]), dAtoi(argv[3]));
}

ConsoleMethod(GuiGraphCtrl, addAutoPlot, void, 5, 5, "")
{
   object->addAutoPlot(dAtoi(argv[2]), argv[3], U32(dAtoi(argv[4])));
}

ConsoleMethod(GuiGraphCtrl, removeAutoPlot, void, 3, 3, "") { object->removeAutoPlot(dAtoi(argv[2])); }

ConsoleMethod(GuiGraphCtrl, setGraphType, void, 4, 4, "")
{
   const S32 id = dAtoi(argv[2]);
   GuiGraphCtrl::GraphType type;
   // The id is tested first because setGraphType indexes the plots without a check; an unknown
   // word leaves the type as it was.
   if (GuiGraphCtrl::checkPlotId(id) && GuiGraphCtrl::graphTypeByName(argv[3], &type))
      object->setGraphType(id, type);
}

ConsoleMethod(GuiGraphCtrl, matchScale, void, 3, 8, "")
{
   S32 ids[GuiGraphCtrl::PlotCount];
   // The argument limits of 3 to 8 give one to six ids, which is just what the array holds. One
   // bad id returns before any plot is changed.
   const U32 count = U32(argc - 2);
   for (U32 i = 0; i < count; i++)
   {
      ids[i] = dAtoi(argv[i + 2]);
      if (!GuiGraphCtrl::checkPlotId(ids[i]))
         return;
   }
   object->matchScale(ids, count);
}
