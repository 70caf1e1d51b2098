/*
 * Supports container tests by building a canvas with a content control, making skins and pointer
 * events, and reading recorded GL triangle fans back as rectangles or piece indices. SetUp has to
 * run first, because the controls a test adds hang on the content control and their redraw marks
 * land in the recording canvas. The skin helpers write a PNG, load it through a profile and cut it
 * into rectangles, and drawnPieces later looks up the recorded texels in those same rectangles.
 */
#include "gui/containers/containersTestSupport.h"

#include "dgl/glRecorder.h"

namespace containersTest
{
RectF fanRect(const Primitive& fan)
{
   const Point3F& bottomLeft = fan.vertices[0];
   const Point3F& topRight = fan.vertices[2];
   // Screen y grows downwards, so the top edge has the smaller y and the height is bottom minus
   // top.
   return RectF{{bottomLeft.x, topRight.y}, {topRight.x - bottomLeft.x, bottomLeft.y - topRight.y}};
}

std::vector<S32> drawnPieces(GuiControlProfile* profile)
{
   std::vector<S32> pieces;
   const TextureObject* texture = profile->mTextureHandle.getObject();
   if (!texture)
      return pieces;
   for (const Primitive& fan : drawingTest::recordedPrimitives(GL_TRIANGLE_FAN))
   {
      // The middle of the texels drawn, in bitmap pixels.
      Point2F low = fan.texCoords[0], high = fan.texCoords[0];
      for (const Point2F& t : fan.texCoords)
      {
         low = {std::min(low.x, t.x), std::min(low.y, t.y)};
         high = {std::max(high.x, t.x), std::max(high.y, t.y)};
      }
      // Texture coordinates are fractions of the whole texture, so they are scaled by texWidth and
      // texHeight rather than by the bitmap's size. The middle stays clear of the edges that
      // neighbouring pieces share.
      const Point2F middle{(low.x + high.x) * 0.5f * F32(texture->texWidth),
                           (low.y + high.y) * 0.5f * F32(texture->texHeight)};
      S32 found = -1;
      for (U32 i = 0; i < profile->mBitmapArrayRects.size(); ++i)
      {
         const RectF& r = profile->mBitmapArrayRects[i];
         if (middle.x >= r.point.x && middle.y >= r.point.y && middle.x <= r.point.x + r.extent.x &&
             middle.y <= r.point.y + r.extent.y)
            found = S32(i);
      }
      pieces.push_back(found);
   }
   return pieces;
}

IMPLEMENT_CONOBJECT(RecordingCanvas);

void RecordingCanvas::addUpdateRegion(Point2F position, Point2F extent)
{
   marked.push_back({position, extent});
   GuiCanvas::addUpdateRegion(position, extent);
}

std::vector<guiTest::SkinBand> windowSkin(U32 pieces)
{
   std::vector<guiTest::SkinBand> bands = {
      {std::vector<U32>(12, 16), 16},
      {{6, 6, 8, 6, 6, 8}, 20},
      {{4, 4}, 10},
      {{4, 8, 4}, 4},
   };
   // Only the last band gives up widths, so pieces must be at least 20. Asking for 21 pops twice
   // and leaves one bottom piece.
   for (U32 count = 23; count > pieces; --count)
      bands.back().widths.pop_back();
   return bands;
}

GuiEvent ContainerTest::key(U8 keyCode, U8 modifier)
{
   GuiEvent event;
   event.keyCode = keyCode;
   event.modifier = modifier;
   return event;
}

void ContainerTest::clickAt(GuiControl* control, Point2F local)
{
   const GuiEvent event = at(control->localToGlobalCoord(local));
   control->onMouseDown(event);
   control->onMouseUp(event);
}

std::vector<std::string> ContainerTest::printed() const { return console.at(ConsoleLevelNormal); }

void ContainerTest::SetUp()
{
   GuiTest::SetUp();
   makeProfile("GuiDefaultProfile");
   canvas = new RecordingCanvas;
   setCurrentCanvas(canvas);
   EXPECT_TRUE(canvas->registerObject("Canvas"));
   canvas->maintainSizing();
   content = makeControl<GuiControl>("Content");
   canvas->setContent(content);
}

GuiEvent ContainerTest::at(Point2F point, U8 clicks, U8 modifier)
{
   GuiEvent event;
   event.mousePoint = point;
   event.mouseClickCount = clicks;
   event.modifier = modifier;
   return event;
}

GuiControlProfile* ContainerTest::skinnedProfile(const char* name, const std::vector<guiTest::SkinBand>& bands)
{
   const std::string path = testFolder() + "/" + name + ".png";
   // The picture must be on disk before constructBitmapArray cuts it into rectangles.
   guiTest::writeSkinPng(path, bands);
   GuiControlProfile* profile = makeProfile(name, "bitmap = \"" + path + "\";");
   profile->incRefCount();
   profile->constructBitmapArray();
   return profile;
}
} // namespace containersTest
