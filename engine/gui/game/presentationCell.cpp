// The presentation manager's pieces that move the party and the camera:
// the cell transition (states 3-13), the conversation camera (129) and the
// walk into dialogue positions.
#include <cmath>

#include "console/console.h"
#include "game/aiNavigator.h"
#include "game/camera.h"
#include "game/combat/party.h"
#include "game/followCamera.h"
#include "game/gameConnection.h"
#include "game/player.h"
#include "game/simPath.h"
#include "gui/containers/guiPanelCtrl.h"
#include "gui/controls/guiBitmapCtrl.h"
#include "gui/game/guiPresentationManager.h"
#include "gui/game/guiSlideInCtrl.h"
#include "math/mQuat.h"
#include "sim/simBase.h"

namespace
{
// Null when there is no local connection or it is of another class, so callers test the result
// before use.
GameConnection* localClientConnection()
{
   return dynamic_cast<GameConnection*>(NetConnection::getLocalClientConnection());
}

/// The slide edges (screenshot, play screen) of a direction word.
struct CellDirection
{
   const char* word;
   S32 screenShotFrom;
   S32 playFrom;
};
const CellDirection CellDirections[] = {
   {"up", GuiSlideInCtrl::FromBottom, GuiSlideInCtrl::FromTop},
   {"down", GuiSlideInCtrl::FromTop, GuiSlideInCtrl::FromBottom},
   {"left", GuiSlideInCtrl::FromRight, GuiSlideInCtrl::FromLeft},
};
// Kept out of the table because it is also the answer for a word the table lacks.
const CellDirection CellRight = {"right", GuiSlideInCtrl::FromLeft, GuiSlideInCtrl::FromRight};

// Compares without regard to case; an empty or unknown word slides as "right".
const CellDirection& cellDirection(const std::string& word)
{
   for (const CellDirection& direction : CellDirections)
      if (!dStrcasecmp(word.c_str(), direction.word))
         return direction;
   return CellRight;
}

/// Stops a placed character and settles its navigation and fall rescue at where it stands.
void settleAt(Player* player, const Matrix4F& transform)
{
   player->setTransform(transform);
   player->stopMoving();
   // The navigator and the fall rescue take the same new position, so neither still refers to the
   // place the character has left.
   const Point3F position = transform.getPosition();
   if (AINavigator* navigator = player->getNavigator())
      navigator->reset(&position);
   player->setFallResetPosition(position);
}
} // namespace

Point3F GuiPresentationManager::formationOffset(U32 index, U32 count)
{
   // Two members stand 120 degrees either side behind the leader; a larger
   // party spreads over the same 3-unit ring.
   const F32 angle = F32(index) * 2.0f * F32(M_PI) / F32(count > 3 ? count : 3);
   // The offset is in the leader's own space. In a party of 3, index 1 stands at 120 degrees,
   // about (-2.6, -1.5, 0), and index 2 at 240 degrees, about (2.6, -1.5, 0). Index 0 would come
   // out at (0, 3, 0), so the caller starts at 1.
   return {-3.0f * std::sin(angle), 3.0f * std::cos(angle), 0};
}

// Only records the request and enters the first state; advanceCell does the moving. A call made
// when a later machine or this one is running, or when a control is absent, changes none of the
// stored values but still runs the script call at the end.
void GuiPresentationManager::triggerCellTransition(const char* placement, const char* direction, const char* sound)
{
   if (mState < PresentationState::CellFirst &&
       checkNeeds("the cell transition", {{"RegularBorderGui", bool(mRegularBorder)},
                                          {"ScreenShotGui", bool(mScreenShot)},
                                          {"ScreenShotGuiSlider", bool(mScreenShotSlider)},
                                          {"PlayGuiSlider", bool(mPlaySlider)}}))
   {
      // The text holds a position, a rotation axis and an angle, in that order. Numbers absent
      // from its end stay 0.
      F32 v[7] = {};
      dSscanf(placement, "%f %f %f %f %f %f %f", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6]);
      AngleAxisF rotation;
      rotation.axis = {v[3], v[4], v[5]};
      rotation.angle = v[6];
      // An axis of almost no length cannot be normalised by the division below, so the default
      // matrix stands in and only the position counts.
      if (rotation.axis.len() < 1e-19f)
         mCellDestination = Matrix4F();
      else
      {
         rotation.axis = rotation.axis * (1.0f / rotation.axis.len());
         rotation.toMatrix(mCellDestination);
      }
      mCellDestination.setPosition({v[0], v[1], v[2]});
      // Cut to seven characters; the longest direction word has five.
      mCellDirection = std::string(direction).substr(0, 7);
      mCellSound = sound;
      hideCursor(true);
      mCurrentBorder = mRegularBorder;
      showCurrentBorder();
      mState = PresentationState::CellFirst;
   }
   Con::executef(1, "MakeSureItemPresentationIsGone");
}

// Runs one state per call: a state set here is acted on at the next call, which is what spaces the
// steps out over frames.
void GuiPresentationManager::advanceCell(F32 dt)
{
   // Tested on every call, since the transition spans many frames and the states below use these
   // controls without a test of their own.
   if (!mScreenShot || !mScreenShotSlider || !mPlaySlider)
   {
      Con::errorf("PresentationManager: the cell transition lost its controls");
      reset();
      return;
   }
   // True once the summed time reaches mStepWait, and then clears the sum for the next wait. If
   // mStepWait were 0.5, steps of 0.2 would pass on the third call.
   auto waitStep = [&] {
      mCellElapsed += dt;
      if (mCellElapsed < mStepWait)
         return false;
      mCellElapsed = 0;
      return true;
   };
   switch (mState)
   {
   case 3:
      if (mCurrentBorder)
         mCurrentBorder->setVisible(true);
      mBorderTimer = 0;
      growBorder(0);
      // The simulation is held here and again in state 9, and released in states 7 and 13, so the
      // wait of state 8 runs with it released and the newly placed characters can settle.
      holdSimulation(true);
      mCellElapsed = 0;
      mState = 4;
      break;
   case 4:
      // Does nothing but let one call pass between showing the border and taking the screenshot.
      mState = 5;
      break;
   case 5:
   {
      // The picture must be taken before anything moves: it shows the old place, and state 9
      // slides it away while the new place slides in.
      mScreenShot->takeScreenShot();
      const CellDirection& direction = cellDirection(mCellDirection);
      mScreenShotSlider->setSlideFrom(direction.screenShotFrom);
      mPlaySlider->setSlideFrom(direction.playFrom);
      mScreenShotSlider->slideIn(0);
      mScreenShot->setVisible(true);
      mState = 6;
      break;
   }
   case 6:
      // A slide time of 0 takes the play screen away at once, before state 7 moves the party.
      mPlaySlider->slideOut(0);
      mState = 7;
      break;
   case 7:
   {
      Player* leader = nullptr;
      if (Sim::findObject("orvin", leader))
         settleAt(leader, mCellDestination);
      if (mParty)
      {
         const U32 count = mParty->getCount();
         // Starts at 1 because the leader was placed above, by name.
         for (U32 i = 1; i < count; i++)
            if (Player* member = mParty->getMember(i))
            {
               // The copy keeps the destination's rotation, so members face as the leader does.
               // mulPoint turns the formation offset into a world position before it replaces the
               // copied one.
               Matrix4F placed = mCellDestination;
               placed.setPosition(mCellDestination.mulPoint(formationOffset(i, count)));
               settleAt(member, placed);
            }
      }
      holdSimulation(false);
      mState = 8;
      break;
   }
   case 8:
   case 11:
      // One case serves both waits: 8 leads on to 9, and 11 to 12.
      if (waitStep())
         mState++;
      break;
   case 9:
      holdSimulation(true);
      if (!mCellSound.empty())
         gFMODManager.playEvent(mCellSound.c_str());
      mScreenShotSlider->slideOut(mSlideTime);
      mPlaySlider->slideIn(mSlideTime);
      mState = 10;
      break;
   case 10:
      // The border may not shrink until the play screen has arrived, so this state is held for as
      // long as the slide lasts.
      if (!mPlaySlider->isSliding())
      {
         mCellElapsed = 0;
         mState = 11;
      }
      break;
   case 12:
      if (shrinkBorder(dt))
         mState = 13;
      break;
   case 13:
      holdSimulation(false);
      hideCursor(false);
      // The state returns to 0 only after the script call, so the machine still counts as busy
      // while that script runs.
      Con::executef(1, "DoneCellTransition");
      mState = 0;
      break;
   }
}

// ---- the conversation camera ---------------------------------------------------------------

void GuiPresentationManager::setConversationCamera(SceneObject* marker)
{
   // Flies the view from the present camera to the marker. Everything is checked first, so a
   // refusal leaves the connection on its old camera.
   GameConnection* connection = localClientConnection();
   ShapeBase* camera = connection ? connection->getCameraObject() : nullptr;
   if (!checkNeeds("the conversation camera", {{"the marker", marker != nullptr},
                                                {"a camera object", camera != nullptr},
                                                {"levelIntroCam", bool(mIntroCamera)},
                                                {"levelStartInterpolationPath", mPath && mPathStart && mPathEnd}}))
      return;
   const Matrix4F from = camera->getTransform();
   cameraFlight(from, marker->getTransform(), 2000, false);
   mIntroCamera->snapToPathPosition();
   // The intro camera is put at the old camera's transform before the connection switches to it,
   // or the view would jump at the start of the flight.
   mIntroCamera->setTransform(from);
   connection->setCameraObject(mIntroCamera);
}

bool GuiPresentationManager::conversationCamInPosition() const
{
   // No intro camera counts as arrived, so a script waiting for the flight is not kept waiting.
   return !mIntroCamera || mIntroCamera->hasReachedEndOfPath();
}

void GuiPresentationManager::conversationDoneRestoreCamera()
{
   if (!dStrcmp(Con::getVariable("dialogEditor"), "1"))
      return;
   GameConnection* connection = localClientConnection();
   FollowCamera* follow = nullptr;
   if (!connection || !Sim::findObject(connection->getDataField(StringTable::insert("Camera"), nullptr), follow))
      return;
   // Brought up to date first because its transform is the end point of the flight back.
   follow->updateFollow();
   // Without the intro camera in use there is nothing to fly back from, and the update above is
   // all that happens.
   if (!mIntroCamera || connection->getCameraObject() != mIntroCamera || !mPath || !mPathStart || !mPathEnd)
      return;
   cameraFlight(mIntroCamera->getTransform(), follow->getTransform(), 1000, false);
   mState = PresentationState::ConversationReturn;
   hideCursor(true);
}

// ---- dialogue positions --------------------------------------------------------------------

namespace
{
F32 distanceSquared(const Point3F& a, const Point3F& b) { return (a - b).lenSquared(); }

/// Players p0, p1 onto markers m0, m1 (indexes into the arrays): the player
/// with the larger sum of squared distances chooses the nearer marker first.
void chooseTwo(const Point3F* players, const Point3F* markers, U32 p0, U32 p1, U32 m0, U32 m1, U32* chosen)
{
   // Players at x 0 and 10 with markers at 0 and 4 have sums 16 and 136. The second player chooses
   // first and takes the marker at 4, since 36 is below 100, and the first player gets the one at
   // 0.
   const F32 s0 = distanceSquared(players[p0], markers[m0]) + distanceSquared(players[p0], markers[m1]);
   const F32 s1 = distanceSquared(players[p1], markers[m0]) + distanceSquared(players[p1], markers[m1]);
   const U32 first = s0 > s1 ? p0 : p1;
   const U32 other = first == p0 ? p1 : p0;
   const bool takesFirst = distanceSquared(players[first], markers[m0]) < distanceSquared(players[first], markers[m1]);
   chosen[first] = takesFirst ? m0 : m1;
   chosen[other] = takesFirst ? m1 : m0;
}
} // namespace

void GuiPresentationManager::chooseDialogMarkers(const Point3F* players, const Point3F* markers, U32 count,
                                                 U32* chosen)
{
   // chosen[i] receives the marker index of player i, and no marker is given twice. A count
   // outside 1 to 3 writes nothing.
   if (count == 1)
      chosen[0] = 0;
   else if (count == 2)
      chooseTwo(players, markers, 0, 1, 0, 1, chosen);
   else if (count == 3)
   {
      F32 sums[3] = {};
      for (U32 p = 0; p < 3; p++)
         for (U32 m = 0; m < 3; m++)
            sums[p] += distanceSquared(players[p], markers[m]);
      // With sums 10, 40 and 20, player 1 chooses first.
      const U32 first = sums[0] > sums[1] && sums[0] > sums[2] ? 0 : (sums[0] >= sums[1] || sums[2] >= sums[1]) ? 2 : 1;
      F32 d[3];
      for (U32 m = 0; m < 3; m++)
         d[m] = distanceSquared(players[first], markers[m]);
      // On equal distances the higher index wins: 1, 1 and 5 give marker 1.
      const U32 marker = d[0] < d[1] && d[0] < d[2] ? 0 : d[2] <= d[1] ? 2 : 1;
      chosen[first] = marker;
      // What is left over, in index order: if player 1 took marker 0, rest is {0, 2} and
      // restMarkers is {1, 2}, which is a case for chooseTwo.
      U32 rest[2], restMarkers[2], n = 0, k = 0;
      for (U32 i = 0; i < 3; i++)
      {
         if (i != first)
            rest[n++] = i;
         if (i != marker)
            restMarkers[k++] = i;
      }
      chooseTwo(players, markers, rest[0], rest[1], restMarkers[0], restMarkers[1], chosen);
   }
}

void GuiPresentationManager::moveCharactersIntoDialogPosition(Player* const* players, SceneObject* const* markers,
                                                              U32 count)
{
   // The local arrays hold three entries. Within that range each pointer passed in must be valid,
   // as the loops use them untested.
   if (count == 0 || count > 3)
      return;
   Point3F playerAt[3], markerAt[3];
   for (U32 i = 0; i < count; i++)
   {
      players[i]->disableAIFollowMode();
      markerAt[i] = markers[i]->getPosition();
      playerAt[i] = players[i]->getPosition();
      players[i]->setFallResetPosition(markerAt[i]);
   }
   U32 chosen[3] = {0, 1, 2};
   chooseDialogMarkers(playerAt, markerAt, count, chosen);
   for (U32 i = 0; i < count; i++)
   {
      SceneObject* marker = markers[chosen[i]];
      const F32 heading = marker->getZRotation();
      players[i]->setMoveDestination(marker->getPosition(), false, true);
      // A heading of 0 faces along +y, (0, 1, 0), and a quarter turn faces along +x, (1, 0, 0).
      players[i]->setDestinationFacing({std::sin(heading), std::cos(heading), 0});
   }
}
