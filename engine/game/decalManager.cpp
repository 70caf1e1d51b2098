/*
 * Places flat textured marks on surfaces, ages them and draws them in one pass over the scene.
 * Adding a decal takes a record from a pooled free list, evicting another when the limit is
 * reached, computes four corners and appends it to mDecals. Each prepared frame drops expired
 * decals, recomputes fade and size from age, and sorts by data block when something was added;
 * renderObject then draws the list. Records hold plain pointers to their DecalData, so a data
 * block removes its decals from the manager when it is destroyed. The functions at the end create
 * and destroy the shared manager and expose decals to script.
 */
#include "game/decalManager.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>

#include "console/console.h"
#include "console/consoleTypes.h"
#include "core/bitStream.h"
#include "dgl/glDispatch.h"
#include "dgl/glState.h"
#include "math/mRandom.h"
#include "platform/platform.h"
#include "sceneGraph/sceneGraph.h"
#include "sceneGraph/sceneState.h"
#include "sim/simBase.h"
#include "ts/tsShapeConstruct.h"

IMPLEMENT_CO_DATABLOCK_V1(DecalData);
IMPLEMENT_CONOBJECT(DecalManager);

ConsoleType(TypeDecalDataPtr, DecalData*, "DecalData")
ConsoleGetType(TypeDecalDataPtr) { return DataBlockField::getText(*static_cast<DecalData**>(dptr)); }
ConsoleSetType(TypeDecalDataPtr) { DataBlockField::set<DecalData>(dptr, argc, argv, "DecalData"); }

bool DecalManager::smDecalsOn = true;
// A limit of zero or less stops new decals altogether. Lowering it does not trim the present list
// at once, since each addition evicts at most one.
S32 DecalManager::smMaxNumDecals = 256;
// In milliseconds. It is copied into lifeSpan when a DecalData is constructed, so a later change
// affects only blocks made after it.
S32 DecalManager::smDecalTimeout = 5000;
DecalManager* theDecalManager = nullptr;

namespace
{
const EnumTable::Enums PriorityEnums[] = {
   {DecalData::Low, "Low"},
   {DecalData::Medium, "Medium"},
   {DecalData::High, "High"},
};
// The count must match the number of entries in PriorityEnums.
EnumTable PriorityTable(3, PriorityEnums);

/// The render image the manager queues each frame. The scene state deletes
/// it after drawing; its storage goes back to a free list, so a steady
/// frame allocates nothing.
class DecalRenderImage : public SceneRenderImage
{
public:
   static void* operator new(size_t size)
   {
      // Only blocks of exactly this size are recycled; a larger derived class would not fit one
      // and goes to the global heap.
      if (gFree && size == sizeof(DecalRenderImage))
      {
         void* block = gFree;
         // While a block is free, its first bytes hold the pointer to the next free block, so the
         // list needs no storage of its own.
         gFree = *static_cast<void**>(block);
         return block;
      }
      return ::operator new(size);
   }
   static void operator delete(void* block, size_t size)
   {
      if (!block)
         return;
      // Mirrors the size test in operator new, so the list holds only blocks of the one size.
      if (size != sizeof(DecalRenderImage))
      {
         ::operator delete(block);
         return;
      }
      *static_cast<void**>(block) = gFree;
      gFree = block;
   }

private:
   static inline void* gFree = nullptr;
};

/// Normalises v unless it is (nearly) zero, which stays as it is.
void normaliseIfLong(Point3F& v)
{
   // The limit is on squares, so a vector whose components are all within 0.01 of zero is left
   // alone: (0.01, 0, 0) may stay as it is, while (0, 0, 0.02) becomes (0, 0, 1).
   if (v.x * v.x <= 0.0001f && v.y * v.y <= 0.0001f && v.z * v.z <= 0.0001f)
      return;
   const F32 length = v.len();
   if (length > 0.0001f)
      v = v * (1.0f / length);
}

Point3F scaled(const Point3F& v, const Point3F& k) { return {v.x * k.x, v.y * k.y, v.z * k.z}; }

// The corners run round the quad, which makes 0 and 2, and 1 and 3, opposite each other;
// renderDecals relies on this to scale along the diagonals. The vectors a and b are half extents,
// so an a of length 0.5 gives a side of 1.
void setCorners(DecalInstance* decal, const Point3F& centre, const Point3F& a, const Point3F& b)
{
   decal->corners[0] = centre + a + b;
   decal->corners[1] = centre + a - b;
   decal->corners[2] = centre - a - b;
   decal->corners[3] = centre - a + b;
}

/// 1 until three quarters of the life, then down to 0 at its end; a life
/// too short for a quarter fades at once.
F32 fadeAt(U32 age, U32 life)
{
   // The product is taken in 64 bits because three times a long life can overflow 32. A life of
   // 5000 gives 3750 here and a quarter of 1250, so at age 4375 the fade is 1 - 625 / 1250 = 0.5.
   const U32 threeQuarters = U32(U64(life) * 3 / 4);
   const U32 quarter = life / 4;
   if (age <= threeQuarters)
      return 1;
   // A life below 4 has a quarter of 0, which would otherwise be the divisor below.
   if (quarter == 0)
      return 0;
   return 1 - F32(age - threeQuarters) / F32(quarter);
}

/// The size factor: from 1 up to scaleOverTime over that part of the life.
F32 scaleAt(U32 age, U32 life, const DecalData& data)
{
   // With life 5000, scaleOverTimeLifePCT 0.5 and scaleOverTime 3, the span is 2500. Age 1250
   // gives 0.5 * 3 = 1.5, but age 500 gives 0.6, which is raised to 1, so growth shows only once
   // the product passes 1. A span of zero applies the full factor at once.
   const F32 span = F32(life) * data.scaleOverTimeLifePCT;
   const F32 t = span > 0 ? std::clamp(F32(age) / span, 0.0f, 1.0f) : 1.0f;
   return std::max(t * data.scaleOverTime, 1.0f);
}

// Numbers missing from the text leave their components as the caller had them.
void readPoint(const char* text, Point3F& p) { std::sscanf(text, "%g %g %g", &p.x, &p.y, &p.z); }

/// "v" gives (v, v, v, 1), "r g b" (r, g, b, 1), "r g b a" itself; anything else nothing at all.
ColorF readColor(const char* text)
{
   F32 v[4] = {0, 0, 0, 0};
   // Two numbers, or none, fall to the default, whose alpha of 0 makes renderDecals skip the
   // decal. "0.5" gives an opaque mid grey.
   switch (std::sscanf(text, "%g %g %g %g", &v[0], &v[1], &v[2], &v[3]))
   {
   case 1:
      return {v[0], v[0], v[0], 1};
   case 3:
      return {v[0], v[1], v[2], 1};
   case 4:
      return {v[0], v[1], v[2], v[3]};
   default:
      return {0, 0, 0, 0};
   }
}
} // namespace

// ---- DecalData -------------------------------------------------------------------------------

DecalData::DecalData() : textureName(StringTable::EmptyString), lifeSpan(DecalManager::smDecalTimeout) {}

DecalData::~DecalData()
{
   // Live decals point at this block and updateDecals reads lifeSpan through that pointer, so they
   // must go before the block does. The manager may already be gone, hence the test.
   if (theDecalManager)
      theDecalManager->removeDataDecals(this);
}

void DecalData::initPersistFields()
{
   Parent::initPersistFields();
   addField("sizeX", TypeF32, Offset(sizeX, DecalData));
   addField("sizeY", TypeF32, Offset(sizeY, DecalData));
   addField("sizeVariance", TypeF32, Offset(sizeVariance, DecalData));
   addField("scaleOverTime", TypeF32, Offset(scaleOverTime, DecalData));
   addField("scaleOverTimeLifePCT", TypeF32, Offset(scaleOverTimeLifePCT, DecalData));
   addField("textureName", TypeString, Offset(textureName, DecalData));
   addField("SelfIlluminated", TypeBool, Offset(selfIlluminated, DecalData));
   addField("LifeSpan", TypeS32, Offset(lifeSpan, DecalData));
   addField("priority", TypeEnum, Offset(priority, DecalData), 1, &PriorityTable);
}

void DecalData::packData(BitStream* stream)
{
   Parent::packData(stream);
   // unpackData reads these five floats through a list of pointers in the same order; the two
   // lists must change together.
   for (F32 value : {sizeX, sizeY, sizeVariance, scaleOverTime, scaleOverTimeLifePCT})
      stream->write(value);
   stream->writeString(textureName);
   stream->write(U8(selfIlluminated ? 1 : 0));
   stream->write(lifeSpan);
   stream->write(priority);
}

void DecalData::unpackData(BitStream* stream)
{
   Parent::unpackData(stream);
   for (F32* value : {&sizeX, &sizeY, &sizeVariance, &scaleOverTime, &scaleOverTimeLifePCT})
   {
      *value = 0;
      // Each value is set before its read, so a read that stores nothing leaves a known value
      // instead of the old one.
      stream->read(value);
   }
   textureName = stream->readInternedString(true);
   U8 selfLit = 0;
   stream->read(&selfLit);
   selfIlluminated = selfLit != 0;
   lifeSpan = 0;
   stream->read(&lifeSpan);
   priority = Medium;
   stream->read(&priority);
   // The server names a file in the game's data, and a priority the game knows.
   const bool plainName = !textureName[0] || TSShapeConstructor::isPlainDataPath(textureName);
   // Unpacking only records the refusal; preload acts on it. An empty name passes this test but is
   // turned down later in preload.
   mRefusedInput = !plainName || priority < Low || priority > High;
}

bool DecalData::preload(bool server, char* errorBuffer, U32 bufferSize)
{
   if (!Parent::preload(server, errorBuffer, bufferSize))
      return false;
   // Comes before the texture is loaded, so a refused name never reaches setFromFile from here.
   if (mRefusedInput)
   {
      std::snprintf(errorBuffer, bufferSize, "DecalData: refused a texture name or priority from the server (\"%s\", %d)",
                    textureName, priority);
      return false;
   }
   if (sizeX < 0)
   {
      Con::warnf("DecalData::preload: sizeX < 0");
      sizeX = 0;
   }
   if (sizeY < 0)
      sizeY = 0;
   if (!textureName || !textureName[0])
   {
      Con::errorf("No texture name for decal!");
      return false;
   }
   // The server has validated the fields by now and needs no texture; loading it is left to the
   // client.
   if (server)
      return true;
   texture.setFromFile(textureName, TextureType::Mesh, false);
   if (texture && texture.getGLName())
      return true;
   Con::errorf("Unable to load texture: %s for decal!", textureName);
   return false;
}

// ---- DecalManager: life and records ------------------------------------------------------------

DecalManager::DecalManager()
{
   mTypeMask |= DecalManagerObjectType;
   // Always in view: the traversal visits it without culling work.
   mObjBox = {{-10000000, -10000000, -10000000}, {10000000, 10000000, 10000000}};
   resetWorldBox();
   resetRenderWorldBox();
}

DecalManager::~DecalManager()
{
   // Records are allocated as whole blocks, so deleting the blocks frees them all, whether they
   // are in use or on the free list.
   for (DecalInstance* block : mBlocks)
      delete[] block;
}

void DecalManager::initPersistFields()
{
   Parent::initPersistFields();
   Con::addVariable("pref::decalsOn", TypeBool, &smDecalsOn);
   Con::addVariable("pref::Decal::maxNumDecals", TypeS32, &smMaxNumDecals);
   Con::addVariable("pref::Decal::decalTimeout", TypeS32, &smDecalTimeout);
}

DecalInstance* DecalManager::allocDecal()
{
   // When no free record is left, a block of BlockSize is added and chained in order, the last one
   // ending the list. Blocks are never moved, so pointers to decals stay valid while the pool
   // grows. A reused record still has old values, which takeDecal and setCorners overwrite.
   if (!mFreeList)
   {
      DecalInstance* block = new DecalInstance[BlockSize];
      mBlocks.push_back(block);
      for (U32 i = 0; i < BlockSize; i++)
         block[i].next = i + 1 < BlockSize ? &block[i + 1] : nullptr;
      mFreeList = block;
   }
   DecalInstance* decal = mFreeList;
   mFreeList = decal->next;
   return decal;
}

// Does not take the decal out of mDecals; the caller must do so, because data is null from here on
// and the loops over mDecals read through it.
void DecalManager::freeDecal(DecalInstance* decal)
{
   decal->data = nullptr;
   decal->owner = nullptr;
   decal->next = mFreeList;
   mFreeList = decal;
}

// Needs at least one decal in mDecals. A lower priority goes first, and among equals the one with
// the least time left: a Low decal with 4000 ms remaining is chosen before a High one with 100.
void DecalManager::evictOne()
{
   const U32 now = Platform::getVirtualMilliseconds();
   S32 chosen = -1;
   S32 bestPriority = DecalData::High;
   U32 bestRemaining = 2147483647u;
   S32 oldest = 0;
   for (U32 i = 0; i < mDecals.size(); i++)
   {
      const DecalInstance* decal = mDecals[i];
      const U32 age = now - decal->birth;
      // Unsigned arithmetic: a decal 200 ms past a life of 5000 gets 4294967096, which is not
      // below the starting bestRemaining. That is why a separate oldest index is kept.
      const U32 remaining = U32(decal->data->lifeSpan) - age;
      if (decal->data->priority < bestPriority || (decal->data->priority == bestPriority && remaining < bestRemaining))
      {
         chosen = S32(i);
         bestPriority = decal->data->priority;
         bestRemaining = remaining;
      }
      if (age > now - mDecals[U32(oldest)]->birth)
         oldest = S32(i);
   }
   // Every decal "High" and past its life: the oldest makes room.
   const U32 index = U32(chosen >= 0 ? chosen : oldest);
   DecalInstance* evicted = mDecals[index];
   // The last decal fills the gap, which saves shifting the rest but breaks the grouping by data
   // block. The new decal's appendDecal then asks for a sort.
   mDecals[index] = mDecals.last();
   mDecals.decrement();
   freeDecal(evicted);
}

DecalInstance* DecalManager::takeDecal(DecalData* data, const SimObject* owner, const ColorF& color)
{
   // The callers rely on null data being turned away here, since they use data without a test once
   // they have a record.
   if (!data || smMaxNumDecals <= 0)
      return nullptr;
   if (!mDecals.empty() && mDecals.size() >= U32(smMaxNumDecals))
      evictOne();
   DecalInstance* decal = allocDecal();
   decal->data = data;
   decal->owner = owner;
   decal->birth = Platform::getVirtualMilliseconds();
   decal->fade = 1;
   decal->scale = 1;
   decal->color = color;
   // The record is not in mDecals yet and its corners are not set. The caller must fill them and
   // pass it to appendDecal, or it would belong to neither list.
   return decal;
}

void DecalManager::appendDecal(DecalInstance* decal)
{
   mDecals.push_back(decal);
   mNeedsSort = true;
}

// ---- adding ------------------------------------------------------------------------------------

void DecalManager::addDecal(const Point3F& position, const Point3F& direction, const Point3F& normal, DecalData* data,
                            const ColorF& color)
{
   addOwnedDecal(position, direction, normal, {1, 1, 1}, data, nullptr, color);
}

void DecalManager::addDecalOriented(const Point3F& position, const Point3F& direction, const Point3F& normal,
                                    const Point3F& scale, DecalData* data, const ColorF& color)
{
   addOwnedDecal(position, direction, normal, scale, data, nullptr, color);
}

void DecalManager::addOwnedDecal(const Point3F& position, const Point3F& direction, const Point3F& normal,
                                 const Point3F& scale, DecalData* data, const SimObject* owner, const ColorF& color)
{
   // The dot product grows as direction turns towards the normal; from MaxDirectionDot upwards no
   // decal is placed. Tested before takeDecal, so a rejected call evicts nothing.
   if (mDot(direction, normal) >= MaxDirectionDot)
      return;
   DecalInstance* decal = takeDecal(data, owner, color);
   if (!decal)
      return;
   // side is perpendicular to both vectors, and up is the part of direction lying in the surface.
   // For normal (0, 0, 1) and direction (1, 0, -1), side is (0, -1, 0) and up is (1, 0, 0).
   Point3F side = mCross(direction, normal);
   Point3F up = mCross(normal, side);
   Point3F n = normal;
   normaliseIfLong(n);
   normaliseIfLong(side);
   normaliseIfLong(up);
   // The axes have been normalised, so sizeX and sizeY alone, times the scale, set the extents.
   // The centre is lifted along the normal to stand clear of the surface.
   setCorners(decal, position + n * SurfaceLift, scaled(side, scale) * data->sizeX, scaled(up, scale) * data->sizeY);
   appendDecal(decal);
}

// Needs no direction, as it derives its axes from the normal alone. The caller's normal is
// normalised in place.
void DecalManager::addDecalOnNormal(const Point3F& position, Point3F& normal, DecalData* data, const ColorF& color)
{
   DecalInstance* decal = takeDecal(data, nullptr, color);
   if (!decal)
      return;
   // Both forms are perpendicular to the normal. The first shrinks to nothing when the normal is
   // close to vertical: (0, 0, 1) would give (0, 0, 0), so there the second is used and gives (-1,
   // 0, 0).
   Point3F a = std::fabs(normal.z) <= 0.9f ? Point3F{normal.y, -normal.x, 0} : Point3F{-normal.z, 0, normal.x};
   Point3F b = mCross(a, normal);
   normaliseIfLong(normal);
   normaliseIfLong(a);
   normaliseIfLong(b);
   F32 size = 1;
   if (data->sizeVariance > 0)
      size = std::max((1 - data->sizeVariance) + globalRandom.nextFloat() * 2 * data->sizeVariance, 0.01f);
   setCorners(decal, position + normal * SurfaceLift, a * (data->sizeX * size), b * (data->sizeY * size));
   appendDecal(decal);
}

void DecalManager::addDecalProjected(DecalData* data, const Point3F& point, const Point3F& normal)
{
   // addDecalOnNormal changes the normal it is given, so it gets a copy.
   Point3F n = normal;
   addDecalOnNormal(point, n, data, {1, 1, 1, 1});
}

// ---- removing ----------------------------------------------------------------------------------

template <class Match> void DecalManager::removeWhere(Match match)
{
   // Compacts the list in place: kept never runs ahead of i, so no unread entry is overwritten,
   // and the survivors keep their order, so a sorted list stays sorted.
   U32 kept = 0;
   for (U32 i = 0; i < mDecals.size(); i++)
   {
      DecalInstance* decal = mDecals[i];
      if (match(decal))
         freeDecal(decal);
      else
         mDecals[kept++] = decal;
   }
   mDecals.decrement(mDecals.size() - kept);
}

void DecalManager::removeOwnedDecals(const SimObject* owner)
{
   // The owner is only compared, never followed. Passing null would match every decal placed
   // without an owner.
   removeWhere([owner](const DecalInstance* decal) { return decal->owner == owner; });
}

void DecalManager::removeDataDecals(const DecalData* data)
{
   removeWhere([data](const DecalInstance* decal) { return decal->data == data; });
}

void DecalManager::removeAllDecals()
{
   removeWhere([](const DecalInstance*) { return true; });
}

// ---- the frame ---------------------------------------------------------------------------------

void DecalManager::updateDecals(U32 now)
{
   // Expired decals go first, so the loop below sees no age above its life. Unsigned subtraction
   // keeps the age right when the millisecond clock wraps.
   removeWhere([now](const DecalInstance* decal) { return now - decal->birth > U32(decal->data->lifeSpan); });
   for (DecalInstance* decal : mDecals)
   {
      const U32 age = now - decal->birth, life = U32(decal->data->lifeSpan);
      decal->fade = fadeAt(age, life);
      decal->scale = scaleAt(age, life, *decal->data);
   }
   if (mNeedsSort)
   {
      // Decals sharing a data block (and so a texture) are drawn together.
      std::sort(mDecals.begin(), mDecals.end(), [](const DecalInstance* a, const DecalInstance* b) {
         // std::less gives a consistent order for pointers to unrelated objects, which the
         // built-in comparison does not promise.
         return std::less<const DecalData*>()(a->data, b->data);
      });
      mNeedsSort = false;
   }
}

bool DecalManager::prepRenderImage(SceneState* state, U32 stateKey, U32, bool)
{
   // updateDecals is not reached while decals are off, so expired ones stay in the list until
   // drawing resumes or they are removed otherwise.
   if (!smDecalsOn)
      return false;
   if (!takeRenderState(state, stateKey) || mDecals.empty())
      return false;
   SceneRenderImage* image = new DecalRenderImage;
   image->obj = this;
   image->isTranslucent = true;
   image->sortType = SceneRenderImage::ImageAfterOpaque;
   state->insertRenderImage(image);
   // May empty the list after the image is queued; renderDecals then simply has nothing to loop
   // over.
   updateDecals(Platform::getVirtualMilliseconds());
   return false;
}

void DecalManager::renderObject(SceneState* state, SceneRenderImage*)
{
   if (!smDecalsOn)
      return;
   const RectI viewport = GLState::getViewport();
   const GLState::ProjectionParams projection = GLState::getProjectionRecord();
   GLState::setMatrixMode(GL_PROJECTION);
   GLState::pushMatrix();
   state->setupProjection();
   GLState::pushMatrix();

   renderDecals();

   GL::TexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
   // Undoes the second push, in the matrix mode setupProjection left current. Only then is the
   // projection selected for the pop that matches the first push.
   GLState::popMatrix();
   GLState::setMatrixMode(GL_PROJECTION);
   GLState::popMatrix();
   GLState::restoreProjectionRecord(projection);
   GLState::setMatrixMode(GL_MODELVIEW);
   GLState::setViewport(viewport);
}

void DecalManager::renderDecals()
{
   GL::Enable(GL_TEXTURE_2D);
   GL::Enable(GL_BLEND);
   GL::Enable(GL_ALPHA_TEST);
   // Decals test against the depth buffer but do not write to it, so overlapping ones can blend
   // with each other.
   GL::DepthMask(GL_FALSE);
   GL::AlphaFunc(GL_GREATER, 0.1f);
   GL::BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
   GL::TexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
   GL::Enable(GL_POLYGON_OFFSET_FILL);
   // Pulls the quads slightly towards the viewer in depth, so they do not flicker against the
   // surface they lie on.
   GL::PolygonOffset(-1, -1);

   const DecalData* bound = nullptr;
   bool selfLit = false;
   for (const DecalInstance* decal : mDecals)
   {
      if (!(decal->color.alpha > 0))
         continue;
      const DecalData* data = decal->data;
      // Because the list is grouped by data block, the texture is bound once per group rather than
      // once per decal.
      if (data != bound)
      {
         GL::BindTexture(GL_TEXTURE_2D, data->texture.getGLName());
         bound = data;
      }
      // selfLit starts as false to match the blend function set before the loop. Self-illuminated
      // decals add their light to what lies behind instead of covering it.
      if (data->selfIlluminated != selfLit)
      {
         selfLit = data->selfIlluminated;
         GL::BlendFunc(GL_SRC_ALPHA, selfLit ? GL_ONE : GL_ONE_MINUS_SRC_ALPHA);
      }
      const ColorF& c = decal->color;
      GL::Color4f(c.red, c.green, c.blue, decal->fade * c.alpha);

      // Grown about the middle of each diagonal.
      const Point3F* k = decal->corners;
      // For corners (1, 1, 0) and (-1, -1, 0) and a scale of 2, the middle is the origin and the
      // new ends are (2, 2, 0) and (-2, -2, 0). The stored corners are untouched, so growth does
      // not build up from frame to frame.
      const Point3F m02 = (k[0] + k[2]) * 0.5f, g02 = (k[0] - k[2]) * (0.5f * decal->scale);
      const Point3F m13 = (k[1] + k[3]) * 0.5f, g13 = (k[1] - k[3]) * (0.5f * decal->scale);
      const Point3F c0 = m02 + g02, c2 = m02 - g02, c1 = m13 + g13, c3 = m13 - g13;
      GL::Begin(GL_TRIANGLE_FAN);
      GL::TexCoord2f(0, 0);
      GL::Vertex3f(c3.x, c3.y, c3.z);
      GL::TexCoord2f(0, 1);
      GL::Vertex3f(c2.x, c2.y, c2.z);
      GL::TexCoord2f(1, 1);
      GL::Vertex3f(c1.x, c1.y, c1.z);
      GL::TexCoord2f(1, 0);
      GL::Vertex3f(c0.x, c0.y, c0.z);
      GL::End();
   }

   GL::Disable(GL_POLYGON_OFFSET_FILL);
   GL::DepthMask(GL_TRUE);
   GL::Disable(GL_BLEND);
   GL::Disable(GL_TEXTURE_2D);
   GL::Disable(GL_ALPHA_TEST);
}

bool DecalManager::onSceneAdd(SceneGraph* graph)
{
   if (!Parent::onSceneAdd(graph))
      return false;
   if (getType() & DecalManagerObjectType)
      graph->setCurrentDecalManager(this);
   return true;
}

void DecalManager::onSceneRemove()
{
   // Clears the graph's entry only if it is still this manager, so another one registered since is
   // left in place.
   if (SceneGraph* graph = getSceneGraph(); graph && graph->getCurrentDecalManager() == this)
      graph->setCurrentDecalManager(nullptr);
   Parent::onSceneRemove();
}

// ---- the game's manager ------------------------------------------------------------------------

void createDecalManager()
{
   theDecalManager = new DecalManager;
   gClientContainer.addObject(theDecalManager);
   if (gClientSceneGraph)
      gClientSceneGraph->addObjectToScene(theDecalManager);
}

void destroyDecalManager()
{
   if (!theDecalManager)
      return;
   // The manager is taken out of the scene and the container before it is deleted, so neither
   // keeps a pointer to it.
   if (gClientSceneGraph)
      gClientSceneGraph->removeObjectFromScene(theDecalManager);
   gClientContainer.removeFromBins(theDecalManager);
   delete theDecalManager;
   // The null tells DecalData destructors and the script functions that there is no manager to
   // call.
   theDecalManager = nullptr;
}

void placeFootprint(DecalData* data, const Point3F& footPoint, const Point3F& groundNormal)
{
   if (theDecalManager)
      theDecalManager->addDecalProjected(data, footPoint, groundNormal);
}

// ---- script functions --------------------------------------------------------------------------

ConsoleFunction(deleteAllDecals, void, 1, 1, "")
{
   if (theDecalManager)
      theDecalManager->removeAllDecals();
}

ConsoleFunction(addDecal, void, 7, 7, "")
{
   Point3F position, direction, normal, scale;
   readPoint(argv[1], position);
   readPoint(argv[2], direction);
   readPoint(argv[3], normal);
   readPoint(argv[4], scale);
   // An unknown name or an object of another class gives null, and takeDecal then places nothing.
   DecalData* data = dynamic_cast<DecalData*>(Sim::findObject(argv[5]));
   const ColorF color = readColor(argv[6]);
   if (theDecalManager)
      theDecalManager->addDecalOriented(position, direction, normal, scale, data, color);
}

// The counts include the function's own name in argv[0], so 3 means that the normal was left out
// and straight up is used.
ConsoleFunction(addDecalProjected, void, 3, 4,
                "(DecalData data, Point3F point, Point3F normal = \"0 0 1\") A decal as an effect places it.")
{
   Point3F point, normal{0, 0, 1};
   readPoint(argv[2], point);
   if (argc > 3)
      readPoint(argv[3], normal);
   if (theDecalManager)
      theDecalManager->addDecalProjected(dynamic_cast<DecalData*>(Sim::findObject(argv[1])), point, normal);
}
