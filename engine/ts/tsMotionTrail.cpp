// Motion trails: fading ribbons swept between two nodes of an instance.
#include "dgl/glDispatch.h"
#include "ts/tsShapeInstance.h"

TSShapeInstance::MotionTrail::~MotionTrail() = default;

// Takes the first free slot and returns its number, which clearMotionTrail needs later; -1 means
// bad nodes, a bad lifetime or no free slot.
S32 TSShapeInstance::startMotionTrail(S32 nodeA, S32 nodeB, const ColorF& color, const TextureRef& texture,
                                      F32 lifetime)
{
   const S32 nodes = mShape->nodes.count;
   // Written as a negated comparison so that a NaN lifetime is refused along with zero and
   // negative ones, which keeps the division below valid.
   if (nodeA < 0 || nodeA >= nodes || nodeB < 0 || nodeB >= nodes || !(lifetime > 0))
      return -1;
   for (S32 slot = 0; slot < MaxMotionTrails; slot++)
   {
      if (motionTrails[slot])
         continue;
      MotionTrail* trail = new MotionTrail;
      trail->nodeA = nodeA;
      trail->nodeB = nodeB;
      trail->color = color;
      trail->texture = texture;
      // Life runs from 1 to 0, so a lifetime of 0.5 gives a rate of 2 per unit of dt.
      trail->fadeRate = 1.0f / lifetime;
      motionTrails[slot] = trail;
      return slot;
   }
   return -1;
}

S32 TSShapeInstance::startMotionTrailNamed(S32 nodeA, S32 nodeB, const ColorF& color, const char* textureName,
                                           F32 lifetime)
{
   TextureRef texture;
   // A null or empty name leaves the reference unset, and the trail is then drawn in plain colour.
   if (textureName && textureName[0])
      texture = TextureRef(textureName, TextureType::Mesh, true);
   return startMotionTrail(nodeA, nodeB, color, texture, lifetime);
}

void TSShapeInstance::clearMotionTrail(S32 slot)
{
   if (slot < 0 || slot >= MaxMotionTrails)
      return;
   // Deleting an empty slot does nothing, and the null afterwards is what marks the slot free.
   delete motionTrails[slot];
   motionTrails[slot] = nullptr;
}

// Reads nodeTransforms as they stand, so the instance must be animated before this is called, or
// the new section lags behind the pose.
void TSShapeInstance::updateMotionTrails(F32 dt, const Matrix4F& world, const Point3F& scale)
{
   for (MotionTrail* trail : motionTrails)
   {
      if (!trail)
         continue;
      // Sections are appended at full life and all fade by the same amount, so as long as dt is
      // not negative the expired ones sit together at the front. Counting them is therefore enough
      // to erase the right range.
      size_t expired = 0;
      for (MotionTrail::Section& section : trail->points)
      {
         section.life -= dt * trail->fadeRate;
         if (section.life <= 0)
            expired++;
      }
      trail->points.erase(trail->points.begin(), trail->points.begin() + std::ptrdiff_t(expired));
      MotionTrail::Section section;
      section.a = getNodeWorldPosition(nodeTransforms[size_t(trail->nodeA)], world, scale);
      section.b = getNodeWorldPosition(nodeTransforms[size_t(trail->nodeB)], world, scale);
      section.life = 1.0f;
      trail->points.push_back(section);
   }
}

void TSShapeInstance::renderMotionTrails() const
{
   // The stored points have already been through the world matrix, and no matrix is loaded here,
   // so the current modelview must not contain the instance's own transform.
   GL::Disable(GL_CULL_FACE);
   GL::Disable(GL_LIGHTING);
   GL::Enable(GL_DEPTH_TEST);
   GL::DepthFunc(GL_LESS);
   // Trails test depth but do not write it, so overlapping ribbons do not hide one another.
   GL::DepthMask(GL_FALSE);
   GL::Disable(GL_ALPHA_TEST);
   GL::Enable(GL_BLEND);
   GL::BlendFunc(GL_SRC_ALPHA, GL_ONE);
   GL::ActiveTextureARB(GL_TEXTURE0_ARB);
   for (const MotionTrail* trail : motionTrails)
   {
      // A strip needs two sections, which also keeps n - 1 below from being zero.
      if (!trail || trail->points.size() < 2)
         continue;
      if (trail->texture)
      {
         GL::BindTexture(GL_TEXTURE_2D, trail->texture.getGLName());
         GL::TexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
         GL::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
         GL::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
         GL::Enable(GL_TEXTURE_2D);
      }
      else
         GL::Disable(GL_TEXTURE_2D);
      const size_t n = trail->points.size();
      // The texture is stretched once along the ribbon, from 0 at the oldest section to 1 at the
      // newest; five sections give steps of 0.25.
      const F32 step = 1.0f / F32(n - 1);
      F32 s = 0;
      GL::Begin(GL_TRIANGLE_STRIP);
      for (const MotionTrail::Section& section : trail->points)
      {
         GL::Color4f(trail->color.red, trail->color.green, trail->color.blue, trail->color.alpha * section.life);
         GL::TexCoord2f(s, 0);
         GL::Vertex3f(section.a.x, section.a.y, section.a.z);
         GL::TexCoord2f(s, 1);
         GL::Vertex3f(section.b.x, section.b.y, section.b.z);
         s += step;
      }
      GL::End();
   }
   // These are fixed values, not the state found on entry.
   GL::Enable(GL_CULL_FACE);
   GL::DepthMask(GL_TRUE);
   GL::BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
   GL::Disable(GL_BLEND);
   GL::Disable(GL_TEXTURE_2D);
}
