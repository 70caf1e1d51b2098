/*
 * Draws a textured, alpha-blended square that spins at a set speed. The transform and the fields
 * travel in one block from packUpdate to unpackUpdate, which reloads the texture and refits the
 * box. In each rendered frame prepRenderImage queues an image, and renderObject then advances the
 * angle by the time passed and draws the quad. The angle is never sent, so each client keeps its
 * own.
 */
#include "game/fxRenderObject.h"

#include <cmath>

#include "console/console.h"
#include "core/bitStream.h"
#include "dgl/glDispatch.h"
#include "dgl/glState.h"
#include "game/effectSupport.h"
#include "platform/platform.h"
#include "platform/platformGL.h"
#include "sceneGraph/sceneState.h"

IMPLEMENT_CO_NETOBJECT_V1(fxRenderObject);

fxRenderObject::fxRenderObject()
{
   mTypeMask |= Effects::ObjectTypes::Static | Effects::ObjectTypes::StaticTS | Effects::ObjectTypes::StaticRendered;
   mNetFlags |= Ghostable;
   texture = StringTable::insert("");
}

void fxRenderObject::initPersistFields()
{
   Parent::initPersistFields();
   addField("QuadSize", TypeF32, Offset(quadSize, fxRenderObject));
   addField("QuadRotateSpeed", TypeF32, Offset(quadRotateSpeed, fxRenderObject));
   addField("Texture", TypeFilename, Offset(texture, fxRenderObject));
   addField("ObjColor", TypeColorI, Offset(objColor, fxRenderObject));
}

// The box must follow quadSize: a size of 4 gives x and z from -2 to 2, while y keeps half a unit
// each way because the quad itself is flat. The object box is set before resetWorldBox, which
// works from it.
void fxRenderObject::updateBoxes()
{
   const F32 half = quadSize * 0.5f;
   mObjBox = {{-half, -0.5f, -half}, {half, 0.5f, half}};
   resetWorldBox();
   setRenderTransform(mObjToWorld);
}

bool fxRenderObject::onAdd()
{
   if (!Parent::onAdd())
      return false;
   updateBoxes();
   addToScene();
   return true;
}

void fxRenderObject::onRemove()
{
   removeFromScene();
   Parent::onRemove();
}

void fxRenderObject::inspectPostApply()
{
   Parent::inspectPostApply();
   setMaskBits(FieldsMask);
}

U32 fxRenderObject::packUpdate(NetConnection* connection, U32 mask, BitStream* stream)
{
   const U32 retMask = Parent::packUpdate(connection, mask, stream);
   // One flag covers all the fields, so a change to any of them resends the whole block.
   // unpackUpdate must read in this same order.
   if (stream->writeFlag(mask & FieldsMask))
   {
      stream->writeAffineTransform(mObjToWorld);
      stream->writeString(texture);
      stream->write(quadSize);
      stream->write(quadRotateSpeed);
      stream->writeColorI(objColor);
   }
   return retMask;
}

void fxRenderObject::unpackUpdate(NetConnection* connection, BitStream* stream)
{
   Parent::unpackUpdate(connection, stream);
   if (!stream->readFlag())
      return;
   Matrix4F transform;
   stream->readAffineTransform(&transform);
   texture = stream->readInternedString();
   Effects::readFinite(stream, &quadSize);
   Effects::readFinite(stream, &quadRotateSpeed);
   stream->readColorI(&objColor);
   setTransform(transform);
   // Released first, so an empty or refused name leaves no texture and renderObject draws nothing.
   mTexture.release();
   if (texture[0])
   {
      if (Effects::isLoadableName(texture))
         mTexture.setFromFile(texture, TextureType::Bitmap, true);
      else
         Con::errorf("fxRenderObject: refused the texture \"%s\" from the server", texture);
   }
   updateBoxes();
}

bool fxRenderObject::prepRenderImage(SceneState* state, U32 stateKey, U32, bool)
{
   if (!takeRenderState(state, stateKey) || !state->isObjectRendered(this))
      return false;
   SceneRenderImage* image = new SceneRenderImage;
   image->obj = this;
   image->sortType = SceneRenderImage::ImageOpaque;
   state->insertRenderImage(image);
   // False is returned even when an image was queued; the drawing comes later through
   // renderObject.
   return false;
}

void fxRenderObject::spin(F32 dt)
{
   // The step is wrapped before it is added: 0.5 s at 900 degrees per second is 450, so 90 is
   // added, and an angle of 300 becomes 390, then 30. A negative speed gives negative angles, as
   // fmod keeps the sign.
   mQuadAngle += std::fmod(dt * quadRotateSpeed, 360.0f);
   // The angle itself wraps too, so hours of spinning keep its precision.
   mQuadAngle = std::fmod(mQuadAngle, 360.0f);
   // An overflowing step makes fmod return NaN, which would otherwise stay in the angle for good.
   if (!std::isfinite(mQuadAngle))
      mQuadAngle = 0;
}

void fxRenderObject::renderObject(SceneState* state, SceneRenderImage*)
{
   const U32 now = Platform::getVirtualMilliseconds();
   const F32 dt = F32(now - mLastRenderTime) * 0.001f;
   // Stored before the texture check, so time spent without a texture does not build up into a
   // jump.
   mLastRenderTime = now;
   if (mTexture.isNull())
      return;
   const RectI viewport = GLState::getViewport();
   GLState::setMatrixMode(GL_PROJECTION);
   GLState::pushMatrix();
   state->setupProjection();
   GLState::pushMatrix();
   GLState::multMatrix(mObjToWorld);
   spin(dt);
   GLState::rotate(mQuadAngle, 0, 0, 1);
   GLState::flushMatrices();
   GL::Enable(GL_BLEND);
   GL::BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
   GL::Enable(GL_TEXTURE_2D);
   GL::BindTexture(GL_TEXTURE_2D, mTexture.getGLName());
   GL::Color4f(1, 1, 1, 1);
   const F32 s = quadSize * 0.5f;
   GL::Begin(GL_QUADS);
   GL::TexCoord2f(0, 0);
   GL::Vertex3f(-s, 0, s);
   GL::TexCoord2f(1, 0);
   GL::Vertex3f(s, 0, s);
   GL::TexCoord2f(1, 1);
   GL::Vertex3f(s, 0, -s);
   GL::TexCoord2f(0, 1);
   GL::Vertex3f(-s, 0, -s);
   GL::End();
   GL::Disable(GL_BLEND);
   GL::Disable(GL_TEXTURE_2D);
   // The pops mirror the pushes: the object's matrix first, then the projection.
   GLState::popMatrix();
   GLState::setMatrixMode(GL_PROJECTION);
   GLState::popMatrix();
   GLState::setMatrixMode(GL_MODELVIEW);
   GLState::setViewport(viewport);
}
