// The guiskin tool: its help and refusals, and skins that the profiles cut
// into the pieces the default drawing and the window need.
#include "gui/guiTestSupport.h"

namespace
{
using guiTest::GuiTest;

int runGuiskin(const std::string& arguments, std::string* output = nullptr)
{
   return testSupport::runCommand(std::string(GUISKIN_PATH) + " " + arguments + " 2>&1", output);
}

TEST(GuiSkinToolTest, HelpAndRefusals)
{
   testSupport::TempFolder folder("guiskin");
   struct Row
   {
      std::string arguments;
      int status;
      const char* says;
   };
   const Row rows[] = {
      {"--help", 0, "usage: guiskin"},
      {"", 2, "usage: guiskin"},
      {"blob " + folder.file("x.png"), 2, "the kind is frame, bar, window, cursor, tree or icon"},
      {"frame --color 1,2 " + folder.file("x.png"), 2, "--color takes R,G,B"},
      {"frame --shiny " + folder.file("x.png"), 2, "unknown option"},
      {"frame /proc/guiskin.png", 1, "cannot write"},
   };
   for (const Row& row : rows)
   {
      std::string output;
      EXPECT_EQ(runGuiskin(row.arguments, &output), row.status) << row.arguments;
      EXPECT_NE(output.find(row.says), std::string::npos) << row.arguments << ": " << output;
   }
}

class GuiSkinTest : public GuiTest
{
};

TEST_F(GuiSkinTest, ItsSkinsCutIntoNineThreeTwentyThreeAndThirteenPieces)
{
   struct Row
   {
      const char* kind;
      S32 border;
      S32 pieces;
   };
   for (const Row& row : {Row{"frame", BorderNinePiece, 9}, Row{"bar", BorderThreePiece, 3}, Row{"window", 0, 23},
                          Row{"tree", 0, 13}})
   {
      const std::string relative = testFolder() + "/" + row.kind + ".png";
      const std::string path = std::string(Platform::getUserDataDirectory()) + "/" + relative;
      ASSERT_TRUE(Platform::createPath(path.c_str()));
      ASSERT_EQ(runGuiskin(std::string(row.kind) + " " + path), 0);
      GuiControlProfile* profile = makeProfile((std::string("Skin_") + row.kind).c_str(),
                                               "bitmap = \"" + relative + "\"; border = " + std::to_string(row.border) + ";");
      profile->incRefCount();
      EXPECT_EQ(profile->constructBitmapArray(), row.pieces) << row.kind;
   }
}
} // namespace
