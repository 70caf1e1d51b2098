// The physics bridge's debug tools: drawing of geoms, the space dump and
// the console functions.
#include "collision/odeState.h"
#include "console/console.h"
#include "dgl/glDispatch.h"
#include "sim/sceneObject.h"

namespace
{
// Draws collision shapes with immediate-mode GL and prints what the collision spaces hold.
// odeRenderGeom multiplies a geom's pose onto the current matrix and picks a shape routine by the
// geom's class; the shape routines draw in the geom's own frame, first an optional fill and then
// lines. Each shape routine works between beginShape and endShape, so its attribute changes do not
// leak into the caller's drawing. Spheres and capsules share one kept quadric, whose style is set
// again before each pass. The dump only reads the spaces, while the console functions change the
// render flag in gOde and the world's solver settings.
constexpr GLbitfield ShapeAttributes = GL_ENABLE_BIT | GL_DEPTH_BUFFER_BIT | GL_LINE_BIT | GL_CURRENT_BIT;
constexpr GLint QuadricSlices = 10;

/// The attribute set every debug shape draws under; popped by endShape.
void beginShape()
{
   // The pushed groups must cover whatever a shape changes: enables (lighting, culling), depth
   // function, line width and current colour. A shape that touches other state needs its group
   // added to ShapeAttributes, or the change outlives endShape.
   GL::PushAttrib(ShapeAttributes);
   GL::Disable(GL_LIGHTING);
   // The line pass redraws the surface just filled, so fragments of equal depth have to pass;
   // GL_LESS would reject them.
   GL::DepthFunc(GL_LEQUAL);
   GL::LineWidth(3);
}

void endShape() { GL::PopAttrib(); }

void color(const ColorF& c) { GL::Color3f(c.red, c.green, c.blue); }

/// The one quadric of the debug shapes, made on first use.
GLUquadric* quadric()
{
   static GLUquadric* kept = nullptr;
   // A failed creation leaves kept null, so the next call tries again.
   if (!kept)
      kept = GL::GluNewQuadric();
   return kept;
}

/// draw(quadric) filled (when fill) and then as lines.
template <class Draw> void drawQuadric(const ColorF& lineColor, bool fill, const ColorF& fillColor, Draw draw)
{
   // The quadric keeps its style between shapes, so both passes set style and normals themselves.
   // draw runs once or twice and must give the same shape each time.
   GLUquadric* q = quadric();
   if (fill)
   {
      color(fillColor);
      GL::GluQuadricDrawStyle(q, GLU_FILL);
      GL::GluQuadricNormals(q, GLU_SMOOTH);
      draw(q);
   }
   color(lineColor);
   GL::GluQuadricDrawStyle(q, GLU_LINE);
   GL::GluQuadricNormals(q, GLU_SMOOTH);
   draw(q);
}

/// The faces of the cube [-1, 1]^3: outward normal and four corners.
struct CubeFace
{
   F32 normal[3];
   F32 corners[4][3];
};
// Corners run counter-clockwise seen from outside, GL's default front face, so filled faces
// survive back-face culling. For +x the first two edges are (0, 2, 0) and (0, 0, 2), whose cross
// product (4, 0, 0) points outward.
const CubeFace CubeFaces[6] = {
   {{1, 0, 0}, {{1, -1, -1}, {1, 1, -1}, {1, 1, 1}, {1, -1, 1}}},
   {{-1, 0, 0}, {{-1, -1, -1}, {-1, -1, 1}, {-1, 1, 1}, {-1, 1, -1}}},
   {{0, 1, 0}, {{-1, 1, -1}, {-1, 1, 1}, {1, 1, 1}, {1, 1, -1}}},
   {{0, -1, 0}, {{-1, -1, -1}, {1, -1, -1}, {1, -1, 1}, {-1, -1, 1}}},
   {{0, 0, 1}, {{-1, -1, 1}, {1, -1, 1}, {1, 1, 1}, {-1, 1, 1}}},
   {{0, 0, -1}, {{-1, -1, -1}, {-1, 1, -1}, {1, 1, -1}, {1, -1, -1}}},
};

void drawCubeFaces(GLenum mode)
{
   for (const CubeFace& face : CubeFaces)
   {
      // Each face gets its own Begin and End because GL_LINE_LOOP closes a single loop per pair;
      // one pair around all the faces would join them with stray lines.
      GL::Begin(mode);
      GL::Normal3f(face.normal[0], face.normal[1], face.normal[2]);
      for (const auto& corner : face.corners)
         GL::Vertex3f(corner[0], corner[1], corner[2]);
      GL::End();
   }
}
} // namespace

// ---- shapes ---------------------------------------------------------------------------------

void odeRenderSphere(F32 radius, const ColorF& lineColor, bool fill, const ColorF& fillColor)
{
   beginShape();
   drawQuadric(lineColor, fill, fillColor,
               [radius](GLUquadric* q) { GL::GluSphere(q, radius, QuadricSlices, QuadricSlices); });
   endShape();
}

void odeRenderBox(const Point3F& halfExtents, const ColorF& lineColor, bool fill, const ColorF& fillColor)
{
   beginShape();
   GL::PushMatrix();
   // The cube spans -1 to 1, so scaling by half extents gives the full size: (0.5, 1, 2) draws a
   // box of 1 x 2 x 4.
   GL::Scalef(halfExtents.x, halfExtents.y, halfExtents.z);
   if (fill)
   {
      color(fillColor);
      drawCubeFaces(GL_QUADS);
   }
   color(lineColor);
   drawCubeFaces(GL_LINE_LOOP);
   // The attribute stack does not hold matrices, so the scale has to be popped separately from
   // endShape.
   GL::PopMatrix();
   endShape();
}

void odeRenderCapsule(F32 radius, F32 length, const ColorF& lineColor, bool fill, const ColorF& fillColor)
{
   beginShape();
   // length is the distance between the cap centres, without the caps. Radius 0.5 and length 2 put
   // spheres at z = 1 and z = -1, for a total height of 3.
   const F32 half = length * 0.5f;
   auto piece = [&](F32 z, auto draw) {
      GL::PushMatrix();
      GL::Translatef(0, 0, z);
      drawQuadric(lineColor, fill, fillColor, draw);
      GL::PopMatrix();
   };
   auto sphere = [radius](GLUquadric* q) { GL::GluSphere(q, radius, QuadricSlices, QuadricSlices); };
   piece(half, sphere);
   // GluCylinder grows from z = 0 towards +z, so it starts at -half to end at +half.
   piece(-half, [radius, length](GLUquadric* q) { GL::GluCylinder(q, radius, radius, length, QuadricSlices, 1); });
   piece(-half, sphere);
   endShape();
}

void odeRenderTriMesh(dGeomID geom, const ColorF& lineColor, bool fill, const ColorF& fillColor)
{
   // The null test comes first because reading the class needs a geom.
   if (!geom || dGeomGetClass(geom) != dTriMeshClass)
      return;
   // The library hands out triangles placed by the geom: they are taken back
   // into its own frame, which the caller has set up.
   const dReal* p = dGeomGetPosition(geom);
   const dReal* r = dGeomGetRotation(geom);
   // Undoes the pose as transpose(R) * (v - p). With a quarter turn about z, r[4] is 1 and r[1] is
   // -1, so an offset of (0, 1, 0) from the position comes back as (1, 0, 0).
   auto local = [p, r](const dVector3 v) {
      const dReal d[3] = {v[0] - p[0], v[1] - p[1], v[2] - p[2]};
      // The transposed rotation (rows of 4 in the library's layout).
      return Point3F{F32(r[0] * d[0] + r[4] * d[1] + r[8] * d[2]), F32(r[1] * d[0] + r[5] * d[1] + r[9] * d[2]),
                     F32(r[2] * d[0] + r[6] * d[1] + r[10] * d[2])};
   };
   const int count = dGeomTriMeshGetTriangleCount(geom);
   auto triangles = [&](GLenum mode) {
      for (int i = 0; i < count; i++)
      {
         dVector3 a, b, c;
         dGeomTriMeshGetTriangle(geom, i, &a, &b, &c);
         // As with the cube faces, one Begin and End per triangle keeps each outline a separate
         // loop.
         GL::Begin(mode);
         for (const dReal* v : {a, b, c})
         {
            const Point3F point = local(v);
            GL::Vertex3f(point.x, point.y, point.z);
         }
         GL::End();
      }
   };
   beginShape();
   // Mesh triangles should show from both sides. The enable group saved by beginShape brings the
   // caller's culling back.
   GL::Disable(GL_CULL_FACE);
   if (fill)
   {
      color(fillColor);
      triangles(GL_TRIANGLES);
   }
   color(lineColor);
   triangles(GL_LINE_LOOP);
   endShape();
}

void odeRenderGeom(dGeomID geom, bool capsules, const ColorF& lineColor, bool fill, const ColorF& fillColor)
{
   if (!geom)
      return;
   // The pose is multiplied onto the matrix already current, so the caller must have the world's
   // view transform loaded. It holds rotation and position only; size comes from the geom's own
   // parameters below.
   Matrix4F pose;
   OdeTransform::set(pose, dGeomGetPosition(geom), dGeomGetRotation(geom));
   // GL takes column-major matrices.
   Matrix4F columnMajor;
   pose.transposeTo(columnMajor);
   GL::PushMatrix();
   GL::MultMatrixf(columnMajor.m);
   switch (dGeomGetClass(geom))
   {
   case dSphereClass:
      odeRenderSphere(F32(dGeomSphereGetRadius(geom)), lineColor, fill, fillColor);
      break;
   case dBoxClass:
   {
      // The library stores full side lengths while odeRenderBox wants half extents: sides of 2, 4
      // and 6 are passed as 1, 2 and 3.
      dVector3 lengths;
      dGeomBoxGetLengths(geom, lengths);
      odeRenderBox({F32(lengths[0] * 0.5), F32(lengths[1] * 0.5), F32(lengths[2] * 0.5)}, lineColor, fill,
                   fillColor);
      break;
   }
   case dTriMeshClass:
      odeRenderTriMesh(geom, lineColor, fill, fillColor);
      break;
   case dCapsuleClass:
      // OdeGeomPair passes true here and OdeGeomHolder false; with false a capsule draws nothing.
      if (capsules)
      {
         dReal radius, length;
         dGeomCapsuleGetParams(geom, &radius, &length);
         odeRenderCapsule(F32(radius), F32(length), lineColor, fill, fillColor);
      }
      break;
   default:
      break;
   }
   GL::PopMatrix();
}

// ---- the space dump ---------------------------------------------------------------------------

namespace
{
struct DumpedSpace
{
   OdeSpace space;
   const char* heading;
};
// Hard collidees are listed before soft ones, unlike in the OdeSpace enum, so each entry names its
// space and does not rely on its index.
const DumpedSpace DumpOrder[] = {
   {OdeSpace::Colliders, "= Colliders ======================================================"},
   {OdeSpace::HardCollidees, "= Hard Collidees ================================================="},
   {OdeSpace::SoftCollidees, "= Soft Collidees ================================================="},
   {OdeSpace::Contexts, "= Contexts ======================================================="},
   {OdeSpace::Ignored, "= Ignored ======================================================="},
};

const char* geomClassName(int geomClass)
{
   switch (geomClass)
   {
   case dSphereClass:
      return "Sphere";
   case dBoxClass:
      return "Box";
   case dCapsuleClass:
      return "Capsule";
   case dPlaneClass:
      return "Plane";
   case dTriMeshClass:
      return "TriMesh";
   case dSimpleSpaceClass:
      return "SimpleSpace";
   case dHashSpaceClass:
      return "HashSpace";
   case dQuadTreeSpaceClass:
      return "QuadTreeSpace";
   default:
      return "<no case in switch>";
   }
}

void dumpGeom(S32 number, dGeomID geom)
{
   Con::printf("%3i) id: %p", number, static_cast<void*>(geom));
   Con::printf("     type: %s", geomClassName(dGeomGetClass(geom)));
   SceneObject* object = static_cast<SceneObject*>(dGeomGetData(geom));
   Con::printf("     sceneobject: %p", static_cast<void*>(object));
   // User data may be null; the geom's own masks and position are still printed then.
   if (object)
   {
      Con::printf("       name: %s", object->getName() ? object->getName() : "");
      Con::printf("       className: %s", object->getClassName());
      Con::printf("       id: %i", S32(object->getId()));
      Con::printf("       type: %s", object->isGhost() ? "client" : "server");
   }
   Con::printf("     category bits: 0x%08x", U32(dGeomGetCategoryBits(geom)));
   Con::printf("     collide bits: 0x%08x", U32(dGeomGetCollideBits(geom)));
   // Spaces are geoms too but have no position, so the dump of a nested space ends before the
   // position is read.
   if (dGeomIsSpace(geom))
      return;
   const dReal* p = dGeomGetPosition(geom);
   // Both bounds are exclusive and a NaN fails both comparisons, so a coordinate of 10000 or a NaN
   // sends the position to the error output instead.
   auto inRange = [](dReal v) { return v > -10000 && v < 10000; };
   if (inRange(p[0]) && inRange(p[1]) && inRange(p[2]))
      Con::printf("     pos: [ %.4f, %.4f %.4f ]", p[0], p[1], p[2]);
   else
      Con::errorf("     pos: [ %.4f, %.4f %.4f ]", p[0], p[1], p[2]);
}
} // namespace

void odeDumpCollisionSpaces()
{
   Con::printf("ODE collision space dump:");
   for (const DumpedSpace& dumped : DumpOrder)
   {
      Con::printf("%s", dumped.heading);
      // Without a running bridge there is no space to ask, so only the headings are printed.
      if (!gOde.initialised)
         continue;
      const dSpaceID space = odeGetSpace(dumped.space);
      const S32 count = dSpaceGetNumGeoms(space);
      for (S32 i = 0; i < count; i++)
         dumpGeom(i, dSpaceGetGeom(space, i));
   }
}

bool odeGetCollisionRender() { return gOde.collisionRender; }

// ---- console functions ---------------------------------------------------------------------------

ConsoleFunction(todeToggleCollisionRender, void, 0, 0, "") { gOde.collisionRender = !gOde.collisionRender; }

// The argument count of 3 includes the function name in argv[0]: argv[1] is the CFM and argv[2]
// the ERP. The values belong to the current world, so a world made by a later odeInit starts from
// the library's defaults again.
ConsoleFunction(todeSet_CFM_ERP, void, 3, 3, "")
{
   if (!gOde.initialised)
      return;
   dWorldSetCFM(gOde.world, dAtof(argv[1]));
   dWorldSetERP(gOde.world, dAtof(argv[2]));
}

ConsoleFunction(todeDumpCollisionSpace, void, 0, 0, "") { odeDumpCollisionSpaces(); }
