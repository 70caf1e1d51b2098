/*
 * Loads files into reference-counted resource objects and shares them through a dictionary keyed
 * by path without regard to case. ResourceMgr::Load asks the dictionary first; on a miss, Create
 * opens a stream, picks the type by extension and lets its load function fill a new object. The
 * dictionary holds one reference to each entry, which is how Purge recognises entries nobody else
 * holds. ResourceIterator walks the buckets with references of its own and serves both the pattern
 * searches and the console listings. A type must be registered before Create can handle its
 * extension.
 */
#include "core/resManager.h"

#include "console/console.h"
#include "core/archiveMgr.h"
#include "core/stringTable.h"
#include "core/wildcardMatch.h"
#include "platform/platform.h"

// ---- reference counts ------------------------------------------------------

RefCountedObj* RefCountedObj::AddRef(RefCountedObj* object)
{
   if (object)
      object->mRefCount++;
   return object;
}

void RefCountedObj::Release(RefCountedObj* object)
{
   if (object && --object->mRefCount == 0)
      delete object;
}

// ---- paths -----------------------------------------------------------------

U32 hashResourcePath(const char* path)
{
   U32 hash = 0;
   for (const char* p = path; *p; p++)
   {
      // Folding A to Z makes the hash agree with the case-insensitive comparison in Find: "AB" and
      // "ab" both give 97 * 31 + 98 = 3105. The signed type fixes how bytes above 0x7F enter the
      // sum, whatever the platform's char.
      S8 c = S8(*p);
      if (c >= 'A' && c <= 'Z')
         c = S8(c + 32);
      hash = hash * 31 + U32(S32(c));
   }
   return hash;
}

// Both results point into buffer or at a literal, so they live only as long as buffer does.
// "shapes/a/b.dts" gives "shapes/a" and "b.dts"; without a slash the directory is "".
void splitResourcePath(const char* path, char* buffer, U32 size, const char*& directory, const char*& name)
{
   dStrcpyBounded(buffer, size, path);
   char* slash = dStrrchr(buffer, '/');
   if (slash)
   {
      *slash = 0;
      directory = buffer;
      name = slash + 1;
   }
   else
   {
      directory = "";
      name = buffer;
   }
}

void joinResourcePath(char* buffer, U32 size, const char* directory, const char* name, const char* suffix)
{
   if (directory[0])
      dSprintf(buffer, size, "%s/%s%s", directory, name, suffix);
   else
      dSprintf(buffer, size, "%s%s", name, suffix);
}

namespace
{
/// A path split as the dictionary keys it (at most ResourceObj::MaxPathLength characters).
struct SplitPath
{
   char buffer[ResourceObj::MaxPathLength + 1];
   const char* directory;
   const char* name;

   // directory and name can point into this object's own buffer, so a copied SplitPath would still
   // refer to the original.
   explicit SplitPath(const char* path) { splitResourcePath(path, buffer, sizeof(buffer), directory, name); }
};
} // namespace

void ResourceObj::SetPath(const char* path)
{
   // A registered resource keeps its path, because the path's hash chose the bucket it is chained
   // in.
   if (mRegistered || !path)
      return;
   SplitPath split(path);
   mPath = StringTable::insert(split.directory);
   mName = StringTable::insert(split.name);
   mHash = hashResourcePath(path);
}

void ResourceObj::GetFullPath(char* buffer, U32 size) const
{
   if (size == 0)
      return;
   joinResourcePath(buffer, size, mPath ? mPath : "", mName ? mName : "");
}

// ---- dictionary ------------------------------------------------------------

ResourceDict::ResourceDict()
{
   for (ResourceObj*& bucket : mBuckets)
      bucket = nullptr;
}

ResourceDict::~ResourceDict()
{
   Clear();
}

ResourceObj* ResourceDict::Find(const char* path) const
{
   if (!path)
      return nullptr;
   SplitPath split(path);
   const U32 hash = hashResourcePath(path);
   // The mask reaches every bucket only if BucketCount is a power of two. Comparing the full hash
   // first spares string comparisons with unrelated entries of the chain.
   for (ResourceObj* r = mBuckets[hash & (BucketCount - 1)]; r; r = r->mNext)
      if (r->mHash == hash && dStrcasecmp(r->mName, split.name) == 0 && dStrcasecmp(r->mPath, split.directory) == 0)
         return r;
   return nullptr;
}

void ResourceDict::Insert(ResourceObj* resource)
{
   // A path whose hash is 0, such as "", is refused without a message; Load notices through
   // isRegistered.
   if (!resource || resource->mRegistered || !resource->mPath || !resource->mName || resource->mHash == 0)
      return;
   RefCountedObj::AddRef(resource);
   ResourceObj*& bucket = mBuckets[resource->mHash & (BucketCount - 1)];
   resource->mNext = bucket;
   resource->mRegistered = true;
   bucket = resource;
   mCount++;
}

void ResourceDict::Purge()
{
   for (ResourceObj*& bucket : mBuckets)
   {
      // link addresses the pointer that leads to the current entry, either the bucket or the
      // previous entry's mNext, so unlinking needs no special case for the head.
      ResourceObj** link = &bucket;
      while (*link)
      {
         ResourceObj* r = *link;
         // A count of 1 is the dictionary's own reference; anything higher means the resource is
         // in use.
         if (r->getRefCount() != 1)
         {
            link = &r->mNext;
            continue;
         }
         *link = r->mNext;
         r->mNext = nullptr;
         r->mRegistered = false;
         mCount--;
         RefCountedObj::Release(r);
      }
   }
}

void ResourceDict::Clear()
{
   // Unlike Purge, this drops entries in use too; those objects live on with their other holders,
   // unregistered and free to take a new path.
   for (ResourceObj*& bucket : mBuckets)
      while (bucket)
      {
         ResourceObj* r = bucket;
         bucket = r->mNext;
         r->mNext = nullptr;
         r->mRegistered = false;
         RefCountedObj::Release(r);
      }
   mCount = 0;
}

// ---- iterator --------------------------------------------------------------

ResourceIterator::~ResourceIterator()
{
   reset(nullptr);
}

void ResourceIterator::setHeld(ResourceObj*& slot, ResourceObj* resource)
{
   // Adding before releasing matters when slot already holds resource: the other order could
   // delete the object and then store it.
   RefCountedObj::AddRef(resource);
   RefCountedObj::Release(slot);
   slot = resource;
}

void ResourceIterator::reset(ResourceDict* dict)
{
   setHeld(mCurrent, nullptr);
   setHeld(mNext, nullptr);
   RefCountedObj::AddRef(dict);
   RefCountedObj::Release(mDict);
   mDict = dict;
   mNextBucket = -1;
   mStarted = false;
}

ResourceObj* ResourceIterator::findFrom(S32 bucket, ResourceObj* after)
{
   // The successor in the same chain, while after is still linked there.
   if (after && after->mRegistered && after->mNext)
   {
      mNextBucket = bucket;
      return after->mNext;
   }
   // Reached when after ends its chain or has been unlinked, as Purge and Clear null its mNext.
   // With bucket -1 the scan starts at bucket 0.
   for (S32 b = bucket + 1; b < S32(ResourceDict::BucketCount); b++)
      if (mDict->mBuckets[b])
      {
         mNextBucket = b;
         return mDict->mBuckets[b];
      }
   mNextBucket = ResourceDict::BucketCount;
   return nullptr;
}

// The iterator keeps one step ahead: mNext is found and referenced before the caller gets
// mCurrent, so a Purge between calls cannot free it. The returned pointer is borrowed and stays
// held until the following next or reset.
ResourceObj* ResourceIterator::next()
{
   if (!mDict)
      return nullptr;
   if (!mStarted)
   {
      mStarted = true;
      setHeld(mNext, findFrom(-1, nullptr));
   }
   const S32 bucket = mNextBucket;
   setHeld(mCurrent, mNext);
   if (mCurrent)
      setHeld(mNext, findFrom(bucket, mCurrent));
   return mCurrent;
}

// ---- manager ---------------------------------------------------------------

ResourceMgr* ResourceMgr::smShared = nullptr;

ResourceMgr::ResourceMgr()
   : mName(StringTable::insert("SharedResourceMgr")), mDictionary(new ResourceDict)
{
}

ResourceMgr::~ResourceMgr()
{
   mIterator.reset(nullptr);
   RefCountedObj::Release(mDictionary);
   delete mMissingFileLog;
}

ResourceMgr* ResourceMgr::GetShared()
{
   if (!smShared)
      smShared = new ResourceMgr;
   return smShared;
}

void ResourceMgr::ReleaseShared()
{
   if (!smShared)
      return;
   smShared->Clear();
   ResourceMgr* shared = smShared;
   // Nulled before the release, so a GetShared call made during destruction cannot return the
   // dying manager.
   smShared = nullptr;
   RefCountedObj::Release(shared);
}

void ResourceMgr::setMissingFileLog(Stream* log)
{
   delete mMissingFileLog;
   mMissingFileLog = log;
}

void ResourceMgr::RegisterType(const char* extension, ResourceCreateFn create, ResourceLoadFn load)
{
   // A full table ignores the registration without a message. A null load is accepted, but Create
   // then fails for that type.
   if (!extension || !create || mTypeCount >= MaxTypes)
      return;
   mTypes[mTypeCount++] = {StringTable::insert(extension), create, load};
}

Stream* ResourceMgr::OpenStream(const char* path, File::AccessMode mode)
{
   if (!path)
      return nullptr;
   // Archives are searched for reading only; other modes go straight to the file system. The
   // caller owns the stream it gets.
   if (mode == File::FileRead)
      if (Stream* entry = ArchiveMgr::GetShared()->OpenStream(path))
         return entry;
   FileStream* stream = new FileStream;
   if (stream->open(path, mode))
      return stream;
   delete stream;
   if (mMissingFileLog)
   {
      char line[1024];
      dSprintf(line, sizeof(line), "Missing: %s\n", path);
      mMissingFileLog->write(U32(dStrlen(line)), line);
   }
   return nullptr;
}

const ResourceMgr::Type* ResourceMgr::findType(const char* path) const
{
   char copy[ResourceObj::MaxPathLength + 1];
   dStrcpyBounded(copy, sizeof(copy), path);
   // The extension keeps its dot, so a type has to be registered as ".dts" rather than "dts"; the
   // first matching registration wins.
   const char* dot = dStrrchr(copy, '.');
   if (!dot)
      return nullptr;
   for (U32 i = 0; i < mTypeCount; i++)
      if (dStrcasecmp(dot, mTypes[i].extension) == 0)
         return &mTypes[i];
   return nullptr;
}

// The result comes with a reference the caller must release. It is not put in the dictionary, so
// each call reads the file anew.
ResourceObj* ResourceMgr::Create(const char* path)
{
   if (!path)
      return nullptr;
   Stream* stream = OpenStream(path, File::FileRead);
   if (!stream)
      return nullptr;
   const Type* type = findType(path);
   if (!type)
   {
      Con::errorf("ResourceMgr::Create: Request for unrecognized resource type '%s'", path);
      delete stream;
      return nullptr;
   }
   ResourceObj* resource = type->create();
   if (resource)
   {
      resource->SetPath(path);
      // A half-read object is destroyed here and never handed out.
      if (!type->load || !type->load(resource, stream))
      {
         RefCountedObj::Release(resource);
         resource = nullptr;
      }
   }
   // The stream ends with this call, so a load function must not keep it.
   delete stream;
   return resource;
}

// The caller gets a borrowed pointer: the dictionary holds the reference, and a caller that needs
// the object to survive Purge must add its own.
ResourceObj* ResourceMgr::Load(const char* path)
{
   if (!path)
      return nullptr;
   if (ResourceObj* found = mDictionary->Find(path))
      return found;
   ResourceObj* resource = Create(path);
   if (!resource)
      return nullptr;
   mDictionary->Insert(resource);
   // Read before Release, which can delete a resource that the dictionary refused.
   const bool registered = resource->isRegistered();
   RefCountedObj::Release(resource);
   // A path the dictionary refuses (hash 0) cannot be shared: none.
   return registered ? resource : nullptr;
}

template <typename Match> ResourceObj* ResourceMgr::findNext(bool continueSearch, Match matches)
{
   // Both kinds of search share mIterator, so starting a new one abandons any search in progress.
   if (!continueSearch)
      mIterator.reset(mDictionary);
   char fullPath[256];
   while (ResourceObj* r = mIterator.next())
   {
      r->GetFullPath(fullPath, sizeof(fullPath));
      if (matches(fullPath))
         return r;
   }
   return nullptr;
}

ResourceObj* ResourceMgr::FindMatch(const char* pattern, bool continueSearch)
{
   return findNext(continueSearch, [pattern](const char* path) { return wildcardMatch(pattern, path, false); });
}

ResourceObj* ResourceMgr::FindMatchMulti(const char* patterns, bool continueSearch)
{
   return findNext(continueSearch, [patterns](const char* path) { return wildcardMatchAny(patterns, path, false); });
}

// ---- access functions ------------------------------------------------------

namespace ResourceAccess
{
Stream* openStream(const char* path)
{
   return ResourceMgr::GetShared()->OpenStream(path, File::FileRead);
}

bool openFile(FileStream& stream, const char* path, File::AccessMode mode)
{
   return stream.open(path, mode);
}

void closeStream(Stream* stream)
{
   delete stream;
}

ResourceObj* find(const char* path)
{
   return ResourceMgr::GetShared()->getDictionary()->Find(path);
}

ResourceObj* load(const char* path)
{
   return ResourceMgr::GetShared()->Load(path);
}

ResourceObj* create(const char* path)
{
   return ResourceMgr::GetShared()->Create(path);
}

ResourceMgr* getResourceMgr()
{
   return ResourceMgr::GetShared();
}

namespace
{
ResourceObj* reportMatch(ResourceObj* hit, char (&buffer)[256], const char** fullPath)
{
   if (hit && fullPath)
   {
      hit->GetFullPath(buffer, sizeof(buffer));
      *fullPath = buffer;
   }
   return hit;
}
} // namespace

// previous serves only as a flag: any non-null value resumes the manager's last search, wherever
// that stands. The path lives in a static buffer that a later reported hit overwrites.
ResourceObj* findMatch(const char* pattern, const char** fullPath, ResourceObj* previous)
{
   static char buffer[256];
   return reportMatch(ResourceMgr::GetShared()->FindMatch(pattern, previous != nullptr), buffer, fullPath);
}

ResourceObj* findMatchMulti(const char* patterns, const char** fullPath, ResourceObj* previous)
{
   // A separate buffer, so a hit here leaves a path from findMatch intact.
   static char buffer[256];
   return reportMatch(ResourceMgr::GetShared()->FindMatchMulti(patterns, previous != nullptr), buffer, fullPath);
}
} // namespace ResourceAccess

S32 getFileExtensionOffset(const char* path)
{
   // "a/b.dts" gives 3. A result of 0 means a null path, no dot, or a dot in first place.
   const char* dot = path ? dStrrchr(path, '.') : nullptr;
   return dot ? S32(dot - path) : 0;
}

// ---- console functions -------------------------------------------------------

namespace
{
/// Prints a listing line, and writes it with a line feed to file when open.
void listLine(FileStream* file, const char* format, ...) PRINTF_FORMAT(2, 3);
void listLine(FileStream* file, const char* format, ...)
{
   char line[1024];
   va_list args;
   va_start(args, format);
   dVsprintf(line, sizeof(line), format, args);
   va_end(args);
   // Passing the finished line through "%s" keeps percent signs in it from being read as format
   // codes.
   Con::printf("%s", line);
   if (file)
   {
      file->write(U32(dStrlen(line)), line);
      file->write(1, "\n");
   }
}

/// The listing of PrintResources (everything) or PrintUnreferencedResources.
void listResources(S32 argc, const char** argv, bool unreferencedOnly)
{
   FileStream file;
   // If the file cannot be opened, the listing still goes to the console.
   const bool toFile = argc > 1 && file.open(argv[1], File::FileWrite);
   FileStream* out = toFile ? &file : nullptr;
   listLine(out, unreferencedOnly ? "Unreferenced Resources:" : "Resources:");
   ResourceDict* dict = ResourceMgr::GetShared()->getDictionary();
   ResourceIterator walk;
   walk.reset(dict);
   U32 unreferenced = 0;
   while (ResourceObj* r = walk.next())
   {
      // The walk holds one reference of its own.
      const U32 references = r->getRefCount() - 1;
      // The remaining 1 is the dictionary's reference: an otherwise unused resource has a count of
      // 2 during the walk and is listed with 1.
      if (references == 1)
         unreferenced++;
      if (!unreferencedOnly)
         listLine(out, "%u reference(s) to %s/%s", references, r->getPath(), r->getName());
      else if (references == 1)
         listLine(out, "1 reference to %s/%s", r->getPath(), r->getName());
   }
   listLine(out, "%u resources, %u unreferenced", dict->getCount(), unreferenced);
}
} // namespace

ConsoleFunction(PurgeResources, void, 1, 1, "")
{
   ResourceMgr::GetShared()->getDictionary()->Purge();
}

ConsoleFunction(PrintResources, void, 1, 2, "")
{
   listResources(argc, argv, false);
}

ConsoleFunction(PrintUnreferencedResources, void, 1, 2, "")
{
   listResources(argc, argv, true);
}

ConsoleFunction(isFileLoaded, bool, 2, 2, "")
{
   return ResourceAccess::find(argv[1]) != nullptr;
}
