/*
 * Draws an image as a pie slice covering a share of an arc, which makes a round gauge. Assigning
 * the bitmap field, calling the console method and waking all load through setBitmap. onRender
 * gets the two ends of the slice from drawnArc and passes them on with the spin and blend
 * settings.
 */
#include "gui/game/guiCircleBitmapCtrl.h"

#include <algorithm>

#include "console/consoleTypes.h"
#include "dgl/gSurface.h"

IMPLEMENT_CONOBJECT(GuiCircleBitmapCtrl);

namespace
{
bool setBitmapField(void* object, const char* data)
{
   // False keeps the field code from storing the raw text as well, since setBitmap has already
   // stored the interned name.
   static_cast<GuiCircleBitmapCtrl*>(object)->setBitmap(data);
   return false;
}
} // namespace

GuiCircleBitmapCtrl::GuiCircleBitmapCtrl() : mBitmapName(StringTable::EmptyString) {}

void GuiCircleBitmapCtrl::initPersistFields()
{
   Parent::initPersistFields();
   addGroup("Misc");
   addProtectedField("bitmap", TypeFilename, Offset(mBitmapName, GuiCircleBitmapCtrl), &setBitmapField,
                     &AbstractClassRep::defaultGetData);
   addField("arcStart", TypeF32, Offset(mArcStart, GuiCircleBitmapCtrl));
   addField("arcEnd", TypeF32, Offset(mArcEnd, GuiCircleBitmapCtrl));
   addField("arcPCT", TypeF32, Offset(mArcPCT, GuiCircleBitmapCtrl));
   addField("numSegmentsInCircle", TypeS32, Offset(mNumSegmentsInCircle, GuiCircleBitmapCtrl));
   addField("spin", TypeF32, Offset(mSpin, GuiCircleBitmapCtrl));
   addField("reflect", TypeBool, Offset(mReflect, GuiCircleBitmapCtrl));
   addField("colorOverride", TypeColorI, Offset(mColorOverride, GuiCircleBitmapCtrl));
   addField("effect", TypeEnum, Offset(mEffect, GuiCircleBitmapCtrl), 1, &gGuiEffectTable);
   addField("blend", TypeEnum, Offset(mBlend, GuiCircleBitmapCtrl), 1, &gGuiBlendEquationTable);
   addField("srcFactor", TypeEnum, Offset(mSrcFactor, GuiCircleBitmapCtrl), 1, &gGuiBlendFactorTable);
   addField("dstFactor", TypeEnum, Offset(mDstFactor, GuiCircleBitmapCtrl), 1, &gGuiBlendFactorTable);
   endGroup("Misc");
}

void GuiCircleBitmapCtrl::setBitmap(const char* name)
{
   mBitmapName = StringTable::insert(name ? name : "");
   if (mBitmapName[0])
      mTexture.setFromFile(mBitmapName, TextureType::Bitmap, false);
   else
      mTexture.release();
   setUpdate();
}

Point2F GuiCircleBitmapCtrl::drawnArc() const
{
   // For an arc from 0 to 1 with half of it drawn, the result is 0 to 0.5. With reflect, the
   // undrawn half is split evenly, a shift of 0.25, giving 0.25 to 0.75.
   const F32 span = mArcEnd - mArcStart;
   const F32 shift = mReflect ? span * (1.0f - mArcPCT) * 0.5f : 0.0f;
   return {mArcStart + shift, mArcStart + mArcPCT * span + shift};
}

void GuiCircleBitmapCtrl::inspectPostApply()
{
   Parent::inspectPostApply();
   // These limits hold only for edits made in the inspector; script can write the fields directly.
   mArcStart = std::clamp(mArcStart, 0.0f, 1.0f);
   mArcEnd = std::clamp(mArcEnd, 0.0f, 1.0f);
   mArcPCT = std::clamp(mArcPCT, 0.0f, 1.0f);
   mNumSegmentsInCircle = std::clamp(mNumSegmentsInCircle, MinSegments, MaxSegments);
   // A control with no size in either direction takes the texture's size; one with a width or
   // height keeps what it has.
   if (mExtent.x == 0 && mExtent.y == 0 && mTexture)
      mExtent = {F32(mTexture.getWidth()), F32(mTexture.getHeight())};
}

bool GuiCircleBitmapCtrl::onWake()
{
   if (!Parent::onWake())
      return false;
   setActive(true);
   setBitmap(mBitmapName);
   return true;
}

void GuiCircleBitmapCtrl::onRender(Point2F offset, const RectF& updateRect)
{
   const RectF bounds{offset, mExtent};
   GSurface::clearModulationColor();
   if (mTexture)
   {
      const Point2F arc = drawnArc();
      // A count set from script bypasses the editor's limits; the fan's work stays bounded.
      const U32 segments = U32(std::clamp(mNumSegmentsInCircle, MinSegments, MaxSegments));
      GSurface::drawBitmapPie(mTexture.getObject(), bounds, arc.x, arc.y, segments, mSpin, U32(mEffect),
                              GLenum(mBlend), GLenum(mSrcFactor), GLenum(mDstFactor), &mColorOverride);
   }
   // An empty texture gets an outline whatever the border setting, which marks the control's
   // place.
   if (mProfile && (mProfile->mBorder != 0 || !mTexture))
      GSurface::drawRectOutline(bounds, mProfile->mBorderColor);
   renderChildControls(offset, updateRect);
}

ConsoleMethod(GuiCircleBitmapCtrl, setBitmap, void, 3, 3, "") { object->setBitmap(argv[2]); }
