// The texture manager: the list and dictionary of textures, loading by name,
// handles, zombify and resurrect, device-event callbacks, statistics and the
// console functions.
#include "dgl/textureManager.h"

#include <algorithm>
#include <vector>

#include "console/console.h"
#include "core/fileStream.h"
#include "core/resManager.h"
#include "core/stringTable.h"
#include "dgl/gBitmap.h"
#include "dgl/glDispatch.h"
#include "dgl/textureInternal.h"
#include "platform/platform.h"
#include "platform/platformFile.h"
#include "platform/platformMemory.h"

namespace
{
/// One row per TextureType, in value order.
struct TypeRow
{
   // The text getTypeName returns for the texture dump.
   const char* name;
   /// Levels are generated on refresh and minification may use them.
   bool levels;
   /// The texture goes to GL (zombify and resurrect skip the others).
   bool downloads;
};

// Rows are picked by the numeric value of TextureType, so a new type needs its row at the same
// position.
const TypeRow TypeTable[] = {
   {"Bitmap", false, true}, {"BitmapNoDownload", false, false},
   {"Mesh", true, true},    {"Terrain", true, true},
   {"Sky", true, true},     {"Interior", true, true},
   {"Bump", true, true},    {"InvertedBump", true, true},
   {"Detail", true, true},
};
constexpr U32 TypeCount = sizeof(TypeTable) / sizeof(TypeTable[0]);

// A value outside the table gets the Bitmap row instead of reading past the end.
const TypeRow& typeRow(TextureType type)
{
   const U32 index = U32(type);
   return TypeTable[index < TypeCount ? index : 0];
}

/// The GUI textures that stay loaded for the whole run.
const char* const KeepLoadedNames[] = {"common/ui/darkscroll", "common/ui/darkwindow", "common/ui/osxWindow",
                                       "common/ui/osxScroll", "common/ui/halcynepane"};
constexpr U32 KeepLoadedCount = sizeof(KeepLoadedNames) / sizeof(KeepLoadedNames[0]);

/// The extensions the loader tries, in order ("" is the name as given).
const char* const LoadExtensions[] = {".dds", ".png", ".jpg", ""};

/// Name buffers hold a whole name and the longest extension appended.
constexpr U32 NameBufferSize = TextureManager::MaxNameLength + 8;

struct CallbackEntry
{
   TextureManager::EventCallback callback;
   void* userData;
   U32 key;
};

// The one state behind all static functions. create() and shutdown() leave callbacks, nextKey and
// smallTextures alone, so a registered callback and its key survive a restart of the manager.
struct Manager
{
   bool live = false;
   TextureObject* list = nullptr;
   // Each entry heads a chain linked through hashNext. Anonymous textures are not in it, just in
   // the list.
   std::vector<TextureObject*> buckets;
   bool zombie = false;
   bool smallTextures = false;
   TextureManager::Statistics stats;
   std::vector<CallbackEntry> callbacks;
   /// Keys only grow, over the whole run.
   U32 nextKey = 0;
   /// Name hashes of KeepLoadedNames, ending with 0.
   U32 keepLoaded[KeepLoadedCount + 1] = {};
} gManager;

/// The name hash: ASCII capitals folded, h = h * 31 + (signed) byte.
U32 nameHash(const char* name) { return hashResourcePath(name); }
// The mask keeps the low bits, so BucketCount must be a power of two for all buckets to be
// reachable.
U32 bucketOf(const char* name) { return nameHash(name) & (TextureManager::BucketCount - 1); }

// Compares hashes and not strings, so capitals make no difference for ASCII names.
bool isKeptLoaded(const char* name)
{
   if (!name)
      return false;
   const U32 hash = nameHash(name);
   // Zero ends the keepLoaded list, so a name hashing to zero cannot be an entry.
   if (hash == 0)
      return false;
   for (U32 i = 0; gManager.keepLoaded[i]; ++i)
      if (gManager.keepLoaded[i] == hash)
         return true;
   return false;
}

/// Refuses names the loader's buffers cannot hold.
bool nameFits(const char* name, const char* operation)
{
   // The limit is inclusive; the buffers have 8 more bytes for the extension and the final zero.
   if (dStrlen(name) <= TextureManager::MaxNameLength)
      return true;
   Con::errorf("%s: the texture name \"%.64s...\" is longer than %u characters.", operation, name,
               TextureManager::MaxNameLength);
   return false;
}

/// Cuts the extension: the last "." of the file name (after the last "/"),
/// unless the file name starts with it.
void cutExtension(char* name)
{
   // "a.b/c.png" becomes "a.b/c", while "a.b/c" and ".png" stay whole: a dot in a folder name or
   // at the start of the file name is no extension.
   const char* slash = dStrrchr(name, '/');
   char* fileName = slash ? name + (slash - name) + 1 : name;
   char* dot = dStrrchr(fileName, '.');
   if (dot && dot != fileName)
      *dot = 0;
}

/// A/B/C/N becomes A/B/N; false when the name has fewer than two "/".
bool removeFolderAboveFile(char* name)
{
   // Example: "a/b/c/rock" becomes "a/b/rock". A name such as "b/rock" is left as it was, and the
   // false return ends the callers' search.
   char* last = dStrrchr(name, '/');
   if (!last)
      return false;
   *last = 0;
   // With the last slash blanked out, the same search finds the one before it; the slash is put
   // back right after.
   char* before = dStrrchr(name, '/');
   *last = '/';
   if (!before)
      return false;
   // Source and target overlap, so a plain copy would not do; the extra byte carries the final
   // zero.
   dMemmove(before, last, dStrlen(last) + 1);
   return true;
}

// Null stands for an anonymous texture. Equal names must pass through here to share one pointer,
// because find compares pointers.
const char* intern(const char* name) { return name && *name ? StringTable::insert(name, false) : nullptr; }

/// The bump treatment of level 0 before a Bump or InvertedBump texture is registered.
void treatBumpBitmap(GBitmap* bitmap, TextureType type)
{
   if (type != TextureType::Bump && type != TextureType::InvertedBump)
      return;
   U8* bits = bitmap->getWritableBits(0);
   if (!bits)
      return;
   // The lower of the two sizes keeps the loop inside the bitmap's bytes.
   const U32 count = std::min(TextureInternal::level0Bytes(bitmap), bitmap->byteSize);
   for (U32 i = 0; i < count; ++i)
   {
      U8 value = bits[i];
      if (type == TextureType::InvertedBump)
         value = U8(~value);
      // A byte of 200 becomes 100; inverted it is first 55 and then 27. Levels are generated later
      // from these halved values, so they need no treatment of their own.
      bits[i] = U8(value >> 1);
   }
}

// Bitmaps that bring their own levels keep them; cube maps, palettized and DXT pictures are left
// with what they have.
bool needsGeneratedLevels(const TextureObject* object, const GBitmap* bitmap)
{
   const TextureFormat format = bitmap->internalFormat;
   return typeRow(object->type).levels && bitmap->numMipLevels < 2 && !bitmap->isCubemap &&
          !bitmap->hasPrebuiltLevels && format != TextureFormat::Palettized && format != TextureFormat::DXT1 &&
          format != TextureFormat::DXT5;
}

// Undoes what refresh added, and must run while the bitmap still exists. The count stops at zero,
// since going below would wrap the unsigned value.
void subtractBitmapBytes(const GBitmap* bitmap)
{
   U32& bytes = gManager.stats.bitmapBytes;
   const U32 level0 = TextureInternal::level0Bytes(bitmap);
   bytes = bytes > level0 ? bytes - level0 : 0;
}

// Returns the buffer so that it can stand among printf arguments; two sizes in one call would need
// two buffers.
const char* formatSize(char* buffer, U32 size, U32 bytes)
{
   formatMemorySize(buffer, size, bytes);
   return buffer;
}
} // namespace

// ---- shared with the upload code ----------------------------------------------------

TextureManager::Statistics& TextureInternal::statistics() { return gManager.stats; }

const char* TextureInternal::displayName(const TextureObject* object)
{
   return object && object->name ? object->name : "nil";
}

bool TextureInternal::typeHasLevels(TextureType type) { return typeRow(type).levels; }

bool TextureInternal::isResident(U32 glName)
{
   GLuint name = glName;
   GLboolean resident = GL_FALSE;
   // GL leaves the array untouched when the texture is resident, so the return value is the
   // answer, not the variable.
   return GL::AreTexturesResident(1, &name, &resident) == GL_TRUE;
}

U32 TextureInternal::level0Bytes(const GBitmap* bitmap)
{
   if (!bitmap)
      return 0;
   if (bitmap->numMipLevels <= 1)
   {
      // With one level the first face ends where the second begins; without a second face offset
      // the whole size is taken.
      if (bitmap->isCubemap && bitmap->faceOffsets[1] != GBitmap::NoOffset)
         return bitmap->faceOffsets[1] - bitmap->faceOffsets[0];
      return bitmap->byteSize;
   }
   // Levels lie one after another, so level 1 starts where level 0 ends.
   return bitmap->mipLevelOffsets[1] - bitmap->mipLevelOffsets[0];
}

// ---- TextureObject and TextureRef ------------------------------------------------------

U32 TextureObject::getBindName() const { return gManager.smallTextures ? smallGLName : glName; }

// Each handle counts once; the other constructors delegate here, so a loaded, registered or copied
// texture is counted the same way.
TextureRef::TextureRef(TextureObject* object) : mObject(object)
{
   if (mObject)
      mObject->refCount++;
}

TextureRef::TextureRef(const TextureRef& other) : TextureRef(other.mObject) {}

TextureRef::TextureRef(const char* name, TextureType type, bool clamp)
    : TextureRef(TextureManager::loadTexture(name, type, clamp))
{
}

TextureRef::TextureRef(const char* name, GBitmap* bitmap, TextureType type, bool clamp)
    : TextureRef(TextureManager::registerBitmap(name, bitmap, type, clamp))
{
}

void TextureRef::assign(const TextureRef& other)
{
   if (other.mObject == mObject)
      return;
   TextureObject* object = other.mObject;
   // Counts the new object before letting go of the old one, so that it cannot reach zero in
   // between.
   if (object)
      object->refCount++;
   release();
   mObject = object;
}

void TextureRef::release()
{
   TextureObject* object = mObject;
   // Cleared first, so the handle is empty on every way out, including those that keep the object
   // alive.
   mObject = nullptr;
   // After shutdown the object is gone already.
   if (!object || !TextureManager::isLive())
      return;
   if (object->refCount)
      object->refCount--;
   // A kept texture stays registered even with a count of zero, and goes when shutdown frees the
   // whole list.
   if (isKeptLoaded(object->name))
      return;
   if (object->refCount == 0)
      TextureManager::freeTexture(object);
}

/// Holds the object a load or registration gave, unless it is the one held.
static bool holdResult(TextureObject*& held, TextureObject* result, TextureRef& self)
{
   // Loading the same name again, or registering a bitmap under it, returns the object already
   // held. Its count must not change, or it would not drop to zero later.
   if (result == held)
      return held != nullptr;
   if (result)
      result->refCount++;
   // Also clears held, which is the handle's own pointer, so the new object must be stored
   // afterwards. A failed load therefore leaves the handle empty.
   self.release();
   held = result;
   return result != nullptr;
}

bool TextureRef::setFromFile(const char* name, TextureType type, bool clamp)
{
   return holdResult(mObject, TextureManager::loadTexture(name, type, clamp), *this);
}

bool TextureRef::setFromBitmap(const char* name, GBitmap* bitmap, TextureType type, bool clamp)
{
   return holdResult(mObject, TextureManager::registerBitmap(name, bitmap, type, clamp), *this);
}

// The added count belongs to the caller and not to a handle, so the caller must give it back.
TextureObject* TextureRef::acquire() const
{
   if (mObject)
      mObject->refCount++;
   return mObject;
}

void TextureRef::refresh()
{
   // Passing the object's own bitmap uploads the held pixels again, for example after they were
   // edited.
   if (mObject)
      TextureManager::refresh(mObject, mObject->bitmap);
}

void TextureRef::refresh(GBitmap* bitmap)
{
   if (mObject)
      TextureManager::refresh(mObject, bitmap);
   else
      RefCountedObj::Release(bitmap);
}

// An empty handle gives 0, GL's default texture, so it can be bound without a test.
U32 TextureRef::getGLName() const { return mObject ? mObject->getBindName() : 0; }
U32 TextureRef::getWidth() const { return mObject ? mObject->bitmapWidth : 0; }
U32 TextureRef::getHeight() const { return mObject ? mObject->bitmapHeight : 0; }
GBitmap* TextureRef::getBitmap() const { return mObject ? mObject->bitmap : nullptr; }

// ---- the manager ------------------------------------------------------------------------

void TextureManager::create()
{
   // A second call must not reset the list, or the registered textures would be lost.
   if (gManager.live)
      return;
   gManager.buckets.assign(BucketCount, nullptr);
   gManager.list = nullptr;
   gManager.zombie = false;
   gManager.stats = Statistics{};
   // Hashed once here, so that each release compares numbers and not five strings.
   for (U32 i = 0; i < KeepLoadedCount; ++i)
      gManager.keepLoaded[i] = nameHash(KeepLoadedNames[i]);
   gManager.keepLoaded[KeepLoadedCount] = 0;
   gManager.live = true;
}

void TextureManager::shutdown()
{
   if (!gManager.live)
      return;
   // freeTexture unlinks the head each time, so the loop ends. Textures go whatever their count;
   // handles that outlive this see isLive() false and leave the dead object alone.
   while (gManager.list)
      freeTexture(gManager.list);
   // Comes after the loop, because unlinking a named texture still reads the buckets. The swap
   // also gives the memory back, which clear() need not do.
   std::vector<TextureObject*>().swap(gManager.buckets);
   gManager.stats = Statistics{};
   gManager.zombie = false;
   gManager.live = false;
}

void TextureManager::shutdownHook() {}

bool TextureManager::isLive() { return gManager.live; }

// Looks among the registered textures first, as named and without extension, then for a file, then
// the same one folder up. The result carries no count for the caller; a TextureRef adds it.
TextureObject* TextureManager::loadTexture(const char* name, TextureType type, bool clamp)
{
   if (!gManager.live || !name || !*name || !nameFits(name, "TextureManager::loadTexture"))
      return nullptr;
   char buffer[NameBufferSize];
   dStrcpyBounded(buffer, sizeof(buffer), name);
   // A texture is also asked for by the name it is held under, which lost its
   // extension already and may keep a dot of its own ("base.skin" of
   // "base.skin.png"): cutting again would look for "base".
   if (TextureObject* found = find(intern(buffer), type, clamp))
      return found;
   cutExtension(buffer);
   // "ui/rock.png" and "ui/rock" meet here in one object, because textures are normally held
   // without their extension.
   if (TextureObject* found = find(intern(buffer), type, clamp))
      return found;
   // Does not walk up by itself: each folder has to be checked for a registered texture before its
   // files are read.
   if (GBitmap* bitmap = loadBitmap(buffer, false))
      return registerBitmap(buffer, bitmap, type, clamp);
   // For "base.skin" the cut name "base" may not exist, so the full name gets its own try. It is
   // skipped when nothing was cut, as it would repeat the same search.
   if (dStrcmp(buffer, name) != 0)
      if (GBitmap* bitmap = loadBitmap(name, false))
         return registerBitmap(name, bitmap, type, clamp);
   // Not in its folder: try the folder above (registered under the name it was found at).
   if (!removeFolderAboveFile(buffer))
      return nullptr;
   // Each round has one folder less, so the recursion ends: "a/b/c/rock" is followed by "a/b/rock"
   // and "a/rock", and then the search fails.
   return loadTexture(buffer, type, clamp);
}

// The caller takes over the returned bitmap and must pass it on or release it.
GBitmap* TextureManager::loadBitmap(const char* name, bool walkUp)
{
   if (!name || !*name || !nameFits(name, "TextureManager::loadBitmap"))
      return nullptr;
   char base[NameBufferSize];
   dStrcpyBounded(base, sizeof(base), name);
   for (;;)
   {
      // The order decides between files of the same base name: a .dds wins over a .png. The empty
      // entry comes last and serves names that already have an extension.
      for (const char* extension : LoadExtensions)
      {
         char path[NameBufferSize];
         dSprintf(path, sizeof(path), "%s%s", base, extension);
         ResourceObj* resource = ResourceAccess::create(path);
         // The cast gives null both for a missing file and for a resource that is no bitmap; the
         // latter is released below before the next extension is tried.
         if (GBitmap* bitmap = dynamic_cast<GBitmap*>(resource))
            return bitmap;
         RefCountedObj::Release(resource);
      }
      // All extensions are tried in one folder before moving up, so the nearest folder wins.
      if (!walkUp || !removeFolderAboveFile(base))
         return nullptr;
   }
}

// Takes over the bitmap on every path, including failure, so the caller must not release it.
TextureObject* TextureManager::registerBitmap(const char* name, GBitmap* bitmap, TextureType type, bool clamp)
{
   if (!gManager.live || (name && !nameFits(name, "TextureManager::registerBitmap")))
   {
      RefCountedObj::Release(bitmap);
      return nullptr;
   }
   // Has to happen before refresh, which generates the levels and uploads the pixels.
   if (bitmap)
      treatBumpBitmap(bitmap, type);
   const char* interned = intern(name);
   // A texture of the same name, type and clamp is refilled in place, so handles that already hold
   // it show the new picture. Without a name each call makes a new object.
   if (interned)
      if (TextureObject* found = find(interned, type, clamp))
      {
         refresh(found, bitmap);
         return found;
      }
   TextureObject* object = new TextureObject;
   object->name = interned;
   object->type = type;
   object->clamp = clamp;
   insert(object);
   refresh(object, bitmap);
   return object;
}

// Takes over the bitmap, replaces the object's old one and uploads it. The object itself stays, so
// handles remain valid.
void TextureManager::refresh(TextureObject* object, GBitmap* bitmap)
{
   if (!object)
   {
      RefCountedObj::Release(bitmap);
      return;
   }
   if (!bitmap)
   {
      Con::errorf("Somebody tried to refresh a texture without a valid bitmap!");
      return;
   }
   if (object->bitmap)
   {
      subtractBitmapBytes(object->bitmap);
      // The object's own bitmap may be passed in again, and releasing it here would destroy the
      // pixels about to be used.
      if (object->bitmap != bitmap)
         RefCountedObj::Release(object->bitmap);
      object->bitmap = nullptr;
   }
   // The picture's size before extension: a 100x50 bitmap reports 100x50 here and 128x64 in
   // texWidth and texHeight.
   object->bitmapWidth = std::max(bitmap->width, 1u);
   object->bitmapHeight = std::max(bitmap->height, 1u);

   GBitmap* kept = extendToPowerOfTwo(bitmap);
   // A different pointer means the extended picture is a new bitmap and the original is no longer
   // needed.
   if (kept != bitmap)
      RefCountedObj::Release(bitmap);
   object->bitmap = kept;
   object->texWidth = std::max(kept->width, 1u);
   object->texHeight = std::max(kept->height, 1u);
   // Done after the extension, so the levels match the final size, and before the upload that
   // reads them.
   if (needsGeneratedLevels(object, kept))
      kept->buildMipChain(false);

   if (typeRow(object->type).downloads)
   {
      // The old GL texture must go before a new one is created, or its name would be overwritten
      // and lost.
      if (object->glName)
         deleteGLTexture(object);
      createGLTexture(object);
   }
   // Counts level 0 of the final bitmap, the same measure subtractBitmapBytes takes off later, so
   // the statistic balances.
   gManager.stats.bitmapBytes += TextureInternal::level0Bytes(kept);
}

// Does not look at refCount: release calls it at zero, shutdown for everything left. Unlinking
// comes first because it needs the object's name and links.
void TextureManager::freeTexture(TextureObject* object)
{
   if (!object)
      return;
   remove(object);
   deleteGLTexture(object);
   if (object->bitmap)
   {
      subtractBitmapBytes(object->bitmap);
      RefCountedObj::Release(object->bitmap);
   }
   delete object;
}

// The name must come from the string table, as pointers are compared. One name may be held several
// times with different type or clamp.
TextureObject* TextureManager::find(const char* internedName, TextureType type, bool clamp)
{
   if (!gManager.live || !internedName)
      return nullptr;
   for (TextureObject* o = gManager.buckets[bucketOf(internedName)]; o; o = o->hashNext)
      if (o->name == internedName && o->type == type && o->clamp == clamp)
         return o;
   return nullptr;
}

// Takes whatever type and clamp comes first in the chain, which is the most recently inserted
// texture of that name.
TextureObject* TextureManager::findByName(const char* internedName)
{
   if (!gManager.live || !internedName)
      return nullptr;
   for (TextureObject* o = gManager.buckets[bucketOf(internedName)]; o; o = o->hashNext)
      if (o->name == internedName)
         return o;
   return nullptr;
}

void TextureManager::insert(TextureObject* object)
{
   object->prev = nullptr;
   object->next = gManager.list;
   if (gManager.list)
      gManager.list->prev = object;
   gManager.list = object;
   // An anonymous texture has nothing to be found by, so it goes into the list alone.
   if (object->name)
   {
      TextureObject*& head = gManager.buckets[bucketOf(object->name)];
      object->hashNext = head;
      head = object;
   }
}

void TextureManager::remove(TextureObject* object)
{
   if (object->prev)
      object->prev->next = object->next;
   else if (gManager.list == object)
      gManager.list = object->next;
   if (object->next)
      object->next->prev = object->prev;
   object->next = object->prev = nullptr;
   // Walks the links rather than the objects, so the chain's head needs no case of its own when it
   // is the one removed.
   if (object->name)
      for (TextureObject** link = &gManager.buckets[bucketOf(object->name)]; *link; link = &(*link)->hashNext)
         if (*link == object)
         {
            *link = object->hashNext;
            break;
         }
   object->hashNext = nullptr;
}

TextureObject* TextureManager::getFirst() { return gManager.list; }

// Drops the GL textures but keeps the objects and their bitmaps, from which resurrect rebuilds
// them. Handles stay valid throughout.
void TextureManager::zombify()
{
   if (!gManager.live)
      return;
   if (gManager.zombie)
   {
      Con::errorf("Texture manager is already a zombie!");
      return;
   }
   gManager.zombie = true;
   Con::printf("Zombifying the TextureManager...");
   // Runs before the walk, because callbacks may release their textures and so change the list.
   notifyEventCallbacks(Zombify);
   S32 count = 0;
   for (TextureObject* o = gManager.list; o; o = o->next)
   {
      if (!typeRow(o->type).downloads)
         continue;
      count++;
      deleteGLTexture(o);
   }
   Con::printf("  Done, zombied %i textures.", count);
}

void TextureManager::resurrect()
{
   if (!gManager.live)
      return;
   if (!gManager.zombie)
   {
      Con::errorf("Texture manager is not a zombie.");
      return;
   }
   // Cleared before the uploads and callbacks, so they see the manager in its normal state.
   gManager.zombie = false;
   Con::printf("Resurrecting the TextureManager...");
   S32 count = 0;
   for (TextureObject* o = gManager.list; o; o = o->next)
   {
      if (!typeRow(o->type).downloads)
         continue;
      // Without kept pixels there is nothing to upload; the object stays registered, and the
      // others still come back.
      if (!o->bitmap)
      {
         Con::errorf("Texture: %s doesn't have a bitmap to resurrect from, ignoring.", TextureInternal::displayName(o));
         continue;
      }
      createGLTexture(o);
      count++;
   }
   // Comes after the walk, so callbacks find the named textures back in GL, and textures they make
   // now are not uploaded a second time.
   notifyEventCallbacks(Resurrect);
   Con::printf("  Done, resurrected %i textures.", count);
}

// Rebuilds all GL textures from their bitmaps. If the manager is already a zombie, the first call
// just reports it and the second still restores.
void TextureManager::flush()
{
   zombify();
   resurrect();
}

bool TextureManager::isZombie() { return gManager.zombie; }

U32 TextureManager::addEventCallback(EventCallback callback, void* userData)
{
   // Keys are not reused, so removing with an old key cannot hit a later registration.
   const U32 key = gManager.nextKey++;
   gManager.callbacks.push_back({callback, userData, key});
   return key;
}

void TextureManager::removeEventCallback(U32 key)
{
   auto& callbacks = gManager.callbacks;
   auto found = std::find_if(callbacks.begin(), callbacks.end(), [key](const CallbackEntry& e) { return e.key == key; });
   // An unknown key, or one removed before, is ignored.
   if (found != callbacks.end())
      callbacks.erase(found);
}

void TextureManager::notifyEventCallbacks(U32 eventCode)
{
   // A callback may remove itself (or add others): walk a copy.
   const std::vector<CallbackEntry> callbacks = gManager.callbacks;
   for (const CallbackEntry& entry : callbacks)
      if (entry.callback)
         entry.callback(eventCode, entry.userData);
}

// Switches which GL name getBindName returns; nothing is uploaded here.
void TextureManager::setSmallTexturesActive(bool active) { gManager.smallTextures = active; }
bool TextureManager::areSmallTexturesActive() { return gManager.smallTextures; }

F32 TextureManager::getResidentFraction()
{
   std::vector<GLuint> names;
   for (TextureObject* o = gManager.list; o; o = o->next)
      if (o->glName)
         names.push_back(o->glName);
   // With no textures nothing is missing, and the division below would have a zero divisor.
   if (names.empty())
      return 1.0f;
   std::vector<GLboolean> residences(names.size(), GL_FALSE);
   // When every texture is resident GL answers true and leaves the array alone.
   if (GL::AreTexturesResident(GLsizei(names.size()), names.data(), residences.data()) == GL_TRUE)
      return 1.0f;
   const size_t resident = size_t(std::count(residences.begin(), residences.end(), GLboolean(GL_TRUE)));
   // Three resident textures out of four give 0.75.
   return F32(resident) / F32(names.size());
}

// ---- reports --------------------------------------------------------------------------------

void TextureManager::dumpToFile()
{
   static const char* const DumpFile = "./texture_dump.txt";
   std::vector<TextureObject*> objects;
   for (TextureObject* o = gManager.list; o; o = o->next)
      objects.push_back(o);
   // Sorts by whole kilobytes first and by references second: 64 KB with 3 references gives 64003.
   auto key = [](const TextureObject* o) { return U64(o->downloadedBytes >> 10) * 1000 + o->refCount; };
   // Stable, so textures with equal keys keep the list's order, newest first.
   std::stable_sort(objects.begin(), objects.end(),
                    [&](const TextureObject* a, const TextureObject* b) { return key(a) > key(b); });

   U32 total = 0;
   for (const TextureObject* o : objects)
      total += o->downloadedBytes;

   // When the path is not writable the file is skipped, but the total is still printed to the
   // console.
   if (Platform::isWritablePath(DumpFile))
   {
      FileStream stream;
      if (stream.open(DumpFile, File::FileWrite))
      {
         S32 position = 1;
         for (const TextureObject* o : objects)
         {
            char space[32];
            char line[NameBufferSize + 256];
            // Without a GL name there is nothing to ask the driver, so the texture counts as not
            // resident.
            const bool resident = o->glName && TextureInternal::isResident(o->glName);
            dSprintf(line, sizeof(line),
                     "%4i) name: %-75s dim: %4ix%4i space: %8s type: %-16s format: %-10s refCount: %3i globj: "
                     "%4i vmem: %-5s\n",
                     position++, TextureInternal::displayName(o), S32(o->texWidth), S32(o->texHeight),
                     formatSize(space, sizeof(space), o->downloadedBytes), getTypeName(o->type),
                     o->bitmap ? getTextureFormatInfo(o->bitmap->internalFormat).name : "", S32(o->refCount),
                     S32(o->glName), resident ? "true" : "false");
            stream.write(U32(dStrlen(line)), line);
         }
         stream.close();
      }
      else
         Con::errorf("TextureManager::dumpToFile: could not open \"%s\" for writing.", DumpFile);
   }
   char size[32];
   Con::printf("> %s in %i textures", formatSize(size, sizeof(size), total), S32(objects.size()));
}

void TextureManager::dumpDictionaryStats()
{
   static const char* const Dashes = "------------------------------------------------";
   Con::printf("TextureDictionary hash table dump.");
   Con::printf("%s", Dashes);
   for (U32 i = 0; i < gManager.buckets.size(); ++i)
   {
      S32 length = 0;
      for (const TextureObject* o = gManager.buckets[i]; o; o = o->hashNext)
         length++;
      // Empty buckets are left out; long chains in the output show names crowding into the same
      // bucket.
      if (length)
         Con::printf("%-4i) %i", S32(i), length);
   }
   Con::printf("%s", Dashes);
}

void TextureManager::dumpMemoryStats()
{
   const Statistics& s = gManager.stats;
   char hardware[32], software[32], bitmap[32], total[32];
   Con::printf(" > Hardware: %s (%i)", formatSize(hardware, sizeof(hardware), s.residentBytes), S32(s.residentCount));
   Con::printf(" > Software: %s (%i)", formatSize(software, sizeof(software), s.nonResidentBytes),
               S32(s.nonResidentCount));
   Con::printf(" > Bitmap: %s", formatSize(bitmap, sizeof(bitmap), s.bitmapBytes));
   Con::printf(" > Total: %s",
               formatSize(total, sizeof(total), s.residentBytes + s.nonResidentBytes + s.bitmapBytes));
}

GBitmap* TextureManager::extendToPowerOfTwo(GBitmap* bitmap)
{
   GBitmap* extended = bitmap ? bitmap->extendToPowerOfTwo() : nullptr;
   // Falls back to the bitmap passed in when there is no extended one, so the caller compares
   // pointers to learn whether it got a new bitmap to own.
   return extended ? extended : bitmap;
}

const TextureManager::Statistics& TextureManager::getStatistics() { return gManager.stats; }

// Walks the whole list on each call, anonymous textures included.
U32 TextureManager::getTextureCount()
{
   U32 count = 0;
   for (const TextureObject* o = gManager.list; o; o = o->next)
      count++;
   return count;
}

const char* TextureManager::getTypeName(TextureType type) { return typeRow(type).name; }

// ---- console functions ------------------------------------------------------------------------

ConsoleFunction(flushTextureCache, void, 1, 1, "") { TextureManager::flush(); }

ConsoleFunction(dumpTextureStats, void, 1, 1, "") { TextureManager::dumpToFile(); }

ConsoleFunction(dumpTextureDictionaryStats, void, 1, 1, "") { TextureManager::dumpDictionaryStats(); }

ConsoleFunction(useSmallTextures, void, 2, 2, "") { TextureManager::setSmallTexturesActive(dAtob(argv[1])); }

// Expects the name the texture is held under: one loaded as "ui/rock.png" is normally found as
// "ui/rock". Any type and clamp will do.
ConsoleFunction(isTextureLoaded, bool, 2, 2, "")
{
   if (!nameFits(argv[1], "isTextureLoaded"))
      return false;
   // A name never interned cannot be carried by any texture.
   const char* interned = StringTable::lookup(argv[1]);
   return interned && TextureManager::findByName(interned);
}

ConsoleFunction(dumpTextureMemoryStats, void, 1, 1, "") { TextureManager::dumpMemoryStats(); }
