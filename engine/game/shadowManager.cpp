#include "game/shadowManager.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "game/shadow.h"
#include "game/shapeBase.h"
#include "math/mMathFn.h"
#include "platform/platform.h"
#include "sceneGraph/lightManager.h"
#include "sceneGraph/sceneGraph.h"
#include "sim/sceneObject.h"
#include "ts/tsShape.h"
#include "ts/tsShapeInstance.h"

U32 (*ShadowManager::realClock)() = Platform::getRealMilliseconds;

namespace
{
/// Light types of the lighting add-on's records.
constexpr S32 VectorLight = 2, AmbientLight = 3, StaticPointLight = 4, StaticSpotLight = 5;

struct SharedTables
{
   DynamicArray<ShadowManager*> registered;
   U32 purgeStamp = 0;
   /// The copy of a shape's light list, kept between calls.
   DynamicArray<LightInfo*> lights;
   /// The light record used without a sun: the record's defaults.
   LightInfo defaultLight;
};

SharedTables& tables()
{
   static SharedTables shared;
   return shared;
}

bool isDirectional(S32 type) { return type == VectorLight || type == AmbientLight; }

F32 largestComponent(const Point3F& v) { return std::max({v.x, v.y, v.z}); }
} // namespace

ShadowLighting& shadowLighting()
{
   static ShadowLighting hooks;
   return hooks;
}

// ---- the table -----------------------------------------------------------------------------------

ShadowManager::Entry::~Entry()
{
   delete smaller;
   delete greater;
}

ShadowManager::ShadowManager() = default;

ShadowManager::~ShadowManager()
{
   clearShadows();
   if (mRegistered)
      unregisterTable();
}

ShadowManager::Entry* ShadowManager::findOrInsert(uintptr_t key)
{
   Entry* node = &mRoot;
   for (;;)
   {
      if (node->key == key)
         return node;
      const bool goGreater = node->key < key;
      Entry*& child = goGreater ? node->greater : node->smaller;
      if (child)
      {
         node = child;
         continue;
      }
      Entry* made = new Entry(key);
      child = made;
      // Threaded into the key order right after (greater) or before (smaller) its parent.
      if (goGreater)
      {
         made->prev = node;
         made->next = node->next;
         if (node->next)
            node->next->prev = made;
         node->next = made;
      }
      else
      {
         made->next = node;
         made->prev = node->prev;
         if (node->prev)
            node->prev->next = made;
         node->prev = made;
      }
      return made;
   }
}

Shadow* ShadowManager::findShadow(uintptr_t key)
{
   Entry* entry = findOrInsert(key);
   if (!entry->shadow)
      entry->shadow = new Shadow;
   return entry->shadow;
}

Shadow* ShadowManager::peekShadow(uintptr_t key) const
{
   const Entry* node = &mRoot;
   while (node && node->key != key)
      node = node->key < key ? node->greater : node->smaller;
   return node ? node->shadow : nullptr;
}

void ShadowManager::clearShadows()
{
   for (Entry* entry = firstEntry(); entry; entry = entry->next)
   {
      delete entry->shadow;
      entry->shadow = nullptr;
   }
}

const ShadowManager::Entry* ShadowManager::lowestEntry() const
{
   const Entry* first = &mRoot;
   while (first->prev)
      first = first->prev;
   return first;
}

U32 ShadowManager::getShadowCount() const
{
   U32 count = 0;
   for (const Entry* entry = lowestEntry(); entry; entry = entry->next)
      count += entry->shadow ? 1 : 0;
   return count;
}

U32 ShadowManager::getEntryCount() const
{
   U32 count = 0;
   for (const Entry* entry = lowestEntry(); entry; entry = entry->next)
      count++;
   return count;
}

void ShadowManager::collectKeys(DynamicArray<uintptr_t>& out)
{
   out.clear();
   for (Entry* entry = firstEntry(); entry; entry = entry->next)
      out.push_back(entry->key);
}

void ShadowManager::registerTable()
{
   tables().registered.push_back(this);
   mRegistered = true;
}

void ShadowManager::unregisterTable()
{
   DynamicArray<ShadowManager*>& list = tables().registered;
   const S32 index = list.indexOf(this);
   if (index >= 0)
   {
      list[U32(index)] = list.last();
      list.decrement();
   }
   mRegistered = false;
}

U32 ShadowManager::getRegisteredCount() { return tables().registered.size(); }

// ---- purging ---------------------------------------------------------------------------------------

bool ShadowManager::timerElapsed(U32 now, U32& stamp, U32 interval)
{
   if (now < stamp)
   {
      stamp = 0;
      return false;
   }
   if (now - stamp < interval)
      return false;
   stamp = now;
   return true;
}

void ShadowManager::purgeStaleShadows()
{
   SharedTables& t = tables();
   if (!timerElapsed(realClock(), t.purgeStamp, PurgeInterval))
      return;
   // Backwards: a table leaving the list takes the last one's place.
   for (U32 i = t.registered.size(); i-- > 0;)
      if (i < t.registered.size())
         t.registered[i]->purgeTable(t.purgeStamp);
}

void ShadowManager::purgeTable(U32 now)
{
   if (now < mLastUse)
   {
      mLastUse = 0;
      return;
   }
   if (now - mLastUse > StaleTime)
   {
      clearShadows();
      if (mRegistered)
         unregisterTable();
      return;
   }
   for (Entry* entry = firstEntry(); entry; entry = entry->next)
   {
      Shadow* shadow = entry->shadow;
      if (!shadow)
         continue;
      if (now < shadow->lastRenderTime)
         shadow->lastRenderTime = 0;
      else if (now - shadow->lastRenderTime >= StaleTime)
      {
         delete shadow;
         entry->shadow = nullptr;
      }
   }
}

// ---- drawing ---------------------------------------------------------------------------------------

Point3F ShadowManager::getLightDirection(SceneObject* shape, Shadow* shadow)
{
   const U32 now = realClock();
   if (now - shadow->lastDirectionTime < DirectionInterval)
      return shadow->smoothedDirection;
   shadow->lastDirectionTime = now;
   Point3F target{0, 0, -1};
   // Outdoors the shadows follow the sun; indoors they fall straight down.
   if (shape->mZoneRefHead && shape->mZoneRefHead->zone == 0)
   {
      const LightInfo* sun = shadowLighting().sunLight ? shadowLighting().sunLight() : nullptr;
      target = (sun ? sun : &tables().defaultLight)->direction;
   }
   Point3F& smoothed = shadow->smoothedDirection;
   smoothed = smoothed + (target - smoothed) * DirectionFollow;
   MathRoutines::normalize3F(smoothed);
   return smoothed;
}

void ShadowManager::fillBitmap(Shadow* shadow, SceneObject* shape, TSShapeInstance* instance, F32 distance,
                               const Point3F& position)
{
   const Point3F& scale = shape->getScale();
   shadow->beginBitmap();
   shadow->selectShapeDetail(instance, distance, largestComponent(scale), -1);
   shadow->renderShapeToBitmap(instance, shape->getRenderTransform(), position, scale);
   // The image slots carry no shape instance yet; what rides on mount 0 does.
   if (ShapeBase* base = dynamic_cast<ShapeBase*>(shape))
      if (ShapeBase* rider = base->getMountedObject(0); rider && rider->getShapeInstance())
      {
         TSShapeInstance* riderInstance = rider->getShapeInstance();
         shadow->selectShapeDetail(riderInstance, distance, largestComponent(rider->getScale()), -1);
         shadow->renderShapeToBitmap(riderInstance, rider->getRenderTransform(), position, rider->getScale());
      }
   shadow->endBitmap();
}

void ShadowManager::renderShapeShadow(SceneObject* shape, TSShapeInstance* instance, F32 distance, F32 fade,
                                      F32 genericLevel, F32 noShadowLevel, S32 shadowNode, bool canMove,
                                      bool canAnimate)
{
   if (!shape || !instance || noShadowLevel > Shadow::getDetailLevel())
      return;
   const TSShape* model = instance->getShape();
   if (!model || model->subShapeNumNodes.count == 0 || model->subShapeNumNodes[0] == 0)
      return;
   if (!mRegistered)
      registerTable();
   mLastUse = realClock();

   // A copy of the lights, a directional one moved to the end.
   SharedTables& t = tables();
   t.lights.clear();
   if (shadowLighting().lightsFor)
      if (const DynamicArray<LightInfo*>* lights = shadowLighting().lightsFor(shape))
         for (LightInfo* light : *lights)
            t.lights.push_back(light);
   for (U32 i = 0; i < t.lights.size(); i++)
      if (t.lights[i] && isDirectional(t.lights[i]->type))
      {
         std::swap(t.lights[i], t.lights.last());
         break;
      }

   // The shadow's position: the shape's centre (halved for the generic
   // shadow), following the shadow node across the ground.
   const bool generic = genericLevel > Shadow::getDetailLevel();
   const F32 depth = model->radius * 10;
   Point3F centre = model->center * (generic ? 0.5f : 1.0f);
   if (shadowNode >= 0 && size_t(shadowNode) < instance->nodeTransforms.size() &&
       shadowNode < model->defaultTranslations.count)
   {
      const Point3F moved = instance->nodeTransforms[size_t(shadowNode)].getPosition() -
                            model->defaultTranslations[shadowNode];
      centre.x += moved.x;
      centre.y += moved.y;
   }
   const Point3F& scale = shape->getScale();
   const Point3F position =
      shape->getRenderTransform().mulPoint({centre.x * scale.x, centre.y * scale.y, centre.z * scale.z});
   const Point3F shapePosition = shape->getRenderPosition();

   U32 drawn = 0;
   for (LightInfo* light : t.lights)
   {
      if (!light || !light->castsShadows)
         continue;
      const bool sunLike = light->type == VectorLight || light->type == StaticPointLight ||
                           light->type == StaticSpotLight;
      if (sunLike && (shape->getType() & NoSunShadowType))
         continue;
      Shadow* shadow = findShadow(uintptr_t(light));
      shadow->useGeneric = generic;
      shadow->fixedGeometry = !canMove;
      shadow->fixedBitmap = !canAnimate;

      Point3F direction;
      F32 strength;
      if (isDirectional(light->type))
      {
         direction = getLightDirection(shape, shadow);
         strength = drawn > 0 ? 3.0f / F32(drawn + 1) : 3.0f;
      }
      else
      {
         const Point3F away = shapePosition - light->position;
         const F32 length = away.len();
         if (length == 0)
            continue;
         direction = away * (1.0f / length);
         strength = shadowLighting().attenuation ? shadowLighting().attenuation(light, shapePosition) : 0;
      }
      const F32 a = light->colorFromEmitter
                       ? strength * 0.5f
                       : strength * std::max({light->color.red, light->color.green, light->color.blue});
      const F32 lightIntensity = std::clamp(1.5f * a, 0.0f, 1.0f);
      if (lightIntensity <= 0.1f)
         continue;

      drawn++;
      Shadow::intensity = lightIntensity;
      shadow->computeRadius(instance, scale);
      if (!shadow->prepare(position, direction, depth, scale, distance, fade, instance))
         continue;
      if (shadow->isBitmapPending())
         fillBitmap(shadow, shape, instance, distance, position);
      shadow->render();
      shadow->lastRenderTime = mLastUse;
   }
}
