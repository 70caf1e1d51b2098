/*
 * Draws the ordinary canvas frame and, while an effect runs, covers it with a copy of the screen
 * drawn through a slightly shifted grid. Ticks and frames meet through flags: processTick asks for
 * a new copy and a later renderFrame takes it. The effect itself starts in the frame that serves a
 * capture request. The size check comes before any copying, so a copy uses the current region.
 */
#include "gui/shiny/guiEffectCanvas.h"

#include "dgl/glDispatch.h"
#include "gui/shiny/guiShinySupport.h"
#include "platform/platformWindow.h"

IMPLEMENT_CONOBJECT(GuiEffectCanvas);

namespace
{
const Point2I WarpGridSize = {16, 12};
/// The warp's whole distortion: every grid point moves this far right.
constexpr F32 WarpShift = 0.01f;

void shiftRight(S32, S32, VectorField*, F32, F32, Point2F& vector) { vector.x += WarpShift; }
} // namespace

GuiEffectCanvas::GuiEffectCanvas()
    : mWarpGrid(std::make_unique<VectorField>(WarpGridSize, 1.0f, 1.0f)), mLastCanvasSize(mExtent)
{
}

GuiEffectCanvas::~GuiEffectCanvas()
{
   mWarpGrid.reset();
   mScreenCopy.destroy();
}

void GuiEffectCanvas::setContent(GuiControl* control)
{
   Parent::setContent(control);
   mEffectTicks = 0;
}

void GuiEffectCanvas::refreshEffectGrid()
{
   mScreenCopy.setRegion(guiShiny::captureRegion(mPosition, mExtent));
   const Point2F used = guiShiny::usedTextureFraction(mScreenCopy.getTexture().getObject());
   mWarpGrid->fill(used.x, used.y, 0, shiftRight);
}

void GuiEffectCanvas::processTick()
{
   if (!mEffectActive)
      return;
   // The count is tested before it grows: with EffectTicks at 101, counts 0 to 100 each ask for a
   // copy, and the next tick, seeing 101, ends the effect.
   if (mEffectTicks++ < EffectTicks)
      mRecapturePending = true;
   else
      mEffectActive = false;
}

void GuiEffectCanvas::drawWarped()
{
   GL::Disable(GL_LIGHTING);
   GL::Enable(GL_TEXTURE_2D);
   GL::Enable(GL_BLEND);
   GL::BindTexture(GL_TEXTURE_2D, mScreenCopy.getTexture().getGLName());
   GL::TexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
   GL::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
   GL::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
   GL::TexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, mBlendColor);
   GL::BlendColorEXT(mBlendColor[0], mBlendColor[1], mBlendColor[2], mBlendColor[3]);
   // The result is source times constant colour with nothing kept from the frame, so the initial
   // 1, 0, 0, 1 lets just the red channel through.
   GL::BlendFunc(GL_CONSTANT_COLOR, GL_ZERO);
   GL::GetFloatv(GL_BLEND_COLOR, mBlendColor);
   mWarpGrid->renderTextured(true);
   GL::Disable(GL_TEXTURE_2D);
}

void GuiEffectCanvas::renderFrame(bool preRenderOnly, bool bufferSwap)
{
   if (gCanvasFramesHeld)
      return;
   // While the effect runs every frame is drawn whole: the warp covers it all.
   if (mEffectActive)
      resetUpdateRegions();
   // The parent must not swap here, or the frame would show before the warp is drawn over it.
   Parent::renderFrame(preRenderOnly, false);

   const Point2I window = Platform::getWindowSize();
   if (F32(window.x) != mLastCanvasSize.x || F32(window.y) != mLastCanvasSize.y)
   {
      refreshEffectGrid();
      mLastCanvasSize = {F32(window.x), F32(window.y)};
   }

   if (mCaptureRequested)
   {
      mCaptureRequested = false;
      mScreenCopy.copyFromScreen();
      mEffectActive = true;
   }
   if (mEffectActive)
      drawWarped();
   if (mRecapturePending)
   {
      // Taken after the warp is drawn, so the next frame warps an already warped picture and the
      // shift builds up. Several ticks between two frames still give one copy.
      mScreenCopy.copyFromScreen();
      mRecapturePending = false;
   }
   if (mShowVectors)
      mWarpGrid->renderVectors(1.0f);
   swapBuffers();
}

ConsoleFunction(createEffectCanvas, bool, 2, 2, "")
{
   return openProgramCanvas("createEffectCanvas", argv[1], []() -> GuiCanvas* { return new GuiEffectCanvas; });
}
