/*
 * Gives the list tests a profile with distinct colours and a log of script callbacks kept in
 * $calls. SetUp empties the log, the methods made by logCallbacks append to it, and calls() hands
 * it over and empties it again.
 */
#include "gui/controls/listsTestSupport.h"

namespace listsTest
{
void ListTest::SetUp()
{
   ContainerTest::SetUp();
   listProfile = makeProfile("ListProfile", "fontColor = \"10 20 30 255\"; fontColorHL = \"40 50 60 255\";"
                                            "fontColorNA = \"70 80 90 255\"; fontColorSEL = \"100 110 120 255\";"
                                            "fillColor = \"1 2 3 255\"; fillColorHL = \"200 10 10 255\";"
                                            "borderColorHL = \"10 200 10 255\"; canKeyFocus = true; modal = true;");
   guiTest::giveLetterFont(listProfile);
   // Pointer events reach controls without a cursor drawn.
   canvas->setFilterHiddenCursorEvents(false);
   Con::setVariable("$calls", "");
}

void ListTest::logCallbacks(const std::string& ns, const std::vector<std::string>& methods)
{
   // Called with 3 and 4, a method named onPick would log "onPick 3 4;". The trim drops the spaces
   // left by arguments not given.
   for (const std::string& method : methods)
      eval("function " + ns + "::" + method + "(%this, %a, %b, %c) { $calls = $calls @ trim(\"" + method +
           "\" SPC %a SPC %b SPC %c) @ \";\"; }");
}

std::string ListTest::calls()
{
   const std::string log = Con::getVariable("$calls");
   Con::setVariable("$calls", "");
   return log;
}

bool ListTest::press(GuiControl* control, U8 keyCode, U8 modifier) { return control->onKeyDown(key(keyCode, modifier)); }
} // namespace listsTest
