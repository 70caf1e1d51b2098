// GLState: the engine's own record of GL's transformation state.
//
// Six matrix stacks (0 projection, 1 model-view, 2..5 the texture matrices of
// units 0..3), the viewport, the parameters of the current projection and
// the last camera matrix. Renderers change matrices only through here, never
// with GL's own stack calls, so anyone can read the current matrices without
// asking GL and unchanged matrices cost no GL call.
//
// Rules:
// - Matrices are row-major (math/mMatrix.h); every hand-over to GL (an
//   "upload") transposes a copy and calls glLoadMatrixf.
// - Each stack's change counter grows whenever its top changes; a load of an
//   equal matrix, a product with the identity, a pop back to an equal
//   matrix, re-selecting the selected mode and re-activating the active unit
//   change nothing and call nothing. Comparisons are exact, element by element.
// - Deferred mode (one shape detail's drawing) updates the record only; the
//   changed tops reach GL at GLState::flushMatrices, at most one upload per
//   stack. The active texture unit always goes to GL at once.
// - The record knows GL's real matrix mode, so a flush after mode changes in
//   deferred mode uploads into the right matrix and leaves GL in the mode
//   the record shows.
// - While a texture stack is selected, activating another unit (0..3)
//   selects that unit's stack, as GL itself does.
// - Every stack holds at least one matrix (the identity bottom); a pop of
//   the bottom is refused with an error.
// - Main thread only; GL must be current for anything that uploads.
#pragma once

#include "dgl/glDispatch.h"
#include "math/mMatrix.h"
#include "math/mPoint.h"
#include "math/mRect.h"
#include "platform/types.h"

class GLState
{
public:
   static constexpr U32 StackCount = 6;
   static constexpr U32 ProjectionStack = 0;
   static constexpr U32 ModelviewStack = 1;
   /// The stack of texture unit n is FirstTextureStack + n (n = 0..3).
   static constexpr U32 FirstTextureStack = 2;

   // ---- stacks ---------------------------------------------------------------------
   /// GL_PROJECTION, GL_MODELVIEW or GL_TEXTURE (the active unit's stack);
   /// anything else prints "Invalid matrix mode." and selects the projection
   /// stack, in the record and in GL alike.
   static void setMatrixMode(GLenum mode);
   /// GL_TEXTURE0 + n; goes to GL at once unless n is already active.
   static void setActiveTextureUnit(GLenum unit);
   /// Copies the top; no GL call.
   static void pushMatrix();
   static void popMatrix();
   /// Replaces the top; with recordCamera the top also becomes the camera matrix.
   static void loadMatrix(const Matrix4F& matrix, bool recordCamera = false);
   /// top = top x matrix (the given matrix acts on points first).
   static void multMatrix(const Matrix4F& matrix, bool recordCamera = false);
   /// The same with 16 floats in GL's column-major order.
   static void multMatrixGL(const F32* columnMajor);
   static void loadMatrixGL(const F32* columnMajor);
   static void loadIdentity();
   static void translate(F32 x, F32 y, F32 z);
   static void scale(F32 x, F32 y, F32 z);
   /// About the axis as given (not normalised); a near-zero axis is no rotation.
   static void rotate(F32 degrees, F32 x, F32 y, F32 z);

   static Matrix4F getProjection();
   static Matrix4F getModelview();
   /// The top's address, valid until that stack next changes size.
   static const Matrix4F* getProjectionPtr();
   static const Matrix4F* getModelviewPtr();
   /// The change counter of the stack the mode selects; an invalid mode
   /// prints "Invalid matrix mode." and answers the projection stack's.
   static U32 getStackSerial(GLenum mode);

   static void setDeferred(bool on);
   static bool isDeferred();
   /// Uploads every top GL has not received yet.
   static void flushMatrices();
   /// Every stack back to a single identity, loaded into GL; GL and the
   /// record end in model-view mode with unit 0 active. Called after every
   /// screen mode is set (the context may be new).
   static void resetStacks();
   /// Frees the stacks' storage at exit (each keeps its identity bottom).
   static void releaseStacks();

   // ---- projection and viewport -------------------------------------------------------
   /// Load into the selected stack (callers select the projection first).
   static void setOrtho(F32 left, F32 right, F32 bottom, F32 top, F32 nearDist, F32 farDist);
   static void setFrustum(F32 left, F32 right, F32 bottom, F32 top, F32 nearDist, F32 farDist);
   /// setOrtho or setFrustum, then the axis swap into GL's eye space.
   static void setProjection(F32 left, F32 right, F32 bottom, F32 top, F32 nearDist, F32 farDist, bool ortho);
   static void getProjectionParams(F32& left, F32& right, F32& bottom, F32& top, F32& nearDist, F32& farDist);
   static void getProjectionParamsDouble(F64& left, F64& right, F64& bottom, F64& top, F64& nearDist, F64& farDist);
   static bool isOrtho();
   /// The recorded projection parameters, so that a pass that sets its own
   /// projection can put the caller's back after popping its matrix.
   struct ProjectionParams
   {
      F32 left, right, bottom, top, nearDist, farDist;
      bool ortho;
   };
   static ProjectionParams getProjectionRecord();
   /// Records params as the current projection (and its world-to-screen
   /// scale) without touching any matrix.
   static void restoreProjectionRecord(const ProjectionParams& params);

   /// rect in window coordinates (y down): glViewport and glScissor from the
   /// bottom of the window, scissor test on.
   static void setViewport(const RectI& rect);
   static RectI getViewport();
   /// Viewport width / 640.
   static F32 getViewportScale();
   /// Pixels per world unit at distance 1.
   static F32 getWorldToScreenScale();
   /// On-screen pixels of a radius at a distance.
   static F32 projectRadius(F32 distance, F32 radius);

   // ---- camera -------------------------------------------------------------------------
   static Matrix4F getCameraMatrix();
   static const Matrix4F* getCameraMatrixPtr();
   static U32 getCameraMatrixSerial();
   /// Engine space (x right, y forward, z up) to GL eye space.
   static const Matrix4F* getAxisSwapMatrix();

   // ---- window projection -----------------------------------------------------------------
   /// A point to (window x, window y down, depth). Null matrices are read
   /// from GL; a null viewport is the recorded one. True when GLU succeeds.
   static bool projectToScreen(const Point3F& point, Point3F& out, const F64* modelview = nullptr,
                               const F64* projection = nullptr, const S32* viewport = nullptr);
   /// GL's two matrices and the recorded viewport in GLU's form (x, y + height, width, -height).
   static void getGLMatrices(F64 modelview[16], F64 projection[16], S32 viewport[4]);

   // ---- what tests look at ---------------------------------------------------------------
   static U32 getSelectedStack();
   static U32 getActiveTextureUnit();
   static U32 getStackDepth(U32 stack);
   static const Matrix4F& getTop(U32 stack);
};
