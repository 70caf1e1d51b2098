// Effect tests (explosions, debris, splashes, precipitation, fireball
// atmospheres): the engine particle fixture with a headless physics world
// (a ground box whose top is z = 0 and a wall at x = 5, 4 high), a local
// game whose control object is the viewer, and an explosion shape with an
// "ambient" sequence of 1.5 s filed as EffectShapePath.
#pragma once

#include <string>

#include "collision/odeGeom.h"
#include "engineParticleTestSupport.h"
#include "game/debris.h"
#include "game/explosion.h"
#include "game/fireballAtmosphere.h"
#include "game/precipitation.h"
#include "game/splash.h"

namespace effectTest
{
constexpr const char* EffectShapePath = "effects/blast.dts";
constexpr F32 AmbientSeconds = 1.5f;
/// The wall's near face and height.
constexpr F32 WallX = 5.0f;
constexpr F32 WallHeight = 4.0f;

/// The bits of value written at bit position of a packed form (bit i in bit
/// i mod 8 of byte i div 8).
void setBits(std::vector<U8>& bytes, S32 position, U32 value, S32 count);

/// A box scene object in the server's container that ray casts hit.
class CoverBox : public SceneObject
{
   typedef SceneObject Parent;

public:
   CoverBox();
   void setTypeMask(U32 mask) { mTypeMask = mask; }
   bool castRay(const Point3F& start, const Point3F& end, SceneRayInfo* info) override;
   void onRemove() override;
   DECLARE_CONOBJECT(CoverBox);
};

class EffectTest : public engineParticleTest::EngineParticleTest
{
protected:
   void SetUp() override;
   void TearDown() override;

   /// The local game with the viewer (a shape at position; shape when given,
   /// unregistered) as control object and scope; the viewer's client copy, or none.
   ShapeBase* startLocalGame(const Point3F& viewerAt = {0, -10, 2}, gameTest::TestShape* shape = nullptr);
   /// A block declared by script and, as a client does, preloaded.
   template <class T> T* block(const char* className, const char* name, const std::string& body = "")
   {
      T* made = declare<T>(className, name, body);
      char error[256] = "";
      EXPECT_TRUE(made && made->preload(false, error, sizeof(error))) << name << ": " << error;
      return made;
   }
   /// Made as creators make it (block, transform at position, initial state
   /// up, fade 1) and registered; none when refused.
   Explosion* makeExplosion(ExplosionData* data, const Point3F& position);
   /// Made, launched and registered as an explosion throws it; none when refused.
   Debris* makeDebris(DebrisData* data, const Point3F& position, const Point3F& velocity);
   /// The client's connection's members of class className.
   U32 countInConnection(const char* className) const;
   /// Frames of ms, with the client's tickables.
   void effectFrames(int count, U32 ms = 32) { gameFrames(count, ms); }
   /// A server box object at position with half size half.
   CoverBox* placeBox(const Point3F& position, const Point3F& half, U32 typeMask);

   ShapeBase* viewer = nullptr;

private:
   std::vector<dGeomID> mGeoms;
};
} // namespace effectTest
