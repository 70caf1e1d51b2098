/*
 * Loads a set of numbered images and draws the one mState selects. Textures are held only between
 * wake and sleep or after setBitmap, which is the single loading path: the field setter, the
 * console method, onWake and inspectPostApply all go through it. stateTexture does the bounds
 * check for drawing.
 */
#include "gui/game/guiStateBitmapCtrl.h"

#include <algorithm>

#include "console/consoleTypes.h"
#include "dgl/gSurface.h"
#include "gui/controls/guiWidgetSupport.h"

IMPLEMENT_CONOBJECT(GuiStateBitmapCtrl);

namespace
{
bool setBitmapField(void* object, const char* data)
{
   // setBitmap stores the name itself, so false tells the field system not to write the raw value
   // over it.
   static_cast<GuiStateBitmapCtrl*>(object)->setBitmap(data);
   return false;
}
} // namespace

GuiStateBitmapCtrl::GuiStateBitmapCtrl() : mBitmapName(StringTable::EmptyString) {}

void GuiStateBitmapCtrl::initPersistFields()
{
   Parent::initPersistFields();
   addGroup("Misc");
   addProtectedField("bitmap", TypeFilename, Offset(mBitmapName, GuiStateBitmapCtrl), &setBitmapField,
                     &AbstractClassRep::defaultGetData);
   addField("numStates", TypeS32, Offset(mNumStates, GuiStateBitmapCtrl));
   addField("state", TypeS32, Offset(mState, GuiStateBitmapCtrl));
   endGroup("Misc");
}

void GuiStateBitmapCtrl::releaseTextures()
{
   for (TextureRef& texture : mStateTextures)
      texture.release();
}

void GuiStateBitmapCtrl::setBitmap(const char* name)
{
   mBitmapName = StringTable::insert(name ? name : "");
   // Released before the name is checked, so an empty or refused name leaves every slot empty
   // instead of showing old images.
   releaseTextures();
   if (mBitmapName[0] && guiWidget::acceptBitmapName("GuiStateBitmapCtrl::setBitmap", mBitmapName))
      for (S32 i = 0; i < std::min(mNumStates, MaxStates); ++i)
      {
         char file[guiWidget::BitmapNameSize];
         // With base name "lamp" and two states this loads "lamp0" and "lamp1". The count is read
         // at this moment, so a later change to numStates takes effect at the next setBitmap.
         dSprintf(file, sizeof(file), "%s%d", mBitmapName, i);
         mStateTextures[i].setFromFile(file, TextureType::Bitmap, true);
      }
   setUpdate();
}

const TextureRef* GuiStateBitmapCtrl::stateTexture(S32 state) const
{
   return state >= 0 && state < MaxStates && mStateTextures[state] ? &mStateTextures[state] : nullptr;
}

void GuiStateBitmapCtrl::inspectPostApply()
{
   Parent::inspectPostApply();
   if (mNumStates > MaxStates)
   {
      Con::errorf("Can't have that many texture states!");
      mNumStates = MaxStates;
   }
   setBitmap(mBitmapName);
   // Wraps a state past the end, so 5 with three states becomes 2. The test avoids a division by
   // zero; a negative state keeps its sign or becomes 0.
   if (mNumStates > 0)
      mState %= mNumStates;
}

bool GuiStateBitmapCtrl::onWake()
{
   if (!Parent::onWake())
      return false;
   setActive(true);
   // onSleep dropped the textures but kept the name, so they are loaded again from it.
   setBitmap(mBitmapName);
   return true;
}

void GuiStateBitmapCtrl::onSleep()
{
   releaseTextures();
   Parent::onSleep();
}

void GuiStateBitmapCtrl::onRender(Point2F offset, const RectF& updateRect)
{
   const RectF bounds{offset, mExtent};
   const TextureRef* texture = stateTexture(mState);
   if (texture)
   {
      GSurface::clearModulationColor();
      GSurface::drawBitmapStretch(texture->getObject(), bounds);
   }
   // The outline also stands in for a missing image, even when the profile has no border.
   if (mProfile && (mProfile->mBorder != 0 || !texture))
      GSurface::drawRectOutline(bounds, mProfile->mBorderColor);
   renderChildControls(offset, updateRect);
}

ConsoleMethod(GuiStateBitmapCtrl, setBitmap, void, 3, 3, "") { object->setBitmap(argv[2]); }
