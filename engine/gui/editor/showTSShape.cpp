// A shape of the shape viewer: loading, the scene, its threads, sequence
// import and drawing.
#include "gui/editor/showTSShape.h"

#include <algorithm>
#include <string>

#include "console/console.h"
#include "core/resManager.h"
#include "core/stringTable.h"
#include "dgl/gSurface.h"
#include "dgl/glState.h"
#include "dgl/materialList.h"
#include "gui/controls/guiTextCtrl.h"
#include "math/mMathFn.h"
#include "platform/platformFile.h"
#include "platform/platformGL.h"
#include "sceneGraph/sceneGraph.h"
#include "sceneGraph/sceneState.h"
#include "sim/simSet.h"
#include "ts/tsShapeConstruct.h"
#include "ts/tsShapeInstance.h"

namespace
{
constexpr const char* ShowSetName = "showSet";
constexpr U32 StaticObjectType = 0x1;
constexpr const char* EnvMapName = "emap.bmp";
/// The longest sequence text showSequenceLoad reads.
constexpr U32 MaxSequenceText = 511;

/// The set of shown shapes, made (in the root group) when asked to.
SimSet* showSet(bool make)
{
   // Found by name at each call, not cached, so a set deleted elsewhere leaves no stale pointer.
   SimSet* set = dynamic_cast<SimSet*>(Sim::findObject(ShowSetName));
   if (set || !make)
      return set;
   set = new SimSet;
   if (!set->registerObject(ShowSetName))
   {
      delete set;
      return nullptr;
   }
   Sim::getRootGroup()->addObject(set);
   return set;
}

/// The file's own script: name with ".cs" in place of its last ".dts"; "" when it has none.
std::string shapeScriptName(const char* fileName)
{
   const std::string name = fileName;
   // The last match counts and case matters: "a/b.dts" gives "a/b.cs", while "b.DTS" gives no
   // script.
   const size_t dts = name.rfind(".dts");
   return dts == std::string::npos ? std::string() : name.substr(0, dts) + ".cs" + name.substr(dts + 4);
}

/// Runs the shape's script when it lies in the game's folders (a plain relative path) and exists.
void runShapeScript(const char* fileName)
{
   const std::string script = shapeScriptName(fileName);
   if (script.empty())
      return;
   if (!TSShapeConstructor::isPlainDataPath(script.c_str()))
   {
      Con::warnf("showShapeLoad: %s lies outside the game's folders; it is not run.", script.c_str());
      return;
   }
   if (Platform::isFile(script.c_str()))
      Con::executef(2, "exec", script.c_str());
}

/// A file's name without its folders and extension (a sequence's alias).
std::string baseName(const std::string& path)
{
   const size_t slash = path.find_last_of('/');
   std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
   const size_t dot = name.rfind('.');
   // A leading dot isn't taken for an extension: "a/run.dsq" gives "run", but ".dsq" stays whole.
   return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

/// GL lighting from the viewer's light: light 0 directional, the ambient model, white materials.
void setupViewerLight(const ShowViewerState& state)
{
   const F32 zero[4] = {0, 0, 0, 0};
   const F32 one[4] = {1, 1, 1, 1};
   const F32 position[4] = {state.lightDirection.x, state.lightDirection.y, state.lightDirection.z,
                            state.lightDirection.w};
   const F32 ambient[4] = {state.ambient.red, state.ambient.green, state.ambient.blue, state.ambient.alpha};
   const F32 diffuse[4] = {state.diffuse.red, state.diffuse.green, state.diffuse.blue, state.diffuse.alpha};
   GL::Enable(GL_LIGHTING);
   GL::Enable(GL_LIGHT0);
   // GL transforms the position by the modelview matrix current at this call, so moving the call
   // across a matrix change would turn the light. A w of 0 makes it directional.
   GL::Lightfv(GL_LIGHT0, GL_POSITION, position);
   GL::LightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
   GL::Lightfv(GL_LIGHT0, GL_DIFFUSE, diffuse);
   // The light's own ambient is zero because the light model already supplies the ambient part;
   // otherwise it would count twice.
   GL::Lightfv(GL_LIGHT0, GL_AMBIENT, zero);
   GL::Lightfv(GL_LIGHT0, GL_SPECULAR, zero);
   GL::Materialfv(GL_FRONT_AND_BACK, GL_AMBIENT, one);
   GL::Materialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, one);
   GL::Materialfv(GL_FRONT_AND_BACK, GL_EMISSION, zero);
   GL::Materialfv(GL_FRONT_AND_BACK, GL_SPECULAR, zero);
}
} // namespace

// ---- construction -----------------------------------------------------------------------------------

ShowTSShape::ShowTSShape(const char* fileName)
{
   mTypeMask |= StaticObjectType;
   // A viewed shape is drawn only: it takes no part in physics.
   setPhysicsEnabled(false);
   dStrcpyBounded(mFileName, sizeof(mFileName), fileName ? fileName : "");
   // Run before the resource is loaded, so that what the script sets up is there when the load
   // happens.
   runShapeScript(mFileName);
   TSShape* shape = dynamic_cast<TSShape*>(ResourceAccess::load(mFileName));
   if (!shape)
      return;
   mInstance = new TSShapeInstance(TSShapeInstance::HoldsResource, shape, true);

   ShowViewerState& state = viewer();
   const char* names[] = {EnvMapName};
   MaterialList* envMap = new MaterialList(1, names);
   envMap->setTextureType(TextureType::Mesh);
   envMap->setClamp(true);
   envMap->load();
   // The viewer has one environment map slot for its shapes: the earlier list is released as the
   // new one takes its place.
   RefCountedObj::Release(state.envMap);
   state.envMap = envMap;
   mInstance->envMapTexture = envMap->getMaterial(0);

   addThread();
   mShapeCentre = (shape->bounds.min + shape->bounds.max) * 0.5f;
   Matrix4F transform;
   transform.setPosition(state.cameraPosition);
   place(transform);
}

ShowTSShape::~ShowTSShape()
{
   ShowViewerState& state = viewer();
   // onAdd sets the orbit centre to mCentre. An exact match means it is still there and not panned
   // away, and only then is it reset.
   if (state.orbitCentre == mCentre)
      state.orbitCentre = {0, 0, 0};
   RefCountedObj::Release(state.envMap);
   state.envMap = nullptr;
   delete mInstance;
}

// Moves the shape and its world centre together; calling setTransform alone would leave mCentre
// behind.
void ShowTSShape::place(const Matrix4F& transform)
{
   mCentre = transform.getPosition() + mShapeCentre;
   setTransform(transform);
}

F32 ShowTSShape::getRadius() const { return mInstance ? mInstance->getShape()->radius : 0.0f; }

// Swaps the loaded shape for a new one, or returns null. An empty or overlong name is refused
// before anything is touched, so the old shape stays; a file that fails to load leaves the viewer
// with none.
ShowTSShape* ShowTSShape::load(const char* fileName)
{
   if (!fileName || !fileName[0])
      return nullptr;
   if (dStrlen(fileName) > MaxFileNameLength)
   {
      Con::errorf("showShapeLoad: a file name of %u characters is refused (at most %u).", U32(dStrlen(fileName)),
                  MaxFileNameLength);
      return nullptr;
   }
   ShowViewerState& state = viewer();
   const Point3F at = state.cameraPosition + state.forward() * state.newShapeDistance;
   // The old shape must go first: its destructor releases the viewer's environment map, which
   // would be the new shape's if the order were turned round.
   if (ShowTSShape* old = state.loadedShape)
      old->deleteObject();
   state.loadedShape = nullptr;
   state.currentShape = nullptr;

   ShowTSShape* shape = new ShowTSShape(fileName);
   // Placed before registerObject, because onAdd takes the world box and the orbit centre from
   // this position.
   if (shape->mInstance)
   {
      Matrix4F transform;
      transform.setPosition(at);
      shape->place(transform);
   }
   if (shape->mInstance && shape->registerObject())
   {
      Sim::getRootGroup()->addObject(shape);
      state.loadedShape = shape;
   }
   else
   {
      delete shape;
      shape = nullptr;
   }
   // Refreshed on failure too, so the panel doesn't go on listing the old shape's threads.
   updateThreadControl();
   setDetailSlider();
   return shape;
}

// ---- the scene -------------------------------------------------------------------------------------------

bool ShowTSShape::onAdd()
{
   mWorldToObj = mObjToWorld;
   mWorldToObj.invertGeneral();
   resetWorldBox();
   if (!Parent::onAdd() || !mInstance)
      return false;
   ShowViewerState& state = viewer();
   state.minOrbitDistance = 1;
   // A radius of 8 gives a distance of 8, one of 0.3 gives 1, so the orbit doesn't start below
   // minOrbitDistance.
   state.orbitDistance = std::max(getRadius(), 1.0f);
   state.orbitCentre = mCentre;
   mObjBox = mInstance->getShape()->bounds;
   // Done again because the world box is derived from mObjBox, which has only now received the
   // shape's bounds.
   resetWorldBox();
   gClientContainer.addObject(this);
   if (gClientSceneGraph)
      gClientSceneGraph->addObjectToScene(this);
   if (SimSet* set = showSet(true))
      set->addObject(this);
   state.currentShape = this;
   return true;
}

void ShowTSShape::onRemove()
{
   if (SimSet* set = showSet(false))
      set->removeObject(this);
   removeFromScene();
   ShowViewerState& state = viewer();
   if (state.currentShape == this)
   {
      // Cleared first, so the panel's lists empty instead of showing a shape that goes.
      state.currentShape = nullptr;
      updateThreadControl();
   }
   Parent::onRemove();
}

bool ShowTSShape::prepRenderImage(SceneState* state, U32 stateKey, U32, bool)
{
   if (!takeRenderState(state, stateKey))
      return false;
   SceneRenderImage* image = new SceneRenderImage;
   image->obj = this;
   image->isTranslucent = true;
   image->sortType = SceneRenderImage::ImageDrawLast;
   state->insertRenderImage(image);
   return false;
}

void ShowTSShape::renderObject(SceneState* state, SceneRenderImage*)
{
   {
      ObjectRenderScope scope(state, this, getRenderTransform());
      GLState::scale(mObjScale.x, mObjScale.y, mObjScale.z);
      renderShape();
      GL::Disable(GL_TEXTURE_2D);
      GL::Disable(GL_BLEND);
      GL::TexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
   }
   GL::Disable(GL_CULL_FACE);
}

// Works in a fixed order: light, detail choice, panel texts, then pose and mesh. The detail must
// be settled before animateCurrentDetail, which works on the current one.
void ShowTSShape::renderShape()
{
   ShowViewerState& state = viewer();
   // Only these two switches are put back at the end; the light and material values set below stay
   // in GL.
   const bool lighting = GL::IsEnabled(GL_LIGHTING);
   const bool light0 = GL::IsEnabled(GL_LIGHT0);
   setupViewerLight(state);
   mInstance->envMapOn = true;
   mInstance->envMapAlpha = state.emapAlpha;

   GuiControl* slider = ShowPanel::find<GuiControl>("showDetailSlider");
   if (Con::getBoolVariable("$showAutoDetail"))
   {
      mInstance->selectDetailByDistance();
      // The slider shows detail + 1 - intra, and the manual branch inverts it: 2.25 means detail 2
      // with intra 0.75, and 2 + 1 - 0.75 is 2.25 again.
      if (slider && slider->isAwake())
         ShowPanel::setValue(slider, F32(mInstance->getCurrentDetail()) + 1 - mInstance->getDetailIntraDL());
   }
   else if (slider)
   {
      const F32 value = ShowPanel::value(slider);
      const S32 detail = S32(value);
      mInstance->setCurrentDetail(detail, 1 - (value - F32(detail)));
   }

   GuiTextCtrl* info1 = ShowPanel::find<GuiTextCtrl>("showDetailInfoText1");
   GuiTextCtrl* info2 = ShowPanel::find<GuiTextCtrl>("showDetailInfoText2");
   if (info1 && info2)
   {
      const TSShape* shape = mInstance->getShape();
      const S32 d = mInstance->getCurrentDetail();
      // A detail index outside the list makes the texts show 0 instead of reading beyond the
      // array.
      const bool valid = d >= 0 && d < shape->details.count;
      const F32 distance = (getRenderPosition() - state.cameraPosition).len();
      const F32 size =
         GLState::projectRadius(distance, shape->radius) * GLState::getViewportScale() * TSShapeInstance::smDetailSizeScale;
      char text[128];
      dSprintf(text, sizeof(text), "detail level: %i, detail size: %i", d, valid ? S32(shape->details[d].size) : 0);
      info1->setText(text);
      dSprintf(text, sizeof(text), "size: %g, polys: %i, dist: %g", size, valid ? shape->details[d].polyCount : 0,
               distance);
      info2->setText(text);
   }

   mInstance->animateCurrentDetail();
   if (state.loadedShape && state.renderSkeleton)
      mInstance->renderNodeAxes(Matrix4F(), mObjScale);
   else
      mInstance->render();
   if (!lighting)
      GL::Disable(GL_LIGHTING);
   if (!light0)
      GL::Disable(GL_LIGHT0);
}

// ---- threads ------------------------------------------------------------------------------------------------

TSAnimThread* ShowTSShape::getThread(S32 index) const { return isThreadIndex(index) ? mThreads[size_t(index)] : nullptr; }

void ShowTSShape::addThread()
{
   if (!mInstance || mInstance->getShape()->sequences.empty())
      return;
   // The three vectors share one index, so an add or a delete must touch all of them. A thread
   // starts out playing, at normal speed.
   mThreads.push_back(mInstance->createThread());
   mPlaying.push_back(true);
   mTimeScales.push_back(1);
}

void ShowTSShape::deleteThread(S32 index)
{
   if (!isThreadIndex(index))
      return;
   mInstance->deleteThread(mThreads[size_t(index)]);
   // Later threads move down by one, so an index kept from before now names the next thread.
   mThreads.erase(mThreads.begin() + index);
   mPlaying.erase(mPlaying.begin() + index);
   mTimeScales.erase(mTimeScales.begin() + index);
}

void ShowTSShape::advanceThreads(U32 elapsedMs)
{
   SimSet* set = showSet(false);
   if (!set)
      return;
   // Milliseconds become seconds of the shape's time: 32 ms at a shape scale of 0.5 are 0.016 s.
   // Members of other types are skipped.
   for (SimObject* member : *set)
      if (ShowTSShape* shape = dynamic_cast<ShowTSShape*>(member))
         shape->advanceOwnThreads(F32(elapsedMs) * shape->mShapeTimeScale * 0.001f);
}

void ShowTSShape::advanceOwnThreads(F32 seconds)
{
   if (!mInstance)
      return;
   // A thread's own scale multiplies on top: 0.016 s at scale 2 advance it by 0.032 s. Paused
   // threads keep their position.
   for (size_t i = 0; i < mThreads.size(); i++)
      if (mPlaying[i])
         mInstance->advanceThread(mThreads[i], seconds * mTimeScales[i]);
   // Computed after the threads have moved, so that the ground motion belongs to this step.
   if (mRoot)
   {
      mInstance->computeGroundTransform();
      applyRootMotion(mInstance->groundTransform);
   }
   mInstance->animateCurrentDetail();
}

void ShowTSShape::applyRootMotion(const Matrix4F& m)
{
   Matrix4F transform;
   // The motion is the second factor, so it counts along the shape's own axes: a shape that has
   // turned walks the way it faces.
   MathRoutines::multiplyMatrices(mObjToWorld, m, transform);
   place(transform);
}

// Replaces the shape's sequences with those of the files in a space-separated list. The threads go
// and none is added here, so nothing plays until addThread is called.
void ShowTSShape::importSequences(const char* fileNames)
{
   if (!mInstance || !fileNames || !fileNames[0])
      return;
   TSShape* shape = mInstance->getShape();
   // The resource table and this instance hold the shape; any further
   // holder draws from its sequences, which must not go from under it.
   if (shape->getRefCount() > 2)
   {
      Con::warnf("showSequenceLoad: %s is in use elsewhere; its sequences are kept.", mFileName);
      return;
   }
   // Threads play the sequences cleared below, so they go first; deleting index 0 shifts the rest
   // down until none is left.
   while (!mThreads.empty())
      deleteThread(0);
   shape->sequences.clear();
   shape->sequencesConstructed = false;

   const std::string text = std::string(fileNames).substr(0, MaxSequenceText);
   TSShapeConstructor constructor;
   constructor.baseShape = StringTable::insert(mFileName);
   U32 count = 0, given = 0;
   for (size_t start = 0; start < text.size();)
   {
      // For the last name find gives npos, which min turns into the text's end. Two spaces in a
      // row give an empty piece, which is skipped.
      const size_t end = std::min(text.find(' ', start), text.size());
      if (end > start)
      {
         const std::string file = text.substr(start, end - start);
         // The string table keeps the text, as the temporary strings are gone before preload reads
         // the pointers. The file "a/run.dsq" is entered as "a/run.dsq run".
         if (count < MaxSequenceFiles)
            constructor.sequences[count++] = StringTable::insert((file + " " + baseName(file)).c_str());
         given++;
      }
      start = end + 1;
   }
   if (given > MaxSequenceFiles)
      Con::warnf("showSequenceLoad: %u sequence files given; the first %u are imported.", given, MaxSequenceFiles);
   char error[256] = "";
   // A failure is only reported: the old sequences and threads are already gone by now.
   if (!constructor.preload(false, error, sizeof(error)))
      Con::errorf("showSequenceLoad: %s", error);
}
