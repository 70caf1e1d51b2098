// The shape viewer: a content author loads a shape file into an empty scene,
// orbits a camera around it, plays and blends its sequences and tunes a
// simple light.
//
// Concepts:
// - ShowViewerState (one, for the whole program): the camera (two angles and
//   a position), the orbit (a centre, a distance and its floor, the zoom
//   input gathered between frames), the shape's spin, the light and the
//   background colour table, the current and the loaded shape. initViewer
//   sets it once at start-up; advanceViewer runs it every frame.
// - ShowTSShape: a shown shape, a client-only scene object with its
//   instance and threads (each thread playing or not, with a time scale).
//   showShapeLoad makes one 20 units in front of the camera, the loaded
//   shape; registering it makes it current and puts it in the set
//   "showSet", whose shapes advance every frame.
// - The panel: ordinary controls found by name each frame ("threadList",
//   "sequenceList", "threadPosition", the light sliders "ambGlobal", "ambR",
//   ...; PanelControl names them all), kept in step with the shape and the
//   light. Missing ones are skipped.
// - The show* console functions (showTSShapePanel.cpp) drive shapes,
//   threads and the camera from scripts; ShowTSCtrl (showTSCtrl.h) draws.
//
// Rules:
// - Main thread only.
// - A shape file's own script (its ".cs" beside the ".dts") runs only when
//   it is a plain relative path of the game's folders; names of 256
//   characters or more are refused. Sequence files are handed to a shape
//   constructor's fields, never composed into script.
#pragma once

#include <vector>

#include "math/color.h"
#include "math/mMatrix.h"
#include "math/mPoint.h"
#include "sim/sceneObject.h"
#include "sim/simBase.h"

class GuiControl;
class MaterialList;
class ShowTSShape;
class TSAnimThread;
class TSShapeInstance;

/// The shape viewer's state; see the header's concepts.
struct ShowViewerState
{
   static constexpr U32 BackgroundCount = 256;
   static constexpr S32 BackgroundSeed = 5150;

   Matrix4F camera;
   Point3F cameraPosition{10, 10, 10};
   /// Radians, about x and about z.
   F32 cameraPitch = 0;
   F32 cameraYaw = 0;
   Point3F orbitCentre{0, 0, 0};
   F32 orbitDistance = 10;
   F32 minOrbitDistance = 1;
   F32 zoomIn = 0;
   F32 zoomOut = 0;
   F32 turnLeftSpeed = 0;
   F32 turnRightSpeed = 0;
   /// The GL light's position vector (w 0: directional).
   Point4F lightDirection{0.57f, 0.57f, -0.57f, 0};
   ColorF ambient{0.3f, 0.3f, 0.3f, 0};
   ColorF diffuse{0.3f, 0.3f, 0.3f, 1};
   F32 ambientGroup = 0.3f;
   F32 diffuseGroup = 0.3f;
   /// The shown shapes' environment-map alpha; also picks the background.
   F32 emapAlpha = 0;
   ColorF background[BackgroundCount];
   bool renderSkeleton = false;
   F32 timeScale = 1;
   F32 newShapeDistance = 20;
   bool panelInitialised = false;
   SimObjectPtr<ShowTSShape> currentShape;
   SimObjectPtr<ShowTSShape> loadedShape;
   /// The environment map of the last shape made ("emap.bmp"), owned.
   MaterialList* envMap = nullptr;

   /// Rz(cameraYaw) x Rx(cameraPitch), no translation.
   Matrix4F cameraRotation() const;
   /// The camera's axes: column 1 forward, 0 right, 2 up.
   Point3F forward() const { return camera.getColumn3(1); }
   Point3F right() const { return camera.getColumn3(0); }
   Point3F up() const { return camera.getColumn3(2); }
   /// The background entry of emapAlpha (trunc(emapAlpha x 256), kept inside the table).
   const ColorF& backgroundColor() const;
};

class ShowTSShape : public SceneObject
{
   typedef SceneObject Parent;

public:
   static constexpr U32 MaxFileNameLength = 255;
   /// Sequence files one showSequenceLoad imports at most.
   static constexpr U32 MaxSequenceFiles = 14;

   /// Loads the shape (and runs its script, see the rules); no instance when it does not load.
   explicit ShowTSShape(const char* fileName);
   ~ShowTSShape() override;

   // ---- the viewer (showTSShapeViewer.cpp) ----
   static ShowViewerState& viewer();
   /// The background table from R250 seed 5150 and the camera at (10, 10, 10) along +y.
   static void initViewer();
   /// One frame: the shapes' threads, the panel, the light sliders, the camera.
   static void advanceViewer(U32 elapsedMs);
   /// The camera's motion for dt (see advanceViewer); the zoom input is not cleared.
   static void updateOrbitCamera(F32 dt);
   /// The light sliders and the state exchanged; true when a group slider
   /// changed (the frame's update ends there).
   static bool exchangeLightSliders();

   // ---- the shapes ----
   /// What showShapeLoad does: replaces the loaded shape; the new one or none.
   static ShowTSShape* load(const char* fileName);
   /// Every shape in "showSet" advances its threads by elapsedMs.
   static void advanceThreads(U32 elapsedMs);
   /// This shape's playing threads by seconds x its time scales, root motion, the detail's pose.
   void advanceOwnThreads(F32 seconds);
   /// transform = transform x m; the centre follows.
   void applyRootMotion(const Matrix4F& m);
   /// A thread on the first sequence, playing at scale 1 (none without sequences).
   void addThread();
   /// Thread index out of the instance and the lists (nothing outside them).
   void deleteThread(S32 index);
   /// Imports sequence files (space-separated, at most MaxSequenceFiles) through a shape constructor.
   void importSequences(const char* fileNames);

   // ---- the panel (showTSShapePanel.cpp) ----
   /// The thread and sequence lists and the time-scale text follow the current shape.
   static void updateThreadControl();
   /// The thread position slider, frame number and transition signal follow the selected thread.
   static void updateThreadPanel();
   /// The detail slider's range, ticks and value from the current shape.
   static void setDetailSlider();

   // ---- the scene ----
   bool onAdd() override;
   void onRemove() override;
   bool prepRenderImage(SceneState* state, U32 stateKey, U32 zone, bool flag) override;
   void renderObject(SceneState* state, SceneRenderImage* image) override;
   /// The light, the environment map, the detail, the info texts, then the instance (or its skeleton).
   void renderShape();

   TSShapeInstance* getInstance() const { return mInstance; }
   const char* getFileName() const { return mFileName; }
   const Point3F& getCentre() const { return mCentre; }
   /// The middle of the shape's bounds, in shape space.
   const Point3F& getShapeCentre() const { return mShapeCentre; }
   F32 getRadius() const;
   U32 getThreadCount() const { return U32(mThreads.size()); }
   TSAnimThread* getThread(S32 index) const;
   bool isPlaying(S32 index) const { return mPlaying[size_t(index)]; }
   void setPlaying(S32 index, bool playing) { mPlaying[size_t(index)] = playing; }
   F32 getTimeScale(S32 index) const { return mTimeScales[size_t(index)]; }
   void setTimeScale(S32 index, F32 scale) { mTimeScales[size_t(index)] = scale; }
   bool isThreadIndex(S32 index) const { return index >= 0 && index < S32(mThreads.size()); }
   F32 mShapeTimeScale = 1;
   bool mRoot = false;
   bool mStick = true;

private:
   /// The transform, with the centre following (SceneObject::setTransform).
   void place(const Matrix4F& transform);

   TSShapeInstance* mInstance = nullptr;
   char mFileName[MaxFileNameLength + 1] = "";
   std::vector<TSAnimThread*> mThreads;
   std::vector<bool> mPlaying;
   std::vector<F32> mTimeScales;
   Point3F mCentre{0, 0, 0};
   Point3F mShapeCentre{0, 0, 0};
};

/// The panel controls by object name, found each time they are used.
namespace ShowPanel
{
/// The control of that name, when it is one of class T.
template <class T> T* find(const char* name) { return dynamic_cast<T*>(Sim::findObject(name)); }
/// The slider's value as a float (0 without the control).
F32 value(GuiControl* control);
/// Sets the control's script value as "%g" text (a slider runs its command).
void setValue(GuiControl* control, F32 value);
/// Sets the control's field "value" as "%g" text.
void setValueField(GuiControl* control, F32 value);
} // namespace ShowPanel
