// The shape viewer's state: start-up, the frame, the orbit camera and the
// light sliders.
#include <algorithm>
#include <cmath>

#include "console/console.h"
#include "core/stringTable.h"
#include "game/startupServices.h"
#include "gui/core/guiControl.h"
#include "gui/editor/showTSShape.h"
#include "math/mMathFn.h"
#include "math/mRandom.h"

namespace
{
ShowViewerState gViewer;

/// 2^-31: an R250 draw as a colour channel in [0, 1).
constexpr F32 DrawScale = 1.0f / 2147483648.0f;
/// The part of a frame's milliseconds the camera moves by.
constexpr F32 CameraTimeFactor = 0.025f;
/// The spin's radians per speed unit and dt.
constexpr F32 SpinFactor = 0.1f;

Matrix4F euler(const Point3F& angles)
{
   Matrix4F m;
   MathRoutines::eulerToMatrix(angles, m);
   return m;
}

/// One light channel of the panel: its slider's name and the state's value.
struct LightSlider
{
   const char* name;
   F32 ShowViewerState::*value;
   F32 ColorF::*channel;
   ColorF ShowViewerState::*color;

   F32& of(ShowViewerState& state) const { return value ? state.*value : (state.*color).*channel; }
};

/// The sliders the panel's first run fills, in order; the group sliders
/// lead the three channels they set.
const LightSlider LightSliders[] = {
   {"emapAlpha", &ShowViewerState::emapAlpha, nullptr, nullptr},
   {"ambGlobal", &ShowViewerState::ambientGroup, nullptr, nullptr},
   {"ambR", nullptr, &ColorF::red, &ShowViewerState::ambient},
   {"ambG", nullptr, &ColorF::green, &ShowViewerState::ambient},
   {"ambB", nullptr, &ColorF::blue, &ShowViewerState::ambient},
   {"dirGlobal", &ShowViewerState::diffuseGroup, nullptr, nullptr},
   {"diffR", nullptr, &ColorF::red, &ShowViewerState::diffuse},
   {"diffG", nullptr, &ColorF::green, &ShowViewerState::diffuse},
   {"diffB", nullptr, &ColorF::blue, &ShowViewerState::diffuse},
};
constexpr U32 AmbientGroup = 1;
constexpr U32 DiffuseGroup = 5;

/// A group slider (and its three channels after it): when its value moved,
/// the group and its channels take it and the channel sliders show it (true);
/// otherwise the channels take their sliders' values (false).
bool exchangeGroup(ShowViewerState& state, U32 group)
{
   const LightSlider& lead = LightSliders[group];
   if (GuiControl* slider = ShowPanel::find<GuiControl>(lead.name))
   {
      const F32 value = ShowPanel::value(slider);
      if (value != lead.of(state))
      {
         lead.of(state) = value;
         for (U32 i = group + 1; i <= group + 3; i++)
         {
            LightSliders[i].of(state) = value;
            ShowPanel::setValue(ShowPanel::find<GuiControl>(LightSliders[i].name), value);
         }
         return true;
      }
   }
   for (U32 i = group + 1; i <= group + 3; i++)
      if (GuiControl* slider = ShowPanel::find<GuiControl>(LightSliders[i].name))
         LightSliders[i].of(state) = ShowPanel::value(slider);
   return false;
}

[[maybe_unused]] const bool gViewerInstalled = (gDeveloperTools.initShapeViewer = ShowTSShape::initViewer,
                                                gDeveloperTools.advanceShapeViewer = ShowTSShape::advanceViewer,
                                                true);
} // namespace

// ---- the state ---------------------------------------------------------------------------------------

Matrix4F ShowViewerState::cameraRotation() const
{
   Matrix4F rotation;
   MathRoutines::multiplyMatrices(euler({0, 0, cameraYaw}), euler({cameraPitch, 0, 0}), rotation);
   return rotation;
}

const ColorF& ShowViewerState::backgroundColor() const
{
   // emapAlpha 1 would pick one entry past the table.
   const F32 scaled = emapAlpha * F32(BackgroundCount);
   const S32 index = std::isfinite(scaled) ? S32(std::clamp(scaled, 0.0f, F32(BackgroundCount - 1))) : 0;
   return background[index];
}

ShowViewerState& ShowTSShape::viewer() { return gViewer; }

void ShowTSShape::initViewer()
{
   MRandomR250 random(ShowViewerState::BackgroundSeed);
   gViewer.background[0] = {0, 0, 0, 1};
   for (U32 i = 1; i < ShowViewerState::BackgroundCount - 1; i++)
   {
      ColorF& color = gViewer.background[i];
      color.red = F32(random.nextInt()) * DrawScale;
      color.green = F32(random.nextInt()) * DrawScale;
      color.blue = F32(random.nextInt()) * DrawScale;
      color.alpha = 1;
   }
   gViewer.background[ShowViewerState::BackgroundCount - 1] = {0, 0, 0, 1};
   gViewer.camera = Matrix4F();
   gViewer.cameraPitch = gViewer.cameraYaw = 0;
   gViewer.cameraPosition = {10, 10, 10};
   gViewer.camera.setPosition(gViewer.cameraPosition);
}

// ---- the frame -----------------------------------------------------------------------------------------

void ShowTSShape::advanceViewer(U32 elapsedMs)
{
   advanceThreads(elapsedMs);
   updateThreadPanel();
   if (exchangeLightSliders())
      return;
   updateOrbitCamera(F32(elapsedMs) * gViewer.timeScale * CameraTimeFactor);
   gViewer.zoomIn = gViewer.zoomOut = 0;
}

bool ShowTSShape::exchangeLightSliders()
{
   ShowViewerState& state = gViewer;
   if (!state.panelInitialised)
   {
      for (const LightSlider& slider : LightSliders)
         ShowPanel::setValueField(ShowPanel::find<GuiControl>(slider.name), slider.of(state));
      state.panelInitialised = true;
   }
   if (GuiControl* slider = ShowPanel::find<GuiControl>(LightSliders[0].name))
      state.emapAlpha = ShowPanel::value(slider);
   return exchangeGroup(state, AmbientGroup) || exchangeGroup(state, DiffuseGroup);
}

void ShowTSShape::updateOrbitCamera(F32 dt)
{
   ShowViewerState& state = gViewer;
   const F32 zoom = state.zoomIn - state.zoomOut;
   ShowTSShape* shape = state.currentShape;
   if (!shape)
   {
      // Without a shape the wheel and the right drag fly the camera.
      state.cameraPosition += state.forward() * (dt * zoom);
      state.camera.setPosition(state.cameraPosition);
      return;
   }
   Matrix4F spin;
   MathRoutines::eulerToMatrix({0, 0, (state.turnRightSpeed - state.turnLeftSpeed) * dt * SpinFactor}, spin);
   shape->applyRootMotion(spin);
   state.orbitDistance = std::max(state.minOrbitDistance, state.orbitDistance - zoom * dt);
   state.camera = state.cameraRotation();
   state.cameraPosition = state.orbitCentre - state.forward() * state.orbitDistance;
   state.camera.setPosition(state.cameraPosition);
}

// ---- the panel's values -----------------------------------------------------------------------------------

F32 ShowPanel::value(GuiControl* control)
{
   const char* text = control ? control->getScriptValue() : nullptr;
   return text ? F32(dAtof(text)) : 0.0f;
}

namespace
{
/// "%g" of value.
struct SliderText
{
   char text[32];
   explicit SliderText(F32 value) { dSprintf(text, sizeof(text), "%g", value); }
};
} // namespace

void ShowPanel::setValue(GuiControl* control, F32 value)
{
   if (control)
      control->setScriptValue(SliderText(value).text);
}

void ShowPanel::setValueField(GuiControl* control, F32 value)
{
   if (control)
      control->setDataField(StringTable::insert("value"), nullptr, SliderText(value).text);
}
