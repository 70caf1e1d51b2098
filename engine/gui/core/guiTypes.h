// The shared records of the GUI: the event record handed to controls, the
// profile (look and behaviour shared by many controls), the cursor, the
// profile console type and the enumeration tables of the GUI's fields.
// See guiCore.h for the concepts of the GUI as a whole.
#pragma once

#include <type_traits>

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

   // The profile's script fields, in registration order, one row each; the
   // members, a new profile's values and the copy from "GuiDefaultProfile"
   // all come from here.
   //   FIELD(script name, member, type, console type, enumeration table, default, copied)
   //   ALIAS(script name, array member, console type, element): another name for one element
   // default: a new profile's value; Cleared is false, 0, all colour channels
   // 0, empty text or none. copied: whether a profile made while
   // "GuiDefaultProfile" exists takes the field's value from it.
#define GUI_PROFILE_FIELDS(FIELD, ALIAS)                                                                               \
   /* behaviour */                                                                                                     \
   FIELD("tab", mTabable, bool, TypeBool, nullptr, Cleared, true)                                                      \
   FIELD("canKeyFocus", mCanKeyFocus, bool, TypeBool, nullptr, Cleared, true)                                          \
   FIELD("mouseOverSelected", mMouseOverSelected, bool, TypeBool, nullptr, false, false)                               \
   FIELD("modal", mModal, bool, TypeBool, nullptr, Cleared, true)                                                      \
   /* fill and border */                                                                                               \
   FIELD("opaque", mOpaque, bool, TypeBool, nullptr, Cleared, true)                                                    \
   FIELD("fillColor", mFillColor, ColorI, TypeColorI, nullptr, Cleared, true)                                          \
   FIELD("fillColorHL", mFillColorHL, ColorI, TypeColorI, nullptr, Cleared, true)                                      \
   FIELD("fillColorNA", mFillColorNA, ColorI, TypeColorI, nullptr, Cleared, true)                                      \
   FIELD("border", mBorder, S32, TypeS32, nullptr, Cleared, true)                                                      \
   FIELD("borderThickness", mBorderThickness, S32, TypeS32, nullptr, 1, true)                                          \
   FIELD("borderColor", mBorderColor, ColorI, TypeColorI, nullptr, Cleared, true)                                      \
   FIELD("borderColorHL", mBorderColorHL, ColorI, TypeColorI, nullptr, Cleared, true)                                  \
   FIELD("borderColorNA", mBorderColorNA, ColorI, TypeColorI, nullptr, Cleared, true)                                  \
   FIELD("bevelColorHL", mBevelColorHL, ColorI, TypeColorI, nullptr, Cleared, true)                                    \
   FIELD("bevelColorLL", mBevelColorLL, ColorI, TypeColorI, nullptr, Cleared, true)                                    \
   /* font */                                                                                                          \
   FIELD("fontType", mFontType, StringTableEntry, TypeString, nullptr, Cleared, true)                                  \
   FIELD("fontSize", mFontSize, S32, TypeS32, nullptr, Cleared, true)                                                  \
   FIELD("fontStyle", mFontStyle, S32, TypeEnum, &gGuiFontStyleTable, Cleared, true)                                   \
   FIELD("fontScaled", mFontScaled, bool, TypeBool, nullptr, false, false)                                             \
   FIELD("fontDropShadow", mFontDropShadow, Point2F, TypePoint2F, nullptr, (Point2F{0, 0}), false)                     \
   FIELD("fontDropShadowColor", mFontDropShadowColor, ColorI, TypeColorI, nullptr, (ColorI{0, 0, 0, 0}), false)        \
   FIELD("fontOutline", mFontOutline, F32, TypeF32, nullptr, 0, false)                                                 \
   FIELD("fontOutlineColor", mFontOutlineColor, ColorI, TypeColorI, nullptr, (ColorI{0, 0, 0, 0}), false)              \
   FIELD("fontCharset", mFontCharset, S32, TypeEnum, &gGuiCharsetTable, 0, true)                                       \
   FIELD("fontColors", mFontColors, ColorI[FontColorCount], TypeColorI, nullptr, Cleared, true)                        \
   ALIAS("fontColor", mFontColors, TypeColorI, 0)                                                                      \
   ALIAS("fontColorHL", mFontColors, TypeColorI, 1)                                                                    \
   ALIAS("fontColorNA", mFontColors, TypeColorI, 2)                                                                    \
   ALIAS("fontColorSEL", mFontColors, TypeColorI, 3)                                                                   \
   ALIAS("fontColorLink", mFontColors, TypeColorI, 4)                                                                  \
   ALIAS("fontColorLinkHL", mFontColors, TypeColorI, 5)                                                                \
   FIELD("justify", mAlignment, S32, TypeEnum, &gGuiJustifyTable, Cleared, true)                                       \
   FIELD("textOffset", mTextOffset, Point2F, TypePoint2F, nullptr, Cleared, true)                                      \
   FIELD("autoSizeWidth", mAutoSizeWidth, bool, TypeBool, nullptr, Cleared, true)                                      \
   FIELD("autoSizeHeight", mAutoSizeHeight, bool, TypeBool, nullptr, Cleared, true)                                    \
   FIELD("returnTab", mReturnTab, bool, TypeBool, nullptr, Cleared, true)                                              \
   FIELD("numbersOnly", mNumbersOnly, bool, TypeBool, nullptr, Cleared, true)                                          \
   FIELD("cursorColor", mCursorColor, ColorI, TypeColorI, nullptr, Cleared, true)                                      \
   /* skin and sounds */                                                                                               \
   FIELD("bitmap", mBitmapName, StringTableEntry, TypeFilename, nullptr, Cleared, true)                                \
   FIELD("soundButtonDown", mSoundButtonDown, StringTableEntry, TypeString, nullptr, Cleared, true)                    \
   FIELD("soundButtonOver", mSoundButtonOver, StringTableEntry, TypeString, nullptr, Cleared, true)                    \
   FIELD("soundOnActivate", mSoundOnActivate, StringTableEntry, TypeString, nullptr, Cleared, true)                    \
   FIELD("profileForChildren", mProfileForChildren, SimObject*, TypeSimObjectPtr, nullptr, Cleared, true)

#define GUI_PROFILE_MEMBER(name, member, type, consoleType, table, initial, copied) std::type_identity_t<type> member;
#define GUI_PROFILE_NO_MEMBER(name, member, consoleType, element)
   GUI_PROFILE_FIELDS(GUI_PROFILE_MEMBER, GUI_PROFILE_NO_MEMBER)
#undef GUI_PROFILE_NO_MEMBER
#undef GUI_PROFILE_MEMBER

   // ---- what the first use loads ----
   ResourceRef<GFont> mFont;
   TextureRef mTextureHandle;
   DynamicArray<RectF> mBitmapArrayRects;

   /// Starts from the defaults, then copies the shared fields of
   /// "GuiDefaultProfile" when that exists (see GUI_PROFILE_FIELDS).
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
