// The game's frame hooks: the functions between the main loop, the game
// connection and the 3D views.
//
// Concepts:
// - The two advance hooks: the frame (DemoGame::processTimeEvent) calls
//   gameServerProcess, then (after the server's connections and the
//   simulation clock) gameClientProcess, each over the entries of
//   gameServices().
// - The camera query: a 3D view asks gameBuildCameraQuery for the camera of
//   the connection to the server (its control camera, times the camera
//   effects' combined transform, game/cameraFX.h), near plane 0.1, far plane
//   the client sky's visible distance or 1000.
// - The zooming field of view (CameraFovState): the camera fov moves toward
//   the target fov at 90 degrees per zoom-speed milliseconds of virtual time,
//   once per frame in gameUpdateCameraFov, which hands it to the control
//   camera (a camera that refuses it leaves its own) and mirrors it in
//   "$cameraFov".
// - The world render (gameRenderWorld): depth and stencil cleared, one
//   stencil bit taken for the shapes (gShapeStencilBit), the client scene
//   drawn, then the collision test view (game/collisionTest.h). The filters
//   (gameRenderFilters): full-screen quads for the damage flash, white-out,
//   black-out and invincibility of the view's object.
// - Console functions: "screenShot" and "panoramaScreenShot"
//   (gameScreenShot.cpp), "strToPlayerName", the fov functions
//   "setDefaultFov", "setZoomSpeed" and "setFov", and the control object's
//   "getControlObjectAltitude" and "getControlObjectSpeed".
//
// Rules: main thread only; the per-frame hooks allocate nothing. Screenshot
// names come from scripts: each goes through Platform::isWritablePath, and
// a refused name writes nothing.
#pragma once

#include "math/mMatrix.h"
#include "math/mPoint.h"

struct CameraQueryRecord;

/// The 3D view's field of view (degrees) and how it zooms.
struct CameraFovState
{
   static constexpr F32 MinFov = 1.0f;
   static constexpr F32 MaxFov = 179.0f;
   static constexpr F32 InitialFov = 90.0f;
   /// Zoom speeds in ms per 90 degrees; 0 snaps.
   static constexpr S32 InitialZoomSpeed = 500;
   static constexpr S32 MaxZoomSpeed = 2000;

   F32 cameraFov = InitialFov;
   F32 targetFov = InitialFov;
   F32 defaultFov = InitialFov;
   S32 zoomSpeed = InitialZoomSpeed;
   /// Virtual ms of the previous gameUpdateCameraFov.
   U32 lastUpdate = 0;
};

// ---- the frame ------------------------------------------------------------------------
/// False while the process lists are paused; otherwise physics steps by ms
/// and the server's process list advances: whether it ticked.
bool gameServerProcess(U32 elapsedMs);
/// Shape viewer, tickables, the client's process list (unless paused), the
/// lag check and audio; whether the client's list ticked.
bool gameClientProcess(U32 elapsedMs);

// ---- the camera -------------------------------------------------------------------------
/// The control camera's transform and velocity (the audio listener); false without a game connection to a server.
bool gameGetCameraTransform(Matrix4F* matrix, Point3F* velocity);
/// Fills the query from the connection to the server; false without one or without a camera.
bool gameBuildCameraQuery(CameraQueryRecord* query);

// ---- the field of view --------------------------------------------------------------------
/// Once per frame: zooms, hands the fov to the control camera, sets "$cameraFov".
void gameUpdateCameraFov();
/// Camera and target fov at once (a new camera object, an edited "cameraFov").
void gameSetCameraFov(F32 fov);
void gameSetCameraTargetFov(F32 fov);
F32 gameGetCameraFov();
const CameraFovState& gameCameraFovState();
/// Back to the initial state, "$cameraFov" included (tests, a new game).
void resetGameCameraFov();

// ---- drawing ------------------------------------------------------------------------------
/// The world of the current 3D view (viewport and matrices set up): nothing while a Flash screen shows.
void gameRenderWorld();
/// The screen-effect quads over the view, for a query whose object is a ShapeBase.
void gameRenderFilters(const CameraQueryRecord& query);

// ---- screenshots (gameScreenShot.cpp) -------------------------------------------------------
/// "screenShot": the canvas's last frame as JPEG for the exact format "JPEG", else PNG; false when not written.
bool gameScreenShot(const char* fileName, const char* format);
/// "panoramaScreenShot": count shots "<base>-<i>.png", the camera (else
/// control) object turned about z by 0.75 fov per shot around the middle
/// one, from the camera query's matrix; the shots written.
U32 gamePanoramaScreenShot(const char* baseName, S32 count);

// ---- start-up and shutdown ------------------------------------------------------------------
/// "$cameraFov" and the collision test's eight "Collision::" variables.
void gameBindVariables();
/// gameBindVariables, the logs, the physics world
/// and the frame's services (start-up's gameInit entry).
void gameInit();
/// The logs and the physics world close (at exit, after the objects are gone).
void gameShutdown();

// ---- console functions' work (also for tests) --------------------------------------------
/// "strToPlayerName": a typed name cleaned (at most 16 characters, markup removed).
const char* strToPlayerName(const char* text);
/// "getControlObjectSpeed": "<whole>.<first decimal>" of the control object's speed, or "0".
const char* controlObjectSpeedText();
/// "%g.%g" of a speed's whole part and first decimal digit (3.47 gives "3.4").
void formatSpeed(F32 speed, char* buffer, U32 size);
