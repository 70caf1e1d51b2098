// ParticleEmitter's drawing: in the scene through its render image, and in
// screen space for a GUI emitter (renderGui). Each particle is one quad
// drawn on its own; the blend function and GL lighting switch only where
// neighbouring particles differ, and a texture is bound only when it
// changes.
#include <cmath>

#include "dgl/glDispatch.h"
#include "dgl/glState.h"
#include "game/engineParticleEmitter.h"
#include "math/mConstants.h"
#include "math/mMathFn.h"
#include "platform/platformGL.h"
#include "sceneGraph/sceneState.h"

namespace
{
/// One particle of a draw and its depth key (kept in list order, unsorted).
struct DrawEntry
{
   // Borrowed from the emitter's particle list, so an entry is only good for the draw it was
   // filled for.
   Particle* particle;
   F32 depth;
};

/// The draw arrays, reused from draw to draw.
DynamicArray<DrawEntry> gSceneEntries;
DynamicArray<DrawEntry> gGuiEntries;

// Corners span -1 to 1 in x and z, so multiplying by half the size gives a quad of the full size.
// The tables of texture coordinates below follow the order in which each quad builds its vertices.
constexpr Point3F QuadCorners[4] = {{-1, 0, -1}, {1, 0, -1}, {1, 0, 1}, {-1, 0, 1}};
constexpr F32 BillboardTexCoords[4][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
// Here u runs along the particle's direction: vertices 0 and 1 at the tail have u = 0, vertices 2
// and 3 at the head have u = 1.
constexpr F32 OrientedTexCoords[4][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
// Compared with squared components, so it stands for a speed of 0.01 along each axis.
constexpr F32 NearlyStillSquared = 0.0001f;
constexpr F32 SpinToRadians = F32(M_PI_D / 180.0 / 1000.0);

/// The particle's rotation: its spin over its age plus its rotation at birth.
F32 rotationOf(const Particle& particle)
{
   // Age is in ms and the spin in degrees per second: 90 at an age of 500 ms adds 45 degrees,
   // about 0.785 radians, to the rotation at birth.
   return F32(particle.age) * particle.spinSpeed * SpinToRadians + particle.initialRotation;
}

// Rebuilds the array from the linked list before each draw. With byZ the key is the particle's z
// and depthAxis is ignored; otherwise it is the position's projection on depthAxis.
void refill(DynamicArray<DrawEntry>& entries, Particle* particles, const Point3F& depthAxis, bool byZ)
{
   // Grown once to the count (appending one by one would grow it 16 at a time).
   U32 count = 0;
   for (const Particle* walk = particles; walk; walk = walk->next)
      count++;
   entries.clear();
   entries.increment(count);
   U32 i = 0;
   for (Particle* walk = particles; walk && i < entries.size(); walk = walk->next, i++)
      entries[i] = {walk, byZ ? walk->position.z : mDot(depthAxis, walk->position)};
}

// The plain GL forms of the lighting add-on's reset and combine calls.
void plainResetState()
{
   static const F32 ambient[4] = {0, 0, 0, 0};
   static const F32 diffuse[4] = {1, 1, 1, 1};
   GL::Materialfv(GL_FRONT_AND_BACK, GL_AMBIENT, ambient);
   GL::Materialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, diffuse);
   // OpenGL guarantees at least eight fixed-function lights, numbered consecutively from
   // GL_LIGHT0.
   for (U32 i = 0; i < 8; i++)
      GL::Disable(GL_LIGHT0 + i);
   GL::Disable(GL_LIGHTING);
}

void plainSetupCombine()
{
   // Without the combine extension these enums are invalid, so the unit is left as it is.
   if (!gGLCapabilities.textureEnvCombine)
      return;
   GL::TexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
   GL::TexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, GL_MODULATE);
   GL::TexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_RGB, GL_TEXTURE);
   GL::TexEnvi(GL_TEXTURE_ENV, GL_SOURCE1_RGB, GL_PREVIOUS);
   // Doubles the result, so a primary colour of 0.5 leaves the texture's colour unchanged and
   // brighter light can lift it above that.
   GL::TexEnvi(GL_TEXTURE_ENV, GL_RGB_SCALE, 2);
   GL::TexEnvi(GL_TEXTURE_ENV, GL_COMBINE_ALPHA, GL_MODULATE);
   GL::TexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_ALPHA, GL_TEXTURE);
   GL::TexEnvi(GL_TEXTURE_ENV, GL_SOURCE1_ALPHA, GL_PREVIOUS);
}

void plainResetCombine()
{
   if (!gGLCapabilities.textureEnvCombine)
      return;
   // The scale belongs to the texture unit and would otherwise double whatever is drawn through it
   // next.
   GL::TexEnvi(GL_TEXTURE_ENV, GL_RGB_SCALE, 1);
   GL::TexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
}

/// The active unit's combiner: rgb = a x b, alpha = the alpha sources (one for replace).
void setCombiner(GLint rgb0, GLint rgb1, GLint alphaMode, GLint alpha0, GLint alpha1)
{
   GL::TexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
   GL::TexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, GL_MODULATE);
   GL::TexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_RGB, rgb0);
   GL::TexEnvi(GL_TEXTURE_ENV, GL_SOURCE1_RGB, rgb1);
   GL::TexEnvi(GL_TEXTURE_ENV, GL_COMBINE_ALPHA, alphaMode);
   GL::TexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_ALPHA, alpha0);
   // GL_REPLACE takes a single argument, so alpha1 is ignored for it.
   if (alphaMode != GL_REPLACE)
      GL::TexEnvi(GL_TEXTURE_ENV, GL_SOURCE1_ALPHA, alpha1);
}

void call(void (*entry)())
{
   if (entry)
      entry();
}
} // namespace

// Returns the one shared table by reference, so replacing an entry changes every later lit draw.
// It starts with no dynamic light entry and the plain GL forms for the rest.
ParticleLightingServices& particleLightingServices()
{
   static ParticleLightingServices services{nullptr, plainResetState, plainSetupCombine, plainResetCombine};
   return services;
}

// ---- the render image ---------------------------------------------------------------------------------

bool ParticleEmitter::prepRenderImage(SceneState* state, U32 stateKey, U32, bool)
{
   if (!takeRenderState(state, stateKey) || !state->isObjectRendered(this))
      return false;
   // The image is handed to the scene state, which calls back into renderObject later. The result
   // is false on both paths, so it doesn't tell whether an image was inserted.
   SceneRenderImage* image = new SceneRenderImage;
   image->obj = this;
   image->isTranslucent = true;
   image->sortType = SceneRenderImage::ImagePointSorted;
   state->setImageDistance(this, image);
   state->insertRenderImage(image);
   return false;
}

// ---- lit mode -----------------------------------------------------------------------------------------

void ParticleEmitter::setupLighting(const Particle* particles)
{
   mLit = false;
   // One particle that allows lighting puts the whole draw into lit mode; the others are then
   // handled one by one in drawParticles. An empty list stays unlit.
   for (const Particle* walk = particles; walk && !mLit; walk = walk->next)
      mLit = walk->data->allowLighting;
   mGLLighting = mLit;
   if (!mLit)
      return;
   // Loaded on the first lit draw and kept by the emitter for later ones.
   if (mLightingTexture.isNull())
      mLightingTexture.setFromFile(LightingTextureName, ParticleData::ParticleTextureType);
   ParticleLightingServices& lighting = particleLightingServices();
   if (lighting.setupDynamicLights)
      lighting.setupDynamicLights(this);
   // One normal serves all the quads, as drawParticles sends none of its own.
   GL::Normal3f(0, 0, 1);
   // Unit 0: the particle's texture x its colour (the constant).
   GLState::setActiveTextureUnit(GL_TEXTURE0);
   GL::Enable(GL_TEXTURE_2D);
   // Only a placeholder on this unit: the first particle's texture replaces it in drawParticles.
   GL::BindTexture(GL_TEXTURE_2D, mLightingTexture.getGLName());
   setCombiner(GL_TEXTURE, GL_CONSTANT, GL_MODULATE, GL_TEXTURE, GL_CONSTANT);
   // Unit 1: x the lit primary colour, at the add-on's colour scale.
   GLState::setActiveTextureUnit(GL_TEXTURE1);
   GL::Enable(GL_TEXTURE_2D);
   // A unit takes part only with a usable texture bound, even though its combiner below never
   // samples it.
   GL::BindTexture(GL_TEXTURE_2D, mLightingTexture.getGLName());
   call(lighting.setupCombine);
   // Comes after the add-on's call and replaces its sources but not its colour scale, which
   // setCombiner doesn't touch. Alpha passes through from unit 0, so light changes a particle's
   // colour but not its opacity.
   setCombiner(GL_PREVIOUS, GL_PRIMARY_COLOR, GL_REPLACE, GL_PREVIOUS, 0);
   // The draw loop binds textures and sets the constant colour on the active unit, so unit 0 must
   // be the one left active.
   GLState::setActiveTextureUnit(GL_TEXTURE0);
}

void ParticleEmitter::cleanupLighting()
{
   ParticleLightingServices& lighting = particleLightingServices();
   call(lighting.resetState);
   // Combiner settings are kept per unit, so unit 1 has to be active while its combine is reset
   // and its texturing turned off.
   GLState::setActiveTextureUnit(GL_TEXTURE1);
   call(lighting.resetCombine);
   GL::Disable(GL_TEXTURE_2D);
   GLState::setActiveTextureUnit(GL_TEXTURE0);
   GL::TexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
}

// ---- the draw loop ------------------------------------------------------------------------------------

template <class Entries, class QuadFn> void ParticleEmitter::drawParticles(const Entries& entries, QuadFn quad)
{
   GL::Enable(GL_BLEND);
   // Additive blending, matching invAlpha = false below; the two must start out in agreement, or
   // the first particles would blend wrongly.
   GL::BlendFunc(GL_SRC_ALPHA, GL_ONE);
   GL::Enable(GL_TEXTURE_2D);
   GL::TexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
   // Particles are still tested against the scene's depth but don't write their own, so
   // overlapping quads don't hide one another.
   GL::DepthMask(GL_FALSE);
   // Follows the GL_MODULATE setting because lit mode replaces it with its own combiner on unit 0.
   setupLighting(mParticles);

   bool invAlpha = false;
   // Needed because 0 is also a real texture value: without it, a first particle with an empty
   // handle would keep a texture bound earlier.
   bool anyBound = false;
   GLuint bound = 0;
   Point3F vertices[4];
   for (U32 i = 0; i < entries.size(); i++)
   {
      const Particle& particle = *entries[i].particle;
      const ParticleData& data = *particle.data;
      if (data.useInvAlpha != invAlpha)
      {
         invAlpha = data.useInvAlpha;
         GL::BlendFunc(GL_SRC_ALPHA, invAlpha ? GL_ONE_MINUS_SRC_ALPHA : GL_ONE);
      }
      // An empty handle binds texture 0: the quad is drawn untextured.
      const GLuint texture = data.textureFor(particle.age, particle.textureIndex).getGLName();
      if (!anyBound || texture != bound)
      {
         GL::BindTexture(GL_TEXTURE_2D, texture);
         bound = texture;
         anyBound = true;
      }
      const F32(*texCoords)[2] = quad(particle, vertices);
      // A null result means this particle isn't drawn; the blend and texture tracking above is
      // already up to date for the next one.
      if (!texCoords)
         continue;
      if (mLit)
      {
         // In lit mode the particle's colour travels as unit 0's constant, which leaves the
         // primary colour free for the light.
         GL::TexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, &particle.color.red);
         if (data.allowLighting != mGLLighting)
         {
            mGLLighting = data.allowLighting;
            if (mGLLighting)
               GL::Enable(GL_LIGHTING);
            else
            {
               GL::Disable(GL_LIGHTING);
               // With lighting off the current colour is the primary one. At the plain combine's
               // scale of 2, 0.5 x 2 = 1, so the particle shows its own texture and colour unlit.
               GL::Color4f(0.5f, 0.5f, 0.5f, 1);
            }
         }
      }
      else
         GL::Color4fv(&particle.color.red);
      GL::Begin(GL_QUADS);
      for (U32 v = 0; v < 4; v++)
      {
         GL::TexCoord2f(texCoords[v][0], texCoords[v][1]);
         GL::Vertex3fv(&vertices[v].x);
      }
      GL::End();
   }

   // Leaves unit 0 active, so the calls below restore that unit.
   if (mLit)
      cleanupLighting();
   GL::Disable(GL_TEXTURE_2D);
   GL::Disable(GL_BLEND);
   GL::TexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
   GL::DepthMask(GL_TRUE);
}

// ---- scene and GUI ------------------------------------------------------------------------------------

void ParticleEmitter::renderObject(SceneState* state, SceneRenderImage*)
{
   if (mGuiMode || !mEmitterData)
      return;
   // Put back at the end, together with both matrices, as setting up the object's projection may
   // change it.
   const RectI viewport = GLState::getViewport();
   GLState::setMatrixMode(GL_PROJECTION);
   GLState::pushMatrix();
   state->setupObjectProjection(this);
   GLState::setMatrixMode(GL_MODELVIEW);
   GLState::pushMatrix();
   GLState::multMatrix(getRenderTransform());
   const Matrix4F modelview = GLState::getModelview();
   refill(gSceneEntries, mParticles, {modelview(1, 0), modelview(1, 1), modelview(1, 2)}, false);

   // The transpose's rotation takes camera axes to world axes.
   Matrix4F toWorld;
   // For a pure rotation the transpose is the inverse. In camera space x points right and z up,
   // which gives the two edges of a quad that faces the viewer.
   modelview.transposeTo(toWorld);
   const Point3F right = toWorld.mulVector({1, 0, 0});
   const Point3F up = toWorld.mulVector({0, 0, 1});
   const Point3F camera = state->getCameraPosition();
   const bool oriented = mEmitterData->orientParticles;
   const bool onVelocity = mEmitterData->orientOnVelocity;

   drawParticles(gSceneEntries, [&](const Particle& particle, Point3F* vertices) -> const F32(*)[2] {
      const F32 half = particle.size * 0.5f;
      if (!oriented)
      {
         const F32 angle = rotationOf(particle);
         const F32 c = std::cos(angle), s = std::sin(angle);
         for (U32 v = 0; v < 4; v++)
         {
            const Point3F& corner = QuadCorners[v];
            // Rotates the corner in the quad's own plane: at 90 degrees c = 0 and s = 1, so corner
            // (1, 1) moves to (-1, 1).
            const F32 x = corner.x * c - corner.z * s;
            const F32 z = corner.x * s + corner.z * c;
            vertices[v] = particle.position + (right * x + up * z) * half;
         }
         return BillboardTexCoords;
      }
      Point3F dir = onVelocity ? particle.velocity : particle.birthDirection;
      // Too slow to give a direction: a velocity of 0.005 on each axis skips the quad, while 0.02
      // on one axis draws it. The birth direction isn't tested this way.
      if (onVelocity && dir.x * dir.x <= NearlyStillSquared && dir.y * dir.y <= NearlyStillSquared &&
          dir.z * dir.z <= NearlyStillSquared)
         return nullptr;
      // Perpendicular to both the line of sight and the direction, so the quad keeps its long axis
      // on dir and turns its face to the camera.
      Point3F side = mCross(particle.position - camera, dir);
      MathRoutines::normalize3F(side);
      MathRoutines::normalize3F(dir);
      // The quad reaches half a size each way along dir and along side, so the particle sits at
      // its centre.
      const Point3F a = particle.position - dir * half;
      const Point3F b = particle.position + dir * half;
      vertices[0] = a + side * half;
      vertices[1] = a - side * half;
      vertices[2] = b - side * half;
      vertices[3] = b + side * half;
      return OrientedTexCoords;
   });

   // Undone in reverse order of the pushes, ending in modelview mode.
   GLState::popMatrix();
   GLState::setMatrixMode(GL_PROJECTION);
   GLState::popMatrix();
   GLState::setMatrixMode(GL_MODELVIEW);
   GLState::setViewport(viewport);
}

void ParticleEmitter::renderGui(const Point2I& extent)
{
   if (!mEmitterData)
      return;
   refill(gGuiEntries, mParticles, {}, true);
   const F32 width = F32(extent.x);
   drawParticles(gGuiEntries, [&](const Particle& particle, Point3F* vertices) -> const F32(*)[2] {
      // Size is a fraction of the control's width: 0.1 in a control 200 wide gives a quad of 20,
      // half of it 10. Positions are used unscaled, and the orientation flags aren't consulted.
      const F32 half = width * particle.size * 0.5f;
      const F32 angle = rotationOf(particle);
      const F32 c = std::cos(angle), s = std::sin(angle);
      for (U32 v = 0; v < 4; v++)
      {
         const Point3F& corner = QuadCorners[v];
         // In the screen plane: the GUI's projection sees depths 0 to -1 only, so a
         // quad at the particle's own z (1 where the control emits) would be clipped.
         vertices[v] = {particle.position.x + half * (corner.x * c - corner.z * s),
                        particle.position.y + half * (corner.x * s + corner.z * c), 0};
      }
      return BillboardTexCoords;
   });
}
