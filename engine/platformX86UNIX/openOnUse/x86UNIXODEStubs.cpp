// ODE opened on first use (openOnUse.h): one line a function the engine calls.
#include <ode/ode.h>

#include "openOnUse.h"

namespace
{
// Opening the library does not initialise it: the first stub called only loads libode, and
// dInitODE2 remains the caller's job, before other ODE calls. dCloseODE likewise ends ODE's own
// state but leaves the library loaded and the handle set, so the pointers kept by the stubs are
// still good if dInitODE2 is called again. dReal is float or double depending on how ODE was
// configured, and dlsym compares names only, so the ode.h compiled here and the library opened
// must agree on the precision. On failure the message ends with "the program needs it for its
// physics".
OpenOnUseLibrary ode("libode.so.8", "its physics");
} // namespace

// X(result, name, (parameters), (arguments))
#define ODE_STUB_FUNCTIONS(X)                                                                                         \
   X(int, dAreConnectedExcluding, (dBodyID body1, dBodyID body2, int joint_type), (body1, body2, joint_type))         \
   X(void, dBodyAddForce, (dBodyID a0, dReal fx, dReal fy, dReal fz), (a0, fx, fy, fz))                               \
   X(void, dBodyAddRelForce, (dBodyID a0, dReal fx, dReal fy, dReal fz), (a0, fx, fy, fz))                            \
   X(void, dBodyAddTorque, (dBodyID a0, dReal fx, dReal fy, dReal fz), (a0, fx, fy, fz))                              \
   X(dBodyID, dBodyCreate, (dWorldID a0), (a0))                                                                       \
   X(void, dBodyDestroy, (dBodyID a0), (a0))                                                                          \
   X(void, dBodyDisable, (dBodyID a0), (a0))                                                                          \
   X(const dReal*, dBodyGetAngularVel, (dBodyID a0), (a0))                                                            \
   X(const dReal*, dBodyGetLinearVel, (dBodyID a0), (a0))                                                             \
   X(void, dBodyGetMass, (dBodyID a0, dMass * mass), (a0, mass))                                                      \
   X(const dReal*, dBodyGetPosition, (dBodyID a0), (a0))                                                              \
   X(const dReal*, dBodyGetRotation, (dBodyID a0), (a0))                                                              \
   X(void, dBodySetAngularVel, (dBodyID a0, dReal x, dReal y, dReal z), (a0, x, y, z))                                \
   X(void, dBodySetForce, (dBodyID b, dReal x, dReal y, dReal z), (b, x, y, z))                                       \
   X(void, dBodySetGravityMode, (dBodyID b, int mode), (b, mode))                                                     \
   X(void, dBodySetLinearVel, (dBodyID a0, dReal x, dReal y, dReal z), (a0, x, y, z))                                 \
   X(void, dBodySetMass, (dBodyID a0, const dMass* mass), (a0, mass))                                                 \
   X(void, dBodySetPosition, (dBodyID a0, dReal x, dReal y, dReal z), (a0, x, y, z))                                  \
   X(void, dBodySetQuaternion, (dBodyID a0, const dQuaternion q), (a0, q))                                            \
   X(void, dBodySetRotation, (dBodyID a0, const dMatrix3 R), (a0, R))                                                 \
   X(void, dBodySetTorque, (dBodyID b, dReal x, dReal y, dReal z), (b, x, y, z))                                      \
   X(void, dCloseODE, (), ())                                                                                         \
   X(int, dCollide, (dGeomID o1, dGeomID o2, int flags, dContactGeom* contact, int skip),                             \
     (o1, o2, flags, contact, skip))                                                                                  \
   X(dGeomID, dCreateBox, (dSpaceID space, dReal lx, dReal ly, dReal lz), (space, lx, ly, lz))                        \
   X(dGeomID, dCreateCapsule, (dSpaceID space, dReal radius, dReal length), (space, radius, length))                  \
   X(dGeomID, dCreateRay, (dSpaceID space, dReal length), (space, length))                                            \
   X(dGeomID, dCreateSphere, (dSpaceID space, dReal radius), (space, radius))                                         \
   X(dGeomID, dCreateTriMesh,                                                                                         \
     (dSpaceID space, dTriMeshDataID Data, dTriCallback * Callback, dTriArrayCallback * ArrayCallback,                \
      dTriRayCallback * RayCallback),                                                                                 \
     (space, Data, Callback, ArrayCallback, RayCallback))                                                             \
   X(void, dGeomBoxGetLengths, (dGeomID box, dVector3 result), (box, result))                                         \
   X(void, dGeomBoxSetLengths, (dGeomID box, dReal lx, dReal ly, dReal lz), (box, lx, ly, lz))                        \
   X(void, dGeomCapsuleGetParams, (dGeomID ccylinder, dReal * radius, dReal * length), (ccylinder, radius, length))   \
   X(void, dGeomCapsuleSetParams, (dGeomID ccylinder, dReal radius, dReal length), (ccylinder, radius, length))       \
   X(void, dGeomDestroy, (dGeomID geom), (geom))                                                                      \
   X(dBodyID, dGeomGetBody, (dGeomID geom), (geom))                                                                   \
   X(unsigned long, dGeomGetCategoryBits, (dGeomID a0), (a0))                                                         \
   X(int, dGeomGetClass, (dGeomID geom), (geom))                                                                      \
   X(unsigned long, dGeomGetCollideBits, (dGeomID a0), (a0))                                                          \
   X(void*, dGeomGetData, (dGeomID geom), (geom))                                                                     \
   X(const dReal*, dGeomGetPosition, (dGeomID geom), (geom))                                                          \
   X(const dReal*, dGeomGetRotation, (dGeomID geom), (geom))                                                          \
   X(dSpaceID, dGeomGetSpace, (dGeomID a0), (a0))                                                                     \
   X(int, dGeomIsSpace, (dGeomID geom), (geom))                                                                       \
   X(void, dGeomRaySet, (dGeomID ray, dReal px, dReal py, dReal pz, dReal dx, dReal dy, dReal dz),                    \
     (ray, px, py, pz, dx, dy, dz))                                                                                   \
   X(void, dGeomRaySetClosestHit, (dGeomID g, int closestHit), (g, closestHit))                                       \
   X(void, dGeomRaySetLength, (dGeomID ray, dReal length), (ray, length))                                             \
   X(void, dGeomSetBody, (dGeomID geom, dBodyID body), (geom, body))                                                  \
   X(void, dGeomSetCategoryBits, (dGeomID geom, unsigned long bits), (geom, bits))                                    \
   X(void, dGeomSetCollideBits, (dGeomID geom, unsigned long bits), (geom, bits))                                     \
   X(void, dGeomSetData, (dGeomID geom, void* data), (geom, data))                                                    \
   X(void, dGeomSetPosition, (dGeomID geom, dReal x, dReal y, dReal z), (geom, x, y, z))                              \
   X(void, dGeomSetRotation, (dGeomID geom, const dMatrix3 R), (geom, R))                                             \
   X(dReal, dGeomSphereGetRadius, (dGeomID sphere), (sphere))                                                         \
   X(void, dGeomSphereSetRadius, (dGeomID sphere, dReal radius), (sphere, radius))                                    \
   X(void, dGeomTriMeshDataBuildSingle,                                                                               \
     (dTriMeshDataID g, const void* Vertices, int VertexStride, int VertexCount, const void* Indices, int IndexCount, \
      int TriStride),                                                                                                 \
     (g, Vertices, VertexStride, VertexCount, Indices, IndexCount, TriStride))                                        \
   X(dTriMeshDataID, dGeomTriMeshDataCreate, (), ())                                                                  \
   X(void, dGeomTriMeshDataDestroy, (dTriMeshDataID g), (g))                                                          \
   X(void, dGeomTriMeshGetTriangle, (dGeomID g, int Index, dVector3* v0, dVector3* v1, dVector3* v2),                 \
     (g, Index, v0, v1, v2))                                                                                          \
   X(int, dGeomTriMeshGetTriangleCount, (dGeomID g), (g))                                                             \
   X(int, dInitODE2, (unsigned int uiInitFlags), (uiInitFlags))                                                       \
   X(void, dJointAttach, (dJointID a0, dBodyID body1, dBodyID body2), (a0, body1, body2))                             \
   X(dJointID, dJointCreateContact, (dWorldID a0, dJointGroupID a1, const dContact* a2), (a0, a1, a2))                \
   X(dJointGroupID, dJointGroupCreate, (int max_size), (max_size))                                                    \
   X(void, dJointGroupDestroy, (dJointGroupID a0), (a0))                                                              \
   X(void, dJointGroupEmpty, (dJointGroupID a0), (a0))                                                                \
   X(void, dMassSetBox, (dMass * a0, dReal density, dReal lx, dReal ly, dReal lz), (a0, density, lx, ly, lz))         \
   X(void, dMassSetCapsule, (dMass * a0, dReal density, int direction, dReal radius, dReal length),                   \
     (a0, density, direction, radius, length))                                                                        \
   X(void, dMassSetSphere, (dMass * a0, dReal density, dReal radius), (a0, density, radius))                          \
   X(void, dMassSetZero, (dMass * a0), (a0))                                                                          \
   X(void, dRSetIdentity, (dMatrix3 R), (R))                                                                          \
   X(dSpaceID, dSimpleSpaceCreate, (dSpaceID space), (space))                                                         \
   X(void, dSpaceAdd, (dSpaceID a0, dGeomID a1), (a0, a1))                                                            \
   X(void, dSpaceCollide, (dSpaceID space, void* data, dNearCallback* callback), (space, data, callback))             \
   X(void, dSpaceCollide2, (dGeomID space1, dGeomID space2, void* data, dNearCallback* callback),                     \
     (space1, space2, data, callback))                                                                                \
   X(void, dSpaceDestroy, (dSpaceID a0), (a0))                                                                        \
   X(dGeomID, dSpaceGetGeom, (dSpaceID a0, int i), (a0, i))                                                           \
   X(int, dSpaceGetNumGeoms, (dSpaceID a0), (a0))                                                                     \
   X(void, dSpaceRemove, (dSpaceID a0, dGeomID a1), (a0, a1))                                                         \
   X(dWorldID, dWorldCreate, (), ())                                                                                  \
   X(void, dWorldDestroy, (dWorldID world), (world))                                                                  \
   X(void, dWorldGetGravity, (dWorldID a0, dVector3 gravity), (a0, gravity))                                          \
   X(int, dWorldQuickStep, (dWorldID w, dReal stepsize), (w, stepsize))                                               \
   X(void, dWorldSetCFM, (dWorldID a0, dReal cfm), (a0, cfm))                                                         \
   X(void, dWorldSetERP, (dWorldID a0, dReal erp), (a0, erp))                                                         \
   X(void, dWorldSetGravity, (dWorldID a0, dReal x, dReal y, dReal z), (a0, x, y, z))

// Empty brackets are valid in a row: dWorldCreate with () and () becomes "dWorldID dWorldCreate
// ()" ending in "return real ();". Array parameters need no special care, because a function
// parameter such as const dQuaternion q or dVector3 gravity is really a pointer. The stub passes
// that pointer on, so dBodySetQuaternion reads the caller's array and dWorldGetGravity writes
// straight into it, with no copy in between. The library expression sits inside the stub's static
// initialiser, so the object ode is consulted on the first call of each function; after that a
// call costs a check of the static and an indirect call.
#define STUB(result, name, parameters, arguments) OPEN_ON_USE_STUB(ode, result, name, parameters, arguments)
// The compiler checks the types of a row but not the order of arguments that share a type. In
// dGeomRaySet the six dReal values px, py, pz, dx, dy, dz would compile in another order too, and
// the ray would be wrong, so compare both lists when adding a row. Each name is looked up when its
// own stub first runs: a library without dWorldQuickStep opens normally and ends the program only
// at the first step, with "libode.so.8 has no dWorldQuickStep". Stubs may nest: a dNearCallback
// run by dSpaceCollide can call dCollide, which has a static of its own.
ODE_STUB_FUNCTIONS(STUB)
#undef STUB
