// Fixtures the GUI benchmarks and fuzz targets share (header only: their
// programs link the engine themselves): the services a GUI runs on without a
// window, and a control added to a parent in a profile.
#pragma once

#include <string>

#include "dgl/glRecorder.h"
#include "dgl/textureManager.h"
#include "gui/core/guiControl.h"
#include "platformX86UNIX/platformX86UNIX.h"
#include "support/testSupport.h"

namespace testSupport
{
/// The console and resource types, the platform seeing window (kept by the
/// caller) as an 800 x 600 window, GL calls counted by the recording table
/// without a log, a texture manager and the simulation.
inline void startHeadlessGui(PlatformState& window)
{
   startResourceServices();
   window.windowWidth = 800;
   window.windowHeight = 600;
   x86UNIXState = &window;
   GLRecorder::install();
   GLRecorder::setLogging(false);
   TextureManager::create();
   Sim::init();
}

/// A registered control of class T in profile, at (0, 0) with extent, added to parent.
template <class T> T* addControl(GuiControl* parent, GuiControlProfile* profile, Point2F extent)
{
   T* control = new T;
   control->registerObject();
   control->setControlProfile(profile);
   control->resize({0, 0}, extent);
   parent->addObject(control);
   return control;
}
} // namespace testSupport
