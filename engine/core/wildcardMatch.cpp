/*
 * Walks pattern and text together and recurses at each '*' to try the possible ends of its run.
 * The list form copies each item into a local buffer, because the single matcher needs a
 * terminated pattern, and stops at the first match.
 */
#include "core/wildcardMatch.h"

#include "platform/platform.h"

namespace
{
char foldCase(char c)
{
   return (c >= 'A' && c <= 'Z') ? char(c + 32) : c;
}

bool sameChar(char a, char b, bool caseSensitive)
{
   return caseSensitive ? a == b : foldCase(a) == foldCase(b);
}

bool matchFrom(const char* p, const char* t, bool caseSensitive)
{
   while (*p && *t)
   {
      if (*p == '*')
      {
         const char after = p[1];
         // For "a*b" on "abcb" the first b leaves "cb" over and fails, the second matches. After a
         // trailing '*', the search is for 0 and finds the text's terminator.
         for (const char* at = dStrchr(t, after); at; at = *at ? dStrchr(at + 1, after) : nullptr)
            if (matchFrom(p + 1, at, caseSensitive))
               return true;
         return false;
      }
      if (*p != '?' && !sameChar(*p, *t, caseSensitive))
         return false;
      p++;
      t++;
   }
   return *p == 0 && *t == 0;
}
} // namespace

bool wildcardMatch(const char* pattern, const char* text, bool caseSensitive)
{
   if (!pattern || !text)
      return false;
   if (!*pattern || !*text)
      return !*pattern && !*text;
   return matchFrom(pattern, text, caseSensitive);
}

bool wildcardMatchAny(const char* patterns, const char* text, bool caseSensitive)
{
   if (!patterns)
      return false;
   char item[1024];
   const char* p = patterns;
   while (*p)
   {
      while (*p == ' ' || *p == '\t')
         p++;
      const char* end = p;
      while (*end && *end != ' ' && *end != '\t')
         end++;
      // Trailing separators leave end equal to p; an empty item would match an empty text.
      if (end > p)
      {
         const dsize_t length = dsize_t(end - p) < sizeof(item) ? dsize_t(end - p) : sizeof(item) - 1;
         dMemcpy(item, p, length);
         item[length] = 0;
         if (wildcardMatch(item, text, caseSensitive))
            return true;
      }
      p = end;
   }
   return false;
}
