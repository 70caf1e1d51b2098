// Fuzz target of the debugger's file view: the input is a script file. It
// goes through the file view's line split and tab expansion, then the
// variable scan runs at every character, the character lookup at a few
// points of each line, and the search for a slice of the input until it
// answers false. Promises: no line holds a carriage return, a tab or a zero
// byte; a found variable begins with its sigil within its line and is at
// most 511 characters long; characters found lie inside their line; the
// search ends within one match per character.
#include <string>

#include "fuzzTarget.h"
#include "gui/core/guiCanvas.h"
#include "gui/editor/dbgFileView.h"
#include "support/fontFixture.h"
#include "support/guiFixtures.h"

namespace
{
struct ViewWorld
{
   PlatformState window;
   DbgFileView* view = nullptr;
   ResourceRef<GFont> fallback;
};

ViewWorld& world()
{
   static ViewWorld* shared = nullptr;
   if (shared)
      return *shared;
   shared = new ViewWorld;
   testSupport::startHeadlessGui(shared->window);
   Con::setBoolVariable("Con::logBufferEnabled", false);
   const char* folder = "dbgFuzz/fonts";
   Platform::createPath("dbgFuzz/fonts/x");
   std::string error;
   const char* mono = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";
   if (!testSupport::makeFixtureFont(mono, folder, GFont::FallbackFace, GFont::FallbackSize, 'A', '_', error) ||
       !testSupport::makeFixtureFont(mono, folder, "Fuzz Mono", 14, 32, 255, error))
      fuzzFail(error.c_str());
   Con::setVariable("$fontPath", folder);
   shared->fallback = GFont::create(GFont::FallbackFace, GFont::FallbackSize);
   Con::evaluate("new GuiControlProfile(GuiDefaultProfile);"
                 "new GuiControlProfile(FuzzProfile) { fontType = \"Fuzz Mono\"; fontSize = 14; };"
                 "function DbgSetCursorWatch(%name) {}",
                 false, "fuzz.cs");
   GuiControlProfile* profile = nullptr;
   Sim::findObject("FuzzProfile", profile);
   GuiCanvas* canvas = new GuiCanvas;
   setCurrentCanvas(canvas);
   canvas->registerObject("Canvas");
   canvas->maintainSizing();
   GuiControl* content = new GuiControl;
   content->registerObject();
   content->setControlProfile(profile);
   canvas->setContent(content);
   shared->view = testSupport::addControl<DbgFileView>(content, profile, {800, 600});
   return *shared;
}

void checkLine(DbgFileView& view, U32 row)
{
   const std::string& text = view.getLines()[row].text;
   if (text.find_first_of(std::string("\r\t\0", 3)) != std::string::npos)
      fuzzFail("a line holds a carriage return, a tab or a zero byte");
   for (U32 i = 0; i < text.size(); ++i)
   {
      if (!view.findVariable(row, S32(i)))
         continue;
      const std::string& name = view.getWatchName();
      if (name.empty() || (name[0] != '$' && name[0] != '%') || name.size() > DbgFileView::WatchNameLimit)
         fuzzFail("a variable without its sigil or longer than 511 characters");
      if (view.getWatchStart() < 0 || U32(view.getWatchEnd()) > text.size() ||
          text.compare(U32(view.getWatchStart()), name.size(), name) != 0)
         fuzzFail("a variable's range is not its name in the line");
   }
   for (const F32 x : {-5.0f, 0.0f, DbgFileView::TextLeft + 3, DbgFileView::TextLeft + 200, 1.0e9f})
   {
      const S32 index = view.characterAt(row, x);
      if (index < -1 || index >= S32(text.size()))
         fuzzFail("a character outside its line");
   }
}
} // namespace

int fuzzOne(const U8* data, size_t size)
{
   DbgFileView& view = *world().view;
   const char* text = reinterpret_cast<const char*>(data);
   view.setText("fuzz.cs", text, U32(size));
   for (U32 row = 0; row < view.getLines().size(); ++row)
      checkLine(view, row);
   // A slice from the input's middle, up to its first zero byte or 8 bytes.
   const size_t from = size / 2;
   std::string slice(text + from, std::min<size_t>(size - from, 8));
   slice.resize(std::strlen(slice.c_str()));
   size_t characters = 0;
   for (const DbgFileView::FileLine& line : view.getLines())
      characters += line.text.size();
   size_t matches = 0;
   while (view.findString(slice.c_str()))
      if (++matches > characters)
         fuzzFail("the search does not end");
   return 0;
}

void fuzzSeeds(FuzzSeeds& seeds)
{
   seeds.add("script", std::string_view("function main()\r\n{\n\techo($Game::count @ %local);\n}\n// main\n"));
   seeds.add("no final feed", std::string_view("$a::b_c = 1;\tmain"));
   seeds.add("sigils only", std::string_view("$%$%\n%\n$"));
}
