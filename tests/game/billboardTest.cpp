// Billboards and the spinning quad: the distance fade, which orientation
// wins, the sprite sheet's frames and its command (server only), the
// updates, and the quad's spin.
#include <cmath>

#include "engineParticleTestSupport.h"
#include "game/billboard.h"
#include "game/fxRenderObject.h"

namespace
{
// Exercises billboards in two ways: as plain locals for the colour, orientation and spin
// calculations, and as objects made by console script for fields, commands and network updates.
// ClientCopy wraps such a class and sets the ghost flag in its constructor, so copyUpdate can
// carry a scripted server object's state into a ghost within one process. Scripted objects are
// found through the id their script returns, while the ghosts are made with new and deleted by the
// test itself.
template <class T> class ClientCopy : public T
{
public:
   ClientCopy() { this->mNetFlags |= NetObject::IsGhost; }
};

class BillboardTest : public engineParticleTest::EngineParticleTest
{
protected:
   // Evaluates a "return new" statement with the body as field assignments, then looks the
   // returned id up. The cast gives null when no object was made or it is of another class, so
   // callers assert on the result before using it.
   template <class T> T* scripted(const char* className, const std::string& body = "")
   {
      const std::string id = eval(std::string("return new ") + className + "() { " + body + " };");
      return dynamic_cast<T*>(Sim::findObject(id.c_str()));
   }
};

TEST_F(BillboardTest, TheQuadFadesOutWithinSixUnitsAndIsBlackWithinThree)
{
   BillboardedQuad quad;
   // The fade is linear from 3 to 6 units: 4.5 is halfway, so 255 becomes 127.5, and the tolerance
   // of 1 accepts either rounding.
   const struct
   {
      F32 distance;
      U8 level;
   } cases[] = {{2, 0}, {3, 0}, {4.5f, 127}, {6, 255}, {40, 255}};
   for (const auto& c : cases)
   {
      const ColorI drawn = quad.fadedColor(c.distance);
      EXPECT_NEAR(drawn.red, c.level, 1) << c.distance;
      EXPECT_EQ(drawn.green, drawn.red);
      EXPECT_EQ(drawn.alpha, 255) << "alpha never fades";
   }
   quad.overrideColor = true;
   // The override colour fades by the same half, 200 to 100 and 50 to 25, while its own alpha of
   // 128 is kept.
   quad.color = {200, 100, 50, 128};
   const ColorI tinted = quad.fadedColor(4.5f);
   EXPECT_NEAR(tinted.red, 100, 1);
   EXPECT_NEAR(tinted.blue, 25, 1);
   EXPECT_EQ(tinted.alpha, 128);
}

TEST_F(BillboardTest, ClamAllWinsOverDrawHorizontalWhichWinsOverClampZ)
{
   Matrix4F modelview;
   // One term off the diagonal is enough to tell the matrix from its transpose, where it appears
   // at (1, 0).
   modelview(0, 1) = 0.5f;
   const Point3F view{0, 1, 0};
   // Each row switches off the winner of the row before, so the element pair changes whenever the
   // next flag takes over.
   const struct
   {
      bool clamAll, horizontal, clampZ;
      F32 m11, m12;
   } cases[] = {
      {true, true, true, 1, 0},   {false, true, true, 0, 1}, {false, false, true, 1, 0},
   };
   for (const auto& c : cases)
   {
      BillboardedQuad quad;
      quad.clamAll = c.clamAll;
      quad.drawHorizontal = c.horizontal;
      quad.clampZ = c.clampZ;
      const Matrix4F m = quad.quadOrientation(modelview, view);
      EXPECT_EQ(m(1, 1), c.m11) << c.clamAll << c.horizontal << c.clampZ;
      EXPECT_EQ(m(1, 2), c.m12) << c.clamAll << c.horizontal << c.clampZ;
   }
   BillboardedQuad facing;
   EXPECT_EQ(facing.quadOrientation(modelview, view)(1, 0), 0.5f) << "the transpose of the model-view";
}

TEST_F(BillboardTest, AFourByTwoSheetPlaysThroughThenHoldsAndRunsItsCommandOnTheServer)
{
   AnimatedBillboardedQuad* quad = scripted<AnimatedBillboardedQuad>(
      "AnimatedBillboardedQuad", "horizontalCount = 4; verticalCount = 2; switchTime = 0.1;"
                                 "callbackCommand = \"$sheetDone++;\";");
   ASSERT_NE(quad, nullptr);
   eval("$sheetDone = 0;");
   // Four by two makes eight frames, 0 to 7. Seven steps reach the last one, column 3 of row 1,
   // without running the command yet.
   for (int i = 0; i < 7; i++)
      quad->advanceTime(0.1f);
   EXPECT_EQ(quad->getColumn(), 3);
   EXPECT_EQ(quad->getRow(), 1);
   EXPECT_EQ(eval("return $sheetDone;"), "0");
   quad->advanceTime(0.1f);
   quad->advanceTime(0.1f);
   EXPECT_EQ(quad->getColumn(), 3);
   EXPECT_EQ(eval("return $sheetDone;"), "2") << "once for every frame time at the end";
   // This is about 10000 frame times, yet the count rises by one only.
   quad->advanceTime(1000.0f);
   EXPECT_EQ(eval("return $sheetDone;"), "3") << "at most once an advance";
   Point2F coords[4];
   quad->getTexCoords(coords);
   // Column 3 of 4 starts at 0.75, and row 1 of 2 spans 0.5 to 1, with corner 0 on the larger y.
   EXPECT_EQ(coords[0].x, 0.75f);
   EXPECT_EQ(coords[0].y, 1.0f);
   EXPECT_EQ(coords[2].y, 0.5f);
   quad->restart();
   EXPECT_EQ(quad->getColumn(), 0);
   EXPECT_EQ(quad->getRow(), 0);
   // The restart must mark the sheet as changed, or ghosts would not be told of it.
   EXPECT_TRUE(quad->getDirtyMaskBits() & AnimatedBillboardedQuad::SheetMask);
   // One advance of 0.35 s steps three frames and keeps 0.05 s.
   AnimatedBillboardedQuad* fresh = scripted<AnimatedBillboardedQuad>(
      "AnimatedBillboardedQuad", "horizontalCount = 4; verticalCount = 2; switchTime = 0.1;");
   fresh->advanceTime(0.35f);
   EXPECT_EQ(fresh->getColumn(), 3);
   EXPECT_NEAR(fresh->getFrameTime(), 0.05f, 1e-5f);
}

TEST_F(BillboardTest, AGhostNeverRunsTheCommandAndABadSheetShowsItsFirstFrame)
{
   AnimatedBillboardedQuad* server = scripted<AnimatedBillboardedQuad>(
      "AnimatedBillboardedQuad", "callbackCommand = \"$ghostRan = 1;\"; switchTime = 0.1;");
   ASSERT_NE(server, nullptr);
   eval("$ghostRan = 0;");
   ClientCopy<AnimatedBillboardedQuad>* ghost = new ClientCopy<AnimatedBillboardedQuad>;
   copyUpdate(server, ghost, 0xFFFFFFFF);
   // The text does reach the ghost, so the 0 below comes from the ghost not running the command
   // and not from an empty one.
   EXPECT_STREQ(ghost->callbackCommand, "$ghostRan = 1;");
   ghost->advanceTime(5);
   EXPECT_EQ(eval("return $ghostRan;"), "0");
   // A switch time of zero or less never steps, and a count of zero or less is taken as one, so
   // corner 1 lies at the full width of the texture.
   for (const char* body : {"switchTime = 0;", "switchTime = -1;", "horizontalCount = 0;", "verticalCount = -3;"})
   {
      AnimatedBillboardedQuad* bad = scripted<AnimatedBillboardedQuad>("AnimatedBillboardedQuad", body);
      ASSERT_NE(bad, nullptr);
      bad->advanceTime(10);
      EXPECT_EQ(bad->getColumn(), 0) << body;
      Point2F coords[4];
      bad->getTexCoords(coords);
      EXPECT_EQ(coords[1].x, 1.0f) << body << ": no division by a zero count";
   }
   delete ghost;
}

TEST_F(BillboardTest, TheQuadUpdateCarriesItsLookAndAScaleOfTwoByOneByAHalf)
{
   // Each value differs from its neighbours, so two fields read in the wrong order would show.
   BillboardedQuad* server = scripted<BillboardedQuad>(
      "BillboardedQuad", "scale = \"2 1 0.5\"; clampZ = true; offset = 1.5; color = \"10 20 30 40\";");
   ASSERT_NE(server, nullptr);
   ClientCopy<BillboardedQuad>* ghost = new ClientCopy<BillboardedQuad>;
   copyUpdate(server, ghost, 0xFFFFFFFF);
   EXPECT_TRUE(ghost->clampZ);
   EXPECT_EQ(ghost->offset, 1.5f);
   EXPECT_EQ(ghost->color, (ColorI{10, 20, 30, 40}));
   EXPECT_EQ(ghost->getScale(), (Point3F{2, 1, 0.5f})) << "4 wide and 1 high";
   delete ghost;
}

TEST_F(BillboardTest, ASpinningQuadTurnsByTheSpeedAndWrapsWithinATurn)
{
   fxRenderObject quad;
   // The speed is still the default here, 90 degrees a second, which makes 450 in five seconds.
   quad.spin(5);
   EXPECT_FLOAT_EQ(quad.getQuadAngle(), 90) << "450 degrees modulo 360";
   quad.quadRotateSpeed = -90;
   quad.spin(1);
   EXPECT_FLOAT_EQ(quad.getQuadAngle(), 0);
   // From angle 0 this adds up to 5000 degrees, which leaves 320 after whole turns.
   quad.quadRotateSpeed = 50;
   for (int i = 0; i < 100; i++)
      quad.spin(1);
   EXPECT_LT(std::fabs(quad.getQuadAngle()), 360.0f);
   fxRenderObject* server = scripted<fxRenderObject>("fxRenderObject", "QuadSize = 2;");
   ASSERT_NE(server, nullptr);
   ClientCopy<fxRenderObject>* ghost = new ClientCopy<fxRenderObject>;
   copyUpdate(server, ghost, 0xFFFFFFFF);
   // A quad size of 2 gives half extents of 1 in x and z, so the box shows that the size crossed
   // in the update.
   EXPECT_EQ(ghost->getObjBox().min, (Point3F{-1, -0.5f, -1}));
   EXPECT_EQ(ghost->getObjBox().max, (Point3F{1, 0.5f, 1}));
   EXPECT_EQ(ghost->getTexture(), nullptr) << "no texture, nothing drawn";
   delete ghost;
}
} // namespace
