// RenderTexture: a texture filled by copying a rectangle of the back buffer.
//
// The object owns an anonymous Bitmap texture at least as large as its
// region (made once at the first region's size, extended to powers of two,
// and kept while later regions fit), follows video-mode changes through a
// texture-manager event callback (the copied picture is lost and comes back
// with the next copy), and can keep a backdrop: a second RenderTexture with
// what lay under the region, so a GUI control can be rendered into the
// texture and the screen restored afterwards.
//
// Three process-wide lists drive the copies: the control-capture list
// (captureAllControls), the per-frame list (copyAllFromScreen) and the
// one-shot list (copyPendingFromScreen, emptied by it). An object leaves all
// three when it is destroyed.
//
// What it needs of 2D drawing and of the GUI goes through
// RenderTexture::services(); the drawing surface and the GUI fill the
// entries when they start (an empty entry does nothing).
//
// Main thread only, GL current.
#pragma once

#include "dgl/textureManager.h"
#include "math/mPoint.h"
#include "math/mRect.h"
#include "platform/types.h"

class GuiControl;

struct RenderTextureServices
{
   /// The 2D modulation colour back to opaque white.
   void (*clearModulationColor)() = nullptr;
   /// Draws the whole texture stretched over rect (window pixels, y down), ordinary alpha blending.
   void (*drawBitmapStretch)(TextureObject* texture, const RectI& rect) = nullptr;
   /// The 2D clip rectangle (projection, viewport and scissor) in window pixels.
   void (*setClipRect)(const RectI& rect) = nullptr;
   /// The control's position and extent in window pixels; false when it has none.
   bool (*getControlBounds)(GuiControl* control, Point2F& position, Point2F& extent) = nullptr;
   /// Lets the control render itself at its own position.
   void (*renderControl)(GuiControl* control) = nullptr;
};

class RenderTexture
{
public:
   RenderTexture();
   explicit RenderTexture(const RectI& region);
   explicit RenderTexture(GuiControl* control);
   ~RenderTexture() { destroy(); }
   RenderTexture(const RenderTexture&) = delete;
   RenderTexture& operator=(const RenderTexture&) = delete;

   /// Drops the callback, the texture and the backdrop, and leaves every list.
   void destroy();

   /// rect in window coordinates (y from the top).
   void setRegion(const RectI& rect);
   /// Copies the region of the back buffer into the texture (once a region is set).
   void copyFromScreen();

   void setKeepBackdrop(bool on);
   void copyBackdropFromScreen();
   /// Draws the backdrop over the region again.
   void restoreBackdrop();

   /// Renders the control (or the stored one) into the texture through the
   /// screen; with keepBackdrop the screen shows what it showed before.
   void captureControl(GuiControl* control = nullptr, bool keepBackdrop = false);
   /// Stores the control and joins the control-capture list.
   void setControlCapture(GuiControl* control);
   void removeControlCapture();
   static void captureAllControls();

   void addToFrameList();
   void removeFromFrameList();
   /// Joins the one-shot list: copied at the next copyPendingFromScreen.
   void addToPendingList();
   static void copyAllFromScreen();
   static void copyPendingFromScreen();

   /// The texture-manager event callback (0 zombify, 1 resurrect).
   static void onTextureEvent(U32 eventCode, void* object);

   static RenderTextureServices& services();

   const TextureRef& getTexture() const { return mTexture; }
   bool isActive() const { return mActive; }
   /// The region in GL window coordinates: left, bottom (from the window's bottom), width, height.
   S32 getLeft() const { return mLeft; }
   S32 getBottom() const { return mBottom; }
   S32 getRegionWidth() const { return mWidth; }
   S32 getRegionHeight() const { return mHeight; }
   /// The copied part of the texture: region size / texture size.
   F32 getExtentU() const { return mExtentU; }
   F32 getExtentV() const { return mExtentV; }
   Point2F getDrawOrigin() const { return {mDrawX, mDrawY}; }
   RenderTexture* getBackdrop() const { return mBackdrop; }
   bool keepsBackdrop() const { return mKeepBackdrop; }

private:
   void makeTexture(S32 width, S32 height);
   RectI windowRegion() const;

   TextureRef mTexture;
   S32 mTextureWidth = 0;
   S32 mTextureHeight = 0;
   U32 mCallbackKey = 0;
   S32 mLeft = 0;
   S32 mBottom = 0;
   S32 mWidth = 0;
   S32 mHeight = 0;
   F32 mDrawX = 0;
   F32 mExtentV = 0;
   F32 mExtentU = 0;
   F32 mDrawY = 0;
   bool mKeepBackdrop = false;
   bool mActive = false;
   GuiControl* mControl = nullptr;
   RenderTexture* mBackdrop = nullptr;
   bool mDestroyed = false;
};
