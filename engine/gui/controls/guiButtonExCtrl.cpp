/*
 * Draws a button from rectangles of one strip texture, shifted and grown by an offset that depends
 * on the pointer state. The strip comes from the bitmap field, or on waking from a template
 * profile, which also replaces the layout. Each resize is multiplied into mScale, and stateOffset
 * applies that to the layout's offsets for both the clip frame and the drawing transform.
 * Background, highlight, foreground and children are then layered by the two draw-order fields.
 */
#include "gui/controls/guiButtonExCtrl.h"

#include "dgl/gSurface.h"
#include "dgl/glState.h"
#include "math/mathTypes.h"

#pragma GCC diagnostic ignored "-Winvalid-offsetof"

IMPLEMENT_CONOBJECT(GuiButtonExTemplate);
IMPLEMENT_CONOBJECT(GuiButtonExCtrl);

namespace
{
bool setBitmapField(void* object, const char* data)
{
   // setBitmap stores the interned name and loads the strip in one step, so the field needs no
   // further write.
   static_cast<GuiButtonExCtrl*>(object)->setBitmap(data);
   return false;
}

// Adds a member's place in the skin to the skin's place in its owner, so one list serves both the
// template and the button. It needs a variable called base in scope.
#define SKIN_OFFSET(member) (base + U32(offsetof(ButtonExSkin, member)))

/// The clip rectangle of a frame: corner truncated, size rounded up.
void clipTo(const RectF& rect, bool resetModelview)
{
   GSurface::setClipRect(guiClipRect(rect), resetModelview);
}
} // namespace

void ButtonExSkin::addFields(U32 base)
{
   ConsoleObject::addField("normalOffset", TypePoint3F, SKIN_OFFSET(normalOffset));
   ConsoleObject::addField("hoverOffset", TypePoint3F, SKIN_OFFSET(hoverOffset));
   ConsoleObject::addField("activeOffset", TypePoint3F, SKIN_OFFSET(activeOffset));
   ConsoleObject::addField("foregroundDrawOrder", TypeEnum, SKIN_OFFSET(foregroundDrawOrder), 1, &gGuiDrawOrderTable);
   ConsoleObject::addField("highlightDrawOrder", TypeEnum, SKIN_OFFSET(highlightDrawOrder), 1, &gGuiDrawOrderTable);
   ConsoleObject::addGroup("SubImages");
   ConsoleObject::addField("background", TypeRectF, SKIN_OFFSET(background));
   ConsoleObject::addField("enabled", TypeRectF, SKIN_OFFSET(enabled));
   ConsoleObject::addField("disabled", TypeRectF, SKIN_OFFSET(disabled));
   ConsoleObject::addField("hoverHighlight", TypeRectF, SKIN_OFFSET(hoverHighlight));
   ConsoleObject::addField("activeHighlight", TypeRectF, SKIN_OFFSET(activeHighlight));
   ConsoleObject::addField("selectedHighlight", TypeRectF, SKIN_OFFSET(selectedHighlight));
   ConsoleObject::endGroup("SubImages");
}

void GuiButtonExTemplate::initPersistFields()
{
   Parent::initPersistFields();
   ButtonExSkin::addFields(Offset(mSkin, GuiButtonExTemplate));
}

GuiButtonExCtrl::GuiButtonExCtrl() : mBitmapName(StringTable::EmptyString) {}

void GuiButtonExCtrl::initPersistFields()
{
   Parent::initPersistFields();
   addProtectedField("bitmap", TypeFilename, Offset(mBitmapName, GuiButtonExCtrl), &setBitmapField,
                     &AbstractClassRep::defaultGetData);
   ButtonExSkin::addFields(Offset(mSkin, GuiButtonExCtrl));
}

void GuiButtonExCtrl::setBitmap(const char* name)
{
   // Null is turned into the empty name, so both release the texture below.
   mBitmapName = StringTable::insert(name ? name : "");
   if (mBitmapName[0])
      mTexture.setFromFile(mBitmapName, TextureType::Bitmap, true);
   else
      mTexture.release();
   setUpdate();
}

void GuiButtonExCtrl::setTexture(const TextureRef& texture)
{
   mTexture = texture;
   setUpdate();
}

bool GuiButtonExCtrl::onWake()
{
   if (!Parent::onWake())
      return false;
   // A profile of another kind, or none, fails the cast and the button keeps its own strip and
   // layout. The layout is copied by value, so later edits to the template reach the button only
   // when it wakes again.
   if (GuiButtonExTemplate* layout = dynamic_cast<GuiButtonExTemplate*>(mProfile))
   {
      setTexture(layout->mTextureHandle);
      mSkin = layout->mSkin;
   }
   return true;
}

void GuiButtonExCtrl::resize(const Point2F& newPosition, const Point2F& newExtent)
{
   // The factors need the old extent, so they are taken before the parent's resize. From 100x50 to
   // 200x50 they are 2 and 1, and the growth in z is multiplied by their mean, 1.5. An old side of
   // zero counts as factor 1 to avoid the division.
   const F32 fx = mExtent.x > 0 ? newExtent.x / mExtent.x : 1;
   const F32 fy = mExtent.y > 0 ? newExtent.y / mExtent.y : 1;
   mScale.x *= fx;
   mScale.y *= fy;
   mScale.z *= (fx + fy) / 2;
   Parent::resize(newPosition, newExtent);
}

// ---- drawing -----------------------------------------------------------------------------------------------

Point3F GuiButtonExCtrl::stateOffset() const
{
   // Pressed beats hover, and being switched on has no offset of its own.
   const Point3F& offset = mDepressed ? mSkin.activeOffset : mMouseOver ? mSkin.hoverOffset : mSkin.normalOffset;
   return {mScale.x * offset.x, mScale.y * offset.y, mScale.z * offset.z};
}

RectF GuiButtonExCtrl::frameBox(Point2F offset) const
{
   // A button of no width has no frame to grow: k stays 1.
   const F32 k = mExtent.x != 0 ? (2 * stateOffset().z + mExtent.x) / mExtent.x : 1;
   const Point2F size = mExtent * k;
   return RectF{offset - (size - mExtent) * 0.5f, size};
}

void GuiButtonExCtrl::blitPiece(const RectF& destination, const RectF& source) const
{
   static const ColorI White{255, 255, 255, 255};
   GSurface::drawBitmapBlend(mTexture.getObject(), destination, source, 0, 0, BitmapModulate, GL_FUNC_ADD,
                             GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, &White);
}

void GuiButtonExCtrl::drawHighlight(const RectF& destination) const
{
   // At most one highlight is drawn: on beats pressed, pressed beats hover.
   if (mStateOn)
      blitPiece(destination, mSkin.selectedHighlight);
   else if (mDepressed)
      blitPiece(destination, mSkin.activeHighlight);
   else if (mMouseOver)
      blitPiece(destination, mSkin.hoverHighlight);
}

void GuiButtonExCtrl::drawForeground(const RectF& destination) const
{
   blitPiece(destination, mActive ? mSkin.enabled : mSkin.disabled);
}

void GuiButtonExCtrl::drawChildren(Point2F offset, const RectF& frame, const Point2F& corner)
{
   for (U32 i = 0; i < size(); ++i)
   {
      GuiControl* child = childAt(i);
      if (!child->isVisible())
         continue;
      // The clip is worked out in screen pixels, whereas the child is drawn from corner, which
      // lies in the centred, scaled space that onRender set up. Children wholly outside the frame
      // are skipped.
      const RectF clip = guiIntersect(RectF{child->getPosition() + offset, child->getExtent()}, frame);
      if (!guiHasArea(clip))
         continue;
      clipTo(clip, false);
      GL::Disable(GL_CULL_FACE);
      child->onRender(child->getPosition() + corner, clip);
   }
}

void GuiButtonExCtrl::onRender(Point2F offset, const RectF& updateRect)
{
   // Without a strip, or without a width to grow by, the frame cannot be drawn.
   if (!mTexture || mExtent.x == 0)
   {
      if (!mTexture)
         GSurface::drawRectOutlineCorners(offset, offset + mExtent, ColorI{255, 255, 255, 255});
      GuiControl::renderChildControls(offset, updateRect);
      return;
   }
   // Kept because the grown frame and each child replace the clip rectangle; it is put back once
   // the matrix is popped.
   const RectI savedClip = GSurface::getClipRect();
   const Point3F shift = stateOffset();
   const F32 k = (2 * shift.z + mExtent.x) / mExtent.x;
   const RectF frame = frameBox(offset);
   clipTo(frame, true);

   GLState::setMatrixMode(GL_MODELVIEW);
   GLState::pushMatrix();
   // The origin moves to the button's centre so that scaling grows the image evenly around it.
   // Unshifted, a 100x50 button spans -50 to 50 across, or -55 to 55 at k = 1.1.
   GLState::translate(shift.x + offset.x + mExtent.x / 2, shift.y + offset.y + mExtent.y / 2, 0);
   GLState::scale(k, k, k);
   const RectF destination{{shift.x - mExtent.x / 2, shift.y - mExtent.y / 2}, mExtent};

   blitPiece(destination, mSkin.background);
   // With equal draw orders the highlight goes first and the foreground covers it.
   if (mSkin.highlightDrawOrder == PanelSkin::FrameBeforeChildren)
      drawHighlight(destination);
   if (mSkin.foregroundDrawOrder == PanelSkin::FrameBeforeChildren)
      drawForeground(destination);
   drawChildren(offset, frame, destination.point);
   // The last child drawn left its own clip behind, which would cut off the layers that follow.
   clipTo(frame, false);
   if (mSkin.highlightDrawOrder == PanelSkin::FrameAfterChildren)
      drawHighlight(destination);
   if (mSkin.foregroundDrawOrder == PanelSkin::FrameAfterChildren)
      drawForeground(destination);

   GLState::popMatrix();
   GSurface::setClipRect(savedClip, true);
}
