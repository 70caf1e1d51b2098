/*
 * Draws a bordered box from the bitmap pieces of its profile. Waking takes the texture and checks
 * that the profile supplies enough pieces; rendering draws the children, then an optional fill,
 * then corners at their own size with edges stretched between them. Sleeping drops both
 * references, after which only the children are drawn.
 */
#include "gui/controls/guiBitmapBorderCtrl.h"

#include "dgl/gSurface.h"

IMPLEMENT_CONOBJECT(GuiBackgroundCtrl);
IMPLEMENT_CONOBJECT(GuiBitmapBorderCtrl);

bool GuiBitmapBorderCtrl::onWake()
{
   if (!Parent::onWake())
      return false;
   if (!mProfile)
      return false;
   mTexture = mProfile->mTextureHandle;
   if (mProfile->constructBitmapArray() < S32(PieceCount))
      return false;
   // Borrowed from the profile, and set only once the piece count is known to suffice, so onRender
   // can take a non-null pointer as permission to index any piece.
   mPieces = &mProfile->mBitmapArrayRects;
   return true;
}

void GuiBitmapBorderCtrl::onSleep()
{
   mTexture.release();
   mPieces = nullptr;
   Parent::onSleep();
}

void GuiBitmapBorderCtrl::drawEdge(const RectF& destination, BorderPiece index, bool acrossX) const
{
   // The edge's outer texels are left out, so its neighbours' colours never bleed in.
   RectF source = piece(index);
   // Only the stretched direction is trimmed: a top edge 10 wide is sampled over 8 texels, at its
   // full height.
   if (acrossX)
      source = RectF{{source.point.x + 1, source.point.y}, {source.extent.x - 2, source.extent.y}};
   else
      source = RectF{{source.point.x, source.point.y + 1}, {source.extent.x, source.extent.y - 2}};
   GSurface::drawBitmapStretchSub(mTexture.getObject(), destination, source);
}

void GuiBitmapBorderCtrl::onRender(Point2F offset, const RectF& updateRect)
{
   renderChildControls(offset, updateRect);
   if (!mPieces || !mProfile)
      return;
   // Drawing the children may have changed the clip rectangle, so it is set again for the frame.
   GSurface::setClipRect(guiClipRect(updateRect), true);
   const F32 x = offset.x, y = offset.y, w = mExtent.x, h = mExtent.y;
   if (mProfile->mOpaque)
      GSurface::fillRect({{x + piece(Left).extent.x, y + piece(Top).extent.y},
                          {w - (piece(Right).extent.x + piece(Left).extent.x),
                           h - (piece(Bottom).extent.y + piece(Top).extent.y)}},
                         mProfile->mFillColor);
   // Keeps an earlier modulation colour from tinting the border.
   GSurface::clearModulationColor();
   TextureObject* texture = mTexture.getObject();
   GSurface::drawBitmapSub(texture, {x, y}, piece(TopLeft));
   GSurface::drawBitmapSub(texture, {x + w - piece(TopRight).extent.x, y}, piece(TopRight));
   // Edges span what the corners leave: a width of 100 with corners of 8 gives a top edge of 84.
   drawEdge({{x + piece(TopLeft).extent.x, y}, {w - piece(TopLeft).extent.x - piece(TopRight).extent.x, piece(Top).extent.y}},
            Top, true);
   drawEdge({{x, y + piece(TopLeft).extent.y},
             {piece(Left).extent.x, h - piece(TopLeft).extent.y - piece(BottomLeft).extent.y}},
            Left, false);
   drawEdge({{x + w - piece(Right).extent.x, y + piece(TopRight).extent.y},
             {piece(Right).extent.x, h - piece(TopRight).extent.y - piece(BottomRight).extent.y}},
            Right, false);
   GSurface::drawBitmapSub(texture, {x, y + h - piece(BottomLeft).extent.y}, piece(BottomLeft));
   GSurface::drawBitmapSub(texture, {x + w - piece(BottomRight).extent.x, y + h - piece(BottomRight).extent.y},
                           piece(BottomRight));
   drawEdge({{x + piece(BottomLeft).extent.x, y + h - piece(Bottom).extent.y},
             {w - piece(BottomLeft).extent.x - piece(BottomRight).extent.x, piece(Bottom).extent.y}},
            Bottom, true);
}
