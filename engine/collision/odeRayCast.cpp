// The physics ray cast, and the client ghost of a server object.
#include <cmath>
#include <cstring>

#include "collision/odeState.h"
#include "net/netConnection.h"
#include "sim/sceneObject.h"

namespace
{
/// The spaces a ray searches, in the order that breaks ties in depth.
const OdeSpace RaySpaces[] = {OdeSpace::SoftCollidees, OdeSpace::HardCollidees, OdeSpace::Contexts,
                              OdeSpace::Colliders};
} // namespace

bool odeRayCast(RayInfo* out, const Point3F* start, const Point3F* end, U32 collideMask)
{
   if (!gOde.initialised || !collideMask)
      return false;
   const Point3F d = *end - *start;
   const F32 length = d.len();
   // A segment of no length (or of no finite length) has no direction.
   if (!(length > 0) || !std::isfinite(length) || !std::isfinite(start->x + start->y + start->z))
      return false;
   const Point3F direction = d * (1.0f / length);

   dGeomRaySetLength(gOde.ray, length);
   dGeomRaySet(gOde.ray, start->x, start->y, start->z, direction.x, direction.y, direction.z);
   dGeomSetCollideBits(gOde.ray, collideMask);

   dContactGeom contacts[OdeRayMaxContacts];
   U32 count = 0;
   for (OdeSpace space : RaySpaces)
   {
      // The library refuses a request for no contacts: a full buffer ends the search.
      if (count == OdeRayMaxContacts)
         break;
      count += U32(dCollide(gOde.ray, dGeomID(odeGetSpace(space)), S32(OdeRayMaxContacts - count), &contacts[count],
                            sizeof(dContactGeom)));
   }
   if (!count)
      return false;

   const dContactGeom* chosen = &contacts[0];
   for (U32 i = 1; i < count; i++)
   {
      const dContactGeom& c = contacts[i];
      const dReal facing = c.normal[0] * direction.x + c.normal[1] * direction.y + c.normal[2] * direction.z;
      if (c.depth < chosen->depth && facing < 0)
         chosen = &c;
   }
   const dGeomID hit = chosen->g1 == gOde.ray ? chosen->g2 : chosen->g1;
   out->object = static_cast<SceneObject*>(dGeomGetData(hit));
   out->geom = hit;
   out->categoryBits = U32(dGeomGetCategoryBits(hit));
   out->point = {F32(chosen->pos[0]), F32(chosen->pos[1]), F32(chosen->pos[2])};
   out->normal = {F32(chosen->normal[0]), F32(chosen->normal[1]), F32(chosen->normal[2])};
   out->distance = F32(chosen->depth);
   return true;
}

namespace
{
/// Whether the object's class is named name or derives from a class of that name.
bool isClassOrSubclass(const ConsoleObject* object, const char* name)
{
   for (const AbstractClassRep* rep = object ? object->getClassRep() : nullptr; rep; rep = rep->parent)
      if (std::strcmp(rep->getClassName(), name) == 0)
         return true;
   return false;
}
} // namespace

SceneObject* odeGetClientObject(SceneObject* serverObject)
{
   NetConnection* local = NetConnection::getLocalClientConnection();
   if (!serverObject || !isClassOrSubclass(local, "GameConnection"))
      return nullptr;
   const S32 index = local->getGhostIndex(serverObject);
   NetConnection* toServer = NetConnection::getServerConnection();
   if (index < 0 || !isClassOrSubclass(toServer, "GameConnection"))
      return nullptr;
   return dynamic_cast<SceneObject*>(toServer->resolveGhost(U32(index)));
}
