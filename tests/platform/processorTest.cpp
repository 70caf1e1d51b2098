// Processor identification, clock snapping, math start-up and the level filters it installs.
#include <gtest/gtest.h>

#include "../console/consoleTestSupport.h"
#include "dgl/gBitmap.h"
#include "platform/processor.h"

namespace
{
// Checks how a processor is named from its vendor string, signature and feature word, how a
// measured clock is rounded, and what start-up prints and installs. The first three tests pass
// made-up input straight to Processor's functions, so their results don't depend on the machine.
// The fixture's tests work on the global gProcessorInfo instead: Processor::init reports from it,
// and the MathInit command reads its properties to decide which extensions to install. The fixture
// therefore saves that global and puts it back after each test.
struct IdentifyCase
{
   const char* vendor;
   U32 signature;
   S32 type;
   const char* name;
};

TEST(ProcessorIdentify, VendorFamilyAndModelNameTheProcessor)
{
   // In the signature, bits 8 to 11 are the family and bits 4 to 7 the model: 0x6B0 is family 6,
   // model 11. A model without a row of its own falls back to its family's entry, as 0x690 gives
   // type 5, and an unknown family to the vendor's entry. Vendor names match in any case; an
   // unknown or empty vendor gives type 0.
   const IdentifyCase cases[] = {
      {"GenuineIntel", 0x480, 2, "Intel 486 class"},
      {"GenuineIntel", 0x510, 3, "Intel Pentium"},
      {"GenuineIntel", 0x530, 3, "Intel Pentium"},
      {"GenuineIntel", 0x540, 4, "Intel Pentium MMX"},
      {"GenuineIntel", 0x580, 3, "Intel (unknown, Pentium family)"},
      {"GenuineIntel", 0x610, 5, "Intel Pentium Pro"},
      {"GenuineIntel", 0x630, 6, "Intel Pentium II"},
      {"GenuineIntel", 0x650, 6, "Intel Pentium II"},
      {"GenuineIntel", 0x660, 7, "Intel Pentium Celeron"},
      {"GenuineIntel", 0x670, 8, "Intel Pentium III"},
      {"GenuineIntel", 0x680, 8, "Intel Pentium III"},
      {"GenuineIntel", 0x6A0, 8, "Intel Pentium III"},
      {"GenuineIntel", 0x6B0, 8, "Intel Pentium III"},
      {"GenuineIntel", 0x690, 5, "Intel (unknown, Pentium Pro/II/III family)"},
      {"GenuineIntel", 0x6E0, 5, "Intel (unknown, Pentium Pro/II/III family)"},
      {"GenuineIntel", 0xF20, 9, "Intel Pentium 4"},
      {"GenuineIntel", 0x300, 1, "Intel (unknown)"},
      {"genuineINTEL", 0x660, 7, "Intel Pentium Celeron"},
      {"AuthenticAMD", 0x500, 12, "AMD K5"},
      {"AuthenticAMD", 0x530, 12, "AMD K5"},
      {"AuthenticAMD", 0x540, 10, "AMD K6"},
      {"AuthenticAMD", 0x570, 10, "AMD K6"},
      {"AuthenticAMD", 0x580, 11, "AMD K6-2"},
      {"AuthenticAMD", 0x590, 12, "AMD K6-3"},
      {"AuthenticAMD", 0x6F0, 13, "AMD Athlon"},
      {"AuthenticAMD", 0xF00, 14, "AMD (unknown)"},
      {"CyrixInstead", 0x440, 16, "Cyrix Media GX"},
      {"CyrixInstead", 0x520, 15, "Cyrix 6x86"},
      {"CyrixInstead", 0x540, 18, "Cyrix GXm"},
      {"CyrixInstead", 0x600, 17, "Cyrix 6x86mx/MII"},
      {"CyrixInstead", 0x450, 19, "Cyrix (unknown)"},
      {"SomeOtherChip", 0x660, 0, "Unknown x86 Compatible"},
      {"", 0, 0, "Unknown x86 Compatible"},
   };
   for (const IdentifyCase& c : cases)
   {
      // The feature word is 0 here, so type and name must come from vendor and signature alone.
      // The clock stays 0 because identify does not measure it.
      const ProcessorInfo info = Processor::identify(c.vendor, c.signature, 0);
      EXPECT_EQ(info.type, c.type) << c.vendor << " " << std::hex << c.signature;
      EXPECT_STREQ(info.name, c.name) << c.vendor << " " << std::hex << c.signature;
      EXPECT_EQ(info.mhz, 0u);
   }
}

TEST(ProcessorIdentify, FeatureBitsGiveTheProperties)
{
   // Bits 0, 4, 23 and 25 are CPUID's flags for FPU, time stamp counter, MMX and SSE. Bit 31
   // counts as 3DNow for the AMD vendor but is ignored for Intel and Cyrix.
   const U32 all = (1u << 0) | (1u << 4) | (1u << 23) | (1u << 25) | (1u << 31);
   const U32 common = ProcessorPlainC | ProcessorFPU | ProcessorTimeStampCounter | ProcessorMMX;
   EXPECT_EQ(Processor::identify("GenuineIntel", 0x6B0, all).properties, common | ProcessorSSE);
   EXPECT_EQ(Processor::identify("AuthenticAMD", 0x6B0, all).properties, common | ProcessorSSE | Processor3DNow);
   EXPECT_EQ(Processor::identify("CyrixInstead", 0x600, all).properties, common) << "SSE only for Intel and AMD";
   // Plain C is reported even when no feature bit is set.
   EXPECT_EQ(Processor::identify("GenuineIntel", 0x6B0, 0).properties, U32(ProcessorPlainC));
}

TEST(ProcessorClock, MeasuredClocksSnapToTypicalOnes)
{
   // Pairs of measured and expected clock. The nearest typical clock wins: 992 becomes 990 (2
   // away), not 1000 (8 away). A value too far from its neighbours stays as measured: 1012 is 12
   // above 1000 and 13 below 1025. Zero stays zero.
   const U32 cases[][2] = {
      {1995, 2000}, {2000, 2000}, {2007, 2000}, {1399, 1400}, {866, 866},  {503, 500},
      {1022, 1025}, {1004, 1000}, {733, 733},   {992, 990},   {0, 0},      {1012, 1012},
   };
   for (const auto& c : cases)
      EXPECT_EQ(Processor::snapClock(c[0]), c[1]) << c[0];
}

class ProcessorConsoleTest : public consoleTest::ConsoleTest
{
protected:
   // Copied while the fixture is constructed, so before a test body can change the global.
   ProcessorInfo saved = gProcessorInfo;
   void TearDown() override
   {
      // Must come before MathInit, whose choice of extensions depends on these properties;
      // otherwise the last table row's made-up processor would stay in effect for later tests.
      gProcessorInfo = saved;
      MathInit(0);
   }

   std::vector<std::string> texts() const
   {
      std::vector<std::string> all;
      for (const consoleTest::PrintedLine& line : prints.lines())
         all.push_back(line.text);
      return all;
   }
};

TEST_F(ProcessorConsoleTest, InitReportsTheProcessorAndInstallsTheLevelFilters)
{
   // Cleared first, so that the comparisons below prove that init filled both entries.
   GBitmap::mipFilterTable.rgb = nullptr;
   GBitmap::mipFilterTable.rgb5551 = nullptr;
   Processor::init();
   EXPECT_EQ(GBitmap::mipFilterTable.rgb, GBitmap::portableMipFilters.rgb);
   EXPECT_EQ(GBitmap::mipFilterTable.rgb5551, GBitmap::portableMipFilters.rgb5551);

   const std::vector<std::string> lines = texts();
   // Stops the test before lines[0] and lines[1] are read from a shorter list.
   ASSERT_GE(lines.size(), 3u);
   EXPECT_EQ(lines[0], "Processor Init:");
   EXPECT_EQ(lines[1], std::string("   ") + gProcessorInfo.name + ", " + std::to_string(gProcessorInfo.mhz) + " Mhz");
   // The lines between the name and this closing one depend on the machine, so they are not
   // compared.
   EXPECT_EQ(lines.back(), " ");
   EXPECT_TRUE(gProcessorInfo.properties & ProcessorPlainC);
   // A clock is demanded only when both bits are present; with one of them missing, mhz may stay
   // 0.
   if ((gProcessorInfo.properties & (ProcessorFPU | ProcessorTimeStampCounter)) ==
       (ProcessorFPU | ProcessorTimeStampCounter))
      EXPECT_GT(gProcessorInfo.mhz, 0u);
}

struct MathInitCase
{
   // Shown on failure to tell which row broke. In argv the command's own name comes first, as
   // Con::execute expects.
   const char* label;
   U32 properties;
   std::vector<const char*> argv;
   std::vector<std::string> lines;
};

TEST_F(ProcessorConsoleTest, MathInitInstallsWhatTheProcessorAndTheMaskAllow)
{
   const std::string head[] = {"Math Init:", "   Installing Standard C extensions", "   Installing Assembly extensions"};
   // Wraps the optional lines in the fixed head and the closing blank one, so with({}) stands for
   // exactly four lines: no optional extension installed.
   auto with = [&](std::vector<std::string> middle) {
      std::vector<std::string> lines(std::begin(head), std::end(head));
      lines.insert(lines.end(), middle.begin(), middle.end());
      lines.push_back(" ");
      return lines;
   };
   const U32 everything = ProcessorPlainC | ProcessorFPU | ProcessorMMX | Processor3DNow | ProcessorSSE;
   const MathInitCase cases[] = {
      {"no arguments: everything detected", everything, {"MathInit"},
       with({"   Installing FPU extensions", "   Installing MMX extensions", "   Installing 3DNow extensions",
             "   Installing SSE extensions"})},
      {"MMX on a processor without it", ProcessorPlainC | ProcessorFPU, {"MathInit", "MMX"}, with({})},
      {"names ignore case", everything, {"MathInit", "sse", "Fpu"},
       with({"   Installing FPU extensions", "   Installing SSE extensions"})},
      {"3DNow only together with MMX", everything, {"MathInit", "3DNOW"}, with({})},
      {"DETECT ignores the rest", everything, {"MathInit", "C", "DETECT", "bogus"},
       with({"   Installing FPU extensions", "   Installing MMX extensions", "   Installing 3DNow extensions",
             "   Installing SSE extensions"})},
   };
   for (const MathInitCase& c : cases)
   {
      prints.clear();
      gProcessorInfo.properties = c.properties;
      // The row is const, so data() yields pointers to const elements, which Con::execute's
      // parameter type does not accept.
      Con::execute(S32(c.argv.size()), const_cast<const char**>(c.argv.data()));
      EXPECT_EQ(texts(), c.lines) << c.label;
   }

   prints.clear();
   const char* unknown[] = {"MathInit", "AltiVec"};
   Con::execute(2, unknown);
   ASSERT_FALSE(texts().empty());
   // An unknown name is reported before anything else is printed; the lines after it are not
   // checked here.
   EXPECT_EQ(texts()[0], "Error: MathInit(): ignoring unknown math extension 'AltiVec'");
}

} // namespace
