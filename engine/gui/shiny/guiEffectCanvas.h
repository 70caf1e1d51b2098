// GuiEffectCanvas: the root canvas with a tick-driven full-screen warp. See
// guiShiny.h.
#pragma once

#include <memory>

#include "core/iTickable.h"
#include "dgl/renderTexture.h"
#include "dgl/vectorField.h"
#include "gui/core/guiCanvas.h"

class GuiEffectCanvas : public GuiCanvas, public virtual ITickable
{
   typedef GuiCanvas Parent;

public:
   /// Ticks the effect runs for, each followed by a fresh screen copy.
   static constexpr S32 EffectTicks = 101;

   GuiEffectCanvas();
   ~GuiEffectCanvas() override;

   /// The ordinary frame, then the size check, the warped redraw while the
   /// effect runs and one buffer swap at the end (bufferSwap is not used).
   void renderFrame(bool preRenderOnly, bool bufferSwap = true) override;
   /// The ordinary content change; a running effect counts its ticks anew.
   void setContent(GuiControl* control) override;

   /// The capture region becomes the canvas bounds and the warp grid is
   /// refilled over the part of the copy's texture the region uses.
   virtual void refreshEffectGrid();
   /// While the effect runs: counts the tick and asks for a new screen copy;
   /// the tick after the last ends the effect.
   void processTick() override;
   void interpolateTick(F32 delta) override {}
   void advanceTime(F32 seconds) override {}

   /// The next frame copies the screen and starts the effect.
   void requestCapture() { mCaptureRequested = true; }
   void setShowVectors(bool show) { mShowVectors = show; }
   bool isEffectActive() const { return mEffectActive; }
   bool isRecapturePending() const { return mRecapturePending; }
   S32 getEffectTicks() const { return mEffectTicks; }
   const VectorField& getWarpGrid() const { return *mWarpGrid; }
   const RenderTexture& getScreenCopy() const { return mScreenCopy; }

   DECLARE_CONOBJECT(GuiEffectCanvas);

private:
   void drawWarped();

   bool mEffectActive = false;
   bool mShowVectors = false;
   bool mRecapturePending = false;
   bool mCaptureRequested = false;
   S32 mEffectTicks = 0;
   std::unique_ptr<VectorField> mWarpGrid;
   RenderTexture mScreenCopy;
   F32 mBlendColor[4] = {1, 0, 0, 1};
   Point2F mLastCanvasSize;
};
