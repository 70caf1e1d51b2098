/*
 * Holds the program's one table of function pointers and fills it in stages. The texture,
 * simulation and tickable entries are set from the start, while each install function later
 * overwrites its own group of entries and leaves the others alone. The entries are plain functions
 * or lambdas without captures, so they keep no state of their own and look up the network
 * interface, process lists or canvas when they are called.
 */
#include "game/gameServices.h"

#include "core/iTickable.h"
#include "dgl/glResourceListeners.h"
#include "dgl/textureManager.h"
#include "game/gameConnection.h"
#include "game/processList.h"
#include "gui/core/guiCanvas.h"
#include "net/netInterface.h"
#include "net/tcpObject.h"
#include "sim/simBase.h"

namespace
{
// Around a video-mode change the listeners let go while the textures still
// exist, and rebuild once they are back.
void zombifyTextures()
{
   GLResourceListeners::notifyZombify();
   TextureManager::zombify();
}

// Mirrors zombifyTextures in reverse: the textures come back first, because the listeners rebuild
// on top of them.
void resurrectTextures()
{
   TextureManager::resurrect();
   GLResourceListeners::notifyResurrect();
}

GameServices makeDefaults()
{
   GameServices services;
   services.textureZombify = zombifyTextures;
   services.textureResurrect = resurrectTextures;
   services.advanceSimulation = Sim::advanceTime;
   services.processTickables = ITickable::processTickables;
   return services;
}

GameServices gServices = makeDefaults();
} // namespace

GameServices& gameServices() { return gServices; }

// Replaces the whole table, so entries set by the install functions or by a test go back to null
// until they are installed again.
void resetGameServices() { gServices = makeDefaults(); }

void installNetworkServices()
{
   // NetInterface::get() runs at each call, not here, so installing these entries does not touch
   // the interface object.
   gServices.processServerConnections = [] { NetInterface::get()->processServer(); };
   gServices.processClientConnection = [] { NetInterface::get()->processClient(); };
   gServices.checkNetTimeouts = [] { NetInterface::get()->checkTimeouts(); };
   gServices.processPacketReceive = [](const PacketReceiveEvent* event) {
      NetInterface::get()->processPacketReceiveEvent(event);
   };
   gServices.processConnectedAccept = TCPObject::processConnectedAcceptEvent;
   gServices.processConnectedReceive = TCPObject::processConnectedReceiveEvent;
   gServices.processConnectedNotify = TCPObject::processConnectedNotifyEvent;
}

void installProcessListServices()
{
   gServices.processListsPaused = ProcessList::isPaused;
   gServices.processListsKeepSimRunning = ProcessList::keepsSimRunning;
   gServices.advanceServerProcessList = [](U32 ms) { return gServerProcessList.advanceServerTime(ms); };
   gServices.advanceClientProcessList = [](U32 ms) { return gClientProcessList.advanceClientTime(ms); };
   // The cast gives null both without a server connection and for one that is not a
   // GameConnection; either way the check is skipped.
   gServices.checkServerConnectionLag = [] {
      if (GameConnection* connection = dynamic_cast<GameConnection*>(NetConnection::getServerConnection()))
         connection->detectLag();
   };
}

void installCanvasServices()
{
   // Each entry reaches the canvas createCanvas made, and does nothing while there is none.
   gServices.canvasExists = [] { return GuiCanvas::current() != nullptr; };
   gServices.renderCanvasFrame = [](bool preRenderOnly, bool bufferSwap) {
      if (GuiCanvas* canvas = GuiCanvas::current())
         canvas->renderFrame(preRenderOnly, bufferSwap);
   };
   gServices.canvasProcessInputEvent = [](const InputEvent* event) {
      GuiCanvas* canvas = GuiCanvas::current();
      // Without a canvas the answer is false, meaning the event was not taken.
      return canvas && canvas->processInputEvent(event);
   };
   gServices.canvasProcessMouseMoveEvent = [](const MouseMoveEvent* event) {
      if (GuiCanvas* canvas = GuiCanvas::current())
         canvas->processMouseMoveEvent(event);
   };
   gServices.canvasResetUpdateRegions = [] {
      if (GuiCanvas* canvas = GuiCanvas::current())
         canvas->resetUpdateRegions();
   };
}
