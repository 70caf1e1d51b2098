// What the game's application object calls in the subsystems around it.
//
// The frame and the event handlers reach the scene, physics, process lists,
// networking, audio, GUI, input and texture code only through this table of
// plain function pointers. Each subsystem fills its entries when it starts;
// an entry left empty does nothing (and a question answers false), so the
// frame runs with whatever subsystems the program has. Tests fill entries
// to record the order of the calls.
#pragma once

#include "platform/types.h"

struct InputEvent;
struct MouseMoveEvent;
struct PacketReceiveEvent;
struct ConnectedAcceptEvent;
struct ConnectedReceiveEvent;
struct ConnectedNotifyEvent;

struct GameServices
{
   // ---- frame steps, in frame order -----------------------------------------
   /// The toon shader's timed intensity, saturation and hue ramps.
   void (*advanceToonRamps)(F32 seconds) = nullptr;
   /// ProcessList::pause state: paused, and whether the simulation keeps running then.
   bool (*processListsPaused)() = nullptr;
   bool (*processListsKeepSimRunning)() = nullptr;
   /// The physics world (at most 5 steps of 1/60 s per call).
   void (*stepPhysics)(F32 seconds) = nullptr;
   /// The server process list, in whole 32 ms ticks; whether a tick ran.
   bool (*advanceServerProcessList)(U32 ms) = nullptr;
   /// NetInterface::processServer: packets of the server's client connections.
   void (*processServerConnections)() = nullptr;
   /// Sim::advanceTime (filled by default).
   void (*advanceSimulation)(U32 ms) = nullptr;
   /// The shape viewer's objects (the set "showSet").
   void (*advanceShapeViewer)(U32 ms) = nullptr;
   /// ITickable::processTickables (filled by default).
   bool (*processTickables)(U32 ms) = nullptr;
   /// The client process list, interpolating between ticks; whether a tick ran.
   bool (*advanceClientProcessList)(U32 ms) = nullptr;
   /// The lag check of the client's connection to the server ("setLagIcon").
   void (*checkServerConnectionLag)() = nullptr;
   void (*updateAudio)() = nullptr;
   /// NetInterface::processClient: packets of the connection to the server.
   void (*processClientConnection)() = nullptr;
   void (*purgeShadowCache)() = nullptr;
   /// A GuiCanvas exists.
   bool (*canvasExists)() = nullptr;
   void (*renderCanvasFrame)(bool preRenderOnly, bool bufferSwap) = nullptr;
   /// NetInterface::checkTimeouts.
   void (*checkNetTimeouts)() = nullptr;

   // ---- what the world render asks ----------------------------------------------
   /// The presentation manager shows a Flash cutscene or mini-game: the world is not drawn.
   bool (*flashScreenActive)() = nullptr;
   /// The client scene's sky gives its visible distance; false without a sky.
   bool (*clientSkyVisibleDistance)(F32* distance) = nullptr;

   // ---- event handlers ---------------------------------------------------------
   /// Each answers whether it took the event.
   bool (*globalActionMapHandle)(const InputEvent* event) = nullptr;
   bool (*canvasProcessInputEvent)(const InputEvent* event) = nullptr;
   bool (*actionMapsHandle)(const InputEvent* event) = nullptr;
   void (*canvasProcessMouseMoveEvent)(const MouseMoveEvent* event) = nullptr;
   void (*canvasResetUpdateRegions)() = nullptr;
   /// The game's NetInterface packet processing.
   void (*processPacketReceive)(const PacketReceiveEvent* event) = nullptr;
   /// The TCP script objects.
   void (*processConnectedAccept)(const ConnectedAcceptEvent* event) = nullptr;
   void (*processConnectedReceive)(const ConnectedReceiveEvent* event) = nullptr;
   void (*processConnectedNotify)(const ConnectedNotifyEvent* event) = nullptr;

   // ---- textures and settings ------------------------------------------------------
   /// GLResourceListeners::notifyZombify, then TextureManager::zombify (filled by default).
   void (*textureZombify)() = nullptr;
   /// TextureManager::resurrect, then GLResourceListeners::notifyResurrect (filled by default).
   void (*textureResurrect)() = nullptr;
   void (*setShapeTexturePath)(const char* path) = nullptr;
};

/// Calls a service entry unless it is empty.
template <class... Params, class... Args> void callService(void (*service)(Params...), Args... args)
{
   if (service)
      service(args...);
}

/// Asks a question entry; an empty one answers false.
inline bool askService(bool (*question)()) { return question && question(); }

/// The program's one table; starts with the defaults described above.
GameServices& gameServices();
/// Puts the defaults back (tests use it between cases).
void resetGameServices();
/// Fills the network entries: the connections' packet steps and time-outs
/// (NetInterface), received datagrams, and the TCP script objects' records.
void installNetworkServices();
/// Fills the process-list entries: pause, both lists' advance and the lag check.
void installProcessListServices();
/// Fills the canvas entries: whether the program's canvas exists, its frame and its input.
void installCanvasServices();
