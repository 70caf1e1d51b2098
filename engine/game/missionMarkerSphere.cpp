// MarkerSphere: the tessellated unit sphere of the marker module
// (game/missionMarker.h).
#include <memory>

#include "game/missionMarker.h"
#include "math/mMathFn.h"

namespace
{
typedef MarkerSphere::Triangle Triangle;

// The length is twice the triangle's area and the direction follows the corner order. Octahedron
// face z, x, y gives (1, 0, -1) x (0, 1, -1) = (1, 1, 1).
Point3F normalOf(const Point3F& p0, const Point3F& p1, const Point3F& p2) { return mCross(p1 - p0, p2 - p0); }

Triangle makeTriangle(const Point3F& p0, const Point3F& p1, const Point3F& p2)
{
   return {{p0, p1, p2}, normalOf(p0, p1, p2)};
}

/// The base solids' corners and faces.
std::vector<Triangle> tetrahedron()
{
   const F32 s = 1.0f / std::sqrt(3.0f);
   const Point3F v[4] = {{s, s, s}, {-s, -s, s}, {-s, s, -s}, {s, -s, -s}};
   return {makeTriangle(v[0], v[1], v[2]), makeTriangle(v[0], v[3], v[1]), makeTriangle(v[0], v[2], v[3]),
           makeTriangle(v[1], v[3], v[2])};
}

std::vector<Triangle> octahedron()
{
   const Point3F x{1, 0, 0}, nx{-1, 0, 0}, y{0, 1, 0}, ny{0, -1, 0}, z{0, 0, 1}, nz{0, 0, -1};
   return {makeTriangle(z, x, y),   makeTriangle(z, y, nx),  makeTriangle(z, nx, ny), makeTriangle(z, ny, x),
           makeTriangle(nz, y, x), makeTriangle(nz, nx, y), makeTriangle(nz, ny, nx), makeTriangle(nz, x, ny)};
}

std::vector<Triangle> icosahedron()
{
   // a squared plus b squared is 1 (0.276 + 0.724), so the twelve corners already lie on the unit
   // sphere.
   const F32 a = 0.525731f, b = 0.850651f;
   const Point3F v[12] = {{-a, 0, b}, {a, 0, b},  {-a, 0, -b}, {a, 0, -b}, {0, b, a},  {0, b, -a},
                          {0, -b, a}, {0, -b, -a}, {b, a, 0},  {-b, a, 0}, {b, -a, 0}, {-b, -a, 0}};
   static constexpr U8 Faces[20][3] = {{0, 4, 1},  {0, 9, 4},  {9, 5, 4},  {4, 5, 8},  {4, 8, 1},
                                       {8, 10, 1}, {8, 3, 10}, {5, 3, 8},  {5, 2, 3},  {2, 7, 3},
                                       {7, 10, 3}, {7, 6, 10}, {7, 11, 6}, {11, 0, 6}, {0, 1, 6},
                                       {6, 1, 10}, {9, 0, 11}, {9, 11, 2}, {9, 2, 5},  {7, 2, 11}};
   std::vector<Triangle> out;
   for (const U8* f : Faces)
      out.push_back(makeTriangle(v[f[0]], v[f[1]], v[f[2]]));
   return out;
}

/// The shared base solids, made on first use and kept.
const std::vector<Triangle>& baseSolid(U32 faces)
{
   // Function-local storage lets the file-level sphere below call this during start-up without
   // depending on the order of other globals.
   static std::unique_ptr<std::vector<Triangle>> solids[3];
   const U32 kind = faces == 4 ? 0 : (faces == 20 ? 2 : 1);
   if (!solids[kind])
      solids[kind] = std::make_unique<std::vector<Triangle>>(kind == 0   ? tetrahedron()
                                                             : kind == 2 ? icosahedron()
                                                                         : octahedron());
   return *solids[kind];
}

Point3F midpointOnSphere(const Point3F& a, const Point3F& b)
{
   // The midpoint of a chord falls inside the sphere: for (1, 0, 0) and (0, 1, 0) it is (0.5, 0.5,
   // 0), length 0.707, and normalising moves it out to (0.707, 0.707, 0).
   Point3F m = (a + b) * 0.5f;
   MathRoutines::normalize3F(m);
   return m;
}
} // namespace

MarkerSphere::MarkerSphere(U32 baseFaces)
{
   mLevels.push_back(baseSolid(baseFaces));
   for (Triangle& t : mLevels[0])
      t.normal = normalOf(t.p[0], t.p[1], t.p[2]);
}

// Builds missing levels one after another and keeps them; each has four times the triangles of the
// one before, so from the octahedron level 2 has 8 x 4 x 4 = 128. Growing mLevels may move its
// elements, so a returned reference holds only until a later call adds a level.
const MarkerSphere::Mesh& MarkerSphere::getMesh(U32 level)
{
   if (level > MaxLevel)
      level = MaxLevel;
   while (mLevels.size() <= level)
   {
      const Mesh& previous = mLevels.back();
      // The new level is built aside and pushed after the loop, because pushing may move the
      // storage that previous refers to.
      Mesh next;
      next.reserve(previous.size() * 4);
      for (const Triangle& t : previous)
      {
         const Point3F a = midpointOnSphere(t.p[0], t.p[1]);
         const Point3F b = midpointOnSphere(t.p[1], t.p[2]);
         const Point3F c = midpointOnSphere(t.p[2], t.p[0]);
         // Three corner triangles and the middle one, each listed in the parent's corner order so
         // that the normals keep facing the same side.
         next.push_back(makeTriangle(t.p[0], a, c));
         next.push_back(makeTriangle(a, t.p[1], b));
         next.push_back(makeTriangle(c, a, b));
         next.push_back(makeTriangle(c, b, t.p[2]));
      }
      mLevels.push_back(std::move(next));
   }
   return mLevels[level];
}

namespace
{
/// The module's sphere, made at start-up from the octahedron (nothing draws it).
MarkerSphere gMarkerSphere(8);
} // namespace
