// Player's script methods of the presentation: sleep and stun, the attack
// walk, hit effects and sprays, the appearance items and their colours, and
// the props the animation triggers mount.
#include <cmath>
#include <cstdio>

#include "console/console.h"
#include "console/stringStack.h"
#include "game/colorHSV.h"
#include "game/player.h"
#include "game/shapeBaseText.h"
#include "sim/simBase.h"

using ShapeBaseText::returnVector;
using ShapeBaseText::scanVector;

namespace
{
// Gives null both when no object matches the text and when the match is of another type, since
// dynamic_cast of a null pointer is null. Callers have to handle both cases the same way.
template <class T> T* findAs(const char* text) { return dynamic_cast<T*>(Sim::findObject(text)); }

// Adding 0.5 before the truncating cast rounds to nearest for non-negative input: 0.5 gives 127.5,
// then 128. Nothing is clamped here, so an input above 1 gives more than 255.
S32 roundedChannel(F32 x) { return S32(x * 255.0f + 0.5f); }
} // namespace

// Converts HSV to a "r g b 255" string in the caller's buffer and returns that buffer, so a
// console method can return the call directly. A negative scale means no scaling; zero is a real
// scale and gives black.
const char* Player::itemColorText(char* out, U32 size, F32 h, F32 s, F32 v, F32 scale)
{
   F32 rgb[3];
   ColorHSV color;
   color.h = h;
   color.s = s;
   color.v = v;
   ColorConvert::hsvToRgb(color, rgb);
   S32 channels[3];
   for (int c = 0; c < 3; c++)
   {
      channels[c] = roundedChannel(rgb[c]);
      if (scale >= 0)
      {
         // Scales the channel already rounded to 0..255, so rounding happens twice. With a channel
         // of 128, scale 1.5 gives 192, while scale 2 gives 256 and is cut to 255.
         channels[c] = S32(scale * F32(channels[c]) + 0.5f);
         if (channels[c] > 255)
            channels[c] = 255;
      }
   }
   std::snprintf(out, size, "%d %d %d 255", channels[0], channels[1], channels[2]);
   return out;
}

// ---- sleep and the attack walk ----------------------------------------------------------------------------

ConsoleMethod(Player, showZZZs, void, 2, 2, "") { object->showZZZs(); }

ConsoleMethod(Player, wakeUp, void, 2, 2, "") { object->wakeUp(); }

// The argument counts include the method name and the object, so 6 means four script arguments,
// starting at argv[2].
ConsoleMethod(Player, doAttackMove, void, 6, 6, "")
{
   SceneObject* target = findAs<SceneObject>(argv[5]);
   if (!target)
      return;
   // Duration in ms, distance from the target, whether to face it on arrival.
   object->getAttackWalk()->begin(dAtof(argv[2]), dAtof(argv[3]), dAtob(argv[4]), target->getAttackPosition());
}

// The position comes ready from script, so no object is looked up and there is no early exit. The
// duration follows the two vectors here, whereas doAttackMove takes it first.
ConsoleMethod(Player, doPositionedAttackMove, void, 6, 6, "")
{
   // Attack position, facing there, duration in ms, whether to face on arrival.
   object->getAttackWalk()->beginAt(scanVector(argv[2]), scanVector(argv[3]), dAtof(argv[4]), dAtob(argv[5]));
}

// Only computes the position and starts no walk. An unknown target gives an empty string, which
// script must tell apart from a vector.
ConsoleMethod(Player, getBasicAttackPosition, const char*, 4, 4, "")
{
   SceneObject* target = findAs<SceneObject>(argv[3]);
   if (!target)
      return "";
   return returnVector(object->getAttackWalk()->getAttackPosition(dAtof(argv[2]), target->getAttackPosition()));
}

ConsoleMethod(Player, finishMeleeAttack, void, 3, 3, "") { object->getAttackWalk()->beginReturn(dAtof(argv[2])); }

// ---- hit effects and sprays -------------------------------------------------------------------------------

ConsoleMethod(Player, doCameraShake, void, 2, 2, "") { object->doCameraShake(); }

ConsoleMethod(Player, doBasicHitEffect, void, 4, 4, "")
{
   // Unlike doAttackMove, there is no early return: a target that isn't found reaches the player
   // method as null.
   object->doBasicHitEffect(findAs<SceneObject>(argv[2]), dAtob(argv[3]));
}

ConsoleMethod(Player, doGoryHitEffect, void, 3, 3, "") { object->doGoryHitEffect(findAs<SceneObject>(argv[2])); }

ConsoleMethod(Player, doBloodGeyser, void, 2, 2, "") { object->doBloodGeyser(); }

ConsoleMethod(Player, doGibs, void, 2, 2, "") { object->doGibs(); }

ConsoleMethod(Player, doBloodSprayAt, void, 5, 5, "")
{
   object->doBloodSprayAt(scanVector(argv[2]), scanVector(argv[3]), argv[4]);
}

// The image slot is -1 (the character's shape) or a mounted image 0..3.
ConsoleMethod(Player, doGenericSprayEmitter, S32, 4, 6, "")
{
   // The slot is optional and falls back to -1, the character's own shape.
   const S32 slot = argc > 5 ? dAtoi(argv[5]) : -1;
   // The cast keeps the comparison signed; in an unsigned one, -1 would become a huge value and be
   // refused. A slot out of range returns -1 and starts no spray.
   if (slot < -1 || slot >= S32(ShapeBase::MaxMountedImages))
      return -1;
   // The argc test comes first so that argv[4] is read only when script passed it; an omitted flag
   // counts as false.
   return object->doGenericSpray(argv[2], argv[3], nullptr, true, argc > 4 && dAtob(argv[4]), slot);
}

ConsoleMethod(Player, doDirectionalGenericSprayEmitter, S32, 5, 6, "")
{
   const Point3F direction = scanVector(argv[4]);
   // The direction is a local passed by address, so the pointer is valid only during this call. An
   // omitted flag means true here, and the slot is fixed at -1, so it needs no range check.
   return object->doGenericSpray(argv[2], argv[3], &direction, argc > 5 ? dAtob(argv[5]) : true, false, -1);
}

ConsoleMethod(Player, doGenericSprayEmitterNoOrient, S32, 4, 5, "")
{
   // With no flag argument in this variant, the slot is the third script argument rather than the
   // fourth as in doGenericSprayEmitter.
   const S32 slot = argc > 4 ? dAtoi(argv[4]) : -1;
   if (slot < -1 || slot >= S32(ShapeBase::MaxMountedImages))
      return -1;
   return object->doGenericSpray(argv[2], argv[3], nullptr, false, false, slot);
}

ConsoleMethod(Player, stopGenericSprayEmitter, void, 3, 3, "") { object->stopSprayEmitter(dAtoi(argv[2])); }

ConsoleMethod(Player, setSprayEmissionWhenHidden, void, 4, 4, "")
{
   // Script passes the flag first and the number second; the player method takes them the other
   // way round.
   object->setSprayEmissionWhenHidden(dAtoi(argv[3]), dAtob(argv[2]));
}

ConsoleMethod(Player, dropDecalUnderPlayer, void, 3, 3, "") { object->dropDecalUnderPlayer(argv[2]); }

ConsoleMethod(Player, activeateParticleForce, void, 3, 3, "") { object->setParticleForceActive(dAtob(argv[2])); }

// ---- appearance items -------------------------------------------------------------------------------------

ConsoleMethod(Player, randomCrap, void, 2, 2, "") { object->randomCrap(); }

ConsoleMethod(Player, setCrap, void, 4, 4, "") { object->setCrap(argv[2], argv[3]); }

ConsoleMethod(Player, setNextCrapItemType, void, 3, 4, "")
{
   // Leaving out the second script argument is the same as passing true.
   object->setNextCrapItemType(argv[2], argc > 3 ? dAtob(argv[3]) : true);
}

ConsoleMethod(Player, dumpCrap, void, 2, 2, "") { object->dumpCrap(); }

ConsoleMethod(Player, getCrapItems, const char*, 2, 2, "") { return object->getCrapItems(); }

ConsoleMethod(Player, getCurrentCrapItemType, const char*, 3, 3, "")
{
   return object->getCurrentCrapItemType(argv[2]);
}

// The four chosen face parts.
#define PLAYER_FACE_PART_METHOD(method, part)                                                                          \
   ConsoleMethod(Player, method, const char*, 2, 2, "") { return object->getServerPlayer()->getFacePartName(part); }
// Each line expands to a whole console method. The number is the part index handed to
// getFacePartName on the object from getServerPlayer, so it must stay in step with that method's
// numbering.
PLAYER_FACE_PART_METHOD(getCurrentCrapEyebrows, 0)
PLAYER_FACE_PART_METHOD(getCurrentCrapEyes, 1)
PLAYER_FACE_PART_METHOD(getCurrentCrapNose, 2)
PLAYER_FACE_PART_METHOD(getCurrentCrapMouth, 3)
#undef PLAYER_FACE_PART_METHOD

ConsoleMethod(Player, getItemColorIRGB, const char*, 4, 4, "")
{
   // A ColorF is used here merely as a carrier for HSV: red holds hue, green saturation and blue
   // value. It has to go through itemColorText before it can serve as RGB.
   ColorF hsv;
   if (!object->getItemColor(argv[2], nullptr, dAtoi(argv[3]), hsv))
      return "";
   char* out = Con::getReturnBuffer(32);
   // The -1 scale leaves the channels as converted. The longest ordinary result, "255 255 255
   // 255", takes 16 bytes with its terminator, so 32 is enough.
   return Player::itemColorText(out, 32, hsv.red, hsv.green, hsv.blue, -1.0f);
}

ConsoleMethod(Player, getItemTypeColorHue, const char*, 5, 5, "")
{
   ColorF hsv;
   if (!object->getItemColor(argv[2], argv[3], dAtoi(argv[4]), hsv))
      return "";
   char* out = Con::getReturnBuffer(32);
   // The red field holds the hue, which is written as a plain number without conversion to RGB.
   std::snprintf(out, 32, "%g", hsv.red);
   return out;
}

ConsoleMethod(Player, getItemTypeColorIRGB, const char*, 5, 6, "")
{
   ColorF hsv;
   if (!object->getItemColor(argv[2], argv[3], dAtoi(argv[4]), hsv))
      return "";
   char* out = Con::getReturnBuffer(32);
   // A script may add a brightness scale; leaving it out, or passing a negative one, gives the
   // unscaled colour.
   return Player::itemColorText(out, 32, hsv.red, hsv.green, hsv.blue, argc > 5 ? dAtof(argv[5]) : -1.0f);
}

// ---- props and nodes --------------------------------------------------------------------------------------

ConsoleMethod(Player, setCurrentMountPropName, void, 3, 3, "") { object->setCurrentMountPropName(argv[2], false); }

// Shares one setter with setCurrentMountPropName; only the flag tells the two apart.
ConsoleMethod(Player, setAltCurrentMountPropName, void, 3, 3, "") { object->setCurrentMountPropName(argv[2], true); }

ConsoleMethod(Player, setPersistentPropName, void, 3, 3, "") { object->setPersistentPropName(argv[2]); }

ConsoleMethod(Player, setLockdownNode, void, 3, 3, "") { object->setLockdownNode(argv[2]); }
