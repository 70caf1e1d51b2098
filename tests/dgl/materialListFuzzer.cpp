// Fuzz target: a material list file in either form (MaterialList::read).
// Promises: names never keep a folder; a list written back in the counted
// form reads back as the same names when every name fits a short string.
#include <cstring>
#include <string>
#include <vector>

#include "bitmapTestSupport.h"
#include "dgl/materialList.h"
#include "fuzzTarget.h"

using namespace bitmapTest;

int fuzzOne(const U8* data, size_t size)
{
   MaterialList list;
   readFrom(std::vector<U8>(data, data + size), [&](Stream& s) { return list.read(s); });
   bool fitsShortStrings = true;
   for (U32 i = 0; i < list.size(); i++)
   {
      const char* name = list.getMaterialName(i);
      if (!name)
         fuzzFail("a read name is null");
      if (std::strchr(name, '/') || std::strchr(name, '\\'))
         fuzzFail("a read name keeps a folder");
      fitsShortStrings = fitsShortStrings && *name && std::strlen(name) <= 255;
      if (list.getMaterial(i))
         fuzzFail("reading loaded a texture");
   }
   if (!fitsShortStrings)
      return 0;
   const std::vector<U8> file = written([&](Stream& s) { return list.write(s); }, 5 + list.size() * 256);
   MaterialList again;
   if (!readFrom(file, [&](Stream& s) { return again.read(s); }) || again.size() != list.size())
      fuzzFail("a written list does not read back");
   for (U32 i = 0; i < list.size(); i++)
      if (std::strcmp(again.getMaterialName(i), list.getMaterialName(i)) != 0)
         fuzzFail("a written list reads back with other names");
   return 0;
}

void fuzzSeeds(FuzzSeeds& seeds)
{
   const char* names[] = {"rock", "grass.png", "sand"};
   MaterialList list(3, names);
   seeds.add("counted.dml", written([&](Stream& s) { return list.write(s); }));
   seeds.add("text.dml", written([&](Stream& s) { return list.writeText(s); }));
   seeds.add("folders.dml", std::string_view("shapes/box/rock\r\na\\b\\sand\n\nafter\n"));
}
