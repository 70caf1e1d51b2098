/*
 * Backs the texture tests with files and bitmaps of known bytes. writeBitmapFile puts a three-word
 * header and a filled level 0 under the user folder. Once the types are registered, the resource
 * manager passes such files to a reader that logs the path in readPaths and fills a GBitmap. The
 * fixture installs the recorder before it creates the manager, and TearDown goes the other way
 * round.
 */
#include "textureTestSupport.h"

#include <cstring>

#include "core/resManager.h"
#include "core/stream.h"
#include "platform/platformFile.h"

namespace textureTest
{
namespace
{
bool readTestBitmap(ResourceObj* resource, Stream* stream)
{
   GBitmap* bitmap = dynamic_cast<GBitmap*>(resource);
   U32 header[3] = {};
   // The format word is checked before it is cast and used to size the bitmap.
   if (!bitmap || !stream->read(sizeof(header), header) || !isTextureFormat(header[2]))
      return false;
   char path[1024];
   resource->GetFullPath(path, sizeof(path));
   // Logged before the pixels are read, so a file that is cut short still counts as opened.
   readPaths().push_back(path);
   bitmap->allocate(header[0], header[1], false, TextureFormat(header[2]));
   return stream->read(bitmap->byteSize, bitmap->pixels);
}
} // namespace

void registerTestBitmapTypes()
{
   static bool registered = false;
   if (registered)
      return;
   registered = true;
   for (const char* extension : {".dds", ".png", ".jpg"})
      ResourceMgr::GetShared()->RegisterType(extension, GBitmap::create, readTestBitmap);
}

void writeBitmapFile(const std::string& relativePath, U32 width, U32 height, TextureFormat format, U8 fill)
{
   const U32 header[3] = {width, height, U32(format)};
   std::vector<U8> bytes(sizeof(header));
   std::memcpy(bytes.data(), header, sizeof(header));
   bytes.resize(bytes.size() + width * height * getTextureFormatInfo(format).bytesPerPixel, fill);
   ASSERT_TRUE(testSupport::writeFile(std::string(Platform::getUserDataDirectory()) + "/" + relativePath, bytes));
}

std::vector<std::string>& readPaths()
{
   static std::vector<std::string> paths;
   return paths;
}

GBitmap* makeBitmap(U32 width, U32 height, TextureFormat format, U8 fill, bool levels)
{
   GBitmap* bitmap = new GBitmap(width, height, levels, format);
   std::memset(bitmap->pixels, fill, bitmap->byteSize);
   return bitmap;
}

GBitmap* makeCubeBitmap(U32 size, TextureFormat format)
{
   // Allocated as one tall image to get room for six faces, then given its real height. At size 32
   // in RGB that is 18432 bytes, 3072 for each face.
   GBitmap* bitmap = new GBitmap(size, size * GBitmap::CubeFaceCount, false, format);
   const U32 face = bitmap->byteSize / GBitmap::CubeFaceCount;
   bitmap->height = size;
   bitmap->isCubemap = true;
   for (U32 k = 0; k < GBitmap::CubeFaceCount; ++k)
   {
      bitmap->faceOffsets[k] = k * face;
      std::memset(bitmap->pixels + k * face, int(k + 1), face);
   }
   return bitmap;
}

std::string testFolder() { return ::testing::UnitTest::GetInstance()->current_test_info()->name(); }

void TextureTest::SetUpTestSuite()
{
   testSupport::startConsole();
   registerTestBitmapTypes();
}

void TextureTest::SetUp()
{
   GLRecorder::install();
   caps->textureEdgeClamp = true;
   caps->anisotropicFilter = false;
   caps->palettedTexture = false;
   TextureManager::create();
   TextureManager::setSmallTexturesActive(false);
   readPaths().clear();
   console.clear();
}

void TextureTest::TearDown()
{
   // Has to come before restore, so that the last deletions still go to the recorder.
   TextureManager::shutdown();
   GLRecorder::restore();
}

S32 TextureTest::lastParameter(GLenum pname)
{
   // Stays -1 if GL was not given this parameter since the last clear.
   S32 value = -1;
   for (const GLCall& call : GLRecorder::callsTo("glTexParameteri"))
      if (call.enumArg(1) == pname)
         value = call.intArg(2);
   return value;
}
} // namespace textureTest
