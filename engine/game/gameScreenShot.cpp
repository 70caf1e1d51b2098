// "screenShot" and "panoramaScreenShot": the canvas's picture written to
// files that scripts name. Each name goes through Platform::isWritablePath
// (the user folder or the working directory), and a refused name writes
// nothing. The picture is the frame the canvas drew last: the canvas swaps
// the buffers as a frame begins, so that frame is still in the buffer it was
// drawn into until the next one starts.
#include "console/console.h"
#include "core/fileStream.h"
#include "dgl/gBitmap.h"
#include "dgl/gSurface.h"
#include "game/gameConnection.h"
#include "game/gameFunctions.h"
#include "gui/core/guiCanvas.h"
#include "gui/core/guiTSControl.h"
#include "math/mMatrix.h"
#include "math/mQuat.h"
#include "platform/platformFile.h"
#include "sim/sceneObject.h"

namespace
{
/// Panorama shots turn by this share of the view's field of view.
constexpr F32 PanoramaStepOfFov = 0.75f;
constexpr U32 PanoramaNameSize = 256;

/// The canvas's picture, reused from shot to shot.
struct FrameCapture
{
   GBitmap bitmap;
   std::vector<U8> rows;
};

/// The canvas extent, truncated; false without a canvas or with an empty one.
bool canvasSize(S32& width, S32& height)
{
   GuiCanvas* canvas = GuiCanvas::current();
   if (!canvas)
      return false;
   width = S32(canvas->getExtent().x);
   height = S32(canvas->getExtent().y);
   return width > 0 && height > 0;
}

bool readCanvasFrame(FrameCapture& capture, S32 width, S32 height)
{
   const GuiCanvas* canvas = GuiCanvas::current();
   const GLenum buffer = canvas && canvas->rendersFront() ? GL_FRONT : GL_BACK;
   return GSurface::readBufferRGB(buffer, 0, 0, width, height, capture.bitmap, capture.rows);
}

/// Opens a script-named file for writing; a refused name has been reported.
bool openShotFile(const char* fileName, FileStream& stream)
{
   if (!Platform::isWritablePath(fileName))
      return false;
   if (stream.open(fileName, File::FileWrite))
      return true;
   Con::printf("Failed to open file '%s'.", fileName);
   return false;
}

bool writeShot(const FrameCapture& capture, const char* fileName, bool jpeg)
{
   FileStream stream;
   if (!openShotFile(fileName, stream))
      return false;
   const bool written = jpeg ? capture.bitmap.writeJPEG(stream) : capture.bitmap.writePNG(stream, false);
   stream.close();
   return written;
}
} // namespace

bool gameScreenShot(const char* fileName, const char* format)
{
   S32 width = 0, height = 0;
   FrameCapture capture;
   if (!canvasSize(width, height) || !readCanvasFrame(capture, width, height))
      return false;
   // Only the exact word picks JPEG; any other format text gives PNG.
   return writeShot(capture, fileName, dStrcmp(format, "JPEG") == 0);
}

U32 gamePanoramaScreenShot(const char* baseName, S32 count)
{
   CameraQueryRecord query;
   if (!gameBuildCameraQuery(&query))
      return 0;
   // The view turns with the object it is seen from: the camera object, else
   // the control object (turning the control object alone would move the
   // player's character to the camera and leave the view as it was).
   GameConnection* connection = dynamic_cast<GameConnection*>(NetConnection::getServerConnection());
   SceneObject* object = connection ? connection->getCameraObject() : nullptr;
   S32 width = 0, height = 0;
   if (!dynamic_cast<SceneObject*>(query.viewObject) || !object || !canvasSize(width, height))
      return 0;
   const F32 step = PanoramaStepOfFov * query.fieldOfView;
   const S32 middle = count / 2;
   FrameCapture capture;
   U32 written = 0;
   for (S32 i = 0; i < count; i++)
   {
      Matrix4F placement = query.cameraTransform;
      AngleAxisF turn;
      turn.axis = {0, 0, 1};
      turn.angle = F32(i - middle) * step;
      placement.mulRotation(turn);
      object->setTransform(placement);
      GuiCanvas::current()->repaint();
      char name[PanoramaNameSize];
      dSprintf(name, sizeof(name), "%s-%d.png", baseName, i);
      if (!readCanvasFrame(capture, width, height) || !writeShot(capture, name, false))
         break;
      written++;
   }
   return written;
}

ConsoleFunction(screenShot, void, 3, 3, "") { gameScreenShot(argv[1], argv[2]); }

ConsoleFunction(panoramaScreenShot, void, 3, 3, "") { gamePanoramaScreenShot(argv[1], dAtoi(argv[2])); }
