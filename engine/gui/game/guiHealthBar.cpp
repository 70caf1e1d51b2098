// GuiHealthBar: fields, the character, the glide, the hit area and the
// script methods (the drawing is in guiHealthBarRender.cpp).
#include "gui/game/guiHealthBar.h"

#include "console/consoleTypes.h"
#include "game/player.h"
#include "gui/controls/guiWidgetSupport.h"
#include "platform/platform.h"
#include "sim/simBase.h"

IMPLEMENT_CONOBJECT(GuiHealthBar);

namespace
{
// The setter receives just the object and the text, so the icon's index is fixed by the template
// argument, one instance per field.
template <S32 Icon> bool setIconField(void* object, const char* data)
{
   static_cast<GuiHealthBar*>(object)->setIcon(Icon, data);
   // False tells the console not to store the value itself: setIcon has already put the interned
   // name in the field.
   return false;
}

/// The icon fields, in the order of GuiHealthBar::StatusIcon.
const struct
{
   const char* name;
   AbstractClassRep::SetDataNotify setter;
} IconFields[GuiHealthBar::IconCount] = {
   {"posAttackIcon", &setIconField<GuiHealthBar::PosAttackIcon>},
   {"negAttackIcon", &setIconField<GuiHealthBar::NegAttackIcon>},
   {"posDefenseIcon", &setIconField<GuiHealthBar::PosDefenseIcon>},
   {"negDefenseIcon", &setIconField<GuiHealthBar::NegDefenseIcon>},
   {"posInitiativeIcon", &setIconField<GuiHealthBar::PosInitiativeIcon>},
   {"negInitiativeIcon", &setIconField<GuiHealthBar::NegInitiativeIcon>},
   {"stunnedIcon", &setIconField<GuiHealthBar::StunnedIcon>},
   {"bleedingIcon", &setIconField<GuiHealthBar::BleedingIcon>},
};

/// The buffs in drawing order, each with its "pos" icon (the "neg" one follows it).
const struct
{
   S32 buff;
   // The negative icon is found by adding 1 to this, so each "pos" and "neg" pair must stay
   // adjacent in StatusIcon.
   GuiHealthBar::StatusIcon positive;
} BuffIcons[] = {
   {ShapeBaseStats::DamageBuff, GuiHealthBar::PosAttackIcon},
   {ShapeBaseStats::DefenseBuff, GuiHealthBar::PosDefenseIcon},
   {ShapeBaseStats::InitiativeBuff, GuiHealthBar::PosInitiativeIcon},
};

/// new / old for the resize's scaling; 1 when the old size is 0 or less.
F32 ratio(F32 newSize, F32 oldSize) { return oldSize > 0 ? newSize / oldSize : 1.0f; }
} // namespace

GuiHealthBar::GuiHealthBar()
{
   // The name array has no initializer in the class, so each slot gets a valid text here before
   // the console can read it as a field.
   for (StringTableEntry& name : mIconNames)
      name = StringTable::EmptyString;
}

void GuiHealthBar::initPersistFields()
{
   Parent::initPersistFields();
   addField("drawCentre", TypePoint2F, Offset(mDrawCentre, GuiHealthBar));
   addField("drawTextLabel", TypeBool, Offset(mDrawTextLabel, GuiHealthBar));
   addField("drawStatusIcons", TypeBool, Offset(mDrawStatusIcons, GuiHealthBar));
   addGroup("HealthMeter");
   addField("meterAdjustRate", TypeF32, Offset(mMeterAdjustRate, GuiHealthBar));
   addField("meterHeight", TypeF32, Offset(mMeterHeight, GuiHealthBar));
   addField("meterBorder", TypeF32, Offset(mMeterBorder, GuiHealthBar));
   addField("meterLengthMin", TypeF32, Offset(mMeterLengthMin, GuiHealthBar));
   addField("meterLengthExp", TypeF32, Offset(mMeterLengthExp, GuiHealthBar));
   addField("backgroundColor", TypeColorI, Offset(mBackgroundColor, GuiHealthBar));
   addField("borderColor", TypeColorI, Offset(mBorderColor, GuiHealthBar));
   addField("minHealthColor", TypeColorI, Offset(mMinHealthColor, GuiHealthBar));
   addField("medHealthColor", TypeColorI, Offset(mMedHealthColor, GuiHealthBar));
   addField("maxHealthColor", TypeColorI, Offset(mMaxHealthColor, GuiHealthBar));
   addField("addHealthColor", TypeColorI, Offset(mAddHealthColor, GuiHealthBar));
   addField("subHealthColor", TypeColorI, Offset(mSubHealthColor, GuiHealthBar));
   endGroup("HealthMeter");
   addGroup("StatusIcons");
   addField("statusIconSize", TypePoint2F, Offset(mStatusIconSize, GuiHealthBar));
   addField("statusIconSpacing", TypeF32, Offset(mStatusIconSpacing, GuiHealthBar));
   // The names lie side by side in one array, so field i sits i entries after this offset.
   // IconFields must therefore keep the order of StatusIcon, or a field would show one icon's name
   // and set another's.
   const U32 names = Offset(mIconNames, GuiHealthBar);
   for (S32 i = 0; i < IconCount; ++i)
      addProtectedField(IconFields[i].name, TypeFilename, names + U32(i * sizeof(StringTableEntry)),
                        IconFields[i].setter, &AbstractClassRep::defaultGetData);
   endGroup("StatusIcons");
}

void GuiHealthBar::setIcon(S32 icon, const char* name)
{
   if (icon < 0 || icon >= IconCount)
      return;
   // Interning gives the control a pointer that outlives the caller's text. A null name counts as
   // an empty one.
   mIconNames[icon] = StringTable::insert(name ? name : "");
   // An empty name drops the texture, and renderIcons then draws the white square in its place.
   if (mIconNames[icon][0])
      mIconTextures[icon].setFromFile(mIconNames[icon], TextureType::Bitmap);
   else
      mIconTextures[icon].release();
   setUpdate();
}

void GuiHealthBar::setControlObject(Player* player)
{
   if (player != mControlObject.getObject())
      mControlObject = player;
}

// The three rows of BuffIcons plus stun and bleeding make at most five entries, which is what
// MaxShownIcons allows. Another row or status needs that constant raised too, because nothing here
// checks count against the array.
U32 GuiHealthBar::shownIcons(StatusIcon (&icons)[MaxShownIcons]) const
{
   const Player* player = mControlObject;
   if (!player)
      return 0;
   U32 count = 0;
   for (const auto& row : BuffIcons)
   {
      const S32 value = player->getBuffValue(row.buff);
      // A defense buff of -2 takes PosDefenseIcon (2) plus 1, which is NegDefenseIcon (3). A value
      // of 0 adds no entry, so the icons after it move up without a gap.
      if (value != 0)
         icons[count++] = StatusIcon(row.positive + (value < 0 ? 1 : 0));
   }
   if (player->isStunned())
      icons[count++] = StunnedIcon;
   if (player->numBleedEffects != 0)
      icons[count++] = BleedingIcon;
   return count;
}

// A rise stops exactly at the hit points, while a fall may pass them and be corrected by the next
// update. With a step of 1.6 and 100 real hit points, 99 goes to 100, but 101 goes to 99.4 and
// then up to 100.
void GuiHealthBar::preRender()
{
   const Player* player = mControlObject;
   // mLastUpdate stands still while there is no character, so the first update with one again
   // counts the whole gap as elapsed time.
   if (!player)
      return;
   const U32 now = Platform::getVirtualMilliseconds();
   // At the default rate of 100, a frame of 16 ms moves the value by 1.6 hit points. The unsigned
   // difference stays right when the millisecond counter wraps.
   const F32 step = F32(now - mLastUpdate) * 0.001f * mMeterAdjustRate;
   mLastUpdate = now;
   const F32 hitPoints = F32(player->getStats().hitPoints);
   // The first update with a character has no earlier value or time to glide from, so it takes the
   // hit points directly and ignores step.
   if (mSnap)
   {
      mDisplayed = hitPoints;
      mSnap = false;
   }
   else if (mDisplayed < hitPoints)
      mDisplayed = std::min(hitPoints, mDisplayed + step);
   else if (mDisplayed > hitPoints)
      // Limited by 0, not by the hit points: the last step may dip below them.
      mDisplayed = std::max(mDisplayed - step, 0.0f);
}

// Scales the meter's measures with the control: heights by the vertical ratio, lengths, border and
// spacing by the horizontal one. Going from 200 x 40 to 100 x 80 doubles mMeterHeight from 16 to
// 32 and halves mMeterBorder. The fields themselves change, so successive resizes build on each
// other.
void GuiHealthBar::resize(const Point2F& newPosition, const Point2F& newExtent)
{
   // Both ratios are taken before the parent's resize, while mExtent still holds the old size.
   // Taken afterwards they would no longer compare old with new.
   const F32 rx = ratio(newExtent.x, mExtent.x), ry = ratio(newExtent.y, mExtent.y);
   Parent::resize(newPosition, newExtent);
   mMeterHeight *= ry;
   mStatusIconSize.y *= ry;
   mMeterBorder *= rx;
   mMeterLengthMin *= rx;
   mStatusIconSize.x *= rx;
   mStatusIconSpacing *= rx;
}

// The area hangs on the meter's origin, not on the control's rectangle. For an extent of 120 x 30
// with the centre at 0.5, 0.5 the origin is (60, 15), so x runs from 40 to 100 and y from -135 to
// 25, in the control's own coordinates.
bool GuiHealthBar::pointInControl(const Point2F& parentCoordPoint)
{
   const Point2F p = parentCoordPoint - mPosition;
   const F32 cx = mDrawCentre.x * mExtent.x, cy = mDrawCentre.y * mExtent.y;
   return p.x >= cx - mExtent.x / 6 && p.x <= cx + mExtent.x / 3 && p.y >= cy - 5 * mExtent.y &&
          p.y <= cy + mExtent.y / 3;
}

void GuiHealthBar::getCursor(GuiCursor*& cursor, bool& showCursor, const GuiEvent& event)
{
   showCursor = true;
   cursor = nullptr;
   // Script picks the cursor and answers with an object's name. If it returns no name, cursor
   // stays null although showCursor is already true.
   const char* name = Con::evaluate("PlayGui.setAttackCursor();");
   if (name && name[0])
      Sim::findObject(name, cursor);
}

// The three mouse handlers hand script just the callback's name: the event, with its position, is
// not passed on.
void GuiHealthBar::onMouseUp(const GuiEvent& event) { callIfDefined("onMouseUp"); }
void GuiHealthBar::onMouseEnter(const GuiEvent& event) { callIfDefined("onMouseEnter"); }
void GuiHealthBar::onMouseLeave(const GuiEvent& event) { callIfDefined("onMouseLeave"); }

// ---- console methods -------------------------------------------------------------------------------

ConsoleMethod(GuiHealthBar, setControlObject, void, 3, 3, "")
{
   Player* player = nullptr;
   Sim::findObject(argv[2], player);
   object->setControlObject(player);
}
ConsoleMethod(GuiHealthBar, startBlockingPulse, void, 2, 2, "") { object->startBlockingPulse(); }
/// The hit points the label shows now (the gliding value, truncated).
ConsoleMethod(GuiHealthBar, getDisplayedHitPoints, S32, 2, 2, "") { return S32(object->mDisplayed); }
