// The frame hooks, the camera query, the zooming field of view, the world
// render and its filters, the game's start-up and shutdown, and the game
// console functions (the screenshots are in gameScreenShot.cpp).
#include "game/gameFunctions.h"

#include <algorithm>
#include <cmath>

#include "audio/fmodManager.h"
#include "collision/odePhysics.h"
#include "console/console.h"
#include "console/consoleTypes.h"
#include "console/stringStack.h"
#include "core/frameAllocator.h"
#include "dgl/gSurface.h"
#include "dgl/glDispatch.h"
#include "dgl/glState.h"
#include "game/cameraFX.h"
#include "game/collisionTest.h"
#include "game/gameConnection.h"
#include "game/gameServices.h"
#include "game/sgLightObject.h"
#include "game/shadowManager.h"
#include "game/shapeBase.h"
#include "game/startupServices.h"
#include "gui/controls/guiMLTextCtrl.h"
#include "gui/core/guiTSControl.h"
#include "math/mConstants.h"
#include "math/mMathFn.h"
#include "platform/platform.h"
#include "sceneGraph/sceneGraph.h"
#include "sceneGraph/shader.h"
#include "sceneGraph/toonShader.h"

namespace
{
constexpr F32 NearPlane = 0.1f;
/// The far plane without a sky.
constexpr F32 DefaultFarPlane = 1000.0f;
/// The camera query asks the connection for the transform a tick ahead.
constexpr F32 CameraQueryTimeStep = 0.032f;
constexpr U32 MaxPlayerNameLength = 16;
/// The most bytes one UTF-8 character takes.
constexpr U32 MaxCharacterBytes = 4;

CameraFovState gFov;
/// "$cameraFov": the camera fov after each update (scripts read it; writing it changes nothing).
F32 gConsoleCameraFov = CameraFovState::InitialFov;

GameConnection* serverGameConnection()
{
   return dynamic_cast<GameConnection*>(NetConnection::getServerConnection());
}

F32 clampFov(F32 fov) { return std::clamp(fov, CameraFovState::MinFov, CameraFovState::MaxFov); }

/// One full-screen colour filter: its colour and the most alpha it reaches.
struct ScreenFilter
{
   F32 red, green, blue, maxAlpha;
};
/// In drawing order: damage flash, white-out, black-out, invincibility.
constexpr ScreenFilter ScreenFilters[4] = {
   {1, 0, 0, 0.76f},
   {1, 1, 0.92f, 1},
   {0, 0, 0, 1},
   {0, 0, 1, 1},
};

/// A quad over the whole viewport in the filter's colour at alpha.
void drawFilterQuad(const ScreenFilter& filter, F32 alpha)
{
   GLState::setMatrixMode(GL_PROJECTION);
   GLState::pushMatrix();
   GLState::loadIdentity();
   GLState::setMatrixMode(GL_MODELVIEW);
   GLState::pushMatrix();
   GLState::loadIdentity();
   GL::Disable(GL_TEXTURE_2D);
   GL::Enable(GL_BLEND);
   GL::BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
   GL::DepthMask(GL_FALSE);
   GL::Color4f(filter.red, filter.green, filter.blue, alpha);
   GL::Begin(GL_TRIANGLE_FAN);
   GL::Vertex3f(-1, -1, 0);
   GL::Vertex3f(-1, 1, 0);
   GL::Vertex3f(1, 1, 0);
   GL::Vertex3f(1, -1, 0);
   GL::End();
   GLState::popMatrix();
   GLState::setMatrixMode(GL_PROJECTION);
   GLState::popMatrix();
   GLState::setMatrixMode(GL_MODELVIEW);
   GL::Disable(GL_BLEND);
   GL::BlendFunc(GL_ONE, GL_ZERO);
   GL::DepthMask(GL_TRUE);
}

/// The audio listener's camera (FMODManager::cameraTransform's form).
bool listenerCamera(Matrix4F& transform, Point3F& velocity) { return gameGetCameraTransform(&transform, &velocity); }

/// Whether the byte starts a character (is not a UTF-8 continuation byte).
bool startsCharacter(U8 c) { return (c & 0xC0) != 0x80; }
} // namespace

// ---- the frame -------------------------------------------------------------------------------

bool gameServerProcess(U32 elapsedMs)
{
   const GameServices& services = gameServices();
   if (askService(services.processListsPaused))
      return false;
   callService(services.stepPhysics, F32(elapsedMs) * 0.001f);
   return services.advanceServerProcessList && services.advanceServerProcessList(elapsedMs);
}

bool gameClientProcess(U32 elapsedMs)
{
   const GameServices& services = gameServices();
   callService(services.advanceShapeViewer, elapsedMs);
   if (services.processTickables)
      services.processTickables(elapsedMs);
   const bool ticked = !askService(services.processListsPaused) && services.advanceClientProcessList &&
                       services.advanceClientProcessList(elapsedMs);
   callService(services.checkServerConnectionLag);
   callService(services.updateAudio);
   return ticked;
}

// ---- the camera ---------------------------------------------------------------------------------

bool gameGetCameraTransform(Matrix4F* matrix, Point3F* velocity)
{
   GameConnection* connection = serverGameConnection();
   return connection && connection->getControlCameraTransform(0, matrix) &&
          connection->getControlCameraVelocity(velocity);
}

bool gameBuildCameraQuery(CameraQueryRecord* query)
{
   GameConnection* connection = serverGameConnection();
   Matrix4F camera;
   if (!connection || !connection->getControlCameraTransform(CameraQueryTimeStep, &camera))
      return false;
   // The camera effects (shakes) move the view, never the camera object.
   MathRoutines::multiplyMatrices(camera, gCameraFXManager.getTransform(), query->cameraTransform);
   query->viewObject = connection->getControlObject();
   query->nearDistance = NearPlane;
   F32 skyDistance = 0;
   const GameServices& services = gameServices();
   const bool sky = services.clientSkyVisibleDistance && services.clientSkyVisibleDistance(&skyDistance);
   query->farDistance = sky ? skyDistance : DefaultFarPlane;
   F32 fov = 0;
   if (!connection->getControlCameraFov(&fov))
      return false;
   query->fieldOfView = F32(F64(fov) * M_DEG_TO_RAD_D);
   query->orthographic = false;
   return true;
}

// ---- the field of view ----------------------------------------------------------------------------

void gameUpdateCameraFov()
{
   const U32 now = Platform::getVirtualMilliseconds();
   if (gFov.cameraFov != gFov.targetFov)
   {
      const S32 delta = S32(now - gFov.lastUpdate);
      if (gFov.zoomSpeed == 0 || delta <= 0)
         gFov.cameraFov = gFov.targetFov;
      else
      {
         const F32 step = 90.0f * F32(delta) / F32(gFov.zoomSpeed);
         gFov.cameraFov = gFov.cameraFov > gFov.targetFov ? std::max(gFov.cameraFov - step, gFov.targetFov)
                                                          : std::min(gFov.cameraFov + step, gFov.targetFov);
      }
   }
   if (GameConnection* connection = serverGameConnection())
   {
      if (connection->isValidControlCameraFov(gFov.cameraFov))
         connection->setControlCameraFov(gFov.cameraFov);
      else if (connection->setControlCameraFov(gFov.cameraFov))
      {
         // The camera kept a fov of its own: the zoom stops there.
         F32 fov = 0;
         if (connection->getControlCameraFov(&fov))
            gFov.cameraFov = gFov.targetFov = fov;
      }
   }
   gConsoleCameraFov = gFov.cameraFov;
   gFov.lastUpdate = now;
}

void gameSetCameraFov(F32 fov) { gFov.cameraFov = gFov.targetFov = fov; }

void gameSetCameraTargetFov(F32 fov) { gFov.targetFov = fov; }

F32 gameGetCameraFov() { return gFov.cameraFov; }

const CameraFovState& gameCameraFovState() { return gFov; }

void resetGameCameraFov()
{
   gFov = CameraFovState{};
   gConsoleCameraFov = gFov.cameraFov;
}

// ---- drawing -------------------------------------------------------------------------------------

void gameRenderWorld()
{
   if (askService(gameServices().flashScreenActive))
      return;
   // Nothing of the frame allocator lives across a frame's world render.
   FrameAllocator::setWaterMark(0);
   GL::Enable(GL_DEPTH_TEST);
   GL::DepthFunc(GL_LEQUAL);
   GL::ClearStencil(0);
   GL::Clear(GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
   GSurface::resetStencilBits();
   gShapeStencilBit = GSurface::reserveStencilBits(1);
   GL::Disable(GL_CULL_FACE);
   GLState::setMatrixMode(GL_MODELVIEW);
   GSurface::resetRenderState();
   if (gClientSceneGraph)
      gClientSceneGraph->renderScene(0xFFFFFFFF);
   GL::Disable(GL_DEPTH_TEST);
   gCollisionTest.render();
   FrameAllocator::setWaterMark(0);
}

void gameRenderFilters(const CameraQueryRecord& query)
{
   const ShapeBase* object = dynamic_cast<const ShapeBase*>(query.viewObject);
   if (!object)
      return;
   GameConnection* connection = serverGameConnection();
   const F32 levels[4] = {
      connection ? connection->getDamageFlash() : 0.0f,
      connection ? connection->getWhiteOut() : 0.0f,
      connection ? connection->getBlackOut() : 0.0f,
      object->getInvincibleEffect(),
   };
   for (U32 i = 0; i < 4; i++)
      if (levels[i] > 0)
         drawFilterQuad(ScreenFilters[i], std::min(levels[i], ScreenFilters[i].maxAlpha));
}

// ---- start-up and shutdown -------------------------------------------------------------------------

void gameBindVariables()
{
   Con::addVariable("cameraFov", TypeF32, &gConsoleCameraFov);
   CollisionTest::registerVariables();
}

void gameInit()
{
   gameBindVariables();
   callService(startupServices().fileAccessLogInit);
   callService(startupServices().playtestLogInit);
   installNetworkServices();
   installProcessListServices();
   installCanvasServices();
   // The window's creation starts the shader system; the frame advances the toon colour ramps.
   ShaderManager::installPlatformHooks();
   gameServices().advanceToonRamps = ToonShader::updateColorAdjustment;
   odeInit();
   gameServices().stepPhysics = odeStepWorld;
   gameServices().purgeShadowCache = ShadowManager::purgeStaleShadows;
   installLightingServices();
   gameServices().advanceShapeViewer = gDeveloperTools.advanceShapeViewer;
   FMODManager::cameraTransform = listenerCamera;
}

void gameShutdown()
{
   callService(startupServices().playtestLogEnd);
   FMODManager::cameraTransform = nullptr;
   gCameraFXManager.clear();
   gameServices().stepPhysics = nullptr;
   gameServices().purgeShadowCache = nullptr;
   removeLightingServices();
   gameServices().advanceShapeViewer = nullptr;
   odeShutdown();
}

// ---- console functions -------------------------------------------------------------------------------

const char* strToPlayerName(const char* text)
{
   const char* p = text ? text : "";
   while (*p == ' ' || *p == '_')
      p++;
   if (!*p)
      return "";
   // Characters, not bytes, count toward the limit: a UTF-8 character stays whole.
   char name[MaxPlayerNameLength * MaxCharacterBytes + 1];
   U32 bytes = 0, characters = 0;
   bool lastWasSpace = false;
   while (*p && characters < MaxPlayerNameLength)
   {
      const char* character = p;
      U32 length = 1;
      while (length < MaxCharacterBytes && p[length] && !startsCharacter(U8(p[length])))
         length++;
      p += length;
      const U8 c = U8(*character);
      if (c < 32 || c == ',' || c == '.' || c == '\'' || c == '`')
         continue;
      // A run of spaces and underscores shrinks to its first.
      const bool space = c == ' ' || c == '_';
      if (space && lastWasSpace)
         continue;
      lastWasSpace = space;
      dMemcpy(name + bytes, character, length);
      bytes += length;
      characters++;
   }
   name[bytes] = 0;
   return stripMLControlChars(name);
}

void formatSpeed(F32 speed, char* buffer, U32 size)
{
   const F32 whole = std::trunc(speed);
   const F32 tenths = std::trunc((speed - whole) * 10.0f);
   dSprintf(buffer, size, "%g.%g", F64(whole), F64(tenths));
}

const char* controlObjectSpeedText()
{
   GameConnection* connection = serverGameConnection();
   ShapeBase* control = connection ? connection->getControlObject() : nullptr;
   if (!control || !control->isGhost())
      return "0";
   constexpr U32 Size = 64;
   char* text = Con::getReturnBuffer(Size);
   formatSpeed(control->getVelocity().len(), text, Size);
   return text;
}

ConsoleFunction(strToPlayerName, const char*, 2, 2, "") { return strToPlayerName(argv[1]); }

ConsoleFunction(setDefaultFov, void, 2, 2, "")
{
   gFov.defaultFov = clampFov(F32(dAtof(argv[1])));
   // Only a view that is not zooming follows the new default at once.
   if (gFov.cameraFov == gFov.targetFov)
      gFov.targetFov = gFov.defaultFov;
}

ConsoleFunction(setZoomSpeed, void, 2, 2, "")
{
   gFov.zoomSpeed = std::clamp(dAtoi(argv[1]), 0, CameraFovState::MaxZoomSpeed);
}

ConsoleFunction(setFov, void, 2, 2, "") { gFov.targetFov = clampFov(F32(dAtof(argv[1]))); }

ConsoleFunction(getControlObjectAltitude, const char*, 1, 1, "") { return "0"; }

ConsoleFunction(getControlObjectSpeed, const char*, 1, 1, "") { return controlObjectSpeedText(); }
