// End-to-end checks of the layout containers in the running program:
// quorl_ep1 -testScripts <this folder>.
function containersCheck(%what, %got, %want)
{
   if (%got $= %want)
      echo("PASS " @ %what);
   else
      echo("FAIL " @ %what @ ": got \"" @ %got @ "\", wanted \"" @ %want @ "\"");
}

new GuiControl(ContainersRoot) {
   extent = "800 600";
   new GuiScrollCtrl(ContainersScroll) {
      extent = "200 170";
      hScrollBar = "alwaysOff";
      vScrollBar = "dynamic";
      new GuiControl() {
         extent = "180 400";
      };
   };
   new GuiStackControl(ContainersStack) {
      position = "300 0";
      extent = "100 10";
      Padding = "5";
      new GuiControl(ContainersStack0) {
         extent = "100 20";
      };
      new GuiControl(ContainersStack1) {
         extent = "100 30";
      };
      new GuiControl(ContainersStack2) {
         extent = "100 40";
      };
   };
   new GuiStackControl(ContainersRise) {
      position = "420 200";
      extent = "100 10";
      VertStacking = "Bottom to Top";
      Padding = "5";
   };
   new GuiTabBookCtrl(ContainersBook) {
      position = "0 300";
      extent = "300 200";
      new GuiTabPageCtrl(ContainersPage0) {
         Profile = GuiTabPageProfile;
         text = "One";
      };
      new GuiTabPageCtrl(ContainersPage1) {
         Profile = GuiTabPageProfile;
         text = "Two";
      };
      new GuiTabPageCtrl(ContainersPage2) {
         Profile = GuiTabPageProfile;
         text = "Three";
      };
   };
};
// Children 20, 30 and 40 high.
function containersFillStack(%stack)
{
   for (%height = 20; %height <= 40; %height += 10)
      %stack.addGuiControl(new GuiControl() { extent = "100" SPC %height; });
}
// Grows upward: each child added moves it up so its bottom edge stays at 210.
containersFillStack(ContainersRise);
Canvas.pushDialog(ContainersRoot);

// The content area is 170 less the 1-pixel border at each edge: 168 high.
function ContainersScroll::scrolledTo(%this, %x, %y)
{
   $containersScrolledTo = %x SPC %y;
}
ContainersScroll.scrollToBottom();
containersCheck("a scroll control scrolls a 400-high child to 232", ContainersScroll.getScrollPositionY(), 232);
containersCheck("a scroll control reports scrolledTo", $containersScrolledTo, "0 232");

containersCheck("a stack places children 20, 30 and 40 high at y 0, 25 and 60",
   ContainersStack0.getPosition() @ ", " @ ContainersStack1.getPosition() @ ", " @ ContainersStack2.getPosition(),
   "0 0, 0 25, 0 60");
containersCheck("a stack with padding 5 is 105 high", getWord(ContainersStack.getExtent(), 1), 105);
containersCheck("a bottom-to-top stack keeps its bottom edge", ContainersRise.getPosition() SPC
   ContainersRise.getExtent(), "420 105 100 105");

// The shown page deleted: the first page left becomes the active one unshown
// until a page is selected.
ContainersPage2.delete();
containersCheck("deleting the shown page shows none", ContainersPage0.isVisible() SPC ContainersPage1.isVisible(),
   "0 0");
new GuiControl(ContainersStray);
ContainersBook.addGuiControl(ContainersStray); // a control that is not a page goes into the active page
containersCheck("the first page left is the active one", ContainersStray.getParent() $= ContainersPage0.getId(), 1);
ContainersBook.selectPage(1);
containersCheck("selecting a page then shows it", ContainersPage0.isVisible() SPC ContainersPage1.isVisible(), "0 1");

Canvas.popDialog(ContainersRoot);
ContainersRoot.delete();
