// The math console types: text forms, argument forms and their messages.
#include <cstdio>
#include <cstring>
#include <type_traits>
#include <vector>

#include "console/consoleTestSupport.h"
#include "math/mMath.h"
#include "math/mathTypes.h"

namespace
{
// Drives the console types through Con::setData and Con::getData, as script assignments would. The
// number of strings given to set selects the form under test: one string is the text form, several
// are separate arguments.
class MathTypesTest : public consoleTest::ConsoleTest
{
protected:
   template <typename T>
   void set(S32 type, T& value, std::initializer_list<const char*> args)
   {
      std::vector<const char*> argv(args);
      Con::setData(type, &value, 0, S32(argv.size()), argv.data());
   }
   template <typename T>
   std::string get(S32 type, T& value)
   {
      return Con::getData(type, &value, 0);
   }
};

TEST_F(MathTypesTest, PointsAndRectanglesReadTextOrOneArgumentPerComponent)
{
   Point2I p2i;
   set(TypePoint2I, p2i, {"3 -4"});
   EXPECT_EQ(get(TypePoint2I, p2i), "3 -4");
   set(TypePoint2I, p2i, {"7", "8.9"});
   // An integer component drops the fraction, so 8.9 reads as 8.
   EXPECT_EQ(get(TypePoint2I, p2i), "7 8");

   Point3F p3;
   set(TypePoint3F, p3, {"1.5 2 3"});
   EXPECT_EQ(get(TypePoint3F, p3), "1.5 2 3");
   // Components that cannot be read keep their values.
   set(TypePoint3F, p3, {"9 x 5"});
   // Reading stops at the first bad component: the 5 after x is not used, and z stays 3.
   EXPECT_EQ(get(TypePoint3F, p3), "9 2 3");

   Point4F p4;
   set(TypePoint4F, p4, {"1", "2", "3", "4"});
   EXPECT_EQ(get(TypePoint4F, p4), "1 2 3 4");

   RectI r;
   set(TypeRectI, r, {"1 2 30 40"});
   EXPECT_EQ(r.extent.y, 40);
   EXPECT_EQ(get(TypeRectI, r), "1 2 30 40");

   Box3F box;
   set(TypeBox3F, box, {"-1 -2 -3 1 2 3"});
   EXPECT_EQ(get(TypeBox3F, box), "-1 -2 -3 1 2 3");
}

/// What reading count components with the scan format (" %d%n" or " %g%n"
/// each) gives, starting from seed: the plain texts' quick reading must agree.
template <typename T>
std::vector<T> scannedComponents(const char* text, U32 count, T seed)
{
   // Components after the first failed read keep the seed, just as the console types keep their
   // old values.
   std::vector<T> values(count, seed);
   // %n stores the number of characters consumed and is not counted in the result of sscanf, so
   // one successful read returns 1.
   const char* format = std::is_integral_v<T> ? " %d%n" : " %g%n";
   for (U32 i = 0; i < count; i++)
   {
      // Read into a temporary so that a failed scan cannot disturb the seeded entry.
      T value;
      int used = 0;
      if (std::sscanf(text, format, &value, &used) != 1)
         break;
      values[i] = value;
      // The next scan resumes right where this one stopped, not at the next blank. As integers,
      // "1.5 2" gives 1 and then fails on ".5 2", so the second component keeps the seed.
      text += used;
   }
   return values;
}

TEST_F(MathTypesTest, ComponentTextsReadAsTheScanFormatReadsThem)
{
   const char* const texts[] = {"10 20",      " -3   +4", "1.5 2",     "7",       "1e3 2",        "12abc 5",
                                "5. .5",      "0x10 3",   "",          "  \t ",    "99999999999 1", "-0 0",
                                "1,2",        "-.25 3",   "+ 4",       "- 4",      "1234567890 -123456789",
                                "0.1 0.2 0.3", "1\n2",    "3.4028236e38 1e-46", "inf nan", "00012 -0007"};
   for (const char* text : texts)
   {
      // The starting values must equal the seed passed to scannedComponents, or components that
      // are not read would differ.
      Point2I ints{-1, -1};
      set(TypePoint2I, ints, {text});
      const std::vector<S32> wantInts = scannedComponents<S32>(text, 2, -1);
      EXPECT_EQ(ints.x, wantInts[0]) << '"' << text << '"';
      EXPECT_EQ(ints.y, wantInts[1]) << '"' << text << '"';

      Point3F floats{-1, -1, -1};
      set(TypePoint3F, floats, {text});
      const std::vector<F32> wantFloats = scannedComponents<F32>(text, 3, -1.0f);
      // Compares the bytes because == would treat -0 and 0 as equal and would never match a NaN.
      for (U32 i = 0; i < 3; i++)
         EXPECT_EQ(std::memcmp(&floats[i], &wantFloats[i], sizeof(F32)), 0)
            << '"' << text << "\" component " << i << ": " << floats[i] << " against " << wantFloats[i];
   }
}

TEST_F(MathTypesTest, WrongArgumentCountsPrintTheTypesMessageAndKeepTheValue)
{
   Point2F p{1, 2};
   set(TypePoint2F, p, {"5", "6", "7"});
   EXPECT_EQ(get(TypePoint2F, p), "1 2");
   // Six separate numbers are refused here: a box takes only the single text form.
   Box3F box;
   set(TypeBox3F, box, {"1", "2", "3", "4", "5", "6"});
   RectF rect;
   set(TypeRectF, rect, {"1", "2"});
   // One message per refused call, in call order.
   EXPECT_EQ(prints.joined(), "Point2F must be set as { x, y } or \"x y\"\n"
                              "Box3F must be set as \"xMin yMin zMin xMax yMax zMax\"\n"
                              "RectF must be set as { x, y, w, h } or \"x y w h\"");
}

TEST_F(MathTypesTest, PlaneTextIsStoredAsGivenWhileArgumentsNormaliseThroughAPoint)
{
   PlaneF plane;
   set(TypePlaneF, plane, {"1 0 0 2"});
   // In the text form the first number goes to d and the last to z.
   EXPECT_EQ(plane.d, 1);
   EXPECT_EQ(plane.z, 2);
   EXPECT_EQ(get(TypePlaneF, plane), "1 0 0 2");
   set(TypePlaneF, plane, {"1", "0", "0", "2"});
   // The same four numbers as arguments give a unit normal: z goes from 2 to 1, and d comes out as
   // -1.
   EXPECT_EQ(get(TypePlaneF, plane), "-1 0 0 1");
}

TEST_F(MathTypesTest, MatrixPositionTouchesOnlyColumnThree)
{
   Matrix4F m;
   // A value that differs from the identity, to show later that the rotation part is left alone.
   m.m[0] = 5;
   set(TypeMatrixPosition, m, {"1.7", "2", "3"});
   // Separate arguments are cut to whole numbers, so 1.7 becomes 1, while the text form below
   // keeps the fraction.
   EXPECT_EQ(m.m[3], 1);
   EXPECT_EQ(get(TypeMatrixPosition, m), "1 2 3");
   set(TypeMatrixPosition, m, {"1.7 2 3"});
   EXPECT_FLOAT_EQ(m.m[3], 1.7f);
   EXPECT_EQ(m.m[15], 1);
   EXPECT_EQ(m.m[0], 5);
   set(TypeMatrixPosition, m, {"1 2 3 4"});
   // A fourth number is stored and printed as well; with m[15] at 1 only three are printed.
   EXPECT_EQ(get(TypeMatrixPosition, m), "1 2 3 4");
   set(TypeMatrixPosition, m, {"1", "2", "3", "4", "5"});
   EXPECT_EQ(prints.joined(), "Matrix position must be set as { x, y, z, w } or \"x y z w\"");
}

TEST_F(MathTypesTest, MatrixRotationAsAngleAxisInDegreesOrNineNumbers)
{
   Matrix4F m;
   // No rotation reads as the x axis with angle 0.
   EXPECT_EQ(get(TypeMatrixRotation, m), "1 0 0 0");

   // Set before the rotations, so the later checks show that none of them, not even the fallback,
   // moves the position.
   m.setPosition({7, 8, 9});
   set(TypeMatrixRotation, m, {"0 0 1 90"});
   EXPECT_EQ(m.getPosition(), (Point3F{7, 8, 9}));
   EXPECT_EQ(m.m[15], 1);
   EXPECT_EQ(get(TypeMatrixRotation, m), "0 0 1 90");

   set(TypeMatrixRotation, m, {"0 1 0 0 0 1 1 0 0"});
   // The nine numbers fill the 3x3 part column by column: "0 1 0" goes to m[0], m[4] and m[8], "0
   // 0 1" to m[1], m[5] and m[9], and "1 0 0" to m[2], m[6] and m[10].
   EXPECT_EQ(m.m[0], 0);
   EXPECT_EQ(m.m[4], 1);
   EXPECT_EQ(m.m[9], 1);
   EXPECT_EQ(m.m[2], 1);

   // Other counts print the message and fall back to the identity.
   set(TypeMatrixRotation, m, {"1", "2"});
   // Both elements differ from what the nine numbers left (0 and 1), so the reset to identity is
   // visible.
   EXPECT_EQ(m.m[0], 1);
   EXPECT_EQ(m.m[4], 0);
   EXPECT_EQ(m.getPosition(), (Point3F{7, 8, 9}));
   EXPECT_NE(prints.joined().find("Matrix rotation must be set as"), std::string::npos);
}
} // namespace
