// GameConnection: the game's connection class. It carries the connect
// request (game string, protocol 12, join password, script arguments),
// tells scripts about every stage of the connection, binds a client to the
// object it controls and to its camera, sends the control object's state
// and the player's moves in a game data section at the start of every
// packet, transmits data blocks, and records and replays demos.
//
// Concepts:
// - Packet body: the game data section, then events, then ghosts. The
//   server end writes the move acknowledgement, the screen effects and the
//   control object's state (full when the client's checksum differs, else
//   its position); the client end writes its control object's checksum and
//   its moves.
// - Moves (game/moveManager.h): the client makes one per tick and sends it
//   in up to 4 packets until the server acknowledges it; the server applies
//   at most one per tick that has passed (the move credit, capped at 30).
// - Data blocks go out 16 at a time in flight, each delivery releasing the
//   next (gameConnectionEvents.cpp); the client preloads them in order.
// - Demos (gameConnectionDemo.cpp): a start block with the client's whole
//   state, then blocks of received packets, sent packets and moves.
//
// Rules: main thread only. Connect arguments and the peer address reach the
// scripts as data (callback arguments), never as script text; the join
// password is never printed.
#pragma once

#include <string>
#include <vector>

#include "game/moveManager.h"
#include "game/shapeBase.h"
#include "net/netConnection.h"
#include "sim/simDataBlock.h"

class FileStream;
class GameBase;
class ShapeBase;
class SimDataBlock;

class GameConnection : public NetConnection
{
   typedef NetConnection Parent;

public:
   static constexpr const char* GameString = "KVO MELKANE";
   static constexpr U32 CurrentProtocolVersion = 12;
   static constexpr U32 MinRequiredProtocolVersion = 12;
   static constexpr U32 MaxConnectArgs = 16;
   static constexpr U32 DisconnectReasonSize = 256;
   /// While recording, the control object's full state is asked for this often.
   static constexpr U32 ControlRequestTimeMs = 5000;
   static constexpr U32 MaxMoveCount = 30;
   static constexpr U32 MaxMoveQueueSize = 45;
   static constexpr U32 MaxMoveSends = 4;
   static constexpr U32 MoveCountBits = 5;
   static constexpr U32 DataBlockQueueCount = 16;
   /// Connection messages of the data-block transmission.
   enum GameMessage : U32
   {
      DataBlocksDone = NetConnection::FileDownloadSizeMessage + 1,
      DataBlocksDownloadDone,
   };
   /// Demo block types.
   enum DemoBlock : U32
   {
      BlockTypePacket = 0,
      BlockTypeSendPacket = 1,
      BlockTypeMove = 2,
   };
   static constexpr U32 MaxDemoBlockSize = 4096;
   static constexpr U32 MaxDemoBlockTypes = 16;

   GameConnection();
   ~GameConnection() override;

   // ---- the connection's life ----
   void onTimedOut() override;
   void onConnectAttemptTimedOut() override;
   void onDisconnected(const char* reason) override;
   void onRejected(const char* reason) override;
   void onEstablished(bool isInitiator) override;
   void onAcceptFailed(const char* reason) override;
   void onPacketError(const char* errorText) override;
   void writeConnectRequest(BitStream* stream) override;
   bool readConnectRequest(BitStream* stream, const char** errorText) override;
   void writeConnectAccept(BitStream* stream) override;
   bool readConnectAccept(BitStream* stream, const char** errorText) override;
   void onRemove() override;

   void setJoinPassword(const char* password) { mJoinPassword = password ? password : ""; }
   /// At most 16 are kept.
   void setConnectArgs(U32 argc, const char** argv);
   U32 getProtocolVersion() const { return mProtocolVersion; }
   const char* getDisconnectReason() const { return mDisconnectReason; }
   void setDisconnectReason(const char* reason);

   // ---- the packet body ----
   void readPacketBody(BitStream* stream) override;
   void writePacketBody(BitStream* stream, SentPacketNote* note) override;
   void packetReceived(SentPacketNote* note) override;
   void handleConnectionMessage(U32 message, U32 sequence, U32 ghostCount) override;
   void fileDownloadSegmentComplete() override;
   void writeDemoStartBlock(ResizeBitStream* stream);
   bool readDemoStartBlock(BitStream* stream);
   /// One data block of a demo start block, in the data-block event's layout.
   void writeDataBlockForDemo(BitStream* stream, SimDataBlock* dataBlock);
   bool readDataBlockForDemo(BitStream* stream);

   // ---- control and camera ----
   void setControlObject(ShapeBase* object);
   ShapeBase* getControlObject() const { return mControlObject; }
   void setCameraObject(ShapeBase* object);
   /// The camera object, else the control object.
   ShapeBase* getCameraObject() const;
   bool getControlCameraTransform(F32 dt, Matrix4F* matrix);
   bool getControlCameraFov(F32* fov);
   bool isValidControlCameraFov(F32 fov);
   bool setControlCameraFov(F32 fov);
   bool getControlCameraVelocity(Point3F* velocity);
   bool isFirstPerson() const { return false; }
   bool isAIControlled() const { return mAIControlled; }

   // ---- screen effects and lag (client end) ----
   void setBlackOut(bool fadeToBlack, S32 timeMs);
   F32 getBlackOut();
   F32 getDamageFlash() const { return mDamageFlash; }
   F32 getWhiteOut() const { return mWhiteOut; }
   /// Once per frame: the lag icon follows the time since the last packet.
   void detectLag();
   static void setLagThreshold(U32 ms) { smLagThresholdMs = ms; }

   // ---- moves (gameConnectionMoves.cpp) ----
   /// Client: fills move from the "mv*" variables; false while 45 wait.
   bool getNextMove(Move& move);
   /// Client: one move for this tick (recorded while a demo records).
   void collectMove(U32 tickTime);
   void pushMove(const Move& move);
   /// The moves to apply now (client: not yet applied; server: within the credit).
   virtual void getMoveList(Move** moves, U32* count);
   virtual void clearMoves(U32 count);
   virtual bool areMovesPending();
   /// Client: every move applied and 30 of them unacknowledged.
   bool isBacklogged();
   /// Server: the ticks' worth of moves the control object may use (at most 30).
   void addMoveCredit(U32 ticks);
   void moveWritePacket(BitStream* stream);
   void moveReadPacket(BitStream* stream);
   /// Client: the server's acknowledgement of moves used.
   void moveAcknowledged(U32 ack);
   U32 getMoveCount() const { return U32(mMoveList.size()); }
   U32 getMoveCredit() const { return mMoveCredit; }
   U32 getLastMoveAck() const { return mLastMoveAck; }
   U32 getFirstMoveIndex() const { return mFirstMoveIndex; }
   U32 getLastClientMove() const { return mLastClientMove; }

   // ---- data blocks (gameConnectionEvents.cpp) ----
   /// Server: sends the data blocks the client lacks, 16 in flight.
   void transmitDataBlocks(U32 sequence);
   /// Client: queues a received data block for preloading in order.
   void preloadDataBlock(SimDataBlock* dataBlock);
   void loadNextDataBlock(bool hadNewFiles);
   U32 getDataBlockSequence() const { return mDataBlockSequence; }
   S32 getDataBlockModifiedKey() const { return mDataBlockModifiedKey; }
   void setDataBlockModifiedKey(S32 key) { mDataBlockModifiedKey = key; }
   S32 getMaxDataBlockModifiedKey() const { return mMaxDataBlockModifiedKey; }
   void setMaxDataBlockModifiedKey(S32 key) { mMaxDataBlockModifiedKey = key; }
   void setMissionCRC(S32 crc) { mMissionCRC = crc; }
   S32 getMissionCRC() const { return mMissionCRC; }

   // ---- demos (gameConnectionDemo.cpp) ----
   bool startDemoRecord(const char* fileName);
   void stopRecording();
   bool replayDemoRecord(const char* fileName);
   /// Plays the next block; false (the connection deleted) at the end.
   /// movePlayed tells whether it was a move.
   bool processNextBlock(bool* movePlayed);
   void recordBlock(U32 type, U32 size, const void* data);
   bool isRecording() const { return mDemoWriteStream != nullptr; }
   bool isPlayingBack() const { return mDemoReadStream != nullptr; }
   void receivePacket(BitStream* stream) override;

   static void consoleInit();
   DECLARE_CONOBJECT(GameConnection);

protected:
   /// Scripts' "isAIControlled": set by connections that scripts drive (AIConnection).
   void setAIControlled(bool aiControlled) { mAIControlled = aiControlled; }
   void handleDemoBlock(U32 type, U32 size, const void* data);
   /// Posts the script call "demoPlaybackComplete".
   virtual void demoPlaybackComplete();

private:
   /// Gives object to this connection as control (or camera) object.
   void takeObject(ShapeBase* object);
   void releaseObject(ShapeBase* object);
   void readGameData(BitStream* stream);
   void writeGameData(BitStream* stream);
   /// The top of the mount chain of the camera (else control) object.
   ShapeBase* getControlCameraObject() const;
   void writeServerGameData(BitStream* stream);
   void readServerGameData(BitStream* stream);

   SimObjectPtr<ShapeBase> mControlObject;
   SimObjectPtr<ShapeBase> mCameraObject;
   U32 mDataBlockSequence = 0;
   char mDisconnectReason[DisconnectReasonSize] = {};
   S32 mMissionCRC = -1;
   U32 mLastControlRequestTime = 0;
   S32 mDataBlockModifiedKey = 0;
   S32 mMaxDataBlockModifiedKey = 0;
   std::vector<std::string> mConnectArgv;
   std::string mJoinPassword;
   U32 mProtocolVersion = CurrentProtocolVersion;
   U32 mLastMoveAck = 0;
   U32 mLastClientMove = 0;
   U32 mFirstMoveIndex = 0;
   U32 mMoveCredit = MaxMoveCount;
   U32 mLastControlObjectChecksum = 0;
   /// A null block with end set marks the end of a transmission; a block
   /// deleted while it waits is skipped.
   struct LoadEntry
   {
      SimObjectPtr<SimDataBlock> block;
      bool end = false;
   };
   std::vector<LoadEntry> mDataBlockLoadList;
   std::vector<Move> mMoveList;
   bool mAIControlled = false;
   U32 mLastPacketTime = 0;
   bool mLagging = false;
   F32 mDamageFlash = 0;
   F32 mWhiteOut = 0;
   F32 mBlackOut = 0;
   S32 mBlackOutTimeMs = 0;
   U32 mBlackOutStartTime = 0;
   bool mFadeToBlack = false;
   U32 mLastTriggerCount[Move::TriggerCount] = {};

   FileStream* mDemoWriteStream = nullptr;
   FileStream* mDemoReadStream = nullptr;
   U32 mDemoNextBlockType = 0;
   U32 mDemoNextBlockSize = 0;

   static U32 smLagThresholdMs;
};
