// The engine's '*' and '?' pattern test.
#include <gtest/gtest.h>

#include "core/wildcardMatch.h"

TEST(WildcardMatchTest, Patterns)
{
   struct Case
   {
      const char* pattern;
      const char* text;
      bool caseSensitive;
      bool matches;
   };
   const Case cases[] = {
      {"*.cs", "main.cs", false, true},
      {"*.cs", "MAIN.CS", false, true},
      {"*.cs", "MAIN.CS", true, false},
      {"*.CS", "main.cs", false, true},
      {"AZ?.cs", "azz.cs", false, true}, // the fold covers 'A' to 'Z', both ends
      {"az?.cs", "AZZ.CS", false, true},
      {"[.cs", "{.cs", false, false},  // ... and nothing beside them
      {"main.*", "main.cs", false, true},
      {"main.*", "main", false, false},
      {"main.*", "main.", false, false}, // a trailing '*' needs one character
      {"?ain.cs", "main.cs", false, true},
      {"?ain.cs", "ain.cs", false, false},
      {"*a?", "ab", false, true},
      {"*a?", "bab", false, true},
      {"*a?", "ba", false, false},
      {"a*b", "ab", false, true},   // a '*' in the middle may match nothing
      {"a*b", "axxb", false, true},
      {"a*b", "axxc", false, false},
      {"a*", "a", false, false},
      {"a*", "abc", false, true},
      {"*", "x", false, true},
      {"*", "", false, false},
      {"", "", false, true},
      {"", "a", false, false},
      {"abc", "abcd", false, false},
      {"abcd", "abc", false, false},
      {"*A", "xa", false, false}, // the character after '*' is found exactly
      {"*?", "a?", false, true},  // ... so '?' after '*' is a literal
      {"*?", "ab", false, false},
      {"data/*/*.png", "data/art/tree.png", false, true},
      {"data/*/*.png", "data/tree.png", false, false},
      {"\xC3\xA9*", "\xC3\x89x", false, false}, // only ASCII letters fold
   };
   for (const Case& c : cases)
      EXPECT_EQ(wildcardMatch(c.pattern, c.text, c.caseSensitive), c.matches)
         << "\"" << c.pattern << "\" against \"" << c.text << "\"" << (c.caseSensitive ? " (case-sensitive)" : "");
}

TEST(WildcardMatchTest, AnyOfAList)
{
   struct Case
   {
      const char* patterns;
      const char* text;
      bool matches;
   };
   const Case cases[] = {
      {"*.png\t*.jpg", "a.jpg", true},
      {"*.png *.jpg", "a.PNG", true},
      {"*.png *.jpg", "a.gif", false},
      {"  *.png \t\t *.jpg  ", "b.jpg", true}, // empty items are skipped
      {"", "a.jpg", false},
      {" \t ", "", false},
   };
   for (const Case& c : cases)
      EXPECT_EQ(wildcardMatchAny(c.patterns, c.text, false), c.matches)
         << "\"" << c.patterns << "\" against \"" << c.text << "\"";
}
