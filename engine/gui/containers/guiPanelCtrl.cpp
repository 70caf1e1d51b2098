/*
 * Draws a container from one skin texture cut into a background, four edges and four corners, with
 * its children between or over the layers. The texture comes from setBitmap, from setBitmapHandle
 * or, at wake, from a GuiPanelTemplate profile, whose settings then overwrite the panel's own.
 * onRender paints the background, then the frame before or after the children as
 * foregroundDrawOrder asks. Both classes hold a PanelSkin and register its script fields through
 * the same PanelSkin::addFields.
 */
#include "gui/containers/guiPanelCtrl.h"

#include "dgl/gSurface.h"
#include "platform/platformVideo.h"

IMPLEMENT_CONOBJECT(GuiPanelTemplate);
IMPLEMENT_CONOBJECT(GuiPanelCtrl);

namespace
{
const EnumTable::Enums DrawOrderEnums[] = {
   {PanelSkin::FrameOff, "Off"},
   {PanelSkin::FrameBeforeChildren, "BeforeChildren"},
   {PanelSkin::FrameAfterChildren, "AfterChildren"},
};
} // namespace

// The count must match the rows of DrawOrderEnums. The table stays outside the unnamed namespace
// because the header declares it extern.
EnumTable gGuiDrawOrderTable(3, DrawOrderEnums);

namespace
{

bool setBitmapField(void* object, const char* data)
{
   static_cast<GuiPanelCtrl*>(object)->setBitmap(data);
   // setBitmap has already stored the name, and false tells the console not to write the field
   // itself.
   return false;
}

// Turns a PanelSkin member into an offset within the owning class and needs a local named base: a
// skin at 400 with a member at 32 gives 432.
#define SKIN_OFFSET(member) (base + U32(offsetof(PanelSkin, member)))
} // namespace

void PanelSkin::addFields(U32 base)
{
   // Each owner calls this after its parent's fields, passing where its mSkin lies, so both
   // classes offer the same names to scripts.
   ConsoleObject::addField("backgroundColor", TypeColorI, SKIN_OFFSET(backgroundColor));
   ConsoleObject::addField("edgeColor", TypeColorI, SKIN_OFFSET(edgeColor));
   ConsoleObject::addField("edgeSize", TypePoint2F, SKIN_OFFSET(edgeSize));
   ConsoleObject::addField("cornerSize", TypePoint2F, SKIN_OFFSET(cornerSize));
   ConsoleObject::addField("foregroundDrawOrder", TypeEnum, SKIN_OFFSET(foregroundDrawOrder), 1, &gGuiDrawOrderTable);
   ConsoleObject::addField("edgeScaling", TypeBool, SKIN_OFFSET(edgeScaling));
   ConsoleObject::addGroup("SubImages");
   ConsoleObject::addField("background", TypeRectF, SKIN_OFFSET(background));
   ConsoleObject::addField("topEdge", TypeRectF, SKIN_OFFSET(topEdge));
   ConsoleObject::addField("bottomEdge", TypeRectF, SKIN_OFFSET(bottomEdge));
   ConsoleObject::addField("leftEdge", TypeRectF, SKIN_OFFSET(leftEdge));
   ConsoleObject::addField("rightEdge", TypeRectF, SKIN_OFFSET(rightEdge));
   ConsoleObject::addField("topLeftCorner", TypeRectF, SKIN_OFFSET(topLeftCorner));
   ConsoleObject::addField("topRightCorner", TypeRectF, SKIN_OFFSET(topRightCorner));
   ConsoleObject::addField("bottomLeftCorner", TypeRectF, SKIN_OFFSET(bottomLeftCorner));
   ConsoleObject::addField("bottomRightCorner", TypeRectF, SKIN_OFFSET(bottomRightCorner));
   ConsoleObject::endGroup("SubImages");
}

void GuiPanelTemplate::initPersistFields()
{
   Parent::initPersistFields();
   PanelSkin::addFields(Offset(mSkin, GuiPanelTemplate));
}

GuiPanelCtrl::GuiPanelCtrl() : mBitmapName(StringTable::EmptyString) {}

void GuiPanelCtrl::initPersistFields()
{
   Parent::initPersistFields();
   addProtectedField("bitmap", TypeFilename, Offset(mBitmapName, GuiPanelCtrl), &setBitmapField,
                     &AbstractClassRep::defaultGetData);
   PanelSkin::addFields(Offset(mSkin, GuiPanelCtrl));
}

void GuiPanelCtrl::setBitmap(const char* name)
{
   // A null name is treated as an empty one, so mBitmapName is never null after this and its first
   // character can be tested.
   mBitmapName = StringTable::insert(name ? name : "");
   if (mBitmapName[0])
      mSkinTexture = TextureRef(mBitmapName, TextureType::Bitmap, true);
   else
      mSkinTexture.release();
   setUpdate();
}

void GuiPanelCtrl::setBitmapHandle(const TextureRef& texture)
{
   // mBitmapName is left as it was, so after this call it need not name the texture in use.
   mSkinTexture = texture;
   setUpdate();
}

bool GuiPanelCtrl::onWake()
{
   if (!Parent::onWake())
      return false;
   // The cast gives null for a missing or ordinary profile, and the panel then keeps its own skin.
   // The settings are copied, so a later change to the template reaches this panel at its next
   // wake.
   if (GuiPanelTemplate* panelTemplate = dynamic_cast<GuiPanelTemplate*>(mProfile))
   {
      mSkinTexture = panelTemplate->mTextureHandle;
      setUpdate();
      mSkin = panelTemplate->mSkin;
   }
   resize(mPosition, mExtent);
   return true;
}

// ---- drawing ---------------------------------------------------------------------------------------------

void GuiPanelCtrl::drawPiece(const RectF& destination, const RectF& source, const ColorI& tint)
{
   GSurface::drawBitmapBlend(mSkinTexture.getObject(), destination, source, 0, 0, BitmapModulate, GL_FUNC_ADD,
                             GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, &tint);
}

void GuiPanelCtrl::drawFrame(const RectF& R)
{
   if (!mSkinTexture || mSkin.edgeColor.alpha == 0)
      return;
   // Scaling affects the drawn sizes and not the source rectangles: at a scale of 1.5, a 16 pixel
   // edge is drawn 24 wide from the same part of the texture.
   const F32 s = mSkin.edgeScaling ? Video::getResolutionScale() : 1.0f;
   const F32 ex = s * mSkin.edgeSize.x, ey = s * mSkin.edgeSize.y;
   const F32 cx = s * mSkin.cornerSize.x, cy = s * mSkin.cornerSize.y;
   const F32 x = R.point.x, y = R.point.y, W = R.extent.x, H = R.extent.y;
   const ColorI& tint = mSkin.edgeColor;
   // Edges are shortened by the edge size at both ends. On a 200 x 100 panel with 16 x 16 edges,
   // the top one runs 168 wide from x + 16 and the left one 68 high from y + 16.
   drawPiece({{x + ex, y}, {W - 2 * ex, ey}}, mSkin.topEdge, tint);
   drawPiece({{x + ex, y + H - ey}, {W - 2 * ex, ey}}, mSkin.bottomEdge, tint);
   drawPiece({{x, y + ey}, {ex, H - 2 * ey}}, mSkin.leftEdge, tint);
   drawPiece({{x + W - ex, y + ey}, {ex, H - 2 * ey}}, mSkin.rightEdge, tint);
   // Corners have a size of their own and come after the edges, so larger corners cover the edge
   // ends.
   drawPiece({{x, y}, {cx, cy}}, mSkin.topLeftCorner, tint);
   drawPiece({{x + W - cx, y}, {cx, cy}}, mSkin.topRightCorner, tint);
   drawPiece({{x, y + H - cy}, {cx, cy}}, mSkin.bottomLeftCorner, tint);
   drawPiece({{x + W - cx, y + H - cy}, {cx, cy}}, mSkin.bottomRightCorner, tint);
}

void GuiPanelCtrl::onRender(Point2F offset, const RectF& updateRect)
{
   const RectF bounds{offset, mExtent};
   // Without a texture the plain colour is filled whatever its alpha; with one, zero alpha turns
   // the background piece off.
   if (!mSkinTexture)
      GSurface::fillRect(bounds, mSkin.backgroundColor);
   else if (mSkin.backgroundColor.alpha != 0)
      drawPiece(bounds, mSkin.background, mSkin.backgroundColor);
   if (mSkin.foregroundDrawOrder == PanelSkin::FrameBeforeChildren)
      drawFrame(bounds);
   // Drawing children can change the clip rectangle, so it is put back before the late frame,
   // which must reach the panel's full bounds.
   const RectI savedClip = GSurface::getClipRect();
   renderChildControls(offset, updateRect);
   GSurface::setClipRect(savedClip);
   if (mSkin.foregroundDrawOrder == PanelSkin::FrameAfterChildren)
      drawFrame(bounds);
}
