// VectorField: a regular grid of nodes whose vectors are the texture
// coordinates of a warped texture.
//
// Node (i, j) (column i of w, row j of h) is element i + j x w of every
// array. fill() puts the regular positions into both gridPositions (the
// vertices) and vectors (the texture coordinates), lets a generator move
// the vectors, keeps them as initialVectors and mirrors them by the flags
// (bit 0 x, bit 1 y, both: half a turn). renderTextured draws the bound
// texture through the grid, one quad strip per pair of rows, row 0 at the
// bottom; renderVectors shows the grid, the vectors and the nodes.
//
// A field has at least 2 x 2 nodes, at most 32768 columns (strip indices
// are 16-bit) and at most 2^24 nodes; other sizes make an empty field that
// draws nothing.
//
// Vector file (little-endian): u32 w, u32 h, then for each column and,
// within it, each row: f32 x, f32 y. A field read from a file lies over the
// unit square (its grid is rebuilt there, its vectors kept as read).
#pragma once

#include <vector>

#include "math/mPoint.h"
#include "platform/types.h"

class Stream;

class VectorField
{
public:
   /// (column i, row j, field, extent x, extent y, vector in/out).
   typedef void (*Generator)(S32 i, S32 j, VectorField* field, F32 extentX, F32 extentY, Point2F& vector);

   static constexpr U32 MinimumSide = 2;
   static constexpr U32 MaximumColumns = 32768;
   enum MirrorFlags : U32
   {
      MirrorX = 1,
      MirrorY = 2,
   };

   VectorField() = default;
   VectorField(const Point2I& size, F32 extentX, F32 extentY, U32 flags = 0, Generator generator = nullptr);
   /// Empty, then the vector file when it opens and reads.
   explicit VectorField(const char* path);

   /// Frees the arrays and makes vectors, stripIndices and initialVectors for
   /// size; false (and empty) for a size outside the limits.
   bool allocate(const Point2I& size);
   void fill(F32 extentX, F32 extentY, U32 flags = 0, Generator generator = nullptr);
   /// (extent x x i / (w - 1), extent y x j / (h - 1)).
   static void gridPoint(S32 i, S32 j, const Point2I& size, F32 extentX, F32 extentY, Point2F& out);

   /// The bound texture through the grid; the caller sets the environment.
   void renderTextured(bool useTextureCoordinates = true) const;
   /// Wire grid, node-to-vector lines and node points.
   void renderVectors(F32 alpha) const;

   void free();
   /// Empties the field before it is built again in place (the arrays are
   /// owned vectors, so this is free() by another name).
   void reset();

   bool write(Stream& stream) const;
   /// False (the field left empty) for a damaged file, with one console line.
   bool read(Stream& stream);
   bool save(const char* path) const;
   bool load(const char* path);

   const Point2I& getSize() const { return mSize; }
   Point2F getExtent() const { return {mExtentX, mExtentY}; }
   bool isEmpty() const { return mVectors.empty(); }
   std::vector<Point2F>& vectors() { return mVectors; }
   const std::vector<Point2F>& vectors() const { return mVectors; }
   const std::vector<Point2F>& gridPositions() const { return mGridPositions; }
   const std::vector<Point2F>& initialVectors() const { return mInitialVectors; }
   const std::vector<U16>& stripIndices() const { return mStripIndices; }
   /// initialVectors := vectors (after vectors were set by hand or read).
   void keepVectorsAsInitial() { mInitialVectors = mVectors; }

private:
   /// Projection and model-view pushed with a 2D projection over the extent.
   void beginDrawing() const;
   void endDrawing() const;
   /// One quad strip per pair of neighbouring rows.
   void drawRows(bool useTextureCoordinates) const;
   bool readFrom(Stream& stream, const char* fileName);

   Point2I mSize;
   std::vector<Point2F> mVectors;
   std::vector<Point2F> mGridPositions;
   std::vector<U16> mStripIndices;
   F32 mExtentX = 0;
   F32 mExtentY = 0;
   std::vector<Point2F> mInitialVectors;
};

/// The vector-file reader over bytes already read (the fuzz target's entry).
bool readVectorField(VectorField& field, const U8* data, size_t size, const char* fileName);
