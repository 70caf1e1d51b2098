/*
 * Fills the program's table of start-up and shutdown functions with default entries. makeDefaults
 * builds the table for gStartupServices and again for resetStartupServices; callers reach it
 * through startupServices and can replace single entries. An entry is either another subsystem's
 * function taken directly or a small wrapper defined here. The developer tool and Flash wrappers
 * go through hook pointers that may be null. What the scene and table entries create is kept in
 * globals, which defaultSceneExists and defaultRenderingTablesExist test.
 */
#include "game/startupServices.h"

#include <cstdio>

#include "audio/fmodManager.h"
#include "collision/odePhysics.h"
#include "console/console.h"
#include "console/consoleObject.h"
#include "core/resManager.h"
#include "dgl/gBitmap.h"
#include "dgl/gFont.h"
#include "dgl/glResourceListeners.h"
#include "dgl/glState.h"
#include "dgl/materialList.h"
#include "dgl/materialPropertyMap.h"
#include "dgl/textureManager.h"
#include "game/cameraFX.h"
#include "game/decalManager.h"
#include "game/engineParticle.h"
#include "game/gameFunctions.h"
#include "game/gameServices.h"
#include "game/moveManager.h"
#include "game/shadowManager.h"
#include "net/netConnection.h"
#include "platform/actionMap.h"
#include "platform/platform.h"
#include "platform/platformFile.h"
#include "platform/platformWindow.h"
#include "sceneGraph/detailManager.h"
#include "sceneGraph/sceneGraph.h"
#include "sceneGraph/shader.h"
#include "sceneGraph/toonShader.h"
#include "sim/pathManager.h"
#include "sim/simBase.h"
#include "sim/simObject.h"
#include "sim/simSet.h"
#include "ts/tsShapeInstance.h"
#include "ts/tsShape.h"

// Constant-initialised to null, so a builder installed by another file's static initialiser is not
// overwritten when this file's own initialisers run.
void (*gFlashCacheBuilder)(const char* moviePath) = nullptr;
DeveloperToolHooks gDeveloperTools;

namespace
{
// ---- the empty scene -----------------------------------------------------------------

struct EmptyTable
{
};

// Holds just the light table; the other default scene objects live in their subsystems' own
// globals. The table has no content, so the pointer tells nothing beyond whether the table was
// created.
struct DefaultScene
{
   EmptyTable* lightTable = nullptr;
} gScene;

// Takes the pointer by reference so that the caller's own variable becomes null. A second call
// then deletes null, which does nothing, and the existence tests below see the object as gone.
template <class T> void destroy(T*& pointer)
{
   delete pointer;
   pointer = nullptr;
}

// ---- textures ----------------------------------------------------------------------------

/// The texture manager goes, then the GL state's storage and the listener list.
void shutdownTextures()
{
   TextureManager::shutdown();
   GLState::releaseStacks();
   GLResourceListeners::releaseAll();
}

// Client side first; each root is added first to its graph, so it manages zone 0.
// The decal manager joins the client container and the client graph.
void createScene()
{
   createSceneGraphs();
   createDecalManager();
   gDetailManager = new DetailManager;
}

// Undoes createScene in reverse, so the decal manager goes while the client container and graph it
// joined still exist.
void destroyScene()
{
   destroy(gDetailManager);
   destroyDecalManager();
   destroySceneGraphs();
}

// Overwrites the pointer without looking at it, so each call has to be paired with
// destroyLightManagerTable before the next.
void createLightManagerTable() { gScene.lightTable = new EmptyTable; }
void createPathManager() { PathManager::createGlobal(); }
void destroyPathManager() { PathManager::destroyGlobal(); }
void destroyLightManagerTable() { destroy(gScene.lightTable); }

// ---- resources -------------------------------------------------------------------------

/// In registration (search) order: the bitmaps, fonts, shapes, material lists.
void registerResourceTypes(ResourceMgr* manager)
{
   for (const BitmapFileType& type : BitmapFileTypes)
      manager->RegisterType(type.extension, GBitmap::create, GBitmap::loadResource);
   manager->RegisterType(".fnt", GFont::newResource, FontLoadDescriptor);
   manager->RegisterType(".dts", TSShape::create, TSShape::loadResource);
   manager->RegisterType(".dml", MaterialList::create, MaterialList::loadResource);
}

// ---- audio -----------------------------------------------------------------------------

void updateAudio() { gFMODManager.update(); }

// The update goes into the frame's table, not this one, so resetStartupServices does not take it
// out again.
void bindAudioSettings()
{
   FMODManager::registerVariables();
   gameServices().updateAudio = updateAudio;
}

// ---- the developer tools ------------------------------------------------------------------

void initFileAccessLogTool() { callService(gDeveloperTools.initFileAccessLog); }
// The tool wrappers read gDeveloperTools when they are called, not when makeDefaults stores them,
// so a hook filled in later still takes effect.
void initPlaytestLogTool() { callService(gDeveloperTools.initPlaytestLog); }
void endPlaytestLogTool() { callService(gDeveloperTools.endPlaytestLog); }
void initShapeViewerTool() { callService(gDeveloperTools.initShapeViewer); }

void bindMoveVariables() { MoveManager::init(); }

// ---- global objects ------------------------------------------------------------------

void createGlobalActionMap()
{
   // Made by class name: the input maps register their class with the console.
   SimObject* map = dynamic_cast<SimObject*>(AbstractClassRep::create("ActionMap"));
   // Null when no object was made and also when the object is not a SimObject.
   if (!map)
      return;
   if (!map->registerObject("GlobalActionMap"))
   {
      // Registration failed, so the object still belongs to this function and has to be deleted
      // here.
      delete map;
      return;
   }
   // Reached only with a registered map. After either early return above, the frame's input
   // handlers keep the values they had.
   Sim::getActiveActionMapSet()->pushObject(map);
   // Input reaches the global map first, then (past the canvas) the other active maps.
   gameServices().globalActionMapHandle = ActionMap::handleEventGlobal;
   gameServices().actionMapsHandle = ActionMap::handleEvent;
}

void createMaterialPropertyMap()
{
   MaterialPropertyMap* map = new MaterialPropertyMap;
   if (!map->registerObject("MaterialPropertyMap"))
   {
      delete map;
      return;
   }
   Sim::getRootGroup()->addObject(map);
}

// ---- the Flash cache -------------------------------------------------------------------

void createFlashCache(const char* moviePath, const char* /*cacheFolder*/)
{
   // An installed builder takes over completely. Without one, the rest of the function just
   // reports why no cache is written, with a different message for a missing movie and an existing
   // one.
   if (gFlashCacheBuilder)
   {
      gFlashCacheBuilder(moviePath);
      return;
   }
   // Without the movie host there is no player to read a movie with.
   if (!Platform::isFile(moviePath))
      std::printf("Can't get info about '%s'\n", moviePath);
   else
      std::printf("Can't create movie definition for '%s'\n", moviePath);
   // Output to a pipe or file may be buffered; the flush hands the message over at once.
   std::fflush(stdout);
}

// The table's members have no initialisers of their own, so an entry that gets no line here would
// hold an indeterminate pointer. A new member of StartupServices therefore needs a default below.
StartupServices makeDefaults()
{
   StartupServices services;
   services.createTextureManager = TextureManager::create;
   services.textureManagerShutdownHook = TextureManager::shutdownHook;
   services.shutdownTextureManager = shutdownTextures;
   services.registerResourceTypes = registerResourceTypes;
   services.initShapeStatics = TSShapeInstance::initStatics;
   services.destroyShapeStatics = TSShapeInstance::destroyStatics;
   services.bindAudioSettings = bindAudioSettings;
   services.gameInit = gameInit;
   services.gameShutdown = gameShutdown;
   services.fileAccessLogInit = initFileAccessLogTool;
   services.playtestLogInit = initPlaytestLogTool;
   services.playtestLogEnd = endPlaytestLogTool;
   services.initShapeViewer = initShapeViewerTool;
   services.bindMoveVariables = bindMoveVariables;
   services.createGlobalActionMap = createGlobalActionMap;
   services.createMaterialPropertyMap = createMaterialPropertyMap;
   services.createScene = createScene;
   services.destroyScene = destroyScene;
   services.createLightManagerTable = createLightManagerTable;
   services.createPathManager = createPathManager;
   services.createParticleTable = createParticlePool;
   services.destroyParticleTable = destroyParticlePool;
   services.destroyPathManager = destroyPathManager;
   services.destroyLightManagerTable = destroyLightManagerTable;
   services.createFlashCache = createFlashCache;
   return services;
}

// Filled by calling a function, so a static initialiser in another file can't rely on the table
// being ready, unlike the constant-initialised hooks above.
StartupServices gStartupServices = makeDefaults();
} // namespace

StartupServices& startupServices() { return gStartupServices; }

// Restores the function pointers alone: objects already created stay alive, and gDeveloperTools
// and gFlashCacheBuilder keep their values.
void resetStartupServices() { gStartupServices = makeDefaults(); }

// Needs all six objects, the detail manager included, so a scene that is partly built or partly
// destroyed counts as absent.
bool defaultSceneExists()
{
   return gClientSceneGraph && gServerSceneGraph && gClientSceneRoot && gServerSceneRoot && theDecalManager && gDetailManager;
}

bool defaultRenderingTablesExist() { return gScene.lightTable && gPathManager && ParticlePool::exists(); }

