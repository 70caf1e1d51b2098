// The game folder: the application object and its frame, the objects the
// simulation ticks, and the connection between the server side and the
// client side. It sits above every other engine folder but the game's own
// GUI and editors (engine/CMakeLists.txt gives the folder order).
//
// Concepts:
// - DemoGame (game/demoGame.h): the program's application object. Its event
//   handlers are the main loop's work; its time-event handler is the frame.
//   DemoGame::main (game/gameMain.h) starts the libraries and the game, runs
//   the main loop and shuts down.
// - The services tables (game/gameServices.h for the frame and the events,
//   game/startupServices.h for start-up and shutdown): plain function
//   pointers through which the game reaches the subsystems below it, each
//   filled by the subsystem's install function (installNetworkServices,
//   installProcessListServices, installCanvasServices, ...). An empty entry
//   does nothing, so tests run the frame with whatever they fill.
// - GameBase and GameBaseData (game/gameBase.h): an object the simulation
//   ticks, bound to its data block (the shared, script-defined description
//   of its kind, sent to the client before the objects that use it).
// - The process lists (game/processList.h): the server's objects and the
//   client's ghosts, each ticked every 32 ms; the client list runs ahead
//   and interpolates between ticks for drawing.
// - ShapeBase (game/shapeBase.h): the GameBase of characters and props,
//   the kind of object a connection controls and sees the world from. Its
//   data block is ShapeBaseData (game/shapeBaseData.h); its role-playing
//   statistics (hit points, level, experience, buffs, protections, damage
//   rules) are ShapeBaseStats (game/shapeBaseStats.h). Its four image slots
//   (game/shapeBaseImage.h) each carry a mounted image: a ShapeBaseImageData
//   (a weapon or held prop with its own shape and a state machine of up to
//   31 states the server drives and its clients follow by a fire count),
//   with transforms, emitters, casings, bullet hits, billboards and a
//   light (shapeBaseImage*.cpp). The rest of the class is split by
//   concept: shapeBaseNet.cpp (the ghost update), shapeBaseMount.cpp
//   (mounts), shapeBaseRender.cpp (drawing, cloak, fade, flash),
//   shapeBaseCollision.cpp (the collision queue), shapeBaseEffects.cpp
//   (explode and effects). GuiSceneViewCtrl (gui/game/guiSceneViewCtrl.h)
//   shows the local connection's world from its control object's eye.
// - GuiFlash (gui/game/guiFlash.h): the control that plays a Flash movie
//   through the player of engine/swf; its host (gui/game/flashHost.h)
//   binds the player to the engine: files, commands, the render handler
//   (flashRenderHandler.h) on the GL layer, the sound handler
//   (flashSoundHandler.h) on the audio layer's channels, the clock; the
//   movie cache file beside each movie (flashCache.h). "-createCache"
//   reaches GuiFlash's cache builder through gFlashCacheBuilder
//   (game/startupServices.h).
// - The battle HUD and the game's animated controls (gui/game, one file
//   pair a control): GuiInitiativeButtonCtrl follows one timer of an
//   InitiativeTimerBank, slides into place as it runs down and switches its
//   companion controls (GuiCompanionControls, references that clear
//   themselves) on while full; GuiHealthBar draws a Player's hit points on a
//   slanted meter with status icons and a blocking pulse; GuiTeamUpButtonCtrl
//   watches up to four banks' team-up timers; GuiTimerCtrl counts down its
//   companions' alpha. On the frame clock: GuiSlideInCtrl slides in from an
//   edge ("onDoneSlide"), GuiDriftCtrl drifts, GuiUnveilChildCtrl unveils and
//   wipes, GuiSplatCtrl splats, GuiScalingCtrl scales by ticks; the scaling
//   and pulsing buttons (GuiScalingBitmapButtonCtrl,
//   GuiPulsingScalingBitmapButtonCtrl) and GuiPulsingCtrl breathe. The timed
//   fade bitmaps (gui/game/guiTimedFadeBitmap.h: GuiFadeinAlphaBitmapCtrl,
//   GuiFadeinBitmapCtrl, GuiFadeoutBitmapCtrl) run on the canvas's real
//   clock. Bitmaps: GuiStateBitmapCtrl (numbered state images),
//   GuiAnimatedBitmapCtrl (sheets and numbered files, at most 32 frames),
//   GuiCircleBitmapCtrl (a pie slice of an image, swept by its alpha),
//   GuiAviBitmapCtrl (done at once). Layout: GuiLetterboxCtrl keeps an
//   aspect, GuiMovementZoneCtrl drifts its children, GuiProgressCtrl fills a
//   bar behind its text. BossHealth (game/bossHealth.h) lets a boss's shown
//   health follow the set one and pushes both into two controls' alpha.
// - The cameras (each a ShapeBase with its data block; what they share is
//   CameraShape, game/cameraShape.h): Camera (game/camera.h), the scripted
//   camera that stands still or rides a Path ("levelIntroCam" of the level
//   introductions); FollowCamera (game/followCamera.h), the gameplay camera
//   kept in the connection's field "Camera"; PathCamera
//   (game/pathCamera.h) on a CameraSpline of 20 knots
//   (game/cameraSpline.h); FlyCamera (game/flyCamera.h), free or orbiting,
//   driven by moves; PlanarCamera (game/planarCamera.h) on a plane. Over
//   the local connection a camera's ghost drives its server object each
//   frame. Camera effects (game/cameraFX.h): the one CameraFXManager
//   combines the active shakes into a transform the 3D views apply.
// - Player (game/player.h): a character of either party, a non-player
//   character or a pedestrian, on its data block PlayerData
//   (game/playerData.h, with the action table its states play). It walks
//   to destinations on an upright physics capsule and animates through one
//   named state at a time; the server object decides, its client object
//   plays the actions and reads its server object directly. Split by
//   concept: player.cpp (life, pairing, ticks), playerAnimation.cpp,
//   playerMove.cpp, playerPhysics.cpp, playerNet.cpp, playerWeapon.cpp (its
//   WeaponData, game/combat/weaponData.h, whose props it mounts in image
//   slots 0 and 1, and the combat items it throws), playerScript.cpp.
//   Its combat state (playerCombat.cpp): roles, opponent, the pick of the
//   next attack, blocking, stun, hit counter, weapon bonus, selection
//   rings, the return marker's protections and the level-up from the level
//   rows. Each character embeds a CrapItemSet (its look) and owns a
//   PlayerAttackWalk (see the adventure layer below). Its presentation:
//   playerTriggers.cpp (the player character's walk into taunts and
//   encounters, the speech bubble, and the animation-trigger handler whose
//   lines run in one order each frame), playerEffects.cpp (8 spray and 8
//   dust emitter slots, hit effects and blood decals, footfalls by ground
//   surface, the sound markers the animations show, sleep, stun, shake,
//   trails, props), playerRender.cpp (the ring on the ground, node
//   billboards and the toon outline that marks selection) and
//   playerEffectsScript.cpp.
// - The follow AI (game/aiNavigator.h): every tick a character's navigator
//   gives it its next destination. AILeaderNavigator leads the player
//   character to the goal of the last mouse action (AIMouseUp/MouseDown
//   behaviours) and past obstacles; AIFollowNavigator keeps a comrade at a
//   jittered place near the player character (AIAngleFollowBehaviour),
//   detouring by rays (the avoidance behaviours).
// - The mission's world objects: TSStatic (game/tsStatic.h), the static
//   scenery whose collision is the physics meshes of its shape's
//   "collision-" details; StaticShape and ScopeAlwaysShape with their data
//   blocks (game/staticShape.h), placed shapes of the shape base;
//   MissionArea (game/missionArea.h), the one playable rectangle; the
//   markers (game/missionMarker.h): BaseMarker, NPCSpawnMarker (spawnNPC
//   through the script's "onSpawnNPC"), MissionMarker, WayPoint,
//   SpawnSphere; Trigger and TriggerData (game/trigger.h), the volume that
//   characters touching it enter and whose data block hears
//   "onEnterTrigger" / "onLeaveTrigger"; PhysicalZone
//   (game/physicalZone.h); both shaped by a polyhedron
//   (game/triggerPolyhedron.h); FMODEmitter (game/fmodEmitter.h), the
//   sound event a trigger's group starts for the player character.
// - Things that fly and tumble: RigidBody (game/rigidBody.h), the engine's
//   own impulse solver; RigidShape and RigidShapeData (game/rigidShape.h),
//   a shape moving as one rigid body against the convex hulls of the
//   shapes near it, ghosted with client prediction, warping and a lagging
//   camera (rigidShapeNet.cpp); Projectile and ProjectileData
//   (game/projectile.h), a bolt ticking one container ray a tick, which
//   bounces or explodes and is deleted by an ObjectDeleteEvent. A shape's
//   hulls answer the convex and ray queries from the meshes of its
//   "collision-" details (collision/hullMesh.h). Objects in "LightSet" add
//   their dynamic lights each frame (SceneObject::addDynamicLights); the
//   client scene graph hands them to its light manager.
// - The adventure layer. GameState (game/gameState.h): the progress table,
//   one ghosted object whose keys (the table of game/gameStateKeys.h) are
//   script fields in 18 groups; GameState::get() is the engine's way in, a
//   save game is the object written out (gameStateSave.cpp checks one before
//   Load Game runs it). CrapItemSet (game/crapItemSet.h, colours in
//   game/colorHSV.h): a character's appearance items found in its shape's
//   mesh names, shown, tinted, snapshotted across body types and ghosted;
//   CrapPlayerData is its characters' block (game/playerData.h).
//   ContextDatablock and ContextList (game/contextList.h): what the player
//   can do with an object; ContextZone (game/contextZone.h): a region that
//   carries contexts. Encounter, DialogManager and DebugView
//   (game/encounter.h). The attack approach moves (game/playerAttackMove.h):
//   PlayerAttackMove, PlayerAttackWalk, PlayerAttackSlide. Item, ItemData
//   and AdventureItemData (game/item.h): things to pick up, on physics
//   rays. GuiPlayerView and GuiNoMouseCtrl (game/guiPlayerView.h). The
//   character builder's preview, GuiCrapTSCtrl, is in gui/game.
// - The battles (engine/game/combat, its map game/combat/combat.h):
//   CombatDirector (the one director, CombatDirector::current, and its
//   queue of CombatQueueItems), InitiativeTimerBank (one per combatant, in
//   "InitiativeTimerGroup"), Party (at most 12 characters), LevelStats (the
//   rows of "LevelStatObjects"), Inventory with its InventoryProxy kinds and
//   InventoryIterator, CombatItem and CombatItemData (the thrown items),
//   WeaponData and CombatButtonData, the Attack family with its gathering
//   and damage, CombatStatePropInstance (destructible cover),
//   AttackDebugRenderer, and the behaviour objects: BehaviourBase, the
//   AIBehaviourModifier with its attack-probability table, the
//   CombatChoreographer with its CombatMovers (the fighters brought to
//   their markers) and the Pathfinder (characters led along a Path).
// - The game's particles (client-side effects): NewParticleDataBlock and
//   NewParticle (game/particle.h), a kind of particle with its five-key
//   curves and pool, and the wind every particle reads; the kinds
//   SpriteParticleDataBlock / SpriteParticle (game/particleSprite.h,
//   textured quads drawn in one shared pass) and TSShapeParticleDataBlock /
//   TSShapeParticle (game/particleShape.h, shapes). NewParticleEmitter and
//   its block NewParticleEmitterDataBlock (game/particleEmitter.h): the
//   object that releases, ages, bounds and draws the particles of one
//   effect and dies out by itself once released (releaseToCleanup, the
//   group "ParticleCleanup"); PlanarParticleEmitter(DataBlock)
//   (game/particlePlanarEmitter.h) releases from a rectangle or disc.
//   NewParticleEmitterNode(Data) (game/particleEmitterNode.h): the ghosted
//   mission object that runs an emitter on its client. ParticleForce
//   (game/particleForce.h): the characters' push on sprites, and the list
//   of objects whose forces act.
// - The engine's particles (the older system, its files prefixed
//   engineParticle): ParticleData, the Particle record and the ParticlePool
//   made at start-up (game/engineParticle.h); ParticleEmitterData,
//   FEParticleEmitterData (the GUI's) and ParticleEmitter, the client-side
//   GameBase that releases, moves and draws them and deletes itself once
//   let go and empty (game/engineParticleEmitter.h, its drawing in
//   engineParticleRender.cpp); ParticleEmitterNode(Data)
//   (game/engineParticleEmitterNode.h), the ghosted mission object that
//   streams them on its client. GuiParticleEffect
//   (gui/game/guiParticleEffect.h) runs one in screen space inside a
//   control. convertParticleSystems (game/particleConversion.cpp) writes
//   their emitter blocks as the game's own particle blocks.
// - The world effects (what they share: game/effectSupport.h). Explosion
//   and ExplosionData (game/explosion.h): the client-side blast a hit or a
//   destroyed shape drops into the world (its "ambient" shape, burst and
//   emitters, debris, sub-explosions, light, camera shake), and the script
//   function calcExplosionCoverage; Debris and DebrisData (game/debris.h):
//   the pieces it throws, flying, spinning, stopping at what a physics ray
//   hits, trailing the game's particles. Both live in the client's scene
//   and the group of the client's connection to the server, and delete
//   themselves. The ghosted ones: Splash and SplashData (game/splash.h),
//   rings thrown up from a point with emitters and an explosion on the
//   client; Precipitation and PrecipitationData (game/precipitation.h),
//   drops in a box that follows the camera; FireballAtmosphere and its block
//   (game/fireballAtmosphere.h), debris raining from the sky near the
//   viewer. An explosion's light joins the client scene graph's
//   LightManager (sceneGraph/lightManager.h) as the mounted images' lights
//   do: each frame the scene graph has the members of "LightSet" register
//   theirs (SceneObject::registerLights), and it leaves with its explosion.
// - The scripted lights (what they share: game/lightKeys.h, the key-letter
//   channels). Light and StormLight (game/light.h): a ghost's light record
//   in the client scene graph's LightManager, written by its setters; a
//   storm light flashes a random pattern its server prepares. ParticleLight
//   (game/lightParticle.h): a point light coloured by its own emitter's
//   particles and a flickering noise. fxLight and fxLightData
//   (game/fxLight.h): a light of "LightSet" animated by key letters, with a
//   lens flare a ray from the camera fades; fxSunLight (game/fxSunLight.h):
//   the sun's two flares at the visible distance.
// - The lighting add-on's objects (its models and light selection are
//   sceneGraph/sgLightingModel.h and sceneGraph/sceneLighting.h):
//   sgLightObject and sgUniversalStaticLight (game/sgLightObject.h), fxLights
//   whose animated state becomes a LightInfo each frame, filtered by the
//   sgMissionLightingFilter of their zone (game/sgMissionLightingFilter.h);
//   volumeLight (game/volumeLight.h), a light object that draws a shaft of
//   light; sgDecalProjector (game/sgDecalProjector.h), a decal where its +z
//   axis meets the ground. installLightingServices (game start) fills the
//   particles', shadows' and sky's hooks. The sky (terrain/sky.h) carries
//   the mission's fog, visible distance and wind.
// - Lightning (game/lightning.h): a storm whose server strikes random
//   points (a damageable object under one hears "applyDamage" through its
//   block) and tells each client by a LightningStrikeEvent; the client draws
//   the bolts of game/lightningBolt.h. WeatherLightning
//   (game/weatherLightning.h): the visual storm's camera-facing bolts.
// - Billboards (game/billboard.h): BillboardedQuad, the glowing
//   camera-facing quad that fades near the camera; AnimatedBillboardedQuad
//   plays a sprite sheet on it; BillboardedObject draws a shape.
//   fxRenderObject (game/fxRenderObject.h): a spinning textured square.
// - State props (game/stateProp.h, game/statePropEvent.h,
//   game/statePropInstance.h): StateProp, the script-written description of
//   a data-driven prop (shape, up to 16 StatePropState states, up to 16
//   timed StatePropEvent events, contexts, physics), and StatePropInstance,
//   the ghosted scene object that plays one, advanced each frame as an
//   ITickable on both sides: the server decides its states and sends their
//   names, the client follows. Events sound, emit particles, drive a
//   ParticleLight (game/lightParticle.h, made on the client) and shake the camera on the client;
//   they launch attacks and call script methods on the server. The server
//   object owns the physics (a shape mesh, a rigid body whose pose drives
//   both sides, or a box) and answers impacts. StatePropParticle
//   (game/particleStateProp.h) spawns a prop from each particle.
// - Decals (game/decalManager.h): DecalData, the data block of a flat
//   textured mark, and DecalManager, the client scene object that owns,
//   ages and draws every placed decal. theDecalManager is made with the
//   scene at start-up, filed in the client container and scene graph; the
//   game's effects place decals in it with addDecalProjected, a walking
//   character's steps with placeFootprint, scripts with addDecal.
// - Projected shadows (game/shadow.h, game/shadowManager.h): a Shadow is
//   the shadow one shape casts for one light, laid on the receivers under
//   it through a DepthSortList (collision/depthSortList.h); every ShapeBase
//   carries a ShadowManager, its table of shadows by light, purged by the
//   frame (gameServices' purgeShadowCache). ShapeBase::renderShadow is their
//   only entry and no render path calls it: the visible shadows are the
//   planar ones. The lighting add-on's light lists, sun and attenuation
//   reach them through shadowLighting().
// - GameConnection (game/gameConnection.h): the game's connection. It
//   binds a client to the object it controls and to its camera, carries the
//   player's moves (game/moveManager.h) in every packet, sends data blocks,
//   and records and plays demos. Remote commands (game/remoteCommand.h) run
//   script functions on the other side.
// - The frame hooks (game/gameFunctions.h): gameServerProcess and
//   gameClientProcess, the frame's two halves over gameServices(); the 3D
//   view's hooks: the zooming field of view (gameUpdateCameraFov, setFov),
//   the camera query (gameBuildCameraQuery: the control camera times the
//   camera effects), the world render and the screen filters (damage flash,
//   white-out, black-out, invincibility); screenshots (gameScreenShot.cpp);
//   gameInit and gameShutdown. GuiSceneViewCtrl draws through them.
// - CollisionTest (game/collisionTest.h): the developer's view of what the
//   collision queries answer for a test box ("Collision::" switches), drawn
//   after the scene.
// - AIConnection (game/aiConnection.h): a game connection without a peer
//   whose one move scripts set; the process list applies it every tick.
// - BanList (game/banList.h): the clients that may not join, until when;
//   exported as a script that rebuilds it.
// - The developer tools (engine/gui/editor, above this folder): the game
//   reaches the shape viewer (ShowTSShape) and the playtest and file-access
//   logs only through gDeveloperTools (game/startupServices.h), which the
//   tools fill from their static initialisers: initGame starts the viewer,
//   gameInit the logs and the viewer's frame (gameServices'
//   advanceShapeViewer), gameShutdown ends the playtest log.
// - The test driver (game/testDriver.h) runs "-testScripts <folder>" and
//   pins every test run down (the test scripts, a journal recorded or played
//   back), so a journal replays its frames; game/testFrames.cpp saves frames
//   and prints the CRCs of the frames a test names.
//
// Rules:
// - Main thread only.
// - The world lives on the server side: objects are created there and
//   ghosted to the client side, which draws them. Every unpackUpdate and
//   unpackData is a reader of outside input (net/net.h says how a packet is
//   refused) and a fuzz target.
// - A class of the game layer lives in a file pair named after it
//   (shapeBase.h / shapeBase.cpp), its data block beside it; a file past
//   about 900 lines is split along its concepts into files that share the
//   class's name as their prefix (gameConnection.cpp,
//   gameConnectionMoves.cpp, gameConnectionEvents.cpp,
//   gameConnectionDemo.cpp).
// - Lower folders never include this one; they reach the game through
//   declarations of their own that the game fills (the services tables,
//   SceneObject's and the canvas's hooks).
//
// Where the game layer goes:
// - engine/game: the object bases and the world's objects, one family per
//   prefix: shapeBase* (the shape base, its data, images and mounts),
//   player* and ai* (characters, the navigators and the followers'
//   behaviours), camera* and *Camera (the cameras, the camera spline and
//   camera effects), stateProp* (state props), the world objects named after their class
//   (trigger, physicalZone, projectile, staticShape, rigidShape*, tsStatic,
//   missionArea, missionMarker), gameState* and adventure* (the game-state
//   key table, items, context zones, dialogue), and the effects: particle*,
//   explosion, debris, precipitation, splash, lightning*, light* for the
//   scripted lights, decalManager, and shadow / shadowManager for the
//   projected shadows.
// - engine/game/combat: the battle rules: combat* (director, queue,
//   choreographer, movers, items, cover props), attack* (the attack family
//   and its target gathering), initiative* (timer banks), party and
//   levelStats, weapon*, inventory*, behaviour* and aiBehaviour* (the
//   behaviour objects and modifiers) and pathfinder.
// - engine/gui/game: the game's screens: the main game view (gameTSCtrl),
//   the HUD and menu controls (gui...Ctrl, one file pair a control),
//   presentation* (the presentation manager) and flash* / guiFlash* (the
//   Flash movie host).
// - engine/gui/editor: the GUI editor, the inspector and the developer
//   tools.
//
// One frame, from the main loop to GL (folder of each step):
// 1. game (gameMain): runMainLoopPass reads the journal, the sockets
//    (NetProcess, net), the window and devices (PlatformProcess, which
//    posts input events) and the clock (TimeManagerProcess, the platform
//    layer, which posts a time event); then GameInterface::processEvents
//    (platform) hands each queued event to its DemoGame handler.
// 2. game: DemoGame::processTimeEvent is the frame. Through gameServices()
//    it steps the toon ramps (sceneGraph); gameServerProcess steps physics
//    (collision) and the server's process list (game); then the server's
//    connections (net) and the simulation clock and its events (sim);
//    gameClientProcess runs the tickables (core), the client's process
//    list, the lag check and audio; then the client's connection, the
//    canvas, then the network time-outs (the whole order: game/demoGame.h).
// 3. gui: renderCanvasFrame (installCanvasServices, game/gameServices.cpp)
//    calls GuiCanvas::renderFrame, which swaps the buffers
//    (Video::swapBuffers: platform, platformX86UNIX), lays out the controls
//    and draws each top-level control with GuiControl::onRender and its
//    children's; plain controls draw through GSurface (dgl).
// 4. gui, then gui/game: a 3D view's GuiTSCtrl::onRender sets up the
//    viewport and the matrices (GLState, dgl) from its camera query
//    (gameBuildCameraQuery) and calls renderWorld, which the game's view
//    answers with gameRenderWorld (the client scene graph's
//    SceneGraph::renderScene, sceneGraph) and gameRenderFilters.
// 5. sceneGraph: renderScene builds a SceneState from the camera, traverses
//    the zones (each object's prepRenderImage queues render images), queues
//    the shadows and draws the sorted images, each through its object's
//    SceneObject::renderObject (sim; a ShapeBase draws its shape; the decal
//    manager, after the opaque images, its decals).
// 6. ts: TSShapeInstance::render draws the instance's meshes at their
//    detail; TSMesh::render sets each primitive's material and runs the
//    shader's passes (ShaderManager::setCurrentShader, sceneGraph: the toon
//    and shadow shaders) around GL::DrawElements.
// 7. dgl: GL::Name(...) calls through the dispatch table (dgl/glDispatch.h)
//    into the GL driver.
#pragma once

#include "game/aiConnection.h"
#include "game/banList.h"
#include "game/billboard.h"
#include "game/bossHealth.h"
#include "game/camera.h"
#include "game/combat/combat.h"
#include "game/cameraFX.h"
#include "game/cameraSpline.h"
#include "game/collisionTest.h"
#include "game/decalManager.h"
#include "game/debris.h"
#include "game/demoGame.h"
#include "game/engineParticleEmitter.h"
#include "game/engineParticleEmitterNode.h"
#include "game/explosion.h"
#include "game/fireballAtmosphere.h"
#include "game/flyCamera.h"
#include "game/fmodEmitter.h"
#include "game/fxLight.h"
#include "game/fxRenderObject.h"
#include "game/fxSunLight.h"
#include "game/followCamera.h"
#include "game/gameBase.h"
#include "game/gameConnection.h"
#include "game/gameFunctions.h"
#include "game/gameServices.h"
#include "game/gameState.h"
#include "game/light.h"
#include "game/lightParticle.h"
#include "game/lightning.h"
#include "game/missionArea.h"
#include "game/missionMarker.h"
#include "game/particleEmitter.h"
#include "game/particleEmitterNode.h"
#include "game/particlePlanarEmitter.h"
#include "game/particleShape.h"
#include "game/particleStateProp.h"
#include "game/particleSprite.h"
#include "game/pathCamera.h"
#include "game/physicalZone.h"
#include "game/planarCamera.h"
#include "game/precipitation.h"
#include "game/processList.h"
#include "game/player.h"
#include "game/playerData.h"
#include "game/projectile.h"
#include "game/rigidBody.h"
#include "game/rigidShape.h"
#include "game/shadow.h"
#include "game/shadowManager.h"
#include "game/shapeBase.h"
#include "game/shapeBaseImage.h"
#include "game/splash.h"
#include "game/stateProp.h"
#include "game/statePropEvent.h"
#include "game/statePropInstance.h"
#include "game/staticShape.h"
#include "game/trigger.h"
#include "game/tsStatic.h"
#include "game/weatherLightning.h"
