// The attack debug renderer, headless: the shapes the area and arc attacks
// give it, its ghost update and the updates it refuses, the box a showing
// keeps, a ghost filed only once registered, and the last update of a
// renderer that goes.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "combatTestSupport.h"
#include "core/bitStream.h"
#include "game/combat/attackDebugRenderer.h"
#include "net/netConnection.h"

using namespace combatTest;
using playerTest::TestPlayer;

namespace
{
// Stands in for the client's copy. The flag is set in the constructor because registration reads
// it: a ghost registered later is filed in gClientContainer, as the filing test below checks.
class RendererGhost : public AttackDebugRenderer
{
public:
   RendererGhost() { mNetFlags = IsGhost; }
};

// One renderer plays the server side, and the tests carry its packed bytes to a RendererGhost by
// hand, so no connection is needed. The attacker stands off the origin at (1, 1, 0), which makes a
// mix-up of world and renderer-relative points show in the numbers.
class AttackDebugRendererTest : public CombatTest
{
protected:
   void SetUp() override
   {
      CombatTest::SetUp();
      attacker = hero("Caster", {1, 1, 0});
      foes = makeParty("Foes");
      renderer = new AttackDebugRenderer;
      ASSERT_TRUE(renderer->registerObject("Debugger"));
      Sim::getRootGroup()->addObject(renderer);
   }

   /// An attack of className aimed at a goblin standing offset from the attacker, triggered with the renderer.
   Attack* shown(const char* className, const char* name, const Point3F& offset)
   {
      // The offset is from the attacker: {5, 0, 0} puts the goblin at (6, 1, 0). It gets hit
      // points because an area attack that does not heal passes over the dead, and it stays in
      // foes for later calls in the same test.
      TestPlayer* target = goblin(nullptr, Point3F{1, 1, 0} + offset);
      target->getStats().hitPoints = 10;
      foes->addMember(target);
      eval(std::string("new ") + className + "(" + name + ");");
      Attack* attack = named<Attack>(name);
      attack->setTargetObject(target);
      eval(std::string(name) + ".attackTrigger(Caster, Foes, false, 0, Debugger);");
      return attack;
   }

   /// The server's update of the shape, as bytes.
   std::vector<U8> packed()
   {
      // The buffer must hold the whole shape. It is then cut to the bytes written, so a reader's
      // size check sees the true length of the packet.
      std::vector<U8> bytes(8192);
      BitStream stream(bytes.data(), S32(bytes.size()));
      renderer->packUpdate(nullptr, AttackDebugRenderer::ShapeMask, &stream);
      bytes.resize(stream.getPosition());
      return bytes;
   }

   /// bytes read by ghost; whether it was accepted.
   static bool read(AttackDebugRenderer* ghost, std::vector<U8> bytes)
   {
      // The stream wants writable memory, so bytes comes by value and the caller's packet stays
      // intact for the next read.
      BitStream stream(bytes.data(), S32(bytes.size()));
      // A refusal shows only as text in the connection's global error buffer. Clearing it before
      // the read keeps an older error from counting against this packet, and clearing it after
      // keeps this one from reaching the next test.
      NetConnection::clearLastError();
      ghost->unpackUpdate(nullptr, &stream);
      const bool accepted = NetConnection::getErrorBuffer()[0] == 0;
      NetConnection::clearLastError();
      return accepted;
   }

   TestPlayer* attacker = nullptr;
   Party* foes = nullptr;
   AttackDebugRenderer* renderer = nullptr;
};

TEST_F(AttackDebugRendererTest, AnAreaAttackShowsADiscAroundItsFirstTarget)
{
   shown("AreaAttack", "Ring", {5, 0, 0});
   ASSERT_TRUE(renderer->isActive());
   // Points are relative to this position: the target at (6, 1, 0) less the attacker at (1, 1, 0)
   // gives the centre (5, 0), lifted by 0.5.
   EXPECT_EQ(renderer->getPosition(), (Point3F{1, 1, 0})) << "at the attacker";
   const std::vector<Point3F>& points = renderer->getPoints();
   ASSERT_EQ(points.size(), 3u * AreaAttack::DiscTriangles);
   // The points are a plain triangle list, three to a triangle with the centre first, so i steps
   // by three and i + 1 and i + 2 are the rim corners.
   for (size_t i = 0; i < points.size(); i += 3)
   {
      EXPECT_EQ(points[i], (Point3F{5, 0, 0.5f})) << "the centre";
      for (size_t corner : {i + 1, i + 2})
      {
         EXPECT_NEAR((points[corner] - points[i]).len(), 10, 1e-4f) << corner;
         EXPECT_FLOAT_EQ(points[corner].z, 0.5f);
      }
   }
   EXPECT_NEAR(points[1].x, 15, 1e-5f) << "starting east";
   EXPECT_NEAR(points.back().x, 15, 1e-4f) << "and closing there";
}

TEST_F(AttackDebugRendererTest, AnArcAttackShowsItsSectorTowardTheAim)
{
   shown("ArcAttack", "Sweep", {0, 8, 0});
   const std::vector<Point3F>& points = renderer->getPoints();
   ASSERT_EQ(points.size(), 3u * ArcAttack::FanTriangles);
   // Both start outside the range of atan2, -pi to pi, so the first corner replaces them.
   F32 lowest = 10, highest = -10;
   for (size_t i = 0; i < points.size(); i += 3)
   {
      EXPECT_EQ(points[i], (Point3F{0, 0, 0.5f}));
      for (size_t corner : {i + 1, i + 2})
      {
         EXPECT_NEAR(std::hypot(points[corner].x, points[corner].y), 20, 1e-4f);
         // With x before y the heading is 0 at north and grows toward east. The aim is due north,
         // so a sector of 1 radian to either side spans -1 to 1.
         const F32 heading = std::atan2(points[corner].x, points[corner].y);
         lowest = std::min(lowest, heading);
         highest = std::max(highest, heading);
      }
   }
   EXPECT_NEAR(lowest, -1, 1e-5f);
   EXPECT_NEAR(highest, 1, 1e-5f);
   eval("Sweep.debugRenderingOn = false; Sweep.setTargetPositionWithPosition(\"0 0 0\");"
        "Sweep.attackTrigger(Caster, Foes, false, 0, Debugger);");
   EXPECT_EQ(renderer->getPoints().size(), 3u * ArcAttack::FanTriangles) << "switched off, the renderer keeps its shape";
}

TEST_F(AttackDebugRendererTest, TheShapeReachesAGhostWhichKeepsItsFirstBox)
{
   shown("AreaAttack", "Ring", {5, 0, 0});
   RendererGhost* ghost = new RendererGhost;
   ASSERT_TRUE(ghost->registerObject());
   Sim::getRootGroup()->addObject(ghost);
   ASSERT_TRUE(read(ghost, packed()));
   EXPECT_TRUE(ghost->isActive());
   EXPECT_EQ(ghost->getPoints(), renderer->getPoints());
   EXPECT_EQ(ghost->getPosition(), (Point3F{1, 1, 0}));
   // The box is relative too: centre 5 and radius 10 give x from -5 to 15.
   const Box3F firstBox = ghost->getObjBox();
   EXPECT_NEAR(firstBox.min.x, -5, 1e-4f);
   EXPECT_NEAR(firstBox.max.x, 15, 1e-4f);
   renderer->objColor = {0, 0, 255, 255};
   // This disc reaches from x = -9 to 11. A box recomputed from it would end at 11, so the 15
   // checked below can only come from the first showing.
   shown("AreaAttack", "Small", {1, 0, 0});
   ASSERT_TRUE(read(ghost, packed()));
   EXPECT_EQ(ghost->objColor, (ColorI{0, 0, 255, 255}));
   EXPECT_EQ(ghost->getObjBox().max.x, firstBox.max.x) << "an active renderer keeps its box";

   // Unregistering leaves the memory to the test, so the renderer can still pack its last update.
   // The delete has to come after that read.
   renderer->unregisterObject();
   EXPECT_FALSE(renderer->isActive()) << "a renderer that goes sends itself inactive";
   EXPECT_TRUE(read(ghost, packed()));
   EXPECT_FALSE(ghost->isActive());
   delete renderer;
}

TEST_F(AttackDebugRendererTest, AGhostIsFiledInTheSceneOnlyOnceRegistered)
{
   shown("AreaAttack", "Ring", {5, 0, 0});
   // The ghosting layer reads a ghost's first update before registering it, and
   // may delete it unregistered: then nothing may stay filed.
   RendererGhost* dropped = new RendererGhost;
   // Unpacking stores the shape and turns the ghost active, but must leave the container alone: a
   // filed ghost that is then deleted unregistered would leave a dangling entry in the scene.
   ASSERT_TRUE(read(dropped, packed()));
   EXPECT_TRUE(dropped->isActive());
   EXPECT_EQ(dropped->getContainer(), nullptr);
   delete dropped;
   EXPECT_EQ(gClientContainer.getFirstObject(), nullptr);

   RendererGhost* ghost = new RendererGhost;
   ASSERT_TRUE(read(ghost, packed()));
   // Registration files the ghost using the box that the earlier unpack computed, so the order of
   // read and register does not change the result.
   ASSERT_TRUE(ghost->registerObject());
   Sim::getRootGroup()->addObject(ghost);
   EXPECT_EQ(ghost->getContainer(), &gClientContainer);
   EXPECT_EQ(ghost->getObjBox().max.x, 15) << "filed with the first shape's box";
}

TEST_F(AttackDebugRendererTest, BrokenUpdatesAreRefused)
{
   shown("AreaAttack", "Ring", {5, 0, 0});
   const std::vector<U8> good = packed();
   RendererGhost* ghost = new RendererGhost;
   ASSERT_TRUE(ghost->registerObject());
   Sim::getRootGroup()->addObject(ghost);
   // The count sits after the flags (2 bits), the transform (6 floats, 1 bit) and the colour (4 bytes).
   const size_t countBit = 2 + 6 * 32 + 1 + 32;
   // Overwrites the 32 bits of the count in a copy of the good packet, lowest bit first as the
   // stream stores them, and leaves the rest as it was.
   auto withCount = [&](U32 count) {
      std::vector<U8> bytes = good;
      for (U32 bit = 0; bit < 32; bit++)
      {
         const size_t at = countBit + bit;
         const bool on = (count >> bit) & 1u;
         bytes[at / 8] = U8(on ? bytes[at / 8] | (1u << (at % 8)) : bytes[at / 8] & ~(1u << (at % 8)));
      }
      return bytes;
   };
   // The control: patching in the true count must still be accepted, so the refusals below come
   // from the count and not from the patching.
   EXPECT_TRUE(read(ghost, withCount(3u * AreaAttack::DiscTriangles)));
   EXPECT_FALSE(read(ghost, withCount(3u * AreaAttack::DiscTriangles - 1))) << "whole triangles only";
   // This number is a multiple of three, so it passes the triangle rule and must be stopped by the
   // comparison with the packet's length.
   EXPECT_FALSE(read(ghost, withCount(0xFFFFFFF0u))) << "more than the packet holds";
   EXPECT_FALSE(read(ghost, withCount(3u * AreaAttack::DiscTriangles + 3))) << "three points short";
   std::vector<U8> cut(good.begin(), good.begin() + good.size() / 2);
   EXPECT_FALSE(read(ghost, cut)) << "a truncated update";
   EXPECT_EQ(ghost->getPoints().size(), 3u * AreaAttack::DiscTriangles) << "refusals keep the last good shape";
}
} // namespace
