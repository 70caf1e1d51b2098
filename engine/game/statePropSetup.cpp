// StatePropInstance: taking up and dropping a prop, drawing, the outline
// highlight, particle colours and the script methods.
#include <algorithm>

#include "collision/odePhysics.h"
#include "console/console.h"
#include "dgl/gSurface.h"
#include "dgl/glState.h"
#include "game/particleEmitter.h"
#include "game/stateProp.h"
#include "game/statePropInstance.h"
#include "game/trigger.h"
#include "math/mathUtils.h"
#include "sceneGraph/lightManager.h"
#include "sceneGraph/sceneGraph.h"
#include "sceneGraph/sceneState.h"
#include "sceneGraph/shader.h"
#include "sim/simBase.h"
#include "ts/tsShape.h"
#include "ts/tsShapeInstance.h"

namespace
{
/// The object box of an instance without a shape.
const Box3F UnitBox{{-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}};
// Width a server object takes whenever a shape is set up, together with opaque black. Client
// objects read it through the server object, and only while mOutlineActive is set.
constexpr F32 DefaultOutlineWidth = 3.0f;
/// A velocity shorter than this leaves orientOnVelocity's direction unnormalised.
constexpr F32 MinOrientSpeed = 0.0001f;

/// The toon shaders' line parameters, hashed once.
struct LineParameters
{
   U32 forceLines = ShaderManager::hashName("forceLines");
   U32 lineColor = ShaderManager::hashName("lineColor");
   U32 lineWidth = ShaderManager::hashName("lineWidth");
};
// The hashes are built on the first call instead of at program load, so ShaderManager::hashName
// does not run during static initialisation.
const LineParameters& lineParameters()
{
   static const LineParameters parameters;
   return parameters;
}

/// A toon shader of a shape's materials (the stand-in too, before the shader system starts).
bool isToonShader(const Shader* shader)
{
   // Both type hashes are kept after the first call. A null shader answers false, so callers need
   // no test of their own.
   static const U32 toon = ShaderManager::hashName("ToonShader");
   static const U32 settings = ShaderManager::hashName("ToonShaderSettings");
   return shader && (shader->getTypeId() == toon || shader->getTypeId() == settings);
}
} // namespace

// ---- the prop's world ----------------------------------------------------------------------------------------

void StatePropInstance::releaseProp()
{
   // Undoes setupProp and leaves the state of an instance without a prop: unit box, no shape, no
   // state, no events, no contexts. The physics geometry goes first because it was built last.
   // mProp itself is not touched here.
   destroyPhysicsGeom();
   if (mShapeInstance)
   {
      // The line records hold plain Shader pointers collected from this shape instance. They have
      // to go before the delete, or a later writeLines could write through pointers that outlived
      // it.
      clearLineMaterials();
      delete mShapeInstance;
      mShapeInstance = nullptr;
   }
   // The object box is replaced before resetWorldBox, because the world box is derived from it.
   mObjBox = UnitBox;
   resetWorldBox();
   setRenderTransform(mObjToWorld);
   mStateName = nullptr;
   mCurrentState = nullptr;
   // A thread belongs to the shape instance that made it, and that instance is gone by now.
   mThread = nullptr;
   resetStateTiming();
   for (StatePropEventInstance& slot : mEventSlots)
      if (slot.event)
      {
         // The event that created the slot's data also releases it, so slot.event is cleared only
         // after this call.
         slot.event->releaseInstanceData(slot);
         slot.event = nullptr;
         slot.active = false;
      }
   mFiredEvents = 0;
   mContexts.clear();
}

// Builds the instance's side of mProp: shape, event slots, contexts, then physics. It expects the
// cleared state releaseProp leaves, since it overwrites mShapeInstance without deleting it and
// adds to mContexts without clearing. Without a prop it changes nothing.
void StatePropInstance::setupProp()
{
   if (!mProp)
      return;
   setupShapeInstance();
   for (U32 i = 0; i < StateProp::MaxEvents; i++)
   {
      // Null events are copied too, so slot i corresponds to event i of the prop even when the
      // prop's list has gaps.
      mEventSlots[i].event = mProp->events[i];
      if (mEventSlots[i].event)
         mEventSlots[i].event->createInstanceData(mEventSlots[i]);
   }
   for (U32 i = 0; i < StateProp::MaxContexts; i++)
      if (ContextDatablock* context = mProp->getContext(i))
         mContexts.add(context);
   // Comes after setupShapeInstance, so the shape instance and mObjBox are already those of this
   // prop.
   createPhysicsGeom();
}

// When the prop has no shape, mShapeInstance stays null and the box stays the unit cube from
// releaseProp. The drawing and dump methods test for that null.
void StatePropInstance::setupShapeInstance()
{
   TSShape* shape = mProp->getShape();
   if (!shape)
      return;
   mShapeInstance = new TSShapeInstance(TSShapeInstance::HoldsResource, shape, isGhost());
   // The switch to an own material list has to come before setupLineMaterials below, which
   // collects its shaders from this instance. In the other order the records would refer to the
   // list used before the switch.
   if (isGhost())
      mShapeInstance->makeMaterialListUnique();
   mObjBox = shape->bounds;
   resetWorldBox();
   setRenderTransform(mObjToWorld);
   setupLineMaterials();
}

// Replaces the prop. An id of 0, an unknown id and an object of another class end alike: a warning
// is printed, releaseProp empties the instance and setupProp returns at once. The previous prop is
// not kept as a fallback.
void StatePropInstance::setPropById(U32 id)
{
   // mProp may change before the old prop is taken down because releaseProp frees the event data
   // through each slot's own event pointer, not through mProp.
   mProp = id != 0 ? dynamic_cast<StateProp*>(Sim::findObject(id)) : nullptr;
   if (!mProp)
      Con::warnf("StatePropInstance:%s: Failed to find prop with id: %i", statePropBlockLabel(this), S32(id));
   releaseProp();
   setupProp();
}

// ---- the outline --------------------------------------------------------------------------------------------

void StatePropInstance::setupLineMaterials()
{
   // A server object has no shader records, only the outline values that client objects look up.
   // Clearing the flag here means a newly set up shape starts without an outline.
   if (isServerObject())
   {
      mOutlineColor = ColorF{0, 0, 0, 1};
      mOutlineWidth = DefaultOutlineWidth;
      mOutlineActive = false;
      return;
   }
   const LineParameters& names = lineParameters();
   Shader* shaders[MaxLineMaterials];
   // MaxLineMaterials is both the array size and the limit passed on. The toon test below skips
   // other shaders, so there can be fewer records than count.
   const S32 count = mShapeInstance->collectShaders(shaders, S32(MaxLineMaterials));
   const StatePropInstance* server = getServerObject();
   for (S32 i = 0; i < count; i++)
   {
      if (!isToonShader(shaders[i]))
         continue;
      LineMaterial record;
      record.shader = shaders[i];
      ShaderParamValue color = ShaderParamValue::ofKind(ShaderParamValue::KindFloat4);
      // If the shader has no such parameter, the record keeps LineMaterial's initial colour. The
      // width below works the same way.
      if (record.shader->getParameter(color, names.lineColor))
         record.lineColor = ColorF{color.floatValues[0], color.floatValues[1], color.floatValues[2],
                                   color.floatValues[3]};
      ShaderParamValue width = ShaderParamValue::ofKind(ShaderParamValue::KindFloat);
      if (record.shader->getParameter(width, names.lineWidth))
         record.lineWidth = width.floatValues[0];
      // The record is stored with the shader's own colour and width before the server's outline is
      // written over them. clearOutline depends on this order, as it restores from the record.
      mLineMaterials.push_back(record);
      // An outline set before this client object existed shows now.
      if (server && server->mOutlineActive)
      {
         const ColorF& c = server->mOutlineColor;
         record.shader->setParameter(names.lineColor, ShaderParamValue::makeFloat4(c.red, c.green, c.blue, c.alpha));
         record.shader->setParameter(names.lineWidth, ShaderParamValue::makeFloat(server->mOutlineWidth));
      }
   }
}

// Serves both directions: setOutline passes its colour and width for every record, while
// clearOutline passes null for both, which selects the values each record saved at setup. With no
// records it does nothing.
void StatePropInstance::writeLines(bool forced, const ColorF* color, const F32* width)
{
   const LineParameters& names = lineParameters();
   for (const LineMaterial& record : mLineMaterials)
   {
      const ColorF& c = color ? *color : record.lineColor;
      record.shader->setParameter(names.forceLines, ShaderParamValue::makeBool(forced));
      record.shader->setParameter(names.lineColor, ShaderParamValue::makeFloat4(c.red, c.green, c.blue, c.alpha));
      record.shader->setParameter(names.lineWidth, ShaderParamValue::makeFloat(width ? *width : record.lineWidth));
   }
}

// The outline reaches the client through the mClientObject pointer and sets no mask bit, so it is
// not part of a ghost update. The stored values serve a client object whose shape is set up later.
void StatePropInstance::setOutline(const ColorF& color, F32 width)
{
   if (!isServerObject())
      return;
   mOutlineColor = color;
   mOutlineWidth = width;
   mOutlineActive = true;
   if (mClientObject)
      mClientObject->writeLines(true, &color, &width);
}

void StatePropInstance::clearOutline()
{
   if (!isServerObject())
      return;
   // Colour and width keep their last values. With the flag off, setupLineMaterials ignores them.
   mOutlineActive = false;
   if (mClientObject)
      mClientObject->writeLines(false, nullptr, nullptr);
}

void StatePropInstance::clearLineMaterials()
{
   // Only the records are dropped; the shaders keep whatever values were last written to them.
   if (isGhost())
      mLineMaterials.clear();
   mOutlineActive = false;
}

// ---- particle colours --------------------------------------------------------------------------------------------

void StatePropInstance::applyParticleColorsToEmitters()
{
   for (StatePropEventInstance& slot : mEventSlots)
   {
      if (slot.emitter.isNull())
         continue;
      // Clearing first makes the call repeatable, since addOverrideColor would otherwise append to
      // the earlier list. With a count of 0 the emitter is left without overrides.
      slot.emitter->clearOverrideColors();
      for (U32 j = 0; j < mParticleColorCount; j++)
         slot.emitter->addOverrideColor(mParticleColors[j]);
   }
}

// Takes over the source's override colours, at most MaxParticleColors. A null source gives a count
// of 0, so source is never dereferenced in the loop and the whole list is cleared. With two source
// colours, entries 0 and 1 are copied and the rest become transparent black.
void StatePropInstance::copyParticleColors(const NewParticleEmitter* source)
{
   mParticleColorCount = source ? std::min(source->getOverrideColorCount(), MaxParticleColors) : 0;
   for (U32 j = 0; j < MaxParticleColors; j++)
      mParticleColors[j] = j < mParticleColorCount ? source->getOverrideColor(j) : ColorF{0, 0, 0, 0};
   applyParticleColorsToEmitters();
   setServerMaskBits(ParticleColorMask);
}

// ---- drawing --------------------------------------------------------------------------------------------------

bool StatePropInstance::prepRenderImage(SceneState* state, U32 stateKey, U32, bool)
{
   // Every path returns false; what gets drawn is decided by the images inserted into state.
   if (!takeRenderState(state, stateKey))
      return false;
   if (mHidden || !state->isObjectRendered(this))
      return false;
   // A shape with both solid and translucent parts gets two images, and renderObject tells the two
   // passes apart by isTranslucent.
   if (mShapeInstance && mShapeInstance->hasSolid())
   {
      SceneRenderImage* image = new SceneRenderImage;
      image->obj = this;
      state->insertRenderImage(image);
   }
   if (mShapeInstance && mShapeInstance->hasTranslucency())
   {
      SceneRenderImage* image = new SceneRenderImage;
      image->obj = this;
      image->isTranslucent = true;
      image->sortType = SceneRenderImage::ImagePointSorted;
      // Point-sorted images are ordered by distance, so the distance is set before the image is
      // inserted.
      state->setImageDistance(this, image);
      state->insertRenderImage(image);
   }
   return false;
}

void StatePropInstance::renderObject(SceneState*, SceneRenderImage* image)
{
   // A missing image counts as the solid pass.
   const bool translucent = image && image->isTranslucent;
   // In collision display the physics geometry replaces the shape. It is drawn in the solid pass
   // only, so a shape with two images does not draw it twice.
   if (odeGetCollisionRender())
   {
      if (!translucent)
         renderPhysicsGeom({0, 0, 0, 1}, true, {0, 0.8f, 0.5f, 1});
      return;
   }
   if (LightManager* lights = ShaderManager::getLightManager())
   {
      if (mIgnoreLights)
         lights->clearLights();
      else
         lights->setupLightsForObject(this);
   }
   GLState::setMatrixMode(GL_MODELVIEW);
   GLState::pushMatrix();
   // Each matrix is multiplied onto the one before, so vertices are scaled first, then turned
   // along the velocity, then placed in the world.
   GLState::multMatrix(getRenderTransform());
   if (mProp && mProp->orientOnVelocity)
   {
      Point3F velocity = getVelocity();
      // Squares are compared, so the limit per axis is a speed of 0.01, the root of 0.0001. A
      // velocity of (0.005, 0, 0) counts as still and passes on a zero direction; (2, 0, 0) is
      // divided by its length and passes on (1, 0, 0).
      const bool still = velocity.x * velocity.x <= MinOrientSpeed && velocity.y * velocity.y <= MinOrientSpeed &&
                         velocity.z * velocity.z <= MinOrientSpeed;
      if (still)
         velocity = Point3F{0, 0, 0};
      else if (velocity.len() > MinOrientSpeed)
         velocity = velocity * (1.0f / velocity.len());
      GLState::multMatrix(orientationFromDirection(velocity));
   }
   GLState::scale(getScale().x, getScale().y, getScale().z);
   if (mShapeInstance)
   {
      TSShapeInstance::smRenderData.translucentOnly = translucent;
      TSShapeInstance::smRenderData.solidOnly = !translucent;
      mShapeInstance->animateCurrentDetail();
      mShapeInstance->render(&getScale());
      // smRenderData is static and shared by all shape instances, so both filters are switched off
      // again. Left set, they would make the next shape skip part of its meshes.
      TSShapeInstance::smRenderData.translucentOnly = false;
      TSShapeInstance::smRenderData.solidOnly = false;
   }
   GLState::setMatrixMode(GL_MODELVIEW);
   GLState::popMatrix();
   // Drawn after popMatrix because renderNodeAxes is given the transform and scale itself; inside
   // the pushed matrix they would apply twice.
   if (mShowJoints && mShapeInstance)
      mShapeInstance->renderNodeAxes(getRenderTransform(), getScale());
   GSurface::resetRenderState();
}

// ---- debugging -------------------------------------------------------------------------------------------------------

void StatePropInstance::toggleJointDisplay()
{
   mShowJoints = !mShowJoints;
   // The flag is read while drawing, so the change has to be sent to the ghosts.
   setServerMaskBits(JointDisplayMask);
}

void StatePropInstance::dumpShapeSequences() const
{
   if (!mShapeInstance)
   {
      Con::printf("StatePropInstance has no shape instance.");
      return;
   }
   const TSShape* shape = mShapeInstance->getShape();
   Con::printf("Sequences:");
   for (size_t i = 0; i < shape->sequences.size(); i++)
   {
      const TSShape::Sequence& sequence = shape->sequences[i];
      // Only a sequence's first name is shown, and an empty one if it has none. The number in
      // brackets is its keyframe count.
      Con::printf("  %i: %s (%i)", S32(i), sequence.nameCount > 0 ? shape->getName(sequence.names[0]) : "",
                  S32(sequence.numKeyframes));
   }
}

// ---- script methods -----------------------------------------------------------------------------------------------

ConsoleMethod(StatePropInstance, toggleJointDisplay, void, 2, 0, "") { object->toggleJointDisplay(); }

ConsoleMethod(StatePropInstance, dumpShapeSequences, void, 2, 0, "") { object->dumpShapeSequences(); }

// Forwards a trigger event to the prop's script method onTrigger, passing the instance, the
// trigger and the value. It returns silently when argv[2] names no Trigger or the instance has no
// prop.
ConsoleMethod(StatePropInstance, onTrigger, void, 5, 5, "")
{
   Trigger* trigger = dynamic_cast<Trigger*>(Sim::findObject(argv[2]));
   if (!trigger || !object->getProp())
      return;
   // Sixteen bytes hold any 32-bit number as text: at most ten digits, a sign and the closing
   // zero.
   char instance[16];
   char triggerId[16];
   char value[16];
   dSprintf(instance, sizeof(instance), "%u", object->getId());
   dSprintf(triggerId, sizeof(triggerId), "%u", trigger->getId());
   // The value is reduced to an integer: "1.7" arrives as "1", and text that is not a number as
   // "0".
   dSprintf(value, sizeof(value), "%d", dAtoi(argv[4]));
   // The 4 counts the method name and the three strings; the prop is the object the method is
   // called on.
   Con::executef(object->getProp(), 4, "onTrigger", instance, triggerId, value);
}

ConsoleMethod(StatePropInstance, hasState, bool, 3, 3, "") { return object->hasState(argv[2]); }

ConsoleMethod(StatePropInstance, addContext, void, 3, 3, "") { object->getContextList().addNamed(argv[2]); }

ConsoleMethod(StatePropInstance, setContext, void, 4, 4, "")
{
   // The slot goes through dAtoi, so text that is not a number means slot 0. removeContext and
   // getContext read theirs the same way.
   object->getContextList().setNamed(U32(dAtoi(argv[2])), argv[3]);
}

ConsoleMethod(StatePropInstance, removeContext, void, 3, 3, "")
{
   object->getContextList().remove(U32(dAtoi(argv[2])));
}

ConsoleMethod(StatePropInstance, getNumContexts, S32, 2, 2, "") { return S32(object->getContextList().count()); }

ConsoleMethod(StatePropInstance, getMaxContexts, S32, 2, 2, "") { return S32(ContextList::MaxContexts); }

ConsoleMethod(StatePropInstance, getContext, S32, 3, 3, "")
{
   return object->getContextList().getId(U32(dAtoi(argv[2])));
}
