// GuiTreeViewCtrl: the item record and table, inserting, mirroring sets,
// removing, expanding, editing, moving within the siblings, the icons and
// the texts of items.
#include "gui/controls/guiTreeViewCtrl.h"

#include <string>

#include "gui/controls/guiListText.h"
#include "sim/simSet.h"

IMPLEMENT_CONOBJECT(GuiTreeViewCtrl);

bool GuiTreeViewCtrl::smPressedOnGlyph = false;

namespace
{
// Ties a class name to a slot of the icon table. The numbers are positions in DefaultIconList
// ("Sky" is 23, the slot of "common/ui/sky"), so reordering that list or supplying another one
// changes which picture a class gets.
struct ClassIcon
{
   const char* className;
   S32 icon;
};

const ClassIcon ClassIcons[] = {
   {"Sky", 23},
   {"Sun", 25},
   {"Lightning", 13},
   {"Water", 28},
   {"WaterBlock", 28},
   {"Terrain", 26},
   {"TerrainBlock", 26},
   {"CellGroup", 26},
   {"AudioEmitter", 5},
   {"Precipitation", 21},
   {"ParticleEmitter", 17},
   {"ParticleEmitterNode", 17},
   {"fxSunLight", 10},
   {"fxLight", 8},
   {"fxShapeReplicator", 9},
   {"fxFoliageReplicator", 7},
   {"MissionArea", 16},
   {"Path", 18},
   {"PathMarker", 19},
   {"Marker", 19},
   {"Trigger", 27},
   {"PhysicalZone", 20},
   {"Camera", 6},
   {"SimGroup", 1},
   {"Interior", 12},
   {"InteriorInstance", 12},
   {"TSStatic", 24},
   {"Item", 22},
};

/// Icon slots 0 to 29.
const char* const DefaultIconList = "common/ui/default:common/ui/simgroup:common/ui/simgroup_closed:"
                                    "common/ui/simgroup_selected:common/ui/simgroup_selected_closed:"
                                    "common/ui/audio:common/ui/camera:common/ui/fxfoliage:common/ui/fxlight:"
                                    "common/ui/fxshapereplicator:common/ui/fxsunlight:common/ui/hidden:"
                                    "common/ui/interior:common/ui/lightning:common/ui/shll_icon_passworded_hi:"
                                    "common/ui/shll_icon_passworded:common/ui/mission_area:common/ui/particle:"
                                    "common/ui/path:common/ui/pathmarker:common/ui/physical_area:"
                                    "common/ui/precipitation:common/ui/shape:common/ui/sky:common/ui/static_shape:"
                                    "common/ui/sun:common/ui/terrain:common/ui/trigger:common/ui/water:"
                                    "common/ui/default";
} // namespace

// ---- the item ---------------------------------------------------------------------------------

SimSet* GuiTreeViewCtrl::Item::getSet() const
{
   // Null covers three cases: an item made by script, an object that is gone, and an object that
   // is not a set.
   return isInspectorData() ? dynamic_cast<SimSet*>(mObject.getObject()) : nullptr;
}

bool GuiTreeViewCtrl::Item::isParent() const
{
   // An inspected set counts as a parent as soon as it holds objects, even though its child items
   // may not exist until it is expanded. An empty set falls through to the test for real children.
   if (mState & VirtualParent)
   {
      if (!isInspectorData())
         return true;
      const SimSet* set = getSet();
      if (set && !set->empty())
         return true;
   }
   return mChild != nullptr;
}

bool GuiTreeViewCtrl::Item::isExpanded() const
{
   // Inspector items keep this state in the object itself. Items showing the same object therefore
   // open and close together, and the state outlives destroyTree. An item whose object is gone
   // reads as collapsed.
   if (isInspectorData())
      return mObject && mObject->isExpanded();
   return (mState & Expanded) != 0;
}

void GuiTreeViewCtrl::Item::setExpanded(bool expanded)
{
   if (isInspectorData())
   {
      if (mObject)
         mObject->setExpanded(expanded);
   }
   else if (expanded)
      mState |= Expanded;
   else
      mState &= ~Expanded;
}

// ---- the control ------------------------------------------------------------------------------

GuiTreeViewCtrl::GuiTreeViewCtrl()
{
   mSize = {1, 0};
   mCellSize = {1, F32(mItemHeight)};
}

// Frees the items only; the objects they show are left alone.
GuiTreeViewCtrl::~GuiTreeViewCtrl() { destroyTree(); }

void GuiTreeViewCtrl::initPersistFields()
{
   Parent::initPersistFields();
   addGroup("TreeView");
   addField("tabSize", TypeS32, Offset(mTabSize, GuiTreeViewCtrl));
   addField("textOffset", TypeS32, Offset(mTextOffset, GuiTreeViewCtrl));
   addField("fullRowSelect", TypeBool, Offset(mFullRowSelect, GuiTreeViewCtrl));
   addField("itemHeight", TypeS32, Offset(mItemHeight, GuiTreeViewCtrl));
   addField("destroyTreeOnSleep", TypeBool, Offset(mDestroyOnSleep, GuiTreeViewCtrl));
   addField("MouseDragging", TypeBool, Offset(mSupportMouseDragging, GuiTreeViewCtrl));
   addField("MultipleSelections", TypeBool, Offset(mMultipleSelections, GuiTreeViewCtrl));
   addField("DeleteObjectAllowed", TypeBool, Offset(mDeleteObjectAllowed, GuiTreeViewCtrl));
   addField("DragToItemAllowed", TypeBool, Offset(mDragToItemAllowed, GuiTreeViewCtrl));
   addField("refreshRate", TypeS32, Offset(mRefreshRate, GuiTreeViewCtrl));
   endGroup("TreeView");
}

GuiTreeViewCtrl::Item* GuiTreeViewCtrl::getItem(S32 id) const
{
   // Ids start at 1, so id 3 reads slot 2. Id 0 stands for the root level and gives null, as does
   // the emptied slot of a removed item.
   return id > 0 && id <= S32(mItems.size()) ? mItems[U32(id - 1)] : nullptr;
}

GuiTreeViewCtrl::Item* GuiTreeViewCtrl::findObjectItem(U32 objectId) const
{
   SimObject* object = Sim::findObject(objectId);
   if (!object)
      return nullptr;
   Item* found = nullptr;
   const auto range = mObjectItems.equal_range(object);
   // One object can have several items; the lowest id, the one created first, wins. The map is
   // keyed by address and an entry can outlast its object, so mObject is compared as well: a new
   // object at a reused address must not match an old item.
   for (auto it = range.first; it != range.second; ++it)
      if (it->second->mObject == object && (!found || it->second->mId < found->mId))
         found = it->second;
   return found;
}

S32 GuiTreeViewCtrl::getClassIcon(const char* className)
{
   if (!className)
      return DefaultIcon;
   // The match is exact, including letter case; names not listed get DefaultIcon.
   for (const ClassIcon& entry : ClassIcons)
      if (dStrcmp(entry.className, className) == 0)
         return entry.icon;
   return DefaultIcon;
}

bool GuiTreeViewCtrl::isBelow(const Item* item, const Item* ancestor) const
{
   // Starts at the parent, so an item is not below itself.
   for (const Item* at = item ? item->mParent : nullptr; at; at = at->mParent)
      if (at == ancestor)
         return true;
   return false;
}

SimSet* GuiTreeViewCtrl::nearestSet(Item* item)
{
   // The search begins with item itself, passes over script items and stops at the first inspector
   // item. If that one shows no set the answer is null, even when a set lies further up.
   for (; item; item = item->mParent)
      if (item->isInspectorData())
         return item->getSet();
   return nullptr;
}

// ---- links ------------------------------------------------------------------------------------

void GuiTreeViewCtrl::unlink(Item* item)
{
   // Without a previous sibling the item heads its list, so the parent's mChild or mRoot must move
   // on. The mRoot test keeps an item that is not linked yet from disturbing the root.
   if (item->mPrevious)
      item->mPrevious->mNext = item->mNext;
   else if (item->mParent)
      item->mParent->mChild = item->mNext;
   else if (mRoot == item)
      mRoot = item->mNext;
   if (item->mNext)
      item->mNext->mPrevious = item->mPrevious;
   // mChild is kept, so the item takes its whole subtree to its next place.
   item->mParent = item->mNext = item->mPrevious = nullptr;
}

void GuiTreeViewCtrl::linkFirstChild(Item* parent, Item* item)
{
   // A reference to the head pointer itself, so the root level and a parent's children share the
   // same steps.
   Item*& head = parent ? parent->mChild : mRoot;
   item->mParent = parent;
   item->mPrevious = nullptr;
   item->mNext = head;
   if (head)
      head->mPrevious = item;
   head = item;
}

void GuiTreeViewCtrl::linkAfter(Item* sibling, Item* item)
{
   // The item must be unlinked beforehand, because its old neighbours are not corrected here.
   item->mParent = sibling->mParent;
   item->mPrevious = sibling;
   item->mNext = sibling->mNext;
   if (sibling->mNext)
      sibling->mNext->mPrevious = item;
   sibling->mNext = item;
}

void GuiTreeViewCtrl::linkBefore(Item* sibling, Item* item)
{
   // With no previous sibling, going before the sibling means becoming the new head of its list.
   if (sibling->mPrevious)
      linkAfter(sibling->mPrevious, item);
   else
      linkFirstChild(sibling->mParent, item);
}

void GuiTreeViewCtrl::appendChild(Item* parent, Item* item)
{
   Item* last = parent ? parent->mChild : mRoot;
   if (!last)
   {
      linkFirstChild(parent, item);
      return;
   }
   // Siblings have no tail pointer, so each append walks the whole list.
   while (last->mNext)
      last = last->mNext;
   linkAfter(last, item);
}

// ---- creating and filling items ---------------------------------------------------------------

GuiTreeViewCtrl::Item* GuiTreeViewCtrl::createItem(S32 icon)
{
   Item* item = new Item;
   // Slots of removed items are not reused, so an id held by a script cannot come to mean another
   // item until destroyTree starts over at 1. With 5 slots, 2 of them empty, the next id is 6.
   item->mId = S32(mItems.size()) + 1;
   item->mIcon = icon ? icon : DefaultIcon;
   mItems.push_back(item);
   mItemCount++;
   return item;
}

void GuiTreeViewCtrl::setItemText(Item* item, const char* text, const char* value)
{
   dFree(item->mText);
   dFree(item->mValue);
   item->mText = ListText::copy(text);
   item->mValue = ListText::copy(value);
   // -1 marks the width as unmeasured; textWidth fills it in on demand.
   item->mTextWidth = -1;
}

void GuiTreeViewCtrl::setItemObject(Item* item, SimObject* object)
{
   // Looks up the old entry under mIndexedObject, not mObject: mObject empties when its object
   // goes, and the entry could then no longer be found. Several items may share the key, so the
   // entry is matched by item.
   if (item->mIndexedObject)
   {
      const auto range = mObjectItems.equal_range(item->mIndexedObject);
      for (auto it = range.first; it != range.second; ++it)
         if (it->second == item)
         {
            mObjectItems.erase(it);
            break;
         }
   }
   item->mObject = object;
   item->mIndexedObject = object;
   if (object)
      mObjectItems.emplace(object, item);
   item->mTextWidth = -1;
}

S32 GuiTreeViewCtrl::textWidth(Item* item)
{
   // Measured once and kept. While asleep or without a font the answer is 0 but -1 stays stored,
   // so a later call tries again.
   if (item->mTextWidth < 0 && mAwake && mProfile && mProfile->mFont)
      item->mTextWidth = S32(mProfile->mFont->getStringWidth(getDisplayText(item)));
   return item->mTextWidth < 0 ? 0 : item->mTextWidth;
}

S32 GuiTreeViewCtrl::insertItem(S32 parentId, const char* text, const char* value, const char* className,
                                S8 normalImage, S8 expandedImage)
{
   // 0 is valid and means the root level. An id within range can still belong to a removed item,
   // which the next test catches.
   if (parentId < 0 || parentId > S32(mItems.size()))
   {
      Con::errorf("GuiTreeViewCtrl::insertItem: invalid parent id!");
      return 0;
   }
   Item* parent = getItem(parentId);
   if (parentId != 0 && !parent)
   {
      Con::errorf("GuiTreeViewCtrl::insertItem: parent item invalid!");
      return 0;
   }
   Item* item = createItem(getClassIcon(className && className[0] ? className : nullptr));
   setItemText(item, text, value);
   item->mNormalImage = normalImage;
   item->mExpandedImage = expandedImage;
   appendChild(parent, item);
   // A child of a collapsed parent adds no row, so that case asks for no rebuild. One already
   // pending is still carried out below.
   if (!parent || parent->isExpanded())
      mFlags |= RebuildVisible;
   // Taken first: the rebuild frees the item with a parent whose object is gone.
   const S32 id = item->mId;
   if (mFlags & RebuildVisible)
      buildVisibleTree();
   return id;
}

GuiTreeViewCtrl::Item* GuiTreeViewCtrl::inspectObject(Item* parent, SimObject* object)
{
   Item* item = createItem(getClassIcon(object->getClassName()));
   item->mState |= InspectorData;
   if (mFlags & NamesOnly)
      item->mState |= ShowObjectName;
   else
      item->mState &= ~ShowObjectName;
   // Marks a set so that onVirtualParentBuild can make its children later; no child items are
   // created here.
   if (dynamic_cast<SimSet*>(object))
      item->mState |= VirtualParent;
   // Must precede the rebuild, which removes inspector items that have no object.
   setItemObject(item, object);
   if (parent)
      appendChild(parent, item);
   else
      linkFirstChild(nullptr, item);
   mFlags |= RebuildVisible;
   // The rebuild may free items, this one included, so the pointer is not trusted afterwards.
   // Looking the id up again gives null if the item is gone.
   const S32 id = item->mId;
   buildVisibleTree();
   return getItem(id);
}

bool GuiTreeViewCtrl::isShownBelow(const Item* top, const SimObject* object) const
{
   // Any depth below top counts, so an object already shown under a nested item is not added a
   // second time.
   const auto range = mObjectItems.equal_range(object);
   for (auto it = range.first; it != range.second; ++it)
      if (it->second->mObject == object && isBelow(it->second, top))
         return true;
   return false;
}

bool GuiTreeViewCtrl::onVirtualParentBuild(Item* item, bool force)
{
   if (!item->isInspectorData())
      return true;
   // False means the item has been freed, and the caller must not touch it again.
   if (!item->mObject)
   {
      removeItem(item->mId);
      return false;
   }
   SimSet* set = item->getSet();
   // A collapsed set waits until it is opened, unless force asks for its children now.
   if ((!item->isExpanded() && !force) || !set)
      return true;
   // Checked afresh for each object, since inspectObject rebuilds the rows as it goes. Repeated
   // calls therefore add only objects not shown yet.
   for (U32 i = 0; i < set->size(); ++i)
      if (!isShownBelow(item, set->at(i)))
         inspectObject(item, set->at(i));
   return true;
}

void GuiTreeViewCtrl::open(SimSet* set, bool okToEdit, bool namesOnly)
{
   // The old tree goes first, so ids begin at 1 again. The set must be a live one: inspectObject
   // asks for its class name at once.
   destroyTree();
   mFlags = okToEdit ? (mFlags | IsEditable) : (mFlags & ~IsEditable);
   mFlags = namesOnly ? (mFlags | NamesOnly) : (mFlags & ~NamesOnly);
   // The script may fill the icon table itself and answer true. An answer that reads as false
   // brings in the default list.
   if (!dAtob(Con::executef(this, 1, "onDefineIcons")))
      buildIconTable(nullptr);
   inspectObject(nullptr, set);
   buildVisibleTree();
}

// ---- removing ---------------------------------------------------------------------------------

void GuiTreeViewCtrl::destroyChildren(Item* item, bool deleteObjects)
{
   // destroyItem unlinks the head each time, so mChild moves along until none is left.
   while (item->mChild)
      destroyItem(item->mChild, deleteObjects);
}

void GuiTreeViewCtrl::destroyItem(Item* item, bool deleteObjects)
{
   // Children go first, while their parent is still linked. The row list is not updated here, so
   // callers rebuild it afterwards.
   destroyChildren(item, deleteObjects);
   unlink(item);
   // The slot is emptied, not erased: erasing would shift the slots behind it and break the ids of
   // those items.
   mItems[U32(item->mId - 1)] = nullptr;
   mItemCount--;
   const S32 listed = mSelectedItems.indexOf(item);
   if (listed >= 0)
      mSelectedItems.erase(U32(listed));
   // Read only after the children are gone, because deleting their objects may run script that
   // deletes this one too; mObject is then empty.
   SimObject* object = item->mObject;
   setItemObject(item, nullptr);
   dFree(item->mText);
   dFree(item->mValue);
   delete item;
   // Last: deleting the object may run script.
   if (deleteObjects && object && object->isProperlyAdded())
      object->deleteObject();
}

bool GuiTreeViewCtrl::removeItem(S32 id)
{
   // Id 0 drops the whole tree but leaves the objects alive. Other ids also delete the objects
   // shown by the item and its descendants.
   if (id == 0)
   {
      destroyTree();
      return true;
   }
   Item* item = getItem(id);
   if (!item)
      return false;
   destroyItem(item, true);
   buildVisibleTree();
   return true;
}

void GuiTreeViewCtrl::removeAllChildren(S32 id)
{
   Item* item = getItem(id);
   if (!item || !item->mChild)
      return;
   destroyChildren(item, true);
   // The freed items must not stay on as rows.
   buildVisibleTree();
}

void GuiTreeViewCtrl::destroyTree()
{
   // Everything goes at once, so no links are repaired and no objects are deleted.
   for (Item* item : mItems)
      if (item)
      {
         dFree(item->mText);
         dFree(item->mValue);
         delete item;
      }
   mItems.clear();
   mObjectItems.clear();
   mVisibleItems.clear();
   mSelectedItems.clear();
   mRoot = nullptr;
   mItemCount = 0;
   mSelectedItem = 0;
}

// ---- changing items ---------------------------------------------------------------------------

bool GuiTreeViewCtrl::setItemExpanded(S32 id, bool expand)
{
   Item* item = getItem(id);
   if (!item)
   {
      Con::errorf("GuiTreeViewCtrl::setItemExpanded: invalid item id!");
      return false;
   }
   if (item->isExpanded() == expand)
      return true;
   // Opening an item opens its ancestors as well, since it stays out of sight below a collapsed
   // one. Closing affects this item alone.
   if (expand)
      for (Item* at = item; at; at = at->mParent)
      {
         // Called before the state changes, so the handler still sees the old state.
         if (at->mState & VirtualParent)
            onVirtualParentExpand(at);
         at->setExpanded(true);
      }
   else
   {
      if (item->mState & VirtualParent)
         onVirtualParentCollapse(item);
      item->setExpanded(false);
   }
   return true;
}

bool GuiTreeViewCtrl::editItem(S32 id, const char* text, const char* value)
{
   Item* item = getItem(id);
   if (!item)
   {
      Con::errorf("GuiTreeViewCtrl::editItem: invalid item id!");
      return false;
   }
   // The text of such an item is composed from its object in getDisplayText, so there is no stored
   // text to edit.
   if (item->isInspectorData())
   {
      Con::errorf("GuiTreeViewCtrl::editItem: item %d is inspector data and may not be modified!", id);
      return false;
   }
   setItemText(item, text, value);
   buildVisibleTree();
   return true;
}

// Turns A, item, next, B into A, next, item, B. The item must have a next sibling; both callers
// make sure of it.
void GuiTreeViewCtrl::swapWithNext(Item* item)
{
   Item* next = item->mNext;
   unlink(item);
   linkAfter(next, item);
   // The set shows the tree's order: next now comes first.
   SimSet* set = nearestSet(item->mParent);
   // The set is reordered only when both items show live objects. Script items move in the tree
   // alone.
   if (set && item->isInspectorData() && next->isInspectorData() && item->mObject && next->mObject)
      set->reorderObject(next->mObject, item->mObject);
   buildVisibleTree();
}

void GuiTreeViewCtrl::moveItemDown(S32 id)
{
   Item* item = getItem(id);
   if (!item)
   {
      Con::errorf("GuiTreeViewCtrl::moveItemDown: invalid item id!");
      return;
   }
   if (!item->mNext)
   {
      Con::errorf("GuiTreeViewCtrl::moveItemDown: no next sibling?");
      return;
   }
   swapWithNext(item);
}

void GuiTreeViewCtrl::moveItemUp(S32 id)
{
   Item* item = getItem(id);
   if (!item)
   {
      Con::errorf("GuiTreeViewCtrl::moveItemUp: invalid item id!");
      return;
   }
   // Items at the root level have no parent and are refused here.
   if (!item->mPrevious || !item->mParent)
   {
      Con::errorf("GuiTreeViewCtrl::moveItemUp: Unable to move item up, bad data!");
      return;
   }
   // Moving up is the same swap seen from the previous sibling, whose next is this item.
   swapWithNext(item->mPrevious);
}

// ---- icons and texts --------------------------------------------------------------------------

bool GuiTreeViewCtrl::buildIconTable(const char* list)
{
   if (!list)
      list = DefaultIconList;
   // Slots that the new list leaves out end up empty instead of keeping their old picture.
   for (TextureRef& icon : mIconTable)
      icon.release();
   // Only the part before the first tab counts.
   const char* end = dStrchr(list, '\t');
   const std::string names(list, end ? size_t(end - list) : dStrlen(list));
   size_t start = 0;
   // Each colon advances the slot, even after an empty name: "a::b" fills slots 0 and 2. Names
   // beyond IconCount are ignored. A trailing colon puts start at the very end, where substr still
   // gives an empty name.
   for (U32 slot = 0; slot < IconCount && start <= names.size(); ++slot)
   {
      const size_t colon = names.find(':', start);
      const std::string name = names.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
      if (!name.empty())
         mIconTable[slot] = TextureRef(name.c_str(), TextureType::Bitmap, false);
      if (colon == std::string::npos)
         break;
      start = colon + 1;
   }
   return true;
}

const char* GuiTreeViewCtrl::getDisplayText(const Item* item)
{
   // The result may point to the item's own text, the object's name or the shared mDisplayText,
   // which a later call overwrites. Copy it if it must last.
   if (!item->isInspectorData())
      return item->mText ? item->mText : "";
   SimObject* object = item->mObject;
   if (!object)
      return "";
   const char* name = object->getName();
   const char* internalName = object->getInternalName();
   // Unnamed objects show as an empty text in this mode.
   if (item->mState & ShowObjectName)
      return name ? name : "";
   // A named SimGroup with id 12 reads "12: SimGroup - Lights"; with only an internal name it
   // reads "12: SimGroup [Lights]".
   if (name && name[0])
      dSprintf(mDisplayText, sizeof(mDisplayText), "%d: %s - %s", S32(object->getId()), object->getClassName(), name);
   else if (internalName && internalName[0])
      dSprintf(mDisplayText, sizeof(mDisplayText), "%d: %s [%s]", S32(object->getId()), object->getClassName(),
               internalName);
   else
      dSprintf(mDisplayText, sizeof(mDisplayText), "%d: %s", S32(object->getId()), object->getClassName());
   return mDisplayText;
}

const char* GuiTreeViewCtrl::getTextToRoot(S32 id, const char* delimiter)
{
   Item* item = getItem(id);
   if (!item)
   {
      Con::errorf("GuiTreeViewCtrl::getTextToRoot: invalid start item id!");
      return "";
   }
   if (item->isInspectorData())
   {
      Con::errorf("GuiTreeViewCtrl::getTextToRoot: cannot get text to root of inspector data items");
      return "";
   }
   std::string path;
   for (Item* at = item; at; at = at->mParent)
   {
      // Ancestors may be inspector items even though the start item may not. Their display text is
      // copied at once because the buffer behind it is shared.
      const std::string text = at->isInspectorData() ? std::string(getDisplayText(at)) : (at->mText ? at->mText : "");
      // Built from the item upwards by putting each ancestor in front: "c" below "b" below "a"
      // with delimiter "/" gives "a/b/c".
      path = at == item ? text : text + delimiter + path;
   }
   // The string table's copy outlives the local path, so the pointer can be returned.
   return StringTable::insert(path.c_str(), true);
}
