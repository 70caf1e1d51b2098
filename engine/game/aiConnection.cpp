/*
 * Turns script calls into edits of one stored Move, which getMoveList hands out by address, so a
 * change shows the next time the list is asked for. Field names pass through findMoveField to an
 * enumerator, and setMoveField limits the value before storing it. aiConnect builds a connection
 * in a fixed order: register, join the client group, then call onConnect with the script's values.
 */
#include "game/aiConnection.h"

#include <algorithm>

#include "console/console.h"
#include "math/mConstants.h"
#include "sim/simBase.h"

IMPLEMENT_CONOBJECT(AIConnection);

namespace
{
struct MoveFieldName
{
   const char* name;
   AIConnection::MoveField field;
};
/// One table drives "setMove" and "getMove".
constexpr MoveFieldName MoveFieldNames[] = {
   {"x", AIConnection::MoveField::X},         {"y", AIConnection::MoveField::Y},
   {"z", AIConnection::MoveField::Z},         {"yaw", AIConnection::MoveField::Yaw},
   {"pitch", AIConnection::MoveField::Pitch}, {"roll", AIConnection::MoveField::Roll},
};

/// An angle clamped to -pi..pi, then moved into 0..2pi.
F32 positiveAngle(F32 value)
{
   // Clamping first means one added turn is always enough. An input of -1 becomes about 5.28,
   // while 4 is cut to pi; getMove reads back the stored value, not the one given.
   const F32 angle = std::clamp(value, -M_PI_F, M_PI_F);
   return angle < 0 ? angle + M_2PI_F : angle;
}

// Both trigger accessors rely on this check before they index the array.
bool isTriggerIndex(S32 index) { return index >= 0 && index < S32(Move::TriggerCount); }
} // namespace

AIConnection::MoveField AIConnection::findMoveField(const char* name)
{
   // An unknown name ends as None, which setMoveField ignores and getMoveField reads as 0, so a
   // misspelt name raises no error.
   for (const MoveFieldName& entry : MoveFieldNames)
      if (dStrcasecmp(name, entry.name) == 0)
         return entry.field;
   return MoveField::None;
}

AIConnection::AIConnection()
{
   // Starting from NullMove gives the fields a script never sets a defined value.
   mMove = NullMove;
   setAIControlled(true);
}

void AIConnection::setMoveField(MoveField field, F32 value)
{
   switch (field)
   {
   case MoveField::X: mMove.x = std::clamp(value, -1.0f, 1.0f); break;
   case MoveField::Y: mMove.y = std::clamp(value, -1.0f, 1.0f); break;
   case MoveField::Z: mMove.z = std::clamp(value, -1.0f, 1.0f); break;
   case MoveField::Yaw: mMove.yaw = positiveAngle(value); break;
   case MoveField::Pitch: mMove.pitch = positiveAngle(value); break;
   case MoveField::Roll: mMove.roll = positiveAngle(value); break;
   case MoveField::None: break;
   }
}

F32 AIConnection::getMoveField(MoveField field) const
{
   switch (field)
   {
   case MoveField::X: return mMove.x;
   case MoveField::Y: return mMove.y;
   case MoveField::Z: return mMove.z;
   case MoveField::Yaw: return mMove.yaw;
   case MoveField::Pitch: return mMove.pitch;
   case MoveField::Roll: return mMove.roll;
   case MoveField::None: break;
   }
   return 0;
}

void AIConnection::setTrigger(S32 index, bool on)
{
   if (isTriggerIndex(index))
      mMove.trigger[index] = on;
}

bool AIConnection::getTrigger(S32 index) const { return isTriggerIndex(index) && mMove.trigger[index]; }

// The caller gets the address of the member, not a copy, so it must not use it after the
// connection is gone.
void AIConnection::getMoveList(Move** moves, U32* count)
{
   *moves = &mMove;
   *count = 1;
}

// ---- console ------------------------------------------------------------------------------------

ConsoleFunction(aiConnect, S32, 2, 20, "")
{
   AIConnection* connection = new AIConnection;
   if (!connection->registerObject())
   {
      // The connection has joined no group yet, so this function still owns it and must delete it.
      delete connection;
      Con::errorf("aiConnect: the connection could not be registered.");
      return 0;
   }
   // Joining the group before the callback lets onConnect already find the connection there.
   Sim::getClientGroup()->addObject(connection);
   // The script's values go over as arguments, so none is ever run as script.
   const char* args[Con::MaxExecuteArgs];
   args[0] = "onConnect";
   args[1] = "";
   // Script values start at index 2: two values give a count of 4. The limit of 20 includes the
   // function's name, leaving at most 19 values, so the array needs room for 21 entries.
   S32 count = 2;
   for (S32 i = 1; i < argc; i++)
      args[count++] = argv[i];
   // The id is read before onConnect runs, so the return value does not depend on the connection
   // outliving the script's callback.
   const S32 id = S32(connection->getId());
   Con::execute(connection, count, args);
   return id;
}

ConsoleMethod(AIConnection, setMove, void, 4, 4, "")
{
   object->setMoveField(AIConnection::findMoveField(argv[2]), F32(dAtof(argv[3])));
}

ConsoleMethod(AIConnection, getMove, F32, 3, 3, "") { return object->getMoveField(AIConnection::findMoveField(argv[2])); }

ConsoleMethod(AIConnection, setFreeLook, void, 3, 3, "") { object->setFreeLook(dAtob(argv[2])); }

ConsoleMethod(AIConnection, getFreeLook, bool, 2, 2, "") { return object->getFreeLook(); }

ConsoleMethod(AIConnection, setTrigger, void, 4, 4, "") { object->setTrigger(dAtoi(argv[2]), dAtob(argv[3])); }

// The second value is required and not used.
ConsoleMethod(AIConnection, getTrigger, bool, 4, 4, "") { return object->getTrigger(dAtoi(argv[2])); }

ConsoleMethod(AIConnection, getAddress, const char*, 2, 2, "") { return "ai:local"; }
