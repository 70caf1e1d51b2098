// Precipitation's drawing: each shown drop a textured quad facing the
// screen or leaning along its fall, each splash a quad facing the screen,
// through two fixed four-vertex arrays.
#include <algorithm>

#include "dgl/glDispatch.h"
#include "dgl/glState.h"
#include "game/gameConnection.h"
#include "game/precipitation.h"
#include "game/shapeBase.h"
#include "math/mMathFn.h"
#include "platform/platformGL.h"
#include "sceneGraph/sceneState.h"

namespace
{
// uv must stay four tightly packed pairs, since fan passes it to TexCoordPointer with stride 0.
struct Corners
{
   F32 uv[4][2];
};

/// The corners of cell (i, j) of an n x n grid, in the order a quad's vertices are drawn.
constexpr Corners gridCell(U32 cell, U32 n)
{
   // Cells count along a row first: cell 6 of a 4 x 4 grid is row 1, column 2, so with size 0.25
   // its corners run from (0.5, 0.25) to (0.75, 0.5).
   const F32 i = F32(cell / n), j = F32(cell % n), size = 1.0f / F32(n);
   return {{{j * size, i * size}, {(j + 1) * size, i * size}, {(j + 1) * size, (i + 1) * size},
            {j * size, (i + 1) * size}}};
}

template <U32 Count, U32 N> struct GridTable
{
   Corners cells[Count];
   // cells() zeroes the array before the loop fills it, which a constexpr constructor needs before
   // C++20; the two tables are then built at compile time.
   constexpr GridTable() : cells()
   {
      for (U32 k = 0; k < Count; k++)
         cells[k] = gridCell(k, N);
   }
};

constexpr GridTable<Precipitation::DropVariants, 4> DropTexCoords;
constexpr GridTable<Precipitation::SplashFrames, 2> SplashTexCoords;

/// The process-wide vertex arrays of the drops and the splashes.
Point3F gDropVertices[4];
// Each quad overwrites the same four vertices. Their address stays fixed, so VertexPointer is set
// once per pass rather than once per quad.
Point3F gSplashVertices[4];

/// How far the camera's own motion leans the drops.
constexpr F32 CameraLean = 0.3f;
// Floor for the distance the lean is divided by: a drop right at the eye gets at most 0.3 / 2 =
// 0.15 of the camera's velocity, not an unbounded share.
constexpr F32 MinLeanDistance = 2.0f;

// vertices must be the array last given to VertexPointer, as DrawArrays reads through that
// pointer. side and up reach from the centre to the edges, so a size of 0.5 gives a quad 1 unit
// wide. DrawArrays has read the client memory by the time it returns, so the array may be refilled
// at once.
void fan(Point3F* vertices, const Point3F& centre, const Point3F& side, const Point3F& up, const Corners& corners)
{
   vertices[0] = centre + side + up;
   vertices[1] = centre - side + up;
   vertices[2] = centre - side - up;
   vertices[3] = centre + side - up;
   GL::TexCoordPointer(2, GL_FLOAT, 0, corners.uv);
   GL::DrawArrays(GL_TRIANGLE_FAN, 0, 4);
}

/// The camera's right and up axes in the world (rows 0 and 2 of the state's camera matrix).
void cameraAxes(const SceneState* state, Point3F& right, Point3F& up)
{
   const Matrix4F& camera = state->getCameraMatrix();
   right = {camera(0, 0), camera(0, 1), camera(0, 2)};
   up = {camera(2, 0), camera(2, 1), camera(2, 2)};
   MathRoutines::normalize3F(right);
   MathRoutines::normalize3F(up);
}
} // namespace

bool Precipitation::prepRenderImage(SceneState* state, U32 stateKey, U32, bool)
{
   if (!takeRenderState(state, stateKey) || !state->isObjectRendered(this))
      return false;
   SceneRenderImage* image = new SceneRenderImage;
   image->obj = this;
   image->isTranslucent = true;
   image->sortType = SceneRenderImage::ImageDrawLast;
   state->insertRenderImage(image);
   return false;
}

// The quads are built in world coordinates, so no object transform is applied. Either pass may
// return early, but does so before it touches any GL state.
void Precipitation::renderObject(SceneState* state, SceneRenderImage*)
{
   GLState::setMatrixMode(GL_MODELVIEW);
   GLState::pushMatrix();
   drawDrops(state);
   drawSplashes(state);
   GL::TexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
   GLState::setMatrixMode(GL_MODELVIEW);
   GLState::popMatrix();
}

void Precipitation::drawDrops(SceneState* state)
{
   GameConnection* connection = Effects::connectionToServer();
   ShapeBase* camera = connection ? connection->getCameraObject() : nullptr;
   if (!camera || !mPrecipitationData)
      return;
   const Point3F eye = state->getCameraPosition();
   const Point3F cameraVelocity = camera->getVelocity();
   const bool lean = rotateWithCamVel && (cameraVelocity.x != 0 || cameraVelocity.y != 0 || cameraVelocity.z != 0);
   const Point3F wind = getWind();
   const bool billboards = mPrecipitationData->useTrueBillboards;
   const F32 size = mPrecipitationData->dropSize;
   Point3F right, up;
   cameraAxes(state, right, up);

   GL::Enable(GL_BLEND);
   GL::BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
   // Drops are blended in array order, unsorted. With depth writes off, a near drop's transparent
   // texels cannot hide one drawn later behind it.
   GL::DepthMask(GL_FALSE);
   GL::Enable(GL_TEXTURE_2D);
   GL::BindTexture(GL_TEXTURE_2D, mDropTexture.getGLName());
   GL::EnableClientState(GL_VERTEX_ARRAY);
   GL::EnableClientState(GL_TEXTURE_COORD_ARRAY);
   GL::VertexPointer(3, GL_FLOAT, 0, gDropVertices);
   GL::Color3f(1, 1, 1);
   for (const PrecipitationDrop& drop : mDrops)
   {
      if (!drop.shown)
         continue;
      const Point3F& p = drop.renderPosition;
      Point3F side = right * size;
      Point3F rise = up * size;
      if (!billboards)
      {
         Point3F toEye = eye - p;
         const Point3F drift = wind * (1.0f / drop.mass);
         Point3F direction = drift;
         // Nearer drops lean more: at camera speed 20 a drop 10 units away takes 20 x 0.3 / 10 =
         // 0.6 against the camera's motion, one 1 unit away 20 x 0.3 / 2 = 3.
         if (lean)
            direction = drift - cameraVelocity * (CameraLean / std::max(toEye.len(), MinLeanDistance));
         direction.z -= drop.speed;
         MathRoutines::normalize3F(direction);
         MathRoutines::normalize3F(toEye);
         // side is square to both the line of sight and the fall, so the quad turns about its fall
         // axis toward the eye. With toEye (0, 1, 0) and direction (0, 0, -1), side is (-1, 0, 0)
         // and rise (0, 0, 1). Both are normalized again because the cross product shrinks as the
         // two directions come closer to parallel.
         side = mCross(toEye, direction);
         rise = mCross(toEye, side) * 0.5f - direction * 0.5f;
         MathRoutines::normalize3F(side);
         MathRoutines::normalize3F(rise);
         side = side * size;
         rise = rise * size;
      }
      // The unsigned modulo keeps any variant, even a negative one, within the 16 cells.
      fan(gDropVertices, p, side, rise, DropTexCoords.cells[U32(drop.variant) % DropVariants]);
   }
   GL::Disable(GL_TEXTURE_2D);
   GL::DepthMask(GL_TRUE);
   GL::Disable(GL_BLEND);
   GL::DisableClientState(GL_VERTEX_ARRAY);
   GL::DisableClientState(GL_TEXTURE_COORD_ARRAY);
}

void Precipitation::drawSplashes(SceneState* state)
{
   if (mSplashHead == PrecipitationDrop::None || !mPrecipitationData)
      return;
   Point3F right, up;
   cameraAxes(state, right, up);
   right = right * mPrecipitationData->splashSize;
   up = up * mPrecipitationData->splashSize;
   GL::Color3f(1, 1, 1);
   GL::Enable(GL_TEXTURE_2D);
   GL::BindTexture(GL_TEXTURE_2D, mSplashTexture.getGLName());
   GL::Enable(GL_BLEND);
   GL::BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
   GL::DepthMask(GL_FALSE);
   GL::EnableClientState(GL_VERTEX_ARRAY);
   GL::EnableClientState(GL_TEXTURE_COORD_ARRAY);
   GL::VertexPointer(3, GL_FLOAT, 0, gSplashVertices);
   for (S32 i = mSplashHead; i != PrecipitationDrop::None; i = mDrops[U32(i)].splashNext)
   {
      const PrecipitationDrop& drop = mDrops[U32(i)];
      fan(gSplashVertices, drop.hitPoint, right, up, SplashTexCoords.cells[U32(drop.splashFrame) % SplashFrames]);
   }
   GL::DisableClientState(GL_VERTEX_ARRAY);
   GL::DisableClientState(GL_TEXTURE_COORD_ARRAY);
   GL::Disable(GL_BLEND);
   GL::DepthMask(GL_TRUE);
   GL::Disable(GL_TEXTURE_2D);
}
