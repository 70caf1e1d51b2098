/*
 * Turns a read shape into text, item by item in a fixed order, so that two shapes can be compared
 * as strings. listShape walks the shape's lists and appends what format builds, looking names up
 * through nameOf. The result is matched against a stored golden text, so a change of wording,
 * order or number format here means that text must change too.
 */
#include "shapeListing.h"

#include <cstdarg>
#include <cstdio>
#include <string>

#include "sceneGraph/shader.h"
#include "ts/ts.h"

namespace shapeFixtures
{
namespace
{
// The attribute lets the compiler check the arguments against the format string: parameter 1 is
// the format, and the values start at 2. It sits on a separate declaration because GCC does not
// take it in this place on a definition.
std::string format(const char* f, ...) __attribute__((format(printf, 1, 2)));
std::string format(const char* f, ...)
{
   // vsnprintf cuts longer text to 511 characters and a terminator, so a line should stay below
   // that, its line break included.
   char buffer[512];
   va_list args;
   va_start(args, f);
   std::vsnprintf(buffer, sizeof(buffer), f, args);
   va_end(args);
   return buffer;
}

std::string nameOf(const TSShape& shape, S32 index)
{
   return index >= 0 && size_t(index) < shape.names.size() ? shape.names[size_t(index)] : "<none>";
}
} // namespace

std::string listShape(const TSShape& s)
{
   std::string out = format("version %d, %d nodes, %d objects, %d decals, %d sub-shapes, %d details, %d meshes, "
                            "%zu sequences, %zu names\n",
                            s.readVersion, s.nodes.count, s.objects.count, s.decals.count, s.subShapeFirstNode.count,
                            s.details.count, s.meshes.count, s.sequences.size(), s.names.size());
   for (S32 i = 0; i < s.nodes.count; i++)
   {
      const TSShape::Node& n = s.nodes[i];
      out += format("node %d %s: parent %d, first child %d, next sibling %d, first object %d\n", i,
                    nameOf(s, n.nameIndex).c_str(), n.parentIndex, n.firstChild, n.nextSibling, n.firstObject);
   }
   for (S32 i = 0; i < s.objects.count; i++)
   {
      const TSShape::Object& o = s.objects[i];
      out += format("object %d %s: node %d, meshes %d from %d, next sibling %d, first decal %d\n", i,
                    nameOf(s, o.nameIndex).c_str(), o.nodeIndex, o.numMeshes, o.startMeshIndex, o.nextSibling,
                    o.firstDecal);
   }
   for (S32 i = 0; i < s.meshes.count; i++)
   {
      const TSMesh* m = s.meshes[i];
      // An empty slot still gets its line, so the mesh numbers match the indices that objects use.
      if (!m)
         out += format("mesh %d: none\n", i);
      else
         out += format("mesh %d: type %u, %d vertices, %d primitives, %d indices, %d polygons\n", i, m->getType(),
                       m->positions.count, m->primitives.count, m->indices.count, m->countPolygons());
   }
   for (S32 i = 0; i < s.details.count; i++)
   {
      const TSShape::Detail& d = s.details[i];
      // The fades lie in lists beside the details and share their index.
      out += format("detail %d %s: sub-shape %d, object detail %d, size %g, %d polygons, fades %g %g\n", i,
                    nameOf(s, d.nameIndex).c_str(), d.subShapeIndex, d.objectDetailIndex, d.size, d.polyCount,
                    s.detailFadeIn[i], s.detailFadeOut[i]);
   }
   for (S32 i = 0; i < s.subShapeFirstNode.count; i++)
      out += format("sub-shape %d: nodes %d+%d, objects %d+%d, decals %d+%d, first translucent object %d\n", i,
                    s.subShapeFirstNode[i], s.subShapeNumNodes[i], s.subShapeFirstObject[i], s.subShapeNumObjects[i],
                    s.subShapeFirstDecal[i], s.subShapeNumDecals[i], s.subShapeFirstTranslucentObject[i]);
   if (s.materialList)
      for (U32 i = 0; i < s.materialList->size(); i++)
      {
         const char* name = s.materialList->getMaterialName(i);
         // The line stays open here, because names of shader values may follow before the line
         // break is added.
         out += format("material %u %s: flags 0x%X, shader %d", i, name ? name : "<none>", s.materialList->getFlags(i),
                       s.materialList->shaderIndices[i]);
         // The cast gives null for a missing shader or one of another kind, and the material then
         // ends without value names.
         if (const auto* toon = dynamic_cast<const ToonShaderSettings*>(s.materialList->getShader(i)))
            for (const ToonShaderSettings::Value& v : toon->values())
               if (v.set)
                  out += format(" %s", v.name);
         out += "\n";
      }
   // A sequence is listed under the first of its names.
   for (const TSShape::Sequence& q : s.sequences)
      out += format("sequence %s: flags 0x%X, animates 0x%X, %d keys, %g s, %d ground frames, triggers %d+%d\n",
                    nameOf(s, q.names[0]).c_str(), q.flags, q.animates, q.numKeyframes, q.duration, q.numGroundFrames,
                    q.firstTrigger, q.numTriggers);
   out += format("flags 0x%X, smallest visible size %g (detail %d)\n", s.flags, s.smallestVisibleSize,
                 s.smallestVisibleDetail);
   return out;
}
} // namespace shapeFixtures
