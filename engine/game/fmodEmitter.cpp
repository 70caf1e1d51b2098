/*
 * Starts or stops a named sound event when a trigger's script reports the player, and draws a box
 * marker while missions are edited. onAdd sizes the bounds from the scale and enters the scene;
 * after that the sound path runs through onTrigger on the server object, and the drawing path
 * through prepRenderImage, which queues an image that renderObject later draws.
 */
#include "game/fmodEmitter.h"

#include "audio/fmodManager.h"
#include "console/console.h"
#include "console/consoleTypes.h"
#include "dgl/glDispatch.h"
#include "dgl/glState.h"
#include "game/player.h"
#include "sceneGraph/sceneState.h"
#include "sim/simBase.h"

IMPLEMENT_CO_NETOBJECT_V1(FMODEmitter);

namespace
{
/// The cube's faces as corner indices; corner i takes +x for bit 2, +y for bit 1, +z for bit 0.
constexpr U8 CubeFaces[6][4] = {{0, 2, 6, 4}, {0, 2, 3, 1}, {0, 1, 5, 4}, {3, 2, 6, 7}, {7, 6, 4, 5}, {3, 7, 5, 1}};
} // namespace

FMODEmitter::FMODEmitter()
{
   mTypeMask |= MarkerObjectType;
   mNetFlags |= Ghostable;
}

void FMODEmitter::initPersistFields()
{
   Parent::initPersistFields();
   addField("FMOD_Event", TypeString, Offset(mEventName, FMODEmitter));
}

bool FMODEmitter::onAdd()
{
   if (!Parent::onAdd())
      return false;
   const Point3F& scale = getScale();
   mObjBox = {{-scale.x, -scale.y, -scale.z}, {scale.x, scale.y, scale.z}};
   resetWorldBox();
   setRenderTransform(mObjToWorld);
   if (getName() && getName()[0])
   {
      // Methods defined on the name are found before the class's.
      Con::linkNamespaces(getClassName(), getName());
      // Linking comes first so that the looked-up namespace already has the class's methods behind
      // it.
      setNamespace(Con::lookupNamespace(getName()));
   }
   addToScene();
   return true;
}

void FMODEmitter::onRemove()
{
   removeFromScene();
   Parent::onRemove();
}

void FMODEmitter::onTrigger(SimObject* object, S32 state)
{
   SceneObject* other = dynamic_cast<SceneObject*>(object);
   // Ghosts, other objects than the player and emitters without an event name all end here, so
   // stopping is filtered just like starting.
   if (!other || isGhost() || other != Player::smPlayerCharacter || !mEventName || !mEventName[0])
      return;
   if (state == 1)
   {
      const Point3F position = getPosition();
      gFMODManager.playEvent(mEventName, &position);
   }
   else
      gFMODManager.stopEventByName(mEventName);
}

bool FMODEmitter::prepRenderImage(SceneState* state, U32 stateKey, U32, bool)
{
   if (!Con::getBoolVariable("editingMission", false))
      return false;
   if (!takeRenderState(state, stateKey) || !state->isObjectRendered(this))
      return false;
   SceneRenderImage* image = new SceneRenderImage;
   image->obj = this;
   state->insertRenderImage(image);
   return false;
}

void FMODEmitter::renderObject(SceneState*, SceneRenderImage*)
{
   GLState::setMatrixMode(GL_MODELVIEW);
   GLState::pushMatrix();
   GLState::multMatrix(getRenderTransform());
   GLState::scale(getScale().x, getScale().y, getScale().z);
   // The faces in CubeFaces are not all wound the same way: the first faces outwards, the second
   // inwards. With culling on, some sides would vanish.
   GL::Disable(GL_CULL_FACE);
   GL::Color4f(0, 0, 0, 1);
   for (const U8* face : CubeFaces)
   {
      GL::Begin(GL_QUADS);
      for (U32 k = 0; k < 4; k++)
         GL::Vertex3f((face[k] & 4) ? 1.0f : -1.0f, (face[k] & 2) ? 1.0f : -1.0f, (face[k] & 1) ? 1.0f : -1.0f);
      GL::End();
   }
   GLState::popMatrix();
}

// argv[2] is accepted but not read; the object comes from argv[3] and the state from argv[4].
ConsoleMethod(FMODEmitter, onTrigger, void, 5, 5, "") { object->onTrigger(Sim::findObject(argv[3]), dAtoi(argv[4])); }
