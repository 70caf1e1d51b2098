/*
 * Draws a 3D view inside a control and converts points between the world and the screen. Each
 * onRender gets a camera, works out the view volume for the rectangle being redrawn, loads the GL
 * matrices and then saves them with the viewport before the world is drawn. project and unproject
 * use only those saved values, so their answers belong to the last rendered rectangle. The console
 * methods wrap the two and turn failure into fixed results.
 */
#include "gui/core/guiTSControl.h"

#include <cmath>

#include "console/stringStack.h"
#include "dgl/glState.h"
#include "math/mMathFn.h"

#pragma GCC diagnostic ignored "-Winvalid-offsetof"

IMPLEMENT_CONOBJECT(GuiTSCtrl);

S32 gTSControlFrameCount = 0;

namespace
{
constexpr F64 DegreesToRadians = 0.017453292519943295;

void identity(F64 m[16])
{
   // Indices 0, 5, 10 and 15 are the diagonal, in row-major and column-major order alike.
   for (U32 i = 0; i < 16; ++i)
      m[i] = (i % 5 == 0) ? 1.0 : 0.0;
}

/// A row-major matrix as GL's column-major doubles.
void toColumnMajor(const Matrix4F& matrix, F64 out[16])
{
   for (U32 row = 0; row < 4; ++row)
      for (U32 col = 0; col < 4; ++col)
         out[col * 4 + row] = F64(matrix(row, col));
}

/// out = a x b, column-major.
void multiply(const F64 a[16], const F64 b[16], F64 out[16])
{
   for (U32 col = 0; col < 4; ++col)
      for (U32 row = 0; row < 4; ++row)
      {
         F64 sum = 0;
         for (U32 k = 0; k < 4; ++k)
            sum += a[k * 4 + row] * b[col * 4 + k];
         out[col * 4 + row] = sum;
      }
}

/// The 4 x 4 inverse by Gauss-Jordan elimination; false when singular.
bool invert(const F64 in[16], F64 out[16])
{
   // Each row holds the input on the left and the identity on the right; the steps that turn the
   // left half into the identity turn the right half into the inverse.
   F64 work[4][8];
   for (U32 r = 0; r < 4; ++r)
      for (U32 c = 0; c < 4; ++c)
      {
         work[r][c] = in[c * 4 + r];
         work[r][c + 4] = r == c ? 1.0 : 0.0;
      }
   for (U32 c = 0; c < 4; ++c)
   {
      // Taking the largest remaining value in the column as pivot avoids dividing by zero or by a
      // needlessly small number.
      U32 pivot = c;
      for (U32 r = c + 1; r < 4; ++r)
         if (std::fabs(work[r][c]) > std::fabs(work[pivot][c]))
            pivot = r;
      if (std::fabs(work[pivot][c]) < 1e-300)
         return false;
      for (U32 k = 0; k < 8; ++k)
         std::swap(work[c][k], work[pivot][k]);
      // Kept apart because the loop overwrites work[c][c] on its way.
      const F64 scale = 1.0 / work[c][c];
      for (U32 k = 0; k < 8; ++k)
         work[c][k] *= scale;
      for (U32 r = 0; r < 4; ++r)
         if (r != c)
         {
            // Copied first, since the loop clears work[r][c] when k reaches c.
            const F64 f = work[r][c];
            for (U32 k = 0; k < 8; ++k)
               work[r][k] -= f * work[c][k];
         }
   }
   for (U32 r = 0; r < 4; ++r)
      for (U32 c = 0; c < 4; ++c)
         out[c * 4 + r] = work[r][c + 4];
   return true;
}

/// out = m x v for a column-major matrix.
void transform(const F64 m[16], const F64 v[4], F64 out[4])
{
   for (U32 row = 0; row < 4; ++row)
      out[row] = m[row] * v[0] + m[4 + row] * v[1] + m[8 + row] * v[2] + m[12 + row] * v[3];
}
} // namespace

GuiTSCtrl::GuiTSCtrl()
{
   // Identity matrices give project and unproject defined input before the first frame.
   identity(mSavedModelMatrix);
   identity(mSavedProjectionMatrix);
}

void GuiTSCtrl::initPersistFields()
{
   Parent::initPersistFields();
   addField("applyFilterToChildren", TypeBool, Offset(mApplyFilterToChildren, GuiTSCtrl));
   addField("cameraZRot", TypeF32, Offset(mCameraZRot, GuiTSCtrl));
   addField("forceFOV", TypeF32, Offset(mForceFOV, GuiTSCtrl));
}

void GuiTSCtrl::consoleInit() { Con::addVariable("$TSControl::frameCount", TypeS32, &gTSControlFrameCount); }

void GuiTSCtrl::onRender(Point2F offset, const RectF& updateRect)
{
   // Starts from the last camera, so a subclass may fill in only what changed. If it answers
   // false, its edits are dropped.
   CameraQueryRecord query = mLastCameraQuery;
   if (processCameraQuery(&query))
      mLastCameraQuery = query;
   else
      query = mLastCameraQuery;
   // The forced field of view and the extra rotation change only the local copy, after the camera
   // was stored. Otherwise the rotation would add up on each frame that reuses the last camera.
   if (mForceFOV != 0)
      query.fieldOfView = F32(F64(mForceFOV) * DegreesToRadians);
   if (mCameraZRot != 0)
   {
      Matrix4F rotation;
      MathRoutines::eulerToMatrix(Point3F{0, 0, F32(F64(mCameraZRot) * DegreesToRadians)}, rotation);
      MathRoutines::multiplyMatrices(query.cameraTransform, rotation, query.cameraTransform);
   }

   // The view volume of the update rectangle's slice of the whole view.
   F32 left, right, top, bottom;
   if (query.orthographic)
   {
      left = -query.orthoHalfWidth;
      right = query.orthoHalfWidth;
      bottom = -query.orthoHalfHeight;
      top = query.orthoHalfHeight;
   }
   else
   {
      // Half the view's size on the near plane: near 0.1 and 90 degrees give 0.1, and an 800 x 600
      // control then gets a half width of about 0.133. The zero checks below keep an empty control
      // from dividing by zero.
      const F32 halfHeight = query.nearDistance * std::tan(query.fieldOfView / 2);
      const F32 halfWidth = mExtent.y != 0 ? halfHeight * mExtent.x / mExtent.y : 0;
      const F32 hscale = mExtent.x != 0 ? halfWidth * 2 / mExtent.x : 0;
      const F32 vscale = mExtent.y != 0 ? halfHeight * 2 / mExtent.y : 0;
      // Maps the rectangle's edges to near-plane units, so a partial redraw shows the matching
      // slice of the full picture. Redrawing the left 400 of 800 pixels gives left = -halfWidth
      // and right = 0.
      left = (updateRect.point.x - offset.x) * hscale - halfWidth;
      right = (updateRect.point.x + updateRect.extent.x - offset.x) * hscale - halfWidth;
      // Subtracted because screen y grows downwards and view y upwards.
      top = halfHeight - (updateRect.point.y - offset.y) * vscale;
      bottom = halfHeight - (updateRect.point.y + updateRect.extent.y - offset.y) * vscale;
   }

   // The viewport lies slightly inside the rectangle: x 10 with width 100 gives 11 and 97, y 10
   // with height 100 gives 11 and 98.
   GLState::setViewport(RectI{{S32(F64(updateRect.point.x) + 1.6), S32(updateRect.point.y + 1)},
                              {S32(F64(updateRect.extent.x) - 3.2 + 0.9999999), S32(F64(updateRect.extent.y) - 2 + 0.9999999)}});
   GLState::setMatrixMode(GL_PROJECTION);
   GLState::loadIdentity();
   // No scene's visible distance limits the view here: the query's far distance does.
   GLState::setProjection(left, right, bottom, top, query.nearDistance, query.farDistance, query.orthographic);
   GLState::setMatrixMode(GL_MODELVIEW);
   GLState::loadIdentity();
   // The query holds camera to world, and the modelview matrix needs the opposite direction.
   Matrix4F worldToCamera = query.cameraTransform;
   worldToCamera.invertGeneral();
   GLState::multMatrix(worldToCamera, true);

   // Saved before renderWorld, which is free to load other matrices.
   toColumnMajor(GLState::getProjection(), mSavedProjectionMatrix);
   toColumnMajor(GLState::getModelview(), mSavedModelMatrix);
   // Stored from the bottom edge with a negative height, which flips y for project: top 20 and
   // height 100 are kept as 120 and -100, so the upper edge of the view, 1, maps to 120 - 100 =
   // 20.
   mSavedViewport[0] = S32(updateRect.point.x);
   mSavedViewport[1] = S32(updateRect.point.y + updateRect.extent.y);
   mSavedViewport[2] = S32(updateRect.extent.x);
   mSavedViewport[3] = S32(-updateRect.extent.y);

   renderWorld(updateRect);
   // Children come after the world and so lie over it; with the flag off this method doesn't draw
   // them.
   if (mApplyFilterToChildren)
      renderChildControls(offset, updateRect);
   ++gTSControlFrameCount;
}

bool GuiTSCtrl::project(const Point3F& world, Point3F* screen) const
{
   F64 combined[16];
   // The model matrix is the right factor, so it acts on the point first.
   multiply(mSavedProjectionMatrix, mSavedModelMatrix, combined);
   const F64 in[4] = {world.x, world.y, world.z, 1};
   F64 clip[4];
   transform(combined, in, clip);
   if (clip[3] == 0)
      return false;
   // Brings depth from -1..1 to 0..1. Only depth is tested, so a point beside the view still
   // succeeds, with coordinates outside the rectangle.
   const F64 depth = (clip[2] / clip[3]) * 0.5 + 0.5;
   if (depth < 0 || depth > 1)
      return false;
   screen->x = F32(mSavedViewport[0] + (clip[0] / clip[3] * 0.5 + 0.5) * mSavedViewport[2]);
   screen->y = F32(mSavedViewport[1] + (clip[1] / clip[3] * 0.5 + 0.5) * mSavedViewport[3]);
   screen->z = F32(depth);
   return true;
}

bool GuiTSCtrl::unproject(const Point3F& screen, Point3F* world) const
{
   F64 combined[16], inverse[16];
   multiply(mSavedProjectionMatrix, mSavedModelMatrix, combined);
   // The viewport sizes are divisors below, so zero has to be ruled out as well as a singular
   // matrix.
   if (!invert(combined, inverse) || mSavedViewport[2] == 0 || mSavedViewport[3] == 0)
      return false;
   // Undoes the viewport step of project: x 600 in a viewport starting at 0 and 800 wide becomes
   // 0.5.
   const F64 in[4] = {(screen.x - mSavedViewport[0]) / mSavedViewport[2] * 2 - 1,
                      (screen.y - mSavedViewport[1]) / mSavedViewport[3] * 2 - 1, screen.z * 2.0 - 1, 1};
   F64 out[4];
   transform(inverse, in, out);
   if (out[3] == 0)
      return false;
   *world = Point3F{F32(out[0] / out[3]), F32(out[1] / out[3]), F32(out[2] / out[3])};
   return true;
}

namespace
{
const char* threeNumbers(const Point3F& p)
{
   char* buffer = Con::getReturnBuffer(256);
   dSprintf(buffer, 256, "%f %f %f", p.x, p.y, p.z);
   return buffer;
}
} // namespace

ConsoleMethod(GuiTSCtrl, project, const char*, 5, 5, "")
{
   Point3F screen;
   const Point3F world = {F32(dAtof(argv[2])), F32(dAtof(argv[3])), F32(dAtof(argv[4]))};
   if (!object->project(world, &screen))
      screen = {0, 0, -1};
   return threeNumbers(screen);
}

ConsoleMethod(GuiTSCtrl, unproject, const char*, 4, 4, "")
{
   Point3F world;
   // The script passes no depth; 0 picks the point on the near plane.
   if (!object->unproject(Point3F{F32(dAtof(argv[2])), F32(dAtof(argv[3])), 0}, &world))
      world = {0, 0, 0};
   return threeNumbers(world);
}
