/*
 * Draws a shaft of light as a glowing foot quad plus two crossing sets of textured planes that
 * spread away from a light point behind it. Fields and script calls change the settings on the
 * server object, whose setters mark ShaftMask; packUpdate then sends the full set and unpackUpdate
 * applies it to the ghost. prepRenderImage queues one translucent image when a texture is loaded,
 * and renderObject sets up the matrices around drawShaft, which calls drawPlanes once per
 * direction.
 */
#include "game/volumeLight.h"
#include <algorithm>
#include <cmath>
#include "console/console.h"
#include "console/consoleTypes.h"
#include "core/bitStream.h"
#include "dgl/glDispatch.h"
#include "dgl/glState.h"
#include "game/effectSupport.h"
#include "sceneGraph/sceneState.h"

IMPLEMENT_CO_NETOBJECT_V1(volumeLight);

volumeLight::volumeLight()
{
   texture = StringTable::insert("");
   mTypeMask |= Effects::ObjectTypes::Static | Effects::ObjectTypes::StaticTS | Effects::ObjectTypes::StaticRendered;
   mNetFlags |= Ghostable | ScopeAlways;
}

volumeLight::~volumeLight() { mShaftTexture.release(); }

// The range is 0 to MaxSubdivisions. 0 switches off the planes of that direction, and n gives n +
// 1 planes.
S32 volumeLight::clampSubdivisions(S32 value) { return std::clamp(value, 0, MaxSubdivisions); }

void volumeLight::initPersistFields()
{
   // These fields are tied straight to the members and bypass the setters, which is why onAdd and
   // inspectPostApply clamp the subdivisions again.
   Parent::initPersistFields();
   addField("Texture", TypeFilename, Offset(texture, volumeLight));
   addField("lpDistance", TypeF32, Offset(lpDistance, volumeLight));
   addField("ShootDistance", TypeF32, Offset(shootDistance, volumeLight));
   addField("Xextent", TypeF32, Offset(xExtent, volumeLight));
   addField("Yextent", TypeF32, Offset(yExtent, volumeLight));
   addField("SubdivideU", TypeS32, Offset(subdivideU, volumeLight));
   addField("SubdivideV", TypeS32, Offset(subdivideV, volumeLight));
   addField("FootColour", TypeColorF, Offset(footColour, volumeLight));
   addField("TailColour", TypeColorF, Offset(tailColour, volumeLight));
}

bool volumeLight::onAdd()
{
   subdivideU = clampSubdivisions(subdivideU);
   subdivideV = clampSubdivisions(subdivideV);
   if (!Parent::onAdd())
      return false;
   updateObjectBox();
   setRenderTransform(mObjToWorld);
   // A ghost whose texture already came in through unpackUpdate skips this, so the file isn't
   // loaded twice.
   if (isGhost() && mShaftTexture.isNull())
      setLTexture(texture);
   return true;
}

void volumeLight::onRemove()
{
   mShaftTexture.release();
   Parent::onRemove();
}

void volumeLight::inspectPostApply()
{
   subdivideU = clampSubdivisions(subdivideU);
   subdivideV = clampSubdivisions(subdivideV);
   resetWorldBox();
   setRenderTransform(mObjToWorld);
   Parent::inspectPostApply();
   setMaskBits(ShaftMask);
}

// The box takes the full extents to each side, while the foot quad spans half of them: an xExtent
// of 4 gives a box of -4 .. 4 and a foot of -2 .. 2. Along z the tails end at most shootDistance
// beyond the foot.
void volumeLight::updateObjectBox()
{
   mObjBox.min = {-xExtent, -yExtent, -shootDistance};
   mObjBox.max = {xExtent, yExtent, shootDistance};
   resetWorldBox();
}

// Common end of the value setters. Pass true for a value updateObjectBox uses (shootDistance and
// the two extents), or the box would keep its old size. A ghost marks nothing, as updates flow
// from the server.
void volumeLight::changed(bool boxes)
{
   if (boxes)
   {
      updateObjectBox();
      setRenderTransform(mObjToWorld);
   }
   if (!isGhost())
      setMaskBits(ShaftMask);
}

void volumeLight::setLTexture(const char* name)
{
   // A null name becomes the empty one, so texture is never null and can be compared and indexed
   // freely.
   texture = StringTable::insert(name ? name : "");
   // The old texture goes first: with an empty or refused name the object is left without one, and
   // prepRenderImage then draws nothing.
   mShaftTexture.release();
   // Names from the server name files inside the game's data only.
   if (texture[0] && Effects::isLoadableName(texture))
      mShaftTexture.setFromFile(texture, TextureType::Bitmap, true);
   else if (texture[0])
      Con::errorf("volumeLight: refused the texture \"%s\"", texture);
   if (!isGhost())
      setMaskBits(ShaftMask);
}

void volumeLight::setlpDistance(F32 value)
{
   lpDistance = value;
   // lpDistance bends the planes but has no part in the object box, hence false.
   changed(false);
}

void volumeLight::setShootDistance(F32 value)
{
   shootDistance = value;
   changed(true);
}

void volumeLight::setXextent(F32 value)
{
   xExtent = value;
   changed(true);
}

void volumeLight::setYextent(F32 value)
{
   yExtent = value;
   changed(true);
}

void volumeLight::setSubdivideU(S32 value)
{
   subdivideU = clampSubdivisions(value);
   changed(false);
}

void volumeLight::setSubdivideV(S32 value)
{
   subdivideV = clampSubdivisions(value);
   changed(false);
}

void volumeLight::setFootColour(const ColorF& colour)
{
   footColour = colour;
   changed(false);
}

void volumeLight::setTailColour(const ColorF& colour)
{
   tailColour = colour;
   changed(false);
}

U32 volumeLight::packUpdate(NetConnection* connection, U32 mask, BitStream* stream)
{
   const U32 retMask = Parent::packUpdate(connection, mask, stream);
   // The mask isn't consulted for these values: ShaftMask brings an update about, and each update
   // carries the whole set. The order is the one unpackUpdate reads.
   stream->writeAffineTransform(mObjToWorld);
   stream->writeString(texture ? texture : "", 255);
   for (F32 v : {lpDistance, shootDistance, xExtent, yExtent})
      stream->write(v);
   stream->write(subdivideU);
   stream->write(subdivideV);
   stream->writeColorF(footColour);
   stream->writeColorF(tailColour);
   return retMask;
}

void volumeLight::unpackUpdate(NetConnection* connection, BitStream* stream)
{
   Parent::unpackUpdate(connection, stream);
   Matrix4F transform;
   stream->readAffineTransform(&transform);
   const char* name = stream->readInternedString(true);
   // Filled in the order lpDistance, shootDistance, xExtent, yExtent, matching the list in
   // packUpdate.
   F32 sizes[4] = {};
   for (F32& v : sizes)
      stream->read(&v);
   S32 u = 0, v = 0;
   stream->read(&u);
   stream->read(&v);
   ColorF foot, tail;
   stream->readColorF(&foot);
   stream->readColorF(&tail);
   // The shaft's own values are still in locals here, so a failed read or a non-finite size or
   // matrix leaves them unchanged.
   if (stream->getErrorFlag() || !mAllFinite(sizes, 4) || !mAllFinite(transform.m, 16))
      return;
   // The null test comes first because dStrcmp needs a real string. An unchanged name with a
   // loaded texture skips the reload, which matters since the name arrives with each update.
   if (!name || dStrcmp(name, texture) != 0 || mShaftTexture.isNull())
      setLTexture(name);
   lpDistance = sizes[0];
   shootDistance = sizes[1];
   xExtent = sizes[2];
   yExtent = sizes[3];
   // Clamped on this side as well; the count sets how many planes drawPlanes loops over.
   subdivideU = clampSubdivisions(u);
   subdivideV = clampSubdivisions(v);
   footColour = foot;
   tailColour = tail;
   setTransform(transform);
   // Follows the new sizes and transform, since the world box depends on both.
   updateObjectBox();
   setRenderTransform(mObjToWorld);
}

bool volumeLight::prepRenderImage(SceneState* state, U32 stateKey, U32, bool)
{
   if (!takeRenderState(state, stateKey))
      return false;
   // Without a texture there is nothing to queue, so renderObject can count on a loaded one.
   if (!enable || mShaftTexture.isNull() || !state->isObjectRendered(this))
      return false;
   SceneRenderImage* image = new SceneRenderImage;
   image->obj = this;
   image->isTranslucent = true;
   image->sortType = SceneRenderImage::ImagePointSorted;
   state->setImageDistance(this, image);
   state->insertRenderImage(image);
   return false;
}

void volumeLight::renderObject(SceneState* state, SceneRenderImage* image)
{
   Parent::renderObject(state, image);
   // Kept because setting up the projection may change the viewport; it is put back at the end.
   const RectI viewport = GLState::getViewport();
   GLState::setMatrixMode(GL_PROJECTION);
   GLState::pushMatrix();
   state->setupProjection();
   GLState::setMatrixMode(GL_MODELVIEW);
   GLState::pushMatrix();
   // No scale is applied: the shaft's size comes from its extents and distances alone.
   GLState::multMatrix(getTransform());
   drawShaft();
   // Undoes the state drawShaft leaves on: modulated texturing and blending. Whatever is drawn
   // next would otherwise inherit them.
   GL::TexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
   GL::Enable(GL_DEPTH_TEST);
   GL::Disable(GL_TEXTURE_2D);
   GL::Disable(GL_BLEND);
   // Each pop needs its own matrix mode, modelview here and projection next; the mode ends on
   // modelview.
   GLState::popMatrix();
   GLState::setMatrixMode(GL_PROJECTION);
   GLState::popMatrix();
   GLState::setMatrixMode(GL_MODELVIEW);
   GLState::setViewport(viewport);
}

namespace
{
struct ShaftVertex
{
   Point3F p;
   F32 s, t;
   // Points at the light's own footColour or tailColour, so a vertex must not outlive the draw
   // call.
   const ColorF* colour;
};

void emit(const ShaftVertex& v)
{
   // Colour and texture coordinates come before the position, because glVertex issues the vertex
   // with the values current at that moment.
   GL::Color4f(v.colour->red, v.colour->green, v.colour->blue, v.colour->alpha);
   GL::TexCoord2f(v.s, v.t);
   GL::Vertex3f(v.p.x, v.p.y, v.p.z);
}
} // namespace

// Draws count + 1 evenly spaced planes, each as two quads joined along the middle. With acrossX,
// subdivideU = 4 and xExtent = 2, x runs 1, 0.5, 0, -0.5, -1: five planes, ten quads.
void volumeLight::drawPlanes(bool acrossX) const
{
   const S32 count = acrossX ? subdivideU : subdivideV;
   if (count <= 0)
      return;
   const F32 hx = xExtent * 0.5f, hy = yExtent * 0.5f;
   const Point3F light{0, 0, -lpDistance};
   // Moves a foot point shootDistance further along the ray from the light. With lpDistance 3 and
   // shootDistance 10, foot (4, 0, 0) has a ray (4, 0, 3) of length 5 and ends at (12, 0, 6). A
   // foot exactly at the light has no direction and stays put, which avoids dividing by zero.
   auto tail = [&](const Point3F& foot) {
      Point3F ray = foot - light;
      const F32 length = ray.len();
      return length > 0 ? foot + ray * (shootDistance / length) : foot;
   };
   GL::Begin(GL_QUADS);
   for (S32 step = 0; step <= count; step++)
   {
      // Across x the planes run from the far side down, across y upwards.
      const S32 i = acrossX ? count - step : step;
      const F32 f = F32(i) / F32(count);
      Point3F a, m, b;
      if (acrossX)
      {
         const F32 x = f * xExtent - hx;
         a = {x, -hy, 0};
         m = {x, 0, 0};
         b = {x, hy, 0};
      }
      else
      {
         const F32 y = f * yExtent - hy;
         a = {-hx, y, 0};
         m = {0, y, 0};
         b = {hx, y, 0};
      }
      const Point3F ta = tail(a), tb = tail(b);
      // The middle tail is set between ta and tb, which mirror each other, so the far edge stays
      // straight. Its own ray would overshoot: with x = 0, hy = 4, lpDistance 3 and shootDistance
      // 10 the outer tails end at z = 6, the middle would at z = 10.
      const Point3F tm = acrossX ? Point3F{ta.x, 0, ta.z} : Point3F{0, ta.y, ta.z};
      // One coordinate is the plane's place in its set, the other runs 0, 0.5, 1 across the plane.
      // Foot and tail share the same pair, so the texture is drawn out along the rays.
      auto st = [&](F32 along) { return acrossX ? std::pair<F32, F32>{f, along} : std::pair<F32, F32>{along, f}; };
      // Each group of four goes round its quad's outline: a, m, tm, ta, then tm, m, b, tb. Foot
      // corners take footColour and tail corners tailColour, and OpenGL blends between them.
      const ShaftVertex quads[8] = {
         {a, st(0).first, st(0).second, &footColour},     {m, st(0.5f).first, st(0.5f).second, &footColour},
         {tm, st(0.5f).first, st(0.5f).second, &tailColour}, {ta, st(0).first, st(0).second, &tailColour},
         {tm, st(0.5f).first, st(0.5f).second, &tailColour}, {m, st(0.5f).first, st(0.5f).second, &footColour},
         {b, st(1).first, st(1).second, &footColour},     {tb, st(1).first, st(1).second, &tailColour}};
      for (const ShaftVertex& v : quads)
         emit(v);
   }
   GL::End();
}

void volumeLight::drawShaft() const
{
   GL::Enable(GL_TEXTURE_2D);
   GL::TexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
   GL::Enable(GL_BLEND);
   // Adds light weighted by alpha to what is already there, so the planes brighten where they
   // cross and their drawing order makes no difference. A tail alpha of 0 fades the shaft out.
   GL::BlendFunc(GL_SRC_ALPHA, GL_ONE);
   GL::BindTexture(GL_TEXTURE_2D, mShaftTexture.getGLName());
   GL::Enable(GL_DEPTH_TEST);
   const F32 hx = xExtent * 0.5f, hy = yExtent * 0.5f;
   GL::DepthMask(GL_TRUE);
   GL::Begin(GL_QUADS);
   // The foot quad uses a fixed alpha of 1; footColour's own alpha takes effect in the planes.
   GL::Color4f(footColour.red, footColour.green, footColour.blue, 1.0f);
   const F32 corners[4][4] = {{0, 0, -hx, -hy}, {1, 0, hx, -hy}, {1, 1, hx, hy}, {0, 1, -hx, hy}};
   for (const auto& c : corners)
   {
      GL::TexCoord2f(c[0], c[1]);
      GL::Vertex3f(c[2], c[3], 0);
   }
   GL::End();
   // Depth writes are off for the planes, so that one doesn't hide another behind it; they are
   // turned on again afterwards for later drawing.
   GL::DepthMask(GL_FALSE);
   drawPlanes(true);
   drawPlanes(false);
   GL::DepthMask(GL_TRUE);
}

// ---- script methods -----------------------------------------------------------------------------------------

ConsoleMethod(volumeLight, setLTexture, void, 3, 3, "vlight.setTexture(bitmap)") { object->setLTexture(argv[2]); }

// Arguments start at argv[2], after the method name and the object, which is why the count is 3.
// These methods go through the setters, so a script change is also marked for the ghosts.
ConsoleMethod(volumeLight, setlpDistance, void, 3, 3, "vlight.setlpDistance(value)")
{
   object->setlpDistance(dAtof(argv[2]));
}

ConsoleMethod(volumeLight, setShootDistance, void, 3, 3, "vlight.setShootDistance(value)")
{
   object->setShootDistance(dAtof(argv[2]));
}

ConsoleMethod(volumeLight, setXextent, void, 3, 3, "vlight.setXextent(value)") { object->setXextent(dAtof(argv[2])); }

ConsoleMethod(volumeLight, setYextent, void, 3, 3, "vlight.setYextent(value)") { object->setYextent(dAtof(argv[2])); }

// No range check is needed here: the setter clamps the number.
ConsoleMethod(volumeLight, setSubdivideU, void, 3, 3, "vlight.setSubdivideU(value)")
{
   object->setSubdivideU(dAtoi(argv[2]));
}

ConsoleMethod(volumeLight, setSubdivideV, void, 3, 3, "vlight.setSubdivideV(value)")
{
   object->setSubdivideV(dAtoi(argv[2]));
}

// Six arguments: the usual two, then red, green, blue and alpha, all of them required.
ConsoleMethod(volumeLight, setfootColour, void, 6, 6, "vlight.setfootColour(r, g, b, a)")
{
   object->setFootColour({dAtof(argv[2]), dAtof(argv[3]), dAtof(argv[4]), dAtof(argv[5])});
}

ConsoleMethod(volumeLight, settailColour, void, 6, 6, "vlight.settailColour(r, g, b, a)")
{
   object->setTailColour({dAtof(argv[2]), dAtof(argv[3]), dAtof(argv[4]), dAtof(argv[5])});
}
