// What the world effects share (explosions, debris, splashes, precipitation,
// fireball atmospheres): the client's connection to the server they live
// on, entering the client's scene, data-block references in packed forms,
// names a server may make a client load, key interpolation, the random
// variances and a bound on effects that spawn effects.
//
// Rules: main thread only.
#pragma once

#include "game/gameBase.h"
#include "math/color.h"
#include "math/mRandom.h"
#include "sim/simBase.h"

class BitStream;
class GameConnection;
class TSShape;

namespace Effects
{
/// The object-type bits the effects set and aim their rays at (the scripts'
/// $TypeMasks:: values).
namespace ObjectTypes
{
constexpr U32 Static = 0x1;
constexpr U32 Environment = 0x2;
constexpr U32 Terrain = 0x4;
constexpr U32 Interior = 0x8;
constexpr U32 Water = 0x10;
constexpr U32 ShapeBase = 0x800;
constexpr U32 Camera = 0x1000;
constexpr U32 StaticShape = 0x2000;
constexpr U32 Player = 0x4000;
constexpr U32 Item = 0x8000;
constexpr U32 Vehicle = 0x10000;
constexpr U32 StaticTS = 0x1000000;
constexpr U32 StaticRendered = 0x4000000;
constexpr U32 DamagableItem = 0x8000000;
} // namespace ObjectTypes

/// How many generations of effects one effect may start (sub-explosions,
/// debris that explodes, its explosion's debris...): a block naming itself,
/// or two naming each other, would otherwise spawn without end.
constexpr U32 MaxGenerations = 4;

/// The scene's debug-render switch: effect objects queue plain images and
/// some draw their boxes while it is on.
extern bool sceneDebugRender;

/// The client's end of its connection to the server, or none (a dedicated
/// server, or no game).
GameConnection* connectionToServer();

/// A client-side effect joins the client's container and scene graph, moves
/// to the front of the client's process list and joins connection's group,
/// which deletes it with the connection.
void enterClientScene(GameBase* object, GameConnection* connection);

/// A data-block reference: a flag, then the id - 3 in 12 bits.
void writeBlockRef(BitStream* stream, const SimDataBlock* block);
/// The id read (0 for none).
U32 readBlockRef(BitStream* stream);

/// Resolves a received id into slot when slot is empty and the id is not 0;
/// false when the id names no T (slot stays empty).
template <class T> bool resolveBlock(T*& slot, U32 id)
{
   if (slot || !id)
      return true;
   slot = dynamic_cast<T*>(Sim::findObject(id));
   return slot != nullptr;
}

/// A raw 32-bit float from the server; a value that is not finite reads as 0.
void readFinite(BitStream* stream, F32* value);
/// A flag sent as a whole byte (0 or 1).
void writeByteFlag(BitStream* stream, bool value);
/// A byte flag: anything but 0 is on; value is kept when the read fails.
bool readByteFlag(BitStream* stream, bool* value);

/// uniform integer in -variance .. +variance: nextInt mod (2 variance + 1) - variance.
S32 drawVariance(MRandomGenerator& random, S32 variance);
/// base + that draw, kept within 0 .. 2^32 - 1.
U32 drawWithVariance(MRandomGenerator& random, S32 base, S32 variance);

/// a x (1 - f) + b x f, component by component.
inline Point3F mixKeys(const Point3F& a, const Point3F& b, F32 f) { return a * (1.0f - f) + b * f; }
inline ColorF mixKeys(const ColorF& a, const ColorF& b, F32 f)
{
   return {a.red * (1.0f - f) + b.red * f, a.green * (1.0f - f) + b.green * f, a.blue * (1.0f - f) + b.blue * f,
           a.alpha * (1.0f - f) + b.alpha * f};
}

/// The value of keys at t: the first key i from 1 on whose time reaches t
/// mixes keys i - 1 and i (equal neighbouring times take key i); false,
/// out unchanged, when no key reaches t.
template <class T> bool interpolateKeys(const F32* times, const T* values, U32 count, F32 t, T* out)
{
   for (U32 i = 1; i < count; i++)
   {
      if (!(t <= times[i]))
         continue;
      const F32 span = times[i] - times[i - 1];
      if (span == 0.0f)
      {
         *out = values[i];
         return true;
      }
      const F32 f = (t - times[i - 1]) / span;
      *out = mixKeys(values[i - 1], values[i], f);
      return true;
   }
   return false;
}

/// The names a server sends in a block (shapes, textures): only relative
/// paths inside the game's data may be loaded. A block that read another
/// keeps it unloaded and fails its preload.
class ReceivedNames
{
public:
   /// Starts a new read.
   void reset() { mRefused = false; }
   /// Checks a name just read; an unsafe one is reported and refuses the block.
   void check(const char* className, const char* name);
   bool isRefused() const { return mRefused; }
   /// With a refused block: the reason in errorBuffer and true.
   bool refusePreload(const char* className, const SimObject* block, char* errorBuffer, U32 bufferSize) const;

private:
   bool mRefused = false;
};

/// The shape of name through the resource manager with one reference for
/// the caller; none when it cannot be loaded or is no shape.
TSShape* loadShape(const char* name);
/// Drops the reference loadShape gave and clears shape.
void releaseShape(TSShape*& shape);
/// The index of the shape's sequence of that name, -1 for none.
S32 findSequence(const TSShape* shape, const char* name);
/// value x units truncated to an integer, kept within the 32-bit range.
S32 scaledInt(F32 value, F32 units);
/// The ms between strikes of a storm striking perMinute times a minute; 0 (never) for 0 or fewer.
inline U32 strikePeriodMs(S32 perMinute) { return perMinute > 0 ? 60000u / U32(perMinute) : 0u; }
/// value truncated to an unsigned integer: 0 for a negative value or one
/// that is not a number, at most 2^32 - 1 (seconds x 1000 as ms, counts).
U32 truncatedU32(F32 value);

/// Whether a name may be loaded: none or empty, or a plain data path.
bool isLoadableName(const char* name);
/// The object's name, "" when it has none.
const char* nameOf(const SimObject* object);
} // namespace Effects
