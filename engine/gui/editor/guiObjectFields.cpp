// GuiInspector and GuiInspectorGroup: the groups of an inspected object,
// their rows, the roll animation and the script methods.
#include "gui/editor/guiObjectFields.h"

#include <cmath>

#include "console/consoleTypes.h"
#include "console/stringStack.h"
#include "dgl/gSurface.h"
#include "gui/containers/guiScrollCtrl.h"
#include "gui/core/guiCanvas.h"
#include "gui/core/guiDefaultControlRender.h"
#include "gui/editor/guiObjectDynamicFields.h"
#include "gui/editor/guiObjectFieldTypes.h"
#include "sim/simBase.h"
#include "sim/simDataBlock.h"

// Shows an object as a stack of collapsible groups and keeps their rows up to date. inspectObject
// refreshes the groups when the target is unchanged; otherwise it deletes them and builds new
// ones, each creating its stack in onAdd and filling it through buildFields. Groups and rows are
// held by pointers that turn null on deletion, and groups() and rows() drop such entries before
// handing out a list. A header click starts a roll, which processTick carries forward until the
// height is reached.
IMPLEMENT_CONOBJECT(GuiInspector);
IMPLEMENT_CONOBJECT(GuiInspectorGroup);

namespace
{
/// Whether a console type refers to data blocks: its class name names a data-block class.
bool isDataBlockType(ConsoleBaseType* type)
{
   // The search starts at the class the type names and climbs its parents. A name without a class
   // gives null at once, so the type counts as ordinary.
   for (AbstractClassRep* rep = AbstractClassRep::findClassRep(type->getTypeClassName()); rep; rep = rep->parent)
      if (rep == SimDataBlock::getStaticClassRep())
         return true;
   return false;
}
} // namespace

// ---- the group ----------------------------------------------------------------------------

GuiInspectorGroup::GuiInspectorGroup() : mCaption(StringTable::EmptyString)
{
   mPosition = {0, 0};
   mExtent = {200, 20};
   mCanSave = false;
}

GuiInspectorGroup::GuiInspectorGroup(SimObject* target, const char* caption, GuiInspector* inspector)
    : GuiInspectorGroup()
{
   mTarget = target;
   mCaption = StringTable::insert(caption);
   mInspector = inspector;
}

void GuiInspectorGroup::initPersistFields()
{
   Parent::initPersistFields();
   addField("Caption", TypeString, Offset(mCaption, GuiInspectorGroup));
}

GuiInspector* GuiInspectorGroup::getInspector() const { return mInspector; }

// The result refers to a shared list that the next call clears and refills. Code that may call
// this again while looping needs its own copy.
const std::vector<GuiInspectorField*>& GuiInspectorGroup::rows()
{
   std::erase_if(mRows, [](const SimObjectPtr<GuiInspectorField>& row) { return row.isNull(); });
   mRowView.clear();
   for (const SimObjectPtr<GuiInspectorField>& row : mRows)
      mRowView.push_back(row);
   return mRowView;
}

bool GuiInspectorGroup::onAdd()
{
   if (!Parent::onAdd())
      return false;
   GuiStackControl* stack = new GuiStackControl;
   stack->mPadding = 1;
   stack->setCanSave(false);
   // The stack is registered, added and sized before mStack is set. Rows come last, because
   // adoptRow places them in mStack.
   if (!stack->registerObject())
   {
      delete stack;
      return false;
   }
   addObject(stack);
   stack->resize({mIndent + 1, mHeaderHeight + 1}, {mExtent.x - (mIndent + 1), mExtent.y - (mHeaderHeight + 1)});
   mStack = stack;
   buildFields();
   return true;
}

S32 GuiInspectorGroup::expandedHeight()
{
   // A stack 63 high under a header of 18 gives 63 + 18 + 1 = 82. An empty stack counts for
   // nothing, so the group is just its header.
   if (mStack && mStack->size() > 0)
      return S32(F32(S32(mStack->getHeight())) + mHeaderHeight + 1);
   return S32(mHeaderHeight);
}

GuiInspectorField* GuiInspectorGroup::createFieldEditor(S32 typeId)
{
   ConsoleBaseType* type = ConsoleBaseType::getType(typeId);
   if (!type)
      return nullptr;
   // Data-block types are handled first, whatever editor class they may name, because their rows
   // also need the class to offer.
   if (isDataBlockType(type))
      return GuiInspectorDatablockField::makeFor(type->getTypeClassName());
   const char* editorClass = type->getInspectorFieldType();
   // Null tells makeRow to fall back to the plain text row.
   if (!editorClass)
      return nullptr;
   ConsoleObject* made = AbstractClassRep::create(editorClass);
   GuiInspectorField* row = dynamic_cast<GuiInspectorField*>(made);
   // The named class may exist without being an inspector row; such an object is discarded and the
   // plain row is used.
   if (!row)
      delete made;
   return row;
}

GuiInspectorField* GuiInspectorGroup::findFieldRow(const char* name)
{
   for (GuiInspectorField* row : rows())
      if (!dStrcasecmp(row->fieldName(), name))
         return row;
   return nullptr;
}

// Takes over the row: on failure it has been deleted, so the caller must not use the pointer
// afterwards.
bool GuiInspectorGroup::adoptRow(GuiInspectorField* row)
{
   // A row whose onAdd fails is not registered: it goes at once.
   if (!row->registerObject())
   {
      delete row;
      return false;
   }
   mRows.emplace_back(row);
   if (mStack)
      mStack->addObject(row);
   return true;
}

bool GuiInspectorGroup::makeRow(const AbstractClassRep::Field* field, const char* index)
{
   GuiInspectorField* row = createFieldEditor(field->type);
   if (row)
   {
      // Target and group are bound before adoptRow registers the row, since onAdd builds no editor
      // without a target and the commands take the inspector's id from the group.
      row->bindTarget(mTarget);
      row->bindGroup(this);
      if (!index)
         row->bindField(field, nullptr);
   }
   else
      row = new GuiInspectorField(this, mTarget, field);
   // Array elements get their index here for typed and plain rows alike, which also turns the
   // caption into name plus index.
   if (index)
      row->bindField(field, index);
   return adoptRow(row);
}

// False means there is no such row yet, which is the caller's cue to make one.
bool GuiInspectorGroup::refreshRow(const char* name)
{
   GuiInspectorField* row = findFieldRow(name);
   if (!row)
      return false;
   row->showValue(row->readValue());
   return true;
}

void GuiInspectorGroup::fitHeight()
{
   if (mExpanded && S32(mExtent.y) != expandedHeight())
      setHeight(F32(expandedHeight()));
   // A group without rows shrinks to its header even if it is not marked as expanded.
   if (rows().empty() && mHeaderHeight != mExtent.y)
      setHeight(mHeaderHeight);
   setUpdate();
}

bool GuiInspectorGroup::buildFields()
{
   if (!mTarget)
      return false;
   const bool general = !dStrcasecmp(mCaption, "General");
   bool taking = false, made = false;
   // The field list stays while we walk it: rows never change a class.
   const AbstractClassRep::FieldList& fields = mTarget->getFieldList();
   for (const AbstractClassRep::Field& field : fields)
   {
      const bool ours = general || (field.groupName && !dStrcasecmp(field.groupName, mCaption));
      if (field.type == AbstractClassRep::StartGroupFieldType || field.type == AbstractClassRep::EndGroupFieldType)
      {
         // The flag means "inside a group" for General and "inside my group" for the others. With
         // fields a, start Look, b, end Look, c, General takes a and c while Look takes b.
         if (ours)
            taking = field.type == AbstractClassRep::StartGroupFieldType;
         continue;
      }
      if (field.type == AbstractClassRep::DeprecatedFieldType || (general ? taking : !taking))
         continue;
      if (field.elementCount < 2)
      {
         // Existing rows are refreshed in place, so running this again adds no duplicates. makeRow
         // stands before the || so that it still runs once made is true.
         if (!refreshRow(field.name))
            made = makeRow(&field, nullptr) || made;
         continue;
      }
      for (S32 i = 0; i < field.elementCount && mTarget; i++)
      {
         char index[16];
         dSprintf(index, sizeof(index), "%d", i);
         // Element 2 of "skin" is looked up as "skin2", the name its row reports through
         // fieldName.
         const std::string name = std::string(field.name) + index;
         if (!refreshRow(name.c_str()))
            made = makeRow(&field, index) || made;
      }
   }
   // If values were merely refreshed the height is left alone; new rows or an empty group need
   // fitting.
   if (!made && !rows().empty())
      return true;
   fitHeight();
   return true;
}

void GuiInspectorGroup::animateToHeight(S32 h)
{
   if (mAnimating || F32(h) == mExtent.y)
      return;
   mTargetHeight = h;
   mCollapsing = F32(h) < mExtent.y;
   // The step is fixed at half the distance. Rolling from 100 to 20 uses 40: the ticks give 60,
   // then 20, and a third tick ends the roll.
   mStep = S32(std::floor(std::fabs(mExtent.y - F32(h)) * 0.5f));
   mAnimating = true;
}

void GuiInspectorGroup::processTick()
{
   if (!mAnimating)
      return;
   // A distance under 2 pixels rounds the step down to 0, and without this the roll would never
   // arrive.
   if (mStep == 0)
      mStep = 1;
   const F32 target = F32(mTargetHeight), step = F32(mStep);
   F32 height = mExtent.y;
   if (mCollapsing)
   {
      // A step that would pass the target is cut to land on it, so the equality test below can end
      // the roll.
      if (height < target || height - step < target)
         height = target;
      if (height == target)
      {
         mAnimating = false;
         mExpanded = false;
      }
      else
         height -= step;
   }
   else
   {
      if (height > target || target < height + step)
         height = target;
      if (height == target)
      {
         mAnimating = false;
         mExpanded = true;
      }
      else
         height += step;
   }
   // Directly, not through resize: the rows keep their layout while rolling.
   mExtent.y = height;
   // Writing the height directly bypasses resize, so the parent is told here and can move the
   // groups below.
   if (GuiControl* parent = getParent())
      parent->childResized(this);
}

void GuiInspectorGroup::resize(const Point2F& newPosition, const Point2F& newExtent)
{
   Point2F extent = newExtent;
   // The inspector dictates the width; a caller's width counts only for a group without one.
   if (mInspector)
      extent.x = mInspector->getWidth();
   Parent::resize(newPosition, extent);
   // While rolling or collapsed the stack keeps its size, so the rows are not laid out for a
   // height that is only passing.
   if (mStack && !mAnimating && mExpanded)
      mStack->resize(mStack->getPosition(), {mExtent.x - (mIndent + 1), mExtent.y - (mHeaderHeight + 1)});
}

void GuiInspectorGroup::onMouseDown(const GuiEvent& event)
{
   const Point2F local = globalToLocalCoord(event.mousePoint);
   const bool inHeader = local.x >= mIndent && local.x <= mIndent + mExtent.x - 4 && local.y >= 0 &&
                         local.y <= mHeaderHeight;
   // Clicks during a roll are ignored, so its target cannot change halfway.
   if (inHeader && !mAnimating)
      animateToHeight(mExpanded ? S32(mHeaderHeight) : expandedHeight());
}

void GuiInspectorGroup::onRender(Point2F offset, const RectF& updateRect)
{
   if (!mProfile || !mProfile->getRefCount() || !mProfile->mFont)
      return;
   drawFilledBorder(RectF{offset, mExtent}, mProfile->mBorderColor, mProfile->mFillColor);
   // mExpanded changes only when a roll ends. A closing group thus keeps its white body until
   // then, and an opening one needs the extra test to get it early.
   if (mExpanded || (mAnimating && !mCollapsing))
      GSurface::fillRect(RectF{{offset.x + mIndent, offset.y + mHeaderHeight},
                               {mExtent.x - (mIndent + 1), mExtent.y - (mHeaderHeight + 1)}},
                         ColorI{255, 255, 255, 255});
   GFont* font = mProfile->mFont.get();
   // A header of 18 and a font height of 14 give k = 2. With an indent of 18 the box starts at 3,
   // 3 and measures 12 each way.
   const F32 k = std::floor((mHeaderHeight - font->getHeight()) * 0.5f);
   ColorI saved;
   GSurface::getModulationColor(saved);
   GSurface::drawText(font, {offset.x + mIndent, offset.y + k}, mCaption, &mProfile->fontColor());
   GSurface::setModulationColor(guiColorF(saved));
   const RectF box{{offset.x + k + 1, offset.y + k + 1}, {mIndent - 2 * k - 2, mHeaderHeight - 2 * k - 2}};
   // Swapping border and fill colours is what distinguishes a closed group's box from an open
   // one's.
   if (mExpanded)
      drawFilledBorder(box, mProfile->mBorderColorNA, mProfile->mFillColorNA);
   else
      drawFilledBorder(box, mProfile->mFillColorNA, mProfile->mBorderColorNA);
   Parent::onRender(offset, updateRect);
}

// ---- the inspector ------------------------------------------------------------------------

GuiInspector::GuiInspector()
{
   mPadding = 1;
}

GuiInspector::~GuiInspector()
{
   clearGroups();
}

const std::vector<GuiInspectorGroup*>& GuiInspector::groups()
{
   std::erase_if(mGroups, [](const SimObjectPtr<GuiInspectorGroup>& group) { return group.isNull(); });
   mGroupView.clear();
   for (const SimObjectPtr<GuiInspectorGroup>& group : mGroups)
      mGroupView.push_back(group);
   return mGroupView;
}

GuiInspectorGroup* GuiInspector::findGroup(const char* caption)
{
   for (GuiInspectorGroup* group : groups())
      if (!dStrcasecmp(group->mCaption, caption))
         return group;
   return nullptr;
}

void GuiInspector::clearGroups()
{
   // A copy is needed because groups() returns a shared list. Emptying mGroups before the
   // deletions means code they trigger finds no groups left.
   const std::vector<GuiInspectorGroup*> doomed = groups();
   mGroups.clear();
   for (GuiInspectorGroup* group : doomed)
      if (group->isProperlyAdded())
         group->deleteObject();
}

void GuiInspector::uninspect()
{
   clearGroups();
   // Forgetting the target makes the next inspectObject rebuild the groups, even for the same
   // object.
   mTarget = nullptr;
}

bool GuiInspector::addGroup(GuiInspectorGroup* group)
{
   // Registration runs the group's onAdd, so its rows are already built when it joins the
   // inspector. A group that fails is deleted.
   if (!group->registerObject())
   {
      delete group;
      return false;
   }
   mGroups.emplace_back(group);
   addObject(group);
   return true;
}

void GuiInspector::inspectObject(SimObject* object)
{
   GuiCanvas* canvas = getRoot();
   if (!canvas)
      return;
   // Building or deleting groups may disturb the keyboard focus, so it is remembered. The pointer
   // turns null if the focused control is deleted along with an old group.
   SimObjectPtr<GuiControl> focus = canvas->mFirstResponder.getObject();
   SimObjectPtr<SimObject> target = object;
   if (object == mTarget)
   {
      object->inspectPreApply();
      // The first hook may delete the object; the second is then skipped.
      if (target)
         object->inspectPostApply();
      for (GuiInspectorGroup* group : groups())
         group->buildFields();
   }
   else
   {
      clearGroups();
      mTarget = object;
      addGroup(new GuiInspectorGroup(object, "General", this));
      // Several start markers with the same name, ignoring case, lead to one group, whose
      // buildFields gathers the fields of each section.
      for (const AbstractClassRep::Field& field : object->getFieldList())
         if (field.type == AbstractClassRep::StartGroupFieldType && !findGroup(field.groupName))
            addGroup(new GuiInspectorGroup(object, field.groupName, this));
      addGroup(new GuiInspectorDynamicGroup(object, "Dynamic Fields", this));
      GuiInspectorGroup* general = findGroup("General");
      // General is created first so that it stands on top, and is removed again if it received no
      // rows, as when the fields all lie in named groups.
      if (general && (!general->getStack() || general->getStack()->size() == 0))
      {
         std::erase_if(mGroups, [general](const SimObjectPtr<GuiInspectorGroup>& group) { return group == general; });
         general->deleteObject();
         // Closes the gap the removed group leaves in the stack.
         updateStack(mExtent, mExtent);
      }
   }
   // Focus returns only if its control survived and the inspector is still on the same canvas.
   if (focus && canvas == getRoot())
      canvas->setFirstResponderControl(focus);
}

void GuiInspector::parentResized(const Point2F& oldParentExtent, const Point2F& newParentExtent)
{
   if (GuiScrollCtrl* scroll = dynamic_cast<GuiScrollCtrl*>(getParent()))
   {
      // Leaves room for the scroll bar and 4 more pixels: a parent 300 wide with a bar of 18 gives
      // 278. The height is not touched here.
      setWidth(newParentExtent.x - F32(scroll->mScrollBarThickness + 4));
      return;
   }
   Parent::parentResized(oldParentExtent, newParentExtent);
}

// ---- script methods -----------------------------------------------------------------------

ConsoleMethod(GuiInspector, inspect, void, 3, 3, "")
{
   if (SimObject* target = Sim::findObject(argv[2]))
   {
      object->inspectObject(target);
      return;
   }
   // A positive number that finds no object earns a warning. An empty string, "0" or an unknown
   // name clears the groups silently.
   if (dAtoi(argv[2]) > 0)
      Con::warnf("%s::inspect(): invalid object: %s", argv[0], argv[2]);
   object->clearGroups();
}

ConsoleMethod(GuiInspector, uninspect, void, 2, 2, "") { object->uninspect(); }

ConsoleMethod(GuiInspector, getInspectObject, const char*, 2, 2, "")
{
   SimObject* target = object->getInspectObject();
   return target ? target->getIdString() : "";
}

ConsoleMethod(GuiInspector, setName, void, 3, 3, "")
{
   if (SimObject* target = object->getInspectObject())
      target->assignName(StringTable::insert(argv[2]));
}
