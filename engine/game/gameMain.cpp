/*
 * Takes the program from process start to exit status. DemoGame::main brings up the libraries,
 * then either writes movie caches and leaves, or publishes the arguments to script, sets up the
 * game, runs the main script and repeats the loop pass until the application object stops running.
 * Game shutdown comes before library shutdown, since scripts, simulation objects and the scene
 * still need the libraries. Much of the work goes through the startupServices() table, and the
 * loop and the script journal share the global Game object.
 */
#include "game/gameMain.h"

#include "console/codeBlock.h"
#include "console/console.h"
#include "console/consoleTypes.h"
#include "console/scriptLoader.h"
#include "core/archiveMgr.h"
#include "core/fileStream.h"
#include "core/frameAllocator.h"
#include "core/resManager.h"
#include "core/stringTable.h"
#include "game/demoGame.h"
#include "game/startupServices.h"
#include "game/testDriver.h"
#include "net/net.h"
#include "net/netStringTable.h"
#include "platform/achievements.h"
#include "platform/platform.h"
#include "platform/platformAlerts.h"
#include "platform/platformAssert.h"
#include "platform/platformFile.h"
#include "platform/platformProcess.h"
#include "platform/platformRedBook.h"
#include "platform/processor.h"
#include "sim/simBase.h"

namespace
{
bool gEditingMission = false;
const char* gMasterServerAddress = "";

/// The object-type constants, in registration order.
struct TypeMask
{
   const char* name;
   S32 value;
};
// Each value is a single, distinct bit, so script can combine them: player or vehicle is 0x4000 |
// 0x10000 = 0x14000. A new entry needs a bit of its own.
const TypeMask TypeMasks[] = {
   {"$TypeMasks::StaticObjectType", 0x1},
   {"$TypeMasks::EnvironmentObjectType", 0x2},
   {"$TypeMasks::TerrainObjectType", 0x4},
   {"$TypeMasks::InteriorObjectType", 0x8},
   {"$TypeMasks::WaterObjectType", 0x10},
   {"$TypeMasks::TriggerObjectType", 0x20},
   {"$TypeMasks::MarkerObjectType", 0x40},
   {"$TypeMasks::GameBaseObjectType", 0x400},
   {"$TypeMasks::ShapeBaseObjectType", 0x800},
   {"$TypeMasks::CameraObjectType", 0x1000},
   {"$TypeMasks::StaticShapeObjectType", 0x2000},
   {"$TypeMasks::PlayerObjectType", 0x4000},
   {"$TypeMasks::ItemObjectType", 0x8000},
   {"$TypeMasks::VehicleObjectType", 0x10000},
   {"$TypeMasks::VehicleBlockerObjectType", 0x20000},
   {"$TypeMasks::ProjectileObjectType", 0x40000},
   {"$TypeMasks::ExplosionObjectType", 0x80000},
   {"$TypeMasks::CorpseObjectType", 0x100000},
   {"$TypeMasks::DebrisObjectType", 0x400000},
   {"$TypeMasks::PhysicalZoneObjectType", 0x800000},
   {"$TypeMasks::StaticTSObjectType", 0x1000000},
   {"$TypeMasks::StaticRenderedObjectType", 0x4000000},
   {"$TypeMasks::DamagableItemObjectType", 0x8000000},
   {"$TypeMasks::InteriorMapObjectType", 0x100},
};

/// Journalled execs (exec's third argument) keep their sources in the
/// application object's journal.
void installScriptJournal()
{
   // The hooks look up Game at each call instead of capturing it, so without an application object
   // they report no journal and write nothing. shutdownLibraries resets them.
   Con::ScriptJournalHooks& hooks = Con::scriptJournalHooks();
   hooks.isRecording = [] { return Game && Game->isJournalWriting(); };
   hooks.isPlaying = [] { return Game && Game->isJournalReading(); };
   hooks.getStream = []() -> Stream* { return &GameInterface::getJournalStream(); };
   hooks.writeValue = [](U32 value) {
      if (Game)
         Game->journalWrite(value);
   };
   hooks.readValue = [](U32* value) { return Game && Game->journalRead(value); };
   hooks.writeBytes = [](U32 count, const void* bytes) { return Game && Game->journalWriteBytes(count, bytes); };
   hooks.readBytes = [](U32 count, void* bytes) { return Game && Game->journalReadBytes(count, bytes); };
}

/// Writes one cache file through the movie host (see runFlashCacheMode).
void createCacheFor(const char* movieFolder, const char* cacheFolder, const char* name)
{
   if (!movieFolder)
   {
      startupServices().createFlashCache(name, cacheFolder);
      return;
   }
   // Room for the slash and the terminator, with two bytes to spare: "swf" and "a.swf" get 12
   // bytes for a path that needs 10.
   const U32 size = dStrlen(movieFolder) + dStrlen(name) + 4;
   char* path = static_cast<char*>(dMalloc(size));
   dSprintf(path, size, "%s/%s", movieFolder, name);
   startupServices().createFlashCache(path, cacheFolder);
   dFree(path);
}
} // namespace

// ---- libraries --------------------------------------------------------------------

bool initLibraries()
{
   // The network comes first, so a failure here returns before any other library exists and
   // nothing has to be undone.
   if (!NetInit())
   {
      Platform::showAlert("Network Error", "Unable to initialize the network... aborting.");
      return false;
   }
   PlatformAssert::create();
   FrameAllocator::init(FrameAllocatorSize);
   StringTable::create();
   startupServices().createTextureManager();
   startupServices().registerResourceTypes(ResourceMgr::GetShared());
   Con::init();
   NetStringTable::create();
   Processor::init();
   MathInit();
   installRandomSeedJournal();
   installScriptJournal();
   PlatformInit();
   startupServices().initShapeStatics();
   return Achievements::init();
}

void shutdownLibraries()
{
   // Resources go first, while the texture manager, console and string table are still up; the
   // emptied manager itself is released further down.
   if (ResourceMgr* manager = ResourceMgr::GetShared())
      manager->Clear();
   Achievements::shutdown();
   RedBook::destroy();
   startupServices().destroyShapeStatics();
   startupServices().textureManagerShutdownHook();
   Platform::shutdown();
   NetStringTable::destroy();
   Con::shutdown();
   ResourceMgr::ReleaseShared();
   ArchiveMgr::ReleaseShared();
   startupServices().shutdownTextureManager();
   // Destroyed only after the console, the network strings and the texture manager have shut down.
   StringTable::destroy();
   FrameAllocator::destroy();
   PlatformAssert::destroy();
   NetShutdown();
   removeRandomSeedJournal();
   Con::scriptJournalHooks() = Con::ScriptJournalHooks{};
}

// ---- the game ------------------------------------------------------------------------

void setGameArguments(S32 argc, const char** argv)
{
   Con::setIntVariable("Game::argc", argc);
   for (S32 i = 0; i < argc; i++)
   {
      // Large enough for any index: ten characters of prefix, at most ten digits and the
      // terminator.
      char name[32];
      dSprintf(name, sizeof(name), "Game::argv%d", i);
      Con::setVariable(name, argv[i]);
   }
}

void registerTypeMasks()
{
   for (const TypeMask& mask : TypeMasks)
      Con::setIntVariable(mask.name, mask.value);
}

// Variables are bound and the scene and managers created before the main script, which may use
// them all. That script is the only step whose failure is reported, so when this returns false
// everything before it has already been set up.
bool initGame(S32, const char**)
{
   StartupServices& services = startupServices();
   Con::setFloatVariable("Video::texResidentPercentage", -1.0f);
   Con::setIntVariable("Video::textureCacheMisses", -1);
   bindFrameVariables();
   Con::addVariable("editingMission", TypeBool, &gEditingMission);
   registerTypeMasks();
   services.bindAudioSettings();
   gMasterServerAddress = StringTable::EmptyString;
   Con::addVariable("MasterServerAddress", TypeString, &gMasterServerAddress);
   services.gameInit();
   services.initShapeViewer();
   services.bindMoveVariables();
   Sim::init();
   services.createGlobalActionMap();
   services.createMaterialPropertyMap();
   services.createScene();
   services.createLightManagerTable();
   services.createPathManager();
   services.createParticleTable();
   return runMainScript();
}

// Runs main.cs from source through "exec", whose returned value decides success, or else loads
// main.cs.dso from the working directory. On the compiled path an overlong path, a file that won't
// open or a failed read gives false.
bool runMainScript()
{
   if (gStartupFromScriptSource)
      return dAtob(Con::executef(2, "exec", "main.cs"));
   StringTableEntry scriptName = StringTable::insert("main.cs");
   char path[1024];
   const S32 length = dSprintf(path, sizeof(path), "%s/main.cs.dso", Platform::getCurrentDirectory());
   if (length < 0 || U32(length) >= sizeof(path))
   {
      // A cut path would name some other file.
      Con::errorf("runMainScript: the working directory's path is too long");
      return false;
   }
   FileStream stream;
   if (!stream.open(path, File::FileRead))
      return false;
   // Read first to move the stream past the version word, to where the code block starts.
   U32 version = 0;
   if (!stream.read(&version))
      return false;
   CodeBlock* block = new CodeBlock;
   if (!block->read(scriptName, stream))
   {
      delete block;
      return false;
   }
   Con::noteCompiledScriptRead("main.cs.dso");
   // The script's own result is not looked at: once the block has been read and run, start-up
   // counts as successful. Only a block that failed to read is deleted here.
   block->execute(0, scriptName, nullptr, 0, nullptr, false, nullptr, 0);
   stream.close();
   return true;
}

void runMainLoopPass()
{
   if (!Game)
      return;
   Game->journalProcess();
   NetProcess();
   PlatformProcess();
   TimeManagerProcess();
   // Runs last, so events the earlier steps have queued are handled in this pass rather than the
   // next.
   Game->processEvents();
}

// Also runs after a failed initGame. onExit goes first, while script can still reach the managers,
// simulation and scene; the simulation then shuts down before the scene is destroyed, and
// gameShutdown closes physics once the objects are gone.
void shutdownGame()
{
   StartupServices& services = startupServices();
   Con::executef(1, "onExit");
   services.destroyParticleTable();
   services.destroyPathManager();
   services.destroyLightManagerTable();
   Sim::shutdown();
   services.destroyScene();
   services.gameShutdown();
}

// ---- "-createCache" --------------------------------------------------------------------

void runFlashCacheMode(S32 argc, const char* const* argv)
{
   if (argc < 3)
   {
      dPrintf("Sorry, you need to specify the names of SWF files to create a cache for.\n");
      dPrintf("use: %s -createCache [-swfPath path] [-cshPath path] someSWF.swf ...\n\n", argv[0]);
      dFflushStdout();
      return;
   }
   const char* movieFolder = nullptr;
   const char* cacheFolder = nullptr;
   // Arguments are handled in order, so a folder applies only to the movies named after it: "a.swf
   // -swfPath m b.swf" caches a.swf as given and then m/b.swf. An unknown switch is skipped on its
   // own, and a word following it is taken as a movie.
   for (S32 i = 2; i < argc; i++)
   {
      const char* arg = argv[i];
      if (arg[0] != '-')
      {
         createCacheFor(movieFolder, cacheFolder, arg);
         continue;
      }
      // A folder switch without a value as the last argument is ignored.
      const bool hasValue = i + 1 < argc;
      if (dStrcasecmp(arg, "-swfPath") == 0 && hasValue)
         movieFolder = argv[++i];
      else if (dStrcasecmp(arg, "-cshPath") == 0 && hasValue)
         cacheFolder = argv[++i];
   }
}

// ---- the application object's main ---------------------------------------------------------

S32 DemoGame::main(S32 argc, const char** argv)
{
   // A test run has no one to click an alert away, from its start-up on.
   Platform::setAlertsUnattended(isUnattendedTestRun(argc, argv));
   if (!initLibraries())
      return StartupFailureStatus;
   if (isTestRun(argc, argv))
      prepareTestRun();
   // Cache mode needs the libraries but not the game, so it leaves before initGame and skips
   // shutdownGame.
   if (argc >= 2 && dStrcasecmp(argv[1], "-createCache") == 0)
   {
      runFlashCacheMode(argc, argv);
      shutdownLibraries();
      return 0;
   }

   // Must precede initGame, whose main script can read these variables.
   setGameArguments(argc, argv);
   S32 status = 0;
   if (initGame(argc, argv))
   {
      if (const char* testFolder = findTestScriptFolder(argc, argv))
      {
         // The scripts run to the end here; clearing the running flag then keeps the main loop
         // from starting, and their status becomes the exit status.
         setExitStatus(runTestScripts(testFolder).exitStatus());
         setRunning(false);
      }
      while (isRunning())
         runMainLoopPass();
      endTestRun();
      status = getExitStatus();
   }
   else
   {
      Platform::showAlert("Error", "Failed to initialize game, shutting down.");
      status = StartupFailureStatus;
   }
   shutdownGame();
   shutdownLibraries();
   return status;
}
