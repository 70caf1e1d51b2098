// The script methods of GuiControl, in registration order.
#include <cstdio>
#include <cstdlib>

#include "console/stringStack.h"

#include "gui/core/guiControl.h"

namespace
{
// Text that does not start with a number reads as 0, so a malformed argument gives a zero
// coordinate and no error.
Point2F pointArgs(const char* x, const char* y) { return {F32(std::atof(x)), F32(std::atof(y))}; }

/// "%g %g" in a console return buffer.
const char* pointText(const Point2F& point)
{
   // Each %g keeps six significant digits, so 1234.5678 comes out as "1234.57" and a script that
   // reads a position and sets it again may shift it slightly. Two such numbers fit well within 64
   // bytes.
   char* buffer = Con::getReturnBuffer(64);
   dSprintf(buffer, 64, "%g %g", point.x, point.y);
   return buffer;
}

/// The sum of the positions of every control above this one.
Point2F ancestorOffset(const GuiControl* control)
{
   // Starts at the parent to leave out the control's own position: that is the part the global
   // setters below solve for.
   const GuiControl* parent = control->getParent();
   return parent ? parent->localToGlobalCoord({0, 0}) : Point2F{};
}
} // namespace

void GuiControl::consoleInit() {}

// The two counts are the fewest and most entries in argv. Script arguments begin at argv[2], so 3,
// 3 means exactly one argument.
ConsoleMethod(GuiControl, setCanSave, void, 3, 3, "(bool canSave)") { object->setCanSave(dAtob(argv[2])); }

ConsoleMethod(GuiControl, pointInControl, bool, 4, 4, "(x, y) point in the parent's coordinates")
{
   return object->pointInControl(pointArgs(argv[2], argv[3]));
}

ConsoleMethod(GuiControl, addGuiControl, void, 3, 3, "(control)")
{
   GuiControl* child = nullptr;
   // An argument that does not resolve to a control is ignored without an error.
   if (Sim::findObject(argv[2], child))
      object->addObject(child);
}

ConsoleMethod(GuiControl, reorderChild, void, 4, 4, "(child, beforeChild) both by id")
{
   // Both arguments are read as numbers, and the cast yields null for objects that are not
   // controls; the order changes only if both are found.
   GuiControl* child = dynamic_cast<GuiControl*>(Sim::findObject(U32(dAtoi(argv[2]))));
   GuiControl* before = dynamic_cast<GuiControl*>(Sim::findObject(U32(dAtoi(argv[3]))));
   if (child && before)
      object->reorderObject(child, before);
}

ConsoleMethod(GuiControl, getParent, S32, 2, 2, "() id of the parent control, 0 if none")
{
   GuiControl* parent = object->getParent();
   return parent ? S32(parent->getId()) : 0;
}

ConsoleMethod(GuiControl, setValue, void, 3, 3, "(value)") { object->setScriptValue(argv[2]); }

ConsoleMethod(GuiControl, getValue, const char*, 2, 2, "()")
{
   const char* value = object->getScriptValue();
   // The base getScriptValue returns null, which becomes an empty string for scripts.
   return value ? value : "";
}

ConsoleMethod(GuiControl, setActive, void, 3, 3, "(bool active)") { object->setActive(dAtob(argv[2])); }
ConsoleMethod(GuiControl, isActive, bool, 2, 2, "()") { return object->isActive(); }

ConsoleMethod(GuiControl, setVisible, void, 3, 4, "(bool visible, [bool recurse])")
{
   // Without the second argument only this control is changed; argc is tested first so that
   // argv[3] is read only when present.
   object->setVisible(dAtob(argv[2]), argc > 3 && dAtob(argv[3]));
}

ConsoleMethod(GuiControl, setOpacity, void, 3, 3, "(float opacity) for the whole subtree")
{
   object->setOpacity(F32(std::atof(argv[2])), true);
}

ConsoleMethod(GuiControl, getOpacity, F32, 2, 2, "()") { return object->mOpacity; }

ConsoleMethod(GuiControl, makeFirstResponder, void, 3, 3, "(bool isFirst)")
{
   object->makeFirstResponder(dAtob(argv[2]));
}

ConsoleMethod(GuiControl, isVisible, bool, 2, 2, "()") { return object->isVisible(); }
ConsoleMethod(GuiControl, isAwake, bool, 2, 2, "()") { return object->isAwake(); }

ConsoleMethod(GuiControl, setProfile, void, 3, 3, "(profile)")
{
   GuiControlProfile* profile = nullptr;
   // If the lookup fails the control keeps its present profile.
   if (Sim::findObject(argv[2], profile))
      object->setControlProfile(profile);
}

ConsoleMethod(GuiControl, resize, void, 6, 6, "(x, y, width, height)")
{
   object->resize(pointArgs(argv[2], argv[3]), pointArgs(argv[4], argv[5]));
}

ConsoleMethod(GuiControl, forceResize, void, 2, 2, "() applies the sizing rules again")
{
   const GuiControl* parent = object->getParent();
   // The same extent is passed as old and new, so the sizing rules run with no growth to
   // distribute. A control without a parent control stands in with its own extent.
   const Point2F extent = parent ? parent->getExtent() : object->getExtent();
   object->parentResized(extent, extent);
}

ConsoleMethod(GuiControl, setPosition, void, 4, 4, "(x, y)") { object->setPosition(pointArgs(argv[2], argv[3])); }
ConsoleMethod(GuiControl, getPosition, const char*, 2, 2, "()") { return pointText(object->getPosition()); }

ConsoleMethod(GuiControl, getScreenPosition, const char*, 2, 2, "()")
{
   return pointText(object->getScreenPosition());
}

ConsoleMethod(GuiControl, getCenter, const char*, 2, 2, "()")
{
   // In the parent's coordinates: position (10, 20) with extent (64, 64) gives "42 52".
   return pointText(object->getPosition() + object->getExtent() * 0.5f);
}

ConsoleMethod(GuiControl, setCenter, void, 4, 4, "(x, y)")
{
   // The inverse of getCenter: for extent (64, 64), a centre of (42, 52) leads to position (10,
   // 20). It goes through the virtual setPosition, so overrides take part.
   object->setPosition(pointArgs(argv[2], argv[3]) - object->getExtent() * 0.5f);
}

ConsoleMethod(GuiControl, getGlobalCenter, const char*, 2, 2, "()")
{
   return pointText(object->localToGlobalCoord({0, 0}) + object->getExtent() * 0.5f);
}

ConsoleMethod(GuiControl, setGlobalCenter, void, 4, 4, "(x, y) moves without resizing or notifying")
{
   // Writes the field directly, so resize and its overrides do not run. With ancestors adding up
   // to (100, 50) and extent (64, 64), a centre of (200, 200) stores (200 - 32 - 100, 200 - 32 -
   // 50) = (68, 118).
   object->mPosition = pointArgs(argv[2], argv[3]) - object->getExtent() * 0.5f - ancestorOffset(object);
}

ConsoleMethod(GuiControl, getGlobalPosition, const char*, 2, 2, "()")
{
   return pointText(object->localToGlobalCoord({0, 0}));
}

ConsoleMethod(GuiControl, setPositionGlobal, void, 4, 4, "(x, y) moves without resizing or notifying")
{
   // As in setGlobalCenter but for the top left corner: (130, 90) under ancestors adding up to
   // (100, 50) stores (30, 40).
   object->mPosition = pointArgs(argv[2], argv[3]) - ancestorOffset(object);
}

ConsoleMethod(GuiControl, getExtent, const char*, 2, 2, "()") { return pointText(object->getExtent()); }
ConsoleMethod(GuiControl, setExtent, void, 4, 4, "(width, height)") { object->setExtent(pointArgs(argv[2], argv[3])); }
ConsoleMethod(GuiControl, getMinExtent, const char*, 2, 2, "()") { return pointText(object->getMinExtent()); }
ConsoleMethod(GuiControl, setFirstResponder, void, 2, 2, "()") { object->setFirstResponder(); }

ConsoleMethod(GuiControl, setCursor, void, 3, 3, "(cursor)")
{
   GuiCursor* cursor = nullptr;
   // The result of the lookup is not tested, so setCursor is called either way. The base setCursor
   // does nothing; only classes that override it react.
   Sim::findObject(argv[2], cursor);
   object->setCursor(cursor);
}
