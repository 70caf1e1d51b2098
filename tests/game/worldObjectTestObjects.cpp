/*
 * Test objects that stand in for real scenery. A block is positioned first and registered second;
 * registration gives it an object box and enters it into the scene, and removal takes it out
 * again. The light has no behaviour here and is told apart only through the hook that
 * installLightObjects sets.
 */
#include "worldObjectTestObjects.h"

#include <cstdio>

#include "collision/abstractPolyList.h"
#include "sim/simBase.h"

namespace worldObjectTest
{
IMPLEMENT_CO_NETOBJECT_V1(WorldBlock);
IMPLEMENT_CO_NETOBJECT_V1(WorldTestLight);

WorldBlock::WorldBlock(F32 half) : mHalf(half)
{
   mTypeMask |= BlockType;
   setCategoryBits(BlockCategory);
}

bool WorldBlock::onAdd()
{
   if (!Parent::onAdd())
      return false;
   // The world box is derived from the object box, so this comes first, and both are ready before
   // the block enters the scene.
   mObjBox = {{-mHalf, -mHalf, -mHalf}, {mHalf, mHalf, mHalf}};
   resetWorldBox();
   addToScene();
   return true;
}

void WorldBlock::onRemove()
{
   removeFromScene();
   Parent::onRemove();
}

bool WorldBlock::buildPolyList(AbstractPolyList* polyList, const Box3F&, const SphereF&)
{
   polyList->setObject(this);
   polyList->setTransform(&getTransform(), getScale());
   polyList->addBox(mObjBox);
   return !polyList->isEmpty();
}

void WorldBlock::moveTo(const Point3F& position)
{
   Matrix4F transform = getTransform();
   transform.setPosition(position);
   setTransform(transform);
}

WorldBlock* makeBlock(const Point3F& position, F32 half)
{
   WorldBlock* block = new WorldBlock(half);
   Matrix4F transform;
   transform.setPosition(position);
   block->setTransform(transform);
   if (!block->registerObject())
   {
      // A refused block never reached the root group, so it is still owned here.
      delete block;
      return nullptr;
   }
   // In a group, so the world's shutdown deletes it.
   Sim::getRootGroup()->addObject(block);
   return block;
}

void installLightObjects()
{
   sceneObjectServices().isLightObject = [](SimObject* object) { return dynamic_cast<WorldTestLight*>(object) != nullptr; };
}

std::string boxText(const Point3F& o, const Point3F& a, const Point3F& b, const Point3F& c)
{
   char text[256];
   std::snprintf(text, sizeof(text), "%g %g %g %g %g %g %g %g %g %g %g %g", o.x, o.y, o.z, a.x, a.y, a.z, b.x, b.y,
                 b.z, c.x, c.y, c.z);
   return text;
}
} // namespace worldObjectTest
