// GameBase: the base of every game object the simulation ticks, and
// GameBaseData, the shared, script-defined, transmitted description of its
// kind.
//
// Concepts:
// - A game object belongs to one process list (the server's or, for a
//   ghost, the client's) that ticks it every 32 ms (game/processList.h); it
//   may have to be ticked after another object (processAfter).
// - It is bound to a data block: a server object without one, or whose data
//   block onNewDataBlock refuses, fails to register.
// - Ghosted state common to all game objects, as update mask bits: 0x2
//   scale, 0x4 hidden, 0x8 data block (id - 3 in 12 bits), 0x40 contexts;
//   0x10 (inspector edits) and 0x20 (controlling client) are set here for
//   the derived classes to send.
// - Up to four interaction contexts (ContextDatablock references).
// - The default ghost priority weighs the view direction, the distance, the
//   velocity across the view, the packets skipped and the object's kind.
//
// Rules: main thread only.
#pragma once

#include "console/consoleTypes.h"
#include "game/contextList.h"
#include "sim/sceneObject.h"
#include "sim/simDataBlock.h"

class GameBase;
class GameConnection;
struct Move;

/// A place in a circular, doubly linked process list; a list's anchor has
/// no object. A link on no list is a ring of itself.
struct ProcessLink
{
   ProcessLink* next = this;
   ProcessLink* prev = this;
   GameBase* object = nullptr;

   ProcessLink() = default;
   ProcessLink(const ProcessLink&) = delete;
   ProcessLink& operator=(const ProcessLink&) = delete;
   ~ProcessLink() { unlink(); }
   bool empty() const { return next == this; }
   void unlink();
   /// Right in front of link (before an anchor: at the end of its list).
   void linkBefore(ProcessLink* link);
   void linkAfter(ProcessLink* link);
   /// Splices this link's ring, starting with it, in front of anchor.
   void join(ProcessLink* anchor);
};

class GameBaseData : public SimDataBlock
{
   typedef SimDataBlock Parent;

public:
   bool onAdd() override;
   void unpackData(BitStream* stream) override;
   bool preload(bool server, char* errorBuffer, U32 bufferSize) override;

   static void initPersistFields();
   DECLARE_CONOBJECT(GameBaseData);

   StringTableEntry mCategory;
   StringTableEntry mClassName;
   /// Read from the network and not yet preloaded.
   bool mPacked = false;

   GameBaseData();
};

class GameBase : public SceneObject
{
   typedef SceneObject Parent;
   friend class ProcessList;

public:
   enum GameBaseMasks : U32
   {
      DataBlockMask = 0x8,
      ExtendedInfoMask = 0x10,
      ControlMask = 0x20,
      ContextMask = 0x40,
      NextFreeMask = 0x80,
   };

   static constexpr U32 GameBaseObjectType = 0x400;
   static constexpr U32 PlayerObjectType = 0x4000;
   static constexpr U32 ItemObjectType = 0x8000;
   static constexpr U32 ProjectileObjectType = 0x40000;
   static constexpr U32 GameBaseCategoryBit = 0x20000;
   /// Data-block ids travel as id - 3 in this many bits.
   static constexpr U32 DataBlockIdBits = 12;

   GameBase();
   ~GameBase() override;

   bool onAdd() override;
   void onRemove() override;
   void onStaticModified(const char* slotName) override;
   void inspectPostApply() override;
   F32 getUpdatePriority(CameraScopeQuery* query, U32 updateMask, S32 updateSkips) override;
   U32 packUpdate(NetConnection* connection, U32 mask, BitStream* stream) override;
   void unpackUpdate(NetConnection* connection, BitStream* stream) override;

   // ---- what game objects add ----
   /// Stores the data block; false for none, else mask bit 0x8.
   virtual bool onNewDataBlock(GameBaseData* dataBlock);
   /// One 32 ms tick; move is the controlling client's input, or none.
   virtual void processTick(const Move* move);
   /// delta: the fraction of a tick the shown state lies before the latest tick.
   virtual void interpolateTick(F32 delta);
   /// The frame's elapsed seconds.
   virtual void advanceTime(F32 dt);
   virtual void preprocessMove(Move* move) {}
   /// The control object's full state for its controlling client.
   virtual void writePacketData(GameConnection* connection, BitStream* stream) {}
   virtual void readPacketData(GameConnection* connection, BitStream* stream) {}
   virtual U32 getPacketDataChecksum(GameConnection* connection) { return 0; }
   virtual void setControllingClient(GameConnection* connection);

   bool hasContexts() { return true; }
   ContextList* getContextList() { return &mContexts; }

   /// Registered objects: onNewDataBlock when it differs; before: only stored.
   bool setDataBlock(GameBaseData* dataBlock);
   GameBaseData* getDataBlock() const { return mDataBlock; }
   GameConnection* getControllingClient() const { return mControllingClient; }
   /// Ticked after object (which then no longer waits for this one).
   void processAfter(GameBase* object);
   void clearProcessAfter();
   GameBase* getProcessAfter() const { return mAfterObject; }
   bool isProcessTickEnabled() const { return mProcessTickEnabled; }
   void setProcessTicks(bool on) { mProcessTickEnabled = on; }
   F32 getLastDelta() const { return mLastDelta; }
   F32 getLastAdvanceDelta() const { return mLastAdvanceDelta; }

   // Script callbacks on server objects (called by the derived classes).
   void scriptOnAdd();
   void scriptOnNewDataBlock();
   void scriptOnRemove();

   ProcessLink& getProcessLink() { return mProcessLink; }

   static void initPersistFields();
   DECLARE_CONOBJECT(GameBase);

   StringTableEntry mNameTag;

protected:
   GameBaseData* mDataBlock = nullptr;
   U32 mProcessTag = 0;
   ProcessLink mProcessLink;
   SimObjectPtr<GameBase> mAfterObject;
   GameConnection* mControllingClient = nullptr;
   bool mProcessTickEnabled = true;
   F32 mLastDelta = 0;
   F32 mLastAdvanceDelta = 0;
   ContextList mContexts;
};

DefineConsoleType(TypeGameBaseDataPtr)

/// The shared body of the data-block pointer field types (TypeGameBaseDataPtr
/// and those of the game's data-block classes).
namespace DataBlockField
{
/// The block's name, else its id as text; "" for none.
const char* getText(SimObject* block);
/// The object argv[0] names; none for "". False (after the console message)
/// for more than one argument.
bool lookUp(S32 argc, const char** argv, SimObject*& found);
/// "Object '%s' is not a member of the '%s' data block class".
void reportNotMember(const char* name, const char* className);

/// Stores into slot the block argv[0] names when it is a T; "" stores none;
/// a name of anything else prints reportNotMember and stores none.
template <class T> void set(void* slot, S32 argc, const char** argv, const char* className)
{
   SimObject* found = nullptr;
   if (!lookUp(argc, argv, found))
      return;
   T* block = dynamic_cast<T*>(found);
   if (argv[0][0] && !block)
      reportNotMember(argv[0], className);
   *static_cast<T**>(slot) = block;
}
} // namespace DataBlockField
