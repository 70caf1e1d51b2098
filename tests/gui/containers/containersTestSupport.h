// Shared set-up of the container tests: a canvas with a plain 800 x 600
// content control to hang containers on (so they wake), injected pointer
// events, and readings of the recorded bitmap draws.
#pragma once

#include <string>
#include <vector>

#include "gui/containers/guiContainers.h"
#include "gui/guiTestSupport.h"

namespace containersTest
{
using drawingTest::Primitive;

/// The destination rectangle of a recorded bitmap draw (a triangle fan).
RectF fanRect(const Primitive& fan);

/// For every recorded bitmap draw of the profile's skin, the index of the
/// bitmap-array piece it took its texels from (-1 when none matches).
std::vector<S32> drawnPieces(GuiControlProfile* profile);

/// The window skin: pieces 0-11 buttons 16 x 16, 12-17 title pieces 20
/// high, 18-19 side edges 4 x 10, 20-22 the bottom 4 high; the last band
/// loses pieces when fewer are asked for.
std::vector<guiTest::SkinBand> windowSkin(U32 pieces = 23);

/// A canvas that records the rectangles marked for redraw.
class RecordingCanvas : public GuiCanvas
{
   typedef GuiCanvas Parent;

public:
   std::vector<RectF> marked;
   void addUpdateRegion(Point2F position, Point2F extent) override;
   DECLARE_CONOBJECT(RecordingCanvas);
};

class ContainerTest : public guiTest::GuiTest
{
protected:
   void SetUp() override;

   /// A control of class T on parent (the content when none), placed.
   template <class T = GuiControl>
   T* add(Point2F position, Point2F extent, GuiControl* parent = nullptr, const char* name = nullptr)
   {
      T* control = makeControl<T>(name);
      control->mMinExtent = {0, 0};
      control->resize(position, extent);
      (parent ? parent : content)->addObject(control);
      return control;
   }
   /// A pointer event at a canvas point.
   static GuiEvent at(Point2F point, U8 clicks = 1, U8 modifier = 0);
   /// A key event.
   static GuiEvent key(U8 keyCode, U8 modifier = 0);
   /// A press and release at a point in control's own coordinates.
   static void clickAt(GuiControl* control, Point2F local);
   /// The plain lines (no warnings or errors) printed since the last clear, in order.
   std::vector<std::string> printed() const;
   /// A profile "name" whose skin has the given bands, cut into pieces.
   GuiControlProfile* skinnedProfile(const char* name, const std::vector<guiTest::SkinBand>& bands);

   RecordingCanvas* canvas = nullptr;
   GuiControl* content = nullptr;
};
} // namespace containersTest
