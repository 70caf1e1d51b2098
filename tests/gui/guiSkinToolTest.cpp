// The guiskin tool: its help and refusals, skins that the profiles cut
// into the pieces the default drawing and the window need, and its plain
// textures, toon ramp and round images.
#include "core/fileStream.h"
#include "dgl/gBitmap.h"
#include "gui/guiTestSupport.h"

namespace
{
using guiTest::GuiTest;

// Runs the tool through the shell and returns its exit status. Error output is merged into
// standard output, so a refusal can be found in the same string as the help. The arguments are not
// quoted, so a path must not contain spaces.
int runGuiskin(const std::string& arguments, std::string* output = nullptr)
{
   return testSupport::runCommand(std::string(GUISKIN_PATH) + " " + arguments + " 2>&1", output);
}

TEST(GuiSkinToolTest, HelpAndRefusals)
{
   testSupport::TempFolder folder("guiskin");
   // One command line, the exit status it must give and a piece of the text it must print.
   struct Row
   {
      std::string arguments;
      int status;
      const char* says;
   };
   // The statuses fall into three groups: 0 for help that was asked for, 2 for a command line the
   // tool refuses, and 1 for a valid command whose file cannot be written. Several rows probe both
   // sides of a limit. Sizes 0x4 and 2000x4 are too small and too large, ENGAGEENGAGE has 12
   // letters where 8 are allowed, and FIGHT is short enough but uses a letter outside the set.
   const Row rows[] = {
      {"--help", 0, "usage: guiskin"},
      {"", 2, "usage: guiskin"},
      {"blob " + folder.file("x.png"), 2,
       "the kind is frame, bar, window, slider, checkbox, tree, cursor, icon, button, meter, texture, mark, toonramp, "
        "glow, cog, caption, ring, cloud, splash, drops, ripples, banner or gloom"},
      {"banner --text FIGHT " + folder.file("x.png"), 2, "--text takes 1 to 8 of the letters"},
      {"banner --text ENGAGEENGAGE " + folder.file("x.png"), 2, "--text takes 1 to 8 of the letters"},
      {"button --size 0x4 " + folder.file("x.png"), 2, "--size takes WxH"},
      {"button --size 2000x4 " + folder.file("x.png"), 2, "--size takes WxH"},
      {"button --state pressed " + folder.file("x.png"), 2, "--state is normal, hover, down or inactive"},
      {"frame --color 1,2 " + folder.file("x.png"), 2, "--color takes R,G,B"},
      {"frame --shiny " + folder.file("x.png"), 2, "unknown option"},
      {"frame /proc/guiskin.png", 1, "cannot write"},
   };
   for (const Row& row : rows)
   {
      std::string output;
      EXPECT_EQ(runGuiskin(row.arguments, &output), row.status) << row.arguments;
      // A substring search, because the output may hold more than the expected words. A new kind
      // still has to be added to the list above, since that row spells out the whole message.
      EXPECT_NE(output.find(row.says), std::string::npos) << row.arguments << ": " << output;
   }
}

// Adds nothing to the fixture but a suite name. GoogleTest wants a single fixture class per suite,
// so these tests cannot share GuiSkinToolTest with the plain TEST cases.
class GuiSkinTest : public GuiTest
{
};

TEST_F(GuiSkinTest, ItsSkinsCutIntoTheirPieces)
{
   // The piece count is what the profile must find when it cuts the tool's image, so tool and
   // profile have to agree on the separators and the layout. Kinds with border 0 are cut just the
   // same, because the direct call to constructBitmapArray() does not depend on the style.
   struct Row
   {
      const char* kind;
      S32 border;
      S32 pieces;
   };
   for (const Row& row : {Row{"frame", BorderNinePiece, 9}, Row{"bar", BorderThreePiece, 3}, Row{"window", 0, 23},
                          Row{"slider", 0, 5}, Row{"checkbox", 0, 4}, Row{"tree", 0, 13}})
   {
      // The profile gets the relative name, while the tool runs as a separate process and needs
      // the full path. Both must lead to the same file below the user data directory.
      const std::string relative = testFolder() + "/" + row.kind + ".png";
      const std::string path = std::string(Platform::getUserDataDirectory()) + "/" + relative;
      // The folder has to exist before the tool starts, since the tool is asked to write straight
      // into it.
      ASSERT_TRUE(Platform::createPath(path.c_str()));
      ASSERT_EQ(runGuiskin(std::string(row.kind) + " " + path), 0);
      GuiControlProfile* profile = makeProfile((std::string("Skin_") + row.kind).c_str(),
                                               "bitmap = \"" + relative + "\"; border = " + std::to_string(row.border) + ";");
      // The first use loads the image, so it must come after the tool has written it and before
      // the cut.
      profile->incRefCount();
      EXPECT_EQ(profile->constructBitmapArray(), row.pieces) << row.kind;
   }
}
TEST(GuiSkinToolTest, ButtonStatesDifferAndTakeTheirSize)
{
   testSupport::TempFolder folder("guiskin");
   std::vector<std::string> faces;
   for (const char* state : {"normal", "hover", "down", "inactive"})
   {
      const std::string path = folder.file(std::string(state) + ".png");
      ASSERT_EQ(runGuiskin(std::string("button --size 120x30 --state ") + state + " " + path), 0) << state;
      const std::string bytes = testSupport::readText(path);
      faces.push_back(bytes);
      // The PNG header's width and height, big-endian at bytes 16 and 20.
      ASSERT_GT(bytes.size(), 24u);
      // Reads just the lowest of the four bytes, which is enough for sizes under 256. The cast to
      // U8 matters for the meter below: 128 would be negative where char is signed.
      EXPECT_EQ(U8(bytes[19]), 120) << state;
      EXPECT_EQ(U8(bytes[23]), 30) << state;
   }
   // Each state is compared with the normal face at index 0. The other three are not compared with
   // one another.
   for (size_t i = 1; i < faces.size(); ++i)
      EXPECT_NE(faces[i], faces[0]) << i;
   // Given no size, so this checks the meter's default of 128 by 16.
   ASSERT_EQ(runGuiskin("meter " + folder.file("meter.png")), 0);
   const std::string meter = testSupport::readText(folder.file("meter.png"));
   ASSERT_GT(meter.size(), 24u);
   EXPECT_EQ(U8(meter[19]), 128);
   EXPECT_EQ(U8(meter[23]), 16);
}

TEST_F(GuiSkinTest, TexturesAreSquaresOfTheColourAndTheToonRampRunsDarkToWhite)
{
   testSupport::TempFolder folder("guiskin");
   // The expected image is described by its first row, which must hold at least width colours. The
   // rows below have to repeat it.
   struct Row
   {
      std::string arguments;
      U32 width, height;
      std::vector<ColorI> firstRow;
   };
   // The first row gives no size and so checks the default of 8 by 8. The second uses a size that
   // is not square, which would show up swapped width and height. The ramp rises in steps of 64
   // and ends at 255, the largest value a byte can hold.
   const Row rows[] = {
      {"texture --color 140,90,50", 8, 8, std::vector<ColorI>(8, ColorI{140, 90, 50, 255})},
      {"texture --size 4x2 --color 1,2,3", 4, 2, std::vector<ColorI>(4, ColorI{1, 2, 3, 255})},
      {"toonramp", 4, 1, {{64, 64, 64, 255}, {128, 128, 128, 255}, {192, 192, 192, 255}, {255, 255, 255, 255}}},
   };
   for (const Row& row : rows)
   {
      // The same file is written again for each row. The stream is local to the loop body, so it
      // is closed before the tool runs the next time.
      const std::string file = folder.file("out.png");
      ASSERT_EQ(runGuiskin(row.arguments + " " + file), 0) << row.arguments;
      FileStream stream;
      ASSERT_TRUE(stream.open(file.c_str(), File::FileRead));
      GBitmap bitmap;
      ASSERT_TRUE(BitmapReadPng(bitmap, stream)) << row.arguments;
      EXPECT_EQ(bitmap.getWidth(), row.width);
      EXPECT_EQ(bitmap.getHeight(), row.height);
      for (U32 y = 0; y < row.height; y++)
         for (U32 x = 0; x < row.width; x++)
         {
            ColorI c;
            ASSERT_TRUE(bitmap.getPixelColor(x, y, c));
            // Indexed by x alone, so every line of the image is held against the same row of
            // colours.
            const ColorI& want = row.firstRow[x];
            EXPECT_TRUE(c.red == want.red && c.green == want.green && c.blue == want.blue && c.alpha == want.alpha)
               << row.arguments << " at " << x << "," << y;
         }
   }
}

TEST_F(GuiSkinTest, TheShapedImagesAreClearAroundWhatTheyPaint)
{
   testSupport::TempFolder folder("guiskin");
   // Two probe points are enough to tell a shaped image from a filled rectangle: one has to be
   // fully clear and the other painted with an exact alpha.
   struct Row
   {
      const char* kind;
      U32 width, height;
      /// A point that is clear (alpha 0), and one painted (with that alpha).
      U32 clearX, clearY, paintedX, paintedY;
      U8 paintedAlpha;
   };
   // The loading screen's cog (a hole) and caption, the gauge's ring (clear
   // inside), the menu's cloud (a little see-through), the splash's card,
   // the drops' first streak (ending at (8, 14)) and the ripples' first ring
   // (passing (20, 16)).
   for (const Row& row : {Row{"cog", 64, 64, 32, 32, 32, 18, 255}, Row{"caption", 128, 32, 0, 0, 2, 5, 255},
                          Row{"ring", 64, 64, 32, 32, 32, 57, 255}, Row{"cloud", 128, 64, 0, 0, 53, 29, 200},
                          Row{"splash", 256, 128, 0, 0, 128, 64, 255}, Row{"drops", 64, 64, 0, 0, 8, 14, 255},
                          Row{"ripples", 64, 64, 16, 16, 20, 16, 255}})
   {
      const std::string file = folder.file(std::string(row.kind) + ".png");
      // The colour is passed to show that these kinds accept the option. The checks below look at
      // alpha alone.
      ASSERT_EQ(runGuiskin(std::string(row.kind) + " --color 10,20,30 " + file), 0) << row.kind;
      FileStream stream;
      ASSERT_TRUE(stream.open(file.c_str(), File::FileRead));
      GBitmap bitmap;
      ASSERT_TRUE(BitmapReadPng(bitmap, stream)) << row.kind;
      EXPECT_EQ(bitmap.getWidth(), row.width);
      EXPECT_EQ(bitmap.getHeight(), row.height);
      ColorI clear, painted;
      ASSERT_TRUE(bitmap.getPixelColor(row.clearX, row.clearY, clear));
      ASSERT_TRUE(bitmap.getPixelColor(row.paintedX, row.paintedY, painted));
      // For the cog and the ring the clear point is the middle (32, 32), so an image filled in
      // solid would fail. For the caption, cloud, splash and drops it is the corner (0, 0). The
      // cloud expects 200 instead of 255 when painted.
      EXPECT_EQ(clear.alpha, 0) << row.kind;
      EXPECT_EQ(painted.alpha, row.paintedAlpha) << row.kind;
   }
}

TEST_F(GuiSkinTest, TheBannerIsABandWithItsWordAndTheGloomDarkensOutward)
{
   testSupport::TempFolder folder("guiskin");
   // Runs the tool and loads the result into the given bitmap. A failed ASSERT leaves just the
   // lambda and the test carries on, so the size checks after each call are what stop it from
   // reading pixels of an empty bitmap. The lambda must return void for ASSERT to compile.
   auto read = [&](const std::string& arguments, GBitmap& bitmap) {
      const std::string file = folder.file("out.png");
      ASSERT_EQ(runGuiskin(arguments + " " + file), 0) << arguments;
      FileStream stream;
      ASSERT_TRUE(stream.open(file.c_str(), File::FileRead));
      ASSERT_TRUE(BitmapReadPng(bitmap, stream)) << arguments;
   };
   GBitmap banner;
   read("banner --color 150,40,35 --text DONE", banner);
   ASSERT_EQ(banner.getWidth(), 256u);
   ASSERT_EQ(banner.getHeight(), 64u);
   // Three probes: (1, 1) is on the rim, (20, 32) is on the band well left of the word, and (72,
   // 16) is the middle of the letter cell that covers 70 to 74 and 14 to 18. The word is 23 * 5 =
   // 115 wide, and (256 - 115) / 2 gives 70.
   ColorI rim, band, letter;
   // "DONE" is 23 cells of 5 pixels, centred: the D's top-left cell starts at (70, 14).
   ASSERT_TRUE(banner.getPixelColor(1, 1, rim) && banner.getPixelColor(20, 32, band) &&
               banner.getPixelColor(72, 16, letter));
   EXPECT_EQ(rim.alpha, 255);
   EXPECT_LT(rim.red, band.red) << "a darker rim";
   EXPECT_EQ(band.red, 150);
   // The sum is an int, so adding 60 cannot wrap round as a byte would. With a band green of 40
   // the letter has to be above 100.
   EXPECT_GT(letter.green, band.green + 60) << "light letters";

   GBitmap gloom;
   read("gloom --color 12,10,24", gloom);
   ASSERT_EQ(gloom.getWidth(), 64u);
   ColorI middle, corner;
   ASSERT_TRUE(gloom.getPixelColor(32, 32, middle) && gloom.getPixelColor(0, 0, corner));
   // The colour itself is unchanged in the middle. The darkening comes from alpha, which rises
   // from about 78 there to 217 in the corners.
   EXPECT_EQ(middle.blue, 24);
   EXPECT_NEAR(middle.alpha, 78, 3) << "partly clear in the middle";
   EXPECT_EQ(corner.alpha, 217) << "darkest in the corners";
}

TEST_F(GuiSkinTest, RoundImagesAreOpaqueAtTheirCentreAndClearPastTheirRim)
{
   testSupport::TempFolder folder("guiskin");
   // A single set of checks serves a mark that is solid in the middle and a glow that fades all
   // the way, so centre and rim are given as limits instead of exact values.
   struct Row
   {
      std::string arguments;
      U32 size;
      ColorI centre;        // its colour, and the least alpha there
      U32 rimX;             // a pixel on the rim, at mid height
      S32 rimLeast, rimMost; // the rim's alpha range
   };
   // Taking half the image as the radius, pixel 29 of the mark has its middle 13.5 from the
   // centre, 13.5 / 16 = 0.84, inside the fading part, so its alpha must be neither 0 nor 255. For
   // the glow, pixel 15 is at 7.5 / 8 = 0.94, where 9 is the most allowed.
   const Row rows[] = {
      // A decal's mark: opaque to 0.7 of its radius, then fading.
      {"mark --color 60,40,30", 32, {60, 40, 30, 255}, 29, 1, 254},
      // A particle's glow: soft all the way out.
      {"glow --size 16x16 --color 250,200,120", 16, {250, 200, 120, 201}, 15, 0, 9},
   };
   for (const Row& row : rows)
   {
      const std::string file = folder.file("round.png");
      ASSERT_EQ(runGuiskin(row.arguments + " " + file), 0) << row.arguments;
      FileStream stream;
      ASSERT_TRUE(stream.open(file.c_str(), File::FileRead));
      GBitmap bitmap;
      ASSERT_TRUE(BitmapReadPng(bitmap, stream)) << row.arguments;
      ASSERT_EQ(bitmap.getWidth(), row.size) << row.arguments;
      // The sizes are even, so the true centre falls between pixels and this one is half a pixel
      // off. That is why the glow's alpha is tested as at least 201 and not as the full 255.
      const U32 middle = row.size / 2;
      ColorI centre, rim, corner;
      ASSERT_TRUE(bitmap.getPixelColor(middle, middle, centre) && bitmap.getPixelColor(row.rimX, middle, rim) &&
                  bitmap.getPixelColor(0, 0, corner));
      EXPECT_TRUE(centre.red == row.centre.red && centre.green == row.centre.green && centre.blue == row.centre.blue)
         << row.arguments;
      EXPECT_GE(centre.alpha, row.centre.alpha) << row.arguments;
      EXPECT_GE(rim.alpha, row.rimLeast) << row.arguments;
      EXPECT_LE(rim.alpha, row.rimMost) << row.arguments;
      // The corner is about 1.4 radii from the centre, so it must be fully clear for both kinds.
      EXPECT_EQ(corner.alpha, 0) << row.arguments;
   }
}
} // namespace
