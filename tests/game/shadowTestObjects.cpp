/*
 * Builds the objects a shadow test needs in the client scene: a ground square that answers polygon
 * queries and draws itself, a caster that carries a shape instance, and a scope that swaps its own
 * lights into the lighting hooks. The two factories place an object first and register it second;
 * registration runs onAdd, which enters it into the scene, and the root group then holds it. The
 * hooks are plain functions, so they reach the scope through a single file-level pointer, which
 * allows for one scope at a time.
 */
#include "shadowTestObjects.h"

#include "collision/abstractPolyList.h"
#include "dgl/glDispatch.h"
#include "dgl/glState.h"
#include "game/shadowManager.h"
#include "sceneGraph/sceneState.h"
#include "shapeBaseShapes.h"
#include "shapeFixtures.h"
#include "sim/simBase.h"
#include "sim/simSet.h"
#include "ts/tsShape.h"
#include "ts/tsShapeInstance.h"

namespace shadowTest
{
IMPLEMENT_CONOBJECT(ReceiverQuad);
IMPLEMENT_CONOBJECT(ShadowCaster);

// ---- the ground quad --------------------------------------------------------------------------

ReceiverQuad::ReceiverQuad()
{
   mTypeMask |= TerrainObjectType;
   mNetFlags = IsGhost;
   mPhysicsEnabled = false;
}

void ReceiverQuad::place(const Point3F& centre, F32 half)
{
   halfSize = half;
   // A box with a little thickness instead of a flat one: half = 5 gives (-5, -5, -0.01) to (5, 5,
   // 0.01) in object space.
   mObjBox = {{-half, -half, -0.01f}, {half, half, 0.01f}};
   Matrix4F placement;
   placement.setPosition(centre);
   setTransform(placement);
}

bool ReceiverQuad::onAdd()
{
   if (!Parent::onAdd())
      return false;
   addToScene();
   return true;
}

void ReceiverQuad::onRemove()
{
   removeFromScene();
   Parent::onRemove();
}

// The query box and sphere go unread, so the whole square is added and the answer is true even for
// a query that lies elsewhere.
bool ReceiverQuad::buildPolyList(AbstractPolyList* list, const Box3F&, const SphereF&)
{
   polyListCalls++;
   list->setObject(this);
   list->setTransform(&mObjToWorld, mObjScale);
   const F32 h = halfSize;
   // Counter-clockwise seen from above: the plane faces +z.
   const U32 first = list->addPoint({h, -h, 0});
   list->addPoint({-h, -h, 0});
   list->addPoint({-h, h, 0});
   list->addPoint({h, h, 0});
   list->begin(0, 0);
   // Relies on the four points having consecutive indices: if first is 8, the polygon is 8, 9, 10,
   // 11.
   for (U32 i = 0; i < 4; i++)
      list->vertex(first + i);
   list->plane3(first, first + 1, first + 2);
   list->end();
   return true;
}

bool ReceiverQuad::prepRenderImage(SceneState* state, U32 stateKey, U32, bool)
{
   // Adds one image per state and key, however often the same pass asks.
   if (mLastState == state && mLastStateKey == stateKey)
      return false;
   mLastState = state;
   mLastStateKey = stateKey;
   SceneRenderImage* image = new SceneRenderImage;
   image->obj = this;
   state->insertRenderImage(image);
   return false;
}

void ReceiverQuad::renderObject(SceneState*, SceneRenderImage*)
{
   GLState::pushMatrix();
   GLState::multMatrix(mObjToWorld);
   GL::Disable(GL_LIGHTING);
   GL::Disable(GL_TEXTURE_2D);
   GL::Disable(GL_BLEND);
   GL::Color4f(color.red, color.green, color.blue, 1);
   GL::Begin(GL_QUADS);
   GL::Vertex3f(halfSize, -halfSize, 0);
   GL::Vertex3f(halfSize, halfSize, 0);
   GL::Vertex3f(-halfSize, halfSize, 0);
   GL::Vertex3f(-halfSize, -halfSize, 0);
   GL::End();
   GLState::popMatrix();
}

ReceiverQuad* makeReceiver(const Point3F& centre, F32 halfSize)
{
   ReceiverQuad* quad = new ReceiverQuad;
   // Placed before registering, because onAdd puts the object into the scene with the box and
   // transform it has by then.
   quad->place(centre, halfSize);
   if (!quad->registerObject())
   {
      delete quad;
      return nullptr;
   }
   // The simulation's shutdown deletes what its root group holds.
   Sim::getRootGroup()->addObject(quad);
   return quad;
}

// ---- the caster --------------------------------------------------------------------------------

ShadowCaster::ShadowCaster(TSShapeInstance* shapeInstance) : instance(shapeInstance)
{
   mNetFlags = IsGhost;
   mPhysicsEnabled = false;
   // Without an instance the box stays as the base class left it.
   if (instance)
      mObjBox = instance->getShape()->bounds;
}

bool ShadowCaster::onAdd()
{
   if (!Parent::onAdd())
      return false;
   addToScene();
   return true;
}

void ShadowCaster::onRemove()
{
   removeFromScene();
   Parent::onRemove();
}

ShadowCaster* makeCaster(TSShapeInstance* instance, const Point3F& position, const Point3F& scale)
{
   ShadowCaster* caster = new ShadowCaster(instance);
   Matrix4F placement;
   placement.setPosition(position);
   caster->setTransform(placement);
   caster->setScale(scale);
   if (!caster->registerObject())
   {
      delete caster;
      return nullptr;
   }
   Sim::getRootGroup()->addObject(caster);
   return caster;
}

// ---- the lighting hooks ------------------------------------------------------------------------

namespace
{
ScopedShadowLights* gCurrent = nullptr;
// One list shared by all calls: each call to lightsFor refills it, so an earlier result changes
// with the next call.
DynamicArray<LightInfo*> gHandedOut;

const DynamicArray<LightInfo*>* lightsFor(SceneObject*)
{
   gHandedOut.clear();
   for (LightInfo& light : gCurrent->lights)
      gHandedOut.push_back(&light);
   return &gHandedOut;
}

const LightInfo* sunLight() { return gCurrent->hasSun ? &gCurrent->sun : nullptr; }

F32 attenuationAt(LightInfo*, const Point3F&) { return gCurrent->attenuation; }
} // namespace

ScopedShadowLights::ScopedShadowLights()
{
   // Room for 16 lights keeps the references from add() and the pointers in gHandedOut valid while
   // lights are added; a 17th may move them all.
   lights.reserve(16);
   sun.direction = {0, 0, -1};
   gCurrent = this;
   shadowLighting() = {lightsFor, sunLight, attenuationAt};
}

ScopedShadowLights::~ScopedShadowLights()
{
   // The hooks go first, since they read gCurrent without a null test.
   shadowLighting() = {};
   gCurrent = nullptr;
   gHandedOut.clear();
}

LightInfo& ScopedShadowLights::add(S32 type, const ColorF& color, const Point3F& position, const Point3F& direction)
{
   LightInfo light;
   light.type = type;
   light.color = color;
   light.position = position;
   light.direction = direction;
   light.castsShadows = true;
   lights.push_back(light);
   return lights.back();
}

// ---- shapes and views --------------------------------------------------------------------------

TSShape* makePillarShape()
{
   TSShape* shape = shapeFixtures::readShape(shapeWriter::writeShape(shapeBaseTest::pillarShape()));
   if (shape)
      shape->smallestVisibleSize = 0;
   return shape;
}

void setTestProjection()
{
   GLState::setViewport({{0, 0}, {640, 480}});
   GLState::setMatrixMode(GL_PROJECTION);
   GLState::loadIdentity();
   // At distance 0.1 the view is 0.2 wide and 0.15 high, so at distance 1 it is 2 by 1.5: 640 / 2
   // and 480 / 1.5 both give 320 pixels per unit.
   GLState::setProjection(-0.1f, 0.1f, -0.075f, 0.075f, 0.1f, 1000, false);
   GLState::setMatrixMode(GL_MODELVIEW);
   GLState::loadMatrix(Matrix4F{}, true);
}
} // namespace shadowTest
