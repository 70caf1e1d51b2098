/*
 * Loads numbered strings from language files and answers lookups from a table's current language,
 * then from its default. LangTable owns its LangFile objects and refers to them by index; indices
 * stay valid because languages are only appended. Selecting a language loads it before the one it
 * replaces is unloaded. The free functions find a table through the script variable named after a
 * mod, and the console functions at the end expose the tables to scripts.
 */
#include "core/langTable.h"

#include "console/codeBlock.h"
#include "console/stringStack.h"
#include "core/archiveMgr.h"
#include "core/fileStream.h"
#include "core/unicode.h"
#include "platform/platform.h"
#include "platform/platformFile.h"
#include "sim/simBase.h"

IMPLEMENT_CONOBJECT(LangTable);

namespace
{
constexpr U32 ExpandSize = 1024;
constexpr U32 MaxVarNameLength = 255;

SimObjectPtr<LangTable> gCoreLangTable;

const char* orEmpty(const char* text) { return text ? text : ""; }
} // namespace

// ---- LangFile -------------------------------------------------------------------

LangFile::LangFile(const char* name) : mName(name ? name : ""), mHasName(name != nullptr) {}

bool LangFile::load(const char* path)
{
   if (Stream* entry = ArchiveMgr::GetShared()->OpenStream(path))
   {
      readFromStream(*entry);
      delete entry;
      return true;
   }
   FileStream file;
   if (!file.open(path, File::FileRead))
      return false;
   readFromStream(file);
   file.close();
   return true;
}

bool LangFile::load() { return getPath() && load(getPath()); }

bool LangFile::readFromStream(Stream& stream)
{
   mStrings.clear();
   // A stream already at its end gives a language without strings, which isLoaded reports as not
   // loaded.
   if (stream.getStatus() == Stream::StreamEOS)
      return true;
   // Each string: a length byte and that many Latin-1 bytes. A string the
   // stream cannot deliver whole ends the language.
   for (;;)
   {
      U8 length = 0;
      char latin1[Stream::ShortStringBufferSize];
      // A zero length byte skips the second read and still adds an empty string, so the ids after
      // it keep their places.
      if (!stream.read(&length) || (length && !stream.read(length, latin1)))
         break;
      UTF16 wide[Stream::ShortStringBufferSize];
      // Latin-1 codes equal the first 256 Unicode code points, so widening is enough; the U8 cast
      // keeps a byte such as 0xE9 from being sign-extended.
      for (U32 i = 0; i < length; ++i)
         wide[i] = UTF16(U8(latin1[i]));
      wide[length] = 0;
      // Latin-1 above 0x7F takes two UTF-8 bytes: 255 characters need 510.
      UTF8 utf8[UTF8BufferSize];
      convertUTF16toUTF8(wide, utf8, sizeof(utf8));
      mStrings.emplace_back(reinterpret_cast<const char*>(utf8));
   }
   return true;
}

void LangFile::unload()
{
   if (getPath())
      mStrings.clear();
}

// The pointer belongs to mStrings and is dead once the language is unloaded or read again.
const char* LangFile::getString(U32 id) const { return id < mStrings.size() ? mStrings[id].c_str() : nullptr; }

// ---- LangTable ------------------------------------------------------------------

LangTable::~LangTable()
{
   for (LangFile* language : mLanguages)
      delete language;
}

S32 LangTable::addLanguage(LangFile* language)
{
   mLanguages.push_back(language);
   return S32(mLanguages.size()) - 1;
}

S32 LangTable::addLanguage(const char* fileName, const char* name)
{
   char expanded[ExpandSize];
   if (!Con::expandScriptFilename(expanded, sizeof(expanded), fileName) ||
       !(ArchiveMgr::GetShared()->HasFile(expanded) || Platform::isFile(expanded)))
      return -1;
   LangFile* language = new LangFile(name);
   language->setPath(expanded);
   const S32 index = addLanguage(language);
   // Only a successful load claims the default role, so if the first file cannot be opened the
   // next one added gets its turn. Once both roles are filled, further languages are just recorded
   // and stay unread until selected.
   if (mDefaultLang == -1 && language->load())
      mDefaultLang = index;
   if (mCurrentLang == -1)
      setCurrentLanguage(index);
   return index;
}

LangFile* LangTable::getLanguage(S32 index) const
{
   return index >= 0 && index < getNumLang() ? mLanguages[index] : nullptr;
}

LangFile* LangTable::loadedLanguage(S32 index)
{
   LangFile* language = getLanguage(index);
   if (!language || (!language->isLoaded() && !language->load()))
      return nullptr;
   return language;
}

const char* LangTable::stringOf(S32 index, S32 id) const
{
   const LangFile* language = getLanguage(index);
   return language && id >= 0 ? language->getString(U32(id)) : nullptr;
}

const char* LangTable::lookupString(S32 id) const
{
   if (const char* text = stringOf(mCurrentLang, id))
      return text;
   return mDefaultLang != mCurrentLang ? stringOf(mDefaultLang, id) : nullptr;
}

void LangTable::setCurrentLanguage(S32 index)
{
   // Loading comes first: if it fails, the previous language is still loaded and current.
   LangFile* language = loadedLanguage(index);
   if (!language)
      return;
   Con::printf("Language %s [%s] activated.", orEmpty(language->getName()), orEmpty(language->getPath()));
   // mCurrentLang still names the old language here. It stays loaded when it is selected again or
   // is also the default, since unloading it would empty a language in use.
   if (mCurrentLang != -1 && mCurrentLang != index && mCurrentLang != mDefaultLang)
   {
      LangFile* previous = mLanguages[mCurrentLang];
      previous->unload();
      Con::printf("Language %s [%s] deactivated.", orEmpty(previous->getName()), orEmpty(previous->getPath()));
   }
   mCurrentLang = index;
}

void LangTable::setDefaultLanguage(S32 index)
{
   if (!loadedLanguage(index))
      return;
   // The old default stays loaded while it is still the current language.
   if (mDefaultLang != -1 && mDefaultLang != index && mDefaultLang != mCurrentLang)
      mLanguages[mDefaultLang]->unload();
   mDefaultLang = index;
}

void LangTable::reload()
{
   LangFile* language = getLanguage(mCurrentLang);
   if (!language || !language->getPath())
      return;
   language->unload();
   // If the file no longer opens, the language stays empty and lookups fall through to the
   // default, if that is a different one.
   language->load();
}

// ---- finding a mod's table ------------------------------------------------------

std::string sanitiseVarName(const char* modName)
{
   std::string name = "I18N::";
   // The limit includes the 6 characters of the prefix, leaving 249 for the mod name.
   for (const char* c = modName; *c && name.size() < MaxVarNameLength; ++c)
   {
      // The range test keeps out bytes above 0x7F whatever dIsalnum says of them. Comparing with
      // the last character collapses runs: "my--mod" becomes "I18N::my_mod".
      if (dIsalnum(U8(*c)) && U8(*c) < 0x80)
         name += *c;
      else if (name.back() != '_')
         name += '_';
   }
   return name;
}

LangTable* getModLangTable(const char* modName)
{
   const S32 id = Con::getIntVariable(sanitiseVarName(modName).c_str());
   // The cast gives null both for a null result and for an object that is not a LangTable.
   return dynamic_cast<LangTable*>(Sim::findObject(U32(id)));
}

LangTable* getCurrentModLangTable()
{
   const char* running = CodeBlock::getCurrentCodeBlockName();
   if (!running)
      return getModLangTable("common");
   const char* slash = dStrchr(running, '/');
   if (!slash)
   {
      Con::errorf("Illegal CodeBlock path detected in sanitiseVarName() (no mod directory): %s", running);
      return nullptr;
   }
   // For "common/client/init.cs" this passes "common".
   return getModLangTable(std::string(running, slash).c_str());
}

LangTable* getCoreLangTable() { return gCoreLangTable; }

// ---- console --------------------------------------------------------------------

ConsoleMethod(LangTable, addLanguage, S32, 3, 4, "") { return object->addLanguage(argv[2], argc > 3 ? argv[3] : nullptr); }

ConsoleMethod(LangTable, getString, const char*, 3, 3, "")
{
   const char* text = object->lookupString(dAtoi(argv[2]));
   if (!text)
      return "";
   // The text is copied, terminator included, so the script's value does not depend on the
   // language staying loaded.
   const U32 size = dStrlen(text) + 1;
   char* out = Con::getReturnBuffer(size);
   dMemcpy(out, text, size);
   return out;
}

ConsoleMethod(LangTable, setDefaultLanguage, void, 3, 3, "") { object->setDefaultLanguage(dAtoi(argv[2])); }
ConsoleMethod(LangTable, setCurrentLanguage, void, 3, 3, "") { object->setCurrentLanguage(dAtoi(argv[2])); }
ConsoleMethod(LangTable, getCurrentLanguage, S32, 2, 2, "") { return object->getCurrentLanguage(); }

ConsoleMethod(LangTable, getLangName, const char*, 3, 3, "")
{
   const LangFile* language = object->getLanguage(dAtoi(argv[2]));
   return language ? orEmpty(language->getName()) : "";
}

ConsoleMethod(LangTable, getNumLang, S32, 2, 2, "") { return object->getNumLang(); }
ConsoleMethod(LangTable, reload, void, 2, 2, "") { object->reload(); }

ConsoleFunction(setCoreLangTable, void, 2, 2, "")
{
   LangTable* table = nullptr;
   // A failed search leaves the previous core table in place.
   if (Sim::findObject(argv[1], table))
      gCoreLangTable = table;
   else
      Con::errorf("setCoreLangTable - Unable to find LanTable '%s'", argv[1]);
}

ConsoleFunction(getCoreLangTable, S32, 1, 1, "") { return gCoreLangTable ? S32(gCoreLangTable->getId()) : 0; }
