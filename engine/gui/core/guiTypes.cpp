/*
 * Registers the script fields of GUI profiles and cursors, and manages the fonts, skins and
 * bitmaps they name. A profile under construction copies most of its fields from the default
 * profile, and scripts then overwrite what they name. Nothing is loaded at that point: assigning a
 * profile through the TypeGuiProfile setter counts a use, the first use loads font and skin, and
 * the count falling back to zero releases them. Border values -1 and -2 also have the skin cut
 * into piece rectangles during loading. A cursor counts no uses and loads its bitmap when it is
 * first drawn.
 */
#include "gui/core/guiTypes.h"

#include <cmath>

#include "console/console.h"
#include "dgl/gBitmap.h"
#include "dgl/gSurface.h"
#include "platform/platformVideo.h"

#pragma GCC diagnostic ignored "-Winvalid-offsetof"

IMPLEMENT_CONOBJECT(GuiControlProfile);
IMPLEMENT_CONOBJECT(GuiCursor);

// ---- enumeration tables --------------------------------------------------------------

namespace
{
// The values combine as bits: flipXY (3) is flipX (1) together with flipY (2). GuiCursor::render
// passes the stored number on unchanged.
const EnumTable::Enums FlipEnums[] = {{0, "none"}, {1, "flipX"}, {2, "flipY"}, {3, "flipXY"}};
const EnumTable::Enums EffectEnums[] = {{0, "none"}, {1, "silhouette"}, {2, "setStencil"}, {3, "testStencil"}};
// These are OpenGL's own constants, because GuiCursor::render casts the stored value straight to
// GLenum. A new entry needs the GL value, not a running index.
const EnumTable::Enums BlendEquationEnums[] = {
   {0x8006, "add"}, {0x800A, "subtract"}, {0x800B, "reverseSubtract"}, {0x8007, "min"}, {0x8008, "max"},
};
// Zero and one may be written as a digit or as a word; both spellings store the same number. The
// others are GL constants, cast like the blend equations.
const EnumTable::Enums BlendFactorEnums[] = {
   {0, "0"},
   {0, "zero"},
   {1, "1"},
   {1, "one"},
   {0x302, "srcAlpha"},
   {0x303, "oneMinusSrcAlpha"},
   {0x304, "dstAlpha"},
   {0x305, "oneMinusDstAlpha"},
   {0x300, "srcColor"},
   {0x301, "oneMinusSrcColor"},
   {0x306, "dstColor"},
   {0x307, "oneMinusDstColor"},
};
const EnumTable::Enums FontStyleEnums[] = {{0, "Regular"}, {1, "Bold"}, {2, "Italic"}, {3, "Bold Italic"}};
// HANGEUL and HANGUL are two spellings of one script but hold separate values, 3 and 4, so GB2312
// follows at 5.
const EnumTable::Enums CharsetEnums[] = {
   {0, "ANSI"},        {1, "SYMBOL"},       {2, "SHIFTJIS"},    {3, "HANGEUL"}, {4, "HANGUL"},
   {5, "GB2312"},      {6, "CHINESEBIG5"},  {7, "OEM"},         {8, "JOHAB"},   {9, "HEBREW"},
   {10, "ARABIC"},     {11, "GREEK"},       {12, "TURKISH"},    {13, "VIETNAMESE"}, {14, "THAI"},
   {15, "EASTEUROPE"}, {16, "RUSSIAN"},     {17, "MAC"},        {18, "BALTIC"},
};
// The values come from GuiJustify, not from the position in this list: "center" stands second but
// stores 2, while "right" stores 1.
const EnumTable::Enums JustifyEnums[] = {{JustifyLeft, "left"}, {JustifyCenter, "center"}, {JustifyRight, "right"}};

// Taking the array by reference lets the compiler deduce N, so FlipEnums gives 4 and an added
// entry is counted by itself. A plain pointer would not compile here.
template <size_t N>
constexpr S32 count(const EnumTable::Enums (&)[N])
{
   return S32(N);
}

// Names both the profile the constructor copies from and the one the TypeGuiProfile setter falls
// back to.
const char* const DefaultProfileName = "GuiDefaultProfile";

/// The GUI scale factor: every video mode sets it from the window size.
F32 guiScale() { return Video::getResolutionScale(); }
} // namespace

EnumTable gGuiFlipTable(count(FlipEnums), FlipEnums);
EnumTable gGuiEffectTable(count(EffectEnums), EffectEnums);
EnumTable gGuiBlendEquationTable(count(BlendEquationEnums), BlendEquationEnums);
EnumTable gGuiBlendFactorTable(count(BlendFactorEnums), BlendFactorEnums);
EnumTable gGuiFontStyleTable(count(FontStyleEnums), FontStyleEnums);
EnumTable gGuiCharsetTable(count(CharsetEnums), CharsetEnums);
EnumTable gGuiJustifyTable(count(JustifyEnums), JustifyEnums);

// ---- GuiControlProfile -------------------------------------------------------------------

GuiControlProfile::GuiControlProfile()
    : mFontType(StringTable::EmptyString), mBitmapName(StringTable::EmptyString),
      mSoundButtonDown(StringTable::EmptyString), mSoundButtonOver(StringTable::EmptyString),
      mSoundOnActivate(StringTable::EmptyString)
{
   // The copy is a snapshot: later changes to the default profile do not reach profiles already
   // made. Left out on purpose of the list below are mouseOverSelected, fontScaled and the drop
   // shadow and outline fields, matching the "copied" column in the header. A new field that
   // should be inherited needs its own line here.
   GuiControlProfile* base = nullptr;
   if (!Sim::findObject(DefaultProfileName, base))
      return;
   // Scripts assign their fields after construction, so a profile starts
   // from the default one and overrides only what it names.
   mTabable = base->mTabable;
   mCanKeyFocus = base->mCanKeyFocus;
   mModal = base->mModal;
   mOpaque = base->mOpaque;
   mFillColor = base->mFillColor;
   mFillColorHL = base->mFillColorHL;
   mFillColorNA = base->mFillColorNA;
   mBorder = base->mBorder;
   mBorderThickness = base->mBorderThickness;
   mBorderColor = base->mBorderColor;
   mBorderColorHL = base->mBorderColorHL;
   mBorderColorNA = base->mBorderColorNA;
   mBevelColorHL = base->mBevelColorHL;
   mBevelColorLL = base->mBevelColorLL;
   mFontType = base->mFontType;
   mFontSize = base->mFontSize;
   mFontStyle = base->mFontStyle;
   mFontCharset = base->mFontCharset;
   for (S32 i = 0; i < FontColorCount; ++i)
      mFontColors[i] = base->mFontColors[i];
   mAlignment = base->mAlignment;
   mTextOffset = base->mTextOffset;
   mAutoSizeWidth = base->mAutoSizeWidth;
   mAutoSizeHeight = base->mAutoSizeHeight;
   mReturnTab = base->mReturnTab;
   mNumbersOnly = base->mNumbersOnly;
   mCursorColor = base->mCursorColor;
   mBitmapName = base->mBitmapName;
   mSoundButtonDown = base->mSoundButtonDown;
   mSoundButtonOver = base->mSoundButtonOver;
   mSoundOnActivate = base->mSoundOnActivate;
   mProfileForChildren = base->mProfileForChildren;
}

GuiControlProfile::~GuiControlProfile()
{
   mBitmapArrayRects.clear();
   mTextureHandle.release();
   mFont.release();
}

void GuiControlProfile::initPersistFields()
{
   Parent::initPersistFields();
   // Offset yields the member's byte position, through which the console reads and writes the
   // field. The class is not standard layout, which is why the invalid-offsetof warning is
   // switched off above.
   addField("tab", TypeBool, Offset(mTabable, GuiControlProfile));
   addField("canKeyFocus", TypeBool, Offset(mCanKeyFocus, GuiControlProfile));
   addField("mouseOverSelected", TypeBool, Offset(mMouseOverSelected, GuiControlProfile));
   addField("modal", TypeBool, Offset(mModal, GuiControlProfile));
   addField("opaque", TypeBool, Offset(mOpaque, GuiControlProfile));
   addField("fillColor", TypeColorI, Offset(mFillColor, GuiControlProfile));
   addField("fillColorHL", TypeColorI, Offset(mFillColorHL, GuiControlProfile));
   addField("fillColorNA", TypeColorI, Offset(mFillColorNA, GuiControlProfile));
   addField("border", TypeS32, Offset(mBorder, GuiControlProfile));
   addField("borderThickness", TypeS32, Offset(mBorderThickness, GuiControlProfile));
   addField("borderColor", TypeColorI, Offset(mBorderColor, GuiControlProfile));
   addField("borderColorHL", TypeColorI, Offset(mBorderColorHL, GuiControlProfile));
   addField("borderColorNA", TypeColorI, Offset(mBorderColorNA, GuiControlProfile));
   addField("bevelColorHL", TypeColorI, Offset(mBevelColorHL, GuiControlProfile));
   addField("bevelColorLL", TypeColorI, Offset(mBevelColorLL, GuiControlProfile));
   addField("fontType", TypeString, Offset(mFontType, GuiControlProfile));
   addField("fontSize", TypeS32, Offset(mFontSize, GuiControlProfile));
   // An enumerated field is stored as a plain S32. The 1 is the element count, and the table
   // translates between the script's word and the number.
   addField("fontStyle", TypeEnum, Offset(mFontStyle, GuiControlProfile), 1, &gGuiFontStyleTable);
   addField("fontScaled", TypeBool, Offset(mFontScaled, GuiControlProfile));
   addField("fontDropShadow", TypePoint2F, Offset(mFontDropShadow, GuiControlProfile));
   addField("fontDropShadowColor", TypeColorI, Offset(mFontDropShadowColor, GuiControlProfile));
   addField("fontOutline", TypeF32, Offset(mFontOutline, GuiControlProfile));
   addField("fontOutlineColor", TypeColorI, Offset(mFontOutlineColor, GuiControlProfile));
   addField("fontCharset", TypeEnum, Offset(mFontCharset, GuiControlProfile), 1, &gGuiCharsetTable);
   // Registered as an array, so scripts can reach all ten colours by index, including the four
   // that have no name of their own.
   addField("fontColors", TypeColorI, Offset(mFontColors, GuiControlProfile), FontColorCount);
   // The named text colours are the first six elements of the array.
   static const char* const NamedColors[] = {"fontColor",    "fontColorHL",   "fontColorNA",
                                             "fontColorSEL", "fontColorLink", "fontColorLinkHL"};
   // Each name aliases one array element by adding i colour sizes to the array's offset:
   // fontColorNA, with i = 2, is the same memory as fontColors[2]. The bound must match the number
   // of names above.
   for (S32 i = 0; i < 6; ++i)
      addField(NamedColors[i], TypeColorI, Offset(mFontColors, GuiControlProfile) + U32(i * sizeof(ColorI)));
   addField("justify", TypeEnum, Offset(mAlignment, GuiControlProfile), 1, &gGuiJustifyTable);
   addField("textOffset", TypePoint2F, Offset(mTextOffset, GuiControlProfile));
   addField("autoSizeWidth", TypeBool, Offset(mAutoSizeWidth, GuiControlProfile));
   addField("autoSizeHeight", TypeBool, Offset(mAutoSizeHeight, GuiControlProfile));
   addField("returnTab", TypeBool, Offset(mReturnTab, GuiControlProfile));
   addField("numbersOnly", TypeBool, Offset(mNumbersOnly, GuiControlProfile));
   addField("cursorColor", TypeColorI, Offset(mCursorColor, GuiControlProfile));
   addField("bitmap", TypeFilename, Offset(mBitmapName, GuiControlProfile));
   addField("soundButtonDown", TypeString, Offset(mSoundButtonDown, GuiControlProfile));
   addField("soundButtonOver", TypeString, Offset(mSoundButtonOver, GuiControlProfile));
   addField("soundOnActivate", TypeString, Offset(mSoundOnActivate, GuiControlProfile));
   addField("profileForChildren", TypeSimObjectPtr, Offset(mProfileForChildren, GuiControlProfile));
}

bool GuiControlProfile::onAdd()
{
   if (!Parent::onAdd())
      return false;
   // Reached only when the base class accepted the object, so a refused profile leaves no entry in
   // the group.
   Sim::getGuiDataGroup()->addObject(this);
   return true;
}

void GuiControlProfile::incRefCount()
{
   // The post-increment compares the old count, so loading happens on the step from 0 to 1 and not
   // on later uses.
   if (mRefCount++ == 0)
      loadResources();
   // Runs on each call, not just the first, because the GUI scale may have changed since the font
   // was made. It has to follow loadResources, as it does nothing without a font.
   ensureScaledFont();
}

void GuiControlProfile::decRefCount()
{
   // The count is unsigned; decrementing at 0 would wrap to a huge number and the resources would
   // never be released.
   if (mRefCount == 0)
      return;
   // With two fields holding the profile, the first release takes the count from 2 to 1 and keeps
   // everything. The piece rectangles stay even at 0, so the next load finds them already cut.
   if (--mRefCount == 0)
   {
      mFont.release();
      mTextureHandle.release();
   }
}

void GuiControlProfile::loadResources()
{
   const char* cacheFolder = Con::getVariable("$GUI::fontCacheDirectory");
   // The clamp matters because the size is passed unsigned: -1 would otherwise become 4294967295.
   // The font is made at its unscaled size here, and ensureScaledFont replaces it if needed.
   mFont = GFont::create(mFontType, U32(std::max(mFontSize, 0)), U32(mFontStyle), cacheFolder, 0);
   if (!mFont)
      Con::errorf("Failed to load/create profile font (%s/%d)", mFontType, mFontSize);
   // A profile without a bitmap name has no skin to load, and nothing failed.
   if (mBitmapName && mBitmapName[0])
   {
      mTextureHandle = TextureRef(mBitmapName, TextureType::Bitmap, false);
      if (!mTextureHandle)
         Con::errorf("Failed to load profile bitmap (%s)", mBitmapName);
   }
   // These two border values ask for the pieces at load time. It must come after the texture has
   // been loaded, since the cutting reads its bitmap.
   if (mBorder == -1 || mBorder == -2)
      constructBitmapArray();
}

void GuiControlProfile::ensureScaledFont()
{
   // The product is truncated, not rounded: size 15 at scale 1.5 is 22.5 and becomes 22. The
   // comparison below uses the same truncated number, so a font already at that size is not
   // created again.
   const S32 scaledSize = S32(F32(mFontSize) * guiScale());
   if (!mFont || !mFontScaled || S32(mFont->getSize()) == scaledSize)
      return;
   mFont = GFont::create(mFontType, U32(std::max(scaledSize, 0)), U32(mFontStyle),
                         Con::getVariable("$GUI::fontCacheDirectory"), 0);
   if (!mFont)
      Con::errorf("Failed to load/create scaled profile font (%s/%d)", mFontType, scaledSize);
}

namespace
{
bool sameColor(const GBitmap* bitmap, U32 x, U32 y, const ColorI& separator)
{
   ColorI color;
   // A pixel that cannot be read counts as different from the separator, hence as part of a piece.
   return bitmap->getPixelColor(x, y, color) && color == separator;
}
} // namespace

S32 GuiControlProfile::constructBitmapArray()
{
   // Pieces are cut once and then kept. An empty list is not remembered as a result, so a skin
   // that yielded no pieces is scanned again on the next call.
   if (!mBitmapArrayRects.empty())
      return S32(mBitmapArrayRects.size());
   GBitmap* bitmap = mTextureHandle.getBitmap();
   if (!bitmap)
      return 0;
   // The top left pixel defines the separator colour for the whole skin, so it must not belong to
   // a piece.
   ColorI separator;
   if (!bitmap->getPixelColor(0, 0, separator))
   {
      Con::errorf("Failed to create bitmap array from %s for profile %s - couldn't ascertain seperator color!",
                  mBitmapName, getName() ? getName() : getIdString());
      return 0;
   }
   // The kept bitmap may be padded to a power of two; the picture is the handle's size.
   const U32 width = std::max(mTextureHandle.getWidth(), 1u);
   const U32 height = std::max(mTextureHandle.getHeight(), 1u);
   // Bands run top to bottom, pieces left to right within a band. A band
   // starts at the first row that holds a piece, so skins framed by a
   // separator column are read as well as those whose pieces start at x 0.
   for (U32 y = 0; y < height;)
   {
      // Take a skin 8 wide and 6 high whose rows 1 to 3 hold pieces at x 1-3 and 5-6. Row 0 is all
      // separator and is skipped. At y = 1 firstX is 1, and the scan stores (1, 1) sized 3 x 3 and
      // (5, 1) sized 2 x 3. Then y moves down column 1 to row 4, and the remaining separator rows
      // add nothing: 2 pieces.
      U32 firstX = 0;
      while (firstX < width && sameColor(bitmap, firstX, y, separator))
         ++firstX;
      if (firstX == width)
      {
         ++y;
         continue;
      }
      for (U32 x = firstX; x < width;)
      {
         if (sameColor(bitmap, x, y, separator))
         {
            ++x;
            continue;
         }
         // The width is measured along the band's first row and the height down the piece's left
         // column. Both edges must therefore be free of the separator colour, or the piece is cut
         // short there.
         const U32 left = x;
         while (x < width && !sameColor(bitmap, x, y, separator))
            ++x;
         U32 bottom = y;
         while (bottom < height && !sameColor(bitmap, left, bottom, separator))
            ++bottom;
         mBitmapArrayRects.push_back(RectF{{F32(left), F32(y)}, {F32(x - left), F32(bottom - y)}});
      }
      // The band ends where its first piece ends, measured down that piece's left column. Pieces
      // of one band need equal heights: the lower part of a taller neighbour would be read as the
      // start of a new band.
      while (y < height && !sameColor(bitmap, firstX, y, separator))
         ++y;
   }
   return S32(mBitmapArrayRects.size());
}

F32 GuiControlProfile::getOutlineWidth() const
{
   if (mFontOutline == 0)
      return 0;
   // The minimum keeps a thin outline visible at small scales: 0.5 at scale 1 gives 1, while 2 at
   // scale 1.5 gives 3.
   return std::max(mFontOutline * guiScale(), 1.0f);
}

F32 GuiControlProfile::getTextWidth(const char* text) const
{
   if (!mFont)
      return 0;
   // The outline is counted on the left and on the right: a text 40 wide with an outline of 3
   // needs 46.
   return F32(mFont->getStringWidth(text)) + 2 * getOutlineWidth();
}

// ---- GuiCursor --------------------------------------------------------------------------------

GuiCursor::GuiCursor() : mBitmapName(StringTable::EmptyString) {}

void GuiCursor::initPersistFields()
{
   Parent::initPersistFields();
   addField("hotSpot", TypePoint2F, Offset(mHotSpot, GuiCursor));
   addField("renderOffset", TypePoint2F, Offset(mRenderOffset, GuiCursor));
   addField("bitmapName", TypeFilename, Offset(mBitmapName, GuiCursor));
   addField("flip", TypeEnum, Offset(mFlip, GuiCursor), 1, &gGuiFlipTable);
   addField("color", TypeColorI, Offset(mColor, GuiCursor));
   // The three blend fields store GL constants directly, so their tables and the GLenum casts in
   // render have to agree.
   addField("blend", TypeEnum, Offset(mBlendEquation, GuiCursor), 1, &gGuiBlendEquationTable);
   addField("srcFactor", TypeEnum, Offset(mSrcFactor, GuiCursor), 1, &gGuiBlendFactorTable);
   addField("dstFactor", TypeEnum, Offset(mDstFactor, GuiCursor), 1, &gGuiBlendFactorTable);
}

bool GuiCursor::onAdd()
{
   if (!Parent::onAdd())
      return false;
   Sim::getGuiDataGroup()->addObject(this);
   return true;
}

void GuiCursor::render(const Point2F& position, F32 scale)
{
   // Loading waits until the cursor is first drawn. Once the texture is held, the name is not
   // looked at again here. Without a name nothing is drawn, and a failed load is tried again on
   // the next call.
   if (!mTextureHandle)
   {
      if (!mBitmapName || !mBitmapName[0])
         return;
      if (!mTextureHandle.setFromFile(mBitmapName, TextureType::Bitmap, false))
         return;
      // Set on the successful load alone; until then the extent keeps its initial 1 x 1.
      mExtent = {F32(mTextureHandle.getWidth()), F32(mTextureHandle.getHeight())};
   }
   const F32 width = F32(mTextureHandle.getWidth());
   const F32 height = F32(mTextureHandle.getHeight());
   // Both offsets scale with the width, as cursors have always been placed.
   const Point2F anchor = {position.x - F32(S32(width * mRenderOffset.x)),
                           position.y - F32(S32(width * mRenderOffset.y))};
   // The source rectangle is the whole bitmap in its own pixels, and the scale applies to the
   // target size: a 32 x 32 cursor at scale 2 covers 64 x 64.
   GSurface::drawBitmapBlend(mTextureHandle.getObject(), RectF{anchor, {width * scale, height * scale}},
                             RectF{{0, 0}, {width, height}}, U32(mFlip), mRotation, BitmapModulate,
                             GLenum(mBlendEquation), GLenum(mSrcFactor), GLenum(mDstFactor), &mColor);
}

namespace
{
U8 channelByte(F32 value) { return U8(S32(value * 255.0f) & 0xFF); }
} // namespace

void GuiCursor::setColor(F32 r, F32 g, F32 b, F32 a)
{
   mColor = ColorI{channelByte(r), channelByte(g), channelByte(b), channelByte(a)};
}

// Leaves the three colour channels as they are, so a cursor can be faded without knowing its
// colour.
void GuiCursor::setAlpha(F32 a) { mColor.alpha = channelByte(a); }

// Stores the numbers unchecked; they must be GL constants, as in the blend tables, and take effect
// at the next render.
void GuiCursor::setBlend(S32 equation, S32 sourceFactor, S32 destinationFactor)
{
   mBlendEquation = equation;
   mSrcFactor = sourceFactor;
   mDstFactor = destinationFactor;
}

// ---- TypeGuiProfile -----------------------------------------------------------------------------

ConsoleType(TypeGuiProfile, GuiControlProfile*, "GuiProfile")

ConsoleGetType(TypeGuiProfile)
{
   // One buffer serves all calls, so the returned text lasts only until the next call and must be
   // used or copied before then.
   static char buffer[256];
   GuiControlProfile* profile = *static_cast<GuiControlProfile**>(dptr);
   // No profile gives empty text. A named profile gives its name, and an unnamed one its id as
   // decimal text; the setter passes such text to Sim::findObject.
   if (!profile)
      buffer[0] = 0;
   else if (profile->getName())
      dSprintf(buffer, sizeof(buffer), "%s", profile->getName());
   else
      dSprintf(buffer, sizeof(buffer), "%d", S32(profile->getId()));
   return buffer;
}

ConsoleSetType(TypeGuiProfile)
{
   // Anything but exactly one argument that finds a profile falls back to the default profile. If
   // that is missing too, the field can end up holding none, which the null checks below allow
   // for.
   GuiControlProfile* chosen = nullptr;
   if (argc != 1 || !Sim::findObject(argv[0], chosen))
      Sim::findObject(DefaultProfileName, chosen);
   GuiControlProfile*& held = *static_cast<GuiControlProfile**>(dptr);
   // Assigning the profile already held must not touch its count: with a single use, the release
   // would drop to 0 and throw away the font and skin just to load them again.
   if (chosen == held)
      return;
   // The field owns one use of what it points at. The old profile gives its use back before the
   // pointer is overwritten, and the new one gains its use afterwards.
   if (held)
      held->decRefCount();
   held = chosen;
   if (held)
      held->incRefCount();
}
