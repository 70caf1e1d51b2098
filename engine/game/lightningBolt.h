// Lightning bolts: the client-side geometry of one stroke of a strike
// (game/lightning.h). A jagged polyline from a start in the sky to the
// strike point: a coarse line of major nodes (BoltNodeList), a finer line
// of minor nodes between each pair of them, and side branches (splits).
//
// Concepts:
// - A line of n nodes ends exactly at its end point; every step before the
//   last is between total / (n - 1) and that / cos(maximum angle) long and
//   turned at most the maximum angle from the way to the end.
// - A bolt shows after its render time, crackles (its minor nodes are
//   rebuilt every frame it is drawn) until its fade time, then fades.
// - Splits: each major segment starts one with a chance of 0.3; each branch
//   goes on with a chance of 0.7 into two sub-branches, four levels deep, so
//   one start adds at most 15. All are kept in the top-level bolt.
// - Drawing: one camera-facing triangle strip per bolt whose texture
//   repeats once per node.
//
// Rules: main thread only. Random numbers come from globalRandom. Drawing
// a bolt again allocates nothing: the minor lines keep their storage.
#pragma once

#include "core/dynamicArray.h"
#include "math/mPoint.h"

struct BoltNode
{
   Point3F point;
   /// The unit direction from point to the end of its line ((0, 0, 0) at the end).
   Point3F direction;
};

struct BoltNodeList
{
   static constexpr U32 MaxNodes = 10;

   BoltNode nodes[MaxNodes];
   Point3F start;
   Point3F end;
   /// Nodes to make, at most MaxNodes; 1 makes a line of no segment.
   U32 count = 0;
   /// Degrees.
   F32 maxAngle = 0;

   /// The nodes from start, end, count and maxAngle.
   void generate();
   U32 getCount() const { return count < MaxNodes ? count : MaxNodes; }
};

/// The vector made unit length, unless all three squares are at most
/// 0.0001: then unchanged, and length (when asked) 0.
Point3F safeNormalize(const Point3F& v, F32* length = nullptr);

class LightningBolt
{
public:
   static constexpr U32 SplitDepth = 4;
   static constexpr F32 SplitChance = 0.3f;
   static constexpr F32 BranchChance = 0.7f;
   static constexpr F32 MinSplitWidth = 0.75f;

   LightningBolt() = default;
   LightningBolt(const LightningBolt&) = delete;
   LightningBolt& operator=(const LightningBolt&) = delete;
   ~LightningBolt();

   /// The major nodes from the bolt's ends and counts, then the minor ones.
   void generate();
   void generateMinorNodes();
   /// Seeds the splits along the major segments.
   void startSplits();
   /// One branch and, by chance, its sub-branches, into this bolt's splits.
   void createSplit(const Point3F& from, const Point3F& to, U32 depth, F32 branchWidth);
   /// The bolt's clock (not its splits').
   void update(F32 dt);
   /// The bolt and its splits with the current GL colour and texture.
   void render(const Point3F& camera);

   /// The alpha a drawing gives it: 1, or max(1 - fade fraction, 0) when fading.
   F32 getAlpha() const;
   U32 getSplitCount() const { return mSplits.size(); }
   const LightningBolt* getSplit(U32 i) const { return mSplits[i]; }
   const DynamicArray<BoltNodeList>& getMinorNodes() const { return mMinorNodes; }

   BoltNodeList majorNodes;
   F32 lifetime = 1.0f;
   F32 elapsed = 0;
   F32 fadeTime = 0;
   bool fading = false;
   F32 fadeFraction = 0;
   bool started = false;
   F32 renderTime = 0;
   F32 width = 0.1f;
   Point3F start;
   Point3F end;
   U32 majorCount = 0;
   F32 maxMajorAngle = 0;
   U32 minorCount = 0;
   F32 maxMinorAngle = 0;

private:
   void renderLines(const Point3F& camera);

   DynamicArray<BoltNodeList> mMinorNodes;
   DynamicArray<LightningBolt*> mSplits;
};
