// Rigid shape and projectile tests: the demo's crate, plinth, practice
// target and bolt filed as shapes, their data blocks, and helpers that place
// the world's objects and tick them as the server does.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "game/projectile.h"
#include "game/rigidShape.h"
#include "game/staticShape.h"
#include "sim/simBase.h"
#include "worldObjectTestSupport.h"

namespace rigidShapeTest
{
/// Files the crate, plinth, target and bolt shapes and makes the blocks:
/// RigidCrate (a crate that settles), StonePlinth and StrawTarget (static
/// shapes), BoltData (a straight bolt, armed at once) whose callbacks log
/// "hit <object> from <the projectile's class>;" and "explode;".
void makeWorldBlocks();
/// Preloads the named block as the server does; false (a test failure) when it does not load.
bool preloadBlock(const char* name);

class RigidShapeTest : public worldObjectTest::WorldObjectTest
{
protected:
   void SetUp() override;

   template <class T> static T* make(const std::string& script)
   {
      eval("$made = " + script + ";");
      return dynamic_cast<T*>(Sim::findObject(eval("return $made;").c_str()));
   }
   /// A crate on block data (RigidCrate by default) at position.
   static RigidShape* makeCrate(const Point3F& position, const char* data = "RigidCrate");
   /// A plinth (its top at z 0.6) or a target (1 across x, 0.4 deep on y, 2 high) at position.
   static StaticShape* makeStatic(const char* data, const Point3F& position);
   /// The plinth's top.
   static constexpr F32 PlinthTop = 0.6f;
   /// Half the size of a crate's collision hull.
   static constexpr F32 CrateHalf = 0.18f;
   /// Where a crate's centre rests on a plinth: its hull keeps the collision tolerance (0.1) off the top.
   static constexpr F32 RestHeight = PlinthTop + CrateHalf + 0.1f;
   /// count server ticks of object.
   static void ticks(GameBase* object, int count);
};
} // namespace rigidShapeTest
