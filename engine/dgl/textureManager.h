// The texture manager: bitmaps become GL textures shared by name.
//
// Concepts:
// - TextureObject: one texture, with the bitmap it was made from (kept in
//   memory so every GL texture can be deleted before a video-mode change and
//   made again afterwards) and its GL name and sampling state. All objects
//   are in one list; named ones also in the dictionary (1024 buckets keyed by
//   the interned name, the type and the clamp flag).
// - TextureRef: the counted handle everybody holds. The last release frees
//   the texture, except for the five GUI textures that stay loaded.
// - Names are looked up without their extension and without regard to
//   letter case; a name missing in its folder is searched in the folders
//   above (a/b/c/x, then a/b/x). A name holds at most 511 characters.
// - Zombify deletes every GL texture (the bitmaps stay), resurrect makes
//   them again; device-event callbacks (code 0 before zombify, 1 after
//   resurrect) let owners of derived textures follow.
// - Upload and sampling state (textureUpload.cpp): the bitmap's format picks
//   the GL formats, the type and the object's flags pick the filters and wrap
//   modes; the edge-clamp and anisotropy capabilities come from
//   gGLCapabilities. A palettized bitmap is expanded to RGB(A) on the CPU
//   when the driver has no colour tables.
//
// Rules: main thread only, GL context current for anything that uploads;
// messages go to the console (errors at error level, progress lines normal).
#pragma once

#include "platform/types.h"

class GBitmap;

/// What a texture is for; decides levels, download and bitmap treatment.
enum class TextureType : U32
{
   Bitmap = 0,
   BitmapNoDownload = 1,
   Mesh = 2,
   Terrain = 3,
   Sky = 4,
   Interior = 5,
   Bump = 6,
   InvertedBump = 7,
   Detail = 8,
};

struct TextureObject
{
   /// Interned (case-insensitive), or null for an anonymous texture.
   const char* name = nullptr;
   TextureType type = TextureType::Bitmap;
   /// The kept bitmap (power-of-two sized); the object holds one reference.
   GBitmap* bitmap = nullptr;
   U32 glTarget = 0;
   U32 glName = 0;
   /// Equal to glName after every upload; bound instead while small textures are active.
   U32 smallGLName = 0;
   U32 refCount = 0;
   /// The size the bitmap was handed in with, and the kept (power-of-two) size.
   U32 bitmapWidth = 0;
   U32 bitmapHeight = 0;
   U32 texWidth = 0;
   U32 texHeight = 0;
   /// Bytes handed to GL for the texture.
   U32 downloadedBytes = 0;
   F32 anisotropy = 0;
   bool mipmapped = false;
   bool filterNearest = false;
   bool clamp = false;

   TextureObject* next = nullptr;
   TextureObject* prev = nullptr;
   TextureObject* hashNext = nullptr;

   /// The GL name a user binds (smallGLName while small textures are active).
   U32 getBindName() const;
};

/// Counted handle to a TextureObject (or null).
class TextureRef
{
public:
   TextureRef() = default;
   TextureRef(TextureObject* object);
   TextureRef(const TextureRef& other);
   /// TextureManager::loadTexture; null when it fails.
   TextureRef(const char* name, TextureType type, bool clamp = false);
   /// TextureManager::registerBitmap (the bitmap's reference is taken over).
   TextureRef(const char* name, GBitmap* bitmap, TextureType type, bool clamp = false);
   ~TextureRef() { release(); }

   TextureRef& operator=(const TextureRef& other)
   {
      assign(other);
      return *this;
   }
   /// Takes the other handle's object with a reference (after releasing this one).
   void assign(const TextureRef& other);
   /// Drops the reference; the handle becomes null.
   void release();
   void clear() { release(); }

   /// Load or register; a different result replaces the held object.
   /// True when the handle is now non-null.
   bool setFromFile(const char* name, TextureType type, bool clamp = false);
   bool setFromBitmap(const char* name, GBitmap* bitmap, TextureType type, bool clamp = false);
   /// The held object with one more reference (the caller owns it).
   TextureObject* acquire() const;

   /// Re-uploads the held object from its own bitmap, or from another one.
   void refresh();
   void refresh(GBitmap* bitmap);

   // Sampling state (nothing for a null handle). alreadyBound: the caller has
   // the texture bound; otherwise the setter binds it and binds 0 after.
   void setUseMipmaps(bool on, bool alreadyBound = false);
   void setFilterNearest(bool on, bool alreadyBound = false);
   void setClamp(bool on, bool alreadyBound = false);
   void setAnisotropy(F32 value, bool alreadyBound = false);

   TextureObject* getObject() const { return mObject; }
   explicit operator bool() const { return mObject != nullptr; }
   TextureObject* operator->() const { return mObject; }
   bool isNull() const { return !mObject; }
   U32 getGLName() const;
   U32 getWidth() const;
   U32 getHeight() const;
   GBitmap* getBitmap() const;

private:
   TextureObject* mObject = nullptr;
};

class TextureManager
{
public:
   static constexpr U32 BucketCount = 1024;
   /// Longest texture name, extension included.
   static constexpr U32 MaxNameLength = 511;

   /// Device events handed to the callbacks.
   enum EventCode : U32
   {
      Zombify = 0,
      Resurrect = 1,
   };
   typedef void (*EventCallback)(U32 eventCode, void* userData);

   static void create();
   /// Frees every texture object, then the dictionary.
   static void shutdown();
   /// An empty step of the library shutdown.
   static void shutdownHook();
   /// Between create and shutdown.
   static bool isLive();

   static TextureObject* loadTexture(const char* name, TextureType type, bool clamp);
   /// Takes over the caller's reference to the bitmap.
   static TextureObject* registerBitmap(const char* name, GBitmap* bitmap, TextureType type, bool clamp);
   /// A new bitmap (one reference, the caller's) of name + ".dds", ".png",
   /// ".jpg" or "", the first found; with walkUp the folders above are searched too.
   static GBitmap* loadBitmap(const char* name, bool walkUp);
   /// Rebinds the object to a bitmap (taken over) and uploads it again.
   static void refresh(TextureObject* object, GBitmap* bitmap);
   static void freeTexture(TextureObject* object);

   static TextureObject* find(const char* internedName, TextureType type, bool clamp);
   static TextureObject* findByName(const char* internedName);
   static void insert(TextureObject* object);
   static void remove(TextureObject* object);
   static TextureObject* getFirst();

   static void zombify();
   static void resurrect();
   /// zombify, then resurrect.
   static void flush();
   static bool isZombie();

   static U32 addEventCallback(EventCallback callback, void* userData);
   static void removeEventCallback(U32 key);
   static void notifyEventCallbacks(U32 eventCode);

   static void setSmallTexturesActive(bool active);
   static bool areSmallTexturesActive();
   /// Of all objects with a GL name, the fraction the driver reports resident; 1 for none.
   static F32 getResidentFraction();

   /// The report file "./texture_dump.txt".
   static void dumpToFile();
   static void dumpDictionaryStats();
   static void dumpMemoryStats();

   /// The bitmap itself when both sides are powers of two, else a new extended one.
   static GBitmap* extendToPowerOfTwo(GBitmap* bitmap);

   // ---- upload (textureUpload.cpp) -------------------------------------------------
   static void createGLTexture(TextureObject* object);
   static void deleteGLTexture(TextureObject* object);

   // ---- statistics -------------------------------------------------------------------
   struct Statistics
   {
      U32 residentCount = 0;
      U32 residentBytes = 0;
      U32 nonResidentCount = 0;
      U32 nonResidentBytes = 0;
      /// Level-0 bytes of one face of every kept bitmap.
      U32 bitmapBytes = 0;
   };
   static const Statistics& getStatistics();
   static U32 getTextureCount();
   /// The name of a type as the report prints it ("Bitmap", "Mesh", ...).
   static const char* getTypeName(TextureType type);
};
