// Player: the decorations a character draws itself in the translucent pass
// (the ring on the ground, the node billboards) and the coloured outline of
// its toon materials that marks selection.
//
// The ring drawing runs on the client object and sets the server object's
// outline every frame: the outline follows the ghosted selection values.
#include <cmath>
#include <cstring>

#include "collision/odePhysics.h"
#include "dgl/gSurface.h"
#include "dgl/glDispatch.h"
#include "game/player.h"
#include "math/mQuat.h"
#include "math/mMathFn.h"
#include "math/mathUtils.h"
#include "platform/platform.h"
#include "sceneGraph/sceneState.h"
#include "sceneGraph/shader.h"
#include "ts/tsShapeInstance.h"

namespace
{
// After a death the unselected ring fades over these 3000 ms, while the billboards take 10000 ms.
constexpr U32 RingFadeMs = 3000;
constexpr U32 BillboardFadeMs = 10000;
constexpr U32 PulsePeriodMs = 2000;
// The capacity of the local shader array in setupOutlineMaterials, also handed to collectShaders
// as its limit.
constexpr U32 MaxOutlineShaders = 256;
constexpr F32 OutlineWidth = 3.0f;
// A negative factor pulls the ground quads towards the viewer in depth, so that they win against
// the floor they lie on. It scales with the polygon's slope in depth, since the constant term is
// passed as 0.
constexpr F32 RingPolygonOffset = -8.0f;
constexpr F32 BarHalfWidth = 0.454f;
constexpr U32 RingRayMask = 255;
constexpr F32 TinyComponent = 0.0001f;
const ColorF FriendlyColor{0.45f, 0.82f, 0.39f, 1};
const ColorF HostileColor{0.75f, 0.25f, 0.25f, 1};
const ColorF HighlightColor{0, 0.5f, 0, 1};
// clearOutline leaves this value in mOutlineColor, while the materials get their own saved colours
// back.
const ColorF ClearedOutlineColor{1, 0, 1, 1};

/// The bar's colour by hit counter: 0 or 1 green, 2 yellow, 3 or more red (pulsing).
struct BarColorRow
{
   S32 fromHits;
   ColorF color;
   bool pulses;
};
// The order matters: the drawing loop takes the first row whose fromHits is reached, so the rows
// must run from high to low. A counter of 5 stops at the first row; a counter of 1 falls through
// to the last.
const BarColorRow BarColors[] = {
   {3, {0.75f, 0.25f, 0.25f, 1}, true},
   {2, {0.94f, 0.86f, 0.47f, 1}, false},
   {0, {0.45f, 0.82f, 0.39f, 1}, false},
};

constexpr F32 RingUV[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
constexpr F32 BarUV[4][2] = {{0.273f, 0}, {0.727f, 0}, {0.727f, 1}, {0.273f, 1}};

/// The toon shader classes (the GL forms and the settings that stand in before GL starts).
constexpr const char* ToonShaderNames[] = {"ToonShader", "ToonShaderSettings", "FixedFunctionToonShader",
                                           "ARBPerFragmentToonShader"};

bool isToonShader(const Shader* shader)
{
   // The match is on the exact, case-sensitive class name, so a new toon shader class gets no
   // outline until its name is in the table.
   for (const char* name : ToonShaderNames)
      if (std::strcmp(shader->getName(), name) == 0)
         return true;
   return false;
}

U32 lineColorHash() { return ShaderManager::hashName("lineColor"); }
U32 lineWidthHash() { return ShaderManager::hashName("lineWidth"); }

void writeOutline(Shader* shader, const ColorF& color, F32 width)
{
   shader->setParameter(lineColorHash(), ShaderParamValue::makeFloat4(color.red, color.green, color.blue, color.alpha));
   shader->setParameter(lineWidthHash(), ShaderParamValue::makeFloat(width));
}

/// The horizontal part of v over its length; v with z 0 unchanged when it is tiny.
Point3F flatDirection(Point3F v)
{
   // Callers tell a failed direction by its length: normalised it is 1, while a tiny one keeps its
   // raw size. For example (0.005, 0.005, -1) has squares of 0.000025, below the bound, and comes
   // back as (0.005, 0.005, 0).
   v.z = 0;
   const bool tiny = v.x * v.x <= TinyComponent && v.y * v.y <= TinyComponent;
   const F32 length = tiny ? 0 : v.len();
   return length > TinyComponent ? v / length : v;
}
} // namespace

// ---- the render hook ------------------------------------------------------------------------------------

void Player::renderShape(SceneState* state, SceneRenderImage* image)
{
   Parent::renderShape(state, image);
   // The rings must come before the billboards: renderSelectionRings starts the death clock that
   // renderBillboards reads for its own fade.
   if (image->isTranslucent)
   {
      renderSelectionRings(state);
      renderBillboards(state);
   }
   if (smRenderDestination)
   {
      GSurface::resetRenderState();
      renderDestinationDebug();
   }
   if (smRenderCombatProximity)
   {
      GSurface::resetRenderState();
      renderCombatProximity();
   }
}

// ---- the ring ---------------------------------------------------------------------------------------------

void Player::drawRingQuad(const Point3F* corners, const F32 (*uv)[2], const ColorF& color, TextureRef& texture)
{
   // A missing texture binds name 0, so the quad does not pick up whatever texture was bound last.
   GL::BindTexture(GL_TEXTURE_2D, texture.isNull() ? 0 : texture.getGLName());
   GL::Color4f(color.red, color.green, color.blue, color.alpha);
   GL::Begin(GL_TRIANGLE_FAN);
   // Corners and uv are paired by index and must run round the edge of the quad, because the fan
   // joins them in that order.
   for (int i = 0; i < 4; i++)
   {
      GL::TexCoord2f(uv[i][0], uv[i][1]);
      GL::Vertex3f(corners[i].x, corners[i].y, corners[i].z);
   }
   GL::End();
}

void Player::renderSelectionRings(SceneState* state)
{
   Player* server = getServerPlayer();
   // Mode 0 draws nothing and drops the selection. The outline is cleared only if it is on, so the
   // materials are not rewritten every frame. The return comes before any GL state is changed.
   if (mSelectionRingMode == 0)
   {
      mSelected = false;
      mSelectedFriendly = true;
      if (server->mOutlineOn)
         server->clearOutline();
      return;
   }
   const U32 now = Platform::getVirtualMilliseconds();
   // A character brought back to life fades again from its next death.
   if (mStats.hitPoints > 0)
      mDeathTime = 0;
   F32 fade = 1.0f;
   // A dead character that is selected skips this block and keeps a full ring; its fade clock can
   // start only once it is deselected.
   if (mStats.hitPoints < 1 && !mSelected)
   {
      if (server->mOutlineOn)
         server->clearOutline();
      // 0 stands for a clock not yet started, so a time of 0 is stored as 1.
      if (mDeathTime == 0)
         mDeathTime = now ? now : 1;
      // 1500 ms after the start the fade is 0.5. From 3000 ms on the method leaves before touching
      // GL state.
      const U32 elapsed = now - mDeathTime;
      if (elapsed >= RingFadeMs)
         return;
      fade = 1.0f - F32(elapsed) / F32(RingFadeMs);
   }

   GL::Disable(GL_LIGHTING);
   GL::Enable(GL_TEXTURE_2D);
   GL::Enable(GL_BLEND);
   GL::BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
   // Depth writes are off so that the blended quads, which lie in one plane, do not block each
   // other or what is drawn later.
   GL::DepthMask(GL_FALSE);
   GL::TexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
   GL::Enable(GL_POLYGON_OFFSET_FILL);
   GL::PolygonOffset(RingPolygonOffset, 0);

   ColorF bar;
   for (const BarColorRow& row : BarColors)
      if (mHitCounter >= row.fromHits)
      {
         bar = row.color;
         // A triangle wave: 700 ms into the period gives alpha 0.7, and 1500 ms folds back to 500
         // and gives 0.5. The factor 0.001 is one over half the period, so it has to change with
         // PulsePeriodMs.
         U32 t = (now - mRingStartTime) % PulsePeriodMs;
         if (t > PulsePeriodMs / 2)
            t = PulsePeriodMs - t;
         bar.alpha = row.pulses ? F32(t) * 0.001f * fade : fade;
         break;
      }

   // The ring's frame: on the root joint, facing the camera, lying on the ground.
   Point3F centre = getRenderPosition();
   // Only x and y follow the root joint; the height stays that of the render position, so an
   // animation that lifts the body does not lift the ring.
   if (mShapeInstance && mRootNode >= 0 && size_t(mRootNode) < mShapeInstance->nodeTransforms.size())
   {
      const Point3F root = getRenderTransform().mulPoint(mShapeInstance->nodeTransforms[size_t(mRootNode)].getPosition());
      centre.x = root.x;
      centre.y = root.y;
   }
   // The 0.5 test below separates the two results of flatDirection: a normalised vector has
   // squared length 1, an unnormalised one at most 0.0002.
   Point3F forward = flatDirection(state->getCameraForward());
   // A camera looking straight down gives no horizontal direction: the
   // character's own forward axis then, so that the ring is not a point.
   if (forward.lenSquared() < 0.5f)
      forward = flatDirection(getRenderTransform().getColumn3(1));
   Point3F up{0, 0, 1};
   RayInfo ground;
   const Point3F above = centre + Point3F{0, 0, 1.0f};
   const Point3F below = centre - Point3F{0, 0, 5.0f};
   // Only the normal of the hit is used, not its point. When the ray, from 1 above to 5 below the
   // centre, meets nothing, the ring stays level.
   if (odeRayCast(&ground, &above, &below, RingRayMask))
      up = ground.normal;
   // With forward (0, 1, 0) and up (0, 0, 1) this gives (1, 0, 0), the right-hand side. The side
   // axis leans with the ground while forward stays horizontal.
   const Point3F side = mCross(forward, up);
   const F32 k = mPlayerData ? mPlayerData->healthMeterScale : 1.0f;
   // Ring and bar share the centre and the depth k and differ only in half width. The corner order
   // matches that of the UV tables.
   auto corners = [&](F32 halfWidth, Point3F* out) {
      const F32 xs[4] = {-halfWidth, halfWidth, halfWidth, -halfWidth};
      const F32 ys[4] = {k, k, -k, -k};
      for (int i = 0; i < 4; i++)
         out[i] = centre + side * xs[i] + forward * ys[i];
   };
   Point3F ring[4];
   Point3F barQuad[4];
   corners(k, ring);
   corners(BarHalfWidth * k, barQuad);

   // White leaves the top texture its own colours. A selection replaces it, so the top layer drawn
   // in mode 1 is tinted as well.
   ColorF ringColor{1, 1, 1, fade};
   if (mSelected)
   {
      ringColor = mSelectedFriendly ? FriendlyColor : HostileColor;
      ringColor.alpha = fade;
      drawRingQuad(ring, RingUV, ringColor, mSelectionRingMode == 2 ? mSelectRingTexture : mRingSelectTexture);
      server->setOutline({ringColor.red, ringColor.green, ringColor.blue, ringColor.alpha}, OutlineWidth);
   }
   else if (server->mSelectableHighlight)
      server->setOutline(HighlightColor, OutlineWidth);
   else if (server->mOutlineOn)
      server->clearOutline();

   // The layers blend over each other, so their order counts: a black base, the bar, then the top.
   // No bar is drawn at a counter of 0, so the green row shows at 1 hit.
   if (mSelectionRingMode == 1)
   {
      drawRingQuad(ring, RingUV, {0, 0, 0, fade}, mRingBarTexture);
      if (mHitCounter != 0)
         drawRingQuad(barQuad, BarUV, bar, mRingBarTexture);
      drawRingQuad(ring, RingUV, ringColor, mRingTopTexture);
   }

   // These are fixed values, not the ones found on entry: whatever draws next gets lighting on and
   // blending, texturing and alpha test off.
   GL::Disable(GL_POLYGON_OFFSET_FILL);
   GL::DepthMask(GL_TRUE);
   GL::Disable(GL_BLEND);
   GL::Disable(GL_TEXTURE_2D);
   GL::Disable(GL_ALPHA_TEST);
   GL::Enable(GL_LIGHTING);
}

// ---- billboards -------------------------------------------------------------------------------------------

void Player::renderBillboards(SceneState* state)
{
   if (!mPlayerData || !mShapeInstance)
      return;
   const U32 now = Platform::getVirtualMilliseconds();
   F32 fade = 1.0f;
   if (mStats.hitPoints < 1)
   {
      // After 2500 ms the fade is 0.75. The factor 0.0001 is one over BillboardFadeMs, so the two
      // must change together.
      const U32 elapsed = now - mDeathTime;
      fade = elapsed < BillboardFadeMs ? 1.0f - F32(elapsed) * 0.0001f : 0.0f;
   }
   const Point3F& scale = getScale();
   const Point3F camera = state->getCameraPosition();
   const TSShape* shape = getShapeResource();
   for (U32 n = 0; n < PlayerData::Billboards; n++)
   {
      // An empty texture name marks an unused billboard slot.
      if (!mPlayerData->billboardTextureName[n][0])
         continue;
      // Starts as the character's own transform, which stays in use when the named node is not
      // found.
      Matrix4F node = getRenderTransform();
      const S32 nodeIndex = shape ? shape->findNodeByName(mPlayerData->billboardNodeName[n]) : -1;
      if (nodeIndex >= 0 && size_t(nodeIndex) < mShapeInstance->nodeTransforms.size())
         MathRoutines::multiplyMatrices(node, mShapeInstance->nodeTransforms[size_t(nodeIndex)], node);
      const Point3F& o = mPlayerData->billboardNodeOffset[n];
      // The offset is scaled first and then taken through the node's transform, so it is measured
      // in the node's axes and turns with it.
      const Point3F anchor = node.mulPoint({o.x * scale.x, o.y * scale.y, o.z * scale.z});
      Matrix4F frame;
      // Without the full clamp the board takes the camera's viewing direction, or just its
      // horizontal part with billboardClampZ. With it, the board keeps the node's orientation plus
      // a turn given in degrees.
      if (!mPlayerData->billboardClampAll[n])
      {
         const Point3F forward = state->getCameraForward();
         frame = orientationFromDirection(mPlayerData->billboardClampZ[n] ? flatDirection(forward) : forward);
      }
      else
      {
         frame = node;
         AngleAxisF turn;
         turn.axis = {0, 0, 1};
         turn.angle = mDegToRad(mPlayerData->billboardZRotation[n]);
         frame.mulRotation(turn);
      }
      // Set last, because in the clamped case the frame still carries the node's position without
      // the offset.
      frame.setPosition(anchor);

      GL::Disable(GL_LIGHTING);
      GL::Enable(GL_TEXTURE_2D);
      if (mPlayerData->billboardOverrideColor[n])
      {
         const ColorI& c = mPlayerData->billboardColor[n];
         GL::TexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
         GL::Color4ub(c.red, c.green, c.blue, U8(F32(c.alpha) * fade));
      }
      else
         GL::Color4ub(0, 0, 0, U8(fade * 255.0f));
      GL::Enable(GL_BLEND);
      // Additive blending: the board can only brighten what is behind it, so the boards need no
      // sorting among themselves, and the fade works through the source alpha.
      GL::BlendFunc(GL_SRC_ALPHA, GL_ONE);
      GL::BlendEquationEXT(GL_FUNC_ADD_EXT);
      GL::DepthMask(GL_FALSE);
      TextureRef& texture = mPlayerData->billboardTextures[n];
      GL::BindTexture(GL_TEXTURE_2D, texture.isNull() ? 0 : texture.getGLName());

      const F32 w = scale.x * mPlayerData->billboardScaleX[n];
      const F32 h = mPlayerData->billboardScaleZ[n] * scale.z;
      // Normalised so that billboardOffsetToCamera is a distance: 0.5 moves the board half a unit
      // at scale 1. The shift is added in world space after the frame, so the board's orientation
      // does not affect it.
      Point3F toCamera = camera - anchor;
      toCamera.normalize();
      const Point3F lift = toCamera * mPlayerData->billboardOffsetToCamera[n];
      const Point3F shift{lift.x * scale.x, lift.y * scale.y, lift.z * scale.z};
      const Point3F quad[4] = {{-w, 0, -h}, {w, 0, -h}, {w, 0, h}, {-w, 0, h}};
      constexpr F32 uv[4][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
      GL::Begin(GL_QUADS);
      for (int i = 0; i < 4; i++)
      {
         const Point3F corner = frame.mulPoint(quad[i]) + shift;
         GL::TexCoord2f(uv[i][0], uv[i][1]);
         GL::Vertex3f(corner.x, corner.y, corner.z);
      }
      GL::End();
      GL::Disable(GL_TEXTURE_2D);
      GL::Disable(GL_BLEND);
      GL::DepthMask(GL_TRUE);
   }
}

// ---- the outline ------------------------------------------------------------------------------------------

void Player::setupOutlineMaterials()
{
   // The server object holds only the wanted outline; the list of materials is built on the client
   // object.
   if (!isGhost())
   {
      mOutlineColor = {0, 0, 0, 1};
      mOutlineWidth = OutlineWidth;
      mOutlineOn = false;
      return;
   }
   // Emptied before the shape test, so that a character without a shape keeps no pointers to
   // earlier shaders.
   mOutlineMaterials.clear();
   if (!mShapeInstance)
      return;
   // Its own shaders: an outline marks this character, not every one of its shape.
   mShapeInstance->makeMaterialListUnique();
   Shader* shaders[MaxOutlineShaders];
   const S32 count = mShapeInstance->collectShaders(shaders, MaxOutlineShaders);
   const Player* server = getLinkedServer();
   for (S32 i = 0; i < count; i++)
   {
      if (!isToonShader(shaders[i]))
         continue;
      ShaderParamValue color = ShaderParamValue::ofKind(ShaderParamValue::KindFloat4);
      ShaderParamValue width = ShaderParamValue::ofKind(ShaderParamValue::KindFloat);
      // Read before writeOutline below: these are the values clearOutline puts back, and reading
      // them later would save the highlight as the material's own line.
      shaders[i]->getParameter(color, lineColorHash());
      shaders[i]->getParameter(width, lineWidthHash());
      const F32* c = color.floatValues;
      mOutlineMaterials.push_back({shaders[i], {c[0], c[1], c[2], c[3]}, width.floatValues[0]});
      // An outline switched on before this shape was set up is applied here, since setOutline
      // could reach only the materials listed at that time.
      if (server && server->mOutlineOn)
         writeOutline(shaders[i], server->mOutlineColor, server->mOutlineWidth);
   }
}

void Player::setOutline(const ColorF& color, F32 width)
{
   if (isGhost())
      return;
   mOutlineColor = color;
   mOutlineWidth = width;
   mOutlineOn = true;
   // Without a client object the values are just stored, and setupOutlineMaterials picks them up
   // later.
   if (Player* client = getClientObject())
      for (const OutlineMaterial& material : client->mOutlineMaterials)
         writeOutline(material.shader, color, width);
}

void Player::clearOutline()
{
   if (isGhost())
      return;
   mOutlineOn = false;
   mOutlineColor = ClearedOutlineColor;
   mOutlineWidth = OutlineWidth;
   // Each material gets its own saved colour and width back, as they may differ from one shader to
   // the next.
   if (Player* client = getClientObject())
      for (const OutlineMaterial& material : client->mOutlineMaterials)
         writeOutline(material.shader, material.lineColor, material.lineWidth);
}
