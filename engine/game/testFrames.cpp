// The test runs' view of the frames: testSaveFrame, testFrameCRCs and the
// watch of the frames they name (game/testDriver.h).
#include <algorithm>
#include <vector>

#include "console/console.h"
#include "console/stringStack.h"
#include "core/crc.h"
#include "core/fileStream.h"
#include "dgl/gBitmap.h"
#include "dgl/gSurface.h"
#include "game/demoGame.h"
#include "game/testDriver.h"
#include "platform/gameInterface.h"
#include "platform/platformFile.h"
#include "platform/platformWindow.h"

namespace
{
/// Where the frames go, under the working directory.
const char* const TestFrameFolder = "testFrames";
/// The word of testFrameCRCs for the last frame drawn.
const char* const LastFrameWord = "last";

/// The frames testFrameCRCs named, sorted.
std::vector<U32> gWatchedFrames;
bool gWatchLastFrame = false;
/// Frames were drawn since the watch began (the last one is worth a CRC).
bool gFrameDrawn = false;

/// A frame name is a plain file name: letters, digits, '-', '_' and inner dots.
bool isPlainName(const char* name)
{
   const size_t length = dStrlen(name);
   if (length == 0 || length > 64 || name[0] == '.')
      return false;
   for (const char* c = name; *c; c++)
      if (!dIsalnum(U8(*c)) && *c != '-' && *c != '_' && *c != '.')
         return false;
   return true;
}

bool writeFrame(const GBitmap& frame, const char* path)
{
   FileStream stream;
   const bool written = Platform::createPath(path) && stream.open(path, File::FileWrite) && frame.writePNG(stream);
   stream.close();
   return written;
}

/// Reads the last frame drawn (the back buffer, with glReadPixels), writes it
/// as "testFrames/<name>.png" and gives the CRC-32 of its RGB rows (top row
/// first); false, with the reason on the console, when there is no frame to
/// read or the file cannot be written.
bool captureFrame(const char* caller, const char* name, U32& crc)
{
   const Point2I window = Platform::getWindowSize();
   GBitmap* frame = GSurface::readBackBufferRGB(0, 0, window.x, window.y);
   if (!frame)
   {
      Con::errorf("%s: there is no window to read", caller);
      return false;
   }
   char path[File::MaxPathLength];
   dSprintf(path, sizeof(path), "%s/%s/%s.png", Platform::getCurrentDirectory(), TestFrameFolder, name);
   crc = crc32Buffer(frame->getBits(), frame->width * frame->height * 3);
   const bool written = writeFrame(*frame, path);
   delete frame;
   if (!written)
      Con::errorf("%s: cannot write %s", caller, path);
   return written;
}

/// The line the journal tests compare: one per named frame.
void printFrameLine(U32 frameNumber, U32 crc) { Con::printf("Frame %u CRC %08x", frameNumber, crc); }

void reportFrame(U32 frameNumber)
{
   char name[32];
   dSprintf(name, sizeof(name), "journal-frame-%u", frameNumber);
   U32 crc = 0;
   if (captureFrame("testFrameCRCs", name, crc))
      printFrameLine(frameNumber, crc);
}

const char* testSaveFrame(SimObject*, S32, const char** argv)
{
   if (!isPlainName(argv[1]))
   {
      Con::errorf("testSaveFrame: \"%s\" is not a plain file name (letters, digits, -, _ and .)", argv[1]);
      return "";
   }
   U32 crc = 0;
   if (!captureFrame("testSaveFrame", argv[1], crc))
      return "";
   char* result = Con::getReturnBuffer(16);
   dSprintf(result, 16, "%08x", crc);
   Con::printf("testSaveFrame: %s/%s.png CRC %s", TestFrameFolder, argv[1], result);
   // A recorded session names the frames its playback checks.
   if (Game && Game->isJournalWriting())
      printFrameLine(getJournalFrameNumber(), crc);
   return result;
}

/// "testImageSize": "<width> <height>" of a PNG or JPEG file (user folder
/// first, then the working directory), "" when it is neither or unreadable.
const char* testImageSize(SimObject*, S32, const char** argv)
{
   FileStream stream;
   U8 signature[2] = {};
   if (!stream.open(argv[1], File::FileRead) || !stream.read(2, signature) || !stream.setPosition(0))
      return "";
   GBitmap bitmap;
   const bool jpeg = signature[0] == 0xFF && signature[1] == 0xD8;
   if (!(jpeg ? bitmap.readJPEG(stream) : BitmapReadPng(bitmap, stream)))
      return "";
   char* result = Con::getReturnBuffer(32);
   dSprintf(result, 32, "%u %u", bitmap.getWidth(), bitmap.getHeight());
   return result;
}

/// Reads the words of a frame list: frame numbers from 1 and "last",
/// separated by spaces, tabs or commas; false at the first other word.
bool parseFrameList(const char* list, std::vector<U32>& frames, bool& last)
{
   const char* c = list;
   for (;;)
   {
      while (*c == ' ' || *c == '\t' || *c == ',')
         c++;
      if (!*c)
         return true;
      const char* start = c;
      while (*c && *c != ' ' && *c != '\t' && *c != ',')
         c++;
      const size_t length = size_t(c - start);
      if (length == dStrlen(LastFrameWord) && dStrncmp(start, LastFrameWord, length) == 0)
      {
         last = true;
         continue;
      }
      U32 number = 0;
      for (const char* digit = start; digit < c; digit++)
      {
         if (*digit < '0' || *digit > '9' || number > 100000000)
            return false;
         number = number * 10 + U32(*digit - '0');
      }
      if (number == 0)
         return false;
      frames.push_back(number);
   }
}

bool testFrameCRCs(SimObject*, S32, const char** argv)
{
   std::vector<U32> frames;
   bool last = false;
   if (!parseFrameList(argv[1], frames, last))
   {
      Con::errorf("testFrameCRCs: \"%s\" is not a list of frame numbers (from 1) and \"last\"", argv[1]);
      return false;
   }
   std::sort(frames.begin(), frames.end());
   frames.erase(std::unique(frames.begin(), frames.end()), frames.end());
   gWatchedFrames = std::move(frames);
   gWatchLastFrame = last;
   gFrameDrawn = false;
   return true;
}
} // namespace

void addTestFrameFunctions()
{
   Con::addCommand(nullptr, "testSaveFrame", testSaveFrame,
                   "(name) saves the last drawn frame as testFrames/name.png; its CRC", 2, 2);
   Con::addCommand(nullptr, "testFrameCRCs", testFrameCRCs,
                   "(frames) prints the CRC of each listed frame (numbers from the journal's start, \"last\") "
                   "once drawn",
                   2, 2);
   Con::addCommand(nullptr, "testImageSize", testImageSize,
                   "(file) the width and height of a PNG or JPEG file, or \"\"", 2, 2);
}

void watchFrame(U32 frameNumber)
{
   gFrameDrawn = true;
   if (!gWatchedFrames.empty() && std::binary_search(gWatchedFrames.begin(), gWatchedFrames.end(), frameNumber))
      reportFrame(frameNumber);
}

void reportLastFrame()
{
   if (gWatchLastFrame && gFrameDrawn)
      reportFrame(getJournalFrameNumber());
}
