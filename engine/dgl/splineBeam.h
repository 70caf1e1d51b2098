// Two immediate-mode drawing aids for effects.
//
// - Spline beam: a textured ribbon of constant width along a SplinePatch,
//   turned toward an eye point, the texture running along it (u grows with
//   the straight distance between the spline's ends times the texture
//   scale). Sampled at `segments` points (at least 2); a point where the
//   curve does not move is left out.
// - TriStripBatch: consecutive triangle strips over the caller's vertex
//   arrays, each with its colour, drawn together under locked (compiled)
//   arrays. Vertex numbers of one batch run on without gaps; a strip that
//   breaks the run, or would pass 1023 indices, flushes the batch first.
//   Strips of fewer than 3 or more than 1023 vertices are ignored.
#pragma once

#include "math/color.h"
#include "math/mPoint.h"
#include "platform/types.h"

class SplinePatch;

/// Draws the ribbon in the current colour.
void drawSplineBeam(const Point3F& eye, U32 segments, F32 width, const SplinePatch& spline, F32 textureOffset,
                    F32 textureScale);

struct SplineBeam
{
   const Point3F* eye = nullptr;
   U32 segments = 2;
   F32 width = 1;
   const SplinePatch* spline = nullptr;
   F32 textureOffset = 0;
   F32 textureScale = 1;
   ColorF color = {1, 1, 1, 1};
   /// The first point is drawn with alpha 0.
   bool fadeStart = false;

   /// The ribbon in the record's colour; nothing without an eye or a spline.
   void render() const;
};

class TriStripBatch
{
public:
   static constexpr U32 MaxIndices = 1024;
   static constexpr U32 MaxStrips = 512;

   /// Batches vertices first .. first + count - 1 as one strip of that colour.
   void add(U32 first, U32 count, const ColorI& color);
   /// Draws and empties the batch.
   void flush();

   U32 getIndexCount() const { return mIndexCount; }
   U32 getStripCount() const { return mStripCount; }

private:
   U32 mIndices[MaxIndices];
   U32 mStripStarts[MaxStrips];
   ColorI mStripColors[MaxStrips];
   U32 mIndexCount = 0;
   U32 mStripCount = 0;
};
