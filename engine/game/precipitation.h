// Precipitation: PrecipitationData, the look of the drops and their
// splashes, and Precipitation, the ghosted object whose client copies make
// rain (or snow) fall around the viewer.
//
// Concepts:
// - The server's object holds and sends the settings, the percentage and
//   storm requests; each client copy keeps its own drops in a box that
//   follows the camera (pushed a quarter of its size along the view), moves
//   them every tick (falling, drifting with the sky's wind, swaying), stops
//   each where it meets what lies below and shows a short splash there, and
//   draws them as textured quads.
// - The number of drops: "$pref::precipitationDensity" (1 when unset) x
//   numDrops x the percentage, kept within 0 .. MaxDrops. setPercentage
//   changes it at once, modifyStorm over a time; the drops follow at the
//   next rebuild (an update, a storm step, an editor change).
// - Drops are plain records in one array, reused: a drop that leaves the
//   box is given new values in place. Drops that wrap round the box move
//   by whole box sizes in one step, however far the camera jumped. A ray is
//   cast only for a drop that wrapped or started again at the top, so a
//   still camera casts few rays. The splash list is threaded through the
//   drops by index.
// - The sky's wind reaches the drops through setSkyWind (none until a sky
//   sets it); every random draw comes from Platform::getRandom.
//
// Rules: main thread only. A steady tick allocates nothing. An update that
// gives the box a size of 0 or less is refused.
#pragma once

#include "console/consoleTypes.h"
#include "core/dynamicArray.h"
#include "dgl/textureManager.h"
#include "game/effectSupport.h"
#include "game/gameBase.h"

class SceneState;

class PrecipitationData : public GameBaseData
{
   typedef GameBaseData Parent;

public:
   static constexpr U32 MaxNameLength = 255;

   /// The parent's; an optional reference without its block forgets its id.
   bool onAdd() override;
   /// False for names from the server outside the game's data.
   bool preload(bool server, char* errorBuffer, U32 bufferSize) override;
   void packData(BitStream* stream) override;
   void unpackData(BitStream* stream) override;

   static void initPersistFields();
   DECLARE_CONOBJECT(PrecipitationData);

   StringTableEntry dropTexture = nullptr;
   StringTableEntry splashTexture = nullptr;
   F32 dropSize = 0.5f;
   F32 splashSize = 0.5f;
   S32 splashMS = 250;
   bool useTrueBillboards = true;
   /// A reference no field sets; it only travels in the packed form.
   SimDataBlock* reference = nullptr;
   U32 referenceId = 0;

private:
   Effects::ReceivedNames mReceivedNames;
};

DefineConsoleType(TypePrecipitationDataPtr)

/// One drop of a client copy.
struct PrecipitationDrop
{
   static constexpr S32 None = -1;

   /// Fall per tick.
   F32 speed = 0;
   /// At the last tick.
   Point3F position;
   /// Drawn in this frame.
   Point3F renderPosition;
   /// Radians.
   F32 swayPhase = 0;
   /// Divides the wind drift and the sway.
   F32 mass = 1;
   /// Drop image, 0 to 15.
   S32 variant = 0;
   bool shown = false;
   /// Not yet come to its hit point.
   bool falling = true;
   /// (0, 0, -1000) when it hits nothing.
   Point3F hitPoint;
   /// The splash list's neighbours (indexes, None at its ends) while in it.
   S32 splashNext = None;
   S32 splashPrev = None;
   bool inSplashList = false;
   /// Virtual ms.
   U32 splashStart = 0;
   S32 splashFrame = 0;
   /// Its hit point has been looked for (a new drop looks at its first tick).
   bool placed = false;
};

class Precipitation : public GameBase
{
   typedef GameBase Parent;

public:
   enum Masks : U32
   {
      DataMask = 0x80,
      PercentageMask = 0x100,
      StormMask = 0x200,
   };
   /// The most drops a client copy makes.
   static constexpr S32 MaxDrops = 100000;
   /// The drop images: a 4 x 4 grid; the splash frames: a 2 x 2 grid.
   static constexpr U32 DropVariants = 16;
   static constexpr U32 SplashFrames = 4;
   /// A drop that hits nothing stops here.
   static constexpr F32 NoHitHeight = -1000.0f;
   /// What a drop's ray hits (the surface materials).
   static constexpr U32 HitMask = 0xFF;

   Precipitation();
   ~Precipitation() override;

   // ---- life ----
   /// Refuses anything but a PrecipitationData; a client loads the textures.
   bool onNewDataBlock(GameBaseData* dataBlock) override;
   /// A client makes its drops; both sides enter the scene.
   bool onAdd() override;
   void onRemove() override;
   /// An editor changed fields: a client rebuilds, the server sends them.
   void inspectPostApply() override;
   U32 packUpdate(NetConnection* connection, U32 mask, BitStream* stream) override;
   void unpackUpdate(NetConnection* connection, BitStream* stream) override;

   // ---- what scripts drive ----
   /// Not clamped. The server sends it; a client rebuilds at its next rebuild.
   void setPercentage(F32 percentage);
   /// To percentage (kept within 0 .. 1) over ms. The server sends it; a client starts it now.
   void modifyStorm(F32 percentage, U32 ms);
   /// The count the settings ask for now (before the MaxDrops bound).
   F32 getWantedDropCount() const;
   /// A client keeps the first drops of the new count and makes the rest.
   void rebuildDrops();

   // ---- time ----
   /// A client copy with a camera: the storm step, the box, every drop, the splashes.
   void processTick(const Move* move) override;
   /// The shown drops' render positions between ticks.
   void interpolateTick(F32 delta) override;

   // ---- drawing (precipitationRender.cpp) ----
   bool prepRenderImage(SceneState* state, U32 stateKey, U32 zone, bool flag) override;
   void renderObject(SceneState* state, SceneRenderImage* image) override;

   /// The sky's wind and whether precipitation drifts with it (a sky sets it).
   static void setSkyWind(bool drifts, const Point3F& wind);
   /// The drift every drop takes per tick: minus the sky's wind, or none.
   static Point3F getWind();

   const DynamicArray<PrecipitationDrop>& getDrops() const { return mDrops; }
   /// The first drop of the splash list (None when empty).
   S32 getSplashHead() const { return mSplashHead; }
   U32 getSplashCount() const;
   F32 getPercentage() const { return mPercentage; }
   bool isStormActive() const { return mStormActive; }
   F32 getStormEndPercentage() const { return mStormEndPercentage; }
   U32 getStormDuration() const { return mStormDuration; }
   PrecipitationData* getPrecipitationData() const { return mPrecipitationData; }
   /// Rays cast since the object was made (for the benchmark and tests).
   U64 getRayCastCount() const { return mRayCasts; }
   const TextureRef& getDropTexture() const { return mDropTexture; }
   const TextureRef& getSplashTexture() const { return mSplashTexture; }
   /// Box of the last tick: min and max corners.
   const Box3F& getDropBox() const { return mDropBox; }

   static void initPersistFields();
   DECLARE_CONOBJECT(Precipitation);

   // Fields.
   F32 minSpeed = 1.5f;
   F32 maxSpeed = 2.0f;
   F32 minMass = 0.75f;
   F32 maxMass = 0.85f;
   F32 maxTurbulence = 0.1f;
   F32 turbulenceSpeed = 0.2f;
   bool rotateWithCamVel = true;
   bool useTurbulence = false;
   S32 numDrops = 5000;
   F32 boxWidth = 200;
   F32 boxHeight = 100;
   bool doCollision = true;

private:
   void loadTextures();
   /// Speed, x, y, variant, falling, sway phase and mass drawn anew.
   void randomizeDrop(PrecipitationDrop& drop) const;
   /// Where the drop stops, and whether it still falls toward it.
   void findHitPoint(PrecipitationDrop& drop, const Point3F& wind);
   /// One drop's tick in the box (step 5 of processTick).
   void tickDrop(PrecipitationDrop& drop, S32 index, const Point3F& wind, const Point3F& camera,
                 const Point3F& view, F32 viewLimit, U32 now);
   void stepStorm(U32 now);
   void updateSplashes(U32 now);
   void pushSplash(S32 index);
   void removeSplash(S32 index);
   void drawDrops(SceneState* state);
   void drawSplashes(SceneState* state);

   PrecipitationData* mPrecipitationData = nullptr;
   F32 mPercentage = 1.0f;
   bool mStormActive = false;
   U32 mStormStart = 0;
   U32 mStormDuration = 0;
   F32 mStormStartPercentage = 0;
   F32 mStormEndPercentage = 0;
   TextureRef mDropTexture;
   TextureRef mSplashTexture;
   DynamicArray<PrecipitationDrop> mDrops;
   S32 mSplashHead = PrecipitationDrop::None;
   Box3F mDropBox;
   U64 mRayCasts = 0;
   bool mCountWarned = false;

   static bool smSkyWindDrifts;
   static Point3F smSkyWind;
};
