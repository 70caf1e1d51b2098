// The resource manager: where the engine's data files come from, and the
// shared, reference-counted objects loaded from them.
//
// Concepts:
// - RefCountedObj: an intrusive count that starts at 1; Release at 0 deletes.
// - ResourceObj: a loaded resource, keyed by its path (directory part and
//   file-name part, both interned). Paths that differ only in the case of
//   ASCII letters are the same resource.
// - ResourceDict: 2048 hash buckets of resources; it holds one reference on
//   each resource in it.
// - ResourceMgr: the shared manager ("SharedResourceMgr"): a table of
//   file types (extension -> create and load functions) and the dictionary
//   of loaded resources.
// - ResourceAccess: the free functions the rest of the engine calls.
//
// Rules:
// - A read looks in the loaded resources first (load only), then in the
//   packed archives (core/archiveMgr.h), then the user folder, then the
//   working directory (platform/platformFile.h).
// - ResourceMgr::Load hands out a resource the dictionary holds; a caller
//   that keeps it takes its own reference. ResourceMgr::Create's result
//   belongs to the caller alone. A failed load gives none.
// - Main thread only; nothing is locked.
#pragma once

#include "core/fileStream.h"
#include "platform/types.h"

class Stream;

/// Base of objects shared through an intrusive reference count.
class RefCountedObj
{
public:
   RefCountedObj() = default;
   virtual ~RefCountedObj() = default;

   /// Adds one reference (nothing for none) and returns the object.
   static RefCountedObj* AddRef(RefCountedObj* object);
   /// Drops one reference (nothing for none); at 0 the object is deleted.
   static void Release(RefCountedObj* object);

   U32 getRefCount() const { return mRefCount; }

private:
   U32 mRefCount = 1;

   RefCountedObj(const RefCountedObj&) = delete;
   RefCountedObj& operator=(const RefCountedObj&) = delete;
};

/// The path hash: ASCII capitals folded, h = h * 31 + (signed) byte.
U32 hashResourcePath(const char* path);
/// Copies path into buffer (cut to size) and splits the copy at its last
/// '/': directory ("" when there is none) and name point into the buffer.
void splitResourcePath(const char* path, char* buffer, U32 size, const char*& directory, const char*& name);
/// directory + "/" + name + suffix, or name + suffix for an empty directory; cut to size.
void joinResourcePath(char* buffer, U32 size, const char* directory, const char* name, const char* suffix = "");

/// Base of every loaded resource.
class ResourceObj : public RefCountedObj
{
public:
   static constexpr U32 MaxPathLength = 1023;

   /// Ignored while registered; otherwise splits the path at its last '/'
   /// and interns both parts (directory "" when there is no '/').
   void SetPath(const char* path);
   /// "directory/name", or the name alone for an empty directory; cut to size.
   void GetFullPath(char* buffer, U32 size) const;

   const char* getPath() const { return mPath; }
   const char* getName() const { return mName; }
   U32 getHash() const { return mHash; }
   bool isRegistered() const { return mRegistered; }

   /// The CRC-32 of the file the resource was read from (shapes fill it), -1 when unknown.
   S32 crc = -1;

private:
   friend class ResourceDict;
   friend class ResourceIterator;
   ResourceObj* mNext = nullptr;
   bool mRegistered = false; ///< set while in a dictionary (the last of a chain has no next)
   const char* mPath = nullptr;
   const char* mName = nullptr;
   U32 mHash = 0;
};

/// Resources by path: 2048 buckets of singly linked chains, newest first.
class ResourceDict : public RefCountedObj
{
public:
   static constexpr U32 BucketCount = 2048;

   ResourceDict();
   ~ResourceDict() override;

   /// The registered resource of that path (ASCII case ignored), or none.
   ResourceObj* Find(const char* path) const;
   /// Registers the resource and takes a reference on it; silently refuses
   /// none, a registered one, one without path or name, and hash 0.
   void Insert(ResourceObj* resource);
   /// Releases every resource that only the dictionary holds.
   void Purge();
   /// Unlinks and releases every resource.
   void Clear();
   U32 getCount() const { return mCount; }

private:
   friend class ResourceIterator;
   ResourceObj* mBuckets[BucketCount];
   U32 mCount = 0;
};

/// Walks a dictionary bucket by bucket, newest first within a bucket. It
/// holds the resource it handed out and the next one, so the current one may
/// be released or purged during the walk.
class ResourceIterator
{
public:
   ResourceIterator() = default;
   ~ResourceIterator();

   /// Restarts on dict (none stops the walk).
   void reset(ResourceDict* dict);
   /// The next resource, or none at the end.
   ResourceObj* next();

private:
   ResourceObj* findFrom(S32 bucket, ResourceObj* after);
   void setHeld(ResourceObj*& slot, ResourceObj* resource);

   ResourceDict* mDict = nullptr;
   ResourceObj* mCurrent = nullptr;
   ResourceObj* mNext = nullptr;
   S32 mNextBucket = -1;
   bool mStarted = false;
};

/// A file type: makes an empty resource, and reads one from a stream.
typedef ResourceObj* (*ResourceCreateFn)();
typedef bool (*ResourceLoadFn)(ResourceObj* resource, Stream* stream);

class ResourceMgr : public RefCountedObj
{
public:
   static constexpr U32 MaxTypes = 64;

   /// The shared manager, created on first use.
   static ResourceMgr* GetShared();
   /// Shutdown: clears the dictionary and releases the shared manager.
   static void ReleaseShared();

   ~ResourceMgr() override;

   /// Adds a type (extension with its '.'); none, no create function or a
   /// 65th type is ignored. Registration order is search order.
   void RegisterType(const char* extension, ResourceCreateFn create, ResourceLoadFn load);
   /// A read (mode FileRead) tries the archives first, then the files.
   /// The caller deletes the stream (ResourceAccess::closeStream).
   Stream* OpenStream(const char* path, File::AccessMode mode);
   /// A new, unregistered resource read from path (the caller's), or none.
   ResourceObj* Create(const char* path);
   /// The registered resource of path, created and registered on first use.
   ResourceObj* Load(const char* path);
   /// The next registered resource whose full path matches the pattern
   /// (ASCII case ignored); continueSearch false restarts at the first.
   ResourceObj* FindMatch(const char* pattern, bool continueSearch);
   /// As FindMatch with a space- or tab-separated list of patterns.
   ResourceObj* FindMatchMulti(const char* patterns, bool continueSearch);
   void Insert(ResourceObj* resource) { mDictionary->Insert(resource); }
   void Clear() { mDictionary->Clear(); }

   ResourceDict* getDictionary() const { return mDictionary; }
   const char* getName() const { return mName; }
   /// Receives "Missing: <path>" for every failed open (owned; none detaches).
   void setMissingFileLog(Stream* log);

private:
   ResourceMgr();

   struct Type
   {
      const char* extension;
      ResourceCreateFn create;
      ResourceLoadFn load;
   };

   const Type* findType(const char* path) const;
   template <typename Match> ResourceObj* findNext(bool continueSearch, Match matches);

   const char* mName;
   Type mTypes[MaxTypes];
   U32 mTypeCount = 0;
   ResourceDict* mDictionary;
   ResourceIterator mIterator;
   Stream* mMissingFileLog = nullptr;

   static ResourceMgr* smShared;
};

/// The engine's interface to its data files (each uses the shared manager).
namespace ResourceAccess
{
/// A read stream on path (archive entry first, then the files), or none.
Stream* openStream(const char* path);
/// FileStream::open.
bool openFile(FileStream& stream, const char* path, File::AccessMode mode);
/// Deletes a stream from openStream; nothing for none.
void closeStream(Stream* stream);
/// A registered resource only; nothing is loaded.
ResourceObj* find(const char* path);
ResourceObj* load(const char* path);
ResourceObj* create(const char* path);
ResourceMgr* getResourceMgr();
/// ResourceMgr::FindMatch, restarting when previous is none; a hit's full
/// path goes to *fullPath (a buffer this function owns, reused each call).
ResourceObj* findMatch(const char* pattern, const char** fullPath, ResourceObj* previous);
ResourceObj* findMatchMulti(const char* patterns, const char** fullPath, ResourceObj* previous);
} // namespace ResourceAccess

/// Offset of the last '.' in path; 0 when there is none.
S32 getFileExtensionOffset(const char* path);
