// Fixtures the GUI benchmarks and fuzz targets share (header only: their
// programs link the engine and our font maker themselves): a font made by
// our font maker, and a control added to a parent in a profile.
#pragma once

#include <string>

#include "fontMaker.h"
#include "gui/core/guiControl.h"

namespace testSupport
{
/// Makes face at size from fontFile (code points first..last) into folder
/// (under the user folder); false with the reason in error.
inline bool makeFixtureFont(const char* fontFile, const std::string& folder, const char* face, U32 size, U32 first,
                            U32 last, std::string& error)
{
   FontMakerOptions options;
   options.fontFile = fontFile;
   options.face = face;
   options.sizes = {size};
   options.styles = {0};
   options.ranges = {{first, last}};
   options.outputFolder = folder;
   return makeFonts(options, error);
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
