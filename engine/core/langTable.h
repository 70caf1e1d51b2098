// Localisation: numbered strings in language files, and the tables that
// pick the text of the current language.
//
// Concepts:
// - A language file is nothing but short strings (one length byte, then that
//   many Latin-1 bytes) one after another; a string's id is its position.
//   LangFile holds one language's strings as UTF-8 while it is loaded.
// - LangTable (a script object) holds one mod's languages, a default and a
//   current one. A lookup answers from the current language, falling back to
//   the default. A language is read when it first becomes default or
//   current and freed when it is neither any more.
// - Each mod publishes its table's object id in the global "I18N::<mod>"
//   (getModLangTable); one table may also be made the core table.
//
// Rules: main thread only. Lookups never fail loudly: a missing string is none.
#pragma once

#include <string>
#include <vector>

#include "sim/simObject.h"

class Stream;
class LangTable;

class LangFile
{
public:
   /// Room for the UTF-8 form of a 255-character Latin-1 string: 510 bytes
   /// and the terminator, plus the byte the converter keeps free so that a
   /// 3-byte character could always fit (convertUTF16toUTF8).
   static constexpr U32 UTF8BufferSize = 512;

   /// A language of that display name (none allowed), not yet loaded.
   explicit LangFile(const char* name = nullptr);
   virtual ~LangFile() = default;

   /// Reads path: an archive entry of that path first, else the file.
   /// False when neither opens.
   bool load(const char* path);
   /// load of the recorded path; false without one.
   bool load();
   /// Replaces the strings with those of stream, up to its end or the first
   /// string it cannot deliver whole. Always true.
   bool readFromStream(Stream& stream);
   /// Frees the strings, unless there is no path to read them again from.
   void unload();

   bool isLoaded() const { return !mStrings.empty(); }
   U32 getStringCount() const { return U32(mStrings.size()); }
   /// The string of that id, or none past the end.
   const char* getString(U32 id) const;

   /// The display name, or none.
   const char* getName() const { return mHasName ? mName.c_str() : nullptr; }
   /// The file the language is read from, or none.
   const char* getPath() const { return mPath.empty() ? nullptr : mPath.c_str(); }
   void setPath(const char* path) { mPath = path ? path : ""; }

private:
   std::string mName;
   bool mHasName;
   std::string mPath;
   std::vector<std::string> mStrings;
};

class LangTable : public SimObject
{
   typedef SimObject Parent;

public:
   LangTable() = default;
   ~LangTable() override;

   /// Adds a language file (expanded as a script file name) with an
   /// optional display name; the first one added is loaded and becomes the
   /// default, and the current language when there is none. Returns the
   /// new language's index, or -1 when the file does not exist.
   S32 addLanguage(const char* fileName, const char* name = nullptr);
   /// Takes a language over; returns its index.
   S32 addLanguage(LangFile* language);
   /// The current language's string, else the default language's; none when neither has it.
   const char* lookupString(S32 id) const;
   /// Loads the language and makes it current, freeing the previous current
   /// one unless it is the default. An index out of range or a language
   /// that cannot be read changes nothing.
   void setCurrentLanguage(S32 index);
   /// As setCurrentLanguage, for the default language.
   void setDefaultLanguage(S32 index);
   S32 getCurrentLanguage() const { return mCurrentLang; }
   /// Reads the current language again from its file.
   void reload();
   S32 getNumLang() const { return S32(mLanguages.size()); }
   /// The language of that index, or none out of range.
   LangFile* getLanguage(S32 index) const;

   DECLARE_CONOBJECT(LangTable);

private:
   /// The language of index when loaded or loadable; none otherwise.
   LangFile* loadedLanguage(S32 index);
   /// The language's string of that id when it exists.
   const char* stringOf(S32 index, S32 id) const;

   std::vector<LangFile*> mLanguages;
   S32 mDefaultLang = -1;
   S32 mCurrentLang = -1;
};

/// "I18N::" and the mod name with every run of characters other than ASCII
/// letters and digits turned into one '_', cut at 255 characters.
std::string sanitiseVarName(const char* modName);
/// The table whose object id the mod's "I18N::" global holds, or none.
LangTable* getModLangTable(const char* modName);
/// getModLangTable of the running script's mod: the text before the first
/// '/' of its file name ("common" when no script runs). A running file
/// without a folder prints an error and gives none.
LangTable* getCurrentModLangTable();
/// The engine-wide core table, or none.
LangTable* getCoreLangTable();
