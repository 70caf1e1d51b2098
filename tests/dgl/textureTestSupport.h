// Shared pieces of the texture tests: tiny bitmap files the resource
// manager reads through test file types, bitmaps made in memory, and a
// fixture with a fresh texture manager over the recording GL table.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/stringTable.h"
#include "dgl/gBitmap.h"
#include "dgl/glRecorder.h"
#include "dgl/textureManager.h"
#include "platform/platform.h"
#include "support/testSupport.h"

namespace textureTest
{
/// Registers ".dds", ".png" and ".jpg" (once per program) with a reader of
/// the test bitmap file: u32 width, u32 height, u32 format, then level 0.
void registerTestBitmapTypes();
/// Writes a test bitmap file under the user folder (relative path) with every byte = fill.
void writeBitmapFile(const std::string& relativePath, U32 width, U32 height, TextureFormat format, U8 fill);
/// The paths the test reader has read since the last clear, in order.
std::vector<std::string>& readPaths();

/// A bitmap of one level with every byte = fill (the caller's reference).
GBitmap* makeBitmap(U32 width, U32 height, TextureFormat format, U8 fill = 0x80, bool levels = false);
/// A cube map of six faces of one level, face k filled with byte k + 1.
GBitmap* makeCubeBitmap(U32 size, TextureFormat format);

/// The name of the running test: a folder of its own for its files.
std::string testFolder();

/// A started console, the recorder installed, a fresh texture manager.
class TextureTest : public ::testing::Test
{
protected:
   static void SetUpTestSuite();
   void SetUp() override;
   void TearDown() override;

   /// The value the last glTexParameteri of pname was given.
   static S32 lastParameter(GLenum pname);

   testSupport::ConsoleCapture console;
   ScopedGLCapabilities caps;
};
} // namespace textureTest
