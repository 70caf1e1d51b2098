// GuiPresentationManager: the one sequencer of the timed, full-screen game
// flow that is not ordinary play: the splash screens, the level and
// neighbourhood intros, the combat entry and exit, the victory screen,
// Flash cutscenes and minigames, the item presentation, cell transitions,
// the conversation camera and the pulse of the screen border.
//
// Concepts:
// - One state number; each machine owns a range of it (PresentationState).
//   Script starts a machine through a console function; the tick service's
//   advanceTime runs one step of it a frame and the machine tells script
//   by callbacks ("SplashScreensDone", "DoneLevelIntro", ...) when done.
// - The controls the machines drive are looked up by name when script
//   calls PresentationManager_UponLevelEntryInitObjects (bindObjects); all
//   are registered references that clear themselves when deleted. A start
//   checks the controls its machine needs, names what is missing and
//   starts nothing.
// - Holds: what a machine takes from the rest of the game (the simulation,
//   the cursor, muted and paused sound categories, refused play requests,
//   locked clicks). They are recorded, so reset, the dispatcher's gate and
//   a start that replaces a running machine give back exactly those.
// - Nothing runs while "PlayGuiBase" is unbound or the pause menu froze
//   the manager.
//
// Files: guiPresentationManager.cpp (the core, binding, border, console),
// presentationCombat.cpp (combat entry and exit, victory),
// presentationIntro.cpp (splash screens, intros, Flash, item presentation),
// presentationCell.cpp (cell transition, conversation camera, dialogue
// positions).
//
// Rules: main thread only.
#pragma once

#include <string>
#include <vector>

#include "audio/fmodManager.h"
#include "core/iTickable.h"
#include "game/cameraFX.h"
#include "math/mMatrix.h"
#include "sim/simObject.h"

class Camera;
class Encounter;
class GuiBitmapCtrl;
class GuiControl;
class GuiFadeinAlphaBitmapCtrl;
class GuiFadeinBitmapCtrl;
class GuiFadeoutBitmapCtrl;
class GuiFlash;
class GuiMLTextCtrl;
class GuiPanelCtrl;
class GuiSlideInCtrl;
class GuiSplatCtrl;
class GuiTextCtrl;
class GuiUnveilChildCtrl;
class Marker;
class Party;
class Path;
class Player;
class ShapeBase;
class SceneObject;
class ShapeBaseData;
class SimGroup;

/// The first and last state of each machine.
namespace PresentationState
{
enum : U32
{
   Idle = 0,
   PulseGrow = 1,
   PulseShrink = 2,
   CellFirst = 3,
   CellLast = 13,
   SplashFirst = 14,
   SplashLast = 15,
   FlashFirst = 16,
   FlashPlaying = 21,
   FlashWaitEnd = 22,
   FlashLast = 26,
   CombatFirst = 27,
   CombatLast = 45,
   VictoryFirst = 46,
   VictoryLast = 74,
   ItemFirst = 75,
   ItemLast = 81,
   MyBlockFirst = 83,
   MyBlockLast = 93,
   LoadingIntroFirst = 96,
   LoadingIntroLast = 106,
   FirstTimeIntroFirst = 115,
   FirstTimeIntroLast = 128,
   ConversationReturn = 129,
};
}

/// What the running machine has taken; each flag is given back once.
struct PresentationHolds
{
   bool simulation = false;
   bool cursorHidden = false;
   bool inGameMuted = false;
   bool ambiencePaused = false;
   bool playsRefused = false;
   bool clicksLocked = false;
   /// Bits (1 << FMODCategoryIndex) of the categories paused.
   U32 pausedCategories = 0;
};

class GuiPresentationManager : public virtual ITickable
{
public:
   static constexpr F32 BorderTime = 0.25f;
   static constexpr F32 BorderSize = 16.0f;
   static constexpr F32 ContextRange = 25.0f;

   /// The one manager, made on first use.
   static GuiPresentationManager& instance();
   /// While set, the characters' animation stands still.
   static bool isAnimationPaused();

   ~GuiPresentationManager() override;

   void interpolateTick(F32) override {}
   void processTick() override {}
   /// The dispatcher: one step of the running machine.
   void advanceTime(F32 seconds) override;

   // ---- the core ----
   U32 getState() const { return mState; }
   /// Tests only: jumps to a state.
   void setState(U32 state) { mState = state; }
   bool isDoingPresentation() const;
   bool isInFlashCutsceneOrMinigame() const;
   bool isMiniGame() const { return mMinigame; }
   bool areClicksLocked() const { return mHolds.clicksLocked; }
   void setClicksLocked(bool locked) { mHolds.clicksLocked = locked; }
   bool isPausedByPauseMenu() const { return mPausedByPauseMenu; }
   void setPausedByPauseMenu(bool paused) { mPausedByPauseMenu = paused; }
   const PresentationHolds& getHolds() const { return mHolds; }
   /// Idle, every hold given back and the overlays hidden.
   void reset();
   /// Looks the machines' controls up by their names.
   void bindObjects();
   /// Starts or re-arms the border pulse (the game view, each frame it wants it).
   void pulseBorder();
   /// Timer 0.25, no border, visible.
   void showCurrentBorder();
   /// True once the border has reached its full size.
   bool growBorder(F32 dt);
   /// True once the border is gone (and hidden).
   bool shrinkBorder(F32 dt);
   F32 getBorderTimer() const { return mBorderTimer; }
   GuiPanelCtrl* getCurrentBorder() const;

   // ---- starts (the console functions' steps) ----
   void beginFlashSlideTransition(const char* movie, const char* completionScript, bool minigame);
   void skipFlashCutScene();
   void triggerItemPresentation(const char* item, bool belowMaximum);
   void itemPresentationClick();
   void beginCombatTransition(const char* starter, const char* group, const char* second);
   void endCombatTransition(bool result);
   void setEndOfCombatMovie(const char* movie, const char* script);
   void combatVictory(S32 award, const char* items);
   void combatVictoryClick();
   void adventureItemPopupClicked();
   void interruptVictory();
   void doingSplashScreens();
   void skipSplashScreens();
   void beginLevelIntro(const char* ambience, const char* startMarker, const char* targetShape, bool firstTime,
                        const char* introText, const char* introSound);
   void beginMyBlockIntro(S32 pathIndex, const char* shape, const char* ambience);
   void triggerCellTransition(const char* placement, const char* direction, const char* sound);
   void setConversationCamera(SceneObject* marker);
   bool conversationCamInPosition() const;
   void conversationDoneRestoreCamera();
   /// Pairs of player and marker, at most three; see the cell file.
   void moveCharactersIntoDialogPosition(Player* const* players, SceneObject* const* markers, U32 count);

   /// The party member's offset from the leader for slot index (1 up) of count.
   static Point3F formationOffset(U32 index, U32 count);
   /// Marker index each player walks to (the choosing rule of the dialogue positions).
   static void chooseDialogMarkers(const Point3F* players, const Point3F* markers, U32 count, U32* chosen);

   // ---- victory data the tests read ----
   struct VictoryMember
   {
      SimObjectPtr<Player> player;
      F32 shownXP = 0;
      S32 shownLevel = 0;
      S32 pipsToAward = 0;
      std::string newAttack;
      bool atMaximum = false;
   };
   struct VictoryItem
   {
      std::string name;
      ShapeBaseData* data = nullptr;
      S32 amount = 0;
   };
   static constexpr U32 VictoryMembers = 3;
   static constexpr U32 MaxVictoryItems = 5;
   static const char* const VictoryMemberNames[VictoryMembers];
   const VictoryMember& getVictoryMember(U32 index) const { return mMembers[index]; }
   const std::vector<VictoryItem>& getVictoryItems() const { return mItems; }
   const std::string& getPopupList() const { return mPopupList; }
   /// Fills the item entries and the first-time pop-up list from the item list.
   void buildVictoryItems();
   void setVictoryItemList(const char* items) { mItemList = items; }

private:
   GuiPresentationManager();

   // ---- holds ----
   void holdSimulation(bool hold);
   void hideCursor(bool hide);
   void muteInGame(bool mute);
   void pauseCategory(FMODCategoryIndex category, bool pause);
   void pauseAmbience(bool pause);
   void refusePlays(bool refuse);
   void releaseHolds();
   /// A start that does not look at the state: a running machine gives its holds back first.
   void replaceRunningMachine();
   /// True when every entry is present; otherwise names the missing ones and false.
   bool checkNeeds(const char* machine, std::initializer_list<std::pair<const char*, bool>> needs) const;

   // ---- machines ----
   void advanceBorderOrCell(F32 dt);
   void advanceCell(F32 dt);
   void advanceSplash();
   void advanceFlash(F32 dt);
   void advanceCombat(F32 dt);
   void advanceVictory(F32 dt);
   void advanceItem(F32 dt);
   void advanceMyBlock(F32 dt);
   void advanceLevelIntro(F32 dt);
   void freezeStep();
   void cameraFlight(const Matrix4F& start, const Matrix4F& end, U32 ms, bool levelIntro);
   void endingAudio();
   bool waitIntro(F32 dt);
   void startFlashFromVictory();

   // victory helpers
   void resetVictoryOverlays();
   void setUpVictoryMember(U32 index);
   void setUpPips(U32 index);
   bool experienceStep(U32 index, F32 amount);
   void showLevelUp(U32 index);
   bool awardPips(U32 index, F32 e);
   void awardItemsStep(F32 e);
   void startJiggle();
   void showClickPrompt(GuiTextCtrl* prompt);
   bool showAttackPanel(U32 index);
   bool nextPopup();
   GuiControl* memberControl(U32 index, const char* suffix) const;
   S32 memberWeaponUpgrade(U32 index) const;

   // ---- state ----
   U32 mState = PresentationState::Idle;
   bool mPausedByPauseMenu = false;
   PresentationHolds mHolds;
   F32 mBorderTimer = 0;
   F32 mSlideTime = 250.0f;
   F32 mStepWait = 0.3f;
   F32 mFlashWait = 0.3f;
   CameraShake mShake;
   bool mMinigame = false;

   // cell transition
   Matrix4F mCellDestination;
   std::string mCellDirection;
   std::string mCellSound;
   F32 mCellElapsed = 0;

   // Flash
   std::string mFlashMovie;
   std::string mFlashScript;
   F32 mFlashElapsed = 0;
   std::string mEndMovie;
   std::string mEndScript;
   bool mEndMoviePending = false;

   // combat transition
   bool mCombatEntry = true;
   bool mExitResult = true;
   SimObjectPtr<SimObject> mCombatStarter;
   SimObjectPtr<SimGroup> mEnemyGroup;
   SimObjectPtr<SimObject> mSecondObject;
   SimObjectPtr<Encounter> mEncounter;
   std::string mCombatMusic;

   // victory
   S32 mAward = 0;
   std::string mItemList;
   bool mHurry = false;
   F32 mRemainingAward = 0;
   F32 mTransferRate = 0;
   F32 mStepTimer = 0;
   VictoryMember mMembers[VictoryMembers];
   std::string mPopupList;
   size_t mPopupCursor = 0;
   std::vector<VictoryItem> mItems;
   U32 mSplatsRemaining = 0;
   SimObjectPtr<GuiControl> mItemBar;
   Point2F mBarHome;
   F32 mJiggleTimer = 0;
   bool mSplatRunning = false;
   SimObjectPtr<GuiSplatCtrl> mCurrentSplat;
   SimObjectPtr<GuiControl> mCurrentAttackPanel;
   FMOD::Event mBarLoop;

   // item presentation
   ShapeBaseData* mPresentedItem = nullptr;
   bool mBelowMaximum = true;
   F32 mItemElapsed = 0;
   F32 mItemWait = 0.2f;
   F32 mItemJiggle = 0;
   Point2F mItemBarHome;
   Point2F mItemBackgroundHome;

   // intros
   SimObjectPtr<Marker> mStartMarker;
   SimObjectPtr<ShapeBase> mTargetShape;
   SimObjectPtr<ShapeBase> mBlockShape;
   S32 mPathIndex = 0;
   std::string mAmbience;
   std::string mIntroSound;
   std::string mIntroText;
   F32 mIntroTimer = 0;
   F32 mTextTime = 0;
   F32 mTextElapsed = 0;

   // ---- bound controls ----
   SimObjectPtr<GuiPanelCtrl> mCurrentBorder;
   SimObjectPtr<GuiPanelCtrl> mRegularBorder;
   SimObjectPtr<GuiPanelCtrl> mCombatBorder;
   SimObjectPtr<GuiFadeinAlphaBitmapCtrl> mGloomOverlay;
   SimObjectPtr<GuiBitmapCtrl> mScreenShot;
   SimObjectPtr<GuiSlideInCtrl> mScreenShotSlider;
   SimObjectPtr<GuiUnveilChildCtrl> mUnveil;
   SimObjectPtr<GuiSlideInCtrl> mPlaySlider;
   SimObjectPtr<GuiControl> mPlayGuiBase;
   SimObjectPtr<GuiSlideInCtrl> mFlashSlider;
   SimObjectPtr<GuiFlash> mFlashScreen;
   SimObjectPtr<GuiFadeoutBitmapCtrl> mFadeout;
   SimObjectPtr<GuiFadeinAlphaBitmapCtrl> mLevelIntroText;
   SimObjectPtr<Marker> mPathStart;
   SimObjectPtr<Marker> mPathEnd;
   SimObjectPtr<Path> mPath;
   SimObjectPtr<GuiFlash> mFrontEndFlash;
   SimObjectPtr<Camera> mIntroCamera;
   SimObjectPtr<GuiControl> mVictoryGui;
   SimObjectPtr<Party> mParty;
   SimObjectPtr<GuiControl> mVictoryItems;
   SimObjectPtr<GuiControl> mVictoryAttackInfo;
   SimObjectPtr<GuiTextCtrl> mVictoryClick;
   SimObjectPtr<GuiBitmapCtrl> mItemBarCtrl;
   SimObjectPtr<GuiMLTextCtrl> mItemText;
   SimObjectPtr<GuiMLTextCtrl> mItemTooltip;
   SimObjectPtr<GuiSplatCtrl> mItemSplat;
   SimObjectPtr<GuiBitmapCtrl> mItemBmp;
   SimObjectPtr<GuiBitmapCtrl> mItemMaxBmp;
   SimObjectPtr<GuiBitmapCtrl> mItemBackground;
   SimObjectPtr<GuiControl> mItemClick;
   SimObjectPtr<GuiTextCtrl> mItemClickToContinue;
   SimObjectPtr<GuiBitmapCtrl> mSplashFirst;
   SimObjectPtr<GuiBitmapCtrl> mSplashSecond;
   SimObjectPtr<GuiFadeinBitmapCtrl> mSplashFirstFade;
   SimObjectPtr<GuiFadeinBitmapCtrl> mSplashSecondFade;
};
