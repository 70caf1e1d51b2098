// The GL matrix stacks, viewport, projection parameters and camera record.
#include "dgl/glState.h"

#include <vector>

#include "console/console.h"
#include "math/mConstants.h"
#include "math/mMathFn.h"
#include "math/mQuat.h"
#include "platform/platformWindow.h"

namespace
{
// Keeps its own copy of the GL matrix stacks and loads only changed tops into GL, so GL's own push
// and pop are not used. Operations act on the selected stack; a changed top raises that stack's
// count and is uploaded at once, or waits for flushMatrices while deferred. Matrices are stored by
// rows and transposed on their way to and from GL. Viewport and projection parameters are recorded
// beside them and together give the scale from world size to pixels. The table below is indexed by
// stack, so its order must match the stack constants.
const GLenum StackModes[GLState::StackCount] = {GL_PROJECTION, GL_MODELVIEW, GL_TEXTURE,
                                                GL_TEXTURE,    GL_TEXTURE,   GL_TEXTURE};
// Texture units from this number on have no recorded stack; stackForMode answers -1 for them.
constexpr U32 TextureStackCount = GLState::StackCount - GLState::FirstTextureStack;

Matrix4F makeAxisSwap()
{
   Matrix4F m;
   // Read by rows, this maps (x, y, z) to (x, z, -y), for example (1, 2, 3) to (1, 3, -2). Forward
   // along y becomes GL's view direction -z, and z becomes GL's upward y.
   const F32 rows[16] = {1, 0, 0, 0, 0, 0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1};
   for (U32 i = 0; i < 16; ++i)
      m.m[i] = rows[i];
   return m;
}

struct Record
{
   RectI viewport;
   Matrix4F axisSwap = makeAxisSwap();
   std::vector<Matrix4F> stacks[GLState::StackCount];
   U32 changeCount[GLState::StackCount] = {};
   // The value of changeCount at the last upload; where the two differ, GL holds an older matrix.
   // Both start at zero because GL's stacks begin as identity too.
   U32 appliedCount[GLState::StackCount] = {};
   U32 stackIndex = GLState::ModelviewStack;
   U32 activeTextureUnit = 0;
   /// The matrix mode GL was last told.
   GLenum glMode = GL_MODELVIEW;
   // While set, matrix changes and mode switches stay in the record and GL is not told.
   bool deferred = false;
   F32 left = 0, right = 0, bottom = 0, top = 0, nearDist = 0, farDist = 0;
   bool ortho = false;
   F32 viewportScale = 0;
   F32 worldToScreenScale = 0;
   Matrix4F cameraMatrix;
   U32 cameraChangeCount = 0;

   // Each stack holds at least one matrix from here on, which is what lets topOf call back()
   // unchecked. popMatrix, resetStacks and releaseStacks keep that rule.
   Record()
   {
      for (std::vector<Matrix4F>& stack : stacks)
         stack.assign(1, Matrix4F{});
   }
   Matrix4F& topOf(U32 stack) { return stacks[stack].back(); }
} gState;

// The comparison is exact, with no tolerance, so the smallest difference counts as a change. A
// matrix holding NaN is unequal even to itself and is uploaded again each time.
bool sameMatrix(const Matrix4F& a, const Matrix4F& b)
{
   for (U32 i = 0; i < 16; ++i)
      if (a.m[i] != b.m[i])
         return false;
   return true;
}

/// The stack a GL mode selects with the current unit; -1 when it has none.
S32 stackForMode(GLenum mode)
{
   switch (mode)
   {
   case GL_PROJECTION:
      return S32(GLState::ProjectionStack);
   case GL_MODELVIEW:
      return S32(GLState::ModelviewStack);
   case GL_TEXTURE:
      if (gState.activeTextureUnit < TextureStackCount)
         return S32(GLState::FirstTextureStack + gState.activeTextureUnit);
      return -1;
   default:
      return -1;
   }
}

void tellGLMode(GLenum mode)
{
   GL::MatrixMode(mode);
   gState.glMode = mode;
}

// Loads into whatever matrix GL has selected, so the caller must already have set the mode and,
// for texture stacks, the active unit. The transpose works on a copy and leaves the record by
// rows.
void upload(U32 stack)
{
   Matrix4F columnMajor = gState.topOf(stack);
   MathRoutines::transpose(columnMajor);
   GL::LoadMatrixf(columnMajor.m);
   gState.appliedCount[stack] = gState.changeCount[stack];
}

/// The selected top changed: count it and, unless deferred, hand it to GL.
void topChanged()
{
   // Immediate upload relies on GL's mode matching the selected stack. setMatrixMode keeps it so
   // outside deferred mode, and flushMatrices re-establishes it on leaving.
   const U32 stack = gState.stackIndex;
   gState.changeCount[stack]++;
   if (!gState.deferred)
      upload(stack);
}

// Takes the top of whichever stack is selected. The serial rises even when the matrix equals the
// one before, so it counts recordings, not differences.
void recordCamera()
{
   gState.cameraMatrix = gState.topOf(gState.stackIndex);
   gState.cameraChangeCount++;
}

bool isIdentity(const Matrix4F& m) { return sameMatrix(m, Matrix4F{}); }

Matrix4F fromColumnMajor(const F32* columnMajor)
{
   Matrix4F m;
   for (U32 i = 0; i < 16; ++i)
      m.m[i] = columnMajor[i];
   MathRoutines::transpose(m);
   return m;
}

void updateWorldToScreenScale()
{
   const F32 width = F32(gState.viewport.extent.x);
   // No projection yet (or a degenerate one): no scale rather than infinity.
   if (gState.right == gState.left)
   {
      gState.worldToScreenScale = 0;
      return;
   }
   // Pixels per world unit at distance 1 for a perspective view: width 640, near 1, left -1 and
   // right 1 give 640 * 1 / 2 = 320. An orthographic view does not shrink with distance, so the
   // near plane drops out.
   gState.worldToScreenScale = (gState.ortho ? width : width * gState.nearDist) / (gState.right - gState.left);
}

void storeProjection(F32 left, F32 right, F32 bottom, F32 top, F32 nearDist, F32 farDist, bool ortho)
{
   gState.left = left;
   gState.right = right;
   gState.bottom = bottom;
   gState.top = top;
   gState.nearDist = nearDist;
   gState.farDist = farDist;
   gState.ortho = ortho;
   updateWorldToScreenScale();
}

// The recorded rectangle has its origin at the top left. Starting at its lower edge with a
// negative height makes GluProject's y grow downward: for y 0 and height 480, the top of the view
// lands on 480 - 480 = 0 and the bottom on 480.
void gluViewport(S32 out[4])
{
   const RectI& v = gState.viewport;
   out[0] = v.point.x;
   out[1] = v.point.y + v.extent.y;
   out[2] = v.extent.x;
   out[3] = -v.extent.y;
}
} // namespace

// ---- stacks ----------------------------------------------------------------------------

void GLState::setMatrixMode(GLenum mode)
{
   S32 stack = stackForMode(mode);
   // An unknown mode, or GL_TEXTURE on a unit without a stack, is reported and then selects the
   // projection stack, so later operations will change that one.
   if (stack < 0)
   {
      Con::errorf("Invalid matrix mode.");
      stack = S32(ProjectionStack);
      mode = GL_PROJECTION;
   }
   if (U32(stack) == gState.stackIndex)
      return;
   gState.stackIndex = U32(stack);
   if (!gState.deferred)
      tellGLMode(mode);
}

void GLState::setActiveTextureUnit(GLenum unit)
{
   const U32 n = U32(unit - GL_TEXTURE0);
   if (n == gState.activeTextureUnit)
      return;
   gState.activeTextureUnit = n;
   // Sent even while deferred, so GL's active unit matches the record; flushMatrices starts from
   // that assumption.
   GL::ActiveTextureARB(unit);
   // GL's texture matrix mode follows the active unit; so does the record.
   if (gState.stackIndex >= FirstTextureStack && n < TextureStackCount)
      gState.stackIndex = FirstTextureStack + n;
}

void GLState::pushMatrix()
{
   std::vector<Matrix4F>& stack = gState.stacks[gState.stackIndex];
   // The new top equals the old one, so GL already holds the right matrix and neither count moves.
   stack.push_back(stack.back());
}

void GLState::popMatrix()
{
   std::vector<Matrix4F>& stack = gState.stacks[gState.stackIndex];
   // The bottom matrix stays, because the rest of the code reads the top without checking for an
   // empty stack.
   if (stack.size() < 2)
   {
      Con::errorf("GLState::popMatrix: the matrix stack holds only its bottom matrix.");
      return;
   }
   // Copied before the pop destroys it. A push and pop with no change between them then costs no
   // upload and leaves the serial alone.
   const Matrix4F removed = stack.back();
   stack.pop_back();
   if (!sameMatrix(stack.back(), removed))
      topChanged();
}

void GLState::loadMatrix(const Matrix4F& matrix, bool camera)
{
   Matrix4F& top = gState.topOf(gState.stackIndex);
   // Loading the matrix already on top is skipped, which saves the upload and keeps the serial
   // steady.
   if (!sameMatrix(top, matrix))
   {
      top = matrix;
      topChanged();
   }
   // Comes after the load so that the camera record gets the new top, and runs even if the load
   // was skipped.
   if (camera)
      recordCamera();
}

void GLState::multMatrix(const Matrix4F& matrix, bool camera)
{
   // Multiplying by identity would change nothing but still cost an upload and raise the serial.
   if (!isIdentity(matrix))
   {
      Matrix4F& top = gState.topOf(gState.stackIndex);
      MathRoutines::multiplyMatrices(top, matrix, top);
      topChanged();
   }
   if (camera)
      recordCamera();
}

// The transpose brings GL's order to rows first: element 12 of the input, GL's x translation, ends
// up in m[3].
void GLState::multMatrixGL(const F32* columnMajor) { multMatrix(fromColumnMajor(columnMajor), false); }
void GLState::loadMatrixGL(const F32* columnMajor) { loadMatrix(fromColumnMajor(columnMajor), false); }
void GLState::loadIdentity() { loadMatrix(Matrix4F{}, false); }

void GLState::translate(F32 x, F32 y, F32 z)
{
   Matrix4F m;
   m.m[3] = x;
   m.m[7] = y;
   m.m[11] = z;
   multMatrix(m, false);
}

void GLState::scale(F32 x, F32 y, F32 z)
{
   Matrix4F m;
   m.m[0] = x;
   m.m[5] = y;
   m.m[10] = z;
   multMatrix(m, false);
}

void GLState::rotate(F32 degrees, F32 x, F32 y, F32 z)
{
   AngleAxisF rotation;
   rotation.axis = {x, y, z};
   // GL-style degrees become radians, so 90 gives about 1.5708; the sum is done in double and
   // narrowed at the end.
   rotation.angle = F32(degrees * M_PI_D / 180.0);
   Matrix4F m;
   rotation.toMatrix(m);
   multMatrix(m, false);
}

Matrix4F GLState::getProjection() { return gState.topOf(ProjectionStack); }
Matrix4F GLState::getModelview() { return gState.topOf(ModelviewStack); }
// Points into the stack's storage. A push on that stack may move it and a pop removes the element,
// so fetch the pointer again after either.
const Matrix4F* GLState::getProjectionPtr() { return &gState.topOf(ProjectionStack); }
const Matrix4F* GLState::getModelviewPtr() { return &gState.topOf(ModelviewStack); }

// The count rises when a load, multiply or pop alters the top; a push leaves it as it is.
U32 GLState::getStackSerial(GLenum mode)
{
   const S32 stack = stackForMode(mode);
   if (stack < 0)
   {
      Con::errorf("Invalid matrix mode.");
      return gState.changeCount[ProjectionStack];
   }
   return gState.changeCount[stack];
}

void GLState::setDeferred(bool on)
{
   // Leaving deferred mode uploads what has piled up; otherwise GL would keep old matrices until
   // the next change to each stack. Switching it on makes no GL call.
   if (gState.deferred && !on)
      flushMatrices();
   gState.deferred = on;
}

bool GLState::isDeferred() { return gState.deferred; }

void GLState::flushMatrices()
{
   // These locals follow what GL has selected during the loop, so a mode or unit is sent only when
   // it differs.
   GLenum mode = gState.glMode;
   U32 unit = gState.activeTextureUnit;
   for (U32 i = 0; i < StackCount; ++i)
   {
      // Only the final top is sent: ten changes to one stack while deferred end in a single upload
      // here.
      if (gState.changeCount[i] == gState.appliedCount[i])
         continue;
      if (i >= FirstTextureStack && unit != i - FirstTextureStack)
      {
         unit = i - FirstTextureStack;
         GL::ActiveTextureARB(GL_TEXTURE0 + unit);
      }
      if (mode != StackModes[i])
      {
         mode = StackModes[i];
         tellGLMode(mode);
      }
      upload(i);
   }
   // The loop may have left another unit active, while the record still names the caller's.
   if (unit != gState.activeTextureUnit)
      GL::ActiveTextureARB(GL_TEXTURE0 + gState.activeTextureUnit);
   // Also covers a setMatrixMode made while deferred, which changed the selected stack without
   // telling GL.
   if (mode != StackModes[gState.stackIndex])
      tellGLMode(StackModes[gState.stackIndex]);
}

// Reloads identity into GL for each stack whether or not it changed, and does so even while
// deferred. The viewport, projection parameters and camera record are left alone.
void GLState::resetStacks()
{
   for (U32 i = 0; i < StackCount; ++i)
   {
      gState.stacks[i].assign(1, Matrix4F{});
      tellGLMode(StackModes[i]);
      if (i >= FirstTextureStack)
         GL::ActiveTextureARB(GL_TEXTURE0 + (i - FirstTextureStack));
      upload(i);
   }
   GL::ActiveTextureARB(GL_TEXTURE0);
   tellGLMode(GL_MODELVIEW);
   // The record follows what GL now holds.
   gState.activeTextureUnit = 0;
   gState.stackIndex = ModelviewStack;
}

void GLState::releaseStacks()
{
   for (std::vector<Matrix4F>& stack : gState.stacks)
   {
      // Swapping with a fresh vector frees the grown storage, which clear or assign would keep.
      // One identity stays in each stack so that the getters still work; GL is not told.
      std::vector<Matrix4F>(1, Matrix4F{}).swap(stack);
   }
}

// ---- projection and viewport ----------------------------------------------------------------

void GLState::setOrtho(F32 left, F32 right, F32 bottom, F32 top, F32 nearDist, F32 farDist)
{
   // The matrix goes to the selected stack, so the projection stack has to be selected first. The
   // parameters are recorded whichever stack that is.
   Matrix4F m;
   m.makeOrthographic(left, right, bottom, top, nearDist, farDist);
   loadMatrix(m, false);
   storeProjection(left, right, bottom, top, nearDist, farDist, true);
}

void GLState::setFrustum(F32 left, F32 right, F32 bottom, F32 top, F32 nearDist, F32 farDist)
{
   Matrix4F m;
   m.makeFrustum(left, right, bottom, top, nearDist, farDist);
   loadMatrix(m, false);
   storeProjection(left, right, bottom, top, nearDist, farDist, false);
}

void GLState::setProjection(F32 left, F32 right, F32 bottom, F32 top, F32 nearDist, F32 farDist, bool ortho)
{
   if (ortho)
      setOrtho(left, right, bottom, top, nearDist, farDist);
   else
      setFrustum(left, right, bottom, top, nearDist, farDist);
   // Multiplied in after the projection, so points pass through the axis swap first and the
   // projection second.
   multMatrix(gState.axisSwap, false);
}

void GLState::getProjectionParams(F32& left, F32& right, F32& bottom, F32& top, F32& nearDist, F32& farDist)
{
   left = gState.left;
   right = gState.right;
   bottom = gState.bottom;
   top = gState.top;
   nearDist = gState.nearDist;
   farDist = gState.farDist;
}

void GLState::getProjectionParamsDouble(F64& left, F64& right, F64& bottom, F64& top, F64& nearDist, F64& farDist)
{
   F32 values[6];
   getProjectionParams(values[0], values[1], values[2], values[3], values[4], values[5]);
   left = values[0];
   right = values[1];
   bottom = values[2];
   top = values[3];
   nearDist = values[4];
   farDist = values[5];
}

bool GLState::isOrtho() { return gState.ortho; }

GLState::ProjectionParams GLState::getProjectionRecord()
{
   return {gState.left, gState.right, gState.bottom, gState.top, gState.nearDist, gState.farDist, gState.ortho};
}

void GLState::restoreProjectionRecord(const ProjectionParams& params)
{
   // Brings back the parameters and the scale only. The matrix itself is not touched, so the
   // caller restores it separately, for instance with popMatrix.
   storeProjection(params.left, params.right, params.bottom, params.top, params.nearDist, params.farDist,
                   params.ortho);
}

void GLState::setViewport(const RectI& rect)
{
   const S32 windowHeight = Platform::getWindowSize().y;
   // GL counts y from the bottom of the window. With a window 480 high, a rectangle at y 10 and
   // 100 high starts at 480 - 10 - 100 = 370.
   const S32 bottom = windowHeight - rect.point.y - rect.extent.y;
   GL::Viewport(rect.point.x, bottom, rect.extent.x, rect.extent.y);
   // The viewport alone does not limit glClear; the scissor box keeps clears inside the same
   // rectangle.
   GL::Scissor(rect.point.x, bottom, rect.extent.x, rect.extent.y);
   GL::Enable(GL_SCISSOR_TEST);
   gState.viewport = rect;
   // Width 640 gives a scale of 1 and width 1280 gives 2; the height plays no part.
   gState.viewportScale = F32(rect.extent.x) * 0.0015625f;
   // The scale depends on the viewport width too, so it must follow a resize even if the
   // projection stays.
   updateWorldToScreenScale();
}

RectI GLState::getViewport() { return gState.viewport; }
F32 GLState::getViewportScale() { return gState.viewportScale; }
F32 GLState::getWorldToScreenScale() { return gState.worldToScreenScale; }
// With a world scale of 320, radius 1 at distance 10 covers 1 / 10 * 320 = 32 pixels. The distance
// must not be zero.
F32 GLState::projectRadius(F32 distance, F32 radius) { return radius / distance * gState.worldToScreenScale; }

// ---- camera -----------------------------------------------------------------------------------

Matrix4F GLState::getCameraMatrix() { return gState.cameraMatrix; }
const Matrix4F* GLState::getCameraMatrixPtr() { return &gState.cameraMatrix; }
U32 GLState::getCameraMatrixSerial() { return gState.cameraChangeCount; }
const Matrix4F* GLState::getAxisSwapMatrix() { return &gState.axisSwap; }

// ---- window projection ------------------------------------------------------------------------

void GLState::getGLMatrices(F64 modelview[16], F64 projection[16], S32 viewport[4])
{
   // Reads GL and not the record, so changes still waiting in deferred mode do not show until
   // flushMatrices. The viewport does come from the record.
   GL::GetDoublev(GL_MODELVIEW_MATRIX, modelview);
   GL::GetDoublev(GL_PROJECTION_MATRIX, projection);
   gluViewport(viewport);
}

bool GLState::projectToScreen(const Point3F& point, Point3F& out, const F64* modelview, const F64* projection,
                              const S32* viewport)
{
   F64 glModelview[16] = {};
   F64 glProjection[16] = {};
   S32 recordedViewport[4];
   // Each null argument is filled in on its own, so a caller projecting many points can fetch all
   // three once with getGLMatrices and pass them in.
   if (!modelview)
   {
      GL::GetDoublev(GL_MODELVIEW_MATRIX, glModelview);
      modelview = glModelview;
   }
   if (!projection)
   {
      GL::GetDoublev(GL_PROJECTION_MATRIX, glProjection);
      projection = glProjection;
   }
   if (!viewport)
   {
      gluViewport(recordedViewport);
      viewport = recordedViewport;
   }
   // Zeroed because out is written even when the projection fails; only the return value tells the
   // two apart.
   F64 x = 0, y = 0, z = 0;
   const bool projected = GL::GluProject(point.x, point.y, point.z, modelview, projection, viewport, &x, &y, &z) == GL_TRUE;
   out = {F32(x), F32(y), F32(z)};
   return projected;
}

// ---- what tests look at --------------------------------------------------------------------------

U32 GLState::getSelectedStack() { return gState.stackIndex; }
U32 GLState::getActiveTextureUnit() { return gState.activeTextureUnit; }
// The bottom matrix counts, so a stack with nothing pushed has depth 1. The index is not checked
// and must be below StackCount.
U32 GLState::getStackDepth(U32 stack) { return U32(gState.stacks[stack].size()); }
const Matrix4F& GLState::getTop(U32 stack) { return gState.topOf(stack); }
