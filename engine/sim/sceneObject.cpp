// SceneObject: placement, boxes, the position limit, the box ray test, the
// lighting fields, the physics hooks and the script methods.
#include "sim/sceneObject.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "collision/odePhysics.h"
#include "console/console.h"
#include "console/consoleTypes.h"
#include "console/stringStack.h"
#include "core/bitStream.h"
#include "math/mMath.h"
#include "math/mathTypes.h"
#include "net/netConnection.h"
#include "platform/platform.h"
#include "sceneGraph/sceneGraph.h"
#include "sim/simBase.h"

// Keeps an object's placement and the state derived from it in step: the inverse matrix, the world
// box and sphere, their render counterparts, bins, zones and the physics geom. Changes go through
// setTransform, which setPosition and setScale lead into; fields written directly are caught up by
// onAdd or inspectPostApply. addToScene files the object in the container and scene graph of its
// side, client or server, and removeFromScene or the destructor undoes this. The rest tests
// segments against the object's box, fades the ambient colour, sends light settings over the
// network and gives scripts text access to the placement.
IMPLEMENT_CONOBJECT(SceneObject);

LightInfo* gSceneObjectEnvironmentLight = nullptr;

// A static inside the function is built on first use, so other code can fill in the hooks whatever
// the order of initialisation. A hook may be unset, and callers here test it before use.
SceneObjectServices& sceneObjectServices()
{
   static SceneObjectServices services;
   return services;
}

namespace
{
constexpr U32 ReturnBufferSize = 256;
/// Directions with x or y squared at most this are not normalised.
constexpr F32 DirectionEpsilon = 0.0001f;
/// How fast the faded ambient colour follows its target, per millisecond.
constexpr F32 AmbientFadePerMs = 0.002f;

void transformBox(const Matrix4F& matrix, const Box3F& objBox, const Point3F& scale, Box3F& out, SphereF& sphere)
{
   // Scale is applied along the object's own axes, before the matrix turns the box. The sphere is
   // built round the finished world box, reaching from its centre to a corner.
   out.min = {objBox.min.x * scale.x, objBox.min.y * scale.y, objBox.min.z * scale.z};
   out.max = {objBox.max.x * scale.x, objBox.max.y * scale.y, objBox.max.z * scale.z};
   MathRoutines::transformBox(matrix, out.min, out.max);
   sphere.center = (out.min + out.max) * 0.5f;
   sphere.radius = (out.max - sphere.center).len();
}

Matrix4F affineInverse(const Matrix4F& matrix)
{
   Matrix4F inverse = matrix;
   MathRoutines::invertAffine(inverse);
   return inverse;
}

/// The zone-manager operations are never valid on a plain scene object.
void reportNotAZoneManager(const char* message) { Con::errorf("%s", message); }

constexpr const char* NotAZoneManagerText =
   "Error, (essentially) pure virtual function called.  Any object this is called on should override this function";

/// Reads up to count floats of text into values; the rest keep their values.
void scanFloats(const char* text, F32* values, U32 count)
{
   const char* cursor = text;
   for (U32 i = 0; i < count; i++)
   {
      char* end = nullptr;
      const F32 value = std::strtof(cursor, &end);
      if (end == cursor)
         return;
      values[i] = value;
      cursor = end;
   }
}

const char* formatPoint(const Point3F& p)
{
   return Con::getReturnBufferf(ReturnBufferSize, "%g %g %g", p.x, p.y, p.z);
}

const char* formatBox(const Box3F& box)
{
   return Con::getReturnBufferf(ReturnBufferSize, "%g %g %g %g %g %g", box.min.x, box.min.y, box.min.z, box.max.x,
                                box.max.y, box.max.z);
}

/// A horizontal direction, normalised unless it is (near) zero.
Point3F flatDirection(F32 x, F32 y)
{
   Point3F direction{x, y, 0};
   // Dividing by a length near 0 would blow up rounding noise. With y = 0, x = 0.005 squares to
   // 0.000025 and is left as it is, while x = 0.02 squares to 0.0004 and is normalised.
   if (x * x > DirectionEpsilon || y * y > DirectionEpsilon)
      MathRoutines::normalize3F(direction);
   return direction;
}
} // namespace

// ---- construction ------------------------------------------------------------------------------------

SceneObject::SceneObject() { mTypeMask = 0; }

SceneObject::~SceneObject()
{
   // The physics step must not call an object that is gone.
   if (mPhysicsStepRegistered)
      odeUnregisterPhysicsObject(this);
   // Deleted while filed (never registered, or onAdd failed after filing it):
   // the container's bins and the scene's zones must not keep the pointer.
   if (mSceneGraph)
      mSceneGraph->removeObjectFromScene(this);
   // The container comes after the scene graph, the same order as in removeFromScene.
   // removeFromBins also takes the object off the object list; the plain unlink below covers one
   // that is in no container.
   if (mContainer)
      mContainer->removeFromBins(this);
   Container::Link::unlink();
}

void SceneObject::initPersistFields()
{
   Parent::initPersistFields();
   addGroup("Transform");
   // Position and rotation are two views of one matrix. Writing these fields changes only
   // mObjToWorld, or mObjScale for scale; the inverse and the boxes keep their old values until
   // onAdd, inspectPostApply or a setter runs.
   addField("position", TypeMatrixPosition, Offset(mObjToWorld, SceneObject));
   addField("rotation", TypeMatrixRotation, Offset(mObjToWorld, SceneObject));
   addField("scale", TypePoint3F, Offset(mObjScale, SceneObject));
   endGroup("Transform");
}

bool SceneObject::onAdd()
{
   if (!Parent::onAdd())
      return false;
   // The fields were written straight into the matrix, so the derived state is built from it here.
   // Filing in a container is a separate step, done by addToScene.
   mWorldToObj = affineInverse(mObjToWorld);
   resetWorldBox();
   setRenderTransform(mObjToWorld);
   return true;
}

void SceneObject::onRemove() { Parent::onRemove(); }

void SceneObject::onStaticModified(const char* slotName)
{
   // A field write bypasses setTransform, so the position limit is applied here. The name is
   // compared without regard to case.
   if (slotName && dStrcasecmp(slotName, "position") == 0)
      limitPosition();
}

void SceneObject::inspectPostApply()
{
   if (isGhost())
      return;
   // Running the stored values through the setters brings the boxes and the physics geom into line
   // with the edited fields.
   setTransform(mObjToWorld);
   setScale(mObjScale);
}

void SceneObject::setObjectHidden(bool hidden)
{
   mHidden = hidden;
   if (isServerObject())
      setMaskBits(HiddenMask);
}

// ---- placement -------------------------------------------------------------------------------------

void SceneObject::limitPoint(Point3F& point)
{
   for (U32 i = 0; i < 3; i++)
      if (!(point[i] > -PositionLimit && point[i] < PositionLimit))
         point[i] = 0;
}

void SceneObject::limitPosition()
{
   Point3F position = mObjToWorld.getPosition();
   limitPoint(position);
   mObjToWorld.setPosition(position);
}

void SceneObject::resetWorldBox() { transformBox(mObjToWorld, mObjBox, mObjScale, mWorldBox, mWorldSphere); }

void SceneObject::resetRenderWorldBox()
{
   transformBox(mRenderObjToWorld, mObjBox, mObjScale, mRenderWorldBox, mRenderWorldSphere);
}

void SceneObject::setTransform(const Matrix4F& matrix)
{
   mObjToWorld = matrix;
   limitPosition();
   mWorldToObj = affineInverse(mObjToWorld);
   resetWorldBox();
   // This comes after resetWorldBox because checkBins files by the new world box. An object that
   // holds no zones skips the whole block, bins included.
   if (mSceneGraph && mZoneRefCount)
   {
      mSceneGraph->removeFromZones(this);
      mSceneGraph->insertIntoZones(this);
      if (mContainer)
         mContainer->checkBins(this);
   }
   if (isGhost())
      mAmbientFade.reset = true;
   setRenderTransform(matrix);
   if (mPhysicsEnabled && mPhysicsGeomCreated)
      updatePhysicsGeomTransform();
}

void SceneObject::setScale(const Point3F& scale)
{
   mObjScale = scale;
   // The world box depends on the scale, so the unchanged matrix goes through setTransform again.
   // It runs before onScaleChanged and the geom update, which thus find the new box in place.
   setTransform(mObjToWorld);
   onScaleChanged();
   if (mPhysicsEnabled && mPhysicsGeomCreated)
      updatePhysicsGeomSize();
   setMaskBits(ScaleMask);
}

void SceneObject::setRenderTransform(const Matrix4F& matrix)
{
   mRenderObjToWorld = matrix;
   mRenderWorldToObj = affineInverse(matrix);
   resetRenderWorldBox();
}

void SceneObject::setPosition(const Point3F& position)
{
   Matrix4F matrix = mObjToWorld;
   matrix.setPosition(position);
   setTransform(matrix);
}

// m[1] and m[5] are the x and y of the forward column, so the angle runs from +y towards +x:
// forward (0, 1) gives 0 and forward (1, 0) gives +pi/2.
F32 SceneObject::getZRotation() const { return -std::atan2(-mObjToWorld.m[1], mObjToWorld.m[5]); }

bool SceneObject::castRayBox(const Point3F& start, const Point3F& end, SceneRayInfo* info)
{
   static const Point3F FaceNormals[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
   // Clips the segment against the box one axis at a time: t0 is the latest entry and t1 the
   // earliest exit, both as fractions from start to end. For a box from -1 to 1 on each axis and a
   // segment from x = -5 to 5 with y = z = 0, x gives entry 0.4 and exit 0.6, and the hit is at
   // 0.4 on the -x face.
   F32 t0 = -1, t1 = 1;
   S32 face = -1;
   for (U32 i = 0; i < 3; i++)
   {
      const F32 s = start[i], e = end[i], bmin = mObjBox.min[i], bmax = mObjBox.max[i];
      F32 entry, exit;
      S32 candidate;
      if (e > s)
      {
         if (bmin > e || bmax < s)
            return false;
         // -1 marks an axis on which the segment already starts past the near face, so this axis
         // cannot supply the entry face.
         entry = s >= bmin ? -1 : (bmin - s) / (e - s);
         exit = e > bmax ? (bmax - s) / (e - s) : 1;
         // Moving towards larger values, the segment enters through the minimum face, whose
         // outward normal is the odd entry of the pair in FaceNormals.
         candidate = S32(2 * i + 1);
      }
      else
      {
         // This branch also takes s equal to e. The two tests then let through only a value within
         // the limits, so neither division below is reached with a zero divisor.
         if (bmin > s || bmax < e)
            return false;
         entry = s > bmax ? (s - bmax) / (s - e) : -1;
         exit = e < bmin ? (s - bmin) / (s - e) : 1;
         candidate = S32(2 * i);
      }
      if (entry > t0)
      {
         t0 = entry;
         face = candidate;
      }
      t1 = std::min(t1, exit);
      if (t0 > t1)
         return false;
   }
   // No axis raised t0, so the segment starts inside the box or on its surface, which counts as a
   // miss.
   if (t0 < 0 || face < 0)
      return false;
   info->object = this;
   info->t = t0;
   // In object space: the container turns the normal into world space.
   info->normal = FaceNormals[face];
   info->material = 0;
   return true;
}

// ---- zones and the scene graph -------------------------------------------------------------------

bool SceneObject::getOverlappingZones(SceneObject*, U32*, U32* count)
{
   reportNotAZoneManager("Pure virtual (essentially) function called.  Should never execute this");
   *count = 0;
   return false;
}

U32 SceneObject::getPointZone(const Point3F&)
{
   reportNotAZoneManager(NotAZoneManagerText);
   return 0;
}

void SceneObject::portalModelview() { reportNotAZoneManager(NotAZoneManagerText); }
void SceneObject::portalPosition() { reportNotAZoneManager(NotAZoneManagerText); }
bool SceneObject::portalFrustum()
{
   reportNotAZoneManager(NotAZoneManagerText);
   return false;
}
void SceneObject::beginPortal() { reportNotAZoneManager(NotAZoneManagerText); }
void SceneObject::endPortal() { reportNotAZoneManager(NotAZoneManagerText); }
void SceneObject::portalPlane() { reportNotAZoneManager(NotAZoneManagerText); }

bool SceneObject::onSceneAdd(SceneGraph* graph)
{
   mSceneGraph = graph;
   graph->insertIntoZones(this);
   return true;
}

void SceneObject::onSceneRemove()
{
   if (mSceneGraph)
      mSceneGraph->removeFromZones(this);
   mSceneGraph = nullptr;
}

void SceneObject::addToScene()
{
   // A class and its base may both ask: the object is filed once.
   if (mContainer)
      return;
   // Ghosts go into the client's container and graph and other objects into the server's, so the
   // two sides are searched apart.
   Container& container = isGhost() ? gClientContainer : gServerContainer;
   container.addObject(this);
   if (SceneGraph* graph = isGhost() ? gClientSceneGraph : gServerSceneGraph)
      graph->addObjectToScene(this);
   if (mPhysicsEnabled && !mPhysicsGeomCreated)
      createPhysicsGeom();
}

void SceneObject::removeFromScene()
{
   // Each step tests its own state, so an object that was only partly added is taken out as far as
   // it got.
   if (mSceneGraph)
      mSceneGraph->removeObjectFromScene(this);
   if (mContainer)
      mContainer->removeFromBins(this);
   if (mPhysicsEnabled && mPhysicsGeomCreated)
      destroyPhysicsGeom();
}

// ---- lighting ---------------------------------------------------------------------------------------

bool SceneObject::getFadedAmbientColor(ColorF& out)
{
   AmbientFade& fade = mAmbientFade;
   fade.reset = false;
   if (!fade.valid)
   {
      // Clearing faded makes the next valid colour appear at once instead of fading from an
      // outdated one.
      fade.faded = false;
      out = fade.lastColor;
      return true;
   }
   const ColorF target = mReceiveLMLighting ? fade.ambientColor : ColorF{0, 0, 0, 1};
   const U32 now = Platform::getVirtualMilliseconds();
   ColorF result = target;
   if (fade.faded)
   {
      // 0.002 per millisecond is a step of 0.2 after 100 ms, so a full change from 0 to 1 takes
      // 500 ms. The unsigned subtraction also holds when the millisecond counter wraps.
      const F32 step = F32(now - fade.lastTime) * AmbientFadePerMs;
      auto follow = [step](F32 last, F32 goal) {
         // The step stops at the goal: from 0.3 towards 0.4 with a step of 0.2 the answer is 0.4,
         // not 0.5. Alpha does not pass through here and is the target's at once.
         if (last < goal)
            return std::max(0.0f, std::min(goal, last + step));
         if (last > goal)
            return std::min(1.0f, std::max(goal, last - step));
         return last;
      };
      result.red = follow(fade.lastColor.red, target.red);
      result.green = follow(fade.lastColor.green, target.green);
      result.blue = follow(fade.lastColor.blue, target.blue);
   }
   fade.faded = true;
   fade.lastColor = result;
   fade.lastTime = now;
   out = result;
   return true;
}

void SceneObject::parseNameList(NetConnection* connection)
{
   // The list holds ghost indices, which belong to one connection, so it is rebuilt from the names
   // for each connection written to.
   mLightGroupGhosts.clear();
   if (!mLightGroupName || !mLightGroupName[0] || !connection)
      return;
   const std::string names = mLightGroupName;
   size_t begin = 0;
   // The <= lets in an empty last part, which is skipped like other empty names. For "a;b" begin
   // goes 0, 2, 4, and 4 is past the size of 3, which ends the loop.
   while (begin <= names.size())
   {
      size_t end = names.find(';', begin);
      if (end == std::string::npos)
         end = names.size();
      const std::string name = names.substr(begin, end - begin);
      begin = end + 1;
      SimObject* found = name.empty() ? nullptr : Sim::findObject(name.c_str());
      if (!found)
         continue;
      auto addLight = [&](SimObject* object) {
         // Light objects are the only ones named here; they are net objects.
         const SceneObjectServices& services = sceneObjectServices();
         if (!services.isLightObject || !services.isLightObject(object))
            return;
         const S32 index = connection->getGhostIndex(static_cast<NetObject*>(object));
         if (index >= 0)
            mLightGroupGhosts.push_back(index);
      };
      // A group contributes its direct members only; a group inside it is handed to addLight like
      // a light and not opened.
      if (SimGroup* group = dynamic_cast<SimGroup*>(found))
         for (SimObject* member : *group)
            addLight(member);
      else
         addLight(found);
   }
}

void SceneObject::addLightingFields()
{
   addGroup("Lighting");
   addField("receiveSunLight", TypeBool, Offset(mReceiveSunLight, SceneObject));
   addField("receiveLMLighting", TypeBool, Offset(mReceiveLMLighting, SceneObject));
   addField("useAdaptiveSelfIllumination", TypeBool, Offset(mUseAdaptiveSelfIllumination, SceneObject));
   addField("useCustomAmbientLighting", TypeBool, Offset(mUseCustomAmbientLighting, SceneObject));
   addField("customAmbientSelfIllumination", TypeBool, Offset(mCustomAmbientSelfIllumination, SceneObject));
   addField("customAmbientLighting", TypeColorF, Offset(mCustomAmbientLighting, SceneObject));
   addField("lightGroupName", TypeString, Offset(mLightGroupName, SceneObject));
   endGroup("Lighting");
}

void SceneObject::writeLightingBlock(NetConnection* connection, BitStream* stream)
{
   // readLightingBlock must read the same values in the same order and widths, because nothing in
   // the stream marks where one ends.
   stream->writeFlag(mReceiveSunLight);
   stream->writeFlag(mUseAdaptiveSelfIllumination);
   stream->writeFlag(mUseCustomAmbientLighting);
   stream->writeFlag(mCustomAmbientSelfIllumination);
   stream->writeColorF(mCustomAmbientLighting);
   stream->writeFlag(mReceiveLMLighting);
   parseNameList(connection);
   // The count goes out in 3 bits, so MaxSentLights may not exceed 7. Lights past the limit are
   // dropped from the end of the list.
   const U32 count = std::min(mLightGroupGhosts.size(), MaxSentLights);
   stream->writeInt(S32(count), 3);
   for (U32 i = 0; i < count; i++)
      stream->writeInt(mLightGroupGhosts[i], LightGhostBits);
}

void SceneObject::readLightingBlock(BitStream* stream)
{
   mReceiveSunLight = stream->readFlag();
   mUseAdaptiveSelfIllumination = stream->readFlag();
   mUseCustomAmbientLighting = stream->readFlag();
   mCustomAmbientSelfIllumination = stream->readFlag();
   stream->readColorF(&mCustomAmbientLighting);
   mReceiveLMLighting = stream->readFlag();
   mLightGroupGhosts.clear();
   const U32 count = U32(stream->readInt(3));
   for (U32 i = 0; i < count; i++)
      mLightGroupGhosts.push_back(stream->readInt(LightGhostBits));
}

// ---- categories and the physics geom -----------------------------------------------------------------

void SceneObject::setCategoryBits(U32 bits)
{
   // The bits are stored even without a geom, and passed on only when there is one.
   mCategoryBits = bits;
   if (mPhysicsEnabled && mPhysicsGeomCreated)
      applyCategoryBits();
}

void SceneObject::addCategoryBits(U32 bits) { setCategoryBits(mCategoryBits | bits); }

void SceneObject::clearCategoryBits(U32 bits) { setCategoryBits(mCategoryBits & ~bits); }

void SceneObject::setCollideBits(U32 bits)
{
   mCollideBits = bits;
   if (mPhysicsEnabled && mPhysicsGeomCreated)
      applyCollideBits();
}

void SceneObject::addCollideBits(U32 bits) { setCollideBits(mCollideBits | bits); }

void SceneObject::clearCollideBits(U32 bits) { setCollideBits(mCollideBits & ~bits); }

namespace
{
/// Runs a holder operation when there is a holder (each does nothing on an empty one).
void onHolder(const std::unique_ptr<OdeGeomHolder>& holder, void (OdeGeomHolder::*operation)())
{
   if (holder)
      (holder.get()->*operation)();
}
} // namespace

void SceneObject::createPhysicsGeom()
{
   // Only a server object gets a geom. On other objects mPhysicsGeomCreated stays false, which
   // keeps the setters from trying to update one.
   if (!isServerObject())
      return;
   if (!mPhysicsGeom)
      mPhysicsGeom = std::make_unique<OdeGeomHolder>();
   mPhysicsGeom->create(this, OdeGeomHolder::Box);
   mPhysicsGeomCreated = true;
}

void SceneObject::destroyPhysicsGeom()
{
   onHolder(mPhysicsGeom, &OdeGeomHolder::destroy);
   // The holder itself is kept for the next createPhysicsGeom, so the flag and not the pointer
   // tells whether a geom exists.
   mPhysicsGeomCreated = false;
}

void SceneObject::updatePhysicsGeomTransform() { onHolder(mPhysicsGeom, &OdeGeomHolder::updateTransform); }
void SceneObject::updatePhysicsGeomSize() { onHolder(mPhysicsGeom, &OdeGeomHolder::updateSize); }
void SceneObject::applyCategoryBits() { onHolder(mPhysicsGeom, &OdeGeomHolder::applyCategoryBits); }
void SceneObject::applyCollideBits() { onHolder(mPhysicsGeom, &OdeGeomHolder::applyCollideBits); }
dGeomID SceneObject::getPhysicsGeom() { return mPhysicsGeom ? mPhysicsGeom->getGeom() : nullptr; }

void SceneObject::renderPhysicsGeom(const ColorF& lineColor, bool fill, const ColorF& fillColor)
{
   if (mPhysicsGeom)
      mPhysicsGeom->render(lineColor, fill, fillColor);
}

// ---- script methods ------------------------------------------------------------------------------------

ConsoleMethod(SceneObject, getTransform, const char*, 2, 2, "")
{
   const Matrix4F& matrix = object->getTransform();
   // The rotation goes out as axis and angle after the position, the same seven numbers
   // parseTransform takes back.
   AngleAxisF rotation;
   rotation.fromMatrix(matrix);
   const Point3F position = matrix.getPosition();
   return Con::getReturnBufferf(ReturnBufferSize, "%g %g %g %g %g %g %g", position.x, position.y, position.z,
                                rotation.axis.x, rotation.axis.y, rotation.axis.z, rotation.angle);
}

ConsoleMethod(SceneObject, getPosition, const char*, 2, 2, "") { return formatPoint(object->getPosition()); }

ConsoleMethod(SceneObject, getForwardVector, const char*, 2, 2, "")
{
   return formatPoint(object->getTransform().getColumn3(1));
}

ConsoleMethod(SceneObject, getUpVector, const char*, 2, 2, "")
{
   return formatPoint(object->getTransform().getColumn3(2));
}

ConsoleMethod(SceneObject, getXVector, const char*, 2, 2, "")
{
   return formatPoint(object->getTransform().getColumn3(0));
}

Matrix4F SceneObject::parseTransform(const char* text, const Matrix4F& current)
{
   AngleAxisF rotation;
   rotation.fromMatrix(current);
   const Point3F position = current.getPosition();
   // Starting from the current values lets shorter text change only the leading ones: "1 2 3"
   // moves the object and keeps its rotation.
   F32 values[7] = {position.x,      position.y,      position.z,    rotation.axis.x,
                    rotation.axis.y, rotation.axis.z, rotation.angle};
   scanFloats(text, values, 7);
   rotation.axis = {values[3], values[4], values[5]};
   rotation.angle = values[6];
   Matrix4F matrix;
   rotation.toMatrix(matrix);
   matrix.setPosition({values[0], values[1], values[2]});
   return matrix;
}

namespace
{
/// Turns the object to face along direction, keeping its position; mask bit 0x2.
void orientAlong(SceneObject* object, const Point3F& direction)
{
   Matrix4F matrix = orientationFromDirection(direction);
   matrix.setPosition(object->getPosition());
   object->setTransform(matrix);
   // SceneObject::setTransform raises no mask bit itself, so the change is marked here.
   object->setMaskBits(SceneObject::ScaleMask);
}
} // namespace

ConsoleMethod(SceneObject, setTransform, void, 3, 3, "")
{
   object->setTransform(SceneObject::parseTransform(argv[2], object->getTransform()));
}

ConsoleMethod(SceneObject, setTransformOnGround, void, 3, 3, "")
{
   object->setTransform(SceneObject::parseTransform(argv[2], object->getTransform()));
   const Point3F p = object->getPosition();
   // A surface is sought first downwards, then upwards. With p.z = 10 the first ray runs from 10.5
   // to 4 and the second from 9.5 to 16; the extra half unit catches a surface right at the
   // position. If neither hits, the parsed transform stands.
   const Point3F down[2] = {{p.x, p.y, p.z + 0.5f}, {p.x, p.y, p.z - 6.0f}};
   const Point3F up[2] = {{p.x, p.y, p.z - 0.5f}, {p.x, p.y, p.z + 6.0f}};
   RayInfo hit;
   if (odeRayCast(&hit, &down[0], &down[1], OdeCategory::SurfaceMask) ||
       odeRayCast(&hit, &up[0], &up[1], OdeCategory::SurfaceMask))
      object->setPosition(hit.point);
}

ConsoleMethod(SceneObject, setPosition, void, 3, 3, "")
{
   // Missing numbers become 0 here, while the script's setTransform keeps the current ones.
   F32 values[3] = {0, 0, 0};
   scanFloats(argv[2], values, 3);
   object->setPosition({values[0], values[1], values[2]});
}

ConsoleMethod(SceneObject, getZRotation, const char*, 2, 2, "")
{
   return Con::getReturnBufferf(ReturnBufferSize, "%g", object->getZRotation());
}

ConsoleMethod(SceneObject, getScale, const char*, 2, 2, "") { return formatPoint(object->getScale()); }

ConsoleMethod(SceneObject, setScale, void, 3, 3, "")
{
   // A single number does not scale evenly: "2" gives 2, 0, 0, and container casts pass over an
   // object with a zero scale component.
   F32 values[3] = {0, 0, 0};
   scanFloats(argv[2], values, 3);
   object->setScale({values[0], values[1], values[2]});
}

ConsoleMethod(SceneObject, getWorldBox, const char*, 2, 2, "") { return formatBox(object->getWorldBox()); }

ConsoleMethod(SceneObject, getWorldBoxCenter, const char*, 2, 2, "")
{
   const Box3F& box = object->getWorldBox();
   return formatPoint((box.min + box.max) * 0.5f);
}

ConsoleMethod(SceneObject, getObjectBox, const char*, 2, 2, "") { return formatBox(object->getObjBox()); }

ConsoleMethod(SceneObject, orientTowardsObjectNoZ, void, 3, 3, "")
{
   SceneObject* target = dynamic_cast<SceneObject*>(Sim::findObject(argv[2]));
   if (!target)
      return;
   const Point3F delta = target->getPosition() - object->getPosition();
   // Height is left out so that the object turns towards the target without tilting up or down.
   orientAlong(object, flatDirection(delta.x, delta.y));
}

ConsoleMethod(SceneObject, faceCameraIndirect, void, 2, 2, "")
{
   Matrix4F camera;
   // Without the local client's connection there is no camera to face.
   auto controlCamera = sceneObjectServices().localControlCamera;
   if (!controlCamera || !controlCamera(&camera))
      return;
   // m[1] and m[5] are the camera's forward x and y. The object is turned against that view
   // direction, not towards the camera's position: a camera looking along +y leaves it facing -y.
   const Point3F forward = flatDirection(camera.m[1], camera.m[5]);
   orientAlong(object, -forward);
}
