// The game connection's move queue: building moves from the "mv*"
// variables, the client's list of unacknowledged moves, the server's list
// within its move credit, and the moves of each packet.
#include "core/bitStream.h"
#include "game/gameConnection.h"

// When the queue is over its limit this returns false before touching the input state, so turns
// and trigger changes carry over into the next move built.
bool GameConnection::getNextMove(Move& move)
{
   if (mMoveList.size() > MaxMoveQueueSize)
      return false;
   move = NullMove;
   move.y = MoveManager::mForwardAction - MoveManager::mBackwardAction;
   move.x = MoveManager::mRightAction - MoveManager::mLeftAction;
   move.z = MoveManager::mUpAction - MoveManager::mDownAction;
   move.yaw = MoveManager::mYawLeftSpeed - MoveManager::mYawRightSpeed + MoveManager::mYaw;
   move.pitch = MoveManager::mPitchUpSpeed - MoveManager::mPitchDownSpeed + MoveManager::mPitch;
   move.roll = MoveManager::mRollRightSpeed - MoveManager::mRollLeftSpeed + MoveManager::mRoll;
   // Turn amounts add up between moves and are spent by this one; the speeds stay and count again
   // in the next move.
   MoveManager::mYaw = MoveManager::mPitch = MoveManager::mRoll = 0;
   move.freeLook = MoveManager::mFreeLook;
   for (U32 i = 0; i < Move::TriggerCount; i++)
   {
      const U32 count = MoveManager::mTriggerCount[i];
      // Counts going from 2 to 4 give true, a whole press in between; 3 to 4 gives false, the end
      // of a press the previous move already reported.
      const U32 last = mLastTriggerCount[i];
      // Odd: held down. Even and changed from an even count: pressed and
      // released between two moves, which still counts once.
      move.trigger[i] = (count & 1) || ((last & 1) == 0 && count != last);
      mLastTriggerCount[i] = count;
   }
   move.clamp();
   return true;
}

void GameConnection::collectMove(U32)
{
   if (isPlayingBack())
      return;
   Move move;
   if (!getNextMove(move))
      return;
   pushMove(move);
   // Records the queued copy, not the local move, because pushMove gave only the copy its id.
   recordBlock(BlockTypeMove, sizeof(Move), &mMoveList.back());
}

void GameConnection::pushMove(const Move& move)
{
   Move copy = move;
   // Keeps ids in step with positions: with mFirstMoveIndex 100 and three moves queued, the new
   // one is 103.
   copy.id = mFirstMoveIndex + U32(mMoveList.size());
   copy.sendCount = 0;
   mMoveList.push_back(copy);
}

void GameConnection::getMoveList(Move** moves, U32* count)
{
   if (isConnectionToServer())
   {
      // Passes over moves already run but kept for resending: mFirstMoveIndex 100, mLastClientMove
      // 103 and five moves give two, from position 3.
      const U32 first = mLastClientMove - mFirstMoveIndex;
      const U32 size = U32(mMoveList.size());
      *count = first < size ? size - first : 0;
      *moves = *count ? &mMoveList[first] : nullptr;
      return;
   }
   const U32 used = std::min(U32(mMoveList.size()), mMoveCredit);
   mMoveCredit -= used;
   // Moves beyond the credit are dropped.
   mMoveList.resize(used);
   *count = used;
   *moves = used ? mMoveList.data() : nullptr;
}

void GameConnection::clearMoves(U32 count)
{
   if (isConnectionToServer())
   {
      // The client only advances its marker; the moves stay queued for moveWritePacket until
      // moveAcknowledged erases them.
      mLastClientMove += count;
      return;
   }
   count = std::min(count, U32(mMoveList.size()));
   mMoveList.erase(mMoveList.begin(), mMoveList.begin() + count);
}

bool GameConnection::areMovesPending()
{
   if (isConnectionToServer())
      return mMoveList.size() + mFirstMoveIndex != mLastClientMove;
   return !mMoveList.empty();
}

bool GameConnection::isBacklogged()
{
   return mLastClientMove - mFirstMoveIndex == mMoveList.size() && mMoveList.size() >= MaxMoveCount;
}

void GameConnection::addMoveCredit(U32 ticks)
{
   mMoveCredit = std::min(mMoveCredit + ticks, MaxMoveCount);
   if (mControlObject.isNull())
      mMoveList.clear();
}

void GameConnection::moveWritePacket(BitStream* stream)
{
   const U32 size = U32(mMoveList.size());
   U32 offset = 0;
   while (offset < size && mMoveList[offset].sendCount >= MaxMoveSends)
      offset++;
   // Every move sent 4 times: the newest goes again.
   if (offset == size && size)
      offset = size - 1;
   // The start index lets the reader tell gaps from repeats. Position 0 stands for mLastMoveAck,
   // which moveAcknowledged keeps equal to mFirstMoveIndex.
   stream->write(mLastMoveAck + offset);
   const U32 count = std::min(size - offset, MaxMoveCount);
   stream->writeInt(S32(count), MoveCountBits);
   for (U32 i = offset; i < offset + count; i++)
   {
      mMoveList[i].sendCount++;
      mMoveList[i].pack(stream);
   }
}

void GameConnection::moveReadPacket(BitStream* stream)
{
   U32 start = 0;
   stream->read(&start);
   U32 count = U32(stream->readInt(MoveCountBits));
   // The signed difference copes with index wrap-around. With mLastMoveAck 105, start 103 and
   // count 4, two repeats are unpacked just to advance the stream, and 105 and 106 are queued. A
   // negative result means moves were lost, and counting resumes at start.
   const S32 skip = S32(mLastMoveAck - start);
   if (skip < 0)
      mLastMoveAck = start;
   else
   {
      const U32 skipped = std::min(U32(skip), count);
      Move ignored;
      for (U32 i = 0; i < skipped; i++)
         ignored.unpack(stream);
      count -= skipped;
      start += skipped;
   }
   for (U32 i = 0; i < count && !stream->getErrorFlag(); i++)
   {
      Move move;
      move.unpack(stream);
      move.id = start + i;
      move.sendCount = 0;
      mMoveList.push_back(move);
   }
   mLastMoveAck += count;
}

void GameConnection::moveAcknowledged(U32 ack)
{
   if (S32(ack - mFirstMoveIndex) < 0)
      ack = mFirstMoveIndex;
   // An acknowledgement past the moves made cannot be right; it takes them all.
   if (ack - mFirstMoveIndex > mMoveList.size())
      ack = mFirstMoveIndex + U32(mMoveList.size());
   mLastMoveAck = ack;
   // mLastClientMove must not fall behind the front of the list, or the unsigned subtraction in
   // getMoveList would wrap and hide the queued moves.
   if (S32(mLastClientMove - ack) < 0)
      mLastClientMove = ack;
   const U32 used = ack - mFirstMoveIndex;
   mMoveList.erase(mMoveList.begin(), mMoveList.begin() + used);
   mFirstMoveIndex = ack;
}
