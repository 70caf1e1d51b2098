// ShadowManager: the table of projected shadows every shape carries, one
// Shadow (game/shadow.h) per light that casts the shape's shadow.
//
// Concepts:
// - renderShapeShadow walks the lights the scene lighting chose for the
//   shape, finds or makes each light's shadow, works out the light's
//   direction and strength, prepares the shadow, fills its bitmap when due
//   and draws it. Its one caller is ShapeBase::renderShadow, which no render
//   path calls: the world's visible shadows are the planar ones, and these
//   stay dormant while the tables are still made, purged and freed.
// - The table is keyed by the address of the light's LightInfo record: an
//   unbalanced search tree whose nodes are also linked in key order. The
//   embedded root holds the largest key, so a walk (from key 0, which a walk
//   inserts when absent) ends at the root.
// - Tables that drew register in a global list; the frame's purge
//   (purgeStaleShadows, the gameServices entry purgeShadowCache) runs at
//   most every 2 s and deletes shadows not drawn for 6 s, and every shadow
//   of a table not used for over 6 s (which then leaves the list).
// - The lighting add-on's parts reach the manager through shadowLighting():
//   the scene lighting's light list for a shape and its sun, and the
//   lighting models' attenuation at a point. Until the add-on fills them a
//   shape has no lights and draws no projected shadow.
//
// Rules: main thread only. Real milliseconds come from realClock (tests
// replace it). A steady frame allocates nothing.
#pragma once

#include <cstdint>

#include "core/dynamicArray.h"
#include "math/mPoint.h"
#include "platform/types.h"

class LightInfo;
class SceneObject;
class Shadow;
class TSShapeInstance;

/// Where the shadows reach the lighting add-on; an empty entry answers nothing.
struct ShadowLighting
{
   /// The lights the scene lighting selected for the shape; null for none.
   const DynamicArray<LightInfo*>* (*lightsFor)(SceneObject* shape) = nullptr;
   /// The scene's sun record; null: the default light record.
   const LightInfo* (*sunLight)() = nullptr;
   /// The light's attenuation at a point through its lighting model; empty: 0.
   F32 (*attenuation)(LightInfo* light, const Point3F& point) = nullptr;
};

/// The program's one set of lighting hooks.
ShadowLighting& shadowLighting();

class ShadowManager
{
public:
   static constexpr U32 PurgeInterval = 2000;
   /// Shadows and tables unused this long (ms) go.
   static constexpr U32 StaleTime = 6000;
   static constexpr U32 DirectionInterval = 20;
   /// The part of the way to the target direction one update moves.
   static constexpr F32 DirectionFollow = 0.2f;
   static constexpr uintptr_t RootKey = UINTPTR_MAX;
   /// Type bit 28 (no $TypeMasks name): the shape casts no shadow for vector and static lights.
   static constexpr U32 NoSunShadowType = 1u << 28;

   /// The clock of real milliseconds (Platform::getRealMilliseconds).
   static U32 (*realClock)();

   ShadowManager();
   ~ShadowManager();
   ShadowManager(const ShadowManager&) = delete;
   ShadowManager& operator=(const ShadowManager&) = delete;

   /// Draws the shape's projected shadows for the lights that light it:
   /// distance and fade from the caller, the data block's generic-shadow and
   /// no-shadow levels (nothing above the global detail level), its shadow
   /// node (-1 none), whether the shadow follows movement and animation.
   void renderShapeShadow(SceneObject* shape, TSShapeInstance* instance, F32 distance, F32 fade, F32 genericLevel,
                          F32 noShadowLevel, S32 shadowNode, bool canMove, bool canAnimate);

   /// The frame's purge of every registered table (at most every 2 s).
   static void purgeStaleShadows();
   /// One table's purge at now: all its shadows when unused for over 6 s,
   /// else those not drawn for 6 s.
   void purgeTable(U32 now);

   /// The entry of key (inserted when absent) and its shadow (made when absent).
   Shadow* findShadow(uintptr_t key);
   /// The shadow's smoothed light direction, moved towards the sun (or
   /// straight down indoors) at most every 20 ms.
   Point3F getLightDirection(SceneObject* shape, Shadow* shadow);
   /// True (the stamp becomes now) once interval has passed since the stamp;
   /// a clock that went back resets the stamp to 0.
   static bool timerElapsed(U32 now, U32& stamp, U32 interval);

   // ---- what tests read ----
   bool isRegistered() const { return mRegistered; }
   U32 getLastUse() const { return mLastUse; }
   /// Entries with a shadow and entries in all (the root included).
   U32 getShadowCount() const;
   U32 getEntryCount() const;
   /// The shadow of key, or null; inserts nothing.
   Shadow* peekShadow(uintptr_t key) const;
   /// The keys in walk order (a walk inserts key 0).
   void collectKeys(DynamicArray<uintptr_t>& out);
   static U32 getRegisteredCount();

private:
   struct Entry
   {
      uintptr_t key = 0;
      Shadow* shadow = nullptr;
      Entry* greater = nullptr;
      Entry* smaller = nullptr;
      Entry* next = nullptr;
      Entry* prev = nullptr;
      explicit Entry(uintptr_t k) : key(k) {}
      ~Entry();
      Entry(const Entry&) = delete;
      Entry& operator=(const Entry&) = delete;
   };

   Entry* findOrInsert(uintptr_t key);
   /// The walk's start: the entry of key 0.
   Entry* firstEntry() { return findOrInsert(0); }
   /// The entry of the smallest key, inserting nothing.
   const Entry* lowestEntry() const;
   void clearShadows();
   void registerTable();
   void unregisterTable();
   /// Draws the shape (and what it carries) into the shadow's bitmap.
   void fillBitmap(Shadow* shadow, SceneObject* shape, TSShapeInstance* instance, F32 distance,
                   const Point3F& position);

   bool mRegistered = false;
   U32 mLastUse = 0;
   Entry mRoot{RootKey};
};
