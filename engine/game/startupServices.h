// What the program's start-up and shutdown call in the subsystems around the
// application frame: textures and resource types, shapes, audio settings,
// the game-level variables, the shape viewer, input maps, materials, the
// scene, lights, paths, particles and the Flash cache writer.
//
// Like the frame's table (game/gameServices.h) this is a table of plain
// function pointers. Each starts filled with the least that the program
// needs until its subsystem exists: the light table and the particle table
// are empty objects (the scene entry makes the scene graphs with their roots,
// the decal manager of game/decalManager.h and the detail manager),
// and the resource types are registered with the bitmap, font and material
// list readers and, for shapes, a reader that refuses every file. The
// audio entries bind the audio manager's settings and its update
// (audio/fmodManager.h). A subsystem replaces its entries when it arrives;
// tests replace them to record the order of the calls. The texture manager's
// entries are the real ones (dgl/textureManager.h); its shutdown also frees
// the GL matrix stacks and the GL resource listener list. The shape statics
// are the shape instance's render statics (ts/tsShapeInstance.h).
#pragma once

#include "platform/types.h"

class ResourceMgr;

struct StartupServices
{
   // ---- library start-up and shutdown (DemoGame::main, shutdownLibraries) ----
   void (*createTextureManager)();
   void (*textureManagerShutdownHook)();
   void (*shutdownTextureManager)();
   /// The ten file types of bitmaps, fonts, shapes and material lists, in order.
   void (*registerResourceTypes)(ResourceMgr* manager);
   void (*initShapeStatics)();
   void (*destroyShapeStatics)();

   // ---- game initialisation and shutdown (initGame, shutdownGame) -------------
   /// Binds the "quorl::" audio settings and installs the per-frame audio update.
   void (*bindAudioSettings)();
   /// GameInit (game/gameFunctions.h): "cameraFov", the collision test's
   /// switches, the logs, the physics world, the frame's services.
   void (*gameInit)();
   /// The logs' and the physics world's end, once the game's objects are gone.
   void (*gameShutdown)();
   /// The developer tools' file-access and playtest logs: gameInit starts
   /// them ("quorl::logFileAccess", "quorl::playtestLog"), gameShutdown ends
   /// the playtest log. By default each calls its gDeveloperTools entry.
   void (*fileAccessLogInit)();
   void (*playtestLogInit)();
   void (*playtestLogEnd)();
   /// The shape viewer's state, before the simulation's groups exist (gDeveloperTools).
   void (*initShapeViewer)();
   /// "mvForwardAction" and the other move variables.
   void (*bindMoveVariables)();
   /// Registers "GlobalActionMap", pushes it onto the active action maps and
   /// routes the input events to the action maps.
   void (*createGlobalActionMap)();
   /// Registers "MaterialPropertyMap" in the root group.
   void (*createMaterialPropertyMap)();
   /// Client and server scene graphs with their roots, and the decal manager.
   void (*createScene)();
   void (*destroyScene)();
   void (*createLightManagerTable)();
   void (*createPathManager)();
   /// The engine particles' pool (createParticlePool, destroyParticlePool).
   void (*createParticleTable)();
   void (*destroyParticleTable)();
   void (*destroyPathManager)();
   void (*destroyLightManagerTable)();

   // ---- "-createCache" ---------------------------------------------------------
   /// Writes moviePath + ".csh" through the movie host (gFlashCacheBuilder); the cache folder is not used.
   void (*createFlashCache)(const char* moviePath, const char* cacheFolder);
};

/// The developer tools (gui/editor, which sits above the game, fills these
/// from a static initialiser when the program holds it). Plain pointers,
/// constant-initialised, so they are set whatever order the program's
/// static initialisers run in; the defaults above and gameInit call them,
/// and an empty entry does nothing.
struct DeveloperToolHooks
{
   void (*initFileAccessLog)() = nullptr;
   void (*initPlaytestLog)() = nullptr;
   /// The engine's PlaytestEnd, at the game's shutdown.
   void (*endPlaytestLog)() = nullptr;
   void (*initShapeViewer)() = nullptr;
   /// Every frame before the tickables (gameServices' advanceShapeViewer, set by gameInit).
   void (*advanceShapeViewer)(U32 ms) = nullptr;
};
extern DeveloperToolHooks gDeveloperTools;

/// The movie host's cache builder (GuiFlash's, installed by gui/game when the
/// program holds it); none: createFlashCache can read no movie.
extern void (*gFlashCacheBuilder)(const char* moviePath);

/// The program's one table; starts with the defaults described above.
StartupServices& startupServices();
/// Puts the defaults back.
void resetStartupServices();

/// Whether the default scene objects (graphs, roots, decal manager) exist.
bool defaultSceneExists();
/// Whether the default light table, path manager and particle table exist.
bool defaultRenderingTablesExist();
