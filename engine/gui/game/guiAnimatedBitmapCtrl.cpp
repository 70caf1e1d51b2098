/*
 * Turns the game clock into a frame number and draws that frame, either a cell of one sheet or a
 * numbered file's texture. Script writes land in plain fields, and onStaticModified then rebuilds
 * the cell coordinates or reloads textures for the fields that need it. onWake loads the textures
 * and restarts the clock, onRender asks currentFrame what to show, and onSleep drops the textures.
 * fillFrameCoords has to run after a grid change, because it keeps the grid within the fixed frame
 * arrays.
 */
#include "gui/game/guiAnimatedBitmapCtrl.h"

#include "console/consoleTypes.h"
#include "dgl/gSurface.h"
#include "gui/controls/guiWidgetSupport.h"
#include "math/mRandom.h"
#include "platform/platform.h"

IMPLEMENT_CONOBJECT(GuiAnimatedBitmapCtrl);

namespace
{
/// The destination blend factors, by their GL names.
const EnumTable::Enums AlphaEnums[] = {
   {0x300, "GL_SRC_COLOR"},         {0x301, "GL_ONE_MINUS_SRC_COLOR"}, {0x302, "GL_SRC_ALPHA"},
   {0x303, "GL_ONE_MINUS_SRC_ALPHA"}, {0x304, "GL_DST_ALPHA"},         {0x305, "GL_ONE_MINUS_DST_ALPHA"},
   {0x306, "GL_DST_COLOR"},         {0x307, "GL_ONE_MINUS_DST_COLOR"}, {0x308, "GL_SRC_ALPHA_SATURATE"},
};
EnumTable gAlphaTable(S32(std::size(AlphaEnums)), AlphaEnums);

bool startsWith(const char* text, const char* prefix) { return !dStrncasecmp(text, prefix, dStrlen(prefix)); }
} // namespace

GuiAnimatedBitmapCtrl::GuiAnimatedBitmapCtrl() : mBitmapName(StringTable::EmptyString) {}

void GuiAnimatedBitmapCtrl::initPersistFields()
{
   Parent::initPersistFields();
   addGroup("Animation");
   addField("xFrames", TypeS32, Offset(mXFrames, GuiAnimatedBitmapCtrl));
   addField("yFrames", TypeS32, Offset(mYFrames, GuiAnimatedBitmapCtrl));
   addField("multipleFiles", TypeBool, Offset(mMultipleFiles, GuiAnimatedBitmapCtrl));
   // A plain field: a write reaches setBitmap only through onStaticModified.
   addField("bitmap", TypeFilename, Offset(mBitmapName, GuiAnimatedBitmapCtrl));
   addField("flip", TypeEnum, Offset(mFlip, GuiAnimatedBitmapCtrl), 1, &gGuiFlipTable);
   addField("frameRate", TypeS32, Offset(mFrameRate, GuiAnimatedBitmapCtrl));
   addField("spin", TypeF32, Offset(mSpin, GuiAnimatedBitmapCtrl));
   addField("alpha", TypeEnum, Offset(mAlpha, GuiAnimatedBitmapCtrl), 1, &gAlphaTable);
   addField("randomize", TypeBool, Offset(mRandomize, GuiAnimatedBitmapCtrl));
   endGroup("Animation");
}

void GuiAnimatedBitmapCtrl::fillFrameCoords()
{
   // Each dimension is bounded before the product is taken, so frameCount cannot overflow here. 8
   // x 4 passes with 32 frames; 8 x 5 makes 40 and is refused.
   if (mXFrames < 1 || mYFrames < 1 || mXFrames > MaxFrames || mYFrames > MaxFrames || frameCount() > MaxFrames)
   {
      Con::errorf("GuiAnimatedBitmapCtrl: %d x %d frames do not fit the %d the animation holds; 1 x 1 it is",
                  mXFrames, mYFrames, MaxFrames);
      mXFrames = mYFrames = 1;
   }
   // In a 4 x 2 grid, frame 5 is column 1 of row 1 and gets (0.25, 0.5).
   S32 next = 0;
   for (S32 row = 0; row < mYFrames; ++row)
      for (S32 column = 0; column < mXFrames; ++column)
         mFrameCoords[next++] = {F32(column) / F32(mXFrames), F32(row) / F32(mYFrames)};
}

void GuiAnimatedBitmapCtrl::onStaticModified(const char* slotName)
{
   if (startsWith(slotName, "xFra") || startsWith(slotName, "yFra"))
   {
      // Zero is mended one dimension at a time, so 0 x 4 becomes 1 x 4. A negative value is left
      // for fillFrameCoords, which resets both.
      if (mXFrames == 0)
         mXFrames = 1;
      if (mYFrames == 0)
         mYFrames = 1;
      fillFrameCoords();
      // The grid decides how many numbered files there are; a sheet stays the same texture
      // whatever its grid.
      if (mMultipleFiles)
         setBitmap(mBitmapName);
   }
   else if (startsWith(slotName, "bitmap"))
      setBitmap(mBitmapName);
   else if (startsWith(slotName, "multi"))
   {
      // Slot 0 changes meaning between sheet and first file, so the textures are loaded anew.
      fillFrameCoords();
      setBitmap(mBitmapName);
   }
}

void GuiAnimatedBitmapCtrl::releaseTextures()
{
   for (TextureRef& texture : mFrameTextures)
      texture.release();
}

void GuiAnimatedBitmapCtrl::setBitmap(const char* name)
{
   mBitmapName = StringTable::insert(name ? name : "");
   // A name that acceptBitmapName turns down loads nothing and leaves the textures already held.
   if (!mBitmapName[0])
      releaseTextures();
   else if (guiWidget::acceptBitmapName("GuiAnimatedBitmapCtrl::setBitmap", mBitmapName))
   {
      if (mMultipleFiles)
         for (S32 i = 0; i < frameCount() && i < MaxFrames; ++i)
         {
            char file[guiWidget::BitmapNameSize];
            dSprintf(file, sizeof(file), "%s%d", mBitmapName, i);
            mFrameTextures[i].setFromFile(file, TextureType::Bitmap, true);
         }
      else
         mFrameTextures[0].setFromFile(mBitmapName, TextureType::Bitmap, true);
   }
   setUpdate();
}

S32 GuiAnimatedBitmapCtrl::currentFrame()
{
   const S32 n = frameCount();
   // Frame 0 also covers a grid set to a size the arrays cannot hold.
   if (mFrameRate <= 0 || n < 1 || n > MaxFrames)
      return 0;
   const U32 now = Platform::getVirtualMilliseconds();
   // The subtraction is done in 32 bits before widening, so it stays right when the clock wraps
   // past zero.
   const U64 elapsed = now - mAnimStart;
   if (mRandomize)
   {
      // At 24 frames a second a pick lasts 1000 / 24 = 41 ms; above 1000 the quotient is 0 and
      // each call picks again.
      if (elapsed >= U64(1000 / mFrameRate))
      {
         mAnimStart = now;
         // Taken as unsigned, so a negative random number cannot give a negative index.
         mRandomFrame = S32(U32(globalRandom.nextInt()) % U32(n));
      }
      return mRandomFrame;
   }
   const U64 perSecond = mMultipleFiles ? 100 : 1000;
   // With 8 frames at rate 24, 250 ms gives 6 for a sheet, and 60 % 8 = 4 for numbered files.
   return S32(elapsed * U64(mFrameRate) / perSecond % U64(n));
}

RectF GuiAnimatedBitmapCtrl::sheetSource(S32 frame) const
{
   const TextureRef& sheet = mFrameTextures[0];
   const S32 width = S32(sheet.getWidth()), height = S32(sheet.getHeight());
   const Point2F& uv = mFrameCoords[frame];
   // A 256 texel wide sheet of 4 columns has 64 texel cells; column 1 starts at 65 and is 63 wide,
   // so it ends inside its cell.
   return RectF{{F32(S32(F32(width) * uv.x + 1)), F32(S32(F32(height) * uv.y + 1))},
                {F32(width / mXFrames - 1), F32(height / mYFrames - 1)}};
}

void GuiAnimatedBitmapCtrl::onRender(Point2F offset, const RectF& updateRect)
{
   const RectF bounds{offset, mExtent};
   // Slot 0 stands for both modes: without the file numbered 0, none of the others is drawn.
   const bool loaded = bool(mFrameTextures[0]);
   if (loaded)
   {
      GSurface::clearModulationColor();
      const S32 frame = currentFrame();
      if (mMultipleFiles)
      {
         if (const TextureRef& texture = mFrameTextures[frame])
            GSurface::drawBitmapStretch(texture.getObject(), bounds, U32(mFlip), mSpin, false, GLenum(mAlpha));
      }
      else
         GSurface::drawBitmapStretchSub(mFrameTextures[0].getObject(), bounds, sheetSource(frame), U32(mFlip), mSpin,
                                        false, GLenum(mAlpha));
   }
   // With nothing loaded the outline is drawn even for a borderless profile, so the control can
   // still be seen.
   if (mProfile && (mProfile->mBorder != 0 || !loaded))
      GSurface::drawRectOutline(bounds, mProfile->mBorderColor);
   renderChildControls(offset, updateRect);
}

bool GuiAnimatedBitmapCtrl::onWake()
{
   if (!Parent::onWake())
      return false;
   setActive(true);
   setBitmap(mBitmapName);
   // Frames shown in order begin again at frame 0 on each wake.
   mAnimStart = Platform::getVirtualMilliseconds();
   return true;
}

void GuiAnimatedBitmapCtrl::onSleep()
{
   releaseTextures();
   Parent::onSleep();
}
