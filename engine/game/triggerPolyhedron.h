// The volume of triggers and physical zones: a Polyhedron (corner points,
// face planes, edges; collision/polyhedron.h) in object space, written in
// scripts and missions as its console type TypeTriggerPolyhedron.
//
// Concepts:
// - Text form: twelve numbers, the origin o and the edge vectors a, b, c.
//   It builds a box of 8 points, 6 planes and 12 edges (buildFromVectors);
//   reading it back gives "%7.7f" texts of o, a, b, c (an empty polyhedron
//   reads as "").
// - PolyhedronVolume: what both owners keep beside the polyhedron: the
//   clipping list that holds its planes in object space (the inside of the
//   volume behind every plane, whatever the handedness of a, b, c) and the
//   convex list of the box convexes handed to collision queries.
// - The owner's object box is the bounds of the points, or the cube
//   -0.5 .. 0.5 without points.
// - On the wire: the counts and values as 32 raw bits each. Only boxes are
//   ever built, so a reader accepts at most 8 points, 6 planes and 12 edges
//   whose indices lie below the counts, all finite; anything else refuses.
//
// Rules: main thread only.
#pragma once

#include "collision/convex.h"
#include "collision/earlyOutPolyList.h"
#include "collision/polyhedron.h"
#include "console/consoleTypes.h"
#include "math/mBox.h"

class BitStream;
class SceneObject;

DefineConsoleType(TypeTriggerPolyhedron)

namespace TriggerPolyhedron
{
constexpr U32 MaxPoints = 8;
constexpr U32 MaxPlanes = 6;
constexpr U32 MaxEdges = 12;

/// The box of origin o and edge vectors a, b, c (arrays reused when big enough).
void buildFromVectors(Polyhedron& polyhedron, const Point3F& o, const Point3F& a, const Point3F& b, const Point3F& c);
/// The text form; "" for a polyhedron without points.
void formatText(const Polyhedron& polyhedron, char* buffer, U32 size);
/// The bounds of the points, or the cube -0.5 .. 0.5 without points.
Box3F bounds(const Polyhedron& polyhedron);
void copy(const Polyhedron& from, Polyhedron& to);
void write(BitStream* stream, const Polyhedron& polyhedron);
/// False (out partly filled) when the stream failed or a count, index or value is refused.
bool read(BitStream* stream, Polyhedron& out);
} // namespace TriggerPolyhedron

class PolyhedronVolume
{
public:
   /// The owner's object box from the polyhedron.
   void applyBox(SceneObject* owner) const;
   /// The clipping list's planes and its object-space transform (the inverse
   /// scale applied to the owner's world-to-object transform).
   void reloadClipList(const SceneObject* owner);
   /// One box convex of the object box per working list, when the query box
   /// (brought into object space) overlaps it.
   void buildConvex(SceneObject* owner, const Box3F& box, Convex* working);
   /// Whether any polygon object emits within the owner's world box reaches
   /// inside every plane (false without points).
   bool contains(SceneObject* owner, SceneObject* object);

   Polyhedron polyhedron;
   EarlyOutPolyList clipList;
   Convex convexList;
};
