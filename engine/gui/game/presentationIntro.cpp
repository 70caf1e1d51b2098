// The presentation manager's machines that bring the player in and show
// movies and items: the splash screens (14-15), the Flash cutscene or
// minigame (16-26), the item presentation (75-81), the neighbourhood intro
// (83-93) and both level intros (96-106, 115-128).
#include <string>

#include "console/console.h"
#include "game/camera.h"
#include "game/gameConnection.h"
#include "game/gameState.h"
#include "game/processList.h"
#include "game/shapeBase.h"
#include "game/shapeBaseData.h"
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
#include "gui/game/guiPresentationManager.h"
#include "gui/game/guiSlideInCtrl.h"
#include "gui/game/guiSplatCtrl.h"
#include "sim/simBase.h"

namespace
{
// The pointer starts out null, so a lookup that finds nothing of that name and type returns null,
// and callers must test the result.
template <class T> T* named(const char* name)
{
   T* object = nullptr;
   Sim::findObject(name, object);
   return object;
}

void showControl(GuiControl* control, bool visible)
{
   if (control)
      control->setVisible(visible);
}

// Script calls answer with strings, so a yes is any text beginning with '1'. "1" and "10" both
// count, while null, "", "0" and "true" do not.
bool startsWithOne(const char* text) { return text && text[0] == '1'; }

// The cast yields null both when there is no local connection and when it is of another type,
// which is why the callers test the result before using it.
GameConnection* localClientConnection()
{
   return dynamic_cast<GameConnection*>(NetConnection::getLocalClientConnection());
}

// The script engine does the arithmetic: 1000.0 / 2000 * 0.0167 is 0.00835, passed to FadeTextIn
// as its last argument. The call is scheduled 16 ms ahead, after state 78 has set the prompt's
// opacity to 0.
const char* const ItemPromptScript =
   "schedule( 16, 0, \"FadeTextIn\", InGameItemPresentationClickToContinue, 0.0, 1000.0 / 2000 * 0.0167  );";
} // namespace

// ---- splash screens ------------------------------------------------------------------------

void GuiPresentationManager::doingSplashScreens()
{
   mSplashFirst = named<GuiBitmapCtrl>("VGSplashScreenGui");
   mSplashSecond = named<GuiBitmapCtrl>("KTSplashScreenGui");
   mSplashFirstFade = named<GuiFadeinBitmapCtrl>("VGSplashScreenFadeIn");
   mSplashSecondFade = named<GuiFadeinBitmapCtrl>("KTSplashScreenFadeIn");
   // VGSplashScreenGui is not in this list because only skipSplashScreens touches it, behind a
   // null test. The other three drive advanceSplash: each fade's mDone ends a state, and the
   // second screen becomes the canvas content.
   if (!checkNeeds("the splash screens", {{"VGSplashScreenFadeIn", bool(mSplashFirstFade)},
                                          {"KTSplashScreenGui", bool(mSplashSecond)},
                                          {"KTSplashScreenFadeIn", bool(mSplashSecondFade)}}))
      return;
   replaceRunningMachine();
   hideCursor(true);
   mState = PresentationState::SplashFirst;
}

// Works from either splash state: both screens are switched off whichever one is up. It ends like
// the normal run, with the cursor back, the machine idle and SplashScreensDone called, so script
// sees the same finish in both cases.
void GuiPresentationManager::skipSplashScreens()
{
   for (GuiBitmapCtrl* splash : {mSplashFirst.getObject(), mSplashSecond.getObject()})
      if (splash)
      {
         splash->setActive(false);
         splash->setVisible(false);
      }
   hideCursor(false);
   mState = PresentationState::Idle;
   Con::executef(1, "SplashScreensDone");
}

void GuiPresentationManager::advanceSplash()
{
   // State 14 waits for the first fade and then swaps the canvas over to the second screen. The
   // else branch is state 15, which waits for the second fade and closes the sequence.
   if (mState == 14)
   {
      if (mSplashFirstFade && mSplashFirstFade->mDone)
      {
         if (GuiCanvas* canvas = GuiCanvas::current())
            canvas->setContent(mSplashSecond);
         mSplashSecond->setActive(true);
         mSplashSecond->setVisible(true);
         mState = 15;
      }
   }
   else if (mSplashSecondFade && mSplashSecondFade->mDone)
   {
      mSplashSecond->setActive(false);
      mSplashSecond->setVisible(false);
      hideCursor(false);
      mState = 0;
      Con::executef(1, "SplashScreensDone");
   }
}

// ---- Flash cutscenes and minigames ---------------------------------------------------------

void GuiPresentationManager::beginFlashSlideTransition(const char* movie, const char* completionScript, bool minigame)
{
   // The check comes before anything is changed, so a start that fails leaves the running machine
   // and the stored movie as they were.
   if (!checkNeeds("the Flash cutscene", {{"RegularBorderGui", bool(mRegularBorder)},
                                          {"FlashSlideInMovieGuiSlider", bool(mFlashSlider)},
                                          {"FlashSlideInScreen", bool(mFlashScreen)},
                                          {"PlayGuiSlider", bool(mPlaySlider)}}))
      return;
   replaceRunningMachine();
   mMinigame = minigame;
   mFlashMovie = movie;
   mFlashScript = completionScript;
   // Only a cutscene hides the cursor; a minigame keeps it for the player. gFlashMouseHidden
   // records the hiding, and state 26 undoes both.
   if (!minigame)
   {
      hideCursor(true);
      gFlashMouseHidden = true;
   }
   mCurrentBorder = mRegularBorder;
   showCurrentBorder();
   mState = PresentationState::FlashFirst;
   Con::executef(1, "MakeSureItemPresentationIsGone");
}

// Enters the same machine at its first state, but with the stored end movie and script instead of
// arguments. mMinigame is not set here; state 26 puts it back to false after each completed run.
void GuiPresentationManager::startFlashFromVictory()
{
   mCurrentBorder = mRegularBorder;
   showCurrentBorder();
   mFlashMovie = mEndMovie;
   mFlashScript = mEndScript;
   hideCursor(true);
   gFlashMouseHidden = true;
   mState = PresentationState::FlashFirst;
}

void GuiPresentationManager::skipFlashCutScene()
{
   // In state 83 the neighbourhood intro is waiting for the front-end movie, so skipping just
   // moves it on to 84. For a cutscene the movie is stopped but mState is left alone, so the
   // closing steps still run: sliding back, unmuting, the completion script and the border. In
   // other states the call does nothing.
   if (mState == 83)
      mState = 84;
   else if (mState == PresentationState::FlashWaitEnd && mFlashScreen)
      mFlashScreen->stopMovie();
}

void GuiPresentationManager::advanceFlash(F32 dt)
{
   // The start checked these; one deleted since drops the movie.
   if (!mFlashSlider || !mFlashScreen || !mPlaySlider)
   {
      Con::errorf("PresentationManager: the Flash cutscene lost its controls");
      reset();
      return;
   }
   // One state is handled per call. A case that breaks without changing mState is a wait and is
   // tested again on the next call.
   switch (mState)
   {
   case 16:
      if (growBorder(dt))
      {
         mFlashElapsed = 0;
         // Slides of zero length put both panels in their starting places at once, the movie panel
         // out and the play view in. The timed slides in state 19 then start from there.
         mFlashSlider->slideIn(0);
         mFlashSlider->slideOut(0);
         mPlaySlider->setSlideFrom(GuiSlideInCtrl::FromLeft);
         mPlaySlider->slideIn(0);
         mState = 17;
      }
      break;
   case 17:
      mFlashScreen->loadMovie(mFlashMovie.c_str());
      mFlashScreen->setFlashVariable("crapID", GameState::get().getValue("CrapIDString"));
      mFlashScreen->setFlashVariable("_root.isMale", GameState::get().getInt("isMale") ? "1" : "0");
      // A minigame loops, so it does not end by running out as a cutscene does; the wait in state
      // 22 lasts until the movie stops playing.
      mFlashScreen->setLooping(mMinigame);
      mState = 18;
      break;
   // Lets one more call pass between loading the movie and starting the slide.
   case 18:
      mFlashElapsed = 0;
      mState = 19;
      break;
   case 19:
      mFlashSlider->slideIn(mSlideTime);
      mPlaySlider->slideOut(mSlideTime);
      // A minigame holds the simulation from here until state 26. A cutscene only pauses the
      // ambience, which comes back in state 24. Each branch needs its matching release, so change
      // them in pairs.
      if (mMinigame)
         holdSimulation(true);
      else
         pauseAmbience(true);
      gFMODManager.playEvent("quorl_ep1/permanent/Global/cutscene_trans_in");
      mState = 20;
      break;
   case 20:
      if (!mFlashSlider->isSliding())
         mState = 21;
      break;
   case 21:
      // The movie is not started while the pause menu is open; the state stays at 21 and asks
      // again on the next call. The in-game sound is muted only once the movie can really start.
      if (startsWithOne(Con::executef(1, "isPauseMenuActive")))
         break;
      muteInGame(true);
      pauseCategory(CategoryInGame, true);
      mFlashScreen->playMovie();
      mFlashScreen->setFirstResponder();
      mState = 22;
      break;
   case 22:
      if (mFlashScreen->isPlaying())
         break;
      mFlashSlider->slideOut(mSlideTime);
      mPlaySlider->slideIn(mSlideTime);
      muteInGame(false);
      pauseCategory(CategoryInGame, false);
      gFMODManager.playEvent("quorl_ep1/permanent/Global/cutscene_trans_out");
      gFMODManager.stopCutscenes();
      // A cutscene's completion script runs here, while the panels are still sliding back. A
      // minigame's script waits until state 26, when the border is gone, and runs before the
      // simulation is released.
      if (!mMinigame)
         Con::evaluate(mFlashScript.c_str());
      mState = 23;
      break;
   case 23:
      // The movie panel is hidden only after the play view has finished sliding in, so that it
      // stays visible while it moves out.
      if (!mPlaySlider->isSliding())
      {
         mFlashSlider->setVisible(false);
         mFlashElapsed = 0;
         mState = 24;
      }
      break;
   case 24:
      mFlashElapsed += dt;
      if (mFlashElapsed >= mFlashWait)
      {
         mFlashElapsed = 0;
         if (!mMinigame)
            pauseAmbience(false);
         mState = 25;
      }
      break;
   case 25:
      if (shrinkBorder(dt))
         mState = 26;
      break;
   case 26:
      if (mMinigame)
      {
         Con::evaluate(mFlashScript.c_str());
         holdSimulation(false);
      }
      hideCursor(false);
      gFlashMouseHidden = false;
      // Set only for an end movie, in which case the main GUI is switched back on. The flag, the
      // movie name and mMinigame are then cleared so that nothing carries over into the next run.
      if (mEndMoviePending)
         Con::evaluate("PlayGUI::enableMainGUI();");
      mEndMoviePending = false;
      mEndMovie.clear();
      mMinigame = false;
      mState = 0;
      break;
   }
}

// ---- item presentation ---------------------------------------------------------------------

void GuiPresentationManager::triggerItemPresentation(const char* item, bool belowMaximum)
{
   // The machines numbered above PulseShrink, which include the cutscene and the intros, are not
   // interrupted: an item that arrives during one of them is not presented.
   if (mState > PresentationState::PulseShrink)
      return;
   ShapeBaseData* data = nullptr;
   if (!Sim::findObject(item, data))
      return;
   if (startsWithOne(Con::executef(1, "isAgencyScreenUp")))
      return;
   if (!checkNeeds("the item presentation",
                   {{"InGameItemPresentationBar", bool(mItemBarCtrl)},
                    {"InGameItemPresentationText", bool(mItemText)},
                    {"InGameItemPresentationTooltipText", bool(mItemTooltip)},
                    {"InGameItemPresentationSplat", bool(mItemSplat)},
                    {"InGameItemPresentationBmp", bool(mItemBmp)},
                    {"InGameItemPresentationMaxBmp", bool(mItemMaxBmp)},
                    {"InGameItemPresentationBmpBackground", bool(mItemBackground)},
                    {"InGameItemPresentationClick", bool(mItemClick)},
                    {"InGameItemPresentationClickToContinue", bool(mItemClickToContinue)}}))
      return;
   mPresentedItem = data;
   mBelowMaximum = belowMaximum;
   // The name passed to script is cut to 63 characters, so an 80-character item name loses its
   // last 17. The data block lookup above used the full name.
   const std::string name = std::string(item).substr(0, 63);
   // The first time an item is received it gets the adventure popup instead of the bar, and mState
   // is left unchanged. The script function both tests and sets its record, so it must be called
   // just once per item received.
   if (startsWithOne(Con::executef(2, "testAndSetForFirstTimeReceivingItem", name.c_str())))
   {
      Con::executef(2, "ShowAdventureItemPopup", name.c_str());
      return;
   }
   mState = PresentationState::ItemFirst;
}

void GuiPresentationManager::itemPresentationClick()
{
   // Only the waiting state 80 and the idle state 0 go on to 81, the step that hides the controls.
   // A click during the splat or the shake does not cut it short, though the click lock is
   // released in each case.
   if (mState == 80 || mState == 0)
      mState = 81;
   mHolds.clicksLocked = false;
}

void GuiPresentationManager::advanceItem(F32 dt)
{
   // Asked on each call, so opening the agency screen drops the presentation at any step. State 81
   // is not run here; a later itemPresentationClick from idle still goes through it and hides the
   // controls.
   if (startsWithOne(Con::executef(1, "isAgencyScreenUp")))
   {
      mState = 0;
      return;
   }
   switch (mState)
   {
   case 75:
   {
      const char* icon = mPresentedItem && mPresentedItem->iconBitmap ? mPresentedItem->iconBitmap : "";
      // The bitmap name is the icon's path with "_n" added, so "items/key" becomes "items/key_n".
      if (mItemBmp)
         mItemBmp->setBitmap((std::string(icon) + "_n").c_str());
      if (mItemText && mPresentedItem)
         mItemText->setTextID(mPresentedItem->displayStringID);
      if (mItemTooltip && mPresentedItem)
         mItemTooltip->setTextID(mPresentedItem->tooltipStringID);
      // The text and the bar appear first. The icon, splat and maximum badge stay hidden until
      // state 76 has waited its 0.2 seconds, and the continue prompt until the shake is over.
      for (GuiControl* hidden : {(GuiControl*)mItemBmp, (GuiControl*)mItemMaxBmp, (GuiControl*)mItemSplat,
                                 (GuiControl*)mItemClickToContinue})
         showControl(hidden, false);
      for (GuiControl* shown : {(GuiControl*)mItemText, (GuiControl*)mItemTooltip, (GuiControl*)mItemBarCtrl,
                                (GuiControl*)mItemBackground})
         showControl(shown, true);
      mItemElapsed = 0;
      mItemWait = 0.2f;
      mState = 76;
      break;
   }
   case 76:
      mItemElapsed += dt;
      // The comparison is strict: with steps of 0.1 s, the totals 0.1 and 0.2 keep waiting and the
      // third call moves on.
      if (mItemElapsed > mItemWait)
      {
         showControl(mItemBmp, true);
         showControl(mItemSplat, true);
         // The maximum badge is shown only when the caller said that the player is no longer below
         // the maximum.
         showControl(mItemMaxBmp, !mBelowMaximum);
         if (mItemSplat)
            mItemSplat->splat();
         gFMODManager.playEvent("quorl_ep1/permanent/Global/hud_combat_item_splat");
         mState = 77;
      }
      break;
   case 77:
      if (!mItemSplat || !mItemSplat->isSplatting())
      {
         mItemJiggle = 0;
         // The resting positions are taken before the shake starts. State 78 adds each offset to
         // these and not to the current position, so the offsets do not pile up and the controls
         // can be put back exactly.
         mItemBarHome = mItemBarCtrl ? mItemBarCtrl->getPosition() : Point2F();
         mItemBackgroundHome = mItemBackground ? mItemBackground->getPosition() : Point2F();
         startJiggle();
         mState = 78;
      }
      break;
   case 78:
      mItemJiggle += dt;
      if (mItemJiggle < 0.3f)
      {
         mShake.advance(dt);
         const Point3F offset = mShake.transform.getPosition();
         // Offsets are cut toward zero to whole pixels: 2.7 becomes 2 and -2.7 becomes -2. The bar
         // and its background get the same offset, so they move as one.
         const Point2F d{F32(S32(offset.x)), F32(S32(offset.y))};
         if (mItemBarCtrl)
            mItemBarCtrl->setPosition({mItemBarHome.x + d.x, mItemBarHome.y + d.y});
         if (mItemBackground)
            mItemBackground->setPosition({mItemBackgroundHome.x + d.x, mItemBackgroundHome.y + d.y});
         break;
      }
      if (mItemBarCtrl)
         mItemBarCtrl->setPosition(mItemBarHome);
      if (mItemBackground)
         mItemBackground->setPosition(mItemBackgroundHome);
      mItemElapsed = 0;
      mItemWait = 1.5f;
      showControl(mItemClick, true);
      if (mItemClickToContinue)
      {
         mItemClickToContinue->setVisible(true, true);
         // The prompt is made visible but fully transparent before the scheduled fade begins,
         // otherwise it would flash up at full strength first.
         mItemClickToContinue->setOpacity(0, true);
      }
      Con::evaluate(ItemPromptScript);
      Con::executef(1, "enableInGameItemsActionMap");
      // Nothing in this function leaves state 80; itemPresentationClick moves it to 81.
      mState = 80;
      break;
   case 81:
      for (GuiControl* hidden : {(GuiControl*)mItemClick, (GuiControl*)mItemBarCtrl, (GuiControl*)mItemBackground,
                                 (GuiControl*)mItemMaxBmp, (GuiControl*)mItemClickToContinue})
         showControl(hidden, false);
      mState = 0;
      break;
   default: // 80: waiting for the click
      break;
   }
}

// ---- intros --------------------------------------------------------------------------------

void GuiPresentationManager::beginLevelIntro(const char* ambience, const char* startMarker, const char* targetShape,
                                             bool firstTime, const char* introText, const char* introSound)
{
   // An empty name means that none is wanted. The first character is read directly, so neither
   // string may be null.
   Marker* marker = startMarker[0] ? named<Marker>(startMarker) : nullptr;
   ShapeBase* target = targetShape[0] ? named<ShapeBase>(targetShape) : nullptr;
   // A flight needs both ends: a start marker without a target shape means no flight.
   if (!target)
      marker = nullptr;
   // The needs depend on the kind of intro: the title control matters only for the first-time one,
   // and the camera and path only if there is a flight. An unneeded entry counts as present, so a
   // level without a marker starts even when it has no intro camera.
   if (!checkNeeds("the level intro", {{"FullScreenFadeoutBitmap", bool(mFadeout)},
                                       {"LevelIntroText", !firstTime || bool(mLevelIntroText)},
                                       {"levelIntroCam", !marker || bool(mIntroCamera)},
                                       {"levelStartInterpolationPath", !marker || (mPath && mPathStart && mPathEnd)}}))
      return;
   replaceRunningMachine();
   mAmbience = ambience;
   mStartMarker = marker;
   mTargetShape = target;
   mIntroText = introText;
   mIntroSound = introSound;
   mIntroTimer = 0;
   hideCursor(true);
   mState = firstTime ? PresentationState::FirstTimeIntroFirst : PresentationState::LoadingIntroFirst;
}

void GuiPresentationManager::beginMyBlockIntro(S32 pathIndex, const char* shape, const char* ambience)
{
   ShapeBase* block = named<ShapeBase>(shape);
   // Unlike the level intro, this one always flies, so the camera, the path and the target shape
   // are all required.
   if (!checkNeeds("the neighbourhood intro", {{"FullScreenFadeoutBitmap", bool(mFadeout)},
                                               {"levelIntroCam", bool(mIntroCamera)},
                                               {"levelStartInterpolationPath", mPath && mPathStart && mPathEnd},
                                               {"the neighbourhood shape", block != nullptr}}))
      return;
   replaceRunningMachine();
   mAmbience = ambience;
   mBlockShape = block;
   mPathIndex = pathIndex;
   hideCursor(true);
   mState = PresentationState::MyBlockFirst;
}

// Covers the screen with a still picture of itself, so that the canvas content and camera can be
// changed behind it. The picture stays until a later step clears mHold and lets it fade, 123 in
// the level intros and 87 in the neighbourhood one.
void GuiPresentationManager::freezeStep()
{
   GuiControl* top = mFadeout;
   // Climbs to the outermost control below the canvas and fits that one to the canvas. The size is
   // set before the screenshot is taken, so the picture is placed over the whole screen.
   while (top->getParent() && !dynamic_cast<GuiCanvas*>(top->getParent()))
      top = top->getParent();
   if (GuiCanvas* canvas = GuiCanvas::current())
      top->resize(canvas->getPosition(), canvas->getExtent());
   mFadeout->takeScreenShot();
   mFadeout->setVisible(true);
   mFadeout->resetWakeTime();
   mFadeout->mHold = true;
   mFadeout->mBlit.color.alpha = 255;
}

// Reuses the one two-node path for each flight: the nodes are moved, the first node's time to the
// next sets the duration, and updatePath must follow before the camera is told to use it. With ms
// at 2000 the flight takes two seconds.
void GuiPresentationManager::cameraFlight(const Matrix4F& start, const Matrix4F& end, U32 ms, bool levelIntro)
{
   mPathStart->setTransform(start);
   mPathEnd->setTransform(end);
   mPathStart->mMSToNext = S32(ms);
   mPath->updatePath();
   mIntroCamera->setFollowMode(S32(mPath->getId()));
   // The neighbourhood intro stops here, as state 84 has already made this camera the connection's
   // view and its flight should run at once. A level intro snaps to the start and stays paused
   // until step 126.
   if (!levelIntro)
      return;
   mIntroCamera->snapToPathPosition();
   mIntroCamera->setPathPaused(true);
   if (GameConnection* connection = localClientConnection())
      connection->setCameraObject(mIntroCamera);
}

void GuiPresentationManager::endingAudio()
{
   gFMODManager.stopMusic();
   if (!mAmbience.empty())
      gFMODManager.playAmbienceEvent(mAmbience.c_str());
   pauseCategory(CategoryDialogPause, false);
   pauseCategory(CategoryDialogNoPauseProps, false);
}

bool GuiPresentationManager::waitIntro(F32 dt)
{
   mIntroTimer += dt;
   // The wait ends only above 0.75 s: with steps of 0.25 s it is the fourth call that returns
   // true. The timer is cleared on success, so the next wait starts from zero without help from
   // the caller.
   if (mIntroTimer <= 0.75f)
      return false;
   mIntroTimer = 0;
   return true;
}

void GuiPresentationManager::advanceLevelIntro(F32 dt)
{
   // One table of steps serves both intros: the first-time one has the title
   // image (120, 121) and no 122; the loading one jumps over them.
   const bool firstTime = mState >= PresentationState::FirstTimeIntroFirst;
   const U32 base = firstTime ? PresentationState::FirstTimeIntroFirst : PresentationState::LoadingIntroFirst;
   // Step numbers of the first-time intro; the loading intro's map onto them.
   U32 step = mState - base + 115;
   // The loading intro has no steps 120 to 122, so its numbers need a second shift. State 100
   // gives step 119, but 101 gives 120 and becomes 123, and the last state, 106, becomes 128.
   if (!firstTime && step >= 120)
      step += 3; // 101 -> 123
   // The reverse of the mapping above, so the cases can speak in first-time numbers only. For the
   // loading intro next(119) stores 100 and next(123) stores 101. Adding or removing a step means
   // changing both shifts together.
   auto next = [&](U32 firstTimeStep) {
      mState = firstTime ? firstTimeStep : (firstTimeStep >= 123 ? firstTimeStep - 22 : firstTimeStep - 19);
   };
   if (!mFadeout)
   {
      Con::errorf("PresentationManager: the level intro lost FullScreenFadeoutBitmap");
      reset();
      return;
   }
   switch (step)
   {
   case 115:
      freezeStep();
      next(116);
      break;
   case 116:
      if (waitIntro(dt))
         next(117);
      break;
   case 117:
      // The flight is set up behind the frozen picture, so the jump of the camera to the start
      // marker is not seen. Without both ends the intro goes straight on to the play view.
      if (mStartMarker && mTargetShape)
      {
         cameraFlight(mStartMarker->getTransform(), mTargetShape->getTransform(), 2000, true);
         next(118);
      }
      else
         next(119);
      break;
   case 118:
      next(119);
      break;
   case 119:
      if (GuiCanvas* canvas = GuiCanvas::current())
         canvas->setContent(mPlayGuiBase);
      if (!firstTime)
         Con::evaluate("StopLoadingGuiFlash();");
      next(firstTime ? 120 : 123);
      break;
   case 120:
      if (mLevelIntroText)
      {
         mLevelIntroText->setBitmap(mIntroText.c_str());
         mLevelIntroText->setVisible(true);
         mLevelIntroText->resetWakeTime();
         // mFadeinTime is in milliseconds and dt in seconds, so 1500 becomes 1.5. Step 121 holds
         // the intro for that long.
         mTextTime = F32(mLevelIntroText->mFadeinTime) * 0.001f;
      }
      mTextElapsed = 0;
      if (!mIntroSound.empty())
         gFMODManager.playEvent(mIntroSound.c_str());
      next(121);
      break;
   case 121:
      mTextElapsed += dt;
      if (mTextElapsed >= mTextTime)
         next(123);
      break;
   case 123:
      // Restarts the fade's clock and releases the hold from freezeStep. Without the restart, the
      // time spent frozen would count as part of the fade.
      mFadeout->resetWakeTime();
      mFadeout->mHold = false;
      if (!firstTime)
         Con::executef(1, "TestToTurnOnTutorial");
      next(124);
      break;
   case 124:
      if (mFadeout->mDone)
      {
         mIntroTimer = 0;
         // With a marker, the camera rests for another 0.75 s at the start of its path before
         // flying; otherwise the intro goes directly to its end.
         next(mStartMarker ? 125 : 128);
      }
      break;
   case 125:
      if (waitIntro(dt))
         next(126);
      break;
   case 126:
      if (mIntroCamera)
         mIntroCamera->setPathPaused(false);
      next(127);
      break;
   case 127:
      // A camera that has since been deleted counts as arrived, so the intro cannot hang here.
      if (!mIntroCamera || mIntroCamera->hasReachedEndOfPath())
      {
         Con::executef(1, "setNormalGameplayCamera");
         next(128);
      }
      break;
   case 128:
      Con::executef(1, "DoneLevelIntro");
      hideCursor(false);
      mFadeout->setVisible(false);
      endingAudio();
      mState = 0;
      break;
   }
}

void GuiPresentationManager::advanceMyBlock(F32 dt)
{
   if (!mFadeout || !mIntroCamera || !mPath || !mPathStart || !mPathEnd)
   {
      Con::errorf("PresentationManager: the neighbourhood intro lost its controls");
      reset();
      return;
   }
   switch (mState)
   {
   case 83:
      // Holds while the front-end movie plays and its _root.screenshot variable is not yet "true";
      // dStrcmp gives 0 on a match. No movie, or one that has stopped, lets the intro go on at
      // once.
      if (mFrontEndFlash && mFrontEndFlash->isPlaying() &&
          dStrcmp(mFrontEndFlash->getFlashVariable("_root.screenshot"), "true") != 0)
         break;
      mState = 84;
      break;
   case 84:
      freezeStep();
      if (mFlashSlider)
      {
         mFlashSlider->slideOut(0);
         mFlashSlider->setVisible(false);
      }
      // Follows the caller's path first, paused at its start under the frozen picture. State 89
      // lets it go once the picture has faded.
      mIntroCamera->setFollowMode(mPathIndex);
      mIntroCamera->snapToPathPosition();
      mIntroCamera->setPathPaused(true);
      if (GameConnection* connection = localClientConnection())
         connection->setCameraObject(mIntroCamera);
      gFMODManager.stopMusic();
      gFMODManager.playEvent("quorl_ep1/permanent/Music_Score/sting_hood_tutorial_intro");
      mState = 85;
      break;
   case 85:
      mState = 86;
      break;
   case 86:
      if (GuiCanvas* canvas = GuiCanvas::current())
         canvas->setContent(mPlayGuiBase);
      Con::executef(1, "MyBlockIntro_DeleteMainMenu");
      gFMODManager.playAmbienceEvent(mAmbience.c_str());
      pauseCategory(CategoryDialogPause, false);
      pauseCategory(CategoryDialogNoPauseProps, false);
      mState = 87;
      break;
   case 87:
      mFadeout->resetWakeTime();
      mFadeout->mHold = false;
      mState = 88;
      break;
   case 88:
      if (mFadeout->mDone)
      {
         mFadeout->setVisible(false);
         mState = 89;
      }
      break;
   case 89:
      mIntroCamera->setPathPaused(false);
      mState = 90;
      break;
   // Both waits share this code: 90 ends the caller's path and steps to 91, 92 ends the flight to
   // the shape and steps to 93. The increment relies on these numbers staying next to each other.
   case 90:
   case 92:
      if (mIntroCamera->hasReachedEndOfPath())
         mState++;
      break;
   case 91:
      // The second flight starts from wherever the camera now is, so there is no jump between the
      // two paths. If the shape has been deleted no new path is set, and 92 tests the path that
      // has already ended.
      if (mBlockShape)
         cameraFlight(mIntroCamera->getTransform(), mBlockShape->getTransform(), 2000, false);
      mState = 92;
      break;
   case 93:
      Con::executef(1, "setNormalGameplayCamera");
      Con::executef(1, "TestToTurnOnTutorial");
      Con::executef(1, "DoneLevelIntro");
      hideCursor(false);
      mState = 0;
      break;
   }
}
