// The shared records of the GUI: the event record handed to controls, the
// profile (look and behaviour shared by many controls), the cursor, the
// profile console type and the enumeration tables of the GUI's fields.
// See guiCore.h for the concepts of the GUI as a whole.
#pragma once

#include "console/consoleTypes.h"
#include "core/dynamicArray.h"
#include "core/resourceRef.h"
#include "dgl/gFont.h"
#include "dgl/textureManager.h"
#include "math/color.h"
#include "math/mPoint.h"
#include "math/mRect.h"
#include "math/mathTypes.h"
#include "sim/simBase.h"

/// What every mouse and key handler of a control receives.
struct GuiEvent
{
   U16 ascii = 0;    ///< character of a key event, 0 when none
   U8 modifier = 0;  ///< modifier bits held (1/2 shift, 4/8 control, 16/32 alt)
   U8 keyCode = 0;   ///< low eight bits of the key code
   Point2F mousePoint; ///< pointer position in canvas coordinates
   U8 mouseClickCount = 0; ///< 1 single press, 2 double press, ...
};

/// Key codes and modifier masks the GUI itself looks at.
namespace GuiKeys
{
constexpr U8 Tab = 2;
constexpr U8 ShiftMask = 0x03;
constexpr U8 CtrlMask = 0x0C;
constexpr U8 AltMask = 0x30;
} // namespace GuiKeys

/// Justification values of the profile's `justify` (right is 1, center 2).
enum GuiJustify : S32
{
   JustifyLeft = 0,
   JustifyRight = 1,
   JustifyCenter = 2,
};

// The enumeration tables shared by profiles, cursors and the bitmap and text widgets.
extern EnumTable gGuiFlipTable;
extern EnumTable gGuiEffectTable;
extern EnumTable gGuiBlendEquationTable;
extern EnumTable gGuiBlendFactorTable;
extern EnumTable gGuiFontStyleTable;
extern EnumTable gGuiCharsetTable;
extern EnumTable gGuiJustifyTable;

/// The look-and-feel record many controls share. Its font and skin texture
/// are loaded at the first use (incRefCount) and dropped after the last.
class GuiControlProfile : public SimObject
{
   typedef SimObject Parent;

public:
   static constexpr S32 FontColorCount = 10;

   // ---- behaviour ----
   bool mTabable = false;
   bool mCanKeyFocus = false;
   bool mMouseOverSelected = false;
   bool mModal = false;
   // ---- fill and border ----
   bool mOpaque = false;
   ColorI mFillColor;
   ColorI mFillColorHL;
   ColorI mFillColorNA;
   S32 mBorder = 0;
   S32 mBorderThickness = 1;
   ColorI mBorderColor;
   ColorI mBorderColorHL;
   ColorI mBorderColorNA;
   ColorI mBevelColorHL;
   ColorI mBevelColorLL;
   // ---- font ----
   StringTableEntry mFontType;
   S32 mFontSize = 0;
   S32 mFontStyle = 0;
   bool mFontScaled = false;
   Point2F mFontDropShadow;
   ColorI mFontDropShadowColor{0, 0, 0, 0};
   F32 mFontOutline = 0;
   ColorI mFontOutlineColor{0, 0, 0, 0};
   S32 mFontCharset = 0;
   /// Elements 0..5 are also the fields fontColor, fontColorHL, fontColorNA,
   /// fontColorSEL, fontColorLink and fontColorLinkHL.
   ColorI mFontColors[FontColorCount];
   S32 mAlignment = JustifyLeft;
   Point2F mTextOffset;
   bool mAutoSizeWidth = false;
   bool mAutoSizeHeight = false;
   bool mReturnTab = false;
   bool mNumbersOnly = false;
   ColorI mCursorColor;
   // ---- skin and sounds ----
   StringTableEntry mBitmapName;
   StringTableEntry mSoundButtonDown;
   StringTableEntry mSoundButtonOver;
   StringTableEntry mSoundOnActivate;
   SimObject* mProfileForChildren = nullptr;

   // ---- what the first use loads ----
   ResourceRef<GFont> mFont;
   TextureRef mTextureHandle;
   DynamicArray<RectF> mBitmapArrayRects;

   /// Starts from the defaults, then copies the shared fields of
   /// "GuiDefaultProfile" when that exists.
   GuiControlProfile();
   ~GuiControlProfile() override;

   ColorI& fontColor() { return mFontColors[0]; }

   /// One more use; the first loads the font and the skin. Every call makes
   /// sure a `fontScaled` profile holds its font at the GUI scale.
   void incRefCount();
   /// One use less (never below 0); the last releases font and texture.
   void decRefCount();
   U32 getRefCount() const { return mRefCount; }
   /// Cuts the skin into its pieces once; the number of pieces (0 without a skin).
   S32 constructBitmapArray();
   /// 0 without outline, else fontOutline x GUI scale, at least 1.
   F32 getOutlineWidth() const;
   /// The font's width of the UTF-8 text plus both outlines; 0 without a font.
   F32 getTextWidth(const char* text) const;

   bool onAdd() override;
   static void initPersistFields();
   DECLARE_CONOBJECT(GuiControlProfile);

private:
   void loadResources();
   void ensureScaledFont();

   U32 mRefCount = 0;
};

/// One mouse cursor: a bitmap drawn with its hot spot on the pointer.
class GuiCursor : public SimObject
{
   typedef SimObject Parent;

public:
   Point2F mHotSpot;
   /// Drawing offset as fractions of the bitmap's width.
   Point2F mRenderOffset;
   StringTableEntry mBitmapName;
   S32 mFlip = 0;
   ColorI mColor{255, 255, 255, 255};
   S32 mBlendEquation = 0x8006; // GL_FUNC_ADD
   S32 mSrcFactor = 0x302;      // GL_SRC_ALPHA
   S32 mDstFactor = 0x303;      // GL_ONE_MINUS_SRC_ALPHA
   /// 1 x 1 until the bitmap has been loaded, then its size.
   Point2F mExtent{1, 1};
   /// Degrees; nothing changes it, the drawing takes it as it is.
   F32 mRotation = 0;
   TextureRef mTextureHandle;

   GuiCursor();
   /// Draws the bitmap at position, scaled (loads it on first use).
   void render(const Point2F& position, F32 scale);
   /// Each channel value x 255, truncated, low eight bits kept.
   void setColor(F32 r, F32 g, F32 b, F32 a);
   void setAlpha(F32 a);
   void setBlend(S32 equation, S32 sourceFactor, S32 destinationFactor);

   bool onAdd() override;
   static void initPersistFields();
   DECLARE_CONOBJECT(GuiCursor);
};

/// The console type of every profile-valued field: a reference to a
/// profile that counts one use while it holds it.
DefineConsoleType(TypeGuiProfile)
