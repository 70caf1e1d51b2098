// The codes of the movie format that both the player's reader and
// swfmaker's writer use: tag codes, action codes and the types of pushed
// values. Only the subset the player reads is named.
#pragma once

#include "platform/types.h"

namespace gameswf::format
{
enum TagCode : U16
{
   TagEnd = 0,
   TagShowFrame = 1,
   TagDefineShape = 2,
   TagPlaceObject = 4,
   TagRemoveObject = 5,
   TagSetBackgroundColor = 9,
   TagDefineFont = 10,
   TagDefineText = 11,
   TagDoAction = 12,
   TagDefineSound = 14,
   TagStartSound = 15,
   TagDefineBitsLossless = 20,
   TagDefineShape2 = 22,
   TagPlaceObject2 = 26,
   TagRemoveObject2 = 28,
   TagDefineShape3 = 32,
   TagDefineText2 = 33,
   TagDefineBitsLossless2 = 36,
   TagDefineSprite = 39,
   TagFrameLabel = 43,
};

enum ActionCode : U8
{
   ActionEnd = 0x00,
   ActionNextFrame = 0x04,
   ActionPrevFrame = 0x05,
   ActionPlay = 0x06,
   ActionStop = 0x07,
   ActionAdd = 0x0A,
   ActionSubtract = 0x0B,
   ActionMultiply = 0x0C,
   ActionDivide = 0x0D,
   ActionEquals = 0x0E,
   ActionLess = 0x0F,
   ActionAnd = 0x10,
   ActionOr = 0x11,
   ActionNot = 0x12,
   ActionStringEquals = 0x13,
   ActionStringLength = 0x14,
   ActionPop = 0x17,
   ActionToInteger = 0x18,
   ActionGetVariable = 0x1C,
   ActionSetVariable = 0x1D,
   ActionStringAdd = 0x21,
   ActionTrace = 0x26,
   ActionGetTime = 0x34,
   ActionDefineLocal = 0x3C,
   ActionCallFunction = 0x3D,
   ActionReturn = 0x3E,
   ActionModulo = 0x3F,
   ActionAdd2 = 0x47,
   ActionLess2 = 0x48,
   ActionEquals2 = 0x49,
   ActionPushDuplicate = 0x4C,
   ActionStackSwap = 0x4D,
   ActionGetMember = 0x4E,
   ActionSetMember = 0x4F,
   ActionCallMethod = 0x52,
   ActionGotoFrame = 0x81,
   ActionGetURL = 0x83,
   ActionConstantPool = 0x88,
   ActionGoToLabel = 0x8C,
   ActionPush = 0x96,
   ActionJump = 0x99,
   ActionGetURL2 = 0x9A,
   ActionDefineFunction = 0x9B,
   ActionIf = 0x9D,
   ActionGotoFrame2 = 0x9F,
};

/// The type byte before each value of a push action.
enum PushType : U8
{
   PushString = 0,
   PushFloat = 1,
   PushNull = 2,
   PushUndefined = 3,
   PushRegister = 4,
   PushBool = 5,
   PushDouble = 6,
   PushInteger = 7,
   PushConstant8 = 8,
   PushConstant16 = 9,
};
/// A URL of a get-URL action with this prefix is a command to the host.
inline constexpr const char FSCommandPrefix[] = "FSCommand:";
} // namespace gameswf::format
