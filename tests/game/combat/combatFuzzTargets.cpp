// Fuzz targets of the combat rules' readers:
// - FUZZ_ATTACK_DEBUG_RENDERER_GHOST: an attack debug renderer's update read
//   by an added client object; an accepted one must hold whole triangles
//   and, when active, stand in the scene with a finite box.
// - FUZZ_AI_MODIFIER_DATA: an AI behaviour modifier's data block as the
//   server sends it, read, its rows parsed and the whole table asked.
// Seeds: updates of a disc and of nothing shown, written in the renderer's
// layout, and the packed blocks of a default and a full table.
#include <cmath>
#include <vector>

#include "core/bitStream.h"
#include "fuzzTarget.h"
#include "game/combat/aiBehaviourModifier.h"
#include "game/combat/attackDebugRenderer.h"
#include "gameTestObjects.h"
#include "net/netConnection.h"
#include "sim/simBase.h"

using namespace gameTest;

#if defined(FUZZ_ATTACK_DEBUG_RENDERER_GHOST)

namespace
{
class RendererGhost : public AttackDebugRenderer
{
public:
   RendererGhost() { mNetFlags = IsGhost; }
};

/// An update in the renderer's layout: the shape flag, active, and when active the rest.
std::vector<U8> update(bool active, const std::vector<Point3F>& points, U32 count)
{
   std::vector<U8> bytes(8192);
   BitStream stream(bytes.data(), S32(bytes.size()));
   stream.writeFlag(true);
   if (stream.writeFlag(active))
   {
      Matrix4F transform;
      transform.setPosition({3, -2, 1});
      stream.writeAffineTransform(transform);
      stream.writeColorI({255, 40, 0, 255});
      stream.write(count);
      for (const Point3F& point : points)
      {
         stream.write(point.x);
         stream.write(point.y);
         stream.write(point.z);
      }
   }
   bytes.resize(stream.getPosition());
   return bytes;
}
} // namespace

int fuzzOne(const U8* data, size_t size)
{
   startGameWorld();
   RendererGhost* ghost = new RendererGhost;
   if (!ghost->registerObject())
      fuzzFail("a renderer's client object was refused");
   std::vector<U8> body(data, data + size);
   BitStream stream(body.data(), S32(body.size()));
   // Two updates in a row, as a showing and the next one arrive.
   for (int pass = 0; pass < 2 && NetConnection::getErrorBuffer()[0] == 0; pass++)
      ghost->unpackUpdate(nullptr, &stream);
   NetConnection::clearLastError();
   if (ghost->getPoints().size() % 3 != 0)
      fuzzFail("a shape of broken triangles was taken");
   const Box3F& box = ghost->getObjBox();
   if (ghost->isActive() && !(mAllFinite(&box.min.x, 3) && mAllFinite(&box.max.x, 3)))
      fuzzFail("an active renderer has no finite box");
   ghost->deleteObject();
   stopGameWorld();
   return 0;
}

void fuzzSeeds(FuzzSeeds& seeds)
{
   std::vector<Point3F> disc;
   for (int i = 0; i < 18; i++)
   {
      const F32 a = F32(i) * 0.34906587f, b = a + 0.34906587f;
      disc.insert(disc.end(), {{5, 0, 0.5f}, {5 + 10 * std::cos(a), 10 * std::sin(a), 0.5f},
                               {5 + 10 * std::cos(b), 10 * std::sin(b), 0.5f}});
   }
   seeds.add("disc", update(true, disc, U32(disc.size())));
   seeds.add("inactive", update(false, {}, 0));
   std::vector<U8> twice = update(true, disc, U32(disc.size()));
   const std::vector<U8> off = update(false, {}, 0);
   twice.insert(twice.end(), off.begin(), off.end());
   seeds.add("shown_then_hidden", twice);
   seeds.add("short_count", update(true, disc, U32(disc.size()) + 3));
}

#elif defined(FUZZ_AI_MODIFIER_DATA)

namespace
{
std::vector<U8> packed(AIBehaviourModifierData& block)
{
   std::vector<U8> bytes(16384);
   BitStream stream(bytes.data(), S32(bytes.size()));
   block.packData(&stream);
   bytes.resize(stream.getPosition());
   return bytes;
}
} // namespace

int fuzzOne(const U8* data, size_t size)
{
   startGameWorld();
   std::vector<U8> bytes(data, data + size);
   BitStream stream(bytes.data(), S32(bytes.size()));
   AIBehaviourModifierData block;
   block.unpackData(&stream);
   block.parseProbabilities();
   for (S32 attacks = 0; attacks <= 7; attacks++)
      for (S32 column = -1; column <= 6; column++)
         block.getAttackProbability(attacks, column);
   stopGameWorld();
   return 0;
}

void fuzzSeeds(FuzzSeeds& seeds)
{
   startGameWorld();
   AIBehaviourModifierData plain;
   seeds.add("default", packed(plain));
   AIBehaviourModifierData full;
   full.activeOnStartup = true;
   const char* rows[] = {"100", "60 40", "10 20 70", "1 2 3 4 5 6 7", "x y", "20 20 15 15 15 15"};
   for (U32 i = 0; i < AIBehaviourModifierData::MaxAttacks; i++)
      full.attackProbabilities[i] = StringTable::insert(rows[i]);
   seeds.add("full", packed(full));
   stopGameWorld();
}

#endif
