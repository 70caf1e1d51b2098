// Shared set-up of the GUI tests: the drawing services of the dgl tests
// (console, readers, recording GL table, fresh texture manager), "$fontPath"
// at a folder holding the fallback font, and a fresh simulation per test, with helpers
// to run script, make profiles and canvases, and write skin images.
#pragma once

#include <string>
#include <vector>

#include "core/langTable.h"
#include "dgl/drawingTestSupport.h"
#include "gui/core/guiCore.h"

namespace guiTest
{
/// One band of a skin image: the widths of its pieces, their height.
struct SkinBand
{
   std::vector<U32> widths;
   U32 height;
};

/// Writes an RGBA PNG under the user folder: the separator colour in row 0,
/// column 0 and between pieces and bands, each piece filled with its own colour.
void writeSkinPng(const std::string& relativePath, const std::vector<SkinBand>& bands);

/// A font of 10-pixel-wide lower-case letters and spaces, height 20.
ResourceRef<GFont> makeLetterFont();
/// The profile holds a use and the letter font (for exact text widths).
void giveLetterFont(GuiControlProfile* profile);

/// A registered language table holding strings (id = index) in one
/// language, its id in "$I18N::<mod>" so controls find it; the caller deletes it.
LangTable* makeLanguageTable(const char* mod, const std::vector<std::string>& strings);

class GuiTest : public drawingTest::DrawingTest
{
protected:
   void SetUp() override;
   void TearDown() override;

   /// Runs script text; its result.
   std::string eval(const std::string& script);
   /// A registered profile (named) with the given field assignments run on it.
   GuiControlProfile* makeProfile(const char* name, const std::string& fields = "");
   /// A registered control of class T, named when a name is given, optionally
   /// added to parent.
   template <class T = GuiControl>
   T* makeControl(const char* name = nullptr, GuiControl* parent = nullptr)
   {
      T* control = new T;
      EXPECT_TRUE(control->registerObject(name));
      if (parent)
         parent->addObject(control);
      return control;
   }
   /// A registered canvas made the program's canvas, in an 800 x 600 window.
   GuiCanvas* makeCanvas();

   drawingTest::WindowSizeScope window{800, 600};
};
} // namespace guiTest
