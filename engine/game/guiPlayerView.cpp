/*
 * Shows a character model with its weapon and moves a camera around it by mouse. Setting a model
 * loads both shapes, swaps the skin textures and takes the orbit centre and nearest distance from
 * the shape. The drag handlers merely change pitch, heading and distance; the camera query limits
 * the distance and turns these into a transform, and drawing then hangs the weapon on the model
 * through their mount nodes. Waking resets the orbit, so a model is best set after that.
 */
#include "game/guiPlayerView.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "console/console.h"
#include "core/resManager.h"
#include "dgl/gSurface.h"
#include "dgl/glState.h"
#include "math/mMathFn.h"
#include "math/mRandom.h"
#include "platform/platform.h"
#include "platform/platformGL.h"
#include "ts/tsMaterialList.h"
#include "ts/tsShape.h"
#include "ts/tsShapeInstance.h"

IMPLEMENT_CONOBJECT(GuiPlayerView);
IMPLEMENT_CONOBJECT(GuiNoMouseCtrl);

namespace
{
/// Model paths by build, and the weapon each build carries.
struct Build
{
   // Compared with the whole model path, case included.
   const char* models[3];
   const char* weapon;
};
const Build Builds[] = {
   {{"heavy_male", "heavy_female", "heavy_brute"}, "shapes/weapon_mortar.dts"},
   {{"medium_male", "medium_female", "medium_scout"}, "shapes/weapon_plasma.dts"},
};
const char* const DefaultWeapon = "shapes/weapon_disc.dts";

// The cast also gives null for a resource of another kind, so callers need a single test.
TSShape* loadShape(const char* path) { return dynamic_cast<TSShape*>(ResourceAccess::load(path)); }
} // namespace

GuiPlayerView::GuiPlayerView() { setActive(true); }

GuiPlayerView::~GuiPlayerView() { release(); }

// Nulls the pointers so that it can run again, from setModel() or from the destructor.
void GuiPlayerView::release()
{
   delete mModel;
   delete mWeapon;
   mModel = mWeapon = nullptr;
}

const char* GuiPlayerView::weaponFor(const char* path)
{
   for (const Build& build : Builds)
      for (const char* model : build.models)
         if (std::strcmp(path, model) == 0)
            return build.weapon;
   return DefaultWeapon;
}

void GuiPlayerView::setModel(const char* path, const char* skin)
{
   // Picks a new starting angle per model: a random number of 0.5 gives 0.5 * 3.14 - 4.14 = -2.57.
   mHeading = globalRandom.nextFloat() * 3.14f - 4.14f;
   // Done before loading, so a path that fails leaves the view empty instead of showing the
   // previous model.
   release();
   TSShape* shape = loadShape(path);
   if (!shape)
      return;
   mModel = new TSShapeInstance(TSShapeInstance::HoldsResource, shape, true);
   // Must precede the loop, which overwrites textures in place; other instances of the shape keep
   // their own.
   mModel->makeMaterialListUnique();
   if (TSMaterialList* materials = mModel->getMaterialList())
   {
      for (U32 i = 0; i < materials->size(); i++)
      {
         const char* name = materials->getMaterialName(i);
         const char* base = name ? std::strstr(name, "base.") : nullptr;
         if (!name || std::strlen(name) <= 5 || !base)
            continue;
         // Replaces the first "base" with the skin: "shapes/base.armor" and skin "red" give
         // "shapes/red.armor". The 5 skips "base." including its dot.
         const std::string built = std::string(name, size_t(base - name)) + skin + "." + (base + 5);
         if (built.size() >= MaxSkinName)
         {
            Con::errorf("GuiPlayerView::setPlayerModel - Skin name exceeds maximum length!");
            // Gives up this material alone; the others are still tried.
            continue;
         }
         TextureRef texture(built.c_str(), TextureType::Mesh);
         if (texture)
            materials->getMaterial(i) = texture;
      }
   }
   mOrbitCentre = shape->center;
   mMinDistance = shape->radius;
   TSShape* weapon = loadShape(weaponFor(path));
   // The mount nodes may keep older values here, since renderWorld() tests mWeapon before it uses
   // them.
   if (!weapon)
      return;
   mModelMountNode = shape->findNode(shape->findName("mount0"));
   mWeaponMountNode = weapon->findNode(weapon->findName("mountPoint"));
   mWeapon = new TSShapeInstance(TSShapeInstance::HoldsResource, weapon, true);
   mLastRenderTime = Platform::getRealMilliseconds();
}

bool GuiPlayerView::onWake()
{
   if (!Parent::onWake())
      return false;
   mCamera = Matrix4F();
   mCameraPosition = {0, 1.75f, 1.25f};
   mCamera.setPosition(mCameraPosition);
   mPitch = 0;
   mHeading = 3.9f;
   mOrbitCentre = {0, 0, 0};
   mOrbitDistance = 3.5f;
   return true;
}

void GuiPlayerView::onMouseDown(const GuiEvent& event)
{
   if (!mActive || !mVisible || !mAwake)
      return;
   // Mode 1 is a left drag and 2 a right drag; each drag handler ignores the other's mode.
   mMouseMode = 1;
   mLastMouse = event.mousePoint;
   mouseLock();
}

void GuiPlayerView::onMouseDragged(const GuiEvent& event)
{
   if (mMouseMode != 1)
      return;
   // A drag of 100 units turns the view by 1.
   mPitch += (event.mousePoint.y - mLastMouse.y) * 0.01f;
   mHeading += (event.mousePoint.x - mLastMouse.x) * 0.01f;
   mLastMouse = event.mousePoint;
}

void GuiPlayerView::onRightMouseDown(const GuiEvent& event)
{
   mMouseMode = 2;
   mLastMouse = event.mousePoint;
   mouseLock();
}

void GuiPlayerView::onRightMouseDragged(const GuiEvent& event)
{
   if (mMouseMode != 2)
      return;
   // Counts whole units, so a move of 50.7 adds 0.5. The limits are applied later, in
   // processCameraQuery().
   mOrbitDistance += std::trunc(event.mousePoint.y - mLastMouse.y) * 0.01f;
   mLastMouse = event.mousePoint;
}

// Releasing either button ends the drag, whichever one began it.
void GuiPlayerView::onMouseUp(const GuiEvent&)
{
   mouseUnlock();
   mMouseMode = 0;
}

void GuiPlayerView::onRightMouseUp(const GuiEvent& event) { onMouseUp(event); }
void GuiPlayerView::onMouseEnter(const GuiEvent&) { callIfDefined("onMouseEnter"); }
void GuiPlayerView::onMouseLeave(const GuiEvent&) { callIfDefined("onMouseLeave"); }

bool GuiPlayerView::processCameraQuery(CameraQueryRecord* query)
{
   mOrbitDistance = mOrbitDistance < mMinDistance ? mMinDistance : std::min(mOrbitDistance, MaxOrbitDistance);
   Matrix4F rotation;
   MathRoutines::eulerToMatrix(Point3F{mPitch, 0, mHeading}, rotation);
   // Steps back from the centre along the view direction, column 1. With no pitch or heading, a
   // centre of (0, 0, 1) and a distance of 3.5 put the camera at (0, -3.5, 1), looking at the
   // centre.
   mCameraPosition = mOrbitCentre - rotation.getColumn3(1) * mOrbitDistance;
   rotation.setPosition(mCameraPosition);
   mCamera = rotation;
   query->nearDistance = 0.1f;
   query->farDistance = 2100.0f;
   query->fieldOfView = 0.8975714f;
   query->cameraTransform = mCamera;
   return true;
}

void GuiPlayerView::renderWorld(const RectF& updateRect)
{
   if (!mModel)
      return;
   // Clears depth but not colour, so what was drawn beneath the view stays visible around the
   // model.
   GL::Clear(GL_DEPTH_BUFFER_BIT);
   GLState::setMatrixMode(GL_MODELVIEW);
   GL::Enable(GL_DEPTH_TEST);
   GL::DepthFunc(GL_LEQUAL);
   mModel->animateCurrentDetail();
   mModel->render();
   // The weapon at the model's mount0, offset back by its own mountPoint.
   if (mWeapon && mModelMountNode >= 0 && size_t(mModelMountNode) < mModel->nodeTransforms.size())
   {
      Matrix4F placed = mModel->nodeTransforms[size_t(mModelMountNode)];
      if (mWeaponMountNode >= 0 && size_t(mWeaponMountNode) < mWeapon->nodeTransforms.size())
      {
         Matrix4F back = mWeapon->nodeTransforms[size_t(mWeaponMountNode)];
         // Inverting the weapon's own mount transform brings that point onto mount0: a mountPoint
         // at 0.2 along an axis shifts the weapon by -0.2.
         MathRoutines::invertAffine(back);
         Matrix4F joined;
         MathRoutines::multiplyMatrices(placed, back, joined);
         placed = joined;
      }
      GLState::pushMatrix();
      GLState::multMatrix(placed);
      mWeapon->animateCurrentDetail();
      mWeapon->render();
      GLState::popMatrix();
   }
   GL::Disable(GL_DEPTH_TEST);
   // The extent is rounded up so that a partly covered last pixel is kept: 100.3 becomes 101.
   GSurface::setClipRect(RectI{{S32(updateRect.point.x), S32(updateRect.point.y)},
                               {S32(updateRect.extent.x + 0.9999999f), S32(updateRect.extent.y + 0.9999999f)}});
   GSurface::resetRenderState();
}

ConsoleMethod(GuiPlayerView, setModel, void, 4, 4, "")
{
   // Refuses before setModel() runs, so the model on show stays. The name built there is longer
   // and has its own check.
   if (std::strlen(argv[3]) >= GuiPlayerView::MaxSkinName)
   {
      Con::errorf("GuiPlayerView::setPlayerModel - Skin name exceeds maximum length!");
      return;
   }
   object->setModel(argv[2], argv[3]);
}

ConsoleMethod(GuiPlayerView, setSeq, void, 3, 3, "")
{
   const S32 sequence = dAtoi(argv[2]);
   // A number outside 0 to 6 leaves the present sequence in place.
   if (sequence >= 0 && sequence <= 6)
      object->mSequence = sequence;
}
