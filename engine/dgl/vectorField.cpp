// The vector field grid: filling, mirroring, drawing and the vector file.
#include "dgl/vectorField.h"

#include <vector>

#include "core/boundedReader.h"
#include "core/fileStream.h"
#include "dgl/glDispatch.h"
#include "dgl/glState.h"
#include "math/mMatrix.h"
#include "platform/platformFile.h"

namespace
{
// The signed lower bounds come first, so a negative side is refused before the casts to U64 could
// turn it into a huge number. The node limit is inclusive: 32768 x 512 is exactly 2^24 and passes,
// 32768 x 513 does not.
bool sizeFits(const Point2I& size)
{
   return size.x >= S32(VectorField::MinimumSide) && size.y >= S32(VectorField::MinimumSide) &&
          size.x <= S32(VectorField::MaximumColumns) && U64(size.x) * U64(size.y) <= U64(1) << 24;
}

/// Larger vector files are refused unread (2^24 nodes of 8 bytes and the sizes).
const U32 VectorFileByteLimit = (1u << 27) + 8;
} // namespace

// A refused size leaves the field empty with both extents 0, and the generator is not called.
VectorField::VectorField(const Point2I& size, F32 extentX, F32 extentY, U32 flags, Generator generator)
{
   if (allocate(size))
      fill(extentX, extentY, flags, generator);
}

// The result of load() is dropped here, so a caller learns of a failure through isEmpty().
VectorField::VectorField(const char* path) { load(path); }

// The old contents go first, even when the new size is then refused. mGridPositions stays empty
// until fill(), which is how the render methods know there is nothing to draw yet.
bool VectorField::allocate(const Point2I& size)
{
   free();
   if (!sizeFits(size))
      return false;
   mSize = size;
   const size_t nodes = size_t(size.x) * size_t(size.y);
   mVectors.assign(nodes, Point2F{});
   mInitialVectors.assign(nodes, Point2F{});
   // The list pairs node i of one row with node i of the next, counted from the first node of the
   // lower row. For 3 columns it is 0, 3, 1, 4, 2, 5, and it serves every pair of rows. The
   // largest index is 2w - 1, which is 65535 at 32768 columns and just fits U16.
   mStripIndices.resize(2 * size_t(size.x));
   for (S32 i = 0; i < size.x; ++i)
   {
      mStripIndices[2 * size_t(i)] = U16(i);
      mStripIndices[2 * size_t(i) + 1] = U16(size.x + i);
   }
   return true;
}

void VectorField::gridPoint(S32 i, S32 j, const Point2I& size, F32 extentX, F32 extentY, Point2F& out)
{
   // Dividing by side - 1 puts the last node on the extent, so both sides must be at least 2; that
   // is not checked here. Column 2 of 5 over an extent of 8 gives 8 x 2 / 4 = 4.
   out = {extentX * F32(i) / F32(size.x - 1), extentY * F32(j) / F32(size.y - 1)};
}

void VectorField::fill(F32 extentX, F32 extentY, U32 flags, Generator generator)
{
   // Without nodes the steps below would have no valid side to divide by.
   if (mVectors.empty())
      return;
   mExtentX = extentX;
   mExtentY = extentY;
   const S32 w = mSize.x, h = mSize.y;
   mGridPositions.assign(mVectors.size(), Point2F{});
   const F32 columnStep = 1.0f / F32(w - 1), rowStep = 1.0f / F32(h - 1);
   for (S32 i = 0; i < w; ++i)
      for (S32 j = 0; j < h; ++j)
      {
         const size_t k = size_t(i) + size_t(j) * size_t(w);
         const Point2F position = {extentX * columnStep * F32(i), extentY * F32(j) * rowStep};
         mGridPositions[k] = position;
         // The vector starts as the node's own position, so a generator that leaves it alone gives
         // an unwarped node. The generator receives a reference into mVectors and must not resize
         // or free the field during the call.
         mVectors[k] = position;
         if (generator)
            generator(i, j, this, extentX, extentY, mVectors[k]);
      }
   // This copy is taken before mirroring, so initialVectors, and the lines renderVectors draws
   // from it, show the unmirrored field.
   mInitialVectors = mVectors;

   // Mirroring reads the untouched copy in initialVectors.
   const size_t n = mVectors.size();
   const U32 mirror = flags & (MirrorX | MirrorY);
   for (size_t k = 0; k < n; ++k)
   {
      // Element n - 1 - k is node (w - 1 - i, h - 1 - j), the one straight across the centre. In a
      // 3 x 2 field, element 1 (column 1, row 0) pairs with element 4 (column 1, row 1). A single
      // flag takes just one coordinate from there, so a generated x under MirrorX comes from the
      // opposite row as well.
      const Point2F& opposite = mInitialVectors[n - 1 - k];
      if (mirror == MirrorX)
         mVectors[k].x = opposite.x;
      else if (mirror == MirrorY)
         mVectors[k].y = opposite.y;
      else if (mirror == (MirrorX | MirrorY))
         mVectors[k] = opposite;
   }
}

// The extents are not cleared: getExtent() goes on answering the last fill's values.
void VectorField::free()
{
   mSize = {};
   mVectors = {};
   mGridPositions = {};
   mStripIndices = {};
   mInitialVectors = {};
}

void VectorField::reset() { free(); }

// ---- drawing --------------------------------------------------------------------------------

void VectorField::beginDrawing() const
{
   // The 2D projection goes through GLState so its record keeps matching GL.
   Matrix4F ortho;
   ortho.makeOrthographic(0, mExtentX, 0, mExtentY, -1, 1);
   // Each matrix mode has its own stack, so the mode must be selected before its push.
   // endDrawing() has to follow every call to keep both stacks level.
   GLState::setMatrixMode(GL_PROJECTION);
   GLState::pushMatrix();
   GLState::loadMatrix(ortho);
   GLState::setMatrixMode(GL_MODELVIEW);
   GLState::pushMatrix();
   GLState::loadIdentity();
}

void VectorField::endDrawing() const
{
   GLState::setMatrixMode(GL_MODELVIEW);
   GLState::popMatrix();
   GLState::setMatrixMode(GL_PROJECTION);
   GLState::popMatrix();
}

void VectorField::drawRows(bool useTextureCoordinates) const
{
   const size_t w = size_t(mSize.x);
   // h rows make h - 1 strips. The array pointers move to the strip's first node each time, so
   // 16-bit indices suffice even when the field has more than 65536 nodes. The caller must have
   // enabled the matching client arrays.
   for (S32 row = 0; row + 1 < mSize.y; ++row)
   {
      const size_t first = size_t(row) * w;
      if (useTextureCoordinates)
         GL::TexCoordPointer(2, GL_FLOAT, 0, &mVectors[first]);
      GL::VertexPointer(2, GL_FLOAT, 0, &mGridPositions[first]);
      GL::DrawElements(GL_QUAD_STRIP, GLsizei(mStripIndices.size()), GL_UNSIGNED_SHORT, mStripIndices.data());
   }
}

void VectorField::renderTextured(bool useTextureCoordinates) const
{
   // The grid is tested, not the vectors, because a field that was allocated but never filled has
   // vectors and no grid.
   if (mGridPositions.empty())
      return;
   beginDrawing();
   GL::EnableClientState(GL_VERTEX_ARRAY);
   GL::Enable(GL_BLEND);
   GL::BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
   if (useTextureCoordinates)
      GL::EnableClientState(GL_TEXTURE_COORD_ARRAY);
   GL::Color4f(1, 1, 1, 1);
   drawRows(useTextureCoordinates);
   GL::DisableClientState(GL_VERTEX_ARRAY);
   if (useTextureCoordinates)
      GL::DisableClientState(GL_TEXTURE_COORD_ARRAY);
   // Blending is switched off afterwards, whatever its state was before the call.
   GL::Disable(GL_BLEND);
   endDrawing();
}

void VectorField::renderVectors(F32 alpha) const
{
   if (mGridPositions.empty())
      return;
   beginDrawing();
   GL::Disable(GL_TEXTURE_2D);
   GL::Enable(GL_BLEND);
   // GL answers this query with two values, front and back, so the array needs both places. They
   // are put back face by face after the wire grid is drawn.
   GLint polygonModes[2] = {GL_FILL, GL_FILL};
   GL::GetIntegerv(GL_POLYGON_MODE, polygonModes);
   GL::PolygonMode(GL_FRONT, GL_LINE);
   GL::PolygonMode(GL_BACK, GL_LINE);
   GL::Color4f(1, 1, 1, alpha);
   GL::EnableClientState(GL_VERTEX_ARRAY);
   drawRows(false);
   GL::DisableClientState(GL_VERTEX_ARRAY);
   GL::PolygonMode(GL_FRONT, GLenum(polygonModes[0]));
   GL::PolygonMode(GL_BACK, GLenum(polygonModes[1]));

   GL::Color4f(0, 1, 0, 1);
   GL::Begin(GL_LINES);
   // Both arrays are indexed by node, so they must have the same length. Code that edits through
   // vectors() and then calls keepVectorsAsInitial() must keep one vector per node.
   for (size_t k = 0; k < mGridPositions.size(); ++k)
   {
      GL::Vertex2f(mGridPositions[k].x, mGridPositions[k].y);
      GL::Vertex2f(mInitialVectors[k].x, mInitialVectors[k].y);
   }
   GL::End();

   GL::PointSize(3);
   GL::Enable(GL_POINT_SMOOTH);
   GL::Color4f(1, 0, 0, alpha);
   GL::Begin(GL_POINTS);
   for (const Point2F& p : mGridPositions)
      GL::Vertex2f(p.x, p.y);
   GL::End();
   GL::Disable(GL_POINT_SMOOTH);
   GL::PointSize(1);

   GL::Disable(GL_BLEND);
   endDrawing();
}

// ---- the vector file ------------------------------------------------------------------------

bool VectorField::write(Stream& stream) const
{
   const U32 w = U32(mSize.x), h = U32(mSize.y);
   if (!stream.write(w) || !stream.write(h))
      return false;
   // Columns form the outer loop although memory runs by rows: a 2 x 2 field is written as
   // elements 0, 2, 1, 3. The reader uses the same order. The mirrored vectors are what is saved,
   // so after loading they are also the initial ones.
   for (U32 i = 0; i < w; ++i)
      for (U32 j = 0; j < h; ++j)
      {
         const Point2F& v = mVectors[i + size_t(j) * w];
         if (!stream.write(v.x) || !stream.write(v.y))
            return false;
      }
   return true;
}

bool readVectorField(VectorField& field, const U8* data, size_t size, const char* fileName)
{
   // Emptying first means that no failure below can leave the previous field in place.
   field.free();
   BoundedReader reader(data, size);
   U32 w = 0, h = 0;
   bool ok = reader.readU32(w) && reader.readU32(h);
   if (ok && (w < VectorField::MinimumSide || h < VectorField::MinimumSide))
      ok = reader.fail("a %u x %u field has fewer than 2 nodes a side", w, h);
   if (ok && w > VectorField::MaximumColumns)
      ok = reader.fail("%u columns are more than %u", w, VectorField::MaximumColumns);
   // The product is formed in 64 bits because h has no upper limit yet and w x h can exceed 32
   // bits. The check precedes allocate(), so a refused count reserves no memory.
   ok = ok && reader.checkCount(U64(w) * h, 2 * sizeof(F32), "node");
   if (!ok || !field.allocate({S32(w), S32(h)}))
   {
      // When ok still holds, it was allocate() that refused the size and the reader has no message
      // yet, so one is set for the report.
      if (ok)
         reader.fail("a %u x %u field is too large", w, h);
      reportDamaged("Vector field", fileName, reader);
      field.free();
      return false;
   }
   // The file holds no grid or extent: the field lies over the unit square.
   field.fill(1, 1);
   std::vector<Point2F>& vectors = field.vectors();
   for (U32 i = 0; i < w; ++i)
      for (U32 j = 0; j < h; ++j)
      {
         Point2F& v = vectors[i + size_t(j) * w];
         reader.readF32(v.x);
         reader.readF32(v.y);
      }
   // fill() left the regular grid in initialVectors; without this copy renderVectors would draw
   // lines of no length instead of the vectors read.
   field.keepVectorsAsInitial();
   return true;
}

bool VectorField::readFrom(Stream& stream, const char* fileName)
{
   std::vector<U8> bytes;
   if (!readStreamRest(stream, bytes, VectorFileByteLimit))
   {
      reportDamaged("Vector field", fileName, "it cannot be read whole or is larger than 128 MB");
      // readVectorField is not reached on this path, so the field is emptied here to keep the same
      // result for every failed read.
      free();
      return false;
   }
   return readVectorField(*this, bytes.data(), bytes.size(), fileName);
}

bool VectorField::read(Stream& stream) { return readFrom(stream, "(stream)"); }

bool VectorField::save(const char* path) const
{
   FileStream stream;
   // The path is tested before the open, so a refused path is never opened for writing.
   if (!Platform::isWritablePath(path) || !stream.open(path, File::FileWrite))
      return false;
   return write(stream);
}

bool VectorField::load(const char* path)
{
   FileStream stream;
   // When the file does not open, the field keeps its present contents; only a failed read empties
   // it.
   if (!stream.open(path, File::FileRead))
      return false;
   return readFrom(stream, path);
}
