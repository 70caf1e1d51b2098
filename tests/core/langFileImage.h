// Language-file fixtures made by the tests themselves.
#pragma once

#include <initializer_list>
#include <string>

/// A language file image: each string as its length byte and its Latin-1 bytes.
inline std::string languageImage(std::initializer_list<std::string> strings)
{
   std::string bytes;
   for (const std::string& s : strings)
      bytes += char(s.size()) + s;
   return bytes;
}
