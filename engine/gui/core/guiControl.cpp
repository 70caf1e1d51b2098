// GuiControl: fields, the tree, geometry and sizing, wake and sleep, profile
// use, language text and saving. Input is in guiControlInput.cpp, drawing
// in guiControlRender.cpp, the script methods in guiControlMethods.cpp.
#include "gui/core/guiControl.h"

#include <cmath>
#include <cstring>

#include "core/langTable.h"
#include "gui/core/guiCanvas.h"

#pragma GCC diagnostic ignored "-Winvalid-offsetof"

IMPLEMENT_CONOBJECT(GuiControl);

namespace
{
// The script words name the margin that gives way, not the side that is held. "right" is
// SizingStart, which leaves position and size alone so the right margin takes the change; "left"
// is SizingEnd, which moves the control by the whole change.
const EnumTable::Enums HorizSizingEnums[] = {
   {SizingStart, "right"},   {SizingStretch, "width"},    {SizingEnd, "left"},
   {SizingCenter, "center"}, {SizingRelative, "relative"}, {SizingFixedAspect, "fixed aspect"},
};
const EnumTable::Enums VertSizingEnums[] = {
   {SizingStart, "bottom"},  {SizingStretch, "height"},   {SizingEnd, "top"},
   {SizingCenter, "center"}, {SizingRelative, "relative"}, {SizingFixedAspect, "fixed aspect"},
};
// The count must match the number of rows in the array.
EnumTable gHorizSizingTable(6, HorizSizingEnums);
EnumTable gVertSizingTable(6, VertSizingEnums);

/// The `Profile` field's writer: swaps the profile itself, so the console stores nothing.
bool setProfileField(void* object, const char* data)
{
   GuiControlProfile* profile = nullptr;
   if (!Sim::findObject(data, profile))
      Sim::findObject("GuiDefaultProfile", profile);
   // Going through setControlProfile keeps the profile reference counts right when the control is
   // awake.
   static_cast<GuiControl*>(object)->setControlProfile(profile);
   return false;
}
} // namespace

// The string fields start at the interned empty string and not at null, so they can be read as
// text before a script sets them.
GuiControl::GuiControl()
    : mClassName(StringTable::EmptyString), mSuperClassName(StringTable::EmptyString),
      mLangTableName(StringTable::EmptyString), mConsoleVariable(StringTable::EmptyString),
      mConsoleCommand(StringTable::EmptyString), mAltConsoleCommand(StringTable::EmptyString),
      mAcceleratorKey(StringTable::EmptyString), mTooltip(StringTable::EmptyString),
      mTooltipID(StringTable::EmptyString)
{
   // Controls keep their script-added fields out of saved GUI files.
   setCanSaveDynamicFields(false);
}

GuiControl::~GuiControl() = default;

void GuiControl::initPersistFields()
{
   Parent::initPersistFields();
   // Script objects spell it "superClass"; names are interned ignoring case
   // and the first spelling is the one every class shows.
   StringTable::insert("superClass");
   addGroup("Parent");
   addField("class", TypeString, Offset(mClassName, GuiControl), "Script Class of object.");
   addField("superclass", TypeString, Offset(mSuperClassName, GuiControl), "Script SuperClass of object.");
   addProtectedField("Profile", TypeGuiProfile, Offset(mProfile, GuiControl), &setProfileField,
                     &AbstractClassRep::defaultGetData);
   addField("HorizSizing", TypeEnum, Offset(mHorizSizing, GuiControl), 1, &gHorizSizingTable);
   addField("VertSizing", TypeEnum, Offset(mVertSizing, GuiControl), 1, &gVertSizingTable);
   addField("Position", TypePoint2F, Offset(mPosition, GuiControl));
   addField("Extent", TypePoint2F, Offset(mExtent, GuiControl));
   addField("MinExtent", TypePoint2F, Offset(mMinExtent, GuiControl));
   addField("canSave", TypeBool, Offset(mCanSave, GuiControl));
   addField("rightMousePassThru", TypeBool, Offset(mRightMousePassThru, GuiControl));
   addField("Visible", TypeBool, Offset(mVisible, GuiControl));
   addField("Active", TypeBool, Offset(mActive, GuiControl));
   addField("Opacity", TypeF32, Offset(mOpacity, GuiControl));
   addDeprecatedField("Modal");
   addDeprecatedField("SetFirstResponder");
   addField("Variable", TypeString, Offset(mConsoleVariable, GuiControl));
   addField("Command", TypeString, Offset(mConsoleCommand, GuiControl));
   addField("AltCommand", TypeString, Offset(mAltConsoleCommand, GuiControl));
   addField("Accelerator", TypeString, Offset(mAcceleratorKey, GuiControl));
   endGroup("Parent");
   // Names are interned ignoring case and saved text shows the first
   // spelling: the field "tooltip" must not be written as its group's "ToolTip".
   StringTable::insert("tooltip");
   addGroup("ToolTip");
   addField("tooltipprofile", TypeGuiProfile, Offset(mTooltipProfile, GuiControl));
   addField("tooltip", TypeString, Offset(mTooltip, GuiControl));
   addField("tooltipID", TypeString, Offset(mTooltipID, GuiControl));
   addField("hovertime", TypeS32, Offset(mTipHoverTime, GuiControl));
   endGroup("ToolTip");
   addGroup("I18N");
   addField("langTableMod", TypeString, Offset(mLangTableName, GuiControl));
   endGroup("I18N");
}

// ---- registration and removal ------------------------------------------------------------------

void GuiControl::callIfDefined(const char* method)
{
   // Script callbacks are optional: a control whose classes lack the method skips the call.
   if (hasMethod(method))
      Con::executef(this, 1, method);
}

bool GuiControl::onAdd()
{
   if (!Parent::onAdd())
      return false;
   // The namespaces must be linked before the callback below, or an onAdd defined by the script
   // class would not be found.
   mNamespaceChain.link(this, StringTable::insert(getClassName()), mClassName, mSuperClassName);
   // A new control sits in the GuiGroup until something adds it to a parent.
   Sim::getGuiGroup()->addObject(this);
   callIfDefined("onAdd");
   return true;
}

void GuiControl::onRemove()
{
   // The callback comes first, while the script namespaces are still linked and the control still
   // has its parent.
   callIfDefined("onRemove");
   mNamespaceChain.unlink();
   clearFirstResponderChain();
   // Read now because Parent::onRemove may take the control out of its group, after which
   // getParent() would no longer find it.
   GuiControl* parent = getParent();
   Parent::onRemove();
   if (parent)
      parent->onChildRemoved(this);
}

void GuiControl::inspectPreApply()
{
   Parent::inspectPreApply();
   if (dynamic_cast<GuiCanvas*>(this))
      return;
   // Remembered so that inspectPostApply wakes only a control that was awake before the edit.
   mAwakeBeforeEdit = mAwake;
   // onSleep and not sleep: the edit concerns this control alone, so its children stay awake.
   if (mAwake)
      onSleep();
}

void GuiControl::inspectPostApply()
{
   Parent::inspectPostApply();
   if (dynamic_cast<GuiCanvas*>(this))
      return;
   if (mAwakeBeforeEdit)
      onWake();
   // Dropped so that a later post-apply without its own pre-apply does not wake a sleeping
   // control.
   mAwakeBeforeEdit = false;
}

// ---- tree ------------------------------------------------------------------------------------

GuiControl* GuiControl::getParent() const { return dynamic_cast<GuiControl*>(getGroup()); }

GuiCanvas* GuiControl::getRoot() const
{
   const GuiControl* top = this;
   while (GuiControl* parent = top->getParent())
      top = parent;
   // The climb ends at the topmost control. The result is null when that is not a canvas, as for a
   // tree not yet shown, so callers must test it.
   return dynamic_cast<GuiCanvas*>(const_cast<GuiControl*>(top));
}

void GuiControl::addObject(SimObject* object)
{
   GuiControl* child = dynamic_cast<GuiControl*>(object);
   // Objects that are not controls are ignored, and adding a child that is already here changes
   // nothing, not even its place in the order.
   if (!child || child->getGroup() == this)
      return;
   Parent::addObject(child);
   // The child wakes after it has joined the group, because onWake reads the parent's layer and
   // climbs to the root.
   if (mAwake)
      child->awaken();
   onChildAdded(child);
}

void GuiControl::removeObject(SimObject* object)
{
   GuiControl* child = dynamic_cast<GuiControl*>(object);
   // The child sleeps before it leaves the group: onSleep climbs to the canvas to release the
   // mouse, and a detached control would find none.
   if (mAwake && child && child->isAwake())
      child->sleep();
   Parent::removeObject(object);
}

bool GuiControl::isDescendant(GuiControl* control)
{
   // The walk goes up from the given control, so a control counts as its own descendant, and null
   // gives false.
   for (GuiControl* walk = control; walk; walk = walk->getParent())
      if (walk == this)
         return true;
   return false;
}

bool GuiControl::canSaveInTree() const
{
   // One unsavable ancestor is enough to keep the whole branch out of saved files.
   for (const GuiControl* walk = this; walk; walk = walk->getParent())
      if (!walk->mCanSave)
         return false;
   return true;
}

bool GuiControl::isVisibleInTree() const
{
   for (const GuiControl* walk = this; walk; walk = walk->getParent())
      if (!walk->mVisible)
         return false;
   return true;
}

void GuiControl::write(Stream& stream, U32 tabStop, U32 flags)
{
   // The test includes the ancestors, so a child written on its own still obeys a parent marked as
   // unsavable.
   if (!canSaveInTree())
      return;
   Parent::write(stream, tabStop, flags);
}

// ---- wake and sleep ---------------------------------------------------------------------------

void GuiControl::awaken()
{
   if (mAwake)
      return;
   // Children wake before their parent; a child may delete itself on the way.
   for (U32 i = 0; i < size();)
   {
      GuiControl* child = childAt(i);
      if (!child->isAwake())
         child->awaken();
      // Advances only if the child still holds its slot. With children A, B, C, if B removes
      // itself at index 1, C moves into index 1 and is visited next instead of being skipped.
      if (i < size() && at(i) == child)
         ++i;
   }
   // A child's callback may have woken this control meanwhile. A second onWake would return false,
   // and the control would be deleted as a failure.
   if (mAwake)
      return;
   // A false result is final: the control is deleted, so a caller must not count on it afterwards.
   if (!onWake())
   {
      Con::errorf("GuiControl::awaken: failed onWake for obj: %s", getName() ? getName() : "");
      deleteObject();
   }
}

void GuiControl::sleep()
{
   if (!mAwake)
      return;
   for (U32 i = 0; i < size(); ++i)
      if (childAt(i)->isAwake())
         childAt(i)->sleep();
   // Tested again because a child's onSleep callback may already have put this control to sleep.
   if (mAwake)
      onSleep();
}

GuiControlProfile* GuiControl::findDefaultProfile() const
{
   GuiControlProfile* profile = nullptr;
   const char* className = getClassName();
   const char* ctrl = std::strstr(className, "Ctrl");
   // The stem is the class name up to its first "Ctrl": GuiButtonCtrl looks for GuiButtonProfile.
   // A name without "Ctrl" is used whole, so GuiCanvas looks for GuiCanvasProfile. A name that
   // begins with "Ctrl" has no stem and goes straight to the default.
   if (ctrl != className)
   {
      const size_t stem = ctrl ? size_t(ctrl - className) : std::strlen(className);
      char name[256];
      dSprintf(name, sizeof(name), "%.*sProfile", S32(stem), className);
      if (Sim::findObject(name, profile))
         return profile;
   }
   Sim::findObject("GuiDefaultProfile", profile);
   return profile;
}

bool GuiControl::onWake()
{
   // awaken treats false as a failure and deletes the control, so callers check isAwake or mAwake
   // first.
   if (mAwake)
      return false;
   // The cached table is dropped, so each wake looks it up anew and picks up a changed table name
   // or parent.
   mLangTable = nullptr;
   if (!mProfile)
      mProfile = findDefaultProfile();
   mAwake = true;
   GuiControl* parent = getParent();
   // A control directly on the canvas keeps its own layer; a deeper one copies the layer its
   // parent has at this moment.
   if (parent && parent != getRoot())
      mLayer = parent->mLayer;
   // A first responder that is already set is kept; otherwise the first control that can be tabbed
   // to is chosen.
   if (!mFirstResponder)
      mFirstResponder = findFirstTabable();
   if (mProfile)
   {
      // Held while the control is awake and given back by onSleep; setControlProfile moves it when
      // the profile changes in between.
      mProfile->incRefCount();
      if (mProfile->mTabable && mProfile->mCanKeyFocus)
         setFirstResponder();
   }
   callIfDefined("onWake");
   return true;
}

void GuiControl::onSleep()
{
   // Without this test a second call would give back the profile reference twice.
   if (!mAwake)
      return;
   if (mProfile)
      mProfile->decRefCount();
   clearFirstResponderChain();
   // A sleeping control must not keep the mouse locked to itself. Outside a canvas there is no
   // lock to release.
   if (GuiCanvas* root = getRoot())
      root->mouseUnlock(this);
   callIfDefined("onSleep");
   mAwake = false;
}

void GuiControl::setControlProfile(GuiControlProfile* profile)
{
   if (profile == mProfile)
      return;
   // References are held only while awake, so a sleeping control just swaps the pointer and onWake
   // counts the new profile later. The old profile is released before the pointer to it is
   // overwritten.
   if (mAwake && mProfile)
      mProfile->decRefCount();
   mProfile = profile;
   if (mAwake && mProfile)
      mProfile->incRefCount();
}

// ---- language text -------------------------------------------------------------------------------

LangTable* GuiControl::getLangTable()
{
   // The search goes from the cached table to the control's own named one, then the parent's, and
   // at the top of the tree the current mod's. Once a table is cached, a new table name has no
   // effect until the next wake clears it.
   if (mLangTable)
      return mLangTable;
   if (mLangTableName && mLangTableName[0])
      return mLangTable = getModLangTable(mLangTableName);
   if (GuiControl* parent = getParent())
      return parent->getLangTable();
   return mLangTable = getCurrentModLangTable();
}

const char* GuiControl::getLocalizedText(S32 id)
{
   LangTable* table = getLangTable();
   if (!table)
      return nullptr;
   // Also caches a table that came from a parent, which getLangTable itself does not store in the
   // child.
   mLangTable = table;
   return table->lookupString(id);
}

void GuiControl::setTooltipIDFromLangTable(S32 id)
{
   const char* text = getLocalizedText(id);
   // The field receives the looked-up text itself, not the number, and an empty string when there
   // is none.
   mTooltipID = StringTable::insert(text ? text : "");
}

// ---- geometry ------------------------------------------------------------------------------------

void GuiControl::resize(const Point2F& newPosition, const Point2F& newExtent)
{
   // The minimum applies to each axis by itself: with a MinExtent of 8 by 2, a request for 5 by 20
   // gives 8 by 20.
   const Point2F actual = {std::max(newExtent.x, mMinExtent.x), std::max(newExtent.y, mMinExtent.y)};
   // Compared after the minimum is applied. A pure move ends here: children are placed relative to
   // this control, so they need no new layout, and the parent is not told.
   if (actual == mExtent)
   {
      mPosition = newPosition;
      return;
   }
   // Called before and after the bounds change, so that both the old and the new area can be
   // redrawn.
   setUpdate();
   const Point2F oldExtent = mExtent;
   // The children are laid out while mExtent still holds the old size, so their code must use the
   // two extents passed in and not read this control's own.
   for (U32 i = 0; i < size(); ++i)
      childAt(i)->parentResized(oldExtent, actual);
   mPosition = newPosition;
   mExtent = actual;
   // Told after the new bounds are stored, so the parent reads the final ones.
   if (GuiControl* parent = getParent())
      parent->childResized(this);
   setUpdate();
}

// All these setters go through resize, so the minimum extent and the layout of the children apply
// to them as well.
void GuiControl::setPosition(const Point2F& position) { resize(position, mExtent); }
void GuiControl::setExtent(const Point2F& extent) { resize(mPosition, extent); }
void GuiControl::setBounds(const RectF& bounds) { resize(bounds.point, bounds.extent); }
void GuiControl::setLeft(F32 x) { resize({x, mPosition.y}, mExtent); }
void GuiControl::setTop(F32 y) { resize({mPosition.x, y}, mExtent); }
void GuiControl::setWidth(F32 width) { resize(mPosition, {width, mExtent.y}); }
void GuiControl::setHeight(F32 height) { resize(mPosition, {mExtent.x, height}); }

namespace
{
/// One axis of the stretch, move and relative rules: position p and size s.
void applyAxisRule(S32 rule, F32 oldParent, F32 newParent, F32& p, F32& s)
{
   switch (rule)
   {
   // For a parent going from 100 to 200 and a control at 10 with size 50, stretch gives size 150
   // at 10, and the end rule gives position 110 with size 50.
   case SizingStretch: s += newParent - oldParent; break;
   case SizingEnd: p += newParent - oldParent; break;
   case SizingRelative:
      if (oldParent != 0)
      {
         // Both edges are scaled and the size is their difference: with a parent going from 100 to
         // 200, edges 10 and 60 become 20 and 120, so the size is 100. p is overwritten last
         // because the end edge still needs its old value.
         const F32 start = p * newParent / oldParent;
         s = (p + s) * newParent / oldParent - start;
         p = start;
      }
      break;
   default: break;
   }
}
} // namespace

void GuiControl::parentResized(const Point2F& oldParentExtent, const Point2F& newParentExtent)
{
   // Kept from before the axis rules, since the aspect ratio must come from the old size.
   const F32 w = mExtent.x;
   const F32 h = mExtent.y;
   Point2F position = mPosition;
   Point2F extent = mExtent;
   applyAxisRule(mHorizSizing, oldParentExtent.x, newParentExtent.x, position.x, extent.x);
   applyAxisRule(mVertSizing, oldParentExtent.y, newParentExtent.y, position.y, extent.y);
   // The aspect rules divide by the old extent too, which MinExtent 0 lets be 0.
   if (mHorizSizing == SizingFixedAspect && oldParentExtent.x != 0 && extent.y != 0 && h != 0)
   {
      const F32 widthBefore = extent.x;
      extent.x = extent.y * (w / h);
      // Scales the centre with the parent and puts the new width around it. A 40 by 20 control at
      // x 10, whose height became 40 while the parent went from 100 to 200 wide, gets width 80;
      // its centre moves from 30 to 60, so x is 20.
      position.x = ((2 * position.x + widthBefore) * newParentExtent.x / oldParentExtent.x - extent.x) * 0.5f;
   }
   // Runs after the horizontal case and uses its width. With both axes on fixed aspect the size
   // stays as it was, and only the centre moves in proportion.
   if (mVertSizing == SizingFixedAspect && oldParentExtent.y != 0 && extent.x != 0 && w != 0)
   {
      const F32 heightBefore = extent.y;
      extent.y = (h / w) * extent.x;
      position.y = ((2 * position.y + heightBefore) * newParentExtent.y / oldParentExtent.y - extent.y) * 0.5f;
   }
   resize(position, extent);
   const bool centerX = mHorizSizing == SizingCenter;
   const bool centerY = mVertSizing == SizingCenter;
   // Centring follows the resize because it needs the size left after the minimum extent was
   // applied: a control 100 wide in a parent of 300 goes to x 100.
   if (centerX || centerY)
      setPosition({centerX ? (newParentExtent.x - mExtent.x) * 0.5f : mPosition.x,
                   centerY ? (newParentExtent.y - mExtent.y) * 0.5f : mPosition.y});
}

void GuiControl::setSizing(S32 horizontal, S32 vertical)
{
   // Nothing moves now; the rules take effect the next time the parent changes size.
   mHorizSizing = horizontal;
   mVertSizing = vertical;
}

void GuiControl::getScrollStep(S32& rowHeight, S32& columnWidth)
{
   rowHeight = 30;
   columnWidth = 30;
}

bool GuiControl::pointInControl(const Point2F& parentCoordPoint)
{
   const Point2F local = parentCoordPoint - mPosition;
   // The far edges are excluded: a control at 20 with width 10 takes 20 up to but not including
   // 30, so neighbours do not both claim their common edge.
   return local.x >= 0 && local.y >= 0 && local.x < mExtent.x && local.y < mExtent.y;
}

Point2F GuiControl::localToGlobalCoord(const Point2F& point) const
{
   Point2F result = point;
   // Each position is relative to the parent, so the sum includes this control and every ancestor
   // up to the root.
   for (const GuiControl* walk = this; walk; walk = walk->getParent())
      result = result + walk->mPosition;
   return result;
}

Point2F GuiControl::globalToLocalCoord(const Point2F& point) const
{
   return point - localToGlobalCoord({0, 0});
}

bool GuiControl::cursorInControl() const
{
   GuiCanvas* root = getRoot();
   if (!root)
      return false;
   // Only the rectangle is tested: a hidden control, or one covered by another, can still answer
   // true.
   const Point2F local = root->getCursorPos() - getScreenPosition();
   return local.x >= 0 && local.y >= 0 && local.x < mExtent.x && local.y < mExtent.y;
}

void GuiControl::setVisible(bool visible, bool recurse)
{
   mVisible = visible;
   setUpdate();
   for (U32 i = 0; i < size(); ++i)
   {
      GuiControl* child = childAt(i);
      // The children lose the key focus on showing as well as on hiding, and also when recurse is
      // off.
      child->clearFirstResponderChain();
      // With recurse the children's own flags are overwritten. Without it they keep them, and
      // isVisibleInTree still reports them hidden under a hidden parent.
      if (recurse)
         child->setVisible(visible, recurse);
   }
   // The size has not changed, but this lets a parent that arranges its children react to one
   // appearing or disappearing.
   if (GuiControl* parent = getParent())
      parent->childResized(this);
}

// ---- rectangles -------------------------------------------------------------------------------------

RectI guiClipRect(const RectF& rect)
{
   // In double: 0.9999999 added to a float would round whole sizes up by one.
   return RectI{{S32(rect.point.x), S32(rect.point.y)},
                {S32(F64(rect.extent.x) + 0.9999999), S32(F64(rect.extent.y) + 0.9999999)}};
}

RectF guiIntersect(const RectF& a, const RectF& b)
{
   const F32 left = std::max(a.point.x, b.point.x);
   const F32 top = std::max(a.point.y, b.point.y);
   const F32 right = std::min(a.point.x + a.extent.x, b.point.x + b.extent.x);
   const F32 bottom = std::min(a.point.y + a.extent.y, b.point.y + b.extent.y);
   // Rectangles that do not overlap give a negative extent: spans 0 to 10 and 20 to 30 yield left
   // 20 and width -10. Check the result with guiHasArea before using it as an area.
   return RectF{{left, top}, {right - left, bottom - top}};
}

// Rectangles that merely touch intersect with extent 0, which counts as no area.
bool guiHasArea(const RectF& rect) { return rect.extent.x > 0 && rect.extent.y > 0; }
