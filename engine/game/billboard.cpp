/*
 * Carries placed pictures and shapes from the server's objects to the client's ghosts and draws
 * them there. A field change on the server sets a mask bit, packUpdate writes the whole block
 * behind that bit, and unpackUpdate reads it in the same order and reloads the texture or shape.
 * When drawing, prepRenderImage queues an image and renderObject later draws it. The animated quad
 * reuses the plain quad's drawing and replaces just the texture coordinates, which it derives from
 * a frame that advanceTime moves on.
 */
#include "game/billboard.h"

#include <algorithm>
#include <cmath>

#include "console/console.h"
#include "core/bitStream.h"
#include "core/resManager.h"
#include "dgl/glDispatch.h"
#include "dgl/glState.h"
#include "dgl/gSurface.h"
#include "game/effectSupport.h"
#include "math/mathUtils.h"
#include "platform/platformGL.h"
#include "sceneGraph/lightManager.h"
#include "sceneGraph/sceneGraph.h"
#include "sceneGraph/sceneState.h"
#include "ts/tsShape.h"
#include "ts/tsShapeInstance.h"

IMPLEMENT_CO_NETOBJECT_V1(BillboardedQuad);
IMPLEMENT_CO_NETOBJECT_V1(AnimatedBillboardedQuad);
IMPLEMENT_CO_NETOBJECT_V1(BillboardedObject);

namespace
{
/// One stepping loop's most steps; a longer advance finishes by division.
constexpr U32 MaxLoopSteps = 1024;
constexpr F32 SmallComponent = 0.01f;

/// The vector made unit length unless every component is at most 0.01 (then unchanged).
Point3F unitUnlessSmall(const Point3F& v)
{
   // Avoids dividing by a zero or tiny length. (0.02, 0, 0) becomes (1, 0, 0), while (0.01, 0, 0)
   // comes back as it is, so callers can't count on a unit vector.
   if (std::fabs(v.x) <= SmallComponent && std::fabs(v.y) <= SmallComponent && std::fabs(v.z) <= SmallComponent)
      return v;
   return v * (1.0f / v.len());
}

// readTransformAndScale must read the same values in the same order, or every later field of the
// update is misread.
void writeTransformAndScale(BitStream* stream, const Matrix4F& transform, const Point3F& scale)
{
   stream->writeAffineTransform(transform);
   for (F32 value : {scale.x, scale.y, scale.z})
      stream->write(value);
}

/// The transform (also the render transform) and the scale of an update.
void readTransformAndScale(BitStream* stream, SceneObject* object)
{
   Matrix4F transform;
   stream->readAffineTransform(&transform);
   Point3F scale;
   for (F32* value : {&scale.x, &scale.y, &scale.z})
      Effects::readFinite(stream, value);
   // Both transforms are set, so the ghost is drawn at the received placement at once.
   object->setTransform(transform);
   object->setRenderTransform(transform);
   object->setScale(scale);
}

/// The billboards' plain image kind while the debug switch is on, else a sorted translucent one.
void queueBillboardImage(SceneState* state, SceneObject* object)
{
   SceneRenderImage* image = new SceneRenderImage;
   image->obj = object;
   if (!Effects::sceneDebugRender)
   {
      // Only the sorted kind needs a distance, and it is set before the image is handed over.
      image->isTranslucent = true;
      image->sortType = SceneRenderImage::ImagePointSorted;
      state->setImageDistance(object, image);
   }
   state->insertRenderImage(image);
}
} // namespace

// ---- BillboardedQuad ---------------------------------------------------------------------------------------

BillboardedQuad::BillboardedQuad()
{
   mTypeMask |= Effects::ObjectTypes::StaticRendered;
   mNetFlags |= ScopeAlways | Ghostable;
   // The member has no initializer, so it needs a string table entry here before loadTexture or
   // packUpdate can read it.
   textureName = StringTable::insert("");
}

void BillboardedQuad::initPersistFields()
{
   addGroup("billboard");
   addField("textureName", TypeFilename, Offset(textureName, BillboardedQuad));
   addField("clampZ", TypeBool, Offset(clampZ, BillboardedQuad));
   addField("clamAll", TypeBool, Offset(clamAll, BillboardedQuad));
   addField("color", TypeColorI, Offset(color, BillboardedQuad));
   addField("overrideColor", TypeBool, Offset(overrideColor, BillboardedQuad));
   addField("offset", TypeF32, Offset(offset, BillboardedQuad));
   addField("disableDepthTest", TypeBool, Offset(disableDepthTest, BillboardedQuad));
   addField("drawHorizontal", TypeBool, Offset(drawHorizontal, BillboardedQuad));
   endGroup("billboard");
   Parent::initPersistFields();
}

void BillboardedQuad::loadTexture()
{
   if (!textureName || !textureName[0])
      return;
   // The name check comes first, so a refused name is never opened. Refused and failed names give
   // the same message.
   if (!Effects::isLoadableName(textureName) || !mTexture.setFromFile(textureName, TextureType::Bitmap, false))
      Con::errorf("Missing billboard texture: %s", textureName);
}

bool BillboardedQuad::onAdd()
{
   if (!Parent::onAdd())
      return false;
   // The box is set before addToScene, so the object enters the scene with its bounds in place.
   mObjBox = {{-1, -1, -1}, {1, 1, 1}};
   resetWorldBox();
   // Only a ghost needs the texture, since it does the drawing. The server's object marks its
   // block for sending instead.
   if (isGhost())
      loadTexture();
   else
      setMaskBits(BillboardMask);
   addToScene();
   return true;
}

void BillboardedQuad::onRemove()
{
   removeFromScene();
   Parent::onRemove();
}

void BillboardedQuad::onStaticModified(const char* slotName)
{
   Parent::onStaticModified(slotName);
   if (!isGhost())
      setMaskBits(BillboardMask);
}

U32 BillboardedQuad::packUpdate(NetConnection* connection, U32 mask, BitStream* stream)
{
   const U32 retMask = Parent::packUpdate(connection, mask, stream);
   // One flag guards the whole block, so a change of scale or of a single field sends all of it.
   // writeFlag returns the flag it wrote, which keeps the flag and the data behind it in step.
   if (stream->writeFlag(mask & (BillboardMask | ScaleMask)))
   {
      writeTransformAndScale(stream, mObjToWorld, mObjScale);
      stream->writeString(textureName);
      stream->writeFlag(clampZ);
      stream->writeFlag(clamAll);
      stream->writeColorI(color);
      stream->writeFlag(overrideColor);
      stream->write(offset);
      stream->writeFlag(disableDepthTest);
      stream->writeFlag(drawHorizontal);
   }
   return retMask;
}

void BillboardedQuad::unpackUpdate(NetConnection* connection, BitStream* stream)
{
   Parent::unpackUpdate(connection, stream);
   if (!stream->readFlag())
      return;
   readTransformAndScale(stream, this);
   textureName = stream->readInternedString();
   clampZ = stream->readFlag();
   clamAll = stream->readFlag();
   stream->readColorI(&color);
   overrideColor = stream->readFlag();
   Effects::readFinite(stream, &offset);
   disableDepthTest = stream->readFlag();
   drawHorizontal = stream->readFlag();
   // Comes after the name has been read, and runs for each update that carries the block, even if
   // the name is unchanged.
   loadTexture();
}

bool BillboardedQuad::prepRenderImage(SceneState* state, U32 stateKey, U32, bool)
{
   if (takeRenderState(state, stateKey))
      queueBillboardImage(state, this);
   return false;
}

void BillboardedQuad::getTexCoords(Point2F coords[4]) const
{
   // The order is lower left, lower right, upper right, upper left, with 1 at the picture's lower
   // edge. It must match the corners array in renderObject, which pairs the two by index.
   coords[0] = {0, 1};
   coords[1] = {1, 1};
   coords[2] = {1, 0};
   coords[3] = {0, 0};
}

Matrix4F BillboardedQuad::quadOrientation(const Matrix4F& modelview, const Point3F& view) const
{
   // The code relies on a new Matrix4F being the identity: clamAll returns it untouched, and
   // drawHorizontal changes four cells of it. There the corner (sx, 0, sz) becomes (sx, sz, 0).
   Matrix4F m;
   if (clamAll)
      return m;
   if (drawHorizontal)
   {
      // Rows (1, 0, 0), (0, 0, 1), (0, 1, 0): the x-z quad lies in x-y.
      m(1, 1) = 0;
      m(1, 2) = 1;
      m(2, 1) = 1;
      m(2, 2) = 0;
      return m;
   }
   // Without its z the view direction can turn the quad about the vertical only. Looking almost
   // straight up or down leaves a vector near zero, which is passed on without being scaled.
   if (clampZ)
      return orientationFromDirection(unitUnlessSmall({view.x, view.y, 0}));
   // The transpose of a rotation is its inverse, so this cancels the turn of camera and object
   // together and leaves the quad's x-z plane across the view. The translation cells are cleared
   // because only the rotation may be undone.
   modelview.transposeTo(m);
   for (U32 i = 0; i < 3; i++)
      m(i, 3) = m(3, i) = 0;
   m(3, 3) = 1;
   return m;
}

ColorI BillboardedQuad::fadedColor(F32 distance) const
{
   const ColorI base = overrideColor ? color : ColorI{255, 255, 255, 255};
   // The distance is held between 3 and 6 and mapped to 0 to 1. At 4.5 the share is 0.5, so a
   // white channel of 255 becomes 127. Dimming the colour is enough to fade the quad out, since
   // renderObject adds it to the picture and black adds nothing.
   const F32 share = (std::clamp(distance, FadeDistance, FullDistance) - FadeDistance) * 0.33333334f;
   return {U8(F32(base.red) * share), U8(F32(base.green) * share), U8(F32(base.blue) * share), base.alpha};
}

void BillboardedQuad::renderObject(SceneState* state, SceneRenderImage*)
{
   GLState::setMatrixMode(GL_MODELVIEW);
   GLState::pushMatrix();
   // The object's transform must be in place before getModelview is read below, so that
   // quadOrientation can cancel its rotation too. The scale is left out of the matrix and goes
   // into the corners, because a transpose would not undo it.
   GLState::multMatrix(mObjToWorld);
   const Point3F camera = state->getCameraPosition();
   // The world-to-camera matrix's second row is the view direction in the world.
   const Matrix4F cameraMatrix = GLState::getCameraMatrix();
   const Point3F view{cameraMatrix(1, 0), cameraMatrix(1, 1), cameraMatrix(1, 2)};
   const Matrix4F orientation = quadOrientation(GLState::getModelview(), view);
   GLState::flushMatrices();
   GL::Disable(GL_LIGHTING);
   GL::Enable(GL_TEXTURE_2D);
   const Point3F position = getPosition();
   const ColorI drawn = fadedColor((camera - position).len());
   GL::TexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
   GL::Color4ub(drawn.red, drawn.green, drawn.blue, drawn.alpha);
   GL::Enable(GL_BLEND);
   // The quad's colour, weighted by alpha, is added to what is already drawn.
   GL::BlendFunc(GL_SRC_ALPHA, GL_ONE);
   GL::BlendEquationEXT(GL_FUNC_ADD_EXT);
   // Depth is still tested but not written, so a glowing quad does not hide what is drawn behind
   // it later.
   GL::DepthMask(GL_FALSE);
   if (disableDepthTest)
      GL::Disable(GL_DEPTH_TEST);
   GL::BindTexture(GL_TEXTURE_2D, mTexture.isNull() ? 0 : mTexture.getGLName());
   const F32 sx = mObjScale.x;
   const F32 sz = mObjScale.z;
   const Point3F corners[4] = {{-sx, 0, -sz}, {sx, 0, -sz}, {sx, 0, sz}, {-sx, 0, sz}};
   // Runs from the object towards the camera with the length offset: a camera 10 units away along
   // x and an offset of 2 give (2, 0, 0). It is added after the orientation, so it does not turn
   // with the corners.
   const Point3F shift = unitUnlessSmall(camera - position) * offset;
   Point2F coords[4];
   getTexCoords(coords);
   GL::Begin(GL_QUADS);
   for (U32 i = 0; i < 4; i++)
   {
      const Point3F corner = orientation.mulVector(corners[i]) + shift;
      GL::TexCoord2f(coords[i].x, coords[i].y);
      GL::Vertex3f(corner.x, corner.y, corner.z);
   }
   GL::End();
   GL::Disable(GL_TEXTURE_2D);
   GL::Disable(GL_BLEND);
   GL::DepthMask(GL_TRUE);
   // Turned back on only if it was turned off above.
   if (disableDepthTest)
      GL::Enable(GL_DEPTH_TEST);
   GLState::popMatrix();
   GSurface::resetRenderState();
}

// ---- AnimatedBillboardedQuad -------------------------------------------------------------------------------

void AnimatedBillboardedQuad::initPersistFields()
{
   Parent::initPersistFields();
   addGroup("animation");
   addField("horizontalCount", TypeS32, Offset(horizontalCount, AnimatedBillboardedQuad));
   addField("verticalCount", TypeS32, Offset(verticalCount, AnimatedBillboardedQuad));
   addField("switchTime", TypeF32, Offset(switchTime, AnimatedBillboardedQuad));
   addField("callbackCommand", TypeString, Offset(callbackCommand, AnimatedBillboardedQuad));
   endGroup("animation");
}

void AnimatedBillboardedQuad::restart()
{
   mColumn = 0;
   mRow = 0;
   // Sends the frame along with the sheet's settings, so the ghosts start over as well.
   setMaskBits(SheetMask);
}

void AnimatedBillboardedQuad::getTexCoords(Point2F coords[4]) const
{
   // A sheet that can't play counts as one frame covering the whole texture, which also avoids a
   // division by zero. With 4 columns and 2 rows, column 1 of row 1 spans 0.25 to 0.5 across and
   // 0.5 to 1 down.
   const bool playable = isPlayable();
   const F32 h = playable ? F32(horizontalCount) : 1.0f;
   const F32 v = playable ? F32(verticalCount) : 1.0f;
   const F32 column = playable ? F32(mColumn) : 0.0f;
   const F32 row = playable ? F32(mRow) : 0.0f;
   const F32 left = column / h, right = (column + 1) / h;
   const F32 top = row / v, bottom = (row + 1) / v;
   coords[0] = {left, bottom};
   coords[1] = {right, bottom};
   coords[2] = {right, top};
   coords[3] = {left, top};
}

void AnimatedBillboardedQuad::advanceTime(F32 seconds)
{
   if (!isPlayable())
   {
      mColumn = mRow = 0;
      mFrameTime = 0;
      return;
   }
   // Time left from the last advance carries over, and a negative or non-finite step counts as
   // zero. With 2 columns, 1 row, a switchTime of 0.5, 0.2 left over and an advance of 1.0, t
   // starts at 1.2. The first step moves to column 1, the second finds the end, and about 0.2
   // remains.
   F32 t = mFrameTime + (std::isfinite(seconds) && seconds > 0 ? seconds : 0.0f);
   bool steppedAtEnd = false;
   U32 steps = 0;
   while (t >= switchTime)
   {
      // The limit also guarantees that the loop ends: when t is huge and switchTime tiny, the
      // subtraction can round back to the same t.
      if (++steps > MaxLoopSteps)
      {
         // A long pause or a tiny frame time: the sheet has reached its end.
         mColumn = horizontalCount - 1;
         mRow = verticalCount - 1;
         t = std::fmod(t, switchTime);
         steppedAtEnd = true;
         break;
      }
      if (mColumn + 1 < horizontalCount)
         mColumn++;
      else if (mRow + 1 < verticalCount)
      {
         mColumn = 0;
         mRow++;
      }
      else
         steppedAtEnd = true;
      t -= switchTime;
   }
   // Stored before the command runs, because the script may restart or delete this quad.
   mFrameTime = t;
   // Only the server runs the command, once, and nothing touches the quad after it.
   if (steppedAtEnd && !isGhost() && callbackCommand && callbackCommand[0])
      Con::evaluate(callbackCommand);
}

U32 AnimatedBillboardedQuad::packUpdate(NetConnection* connection, U32 mask, BitStream* stream)
{
   const U32 retMask = Parent::packUpdate(connection, mask, stream);
   if (stream->writeFlag(mask & SheetMask))
   {
      stream->write(horizontalCount);
      stream->write(verticalCount);
      stream->write(switchTime);
      stream->writeString(callbackCommand ? callbackCommand : "");
   }
   // The second flag has the same condition as the first but is a bit of its own. unpackUpdate
   // reads both, even when neither block follows.
   if (stream->writeFlag(mask & SheetMask))
   {
      // mFrameTime is not sent. Between updates each ghost moves its frame on by its own
      // advanceTime.
      stream->write(mColumn);
      stream->write(mRow);
   }
   return retMask;
}

void AnimatedBillboardedQuad::unpackUpdate(NetConnection* connection, BitStream* stream)
{
   Parent::unpackUpdate(connection, stream);
   if (stream->readFlag())
   {
      stream->read(&horizontalCount);
      stream->read(&verticalCount);
      Effects::readFinite(stream, &switchTime);
      // Kept for the inspector; a ghost never runs it.
      callbackCommand = stream->readInternedString(true);
   }
   if (stream->readFlag())
   {
      // The counts were read before the frame, so the check below measures it against the new
      // sheet. A count of zero fails it too and gives frame (0, 0).
      stream->read(&mColumn);
      stream->read(&mRow);
      // A frame outside the sheet starts it over.
      if (mColumn < 0 || mRow < 0 || mColumn >= horizontalCount || mRow >= verticalCount)
         mColumn = mRow = 0;
   }
}

ConsoleMethod(AnimatedBillboardedQuad, restart, void, 2, 2, "") { object->restart(); }

// ---- BillboardedObject -------------------------------------------------------------------------------------

BillboardedObject::BillboardedObject()
{
   mTypeMask |= Effects::ObjectTypes::StaticShape;
   mNetFlags |= ScopeAlways | Ghostable;
   mCategoryBits |= PhysicsCategory;
   shapeName = StringTable::insert("");
}

// Covers an object destroyed with its instance still loaded. After onRemove has released it the
// pointer is null, and deleting null does nothing.
BillboardedObject::~BillboardedObject() { releaseShape(); }

void BillboardedObject::initPersistFields()
{
   addGroup("billboard");
   addField("shapeName", TypeFilename, Offset(shapeName, BillboardedObject));
   addField("clampX", TypeBool, Offset(clampX, BillboardedObject));
   addField("clampY", TypeBool, Offset(clampY, BillboardedObject));
   addField("clampZ", TypeBool, Offset(clampZ, BillboardedObject));
   addField("translucent", TypeBool, Offset(translucent, BillboardedObject));
   endGroup("billboard");
   Parent::initPersistFields();
}

void BillboardedObject::releaseShape()
{
   delete mShapeInstance;
   mShapeInstance = nullptr;
}

void BillboardedObject::loadShape()
{
   if (!shapeName || !shapeName[0])
   {
      releaseShape();
      return;
   }
   // A refused name is not loaded at all, and a resource of another type fails the cast. Both end
   // as a null shape.
   TSShape* shape = Effects::isLoadableName(shapeName) ? dynamic_cast<TSShape*>(ResourceAccess::load(shapeName))
                                                       : nullptr;
   if (!shape)
   {
      // An unloadable name shows nothing.
      Con::errorf("BillboardedObject: unable to load shape: %s", shapeName);
      releaseShape();
      return;
   }
   releaseShape();
   mShapeInstance = new TSShapeInstance(TSShapeInstance::HoldsResource, shape, true);
   mShapeInstance->makeMaterialListUnique();
   // The shape's own bounds replace the box that onAdd set, and the world box must be rebuilt from
   // them.
   mObjBox = shape->bounds;
   resetWorldBox();
}

bool BillboardedObject::onAdd()
{
   if (!Parent::onAdd())
      return false;
   // Must come before loadShape, or this default box would overwrite the bounds of the loaded
   // shape.
   mObjBox = {{-1, -1, -1}, {1, 1, 1}};
   resetWorldBox();
   if (isGhost())
      loadShape();
   addToScene();
   return true;
}

void BillboardedObject::onRemove()
{
   removeFromScene();
   if (isGhost())
      releaseShape();
   Parent::onRemove();
}

void BillboardedObject::onStaticModified(const char* slotName)
{
   Parent::onStaticModified(slotName);
   if (!isGhost())
      setMaskBits(BillboardMask);
}

U32 BillboardedObject::packUpdate(NetConnection* connection, U32 mask, BitStream* stream)
{
   const U32 retMask = Parent::packUpdate(connection, mask, stream);
   if (stream->writeFlag(mask & BillboardMask))
   {
      writeTransformAndScale(stream, mObjToWorld, mObjScale);
      stream->writeString(shapeName);
      // unpackUpdate reads the four flags in this order.
      for (bool flag : {clampX, clampY, clampZ, translucent})
         stream->writeFlag(flag);
   }
   return retMask;
}

void BillboardedObject::unpackUpdate(NetConnection* connection, BitStream* stream)
{
   Parent::unpackUpdate(connection, stream);
   if (!stream->readFlag())
      return;
   readTransformAndScale(stream, this);
   shapeName = stream->readInternedString();
   for (bool* flag : {&clampX, &clampY, &clampZ, &translucent})
      *flag = stream->readFlag();
   // Builds a new instance on each update that carries the block, so a pointer from
   // getShapeInstance must not be kept across updates.
   loadShape();
}

bool BillboardedObject::prepRenderImage(SceneState* state, U32 stateKey, U32, bool)
{
   if (!takeRenderState(state, stateKey) || !state->isObjectRendered(this))
      return false;
   SceneRenderImage* image = new SceneRenderImage;
   image->obj = this;
   image->isTranslucent = translucent;
   // The object queues a single image, so translucent settles both the sorting and which of the
   // two passes renderObject runs.
   image->sortType = translucent ? SceneRenderImage::ImagePointSorted : SceneRenderImage::ImageOpaque;
   if (translucent)
      state->setImageDistance(this, image);
   state->insertRenderImage(image);
   return false;
}

void BillboardedObject::renderObject(SceneState*, SceneRenderImage* image)
{
   if (mShapeInstance)
   {
      if (gClientSceneGraph)
         gClientSceneGraph->getLightManager().setupLightsForObject(this);
      GLState::setMatrixMode(GL_MODELVIEW);
      GLState::pushMatrix();
      GLState::multMatrix(mObjToWorld);
      GLState::scale(mObjScale.x, mObjScale.y, mObjScale.z);
      const bool translucentPass = image && image->isTranslucent;
      // These flags are static and shared by every shape instance. They are cleared after the draw
      // so that they don't filter the next shape.
      TSShapeInstance::smRenderData.translucentOnly = translucentPass;
      TSShapeInstance::smRenderData.solidOnly = !translucentPass;
      mShapeInstance->animateCurrentDetail();
      mShapeInstance->render(&mObjScale);
      TSShapeInstance::smRenderData.translucentOnly = false;
      TSShapeInstance::smRenderData.solidOnly = false;
      GLState::popMatrix();
   }
   // The debug boxes appear even without a shape, but not for a translucent image. The first,
   // magenta, is the object box under the object's transform.
   if (Effects::sceneDebugRender && !(image && image->isTranslucent))
   {
      const Point3F half = (mObjBox.max - mObjBox.min) * 0.5f;
      GLState::pushMatrix();
      GLState::multMatrix(mObjToWorld);
      GLState::flushMatrices();
      GL::Color3f(1, 0, 1);
      GSurface::drawWireCube(half, (mObjBox.max + mObjBox.min) * 0.5f);
      GLState::popMatrix();
      // The object's transform must be gone from GL by now, since the cyan box is already in world
      // coordinates.
      GLState::flushMatrices();
      GL::Color3f(0, 1, 1);
      GSurface::drawWireCube((mWorldBox.max - mWorldBox.min) * 0.5f, (mWorldBox.max + mWorldBox.min) * 0.5f);
   }
   GSurface::resetRenderState();
}
