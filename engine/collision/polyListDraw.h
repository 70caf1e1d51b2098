// Debug drawing shared by the poly lists (through the GL dispatch).
#pragma once

#include "core/dynamicArray.h"
#include "dgl/glDispatch.h"

namespace polyListDraw
{
/// Vertex array from vertices (3 floats at each stride), then each polygon
/// as a translucent red GL polygon when fill(poly), then every polygon as a
/// grey line loop. Culling is left off.
template <class Poly, class Fill>
void drawPolygons(const void* vertices, U32 stride, const DynamicArray<Poly>& polys, const U32* indices, Fill fill)
{
   GL::VertexPointer(3, GL_FLOAT, GLsizei(stride), vertices);
   GL::EnableClientState(GL_VERTEX_ARRAY);
   GL::Color4f(1, 0, 0, 0.25f);
   GL::Enable(GL_BLEND);
   GL::BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
   GL::Disable(GL_CULL_FACE);
   for (const Poly& poly : polys)
      if (fill(poly))
         GL::DrawElements(GL_POLYGON, GLsizei(poly.vertexCount), GL_UNSIGNED_INT, indices + poly.vertexStart);
   GL::Color3f(0.6f, 0.6f, 0.6f);
   GL::Disable(GL_BLEND);
   for (const Poly& poly : polys)
      GL::DrawElements(GL_LINE_LOOP, GLsizei(poly.vertexCount), GL_UNSIGNED_INT, indices + poly.vertexStart);
   GL::DisableClientState(GL_VERTEX_ARRAY);
}

/// Three segments of half-length 0.1 along z, y and x through c (inside a GL_LINES batch).
inline void cross(const Point3F& c)
{
   GL::Vertex3f(c.x, c.y, c.z + 0.1f);
   GL::Vertex3f(c.x, c.y, c.z - 0.1f);
   GL::Vertex3f(c.x, c.y + 0.1f, c.z);
   GL::Vertex3f(c.x, c.y - 0.1f, c.z);
   GL::Vertex3f(c.x - 0.1f, c.y, c.z);
   GL::Vertex3f(c.x + 0.1f, c.y, c.z);
}
} // namespace polyListDraw
