// GuiHealthBar: one character's hit-point meter in the battle HUD: a
// slanted bar whose length grows with the logarithm of the character's
// maximum hit points, filled from red through yellow to green, with the hit
// points as a number and a row of status icons (buffs, stun, bleeding).
// The shown value glides toward the real hit points at meterAdjustRate a
// second (game time); startBlockingPulse flashes the bar for four drawn
// frames. It is also the click target for attacking the character: its hit
// area reaches five heights up over the character, it shows the attack
// cursor and tells script "onMouseEnter", "onMouseLeave" and "onMouseUp".
// See engine/game/game.h (the HUD and menu controls).
//
// - Nothing is drawn (children neither) without a character, at a shown
//   value of 0 or less, or for a maximum of 0 or less hit points.
// - The status icons, in drawing order: attack, defense and initiative buff
//   (the "pos" icon for a buff of 1 or more, the "neg" icon below 0), then
//   stunned, then bleeding. A missing icon texture is a white square.
#pragma once

#include "dgl/textureManager.h"
#include "gui/core/guiControl.h"

class Player;

class GuiHealthBar : public GuiControl
{
   typedef GuiControl Parent;

public:
   /// The icons in the order of their fields.
   enum StatusIcon : S32
   {
      PosAttackIcon = 0,
      NegAttackIcon,
      PosDefenseIcon,
      NegDefenseIcon,
      PosInitiativeIcon,
      NegInitiativeIcon,
      StunnedIcon,
      BleedingIcon,
      IconCount,
   };
   /// Most icons one character can show at once (one per buff kind, stun, bleeding).
   static constexpr U32 MaxShownIcons = 5;
   /// The blocking pulse lasts this many drawn frames.
   static constexpr S32 PulseSteps = 4;
   /// The maximum that gives the meter its full length.
   static constexpr F32 FullLengthHitPoints = 100000.0f;

   Point2F mDrawCentre{0.5f, 0.5f}; ///< "drawCentre": the meter's origin as fractions of the extent
   bool mDrawTextLabel = true;      ///< "drawTextLabel"
   bool mDrawStatusIcons = true;    ///< "drawStatusIcons"
   F32 mMeterAdjustRate = 100;      ///< "meterAdjustRate": hit points a second
   F32 mMeterHeight = 16;           ///< "meterHeight"
   F32 mMeterBorder = 0;            ///< "meterBorder": the inner bar's inset
   F32 mMeterLengthMin = 0;         ///< "meterLengthMin"
   F32 mMeterLengthExp = 1;         ///< "meterLengthExp"
   ColorI mBackgroundColor{0, 0, 0, 255};
   ColorI mBorderColor{255, 255, 255, 255};
   ColorI mMinHealthColor{255, 0, 0, 255};
   ColorI mMedHealthColor{255, 255, 0, 255};
   ColorI mMaxHealthColor{0, 255, 0, 255};
   ColorI mAddHealthColor{0, 255, 0, 255}; ///< kept and saved; not drawn
   ColorI mSubHealthColor{255, 0, 0, 255}; ///< kept and saved; not drawn
   Point2F mStatusIconSize{32, 32};
   F32 mStatusIconSpacing = 0;
   StringTableEntry mIconNames[IconCount];
   TextureRef mIconTextures[IconCount];

   SimObjectPtr<Player> mControlObject;
   bool mSnap = true;       ///< the next update takes the hit points at once
   U32 mLastUpdate = 0;     ///< game ms of the last update
   F32 mDisplayed = 0;      ///< the hit points shown
   S32 mPulseStep = 0;      ///< 1..4 while the blocking pulse runs

   GuiHealthBar();

   /// The same character again changes nothing; none clears it (the bar then draws nothing).
   void setControlObject(Player* player);
   Player* getControlObject() const { return mControlObject; }
   /// Starts the pulse again from its first step.
   void startBlockingPulse() { mPulseStep = 1; }
   /// Interns the name, loads (or releases) its texture and redraws.
   void setIcon(S32 icon, const char* name);

   /// The meter's length for a maximum (above 0) of hit points.
   F32 meterLength(S32 maxHitPoints) const;
   /// The fill colour at fraction f (0..1) of the maximum.
   ColorI fillColor(F32 f) const;
   /// The icons the character shows now, in drawing order; their count.
   U32 shownIcons(StatusIcon (&icons)[MaxShownIcons]) const;

   void getCursor(GuiCursor*& cursor, bool& showCursor, const GuiEvent& event) override;
   void resize(const Point2F& newPosition, const Point2F& newExtent) override;
   void onRender(Point2F offset, const RectF& updateRect) override;
   /// The glide toward the character's hit points.
   void preRender() override;
   /// The meter and a tall area above it, over the character.
   bool pointInControl(const Point2F& parentCoordPoint) override;
   void onMouseUp(const GuiEvent& event) override;
   void onMouseEnter(const GuiEvent& event) override;
   void onMouseLeave(const GuiEvent& event) override;

   static void initPersistFields();
   DECLARE_CONOBJECT(GuiHealthBar);

private:
   void renderMeter(const Point2F& origin, F32 length, F32 fraction) const;
   void renderIcons(const Point2F& origin) const;
   void renderPulse(const Point2F& origin, F32 length);
};
