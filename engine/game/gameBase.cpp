/*
 * Implements the base of networked game objects: a data block they share for settings, script
 * namespaces, a place in a tick list and the ghost updates sent to clients. The server side sets
 * mask bits when something changes, packUpdate writes the sections those bits select, and
 * unpackUpdate reads them back in the same order on the ghost. An object needs a data block before
 * onAdd, which puts it in the server or the client process list; onRemove takes it out again. The
 * console types and methods let scripts reach the data block and the context slots.
 */
#include "game/gameBase.h"

#include <cmath>

#include "console/console.h"
#include "console/consoleTypes.h"
#include "console/stringStack.h"
#include "core/bitStream.h"
#include "game/gameConnection.h"
#include "game/processList.h"
#include "math/mMathFn.h"
#include "platform/platform.h"
#include "sim/simBase.h"

IMPLEMENT_CO_DATABLOCK_V1(GameBaseData);
IMPLEMENT_CO_NETOBJECT_V1(GameBase);

namespace
{
constexpr U32 NameBufferSize = 128;
// Stands for an empty slot on the wire, so a cleared context reaches the client as well as a
// filled one.
constexpr U32 EmptyContextId = 0xFFFFFFFFu;

// The fixed weights of the ghost priority.
constexpr F32 FovWeight = 1.0f;
constexpr F32 DistanceWeight = 0.4f;
constexpr F32 VelocityWeight = 0.4f;
constexpr F32 SkipsWeight = 0.2f;
constexpr F32 InterestWeight = 0.2f;
constexpr F32 SkipStep = 0.5f;
constexpr F32 SmallestDistance = 0.001f;

Point3F cross(const Point3F& a, const Point3F& b)
{
   return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

F32 dot(const Point3F& a, const Point3F& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

} // namespace

// ---- the data-block pointer field types ----------------------------------------------------------------

const char* DataBlockField::getText(SimObject* block)
{
   if (!block)
      return "";
   if (block->getName())
      return block->getName();
   return Con::getReturnBufferf(NameBufferSize, "%d", S32(block->getId()));
}

// False means the argument count was wrong and the slot must stay as it is. True can still leave
// found null, either because the text was empty or because no object matched; callers test
// argv[0][0] to tell the two apart.
bool DataBlockField::lookUp(S32 argc, const char** argv, SimObject*& found)
{
   if (argc != 1)
   {
      Con::printf("Cannot set multiple args to a single pointer.");
      return false;
   }
   found = argv[0][0] ? Sim::findObject(argv[0]) : nullptr;
   return true;
}

void DataBlockField::reportNotMember(const char* name, const char* className)
{
   Con::printf("Object '%s' is not a member of the '%s' data block class", name, className);
}

ConsoleType(TypeGameBaseDataPtr, GameBaseData*, "GameBaseData")
ConsoleGetType(TypeGameBaseDataPtr) { return DataBlockField::getText(*static_cast<GameBaseData**>(dptr)); }
ConsoleSetType(TypeGameBaseDataPtr) { DataBlockField::set<GameBaseData>(dptr, argc, argv, "GameBaseData"); }

ConsoleType(TypeContextDatablockPtr, SimObject*, "ContextDatablock")
ConsoleGetType(TypeContextDatablockPtr) { return DataBlockField::getText(*static_cast<SimObject**>(dptr)); }
ConsoleSetType(TypeContextDatablockPtr)
{
   SimObject** slot = static_cast<SimObject**>(dptr);
   SimObject* found = nullptr;
   if (!DataBlockField::lookUp(argc, argv, found))
      return;
   // An object of another class becomes null here, so after the message below the slot is emptied
   // rather than left with its old value.
   found = dynamic_cast<ContextDatablock*>(found);
   if (argv[0][0] && !found)
      DataBlockField::reportNotMember(argv[0], "ContextDatablock");
   // Setting the same object again must stop here, so that its one registered reference stays in
   // place. Past this point the old block has to be unregistered while the slot still points to
   // it.
   if (*slot == found)
      return;
   // The slot is cleared when its data block is deleted.
   if (*slot)
      (*slot)->unregisterReference(slot);
   *slot = found;
   if (found)
      found->registerReference(slot);
}

// ---- GameBaseData ---------------------------------------------------------------------------------------

GameBaseData::GameBaseData() : mCategory(StringTable::EmptyString), mClassName(StringTable::EmptyString) {}

void GameBaseData::initPersistFields()
{
   Parent::initPersistFields();
   addField("category", TypeString, Offset(mCategory, GameBaseData));
   addField("className", TypeString, Offset(mClassName, GameBaseData));
}

bool GameBaseData::onAdd()
{
   if (!Parent::onAdd())
      return false;
   const char* classSpace = getClassName();
   if (getName() && getName()[0])
   {
      bool linked;
      // Namespaces are chained from general to specific. A block named Rifle with className Weapon
      // gets class, then Weapon, then Rifle; without a className, Rifle hangs directly below the
      // class. A className equal to the class name, ignoring case, is skipped because it would
      // link a namespace to itself.
      if (mClassName && mClassName[0] && dStrcasecmp(mClassName, classSpace) != 0)
         linked = Con::linkNamespaces(classSpace, mClassName) && Con::linkNamespaces(mClassName, getName());
      else
         linked = Con::linkNamespaces(classSpace, getName());
      if (linked)
         setNamespace(Con::lookupNamespace(getName()));
   }
   // Filled in only after the linking above, which needs to see whether a className was really
   // given.
   if (!mClassName || !mClassName[0])
      mClassName = StringTable::insert(classSpace);
   return true;
}

void GameBaseData::unpackData(BitStream* stream)
{
   Parent::unpackData(stream);
   mPacked = true;
}

bool GameBaseData::preload(bool server, char* errorBuffer, U32 bufferSize)
{
   if (!Parent::preload(server, errorBuffer, bufferSize))
      return false;
   // Cleared only once the parent has preloaded, so a block whose preload failed still counts as
   // packed.
   mPacked = false;
   return true;
}

// ---- GameBase: life ---------------------------------------------------------------------------------------

GameBase::GameBase() : mNameTag(StringTable::EmptyString)
{
   mNetFlags |= Ghostable;
   mTypeMask |= GameBaseObjectType;
   addCategoryBits(GameBaseCategoryBit);
   mProcessLink.object = this;
}

GameBase::~GameBase() { mProcessLink.unlink(); }

void GameBase::initPersistFields()
{
   Parent::initPersistFields();
   addGroup("Misc");
   addField("nameTag", TypeString, Offset(mNameTag, GameBase));
   addField("dataBlock", TypeGameBaseDataPtr, Offset(mDataBlock, GameBase));
   endGroup("Misc");
   addGroup("Context");
   addField("Contexts", TypeContextDatablockPtr, Offset(mContexts.mSlots, GameBase), ContextList::MaxContexts);
   endGroup("Context");
}

// Fails without a data block. A ghost goes straight to its list, since setDataBlock already runs
// onNewDataBlock for ghosts before they are added. A server object runs it here, and joins the
// list only if the block is accepted.
bool GameBase::onAdd()
{
   if (!Parent::onAdd() || !mDataBlock)
      return false;
   if (isGhost())
   {
      gClientProcessList.addObject(this);
      return true;
   }
   if (!onNewDataBlock(mDataBlock))
      return false;
   gServerProcessList.addObject(this);
   if (getName() && getName()[0])
   {
      Con::linkNamespaces(getClassName(), getName());
      setNamespace(Con::lookupNamespace(getName()));
   }
   return true;
}

void GameBase::onRemove()
{
   mProcessLink.unlink();
   Parent::onRemove();
}

// The pointer is stored before the test, so passing null drops the old block and returns false.
bool GameBase::onNewDataBlock(GameBaseData* dataBlock)
{
   mDataBlock = dataBlock;
   if (!mDataBlock)
      return false;
   setMaskBits(DataBlockMask);
   return true;
}

// Before a server object is registered, the block is only stored and even null is accepted; onAdd
// judges it later. Afterwards a changed block takes effect at once, and setting the current one
// again succeeds without marking anything for sending.
bool GameBase::setDataBlock(GameBaseData* dataBlock)
{
   if (isGhost() || isProperlyAdded())
      return mDataBlock == dataBlock ? true : onNewDataBlock(dataBlock);
   mDataBlock = dataBlock;
   return true;
}

void GameBase::onStaticModified(const char* slotName)
{
   Parent::onStaticModified(slotName);
   // The console setter changes only the slot itself, so this bit is what brings a field edit into
   // the next packUpdate. The name must match the one registered in initPersistFields.
   if (isServerObject() && slotName && dStrcmp(slotName, "Contexts") == 0)
      setMaskBits(ContextMask);
}

void GameBase::inspectPostApply()
{
   Parent::inspectPostApply();
   setMaskBits(ExtendedInfoMask);
}

// The callback runs as a method of the data block with the object's id as argument, so objects
// sharing a block share its script. The same holds for the two callbacks below.
void GameBase::scriptOnAdd()
{
   if (isServerObject() && mDataBlock)
      Con::executef(mDataBlock, 2, "onAdd", getIdString());
}

void GameBase::scriptOnNewDataBlock()
{
   if (isServerObject() && mDataBlock)
      Con::executef(mDataBlock, 2, "onNewDataBlock", getIdString());
}

void GameBase::scriptOnRemove()
{
   if (isServerObject() && mDataBlock)
      Con::executef(mDataBlock, 2, "onRemove", getIdString());
}

void GameBase::processTick(const Move*) { mLastDelta = 0; }

void GameBase::interpolateTick(F32 delta) { mLastDelta = delta; }

void GameBase::advanceTime(F32 dt) { mLastAdvanceDelta = dt; }

void GameBase::setControllingClient(GameConnection* connection)
{
   if (isGhost())
   {
      // The old client's release must be reported before the pointer is overwritten. Passing the
      // same connection again calls setControl with 0 and then 1.
      if (mControllingClient)
         Con::executef(this, 2, "setControl", "0");
      if (connection)
         Con::executef(this, 2, "setControl", "1");
   }
   mControllingClient = connection;
   setMaskBits(ControlMask);
}

void GameBase::processAfter(GameBase* object)
{
   mAfterObject = object;
   // Two objects can't each wait for the other, so the newer request wins and the opposite one is
   // dropped.
   if (object && object->mAfterObject == this)
      object->mAfterObject = nullptr;
   (isGhost() ? gClientProcessList : gServerProcessList).markDirty();
}

void GameBase::clearProcessAfter() { mAfterObject = nullptr; }

// ---- process-list links --------------------------------------------------------------------------------

void ProcessLink::unlink()
{
   next->prev = prev;
   prev->next = next;
   next = prev = this;
}

// The link must be alone when this is called, because its former neighbours are not updated. The
// same goes for linkAfter.
void ProcessLink::linkBefore(ProcessLink* link)
{
   next = link;
   prev = link->prev;
   link->prev = this;
   prev->next = this;
}

void ProcessLink::linkAfter(ProcessLink* link)
{
   prev = link;
   next = link->next;
   link->next = this;
   next->prev = this;
}

// Splices the whole ring that starts at this link in before the anchor. With rings A-B and H-X,
// A.join(H) gives H-X-A-B: X leads to A, and the old tail B leads back to H. If both links are
// already in one ring, the same steps split it instead.
void ProcessLink::join(ProcessLink* anchor)
{
   ProcessLink* tail = prev;
   ProcessLink* anchorPrev = anchor->prev;
   anchorPrev->next = this;
   prev = anchorPrev;
   tail->next = anchor;
   anchor->prev = tail;
}

// ---- ghosting ---------------------------------------------------------------------------------------------

F32 GameBase::getUpdatePriority(CameraScopeQuery* query, U32, S32 updateSkips)
{
   const Box3F& box = getWorldBox();
   Point3F d = (box.min + box.max) * 0.5f - query->pos;
   F32 dist = d.len();
   // Avoids dividing by zero when the camera sits at the box centre; the direction then stays a
   // zero vector.
   if (dist == 0)
      dist = SmallestDistance;
   d = d * (1.0f / dist);

   const F32 wDistance = dist < query->visibleDistance ? 1.0f - dist / query->visibleDistance : 0.0f;
   const bool inFov = dot(d, query->orientation) > query->cosFov;
   const F32 wFov = inFov ? 1.0f : 0.0f;
   F32 wVelocity = 0;
   const Point3F velocity = getVelocity();
   // The product is the divisor below, so it must not be zero.
   if (inFov && query->fov * query->visibleDistance != 0)
   {
      const Point3F across = cross(query->orientation, velocity);
      wVelocity = std::min(1.0f, across.len() * query->fov / (query->fov * query->visibleDistance));
   }
   F32 wInterest = 0;
   const U32 type = getType();
   if (type & PlayerObjectType)
      wInterest = 0.75f;
   else if (type & ProjectileObjectType)
   {
      wInterest = 0.3f;
      // The direction runs from camera to object, so a negative dot product means the projectile
      // is approaching. The bonus has no upper limit: 10 units of closing speed raise the interest
      // to 2.3.
      const F32 closing = -dot(d, velocity);
      if (closing > 0)
         wInterest += 0.2f * closing;
   }
   else if (type & ItemObjectType)
      wInterest = 0.25f;
   // Each skipped update adds 0.1 to the final sum, so an object that keeps losing out rises until
   // it is sent; ten skips equal being in view.
   const F32 wSkips = F32(updateSkips) * SkipStep;
   return wFov * FovWeight + wDistance * DistanceWeight + wVelocity * VelocityWeight + wSkips * SkipsWeight +
          wInterest * InterestWeight;
}

// Each section starts with a flag telling the reader whether it follows. Order and widths must
// match unpackUpdate exactly, or everything read later is shifted.
U32 GameBase::packUpdate(NetConnection* connection, U32 mask, BitStream* stream)
{
   Parent::packUpdate(connection, mask, stream);
   if (stream->writeFlag(mask & ScaleMask))
   {
      const Point3F& scale = getScale();
      stream->write(scale.x);
      stream->write(scale.y);
      stream->write(scale.z);
   }
   // Only an id of the data-block range fits the 12 bits.
   if (stream->writeFlag((mask & DataBlockMask) && mDataBlock && SimDataBlock::isDataBlockId(mDataBlock->getId())))
      stream->writeInt(S32(mDataBlock->getId() - SimDataBlock::FirstDataBlockId), DataBlockIdBits);
   if (stream->writeFlag(mask & ContextMask))
      for (U32 i = 0; i < ContextList::MaxContexts; i++)
      {
         ContextDatablock* context = mContexts.get(i);
         stream->write(context ? context->getId() : EmptyContextId);
      }
   // Two flags: the first says the state is included, the second carries it.
   if (stream->writeFlag(mask & HiddenMask))
      stream->writeFlag(isObjectHidden());
   return 0;
}

void GameBase::unpackUpdate(NetConnection* connection, BitStream* stream)
{
   Parent::unpackUpdate(connection, stream);
   if (stream->readFlag())
   {
      Point3F scale;
      stream->read(&scale.x);
      stream->read(&scale.y);
      stream->read(&scale.z);
      setScale(scale);
   }
   if (stream->readFlag())
   {
      const U32 id = U32(stream->readInt(DataBlockIdBits)) + SimDataBlock::FirstDataBlockId;
      GameBaseData* dataBlock = dynamic_cast<GameBaseData*>(Sim::findObject(id));
      // An unknown id or a refused block is reported as a packet error, but reading goes on with
      // the following sections.
      if (!dataBlock || !setDataBlock(dataBlock))
         NetConnection::setLastError("Invalid packet GameBase::unpackUpdate()");
   }
   if (stream->readFlag())
      for (U32 i = 0; i < ContextList::MaxContexts; i++)
      {
         U32 id = EmptyContextId;
         stream->read(&id);
         // Unlike the data block, a context id that finds no matching object just empties the
         // slot.
         mContexts.assign(i, id == EmptyContextId ? nullptr : dynamic_cast<ContextDatablock*>(Sim::findObject(id)));
      }
   if (stream->readFlag())
      setObjectHidden(stream->readFlag());
}

// ---- console methods --------------------------------------------------------------------------------

ConsoleMethod(GameBase, getDataBlock, S32, 2, 2, "")
{
   // Scripts get 0 when there is no data block.
   return object->getDataBlock() ? S32(object->getDataBlock()->getId()) : 0;
}

ConsoleMethod(GameBase, setDataBlock, bool, 3, 3, "")
{
   // A missing object and one of another class both end as null and give the same message.
   GameBaseData* dataBlock = dynamic_cast<GameBaseData*>(Sim::findObject(argv[2]));
   if (!dataBlock)
   {
      Con::errorf("Could not find data block \"%s\"", argv[2]);
      return false;
   }
   return object->setDataBlock(dataBlock);
}

ConsoleMethod(GameBase, addContext, void, 3, 3, "") { object->getContextList()->addNamed(argv[2]); }

ConsoleMethod(GameBase, setContext, void, 4, 4, "")
{
   // The index is cast to unsigned, so a negative number from script arrives as a very large one.
   object->getContextList()->setNamed(U32(dAtoi(argv[2])), argv[3]);
}

ConsoleMethod(GameBase, removeContext, void, 3, 3, "") { object->getContextList()->remove(U32(dAtoi(argv[2]))); }

ConsoleMethod(GameBase, getNumContexts, S32, 2, 2, "") { return S32(object->getContextList()->count()); }

ConsoleMethod(GameBase, getMaxContexts, S32, 2, 2, "") { return S32(ContextList::MaxContexts); }

ConsoleMethod(GameBase, getContext, S32, 3, 3, "") { return object->getContextList()->getId(U32(dAtoi(argv[2]))); }
