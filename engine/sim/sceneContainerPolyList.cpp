// The container's polygon gathering: each object meeting a box writes its
// polygons into a poly list; containerBoxEmpty asks whether any does.
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "collision/earlyOutPolyList.h"
#include "console/console.h"
#include "sim/sceneObject.h"

namespace
{
// Collects the polygons of the objects that meet a box. buildPolyList hands its query through
// findObjects as untyped data, and the callback turns it back and lets each object add to the
// list. containerBoxEmpty does this with a list bounded by the box's six faces and answers whether
// the list stayed empty.
struct PolyListQuery
{
   AbstractPolyList* polyList;
   Box3F box;
   SphereF sphere;
};

void buildPolyListCallback(SceneObject* object, void* data)
{
   PolyListQuery* query = static_cast<PolyListQuery*>(data);
   object->buildPolyList(query->polyList, query->box, query->sphere);
}
} // namespace

bool Container::buildPolyList(const Box3F& box, U32 mask, AbstractPolyList* polyList, FindCallback callback,
                              void* key)
{
   PolyListQuery query{polyList, box, {}};
   query.sphere.center = (box.min + box.max) * 0.5f;
   // The sphere reaches from the centre to a corner and so encloses the box.
   query.sphere.radius = (box.max - query.sphere.center).len();
   // A caller's own callback gets key instead of the query; the result still depends on polyList
   // alone.
   if (callback)
      findObjects(box, mask, callback, key);
   else
      findObjects(box, mask, buildPolyListCallback, &query);
   return !polyList->isEmpty();
}

ConsoleFunction(containerBoxEmpty, bool, 4, 6, "")
{
   const U32 mask = U32(std::strtoul(argv[1], nullptr, 0));
   Point3F centre;
   std::sscanf(argv[2], "%g %g %g", &centre.x, &centre.y, &centre.z);
   const F32 radiusX = F32(dAtof(argv[3]));
   const F32 radiusY = argc > 4 ? F32(dAtof(argv[4])) : radiusX;
   const F32 radiusZ = argc > 5 ? F32(dAtof(argv[5])) : radiusX;
   const Box3F box{centre - Point3F{radiusX, radiusY, radiusZ}, centre + Point3F{radiusX, radiusY, radiusZ}};

   // The box's faces, outward, in the order -x, +y, +x, -y, -z, +z.
   EarlyOutPolyList polyList;
   // Each face is a normal and a distance d, and points inside the box give a negative normal . p
   // + d. With box.min.x = 2, x = 5 gives -3 and x = 1 gives +1.
   const PlaneF faces[6] = {{-1, 0, 0, box.min.x}, {0, 1, 0, -box.max.y}, {1, 0, 0, -box.max.x},
                            {0, -1, 0, box.min.y}, {0, 0, -1, box.min.z}, {0, 0, 1, -box.max.z}};
   for (const PlaneF& face : faces)
      polyList.addClipPlane(face);
   return !gServerContainer.buildPolyList(box, mask, &polyList);
}
