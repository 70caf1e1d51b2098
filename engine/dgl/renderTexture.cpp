// Render-to-texture through back-buffer copies.
#include "dgl/renderTexture.h"

#include <algorithm>
#include <vector>

#include "dgl/gBitmap.h"
#include "dgl/glDispatch.h"
#include "platform/platformWindow.h"

namespace
{
// These lists hold plain pointers and own nothing; destroy() takes the object out of them before
// it goes.
typedef std::vector<RenderTexture*> RenderTextureList;

RenderTextureList gControlCaptures;
RenderTextureList gFrameList;
RenderTextureList gPendingList;

// Keeps the order of the remaining entries; an object that is not in the list changes nothing.
void leave(RenderTextureList& list, RenderTexture* object)
{
   list.erase(std::remove(list.begin(), list.end(), object), list.end());
}

/// Appends, after removing an entry already there.
void join(RenderTextureList& list, RenderTexture* object)
{
   // Removing first keeps at most one entry per object, so a second join just moves it to the end.
   leave(list, object);
   list.push_back(object);
}
} // namespace

RenderTextureServices& RenderTexture::services()
{
   // Built on the first call, so code that fills the entries during static initialization still
   // finds a constructed table.
   static RenderTextureServices table;
   return table;
}

// The callback receives this pointer back as its data, so the key must stay valid until destroy()
// uses it.
RenderTexture::RenderTexture() { mCallbackKey = TextureManager::addEventCallback(onTextureEvent, this); }

RenderTexture::RenderTexture(const RectI& region) : RenderTexture() { setRegion(region); }

RenderTexture::RenderTexture(GuiControl* control) : RenderTexture()
{
   if (control)
      setControlCapture(control);
}

void RenderTexture::destroy()
{
   // The destructor calls this too, so after an explicit call the second pass must do nothing.
   if (mDestroyed)
      return;
   mDestroyed = true;
   TextureManager::removeEventCallback(mCallbackKey);
   // The lists must never keep a pointer to a gone object.
   leave(gControlCaptures, this);
   leave(gFrameList, this);
   leave(gPendingList, this);
   mTexture.release();
   delete mBackdrop;
   mBackdrop = nullptr;
}

// Remembers the requested size, because the Resurrect event has to build the same texture without
// a region change.
void RenderTexture::makeTexture(S32 width, S32 height)
{
   // A region of no size still gets a one-pixel texture to copy into.
   mTextureWidth = std::max(width, 1);
   mTextureHeight = std::max(height, 1);
   GBitmap* bitmap = new GBitmap(U32(mTextureWidth), U32(mTextureHeight), false, TextureFormat::RGBA);
   mTexture = TextureRef(nullptr, bitmap, TextureType::Bitmap, true);
}

RectI RenderTexture::windowRegion() const { return {{S32(mDrawX), S32(mDrawY)}, {mWidth, mHeight}}; }

void RenderTexture::setRegion(const RectI& rect)
{
   // A negative extent counts as zero, which also keeps the copy size valid for GL.
   const S32 width = std::max(rect.extent.x, 0);
   const S32 height = std::max(rect.extent.y, 0);
   mActive = true;
   if (mTexture.isNull())
      makeTexture(width, height);
   if (mBackdrop)
      mBackdrop->setRegion(rect);

   mLeft = rect.point.x;
   // GL counts y from the bottom: in a window 600 high, a region at y 100 with height 50 gets
   // bottom 600 - 150 = 450.
   mBottom = Platform::getWindowSize().y - (rect.point.y + height);
   if (width != mWidth || height != mHeight)
   {
      mWidth = width;
      mHeight = height;
      TextureObject* texture = mTexture.getObject();
      // A 100x50 region gets a 128x64 texture. Growing to 120x60 still fits and changes just the
      // recorded picture size; a width of 130 needs a new texture.
      if (texture && S32(texture->texWidth) >= width && S32(texture->texHeight) >= height)
      {
         texture->bitmapWidth = U32(std::max(width, 1));
         texture->bitmapHeight = U32(std::max(height, 1));
      }
      else
      {
         mTexture.release();
         makeTexture(width, height);
      }
   }
   mDrawX = F32(rect.point.x);
   mDrawY = F32(rect.point.y);
   const TextureObject* texture = mTexture.getObject();
   // For 100x50 in 128x64 both extents are 0.78125; drawing beyond them would show texels that
   // were not copied.
   mExtentU = texture ? F32(width) / F32(texture->texWidth) : 0;
   mExtentV = texture ? F32(height) / F32(texture->texHeight) : 0;
}

void RenderTexture::copyFromScreen()
{
   if (!mActive)
      return;
   GL::ReadBuffer(GL_BACK);
   GL::BindTexture(GL_TEXTURE_2D, mTexture.getGLName());
   // Fills the texture from texel (0, 0), region size only. GL rows run upward, so v = 0 is the
   // region's lower edge.
   GL::CopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, mLeft, mBottom, mWidth, mHeight);
}

void RenderTexture::setKeepBackdrop(bool on)
{
   mKeepBackdrop = on;
   // Switching off clears just the flag; an existing backdrop stays, follows later regions and is
   // reused when switched on again.
   if (!on || mBackdrop)
      return;
   mBackdrop = new RenderTexture();
   // Without a region yet, the backdrop gets its own at the next setRegion.
   if (mActive)
      mBackdrop->setRegion(windowRegion());
}

void RenderTexture::copyBackdropFromScreen()
{
   if (mBackdrop)
      mBackdrop->copyFromScreen();
}

void RenderTexture::restoreBackdrop()
{
   if (!mBackdrop)
      return;
   RenderTextureServices& s = services();
   // Resets the colour first so that the old picture comes back untinted.
   if (s.clearModulationColor)
      s.clearModulationColor();
   if (s.drawBitmapStretch && mBackdrop->mTexture.getObject())
      s.drawBitmapStretch(mBackdrop->mTexture.getObject(), windowRegion());
}

void RenderTexture::captureControl(GuiControl* control, bool keepBackdrop)
{
   // A control passed here replaces the stored one but does not join the capture list.
   if (control)
      mControl = control;
   control = mControl;
   RenderTextureServices& s = services();
   Point2F position, extent;
   if (!control || !s.getControlBounds || !s.getControlBounds(control, position, extent))
      return;
   // Whole pixels: the position truncated, the size rounded up.
   // (in double: in float 50 + 0.9999999 is already 51)
   const RectI region = {{S32(position.x), S32(position.y)},
                         {S32(F64(extent.x) + 0.9999999), S32(F64(extent.y) + 0.9999999)}};
   // Position 10.7 gives 10 and extent 50.2 gives 51, while an exact 50 stays 50. The region must
   // be set before the backdrop is made and copied, since both use it.
   setRegion(region);
   if (keepBackdrop)
   {
      setKeepBackdrop(true);
      // Must come before the control renders, or the backdrop would contain the control.
      copyBackdropFromScreen();
   }
   if (s.setClipRect)
      s.setClipRect(region);
   if (s.renderControl)
      s.renderControl(control);
   // Reads the control's pixels while they are still in the back buffer; restoring the backdrop
   // first would lose them.
   copyFromScreen();
   if (keepBackdrop)
   {
      // The control's rendering may have changed the clip, which would cut the restored picture.
      if (s.setClipRect)
         s.setClipRect(region);
      restoreBackdrop();
   }
}

void RenderTexture::setControlCapture(GuiControl* control)
{
   mControl = control;
   join(gControlCaptures, this);
}

// The control stays stored, so captureControl without an argument still works.
void RenderTexture::removeControlCapture() { leave(gControlCaptures, this); }

void RenderTexture::captureAllControls()
{
   // By index, without a copy: this runs every frame (a control's render may
   // still change the list, so the bound is read each time).
   for (size_t i = 0; i < gControlCaptures.size(); ++i)
      gControlCaptures[i]->captureControl(nullptr, false);
}

void RenderTexture::addToFrameList() { join(gFrameList, this); }
void RenderTexture::removeFromFrameList() { leave(gFrameList, this); }
void RenderTexture::addToPendingList() { join(gPendingList, this); }

void RenderTexture::copyAllFromScreen()
{
   for (RenderTexture* object : gFrameList)
      if (object->mActive)
         object->copyFromScreen();
}

void RenderTexture::copyPendingFromScreen()
{
   for (RenderTexture* object : gPendingList)
      if (object->mActive)
         object->copyFromScreen();
   // Also drops objects that had no region yet and so were not copied.
   gPendingList.clear();
}

void RenderTexture::onTextureEvent(U32 eventCode, void* data)
{
   // Zombify reaches this before the manager walks its textures, and Resurrect after it has
   // recreated them, so the texture made here is not built twice.
   RenderTexture* object = static_cast<RenderTexture*>(data);
   if (eventCode == TextureManager::Zombify)
      object->mTexture.release();
   else if (eventCode == TextureManager::Resurrect && object->mTextureWidth > 0)
   {
      // Uses the stored texture size, not the region's, so the extents computed by setRegion
      // remain right.
      object->makeTexture(object->mTextureWidth, object->mTextureHeight);
      // The texture serves the current region, as before the change.
      if (TextureObject* texture = object->mTexture.getObject(); texture && object->mWidth > 0 && object->mHeight > 0)
      {
         texture->bitmapWidth = U32(object->mWidth);
         texture->bitmapHeight = U32(object->mHeight);
      }
   }
}
