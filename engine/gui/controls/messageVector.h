// MessageVector: a script-visible list of tagged text lines (a chat or
// message log) that tells its spectators (the message log controls) of every
// insertion and deletion. See guiControls.h.
#pragma once

#include <string>
#include <vector>

#include "sim/simObject.h"

class MessageVector : public SimObject
{
   typedef SimObject Parent;

public:
   /// What a spectator hears.
   enum Message : S32
   {
      LineInserted = 0,
      LineDeleted = 1,
      VectorDeleted = 2, ///< index 0
   };
   typedef void (*SpectatorCallback)(void* userData, S32 message, U32 index);

   struct Line
   {
      std::string text;
      S32 tag = 0;
   };

   MessageVector() = default;
   ~MessageVector() override = default;

   /// Inserts at position (later lines move up), then tells every spectator.
   virtual void insertLine(U32 position, const char* text, S32 tag);
   /// Deletes the line at index (later lines move down), then tells every spectator.
   virtual void deleteLine(U32 index);

   /// A new spectator hears every existing line as inserted; a user data
   /// already registered is ignored.
   void registerSpectator(SpectatorCallback callback, void* userData);
   /// The spectator hears every line as deleted (last first), then goes.
   void unregisterSpectator(void* userData);
   bool isSpectator(void* userData) const;

   U32 getNumLines() const { return U32(mLines.size()); }
   const Line& getLine(U32 index) const { return mLines[index]; }
   /// The first line with that tag, -1 when none.
   S32 findTag(S32 tag) const;
   /// Writes the header (when given), the line count and "tag text" lines;
   /// false when the file cannot be opened for writing.
   bool dump(const char* fileName, const char* header);

   void onRemove() override;

   DECLARE_CONOBJECT(MessageVector);

private:
   struct Spectator
   {
      SpectatorCallback callback;
      void* userData;
   };
   void tellSpectators(S32 message, U32 index);

   std::vector<Line> mLines;
   std::vector<Spectator> mSpectators;
};
