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
const EnumTable::Enums FlipEnums[] = {{0, "none"}, {1, "flipX"}, {2, "flipY"}, {3, "flipXY"}};
const EnumTable::Enums EffectEnums[] = {{0, "none"}, {1, "silhouette"}, {2, "setStencil"}, {3, "testStencil"}};
const EnumTable::Enums BlendEquationEnums[] = {
   {0x8006, "add"}, {0x800A, "subtract"}, {0x800B, "reverseSubtract"}, {0x8007, "min"}, {0x8008, "max"},
};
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
const EnumTable::Enums CharsetEnums[] = {
   {0, "ANSI"},        {1, "SYMBOL"},       {2, "SHIFTJIS"},    {3, "HANGEUL"}, {4, "HANGUL"},
   {5, "GB2312"},      {6, "CHINESEBIG5"},  {7, "OEM"},         {8, "JOHAB"},   {9, "HEBREW"},
   {10, "ARABIC"},     {11, "GREEK"},       {12, "TURKISH"},    {13, "VIETNAMESE"}, {14, "THAI"},
   {15, "EASTEUROPE"}, {16, "RUSSIAN"},     {17, "MAC"},        {18, "BALTIC"},
};
const EnumTable::Enums JustifyEnums[] = {{JustifyLeft, "left"}, {JustifyCenter, "center"}, {JustifyRight, "right"}};

template <size_t N>
constexpr S32 count(const EnumTable::Enums (&)[N])
{
   return S32(N);
}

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

namespace
{
/// A profile field's default of "nothing set" (see GUI_PROFILE_FIELDS).
struct ClearedValue
{
};
constexpr ClearedValue Cleared;

template <class T>
void clearField(T& field)
{
   field = T{};
}
void clearField(ColorI& field) { field = ColorI{0, 0, 0, 0}; }
void clearField(StringTableEntry& field) { field = StringTable::EmptyString; }
template <class T, size_t N>
void clearField(T (&field)[N])
{
   for (T& element : field)
      clearField(element);
}

template <class T>
void setDefault(T& field, ClearedValue)
{
   clearField(field);
}
template <class T, class V>
void setDefault(T& field, const V& value)
{
   field = value;
}

template <class T>
void copyField(T& field, const T& from)
{
   field = from;
}
template <class T, size_t N>
void copyField(T (&field)[N], const T (&from)[N])
{
   for (size_t i = 0; i < N; ++i)
      field[i] = from[i];
}

/// The element count a field registers with: an array's length, else 1.
template <class T>
constexpr S32 elementCount()
{
   return std::is_array_v<T> ? S32(std::extent_v<T>) : 1;
}
} // namespace

GuiControlProfile::GuiControlProfile()
{
#define GUI_PROFILE_DEFAULT(name, member, type, consoleType, table, initial, copied) setDefault(member, initial);
#define GUI_PROFILE_NO_DEFAULT(name, member, consoleType, element)
   GUI_PROFILE_FIELDS(GUI_PROFILE_DEFAULT, GUI_PROFILE_NO_DEFAULT)
#undef GUI_PROFILE_NO_DEFAULT
#undef GUI_PROFILE_DEFAULT
   GuiControlProfile* base = nullptr;
   if (!Sim::findObject(DefaultProfileName, base))
      return;
   // Scripts assign their fields after construction, so a profile starts
   // from the default one and overrides only what it names.
#define GUI_PROFILE_COPY(name, member, type, consoleType, table, initial, copied)                                      \
   if (copied)                                                                                                         \
      copyField(member, base->member);
#define GUI_PROFILE_NO_COPY(name, member, consoleType, element)
   GUI_PROFILE_FIELDS(GUI_PROFILE_COPY, GUI_PROFILE_NO_COPY)
#undef GUI_PROFILE_NO_COPY
#undef GUI_PROFILE_COPY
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
#define GUI_PROFILE_ADD(name, member, type, consoleType, table, initial, copied)                                       \
   addField(name, consoleType, Offset(member, GuiControlProfile), elementCount<type>(), table);
#define GUI_PROFILE_ADD_ALIAS(name, member, consoleType, element)                                                      \
   addField(name, consoleType, Offset(member, GuiControlProfile) + U32((element) * sizeof(member[0])));
   GUI_PROFILE_FIELDS(GUI_PROFILE_ADD, GUI_PROFILE_ADD_ALIAS)
#undef GUI_PROFILE_ADD_ALIAS
#undef GUI_PROFILE_ADD
}

bool GuiControlProfile::onAdd()
{
   if (!Parent::onAdd())
      return false;
   Sim::getGuiDataGroup()->addObject(this);
   return true;
}

void GuiControlProfile::incRefCount()
{
   if (mRefCount++ == 0)
      loadResources();
   ensureScaledFont();
}

void GuiControlProfile::decRefCount()
{
   if (mRefCount == 0)
      return;
   if (--mRefCount == 0)
   {
      mFont.release();
      mTextureHandle.release();
   }
}

void GuiControlProfile::loadResources()
{
   const char* cacheFolder = Con::getVariable("$GUI::fontCacheDirectory");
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
   if (mBorder == -1 || mBorder == -2)
      constructBitmapArray();
}

void GuiControlProfile::ensureScaledFont()
{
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
   return bitmap->getPixelColor(x, y, color) && color == separator;
}
} // namespace

S32 GuiControlProfile::constructBitmapArray()
{
   if (!mBitmapArrayRects.empty())
      return S32(mBitmapArrayRects.size());
   GBitmap* bitmap = mTextureHandle.getBitmap();
   if (!bitmap)
      return 0;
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
         const U32 left = x;
         while (x < width && !sameColor(bitmap, x, y, separator))
            ++x;
         U32 bottom = y;
         while (bottom < height && !sameColor(bitmap, left, bottom, separator))
            ++bottom;
         mBitmapArrayRects.push_back(RectF{{F32(left), F32(y)}, {F32(x - left), F32(bottom - y)}});
      }
      while (y < height && !sameColor(bitmap, firstX, y, separator))
         ++y;
   }
   return S32(mBitmapArrayRects.size());
}

F32 GuiControlProfile::getOutlineWidth() const
{
   if (mFontOutline == 0)
      return 0;
   return std::max(mFontOutline * guiScale(), 1.0f);
}

F32 GuiControlProfile::getTextWidth(const char* text) const
{
   if (!mFont)
      return 0;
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
   if (!mTextureHandle)
   {
      if (!mBitmapName || !mBitmapName[0])
         return;
      if (!mTextureHandle.setFromFile(mBitmapName, TextureType::Bitmap, false))
         return;
      mExtent = {F32(mTextureHandle.getWidth()), F32(mTextureHandle.getHeight())};
   }
   const F32 width = F32(mTextureHandle.getWidth());
   const F32 height = F32(mTextureHandle.getHeight());
   // Both offsets scale with the width, as cursors have always been placed.
   const Point2F anchor = {position.x - F32(S32(width * mRenderOffset.x)),
                           position.y - F32(S32(width * mRenderOffset.y))};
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

void GuiCursor::setAlpha(F32 a) { mColor.alpha = channelByte(a); }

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
   static char buffer[256];
   GuiControlProfile* profile = *static_cast<GuiControlProfile**>(dptr);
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
   GuiControlProfile* chosen = nullptr;
   if (argc != 1 || !Sim::findObject(argv[0], chosen))
      Sim::findObject(DefaultProfileName, chosen);
   GuiControlProfile*& held = *static_cast<GuiControlProfile**>(dptr);
   if (chosen == held)
      return;
   if (held)
      held->decRefCount();
   held = chosen;
   if (held)
      held->incRefCount();
}
