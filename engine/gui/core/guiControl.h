// GuiControl: the base of every element of the user interface.
// See guiCore.h for the concepts of the GUI as a whole.
#pragma once

#include "gui/core/guiTypes.h"
#include "sim/scriptObject.h"

class GuiCanvas;
class LangTable;
struct InputEvent;

/// Sizing rules for parent resizes (`HorizSizing` and `VertSizing`).
enum GuiSizing : S32
{
   SizingStart = 0,    ///< "right" / "bottom": stays where it is
   SizingStretch = 1,  ///< "width" / "height": grows with the parent
   SizingEnd = 2,      ///< "left" / "top": moves with the far edge
   SizingCenter = 3,   ///< "center"
   SizingRelative = 4, ///< "relative": both edges scale with the parent
   SizingFixedAspect = 5, ///< "fixed aspect": keeps its aspect ratio
};

class GuiControl : public SimGroup
{
   typedef SimGroup Parent;

public:
   // ---- fields (script names in the field table) ----
   StringTableEntry mClassName;      ///< "class"
   StringTableEntry mSuperClassName; ///< "superclass"
   GuiControlProfile* mProfile = nullptr;
   GuiControlProfile* mTooltipProfile = nullptr;
   S32 mTipHoverTime = 1000;
   bool mVisible = true;
   bool mActive = false;
   bool mAwake = false;
   bool mCanSave = true;
   bool mRightMousePassThru = false;
   bool mAwakeBeforeEdit = false;
   S32 mLayer = 0;
   Point2F mPosition;
   Point2F mExtent{64, 64};
   Point2F mMinExtent{8, 2};
   StringTableEntry mLangTableName;
   LangTable* mLangTable = nullptr;
   /// The descendant that holds or should get the keyboard focus here; cleared
   /// when that control is deleted.
   SimObjectPtr<GuiControl> mFirstResponder;
   S32 mHorizSizing = SizingStart;
   S32 mVertSizing = SizingStart;
   StringTableEntry mConsoleVariable;
   StringTableEntry mConsoleCommand;
   StringTableEntry mAltConsoleCommand;
   StringTableEntry mAcceleratorKey;
   StringTableEntry mTooltip;
   StringTableEntry mTooltipID;
   F32 mOpacity = 1;

   GuiControl();
   ~GuiControl() override;

   // ---- SimObject and SimGroup operations ----
   bool onAdd() override;
   void onRemove() override;
   void inspectPreApply() override;
   void inspectPostApply() override;
   /// Nothing when this control or an ancestor has canSave false.
   void write(Stream& stream, U32 tabStop, U32 flags = 0) override;
   /// Controls only; wakes the child when this control is awake.
   void addObject(SimObject* object) override;
   /// Puts an awake child to sleep first.
   void removeObject(SimObject* object) override;

   // ---- the GUI's own virtual operations, in their fixed order ----
   virtual void setVisible(bool visible, bool recurse = false);
   virtual void setOpacity(F32 opacity, bool recurse = true);
   virtual void onActiveChanged(bool active) {}
   virtual void getScrollStep(S32& rowHeight, S32& columnWidth);
   /// No cursor of its own (the canvas's default), shown.
   virtual void getCursor(GuiCursor*& cursor, bool& showCursor, const GuiEvent& event);
   virtual void setCursor(GuiCursor* cursor) {}
   /// Clamps to MinExtent; a changed extent re-sizes the children and tells the parent.
   virtual void resize(const Point2F& newPosition, const Point2F& newExtent);
   virtual void setPosition(const Point2F& position);
   virtual void setExtent(const Point2F& extent);
   virtual void setBounds(const RectF& bounds);
   virtual void setLeft(F32 x);
   virtual void setTop(F32 y);
   virtual void setWidth(F32 width);
   virtual void setHeight(F32 height);
   virtual void childResized(GuiControl* child) {}
   /// The sizing rules for a parent going from oldParentExtent to newParentExtent.
   virtual void parentResized(const Point2F& oldParentExtent, const Point2F& newParentExtent);
   /// Background, border, children; offset and update rectangle in screen coordinates.
   virtual void onRender(Point2F offset, const RectF& updateRect);
   /// Draws the tooltip box; false when there is nothing to show.
   virtual bool renderTooltip(Point2F cursorPosition, const char* tipText = nullptr);
   virtual void renderChildControls(Point2F offset, const RectF& updateRect);
   virtual void setUpdate();
   virtual bool onWake();
   virtual void onSleep();
   virtual void preRender() {}
   virtual void onChildRemoved(GuiControl* child) {}
   virtual void onChildAdded(GuiControl* child) {}
   virtual const char* getScriptValue() { return nullptr; }
   virtual void setScriptValue(const char* value) {}
   /// point in the parent's coordinates: inside [Position, Position + Extent).
   virtual bool pointInControl(const Point2F& parentCoordPoint);
   /// The deepest modal control under the point (local coordinates); this one at the last.
   virtual GuiControl* findHitControl(const Point2F& point, S32 initialLayer = -1);
   virtual bool onInputEvent(const InputEvent& event);
   virtual void onMouseUp(const GuiEvent& event);
   virtual void onMouseDown(const GuiEvent& event);
   virtual void onMouseMove(const GuiEvent& event);
   virtual void onMouseDragged(const GuiEvent& event) {}
   virtual void onMouseEnter(const GuiEvent& event) {}
   virtual void onMouseLeave(const GuiEvent& event) {}
   virtual bool onMouseWheelUp(const GuiEvent& event);
   virtual bool onMouseWheelDown(const GuiEvent& event);
   virtual void onRightMouseDown(const GuiEvent& event);
   virtual void onRightMouseUp(const GuiEvent& event) {}
   virtual void onRightMouseDragged(const GuiEvent& event) {}
   virtual void onMiddleMouseDown(const GuiEvent& event) {}
   virtual void onMiddleMouseUp(const GuiEvent& event) {}
   virtual void onMiddleMouseDragged(const GuiEvent& event) {}
   virtual bool onMouseDownEditor(const GuiEvent& event, Point2F offset) { return false; }
   virtual bool onMouseUpEditor(const GuiEvent& event, Point2F offset) { return false; }
   virtual bool onRightMouseDownEditor(const GuiEvent& event, Point2F offset) { return false; }
   virtual bool onMouseDraggedEditor(const GuiEvent& event, Point2F offset) { return false; }
   virtual GuiControl* findFirstTabable();
   virtual GuiControl* findLastTabable(bool firstCall = true);
   virtual GuiControl* findPrevTabable(GuiControl* current, bool firstCall = true);
   virtual GuiControl* findNextTabable(GuiControl* current, bool firstCall = true);
   /// Clears the tab searches' shared state, as their first call does.
   static void resetTabSearch();
   /// True for this control and every control below it.
   virtual bool isDescendant(GuiControl* control);
   /// Records the focus here (for a key-focusable control) and in every ancestor.
   virtual void setFirstResponderControl(GuiControl* firstResponder);
   virtual void makeFirstResponder(bool value);
   virtual void setFirstResponder();
   virtual void onLoseFirstResponder();
   virtual void buildAcceleratorMap();
   virtual void acceleratorKeyPress(S32 index);
   virtual void acceleratorKeyRelease(S32 index) {}
   virtual bool onKeyDown(const GuiEvent& event);
   virtual bool onKeyUp(const GuiEvent& event);
   virtual bool onKeyRepeat(const GuiEvent& event);
   /// Runs `Command` (or the script onAction) when active.
   virtual void onAction();
   virtual void onMessage(GuiControl* sender, S32 message) {}
   virtual void onDialogPush();
   virtual void onDialogPop();
   virtual void setAlpha(F32 alpha) {}
   virtual S32 spareHook1() { return 0; }
   virtual S32 spareHook2() { return 0; }
   virtual S32 spareHook3() { return 0; }
   virtual S32 spareHook4() { return 0; }
   virtual S32 spareHook5() { return 0; }

   // ---- tree ----
   /// The parent when it is a control.
   GuiControl* getParent() const;
   /// The canvas at the top of the tree, or none.
   GuiCanvas* getRoot() const;
   /// Wakes the subtree, children first; a failing onWake deletes the control.
   void awaken();
   /// Puts the subtree to sleep, children first.
   void sleep();
   bool isAwake() const { return mAwake; }
   bool isVisible() const { return mVisible; }
   bool isActive() const { return mActive; }
   bool isVisibleInTree() const;
   bool getCanSave() const { return mCanSave; }
   void setCanSave(bool canSave) { mCanSave = canSave; }
   /// False when this control or an ancestor has canSave false.
   bool canSaveInTree() const;
   /// The child at index as a control (children are always controls).
   GuiControl* childAt(U32 index) const { return static_cast<GuiControl*>(at(index)); }

   // ---- geometry ----
   const Point2F& getPosition() const { return mPosition; }
   const Point2F& getExtent() const { return mExtent; }
   const Point2F& getMinExtent() const { return mMinExtent; }
   RectF getBounds() const { return RectF{mPosition, mExtent}; }
   F32 getLeft() const { return mPosition.x; }
   F32 getTop() const { return mPosition.y; }
   F32 getWidth() const { return mExtent.x; }
   F32 getHeight() const { return mExtent.y; }
   void setSizing(S32 horizontal, S32 vertical);
   /// point plus the positions of this control and every ancestor.
   Point2F localToGlobalCoord(const Point2F& point) const;
   Point2F globalToLocalCoord(const Point2F& point) const;
   Point2F getScreenPosition() const { return localToGlobalCoord({0, 0}); }
   /// The canvas's pointer lies on this control.
   bool cursorInControl() const;

   // ---- profile and language text ----
   /// Swaps the held profile, moving one use when awake.
   void setControlProfile(GuiControlProfile* profile);
   GuiControlProfile* getControlProfile() const { return mProfile; }
   /// The string of that id in the control's language table; none without a table.
   const char* getLocalizedText(S32 id);
   /// Stores the interned language text of id as `tooltipID`.
   void setTooltipIDFromLangTable(S32 id);
   LangTable* getLangTable();

   // ---- focus, command and variable ----
   bool isFirstResponder() const;
   /// Every ancestor whose first responder is this control forgets it.
   void clearFirstResponderChain();
   void setActive(bool value);
   /// A tab stop: tab profile, awake, visible and active.
   bool isTabStop() const;
   /// Registers this control's own accelerator with the canvas.
   void addAcceleratorKey();
   void setConsoleVariable(const char* variable);
   void setConsoleCommand(const char* command);
   const char* getConsoleCommand() const { return mConsoleCommand; }
   /// Sets "$ThisControl" to this control's id and evaluates command (nothing for an empty one).
   void runCommand(const char* command);
   void setVariable(const char* value);
   void setIntVariable(S32 value);
   void setFloatVariable(F32 value);
   /// The bound variable's text, or none when no variable is bound.
   const char* getVariable() const;
   S32 getIntVariable() const;
   F32 getFloatVariable() const;
   void messageSiblings(S32 message);
   void mouseLock();
   void mouseLock(GuiControl* lockingControl);
   void mouseUnlock();
   bool isMouseLocked() const;

   // ---- drawing helpers ----
   /// Marks a rectangle in this control's coordinates for redraw.
   void setUpdateRegion(const Point2F& position, const Point2F& extent);
   /// Runs the pre-render pass over the awake subtree, children first.
   void preRenderTree();
   /// Draws text aligned in the box by justification, in colour (the profile's font colour when none).
   void renderJustifiedText(Point2F offset, Point2F extent, const char* text, S32 justification,
                            const ColorI* color = nullptr);
   void renderJustifiedText(Point2F offset, Point2F extent, const char* text, const ColorI* color = nullptr);

   static void initPersistFields();
   static void consoleInit();
   DECLARE_CONOBJECT(GuiControl);

protected:
   /// The profile derived from the class name, then "GuiDefaultProfile".
   GuiControlProfile* findDefaultProfile() const;
   /// Runs the script method when the namespace chain has it.
   void callIfDefined(const char* method);

private:
   ScriptNamespaceChain mNamespaceChain;
};

/// Integer clip rectangle of a float rectangle: the corner truncated, the
/// size rounded up.
RectI guiClipRect(const RectF& rect);
/// The overlap of two rectangles (no area when they do not meet).
RectF guiIntersect(const RectF& a, const RectF& b);
bool guiHasArea(const RectF& rect);
