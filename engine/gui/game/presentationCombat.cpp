// The presentation manager's combat machines: the entry and exit transition
// (states 27-45) and the victory screen (46-74).
#include <algorithm>
#include <cmath>

#include "console/console.h"
#include "game/combat/party.h"
#include "game/encounter.h"
#include "game/gameState.h"
#include "game/player.h"
#include "game/shapeBaseData.h"
#include "gui/containers/guiPanelCtrl.h"
#include "gui/controls/guiBitmapCtrl.h"
#include "gui/controls/guiLevelCtrl.h"
#include "gui/controls/guiTextCtrl.h"
#include "gui/game/guiFadeinAlphaBitmapCtrl.h"
#include "gui/game/guiPresentationManager.h"
#include "gui/game/guiSlideInCtrl.h"
#include "gui/game/guiSplatCtrl.h"
#include "gui/game/guiUnveilChildCtrl.h"
#include "math/mRandom.h"
#include "sim/simBase.h"

namespace
{
void show(SimObject* object, bool visible)
{
   // The cast turns null, or an object that is no control, into null, so callers can pass a failed
   // lookup straight in.
   if (GuiControl* control = dynamic_cast<GuiControl*>(object))
      control->setVisible(visible);
}

template <class T> T* named(const std::string& name)
{
   // Starts as null, so a lookup that finds nothing and leaves it alone returns null.
   T* object = nullptr;
   Sim::findObject(name.c_str(), object);
   return object;
}

void setText(GuiControl* control, const char* text)
{
   if (GuiTextCtrl* textCtrl = dynamic_cast<GuiTextCtrl*>(control))
      textCtrl->setText(text);
}

void setTextf(GuiControl* control, const char* format, S32 value)
{
   char text[64];
   dSprintf(text, sizeof(text), format, value);
   setText(control, text);
}

void setBitmap(GuiControl* control, const char* name)
{
   if (GuiBitmapCtrl* bitmap = dynamic_cast<GuiBitmapCtrl*>(control))
      bitmap->setBitmap(name);
}

/// The displayed fraction of a level: levels of equal experience are full.
F32 levelFraction(F32 xp, S32 lo, S32 hi)
{
   if (hi <= lo)
      return 1.0f;
   // Experience 150 between 100 and 300 gives 50 / 200 = 0.25. The clamp keeps values outside the
   // level within the bar.
   return std::clamp((xp - F32(lo)) / F32(hi - lo), 0.0f, 1.0f);
}

const char* const BarLoopEvent = "quorl_ep1/permanent/Global/combatvictory_bar_loop";
const char* const ClickPromptScript =
   "schedule( 16, 0, \"FadeTextIn\", CombatVictoryClickToContinue, 0.0, 1000.0 / 2000 * 0.0167  );";
} // namespace

// ---- combat entry and exit -----------------------------------------------------------------

void GuiPresentationManager::beginCombatTransition(const char* starter, const char* group, const char* second)
{
   // Finds the first Encounter directly inside the enemy group. Nothing of the manager's state
   // changes until the group and all the controls have been checked, so a refused request leaves
   // the running machine as it was.
   SimGroup* enemies = nullptr;
   Sim::findObject(group, enemies);
   Encounter* encounter = nullptr;
   if (enemies)
      for (SimObject* object : *enemies)
         if ((encounter = dynamic_cast<Encounter*>(object)) != nullptr)
            break;
   if (!encounter)
   {
      Con::errorf("PresentationManager_BeginCombatEncounterTransition: \"%s\" is no group holding an Encounter", group);
      return;
   }
   if (!checkNeeds("the combat transition", {{"CombatBorderGui", bool(mCombatBorder)},
                                             {"CombatEntryGloomOverlay", bool(mGloomOverlay)},
                                             {"ScreenShotGui", bool(mScreenShot)},
                                             {"ScreenShotGuiSlider", bool(mScreenShotSlider)},
                                             {"CombatEntryUnveilCtrl", bool(mUnveil)}}))
      return;
   replaceRunningMachine();
   mCombatStarter = Sim::findObject(starter);
   mEnemyGroup = enemies;
   mSecondObject = Sim::findObject(second);
   mEncounter = encounter;
   // A null name is stored as an empty string, for which state 45 plays nothing.
   mCombatMusic = encounter->mEncounterMusic ? encounter->mEncounterMusic : "";
   if (mCurrentBorder)
      mCurrentBorder->setVisible(false);
   mCurrentBorder = mCombatBorder;
   mBorderTimer = 0;
   hideCursor(true);
   mState = 27;
   mCombatEntry = true;
   Con::executef(1, "MakeSureItemPresentationIsGone");
}

// Leaves combat through the same states 27 to 45 as the entry; mCombatEntry set to false picks the
// other branch where the two differ. The border already current is used again.
void GuiPresentationManager::endCombatTransition(bool result)
{
   if (!checkNeeds("the combat exit", {{"the current border", bool(mCurrentBorder)},
                                       {"CombatEntryGloomOverlay", bool(mGloomOverlay)},
                                       {"ScreenShotGui", bool(mScreenShot)},
                                       {"ScreenShotGuiSlider", bool(mScreenShotSlider)},
                                       {"CombatEntryUnveilCtrl", bool(mUnveil)}}))
      return;
   replaceRunningMachine();
   mExitResult = result;
   hideCursor(true);
   mState = 27;
   mCombatEntry = false;
}

void GuiPresentationManager::setEndOfCombatMovie(const char* movie, const char* script)
{
   // Only stored here: state 74 of the victory screen looks at the pending flag and then starts
   // the movie instead of bringing back the main screen.
   mEndMovie = movie;
   mEndScript = script;
   mEndMoviePending = true;
}

void GuiPresentationManager::advanceCombat(F32 dt)
{
   // The banner is the unveil control's first child. It is null if there is no child or it is no
   // bitmap, and state 33 then leaves the picture alone.
   GuiBitmapCtrl* banner = mUnveil && mUnveil->size() ? dynamic_cast<GuiBitmapCtrl*>(mUnveil->at(0)) : nullptr;
   switch (mState)
   {
   case 27:
      // Held from here until the banner is fully unveiled in state 37.
      holdSimulation(true);
      if (mCombatEntry)
      {
         gFMODManager.setAmbienceVolume(0.5f);
         pauseCategory(CategoryCombatEntryPause, true);
      }
      else
      {
         gFMODManager.stopEventByName(mCombatMusic.c_str());
         gFMODManager.setAmbienceVolume(1.0f);
         pauseCategory(CategoryCombatEntryPause, false);
      }
      mState = 28;
      break;
   case 29:
      // Restarted before state 30 looks at mDone, so that an earlier run's finished fade does not
      // end the wait at once.
      mGloomOverlay->resetWakeTime();
      mGloomOverlay->setVisible(true);
      mState = 30;
      break;
   case 30:
      if (mGloomOverlay->mDone)
      {
         showCurrentBorder();
         mState = 31;
      }
      break;
   case 31:
      if (growBorder(dt))
         mState = 32;
      break;
   case 33:
   {
      // Taken before the screenshot control is shown, so the picture holds the scene with its
      // border and not the control itself.
      mScreenShot->takeScreenShot();
      mScreenShotSlider->slideIn(0);
      mScreenShot->setVisible(true);
      char name[64];
      // The pictures are numbered from 1, so 1 is added to the draw: a draw of 0 picks
      // combat_text_1.
      if (mCombatEntry)
         dSprintf(name, sizeof(name), "quorl/data/ui/hud/combat_text_%d", S32(globalRandom.nextIntMod(10)) + 1);
      else
         dSprintf(name, sizeof(name), "quorl/data/ui/hud/combat_text_exit_%d", S32(globalRandom.nextIntMod(7)) + 1);
      if (banner)
         banner->setBitmap(name);
      // Collapsed to no width before it is shown; the other way round the whole banner could be
      // seen before its unveil.
      mUnveil->prepareToUnveil();
      mUnveil->setVisible(true);
      mState = 34;
      break;
   }
   case 34:
      mState = 36;
      break;
   case 36:
      if (mCurrentBorder)
         mCurrentBorder->setVisible(false);
      mUnveil->unveil();
      gFMODManager.playEvent(mCombatEntry ? "quorl_ep1/permanent/Global/presentation_combat_start"
                                          : "quorl_ep1/permanent/Global/presentation_combat_flee");
      mState = 37;
      break;
   case 37:
      // The flag falls when the control's own time step has restored its natural width, so the
      // unveil's length is set there and not in this machine.
      if (!mUnveil->isUnveiling())
      {
         holdSimulation(false);
         mState = 38;
      }
      break;
   case 38:
      // Stays in force through the script calls and the wipe, until state 45 lifts it.
      refusePlays(true);
      if (mCombatEntry)
      {
         if (mCombatStarter)
         {
            // The ids travel to script as text, with 0 for an object that is gone. Ten digits and
            // a terminator fit in 16 bytes.
            char group[16], second[16];
            dSprintf(group, sizeof(group), "%u", mEnemyGroup ? mEnemyGroup->getId() : 0);
            dSprintf(second, sizeof(second), "%u", mSecondObject ? mSecondObject->getId() : 0);
            Con::executef(mCombatStarter, 3, "start", group, second);
         }
         Con::evaluate("PlayGUI::enableCombatGui();");
      }
      else
      {
         Con::executef(2, "combatEndPresentationDone", mExitResult ? "1" : "0");
         Con::evaluate("PlayGUI::enableMainGUI();");
      }
      mState = 39;
      break;
   case 43:
      // The control ignores a wipe while veiled or unveiling, which is why state 37 has to see the
      // unveil finished first.
      mUnveil->doWipe();
      mState = 44;
      break;
   case 44:
      if (!mUnveil->isWiping())
         mState = 45;
      break;
   case 45:
      mScreenShotSlider->slideOut(0);
      mScreenShot->setVisible(false);
      // Brings back the natural bounds and clears the control's done flag; without this it would
      // stay at the wipe's enlarged size and stop following changes to its bounds.
      mUnveil->resetAfterWipe();
      mUnveil->setVisible(false);
      mGloomOverlay->setVisible(false);
      refusePlays(false);
      hideCursor(false);
      // Only an entry starts the music. An exit stopped it by name in state 27.
      if (mCombatEntry && !mCombatMusic.empty())
         gFMODManager.playEvent(mCombatMusic.c_str());
      mState = 0;
      break;
   default: // 28, 32, 39-42: one frame each
      // 28 and 32 step on by one, as do 39 to 41, and 42 falls to the last branch and goes to 43.
      // These states only let calls pass, such as the four between the scripts of state 38 and the
      // wipe.
      mState = mState == 28 || mState == 32 || (mState >= 39 && mState <= 41) ? mState + 1 : 43;
      break;
   }
}

// ---- the victory screen --------------------------------------------------------------------

void GuiPresentationManager::combatVictory(S32 award, const char* items)
{
   // A call during the victory screen starts it again from state 46 without ending a machine
   // first; any other machine is replaced. The item text is only stored here and is taken apart in
   // state 56.
   if (!checkNeeds("the victory screen", {{"CombatVictoryGui", bool(mVictoryGui)},
                                          {"PlayerParty", bool(mParty)},
                                          {"CombatVictoryClickToContinue", bool(mVictoryClick)}}))
      return;
   if (mState < PresentationState::VictoryFirst || mState > PresentationState::VictoryLast)
      replaceRunningMachine();
   mAward = award;
   mItemList = items;
   mHurry = false;
   mState = 46;
}

void GuiPresentationManager::combatVictoryClick()
{
   // At a state that waits for a click, the click moves on by one. At any other it sets mHurry,
   // which stays set until the next combatVictory.
   switch (mState)
   {
   case 59:
   case 63:
   case 66:
   case 69:
      mState++;
      break;
   default:
      mHurry = true;
   }
}

void GuiPresentationManager::adventureItemPopupClicked()
{
   mHolds.clicksLocked = false;
   // Goes back to 72 and not on to 74: state 72 opens the next popup and goes to 74 itself when
   // none is left.
   if (mState == 73)
      mState = 72;
}

void GuiPresentationManager::interruptVictory()
{
   // Drops the screen from whatever step it has reached. The members lose nothing by it, since
   // state 46 already added the whole experience award and weapon bonus and the later states only
   // display them.
   show(mVictoryClick, false);
   for (U32 i = 0; i < VictoryMembers; i++)
      show(named<GuiControl>(std::string("CombatVictoryGui") + VictoryMemberNames[i]), false);
   resetVictoryOverlays();
   if (mVictoryAttackInfo)
      mVictoryAttackInfo->setVisible(false, true);
   show(mVictoryGui, false);
   gFMODManager.stopEvent(mBarLoop);
   mState = 0;
}

GuiControl* GuiPresentationManager::memberControl(U32 index, const char* suffix) const
{
   // A control's name is the prefix, the member's name and the suffix, as in
   // CombatVictoryOrvinName. The result is null if no such control exists, which show, setText and
   // setBitmap accept.
   return named<GuiControl>(std::string("CombatVictory") + VictoryMemberNames[index] + suffix);
}

S32 GuiPresentationManager::memberWeaponUpgrade(U32 index) const
{
   static const char* const keys[VictoryMembers] = {"VeskCurrentWeapon", "PlayerCurrentWeapon", "UlmarCurrentWeapon"};
   // The limit of 3 matches the pip display, which has 15 pips at five to an upgrade.
   return std::clamp(GameState::get().getInt(keys[index]), 0, 3);
}

void GuiPresentationManager::resetVictoryOverlays()
{
   // Also clears the pips still to be awarded, so in state 46 this has to run before setUpPips
   // fills them in.
   for (U32 i = 0; i < VictoryMembers; i++)
   {
      for (const char* suffix : {"LevelUpStamp", "MaxLevelBmp", "LevelupBackground", "HitPointsBackground",
                                 "NewAttackSplat", "Pips"})
         show(memberControl(i, suffix), false);
      mMembers[i].pipsToAward = 0;
   }
   if (mVictoryItems)
      mVictoryItems->setVisible(false, true);
   if (mVictoryAttackInfo)
      mVictoryAttackInfo->setVisible(false, true);
   mCurrentAttackPanel = nullptr;
}

void GuiPresentationManager::setUpVictoryMember(U32 index)
{
   VictoryMember& member = mMembers[index];
   Player* player = member.player;
   const ShapeBaseStats& stats = player->getStats();
   const S32 lo = player->getXPForLevel(stats.level);
   const S32 hi = player->getXPForLevel(stats.level + 1);
   // A threshold of -1 for the next level means there is none: the member gets no award, and the
   // maximum picture replaces the bar.
   member.atMaximum = hi == -1;
   setTextf(memberControl(index, "Experience"), "Experience: %d", stats.xp);
   if (member.atMaximum)
      setText(memberControl(index, "EarnedText"), "Earned: --");
   else
      setTextf(memberControl(index, "EarnedText"), "Earned: %d", mAward);
   setTextf(memberControl(index, "Level"), "Level %d", stats.level);
   if (index == 1)
   {
      const char* name = GameState::get().getValue("OrvinName");
      GuiControl* nameCtrl = named<GuiControl>("CombatVictoryOrvinName");
      setText(nameCtrl, name);
      GuiControlProfile* profile = nullptr;
      // Names of up to nine characters use the normal text profile and longer ones the small
      // profile.
      if (nameCtrl && Sim::findObject(dStrlen(name) <= 9 ? "CombatVictoryGuiNameTextProfile"
                                                         : "CombatVictoryGuiNameTextProfileSmall",
                                      profile))
         nameCtrl->setControlProfile(profile);
      for (const char* text : {"CombatVictoryOrvinNewAttack1Text", "CombatVictoryOrvinNewAttack2Text",
                               "CombatVictoryOrvinNewAttack3Text"})
         setText(named<GuiControl>(text), name);
   }
   GuiLevelCtrl* bar = dynamic_cast<GuiLevelCtrl*>(memberControl(index, "ExperienceBar"));
   show(bar, !member.atMaximum);
   show(memberControl(index, "MaxLevelBmp"), member.atMaximum);
   if (bar && !member.atMaximum)
      bar->setLevel(levelFraction(F32(stats.xp), lo, hi));
   // Copied before the award is added below, so the display can climb from the old total while the
   // player already has the new one.
   member.shownXP = F32(stats.xp);
   member.shownLevel = stats.level;
   member.newAttack.clear();
   if (!member.atMaximum)
      player->addXP(mAward);
}

void GuiPresentationManager::setUpPips(U32 index)
{
   VictoryMember& member = mMembers[index];
   Player* player = member.player;
   const S32 upgrade = memberWeaponUpgrade(index);
   const S32 bonus = player->getWeaponDamageBonus();
   // Five damage points to an upgrade is the cap. With upgrade 2, bonus 7 and 5 overkills, 10 - 7
   // = 3 pips are granted. The inner max keeps the clamp's upper bound from falling below 0 when
   // the bonus is over the cap.
   S32 pips = upgrade ? std::clamp(player->getOverkillCount(), 0, std::max(0, upgrade * 5 - bonus)) : 0;
   member.pipsToAward = pips;
   GuiControl* text = memberControl(index, "WeaponDamageBonus");
   if (upgrade == 0)
      setText(text, "");
   else if (pips > 0)
      setTextf(text, "Overkill Bonus: +%d damage!", player->addWeaponDamageBonus(pips));
   else
      setTextf(text, "Overkill Bonus: +%d damage", bonus);
   if (upgrade < 1)
      return;
   show(memberControl(index, "Pips"), true);
   for (S32 i = 0; i < 15; i++)
   {
      char suffix[24];
      dSprintf(suffix, sizeof(suffix), "WeaponPip%d", i);
      GuiControl* pip = memberControl(index, suffix);
      const bool shown = i < upgrade * 5;
      show(pip, shown);
      // bonus was read before the new pips were added, so those keep the dot_i picture until
      // awardPips reaches them.
      if (shown)
         setBitmap(pip, i < bonus ? "quorl/data/ui/agency/dot_n" : "quorl/data/ui/agency/dot_i");
   }
}

bool GuiPresentationManager::experienceStep(U32 index, F32 amount)
{
   VictoryMember& member = mMembers[index];
   Player* player = member.player;
   // The bounds come from the shown level, not the player's real one, which may already be several
   // levels higher.
   const S32 lo = player->getXPForLevel(member.shownLevel);
   const S32 hi = player->getXPForLevel(member.shownLevel + 1);
   member.shownXP += amount;
   bool levelUp = false;
   // Stays full on a level-up. With 95 shown, a threshold of 100 and a step of 10, the level rises
   // and the bar is full for this step; the next step draws from 105 against the new level's
   // bounds. At most one level is gained per call.
   F32 fraction = 1.0f;
   if (hi != -1 && member.shownXP < F32(hi))
      fraction = levelFraction(member.shownXP, lo, hi);
   else
   {
      member.shownLevel++;
      member.atMaximum = player->getXPForLevel(member.shownLevel + 1) == -1;
      levelUp = true;
   }
   GuiLevelCtrl* bar = dynamic_cast<GuiLevelCtrl*>(memberControl(index, "ExperienceBar"));
   if (member.atMaximum)
   {
      show(bar, false);
      show(memberControl(index, "MaxLevelBmp"), true);
      // The count stops here for this member, so the player's real total replaces the running
      // figure.
      setTextf(memberControl(index, "Experience"), "Experience: %d", player->getStats().xp);
      setText(memberControl(index, "EarnedText"), "Earned: --");
   }
   else
   {
      if (bar)
         bar->setLevel(fraction);
      setTextf(memberControl(index, "Experience"), "Experience: %d", S32(member.shownXP));
      setTextf(memberControl(index, "EarnedText"), "Earned: %d", S32(mRemainingAward));
   }
   return levelUp;
}

void GuiPresentationManager::showLevelUp(U32 index)
{
   VictoryMember& member = mMembers[index];
   const ShapeBaseStats& stats = member.player->getStats();
   const S32 h = stats.hitPointIncrease, a = stats.combatRatingIncrease, d = stats.toughnessIncrease,
             s = stats.speedIncrease;
   show(memberControl(index, "LevelupBackground"), h > 0 || a > 0 || d > 0 || s > 0);
   show(memberControl(index, "LevelUpStamp"), true);
   show(memberControl(index, "HitPointsBackground"), h > 0);
   show(memberControl(index, "HitPointsText"), h > 0);
   if (h > 0)
      setTextf(memberControl(index, "HitPointsText"), "Hit Points +%d", h);
   const struct
   {
      const char* suffix;
      const char* format;
      S32 value;
   } rows[] = {{"AttackText", "Attack +%d", a}, {"DefenceText", "Defence +%d", d}, {"SpeedText", "Speed +%d", s}};
   for (const auto& row : rows)
   {
      show(memberControl(index, row.suffix), row.value > 0);
      if (row.value > 0)
         setTextf(memberControl(index, row.suffix), row.format, row.value);
   }
   if (stats.statIncreaseFlags & ShapeBaseStats::NewAttackAvailable)
   {
      const char* attack = member.player->getNewestAttackName();
      // Remembered for the attack panels of states 61 to 67. A null name becomes empty, which
      // showAttackPanel takes as no new attack.
      member.newAttack = attack ? attack : "";
      if (GuiSplatCtrl* splat = dynamic_cast<GuiSplatCtrl*>(memberControl(index, "NewAttackSplat")))
      {
         splat->setVisible(true, true);
         splat->splat();
      }
   }
   // Shows the level the display has reached: an award worth two levels passes through here twice,
   // once for each.
   setTextf(memberControl(index, "Level"), "Level %d", member.shownLevel);
   if (index == 0)
      setBitmap(memberControl(index, "Icon"), "quorl/data/ui/hud/UI_dialog_Vesk_happy");
   else if (index == 2)
      setBitmap(memberControl(index, "Icon"), "quorl/data/ui/hud/UI_dialog_Ulmar_happy");
   else
      Con::evaluate("CombatVictorySetHappyCrap();");
   gFMODManager.playEvent("quorl_ep1/permanent/Global/combatvictory_levelup");
}

bool GuiPresentationManager::awardPips(U32 index, F32 e)
{
   VictoryMember& member = mMembers[index];
   // True means there is nothing left for this member, so an absent one or one without an upgrade
   // is passed over without a wait.
   if (!member.player || member.pipsToAward <= 0 || memberWeaponUpgrade(index) <= 0)
      return true;
   mStepTimer += e;
   if (mStepTimer <= 0.5f)
      return false;
   char suffix[24];
   // The bonus already includes the pips being shown. With a total of 10 and 3 still to go this
   // picks WeaponPip7, then 8 and 9.
   dSprintf(suffix, sizeof(suffix), "WeaponPip%d", member.player->getWeaponDamageBonus() - member.pipsToAward);
   setBitmap(memberControl(index, suffix), "quorl/data/ui/agency/dot_splat");
   gFMODManager.playEvent("quorl_ep1/permanent/Global/combatvictory_weap_dam_bonus");
   member.pipsToAward--;
   mStepTimer = 0;
   return member.pipsToAward <= 0;
}

void GuiPresentationManager::buildVictoryItems()
{
   mPopupList.clear();
   mPopupCursor = 0;
   mItems.clear();
   // Words in pairs, name then amount; a name without its amount is skipped.
   std::vector<std::string> words;
   for (size_t at = 0; at < mItemList.size();)
   {
      // After the last space find gives npos, which min turns into the end of the text. Two spaces
      // in a row give end equal to at, and no word is stored.
      const size_t end = std::min(mItemList.find(' ', at), mItemList.size());
      if (end > at)
         words.push_back(mItemList.substr(at, end - at));
      at = end + 1;
   }
   for (size_t i = 0; i + 1 < words.size(); i += 2)
   {
      const std::string& name = words[i];
      const std::string& amount = words[i + 1];
      auto found = std::find_if(mItems.begin(), mItems.end(), [&](const VictoryItem& item) { return item.name == name; });
      // Once the list is full a new name is dropped before the first-time test, but a name already
      // listed can still add to its amount.
      if (found == mItems.end() && mItems.size() >= MaxVictoryItems)
         continue;
      const std::string firstName = name.substr(0, 63);
      if (Con::executef(2, "testAndSetForFirstTimeReceivingItem", firstName.c_str())[0] == '1')
         mPopupList += name + " ";
      // MAX is stored as amount 0, which awardItemsStep shows with the unlimited picture instead
      // of a number.
      const bool max = amount == "MAX";
      if (found != mItems.end())
      {
         // Repeated names share one entry: amounts of 2 and 3 under the same name become 5.
         if (!max)
            found->amount += dAtoi(amount.c_str());
         continue;
      }
      VictoryItem item;
      item.name = name;
      Sim::findObject(name.c_str(), item.data);
      item.amount = max ? 0 : dAtoi(amount.c_str());
      mItems.push_back(item);
   }
}

void GuiPresentationManager::startJiggle()
{
   mShake.startAmplitude = {15, 15, 0};
   mShake.frequency = {10, 10, 0};
   mShake.duration = 1.0f;
   mShake.falloff = 10.0f;
   mShake.start();
}

void GuiPresentationManager::awardItemsStep(F32 e)
{
   const U32 count = U32(mItems.size());
   // Either waits out the pause between splats or watches the running one. The timer advances only
   // when no splat runs, so the half second counts from the landing. With none remaining the
   // branch is still taken, which lets the last splat finish.
   if (mStepTimer <= 0.5f || mSplatsRemaining == 0)
   {
      if (!mSplatRunning)
      {
         mStepTimer += e;
         return;
      }
      if (!mCurrentSplat)
         Con::warnf("AwardItemsSplat: can't find mCurrentSplatCtrl!");
      else if (mCurrentSplat->isSplatting() && !mHurry)
         return;
      // The splat has landed, or is being hurried: the bar shakes anew, and state 57 cannot end
      // before this shake has run out.
      mJiggleTimer = 0;
      startJiggle();
      mSplatRunning = false;
      return;
   }
   // The index of the next item, and each item has two children in the bar. With 3 items and 1
   // remaining, n is 2, its background is child 4 and its icon child 5.
   const U32 n = count - mSplatsRemaining;
   GuiControl* bar = mItemBar;
   GuiSplatCtrl* background = bar && bar->size() > 2 * n ? dynamic_cast<GuiSplatCtrl*>(bar->at(2 * n)) : nullptr;
   GuiSplatCtrl* icon = bar && bar->size() > 2 * n + 1 ? dynamic_cast<GuiSplatCtrl*>(bar->at(2 * n + 1)) : nullptr;
   GuiBitmapCtrl* image = icon && icon->size() > 0 ? dynamic_cast<GuiBitmapCtrl*>(icon->at(0)) : nullptr;
   GuiTextCtrl* amount = icon && icon->size() > 1 ? dynamic_cast<GuiTextCtrl*>(icon->at(1)) : nullptr;
   const char* missing = !icon         ? "icon splat"
                         : !background ? "background splat"
                         : !amount     ? "icon text"
                         : !image      ? "icon image"
                                       : nullptr;
   if (missing)
   {
      Con::warnf("AwardItemsSplat: can't find %s control!", missing);
      return;
   }
   const VictoryItem& item = mItems[n];
   if (item.data && item.data->iconBitmap && item.data->iconBitmap[0])
      image->setBitmap((std::string(item.data->iconBitmap) + "_n").c_str());
   image->setVisible(true);
   icon->setVisible(true);
   GuiControl* unlimited = image->size() ? dynamic_cast<GuiBitmapCtrl*>(image->at(0)) : nullptr;
   if (item.amount != 0)
   {
      setTextf(amount, "x%d", item.amount);
      amount->setVisible(true);
      show(unlimited, false);
   }
   else
   {
      amount->setVisible(false);
      show(unlimited, true);
   }
   background->setVisible(true);
   if (background->size())
      show(background->at(0), true);
   // When hurried, the item is shown in place without its splat animation.
   if (!mHurry)
   {
      background->splat();
      icon->splat();
   }
   mSplatRunning = true;
   mCurrentSplat = icon;
   mSplatsRemaining--;
   mStepTimer = 0;
   gFMODManager.playEvent("quorl_ep1/permanent/Global/hud_combat_item_splat");
}

void GuiPresentationManager::showClickPrompt(GuiTextCtrl* prompt)
{
   if (!prompt)
      return;
   prompt->setVisible(true, true);
   // Made visible at opacity 0 first, so that the scheduled script can fade it in from nothing.
   prompt->setOpacity(0, true);
   Con::evaluate(ClickPromptScript);
}

bool GuiPresentationManager::showAttackPanel(U32 index)
{
   if (mCurrentAttackPanel)
      mCurrentAttackPanel->setVisible(false, true);
   const VictoryMember& member = mMembers[index];
   // False tells the caller to go on to the next member. The panel of the member before is already
   // hidden by then.
   if (!member.player || member.newAttack.empty())
      return false;
   GuiControl* panel = named<GuiControl>(std::string("CombatVictoryGui") + VictoryMemberNames[index] + member.newAttack);
   // The panel may be absent: the sound still plays and true is returned, so the step waits for
   // its click all the same.
   if (panel)
      panel->setVisible(true, true);
   mCurrentAttackPanel = panel;
   gFMODManager.playEvent("quorl_ep1/permanent/Music_Score/global_newattack");
   return true;
}

bool GuiPresentationManager::nextPopup()
{
   // The cursor stops at the space after the word last shown, so that space is skipped first. For
   // "a b " the calls show a, then b, and the third returns false.
   while (mPopupCursor < mPopupList.size() && mPopupList[mPopupCursor] == ' ')
      mPopupCursor++;
   if (mPopupCursor >= mPopupList.size())
      return false;
   const size_t end = std::min(mPopupList.find(' ', mPopupCursor), mPopupList.size());
   const std::string word = mPopupList.substr(mPopupCursor, end - mPopupCursor);
   mPopupCursor = end;
   Con::executef(2, "ShowAdventureItemPopup", word.c_str());
   return true;
}

void GuiPresentationManager::advanceVictory(F32 dt)
{
   // A hurried screen runs its timers at twenty times the speed: a step of 0.02 seconds counts as
   // 0.4.
   const F32 e = mHurry ? dt * 20.0f : dt;
   // Does not clear mStepTimer when it passes, so a state that needs a full wait must have it
   // cleared beforehand, as 47 does for 48.
   auto wait = [&](F32 seconds) {
      mStepTimer += e;
      return mStepTimer > seconds;
   };
   switch (mState)
   {
   case 46:
      resetVictoryOverlays();
      pauseCategory(CategoryCombatEntryPause, false);
      for (U32 i = 0; i < VictoryMembers; i++)
      {
         // A member not in the party stays null and is passed over by the later states.
         mMembers[i].player = mParty ? mParty->findMemberByName(VictoryMemberNames[i]) : nullptr;
         if (mMembers[i].player)
         {
            setUpVictoryMember(i);
            setUpPips(i);
         }
      }
      mItems.clear();
      mSplatsRemaining = 0;
      mItemBar = nullptr;
      mRemainingAward = F32(mAward);
      // The award runs out in 1.5 seconds whatever its size: 300 points go at 200 a second.
      mTransferRate = F32(mAward) / 1.5f;
      mState = 47;
      break;
   case 47:
      show(mVictoryGui, true);
      for (U32 i = 0; i < VictoryMembers; i++)
         if (mMembers[i].player)
            show(named<GuiControl>(std::string("CombatVictoryGui") + VictoryMemberNames[i]), true);
      mStepTimer = 0;
      mState = mHurry ? 49 : 48;
      break;
   case 48:
      if (wait(1.5f))
      {
         mBarLoop = gFMODManager.playEvent(BarLoopEvent);
         mState = 49;
      }
      break;
   case 49:
   {
      // Absent members count as being at the maximum, so the count ends when no one present can
      // gain more, or when the award is used up.
      bool allAtMaximum = true;
      for (const VictoryMember& member : mMembers)
         allAtMaximum = allAtMaximum && (!member.player || member.atMaximum);
      if (allAtMaximum || mRemainingAward <= 0)
      {
         mState = 51;
         break;
      }
      // Capped at what is left, so the last step cannot hand out more than the award.
      const F32 x = std::min(e * mTransferRate, mRemainingAward);
      mRemainingAward -= x;
      // Each member receives the whole of x, not a share of it. Several may level up in the same
      // step, and all of them are shown before the pause of state 50.
      for (U32 i = 0; i < VictoryMembers; i++)
         if (mMembers[i].player && !mMembers[i].atMaximum && experienceStep(i, x))
         {
            showLevelUp(i);
            mStepTimer = 0;
            mState = 50;
         }
      break;
   }
   case 50:
      gFMODManager.stopEvent(mBarLoop);
      if (mHurry)
         mState = 49;
      else if (wait(1.0f))
      {
         mBarLoop = gFMODManager.playEvent(BarLoopEvent);
         mState = 49;
      }
      break;
   case 51:
      gFMODManager.stopEvent(mBarLoop);
      if (mHurry || wait(1.0f))
         mState = 52;
      break;
   case 52:
      // Starts right at the limit awardPips tests against, so the first pip comes without a
      // half-second wait.
      mStepTimer = 0.5f;
      mState = 53;
      break;
   case 53:
   case 54:
   case 55:
      // States 53 to 55 stand for members 0 to 2. Each is held until awardPips has nothing left
      // for its member.
      if (awardPips(mState - 53, e))
         mState++;
      break;
   case 56:
   {
      buildVictoryItems();
      if (mItems.empty())
      {
         mState = 58;
         break;
      }
      show(mVictoryItems, true);
      // There is a separate bar for each number of items: three items use
      // CombatVictoryGuiItemBar3.
      mItemBar = named<GuiControl>("CombatVictoryGuiItemBar" + std::to_string(mItems.size()));
      show(mItemBar, true);
      // The resting place is kept because the shake sets the position relative to it, and the bar
      // has to end up there exactly.
      mBarHome = mItemBar ? mItemBar->getPosition() : Point2F();
      mStepTimer = 0.5f;
      mJiggleTimer = 0;
      mSplatsRemaining = U32(mItems.size());
      mSplatRunning = false;
      startJiggle();
      mState = 57;
      break;
   }
   case 57:
      awardItemsStep(e);
      mJiggleTimer += e;
      if (mJiggleTimer < 0.3f)
      {
         mShake.advance(e);
         const Point3F offset = mShake.transform.getPosition();
         // The offset is cut to whole units, so a shake of 3.7 moves the bar by 3.
         if (mItemBar)
            mItemBar->setPosition({mBarHome.x + F32(S32(offset.x)), mBarHome.y + F32(S32(offset.y))});
      }
      else
      {
         if (mItemBar)
            mItemBar->setPosition(mBarHome);
         // Leaves only when the last splat has landed and its shake is over.
         if (mSplatsRemaining == 0 && !mSplatRunning)
            mState = 58;
      }
      break;
   case 58:
   case 62:
   case 65:
   case 68:
      showClickPrompt(mVictoryClick);
      // Each prompt state is followed by the state that waits for its click: 58 by 59, 62 by 63,
      // 65 by 66 and 68 by 69.
      mState++;
      break;
   case 60:
      show(mVictoryClick, false);
      for (U32 i = 0; i < VictoryMembers; i++)
         show(named<GuiControl>(std::string("CombatVictoryGui") + VictoryMemberNames[i]), false);
      resetVictoryOverlays();
      // Undoes the happy faces that showLevelUp may have set, now that the member panels are
      // hidden.
      setBitmap(memberControl(0, "Icon"), "quorl/data/ui/hud/UI_dialog_Vesk_angry");
      setBitmap(memberControl(2, "Icon"), "quorl/data/ui/hud/UI_dialog_Ulmar_angry");
      Con::evaluate("CombatVictorySetNormalCrap();");
      show(mVictoryAttackInfo, true);
      mState = 61;
      break;
   case 61:
   case 64:
   case 67:
   {
      // States 61, 64 and 67 give members 0, 1 and 2.
      const U32 index = (mState - 61) / 3;
      if (mState == 61)
         mCurrentAttackPanel = nullptr;
      // With a new attack it goes on to the prompt and the wait for a click; without one it skips
      // both. From 61 that means 62 or 64, and from 67 it means 68 or 70.
      mState = showAttackPanel(index) ? mState + 1 : mState + 3;
      break;
   }
   case 70:
      if (mVictoryAttackInfo)
         mVictoryAttackInfo->setVisible(false, true);
      show(mVictoryGui, false);
      mPopupCursor = 0;
      mState = mPopupList.empty() ? 74 : 71;
      break;
   case 71:
   case 72:
      // Waits in 73 while a popup is open; adventureItemPopupClicked brings it back to 72 for the
      // next one.
      mState = nextPopup() ? 73 : 74;
      break;
   case 74:
      show(mVictoryClick, false);
      Con::executef(2, "combatEndPresentationDone", "1");
      // With a movie pending, the state and the return to the main screen are left to
      // startFlashFromVictory.
      if (mEndMoviePending)
         startFlashFromVictory();
      else
      {
         Con::evaluate("PlayGUI::enableMainGUI();");
         mState = 0;
      }
      break;
   default: // 59, 63, 66, 69, 73: waiting for a click
      break;
   }
}
