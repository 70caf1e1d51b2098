// EditManager and CellGroup.
#include "gui/editor/editManager.h"

#include "console/consoleTypes.h"
#include "game/gameConnection.h"

IMPLEMENT_CONOBJECT(EditManager);
IMPLEMENT_CONOBJECT(CellGroup);

S32 EditManager::smAwakeCount = 0;

namespace
{
/// Every object below set, depth first, hears the editor go on or off.
void tellEditor(SimSet* set, bool on)
{
   for (SimObject* object : *set)
   {
      if (on)
         object->onEditorWake();
      else
         object->onEditorSleep();
      if (SimSet* inner = dynamic_cast<SimSet*>(object))
         tellEditor(inner, on);
   }
}

/// The client's control object, or none.
SceneObject* controlObject()
{
   GameConnection* connection = dynamic_cast<GameConnection*>(NetConnection::getServerConnection());
   return connection ? connection->getControlObject() : nullptr;
}

bool isBookmarkIndex(S32 index) { return index >= 0 && index < EditManager::BookmarkCount; }
} // namespace

EditManager::EditManager() = default;

bool EditManager::onWake()
{
   if (!Parent::onWake())
      return false;
   // The world enters editing mode with the first manager only.
   if (smAwakeCount++ == 0)
      tellEditor(Sim::getRootGroup(), true);
   Con::setBoolVariable("editingMission", true);
   return true;
}

void EditManager::onSleep()
{
   // One manager going to sleep leaves another's editing on.
   if (smAwakeCount > 0 && --smAwakeCount == 0)
   {
      tellEditor(Sim::getRootGroup(), false);
      Con::setBoolVariable("editingMission", false);
   }
   Parent::onSleep();
}

void EditManager::setBookmark(S32 index)
{
   if (!isBookmarkIndex(index))
      return;
   if (SceneObject* object = controlObject())
      mBookmarks[index] = object->getTransform();
}

void EditManager::gotoBookmark(S32 index)
{
   if (!isBookmarkIndex(index))
      return;
   if (SceneObject* object = controlObject())
      object->setTransform(mBookmarks[index]);
}

ConsoleMethod(EditManager, setBookmark, void, 3, 3, "(index 0-9)") { object->setBookmark(dAtoi(argv[2])); }
ConsoleMethod(EditManager, gotoBookmark, void, 3, 3, "(index 0-9)") { object->gotoBookmark(dAtoi(argv[2])); }

void CellGroup::initPersistFields()
{
   Parent::initPersistFields();
   addField("fileName", TypeFilename, Offset(mFileName, CellGroup));
}
