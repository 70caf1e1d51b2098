// Shared pieces of the drawing, font and text tests (and of later GUI
// tests): the recorder's glBegin..glEnd blocks read back as primitives,
// fixture fonts made by our font maker or written by hand, and a fixture
// with a started console, the real bitmap and font readers and a fresh
// texture manager over the recording GL table.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dgl/gFont.h"
#include "dgl/glRecorder.h"
#include "math/color.h"
#include "math/mPoint.h"
#include "platformX86UNIX/platformX86UNIX.h"
#include "support/testSupport.h"

namespace drawingTest
{
/// One glBegin..glEnd block of the recorded calls.
struct Primitive
{
   GLenum mode = 0;
   /// Every vertex as given (glVertex2f has z = 0).
   std::vector<Point3F> vertices;
   /// The texture coordinate and colour current at each vertex.
   std::vector<Point2F> texCoords;
   std::vector<ColorI> colors;
};
/// The blocks of the log in order (colours from glColor4ub, starting white).
std::vector<Primitive> recordedPrimitives();
/// Only the blocks of one mode.
std::vector<Primitive> recordedPrimitives(GLenum mode);

/// The platform layer sees a window of the given size while this exists.
class WindowSizeScope
{
public:
   WindowSizeScope(S32 width, S32 height) : mSaved(x86UNIXState)
   {
      mState.windowWidth = width;
      mState.windowHeight = height;
      x86UNIXState = &mState;
   }
   ~WindowSizeScope() { x86UNIXState = mSaved; }
   WindowSizeScope(const WindowSizeScope&) = delete;
   WindowSizeScope& operator=(const WindowSizeScope&) = delete;

private:
   PlatformState mState;
   PlatformState* mSaved;
};

/// Starts the console, the frame allocator and the resource types the
/// start-up registers (bitmaps, fonts), once per program.
void startDrawingServices();

/// A file under the user folder (relative path), where relative reads look first.
void writeUserFile(const std::string& relativePath, const std::string& text);
/// An Alpha page PNG of width x height under the user folder, every byte = fill.
void writePagePng(const std::string& relativePath, U32 width, U32 height, U8 fill = 255);

/// Fonts of DejaVu Sans (or another face) made by our font maker into a
/// folder under the user folder (a relative path, usable as "$fontPath").
struct FixtureFonts
{
   /// Every glyph of this one has the same advance.
   static constexpr const char* MonospaceFile = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";

   std::string folder;
   /// The font file; DejaVu Sans when none is given.
   const char* fontFile = nullptr;
   const char* face = "Test Sans";
   std::vector<U32> sizes;
   U32 style = 0;
   bool family = false;
   /// Code points; the default is the printable ASCII range.
   U32 first = 32;
   U32 last = 126;
   /// Side of the page PNGs.
   U32 pageSize = 256;
};
void makeFonts(const FixtureFonts& fonts);

/// The fallback font GFont::create needs, made into folder.
void makeFallbackFont(const std::string& folder);

/// A started console and readers, the recorder installed, a fresh texture
/// manager, "$fontPath" set to the test's own folder; the resources are
/// dropped after each test.
class DrawingTest : public ::testing::Test
{
protected:
   static void SetUpTestSuite() { startDrawingServices(); }
   void SetUp() override;
   void TearDown() override;

   /// The running test's own folder name (relative, under the user folder).
   static std::string testFolder();

   testSupport::ConsoleCapture console;
};
} // namespace drawingTest
