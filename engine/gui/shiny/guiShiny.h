// The GUI's tick-driven classes: controls and a canvas that advance on the
// 32 ms tick clock (core/iTickable.h) as well as on frames.
//
// Concepts:
// - GuiTickCtrl (guiTickCtrl.h) is a GuiControl that is also an ITickable
//   (a shared base, so a subclass that is tickable another way still holds
//   one tick record). Its three hooks are empty; subclasses override the
//   ones they need. It is created ticking; script turns that off and on with
//   setProcessTicks. advanceTime reaches it even while ticking is off.
// - GuiEffectCanvas (guiEffectCanvas.h) is the root canvas made by
//   createEffectCanvas instead of createCanvas: the ordinary canvas plus a
//   screen copy and a warp grid for a full-screen distortion that lasts 101
//   ticks once started, and a capture region that follows the window size.
//   Only one canvas, of either kind, exists per run and per machine (both
//   take the same single-instance lock).
// - GuiVectorFieldCtrl (guiVectorFieldCtrl.h) tries a swirl-shaped warp grid
//   inside a GUI; it queues its screen copy on every tick, and the canvas
//   empties that queue once per frame.
//
// Rules: main thread only; nothing here reads outside input.
#pragma once

#include "gui/shiny/guiEffectCanvas.h"
#include "gui/shiny/guiTickCtrl.h"
#include "gui/shiny/guiVectorFieldCtrl.h"
