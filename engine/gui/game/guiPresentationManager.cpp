/*
 * Runs the game's presentations (border pulse, cell, splash, flash, combat, victory, item and
 * intro sequences) as one state machine: mState is a single number, and advanceTime hands the
 * frame to the method whose range contains it. What a sequence takes from the rest of the game,
 * such as a running simulation, the cursor or sound, is recorded in mHolds so that releaseHolds
 * can give it back. Scripts drive one shared instance through the console functions at the end.
 * bindObjects has to run first, because no sequence advances without mPlayGuiBase.
 */
#include "gui/game/guiPresentationManager.h"

#include "console/console.h"
#include "game/camera.h"
#include "game/combat/party.h"
#include "game/encounter.h"
#include "game/player.h"
#include "game/processList.h"
#include "game/shapeBase.h"
#include "game/simPath.h"
#include "gui/containers/guiPanelCtrl.h"
#include "gui/controls/guiBitmapCtrl.h"
#include "gui/controls/guiMLTextCtrl.h"
#include "gui/controls/guiTextCtrl.h"
#include "gui/core/guiCanvas.h"
#include "gui/game/flashHost.h"
#include "gui/game/guiFadeinAlphaBitmapCtrl.h"
#include "gui/game/guiFadeinBitmapCtrl.h"
#include "gui/game/guiFadeoutBitmapCtrl.h"
#include "gui/game/guiFlash.h"
#include "gui/game/guiSlideInCtrl.h"
#include "gui/game/guiSplatCtrl.h"
#include "gui/game/guiUnveilChildCtrl.h"
#include "sim/simBase.h"

namespace
{
/// The member takes the named object when it is a T, none otherwise.
template <class T> void bindNamed(SimObjectPtr<T>& member, const char* name)
{
   // Starting from null means a failed lookup clears the member, so no object from an earlier
   // binding stays behind.
   T* object = nullptr;
   Sim::findObject(name, object);
   member = object;
}
} // namespace

const char* const GuiPresentationManager::VictoryMemberNames[VictoryMembers] = {"Vesk", "Orvin", "Ulmar"};

GuiPresentationManager& GuiPresentationManager::instance()
{
   static GuiPresentationManager manager;
   return manager;
}

bool GuiPresentationManager::isAnimationPaused() { return Player::smAnimationPaused; }

GuiPresentationManager::GuiPresentationManager() { mShake.duration = 1.0f; }

GuiPresentationManager::~GuiPresentationManager() { ITickable::unregister(this); }

GuiPanelCtrl* GuiPresentationManager::getCurrentBorder() const { return mCurrentBorder; }

// The test relies on the states of one machine being contiguous, so a new state must go between
// its machine's First and Last. The pulse, splash, combat, victory and item ranges are not part of
// this answer.
bool GuiPresentationManager::isDoingPresentation() const
{
   using namespace PresentationState;
   const U32 s = mState;
   return (s >= CellFirst && s <= CellLast) || (s >= FlashFirst && s <= FlashLast) ||
          (s >= MyBlockFirst && s <= MyBlockLast) || (s >= LoadingIntroFirst && s <= LoadingIntroLast) ||
          (s >= FirstTimeIntroFirst && s <= FirstTimeIntroLast);
}

bool GuiPresentationManager::isInFlashCutsceneOrMinigame() const
{
   return mState == PresentationState::FlashPlaying || mState == PresentationState::FlashWaitEnd;
}

// ---- holds ---------------------------------------------------------------------------------

void GuiPresentationManager::holdSimulation(bool hold)
{
   // Pause and resume go out on a change alone, so they stay paired however often a sequence asks;
   // releaseHolds can therefore call this without a test of its own.
   if (hold == mHolds.simulation)
      return;
   mHolds.simulation = hold;
   if (hold)
      ProcessList::pause(false);
   else
      ProcessList::resume();
}

void GuiPresentationManager::hideCursor(bool hide)
{
   // The hold is recorded even without a canvas, so releaseHolds still shows the cursor later.
   mHolds.cursorHidden = hide;
   if (GuiCanvas* canvas = GuiCanvas::current())
      canvas->showCursor(!hide);
}

void GuiPresentationManager::muteInGame(bool mute)
{
   mHolds.inGameMuted = mute;
   gFMODManager.muteInGame(mute);
}

// Held categories are bits in one mask, so category 3 is the value 8. The table is indexed by the
// category number and must keep the order of FMODCategoryIndex; a null entry means the bit is
// recorded but no audio call is made.
void GuiPresentationManager::pauseCategory(FMODCategoryIndex category, bool pause)
{
   if (pause)
      mHolds.pausedCategories |= 1u << category;
   else
      mHolds.pausedCategories &= ~(1u << category);
   // The audio layer pauses its categories through one operation each.
   static void (FMODManager::*const pausers[CategoryCount])(bool) = {
      nullptr, &FMODManager::pauseMusic, nullptr, &FMODManager::pauseInGame, nullptr,
      &FMODManager::pauseInGameDialogNoPauseProps, &FMODManager::pauseInGameForDialog,
      &FMODManager::pauseInGameCombatEntry, &FMODManager::pauseCutscenes, &FMODManager::pauseFlashMiniGames,
      &FMODManager::pauseAgencyScreen, nullptr};
   if (pausers[category])
      (gFMODManager.*pausers[category])(pause);
}

void GuiPresentationManager::pauseAmbience(bool pause)
{
   mHolds.ambiencePaused = pause;
   gFMODManager.pauseAmbience(pause);
}

void GuiPresentationManager::refusePlays(bool refuse)
{
   mHolds.playsRefused = refuse;
   gFMODManager.setIgnorePlayRequests(refuse);
}

// Gives back what is recorded as held and leaves other audio and cursor state alone. The helpers
// clear their own records, so a second call finds nothing to undo. A new kind of hold must be
// added here, or it would outlive its sequence.
void GuiPresentationManager::releaseHolds()
{
   holdSimulation(false);
   if (mHolds.cursorHidden)
      hideCursor(false);
   if (mHolds.inGameMuted)
      muteInGame(false);
   if (mHolds.ambiencePaused)
      pauseAmbience(false);
   if (mHolds.playsRefused)
      refusePlays(false);
   for (U32 i = 0; i < CategoryCount; i++)
      if (mHolds.pausedCategories & (1u << i))
         pauseCategory(FMODCategoryIndex(i), false);
   mHolds.clicksLocked = false;
   gFlashMouseHidden = false;
}

void GuiPresentationManager::replaceRunningMachine()
{
   // Idle and the two pulse states are numbered up to PulseShrink and take no holds. Anything
   // above may have some, which must be returned before another machine takes over mState.
   if (mState > PresentationState::PulseShrink)
      releaseHolds();
}

// Builds one message from the entries whose flag is false, separated by commas, so a script author
// sees everything that is missing at once. False tells the caller not to start.
bool GuiPresentationManager::checkNeeds(const char* machine,
                                        std::initializer_list<std::pair<const char*, bool>> needs) const
{
   std::string missing;
   for (const auto& need : needs)
      if (!need.second)
         missing += missing.empty() ? need.first : std::string(", ") + need.first;
   if (missing.empty())
      return true;
   Con::errorf("PresentationManager: %s needs %s; not started", machine, missing.c_str());
   return false;
}

// ---- the dispatcher ------------------------------------------------------------------------

void GuiPresentationManager::advanceTime(F32 seconds)
{
   using namespace PresentationState;
   if (!mPlayGuiBase)
   {
      // No machine runs before the play screen is bound; one dropped here gives its holds back.
      if (mState != Idle)
      {
         // The state is set to Idle first, so the next frame does not come in here again.
         mState = Idle;
         releaseHolds();
      }
      return;
   }
   // Time spent in the pause menu is not made up afterwards; the sequences go on from where they
   // stood.
   if (mPausedByPauseMenu)
      return;
   // The state is read once, so one machine gets the frame, and a state it switches to has its
   // first step on the next frame.
   const U32 s = mState;
   // This single range covers the pulse and the cell machine, so PulseGrow, PulseShrink and the
   // cell states must stay adjacent in the numbering.
   if (s >= PulseGrow && s <= CellLast)
      advanceBorderOrCell(seconds);
   else if (s >= SplashFirst && s <= SplashLast)
      advanceSplash();
   else if (s >= FlashFirst && s <= FlashLast)
      advanceFlash(seconds);
   else if (s >= CombatFirst && s <= CombatLast)
   {
      // Script answers with a string whose first character is tested. The combat branch alone asks
      // this, in addition to the pause flag above.
      const char* paused = Con::executef(1, "isPauseMenuActive");
      if (paused[0] != '1')
         advanceCombat(seconds);
   }
   else if (s >= VictoryFirst && s <= VictoryLast)
      advanceVictory(seconds);
   else if (s >= ItemFirst && s <= ItemLast)
      advanceItem(seconds);
   else if (s >= MyBlockFirst && s <= MyBlockLast)
      advanceMyBlock(seconds);
   else if ((s >= LoadingIntroFirst && s <= LoadingIntroLast) || (s >= FirstTimeIntroFirst && s <= FirstTimeIntroLast))
      advanceLevelIntro(seconds);
   else if (s == ConversationReturn && (!mIntroCamera || mIntroCamera->hasReachedEndOfPath()))
   {
      // A missing camera counts as having arrived; otherwise the cursor would stay hidden and the
      // state would never return to Idle.
      hideCursor(false);
      Con::executef(1, "setNormalGameplayCamera");
      mState = Idle;
   }
}

void GuiPresentationManager::advanceBorderOrCell(F32 dt)
{
   switch (mState)
   {
   case PresentationState::PulseGrow:
      // The result is ignored: a pulse grows for one frame and then shrinks from the size that
      // frame reached.
      growBorder(dt);
      mState = PresentationState::PulseShrink;
      break;
   case PresentationState::PulseShrink:
      if (shrinkBorder(dt))
         mState = PresentationState::Idle;
      break;
   default:
      advanceCell(dt);
   }
}

// ---- the border ----------------------------------------------------------------------------

namespace
{
void setBorderSize(GuiPanelCtrl* border, F32 size)
{
   if (!border)
      return;
   border->setEdgeSize({size, size});
   border->setCornerSize({size, size});
}
} // namespace

// mBorderTimer is the time left until full size. shrinkBorder counts the same timer up again, so
// the direction can change at the present size without a jump. With 0.1 s left the border is 1 -
// 0.4 = 0.6 of BorderSize. True means it is full.
bool GuiPresentationManager::growBorder(F32 dt)
{
   mBorderTimer -= dt;
   if (mBorderTimer > 0)
   {
      setBorderSize(mCurrentBorder, (1.0f - mBorderTimer * 4.0f) * BorderSize);
      return false;
   }
   mBorderTimer = 0;
   setBorderSize(mCurrentBorder, BorderSize);
   return true;
}

bool GuiPresentationManager::shrinkBorder(F32 dt)
{
   mBorderTimer += dt;
   if (mBorderTimer >= BorderTime)
   {
      mBorderTimer = BorderTime;
      setBorderSize(mCurrentBorder, 0);
      // Hidden at size 0, so the next use has to go through showCurrentBorder, which also sets the
      // timer back to its starting value.
      if (mCurrentBorder)
         mCurrentBorder->setVisible(false);
      return true;
   }
   setBorderSize(mCurrentBorder, (1.0f - mBorderTimer * 4.0f) * BorderSize);
   return false;
}

void GuiPresentationManager::showCurrentBorder()
{
   mBorderTimer = BorderTime;
   setBorderSize(mCurrentBorder, 0);
   if (mCurrentBorder)
      mCurrentBorder->setVisible(true);
}

// From Idle the border starts at size 0. While it shrinks, the state alone changes, so it grows on
// from its present size. In other states a running machine keeps its state, and just the choice of
// border changes.
void GuiPresentationManager::pulseBorder()
{
   mCurrentBorder = mRegularBorder;
   if (mState == PresentationState::Idle)
   {
      showCurrentBorder();
      mState = PresentationState::PulseGrow;
   }
   else if (mState == PresentationState::PulseShrink)
      mState = PresentationState::PulseGrow;
}

// ---- reset and binding ---------------------------------------------------------------------

void GuiPresentationManager::reset()
{
   // Safe to call from any state, bound or not: the controls are tested before use, and the
   // sequence is dropped without running its remaining steps.
   mState = PresentationState::Idle;
   releaseHolds();
   // releaseHolds unmutes only what this manager muted; this call unmutes in-game sound whoever
   // muted it.
   gFMODManager.muteInGame(false);
   if (mCurrentBorder)
      mCurrentBorder->setVisible(false);
   if (mScreenShotSlider)
      mScreenShotSlider->slideOut(0);
   if (mScreenShot)
      mScreenShot->setVisible(false);
   if (mUnveil)
   {
      // The wipe is reset before the control is hidden, so it does not show a half-finished one
      // when it next appears.
      mUnveil->resetAfterWipe();
      mUnveil->setVisible(false);
   }
   if (mGloomOverlay)
      mGloomOverlay->setVisible(false);
}

// Scripts call this on level entry, when the named objects exist. Names not found, or of another
// type, leave their member null, so users of these members must test them. Binding mPlayGuiBase is
// what lets advanceTime run the machines.
void GuiPresentationManager::bindObjects()
{
   bindNamed(mRegularBorder, "RegularBorderGui");
   bindNamed(mCombatBorder, "CombatBorderGui");
   bindNamed(mGloomOverlay, "CombatEntryGloomOverlay");
   bindNamed(mScreenShot, "ScreenShotGui");
   bindNamed(mScreenShotSlider, "ScreenShotGuiSlider");
   bindNamed(mUnveil, "CombatEntryUnveilCtrl");
   bindNamed(mPlaySlider, "PlayGuiSlider");
   bindNamed(mPlayGuiBase, "PlayGuiBase");
   bindNamed(mFlashSlider, "FlashSlideInMovieGuiSlider");
   bindNamed(mFlashScreen, "FlashSlideInScreen");
   bindNamed(mFadeout, "FullScreenFadeoutBitmap");
   bindNamed(mLevelIntroText, "LevelIntroText");
   bindNamed(mPathStart, "levelStartInterpolationPath_m0");
   bindNamed(mPathEnd, "levelStartInterpolationPath_m1");
   bindNamed(mPath, "levelStartInterpolationPath");
   bindNamed(mFrontEndFlash, "FEFlash");
   bindNamed(mIntroCamera, "levelIntroCam");
   bindNamed(mVictoryGui, "CombatVictoryGui");
   bindNamed(mParty, "PlayerParty");
   bindNamed(mVictoryItems, "CombatVictoryGuiItems");
   bindNamed(mVictoryAttackInfo, "CombatVictoryGuiSpecialAttackInfo");
   // Unlike bindNamed, a failed lookup here prints a line and leaves the member as it was.
   GuiTextCtrl* click = nullptr;
   if (Sim::findObject("CombatVictoryClickToContinue", click))
      mVictoryClick = click;
   else
      Con::printf("Can't find CombatVictoryClickToContinue");
   bindNamed(mItemBarCtrl, "InGameItemPresentationBar");
   bindNamed(mItemText, "InGameItemPresentationText");
   bindNamed(mItemTooltip, "InGameItemPresentationTooltipText");
   bindNamed(mItemSplat, "InGameItemPresentationSplat");
   bindNamed(mItemBmp, "InGameItemPresentationBmp");
   bindNamed(mItemMaxBmp, "InGameItemPresentationMaxBmp");
   bindNamed(mItemBackground, "InGameItemPresentationBmpBackground");
   bindNamed(mItemClick, "InGameItemPresentationClick");
   GuiTextCtrl* itemClick = nullptr;
   if (Sim::findObject("InGameItemPresentationClickToContinue", itemClick))
      mItemClickToContinue = itemClick;
   else
      Con::printf("Couldn't Find InGameItemPresentationClickToContinue\n");
   mItemBar = nullptr;
   // This has to follow the lookup of mRegularBorder, whose new value it copies.
   mCurrentBorder = mRegularBorder;
}

// ---- console functions ---------------------------------------------------------------------

namespace
{
GuiPresentationManager& pm() { return GuiPresentationManager::instance(); }

// Null when the name is unknown or the object is no T, so callers must cope with both.
template <class T> T* lookUp(const char* name)
{
   T* object = nullptr;
   Sim::findObject(name, object);
   return object;
}
} // namespace

ConsoleFunction(PauseAnimation, void, 1, 1, "")
{
   // The call makes sure the manager exists; the flag itself is a static of Player, which
   // isAnimationPaused reads back.
   pm();
   Player::smAnimationPaused = true;
}
ConsoleFunction(UnPauseAnimation, void, 1, 1, "")
{
   pm();
   Player::smAnimationPaused = false;
}
ConsoleFunction(SetConversationCamera, void, 2, 2, "") { pm().setConversationCamera(lookUp<SceneObject>(argv[1])); }
ConsoleFunction(ConversationCamInPosition, bool, 1, 1, "") { return pm().conversationCamInPosition(); }
ConsoleFunction(ConversationDoneRestoreCamera, void, 1, 1, "") { pm().conversationDoneRestoreCamera(); }
// Arguments come in pairs of player and marker, up to three. A pair with an empty player name is
// skipped without leaving a gap, so ("", "", "a", "b") gives a count of 1. One bad name stops the
// whole call before anyone is moved, and a last argument without a partner is ignored.
ConsoleFunction(MoveCharactersIntoDialogPosition, void, 3, 7, "")
{
   Player* players[3] = {};
   SceneObject* markers[3] = {};
   U32 count = 0;
   for (S32 i = 1; i + 1 < argc && count < 3; i += 2)
   {
      if (!argv[i][0])
         continue;
      players[count] = lookUp<Player>(argv[i]);
      markers[count] = lookUp<SceneObject>(argv[i + 1]);
      if (!players[count] || !markers[count])
      {
         Con::errorf("MoveCharactersIntoDialogPosition: no player \"%s\" or marker \"%s\"", argv[i], argv[i + 1]);
         return;
      }
      count++;
   }
   pm().moveCharactersIntoDialogPosition(players, markers, count);
}
ConsoleFunction(PresentationManager_Reset, void, 1, 1, "") { pm().reset(); }
ConsoleFunction(PresentationManager_SkipFlashCutScene, void, 1, 1, "") { pm().skipFlashCutScene(); }
ConsoleFunction(PresentationManager_BeginMyBlockIntro, void, 5, 5, "")
{
   pm().beginMyBlockIntro(dAtoi(argv[2]), argv[3], argv[4]);
}
ConsoleFunction(PresentationManager_BeginLevelIntro, void, 2, 4, "")
{
   // The second and third arguments belong together: either both are given or neither, and a call
   // with just one of them does nothing.
   if (argc == 3)
      return;
   pm().beginLevelIntro(argv[1], argc == 4 ? argv[2] : "", argc == 4 ? argv[3] : "", false, "", "");
}
ConsoleFunction(PresentationManager_BeginFirstTimeLevelIntro, void, 6, 6, "")
{
   // The script order differs from the method's: the first two script arguments go last, after the
   // three that the ordinary level intro also takes.
   pm().beginLevelIntro(argv[3], argv[4], argv[5], true, argv[1], argv[2]);
}
ConsoleFunction(PresentationManager_BeginCombatEncounterTransition, void, 4, 4, "")
{
   pm().beginCombatTransition(argv[1], argv[2], argv[3]);
}
ConsoleFunction(PresentationManager_SetEndOfCombatEncounterNIS, void, 2, 3, "")
{
   pm().setEndOfCombatMovie(argv[1], argc > 2 ? argv[2] : "");
}
ConsoleFunction(PresentationManager_EndOfCombatEncounterTransition, void, 2, 2, "")
{
   pm().endCombatTransition(dAtob(argv[1]));
}
ConsoleFunction(PresentationManager_CombatVictory, void, 3, 3, "") { pm().combatVictory(dAtoi(argv[1]), argv[2]); }
ConsoleFunction(PresentationManager_CombatVictoryGuiClick, void, 1, 1, "") { pm().combatVictoryClick(); }
ConsoleFunction(PresentationManager_InGameItemPresentationClick, void, 1, 1, "") { pm().itemPresentationClick(); }
ConsoleFunction(PresentationManager_DisableClicking, void, 2, 2, "") { pm().setClicksLocked(dAtob(argv[1])); }
ConsoleFunction(PresentationManager_TriggerInGameItemPresentation, void, 2, 3, "")
{
   // Left out, the flag counts as true, while the optional flag of the flash slide transition
   // below counts as false.
   pm().triggerItemPresentation(argv[1], argc > 2 ? dAtob(argv[2]) : true);
}
ConsoleFunction(PresentationManager_AdventureItemPopupClicked, void, 1, 1, "") { pm().adventureItemPopupClicked(); }
ConsoleFunction(PresentationManager_BeginFlashSlideTransition, void, 3, 4, "")
{
   pm().beginFlashSlideTransition(argv[1], argv[2], argc > 3 && dAtob(argv[3]));
}
ConsoleFunction(PresentationManager_MapTransition, void, 4, 4, "") { pm(); }
ConsoleFunction(PresentationManager_RestoreMap, void, 1, 1, "") { pm(); }
ConsoleFunction(PresentationManager_UponLevelEntryInitObjects, void, 1, 1, "") { pm().bindObjects(); }
ConsoleFunction(PresentationManager_isMiniGame, bool, 1, 1, "") { return pm().isMiniGame(); }
// The flag freezes advanceTime but releases no holds, so a paused sequence keeps the cursor, sound
// and simulation as it had them.
ConsoleFunction(PresentationManager_PauseByPauseMenu, void, 1, 1, "") { pm().setPausedByPauseMenu(true); }
ConsoleFunction(PresentationManager_UnpauseByPauseMenu, void, 1, 1, "") { pm().setPausedByPauseMenu(false); }
ConsoleFunction(TriggerCellTransition, void, 4, 4, "") { pm().triggerCellTransition(argv[1], argv[2], argv[3]); }
ConsoleFunction(DoingSplashScreens, void, 1, 1, "") { pm().doingSplashScreens(); }
ConsoleFunction(SkipSplashScreens, void, 1, 1, "") { pm().skipSplashScreens(); }
ConsoleFunction(InterruptAndHideCombatVictoryPresentation, void, 1, 1, "") { pm().interruptVictory(); }
ConsoleFunction(InTheMiddleOfFlashCutsceneOrMinigame, bool, 1, 1, "") { return pm().isInFlashCutsceneOrMinigame(); }
ConsoleFunction(DoingPresentation, bool, 1, 1, "") { return pm().isDoingPresentation(); }
// The state number, for scripts that check where a presentation stands.
ConsoleFunction(PresentationManager_getState, S32, 1, 1, "") { return S32(pm().getState()); }
